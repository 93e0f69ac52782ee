#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>
#include <utility>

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
  return medir(soRegular, err);
}

bool LeitorArquivo::AbrirEntradaPadrao(std::string* err) {
  // A copy, so that closing the reader leaves descriptor 0 to the process.
  fd_ = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  return medir(/*soRegular=*/false, err);
}

bool LeitorArquivo::medir(bool soRegular, std::string* err) {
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
  if (tamanho_ > limite_ || lidos_ > limite_) {
    *err = std::strerror(EFBIG);
    return false;
  }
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
  const ssize_t r = LerDescritor(fd_, buf_.get() + usado, cap_ - usado);
  if (r < 0) {
    *err = std::strerror(errno);
    return false;
  }
  *n = static_cast<size_t>(r);
  lidos_ += *n;
  if (lidos_ > limite_) {
    *err = std::strerror(EFBIG);
    return false;
  }
  return true;
}

bool LeitorArquivo::LerTudo(std::string* conteudo, std::string* err) {
  conteudo->clear();
  conteudo->reserve(tamanho_);
  return LerLinhas([conteudo](std::string_view p, bool) { conteudo->append(p); }, err);
}

bool LerArquivoInteiro(const std::string& caminho, std::string* conteudo, std::string* err,
                       size_t limite) {
  LeitorArquivo leitor;
  leitor.Limitar(limite);
  return leitor.Abrir(caminho, /*soRegular=*/true, err) && leitor.LerTudo(conteudo, err);
}

ssize_t LerDescritor(int fd, char* buf, size_t n) {
  for (;;) {
    const ssize_t r = ::read(fd, buf, n);
    if (r >= 0 || errno != EINTR) return r;
  }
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

std::string_view UltimoElemento(std::string_view caminho) {
  size_t barra = caminho.rfind('/');
  return barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
}

std::string_view NomeBase(std::string_view caminho) {
  while (caminho.size() > 1 && caminho.back() == '/') caminho.remove_suffix(1);
  if (caminho.empty()) return ".";
  if (caminho == "/") return caminho;
  return UltimoElemento(caminho);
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
    if (mkdir(parte.c_str(), 0755) == 0) continue;
    int e = errno;
    if (e == EEXIST && stat(parte.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    *err = ErroDeSistema("mkdir", parte, e == EEXIST ? ENOTDIR : e);
    return false;
  }
  return true;
}

namespace {

// A descriptor closed when it goes out of scope.
struct Descritor {
  int fd = -1;
  explicit Descritor(int f) : fd(f) {}
  ~Descritor() {
    if (fd >= 0) close(fd);
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  Descritor& operator=(Descritor&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
};

// The directory `nome` inside `pai`, made when missing; a symbolic link in
// its place is refused (ELOOP), so nothing is written outside the tree.
int abrirSubdiretorio(int pai, const std::string& nome) {
  if (mkdirat(pai, nome.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  int fd = openat(pai, nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOTDIR) {
    // A link to a directory also fails with ENOTDIR under O_NOFOLLOW on some
    // systems; tell the two apart for the message.
    struct stat st;
    if (fstatat(pai, nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      errno = ELOOP;
  }
  return fd;
}

// A name for a temporary file that no other run of this program picks.
std::string nomeTemporario() {
  static unsigned contador = 0;
  return ".zararudad-tmp-" + std::to_string(getpid()) + "-" + std::to_string(contador++);
}

// The temporary file being written, for the signal handler: its directory and
// name. Marked active before the file exists and cleared once it is renamed
// or removed, so an interrupt at any point leaves nothing behind.
volatile sig_atomic_t gTempAtivo = 0;
int gTempDir = -1;
char gTempNome[64];

void aoInterromper(int sinal) {
  if (gTempAtivo) unlinkat(gTempDir, gTempNome, 0);
  // The handler was reset on entry (SA_RESETHAND): once it returns, the
  // signal ends the process as it would have without us.
  raise(sinal);
}

void marcarTemporario(int dir, const std::string& nome) {
  gTempAtivo = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gTempDir = dir;
  const size_t n = std::min(nome.size(), sizeof gTempNome - 1);
  std::memcpy(gTempNome, nome.data(), n);
  gTempNome[n] = '\0';
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gTempAtivo = 1;
}

void esquecerTemporario() {
  gTempAtivo = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace

bool GravarArquivo(const std::string& pasta, std::string_view relativo, std::string_view prefixo,
                   std::string_view conteudo, std::string* err, EtapaGravacao* etapa,
                   std::string* dirFalho) {
  auto falhar = [&](EtapaGravacao e, std::string_view op, const std::string& onde, int codigo) {
    *err = ErroDeSistema(op, onde, codigo);
    if (etapa) *etapa = e;
    return false;
  };
  Descritor dir(open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return falhar(EtapaGravacao::Diretorio, "open", pasta, errno);

  std::string caminho = pasta;  // for messages: the directory reached so far
  size_t ini = 0;
  for (size_t barra; (barra = relativo.find('/', ini)) != std::string_view::npos; ini = barra + 1) {
    const std::string parte(relativo.substr(ini, barra - ini));
    if (!caminho.empty() && caminho.back() != '/') caminho += '/';
    caminho += parte;
    Descritor sub(abrirSubdiretorio(dir.fd, parte));
    if (sub.fd < 0) {
      const int e = errno;
      if (dirFalho) *dirFalho = caminho;
      return falhar(EtapaGravacao::Diretorio, "mkdir", caminho, e == EEXIST ? ENOTDIR : e);
    }
    dir = std::move(sub);
  }
  const std::string nome(relativo.substr(ini));
  if (!caminho.empty() && caminho.back() != '/') caminho += '/';
  caminho += nome;

  // The file being replaced keeps the protection its owner gave it: one they
  // may not write is refused, as writing it in place would be, and the new
  // file takes its permissions (and, for root, its owner and group).
  struct stat antigo;
  const bool substitui = fstatat(dir.fd, nome.c_str(), &antigo, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(antigo.st_mode);
  if (substitui && faccessat(dir.fd, nome.c_str(), W_OK, AT_EACCESS) != 0)
    return falhar(EtapaGravacao::Arquivo, "open", caminho, errno);
  // Created no more open than the file it replaces, so a private file's
  // text is never readable by others, even for a moment.
  const mode_t modo = substitui ? (antigo.st_mode & 0777) : 0644;

  std::string temp;
  int fd = -1;
  for (int tentativa = 0; fd < 0 && tentativa < 100; ++tentativa) {
    temp = nomeTemporario();
    marcarTemporario(dir.fd, temp);
    fd = openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
    if (fd < 0) esquecerTemporario();
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return falhar(EtapaGravacao::Arquivo, "open", caminho, errno);
  bool ok = true;
  int e = 0;
  if (substitui) {
    if (geteuid() == 0 && fchown(fd, antigo.st_uid, antigo.st_gid) != 0) ok = false;
    // After fchown, which clears the set-id bits.
    if (ok && fchmod(fd, antigo.st_mode & 07777) != 0) ok = false;
    if (!ok) e = errno;
  }
  if (ok) {
    ok = EscreverTudo(fd, prefixo) && EscreverTudo(fd, conteudo);
    e = errno;
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (ok && renameat(dir.fd, temp.c_str(), dir.fd, nome.c_str()) == 0) {
    esquecerTemporario();
    return true;
  }
  if (ok) e = errno;
  unlinkat(dir.fd, temp.c_str(), 0);
  esquecerTemporario();
  return falhar(EtapaGravacao::Arquivo, ok ? "rename" : "write", caminho, e);
}

void InstalarLimpezaDeTemporarios() {
  for (int sinal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction atual;
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (sigaction(sinal, nullptr, &atual) != 0 || atual.sa_handler == SIG_IGN) continue;
    struct sigaction sa = {};
    sa.sa_handler = aoInterromper;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sinal, &sa, nullptr);
  }
}

bool UsaCRLF(std::string_view texto) {
  const size_t nl = texto.find('\n');
  return nl != std::string_view::npos && nl > 0 && texto[nl - 1] == '\r';
}

void AnexarComFinais(std::string* out, std::string_view s, bool crlf) {
  if (!crlf) {
    out->append(s);
    return;
  }
  out->reserve(out->size() + s.size() + s.size() / 16);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) *out += '\r';
    *out += s[i];
  }
}
