/*
 * These tests run the built binary through RodarBinario and compare its exit code and output,
 * either whole against goldens under tests/golden or as fragments, mostly for check but also for
 * info and compile. Checar, ChecarFixture and RelatoriosHostis write a source into a fresh DirTemp
 * directory and run from there, so reports name the path relatively. Each test walks a table of
 * cases, and SCOPED_TRACE names the failing case. JSON and SARIF output is parsed with
 * nlohmann::json and checked field by field, or against schemas through ErrosDeEsquema. No test
 * depends on another's files, since each builds its own directory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_util.h"

namespace {

// One error, two warnings, three infos and a lexical problem on line 5.
const char* kComErros =
    "1. Projeto\n"
    "   versao: 1.0\n"
    "1.1. Stack\n"
    "   backend: Go\n"
    "solto\n"
    "3. Regras de Negócio\n"
    "3.1. Regra Limite\n"
    "   contexto: pedido\n"
    "   condicao: valor alto\n"
    "4. Endpoints\n"
    "4.1. Endpoint Criar\n"
    "   rota: POST /itens\n"
    "   regras: Limite\n"
    "   regras: Inexistente\n"
    "4.1.1. Dados de Entrada\n"
    "   nome: texto\n";

// Two warnings and one info.
const char* kComAvisos =
    "1. Projeto\n"
    "   nome: Loja\n"
    "1.1. Stack\n"
    "   frontend: React\n"
    "   backend: Go\n"
    "   banco: Postgres\n"
    "2. Banco de Dados\n"
    "2.1. Tabela Clientes\n"
    "   nome: texto\n"
    "2.1.1. Relacionamentos\n"
    "   pedido_id -> Pedido.id\n"
    "7. Serviços\n"
    "7.1. Serviço Backup\n"
    "   periodicidade: 24 horas\n";

// Infos only, a lexical problem on line 6, and a byte-order mark that must
// reach the lexer untouched (it drops it; line 1 stays a heading).
const char* kSoInfos =
    "\xEF\xBB\xBF"
    "1. Projeto\n"
    "   nome: Loja\n"
    "1.1. Stack\n"
    "   frontend: React\n"
    "   backend: Go\n"
    "nome: solto\n"
    "5. Telas\n"
    "5.1. Tela Inicio\n";

// Writes `fonte` as app.kovra in a fresh directory and checks it from there,
// so positions read "app.kovra:N".
Execucao Checar(const char* fonte, bool pt, bool pty = false) {
  // A new directory per call keeps one case's app.kovra from being seen by the next.
  std::string dir = DirTemp();
  EscreverArquivo(dir + "/app.kovra", fonte);
  std::vector<std::string> args = {"check", "app.kovra"};
  // --pt-br goes after the path here; the extension test puts it before the command word, so its
  // position is free.
  if (pt) args.push_back("--pt-br");
  OpcoesExecucao op;
  op.cwd = dir;
  // With pty the binary writes to a terminal, which is what turns on the colour escapes that
  // ColoursOnATerminal looks for.
  op.pty = pty;
  return RodarBinario(args, op);
}

// Compares stdout byte for byte with a golden for each source and language. Only kComErros, the
// source with an error, expects exit 1; warnings and infos still exit 0. stderr must stay empty,
// so lexical problems are reported on stdout too.
TEST(CmdCheck, ReportMatchesGolden) {
  struct Caso {
    const char* fonte;
    bool pt;
    const char* golden;
    int codigo;
  };
  const Caso casos[] = {
      {kComErros, false, "check_errors_en.txt", 1},
      {kComErros, true, "check_errors_pt.txt", 1},
      {kComAvisos, false, "check_warnings_en.txt", 0},
      {kComAvisos, true, "check_warnings_pt.txt", 0},
      {kSoInfos, false, "check_infos_en.txt", 0},
      {kSoInfos, true, "check_infos_pt.txt", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.golden);
    Execucao ex = Checar(c.fonte, c.pt);
    EXPECT_EQ(ex.codigo, c.codigo);
    // CaminhoFonte is needed because the working directory is the temporary one, not the source
    // tree.
    EXPECT_EQ(ex.saida, LerArquivo(CaminhoFonte(std::string("tests/golden/") + c.golden)));
    EXPECT_EQ(ex.erro, "");
  }
}

// Checks fragments rather than a whole golden, in English only, because the colour codes wrap
// parts of lines. The summary's colour follows the worst finding: red for errors, yellow for
// warnings, green when only infos remain.
TEST(CmdCheck, ColoursOnATerminal) {
  struct Caso {
    const char* fonte;
    std::vector<std::string> trechos;
  };
  const Caso casos[] = {
      {kComErros,
       {"  Validating: \x1b[1mapp.kovra\x1b[0m\n",
        "  \x1b[33m⚠️\x1b[0m \x1b[90mapp.kovra:5: linha não reconhecida: solto\x1b[0m\n",
        "  \x1b[33m⚠️  WARNING\x1b[0m: Project missing 'nome' field. "
        "\x1b[90m[app.kovra:1]\x1b[0m\n   \x1b[90m→\x1b[0m Add: nome: \"System Name\"\n",
        "  \x1b[34mℹ️  INFO\x1b[0m: Stack missing 'frontend' declaration. ",
        "  \x1b[31m❌ ERROR\x1b[0m: Endpoint 'Criar' references undeclared rule 'Inexistente'.",
        "\n\n\x1b[31m  1 error(s), 2 warning(s), 3 info(s). Fix errors before compiling."
        "\x1b[0m\n"}},
      {kComAvisos, {"\n\n\x1b[33m  0 errors, 2 warning(s), 1 info(s). Review warnings.\x1b[0m\n"}},
      {kSoInfos,
       {"  \x1b[32m✅ OK\x1b[0m: File validated with no errors or warnings.\n",
        "\n\n\x1b[32m  ✅ No errors or warnings found.\x1b[0m\n"}},
  };
  for (const Caso& c : casos) {
    // The final check takes the last five bytes, which are the reset escape plus the line feed;
    // output shorter than five bytes would make substr throw.
    Execucao ex = Checar(c.fonte, false, /*pty=*/true);
    for (const std::string& t : c.trechos) {
      EXPECT_NE(ex.saida.find(t), std::string::npos) << "missing: " << t << "\nin:\n" << ex.saida;
    }
    // The summary is the very last thing printed.
    EXPECT_EQ(ex.saida.substr(ex.saida.size() - 5), "\x1b[0m\n");
  }
}

// Each failure to load prints exactly one localized line on stdout and exits 1, whether the file
// is absent or cannot be read. The command word validar gives the same report as check, here in
// Portuguese.
TEST(CmdCheck, LoadingFailuresPrintOneRedLine) {
  std::string dir = DirTemp();
  // The directory is named with the .kovra extension, so it gets past the extension check and
  // fails on reading, giving the system's error text.
  ASSERT_EQ(mkdir((dir + "/pasta.kovra").c_str(), 0755), 0);
  struct Caso {
    std::vector<std::string> args;
    std::string saida;
  };
  const Caso casos[] = {
      {{"check", "nada.kovra"}, "❌ file not found: nada.kovra\n"},
      // No extension warning for a file that is not there.
      {{"check", "sub/../nada.txt"}, "❌ file not found: sub/../nada.txt\n"},
      {{"check", "nada.kovra", "--pt-br"}, "❌ arquivo não encontrado: nada.kovra\n"},
      {{"check", "pasta.kovra"}, "❌ error reading file: Is a directory\n"},
      {{"validar", "pasta.kovra", "--pt-br"}, "❌ erro ao ler o arquivo: Is a directory\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.args[1]);
    OpcoesExecucao op;
    op.cwd = dir;
    Execucao ex = RodarBinario(c.args, op);
    EXPECT_EQ(ex.codigo, 1);
    EXPECT_EQ(ex.saida, c.saida);
  }
  // On a terminal the same line is wrapped in red and a reset, with nothing else added.
  OpcoesExecucao op;
  op.cwd = dir;
  op.pty = true;
  Execucao ex = RodarBinario({"check", "nada.kovra"}, op);
  EXPECT_EQ(ex.saida, "\x1b[31m❌ file not found: nada.kovra\x1b[0m\n");
}

// The extension test ignores case (.KOVRA passes), looks only at the last path component
// (dir.kovra/notes warns), and treats a bare ".kovra" as having the extension. A warned file is
// still checked and still exits 0.
TEST(CmdCheck, ExtensionWarningComesFirstAndCheckGoesOn) {
  std::string dir = DirTemp();
  ASSERT_EQ(mkdir((dir + "/dir.kovra").c_str(), 0755), 0);
  struct Caso {
    std::string caminho;
    bool aviso;
  };
  const Caso casos[] = {
      {"notes.txt", true},
      {"notes.KOVRA", false},
      {"dir.kovra/notes", true},  // the dot belongs to the directory
      {"semponto", true},
      {".kovra", false},
  };
  // The golden was recorded for app.kovra, so each case rewrites that name to the path it typed.
  std::string relatorio = LerArquivo(CaminhoFonte("tests/golden/check_infos_en.txt"));
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caminho);
    EscreverArquivo(dir + "/" + c.caminho, kSoInfos);
    OpcoesExecucao op;
    op.cwd = dir;
    Execucao ex = RodarBinario({"check", c.caminho}, op);
    EXPECT_EQ(ex.codigo, 0);
    // The report itself names the path as typed.
    std::string esperado = relatorio;
    // The search restarts from the start each time, so this loop ends only because no case path
    // itself contains app.kovra; 9 is that name's length.
    for (size_t p; (p = esperado.find("app.kovra")) != std::string::npos;)
      esperado.replace(p, 9, c.caminho);
    // The warning comes before the report, whose first line is blank, so the two are separated by
    // an empty line.
    if (c.aviso)
      esperado = "⚠️ file '" + c.caminho + "' does not have .kovra extension\n" + esperado;
    EXPECT_EQ(ex.saida, esperado);
  }
  OpcoesExecucao op;
  op.cwd = dir;
  // --pt-br before the command word still switches the language; rfind with position 0 is a
  // starts-with test.
  Execucao pt = RodarBinario({"--pt-br", "check", "notes.txt"}, op);
  EXPECT_EQ(pt.saida.rfind("⚠️ O arquivo 'notes.txt' não tem extensão .kovra\n\n  Validando:", 0),
            0u);
}

// A source of a few megabytes takes the large-model path of the loader; its
// last line must still be read, and at the right line number.
TEST(CmdCheck, LargeSourceIsReadToTheLastLine) {
  // The header is seven lines, which is why linhas starts at 7.
  std::string fonte =
      "1. Projeto\n   nome: Grande\n1.1. Stack\n   frontend: React\n   backend: Go\n"
      "   banco: Postgres\n2. Banco de Dados\n";
  int64_t linhas = 7;
  // 3u << 20 is 3 MiB. The loop stops at the first size at or above it, and each table adds three
  // lines to linhas, so the count follows however many tables that took.
  for (int i = 0; fonte.size() < (3u << 20); ++i) {
    fonte += "2." + std::to_string(i + 1) + ". Tabela T" + std::to_string(i) +
             "\n   id: inteiro, chave-primaria\n   nome: texto, obrigatorio\n";
    linhas += 3;
  }
  // The relationship names a table that is never declared. linhas after the += 2 is the number of
  // this last line, where the finding must be placed, and the test expects that finding not to be
  // an error.
  fonte += "2.999999.1. Relacionamentos\n   x_id -> Ausente.id\n";
  linhas += 2;
  Execucao ex = Checar(fonte.c_str(), false);
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_NE(ex.saida.find("[app.kovra:" + std::to_string(linhas) + "]"), std::string::npos)
      << ex.saida;
  EXPECT_EQ(ex.saida.find("ERROR"), std::string::npos) << ex.saida;
}

// No working directory is set, and the path from CaminhoFonte is absolute. Since lexical problems
// are shown with the same warning sign, its absence means neither warnings nor lexical problems.
TEST(CmdCheck, ShippedExampleIsClean) {
  Execucao ex = RodarBinario({"check", CaminhoFonte("examples/loja.kovra")});
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_NE(ex.saida.find("✅ OK: File validated with no errors or warnings."), std::string::npos)
      << ex.saida;
  EXPECT_EQ(ex.saida.find("⚠️"), std::string::npos) << ex.saida;
}

// The fixture behind the machine-format goldens: an error, warnings, infos
// and a lexical problem whose text holds "%", ":" and ",".
Execucao ChecarFixture(const std::vector<std::string>& opcoes) {
  // Copying the fixture into a fresh directory makes the reports name it formats.kovra, as the
  // goldens do.
  std::string dir = DirTemp();
  EscreverArquivo(dir + "/formats.kovra", LerArquivo(CaminhoFonte("tests/golden/formats.kovra")));
  std::vector<std::string> args = {"check", "formats.kovra"};
  // Options go after the path, in the order the case gives, which matters for repeated --format.
  args.insert(args.end(), opcoes.begin(), opcoes.end());
  OpcoesExecucao op;
  op.cwd = dir;
  return RodarBinario(args, op);
}

// The fixture holds an error, so every machine format exits 1 and must leave stderr empty.
TEST(CmdCheck, MachineFormatsMatchGolden) {
  struct Caso {
    std::vector<std::string> opcoes;
    const char* golden;
  };
  const Caso casos[] = {
      {{"--format", "json"}, "formats_check.json"},
      {{"--format", "sarif"}, "formats_check.sarif"},
      {{"--format", "github"}, "formats_check_github.txt"},
      // A later value wins, as with -o.
      {{"--format", "sarif", "--format", "json"}, "formats_check.json"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.golden);
    Execucao ex = ChecarFixture(c.opcoes);
    EXPECT_EQ(ex.codigo, 1);
    EXPECT_EQ(ex.saida, LerArquivo(CaminhoFonte(std::string("tests/golden/") + c.golden)));
    EXPECT_EQ(ex.erro, "");
  }
}

// --format text must give the same exit code and stdout as giving no format.
TEST(CmdCheck, TextFormatIsTheDefaultReport) {
  for (const char* fonte : {kComErros, kComAvisos, kSoInfos}) {
    Execucao padrao = Checar(fonte, false);
    std::string dir = DirTemp();
    // A second directory with the same file name, so both runs name the path identically.
    EscreverArquivo(dir + "/app.kovra", fonte);
    OpcoesExecucao op;
    op.cwd = dir;
    Execucao texto = RodarBinario({"check", "app.kovra", "--format", "text"}, op);
    EXPECT_EQ(texto.codigo, padrao.codigo);
    EXPECT_EQ(texto.saida, padrao.saida);
  }
}

// Exit codes with and without --strict, and the JSON document's "valid",
// which must agree with them.
TEST(CmdCheck, StrictExitCodes) {
  // Complete stack and project name: nothing to report, so it passes even under --strict.
  const char* kLimpo =
      "1. Projeto\n   nome: Loja\n1.1. Stack\n   frontend: React\n   backend: Go\n"
      "   banco: Postgres\n";
  // Infos only and no lexical problem.
  const char* kSoInfosLimpo = "1. Projeto\n   nome: Loja\n1.1. Stack\n   backend: Go\n";
  // A lexical problem and nothing else to say.
  const char* kSoProblema =
      "1. Projeto\n   nome: Loja\n1.1. Stack\n   frontend: React\n   backend: Go\n"
      "   banco: Postgres\nsolto\n";
  // normal and estrito are the expected exit codes without and with --strict. The table shows that
  // --strict fails on warnings and on lexical problems, but never on infos alone.
  struct Caso {
    const char* nome;
    const char* fonte;
    int normal, estrito;
  };
  const Caso casos[] = {
      {"error", kComErros, 1, 1},
      {"warnings", kComAvisos, 0, 1},
      {"infos and a lexical problem", kSoInfos, 0, 1},
      {"lexical problem only", kSoProblema, 0, 1},
      {"infos only", kSoInfosLimpo, 0, 0},
      {"clean", kLimpo, 0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string dir = DirTemp();
    EscreverArquivo(dir + "/app.kovra", c.fonte);
    OpcoesExecucao op;
    op.cwd = dir;
    // Every format is tried, because the exit code must not depend on the chosen format.
    for (bool estrito : {false, true}) {
      for (const char* formato : {"text", "json", "sarif", "github"}) {
        std::vector<std::string> args = {"check", "app.kovra", "--format", formato};
        if (estrito) args.push_back("--strict");
        Execucao ex = RodarBinario(args, op);
        const int esperado = estrito ? c.estrito : c.normal;
        EXPECT_EQ(ex.codigo, esperado) << formato << (estrito ? " --strict" : "");
        if (std::string(formato) == "json") {
          auto doc = nlohmann::json::parse(ex.saida);
          // The JSON's valid field is true exactly when the exit code is 0, and strict echoes the
          // flag.
          EXPECT_EQ(doc["valid"], esperado == 0);
          EXPECT_EQ(doc["strict"], estrito);
        }
      }
    }
  }
  // Under --strict the summary names lexical problems as warnings, so that
  // it never reads "no errors or warnings" above a failing exit code.
  std::string dir = DirTemp();
  // Without --strict this source's summary would count no warnings while the strict exit code is
  // 1, hence this check.
  EscreverArquivo(dir + "/app.kovra", kSoProblema);
  OpcoesExecucao op;
  op.cwd = dir;
  Execucao ex = RodarBinario({"check", "app.kovra", "--strict"}, op);
  EXPECT_NE(ex.saida.find("\n  0 errors, 1 warning(s), 0 info(s). Review warnings.\n"),
            std::string::npos)
      << ex.saida;
}

// The format is checked before the file is opened: nada.kovra does not exist, yet every message is
// about the format. Matching is case-sensitive, so JSON is refused. A missing value and an empty
// value give the same message. info accepts only text and json, and the Portuguese message still
// names the command check.
TEST(CmdCheck, BadFormatValuesFailBeforeReading) {
  struct Caso {
    std::vector<std::string> args;
    std::string saida;
  };
  const Caso casos[] = {
      {{"check", "nada.kovra", "--format", "xml"},
       "❌ unknown format 'xml' for check: use one of text, json, sarif, github\n"},
      {{"check", "nada.kovra", "--format", "JSON"},
       "❌ unknown format 'JSON' for check: use one of text, json, sarif, github\n"},
      {{"check", "nada.kovra", "--format"},
       "❌ --format needs a value for check: use one of text, json, sarif, github\n"},
      {{"check", "nada.kovra", "--format", ""},
       "❌ --format needs a value for check: use one of text, json, sarif, github\n"},
      {{"verificar", "nada.kovra", "--format", "yaml", "--pt-br"},
       "❌ formato 'yaml' desconhecido para check: use um de text, json, sarif, github\n"},
      {{"info", "nada.kovra", "--format", "sarif"},
       "❌ unknown format 'sarif' for info: use one of text, json\n"},
      {{"info", "nada.kovra", "--format", "github"},
       "❌ unknown format 'github' for info: use one of text, json\n"},
      {{"info", "nada.kovra", "--format"},
       "❌ --format needs a value for info: use one of text, json\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.saida);
    // Empty options; no file is read, so the working directory does not matter.
    Execucao ex = RodarBinario(c.args, {});
    EXPECT_EQ(ex.codigo, 1);
    EXPECT_EQ(ex.saida, c.saida);
  }
}

// compile accepts --format and --strict without checking them, even the value xml, and still
// writes its output directory; the source has only warnings.
TEST(CmdCheck, CompileIgnoresFormatAndStrict) {
  std::string dir = DirTemp();
  EscreverArquivo(dir + "/app.kovra", kComAvisos);
  OpcoesExecucao op;
  op.cwd = dir;
  Execucao ex = RodarBinario({"compile", "app.kovra", "--format", "xml", "--strict", "-o", "out"}, op);
  EXPECT_EQ(ex.codigo, 0) << ex.saida;
  struct stat st;
  EXPECT_EQ(stat((dir + "/out").c_str(), &st), 0);
}

// Nothing but the report: no extension warning, and no colour on a terminal.
TEST(CmdCheck, MachineFormatsPrintOnlyTheReport) {
  // notes.txt lacks the extension, so the console report would warn about it; the machine formats
  // must not.
  std::string dir = DirTemp();
  EscreverArquivo(dir + "/notes.txt", kComErros);
  for (const char* formato : {"json", "sarif", "github"}) {
    for (bool pty : {false, true}) {
      SCOPED_TRACE(std::string(formato) + (pty ? " on a terminal" : ""));
      OpcoesExecucao op;
      op.cwd = dir;
      op.pty = pty;
      Execucao ex = RodarBinario({"check", "notes.txt", "--format", formato}, op);
      EXPECT_EQ(ex.codigo, 1);
      std::string saida = ex.saida;
      // A terminal turns each line feed into CR LF.
      if (pty)
        for (size_t p; (p = saida.find("\r\n")) != std::string::npos;) saida.erase(p, 1);
      EXPECT_EQ(saida.find("extension"), std::string::npos) << saida;
      EXPECT_EQ(saida.find('\x1b'), std::string::npos) << saida;
      ASSERT_FALSE(saida.empty());
      EXPECT_EQ(saida.back(), '\n');
      if (std::string(formato) != "github") {
        // accept parses the whole string, so any text before or after the document would fail
        // this.
        EXPECT_TRUE(nlohmann::json::accept(saida)) << saida;
        // One document, one final line feed.
        EXPECT_NE(saida.substr(saida.size() - 2), "\n\n");
      }
    }
  }
}

// A loading failure still produces a well-formed report in each machine format: JSON carries an
// error object, valid false and the path as typed; SARIF records a failed invocation with one
// error notification; github prints a single ::error line titled with the code.
TEST(CmdCheck, LoadingFailuresStayMachineReadable) {
  std::string dir = DirTemp();
  ASSERT_EQ(mkdir((dir + "/pasta.kovra").c_str(), 0755), 0);
  struct Caso {
    const char* caminho;
    const char* codigo;
    const char* mensagem;
    // Cases written with three values leave this null, and the github text is then the message
    // itself.
    const char* anotacao = nullptr;  // the github text, when it is not the message
  };
  const Caso casos[] = {
      {"nada.kovra", "ErrFileNotFound", "file not found: nada.kovra"},
      {"pasta.kovra", "ErrReadFile", "error reading file: Is a directory"},
      // The documents hold the path as it is (their own escaping covers it),
      // not the console's escapes; the annotation escapes it as ever.
      {"n\x1b[2J\x07.kovra", "ErrFileNotFound", "file not found: n\x1b[2J\x07.kovra",
       "file not found: n\\x1b[2J\\x07.kovra"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caminho);
    OpcoesExecucao op;
    op.cwd = dir;
    Execucao json = RodarBinario({"check", c.caminho, "--format", "json"}, op);
    EXPECT_EQ(json.codigo, 1);
    auto doc = nlohmann::json::parse(json.saida);
    EXPECT_EQ(doc["error"]["code"], c.codigo);
    EXPECT_EQ(doc["error"]["message"], c.mensagem);
    EXPECT_EQ(doc["valid"], false);
    EXPECT_EQ(doc["file"], c.caminho);
    // info's JSON reports the same failure message as check's.
    Execucao info = RodarBinario({"info", c.caminho, "--format", "json"}, op);
    EXPECT_EQ(nlohmann::json::parse(info.saida)["error"]["message"], c.mensagem);

    Execucao sarif = RodarBinario({"check", c.caminho, "--format", "sarif"}, op);
    EXPECT_EQ(sarif.codigo, 1);
    auto log = nlohmann::json::parse(sarif.saida);
    const auto& inv = log["runs"][0]["invocations"][0];
    EXPECT_EQ(inv["executionSuccessful"], false);
    EXPECT_EQ(inv["toolExecutionNotifications"][0]["level"], "error");
    EXPECT_EQ(inv["toolExecutionNotifications"][0]["message"]["text"], c.mensagem);
    EXPECT_EQ(inv["toolExecutionNotifications"][0]["descriptor"]["id"], c.codigo);

    Execucao gh = RodarBinario({"check", c.caminho, "--format", "github"}, op);
    EXPECT_EQ(gh.codigo, 1);
    // A failure without a location carries only a title, with no file or line properties.
    EXPECT_EQ(gh.saida, std::string("::error title=") + c.codigo + "::" +
                            (c.anotacao ? c.anotacao : c.mensagem) + "\n");
  }
}

// Annotations reach a log that people read in terminals: the bytes a
// terminal obeys come out as the console shows them, in the message and in
// the file property alike.
TEST(CmdCheck, GitHubAnnotationsCarryNoControlBytes) {
  // Built with an explicit length of eight so the embedded NUL is kept; a plain char pointer would
  // stop there.
  const std::string h("\x1b]0;t\x07\0z", 8);
  const std::string caminho = "a\x1b[2J.kovra";
  std::string dir = DirTemp();
  // The same bytes go into the project name, a table name and an unrecognized line, so they reach
  // both message text and titles.
  EscreverArquivo(dir + "/" + caminho, "1. Projeto\n   nome: L" + h + "\n2. Banco de Dados\n"
                                       "2.1. Tabela T" + h + "\nsolto" + h + "\n");
  OpcoesExecucao op;
  op.cwd = dir;
  Execucao gh = RodarBinario({"check", caminho, "--format", "github"}, op);
  // None of these findings is an error, so the exit code stays 0.
  EXPECT_EQ(gh.codigo, 0) << gh.saida;
  for (char c : {'\x1b', '\x07', '\0'})
    EXPECT_EQ(gh.saida.find(c), std::string::npos) << static_cast<int>(c) << "\n" << gh.saida;
  EXPECT_NE(gh.saida.find("::warning file=a\\x1b[2J.kovra,line=5,col=1,endColumn=13,"
                          "title=LexUnrecognizedLine::linha n\xC3\xA3o reconhecida: "
                          "solto\\x1b]0;t\\x07\\x00z\n"),
            std::string::npos)
      << gh.saida;
  EXPECT_NE(gh.saida.find("Table 'T\\x1b]0;t\\x07\\x00z'"), std::string::npos) << gh.saida;
}

// A source of hostile bytes at a path that needs escaping: every machine
// format must still come out valid, and invalid UTF-8 as U+FFFD.
const char* kFonteHostil =
    "1. Projeto\n"
    "   nome: \"a\\\"b\"\n"
    "linha \"aspas\" e \\barra\\ \x01\x1f\x7f\n"
    "inv\xC3\x28lido \xFF\xFE fim\n"
    "sep\xE2\x80\xA8linha\xE2\x80\xA9par\n"
    "cr\rno meio\n"
    "2. Banco de Dados\n"
    "2.1. Tabela T\xFF\n"
    "2.1.1. Relacionamentos\n"
    "   x_id -> Nen\xC3huma.id\n";
// The path holds a space, a percent sign, a colon, a comma and a hash, which SARIF URIs and github
// properties each encode in their own way.
const char* kCaminhoHostil = "dir x/a%b:c,d#e.kovra";

// Returns two outputs, English first and then Portuguese, so index 0 is the English run. mkdir's
// result is not checked.
std::vector<std::string> RelatoriosHostis(const char* formato) {
  std::string dir = DirTemp();
  mkdir((dir + "/dir x").c_str(), 0755);
  EscreverArquivo(dir + "/" + kCaminhoHostil, kFonteHostil);
  OpcoesExecucao op;
  op.cwd = dir;
  std::vector<std::string> docs;
  for (bool pt : {false, true}) {
    std::vector<std::string> args = {"check", kCaminhoHostil, "--format", formato};
    if (pt) args.push_back("--pt-br");
    docs.push_back(RodarBinario(args, op).saida);
  }
  return docs;
}

TEST(CmdCheck, HostileSourceGivesValidReports) {
  for (const char* formato : {"json", "sarif"}) {
    SCOPED_TRACE(formato);
    for (const std::string& saida : RelatoriosHostis(formato)) {
      auto doc = nlohmann::json::parse(saida);  // throws on invalid UTF-8
      std::string texto = doc.dump();
      // Invalid input bytes must come out as the replacement character rather than be dropped or
      // passed through raw.
      EXPECT_NE(texto.find("\xEF\xBF\xBD"), std::string::npos) << "no U+FFFD";
      EXPECT_NE(texto.find("\xE2\x80\xA8"), std::string::npos) << "U+2028 lost";
    }
  }
  auto sarif = nlohmann::json::parse(RelatoriosHostis("sarif")[0]);
  // The URI percent-encodes space as %20, % as %25, : as %3A, comma as %2C and # as %23, but keeps
  // the slash.
  EXPECT_EQ(sarif["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"],
            "dir%20x/a%25b%3Ac%2Cd%23e.kovra");
  for (const std::string& saida : RelatoriosHostis("github")) {
    // One line per finding: every CR and LF of the source escaped.
    size_t linhas = 0;
    for (char c : saida) linhas += c == '\n';
    EXPECT_EQ(saida.find('\r'), std::string::npos);
    EXPECT_NE(saida.find("::warning file=dir x/a%25b%3Ac%2Cd#e.kovra,line=6,col=1,endColumn=10,"
                         "title=LexUnrecognizedLine::linha não reconhecida: cr%0Dno meio\n"),
              std::string::npos)
        << saida;
    // No raw 0xFF byte may reach the annotation log.
    EXPECT_EQ(saida.find("\xFF"), std::string::npos);
    size_t comandos = 0;
    // Commands are counted as "\n::", which misses the first line, since nothing precedes it, and
    // excludes the summary, which does not start with ::; hence the + 2.
    for (size_t p = 0; (p = saida.find("\n::", p)) != std::string::npos; ++p) ++comandos;
    EXPECT_EQ(linhas, comandos + 2) << saida;  // the first command and the summary
  }
}

// Gathers JSON and SARIF output from the hostile source, single and multiple files, --strict,
// --pt-br, a missing file, an unreadable directory and the shipped example, then validates it all.
// ErrosDeEsquema returns an empty string when every document conforms.
TEST(CmdCheck, MachineFormatsMatchTheirSchemas) {
  std::vector<std::string> json, sarif;
  auto juntar = [](std::vector<std::string>* a, std::vector<std::string> b) {
    a->insert(a->end(), b.begin(), b.end());
  };
  juntar(&json, RelatoriosHostis("json"));
  juntar(&sarif, RelatoriosHostis("sarif"));
  std::string dir = DirTemp();
  EscreverArquivo(dir + "/app.kovra", kComErros);
  ASSERT_EQ(mkdir((dir + "/pasta.kovra").c_str(), 0755), 0);
  OpcoesExecucao op;
  op.cwd = dir;
  for (const std::vector<std::string>& extra :
       std::vector<std::vector<std::string>>{{"app.kovra"}, {"app.kovra", "--strict"},
                                              {"app.kovra", "--pt-br"}, {"nada.kovra"},
                                              {"pasta.kovra"}, {CaminhoFonte("examples/loja.kovra")},
                                              {"app.kovra", "nada.kovra", "--strict"}}) {
    // The pair holds the format name and the vector that collects its output.
    for (auto [formato, destino] : {std::pair{"json", &json}, std::pair{"sarif", &sarif}}) {
      // --format comes before the paths here, the reverse of the other tests.
      std::vector<std::string> args = {"check", "--format", formato};
      args.insert(args.end(), extra.begin(), extra.end());
      destino->push_back(RodarBinario(args, op).saida);
    }
  }
  EXPECT_EQ(ErrosDeEsquema(CaminhoFonte("docs/check-report.schema.json"), json), "");
  EXPECT_EQ(ErrosDeEsquema(CaminhoFonte("tests/sarif/sarif-schema-2.1.0.json"), sarif), "");
}

}  // namespace

// The undeclared rule is reported where its name is written: on its
// "regras:" line, spanning the name, in every machine format; the console
// keeps pointing at the endpoint's heading.
TEST(CmdCheck, DeadRuleSpansItsNameOnTheRegrasLine) {
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/a.kovra",
                  "1. Projeto\n   nome: X\n4. Endpoints\n4.1. Endpoint Pagar\n"
                  "   rota: GET /p\n   regras: Ação😀Falta\n");
  OpcoesExecucao op;
  op.cwd = dir;
  // Returns the first finding whose given key equals ValErrEpDeadRule, or a null value; JSON
  // findings use code, SARIF results use ruleId.
  auto achar = [](const nlohmann::json& lista, const char* chave) {
    for (const auto& f : lista)
      if (f.value(chave, "") == "ValErrEpDeadRule") return f;
    return nlohmann::json();
  };
  const auto json = nlohmann::json::parse(RodarBinario({"check", "a.kovra", "--format", "json"}, op).saida);
  const auto f = achar(json["findings"], "code");
  EXPECT_EQ(f["line"], 6);
  // "   regras: " is 11 characters, so the name starts at column 12.
  EXPECT_EQ(f["column"], 12);     // after "   regras: "
  EXPECT_EQ(f["endColumn"], 22);  // 10 characters, the emoji one of them

  const auto sarif = nlohmann::json::parse(RodarBinario({"check", "a.kovra", "--format", "sarif"}, op).saida);
  // unicodeCodePoints is what tells SARIF readers that the emoji counts as one column.
  EXPECT_EQ(sarif["runs"][0]["columnKind"], "unicodeCodePoints");
  const auto regiao = achar(sarif["runs"][0]["results"], "ruleId")["locations"][0]["physicalLocation"]["region"];
  EXPECT_EQ(regiao, (nlohmann::json{{"startLine", 6}, {"startColumn", 12}, {"endColumn", 22}}));

  // github's endColumn is inclusive, one less than the exclusive 22 of JSON and SARIF.
  EXPECT_NE(RodarBinario({"check", "a.kovra", "--format", "github"}, op)
                .saida.find("::error file=a.kovra,line=6,col=12,endColumn=21,title=ValErrEpDeadRule::"),
            std::string::npos);
  EXPECT_NE(RodarBinario({"check", "a.kovra"}, op).saida.find("'Ação😀Falta'. [a.kovra:4]"), std::string::npos);
}

// Several sources in one run, and standard input for editors and pipes.
TEST(CmdCheck, SeveralSourcesAndStandardInput) {
  // Dois.KOVRA has an uppercase extension, which must still count as a source in every command.
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/ok.kovra", kComAvisos);
  EscreverArquivo(dir + "/bad.kovra", kComErros);
  EscreverArquivo(dir + "/Dois.KOVRA", kComAvisos);
  struct Caso {
    std::vector<std::string> args;
    std::string entrada;
    int codigo;
    std::vector<std::string> emOrdem;  // found in the output, in this order
    std::vector<std::string> ausentes;
    bool socket = false;  // standard input a socket, as Node's spawn gives it
  };
  // A word without the extension that names no file, such as notas.txt, is skipped, while a
  // missing .kovra path is reported and fails the run. "-" reads standard input, named <stdin>
  // unless --stdin-name gives a name. Under info the source with errors still exits 0, and compile
  // refuses "-" without --output.
  const Caso casos[] = {
      {{"check", "ok.kovra", "bad.kovra"}, "", 1, {"Validating: ok.kovra", "Validating: bad.kovra"}, {}},
      // Words that name no source stay ignored; the extension in any case.
      {{"check", "ok.kovra", "notas.txt", "Dois.KOVRA"}, "", 0,
       {"Validating: ok.kovra", "Validating: Dois.KOVRA"}, {"notas"}},
      {{"check", "bad.kovra", "nada.kovra"}, "", 1, {"bad.kovra", "nada.kovra"}, {}},
      {{"check", "-", "--stdin-name", "editor.kovra"}, kComErros, 1,
       {"Validating: editor.kovra", "editor.kovra:5"}, {"<stdin>"}},
      {{"check", "-"}, kComAvisos, 0, {"Validating: <stdin>"}, {}},
      {{"check", "-"}, kComErros, 1, {"Validating: <stdin>", "<stdin>:5"}, {}, true},
      {{"info", "ok.kovra", "-"}, kComErros, 0, {"ok.kovra"}, {}},
      {{"info", "Dois.KOVRA", "ok.kovra"}, "", 0, {"Dois.KOVRA", "ok.kovra"}, {}},
      {{"compile", "-"}, kComAvisos, 1, {"standard input ('-') needs --output"}, {}},
      {{"check", "--format", "github", "ok.kovra", "bad.kovra"}, "", 1,
       {"file=ok.kovra", "file=bad.kovra"}, {}},
  };
  for (const Caso& c : casos) {
    std::string linha;
    for (const auto& a : c.args) linha += a + " ";
    SCOPED_TRACE(linha);
    // entradaSocket makes standard input a socket instead of a pipe.
    auto r = RodarBinario(c.args, {.cwd = dir, .entrada = c.entrada, .entradaSocket = c.socket});
    EXPECT_EQ(r.codigo, c.codigo) << r.saida;
    // Each fragment is searched after the end of the previous hit; after a miss the position
    // stays, so the later fragments are still checked.
    size_t desde = 0;
    for (const std::string& t : c.emOrdem) {
      const size_t i = r.saida.find(t, desde);
      EXPECT_NE(i, std::string::npos) << t << "\n" << r.saida;
      if (i != std::string::npos) desde = i + t.size();
    }
    for (const std::string& t : c.ausentes) EXPECT_EQ(r.saida.find(t), std::string::npos) << t;
  }

  // One JSON document: each source's own, whole, in "files".
  auto r = RodarBinario({"check", "--format", "json", "ok.kovra", "-", "--stdin-name", "e.kovra"},
                        {.cwd = dir, .entrada = kComErros});
  EXPECT_EQ(r.codigo, 1);
  auto j = nlohmann::json::parse(r.saida);
  ASSERT_EQ(j["files"].size(), 2u);
  EXPECT_EQ(j["files"][0]["file"], "ok.kovra");
  EXPECT_EQ(j["files"][0]["valid"], true);
  EXPECT_EQ(j["files"][1]["file"], "e.kovra");
  EXPECT_EQ(j["valid"], false);
  // One SARIF run whose results name every file; a missing one is told in
  // the invocation.
  r = RodarBinario({"check", "--format", "sarif", "ok.kovra", "bad.kovra", "nada.kovra"},
                   {.cwd = dir});
  EXPECT_EQ(r.codigo, 1);
  j = nlohmann::json::parse(r.saida);
  ASSERT_EQ(j["runs"].size(), 1u);
  std::set<std::string> uris;
  for (const auto& res : j["runs"][0]["results"])
    uris.insert(res["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]);
  EXPECT_EQ(uris, (std::set<std::string>{"ok.kovra", "bad.kovra"}));
  EXPECT_EQ(j["runs"][0]["invocations"][0]["executionSuccessful"], false);

  // compile: each source into its own directory under --output.
  r = RodarBinario({"compile", "ok.kovra", "Dois.KOVRA", "-o", "out"}, {.cwd = dir});
  EXPECT_EQ(r.codigo, 0) << r.saida;
  struct stat st;
  EXPECT_EQ(stat((dir + "/out/ok").c_str(), &st), 0);
  EXPECT_EQ(stat((dir + "/out/Dois").c_str(), &st), 0);
  // From standard input the output goes straight into the --output directory, since there is no
  // file name to derive one from.
  r = RodarBinario({"compile", "-", "-o", "de-stdin"}, {.cwd = dir, .entrada = kComAvisos});
  EXPECT_EQ(r.codigo, 0) << r.saida;
  EXPECT_EQ(stat((dir + "/de-stdin").c_str(), &st), 0);
}

// Everything the front end ignored, guessed or could not place, one case
// of each in tests/golden/lint.kovra: shown on the console only under
// --lint, always in the reports, each with its line, columns and
// suggestion.
TEST(CmdCheck, LintShowsWhatWasIgnored) {
  // The golden sources are copied so the reports name lint.kovra relatively.
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/lint.kovra", LerArquivo(CaminhoFonte("tests/golden/lint.kovra")));
  OpcoesExecucao op;
  op.cwd = dir;
  struct Caso {
    std::vector<std::string> args;
    const char* golden;
  };
  // The console shows the lint findings only with --lint, while the JSON report includes them
  // without it.
  const Caso casos[] = {
      {{"check", "lint.kovra", "--lint"}, "lint_check_en.txt"},
      {{"check", "lint.kovra", "--format", "json"}, "lint_check.json"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.golden);
    const Execucao ex = RodarBinario(c.args, op);
    EXPECT_EQ(ex.codigo, 0);
    EXPECT_EQ(ex.saida, LerArquivo(CaminhoFonte(std::string("tests/golden/") + c.golden)));
  }
  // Without --lint the console says what it always said.
  const std::string sem = RodarBinario({"check", "lint.kovra"}, op).saida;
  EXPECT_EQ(sem.find("NOTE"), std::string::npos) << sem;
  EXPECT_EQ(sem.find("declared again"), std::string::npos) << sem;
}

// --strict fails on notes and --lint's warnings only when --lint is given,
// whatever the format.
TEST(CmdCheck, StrictFailsOnNotesOnlyUnderLint) {
  // --strict alone passes on this source, so whatever it raises is left to --lint.
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/a.kovra",
                  "1. Projeto\n   nome: X\n1.1. Stack\n   frontend: a\n   backend: b\n"
                  "   banco: c\n   agente: curser\n");
  OpcoesExecucao op;
  op.cwd = dir;
  struct Caso {
    std::vector<std::string> extra;
    int codigo;
  };
  // Exit 1 comes only from --strict together with --lint, in text and in SARIF alike; --lint alone
  // never fails.
  const Caso casos[] = {
      {{}, 0},
      {{"--lint"}, 0},
      {{"--strict"}, 0},
      {{"--strict", "--lint"}, 1},
      {{"--strict", "--format", "json"}, 0},
      {{"--strict", "--lint", "--format", "sarif"}, 1},
  };
  for (const Caso& c : casos) {
    std::vector<std::string> args = {"check", "a.kovra"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Execucao ex = RodarBinario(args, op);
    EXPECT_EQ(ex.codigo, c.codigo) << testing::PrintToString(c.extra) << "\n" << ex.saida;
  }
}
