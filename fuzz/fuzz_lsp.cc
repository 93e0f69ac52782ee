// Feeds arbitrary bytes to the language server's message loop, as read from
// standard input, and traps when a message it writes is not one framed
// JSON-RPC 2.0 object, or when cutting the input into other reads changes
// a single byte of what it writes or its exit code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp.h"

namespace {

// Every message of `saida` is "Content-Length: N\r\n\r\n" and N bytes of a
// JSON object that names JSON-RPC 2.0.
bool bemEnquadrado(std::string_view saida) {
  constexpr std::string_view kCabecalho = "Content-Length: ";
  while (!saida.empty()) {
    if (!saida.starts_with(kCabecalho)) return false;
    saida.remove_prefix(kCabecalho.size());
    size_t n = 0, i = 0;
    while (i < saida.size() && saida[i] >= '0' && saida[i] <= '9') n = n * 10 + (saida[i++] - '0');
    if (i == 0 || !saida.substr(i).starts_with("\r\n\r\n")) return false;
    saida.remove_prefix(i + 4);
    if (saida.size() < n) return false;
    const nlohmann::json j = nlohmann::json::parse(saida.substr(0, n), nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("jsonrpc", "") != "2.0") return false;
    saida.remove_prefix(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view entrada(reinterpret_cast<const char*>(data), size);
  std::string inteira, pedacos;
  const int a = RodarLspEmMemoria(entrada, &inteira);
  // The last byte chooses the size of the reads, 1 to 16 bytes.
  const size_t pedaco = size > 0 ? data[size - 1] % 16 + 1 : 1;
  const int b = RodarLspEmMemoria(entrada, &pedacos, pedaco);
  if (a != b || inteira != pedacos || !bemEnquadrado(inteira)) std::abort();
  return 0;
}
