#include "ast.h"

std::string Pos::String() const {
  if (Arquivo.empty()) return "linha " + std::to_string(Linha);
  return Arquivo + ":" + std::to_string(Linha);
}

bool Campo::TemMod(std::initializer_list<std::string_view> nomes) const {
  for (const std::string& m : Modificadores)
    for (std::string_view n : nomes)
      if (m == n) return true;
  return false;
}
