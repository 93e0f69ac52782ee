#!/usr/bin/env bash
# Tests the editor kit: the TextMate grammar against the assertion files in
# editors/vscode/test/grammar, and the VS Code client against fakes of the
# editor (the snippets are read by the compiler too when ZARARUDAD, by
# default build/zararudad, exists). Then builds the .vsix once
# (EDITORS_PACKAGE=0 skips that) and fails when vsce warns of anything or the
# package holds more than the bundle and its few files. Without npm it says
# so and succeeds.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v npm >/dev/null 2>&1; then
  echo "test-editors: npm not found, editor tests skipped (install nodejs and npm to run them)"
  exit 0
fi
ZARARUDAD=${ZARARUDAD:-$PWD/build/zararudad}
[[ $ZARARUDAD == /* ]] || ZARARUDAD=$PWD/$ZARARUDAD
export ZARARUDAD
echo "test-editors: node $(node --version)"
(
  cd editors/vscode
  # No install script is needed, and the only one in the tree would download.
  npm ci --ignore-scripts --no-audit --no-fund
  # The bundle first: a test loads it as VS Code would.
  npm run build
  npm test
)
if [ "${EDITORS_PACKAGE:-1}" != 0 ]; then
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  bash scripts/package-vscode.sh 2>&1 | tee "$log"
  if grep -qi 'warning' "$log"; then
    echo "test-editors: vsce warned while packaging (above)" >&2
    exit 1
  fi
  version=$(node -p "require('./editors/vscode/package.json').version")
  # The package's files, apart from the two vsce writes itself.
  files=$(node -e '
    const buf = require("fs").readFileSync(process.argv[1]);
    // Central directory entries: signature 0x02014b50, name length at 28, name at 46.
    const names = [];
    for (let i = buf.length - 22; i >= 0; i--) if (buf.readUInt32LE(i) === 0x06054b50) {
      let p = buf.readUInt32LE(i + 16);
      for (let n = buf.readUInt16LE(i + 10); n > 0; n--) {
        const len = buf.readUInt16LE(p + 28), extra = buf.readUInt16LE(p + 30), comment = buf.readUInt16LE(p + 32);
        names.push(buf.toString("utf8", p + 46, p + 46 + len));
        p += 46 + len + extra + comment;
      }
      break;
    }
    console.log(names.filter((n) => n.startsWith("extension/")).sort().join("\n"));
  ' "build-editors/kovra-$version.vsix")
  expected='extension/LICENSE.txt
extension/README.md
extension/dist/extension.js
extension/images/icon.png
extension/language-configuration.json
extension/package.json
extension/snippets/kovra.json
extension/syntaxes/kovra.tmLanguage.json'
  if [ "$files" != "$expected" ]; then
    echo "test-editors: the package holds other files than expected:" >&2
    diff <(echo "$expected") <(echo "$files") >&2 || true
    exit 1
  fi
  echo "test-editors: the package holds the bundle and its $(echo "$files" | wc -l) files, and vsce warned of nothing"
fi
