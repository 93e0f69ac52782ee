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
