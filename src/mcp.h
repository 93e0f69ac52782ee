// The Model Context Protocol server: JSON-RPC 2.0 messages, one a line,
// through which a coding agent asks for what it needs of the sources (an
// outline, one item, the places that use a name, the findings, a module)
// instead of reading every module. Read-only: it never writes a file. The
// framing is mcp_transport's, the loop lsp_transport's, the answers
// mcp_tools'.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lsp_transport.h"
#include "mcp_fontes.h"

// The protocol versions served, newest first. A client asking for another
// gets the newest.
std::span<const std::string_view> VersoesMcp();

// The most references kovra_references lists.
inline constexpr size_t kLimiteReferenciasMcp = 500;

// The most sources one page of resources/list covers.
inline constexpr size_t kFontesPorPaginaMcp = 100;

// The state of one session over the sources of `fontes`.
class ServidorMcp final : public TratadorMensagens {
 public:
  // A session not yet initialized; `fontes` must outlive it.
  explicit ServidorMcp(AcervoFontes* fontes);
  ~ServidorMcp();
  ServidorMcp(const ServidorMcp&) = delete;
  ServidorMcp& operator=(const ServidorMcp&) = delete;

  // Handles one message, read within the language server's bounds (depth,
  // values); returns the response to a request, or nothing for a
  // notification or a client's response.
  std::vector<std::string> Tratar(std::string corpo) override;
  // The error response (id null) for a line over the size limit, or one
  // there was no memory for.
  std::string ErroDeQuadro(const Enquadramento::Evento& ev) const override;
  // Never: a session lasts until its input ends.
  bool Terminou() const override { return false; }
  // 0: the end of the input is how a client ends a session.
  int CodigoDeSaida() const override { return 0; }

  struct Impl;  // defined where the methods are

 private:
  std::unique_ptr<Impl> impl_;
};

// Serves one session, one message a line, until the input ends (0), a read
// fails (0) or a write fails (1).
int RodarMcp(AcervoFontes& fontes, const LerBytes& ler, const EscreverBytes& escrever);

// RodarMcp over `entrada`, handed over `pedaco` bytes at a time (at least
// 1); every byte written is appended to `*saida`.
int RodarMcpEmMemoria(AcervoFontes& fontes, std::string_view entrada, std::string* saida,
                      size_t pedaco = 65536);
