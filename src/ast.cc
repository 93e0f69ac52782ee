#include "ast.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "hash.h"
#include "hugepages.h"
#include "utf8.h"

namespace {

// Blocks start small, for the common short source, and double up to the
// cap. From kMapear on they are mapped directly and marked for huge pages:
// first touches of fresh memory are what a large model costs most, and a
// huge page takes one fault where small pages take 512.
constexpr size_t kPrimeiro = 16 * 1024;
constexpr size_t kMapear = 2 * 1024 * 1024;
constexpr size_t kMaximo = 32 * 1024 * 1024;

char* alocarBloco(size_t tamanho) {
  if (tamanho >= kMapear) {
    void* p = mmap(nullptr, tamanho, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    AconselharPaginasGrandes(p, tamanho);
    return static_cast<char*>(p);
  }
  return new char[tamanho];
}

}  // namespace

ArmazemTextos::~ArmazemTextos() {
  for (const Bloco& b : blocos_) {
    if (b.tamanho >= kMapear)
      munmap(b.dados, b.tamanho);
    else
      delete[] b.dados;
  }
}

char* ArmazemTextos::Reservar(size_t n) {
  constexpr size_t kAlin = alignof(std::max_align_t);
  size_t pad = static_cast<size_t>(-reinterpret_cast<uintptr_t>(livre_)) & (kAlin - 1);
  if (resta_ < n + pad) {
    size_t proximo = blocos_.empty() ? kPrimeiro : std::min(blocos_.back().tamanho * 2, kMaximo);
    size_t tamanho = std::max(proximo, n);
    // The entry first, so a failed push cannot leak the block; an entry
    // whose allocation failed stays empty and frees nothing.
    Bloco& b = blocos_.emplace_back(Bloco{nullptr, 0});
    b.dados = alocarBloco(tamanho);
    b.tamanho = tamanho;
    char* dados = b.dados;
    livre_ = dados;
    resta_ = tamanho;
    pad = 0;
  }
  char* p = livre_ + pad;
  livre_ = p + n;
  resta_ -= n + pad;
  return p;
}

std::string_view ArmazemTextos::Guardar(std::string_view s) {
  if (s.empty()) return {};
  // Texts need no alignment: take the bytes as they come.
  char* p;
  if (resta_ >= s.size()) {
    p = livre_;
    livre_ += s.size();
    resta_ -= s.size();
  } else {
    p = Reservar(s.size());
  }
  std::memcpy(p, s.data(), s.size());
  return std::string_view(p, s.size());
}

namespace {

constexpr size_t kCurtoMax = 64;   // longer texts seldom repeat
constexpr size_t kRecentes = 2048;  // slots, a power of two
constexpr uint16_t kUsosMax = 4;    // hits a slot's text can bank against misses

// a and b hold n bytes each, 1 <= n <= kCurtoMax. Whole-word loads, as in
// HashTexto.
bool igualCurto(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8)
      if (Ler64(a + i) != Ler64(b + i)) return false;
    return Ler64(a + n - 8) == Ler64(b + n - 8);
  }
  if (n >= 4) return Ler32(a) == Ler32(b) && Ler32(a + n - 4) == Ler32(b + n - 4);
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

std::string_view ArmazemTextos::GuardarRepetido(std::string_view s) {
  if (s.empty() || s.size() > kCurtoMax) return Guardar(s);
  if (!recentes_) recentes_ = std::make_unique<Recente[]>(kRecentes);
  uint64_t h = HashTexto(s);
  Recente& slot = recentes_[h & (kRecentes - 1)];
  const uint32_t marca = static_cast<uint32_t>(h >> 32);
  if (slot.marca == marca && slot.tamanho == s.size() &&
      igualCurto(slot.dados, s.data(), s.size())) {
    if (slot.usos < kUsosMax) ++slot.usos;
    return std::string_view(slot.dados, s.size());
  }
  std::string_view novo = Guardar(s);
  if (slot.usos > 0)
    --slot.usos;
  else
    slot = Recente{novo.data(), marca, static_cast<uint16_t>(novo.size()), 0};
  return novo;
}

MapaTexto::MapaTexto(std::initializer_list<ParTextos> l) {
  for (const ParTextos& p : l) {
    size_t i = limite(p.Chave);
    if (i == pares_.size() || pares_[i].Chave != p.Chave) pares_.insert(i, p);
  }
}

MapaTexto MapaTexto::stored(ArmazemTextos* armazem, std::vector<ParTextos>* pares) {
  auto antes = [](const ParTextos& a, const ParTextos& b) { return a.Chave < b.Chave; };
  std::vector<ParTextos>& v = *pares;
  // Stable, so the pairs of one key keep their order and the last is known.
  // The maps of a source are short: insertion sort needs no buffer for them.
  if (v.size() <= 16) {
    for (size_t i = 1; i < v.size(); ++i)
      for (size_t j = i; j > 0 && antes(v[j], v[j - 1]); --j) std::swap(v[j], v[j - 1]);
  } else {
    std::stable_sort(v.begin(), v.end(), antes);
  }
  size_t n = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i + 1 < v.size() && v[i + 1].Chave == v[i].Chave) continue;
    v[n++] = v[i];
  }
  MapaTexto m;
  m.pares_ = ListaCompacta<ParTextos>::stored(armazem, v.data(), n);
  v.clear();
  return m;
}

size_t MapaTexto::limite(std::string_view chave) const {
  return static_cast<size_t>(
      std::lower_bound(begin(), end(), chave,
                       [](const ParTextos& p, std::string_view c) { return p.Chave < c; }) -
      begin());
}

std::string_view& MapaTexto::operator[](std::string_view chave) {
  size_t i = limite(chave);
  if (i == pares_.size() || pares_[i].Chave != chave) pares_.insert(i, ParTextos{chave, {}});
  return pares_[i].Valor;
}

MapaTexto::const_iterator MapaTexto::find(std::string_view chave) const {
  size_t i = limite(chave);
  return i < pares_.size() && pares_[i].Chave == chave ? begin() + i : end();
}

namespace {

// The characters of `s`, an invalid byte counting as one.
uint32_t caracteres(std::string_view s) {
  uint32_t n = 0;
  for (size_t i = 0; i < s.size();) {
    int32_t cp;
    i += DecodificarUTF8(s, i, &cp);
    ++n;
  }
  return n;
}

}  // namespace

Range FaixaNaLinha(std::string_view linha, int64_t numero, std::string_view token) {
  // Addresses compare as integers: the token may lie in another buffer.
  const auto ini = reinterpret_cast<uintptr_t>(linha.data());
  const auto t = reinterpret_cast<uintptr_t>(token.data());
  if (token.empty() || t < ini || t - ini > linha.size() ||
      token.size() > linha.size() - (t - ini))
    token = Aparar(linha);
  const size_t de = reinterpret_cast<uintptr_t>(token.data()) - ini;
  Range r;
  r.Linha = numero;
  r.Coluna = static_cast<uint32_t>(de);
  r.ColunaFim = static_cast<uint32_t>(de + token.size());
  r.Caractere = caracteres(linha.substr(0, de));
  r.CaractereFim = r.Caractere + caracteres(token);
  return r;
}

std::string Pos::String() const {
  std::string out;
  if (Arquivo.empty()) {
    out = "linha ";
  } else {
    out.reserve(Arquivo.size() + 12);
    out.append(Arquivo);
    out += ':';
  }
  out += std::to_string(Linha);
  return out;
}

bool Campo::TemMod(std::initializer_list<std::string_view> nomes) const {
  for (std::string_view m : Modificadores)
    for (std::string_view n : nomes)
      if (m == n) return true;
  return false;
}
