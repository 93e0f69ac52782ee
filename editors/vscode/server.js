'use strict';

// How the language server is started, from the extension's settings. Kept
// apart from extension.js so that it can be checked without an editor.

// `setting(name, fallback)` reads one `kovra.*` setting.
function serverCommand(setting) {
  const path = String(setting('server.path', '') || '').trim();
  const args = ['lsp'];
  if (setting('server.portuguese', false) === true) args.push('--pt-br');
  return { command: path || 'zararudad', args };
}

module.exports = { serverCommand };
