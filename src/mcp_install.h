// Registering the MCP server in a project: the files of the chosen agents
// read, merged and written, for `compile --mcp` and `mcp --install`.
#pragma once

#include <string>
#include <vector>

#include "mcp_config.h"

// One agent's configuration file, merged and ready to write.
struct RegistroMcp {
  const AlvoMcp* Alvo = nullptr;
  std::string Conteudo;
};

// Reads and merges the file of each of `alvos` under the directory `projeto`
// so that the agent starts `zararudad mcp` on `fonte` (named relative to
// `projeto`). Nothing is written: a file that cannot be merged stops it with
// the failure line in `*err`, before any write.
bool PrepararRegistroMcp(const std::string& projeto, const std::string& fonte,
                         const std::vector<const AlvoMcp*>& alvos,
                         std::vector<RegistroMcp>* registros, std::string* err);

// Writes what PrepararRegistroMcp merged, each file atomically.
bool GravarRegistroMcp(const std::string& projeto, const std::vector<RegistroMcp>& registros,
                       std::string* err);

// One "🔌 MCP server registered" line per file.
std::string ResumoRegistroMcp(const std::vector<RegistroMcp>& registros);
