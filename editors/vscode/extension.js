'use strict';

const vscode = require('vscode');
const childProcess = require('child_process');
const path = require('path');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');
const { serverCommand, fileCommand } = require('./server');

let client;
let output;

// kovra.server.path names a program to run, so only the user's own settings
// choose it, never a workspace's (a cloned repository's .vscode/settings.json).
// The manifest's machine scope says so to the editor; reading the user's layer
// alone keeps it so in an editor that ignores the scope.
function userSetting(config, name, fallback) {
  const seen = config.inspect(name);
  if (!seen) return fallback;
  return seen.globalValue ?? seen.defaultValue ?? fallback;
}

function settings() {
  const config = vscode.workspace.getConfiguration('kovra');
  return (name, fallback) =>
    name === 'server.path' ? userSetting(config, name, fallback) : config.get(name, fallback);
}

function channel() {
  if (!output) output = vscode.window.createOutputChannel('KOVRA');
  return output;
}

async function start() {
  const { command, args } = serverCommand(settings());
  const run = { command, args, transport: TransportKind.stdio };
  client = new LanguageClient(
    'kovra',
    'KOVRA',
    { run, debug: run },
    {
      documentSelector: [{ language: 'kovra' }],
      outputChannel: channel(),
      synchronize: {
        fileEvents: vscode.workspace.createFileSystemWatcher('**/*.kovra'),
      },
    },
  );
  try {
    await client.start();
  } catch (err) {
    vscode.window.showErrorMessage(
      `KOVRA: could not start "${command} ${args.join(' ')}" (${err && err.message ? err.message : err}). ` +
        'Check the kovra.server.path setting.',
    );
  }
}

async function stop() {
  if (!client) return;
  const c = client;
  client = undefined;
  try {
    await c.stop();
  } catch {
    // A server that never started has nothing to stop.
  }
}

async function restart() {
  await stop();
  await start();
}

// Runs `zararudad check|compile FILE` on the active .kovra file, saved first
// so that the compiler reads what the editor shows, and prints what it says
// in the KOVRA output channel. Resolves to the exit code (undefined when
// nothing ran).
async function runOnFile(verb) {
  const editor = vscode.window.activeTextEditor;
  const doc = editor && editor.document;
  if (!doc || doc.languageId !== 'kovra' || doc.uri.scheme !== 'file') {
    vscode.window.showErrorMessage(`KOVRA: open a saved .kovra file to ${verb} it.`);
    return undefined;
  }
  if (doc.isDirty && !(await doc.save())) return undefined;
  const file = doc.uri.fsPath;
  const { command, args } = fileCommand(settings(), verb, file);
  const out = channel();
  out.show(true);
  out.appendLine(`$ ${[command, ...args].map((a) => JSON.stringify(a)).join(' ')}`);
  return new Promise((resolve) => {
    // No shell: the file name is one argument however it is spelled.
    const child = childProcess.spawn(command, args, {
      cwd: path.dirname(file),
      shell: false,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    child.stdout.on('data', (d) => out.append(d.toString()));
    child.stderr.on('data', (d) => out.append(d.toString()));
    child.on('error', (err) => {
      out.appendLine(`KOVRA: could not run "${command}" (${err.message}). Check the kovra.server.path setting.`);
      resolve(undefined);
    });
    child.on('close', (code) => {
      out.appendLine(`[exit ${code}]`);
      resolve(code);
    });
  });
}

async function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (e) => {
      if (e.affectsConfiguration('kovra.server')) await restart();
    }),
    vscode.commands.registerCommand('kovra.restartServer', restart),
    vscode.commands.registerCommand('kovra.checkFile', () => runOnFile('check')),
    vscode.commands.registerCommand('kovra.compileFile', () => runOnFile('compile')),
  );
  await start();
}

function deactivate() {
  return stop();
}

module.exports = { activate, deactivate };
