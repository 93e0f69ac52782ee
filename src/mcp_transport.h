// The framing of the Model Context Protocol's stdio transport: one JSON-RPC
// message a line, under the same message loop as the language server
// (lsp_transport.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lsp_transport.h"

// The longest line taken in: a longer one is skipped unread, and answered
// with an error once its end arrives.
inline constexpr size_t kLimiteMensagemMcp = size_t{16} << 20;

// Lines ending in LF (a CR before it is dropped); blank lines are skipped.
// A line over the limit is never held whole: its bytes are counted and
// dropped, so an endless line costs no more than the limit. So is a line
// there is no memory for, reported as SemMemoria.
class LeitorLinhas final : public Enquadramento {
 public:
  explicit LeitorLinhas(size_t limite = kLimiteMensagemMcp) : limite_(limite) {}

  // Appends bytes read from the stream.
  void Alimentar(std::string_view bytes) override;
  // Takes the next line, or the report of a line over the limit once it has
  // ended; false when the bytes so far complete neither.
  bool Proximo(Evento* ev) override;
  // Nothing before a body, a line feed after it. A body holds none: a
  // serialised JSON value escapes every line break.
  void Moldura(size_t tamanho, std::string* antes, std::string* depois) const override;

 private:
  // Gives up the line being read and counts the rest of it out.
  void descartar();

  size_t limite_;
  std::string buf_;
  size_t pos_ = 0;          // where the line being read starts
  size_t varrido_ = 0;      // bytes from pos_ known to hold no line feed
  bool descartando_ = false;  // inside a line given up: over the limit, or
                              // with no memory to hold it
  bool semMemoria_ = false;   // ... for want of memory
  bool grandeLido_ = false;   // ... which has ended: its report is due
  uint64_t descartados_ = 0;  // that line's length so far
};
