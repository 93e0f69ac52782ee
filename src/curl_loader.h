// libcurl loaded on first use, so runs that send nothing over HTTP never pay
// for loading it and the thirty-odd libraries it depends on.
#pragma once

#include <curl/curl.h>

#include <string>

// The libcurl functions the audit calls. setopt and getinfo are variadic in
// the C interface and are called through pointers of that same type.
struct FuncoesCurl {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* h, CURLoption opcao, ...);
  CURLcode (*easy_perform)(CURL* h);
  CURLcode (*easy_getinfo)(CURL* h, CURLINFO info, ...);
  void (*easy_cleanup)(CURL* h);
  const char* (*easy_strerror)(CURLcode rc);
  curl_slist* (*slist_append)(curl_slist* lista, const char* texto);
  void (*slist_free_all)(curl_slist* lista);
};

// Opens `biblioteca` and fills `f` from it. False with an error text in the
// active language in `*err`; then nothing stays loaded.
bool CarregarFuncoesCurl(const char* biblioteca, FuncoesCurl* f, std::string* err);

// The functions of the system's libcurl, loaded and initialised once; later
// calls return the first outcome. nullptr with `*erro` set when unavailable.
const FuncoesCurl* CurlCarregada(std::string* erro);
