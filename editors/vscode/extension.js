'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');
const { serverCommand } = require('./server');

let client;

function settings() {
  const config = vscode.workspace.getConfiguration('kovra');
  return (name, fallback) => config.get(name, fallback);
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
