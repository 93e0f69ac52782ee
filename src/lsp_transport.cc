#include "lsp_transport.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "utf8.h"

// ---------------------------------------------------------------------------
// Content-Length framing.

namespace {

// A header line longer than this is no header: the bytes are skipped.
constexpr size_t kMaxLinhaCabecalho = 8192;
constexpr std::string_view kContentLength = "content-length";
// A body this large leaves the buffer whole rather than being copied out.
constexpr size_t kCorpoGrande = size_t{1} << 20;

// Decimal digits only, and a value that fits in 64 bits.
bool lerTamanho(std::string_view v, uint64_t* n) {
  if (v.empty()) return false;
  uint64_t r = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return false;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (r > (std::numeric_limits<uint64_t>::max() - d) / 10) return false;
    r = r * 10 + d;
  }
  *n = r;
  return true;
}

}  // namespace

void CompactarEntrada(std::string* buf, size_t* pos) {
  if (*pos == 0) return;
  if (*pos >= buf->size()) {
    // A large message leaves its room behind; give it back once it is read.
    if (buf->capacity() > (size_t{1} << 20)) {
      std::string().swap(*buf);
    } else {
      buf->clear();
    }
    *pos = 0;
  } else if (*pos > (size_t{1} << 16) && *pos * 2 > buf->size()) {
    buf->erase(0, *pos);
    *pos = 0;
  }
}

void LeitorMensagens::Alimentar(std::string_view bytes) {
  CompactarEntrada(&buf_, &pos_);
  if (estado_ == Estado::Descartar) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes.size(), tamanho_));
    tamanho_ -= n;
    bytes.remove_prefix(n);
    if (tamanho_ > 0) return;
    estado_ = Estado::Cabecalho;
  }
  try {
    buf_.append(bytes);
  } catch (const std::bad_alloc&) {
    // Only a body makes the buffer large. It is given up, and as its length
    // is within the limit, its bytes can be counted out; the session is
    // told, and the next message is read as usual.
    if (estado_ != Estado::Corpo || buf_.size() - pos_ >= tamanho_) throw;
    const uint64_t falta = tamanho_ - (buf_.size() - pos_);
    semMemoria_ = tamanho_;
    std::string().swap(buf_);
    pos_ = 0;
    if (falta > bytes.size()) {
      tamanho_ = falta - bytes.size();
      estado_ = Estado::Descartar;
      return;
    }
    estado_ = Estado::Cabecalho;
    buf_.append(bytes.substr(static_cast<size_t>(falta)));
  }
}

bool LeitorMensagens::linha(std::string_view* l) {
  const size_t nl = buf_.find('\n', pos_);
  if (nl == std::string::npos) return false;
  std::string_view s(buf_.data() + pos_, nl - pos_);
  if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  *l = s;
  pos_ = nl + 1;
  return true;
}

bool LeitorMensagens::Proximo(Evento* ev) {
  if (semMemoria_ > 0) {
    ev->tipo = Evento::SemMemoria;
    ev->corpo.clear();
    ev->tamanho = semMemoria_;
    semMemoria_ = 0;
    return true;
  }
  for (;;) {
    const size_t disponivel = buf_.size() - pos_;
    switch (estado_) {
      case Estado::Corpo: {
        if (disponivel < tamanho_) return false;
        const size_t n = static_cast<size_t>(tamanho_);
        ev->tipo = Evento::Mensagem;
        ev->tamanho = tamanho_;
        if (n >= kCorpoGrande) {
          // The buffer itself becomes the body, so that a large message is
          // never held twice; what follows it (a read's worth at most)
          // starts the next buffer.
          std::string resto(buf_, pos_ + n);
          buf_.resize(pos_ + n);
          buf_.erase(0, pos_);
          ev->corpo.swap(buf_);
          buf_ = std::move(resto);
          pos_ = 0;
        } else {
          ev->corpo.assign(buf_, pos_, n);
          pos_ += n;
        }
        estado_ = Estado::Cabecalho;
        return true;
      }
      case Estado::Descartar:
        return false;  // Alimentar counts the bytes out
      case Estado::Ressincronizar: {
        const size_t nl = buf_.find('\n', pos_);
        if (nl == std::string::npos) {
          // A partial line: once it cannot become a Content-Length line,
          // nothing of it is kept.
          const std::string_view resto(buf_.data() + pos_, disponivel);
          const size_t n = std::min(resto.size(), kContentLength.size());
          const bool podeSer =
              !meioDeLinha_ && ComecaComSemCaixaASCII(resto.substr(0, n), kContentLength.substr(0, n));
          if (!podeSer) {
            pos_ = buf_.size();
            meioDeLinha_ = meioDeLinha_ || !resto.empty();
          }
          return false;
        }
        if (!meioDeLinha_ &&
            ComecaComSemCaixaASCII(std::string_view(buf_.data() + pos_, nl - pos_), kContentLength)) {
          estado_ = Estado::Cabecalho;
          continue;
        }
        pos_ = nl + 1;
        meioDeLinha_ = false;
        continue;
      }
      case Estado::Cabecalho: {
        // A line too long to be a header fails alike whether it arrives
        // whole or in pieces.
        const size_t nl = buf_.find('\n', pos_);
        if ((nl == std::string::npos ? disponivel : nl - pos_) > kMaxLinhaCabecalho) {
          pos_ = nl == std::string::npos ? buf_.size() : nl + 1;
          meioDeLinha_ = nl == std::string::npos;
          return invalido(ev);
        }
        std::string_view l;
        if (!linha(&l)) return false;
        if (l.empty()) {
          if (!temCabecalho_) continue;  // blank lines between messages
          if (!temTamanho_) return invalido(ev);
          // Too large a body is not waited for nor counted out: either
          // could swallow every later message.
          if (tamanho_ > limite_) return invalido(ev, Evento::Grande, tamanho_);
          temCabecalho_ = temTamanho_ = false;
          estado_ = Estado::Corpo;
          continue;
        }
        // "Name: value", the name a run of visible characters.
        const size_t dois = l.find(':');
        const std::string_view nome = l.substr(0, dois);
        if (dois == std::string_view::npos || nome.empty() ||
            !std::all_of(nome.begin(), nome.end(), [](char c) { return c > ' ' && c < 0x7F; }))
          return invalido(ev);
        if (IgualSemCaixaASCII(nome, kContentLength)) {
          if (!lerTamanho(ApararEspacosETabs(l.substr(dois + 1)), &tamanho_)) return invalido(ev);
          temTamanho_ = true;
        }
        temCabecalho_ = true;
        continue;
      }
    }
  }
}

bool LeitorMensagens::invalido(Evento* ev, Evento::Tipo tipo, uint64_t tamanho) {
  ev->tipo = tipo;
  ev->corpo.clear();
  ev->tamanho = tamanho;
  estado_ = Estado::Ressincronizar;
  temCabecalho_ = temTamanho_ = false;
  return true;
}

void LeitorMensagens::Moldura(size_t tamanho, std::string* antes, std::string* depois) const {
  *antes = "Content-Length: ";
  *antes += std::to_string(tamanho);
  *antes += "\r\n\r\n";
  depois->clear();
}

// ---------------------------------------------------------------------------
// The loop.

int RodarTransporte(Enquadramento& quadros, TratadorMensagens& sessao, const LerBytes& ler,
                    const EscreverBytes& escrever) {
  std::string bloco(size_t{1} << 16, '\0');
  std::string antes, depois;
  auto enviar = [&](const std::string& corpo) {
    quadros.Moldura(corpo.size(), &antes, &depois);
    // A small message goes out in one write; a large one is not copied to
    // join its frame.
    if (corpo.size() < bloco.size()) {
      antes += corpo;
      antes += depois;
      return escrever(antes);
    }
    return escrever(antes) && escrever(corpo) && (depois.empty() || escrever(depois));
  };
  Enquadramento::Evento ev;
  for (;;) {
    while (quadros.Proximo(&ev)) {
      if (ev.tipo == Enquadramento::Evento::Mensagem) {
        for (const std::string& m : sessao.Tratar(std::move(ev.corpo)))
          if (!enviar(m)) return 1;
      } else if (!enviar(sessao.ErroDeQuadro(ev))) {
        return 1;
      }
      if (sessao.Terminou()) return sessao.CodigoDeSaida();
    }
    const int64_t n = ler(bloco.data(), bloco.size());
    // The end of the input ends the session as exit would.
    if (n <= 0) return sessao.CodigoDeSaida();
    quadros.Alimentar(std::string_view(bloco.data(), static_cast<size_t>(n)));
  }
}
