// Reads arbitrary bytes as a credentials file, through the real file reader.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "auth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A file in memory: no disk write per run.
  static const int fd = memfd_create("creds.json", MFD_CLOEXEC);
  static const std::string caminho = "/proc/self/fd/" + std::to_string(fd);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    __builtin_trap();
  (void)extrairChaveDeCreds(caminho);
  return 0;
}
