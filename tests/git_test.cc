/*
 * Tests the git layer through its public calls: parsing `ls-tree` output, checking object names
 * and revisions, trimming git's error text, running a child process within output and time bounds,
 * and reading a file as committed in a real repository. The `GitRepo` fixture points HOME at a
 * temporary directory once per suite and turns off system configuration. Each of its tests then
 * runs in a fresh `git init` repository and is skipped when git is absent. Commits pass a fixed
 * identity and disable signing so they succeed with no user configuration.
 */
#include "git.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "i18n.h"
#include "test_util.h"

namespace {

// 40 lowercase hex digits is the SHA-1 object name length and 64 the SHA-256 length;
// `NamesAndRevisions` expects both to pass `EhNomeDeObjeto`.
const std::string kHex40(40, 'a');
const std::string kHex64(64, '0');

// Builds one record as `mode type object<TAB>path<NUL>`; the NUL ends the record, so the path may
// hold tabs, newlines and spaces.
std::string entrada(const std::string& modo, const std::string& tipo, const std::string& obj,
                    const std::string& caminho) {
  return modo + " " + tipo + " " + obj + "\t" + caminho + std::string(1, '\0');
}

// git's output is one more input: whatever its bytes, the reader says yes
// only to well-formed entries.
TEST(Git, LsTreeOutput) {
  struct Caso {
    const char* nome;
    std::string saida;
    bool ok;
    size_t entradas;
  };
  // The last case expects false yet one entry: entries read before the junk stay in the vector, so
  // after a false result callers cannot assume it is empty.
  const Caso casos[] = {
      {"nothing", "", true, 0},
      {"one file", entrada("100644", "blob", kHex40, "a.kovra"), true, 1},
      {"two, one a SHA-256 tree",
       entrada("100755", "blob", kHex40, "a") + entrada("040000", "tree", kHex64, "d"), true, 2},
      {"a path with tab, newline and spaces", entrada("100644", "blob", kHex40, "a\tb\nc d"), true,
       1},
      {"no final NUL", "100644 blob " + kHex40 + "\ta", false, 0},
      {"no tab", "100644 blob " + kHex40 + std::string(1, '\0'), false, 0},
      {"no type", "100644 " + kHex40 + "\ta" + std::string(1, '\0'), false, 0},
      {"object in capitals", entrada("100644", "blob", std::string(40, 'A'), "a"), false, 0},
      {"object too short", entrada("100644", "blob", std::string(39, 'a'), "a"), false, 0},
      {"more after the object", entrada("100644", "blob", kHex40 + " x", "a"), false, 0},
      {"empty path", entrada("100644", "blob", kHex40, ""), false, 0},
      {"mode not octal", entrada("10064x", "blob", kHex40, "a"), false, 0},
      {"bytes of nothing", std::string("\xff\xfe\x00\x01", 4), false, 0},
      {"a good entry, then junk", entrada("100644", "blob", kHex40, "a") + "junk", false, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::vector<EntradaArvore> e;
    EXPECT_EQ(LerLsTree(c.saida, &e), c.ok);
    EXPECT_EQ(e.size(), c.entradas);
  }
  std::vector<EntradaArvore> e;
  const std::string saida = entrada("100644", "blob", kHex40, "a\tb");  // the views are into it
  ASSERT_TRUE(LerLsTree(saida, &e));
  EXPECT_EQ(e[0].Modo, "100644");
  EXPECT_EQ(e[0].Tipo, "blob");
  EXPECT_EQ(e[0].Objeto, kHex40);
  // Only the first tab splits metadata from path, so the path keeps its own tab.
  EXPECT_EQ(e[0].Caminho, "a\tb");
}

TEST(Git, NamesAndRevisions) {
  EXPECT_TRUE(EhNomeDeObjeto(kHex40));
  EXPECT_TRUE(EhNomeDeObjeto(kHex64));
  EXPECT_FALSE(EhNomeDeObjeto(""));
  // The name must match its exact length, so a trailing newline from raw git output has to be
  // stripped first.
  EXPECT_FALSE(EhNomeDeObjeto(kHex40 + "\n"));
  EXPECT_FALSE(EhNomeDeObjeto(std::string(40, 'g')));

  struct Caso {
    std::string rev;
    bool ok;
  };
  // A leading '-' is refused so git never reads the revision as an option; control bytes such as
  // newline, tab and DEL are refused too.
  const Caso casos[] = {
      {"HEAD", true},          {"v1.0", true},        {"origin/main", true}, {"HEAD~2", true},
      {"a:b", true},           {"", false},           {"-h", false},         {"--output=x", false},
      {"--upload-pack=x", false}, {"a\nb", false},    {"a\x7f", false},      {"a\tb", false},
  };
  for (const Caso& c : casos) EXPECT_EQ(RevisaoAceitavel(c.rev), c.ok) << c.rev;

  EXPECT_EQ(PrimeiraLinhaDoErro("  fatal: no\nmore\n"), "fatal: no");
  EXPECT_EQ(PrimeiraLinhaDoErro(""), "");
  // An invalid byte comes back as U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(PrimeiraLinhaDoErro("a\xff"), "a\xEF\xBF\xBD");
  const std::string longa = PrimeiraLinhaDoErro(std::string(1000, 'x'));
  // A 1000-character line is cut to its first 200 characters plus an ellipsis.
  EXPECT_EQ(longa, std::string(200, 'x') + "…");
}

TEST(Git, ARunIsBoundedInOutputAndTime) {
  SaidaProcesso s;
  std::string err;
  // The arguments are argv with no shell, extra environment entries, an output bound of 100 bytes
  // and a time bound. A nonzero exit still returns true and shows up only in `Codigo`.
  ASSERT_TRUE(ExecutarProcesso({"sh", "-c", "printf abc; printf err >&2; exit 3"}, {}, 100, 30,
                               &s, &err))
      << err;
  EXPECT_EQ(s.Codigo, 3);
  EXPECT_EQ(s.Saida, "abc");
  EXPECT_EQ(s.Erro, "err");

  // Standard input reads nothing, so a program that reads it ends at once.
  ASSERT_TRUE(ExecutarProcesso({"cat"}, {}, 100, 30, &s, &err)) << err;
  EXPECT_EQ(s.Saida, "");

  // The environment given is added.
  ASSERT_TRUE(ExecutarProcesso({"sh", "-c", "printf %s \"$ZR_X\""}, {"ZR_X=sim"}, 100, 30, &s, &err));
  EXPECT_EQ(s.Saida, "sim");

  // Endless output is cut at the bound and the program killed.
  EXPECT_FALSE(ExecutarProcesso({"yes"}, {}, 1 << 20, 30, &s, &err));
  EXPECT_TRUE(s.Iniciado);
  EXPECT_NE(err.find("bytes of output"), std::string::npos) << err;

  // Standard error is kept only in part, but read to the end.
  ASSERT_TRUE(ExecutarProcesso({"sh", "-c", "head -c 100000 /dev/zero >&2; printf ok"}, {}, 100,
                               30, &s, &err));
  // 100000 bytes on stderr are kept only up to `kLimiteErroProcesso`, but the rest is drained so
  // the child can go on to print "ok".
  EXPECT_EQ(s.Erro.size(), kLimiteErroProcesso);
  EXPECT_EQ(s.Saida, "ok");

  // A program that never ends is given up on.
  EXPECT_FALSE(ExecutarProcesso({"sleep", "30"}, {}, 100, 1, &s, &err));
  EXPECT_NE(err.find("no answer"), std::string::npos) << err;

  EXPECT_FALSE(ExecutarProcesso({"/nonexistent/program"}, {}, 100, 30, &s, &err));
  EXPECT_FALSE(s.Iniciado);
}

// A repository made by the test, under a home of its own, with no system
// configuration.
class GitRepo : public ::testing::Test {
 protected:
  // Runs once per suite. HOME in a temporary directory keeps the user's git configuration out, and
  // unsetting GIT_DIR and GIT_WORK_TREE makes git find the repository from the working directory.
  static void SetUpTestSuite() {
    home_ = new std::string(DirTemp());
    setenv("HOME", home_->c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    unsetenv("GIT_DIR");
    unsetenv("GIT_WORK_TREE");
  }

  void SetUp() override {
    if (RodarPrograma("git", {"--version"}).codigo != 0) GTEST_SKIP() << "git is not installed";
    dir_ = DirTemp();
    git({"init", "-q", "."});
  }

  // The `-c` settings go before the subcommand because git accepts them only there. A failed
  // ASSERT_EQ returns from this helper alone, so the calling test keeps running.
  void git(std::vector<std::string> args) {
    std::vector<std::string> todos = {"-c", "user.name=Teste", "-c", "user.email=t@example.com",
                                      "-c", "commit.gpgsign=false"};
    todos.insert(todos.end(), args.begin(), args.end());
    OpcoesExecucao op;
    op.cwd = dir_;
    const Execucao e = RodarPrograma("git", todos, op);
    ASSERT_EQ(e.codigo, 0) << e.erro;
  }

  void commitar() {
    git({"add", "-A"});
    git({"commit", "-q", "-m", "x"});
  }

  // Reads `nome`, in the repository, at `rev`.
  bool ler(const std::string& nome, const std::string& rev, ArquivoNaRevisao* a,
           std::string* err, const char* Messages::** chave, size_t limite = 1 << 20) {
    // Joining with `dir_` hands the reader a path inside the repository; the default limit is 1
    // MiB.
    return LerArquivoNaRevisao(dir_ + "/" + nome, rev, limite, a, err, chave);
  }

  static std::string* home_;
  std::string dir_;
};
std::string* GitRepo::home_ = nullptr;

TEST_F(GitRepo, TheFileAsCommitted) {
  EscreverArquivo(dir_ + "/a.kovra", "um\n");
  mkdir((dir_ + "/sub").c_str(), 0755);
  EscreverArquivo(dir_ + "/sub/b.kovra", "sub\n");
  // Names a shell or a pathspec would read otherwise.
  EscreverArquivo(dir_ + "/[x].kovra", "colchetes\n");
  EscreverArquivo(dir_ + "/-t.kovra", "traco\n");
  EscreverArquivo(dir_ + "/c d$e.kovra", "espaco\n");
  // `a.kovra` changes after the commit, so reading HEAD must give the committed "um\n", not the
  // working copy's "dois\n".
  commitar();
  EscreverArquivo(dir_ + "/a.kovra", "dois\n");

  struct Caso {
    std::string nome, conteudo;
  };
  const Caso casos[] = {
      {"a.kovra", "um\n"}, {"sub/b.kovra", "sub\n"}, {"[x].kovra", "colchetes\n"},
      {"-t.kovra", "traco\n"}, {"c d$e.kovra", "espaco\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ArquivoNaRevisao a;
    std::string err;
    const char* Messages::*chave = nullptr;
    ASSERT_TRUE(ler(c.nome, "HEAD", &a, &err, &chave)) << err;
    EXPECT_EQ(a.Conteudo, c.conteudo);
    EXPECT_FALSE(a.Ausente);
    EXPECT_TRUE(EhNomeDeObjeto(a.Commit)) << a.Commit;
  }
  // A pattern is no file: "*.kovra" matches nothing literally.
  ArquivoNaRevisao a;
  std::string err;
  const char* Messages::*chave = nullptr;
  // A path absent at the revision is a success with `Ausente` set and empty content, not an error.
  ASSERT_TRUE(ler("*.kovra", "HEAD", &a, &err, &chave)) << err;
  EXPECT_TRUE(a.Ausente);
  EXPECT_EQ(a.Conteudo, "");
}

TEST_F(GitRepo, WhatItRefuses) {
  EscreverArquivo(dir_ + "/a.kovra", "um\n");
  // A directory and a symlink, each named like a `.kovra` file, are both refused as ErrGitNotFile.
  mkdir((dir_ + "/d.kovra").c_str(), 0755);
  EscreverArquivo(dir_ + "/d.kovra/x", "x\n");
  ASSERT_EQ(symlink("a.kovra", (dir_ + "/l.kovra").c_str()), 0);
  commitar();

  struct Caso {
    std::string nome, rev;
    const char* Messages::*chave;
  };
  const Caso casos[] = {
      {"a.kovra", "nao-existe", &Messages::ErrGitRevNotFound},
      {"a.kovra", "-h", &Messages::ErrSinceBadRev},
      {"a.kovra", "--output=" + dir_ + "/escrito", &Messages::ErrSinceBadRev},
      {"a.kovra", "", &Messages::ErrSinceBadRev},
      {"d.kovra", "HEAD", &Messages::ErrGitNotFile},
      {"l.kovra", "HEAD", &Messages::ErrGitNotFile},
      // A revision that names no commit.
      {"a.kovra", "HEAD:a.kovra", &Messages::ErrGitRevNotFound},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome + " @ " + c.rev);
    ArquivoNaRevisao a;
    std::string err;
    const char* Messages::*chave = nullptr;
    EXPECT_FALSE(ler(c.nome, c.rev, &a, &err, &chave));
    EXPECT_EQ(NomeDaChave(chave), NomeDaChave(c.chave)) << err;
    EXPECT_FALSE(err.empty());
  }
  // The refused revision was never an option: nothing was written.
  EXPECT_NE(access((dir_ + "/escrito").c_str(), F_OK), 0);

  // Too large a file is cut off, not read whole.
  ArquivoNaRevisao a;
  std::string err;
  const char* Messages::*chave = nullptr;
  // A limit of 2 bytes is below the 3 bytes of "um\n", so the read fails with ErrGitFailed.
  EXPECT_FALSE(ler("a.kovra", "HEAD", &a, &err, &chave, 2));
  EXPECT_EQ(NomeDaChave(chave), "ErrGitFailed") << err;
}

TEST_F(GitRepo, OutsideAWorkTree) {
  const std::string fora = DirTemp();
  EscreverArquivo(fora + "/a.kovra", "um\n");
  ArquivoNaRevisao a;
  std::string err;
  const char* Messages::*chave = nullptr;
  // A directory outside any work tree has no HEAD to read, so this fails with ErrGitFailed.
  EXPECT_FALSE(LerArquivoNaRevisao(fora + "/a.kovra", "HEAD", 100, &a, &err, &chave));
  EXPECT_EQ(NomeDaChave(chave), "ErrGitFailed") << err;
}

}  // namespace
