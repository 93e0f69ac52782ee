// The formatter: a source rewritten in one layout without changing what it
// says. A pure function of the text; `fmt` and the language server call it.
//
// The layout (docs/fmt.md): headings flush left, "N. Name", their numbers
// made consecutive under their parent (level-1 numbers and a level-2 ".0"
// are kept); attributes, instructions, relationships and `adaptar` indented
// by three spaces, one space after a key's colon, "field -> Table.field";
// no trailing white space; at most one empty line in a row, and one before
// every heading that follows anything but a comment; no empty lines at the
// ends. Comments stay where they are, and a line the lexer does not read,
// or one whose rewriting it would read differently, is kept byte for byte.
// Each line keeps its own line break; a byte-order mark stays.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A stretch of whole lines that formatting changes: the source's bytes
// [de, ate) become the formatted text's bytes [novoDe, novoAte).
struct TrechoFormatado {
  size_t de = 0;
  size_t ate = 0;
  size_t novoDe = 0;
  size_t novoAte = 0;
};

struct Formatacao {
  std::string texto;  // the whole formatted source
  // The changed stretches in order, never adjacent: an unchanged line lies
  // between any two. Empty when the source is already formatted.
  std::vector<TrechoFormatado> trechos;
};

// Formats `fonte`, any bytes at all, in one pass over its lines.
Formatacao Formatar(std::string_view fonte);

// The indentation of attributes, instructions, relationships and `adaptar`.
inline constexpr std::string_view kRecuoFormatado = "   ";
