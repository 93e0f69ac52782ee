#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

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
  std::string dir = DirTemp();
  EscreverArquivo(dir + "/app.kovra", fonte);
  std::vector<std::string> args = {"check", "app.kovra"};
  if (pt) args.push_back("--pt-br");
  OpcoesExecucao op;
  op.cwd = dir;
  op.pty = pty;
  return RodarBinario(args, op);
}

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
    EXPECT_EQ(ex.saida, LerArquivo(CaminhoFonte(std::string("tests/golden/") + c.golden)));
    EXPECT_EQ(ex.erro, "");
  }
}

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
    Execucao ex = Checar(c.fonte, false, /*pty=*/true);
    for (const std::string& t : c.trechos) {
      EXPECT_NE(ex.saida.find(t), std::string::npos) << "missing: " << t << "\nin:\n" << ex.saida;
    }
    // The summary is the very last thing printed.
    EXPECT_EQ(ex.saida.substr(ex.saida.size() - 5), "\x1b[0m\n");
  }
}

TEST(CmdCheck, LoadingFailuresPrintOneRedLine) {
  std::string dir = DirTemp();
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
  OpcoesExecucao op;
  op.cwd = dir;
  op.pty = true;
  Execucao ex = RodarBinario({"check", "nada.kovra"}, op);
  EXPECT_EQ(ex.saida, "\x1b[31m❌ file not found: nada.kovra\x1b[0m\n");
}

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
    for (size_t p; (p = esperado.find("app.kovra")) != std::string::npos;)
      esperado.replace(p, 9, c.caminho);
    if (c.aviso)
      esperado = "⚠️ file '" + c.caminho + "' does not have .kovra extension\n" + esperado;
    EXPECT_EQ(ex.saida, esperado);
  }
  OpcoesExecucao op;
  op.cwd = dir;
  Execucao pt = RodarBinario({"--pt-br", "check", "notes.txt"}, op);
  EXPECT_EQ(pt.saida.rfind("⚠️ O arquivo 'notes.txt' não tem extensão .kovra\n\n  Validando:", 0),
            0u);
}

// A source of a few megabytes takes the large-model path of the loader; its
// last line must still be read, and at the right line number.
TEST(CmdCheck, LargeSourceIsReadToTheLastLine) {
  std::string fonte =
      "1. Projeto\n   nome: Grande\n1.1. Stack\n   frontend: React\n   backend: Go\n"
      "   banco: Postgres\n2. Banco de Dados\n";
  int64_t linhas = 7;
  for (int i = 0; fonte.size() < (3u << 20); ++i) {
    fonte += "2." + std::to_string(i + 1) + ". Tabela T" + std::to_string(i) +
             "\n   id: inteiro, chave-primaria\n   nome: texto, obrigatorio\n";
    linhas += 3;
  }
  fonte += "2.999999.1. Relacionamentos\n   x_id -> Ausente.id\n";
  linhas += 2;
  Execucao ex = Checar(fonte.c_str(), false);
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_NE(ex.saida.find("[app.kovra:" + std::to_string(linhas) + "]"), std::string::npos)
      << ex.saida;
  EXPECT_EQ(ex.saida.find("ERROR"), std::string::npos) << ex.saida;
}

TEST(CmdCheck, ShippedExampleIsClean) {
  Execucao ex = RodarBinario({"check", CaminhoFonte("examples/loja.kovra")});
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_NE(ex.saida.find("✅ OK: File validated with no errors or warnings."), std::string::npos)
      << ex.saida;
  EXPECT_EQ(ex.saida.find("⚠️"), std::string::npos) << ex.saida;
}

}  // namespace
