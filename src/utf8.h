// Small UTF-8 helpers on top of utf8proc. Every function accepts any bytes:
// a byte that does not start a valid UTF-8 sequence is passed through as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// Letters of any script (categories L*).
bool EhLetraUnicode(int32_t cp);
