#!/usr/bin/env bash
# Checks the SARIF output of check and diff with outside validators: the SARIF 2.1.0 JSON
# schema (python3-jsonschema) and Microsoft's SARIF multitool `validate`
# (pinned in tools/sarif, installed there with npm ci), its GitHub ingestion
# rules included. The logs come from the test sources, a clean example, a
# source of hostile bytes at a path that needs escaping, and load failures;
# diff's from the pair of test sources, hostile bytes against the example,
# and a source that cannot be read.
# The multitool part is skipped with a notice when npm is missing.
#   bash scripts/test-formats.sh [PROGRAM]   (default: build/zararudad)
# Exit code 0 only when every log passes.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:-$raiz/build/zararudad}
[[ $prog == /* ]] || prog=$PWD/$prog
[[ -x $prog ]] || { echo "test-formats: $prog not built"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home LC_ALL=C.UTF-8
unset ANTHROPIC_API_KEY ANTHROPIC_BASE_URL
mkdir -p "$HOME" "$tmp/w/dir x" "$tmp/w/pasta.kovra" "$tmp/logs"
cd "$tmp/w"

cp "$raiz/tests/golden/formats.kovra" formats.kovra
cp "$raiz/examples/loja.kovra" loja.kovra
printf '1. Projeto\n   nome: "a\\"b"\nlinha "aspas" \\barra\\ \001\037\nin\303\050v \377\376\nsep\342\200\250x\ncr\rmeio\n2. Banco de Dados\n2.1. Tabela T\377\n' \
  >'dir x/a%b:c,d#e.kovra'

n=0
gerar() {  # arguments of check after the file; one log each
  n=$((n + 1))
  "$prog" check "$@" --format sarif >"$tmp/logs/log$n.sarif" || true
}
gerar formats.kovra
gerar formats.kovra --pt-br --strict
gerar loja.kovra
gerar 'dir x/a%b:c,d#e.kovra'
gerar nada.kovra
gerar pasta.kovra
cp "$raiz/tests/golden/diff_antes.kovra" "$raiz/tests/golden/diff_depois.kovra" .
gerarDiff() {  # arguments of diff; one log each
  n=$((n + 1))
  "$prog" diff "$@" --format sarif >"$tmp/logs/log$n.sarif" || true
}
gerarDiff diff_antes.kovra diff_depois.kovra
gerarDiff diff_depois.kovra diff_antes.kovra --pt-br --fail-on breaking
gerarDiff loja.kovra 'dir x/a%b:c,d#e.kovra'
gerarDiff 'dir x/a%b:c,d#e.kovra' loja.kovra
gerarDiff nada.kovra loja.kovra
logs=("$tmp"/logs/*.sarif)

falhas=0
python=
for p in python3 /usr/bin/python3; do
  if command -v "$p" >/dev/null && "$p" -c 'import jsonschema' 2>/dev/null; then python=$p; break; fi
done
if [[ -z $python ]]; then
  echo "FAIL: no python3 with jsonschema (scripts/install-deps.sh installs python3-jsonschema)"
  exit 1
fi

# The schema, as the unit tests use it.
"$python" - "$raiz/tests/sarif/sarif-schema-2.1.0.json" "${logs[@]}" <<'PY' || falhas=$((falhas + 1))
import json, sys
import jsonschema
esquema = json.load(open(sys.argv[1], encoding="utf-8"))
v = jsonschema.Draft202012Validator(esquema)
erros = 0
for caminho in sys.argv[2:]:
    log = json.loads(open(caminho, "rb").read().decode("utf-8"))
    for e in v.iter_errors(log):
        print(f"FAIL: {caminho}: schema: {list(e.absolute_path)}: {e.message}")
        erros += 1
print(f"SARIF schema: {len(sys.argv) - 2} logs, {erros} error(s)")
sys.exit(1 if erros else 0)
PY

if ! command -v npm >/dev/null; then
  echo "NOTICE: npm not installed; the SARIF multitool was not run"
  ((falhas == 0)) || exit 1
  exit 0
fi

ferramenta=$raiz/tools/sarif
pacote=$ferramenta/node_modules/@microsoft/sarif-multitool-linux
versao=$(sed -n 's/.*"@microsoft\/sarif-multitool-linux": "\(.*\)".*/\1/p' "$ferramenta/package.json")
if [[ ! -x $pacote/Sarif.Multitool ]] ||
   [[ $(sed -n 's/^\t*"version": "\(.*\)".*/\1/p' "$pacote/package.json") != "$versao" ]]; then
  # Its only install script makes the binary executable: done below instead.
  (cd "$ferramenta" && npm ci --ignore-scripts --no-audit --no-fund --no-update-notifier --loglevel=error)
fi
chmod u+x "$pacote/Sarif.Multitool"
# The copy the unit tests use is the pinned package's own.
cmp -s "$pacote/sarif-2.1.0.json" "$raiz/tests/sarif/sarif-schema-2.1.0.json" ||
  { echo "FAIL: tests/sarif/sarif-schema-2.1.0.json differs from the pinned package's"; falhas=$((falhas + 1)); }

# The multitool reports what it finds as a SARIF log of its own and exits 0
# either way: its results are read here. Called directly, not through its
# bin.js, which hands the arguments to a shell that splits "Sarif;Gh".
multitool() {
  DOTNET_SYSTEM_GLOBALIZATION_INVARIANT=1 DOTNET_CLI_TELEMETRY_OPTOUT=1 \
    "$pacote/Sarif.Multitool" validate "$@" --rule-kind "Sarif;Gh" --log ForceOverwrite --quiet \
    >"$tmp/multitool.txt" 2>&1 || { cat "$tmp/multitool.txt"; return 1; }
}
# Remarks that are expected: the program has no home page for informationUri.
aceitos='SARIF2005'
contar() {  # log of the multitool -> failures listed, their number as exit code
  "$python" - "$1" "$aceitos" <<'PY'
import json, sys
log = json.load(open(sys.argv[1], encoding="utf-8-sig"))
aceitos = set(sys.argv[2].split(","))
run = log["runs"][0]
if not all(i.get("executionSuccessful") for i in run.get("invocations", [])):
    print("FAIL: the multitool did not run to the end")
    sys.exit(1)
ruins = [r for r in run.get("results", [])
         if r.get("level", "warning") in ("error", "warning") and r["ruleId"] not in aceitos]
for r in ruins:
    loc = r["locations"][0]["physicalLocation"]
    print(f'FAIL: {loc["artifactLocation"]["uri"]}: {r["ruleId"]} {r.get("level", "warning")}: '
          f'{r["message"].get("arguments", r["message"].get("text"))}')
sys.exit(min(len(ruins), 100))
PY
}

# The validator must see a broken log as broken, or its silence means nothing.
printf '{"version":"2.1.0","runs":[{"tool":{"driver":{}},"results":[]}]}\n' >"$tmp/quebrado.sarif"
multitool "$tmp/quebrado.sarif" -o "$tmp/quebrado.out.sarif" || falhas=$((falhas + 1))
if contar "$tmp/quebrado.out.sarif" >/dev/null; then
  echo "FAIL: the multitool accepted a log without a driver name"
  falhas=$((falhas + 1))
fi

if multitool "${logs[@]}" -o "$tmp/multitool.sarif"; then
  contar "$tmp/multitool.sarif" || falhas=$((falhas + 1))
else
  falhas=$((falhas + 1))
fi
echo "SARIF multitool $versao: ${#logs[@]} logs checked"

if ((falhas > 0)); then
  echo "test-formats: $falhas failure(s)"
  exit 1
fi
echo "test-formats: all checks passed"
