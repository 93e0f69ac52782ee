#!/usr/bin/env bash
# Draws `PROGRAM graph --format mermaid` for real: both views of
# tests/mermaid/nomes.kovra (names with spaces, accents, quotes, & and <>)
# and the data view of each shipped example are rendered by the mermaid
# package (pinned in tests/mermaid/package-lock.json, installed with npm ci
# into WORKDIR once per lock file) in Debian's Chromium, headless, driven by
# puppeteer-core; every drawing must render and name every table (and, for
# the use view, every endpoint, screen, service and rule). No browser is
# downloaded. Skipped (exit 77, a notice) without node, npm or chromium.
#   bash tests/mermaid_render_test.sh [PROGRAM] [WORKDIR]
#   (defaults: build/zararudad, build/mermaid-render)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-$raiz/build/zararudad}
[[ $prog == /* ]] || prog=$PWD/$prog
trabalho=${2:-$raiz/build/mermaid-render}
[[ $trabalho == /* ]] || trabalho=$PWD/$trabalho
chromium=${CHROMIUM:-$(command -v chromium || true)}
if ! command -v node >/dev/null || ! command -v npm >/dev/null || [ -z "$chromium" ]; then
  echo "NOTICE: node, npm or chromium not installed; the Mermaid rendering test was skipped"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Nothing of a real home is read or written, npm's cache and the browser's
# profile included.
export HOME=$tmp/home LC_ALL=C.UTF-8 npm_config_cache=$trabalho/npm-cache \
       npm_config_update_notifier=false PUPPETEER_SKIP_DOWNLOAD=1 \
       XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache
mkdir -p "$HOME" "$trabalho" "$tmp/perfil"

if ! cmp -s "$raiz/tests/mermaid/package-lock.json" "$trabalho/instalado.lock"; then
  cp "$raiz/tests/mermaid/package.json" "$raiz/tests/mermaid/package-lock.json" "$trabalho/"
  (cd "$trabalho" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  cp "$raiz/tests/mermaid/package-lock.json" "$trabalho/instalado.lock"
fi
# Beside its node_modules, so that its require resolves there.
cp "$raiz/tests/mermaid/render.js" "$trabalho/"

# The cases: each drawing and the names its labels must hold. The data view
# writes a name's double quotes as single ones (erDiagram has no escape).
python3 - "$prog" "$raiz" "$tmp/casos.json" <<'PY'
import json, re, subprocess, sys, glob, os
prog, raiz, saida = sys.argv[1:]
def grafo(arquivo, *args):
    r = subprocess.run([prog, "graph", arquivo, *args], capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"FAIL: graph {arquivo} {' '.join(args)}: {r.stderr}")
    return r.stdout
def tabelas(arquivo):
    ts = re.findall(r"^\d+\.\d+\.\s+(?:Tabela|Table)\s+(.+?)\s*$", open(arquivo, encoding="utf-8").read(), re.M)
    return [t.replace('"', "'") for t in ts]
nomes = os.path.join(raiz, "tests/mermaid/nomes.kovra")
casos = [
    {"name": "nomes.kovra, data", "text": grafo(nomes), "names": tabelas(nomes)},
    {"name": "nomes.kovra, usage", "text": grafo(nomes, "--view", "usage"),
     "names": ["Criar Pedido", 'Preços & "Ofertas"', "Limpeza Noturna",
               'Limite "diário" <R$ 5.000>', "Preços"]},
]
assert len(casos[0]["names"]) == 4, casos[0]["names"]
for ex in sorted(glob.glob(os.path.join(raiz, "examples", "*.kovra"))):
    if tabelas(ex):
        casos.append({"name": os.path.basename(ex) + ", data", "text": grafo(ex), "names": tabelas(ex)})
json.dump(casos, open(saida, "w", encoding="utf-8"), ensure_ascii=False)
PY

node "$trabalho/render.js" "$chromium" "$trabalho/node_modules/mermaid/dist/mermaid.min.js" \
  "$tmp/casos.json" "$tmp/perfil"
