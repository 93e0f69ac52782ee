/*
 * Keeps one document's text with a table of the byte offset where each protocol line starts, and
 * converts between protocol positions (line, UTF-16 unit) and byte offsets by walking the
 * characters of a single line. Reindexar builds the table from scratch. Substituir patches the
 * table in place when no "\r" touches the edit, and rebuilds it otherwise. A second table, mapping
 * lexer lines to protocol lines, exists only while a lone "\r" makes the two countings differ.
 * Each query clamps its input, so an out-of-range position yields the nearest valid offset.
 */
#include "lsp_document.h"

#include <algorithm>
#include <cstring>

#include "utf8.h"

namespace {

// The bytes and UTF-16 units of the character at `s[i]`. A byte that starts
// no valid sequence is one unit, as an editor that shows it as U+FFFD counts.
void caractere(std::string_view s, size_t i, size_t* bytes, int64_t* unidades) {
  // ASCII is by far the common case and needs no decoding.
  if (static_cast<unsigned char>(s[i]) < 0x80) {
    *bytes = 1;
    *unidades = 1;
    return;
  }
  // A character above U+FFFF is a surrogate pair in UTF-16, so it counts two units.
  int32_t cp;
  *bytes = DecodificarUTF8(s, i, &cp);
  *unidades = cp > 0xFFFF ? 2 : 1;
}

}  // namespace

bool DepoisDe(const PosicaoLsp& a, const PosicaoLsp& b) {
  return a.linha != b.linha ? a.linha > b.linha : a.caractere > b.caractere;
}

// Sums the units character by character: for example, "a", "é" and one emoji give 1 + 1 + 2 = 4.
int64_t UnidadesUTF16(std::string_view s) {
  int64_t u = 0;
  for (size_t i = 0; i < s.size();) {
    size_t n;
    int64_t w;
    caractere(s, i, &n, &w);
    i += n;
    u += w;
  }
  return u;
}

DocumentoTexto::DocumentoTexto(std::string texto) : texto_(std::move(texto)) { Reindexar(); }

void DocumentoTexto::Trocar(std::string texto) {
  texto_ = std::move(texto);
  Reindexar();
}

void DocumentoTexto::Reindexar() {
  inicios_.clear();
  lexicas_.clear();
  inicios_.push_back(0);
  const char* p = texto_.data();
  const size_t n = texto_.size();
  if (!std::memchr(p, '\r', n)) {
    // The common case: "\n" alone breaks lines, for the protocol and the
    // lexer alike.
    for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\n', p + n - q)));) {
      ++q;
      inicios_.push_back(static_cast<size_t>(q - p));
    }
    return;
  }
  // "\r\n" is one break: the "\n" is skipped so it adds no second start. For example, "a\r\nb\rc"
  // gives starts 0, 3, 5.
  bool crIsolado = false;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '\n') {
      inicios_.push_back(i + 1);
    } else if (p[i] == '\r') {
      if (i + 1 < n && p[i + 1] == '\n') {
        ++i;
      } else {
        crIsolado = true;
      }
      inicios_.push_back(i + 1);
    }
  }
  if (!crIsolado) return;
  // A lone "\r" breaks a protocol line but not a lexer line.
  size_t l = 0;
  lexicas_.push_back(0);
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '\n') continue;
    while (l + 1 < inicios_.size() && inicios_[l + 1] <= i + 1) ++l;
    lexicas_.push_back(l);
  }
}

size_t DocumentoTexto::InicioLinha(size_t l) const {
  return inicios_[std::min(l, inicios_.size() - 1)];
}

size_t DocumentoTexto::FimLinha(size_t l) const {
  l = std::min(l, inicios_.size() - 1);
  if (l + 1 == inicios_.size()) return texto_.size();
  size_t e = inicios_[l + 1];
  // A "\r" before the "\n" belongs to the break too, but only if it lies inside this line.
  if (texto_[e - 1] == '\n') {
    --e;
    if (e > inicios_[l] && texto_[e - 1] == '\r') --e;
  } else {
    --e;  // a lone "\r"
  }
  return e;
}

IntervaloLsp DocumentoTexto::IntervaloDaLinha(size_t l) const {
  l = std::min(l, inicios_.size() - 1);
  const size_t ini = inicios_[l];
  const std::string_view linha(texto_.data() + ini, FimLinha(l) - ini);
  const int64_t linhaLsp = static_cast<int64_t>(l);
  return IntervaloLsp{{linhaLsp, 0}, {linhaLsp, UnidadesUTF16(linha)}};
}

size_t DocumentoTexto::Byte(const PosicaoLsp& p) const {
  if (p.linha < 0) return 0;
  if (static_cast<uint64_t>(p.linha) >= inicios_.size()) return texto_.size();
  const size_t l = static_cast<size_t>(p.linha);
  const size_t fim = FimLinha(l);
  // The view ends at the line's end, so decoding can never run into the break or the next line.
  const std::string_view s(texto_.data(), fim);
  size_t b = inicios_[l];
  int64_t u = 0;
  while (b < fim) {
    size_t n;
    int64_t w;
    caractere(s, b, &n, &w);
    // Stops before a character that would pass the requested unit: unit 1 of a line starting with
    // an emoji lands on the emoji's first byte.
    if (u + w > p.caractere) break;
    u += w;
    b += n;
  }
  return b;
}

PosicaoLsp DocumentoTexto::Posicao(size_t b) const {
  b = std::min(b, texto_.size());
  const size_t l = static_cast<size_t>(std::upper_bound(inicios_.begin(), inicios_.end(), b) -
                                       inicios_.begin() - 1);
  const size_t fim = FimLinha(l);
  // A byte inside the line break maps to the line's end.
  b = std::min(b, fim);
  const std::string_view s(texto_.data(), fim);
  size_t i = inicios_[l];
  int64_t u = 0;
  while (i < b) {
    size_t n;
    int64_t w;
    caractere(s, i, &n, &w);
    // A byte in the middle of a multibyte character counts from that character's start.
    if (i + n > b) break;
    i += n;
    u += w;
  }
  return PosicaoLsp{static_cast<int64_t>(l), u};
}

size_t DocumentoTexto::LinhaDaLinhaLexica(int64_t n) const {
  // Line numbers of 1 or less map to the first line.
  const size_t i = n <= 1 ? 0 : static_cast<size_t>(n - 1);
  if (lexicas_.empty()) return std::min(i, inicios_.size() - 1);
  return lexicas_[std::min(i, lexicas_.size() - 1)];
}

void DocumentoTexto::Substituir(const PosicaoLsp& de, const PosicaoLsp& ate,
                                std::string_view novo) {
  const size_t ini = Byte(de);
  const size_t fim = std::max(ini, Byte(ate));
  const std::string_view velho = std::string_view(texto_).substr(ini, fim - ini);
  // Without a "\r" on either side of the change the line breaks outside it
  // stay as they were: only the starts after it move, and a keystroke does
  // not index the whole text again.
  const bool local = lexicas_.empty() && (ini == 0 || texto_[ini - 1] != '\r') &&
                     velho.find('\r') == std::string_view::npos &&
                     novo.find('\r') == std::string_view::npos;
  // The lines are taken before the replace, since they refer to the old text.
  const size_t l0 = local ? Posicao(ini).linha : 0;
  const size_t l1 = local ? Posicao(fim).linha : 0;
  texto_.replace(ini, fim - ini, novo);
  if (!local) {
    Reindexar();
    return;
  }
  // The starts that the new text's "\n" characters create, at their new offsets.
  std::vector<size_t> novos;
  for (size_t i = novo.find('\n'); i != std::string_view::npos; i = novo.find('\n', i + 1))
    novos.push_back(ini + i + 1);
  // The old starts of lines l0+1 to l1 were created by breaks inside the replaced range. They are
  // overwritten by the new starts, and the surplus is erased or the shortfall inserted.
  const auto de0 = inicios_.begin() + static_cast<ptrdiff_t>(l0 + 1);
  const auto ate0 = inicios_.begin() + static_cast<ptrdiff_t>(l1 + 1);
  const size_t depois = l0 + 1 + novos.size();
  if (novos.size() <= static_cast<size_t>(ate0 - de0)) {
    std::copy(novos.begin(), novos.end(), de0);
    inicios_.erase(de0 + static_cast<ptrdiff_t>(novos.size()), ate0);
  } else {
    std::copy(novos.begin(), novos.begin() + (ate0 - de0), de0);
    inicios_.insert(ate0, novos.begin() + (ate0 - de0), novos.end());
  }
  // Replacing 5 bytes with 2 makes delta 2^64 - 3, and adding it wraps round to subtracting 3.
  const size_t delta = novo.size() - (fim - ini);  // modular: a shrink wraps back
  for (size_t l = depois; l < inicios_.size(); ++l) inicios_[l] += delta;
}
