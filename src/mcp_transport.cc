#include "mcp_transport.h"

#include <algorithm>

void LeitorLinhas::compactar() {
  if (pos_ == 0) return;
  if (pos_ >= buf_.size()) {
    // A long line leaves its room behind; give it back once it is read.
    if (buf_.capacity() > (size_t{1} << 20)) {
      std::string().swap(buf_);
    } else {
      buf_.clear();
    }
    pos_ = 0;
  } else if (pos_ > (size_t{1} << 16) && pos_ * 2 > buf_.size()) {
    buf_.erase(0, pos_);
    pos_ = 0;
  }
}

void LeitorLinhas::Alimentar(std::string_view bytes) {
  compactar();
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
  buf_.append(bytes);
}

bool LeitorLinhas::Proximo(Evento* ev) {
  if (grandeLido_) {
    grandeLido_ = false;
    ev->tipo = Evento::Grande;
    ev->corpo.clear();
    ev->tamanho = descartados_;
    descartados_ = 0;
    return true;
  }
  if (descartando_) return false;
  for (;;) {
    // Only the bytes not yet searched: a line arriving in many reads is
    // searched once.
    const size_t lf = buf_.find('\n', pos_ + varrido_);
    if (lf == std::string::npos) {
      varrido_ = buf_.size() - pos_;
      if (varrido_ > limite_) {
        // Whatever follows belongs to this line until its line feed.
        descartando_ = true;
        descartados_ = varrido_;
        pos_ = buf_.size();
        varrido_ = 0;
        compactar();
      }
      return false;
    }
    std::string_view linha(buf_.data() + pos_, lf - pos_);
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
    ev->corpo.assign(linha);
    ev->tamanho = linha.size();
    return true;
  }
}

void LeitorLinhas::Enquadrar(std::string_view corpo, std::string* quadro) const {
  quadro->assign(corpo);
  *quadro += '\n';
}
