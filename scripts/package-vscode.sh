#!/usr/bin/env bash
# Builds the VS Code extension (editors/vscode) into
# build-editors/kovra-<version>.vsix with the vsce pinned in its lock file;
# vsce bundles the client with esbuild first (the vscode:prepublish script).
# Installs the extension's npm packages first when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build-editors"
cd editors/vscode
if [ ! -x node_modules/.bin/vsce ] || [ ! -x node_modules/.bin/esbuild ]; then
  npm ci --ignore-scripts --no-audit --no-fund
fi
version=$(node -p "require('./package.json').version")
mkdir -p "$out"
npx --no -- vsce package --out "$out/kovra-$version.vsix" </dev/null
echo "package-vscode: wrote build-editors/kovra-$version.vsix"
