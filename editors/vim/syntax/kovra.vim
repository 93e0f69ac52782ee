" Vim syntax file
" Language:   KOVRA (system descriptions compiled by zararudad)
" Filenames:  *.kovra
"
" A line-by-line approximation of the TextMate grammar in editors/vscode:
" headings, comments, attributes, instructions, relationships and `adaptar`,
" HTTP methods and {params} in routes, status codes, and the types and
" modifiers of fields in tables and in endpoint input sections.

if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syn case match

" An attribute key: a letter (any script), digit or underscore, then those or
" hyphens. Any byte above ASCII stands in for "a letter of any script".
let s:key = '\%(\w\|[^\x00-\x7f]\)\%(\w\|-\|[^\x00-\x7f]\)*'
let s:modifiers = '\c\%(obrigat[oó]rio\|required\|opcional\|nullable\|privado\|private\|'
      \ . 'unico-indexado\|[uú]nico\|unique\|auto-incremento\|auto-increment\|'
      \ . 'chave-primaria\|primary-key\|indexado\|indexed\|criptografar\)'

" Where two patterns match at one place the later one wins, so the general
" keys come first. A field's key (see the field sections below):
exe 'syn match kovraFieldKey /^\s\+\zs' . s:key . '\ze\s*:./ contained nextgroup=kovraFieldSep skipwhite'

" Attributes: key, colon, value. Status codes and routes are special keys.
exe 'syn match kovraKey /^\s\+\zs' . s:key . '\ze\s*:./ nextgroup=kovraSep skipwhite'
syn match kovraStatusCode /^\s\+\zs\d\+\ze\s*:./ nextgroup=kovraSep skipwhite
syn match kovraRouteKey /^\s\+\zs\c\%(rota\|route\)\ze\s*:./ nextgroup=kovraRouteSep skipwhite
syn match kovraSep /:/ contained nextgroup=kovraQuoted,kovraValue skipwhite
syn match kovraRouteSep /:/ contained nextgroup=kovraRoute,kovraMethod skipwhite
syn match kovraValue /\S.*$/ contained
syn match kovraQuoted /".*"\s*$/ contained
syn match kovraRoute /\S.*$/ contained contains=kovraParam
syn match kovraMethod /\c\%(GET\|POST\|PUT\|PATCH\|DELETE\|HEAD\|OPTIONS\)\ze\%(\s\|$\)/ contained nextgroup=kovraRoute skipwhite
syn match kovraParam /{[^{}]*}/ contained

" Fields: inside a table record (a level-2 heading "Tabela X" or "Table X",
" not numbered .0) and inside an input section (a level-3 heading holding
" "entrada", "input" or "request"), an attribute declares a field:
" `name: type, modifier, ..., padrao: value`.
syn match kovraSetting /^\s\+\zs\c\%(estrutura\)\ze\s*:./ contained nextgroup=kovraSep skipwhite
syn match kovraEndpointKey /^\s\+\zs\c\%(auth\|autenticacao\|autenticação\|authentication\|regras\|rules\)\ze\s*:./ contained nextgroup=kovraSep skipwhite
syn match kovraFieldSep /:/ contained nextgroup=kovraType skipwhite
syn match kovraType /[^,( \t]\%([^,(]*[^,( \t]\)\=/ contained nextgroup=kovraTypeArgs,kovraFieldRest
syn match kovraNumber /\<\d\+\%(\.\d\+\)\=\>/ contained
syn match kovraFieldRest /.*$/ contained contains=kovraModifier,kovraDefault,kovraDefaultValue,kovraFieldQuoted
syn region kovraTypeArgs matchgroup=kovraDelimiter start=/(/ end=/)\|$/ contained oneline contains=kovraNumber nextgroup=kovraFieldRest
exe 'syn match kovraModifier /,\s*\zs' . s:modifiers . '\ze\s*\%(,\|$\)/ contained'
syn match kovraDefault /,\s*\zs\c\%(padr[aã]o\|default\)\ze[^,:]*:/ contained
syn match kovraDefaultValue /\%(\c\%(padr[aã]o\|default\)[^,:]*:\s*\)\@<=[^, \t]\%([^,]*[^, \t]\)\=/ contained
syn match kovraFieldQuoted /"[^",]*"/ contained

" Instructions: an indented dash, white space and text, colons included.
syn match kovraInstruction /^\s\+-\s.*$/ contains=kovraDash
syn match kovraDash /^\s\+\zs-/ contained

" Relationships: field -> Table.field (ASCII words).
syn match kovraRelationship /^\s\+\w\+\s*->\s*\w\+\.\w\+\s*$/ contains=kovraRelField,kovraArrow,kovraRelTable
syn match kovraRelField /\w\+/ contained
syn match kovraRelTable /\w\+\ze\./ contained
syn match kovraArrow /->/ contained

syn match kovraAdaptar /^\s\+\zsadaptar\ze\s*$/

syn cluster kovraLines contains=kovraInstruction,kovraRelationship,kovraAdaptar,kovraComment

" Headings: number (with its final dot) and name, up to three levels.
syn match kovraSectionNumber /^\s*\zs\d\+\.\%(\d\+\.\)\{0,2}\ze\s./ nextgroup=kovraSectionName skipwhite
syn match kovraSectionName /.*$/ contained

" The field sections come after the headings, so that their heading lines
" open them.
syn region kovraTable start=/^\s*\d\+\.\%(0\.\)\@!\d\+\.\s\+\c\%(tabela\|table\)\%( .*\)\=$/
      \ end=/^\ze\s*\d\+\.\%(\d\+\.\)\=\s./
      \ contains=@kovraLines,kovraSetting,kovraFieldKey,kovraSectionNumber
syn region kovraInput start=/^\s*\d\+\.\d\+\.\d\+\.\s\%(.*\c\%(relacionamento\|wireframe\)\)\@!\%(.*\c\%(entrada\|input\|request\)\)\@=/
      \ end=/^\ze\s*\d\+\.\%(\d\+\.\)\{0,2}\s./
      \ contains=@kovraLines,kovraRouteKey,kovraEndpointKey,kovraFieldKey,kovraSectionNumber

" Whole-line comments only: "//" later in a line is text.
syn match kovraComment /^\s*\/\/.*$/ contains=@Spell

hi def link kovraComment       Comment
hi def link kovraSectionNumber Number
hi def link kovraSectionName   Title
hi def link kovraKey           Identifier
hi def link kovraRouteKey      Identifier
hi def link kovraSetting       Identifier
hi def link kovraEndpointKey   Identifier
hi def link kovraFieldKey      Identifier
hi def link kovraStatusCode    Number
hi def link kovraSep           Delimiter
hi def link kovraRouteSep      Delimiter
hi def link kovraFieldSep      Delimiter
hi def link kovraValue         String
hi def link kovraQuoted        String
hi def link kovraFieldQuoted   String
hi def link kovraDefaultValue  String
hi def link kovraRoute         String
hi def link kovraMethod        Keyword
hi def link kovraParam         Special
hi def link kovraType          Type
hi def link kovraDelimiter     Delimiter
hi def link kovraNumber        Number
hi def link kovraModifier      StorageClass
hi def link kovraDefault       Keyword
hi def link kovraDash          Special
hi def link kovraRelField      Identifier
hi def link kovraRelTable      Type
hi def link kovraArrow         Operator
hi def link kovraAdaptar       Keyword

let b:current_syntax = 'kovra'

let &cpo = s:cpo_save
unlet s:cpo_save
