#!/usr/bin/env bash
# Tests the shell completions in completions/: one table of cases run through
# bash's completion function, through the zsh function (its completion
# helpers replaced by stand-ins that list what they are asked to offer) and
# through fish's own completion engine; zsh and fish are skipped with a
# notice when absent. Then checks that the three files, the man page and the
# program agree on the command words and options.
#   bash tests/completions_test.sh [PROGRAM]   (default: build/zararudad)
# Exit code 0 only when every check passes.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
comp=$raiz/completions
prog=${1:-$raiz/build/zararudad}
[[ $prog == /* ]] || prog=$PWD/$prog

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home LC_ALL=C.UTF-8 NO_COLOR=1
unset ANTHROPIC_API_KEY ANTHROPIC_BASE_URL
mkdir -p "$HOME" "$tmp/w/sub/deeper" "$tmp/w/old.kovra"
touch "$HOME/h.kovra" "$tmp/w/a.kovra" "$tmp/w/Loja.KOVRA" "$tmp/w/notes.txt" \
      "$tmp/w/my notes.kovra" "$tmp/w/sub/c.kovra" "$tmp/w/sub/d.txt"
cd "$tmp/w"

falhas=0
falhou() { printf 'FAIL: %s\n' "$*"; falhas=$((falhas + 1)); }

todas='--agents,--check,--db,--db-schema,--diagrams,--fail-on,--format,--help,--install,--lint,--mcp,--naming,--openapi,--output,--pt-br,--semantic,--since,--stdin-name,--strict,--version,--view,-h,-o,-v'
globais='--help,--pt-br,--version,-h,-v'
de_compile='--agents,--check,--diagrams,--help,--lint,--mcp,--output,--pt-br,--semantic,--since,--stdin-name,--version,-h,-o,-v'
de_check='--format,--help,--lint,--pt-br,--stdin-name,--strict,--version,-h,-v'
de_info='--format,--help,--pt-br,--stdin-name,--version,-h,-v'
de_diff='--fail-on,--format,--help,--pt-br,--since,--stdin-name,--version,-h,-v'
de_mcp='--help,--install,--pt-br,--version,-h,-v'
de_graph='--format,--help,--pt-br,--version,--view,-h,-v'
de_verify='--db,--db-schema,--format,--help,--naming,--openapi,--pt-br,--strict,--version,-h,-v'
de_fmt='--check,--help,--pt-br,--version,-h,-v'
palavras='ajuda,check,compilar,compile,criar,diff,fmt,formatar,graph,help,info,lsp,mcp,new,novo,validar,verificar,verify'
# The command line (its last word, maybe empty, is the one completed) | what
# is offered, comma-separated. Directories are listed without their "/".
casos=(
  "zararudad |Loja.KOVRA,a.kovra,$palavras,my notes.kovra,old.kovra,sub"
  "zararudad co|compilar,compile"
  "zararudad ver|verificar,verify"
  "zararudad -|$todas"
  "zararudad --p|--pt-br"
  "zararudad --pt-br che|check"
  "zararudad -o out comp|compilar,compile"
  "zararudad -o compile c|check,compilar,compile,criar"
  "zararudad compile |Loja.KOVRA,a.kovra,my notes.kovra,old.kovra,sub"
  "zararudad validar sub/|sub/c.kovra,sub/deeper"
  "zararudad info my|my notes.kovra"
  "zararudad check ~/|~/h.kovra"
  "zararudad new |"
  "zararudad compile a.kovra |"
  "zararudad compile a.kovra -o |old.kovra,sub"
  "zararudad compile a.kovra --output s|sub"
  "zararudad check -o |old.kovra,sub"
  "zararudad compile -|$de_compile"
  "zararudad COMPILAR a.kovra -|$de_compile"
  "zararudad a.kovra -|$de_compile"
  "zararudad a.kovra |"
  "zararudad check -|$de_check"
  "zararudad Verificar a.kovra --pt-br -|$de_check"
  "zararudad info a.kovra --v|--version"
  "zararudad compile -o|-o"
  "zararudad compile a.kovra --agents |agents-md,aider,all,antigravity,claude,copilot,cursor,devin,gemini,skills"
  "zararudad compile a.kovra --agents c|claude,copilot,cursor"
  "zararudad --agents all compile |Loja.KOVRA,a.kovra,my notes.kovra,old.kovra,sub"
  "zararudad new x -|$globais"
  "zararudad info a.kovra -|$de_info"
  "zararudad check a.kovra --format |github,json,sarif,text"
  "zararudad info a.kovra --format j|json"
  "zararudad check a.kovra --s|--stdin-name,--strict"
  "zararudad check --format json |Loja.KOVRA,a.kovra,my notes.kovra,old.kovra,sub"
  "zararudad check a.kovra --format json |"
  "zararudad ls|lsp"
  "zararudad lsp |"
  "zararudad lsp -|$globais"
  "zararudad mc|mcp"
  "zararudad mcp |Loja.KOVRA,a.kovra,my notes.kovra,old.kovra,sub"
  "zararudad mcp sub/|sub/c.kovra,sub/deeper"
  "zararudad mcp sub -|$de_mcp"
  "zararudad mcp --install |all,claude,codex,cursor,gemini,vscode"
  "zararudad mcp --install all |Loja.KOVRA,a.kovra,my notes.kovra,old.kovra,sub"
  "zararudad verify |Loja.KOVRA,a.kovra,my notes.kovra,old.kovra,sub"
  "zararudad verify a.kovra -|$de_verify"
  "zararudad verify a.kovra --naming |exact,lower,snake"
  "zararudad verify a.kovra --format |github,json,sarif,text"
  "zararudad verify a.kovra --db |"
  "zararudad aj|ajuda"
  "zararudad help |"
  "zararudad check - --stdin-name |"
  "zararudad help check -|$globais"
  "zararudad diff |Loja.KOVRA,a.kovra,my notes.kovra,old.kovra,sub"
  "zararudad diff a.kovra |Loja.KOVRA,a.kovra,my notes.kovra,old.kovra,sub"
  "zararudad diff a.kovra Loja.KOVRA |"
  "zararudad diff a.kovra -|$de_diff"
  "zararudad diff a.kovra --since HEAD |Loja.KOVRA,a.kovra,my notes.kovra,old.kovra,sub"
  "zararudad diff a.kovra --fail-on |any,breaking,never"
  "zararudad diff a.kovra --since |Loja.KOVRA,a.kovra,my notes.kovra,old.kovra,sub"
  "zararudad diff a.kovra --format |github,json,md,sarif,text"
  "zararudad graph a.kovra -|$de_graph"
  "zararudad graph a.kovra --view |data,usage"
  "zararudad graph a.kovra --format |dot,mermaid,svg"
  "zararudad compile a.kovra --s|--semantic,--since,--stdin-name"
  "zararudad fo|formatar"
  "zararudad fmt |Loja.KOVRA,a.kovra,my notes.kovra,old.kovra,sub"
  "zararudad fmt a.kovra -|$de_fmt"
)

# Splits case $1 into the array `palavras_caso` and the expected list
# `esperado` (one a line, sorted).
ler_caso() {
  local linha=${1%%|*}
  read -ra palavras_caso <<<"$linha"
  [[ $linha == *' ' ]] && palavras_caso+=('')
  esperado=$(tr ',' '\n' <<<"${1#*|}" | sed '/^$/d' | sort)
}

# The offered words of one shell's output, one a line, sorted: a trailing "/"
# and a description after a tab dropped, fish's escapes undone.
normalizar() { sed -e 's/\t.*//' -e 's/\\\(.\)/\1/g' -e 's:/$::' -e '/^$/d' | sort; }

conferir() {  # shell, case, offered words
  [[ $3 == "$esperado" ]] ||
    falhou "$1: '${2%%|*}': want [$(paste -sd, <<<"$esperado")] got [$(paste -sd, <<<"$3")]"
}

# bash: the completion function itself, as bash calls it.
for caso in "${casos[@]}"; do
  ler_caso "$caso"
  obtido=$(bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _zararudad
    printf "%s\n" "${COMPREPLY[@]}"' _ "$comp/zararudad.bash" "${palavras_caso[@]}" |
    normalizar)
  conferir bash "$caso" "$obtido"
done

# zsh: the function as autoloaded, with zsh's helpers replaced by stand-ins
# that print what they would offer for the word being completed ($PREFIX).
if command -v zsh >/dev/null; then
  for caso in "${casos[@]}"; do
    ler_caso "$caso"
    obtido=$(zsh -f -c '
      setopt extendedglob nullglob
      fpath=("$1" $fpath); shift
      autoload -Uz _zararudad
      words=("$@"); CURRENT=$#; PREFIX=$words[CURRENT]
      oferecer() { local w; for w; do [[ $w == ${PREFIX}* ]] && print -r -- $w; done }
      compadd() { [[ $1 == -- ]] && shift; oferecer "$@" }
      _describe() { local e; for e in ${(P)4}; do oferecer "${${e%%:[^:]#}//\\:/:}"; done }
      _files() {  # a leading "~/" stays as typed
        local p=${PREFIX/#\~\//$HOME/}
        local -a r=(${~p}*(/))
        [[ $1 == -g ]] && r+=(${~p}${~2})
        oferecer ${r/#$HOME\//\~/}
        return 0
      }
      _zararudad; true' _ "$comp" "${palavras_caso[@]}" 2>&1 | normalizar)
    conferir zsh "$caso" "$obtido"
  done
  # Loaded the way a user's shell loads it.
  saida=$(zsh -f -c '
    fpath=("$1" $fpath)
    autoload -Uz compinit && compinit -u -d "$2/zcompdump"
    print -r -- $_comps[zararudad]' _ "$comp" "$tmp" 2>&1)
  [[ $saida == _zararudad ]] || falhou "zsh: compinit does not bind _zararudad: $saida"
else
  echo "NOTICE: zsh not installed; zsh completion not tested"
fi

# fish: its own completion engine on the whole command line.
if command -v fish >/dev/null; then
  for caso in "${casos[@]}"; do
    ler_caso "$caso"
    obtido=$(fish --no-config -c 'source $argv[1]; and complete -C $argv[2]' \
               "$comp/zararudad.fish" "${caso%%|*}" 2>&1 | normalizar)
    conferir fish "$caso" "$obtido"
  done
else
  echo "NOTICE: fish not installed; fish completion not tested"
fi

# Agreement. The data lines of each file, descriptions dropped:
# "c;WORDS;ARGUMENT" for a command, "o;COMMAND;SPELLINGS;VALUE" for an option.
dados_bash=$(bash --norc --noprofile -c '
  source "$1"
  for l in "${_zararudad_commands[@]}"; do printf "c;%s\n" "${l%;*}"; done
  for l in "${_zararudad_options[@]}"; do printf "o;%s\n" "${l%;*}"; done' _ "$comp/zararudad.bash")
dados_zsh=$(sed -n "/^local -a zr_commands=(/,/^)/s/^  '\(.*\);[^;]*'\$/c;\1/p
                    /^local -a zr_options=(/,/^)/s/^  '\(.*\);[^;]*'\$/o;\1/p" "$comp/_zararudad")
[[ $dados_zsh == "$dados_bash" ]] ||
  falhou "zsh and bash tables differ:"$'\n'"$(diff <(echo "$dados_bash") <(echo "$dados_zsh"))"
if command -v fish >/dev/null; then
  dados_fish=$(fish --no-config -c 'source $argv[1]
    printf "c;%s\n" $__zararudad_commands; printf "o;%s\n" $__zararudad_options' \
    "$comp/zararudad.fish")
  [[ $dados_fish == "$dados_bash" ]] ||
    falhou "fish and bash tables differ:"$'\n'"$(diff <(echo "$dados_bash") <(echo "$dados_fish"))"
fi

# Every command word and option is in the man page, and the program takes it:
# neither is reported as an unknown command.
man=$(sed 's/\\-/-/g' "$raiz/man/zararudad.1")
desconhecido() {  # arguments...: succeeds when the program rejects $1
  local saida
  saida=$(timeout 10 "$prog" "$@" </dev/null 2>&1) || true
  grep -qF "Unknown command: '$1'" <<<"$saida"
}
while IFS=';' read -r tipo a b c; do
  if [[ $tipo == c ]]; then
    for w in $a; do
      grep -qw -- "$w" <<<"$man" || falhou "man page: command word '$w' missing"
      [[ ! -x $prog ]] || ! desconhecido "$w" x.kovra || falhou "program: '$w' unknown"
    done
  else
    valor=${c%% *}
    [[ $valor == @* ]] && valor=dir
    for w in $b; do
      grep -qe "\\(^\\|[^a-z-]\\)$w\\b" <<<"$man" || falhou "man page: option '$w' missing"
      [[ ! -x $prog ]] || ! desconhecido "$w" ${valor:+"$valor"} ||
        falhou "program: option '$w' unknown"
    done
  fi
done <<<"$dados_bash"

# What the help text names is in the completions.
if [[ -x $prog ]]; then
  ajuda=$("$prog" --help)
  for w in $(grep -o -- '--[a-z][a-z-]*' <<<"$ajuda" | sort -u) \
           $(sed -n 's/^    [^ ]* \([a-z]\+\) .*<.*/\1/p' <<<"$ajuda"); do
    grep -q -- "[; ]$w[; ]" <<<"$dados_bash" || falhou "completions: '$w' of --help missing"
  done
else
  echo "NOTICE: $prog not built; the program's words not checked"
fi

total=${#casos[@]}
if ((falhas > 0)); then
  echo "completions: $falhas failure(s)"
  exit 1
fi
echo "completions: all checks passed ($total cases per shell)"
