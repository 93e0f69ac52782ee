// The diff command and compile --since, through the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_util.h"

namespace fs = std::filesystem;

namespace {

const std::string kGolden = CaminhoFonte("tests/golden");
const std::vector<std::string> kPar = {"diff", "diff_antes.kovra", "diff_depois.kovra"};

// Runs the program in tests/golden, where the pair of sources lies.
Execucao rodar(std::vector<std::string> args, const std::string& cwd = kGolden,
               const std::string& entrada = "") {
  OpcoesExecucao op;
  op.cwd = cwd;
  op.entrada = entrada;
  return RodarBinario(args, op);
}

std::vector<std::string> mais(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// `obtido` against tests/golden/`nome`; ZR_ATUALIZAR_GOLDEN=1 rewrites it.
void conferirGolden(const std::string& obtido, const std::string& nome) {
  const std::string caminho = kGolden + "/" + nome;
  const char* atualizar = std::getenv("ZR_ATUALIZAR_GOLDEN");
  if (atualizar && std::string(atualizar) == "1") {
    EscreverArquivo(caminho, obtido);
    return;
  }
  EXPECT_EQ(obtido, LerArquivo(caminho)) << "differs from " << caminho;
}

TEST(CmdDiff, TheReportsOfAPairOfSources) {
  Execucao r = rodar(kPar);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.erro, "");
  conferirGolden(r.saida, "diff_en.txt");

  r = rodar(mais(kPar, {"--format", "json"}));
  EXPECT_EQ(r.codigo, 0);
  conferirGolden(r.saida, "diff.json");
  const nlohmann::json j = nlohmann::json::parse(r.saida);
  EXPECT_EQ(j["counts"]["breaking"], 3);
  EXPECT_EQ(j["counts"]["total"], 11);
  EXPECT_EQ(j["passed"], true);

  const Execucao sarif = rodar(mais(kPar, {"--format", "sarif", "--pt-br"}));
  EXPECT_EQ(sarif.codigo, 0);
  const Execucao falha = rodar({"diff", "nada.kovra", "diff_depois.kovra", "--format", "json"});
  EXPECT_EQ(falha.codigo, 1);
  EXPECT_EQ(nlohmann::json::parse(falha.saida)["error"]["code"], "ErrFileNotFound");
  EXPECT_EQ(ErrosDeEsquema(CaminhoFonte("docs/diff.schema.json"), {r.saida, falha.saida}), "");
  EXPECT_EQ(ErrosDeEsquema(CaminhoFonte("tests/sarif/sarif-schema-2.1.0.json"), {sarif.saida}), "");

  r = rodar(mais(kPar, {"--format", "github"}));
  EXPECT_NE(r.saida.find("::error file=diff_depois.kovra,line=14,title=TableRenamed::"),
            std::string::npos)
      << r.saida;
  EXPECT_NE(r.saida.find("::notice file=diff_depois.kovra,line=2,title=ProjectChanged::"),
            std::string::npos);

  r = rodar(mais(kPar, {"--format", "md", "--pt-br"}));
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.saida.rfind("## Mudanças de diff_antes.kovra para diff_depois.kovra\n\n", 0), 0u)
      << r.saida;
  EXPECT_NE(r.saida.find("### Mudanças que quebram o que existe (3)\n\n- "), std::string::npos);
  EXPECT_NE(r.saida.find("(`diff_depois.kovra:14`)"), std::string::npos);
}

TEST(CmdDiff, FailOnAClassOrAHeavierOne) {
  struct Caso {
    std::vector<std::string> args;
    int codigo;
  };
  const std::vector<std::string> iguais = {"diff", "diff_antes.kovra", "diff_antes.kovra"};
  const Caso casos[] = {
      {kPar, 0},
      {mais(kPar, {"--fail-on", "breaking"}), 1},
      {mais(kPar, {"--fail-on", "cosmetic"}), 1},
      {mais(iguais, {"--fail-on", "cosmetic"}), 0},
      {mais(kPar, {"--fail-on", "breaking", "--format", "json"}), 1},
  };
  for (const Caso& c : casos) {
    const Execucao r = rodar(c.args);
    EXPECT_EQ(r.codigo, c.codigo) << r.saida;
  }
  // A change that changes nothing the code relies on: only --fail-on cosmetic.
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/a.kovra", "1. Projeto\n   nome: Loja\n   versao: 1\n");
  EscreverArquivo(dir + "/b.kovra", "1. Projeto\n   nome: Loja\n   versao: 2\n");
  for (const char* classe : {"breaking", "behaviour", "additive"})
    EXPECT_EQ(rodar({"diff", "a.kovra", "b.kovra", "--fail-on", classe}, dir).codigo, 0) << classe;
  const Execucao r = rodar({"diff", "a.kovra", "b.kovra", "--fail-on", "cosmetic"}, dir);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.saida.find("--fail-on cosmetic: 1 change(s) of that class or heavier."),
            std::string::npos)
      << r.saida;
  EXPECT_EQ(nlohmann::json::parse(
                rodar({"diff", "a.kovra", "b.kovra", "--fail-on", "cosmetic", "--format", "json"}, dir)
                    .saida)["passed"],
            false);
}

TEST(CmdDiff, WhatItRefuses) {
  struct Caso {
    std::vector<std::string> args;
    std::string saida;
  };
  const Caso casos[] = {
      {{"diff"}, "\u274C Provide the two .kovra files to compare: the older, then the newer.\n"},
      {{"diff", "diff_antes.kovra"},
       "\u274C diff compares two sources, the older then the newer, or one source with --since REV "
       "(1 given)\n"},
      {mais(kPar, {"x.kovra"}),
       "\u274C diff compares two sources, the older then the newer, or one source with --since REV "
       "(3 given)\n"},
      {mais(kPar, {"--since", "HEAD"}),
       "\u274C diff compares two sources, the older then the newer, or one source with --since REV "
       "(2 given)\n"},
      {mais(kPar, {"--fail-on", "Breaking"}),
       "\u274C unknown class 'Breaking' for --fail-on: use one of breaking, behaviour, additive, "
       "cosmetic\n"},
      {mais(kPar, {"--fail-on"}),
       "\u274C --fail-on needs a value: use one of breaking, behaviour, additive, cosmetic\n"},
      {mais(kPar, {"--format", "html"}),
       "\u274C unknown format 'html' for diff: use one of text, json, sarif, github, md\n"},
      {{"diff", "diff_antes.kovra", "--since"},
       "\u274C --since needs a git revision (a commit, branch or tag)\n"},
      {{"diff", "nada.kovra", "diff_depois.kovra"}, "\u274C file not found: nada.kovra\n"},
      // check keeps refusing Markdown, in the words it always used.
      {{"check", "diff_antes.kovra", "--format", "md"},
       "\u274C unknown format 'md' for check: use one of text, json, sarif, github\n"},
  };
  for (const Caso& c : casos) {
    const Execucao r = rodar(c.args);
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.saida, c.saida);
  }
}

TEST(CmdDiff, StandardInputAndAnyNames) {
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/velho.txt", LerArquivo(kGolden + "/diff_antes.kovra"));
  const Execucao r = rodar({"diff", "-", "velho.txt", "--stdin-name", "novo.kovra"}, dir,
                           LerArquivo(kGolden + "/diff_depois.kovra"));
  EXPECT_EQ(r.codigo, 0);
  // The newer is the older here: what was added is gone.
  EXPECT_NE(r.saida.find("Changes from novo.kovra to velho.txt"), std::string::npos) << r.saida;
  EXPECT_NE(r.saida.find("Endpoint 'ListarPedidos' removed (it was: GET /pedidos)."),
            std::string::npos);
}

// A repository made by the test, with its own home and no system
// configuration.
class CmdDiffGit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RodarPrograma("git", {"--version"}).codigo != 0) GTEST_SKIP() << "git is not installed";
    dir_ = DirTemp();
    home_ = DirTemp();
    git({"init", "-q", "."});
    EscreverArquivo(dir_ + "/loja.kovra", LerArquivo(kGolden + "/diff_antes.kovra"));
    git({"add", "loja.kovra"});
    git({"commit", "-q", "-m", "primeira"});
    git({"tag", "v1"});
    EscreverArquivo(dir_ + "/loja.kovra", LerArquivo(kGolden + "/diff_depois.kovra"));
  }

  OpcoesExecucao opcoes() const {
    OpcoesExecucao op;
    op.cwd = dir_;
    op.env = {{"HOME", home_}, {"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_DIR", std::nullopt}};
    return op;
  }

  void git(std::vector<std::string> args) {
    std::vector<std::string> todos = {"-c", "user.name=Teste", "-c", "user.email=t@example.com",
                                      "-c", "commit.gpgsign=false"};
    todos.insert(todos.end(), args.begin(), args.end());
    const Execucao e = RodarPrograma("git", todos, opcoes());
    ASSERT_EQ(e.codigo, 0) << e.erro;
  }

  Execucao zr(const std::vector<std::string>& args) const { return RodarBinario(args, opcoes()); }

  std::string dir_, home_;
};

TEST_F(CmdDiffGit, DiffSinceARevision) {
  Execucao r = zr({"diff", "loja.kovra", "--since", "v1", "--fail-on", "breaking"});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.saida.find("Changes in loja.kovra since v1"), std::string::npos) << r.saida;
  EXPECT_NE(r.saida.find("11 change(s): 3 breaking"), std::string::npos);

  r = zr({"diff", "loja.kovra", "--since", "v1", "--format", "json"});
  const nlohmann::json j = nlohmann::json::parse(r.saida);
  EXPECT_EQ(j["old"], "loja.kovra@v1");
  EXPECT_EQ(j["since"], "v1");
  EXPECT_EQ(j["commit"].get<std::string>().size(), 40u);
  EXPECT_EQ(ErrosDeEsquema(CaminhoFonte("docs/diff.schema.json"), {r.saida}), "");

  // A file the revision did not hold is all new.
  EscreverArquivo(dir_ + "/nova.kovra", "1. Projeto\n   nome: Nova\n");
  r = zr({"diff", "nova.kovra", "--since", "v1"});
  EXPECT_EQ(r.codigo, 0);
  EXPECT_NE(r.saida.find("nova.kovra did not exist at v1: every part of it is new."),
            std::string::npos)
      << r.saida;

  struct Caso {
    std::vector<std::string> args;
    std::string comeco;
  };
  const Caso casos[] = {
      {{"diff", "loja.kovra", "--since", "v9"},
       "\u274C revision 'v9' not found in the git repository of loja.kovra\n"},
      // Never an option to git, whatever it says.
      {{"diff", "loja.kovra", "--since", "--output=x"}, "\u274C '--output=x' is no revision"},
      {{"diff", "-", "--since", "v1"}, "\u274C --since needs a source file in a git work tree"},
  };
  for (const Caso& c : casos) {
    r = zr(c.args);
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.saida.rfind(c.comeco, 0), 0u) << r.saida;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/x"));
}

TEST_F(CmdDiffGit, CompileSinceWritesTheChangeModule) {
  Execucao r = zr({"compile", "loja.kovra", "--since", "v1", "-o", "out"});
  ASSERT_EQ(r.codigo, 0) << r.saida;
  EXPECT_NE(r.saida.find("  🔀 11 change(s) since v1 (3 breaking): loja-mudancas.md\n"),
            std::string::npos)
      << r.saida;
  // The commit varies with the time of the test's own commit.
  std::string modulo = LerArquivo(dir_ + "/out/loja-mudancas.md");
  const std::string marca = "(commit `";
  const size_t c = modulo.find(marca);
  ASSERT_NE(c, std::string::npos) << modulo;
  modulo.replace(c + marca.size(), 12, "<commit>");
  conferirGolden(modulo, "diff_mudancas.md");

  const std::string entrada = LerArquivo(dir_ + "/out/CLAUDE.md");
  EXPECT_NE(entrada.find("| loja-mudancas.md | O que mudou na descrição desde a revisão anterior |\n"),
            std::string::npos);
  EXPECT_NE(entrada.find("- Antes de alterar código já escrito: leia `loja-mudancas.md`"),
            std::string::npos);

  // With --agents too, the module is one of the modules the entry names.
  r = zr({"compile", "loja.kovra", "--since", "v1", "-o", "agentes", "--agents", "aider"});
  ASSERT_EQ(r.codigo, 0) << r.saida;
  EXPECT_NE(LerArquivo(dir_ + "/agentes/.aider.conf.yml").find("\"loja-mudancas.md\""),
            std::string::npos);

  // Nothing changed: the module says so.
  git({"commit", "-q", "-am", "segunda"});
  r = zr({"compile", "loja.kovra", "--since", "HEAD", "-o", "out2"});
  ASSERT_EQ(r.codigo, 0) << r.saida;
  EXPECT_NE(LerArquivo(dir_ + "/out2/loja-mudancas.md").find("Nenhuma mudança na descrição desde `HEAD`."),
            std::string::npos);
}

TEST_F(CmdDiffGit, CompileSinceAnUnknownRevisionWritesNothing) {
  const Execucao r = zr({"compile", "loja.kovra", "--since", "nao-ha", "-o", "out"});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.saida.find("revision 'nao-ha' not found"), std::string::npos) << r.saida;
  EXPECT_FALSE(fs::exists(dir_ + "/out"));
}

}  // namespace
