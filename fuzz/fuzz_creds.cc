// Reads arbitrary bytes as a credentials file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "auth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string caminho =
      "/tmp/zr-fuzz-creds-" + std::to_string(getpid()) + ".json";
  FILE* f = std::fopen(caminho.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  (void)extrairChaveDeCreds(caminho);
  return 0;
}
