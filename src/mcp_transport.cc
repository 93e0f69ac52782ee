#include "mcp_transport.h"

#include <algorithm>
#include <new>

namespace {

// From this length on, a line leaves as the buffer it was read into.
constexpr size_t kLinhaGrande = size_t{1} << 20;

}  // namespace

void LeitorLinhas::descartar() {
  descartando_ = true;
  descartados_ = buf_.size() - pos_;
  std::string().swap(buf_);
  pos_ = 0;
  varrido_ = 0;
}

void LeitorLinhas::Alimentar(std::string_view bytes) {
  CompactarEntrada(&buf_, &pos_);
  if (descartando_) {
    const size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) {
      descartados_ += bytes.size();
      return;
    }
    descartados_ += lf;
    descartando_ = false;
    grandeLido_ = true;
    bytes.remove_prefix(lf + 1);
  }
  try {
    buf_.append(bytes);
  } catch (const std::bad_alloc&) {
    // Only a long line makes the buffer large, and the buffer holds nothing
    // but the line being read (Proximo took every whole one): that line is
    // given up and the next one read as usual.
    if (grandeLido_) throw;  // a report is already due; nothing to give up
    semMemoria_ = true;
    descartar();
    Alimentar(bytes);
  }
}

bool LeitorLinhas::Proximo(Evento* ev) {
  if (grandeLido_) {
    grandeLido_ = false;
    ev->tipo = semMemoria_ ? Evento::SemMemoria : Evento::Grande;
    ev->corpo.clear();
    ev->tamanho = descartados_;
    descartados_ = 0;
    semMemoria_ = false;
    return true;
  }
  if (descartando_) return false;
  for (;;) {
    // Only the bytes not yet searched: a line arriving in many reads is
    // searched once.
    const size_t lf = buf_.find('\n', pos_ + varrido_);
    if (lf == std::string::npos) {
      varrido_ = buf_.size() - pos_;
      // Whatever follows belongs to this line until its line feed.
      if (varrido_ > limite_) descartar();
      return false;
    }
    const size_t ini = pos_;
    std::string_view linha(buf_.data() + ini, lf - ini);
    pos_ = lf + 1;
    varrido_ = 0;
    // Measured with its CR, as a line that is skipped in pieces is.
    if (linha.size() > limite_) {
      ev->tipo = Evento::Grande;
      ev->corpo.clear();
      ev->tamanho = linha.size();
      return true;
    }
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    if (std::all_of(linha.begin(), linha.end(),
                    [](char c) { return c == ' ' || c == '\t' || c == '\r'; }))
      continue;
    ev->tipo = Evento::Mensagem;
    ev->tamanho = linha.size();
    if (linha.size() >= kLinhaGrande) {
      // The buffer itself becomes the body, so that a large message is
      // never held twice; what follows it (a read's worth at most) starts
      // the next buffer.
      std::string resto(buf_, pos_);
      buf_.resize(ini + linha.size());
      buf_.erase(0, ini);
      ev->corpo.swap(buf_);
      buf_ = std::move(resto);
      pos_ = 0;
    } else {
      ev->corpo.assign(linha);
    }
    return true;
  }
}

void LeitorLinhas::Moldura(size_t, std::string* antes, std::string* depois) const {
  antes->clear();
  depois->assign(1, '\n');
}
