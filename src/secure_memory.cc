#include "secure_memory.h"

#include <string.h>
#include <sys/resource.h>

#include <utility>

#ifdef __linux__
#include <sys/prctl.h>
#endif

void LimparMemoria(void* p, size_t n) {
  if (!p || n == 0) return;
#if defined(__GLIBC__) || defined(__OpenBSD__) || defined(__FreeBSD__)
  explicit_bzero(p, n);
#else
  memset(p, 0, n);
  // The barrier makes the zeroed bytes observable, so the store stays.
  __asm__ __volatile__("" : : "r"(p) : "memory");
#endif
}

void LimparSegredo(std::string* s) {
  // Growing to the capacity never reallocates, and makes the spare bytes,
  // where an earlier longer value may linger, part of what is cleared.
  s->resize(s->capacity());
  LimparMemoria(s->data(), s->size());
  s->clear();
}

void OcultarSegredo(std::string* texto, std::string_view segredo) {
  if (segredo.empty()) return;
  size_t achado = texto->find(segredo);
  if (achado == std::string::npos) return;
  std::string out;
  out.reserve(texto->size());
  size_t de = 0;
  for (; achado != std::string::npos; achado = texto->find(segredo, de)) {
    out.append(*texto, de, achado - de);
    out += "***";
    de = achado + segredo.size();
  }
  out.append(*texto, de, std::string::npos);
  LimparSegredo(texto);
  *texto = std::move(out);
}

void ProtegerMemoriaDoProcesso() {
#ifdef __linux__
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
  // Only the soft limit: the hard one could never be raised again.
  struct rlimit lim;
  if (getrlimit(RLIMIT_CORE, &lim) == 0 && lim.rlim_cur != 0) {
    lim.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &lim);
  }
}
