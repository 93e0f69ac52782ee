// Small UTF-8 helpers on top of utf8proc. Every function accepts any bytes:
// a byte that does not start a valid UTF-8 sequence is passed through as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The UTF-8 byte-order mark, as an editor may put it before a text.
inline constexpr std::string_view kMarcaBOM = "\xEF\xBB\xBF";

// U+FFFD in UTF-8: what a byte that is not valid UTF-8 becomes in any output
// that must itself be valid UTF-8.
inline constexpr std::string_view kSubstituto = "\xEF\xBF\xBD";

// Decodes the character at `s[i]`. Returns its length in bytes (at least 1
// when i < s.size()) and stores the code point in `*cp`, or -1 for a byte that
// does not begin a valid sequence (its length is then 1).
size_t DecodificarUTF8(std::string_view s, size_t i, int32_t* cp);

// Appends the UTF-8 encoding of `cp` to `out`.
void CodificarUTF8(int32_t cp, std::string* out);

// Unicode white space (the White_Space property: ASCII tab to carriage
// return, space, U+0085 and the separators Zs, Zl, Zp).
bool EhEspacoUnicode(int32_t cp);

// `s` without the spaces and tabs at its edges, and nothing else: for
// machine-read texts (header values, option lists) where other white space
// is part of the value.
std::string_view ApararEspacosETabs(std::string_view s);

// Aparar for any text; Aparar calls it unless the text needs no trimming.
std::string_view ApararLento(std::string_view s);

// `s` without leading and trailing Unicode white space.
inline std::string_view Aparar(std::string_view s) {
  // Most texts are a value after "key:" or "-": a space or two, then
  // printable ASCII at both ends. Leading ASCII white space goes here;
  // what is left then rarely needs the full test.
  while (!s.empty() && (s.front() == ' ' || static_cast<unsigned char>(s.front() - '\t') < 5))
    s.remove_prefix(1);
  auto imprimivel = [](char c) { return static_cast<unsigned char>(c - 0x21) < 0x5E; };
  if (s.empty() || (imprimivel(s.front()) && imprimivel(s.back()))) return s;
  return ApararLento(s);
}

// Unicode simple lower-casing of every character.
std::string Minusculas(std::string_view s);

// Minusculas(s) without a copy when lower-casing changes nothing: then `s`
// itself, else a view of `*buf`, which holds the lower-cased text.
std::string_view VistaMinusculas(std::string_view s, std::string* buf);

// `s` with its first character upper-cased; the rest unchanged.
std::string PrimeiraMaiuscula(std::string_view s);

// `s` with every byte that does not begin a valid UTF-8 sequence replaced by
// U+FFFD.
std::string UTF8Valido(std::string_view s);

// ASCII letters alone lower-cased: for names a protocol or a program defines
// (header names, URL schemes, host names, option values), where a reader's
// Unicode case rules must not make two names equal.
std::string MinusculasASCII(std::string_view s);

// `a` and `b` equal but for the case of ASCII letters.
bool IgualSemCaixaASCII(std::string_view a, std::string_view b);

// `s` begins with `prefixo`, the case of ASCII letters aside.
bool ComecaComSemCaixaASCII(std::string_view s, std::string_view prefixo);

// Letters of any script (categories L*).
bool EhLetraUnicode(int32_t cp);
