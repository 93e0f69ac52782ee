// The MCP server command: standard output carries protocol messages only,
// so every word for a person goes to standard error. With --install it
// serves nothing and prints to standard output as the other commands do.
#include <unistd.h>

#include <exception>

#include "commands.h"
#include "file_io.h"
#include "mcp.h"
#include "mcp_install.h"
#include "term.h"

namespace {

// mcp --install: the agents' configuration files in the current directory,
// the project's root, made to start the server on `raiz`; the server is not
// started. Every file is merged before any is written, as compile --mcp
// does, so one that does not parse leaves them all as they were.
int instalar(const std::string& lista, const std::string& raiz) {
  std::vector<const AlvoMcp*> alvos;
  std::string err;
  if (!LerAlvosMcp(lista, &alvos, &err)) {
    ImprimirFalha("--install: " + err);
    return 1;
  }
  AcervoFontes fontes(raiz);
  if (!fontes.Abrir(&err)) {
    ImprimirFalha(err);
    return 1;
  }
  std::vector<RegistroMcp> registros;
  if (!PrepararRegistroMcp(".", raiz, alvos, &registros, &err) ||
      !GravarRegistroMcp(".", registros, &err)) {
    ImprimirFalha(TextoVisivel(err));
    return 1;
  }
  Escrever(ResumoRegistroMcp(registros));
  return SaidaCompleta() ? 0 : 1;
}

}  // namespace

int cmdMcp(const Options& op) {
  const std::string raiz = op.arquivo.empty() ? std::string(".") : op.arquivo;
  if (op.instalar) return instalar(*op.instalar, raiz);
  AcervoFontes fontes(raiz);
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
