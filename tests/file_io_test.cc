#include <gtest/gtest.h>

#include <string_view>

#include "file_io.h"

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
