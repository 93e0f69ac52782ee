// The MCP server's entry in the configuration files of coding agents: which
// file each agent reads, and the managed merge that adds or replaces only our
// entry, keeping every other key, server and comment byte for byte. Pure: the
// caller reads and writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class FormatoConfigMcp { Json, Toml };

// One agent that reads MCP servers from a file in the project.
struct AlvoMcp {
  std::string_view Nome;     // as --install and the messages name it
  std::string_view Arquivo;  // relative to the project directory
  std::string_view Chave;    // the table of servers
  bool ComTipo;              // the entry says "type": "stdio"
  FormatoConfigMcp Formato;
};

inline constexpr AlvoMcp kAlvosMcp[] = {
    {"claude", ".mcp.json", "mcpServers", false, FormatoConfigMcp::Json},
    {"cursor", ".cursor/mcp.json", "mcpServers", false, FormatoConfigMcp::Json},
    {"vscode", ".vscode/mcp.json", "servers", true, FormatoConfigMcp::Json},
    {"gemini", ".gemini/settings.json", "mcpServers", false, FormatoConfigMcp::Json},
    {"codex", ".codex/config.toml", "mcp_servers", false, FormatoConfigMcp::Toml},
};

// The MCP target of the agent that `compile --agents` calls `alvoAgente`
// ("claude", "copilot", ...): the agent reading that entry file reads its MCP
// servers from this target's file. nullptr when it reads none.
const AlvoMcp* AlvoMcpDoAgente(std::string_view alvoAgente);

// The name of our entry in every file.
inline constexpr std::string_view kNomeServidorMcp = "zararudad";

// The largest existing configuration file that is merged.
inline constexpr size_t kLimiteConfigMcp = 4u << 20;

// How the agent starts the server.
struct ComandoMcp {
  std::string Programa;           // "zararudad": what the user would run
  std::vector<std::string> Args;  // "mcp", then the source
};

// "claude, cursor, vscode, gemini, codex", for messages.
std::string NomesAlvosMcp();

// Reads a list of target names separated by commas (letter case and spaces
// around a name do not count), or "all". False with the failure text, in the
// active language, when a name is empty or unknown.
bool LerAlvosMcp(std::string_view lista, std::vector<const AlvoMcp*>* alvos, std::string* err);

// The whole new content of `alvo`'s file when it holds `existente` (nullptr
// or empty: no file yet). Only our entry in the servers table is added or
// replaced; everything else, comments included, stays byte for byte, and new
// text takes the file's line endings and two-space indentation. Merging the
// same command again changes no byte. False, with the reason and its line in
// `*err` (in the active language), when the file does not parse or its servers
// table is not one that can hold an entry: the file must then stay untouched.
bool MesclarConfigMcp(const AlvoMcp& alvo, const std::string* existente, const ComandoMcp& cmd,
                      std::string* conteudo, std::string* err);
