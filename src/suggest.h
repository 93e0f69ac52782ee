// "Did you mean ...?": the known word nearest to a misspelt one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Gathers candidates for one misspelt word and keeps the nearest: the
// distance counts insertions, deletions, substitutions and swaps of two
// neighbours, on lower-cased text with accents folded. A candidate counts
// only when it is plausible: at most 2 edits, and at most a third of the
// word's characters; of equally near ones, the first wins.
class Sugestor {
 public:
  explicit Sugestor(std::string_view palavra);

  // Weighs `candidato`, a view that must outlive Melhor()'s use.
  void Considerar(std::string_view candidato);
  // The nearest plausible candidate; empty when none was.
  std::string_view Melhor() const { return melhor_; }

 private:
  std::vector<int32_t> palavra_;
  std::vector<int32_t> outro_;  // the candidate being weighed, reused
  std::vector<int32_t> linhas_;  // three rows of the distance table, reused
  int limite_ = 0;
  int melhorDistancia_ = 0;
  std::string_view melhor_;
};

// The nearest plausible word of `candidatos` to `palavra` (see Sugestor).
template <class R>
std::string_view PalavraProxima(std::string_view palavra, const R& candidatos) {
  Sugestor s(palavra);
  for (std::string_view c : candidatos) s.Considerar(c);
  return s.Melhor();
}
