#!/usr/bin/env bash
# Draws the editor pictures in docs/images with the VS Code extension's
# grammar (through vscode-textmate, a Dark+-like theme) and headless Chromium:
#   editor-highlight.png   examples/clinica.kovra, two panes
#   editor-diagnostic.png  a source file with diagnostics drawn from a JSON
#                          list of LSP diagnostics (squiggle + message)
# DIAG_SOURCE and DIAG_JSON choose the second picture's file and diagnostics
# (default: the fixture in editors/vscode/tools/fixtures). Needs chromium
# (apt-get install chromium); not part of the test run.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
diag_source=${DIAG_SOURCE:-editors/vscode/tools/fixtures/regra-inexistente.kovra}
diag_json=${DIAG_JSON:-editors/vscode/tools/fixtures/regra-inexistente.diagnostics.json}

if ! command -v chromium >/dev/null 2>&1; then
  echo "screenshot-editor: chromium not found (apt-get install chromium)" >&2
  exit 1
fi
if [ ! -d editors/vscode/node_modules/vscode-textmate ]; then
  (cd editors/vscode && npm ci --ignore-scripts --no-audit --no-fund)
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p docs/images

# shot HTML PNG WIDTH,HEIGHT
shot() {
  local profile
  profile=$(mktemp -d "$tmp/profile.XXXX")
  chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" --hide-scrollbars --window-size="$3" \
    --screenshot="$2" "file://$1" >"$tmp/chromium.log" 2>&1 ||
    { cat "$tmp/chromium.log" >&2; exit 1; }
  echo "screenshot-editor: wrote ${2#"$repo"/}"
}

render=editors/vscode/tools/render-html.js
node "$render" examples/clinica.kovra "$tmp/highlight.html" --lines 30-80,112-162
shot "$tmp/highlight.html" "$repo/docs/images/editor-highlight.png" 1680,1100

node "$render" "$diag_source" "$tmp/diagnostic.html" --diagnostics "$diag_json" --title banco.kovra
shot "$tmp/diagnostic.html" "$repo/docs/images/editor-diagnostic.png" 1000,760
