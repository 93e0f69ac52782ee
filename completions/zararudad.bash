# bash completion for zararudad                            -*- shell-script -*-
# Needs bash 4 or later; uses no helper of the bash-completion package.

# Commands, one a line: "WORDS;ARGUMENT;DESCRIPTION". WORDS: the English word
# first, then its aliases. ARGUMENT: @kovra (a .kovra file), @kovra2 (two
# of them), @name (free text) or - (none).
_zararudad_commands=(
  "new novo criar;@name;Create a .kovra file with all blocks"
  "compile compilar;@kovra;Check and write the module files"
  "check validar verificar;@kovra;Check without writing anything"
  "info;@kovra;Print a summary of the file"
  "lsp;-;Serve the language to an editor over stdin/stdout"
  "mcp;@kovra;Answer coding agents over stdin/stdout (MCP)"
  "help ajuda;@name;Show the help of one command"
  "diff;@kovra2;Show what changed between two descriptions"
  "graph;@kovra;Draw the model (Mermaid, DOT, SVG)"
  "verify;@kovra;Compare the description with a database and an API document"
  "fmt formatar;@kovra;Rewrite sources in one layout, or list those that would change"
)

# Options, one a line: "COMMAND;SPELLINGS;VALUE;DESCRIPTION". COMMAND: the
# English command word that uses it, or * for all. VALUE: empty for a flag,
# @dir for a directory, @kovra for a .kovra file, else the fixed words it
# takes. An option of one command with values of its own is one more line.
_zararudad_options=(
  "*;-h --help;;Show the help"
  "*;-v --version;;Show the version"
  "*;--pt-br;;Messages in Portuguese"
  "compile;-o --output;@dir;Output directory"
  "compile;--agents;agents-md claude cursor copilot gemini aider devin antigravity skills all;Entry files for these coding agents"
  "compile;--semantic;;Semantic audit through the Anthropic API"
  "check;--format;text json sarif github;Report format"
  "info;--format;text json;Report format"
  "check;--strict;;Fail on warnings and unrecognised lines too"
  "check;--lint;;Show notes on what was ignored or guessed"
  "compile;--lint;;Show notes on what was ignored or guessed"
  "compile;--mcp;;Register the MCP server with the agents this compile writes for"
  "compile;--stdin-name;@name;Name of standard input (-) in messages"
  "check;--stdin-name;@name;Name of standard input (-) in messages"
  "info;--stdin-name;@name;Name of standard input (-) in messages"
  "diff;--stdin-name;@name;Name of standard input (-) in messages"
  "diff;--format;text json sarif github md;Report format"
  "diff;--fail-on;breaking any never;Exit 1 when diff finds changes of this kind"
  "compile;--since;@kovra;Compare with an older version (a git revision or path, or a file)"
  "diff;--since;@kovra;Compare with an older version (a git revision or path, or a file)"
  "mcp;--install;claude cursor vscode gemini codex all;Register the MCP server with these agents instead of serving"
  "graph;--format;mermaid dot svg;Picture format"
  "graph;--view;data usage;What to draw"
  "compile;--diagrams;;Add the Mermaid data diagram to the data module"
  "compile;--check;;Compare with the files on disk and write nothing, exit 1 when one is stale or missing"
  "verify;--db;@name;Database address (postgresql, sqlite) or a .db file"
  "verify;--openapi;@name;OpenAPI 3.0/3.1 document, JSON or YAML (may be repeated)"
  "verify;--db-schema;@name;PostgreSQL schema to read"
  "verify;--naming;exact lower snake;How names are matched"
  "verify;--format;text json sarif github;Report format"
  "verify;--strict;;Fail on warnings and notes too"
  "fmt;--check;;List the sources that would change and write nothing"
)

# The line of _zararudad_commands for a typed command word (any case). A
# first word ending in .kovra means compile with its argument already given,
# "compile;-". Nothing for any other word.
_zararudad_command_of() {
  local linha palavra w=${1,,}
  for linha in "${_zararudad_commands[@]}"; do
    for palavra in ${linha%%;*}; do
      [[ $palavra == "$w" ]] && { printf '%s' "$linha"; return; }
    done
  done
  [[ $w == *.kovra ]] && printf 'compile;-'
}

# Prints what follows option $2 under command $1 (* when there is none yet)
# and succeeds; fails when $2 takes no value. The program takes the next word
# as the value whatever the command, so a line of another command counts too,
# after a line of the command itself and a * line.
_zararudad_value_of() {
  local linha cmd opts valor melhor= nivel=0
  for linha in "${_zararudad_options[@]}"; do
    IFS=';' read -r cmd opts valor _ <<<"$linha"
    [[ -n $valor && " $opts " == *" $2 "* ]] || continue
    if [[ $cmd == "$1" ]]; then
      printf '%s' "$valor"
      return 0
    elif [[ $cmd == '*' ]] && ((nivel < 2)); then
      melhor=$valor nivel=2
    elif ((nivel < 1)); then
      melhor=$valor nivel=1
    fi
  done
  ((nivel > 0)) && printf '%s' "$melhor"
}

# Adds to COMPREPLY the directories, and with $1 = @kovra the .kovra files
# (any case) too, that begin with $2.
_zararudad_paths() {
  local IFS=$'\n' f
  compopt -o filenames 2>/dev/null
  COMPREPLY+=($(compgen -d -- "$2"))
  [[ $1 == @kovra ]] || return 0
  for f in $(compgen -f -- "$2"); do
    # compgen keeps a leading "~/" as typed.
    [[ -f ${f/#~\//$HOME/} && ${f,,} == *.kovra ]] && COMPREPLY+=("$f")
  done
}

_zararudad() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local i w linha cmd opts valor comando= argumento= posicionais=0 palavras=
  COMPREPLY=()

  # The command and how many positional words stand before the cursor; the
  # value of an option is not a positional word.
  for ((i = 1; i < COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    if _zararudad_value_of "${comando:-*}" "$w" >/dev/null; then
      ((i++))
    elif [[ $w != -* ]] && ((posicionais++ == 0)); then
      IFS=';' read -r comando argumento _ <<<"$(_zararudad_command_of "$w")"
      comando=${comando%% *}
    fi
  done

  if valor=$(_zararudad_value_of "${comando:-*}" "$prev"); then
    case $valor in
      @dir | @kovra) _zararudad_paths "$valor" "$cur" ;;
      @name) ;;
      *) COMPREPLY=($(compgen -W "$valor" -- "$cur")) ;;
    esac
  elif ((posicionais == 0)) && [[ $cur != -* ]]; then
    for linha in "${_zararudad_commands[@]}"; do palavras+=" ${linha%%;*}"; done
    COMPREPLY=($(compgen -W "$palavras" -- "$cur"))
    _zararudad_paths @kovra "$cur"
  elif [[ $cur != -* ]]; then
    # The command's arguments; nothing once they are given.
    if [[ $argumento == @kovra && posicionais -eq 1 ]] ||
       [[ $argumento == @kovra2 && posicionais -ge 1 && posicionais -le 2 ]]; then
      _zararudad_paths @kovra "$cur"
    fi
  else
    for linha in "${_zararudad_options[@]}"; do
      IFS=';' read -r cmd opts _ <<<"$linha"
      [[ -z $comando || $cmd == '*' || $cmd == "$comando" ]] || continue
      # An option of several commands has a line each: offered once.
      for w in $opts; do [[ " $palavras " == *" $w "* ]] || palavras+=" $w"; done
    done
    COMPREPLY=($(compgen -W "$palavras" -- "$cur"))
  fi
  return 0
}

complete -F _zararudad zararudad
