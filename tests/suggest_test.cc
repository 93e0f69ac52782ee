#include "suggest.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

TEST(Sugestor, NearestPlausibleWord) {
  const std::vector<std::string_view> blocos = {"tabela", "regra", "endpoint", "tela", "servico"};
  const std::vector<std::string_view> metodos = {"GET", "POST", "PUT", "PATCH", "DELETE"};
  struct Caso {
    std::string_view palavra;
    const std::vector<std::string_view>& candidatos;
    std::string_view want;
  };
  const Caso casos[] = {
      {"Endpint", blocos, "endpoint"},    // one letter missing, any case
      {"Serviço", blocos, "servico"},     // accents fold
      {"PSOT", metodos, "POST"},          // two letters swapped count as one edit
      {"tabelax", blocos, "tabela"},
      {"xyz", blocos, ""},                // too short to be a plausible misspelling
      {"Integracoes", blocos, ""},        // nothing close
      {"regrasss", blocos, ""},           // three edits are too many
      {"", blocos, ""},
      {"tel", blocos, "tela"},            // a third of three letters is one edit
      {"\xFF\xFE", blocos, ""},           // any bytes
  };
  for (const Caso& c : casos)
    EXPECT_EQ(PalavraProxima(c.palavra, c.candidatos), c.want) << c.palavra;
}

TEST(Sugestor, FirstOfTheNearestWins) {
  EXPECT_EQ(PalavraProxima("tela", std::vector<std::string_view>{"tola", "tala"}), "tola");
}

}  // namespace
