/*
 * Checks MesclarConfigMcp, which merges one MCP server entry into the text of an agent's
 * configuration file, and LerAlvosMcp, which turns a comma-separated list of names into entries of
 * kAlvosMcp. Each merge case gives a target, the file's current text or no file at all, and the
 * exact bytes expected. The result is then merged a second time and must come back unchanged.
 * Refused cases must leave the output string as it was and report an error that starts with the
 * file's path and the line at fault.
 */
#include "mcp_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Finds a target in kAlvosMcp by its exact Nome. A name that is not in the table throws, so a
// mistyped case fails loudly instead of quietly testing nothing.
const AlvoMcp& alvo(std::string_view nome) {
  for (const AlvoMcp& a : kAlvosMcp)
    if (a.Nome == nome) return a;
  throw std::logic_error("no such target");
}

// The command every case registers: the program "zararudad" with the arguments "mcp" and the spec
// path.
const ComandoMcp kCmd{"zararudad", {"mcp", "specs/loja.kovra"}};

// The expected text of that entry as it sits inside a servers table indented by four spaces: its
// inner lines are indented six and eight spaces, and its closing brace four.
const std::string kEntrada =
    "{\n"
    "      \"command\": \"zararudad\",\n"
    "      \"args\": [\n"
    "        \"mcp\",\n"
    "        \"specs/loja.kovra\"\n"
    "      ]\n"
    "    }";

struct Caso {
  const char* descricao;
  const char* alvo;
  // std::nullopt stands for a file that does not exist. An empty string is a file that exists but
  // is empty, and the vscode case shows it is filled exactly like a new file.
  std::optional<std::string> existente;
  std::string esperado;
};

}  // namespace

// Only our entry is added or replaced; other servers, keys and comments stay
// byte for byte, and a second merge changes nothing.
TEST(McpConfig, MergesKeepEverythingElse) {
  // The whole table expected for the codex target, which is written as TOML under a
  // [mcp_servers.zararudad] header rather than as a JSON object.
  const std::string toml = "[mcp_servers.zararudad]\ncommand = \"zararudad\"\n"
                           "args = [\"mcp\", \"specs/loja.kovra\"]\n";
  const Caso casos[] = {
      {"no file", "claude", std::nullopt,
       "{\n  \"mcpServers\": {\n    \"zararudad\": " + kEntrada + "\n  }\n}\n"},
      {"vscode: its table and the stdio type", "vscode", "",
       "{\n  \"servers\": {\n    \"zararudad\": {\n      \"type\": \"stdio\",\n"
       "      \"command\": \"zararudad\",\n      \"args\": [\n        \"mcp\",\n"
       "        \"specs/loja.kovra\"\n      ]\n    }\n  }\n}\n"},
      {"other servers, keys and comments", "cursor",
       "{\n  // mine\n  \"mcpServers\": {\n    \"git\": { \"command\": \"git-mcp\" } /* keep */\n  },\n"
       "  \"theme\": 1\n}\n",
       "{\n  // mine\n  \"mcpServers\": {\n    \"git\": { \"command\": \"git-mcp\" }, /* keep */\n"
       "    \"zararudad\": " + kEntrada + "\n  },\n  \"theme\": 1\n}\n"},
      {"a trailing comma stays a trailing comma", "vscode",
       "{\n  \"servers\": {\n    \"a\": {},\n  },\n}\n",
       "{\n  \"servers\": {\n    \"a\": {},\n    \"zararudad\": {\n      \"type\": \"stdio\",\n"
       "      \"command\": \"zararudad\",\n      \"args\": [\n        \"mcp\",\n"
       "        \"specs/loja.kovra\"\n      ]\n    },\n  },\n}\n"},
      {"no table of servers yet", "gemini", "{\n  \"theme\": \"dark\"\n}\n",
       "{\n  \"theme\": \"dark\",\n  \"mcpServers\": {\n    \"zararudad\": " + kEntrada +
           "\n  }\n}\n"},
      {"an empty table of servers", "claude", "{\"mcpServers\": {}}\n",
       "{\"mcpServers\": {\n  \"zararudad\": {\n    \"command\": \"zararudad\",\n    \"args\": [\n"
       "      \"mcp\",\n      \"specs/loja.kovra\"\n    ]\n  }\n}}\n"},
      {"our old entry is replaced", "claude",
       "{\n  \"mcpServers\": {\n    \"zararudad\": {\"command\": \"/old/zararudad\"},\n"
       "    \"b\": {}\n  }\n}\n",
       "{\n  \"mcpServers\": {\n    \"zararudad\": " + kEntrada + ",\n    \"b\": {}\n  }\n}\n"},
      {"CRLF and a byte-order mark", "claude", "\xEF\xBB\xBF{\r\n}\r\n",
       "\xEF\xBB\xBF{\r\n  \"mcpServers\": {\r\n    \"zararudad\": {\r\n      \"command\": "
       "\"zararudad\",\r\n      \"args\": [\r\n        \"mcp\",\r\n        \"specs/loja.kovra\"\r\n"
       "      ]\r\n    }\r\n  }\r\n}\r\n"},
      {"toml: no file", "codex", std::nullopt, toml},
      {"toml: other tables and comments", "codex",
       "# my codex\nmodel = \"o4\"\n\n[mcp_servers.git]\ncommand = \"git-mcp\" # keep\n",
       "# my codex\nmodel = \"o4\"\n\n[mcp_servers.git]\ncommand = \"git-mcp\" # keep\n\n" + toml},
      {"toml: text beyond ASCII in strings, keys and comments", "codex",
       "# caf\u00e9\nnome = \"Jos\u00e9\"\n\"chave \u00e9\" = '\u00e8'\n\"chave \u00e8\" = 1\n",
       "# caf\u00e9\nnome = \"Jos\u00e9\"\n\"chave \u00e9\" = '\u00e8'\n\"chave \u00e8\" = 1\n\n" + toml},
      {"toml: our table replaced up to the comments of the next", "codex",
       "[mcp_servers.zararudad]\ncommand = \"old\"\nenv = { A = \"1\" }\n\n# the next one\n"
       "[mcp_servers.git]\ncommand = \"g\"\n",
       toml + "\n# the next one\n[mcp_servers.git]\ncommand = \"g\"\n"},
  };
  for (const Caso& c : casos) {
    std::string conteudo, err;
    // A missing file is passed as nullptr; otherwise a pointer to its current text is passed.
    ASSERT_TRUE(MesclarConfigMcp(alvo(c.alvo), c.existente ? &*c.existente : nullptr, kCmd,
                                 &conteudo, &err))
        << c.descricao << ": " << err;
    EXPECT_EQ(conteudo, c.esperado) << c.descricao;
    std::string denovo;
    // Merging the merged text again must give the same bytes, so running the install twice never
    // rewrites a file.
    ASSERT_TRUE(MesclarConfigMcp(alvo(c.alvo), &conteudo, kCmd, &denovo, &err)) << c.descricao;
    EXPECT_EQ(denovo, conteudo) << c.descricao;
  }
}

// A file that does not parse, or whose servers are not a table, is left to
// its owner with the line that is wrong.
TEST(McpConfig, RefusesWhatItCannotMergeSafely) {
  // Each case holds a target, the existing text, and the prefix the error message must start with.
  const struct {
    const char* alvo;
    std::string existente;
    const char* erro;
  } casos[] = {
      {"claude", "{\n  \"a\": 1,,\n}\n", ".mcp.json:2: not valid JSON"},
      {"claude", "{\n  /* never closed\n}\n", ".mcp.json:"},
      {"cursor", "[1, 2]\n", ".cursor/mcp.json:1: the file holds no JSON object"},
      {"gemini", "{\n\n  \"mcpServers\": [1]\n}\n", ".gemini/settings.json:3: 'mcpServers' is not a table"},
      {"claude", std::string(300, '[') + std::string(300, ']'), ".mcp.json:1: not valid JSON"},
      {"codex", "a = \n", ".codex/config.toml:1: "},
      {"codex", "a = 1\n\u00e9 = 1\n", ".codex/config.toml:2: "},
      {"codex", "a = \"\xff\"\n", ".codex/config.toml:1: not UTF-8 text"},
      {"codex", "a = \"\"\"x\\\n  \u00a0\u00e9\"\"\"\n\u3000b = 1\n", ".codex/config.toml:3: "},
      {"codex", "mcp_servers = 3\n", ".codex/config.toml:1: 'mcp_servers' is not a table"},
      {"codex", "[mcp_servers]\nzararudad = { command = \"x\" }\n",
       ".codex/config.toml:2: the 'zararudad' entry is written in a form"},
      {"codex", "mcp_servers = { git = { command = \"g\" } }\n",
       ".codex/config.toml:1: the 'zararudad' entry is written in a form"},
  };
  for (const auto& c : casos) {
    // "intocado" is a sentinel value: a refused merge must not write to the output string at all.
    std::string conteudo = "intocado", err;
    EXPECT_FALSE(MesclarConfigMcp(alvo(c.alvo), &c.existente, kCmd, &conteudo, &err)) << c.existente;
    EXPECT_EQ(conteudo, "intocado");
    // rfind starting at position 0 can only match at the beginning, so this is a prefix check.
    // Some cases give only the path and line number, because the message text that follows is not
    // fixed by this test.
    EXPECT_EQ(err.rfind(c.erro, 0), 0u) << err;
  }
}

TEST(McpConfig, TargetLists) {
  std::vector<const AlvoMcp*> alvos;
  std::string err;
  // Spaces around names are trimmed and letter case is ignored, so "Codex" finds codex. The result
  // does not follow the order the names were written in, since codex came first in the input but
  // comes second here.
  ASSERT_TRUE(LerAlvosMcp(" Codex ,claude", &alvos, &err));
  ASSERT_EQ(alvos.size(), 2u);
  EXPECT_EQ(alvos[0]->Nome, "claude");
  EXPECT_EQ(alvos[1]->Nome, "codex");
  // "all" replaces the vector's previous contents with every target in kAlvosMcp.
  ASSERT_TRUE(LerAlvosMcp("all", &alvos, &err));
  EXPECT_EQ(alvos.size(), std::size(kAlvosMcp));
  // An empty name between two commas makes the whole list fail.
  EXPECT_FALSE(LerAlvosMcp("claude,,cursor", &alvos, &err));
  EXPECT_FALSE(LerAlvosMcp("zed", &alvos, &err));
  // The error names the unknown target and then lists every known target, followed by "all".
  EXPECT_EQ(err, "Unknown MCP target 'zed' (known: claude, cursor, vscode, gemini, codex, or all)");
}
