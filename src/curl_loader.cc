#include "curl_loader.h"

#include <dlfcn.h>

#include "i18n.h"

namespace {

constexpr const char* kBibliotecaCurl = "libcurl.so.4";

// The last dlerror() text, or a fallback when the loader gave none.
std::string motivoDL() {
  const char* e = dlerror();
  return e ? e : "unknown reason";
}

// The load failure in the active language; `motivo` is the loader's own text.
std::string falha(const char* biblioteca, const std::string& motivo) {
  std::string b = biblioteca;
  return Fmt(M->SemErrHTTPLoad, b, motivo);
}

// Looks `nome` up in `h` and stores it in `*p`; false when it is missing.
template <typename F>
bool resolver(void* h, const char* nome, F* p) {
  dlerror();
  void* s = dlsym(h, nome);
  if (!s) return false;
  *p = reinterpret_cast<F>(s);
  return true;
}

// Opens `biblioteca` and fills `f` from it. False with the loader's reason in
// `*motivo`, after which nothing stays loaded.
bool carregar(const char* biblioteca, FuncoesCurl* f, std::string* motivo) {
  dlerror();
  void* h = dlopen(biblioteca, RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    *motivo = motivoDL();
    return false;
  }
  FuncoesCurl t{};
  bool ok = resolver(h, "curl_global_init", &t.global_init) &&
            resolver(h, "curl_easy_init", &t.easy_init) &&
            resolver(h, "curl_easy_setopt", &t.easy_setopt) &&
            resolver(h, "curl_easy_perform", &t.easy_perform) &&
            resolver(h, "curl_easy_getinfo", &t.easy_getinfo) &&
            resolver(h, "curl_easy_cleanup", &t.easy_cleanup) &&
            resolver(h, "curl_easy_strerror", &t.easy_strerror) &&
            resolver(h, "curl_slist_append", &t.slist_append) &&
            resolver(h, "curl_slist_free_all", &t.slist_free_all);
  if (!ok) {
    *motivo = motivoDL();
    dlclose(h);
    return false;
  }
  *f = t;  // the library stays loaded for the rest of the process
  return true;
}

}  // namespace

bool CarregarFuncoesCurl(const char* biblioteca, FuncoesCurl* f, std::string* err) {
  std::string motivo;
  if (carregar(biblioteca, f, &motivo)) return true;
  *err = falha(biblioteca, motivo);
  return false;
}

const FuncoesCurl* CurlCarregada(std::string* erro) {
  static FuncoesCurl f{};
  static std::string motivo;  // kept raw: the language may differ per call
  static const bool pronto = [] {
    if (!carregar(kBibliotecaCurl, &f, &motivo)) return false;
    return f.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  }();
  if (pronto) return &f;
  if (!motivo.empty()) *erro = falha(kBibliotecaCurl, motivo);
  else *erro = M->SemErrHTTPInit;
  return nullptr;
}
