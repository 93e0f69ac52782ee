// The MCP server command: standard output carries protocol messages only,
// so every word for a person goes to standard error.
#include <unistd.h>

#include <exception>

#include "commands.h"
#include "file_io.h"
#include "mcp.h"
#include "term.h"

int cmdMcp(const Options& op) {
  AcervoFontes fontes(op.arquivo.empty() ? std::string(".") : op.arquivo);
  std::string err;
  if (!fontes.Abrir(&err)) {
    EscreverErro("\u274C " + err + "\n");
    return 1;
  }
  bool cortado = false;
  fontes.Nomes(&cortado);
  if (cortado)
    EscreverErro(Fmt(M->McpLogCut, TextoVisivel(fontes.Raiz()), kProfundidadeMcp, kEntradasMcp,
                     kFontesMcp) +
                 "\n");
  auto ler = [](char* buf, size_t n) -> int64_t { return LerDescritor(STDIN_FILENO, buf, n); };
  auto escrever = [](std::string_view s) { return EscreverTudo(STDOUT_FILENO, s); };
  try {
    return RodarMcp(fontes, ler, escrever);
  } catch (const std::exception&) {
    // Out of memory outside any one message: the session ends.
    EscreverErro(std::string(M->ErrOutOfMemory) + "\n");
    return 1;
  }
}
