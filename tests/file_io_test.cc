#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "file_io.h"
#include "test_util.h"

// The two base names part ways only on what a trailing "/" means.
TEST(FileIo, BaseNames) {
  struct Caso {
    std::string_view caminho, ultimo, base;
  };
  const Caso casos[] = {
      {"loja.kovra", "loja.kovra", "loja.kovra"},
      {"a/b/loja.kovra", "loja.kovra", "loja.kovra"},
      {"/abs/loja", "loja", "loja"},
      {"saida/", "", "saida"},
      {"saida///", "", "saida"},
      {"/", "", "/"},
      {"//", "", "/"},
      {"", "", "."},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(UltimoElemento(c.caminho), c.ultimo) << c.caminho;
    EXPECT_EQ(NomeBase(c.caminho), c.base) << c.caminho;
  }
}

// An interrupt in the middle of a write ends the process by that signal, as
// always, and takes the temporary file with it.
TEST(FileIo, AnInterruptedWriteLeavesNoTemporaryFile) {
  const std::string conteudo(16 << 20, 'x');
  for (int sinal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sinal));
    const std::string dir = DirTemp();
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
      InstalarLimpezaDeTemporarios();
      std::string err;
      for (;;) GravarArquivo(dir, "x.md", "", conteudo, &err);
    }
    auto temporarios = [&] {
      int n = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir))
        n += e.path().filename().string().starts_with(".zararudad-tmp-");
      return n;
    };
    // Signalled while a temporary file exists, which is most of the time.
    for (int i = 0; i < 2000 && temporarios() == 0; ++i) usleep(1000);
    kill(filho, sinal);
    int estado = 0;
    ASSERT_EQ(waitpid(filho, &estado, 0), filho);
    EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == sinal) << estado;
    EXPECT_EQ(temporarios(), 0);
  }
}
