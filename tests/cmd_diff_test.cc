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

// kGolden is both the default working directory for rodar and the folder that conferirGolden reads
// and rewrites. Moving the golden files means changing only this path.
const std::string kGolden = CaminhoFonte("tests/golden");
// The two sources are given by bare name, so they resolve only when the run's cwd is kGolden.
// Tests that pass another cwd must write their own sources there.
const std::vector<std::string> kPar = {"diff", "diff_antes.kovra", "diff_depois.kovra"};

// Runs the program in tests/golden, where the pair of sources lies.
Execucao rodar(std::vector<std::string> args, const std::string& cwd = kGolden,
               const std::string& entrada = "") {
  // rodar only fills the run options. The stdin test passes the newer source's text as entrada,
  // together with "-" as an operand.
  OpcoesExecucao op;
  op.cwd = cwd;
  op.entrada = entrada;
  return RodarBinario(args, op);
}

// a is taken by value, so callers can extend the shared kPar without changing it. For example,
// mais(kPar, {"--format", "json"}) yields five arguments and kPar keeps three.
std::vector<std::string> mais(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// `obtido` against tests/golden/`nome`; ZR_ATUALIZAR_GOLDEN=1 rewrites it.
void conferirGolden(const std::string& obtido, const std::string& nome) {
  const std::string caminho = kGolden + "/" + nome;
  // Only the exact value "1" rewrites. Any other value, such as "true", or leaving it unset,
  // compares against the stored file.
  const char* atualizar = std::getenv("ZR_ATUALIZAR_GOLDEN");
  if (atualizar && std::string(atualizar) == "1") {
    // In rewrite mode nothing is asserted, so the test passes whatever the output is.
    EscreverArquivo(caminho, obtido);
    return;
  }
  EXPECT_EQ(obtido, LerArquivo(caminho)) << "differs from " << caminho;
}

// The same pair is rendered in text, json, sarif, github and md. Each format must agree on 11
// changes, 5 of them breaking.
TEST(CmdDiff, TheReportsOfAPairOfSources) {
  Execucao r = rodar(kPar);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.erro, "");
  conferirGolden(r.saida, "diff_en.txt");

  r = rodar(mais(kPar, {"--format", "json"}));
  EXPECT_EQ(r.codigo, 0);
  conferirGolden(r.saida, "diff.json");
  const nlohmann::json j = nlohmann::json::parse(r.saida);
  EXPECT_EQ(j["counts"]["breaking"], 5);
  EXPECT_EQ(j["counts"]["total"], 11);
  // Without --fail-on the policy reported is never, so the run passes and exits 0 despite the 5
  // breaking changes.
  EXPECT_EQ(j["failOn"], "never");
  EXPECT_EQ(j["passed"], true);

  const Execucao sarif = rodar(mais(kPar, {"--format", "sarif", "--pt-br"}));
  EXPECT_EQ(sarif.codigo, 0);
  // A missing source in json format still prints a JSON error object, exits 1, and must satisfy
  // the same schema as a report.
  const Execucao falha = rodar({"diff", "nada.kovra", "diff_depois.kovra", "--format", "json"});
  EXPECT_EQ(falha.codigo, 1);
  EXPECT_EQ(nlohmann::json::parse(falha.saida)["error"]["code"], "ErrFileNotFound");
  // r.saida here is still the JSON report from the --format json run, because r is reassigned only
  // later, in the github step. Moving that step above this check would validate the wrong output.
  EXPECT_EQ(ErrosDeEsquema(CaminhoFonte("docs/diff.schema.json"), {r.saida, falha.saida}), "");
  EXPECT_EQ(ErrosDeEsquema(CaminhoFonte("tests/sarif/sarif-schema-2.1.0.json"), {sarif.saida}), "");
  // A part gone is placed where it was, in the older file.
  bool achou = false;
  // With the operands swapped, parts the newer file added are reported as removed. Their location
  // must be diff_depois.kovra, which is the older file in this order.
  const Execucao inversa = rodar({"diff", "diff_depois.kovra", "diff_antes.kovra", "--format", "sarif"});
  const nlohmann::json log = nlohmann::json::parse(inversa.saida);
  for (const nlohmann::json& x : log["runs"][0]["results"]) {
    if (x["properties"]["kind"] != "removed") continue;
    achou = true;
    EXPECT_EQ(x["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "diff_depois.kovra");
  }
  // achou guards against a loop that found no removed result and so checked nothing.
  EXPECT_TRUE(achou);

  r = rodar(mais(kPar, {"--format", "github"}));
  // Breaking changes become ::error annotations and editorial ones become ::notice. Both carry the
  // file and line of the newer source.
  EXPECT_NE(r.saida.find("::error file=diff_depois.kovra,line=14,title=TableRenamed::"),
            std::string::npos)
      << r.saida;
  EXPECT_NE(r.saida.find("::notice file=diff_depois.kovra,line=2,title=ProjectChanged::"),
            std::string::npos);

  r = rodar(mais(kPar, {"--format", "md", "--pt-br"}));
  EXPECT_EQ(r.codigo, 0);
  // rfind(s, 0) == 0 is a starts-with check. The md report must open with this heading, in
  // Portuguese because of --pt-br.
  EXPECT_EQ(r.saida.rfind("## Mudanças de diff_antes.kovra para diff_depois.kovra\n\n", 0), 0u)
      << r.saida;
  EXPECT_NE(r.saida.find("### Mudanças que quebram o que existe (5)\n\n- `→` "), std::string::npos)
      << r.saida;
  EXPECT_NE(r.saida.find("(`diff_depois.kovra:14`)"), std::string::npos);
}

// The exit status depends only on --fail-on and the changes found, not on the output format.
TEST(CmdDiff, FailOnBreakingAnyOrNever) {
  struct Caso {
    std::vector<std::string> args;
    int codigo;
  };
  // iguais compares a file with itself, so there are no changes and even --fail-on any passes with
  // 0.
  const std::vector<std::string> iguais = {"diff", "diff_antes.kovra", "diff_antes.kovra"};
  const Caso casos[] = {
      {kPar, 0},
      {mais(kPar, {"--fail-on", "breaking"}), 1},
      {mais(kPar, {"--fail-on", "any"}), 1},
      {mais(kPar, {"--fail-on", "never"}), 0},
      {mais(iguais, {"--fail-on", "any"}), 0},
      {mais(kPar, {"--fail-on", "breaking", "--format", "json"}), 1},
  };
  for (const Caso& c : casos) {
    const Execucao r = rodar(c.args);
    EXPECT_EQ(r.codigo, c.codigo) << r.saida;
  }
  // An editorial change fails only --fail-on any.
  const std::string dir = DirTemp();
  // The two files differ only in versao, going from 1 to 2. That counts as one change, and it is
  // not a breaking one.
  EscreverArquivo(dir + "/a.kovra", "1. Projeto\n   nome: Loja\n   versao: 1\n");
  EscreverArquivo(dir + "/b.kovra", "1. Projeto\n   nome: Loja\n   versao: 2\n");
  // Exit 0 under breaking but 1 under any shows the editorial change is counted yet not treated as
  // breaking.
  EXPECT_EQ(rodar({"diff", "a.kovra", "b.kovra", "--fail-on", "breaking"}, dir).codigo, 0);
  const Execucao r = rodar({"diff", "a.kovra", "b.kovra", "--fail-on", "any"}, dir);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.saida.find("--fail-on any: 1 change(s) found."), std::string::npos) << r.saida;
  // The json report records the failure as passed: false, in step with the exit status of 1.
  EXPECT_EQ(nlohmann::json::parse(
                rodar({"diff", "a.kovra", "b.kovra", "--fail-on", "any", "--format", "json"}, dir)
                    .saida)["passed"],
            false);
}

// A source with errors is still compared, and the report says so.
TEST(CmdDiff, ASourceWithErrorsIsCompared) {
  const std::string dir = DirTemp();
  // a.kovra is error-free. b.kovra's only difference besides the endpoint is the undeclared rule.
  EscreverArquivo(dir + "/a.kovra", "1. Projeto\n   nome: Loja\n");
  // An endpoint that applies a rule never declared is an error to check.
  EscreverArquivo(dir + "/b.kovra", "1. Projeto\n   nome: Loja\n4. Endpoints\n4.1. Endpoint E\n"
                                    "   rota: GET /x\n   regras: Nada\n");
  const Execucao r = rodar({"diff", "a.kovra", "b.kovra"}, dir);
  // Errors in a source do not change the exit status: with the default policy the run still exits
  // 0.
  EXPECT_EQ(r.codigo, 0);
  EXPECT_NE(r.saida.find("b.kovra has 1 error(s): it is compared as it reads"), std::string::npos)
      << r.saida;
  EXPECT_NE(r.saida.find("Endpoint 'E' added: GET /x"), std::string::npos);
  const nlohmann::json j =
      nlohmann::json::parse(rodar({"diff", "a.kovra", "b.kovra", "--format", "json"}, dir).saida);
  // errors.old and errors.new count each side's errors separately, here 0 and 1.
  EXPECT_EQ(j["errors"]["old"], 0);
  EXPECT_EQ(j["errors"]["new"], 1);
}

// Every refusal here is a usage error, checked against the whole output. Each message starts with
// the cross mark U+274C.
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
       "\u274C unknown value 'Breaking' for --fail-on: use one of breaking, any, never\n"},
      {mais(kPar, {"--fail-on"}),
       "\u274C --fail-on needs a value: use one of breaking, any, never\n"},
      {mais(kPar, {"--format", "html"}),
       "\u274C unknown format 'html' for diff: use one of text, json, sarif, github, md\n"},
      {{"diff", "diff_antes.kovra", "--since"},
       "\u274C --since needs a git revision (a commit, branch or tag), REV:PATH or a file\n"},
      {{"diff", "-", "-"}, "\u274C standard input (-) can be only one of the two sources\n"},
  };
  // A command line it cannot run is a usage error: 2.
  for (const Caso& c : casos) {
    const Execucao r = rodar(c.args);
    EXPECT_EQ(r.codigo, 2) << c.saida;
    EXPECT_EQ(r.saida, c.saida);
  }
  // A source it cannot read is a failed run: 1.
  const Execucao r = rodar({"diff", "nada.kovra", "diff_depois.kovra"});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.saida, "\u274C file not found: nada.kovra\n");
  // check keeps refusing Markdown, in the words and the status it always used.
  const Execucao c = rodar({"check", "diff_antes.kovra", "--format", "md"});
  EXPECT_EQ(c.codigo, 1);
  EXPECT_EQ(c.saida, "\u274C unknown format 'md' for check: use one of text, json, sarif, github\n");
}

TEST(CmdDiff, StandardInputAndAnyNames) {
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/velho.txt", LerArquivo(kGolden + "/diff_antes.kovra"));
  // The first operand "-" reads entrada, which holds diff_depois, and --stdin-name labels it
  // novo.kovra. The second operand, velho.txt, holds diff_antes, which shows that a .txt name is
  // accepted.
  const Execucao r = rodar({"diff", "-", "velho.txt", "--stdin-name", "novo.kovra"}, dir,
                           LerArquivo(kGolden + "/diff_depois.kovra"));
  EXPECT_EQ(r.codigo, 0);
  // The newer is the older here: what was added is gone.
  EXPECT_NE(r.saida.find("Changes from novo.kovra to velho.txt"), std::string::npos) << r.saida;
  // ListarPedidos exists only in diff_depois, so it counts as removed when that file is the older
  // side.
  EXPECT_NE(r.saida.find("Endpoint 'ListarPedidos' removed (it was: GET /pedidos)."),
            std::string::npos);
}

// A repository made by the test, with its own home and no system
// configuration.
class CmdDiffGit : public ::testing::Test {
 protected:
  // The test is skipped when git is missing. Otherwise diff_antes is committed and tagged v1, then
  // the working copy is overwritten with diff_depois and left uncommitted. Comparing the work tree
  // with v1 therefore shows the same 11 changes as kPar.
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
    // HOME points to an empty temp dir and GIT_CONFIG_NOSYSTEM is set, so no user or system git
    // configuration affects the run. The git helper and zr share these options, so the program's
    // own git calls see the same environment.
    op.env = {{"HOME", home_}, {"GIT_CONFIG_NOSYSTEM", "1"}, {"GIT_DIR", std::nullopt}};
    return op;
  }

  void git(std::vector<std::string> args) {
    // The identity and the signing setting are passed per command, so commits succeed without any
    // configuration.
    std::vector<std::string> todos = {"-c", "user.name=Teste", "-c", "user.email=t@example.com",
                                      "-c", "commit.gpgsign=false"};
    todos.insert(todos.end(), args.begin(), args.end());
    const Execucao e = RodarPrograma("git", todos, opcoes());
    // A fatal assertion inside this helper only leaves git(). SetUp and the test go on after a
    // failed git call.
    ASSERT_EQ(e.codigo, 0) << e.erro;
  }

  Execucao zr(const std::vector<std::string>& args) const { return RodarBinario(args, opcoes()); }

  std::string dir_, home_;
};

TEST_F(CmdDiffGit, DiffSinceARevision) {
  // The work tree against v1 has 5 breaking changes, so --fail-on breaking exits 1.
  Execucao r = zr({"diff", "loja.kovra", "--since", "v1", "--fail-on", "breaking"});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.saida.find("Changes in loja.kovra since v1"), std::string::npos) << r.saida;
  EXPECT_NE(r.saida.find("11 change(s): 5 breaking"), std::string::npos);

  r = zr({"diff", "loja.kovra", "--since", "v1", "--format", "json"});
  const nlohmann::json j = nlohmann::json::parse(r.saida);
  EXPECT_EQ(j["old"], "loja.kovra@v1");
  EXPECT_EQ(j["since"], "v1");
  // commit is the full 40-character hexadecimal hash of the revision, not the tag name.
  EXPECT_EQ(j["commit"].get<std::string>().size(), 40u);
  EXPECT_EQ(ErrosDeEsquema(CaminhoFonte("docs/diff.schema.json"), {r.saida}), "");

  // A file the revision did not hold is all new.
  EscreverArquivo(dir_ + "/nova.kovra", "1. Projeto\n   nome: Nova\n");
  // A file absent from v1 is compared against nothing and passes under the default policy.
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
      {{"diff", "v1:nada.kovra", "loja.kovra"}, "\u274C nada.kovra is not in revision v1\n"},
      {{"diff", "v9:loja.kovra", "loja.kovra"}, "\u274C revision 'v9' not found"},
      {{"diff", "v1:", "loja.kovra"}, "\u274C  is no regular file at revision v1"},
  };
  for (const Caso& c : casos) {
    r = zr(c.args);
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.saida.rfind(c.comeco, 0), 0u) << r.saida;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/x"));
  r = zr({"diff", "-", "--since", "v1"});
  // --since with standard input is a usage error (2), because there is no file in a work tree to
  // look up.
  EXPECT_EQ(r.codigo, 2);
  EXPECT_EQ(r.saida.rfind("\u274C --since needs a source file in a git work tree", 0), 0u);

  // Outside any repository: one line that says so.
  const std::string fora = DirTemp();
  EscreverArquivo(fora + "/a.kovra", "1. Projeto\n   nome: A\n");
  OpcoesExecucao op = opcoes();
  op.cwd = fora;
  // GIT_CEILING_DIRECTORIES stops git's upward search at the parent of fora. Even if the temp area
  // lies inside some repository, no repository is found.
  op.env["GIT_CEILING_DIRECTORIES"] = fs::path(fora).parent_path().string();
  r = RodarBinario({"diff", "HEAD:a.kovra", "a.kovra"}, op);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.saida.find("not a git repository"), std::string::npos) << r.saida;
}

// REV:PATH reads a file as a commit holds it, the path from the top of the
// repository (or from here with ./), on either side.
TEST_F(CmdDiffGit, RevisionAndPathOperands) {
  fs::create_directories(dir_ + "/sub");
  Execucao r = RodarBinario({"diff", "v1:loja.kovra", "loja.kovra", "--format", "json"}, opcoes());
  EXPECT_EQ(r.codigo, 0) << r.saida;
  nlohmann::json j = nlohmann::json::parse(r.saida);
  // The json names the older side exactly as written, v1:loja.kovra, unlike the loja.kovra@v1 form
  // that --since gives.
  EXPECT_EQ(j["old"], "v1:loja.kovra");
  EXPECT_EQ(j["counts"]["total"], 11);

  OpcoesExecucao sub = opcoes();
  sub.cwd = dir_ + "/sub";
  // From sub, both the path from the repository top and the path relative to the current directory
  // must reach the same committed file.
  for (const char* antiga : {"v1:loja.kovra", "v1:../loja.kovra"}) {
    r = RodarBinario({"diff", antiga, "../loja.kovra", "--format", "json"}, sub);
    EXPECT_EQ(r.codigo, 0) << antiga << r.saida;
    EXPECT_EQ(nlohmann::json::parse(r.saida)["counts"]["total"], 11) << antiga;
  }
  // Two revisions of one file: the same file is no change.
  r = zr({"diff", "v1:loja.kovra", "HEAD:loja.kovra", "--fail-on", "any"});
  EXPECT_EQ(r.codigo, 0) << r.saida;
  // An existing file wins over REV:PATH.
  EscreverArquivo(dir_ + "/v1:loja.kovra", LerArquivo(dir_ + "/loja.kovra"));
  r = zr({"diff", "v1:loja.kovra", "loja.kovra", "--fail-on", "any"});
  EXPECT_EQ(r.codigo, 0) << r.saida;
}

TEST_F(CmdDiffGit, CompileSinceWritesTheChangeModule) {
  Execucao r = zr({"compile", "loja.kovra", "--since", "v1", "-o", "out"});
  ASSERT_EQ(r.codigo, 0) << r.saida;
  EXPECT_NE(r.saida.find("  🔀 11 change(s) since v1 (5 breaking): loja-mudancas.md\n"),
            std::string::npos)
      << r.saida;
  // The commit varies with the time of the test's own commit.
  std::string modulo = LerArquivo(dir_ + "/out/loja-mudancas.md");
  // The 12 characters after the marker are replaced by <commit>, which the golden file holds. A
  // hash of another length in the module would leave stray or missing characters, and the
  // comparison would fail.
  const std::string marca = "(commit `";
  const size_t c = modulo.find(marca);
  ASSERT_NE(c, std::string::npos) << modulo;
  modulo.replace(c + marca.size(), 12, "<commit>");
  conferirGolden(modulo, "diff_mudancas.md");

  // The entry file lists it first, so that the agent reads it first.
  const std::string entrada = LerArquivo(dir_ + "/out/CLAUDE.md");
  // The change module is listed in the entry file's table and named in its instructions.
  EXPECT_NE(entrada.find("|---|---|\n| loja-mudancas.md | O que mudou na descrição desde a revisão "
                         "anterior |\n"),
            std::string::npos)
      << entrada;
  EXPECT_NE(entrada.find("- Antes de alterar código já escrito: leia `loja-mudancas.md`"),
            std::string::npos);

  // With --agents too, the module is one of the modules the entry names.
  r = zr({"compile", "loja.kovra", "--since", "v1", "-o", "agentes", "--agents", "aider"});
  ASSERT_EQ(r.codigo, 0) << r.saida;
  // With --agents, the agent configuration written under agentes quotes the module's name.
  EXPECT_NE(LerArquivo(dir_ + "/agentes/.aider.conf.yml").find("\"loja-mudancas.md\""),
            std::string::npos);

  // Nothing changed: the module says so.
  git({"commit", "-q", "-am", "segunda"});
  r = zr({"compile", "loja.kovra", "--since", "HEAD", "-o", "out2"});
  ASSERT_EQ(r.codigo, 0) << r.saida;
  EXPECT_NE(LerArquivo(dir_ + "/out2/loja-mudancas.md").find("Nenhuma mudança na descrição desde `HEAD`."),
            std::string::npos);

  // The older version may be REV:PATH or a file as well.
  EscreverArquivo(dir_ + "/antiga.kovra", LerArquivo(kGolden + "/diff_antes.kovra"));
  for (const char* ref : {"v1:loja.kovra", "antiga.kovra"}) {
    r = zr({"compile", "loja.kovra", "--since", ref, "-o", "out3"});
    ASSERT_EQ(r.codigo, 0) << ref << r.saida;
    EXPECT_NE(r.saida.find("🔀 11 change(s) since " + std::string(ref)), std::string::npos)
        << r.saida;
  }
}

TEST_F(CmdDiffGit, CompileSinceAnUnknownRevisionWritesNothing) {
  const Execucao r = zr({"compile", "loja.kovra", "--since", "nao-ha", "-o", "out"});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.saida.find("revision 'nao-ha' not found"), std::string::npos) << r.saida;
  // The unknown revision is detected before any output is written, so the out directory is never
  // created.
  EXPECT_FALSE(fs::exists(dir_ + "/out"));
}

}  // namespace
