#!/usr/bin/env bash
# The official MCP TypeScript SDK's client (the version pinned in
# tests/mcp/package-lock.json) starts `PROGRAM mcp` on a copy of
# tests/mcp/fontes, made a git repository, and runs tests/mcp/cliente.mjs
# against it. The SDK is installed with `npm ci` into WORKDIR once per lock
# file. Skipped (exit 77, a notice) when node, npm or git is not installed.
#   bash tests/mcp_sdk_test.sh [PROGRAM] [WORKDIR]
#   (defaults: build/zararudad, build/mcp-sdk)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-$raiz/build/zararudad}
[[ $prog == /* ]] || prog=$PWD/$prog
trabalho=${2:-$raiz/build/mcp-sdk}
if ! command -v node >/dev/null || ! command -v npm >/dev/null || ! command -v git >/dev/null; then
  echo "NOTICE: node, npm or git not installed; the MCP SDK client test was skipped"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Nothing of a real home is read or written, npm's cache included.
export HOME=$tmp/home LC_ALL=C.UTF-8 npm_config_cache=$trabalho/npm-cache \
       npm_config_update_notifier=false
mkdir -p "$HOME" "$trabalho"
unset ANTHROPIC_API_KEY ANTHROPIC_BASE_URL

# One install per lock file: npm ci starts from nothing each time it runs.
if ! cmp -s "$raiz/tests/mcp/package-lock.json" "$trabalho/instalado.lock"; then
  cp "$raiz/tests/mcp/package.json" "$raiz/tests/mcp/package-lock.json" "$trabalho/"
  (cd "$trabalho" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$raiz/tests/mcp/package-lock.json" "$trabalho/instalado.lock"
fi
# Beside its node_modules, so that its imports resolve there.
cp "$raiz/tests/mcp/cliente.mjs" "$trabalho/"

cp -R "$raiz/tests/mcp/fontes" "$tmp/fontes"
# A repository for kovra_diff, made here: none is kept in the tree.
export GIT_CONFIG_NOSYSTEM=1
unset GIT_DIR
git -C "$tmp/fontes" init -q
git -C "$tmp/fontes" add .
git -C "$tmp/fontes" -c user.name=Teste -c user.email=t@example.com -c commit.gpgsign=false \
    commit -q -m fontes
sdk=$(node -p 'JSON.parse(require("fs").readFileSync(process.argv[1])).version' \
      "$trabalho/node_modules/@modelcontextprotocol/sdk/package.json")
echo "node $(node --version), @modelcontextprotocol/sdk $sdk"
node "$trabalho/cliente.mjs" "$prog" "$tmp/fontes"
