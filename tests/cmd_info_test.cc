#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "i18n.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

const std::string kSemChave =
    "\n  \xF0\x9F\x94\x90 API Authentication:\n"
    "  \xE2\x9A\xA0\xEF\xB8\x8F  No API key configured\n"
    "     Configure an API key to use --semantic.\n";

const char* kFonteCompleta = R"(1. Projeto
   nome: "Agenda"
   versao: "2.1"
   descricao: "Appointments for a small clinic"
   - not shown

1.1. Stack
   banco: postgres
   backend: go
   frontend: react
   autenticacao: jwt
   agente: cursor

1.2. Convenções
   idioma-do-codigo: português

1.3. Skills
   - pdf-reading
   - xlsx

2. Banco de Dados

2.0. Configuração
   multitenancy: nao
   escopo: global

2.1. Tabela clientes
   - id

2.2. Tabela pedidos

3. Regras de Negócio

3.1. Regra Limite
   contexto: x

4. Endpoints

4.1. Endpoint CriarPedido
   rota: POST /pedidos

4.2. Endpoint Listar

5. Telas

5.1. Tela Inicio

7. Serviços

7.1. Serviço Limpeza
   periodicidade: 24 horas

7.2. Serviço Backup
)";

const std::string kResumoCompleto =
    "\n"
    "  \xF0\x9F\x93\x81 agenda.kovra  \xE2\x80\x94  Agenda v2.1\n"
    "     Appointments for a small clinic\n"
    "     Stack: react + go + postgres\n"
    "     Agent: cursor\n"
    "     Code language: português\n"
    "\n"
    "  Declared skills (2):\n"
    "     pdf-reading  \xE2\x80\xA2  xlsx\n"
    "\n"
    "  Database:\n"
    "     Multitenancy: nao\n"
    "     Scope: global\n"
    "\n"
    "  Tables (2):\n"
    "     clientes  \xE2\x80\xA2  pedidos\n"
    "\n"
    "  Business rules (1):\n"
    "     Limite\n"
    "\n"
    "  Endpoints (2):\n"
    "     POST /pedidos  \xE2\x80\xA2  Listar\n"
    "\n"
    "  Screens (1):\n"
    "     Inicio\n"
    "\n"
    "  Services (2):\n"
    "     Limpeza (24 horas)  \xE2\x80\xA2  Backup (?)\n";

// Each test runs with its own empty home and no key in the environment.
class CmdInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* h = std::getenv("HOME")) homeAntigo_ = h;
    if (const char* k = std::getenv("ANTHROPIC_API_KEY")) chaveAntiga_ = k;
    dir_ = DirTemp();
    home_ = dir_ + "/home";
    fs::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    unsetenv("ANTHROPIC_API_KEY");
    M = &messagesEN;
  }
  void TearDown() override {
    if (homeAntigo_) setenv("HOME", homeAntigo_->c_str(), 1);
    else unsetenv("HOME");
    if (chaveAntiga_) setenv("ANTHROPIC_API_KEY", chaveAntiga_->c_str(), 1);
    M = &messagesEN;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string fonte(const std::string& rel, const std::string& conteudo) {
    std::string p = dir_ + "/" + rel;
    fs::create_directories(fs::path(p).parent_path());
    EscreverArquivo(p, conteudo);
    return p;
  }

  OpcoesExecucao semChave() {
    OpcoesExecucao op;
    op.env = {{"HOME", home_}, {"ANTHROPIC_API_KEY", std::nullopt}, {"NO_COLOR", "1"}};
    return op;
  }

  std::string dir_, home_;

 private:
  std::optional<std::string> homeAntigo_, chaveAntiga_;
};

TEST_F(CmdInfo, SummaryShapes) {
  struct Case {
    const char* nome;
    std::string caminho, conteudo, want;
  } casos[] = {
      {"no project, only screens", "x.kovra", "5. Telas\n\n5.1. Tela Inicio\n",
       "\n  \xF0\x9F\x93\x81 x.kovra  \xE2\x80\x94  sem nome v?\n"
       "\n  Screens (1):\n     Inicio\n"},
      {"empty file", "vazio.kovra", "",
       "\n  \xF0\x9F\x93\x81 vazio.kovra  \xE2\x80\x94  sem nome v?\n"},
      {"base name only, database alone in the stack", "specs/agenda.kovra",
       "1. Projeto\n   nome: \"A\"\n\n1.1. Stack\n   banco: postgres\n",
       "\n  \xF0\x9F\x93\x81 agenda.kovra  \xE2\x80\x94  A v?\n     Stack: postgres\n"},
      {"empty database block", "db.kovra",
       "2. Banco de Dados\n\n2.0. Configuração\n",
       "\n  \xF0\x9F\x93\x81 db.kovra  \xE2\x80\x94  sem nome v?\n\n  Database:\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string p = fonte(c.caminho, c.conteudo);
    int codigo = -1;
    std::string saida = CapturarStdout([&] { codigo = cmdInfo(Options{.arquivo = p}); });
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(saida, c.want + kSemChave + "\n");
  }
}

TEST_F(CmdInfo, FullSummaryWithKeyFromEnvironment) {
  std::string p = fonte("agenda.kovra", kFonteCompleta);
  OpcoesExecucao op = semChave();
  op.env["ANTHROPIC_API_KEY"] = "sk-ant-0123456789abcdef";
  Execucao ex = RodarBinario({"info", p}, op);
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_EQ(ex.saida, kResumoCompleto +
                          "\n  \xF0\x9F\x94\x90 API Authentication:\n"
                          "  \xE2\x9C\x85 environment variable ANTHROPIC_API_KEY\n"
                          "     Key: sk-ant-0...cdef\n"
                          "\n");
  EXPECT_EQ(ex.saida.find("0123456789ab"), std::string::npos);
}

TEST_F(CmdInfo, FullSummaryWithoutKey) {
  std::string p = fonte("agenda.kovra", kFonteCompleta);
  Execucao ex = RodarBinario({"info", p}, semChave());
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_EQ(ex.saida, kResumoCompleto + kSemChave + "\n");
}

TEST_F(CmdInfo, PortugueseLabels) {
  std::string p = fonte("agenda.kovra", kFonteCompleta);
  fonte("home/.kovra_api_key", "sk-ant-saved-key-0000\n");
  Execucao ex = RodarBinario({"info", p, "--pt-br"}, semChave());
  EXPECT_EQ(ex.codigo, 0);
  for (const char* linha : {
           "\n  Tabelas (2):\n",
           "\n  Banco de dados:\n     Multitenancy: nao\n     Escopo: global\n",
           "     Idioma do código: português\n",
           "     Agente: cursor\n",
           "\n  Skills declaradas (2):\n",
           "\n  Regras de negócio (1):\n",
           "\n  Serviços (2):\n",
           "  \xE2\x9C\x85 chave salva (~/.kovra_api_key)\n     Chave: sk-ant-s...0000\n\n"})
    EXPECT_NE(ex.saida.find(linha), std::string::npos) << linha << "\n" << ex.saida;
}

TEST_F(CmdInfo, ColoursOnATerminal) {
  std::string p = fonte("agenda.kovra", kFonteCompleta);
  OpcoesExecucao op = semChave();
  op.env["NO_COLOR"] = std::nullopt;
  op.env["ANTHROPIC_API_KEY"] = "sk-ant-0123456789abcdef";
  op.pty = true;
  Execucao ex = RodarBinario({"info", p}, op);
  EXPECT_EQ(ex.codigo, 0);
  for (const char* trecho : {
           "  \xF0\x9F\x93\x81 \x1b[1magenda.kovra\x1b[0m  \xE2\x80\x94  Agenda v2.1\n",
           "     \x1b[90mAppointments for a small clinic\x1b[0m\n",
           "\n  Tables (2):\n     clientes  \xE2\x80\xA2  pedidos\n",  // lists stay plain
           "\n\x1b[1m  \xF0\x9F\x94\x90 API Authentication:\x1b[0m\n"
           "  \x1b[32m\xE2\x9C\x85\x1b[0m environment variable ANTHROPIC_API_KEY\n"
           "     Key: \x1b[90msk-ant-0...cdef\x1b[0m\n\n"})
    EXPECT_NE(ex.saida.find(trecho), std::string::npos) << trecho << "\n" << ex.saida;

  op.env["ANTHROPIC_API_KEY"] = std::nullopt;
  ex = RodarBinario({"info", p}, op);
  EXPECT_NE(ex.saida.find("  \x1b[33m\xE2\x9A\xA0\xEF\xB8\x8F  No API key configured\x1b[0m\n"
                          "\x1b[90m     Configure an API key to use --semantic.\x1b[0m\n\n"),
            std::string::npos)
      << ex.saida;
}

TEST_F(CmdInfo, MissingFileIsOneRedLine) {
  std::string p = dir_ + "/nada.kovra";
  Execucao ex = RodarBinario({"info", p}, semChave());
  EXPECT_EQ(ex.codigo, 1);
  EXPECT_EQ(ex.saida, "\xE2\x9D\x8C " + Fmt(messagesEN.ErrFileNotFound, p) + "\n");

  // On a terminal the whole line is red.
  OpcoesExecucao op = semChave();
  op.env["NO_COLOR"] = std::nullopt;
  op.pty = true;
  ex = RodarBinario({"info", p}, op);
  EXPECT_EQ(ex.saida,
            "\x1b[31m\xE2\x9D\x8C " + Fmt(messagesEN.ErrFileNotFound, p) + "\x1b[0m\n");
}

TEST_F(CmdInfo, JsonMatchesGolden) {
  fonte("formats.kovra", LerArquivo(CaminhoFonte("tests/golden/formats.kovra")));
  OpcoesExecucao op = semChave();
  op.cwd = dir_;
  Execucao ex = RodarBinario({"info", "formats.kovra", "--format", "json"}, op);
  EXPECT_EQ(ex.codigo, 0);
  EXPECT_EQ(ex.saida, LerArquivo(CaminhoFonte("tests/golden/formats_info.json")));
  EXPECT_EQ(ex.erro, "");
  // --format text is the summary as it has always been.
  Execucao texto = RodarBinario({"info", "formats.kovra", "--format", "text"}, op);
  EXPECT_EQ(texto.saida, RodarBinario({"info", "formats.kovra"}, op).saida);
}

TEST_F(CmdInfo, JsonNamesTheKeySourceNeverTheKey) {
  std::string p = fonte("agenda.kovra", kFonteCompleta);
  struct Caso {
    const char* nome;
    std::optional<std::string> ambiente, arquivo;
    nlohmann::json fonte;
  };
  const Caso casos[] = {
      {"environment", "sk-ant-0123456789abcdef", std::nullopt,
       "environment variable ANTHROPIC_API_KEY"},
      {"saved file", std::nullopt, "sk-ant-saved-key-0000\n", "saved key (~/.kovra_api_key)"},
      {"none", std::nullopt, std::nullopt, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::error_code ec;
    fs::remove(home_ + "/.kovra_api_key", ec);
    if (c.arquivo) fonte("home/.kovra_api_key", *c.arquivo);
    OpcoesExecucao op = semChave();
    op.env["ANTHROPIC_API_KEY"] = c.ambiente;
    Execucao ex = RodarBinario({"info", p, "--format", "json"}, op);
    EXPECT_EQ(ex.codigo, 0);
    EXPECT_EQ(nlohmann::json::parse(ex.saida)["apiKeySource"], c.fonte);
    // Neither the key nor the masked preview's halves.
    for (const char* trecho : {"sk-ant", "cdef", "0000"})
      EXPECT_EQ(ex.saida.find(trecho), std::string::npos) << trecho;
  }
}

TEST_F(CmdInfo, JsonMatchesItsSchema) {
  fonte("agenda.kovra", kFonteCompleta);
  fonte("vazio.kovra", "");
  fonte("telas.txt", "5. Telas\n\n5.1. Tela Inicio\n\xFF\xFE junk \"\\\n");
  fonte("pasta.kovra/x", "");
  struct Caso {
    const char* caminho;
    int codigo;
  };
  const Caso casos[] = {
      {"agenda.kovra", 0}, {"vazio.kovra", 0}, {"telas.txt", 0}, {"nada.kovra", 1}, {"pasta.kovra", 1},
  };
  OpcoesExecucao op = semChave();
  op.cwd = dir_;
  std::vector<std::string> docs;
  for (const Caso& c : casos) {
    Execucao ex = RodarBinario({"info", c.caminho, "--format", "json"}, op);
    EXPECT_EQ(ex.codigo, c.codigo) << c.caminho;
    // No extension warning: nothing but the document.
    EXPECT_EQ(ex.saida.rfind("{\n", 0), 0u) << ex.saida;
    docs.push_back(ex.saida);
  }
  op.env["ANTHROPIC_API_KEY"] = "sk-ant-0123456789abcdef";
  docs.push_back(RodarBinario({"info", "agenda.kovra", "--format", "json", "--pt-br"}, op).saida);
  EXPECT_EQ(ErrosDeEsquema(CaminhoFonte("docs/info-report.schema.json"), docs), "");
  EXPECT_EQ(nlohmann::json::parse(docs[3])["error"]["code"], "ErrFileNotFound");
  EXPECT_EQ(nlohmann::json::parse(docs[4])["error"]["code"], "ErrReadFile");
}

}  // namespace

// The reader hands the parser whole lines from blocks of 256 KiB (one byte
// more for a file that size or larger). Whatever falls on a block boundary, or
// runs past a block, must reach the model whole: the program, not only the
// parser, is run on each file.
TEST_F(CmdInfo, SourceReadAcrossBlockBoundaries) {
  constexpr size_t kBloco = 256 * 1024;
  const std::string cabeca = "1. Projeto\n// ";
  // A comment line that makes `resto` start at byte `inicio`.
  auto preencher = [&](size_t inicio, const std::string& resto) {
    return cabeca + std::string(inicio - cabeca.size() - 1, 'x') + "\n" + resto;
  };
  struct Caso {
    std::string nome, conteudo, want;
  };
  std::vector<Caso> casos;
  for (size_t borda : {kBloco, kBloco + 1}) {
    for (int d = -2; d <= 1; ++d) {
      const size_t alvo = static_cast<size_t>(static_cast<long>(borda) + d);
      // The CR of a CR LF pair at `alvo`.
      const std::string nome = "   nome: Loja\r\n";
      casos.push_back({"CR LF at " + std::to_string(alvo),
                       preencher(alvo - (nome.size() - 2), nome + "2. Banco de Dados\n"),
                       "\xE2\x80\x94  Loja v?\n"});
      // The first byte of a two-byte letter at `alvo`.
      const std::string tabela = "2. Banco de Dados\n2.1. Tabela Aç";
      casos.push_back({"letter at " + std::to_string(alvo),
                       preencher(alvo - (tabela.size() - 2), tabela + "ão\n   id: inteiro\n"),
                       "Tables (1):\n     Ação\n"});
    }
  }
  // A line more than twice a block long, then the rest of the file.
  casos.push_back({"long line", cabeca + std::string(3 * kBloco, 'y') +
                                    "\n   nome: Fim\n2. Banco de Dados\n2.1. Tabela Ultima\n",
                   "Fim v?\n"});
  casos.push_back({"long line, then a table", casos.back().conteudo, "     Ultima\n"});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string p = fonte("grande.kovra", c.conteudo);
    Execucao ex = RodarBinario({"info", p}, semChave());
    EXPECT_EQ(ex.codigo, 0);
    EXPECT_NE(ex.saida.find(c.want), std::string::npos) << ex.saida.substr(0, 300);
  }
}
