#include <unistd.h>

#include <exception>

#include "commands.h"
#include "file_io.h"
#include "lsp.h"

int cmdLsp(const Options&) {
  // Straight to the descriptors: standard output carries protocol messages
  // only, so nothing goes through the console writer's buffer.
  auto ler = [](char* buf, size_t n) -> int64_t { return LerDescritor(STDIN_FILENO, buf, n); };
  auto escrever = [](std::string_view s) { return EscreverTudo(STDOUT_FILENO, s); };
  try {
    return RodarLsp(ler, escrever);
  } catch (const std::exception&) {
    // Out of memory outside any one message: the session ends, and standard
    // output is no place for the console's failure line.
    return 1;
  }
}
