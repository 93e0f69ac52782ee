#!/usr/bin/env bash
# Builds the VS Code extension (editors/vscode) into
# build-editors/kovra-<version>.vsix with the vsce pinned in its lock file.
# Installs the extension's npm packages first when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build-editors"
cd editors/vscode
if [ ! -x node_modules/.bin/vsce ]; then
  npm ci --ignore-scripts --no-audit --no-fund
fi
version=$(node -p "require('./package.json').version")
mkdir -p "$out"
# The project has no repository address or licence file to put in the
# package; the flags keep vsce from stopping to ask about them.
npx --no -- vsce package --allow-missing-repository --skip-license \
  --out "$out/kovra-$version.vsix" </dev/null
echo "package-vscode: wrote build-editors/kovra-$version.vsix"
