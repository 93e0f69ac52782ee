'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');
const { serverCommand } = require('./server');

let client;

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

async function start(context) {
  const { command, args } = serverCommand(settings());
  const run = { command, args, transport: TransportKind.stdio };
  client = new LanguageClient(
    'kovra',
    'KOVRA',
    { run, debug: run },
    {
      documentSelector: [{ language: 'kovra' }],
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

async function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (e) => {
      if (e.affectsConfiguration('kovra.server')) {
        await stop();
        await start(context);
      }
    }),
  );
  await start(context);
}

function deactivate() {
  return stop();
}

module.exports = { activate, deactivate };
