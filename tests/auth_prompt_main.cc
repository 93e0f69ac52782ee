// Test driver: runs the key discovery as the audit would and reports the
// outcome with the key masked, so tests can watch the console conversation.
#include <cstdio>
#include <cstring>

#include "auth.h"
#include "i18n.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--pt-br") == 0) M = &messagesPT;
  ChaveAPI r = ObterChaveAPI();
  std::printf("[chave=%s fonte=%s err=%s]\n", r.chave.empty() ? "" : mascarar(r.chave).c_str(),
              r.fonte.c_str(), r.err.c_str());
  return r.err.empty() ? 0 : 1;
}
