#include <gtest/gtest.h>

#include <string>

#include "term.h"
#include "test_util.h"

TEST(Term, NoEscapeOffATerminal) {
  std::string s;
  std::string saida = CapturarStdout([&] {
    s = cvermelho("x") + cverde("y\n") + camarelo("") + ccinza("z") + negrito("w") +
        cor("34", "v");
  });
  EXPECT_EQ(s, "xy\nzwv");
  EXPECT_EQ(saida, "");
}

TEST(Term, EscapesOnlyOnATerminalWithoutNoColor) {
  const std::string vermelho = "\x1b[31m\u274C Unknown command: 'build'\x1b[0m\n";
  const std::string semCor = "   Use --help to see available commands.\n";

  auto r = RodarBinario({"build", "x"}, {.pty = true});
  EXPECT_EQ(r.saida, vermelho + semCor);

  // An empty NO_COLOR does not count.
  r = RodarBinario({"build", "x"}, {.env = {{"NO_COLOR", ""}}, .pty = true});
  EXPECT_EQ(r.saida, vermelho + semCor);

  r = RodarBinario({"build", "x"}, {.env = {{"NO_COLOR", "1"}}, .pty = true});
  EXPECT_EQ(r.saida, "\u274C Unknown command: 'build'\n" + semCor);

  // The hint label is yellow; the message after it is not coloured.
  r = RodarBinario({"x.kovra"}, {.cwd = DirTemp(), .pty = true});
  EXPECT_EQ(r.saida.substr(0, 20), "\x1b[33mHint:\x1b[0m Hint:") << r.saida;
}

TEST(Term, FailureLineCarriesOneIcon) {
  struct Caso {
    const char* texto;
    const char* want;
  } casos[] = {
      {"file not found: x.kovra", "\u274C file not found: x.kovra\n"},
      {"\u274C Provide the .kovra file.", "\u274C Provide the .kovra file.\n"},
      {"", "\u274C \n"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(CapturarStdout([&] { ImprimirFalha(c.texto); }), c.want) << c.texto;
}

// What outside text looks like on the console: anything a terminal could act
// on is spelled out, everything else is kept byte for byte.
TEST(Term, TextoVisivelEscapesControls) {
  struct Caso {
    std::string entrada, want;
  } casos[] = {
      {"", ""},
      {"ação — 😀\tfim \\x1b", "ação — 😀\tfim \\x1b"},  // tab, UTF-8, a literal backslash
      {"\x1b[2J", "\\x1b[2J"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\x1b]52;c;ZXZpbA==\x1b\\", "\\x1b]52;c;ZXZpbA==\\x1b\\"},
      {"a\nb\rc", "a\\x0ab\\x0dc"},
      {std::string("\x00\x01\x1f", 3), "\\x00\\x01\\x1f"},
      {"\x7f", "\\x7f"},
      // C1 controls as characters: U+0080, CSI, U+009F; U+00A0 is printable.
      {"\xc2\x80\xc2\x9b" "1m\xc2\x9f\xc2\xa0", "\\u0080\\u009b1m\\u009f\xc2\xa0"},
      // Bytes that are no UTF-8: the C1 range is escaped, the rest kept.
      {"\x9b" "2J\x80\xff\xc2", "\\x9b2J\\x80\xff\xc2"},
      {"\xc0\x9b", "\xc0\\x9b"},  // an overlong form is two stray bytes
      {"\xe2\x80\x9b", "\xe2\x80\x9b"},  // U+201B: 0x9B as a continuation byte
  };
  for (const Caso& c : casos) EXPECT_EQ(TextoVisivel(c.entrada), c.want) << c.entrada;
}

TEST(Term, PalavraShellQuotesOnlyWhatAShellWouldSplit) {
  const std::pair<std::string, std::string> casos[] = {
      {"agenda.kovra", "agenda.kovra"},
      {"specs/a-b_c,d:e@f%g+h=i.kovra", "specs/a-b_c,d:e@f%g+h=i.kovra"},
      {"\u00C1GIL.KOVRA", "\u00C1GIL.KOVRA"},
      {"minha agenda.kovra", "'minha agenda.kovra'"},
      {"it's.kovra", "'it'\\''s.kovra'"},
      {"$HOME;x*.kovra", "'$HOME;x*.kovra'"},
      {"~/a.kovra", "'~/a.kovra'"},
      {"", "''"},
  };
  for (const auto& [palavra, esperado] : casos) EXPECT_EQ(PalavraShell(palavra), esperado);
}
