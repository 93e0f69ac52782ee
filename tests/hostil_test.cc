// Terminal commands hidden in a source file: whatever the source holds, the
// console shows them as visible escapes and the module file names do not
// carry them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// The first byte sequence a terminal could act on: C0 controls other than
// tab and line break, DEL, and the UTF-8 form of a C1 control. Empty when
// there is none.
std::string primeiroControle(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) return s.substr(i, 1);
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) <= 0x9F)
      return s.substr(i, 2);
  }
  return "";
}

struct Caso {
  const char* nome;
  std::string hostil;   // bytes planted in the source
  std::string visivel;  // how the console shows them
  std::string base;     // the module files' base name
};

const Caso kCasos[] = {
    {"window title", "\x1b]0;pwned\x07", "\\x1b]0;pwned\\x07", "loja-]0;pwned-x"},
    {"screen clear", "\x1b[2J", "\\x1b[2J", "loja-[2jx"},
    {"clipboard write", "\x1b]52;c;ZXZpbA==\x07", "\\x1b]52;c;ZXZpbA==\\x07",
     "loja-]52;c;zxzpba==-x"},
    {"C1 CSI", "\xC2\x9B" "31m", "\\u009b31m", "loja-31mx"},
    {"DEL and a bare CR", "\x7f\r", "\\x7f\\x0d", "loja--x"},
};

// The project name, the description, a table name (which a warning repeats)
// and an unrecognised line each hold the hostile text.
std::string fonteCom(const std::string& h) {
  return "1. Projeto\n"
         "   nome: Loja" + h + "X\n"
         "   descricao: a" + h + "b\n"
         "2. Banco de Dados\n"
         "2.1. Tabela cli" + h + "entes\n"
         "solto" + h + "fim\n";
}

TEST(TextoHostil, ConsoleShowsEscapesAndFileNamesDropThem) {
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    std::string dir = DirTemp();
    EscreverArquivo(dir + "/app.kovra", fonteCom(c.hostil));
    OpcoesExecucao op;
    op.cwd = dir;
    const std::string& v = c.visivel;
    const std::string linhaSolta = "app.kovra:6: linha não reconhecida: solto" + v + "fim\n";
    const std::string avisoTabela = "WARNING: Table 'cli" + v + "entes' has no fields";

    Execucao check = RodarBinario({"check", "app.kovra"}, op);
    EXPECT_EQ(check.codigo, 0) << check.saida;
    EXPECT_EQ(primeiroControle(check.saida), "") << check.saida;
    EXPECT_NE(check.saida.find(linhaSolta), std::string::npos) << check.saida;
    EXPECT_NE(check.saida.find(avisoTabela), std::string::npos) << check.saida;

    Execucao info = RodarBinario({"info", "app.kovra"}, op);
    EXPECT_EQ(info.codigo, 0) << info.saida;
    EXPECT_EQ(primeiroControle(info.saida), "") << info.saida;
    EXPECT_NE(info.saida.find("app.kovra  \xE2\x80\x94  Loja" + v + "X v?\n"), std::string::npos)
        << info.saida;
    EXPECT_NE(info.saida.find("\n     a" + v + "b\n"), std::string::npos) << info.saida;
    EXPECT_NE(info.saida.find("\n     cli" + v + "entes\n"), std::string::npos) << info.saida;

    Execucao compile = RodarBinario({"compile", "app.kovra"}, op);
    EXPECT_EQ(compile.codigo, 0) << compile.saida;
    EXPECT_EQ(primeiroControle(compile.saida), "") << compile.saida;
    EXPECT_NE(compile.saida.find(linhaSolta), std::string::npos) << compile.saida;
    EXPECT_NE(compile.saida.find(avisoTabela), std::string::npos) << compile.saida;

    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(dir + "/app")) nomes.push_back(e.path().filename());
    std::sort(nomes.begin(), nomes.end());
    EXPECT_EQ(nomes, (std::vector<std::string>{"CLAUDE.md", c.base + "-dados.md",
                                               c.base + "-projeto.md"}));
  }
}

// The path typed on the command line may hold the same bytes: the messages
// that repeat it show them escaped too.
TEST(TextoHostil, PathsInMessages) {
  std::string dir = DirTemp();
  OpcoesExecucao op;
  op.cwd = dir;
  Execucao r = RodarBinario({"check", "x\x1b]0;t\x07.kovra"}, op);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.saida, "\xE2\x9D\x8C file not found: x\\x1b]0;t\\x07.kovra\n");

  EscreverArquivo(dir + "/a\x1b[2J.txt", "1. Projeto\n   nome: Loja\n");
  r = RodarBinario({"info", "a\x1b[2J.txt"}, op);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(primeiroControle(r.saida), "") << r.saida;
  EXPECT_EQ(r.saida.rfind("\xE2\x9A\xA0\xEF\xB8\x8F file 'a\\x1b[2J.txt' does not have .kovra "
                          "extension\n", 0),
            0u)
      << r.saida;
  EXPECT_NE(r.saida.find("a\\x1b[2J.txt  \xE2\x80\x94  Loja v?"), std::string::npos) << r.saida;
}

// Every message that repeats a word of the command line shows its control
// bytes escaped, whichever stream it goes to.
TEST(TextoHostil, ArgumentsInMessages) {
  struct Caso {
    std::vector<std::string> args;
    std::string mostra;
    std::string entrada = "";
  };
  const Caso casos[] = {
      {{"bu\x1b]0;t\x07ild"}, "\xE2\x9D\x8C Unknown command: 'bu\\x1b]0;t\\x07ild'\n"},
      {{"a\x1b[2J.kovra"}, "Hint: Hint: use 'zararudad compile 'a\\x1b[2J.kovra'' to compile.\n"},
      {{"--out\x1bput"}, "unknown option '--out\\x1bput'; did you mean '--output'?\n"},
      {{"check", "a.kovra", "--format", "js\x1bon"},
       "\xE2\x9D\x8C unknown format 'js\\x1bon' for check: use one of text, json, sarif, github\n"},
      {{"info", "a.kovra", "--format", "\xC2\x9B" "0m"}, "unknown format '\\u009b0m' for info"},
      {{"compile", "a.kovra", "--agents", "claude,cu\x07rsor"},
       "Unknown target 'cu\\x07rsor' in --agents."},
      {{"compile", "a.kovra", "-o", "o\x1b[2J"}, "compiled successfully \xE2\x86\x92 o\\x1b[2J/"},
      {{"help", "x\x1b[2J"}, "No help for 'x\\x1b[2J'"},
      {{"new", "n\x1b]0;t\x07"}, "n\\x1b]0;t\\x07.kovra created"},
      {{"new", "m\x1b[2J"}, "zararudad check 'm\\x1b[2J.kovra'"},
      {{"check", "-", "--stdin-name", "e\x1b[2J"}, "e\\x1b[2J:1: linha n\xC3\xA3o reconhecida",
       "solto\n"},
      {{"fmt", "--check", "b\x1b[2J.kovra"}, "error reading file: b\\x1b[2J.kovra: "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mostra);
    std::string dir = DirTemp();
    EscreverArquivo(dir + "/a.kovra", "1. Projeto\n   nome: Loja\n");
    OpcoesExecucao op;
    op.cwd = dir;
    op.entrada = c.entrada;
    Execucao r = RodarBinario(c.args, op);
    const std::string tudo = r.saida + r.erro;
    EXPECT_EQ(primeiroControle(tudo), "") << tudo;
    EXPECT_NE(tudo.find(c.mostra), std::string::npos) << tudo;
  }
}

}  // namespace
