#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// A quarter of a megabyte a read: large enough that the system calls cost
// nothing beside the parse, small enough to stay in cache while parsed.
constexpr size_t kBloco = 256 * 1024;
// For what has no size to go by (a pipe, a device).
constexpr size_t kBlocoSemTamanho = 64 * 1024;

}  // namespace

LeitorArquivo::~LeitorArquivo() {
  if (fd_ >= 0) close(fd_);
}

bool LeitorArquivo::Abrir(const std::string& caminho, bool soRegular, std::string* err) {
  const int flags = O_RDONLY | O_CLOEXEC | (soRegular ? O_NONBLOCK : 0);
  do {
    fd_ = open(caminho.c_str(), flags);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    *err = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    *err = std::strerror(errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    tamanho_ = static_cast<size_t>(st.st_size);
  } else if (soRegular) {
    *err = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return false;
  }
  return true;
}

bool LeitorArquivo::ler(size_t usado, size_t* n, std::string* err) {
  if (!buf_) {
    // One byte over the size, so the read that finds the end needs no room.
    cap_ = tamanho_ > 0 ? std::min(tamanho_, kBloco) + 1 : kBlocoSemTamanho;
    buf_ = std::make_unique_for_overwrite<char[]>(cap_);
  } else if (usado == cap_) {
    // A line longer than the buffer: keep it whole and read on.
    auto maior = std::make_unique_for_overwrite<char[]>(cap_ * 2);
    std::memcpy(maior.get(), buf_.get(), usado);
    buf_ = std::move(maior);
    cap_ *= 2;
  }
  for (;;) {
    ssize_t r = read(fd_, buf_.get() + usado, cap_ - usado);
    if (r >= 0) {
      *n = static_cast<size_t>(r);
      return true;
    }
    if (errno != EINTR) {
      *err = std::strerror(errno);
      return false;
    }
  }
}

bool LeitorArquivo::LerTudo(std::string* conteudo, std::string* err) {
  conteudo->clear();
  conteudo->reserve(tamanho_);
  return LerLinhas([conteudo](std::string_view p, bool) { conteudo->append(p); }, err);
}

bool LerArquivoInteiro(const std::string& caminho, std::string* conteudo, std::string* err) {
  LeitorArquivo leitor;
  return leitor.Abrir(caminho, /*soRegular=*/true, err) && leitor.LerTudo(conteudo, err);
}

bool EscreverTudo(int fd, std::string_view dados) {
  while (!dados.empty()) {
    ssize_t n = ::write(fd, dados.data(), dados.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;  // no progress: give up rather than spin
      return false;
    }
    dados.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string ErroDeSistema(std::string_view op, std::string_view caminho, int err) {
  std::string s(op);
  s += ' ';
  s += caminho;
  s += ": ";
  s += std::strerror(err);
  return s;
}

bool CriarDiretorios(const std::string& dir, std::string* err) {
  if (dir.empty()) {
    *err = ErroDeSistema("mkdir", dir, ENOENT);
    return false;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    *err = ErroDeSistema("mkdir", dir, ENOTDIR);
    return false;
  }
  // Every prefix that ends just before a separator, then the whole path.
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    if (dir[i - 1] == '/') continue;
    std::string parte = dir.substr(0, i);
    if (mkdir(parte.c_str(), 0755) == 0) {
      chmod(parte.c_str(), 0755);
      continue;
    }
    int e = errno;
    if (e == EEXIST && stat(parte.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    *err = ErroDeSistema("mkdir", parte, e == EEXIST ? ENOTDIR : e);
    return false;
  }
  return true;
}

bool GravarArquivo(const std::string& caminho, std::string_view prefixo,
                   std::string_view conteudo, std::string* err) {
  int fd = open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *err = ErroDeSistema("open", caminho, errno);
    return false;
  }
  std::string erro;
  if (fchmod(fd, 0644) != 0)
    erro = ErroDeSistema("chmod", caminho, errno);
  else if (!EscreverTudo(fd, prefixo) || !EscreverTudo(fd, conteudo))
    erro = ErroDeSistema("write", caminho, errno);
  if (close(fd) != 0 && erro.empty()) erro = ErroDeSistema("close", caminho, errno);
  if (erro.empty()) return true;
  *err = std::move(erro);
  return false;
}
