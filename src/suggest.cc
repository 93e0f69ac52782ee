#include "suggest.h"

#include <algorithm>
#include <cstdlib>

#include <utf8proc.h>

#include "utf8.h"

namespace {

// The code points of `s` lower-cased with accents folded; a byte that
// starts no valid character stands for itself.
void dobrar(std::string_view s, std::vector<int32_t>* out) {
  out->clear();
  for (size_t i = 0; i < s.size();) {
    int32_t cp;
    const size_t n = DecodificarUTF8(s, i, &cp);
    i += n;
    if (cp < 0) {
      out->push_back(static_cast<unsigned char>(s[i - n]));
      continue;
    }
    // A character decomposes into at most a handful of code points; its
    // marks are dropped and the rest case-folded.
    utf8proc_int32_t partes[8];
    int prontos = 0;
    const utf8proc_ssize_t k = utf8proc_decompose_char(
        cp, partes, 8,
        static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK | UTF8PROC_CASEFOLD),
        &prontos);
    if (k < 0 || k > 8) {
      out->push_back(cp);
      continue;
    }
    for (utf8proc_ssize_t j = 0; j < k; ++j) out->push_back(partes[j]);
  }
}

}  // namespace

Sugestor::Sugestor(std::string_view palavra) {
  dobrar(palavra, &palavra_);
  limite_ = std::min<int>(2, static_cast<int>(palavra_.size()) / 3);
  melhorDistancia_ = limite_ + 1;
}

void Sugestor::Considerar(std::string_view candidato) {
  if (limite_ == 0 || candidato.empty()) return;
  dobrar(candidato, &outro_);
  const int n = static_cast<int>(palavra_.size()), m = static_cast<int>(outro_.size());
  if (std::abs(n - m) >= melhorDistancia_) return;
  // Optimal string alignment over three rolling rows; a row whose every
  // cell is past the best so far ends the search.
  const int largura = m + 1;
  linhas_.assign(static_cast<size_t>(3 * largura), 0);
  int32_t* anterior2 = linhas_.data();
  int32_t* anterior = anterior2 + largura;
  int32_t* atual = anterior + largura;
  for (int j = 0; j <= m; ++j) anterior[j] = j;
  for (int i = 1; i <= n; ++i) {
    atual[0] = i;
    int menor = atual[0];
    for (int j = 1; j <= m; ++j) {
      const int custo = palavra_[i - 1] == outro_[j - 1] ? 0 : 1;
      int d = std::min({anterior[j] + 1, atual[j - 1] + 1, anterior[j - 1] + custo});
      if (i > 1 && j > 1 && palavra_[i - 1] == outro_[j - 2] && palavra_[i - 2] == outro_[j - 1])
        d = std::min(d, anterior2[j - 2] + 1);
      atual[j] = d;
      menor = std::min(menor, d);
    }
    if (menor >= melhorDistancia_) return;
    int32_t* t = anterior2;
    anterior2 = anterior;
    anterior = atual;
    atual = t;
  }
  const int distancia = anterior[m];
  if (distancia < melhorDistancia_) {
    melhorDistancia_ = distancia;
    melhor_ = candidato;
  }
}
