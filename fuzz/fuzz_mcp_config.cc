// Merges the MCP server's entry into arbitrary bytes as each agent's
// configuration file: never a crash or a hang, and a merge that succeeds is
// stable (merging again changes nothing).
#include <cstddef>
#include <cstdint>
#include <string>

#include "mcp_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ComandoMcp cmd{"zararudad", {"mcp", "a b/\"c\".kovra"}};
  const std::string existente(reinterpret_cast<const char*>(data), size);
  for (const AlvoMcp& a : kAlvosMcp) {
    std::string conteudo, denovo, err;
    if (!MesclarConfigMcp(a, &existente, cmd, &conteudo, &err)) {
      if (err.empty()) __builtin_trap();
      continue;
    }
    if (!MesclarConfigMcp(a, &conteudo, cmd, &denovo, &err) || denovo != conteudo) __builtin_trap();
  }
  return 0;
}
