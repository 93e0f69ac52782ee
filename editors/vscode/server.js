'use strict';

// How the compiler is started, from the extension's settings. Kept apart
// from extension.js so that it can be checked without an editor.

// `setting(name, fallback)` reads one `kovra.*` setting.
function program(setting) {
  return String(setting('server.path', '') || '').trim() || 'zararudad';
}

function language(setting) {
  return setting('server.portuguese', false) === true ? ['--pt-br'] : [];
}

function serverCommand(setting) {
  return { command: program(setting), args: ['lsp', ...language(setting)] };
}

// `check` or `compile` of one file. The file is one element of the argument
// vector, so no shell ever reads its name.
function fileCommand(setting, verb, file) {
  return { command: program(setting), args: [verb, file, ...language(setting)] };
}

module.exports = { serverCommand, fileCommand };
