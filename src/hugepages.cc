#include "hugepages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr uintptr_t kPaginaGrande = uintptr_t{2} << 20;
constexpr size_t kFonteMinima = 1 << 20;        // below this there is nothing to win
constexpr size_t kFolgaMaxima = size_t{1} << 30;  // mallopt takes an int

}  // namespace

void AconselharPaginasGrandes(void* p, size_t n) {
#if defined(MADV_HUGEPAGE)
  const uintptr_t ini = (reinterpret_cast<uintptr_t>(p) + kPaginaGrande - 1) & ~(kPaginaGrande - 1);
  const uintptr_t fim = (reinterpret_cast<uintptr_t>(p) + n) & ~(kPaginaGrande - 1);
  if (fim > ini) madvise(reinterpret_cast<void*>(ini), fim - ini, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

// The model's small records come from the heap. Growing it once by the room
// they will take (three times the source covers the largest models seen)
// and advising that room puts them all on huge pages.
HeapParaModelo::HeapParaModelo(size_t bytesFonte) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  if (bytesFonte < kFonteMinima) return;
  const int folga = static_cast<int>(std::min(bytesFonte * 3, kFolgaMaxima));
  ativo_ = true;
  mallopt(M_TRIM_THRESHOLD, folga);
  mallopt(M_TOP_PAD, folga);
  char* antes = static_cast<char*>(sbrk(0));
  // Below the mapping threshold, so the heap itself has to grow. Volatile:
  // the pair must not be elided.
  void* volatile gatilho = malloc(64 << 10);
  free(gatilho);
  char* depois = static_cast<char*>(sbrk(0));
  if (depois > antes) AconselharPaginasGrandes(antes, static_cast<size_t>(depois - antes));
#else
  (void)bytesFonte;
#endif
}

// Back to malloc's defaults, so the unused top of the heap can go back.
HeapParaModelo::~HeapParaModelo() {
#if defined(__GLIBC__)
  if (!ativo_) return;
  mallopt(M_TOP_PAD, 128 << 10);
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
#endif
}
