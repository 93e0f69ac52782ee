/*
 * Runs the built command-line program through RodarBinario with given argument lists and checks
 * the returned saida, erro and codigo against exact or partial expected text. The cases cover
 * several areas: which of help, version, missing-argument and unknown-word answers wins; the hint
 * for a source path given as the first word; command aliases in any case, with options allowed
 * anywhere; no escape bytes in captured output; per-command help; and rejection of misspelt
 * options. Help and version texts come from golden files read when the test binary starts. Cases
 * that may create files run in a fresh DirTemp directory, so what was or was not written can be
 * checked there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

// The help and version texts, byte for byte, kept as golden files.
std::string Golden(const char* nome) {
  // The path is resolved from the source tree through CaminhoFonte, so the tests do not depend on
  // the working directory they run from.
  return LerArquivo(CaminhoFonte(std::string("tests/golden/") + nome));
}
const std::string kAjudaEN = Golden("help_en.txt");
const std::string kAjudaPT = Golden("help_pt.txt");
const std::string kVersaoEN = Golden("version_en.txt");
const std::string kVersaoPT = Golden("version_pt.txt");

// The "%s" here is a placeholder that comPalavra fills in, not a printf format.
const std::string kDesconhecidoEN =
    "\u274C Unknown command: '%s'\n   Use --help to see available commands.\n";

std::string comPalavra(std::string modelo, const std::string& palavra) {
  // modelo must contain "%s", and only the first occurrence is replaced:
  // comPalavra(kDesconhecidoEN, "build") yields "❌ Unknown command: 'build'\n" followed by the
  // usual second line.
  return modelo.replace(modelo.find("%s"), 2, palavra);
}

std::string juntar(const std::vector<std::string>& v) {
  std::string s;
  // Joins words with single spaces and no leading space, so {"-o", "build"} gives "-o build" and
  // {"check", ""} gives "check " with a trailing space.
  for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

}  // namespace

// Every row expects the whole saida byte for byte, an exact codigo, and nothing in erro.
TEST(Main, CommandLinesWithFixedAnswers) {
  struct Caso {
    std::vector<std::string> args;
    std::string saida;
    int codigo;
  };
  // Command words match in any case and in either spelling, so "CRIAR" gets the same missing-name
  // message as "new", shown in Portuguese only because of --pt-br.
  const Caso casos[] = {
      {{}, kAjudaEN, 0},
      {{"--help"}, kAjudaEN, 0},
      {{"--pt-br"}, kAjudaPT, 0},
      {{"--semantic", "--pt-br"}, kAjudaPT, 0},
      {{"-o"}, kAjudaEN, 0},
      // "build" is the value of -o, so no positional word is left.
      {{"-o", "build", "--semantic"}, kAjudaEN, 0},
      // Help and version win over a command and a missing file.
      {{"check", "nada.kovra", "--help"}, kAjudaEN, 0},
      {{"new", "-h", "--pt-br"}, kAjudaPT, 0},
      {{"-v", "--help"}, kVersaoEN, 0},
      {{"--help", "-v"}, kAjudaEN, 0},
      {{"--version"}, kVersaoEN, 0},
      {{"--pt-br", "--version"}, kVersaoPT, 0},
      // The help pass sees "-h" before the option pass takes it as a value.
      {{"compile", "x.kovra", "-o", "-h"}, kAjudaEN, 0},
      // Missing arguments, whatever the case of the command word.
      {{"new"}, "\u274C Provide the project name. Example: zararudad new my-project\n", 1},
      {{"--pt-br", "CRIAR"},
       "\u274C Informe o nome do projeto. Exemplo: zararudad new meu-projeto\n", 1},
      {{"Compilar"}, "\u274C Provide the .kovra file to compile.\n", 1},
      {{"compile", "-o", "x.kovra"}, "\u274C Provide the .kovra file to compile.\n", 1},
      {{"VERIFICAR", "--semantic"}, "\u274C Provide the .kovra file to validate.\n", 1},
      {{"--pt-br", "validar"}, "\u274C Informe o arquivo .kovra para validar.\n", 1},
      {{"INFO"}, "\u274C Provide the .kovra file.\n", 1},
      {{"check", ""}, "\u274C Provide the .kovra file to validate.\n", 1},
      // Unknown words; an unrecognised option is an ordinary word.
      {{"build", "x.kovra"}, comPalavra(kDesconhecidoEN, "build"), 1},
      {{"--PT-BR"}, comPalavra(kDesconhecidoEN, "--PT-BR"), 1},
      {{"x.kovra.bak"}, comPalavra(kDesconhecidoEN, "x.kovra.bak"), 1},
      {{"--pt-br", "Build"},
       "\u274C Comando desconhecido: 'Build'\n"
       "   Use --help para ver os comandos dispon\u00EDveis.\n",
       1},
  };
  for (const auto& c : casos) {
    // Labels any failure with the argument line, since the loop body is shared by every row.
    SCOPED_TRACE(juntar(c.args));
    auto r = RodarBinario(c.args);
    EXPECT_EQ(r.saida, c.saida);
    EXPECT_EQ(r.codigo, c.codigo);
    // Missing-argument and unknown-word answers also leave erro empty; they arrive in saida with
    // codigo 1.
    EXPECT_EQ(r.erro, "");
  }
}

// A first word ending in .kovra, in any case, produces a hint and is then compiled.
TEST(Main, SourcePathAsFirstWordHintsAndCompiles) {
  struct Caso {
    std::vector<std::string> args;
    std::string dica;
  };
  // The quoting follows POSIX single-quote rules: "it's.kovra" becomes 'it'\''s.kovra', closing
  // the quote, escaping the apostrophe and reopening.
  const Caso casos[] = {
      {{"Agenda.KOVRA"}, "Hint: Hint: use 'zararudad compile Agenda.KOVRA' to compile.\n"},
      {{"agenda.kovra", "extra"},
       "Hint: Hint: use 'zararudad compile agenda.kovra' to compile.\n"},
      {{"--pt-br", "\u00C1GIL.KOVRA"},
       "Hint: Dica: use 'zararudad compile \u00C1GIL.KOVRA' para compilar.\n"},
      // A path the shell would split or expand comes back quoted for it.
      {{"minha agenda.kovra"}, "Hint: Hint: use 'zararudad compile 'minha agenda.kovra'' to compile.\n"},
      {{"it's.kovra"}, "Hint: Hint: use 'zararudad compile 'it'\\''s.kovra'' to compile.\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(juntar(c.args));
    // The empty temporary directory keeps whatever the compile step writes away from the source
    // tree.
    auto r = RodarBinario(c.args, {.cwd = DirTemp()});
    // Only the prefix is compared, because the compile output after the hint is not fixed here.
    EXPECT_EQ(r.saida.substr(0, c.dica.size()), c.dica);
    // A second word after the path, here "extra", is never echoed back.
    EXPECT_EQ(r.saida.find("extra"), std::string::npos);
  }
}

TEST(Main, DispatchesAliasesAndOptionsAnywhere) {
  // Options may precede the command word; a third positional word (here an
  // option spelt in the wrong case) is ignored and the language stays English.
  struct Caso {
    std::vector<std::string> args;
    std::string criado;
  };
  const Caso casos[] = {
      {{"NOVO", "agenda"}, "agenda.kovra created"},
      {{"-o", "out", "--semantic", "Criar", "agenda", "--PT-BR"}, "agenda.kovra created"},
      {{"new", "--pt-br", "agenda"}, "agenda.kovra criado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(juntar(c.args));
    // A fresh directory per row keeps agenda.kovra from an earlier row from satisfying the check
    // below.
    std::string dir = DirTemp();
    auto r = RodarBinario(c.args, {.cwd = dir});
    EXPECT_EQ(r.codigo, 0);
    EXPECT_NE(r.saida.find(c.criado), std::string::npos) << r.saida;
    // The created file must be non-empty, not merely announced in saida.
    EXPECT_FALSE(LerArquivo(dir + "/agenda.kovra").empty());
  }

  // The file commands receive the second word, not the first.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"COMPILE", "nada.kovra"},
        {"Validar", "nada.kovra"},
        {"info", "nada.kovra", "extra"}}) {
    SCOPED_TRACE(juntar(args));
    auto r = RodarBinario(args, {.cwd = DirTemp()});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_NE(r.saida.find("nada.kovra"), std::string::npos) << r.saida;
    // Ruling out both texts proves the second word was taken as the file, not as an unknown
    // command or a missing argument.
    EXPECT_EQ(r.saida.find("Unknown command"), std::string::npos);
    EXPECT_EQ(r.saida.find("Provide"), std::string::npos);
  }
}

// '\x1b' is the ESC byte that starts terminal colour sequences; captured output must contain none
// on error, hint or version paths.
TEST(Main, NoEscapeSequencesOffATerminal) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{"build"}, {"new"}, {"x.kovra"}, {"--version"}}) {
    auto r = RodarBinario(args, {.cwd = DirTemp()});
    EXPECT_EQ(r.saida.find('\x1b'), std::string::npos) << juntar(args);
  }
}

TEST(Main, HelpNamesTheProgramAndEveryRowOfTheTable) {
  for (const std::string& ajuda : {kAjudaEN, kAjudaPT}) {
    // The checks run on the golden texts themselves, so a changed golden file is caught even if
    // the binary prints it faithfully.
    EXPECT_NE(ajuda.find("zararudad lsp "), std::string::npos);
    EXPECT_NE(ajuda.find("zararudad help "), std::string::npos);
    EXPECT_NE(ajuda.find("--strict"), std::string::npos);
    EXPECT_EQ(ajuda.find("kovracomp"), std::string::npos);
  }
  // `help` alone, in either spelling, is --help.
  EXPECT_EQ(RodarBinario({"help"}).saida, kAjudaEN);
  EXPECT_EQ(RodarBinario({"AJUDA", "--pt-br"}).saida, kAjudaPT);
}

TEST(Main, HelpOfOneCommand) {
  struct Caso {
    std::vector<std::string> args;
    int codigo;
    // tem lists substrings that must appear and naoTem lists ones that must not; together they pin
    // which options belong to each command.
    std::vector<std::string> tem, naoTem;
  };
  const Caso casos[] = {
      {{"help", "check"},
       0,
       {"  Usage:\n    zararudad check   <file.kovra>", "--format <format>", "--strict",
        "--pt-br", "  Example:\n    zararudad check agenda.kovra --format json\n"},
       {"--output", "--semantic", "--help", "--version"}},
      // Aliases and any case, on both sides; the language is read as ever.
      {{"--pt-br", "Ajuda", "COMPILAR"},
       0,
       {"  Uso:\n    zararudad compile", "  Op\u00E7\u00F5es:\n", "--output <pasta/>", "--agents",
        "--semantic", "  Exemplo:\n"},
       {"--strict", "--format"}},
      {{"help", "lsp"}, 0, {"zararudad lsp  ", "--pt-br"}, {"--output"}},
      {{"help", "compile"},
       0,
       {"--check ", "  Targets of --agents", "    antigravity  .agents/rules/",
        "    all          every target but skills\n"},
       {"--strict"}},
      {{"help", "diff"},
       0,
       {"zararudad diff    <old> <new>", "--format <format>", "--fail-on <when>", "--since <ref>",
        "--stdin-name", "  Example:\n    zararudad diff HEAD~1:loja.kovra loja.kovra --fail-on breaking\n"},
       {"--output", "--strict", "--lint"}},
      {{"help", "graph"}, 0,
       {"zararudad graph   <file.kovra>", "--view <view>", "--format <format>",
        "  Example:\n    zararudad graph loja.kovra --view data --format mermaid\n"}},
      {{"help", "mcp"}, 0,
       {"zararudad mcp     [path]", "--pt-br", "--install <targets>", "zararudad mcp specs/", "kovra_diff"},
       {"--output"}},
      {{"help", "nada"},
       1,
       {"\u274C No help for 'nada': it is no command. Commands: new, compile, check, info, lsp, "
        "mcp, help, diff, graph, verify, fmt\n"},
       {"Usage:"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(juntar(c.args));
    auto r = RodarBinario(c.args);
    EXPECT_EQ(r.codigo, c.codigo);
    // On failure the missing substring is printed with the whole output to show what was produced
    // instead.
    for (const std::string& t : c.tem) EXPECT_NE(r.saida.find(t), std::string::npos) << t << "\n" << r.saida;
    for (const std::string& t : c.naoTem) EXPECT_EQ(r.saida.find(t), std::string::npos) << t;
  }
}

TEST(Main, RefusesAnOptionThatDoesNotExist) {
  struct Caso {
    std::vector<std::string> args;
    // A non-empty erro must match exactly and means the option was refused.
    std::string erro;  // empty: accepted
  };
  const Caso casos[] = {
      {{"check", "a.kovra", "--stric"}, "\u274C unknown option '--stric'; did you mean '--strict'?\n"},
      {{"compile", "a.kovra", "--ouput", "x"},
       "\u274C unknown option '--ouput'; did you mean '--output'?\n"},
      {{"--pt-br", "info", "--formt", "json", "a.kovra"},
       "\u274C op\u00E7\u00E3o desconhecida '--formt'; voc\u00EA quis dizer '--format'?\n"},
      {{"--agent", "claude", "a.kovra"}, "\u274C unknown option '--agent'; did you mean '--agents'?\n"},
      {{"new", "x", "--", "y"}, "\u274C unknown option '--'; did you mean '-v'?\n"},
      // Help wins as before; the value of an option is taken whatever it is;
      // an option in another case is a positional word, ignored here.
      {{"check", "a.kovra", "--stric", "--help"}, ""},
      {{"compile", "a.kovra", "-o", "--dist"}, ""},
      {{"check", "a.kovra", "--STRICT"}, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(juntar(c.args));
    const std::string dir = DirTemp();
    // A valid source copied from the golden new_en.kovra lets accepted rows run a real command
    // rather than fail on a missing file.
    EscreverArquivo(dir + "/a.kovra", LerArquivo(CaminhoFonte("tests/golden/new_en.kovra")));
    auto r = RodarBinario(c.args, {.cwd = dir});
    EXPECT_EQ(r.erro, c.erro);
    if (c.erro.empty()) {
      // For accepted rows only codigo 2 is ruled out, since the command's own result is not under
      // test here.
      EXPECT_NE(r.codigo, 2);
      continue;
    }
    // Codigo 2 sets a refused option apart from the codigo 1 of missing arguments and unknown
    // words.
    EXPECT_EQ(r.codigo, 2);
    EXPECT_EQ(r.saida, "");
    // Nothing written: the directory holds the source alone.
    EXPECT_EQ(RodarComando({"ls", "-A", dir}).saida, "a.kovra\n");
  }
}
