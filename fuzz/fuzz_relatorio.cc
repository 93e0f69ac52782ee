// Reads arbitrary text as the remote model's answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "semantic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string resposta(reinterpret_cast<const char*>(data), size);
  RelatorioSemantico rel = parsearRelatorio(resposta);
  (void)RelatorioParaMD(&rel);
  return 0;
}
