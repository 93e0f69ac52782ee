// The language server: JSON-RPC 2.0 messages of the Language Server
// Protocol, and the requests it answers on KOVRA documents. The framing and
// the message loop are lsp_transport's.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lsp_transport.h"

// The most diagnostics published for one document; one more then says how
// many were left out. An editor shows no more than a reader can use, and a
// source of junk, a finding a line, costs little more than a clean one.
inline constexpr size_t kMaxDiagnosticosLsp = 1000;

// The state of one server: its documents and where it is in its lifecycle.
class ServidorLsp final : public TratadorMensagens {
 public:
  // A server not yet initialized, with no document open.
  ServidorLsp();
  ~ServidorLsp();
  ServidorLsp(const ServidorLsp&) = delete;
  ServidorLsp& operator=(const ServidorLsp&) = delete;

  // Handles one message body; returns the bodies of the messages to send in
  // answer, in order (a response, published diagnostics), maybe none. A
  // message the server has no memory for gets an error and is dropped.
  std::vector<std::string> Tratar(std::string corpo) override;
  // The error response (id null) for a framing event other than a message.
  std::string ErroDeQuadro(const Enquadramento::Evento& ev) const override;
  // True once the exit notification has arrived.
  bool Terminou() const override;
  // The exit code: 0 once shutdown has been answered, else 1.
  int CodigoDeSaida() const override;

  struct Impl;  // defined where the methods are

 private:
  std::unique_ptr<Impl> impl_;
};

// Serves one session with Content-Length framing until the exit
// notification, the end of the input, a read error or a failed write;
// returns the exit code (0 only after shutdown).
int RodarLsp(const LerBytes& ler, const EscreverBytes& escrever);

// RodarLsp over `entrada`, handed over `pedaco` bytes at a time (at least
// 1); every byte written is appended to `*saida`.
int RodarLspEmMemoria(std::string_view entrada, std::string* saida, size_t pedaco = 65536);
