#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "commands.h"
#include "i18n.h"
#include "parser.h"
#include "term.h"
#include "utf8.h"

namespace {

// Reads the whole file; on failure returns false with the system's message.
bool LerTudo(const std::string& caminho, std::string* conteudo, std::string* erro) {
  int fd;
  do {
    fd = open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *erro = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    conteudo->reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      conteudo->append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      *erro = std::strerror(errno);  // a directory opens but fails here
      close(fd);
      conteudo->clear();
      return false;
    }
  }
  close(fd);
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
  if (stat(caminhoKovra.c_str(), &st) != 0 && errno == ENOENT) {
    out.err = Fmt(M->ErrFileNotFound, caminhoKovra);
    return out;
  }

  if (Minusculas(extensaoDe(caminhoKovra)) != ".kovra")
    Escrever(camarelo(kIconeAviso) + " " + Fmt(M->WarnExtNotKovra, caminhoKovra) + "\n");

  std::string conteudo, erro;
  if (!LerTudo(caminhoKovra, &conteudo, &erro)) {
    out.err = Fmt(M->ErrReadFile, erro);
    return out;
  }

  ResultadoParse r = ParsearArquivo(conteudo, caminhoKovra);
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
      out += ccinza("[" + d.Pos->String() + "]");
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
