#!/usr/bin/env bash
# Neovim's built-in LSP client (headless) starts `PROGRAM lsp` on a source
# with a dead rule reference and a junk line; checks the diagnostics Neovim
# received (severity, lines, byte columns converted from UTF-16), a
# go-to-definition to a rule and to a table, the document symbols, a rename
# applied to the buffer and one refused, and that the server exits with 0
# after the client's shutdown; then that a buffer formatted through Neovim
# is what `fmt -` writes, and the init.lua snippets of editors/README.md as
# they are written. Skipped (exit 77, a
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

ZR_BIN=$prog ZR_FONTE=$tmp/banco.kovra ZR_SAIDA=$tmp/recebido.json ZR_SAIDA_RENOMEAR=$tmp/renomeado.json \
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

# A rename applied by the client: the table's heading and its relationship
# change, nothing else; a clash is refused with the server's message.
python3 - "$tmp/renomeado.json" "$tmp/banco.kovra" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))
if r.get("erro"):
    print("FAIL: rename: " + r["erro"]); sys.exit(1)
esperado = open(sys.argv[2], encoding="utf-8").read().splitlines()
esperado = [l.replace("Tabela Contas", "Tabela Clientes").replace("-> Contas.id", "-> Clientes.id")
            for l in esperado]
falhas = []
if r.get("linhas") != esperado:
    falhas.append(f"buffer after the rename: {r.get('linhas')}")
if r.get("recusa") != "'Transferencias' is already the name of another declaration of the same kind":
    falhas.append(f"refusal: {r.get('recusa')!r}")
for f in falhas:
    print("FAIL: " + f)
if falhas:
    sys.exit(1)
print("lsp_nvim: Neovim applied a rename and received a refusal")
PY

# The snippets that editors/README.md gives for init.lua, run as they are
# written: `zararudad` is the program under test through PATH, the file type
# comes from editors/vim. The Neovim 0.7 one must start the server and bring
# the diagnostics on any Neovim; the 0.8 one needs APIs that 0.7 lacks, so
# there it is only compiled, and it runs on 0.8 and later.
mkdir -p "$tmp/bin" "$tmp/trechos"
ln -s "$prog" "$tmp/bin/zararudad"
python3 - "$raiz/editors/README.md" "$tmp/trechos" <<'PY'
import sys
texto = open(sys.argv[1], encoding="utf-8").read()
blocos = [b.split("\n```", 1)[0] for b in texto.split("```lua\n")[1:]]
achados = {}
for b in blocos:
    if "nvim_create_autocmd" not in b:
        continue
    if "vim.lsp.start_client(" in b:
        achados["0.7"] = b
    elif "vim.lsp.start(" in b:
        achados["0.8"] = b
for v in ("0.7", "0.8"):
    if v not in achados:
        print(f"FAIL: editors/README.md has no Neovim {v} snippet"); sys.exit(1)
    open(f"{sys.argv[2]}/nvim-{v}.lua", "w", encoding="utf-8").write(achados[v] + "\n")
PY
nvim_08=$(nvim --headless --clean -c 'lua io.stdout:write(vim.lsp.start and "sim" or "nao")' -c 'qall!' 2>/dev/null || true)
for versao in 0.7 0.8; do
  if [ "$versao" = 0.8 ] && [ "$nvim_08" != sim ]; then continue; fi
  rm -f "$tmp/trecho.json"
  PATH=$tmp/bin:$PATH ZR_TRECHO=$tmp/trechos/nvim-$versao.lua ZR_FONTE=$tmp/banco.kovra \
    ZR_COMPILAR=$tmp/trechos/nvim-0.7.lua:$tmp/trechos/nvim-0.8.lua ZR_SAIDA=$tmp/trecho.json \
    timeout 60 nvim --headless --clean -n -i NONE --cmd "set runtimepath^=$raiz/editors/vim" \
      -c "luafile $raiz/tests/lsp_nvim_readme.lua" </dev/null >"$tmp/nvim-trecho.log" 2>&1 || true
  python3 - "$tmp/trecho.json" "$versao" <<'PY' || { cat "$tmp/nvim-trecho.log"; exit 1; }
import json, sys
try:
    r = json.load(open(sys.argv[1]))
except (OSError, ValueError) as e:
    print(f"FAIL: the Neovim {sys.argv[2]} snippet: Neovim wrote no results ({e})"); sys.exit(1)
falhas = [f"{c['arquivo']} does not compile: {c['erro']}" for c in r.get("compilados", []) if c.get("erro")]
if len(r.get("compilados", [])) != 2:
    falhas.append(f"both snippets compiled: {r.get('compilados')}")
if r.get("erro"):
    falhas.append(r["erro"])
else:
    if r.get("filetype") != "kovra": falhas.append(f"file type: {r.get('filetype')}")
    if r.get("codigos") != ["LexUnrecognizedLine", "ValErrEpDeadRule"]: falhas.append(f"diagnostics: {r.get('codigos')}")
    if r.get("clientes") != ["zararudad"]: falhas.append(f"clients: {r.get('clientes')}")
for f in falhas:
    print(f"FAIL: the Neovim {sys.argv[2]} snippet: {f}")
if falhas: sys.exit(1)
print(f"lsp_nvim: the Neovim {sys.argv[2]} snippet of editors/README.md started the server and got its diagnostics")
PY
done
if [ "$nvim_08" != sim ]; then
  echo "lsp_nvim: this Neovim is older than 0.8: the 0.8 snippet was compiled, not run"
fi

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
