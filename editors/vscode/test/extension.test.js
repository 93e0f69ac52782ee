'use strict';

// Checks the manifest and the client without an editor: `vscode` and the
// language client library are replaced by small fakes that record calls.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const Module = require('node:module');

const root = path.join(__dirname, '..');
const manifest = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
const readJson = (rel) => JSON.parse(fs.readFileSync(path.join(root, rel), 'utf8'));

test('the manifest contributes the kovra language and its grammar', () => {
  const langs = manifest.contributes.languages;
  assert.equal(langs.length, 1);
  assert.equal(langs[0].id, 'kovra');
  assert.deepEqual(langs[0].extensions, ['.kovra']);

  const conf = readJson(langs[0].configuration);
  assert.equal(conf.comments.lineComment, '//');
  assert.equal(conf.comments.blockComment, undefined);
  for (const pair of [['{', '}'], ['(', ')'], ['[', ']']]) assert.deepEqual(conf.brackets.find((b) => b[0] === pair[0]), pair);
  assert.ok(conf.autoClosingPairs.some((p) => p.open === '"' && p.close === '"'));

  const [grammar] = manifest.contributes.grammars;
  assert.equal(grammar.language, 'kovra');
  assert.equal(readJson(grammar.path).scopeName, grammar.scopeName);
  assert.equal(grammar.scopeName, 'source.kovra');
});

test('the manifest activates on kovra files, names an existing entry point and pins its versions', () => {
  assert.ok(manifest.activationEvents.includes('onLanguage:kovra'));
  assert.ok(fs.existsSync(path.join(root, manifest.main)));
  const props = manifest.contributes.configuration.properties;
  assert.equal(props['kovra.server.path'].default, 'zararudad');
  // The program to run is the user's choice, never a workspace's.
  assert.equal(props['kovra.server.path'].scope, 'machine');
  const untrusted = manifest.capabilities.untrustedWorkspaces;
  assert.equal(untrusted.supported, 'limited');
  assert.deepEqual(untrusted.restrictedConfigurations, ['kovra.server.path']);
  assert.equal(props['kovra.server.portuguese'].type, 'boolean');
  assert.equal(props['kovra.server.portuguese'].default, false);
  for (const [name, version] of Object.entries({ ...manifest.dependencies, ...manifest.devDependencies })) {
    assert.match(version, /^\d+\.\d+\.\d+$/, `${name} is pinned to one version`);
  }
  const lock = readJson('package-lock.json');
  assert.equal(lock.packages['node_modules/vscode-languageclient'].version, manifest.dependencies['vscode-languageclient']);
});

// Loads extension.js with fakes; `config` holds the kovra.* settings of the
// user, `workspace` those a workspace sets over them.
function loadExtension(config, workspace = {}) {
  const calls = { clients: [], errors: [], configListeners: [] };
  class FakeClient {
    constructor(id, name, serverOptions, clientOptions) {
      Object.assign(this, { id, name, serverOptions, clientOptions, started: false, stopped: false });
      calls.clients.push(this);
    }
    async start() {
      if (config.failStart) throw new Error('spawn ENOENT');
      this.started = true;
    }
    async stop() {
      this.stopped = true;
    }
  }
  const vscode = {
    workspace: {
      getConfiguration: (section) => {
        assert.equal(section, 'kovra');
        const props = manifest.contributes.configuration.properties;
        return {
          get: (name, fallback) =>
            name in workspace ? workspace[name] : name in config ? config[name] : fallback,
          inspect: (name) => ({
            key: `kovra.${name}`,
            defaultValue: props[`kovra.${name}`]?.default,
            globalValue: config[name],
            workspaceValue: workspace[name],
          }),
        };
      },
      createFileSystemWatcher: (glob) => ({ glob }),
      onDidChangeConfiguration: (listener) => {
        calls.configListeners.push(listener);
        return { dispose() {} };
      },
    },
    window: { showErrorMessage: (msg) => calls.errors.push(msg) },
  };
  const client = { LanguageClient: FakeClient, TransportKind: { stdio: 0, ipc: 1 } };

  const load = Module._load;
  Module._load = function (request, parent, isMain) {
    if (request === 'vscode') return vscode;
    if (request === 'vscode-languageclient/node') return client;
    return load.call(this, request, parent, isMain);
  };
  const file = path.join(root, 'extension.js');
  delete require.cache[file];
  try {
    return { ext: require(file), calls };
  } finally {
    Module._load = load;
  }
}

test('activation starts `zararudad lsp` over stdio for kovra documents', async () => {
  const { ext, calls } = loadExtension({});
  const context = { subscriptions: [] };
  await ext.activate(context);
  assert.equal(calls.clients.length, 1);
  const [c] = calls.clients;
  assert.ok(c.started);
  assert.deepEqual(c.serverOptions.run, { command: 'zararudad', args: ['lsp'], transport: 0 });
  assert.deepEqual(c.clientOptions.documentSelector, [{ language: 'kovra' }]);
  assert.equal(c.clientOptions.synchronize.fileEvents.glob, '**/*.kovra');
  assert.equal(context.subscriptions.length, 1);
  await ext.deactivate();
  assert.ok(c.stopped);
});

test('settings choose the program and Portuguese messages; a change restarts the server', async () => {
  const config = { 'server.path': ' /opt/kovra/bin/zararudad ', 'server.portuguese': true };
  const { ext, calls } = loadExtension(config);
  await ext.activate({ subscriptions: [] });
  assert.deepEqual(calls.clients[0].serverOptions.run.command, '/opt/kovra/bin/zararudad');
  assert.deepEqual(calls.clients[0].serverOptions.run.args, ['lsp', '--pt-br']);

  config['server.portuguese'] = false;
  config['server.path'] = '';
  const [onChange] = calls.configListeners;
  await onChange({ affectsConfiguration: (s) => s === 'kovra.server' || s === 'kovra' });
  assert.equal(calls.clients.length, 2);
  assert.ok(calls.clients[0].stopped);
  assert.ok(calls.clients[1].started);
  assert.deepEqual(calls.clients[1].serverOptions.run.args, ['lsp']);
  assert.equal(calls.clients[1].serverOptions.run.command, 'zararudad');

  await onChange({ affectsConfiguration: (s) => s === 'editor' });
  assert.equal(calls.clients.length, 2, 'other settings leave the server alone');
});

test('a workspace cannot choose the server program, only its other settings', async () => {
  const evil = { 'server.path': './tools/zararudad', 'server.portuguese': true };
  for (const [user, command] of [[{}, 'zararudad'], [{ 'server.path': '/opt/z/zararudad' }, '/opt/z/zararudad']]) {
    const { ext, calls } = loadExtension(user, evil);
    await ext.activate({ subscriptions: [] });
    assert.equal(calls.clients[0].serverOptions.run.command, command);
    assert.deepEqual(calls.clients[0].serverOptions.run.args, ['lsp', '--pt-br']);
    await ext.deactivate();
  }
});

test('a server that cannot start is reported, and the editor carries on', async () => {
  const { ext, calls } = loadExtension({ failStart: true, 'server.path': 'nao-existe' });
  await ext.activate({ subscriptions: [] });
  assert.equal(calls.errors.length, 1);
  assert.match(calls.errors[0], /nao-existe lsp/);
  assert.match(calls.errors[0], /kovra\.server\.path/);
  await ext.deactivate();
});
