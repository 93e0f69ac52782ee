#include "ast.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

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
#ifdef MADV_HUGEPAGE
    madvise(p, tamanho, MADV_HUGEPAGE);  // only advice: failure changes nothing
#endif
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
    blocos_.reserve(blocos_.size() + 1);  // so a failed push cannot leak the block
    char* dados = alocarBloco(tamanho);
    blocos_.push_back(Bloco{dados, tamanho});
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
