'use strict';

// Checks the manifest and the client without an editor: `vscode` and the
// language client library are replaced by small fakes that record calls.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const Module = require('node:module');
const os = require('node:os');
const childProcess = require('node:child_process');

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
  // The package runs the bundle that esbuild makes of extension.js.
  assert.equal(manifest.main, './dist/extension.js');
  assert.match(manifest.scripts.build, /^esbuild extension\.js --bundle --outfile=dist\/extension\.js .*--external:vscode/);
  assert.equal(manifest.scripts['vscode:prepublish'], 'npm run build');
  assert.ok(fs.existsSync(path.join(root, 'extension.js')));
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
// user, `workspace` those a workspace sets over them, `editor` the active
// text editor.
function loadExtension(config, workspace = {}, editor = undefined) {
  const calls = { clients: [], errors: [], configListeners: [], commands: {}, output: [], shown: 0 };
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
    window: {
      showErrorMessage: (msg) => calls.errors.push(msg),
      createOutputChannel: (name) => ({
        name,
        append: (s) => calls.output.push(s),
        appendLine: (s) => calls.output.push(`${s}\n`),
        show: () => calls.shown++,
      }),
      activeTextEditor: editor,
    },
    commands: {
      registerCommand: (id, fn) => {
        calls.commands[id] = fn;
        return { dispose() {} };
      },
    },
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
  assert.equal(c.clientOptions.outputChannel.name, 'KOVRA');
  // The settings listener and the three commands.
  assert.equal(context.subscriptions.length, 4);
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

test('the package names its repository, licence and icon, and ships only the bundle', () => {
  assert.equal(manifest.license, 'MIT');
  assert.equal(manifest.repository.type, 'git');
  assert.match(manifest.repository.url, /^https:\/\//);
  const licence = fs.readFileSync(path.join(root, 'LICENSE'), 'utf8');
  assert.match(licence, /^MIT License\n\nCopyright \(c\) 2026 The zararudad developers\n/);
  const top = path.join(root, '..', '..', 'LICENSE');
  if (fs.existsSync(top)) assert.equal(licence, fs.readFileSync(top, 'utf8'), 'the copy matches the repository\'s licence');
  // A 128x128 PNG: the signature, then the IHDR chunk's width and height.
  const icon = fs.readFileSync(path.join(root, manifest.icon));
  assert.deepEqual([...icon.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  assert.deepEqual([icon.readUInt32BE(16), icon.readUInt32BE(20)], [128, 128]);
  const ignored = fs.readFileSync(path.join(root, '.vscodeignore'), 'utf8').split('\n');
  for (const line of ['node_modules/**', 'extension.js', 'server.js', 'test/**']) assert.ok(ignored.includes(line), line);
  assert.ok(!/--allow-missing-repository|--skip-license/.test(manifest.scripts.package));
});

test('the manifest declares the commands, snippets, folding and format on save', () => {
  const c = manifest.contributes;
  assert.deepEqual(
    c.commands.map((x) => [x.command, x.title]),
    [
      ['kovra.restartServer', 'Restart language server'],
      ['kovra.checkFile', 'Check this file'],
      ['kovra.compileFile', 'Compile this file'],
    ],
  );
  assert.deepEqual(c.configurationDefaults['[kovra]'], { 'editor.formatOnSave': true });
  assert.deepEqual(c.snippets, [{ language: 'kovra', path: './snippets/kovra.json' }]);

  const conf = readJson(c.languages[0].configuration);
  assert.equal(conf.folding.offSide, true);
  const start = new RegExp(conf.folding.markers.start);
  const end = new RegExp(conf.folding.markers.end);
  const enter = new RegExp(conf.onEnterRules[0].beforeText);
  // [line, opens a region, closes a region, Enter indents after it]
  for (const [line, s, e, indents] of [
    ['// region Tabelas', true, false, false],
    ['  //#region', true, false, false],
    ['// endregion', false, true, false],
    ['// #endregion Tabelas', false, true, false],
    ['2.1. Tabela Clientes', false, false, true],
    ['4.1.2. Respostas', false, false, true],
    ['   nome: texto', false, false, false],
    ['// regional', false, false, false],
    ['2.1 Tabela', false, false, false],
  ]) {
    assert.equal(start.test(line), s, `start: ${line}`);
    assert.equal(end.test(line), e, `end: ${line}`);
    assert.equal(enter.test(line), indents, `enter: ${line}`);
  }
});

// A snippet's text as inserted when every placeholder keeps its default.
function expand(body) {
  return body
    .join('\n')
    .replace(/\$\{\d+:([^}]*)\}/g, '$1')
    .replace(/\$\{\d+\|([^,|]*)[^}]*\}/g, '$1')
    .replace(/\$\d+/g, '');
}

test('there is a snippet for each block, and together they are a description the compiler reads whole', (t) => {
  const snippets = readJson('snippets/kovra.json');
  const byPrefix = {};
  for (const s of Object.values(snippets)) for (const p of [].concat(s.prefix)) byPrefix[p] = expand(s.body);
  // Records need their block's heading above them; the snippets write the
  // record alone, for a block that already has one.
  const parts = [
    ['projeto', ''],
    ['configuracao', ''],
    ['tabela', ''],
    ['relacionamentos', ''],
    ['regra', '3. Regras de Negócio\n'],
    ['endpoint', '4. Endpoints\n'],
    ['tela', '5. Telas\n'],
    ['seguranca', ''],
    ['servico', '7. Serviços\n'],
  ];
  for (const [prefix] of parts) assert.ok(byPrefix[prefix], `snippet ${prefix}`);
  for (const english of ['project', 'table', 'rule', 'endpoint', 'screen', 'service', 'security']) assert.ok(byPrefix[english], english);
  const text = parts.map(([prefix, block]) => block + byPrefix[prefix]).join('\n');

  const program = process.env.ZARARUDAD;
  if (!program || !fs.existsSync(program)) {
    t.skip('ZARARUDAD names no compiler to read them');
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovra-snippets-'));
  const file = path.join(dir, 'todos.kovra');
  fs.writeFileSync(file, text);
  const r = childProcess.spawnSync(program, ['check', file, '--format', 'json'], { encoding: 'utf8' });
  fs.rmSync(dir, { recursive: true, force: true });
  const report = JSON.parse(r.stdout);
  assert.equal(report.counts.errors, 0, r.stdout);
  assert.equal(report.counts.lexicalProblems, 0, r.stdout);
  // Every line has its place: nothing ignored, no key unknown. The one
  // warning left is the relationship's placeholder table.
  assert.deepEqual(report.findings.filter((f) => f.level === 'note'), [], r.stdout);
});

// A stand-in for zararudad that prints its arguments one a line.
function echoProgram() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovra-ext-'));
  const prog = path.join(dir, 'zararudad');
  fs.writeFileSync(prog, '#!/bin/sh\nfor a in "$@"; do printf "<%s>\\n" "$a"; done\necho err >&2\nexit 3\n', { mode: 0o755 });
  return { dir, prog };
}

test('check and compile run the user\'s program on the saved file with an argument vector', async () => {
  const { dir, prog } = echoProgram();
  try {
    const file = path.join(dir, 'a b "c" $(touch x); d.kovra');
    let saved = 0;
    const doc = { languageId: 'kovra', uri: { scheme: 'file', fsPath: file }, isDirty: true, save: async () => ++saved > 0 };
    for (const [id, verb, user, args] of [
      ['kovra.checkFile', 'check', { 'server.path': prog }, []],
      ['kovra.compileFile', 'compile', { 'server.path': prog, 'server.portuguese': true }, ['--pt-br']],
    ]) {
      const { ext, calls } = loadExtension(user, { 'server.path': '/bin/false' }, { document: doc });
      await ext.activate({ subscriptions: [] });
      const code = await calls.commands[id]();
      assert.equal(code, 3);
      const out = calls.output.join('');
      assert.ok(out.includes([verb, file, ...args].map((a) => `<${a}>\n`).join('')), out);
      assert.match(out, /err\n/);
      assert.match(out, /\[exit 3\]/);
      assert.ok(calls.shown > 0);
      await ext.deactivate();
    }
    assert.equal(saved, 2, 'a changed file is saved before it runs');
    assert.ok(!fs.existsSync(path.join(dir, 'x')), 'no shell read the name');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the file commands refuse what is not a saved kovra file, and report a missing program', async () => {
  const kovra = { languageId: 'kovra', uri: { scheme: 'file', fsPath: '/tmp/nao-existe.kovra' }, isDirty: false };
  for (const [editor, user, expect] of [
    [undefined, {}, /open a saved \.kovra file/],
    [{ document: { ...kovra, languageId: 'markdown' } }, {}, /open a saved \.kovra file/],
    [{ document: { ...kovra, uri: { scheme: 'untitled', fsPath: 'Untitled-1' } } }, {}, /open a saved \.kovra file/],
  ]) {
    const { ext, calls } = loadExtension(user, {}, editor);
    await ext.activate({ subscriptions: [] });
    assert.equal(await calls.commands['kovra.checkFile'](), undefined);
    assert.match(calls.errors.join('\n'), expect);
    await ext.deactivate();
  }
  const { ext, calls } = loadExtension({ 'server.path': '/nao/existe/zararudad' }, {}, { document: kovra });
  await ext.activate({ subscriptions: [] });
  assert.equal(await calls.commands['kovra.compileFile'](), undefined);
  assert.match(calls.output.join(''), /could not run "\/nao\/existe\/zararudad".*kovra\.server\.path/);
  await ext.deactivate();
});

test('the restart command stops the server and starts a new one', async () => {
  const { ext, calls } = loadExtension({});
  await ext.activate({ subscriptions: [] });
  await calls.commands['kovra.restartServer']();
  assert.equal(calls.clients.length, 2);
  assert.ok(calls.clients[0].stopped);
  assert.ok(calls.clients[1].started);
  await ext.deactivate();
});

test('the bundle needs nothing but vscode and Node.js\'s own modules', (t) => {
  const bundle = path.join(root, 'dist', 'extension.js');
  if (!fs.existsSync(bundle)) {
    t.skip('no bundle: npm run build makes it');
    return;
  }
  // A vscode whose every member is a harmless function, enough for the
  // library's load-time class definitions.
  const fake = new Proxy(function () {}, { get: (_, k) => (k === '__esModule' ? false : fake), construct: () => ({}), apply: () => fake });
  const asked = [];
  const load = Module._load;
  Module._load = function (request, parent, isMain) {
    if (request === 'vscode') return fake;
    if (request !== bundle && !Module.isBuiltin(request)) asked.push(request);
    return load.call(this, request, parent, isMain);
  };
  delete require.cache[bundle];
  try {
    const ext = require(bundle);
    assert.equal(typeof ext.activate, 'function');
    assert.equal(typeof ext.deactivate, 'function');
  } finally {
    Module._load = load;
  }
  assert.deepEqual(asked, []);
});
