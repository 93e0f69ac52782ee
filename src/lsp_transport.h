// The transport under a JSON-RPC 2.0 peer: a byte stream cut into message
// bodies (the framing), and the loop that hands each body to the session and
// writes its answers back. The language server frames messages with
// Content-Length headers (LeitorMensagens); a peer that sends one message per
// line needs only another Enquadramento, the loop stays the same. The loop
// reads and writes through two functions, so it runs as well over memory as
// over the process's standard input and output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The largest message body taken in. A header that announces more is
// refused as it is read: a length counted on could make the reader skip,
// or wait for, far more than any client sends.
inline constexpr size_t kLimiteMensagemLsp = size_t{64} << 20;

// Drops the `*pos` bytes of `*buf` already taken, when that pays: all of them
// once everything is read (giving back a large buffer's room), or the front
// half once it is over 64 KiB. Both readers keep their input this way.
void CompactarEntrada(std::string* buf, size_t* pos);

// Cuts a byte stream into message bodies, and frames bodies for sending.
// Never fails: bytes it cannot frame become events that say so, and it finds
// the next message.
class Enquadramento {
 public:
  struct Evento {
    enum Tipo {
      Mensagem,           // `corpo` holds a whole body
      CabecalhoInvalido,  // bytes it could not frame; skipped up to where
                          // the next message can start
      Grande,             // a header announcing `tamanho` bytes, over the
                          // limit; skipped as CabecalhoInvalido is
      SemMemoria,         // a body of `tamanho` bytes there was no memory
                          // to hold; its bytes are skipped as they come
    } tipo = Mensagem;
    std::string corpo;
    uint64_t tamanho = 0;
  };

  virtual ~Enquadramento() = default;
  // Appends bytes read from the stream. Throws std::bad_alloc only when
  // even a small buffer cannot be had.
  virtual void Alimentar(std::string_view bytes) = 0;
  // Takes the next event the bytes so far complete; false when none is.
  virtual bool Proximo(Evento* ev) = 0;
  // Replaces `*antes` and `*depois` with what goes before and after a body
  // of `tamanho` bytes when it is sent; the body goes between them as it
  // is, so a large one is never copied into its frame.
  virtual void Moldura(size_t tamanho, std::string* antes, std::string* depois) const = 0;
};

// The language server's base protocol: header lines ("Content-Length: n"),
// a blank line, then n bytes of body. An invalid header block, and one whose
// length is over the limit, is skipped up to the next line that starts with
// Content-Length: the bytes after it are never counted out.
class LeitorMensagens final : public Enquadramento {
 public:
  // A reader that refuses bodies over `limite` bytes.
  explicit LeitorMensagens(size_t limite = kLimiteMensagemLsp) : limite_(limite) {}

  // Appends bytes read from the stream.
  void Alimentar(std::string_view bytes) override;
  // Takes the next event the bytes so far complete; false when none is.
  bool Proximo(Evento* ev) override;
  // The Content-Length header and the blank line; nothing after.
  void Moldura(size_t tamanho, std::string* antes, std::string* depois) const override;

 private:
  enum class Estado { Cabecalho, Ressincronizar, Corpo, Descartar };
  // The next whole line of the buffer without its break; false when the
  // buffer holds none yet.
  bool linha(std::string_view* l);
  // Reports a header block it cannot read (`tipo`, with `tamanho` when it
  // is too large) and looks for the next one.
  bool invalido(Evento* ev, Evento::Tipo tipo = Evento::CabecalhoInvalido, uint64_t tamanho = 0);

  size_t limite_;
  std::string buf_;
  size_t pos_ = 0;  // bytes of buf_ already consumed
  Estado estado_ = Estado::Cabecalho;
  bool temCabecalho_ = false;   // a header line of this block was read
  bool temTamanho_ = false;     // ... and it had a Content-Length
  uint64_t tamanho_ = 0;        // the body length, or what is left to skip
  bool meioDeLinha_ = false;    // the bytes being skipped continue a line
  uint64_t semMemoria_ = 0;     // a body just given up for memory, to report
};

// The session the loop serves: what to answer to each message body.
class TratadorMensagens {
 public:
  virtual ~TratadorMensagens() = default;
  // Handles one message body, which it may free as soon as it is read;
  // returns the bodies of the messages to send in answer, in order, maybe
  // none.
  virtual std::vector<std::string> Tratar(std::string corpo) = 0;
  // The body to send for a framing event other than a message.
  virtual std::string ErroDeQuadro(const Enquadramento::Evento& ev) const = 0;
  // True once the session is over; the loop then returns CodigoDeSaida().
  virtual bool Terminou() const = 0;
  // The exit code if the session ended now.
  virtual int CodigoDeSaida() const = 0;
};

// Reads up to `n` bytes into `buf`; returns how many, 0 at the end of the
// input, a negative number on a read error.
using LerBytes = std::function<int64_t(char* buf, size_t n)>;
// Writes all of `bytes`; false when the output is gone.
using EscreverBytes = std::function<bool(std::string_view bytes)>;

// Feeds what `ler` gives to `quadros` and every message to `sessao`, writing
// its answers framed by `quadros`, until the session is over (its exit code),
// the input ends or fails (the session's exit code) or a write fails (1).
int RodarTransporte(Enquadramento& quadros, TratadorMensagens& sessao, const LerBytes& ler,
                    const EscreverBytes& escrever);
