// The language server: the Language Server Protocol's base protocol
// (Content-Length framing, JSON-RPC 2.0) over a byte stream, and the
// requests it answers on KOVRA documents. The message loop reads and writes
// through two functions, so it runs as well over memory as over the
// process's standard input and output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The largest message body taken in: above it a message is skipped unread.
inline constexpr size_t kLimiteMensagemLsp = size_t{64} << 20;

// Splits a byte stream into messages by their headers. Never fails: bytes it
// cannot frame become events that say so, and it finds the next message.
class LeitorMensagens {
 public:
  struct Evento {
    enum Tipo {
      Mensagem,           // `corpo` holds a whole body
      CabecalhoInvalido,  // a header block it could not read; skipped up to
                          // the next line that starts with Content-Length
      Grande,             // a body of `tamanho` bytes over the limit; skipped
    } tipo = Mensagem;
    std::string corpo;
    uint64_t tamanho = 0;
  };

  // A reader that skips bodies over `limite` bytes.
  explicit LeitorMensagens(size_t limite = kLimiteMensagemLsp) : limite_(limite) {}

  // Appends bytes read from the stream.
  void Alimentar(std::string_view bytes);
  // Takes the next event the bytes so far complete; false when none is.
  bool Proximo(Evento* ev);

 private:
  enum class Estado { Cabecalho, Ressincronizar, Corpo, Descartar };
  // The next whole line of the buffer without its break; false when the
  // buffer holds none yet.
  bool linha(std::string_view* l);
  // Reports a header block it cannot read and looks for the next one.
  bool invalido(Evento* ev);
  void compactar();

  size_t limite_;
  std::string buf_;
  size_t pos_ = 0;  // bytes of buf_ already consumed
  Estado estado_ = Estado::Cabecalho;
  bool temCabecalho_ = false;   // a header line of this block was read
  bool temTamanho_ = false;     // ... and it had a Content-Length
  uint64_t tamanho_ = 0;        // the body length, or what is left to skip
  bool meioDeLinha_ = false;    // the bytes being skipped continue a line
};

// The state of one server: its documents and where it is in its lifecycle.
class ServidorLsp {
 public:
  // A server not yet initialized, with no document open.
  ServidorLsp();
  ~ServidorLsp();
  ServidorLsp(const ServidorLsp&) = delete;
  ServidorLsp& operator=(const ServidorLsp&) = delete;

  // Handles one message body; returns the bodies of the messages to send in
  // answer, in order (a response, published diagnostics), maybe none.
  std::vector<std::string> Tratar(std::string_view corpo);
  // The error response (id null) for a framing event other than a message.
  std::string ErroDeQuadro(const LeitorMensagens::Evento& ev) const;
  // True once the exit notification has arrived.
  bool Terminou() const;
  // The exit code: 0 once shutdown has been answered, else 1.
  int CodigoDeSaida() const;

  struct Impl;  // defined where the methods are

 private:
  std::unique_ptr<Impl> impl_;
};

// Reads up to `n` bytes into `buf`; returns how many, 0 at the end of the
// input, a negative number on a read error.
using LerBytesLsp = std::function<int64_t(char* buf, size_t n)>;
// Writes all of `bytes`; false when the output is gone.
using EscreverBytesLsp = std::function<bool(std::string_view bytes)>;

// Serves until the exit notification, the end of the input, a read error or
// a failed write; returns the exit code (0 only after shutdown).
int RodarLsp(const LerBytesLsp& ler, const EscreverBytesLsp& escrever);

// RodarLsp over `entrada`, handed over `pedaco` bytes at a time (at least
// 1); every byte written is appended to `*saida`.
int RodarLspEmMemoria(std::string_view entrada, std::string* saida, size_t pedaco = 65536);
