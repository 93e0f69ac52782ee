/*
 * Tests the UTF-8 helpers from utf8.h with tables of input and expected output: lower-casing,
 * trimming Unicode white space, capitalising the first character, decoding one code point,
 * ASCII-only case folding and comparison, and replacing invalid bytes. Each row goes through one
 * helper, and its input is streamed on failure so the failing row can be found.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "utf8.h"

// Bytes that do not decode to a character are copied unchanged. The last row builds its strings
// with an explicit length of three, so an embedded NUL must not end the conversion.
TEST(Utf8, LowerCasing) {
  struct Caso {
    std::string entrada, esperado;
  };
  const Caso casos[] = {
      {"COMPILE", "compile"},
      {"\u00C1GIL \u00C9 \u00C7\u00C3O \u00D5 \u00DA", "\u00E1gil \u00E9 \u00E7\u00E3o \u00F5 \u00FA"},
      {"\u0394\u0395\u039B\u03A4\u0391", "\u03B4\u03B5\u03BB\u03C4\u03B1"},
      // Invalid bytes, a truncated sequence and a surrogate pass through.
      {"A\xFF" "B\x80", "a\xFF" "b\x80"},
      {"X\xC3", "x\xC3"},
      {"\xED\xA0\x80Z", "\xED\xA0\x80z"},
      {std::string("A\0B", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : casos) EXPECT_EQ(Minusculas(c.entrada), c.esperado) << c.entrada;
}

// The last four rows start with ASCII white space and go on with other kinds, so a trim that
// stopped after the first ASCII run would fail them.
TEST(Utf8, TrimUsesUnicodeWhiteSpace) {
  struct Caso {
    std::string entrada, esperado;
  };
  const Caso casos[] = {
      {"\u00A0 nome \u3000", "nome"},
      {"\t\r\n x y \v\f", "x y"},
      {"\u2003\u2028\u2029\u0085a", "a"},
      {" \u00A0\u3000 ", ""},
      {"", ""},
      // Not white space: zero-width space and the byte-order mark.
      {"\u200Bx\uFEFF", "\u200Bx\uFEFF"},
      // An invalid byte at either end stops the trim and is kept.
      {" \xFF x \xC3 ", "\xFF x \xC3"},
      {"\x80 ", "\x80"},
      // ASCII white space first, then the rest of each kind.
      {"   valor", "valor"},
      {" \t valor  ", "valor"},
      {"  \u00A0valor\u3000", "valor"},
      {" \x0B x", "x"},
  };
  for (const auto& c : casos) EXPECT_EQ(Aparar(c.entrada), c.esperado) << c.entrada;
}

// Only the first code point may change: a digit, an invalid leading byte or a letter that is
// already capital leaves the string as it is.
TEST(Utf8, FirstCapital) {
  struct Caso {
    std::string entrada, esperado;
  };
  const Caso casos[] = {
      {"agenda", "Agenda"},
      {"\u00E1gil", "\u00C1gil"},
      {"projetos/agenda", "Projetos/agenda"},
      {"Agenda", "Agenda"},
      {"1abc", "1abc"},
      {"", ""},
      {"\xFF" "abc", "\xFF" "abc"},
  };
  for (const auto& c : casos) EXPECT_EQ(PrimeiraMaiuscula(c.entrada), c.esperado) << c.entrada;
}

// DecodificarUTF8 returns how many bytes it consumed at the offset and stores the code point
// through the pointer. Every malformed row expects a count of 1 with -1 stored, so a caller can
// step past one bad byte and go on.
TEST(Utf8, DecodeRejectsMalformedSequences) {
  struct Caso {
    std::string entrada;
    size_t tamanho;
    int32_t cp;
  };
  const Caso casos[] = {
      {"a", 1, 'a'},
      {"\u00E9", 2, 0xE9},
      {"\U0001F527", 4, 0x1F527},
      {"\xC0\xAF", 1, -1},          // overlong
      {"\xED\xA0\x80", 1, -1},      // surrogate
      {"\xF4\x90\x80\x80", 1, -1},  // beyond U+10FFFF
      {"\xE2\x9C", 1, -1},          // truncated
  };
  for (const auto& c : casos) {
    int32_t cp = 0;
    EXPECT_EQ(DecodificarUTF8(c.entrada, 0, &cp), c.tamanho) << c.entrada;
    EXPECT_EQ(cp, c.cp) << c.entrada;
  }
}

// Protocol names fold ASCII letters only: "É" and "é" stay different.
TEST(Utf8, AsciiCaseHelpers) {
  EXPECT_EQ(MinusculasASCII("Content-LENGTH \xC3\x89\xFF"), "content-length \xC3\x89\xFF");
  struct Caso {
    std::string_view a, b;
    bool igual, comeca;
  };
  const Caso casos[] = {
      {"ALL", "all", true, true},
      {"Agents-MD", "agents-md", true, true},
      {"post", "POST", true, true},
      {"Content-Length: 5", "content-length", false, true},
      {"cont", "content-length", false, false},
      {"\xC3\x89", "\xC3\xA9", false, false},
      {"@", "`", false, false},  // one bit apart, yet no letters
      {"", "", true, true},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(IgualSemCaixaASCII(c.a, c.b), c.igual) << c.a << " / " << c.b;
    EXPECT_EQ(ComecaComSemCaixaASCII(c.a, c.b), c.comeca) << c.a << " / " << c.b;
  }
}

// Each stray or truncated byte becomes one kSubstituto, while a leading kMarcaBOM is kept rather
// than stripped or replaced.
TEST(Utf8, ValidUtf8ReplacesStrayBytes) {
  const std::string fffd(kSubstituto);
  EXPECT_EQ(UTF8Valido("a\xFF" "b\xC3"), "a" + fffd + "b" + fffd);
  EXPECT_EQ(UTF8Valido(std::string(kMarcaBOM) + "ok"), "\xEF\xBB\xBFok");
}
