#!/usr/bin/env bash
# Neovim's built-in LSP client (headless) starts `PROGRAM lsp` on a source
# with a dead rule reference and a junk line; checks the diagnostics Neovim
# received (severity, lines, byte columns converted from UTF-16), a
# go-to-definition to a rule and to a table, the document symbols, and that
# the server exits with 0 after the client's shutdown; then that a buffer
# formatted through Neovim is what `fmt -` writes. Skipped (exit 77, a
# notice) when nvim is not installed.
#   bash tests/lsp_nvim_test.sh [PROGRAM]   (default: build/zararudad)
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-$raiz/build/zararudad}
[[ $prog == /* ]] || prog=$PWD/$prog
if ! command -v nvim >/dev/null; then
  echo "NOTICE: nvim not installed; the Neovim client test was skipped"
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Nothing of a real home or configuration is read or written.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data \
       XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache LC_ALL=C.UTF-8
mkdir -p "$HOME"
unset ANTHROPIC_API_KEY ANTHROPIC_BASE_URL

cat >"$tmp/banco.kovra" <<'KOVRA'
// banco.kovra: transferências entre contas
1. Projeto
   nome: "Banco Digital"

1.1. Stack
   frontend: React
   backend: Django
   banco: PostgreSQL

2. Banco de Dados

2.1. Tabela Contas
   id: uuid, chave-primaria
   titular: texto, obrigatorio

2.2. Tabela Transferencias
   id: uuid, chave-primaria
   conta_id: uuid, obrigatorio

2.2.1. Relacionamentos
   conta_id -> Contas.id

3. Regras de Negócio

3.1. Regra LimiteDiario
   contexto: transferência entre contas
   condicao: o total transferido no dia passa de R$ 5.000
   acao: recusar a transferência e avisar o cliente

4. Endpoints

4.1. Endpoint Transferir
   rota: POST /contas/{id}/transferencias
   autenticacao: obrigatoria
   regras: LimiteDiario
   regras: LimiteSemanal

4.1.2. Respostas
   201: Transferência realizada
   404: Conta não encontrada
linha solta çã 😀
KOVRA

ZR_BIN=$prog ZR_FONTE=$tmp/banco.kovra ZR_SAIDA=$tmp/recebido.json \
  timeout 60 nvim --headless --clean -n -i NONE -c "luafile $raiz/tests/lsp_nvim.lua" \
  </dev/null >"$tmp/nvim.log" 2>&1 || true
if [ ! -s "$tmp/recebido.json" ]; then
  echo "FAIL: Neovim wrote no results"; cat "$tmp/nvim.log"; exit 1
fi

python3 - "$tmp/recebido.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
falhas = []
def conferir(cond, msg):
    if not cond:
        falhas.append(msg)
if r.get("erro"):
    print("FAIL: " + r["erro"]); sys.exit(1)

d = sorted(r["diagnosticos"], key=lambda x: x["lnum"])
conferir(len(d) == 2, f"two diagnostics expected: {d}")
if len(d) == 2:
    erro, solta = d
    # The undeclared name on its "regras:" line, not the endpoint's heading.
    conferir(erro["severity"] == 1 and erro["lnum"] == 35 and erro["col"] == 11
             and erro["end_col"] == 24, f"dead rule: {erro}")
    conferir(erro["message"].startswith("Endpoint 'Transferir' references undeclared rule 'LimiteSemanal'.\n"),
             f"dead rule message: {erro['message']!r}")
    conferir(erro["code"] == "ValErrEpDeadRule" and erro["source"] == "zararudad", f"code/source: {erro}")
    # "linha solta çã 😀": 17 UTF-16 units are 21 bytes in Neovim's columns.
    conferir(solta["severity"] == 2 and solta["lnum"] == 40 and solta["col"] == 0
             and solta["end_col"] == 21, f"lexical problem: {solta}")
    conferir(solta["code"] == "LexUnrecognizedLine", f"lexical code: {solta}")

def faixa(loc):
    s, e = loc["range"]["start"], loc["range"]["end"]
    return (s["line"], s["character"], e["line"], e["character"])
dr = r.get("definicao_regra") or []
conferir(len(dr) == 1 and faixa(dr[0]) == (24, 11, 24, 23) and dr[0]["uri"].endswith("/banco.kovra"),
         f"definition of the rule: {dr}")
conferir(r.get("cursor_regra") == [25, 11], f"cursor after the jump: {r.get('cursor_regra')}")
dt = r.get("definicao_tabela") or []
conferir(len(dt) == 1 and faixa(dt[0]) == (11, 12, 11, 18), f"definition of the table: {dt}")

s = r.get("simbolos") or []
conferir([x["name"] for x in s] == ["Projeto", "Banco de Dados", "Regras de Negócio", "Endpoints"],
         f"top symbols: {[x['name'] for x in s]}")
if len(s) == 4:
    tabelas = s[1]["children"]
    conferir([(t["name"], t["kind"]) for t in tabelas] == [("Contas", 23), ("Transferencias", 23)],
             f"tables: {tabelas}")
    conferir([c["name"] for c in tabelas[0]["children"]] == ["id", "titular"], "fields of Contas")
    regra = s[2]["children"][0]
    conferir(regra["name"] == "LimiteDiario" and regra["kind"] == 12
             and regra["range"]["start"]["line"] == 24 and regra["range"]["end"]["line"] == 28,
             f"rule symbol: {regra}")
conferir(r.get("saida", {}).get("code") == 0, f"server exit: {r.get('saida')}")

for f in falhas:
    print("FAIL: " + f)
if falhas:
    sys.exit(1)
print("lsp_nvim: Neovim received the diagnostics, definitions and symbols")
PY

# Formatting through Neovim: the buffer, formatted by the server and written
# back, is byte for byte what `fmt -` makes of the file.
cat >"$tmp/feio.kovra" <<'KOVRA'
1. Projeto
  nome:"Banco"   


2. Banco de Dados
2.1. Tabela Contas
      id: uuid, chave-primaria
2.1. Tabela Transferencias
   conta_id :uuid
2.7.1. Relacionamentos
  conta_id->Contas.id
linha solta çã 😀
KOVRA
"$prog" fmt - <"$tmp/feio.kovra" >"$tmp/esperado.kovra"
ZR_BIN=$prog ZR_FONTE=$tmp/feio.kovra ZR_SAIDA=$tmp/formatado.json \
  timeout 60 nvim --headless --clean -n -i NONE -c "luafile $raiz/tests/lsp_nvim_fmt.lua" \
  </dev/null >"$tmp/nvim_fmt.log" 2>&1 || true
python3 - "$tmp/formatado.json" <<'PY' || { cat "$tmp/nvim_fmt.log"; exit 1; }
import json, sys
r = json.load(open(sys.argv[1]))
if r.get("erro") or r.get("capacidade") is not True or r.get("antes") != 12 or r.get("depois") != 14:
    print(f"FAIL: formatting through Neovim: {r}"); sys.exit(1)
PY
if ! cmp -s "$tmp/feio.kovra" "$tmp/esperado.kovra"; then
  echo "FAIL: the buffer Neovim formatted differs from fmt's output:"
  diff "$tmp/esperado.kovra" "$tmp/feio.kovra" || true
  exit 1
fi
echo "lsp_nvim: Neovim formatted the buffer as fmt does"
