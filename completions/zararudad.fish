# fish completion for zararudad

# Commands: WORDS (the English word first, then its aliases), ARGUMENT
# (@kovra: a .kovra file, @kovra2: two of them, @name: free text, -: none),
# DESCRIPTION.
set -g __zararudad_commands
function __zararudad_command -a words argument description
    set -a __zararudad_commands "$words;$argument"
    complete -c zararudad -n '__zararudad_state first' -a "$words" -d $description
end

# Options: COMMAND (the English command word that uses it, or '*' for all),
# SPELLINGS, VALUE ('' for a flag, @dir: a directory, @kovra: a .kovra file,
# else the fixed words it takes), DESCRIPTION.
set -g __zararudad_options
function __zararudad_option -a command spellings value description
    set -a __zararudad_options "$command;$spellings;$value"
    set -l args -c zararudad -d $description
    test "$command" = '*'; or set -a args -n "__zararudad_offers $command"
    # A one-letter option is an old-style one for fish: the program takes
    # each option as a whole word, never letters run together.
    for s in (string split ' ' -- $spellings)
        switch $s
            case '--*'
                set -a args -l (string sub -s 3 -- $s)
            case '*'
                set -a args -o (string sub -s 2 -- $s)
        end
    end
    complete $args
end

__zararudad_command 'new novo criar' @name 'Create a .kovra file with all blocks'
__zararudad_command 'compile compilar' @kovra 'Check and write the module files'
__zararudad_command 'check validar verificar' @kovra 'Check without writing anything'
__zararudad_command info @kovra 'Print a summary of the file'
__zararudad_command lsp - 'Serve the language to an editor over stdin/stdout'
__zararudad_command mcp @kovra 'Answer coding agents over stdin/stdout (MCP)'
__zararudad_command 'help ajuda' @name 'Show the help of one command'
__zararudad_command diff @kovra2 'Show what changed between two descriptions'
__zararudad_command graph @kovra 'Draw the model (Mermaid, DOT, SVG)'
__zararudad_command verify @kovra 'Compare the description with a database and an API document'
__zararudad_command 'fmt formatar' @kovra 'Rewrite sources in one layout, or list those that would change'

__zararudad_option '*' '-h --help' '' 'Show the help'
__zararudad_option '*' '-v --version' '' 'Show the version'
__zararudad_option '*' --pt-br '' 'Messages in Portuguese'
__zararudad_option compile '-o --output' @dir 'Output directory'
__zararudad_option compile --agents 'agents-md claude cursor copilot gemini aider devin antigravity skills all' 'Entry files for these coding agents'
__zararudad_option compile --semantic '' 'Semantic audit through the Anthropic API'
__zararudad_option check --format 'text json sarif github' 'Report format'
__zararudad_option info --format 'text json' 'Report format'
__zararudad_option check --strict '' 'Fail on warnings and unrecognised lines too'
__zararudad_option check --lint '' 'Show notes on what was ignored or guessed'
__zararudad_option compile --lint '' 'Show notes on what was ignored or guessed'
__zararudad_option compile --mcp '' 'Register the MCP server with the agents this compile writes for'
__zararudad_option compile --stdin-name @name 'Name of standard input (-) in messages'
__zararudad_option check --stdin-name @name 'Name of standard input (-) in messages'
__zararudad_option info --stdin-name @name 'Name of standard input (-) in messages'
__zararudad_option diff --stdin-name @name 'Name of standard input (-) in messages'
__zararudad_option diff --format 'text json sarif github md' 'Report format'
__zararudad_option diff --fail-on 'breaking any never' 'Exit 1 when diff finds changes of this kind'
__zararudad_option compile --since @kovra 'Compare with an older version (a git revision or path, or a file)'
__zararudad_option diff --since @kovra 'Compare with an older version (a git revision or path, or a file)'
__zararudad_option mcp --install 'claude cursor vscode gemini codex all' 'Register the MCP server with these agents instead of serving'
__zararudad_option graph --format 'mermaid dot svg' 'Picture format'
__zararudad_option graph --view 'data usage' 'What to draw'
__zararudad_option compile --diagrams '' 'Add the Mermaid data diagram to the data module'
__zararudad_option compile --check '' 'Compare with the files on disk and write nothing, exit 1 when one is stale or missing'
__zararudad_option verify --db @name 'Database address (postgresql, sqlite) or a .db file'
__zararudad_option verify --openapi @name 'OpenAPI 3.0/3.1 document, JSON or YAML (may be repeated)'
__zararudad_option verify --db-schema @name 'PostgreSQL schema to read'
__zararudad_option verify --naming 'exact lower snake' 'How names are matched'
__zararudad_option verify --format 'text json sarif github' 'Report format'
__zararudad_option verify --strict '' 'Fail on warnings and notes too'
__zararudad_option fmt --check '' 'List the sources that would change and write nothing'

# What follows option $argv[2] under command $argv[1] ('*' when there is none
# yet); fails when it takes no value. The program takes the next word as the
# value whatever the command, so a line of another command counts too, after
# a line of the command itself and a '*' line.
function __zararudad_value_of -a command option
    set -l best
    set -l level 0
    for line in $__zararudad_options
        set -l f (string split ';' -- $line)
        test -n "$f[3]"; and contains -- $option (string split ' ' -- $f[2]); or continue
        if test "$f[1]" = "$command"
            echo $f[3]
            return 0
        else if test "$f[1]" = '*' -a $level -lt 2
            set best $f[3]
            set level 2
        else if test $level -lt 1
            set best $f[3]
            set level 1
        end
    end
    test $level -gt 0; and echo $best
end

# Reads the words before the cursor and prints: the command (or '*'), its
# argument kind, the number of positional words, and the value kind expected
# at the cursor (or '-').
function __zararudad_scan
    set -l tokens (commandline -opc)
    set -l command '*'
    set -l argument -
    set -l count 0
    set -l skip 0
    for w in $tokens[2..-1]
        if test $skip = 1
            set skip 0
        else if __zararudad_value_of $command $w >/dev/null
            set skip 1
        else if not string match -q -- '-*' $w
            set count (math $count + 1)
            test $count = 1; or continue
            set -l lower (string lower -- $w)
            for line in $__zararudad_commands
                set -l f (string split ';' -- $line)
                if contains -- $lower (string split ' ' -- $f[1])
                    set command (string split ' ' -- $f[1])[1]
                    set argument $f[2]
                end
            end
            if test $command = '*'; and string match -q -- '*.kovra' $lower
                set command compile
            end
        end
    end
    set -l value -
    if test $skip = 1
        set value (__zararudad_value_of $command $tokens[-1])
    end
    echo $command $argument $count $value
end

# Succeeds when the cursor is at: 'first' (the command word), 'argument'
# (one of the command's file arguments), or 'value' (the value of an option).
function __zararudad_state -a want
    set -l s (string split ' ' -- (__zararudad_scan))
    switch $want
        case value
            test "$s[4]" != -
        case first
            test "$s[4]" = -; and test $s[3] = 0
        case argument
            test "$s[4]" = -; or return 1
            test $s[3] = 1 -a $s[2] = @kovra; or test $s[2] = @kovra2 -a $s[3] -ge 1 -a $s[3] -le 2
    end
end

# Succeeds when the options of command $argv[1] are offered at the cursor.
function __zararudad_offers -a command
    set -l s (string split ' ' -- (__zararudad_scan))
    test "$s[4]" = -; and contains -- $s[1] '*' $command
end

# The .kovra files (any case) and the directories that complete the word at
# the cursor.
function __zararudad_paths -a kind
    set -l files (complete -C "__fish_command_without_completions "(commandline -ct))
    string match -r -- '^.*/$' $files
    test $kind = @kovra; and string match -ri -- '^[^\t]*\.kovra(\t.*)?$' $files
end

# The values of the option before the cursor. A list of fixed words fills
# the scan's fields from the fourth on.
function __zararudad_values
    set -l value (string split ' ' -- (__zararudad_scan))[4..-1]
    switch $value[1]
        case @dir @kovra
            __zararudad_paths $value[1]
        case @name
            # Free text: nothing to offer.
        case '*'
            printf '%s\n' $value
    end
end

complete -c zararudad -f
complete -c zararudad -n '__zararudad_state first' -a '(__zararudad_paths @kovra)'
complete -c zararudad -n '__zararudad_state argument' -a '(__zararudad_paths @kovra)'
complete -c zararudad -n '__zararudad_state value' -a '(__zararudad_values)'
