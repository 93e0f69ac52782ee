// What the fuzz targets share: feeding bytes through the program's own file
// reader.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "file_io.h"
#include "parser.h"

// Feeds `fonte` to `parser` as the program does: through the file reader
// that every command uses (from a file in memory), block by block. Traps
// when the reader fails, which it never may on a regular file.
inline void lerPeloLeitor(std::string_view fonte, Parser* parser) {
  static const int fd = memfd_create("fuzz.kovra", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, fonte.data(), fonte.size(), 0) != static_cast<ssize_t>(fonte.size()))
    __builtin_trap();
  LeitorArquivo leitor;
  std::string err;
  if (!leitor.Abrir("/proc/self/fd/" + std::to_string(fd), false, &err)) __builtin_trap();
  if (!leitor.LerLinhas(
          [parser](std::string_view pedaco, bool ultimo) { parser->Alimentar(pedaco, ultimo); },
          &err))
    __builtin_trap();
}
