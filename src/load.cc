#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "commands.h"
#include "i18n.h"
#include "memoria.h"
#include "parser.h"
#include "term.h"
#include "utf8.h"

namespace {

// Reads the file in blocks and parses the whole lines of each block as it
// arrives, so the source is never held in memory at once (a line longer than
// a block grows the buffer). On failure returns false with the system's
// message.
bool LerEParsear(const std::string& caminho, Parser* p, std::string* erro) {
  int fd;
  do {
    fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *erro = std::strerror(errno);
    return false;
  }
  constexpr size_t kBloco = 256 * 1024;
  std::string buf(kBloco, '\0');
  size_t usado = 0;  // bytes of buf read and not parsed yet: no line break
  for (;;) {
    if (usado == buf.size()) buf.resize(buf.size() * 2);
    ssize_t n = read(fd, buf.data() + usado, buf.size() - usado);
    if (n < 0) {
      if (errno == EINTR) continue;
      *erro = std::strerror(errno);  // a directory opens but fails here
      close(fd);
      return false;
    }
    if (n == 0) break;
    // Only the new bytes can hold the last line break.
    std::string_view novos(buf.data() + usado, static_cast<size_t>(n));
    size_t lf = novos.rfind('\n');
    usado += static_cast<size_t>(n);
    if (lf == std::string_view::npos) continue;
    size_t completo = static_cast<size_t>(novos.data() - buf.data()) + lf + 1;
    p->Alimentar(std::string_view(buf.data(), completo), false);
    std::memmove(buf.data(), buf.data() + completo, usado - completo);
    usado -= completo;
  }
  close(fd);
  p->Alimentar(std::string_view(buf.data(), usado), true);
  return true;
}

}  // namespace

std::string extensaoDe(const std::string& caminho) {
  for (size_t i = caminho.size(); i > 0; --i) {
    char c = caminho[i - 1];
    if (c == '/' || c == '\\') return std::string();
    if (c == '.') return caminho.substr(i - 1);
  }
  return std::string();
}

Carregado carregarEParsear(const std::string& caminhoKovra) {
  Carregado out;

  // Only "does not exist" is decided here; any other trouble shows in the read.
  struct stat st;
  const bool temStat = stat(caminhoKovra.c_str(), &st) == 0;
  if (!temStat && errno == ENOENT) {
    out.err = Fmt(M->ErrFileNotFound, caminhoKovra);
    return out;
  }

  if (Minusculas(extensaoDe(caminhoKovra)) != ".kovra")
    Escrever(camarelo(kIconeAviso) + " " + Fmt(M->WarnExtNotKovra, caminhoKovra) + "\n");

  std::string erro;
  ResultadoParse r;
  {
    HeapParaModelo heap(temStat && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0);
    Parser p(caminhoKovra);
    if (!LerEParsear(caminhoKovra, &p, &erro)) {
      out.err = Fmt(M->ErrReadFile, erro);
      return out;
    }
    r = p.Terminar();
  }
  out.ast = std::move(r.Arquivo);
  out.problemas = std::move(r.Erros);
  return out;
}

void imprimirDiagnosticos(const ResultadoValidacao& r) {
  std::string out;
  for (const Diagnostico& d : r.Diags) {
    std::string rotulo;
    switch (d.Nivel) {
      case NivelErro: rotulo = cvermelho(M->LevelError); break;
      case NivelAviso: rotulo = camarelo(M->LevelWarning); break;
      case NivelInfo: rotulo = cor("34", M->LevelInfo); break;
      default: rotulo = cverde(M->LevelOK); break;
    }
    out += "  ";
    out += rotulo;
    out += ": ";
    out += d.Msg;
    if (d.Pos) {
      out += ' ';
      std::string onde = "[";
      onde += d.Pos->String();
      onde += ']';
      out += ccinza(onde);
    }
    out += '\n';
    if (!d.Detalhe.empty()) {
      out += "   ";
      out += ccinza("→");
      out += ' ';
      out += d.Detalhe;
      out += '\n';
    }
  }
  Escrever(out);
}
