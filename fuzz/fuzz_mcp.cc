// Feeds arbitrary bytes to the MCP server's message loop over one source,
// and traps when a line it writes is not one JSON-RPC 2.0 object, or when
// cutting the input into other reads changes a single byte of what it
// writes or its exit code. Bytes before a first line "----" are the source
// itself, so the tools meet odd models too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mcp.h"

namespace {

// Every line of `saida` is a JSON object that names JSON-RPC 2.0, and the
// last one ends with a line feed.
bool linhasValidas(std::string_view saida) {
  while (!saida.empty()) {
    const size_t lf = saida.find('\n');
    if (lf == std::string_view::npos) return false;
    const nlohmann::json j = nlohmann::json::parse(saida.substr(0, lf), nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("jsonrpc", "") != "2.0") return false;
    saida.remove_prefix(lf + 1);
  }
  return true;
}

const std::string& pasta() {
  static const std::string p = [] {
    char modelo[] = "/tmp/fuzz_mcp.XXXXXX";
    if (!mkdtemp(modelo)) __builtin_trap();
    return std::string(modelo);
  }();
  return p;
}

void gravar(std::string_view fonte) {
  FILE* f = std::fopen((pasta() + "/f.kovra").c_str(), "wb");
  if (!f || std::fwrite(fonte.data(), 1, fonte.size(), f) != fonte.size()) __builtin_trap();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view entrada(reinterpret_cast<const char*>(data), size);
  std::string_view fonte = "1. Projeto\n   nome: X\n2. Banco de Dados\n2.1. Tabela T\n   id: int\n";
  if (const size_t sep = entrada.find("----\n"); sep != std::string_view::npos) {
    fonte = entrada.substr(0, sep);
    entrada.remove_prefix(sep + 5);
  }
  gravar(fonte);
  std::string inteira, pedacos;
  AcervoFontes a(pasta()), b(pasta());
  std::string err;
  if (!a.Abrir(&err) || !b.Abrir(&err)) __builtin_trap();
  const int ca = RodarMcpEmMemoria(a, entrada, &inteira);
  // The last byte chooses the size of the reads, 1 to 16 bytes.
  const size_t pedaco = size > 0 ? data[size - 1] % 16 + 1 : 1;
  const int cb = RodarMcpEmMemoria(b, entrada, &pedacos, pedaco);
  if (ca != cb || inteira != pedacos || !linhasValidas(inteira)) std::abort();
  return 0;
}
