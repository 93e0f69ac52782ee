#include "git.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "file_io.h"
#include "i18n.h"
#include "term.h"
#include "utf8.h"

extern char** environ;

namespace {

// A program that hangs is given up on: a local git answers in well under a
// second even for a large blob, so this only ever ends a run that waits on
// something it should not (a lock, a network file system gone away).
constexpr int kSegundosGit = 120;

// Closes what it holds on every way out.
struct Descritores {
  int fd[4] = {-1, -1, -1, -1};
  ~Descritores() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void fechar(int i) {
    if (fd[i] >= 0) close(fd[i]);
    fd[i] = -1;
  }
};

// The environment of the child: this process's, with `extra` replacing any
// variable of the same name.
std::vector<std::string> ambiente(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view v(*e);
    const std::string_view nome = v.substr(0, v.find('='));
    bool substituida = false;
    for (const std::string& x : extra)
      substituida = substituida || std::string_view(x).substr(0, x.find('=')) == nome;
    if (!substituida) env.emplace_back(v);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<char*> ponteiros(const std::vector<std::string>& v) {
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (const std::string& s : v) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

void matar(pid_t pid) {
  kill(pid, SIGKILL);
  int st;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
}

bool ehHex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// git with the options every run takes: no pager, paths never read as
// patterns, nothing replaced, no helper of the work tree's configuration
// started; then `-C dir` and `args`.
SaidaProcesso git(const std::string& dir, std::vector<std::string> args, size_t limite,
                  bool* rodou, std::string* err) {
  std::vector<std::string> argv = {"git",   "--no-pager", "--literal-pathspecs",
                                   "--no-replace-objects", "-c", "core.fsmonitor=false",
                                   "-C",    dir};
  argv.insert(argv.end(), std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
  // Never a prompt for credentials, never a lock taken only to refresh.
  const std::vector<std::string> env = {"GIT_TERMINAL_PROMPT=0", "GIT_OPTIONAL_LOCKS=0"};
  SaidaProcesso s;
  *rodou = ExecutarProcesso(argv, env, limite, kSegundosGit, &s, err);
  return s;
}

}  // namespace

bool ExecutarProcesso(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
                      size_t limite, int segundos, SaidaProcesso* out, std::string* err) {
  out->Iniciado = false;
  if (argv.empty()) {
    *err = std::strerror(EINVAL);
    return false;
  }
  Descritores d;  // [0] [1]: standard output's pipe; [2] [3]: standard error's
  if (pipe2(d.fd, O_CLOEXEC) != 0 || pipe2(d.fd + 2, O_CLOEXEC) != 0) {
    *err = std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&acoes, d.fd[1], 1);
  posix_spawn_file_actions_adddup2(&acoes, d.fd[3], 2);
  // The child starts with the default handlers, whatever this process set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t padrao;
  sigemptyset(&padrao);
  sigaddset(&padrao, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &padrao);
  sigset_t vazio;
  sigemptyset(&vazio);
  posix_spawnattr_setsigmask(&attr, &vazio);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  const std::vector<std::string> env = ambiente(extra);
  std::vector<char*> args = ponteiros(argv), envp = ponteiros(env);
  pid_t pid;
  const int r = posix_spawnp(&pid, argv[0].c_str(), &acoes, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&acoes);
  posix_spawnattr_destroy(&attr);
  if (r != 0) {
    *err = std::strerror(r);
    return false;
  }
  out->Iniciado = true;
  d.fechar(1);
  d.fechar(3);

  const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  out->Saida.clear();
  out->Erro.clear();
  char buf[65536];
  bool abertoOut = true, abertoErr = true;
  while (abertoOut || abertoErr) {
    pollfd p[2];
    nfds_t n = 0;
    if (abertoOut) p[n++] = {d.fd[0], POLLIN, 0};
    if (abertoErr) p[n++] = {d.fd[2], POLLIN, 0};
    const auto resta =
        std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now())
            .count();
    if (resta <= 0) {
      matar(pid);
      *err = Fmt(M->ProcTimeout, segundos);
      return false;
    }
    const int k = poll(p, n, static_cast<int>(std::min<long long>(resta, 1000)));
    if (k < 0 && errno != EINTR) {
      const int e = errno;
      matar(pid);
      *err = std::strerror(e);
      return false;
    }
    for (nfds_t i = 0; k > 0 && i < n; ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t lidos = LerDescritor(p[i].fd, buf, sizeof buf);
      const bool ehOut = p[i].fd == d.fd[0];
      if (lidos <= 0) {
        (ehOut ? abertoOut : abertoErr) = false;
        continue;
      }
      const size_t m = static_cast<size_t>(lidos);
      if (ehOut) {
        if (out->Saida.size() + m > limite) {
          matar(pid);
          *err = Fmt(M->ProcTooMuchOutput, limite);
          return false;
        }
        out->Saida.append(buf, m);
      } else if (out->Erro.size() < kLimiteErroProcesso) {
        out->Erro.append(buf, std::min(m, kLimiteErroProcesso - out->Erro.size()));
      }
    }
  }
  // Both pipes are closed: the program has ended or closed them; either way
  // it is waited on within the time left.
  int st = 0;
  for (;;) {
    const pid_t w = waitpid(pid, &st, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) {
      *err = std::strerror(errno);
      return false;
    }
    if (std::chrono::steady_clock::now() >= fim) {
      matar(pid);
      *err = Fmt(M->ProcTimeout, segundos);
      return false;
    }
    usleep(1000);
  }
  out->Codigo = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return true;
}

bool LerLsTree(std::string_view saida, std::vector<EntradaArvore>* out) {
  while (!saida.empty()) {
    const size_t nul = saida.find('\0');
    if (nul == std::string_view::npos) return false;
    std::string_view e = saida.substr(0, nul);
    saida.remove_prefix(nul + 1);
    // "<mode> <type> <object>\t<path>": the path may hold any byte but NUL.
    const size_t tab = e.find('\t');
    if (tab == std::string_view::npos) return false;
    std::string_view cab = e.substr(0, tab);
    EntradaArvore a;
    a.Caminho = e.substr(tab + 1);
    const size_t s1 = cab.find(' ');
    if (s1 == std::string_view::npos) return false;
    a.Modo = cab.substr(0, s1);
    const size_t s2 = cab.find(' ', s1 + 1);
    if (s2 == std::string_view::npos) return false;
    a.Tipo = cab.substr(s1 + 1, s2 - s1 - 1);
    a.Objeto = cab.substr(s2 + 1);
    if (a.Modo.empty() || a.Tipo.empty() || !EhNomeDeObjeto(a.Objeto) || a.Caminho.empty())
      return false;
    for (char c : a.Modo)
      if (c < '0' || c > '7') return false;
    out->push_back(a);
  }
  return true;
}

bool EhNomeDeObjeto(std::string_view s) { return (s.size() == 40 || s.size() == 64) && ehHex(s); }

std::string PrimeiraLinhaDoErro(std::string_view erro) {
  std::string_view linha = erro.substr(0, erro.find('\n'));
  linha = Aparar(linha);
  constexpr size_t kMaximo = 200;
  std::string out = UTF8Valido(linha.substr(0, kMaximo));
  if (linha.size() > kMaximo) out += "…";
  return out;
}

bool RevisaoAceitavel(std::string_view rev) {
  if (rev.empty() || rev.front() == '-') return false;
  for (char c : rev)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

namespace {

// `git ls-tree` of `alvo` at `rev`, run from `dir`: with `doTopo` the path is
// read from the top of the repository (as git reads REV:PATH), else from
// `dir`. The entry found is the one named `nome`, or with no `nome` the one
// entry listed.
bool lerNaRevisao(const std::string& dir, const std::string& alvo, const std::string& nome,
                  bool doTopo, const std::string& caminho, const std::string& rev, size_t limite,
                  ArquivoNaRevisao* out, std::string* err, const char* Messages::** chave) {
  *out = ArquivoNaRevisao{};
  if (!RevisaoAceitavel(rev)) {
    *chave = &Messages::ErrSinceBadRev;
    *err = Fmt(M->ErrSinceBadRev, TextoVisivel(rev));
    return false;
  }
  const std::string visivel = TextoVisivel(caminho);
  auto falhaGit = [&](const SaidaProcesso& s) {
    *chave = &Messages::ErrGitFailed;
    *err = Fmt(M->ErrGitFailed, visivel,
               TextoVisivel(s.Erro.empty() ? Fmt(M->ProcExitStatus, s.Codigo)
                                           : PrimeiraLinhaDoErro(s.Erro)));
    return false;
  };

  bool rodou;
  std::string erro;
  // git missing is one thing; a run cut short (too much output, no answer)
  // is git failing on this path.
  auto falhaAoRodar = [&](const SaidaProcesso& x) {
    if (!x.Iniciado) {
      *chave = &Messages::ErrGitRun;
      *err = Fmt(M->ErrGitRun, TextoVisivel(erro));
    } else {
      *chave = &Messages::ErrGitFailed;
      *err = Fmt(M->ErrGitFailed, visivel, TextoVisivel(erro));
    }
    return false;
  };
  // The revision alone, after --end-of-options: a name that git would take
  // for an option is a revision all the same (and refused above besides).
  SaidaProcesso s = git(dir, {"rev-parse", "--verify", "--quiet", "--end-of-options", rev + "^{commit}"},
                        4096, &rodou, &erro);
  if (!rodou) return falhaAoRodar(s);
  // --quiet: an unknown revision exits 1 in silence; anything else speaks.
  if (s.Codigo == 1 && s.Erro.empty()) {
    *chave = &Messages::ErrGitRevNotFound;
    *err = Fmt(M->ErrGitRevNotFound, TextoVisivel(rev), visivel);
    return false;
  }
  if (s.Codigo != 0) return falhaGit(s);
  out->Commit = Aparar(s.Saida);
  const std::string& commit = out->Commit;
  if (!EhNomeDeObjeto(commit)) {
    *chave = &Messages::ErrGitRevNotFound;
    *err = Fmt(M->ErrGitRevNotFound, TextoVisivel(rev), visivel);
    return false;
  }

  // The path after "--", as a literal path.
  std::vector<std::string> args = {"ls-tree", "-z"};
  if (doTopo) args.push_back("--full-tree");
  args.insert(args.end(), {commit, "--", alvo});
  s = git(dir, args, 1 << 20, &rodou, &erro);
  if (!rodou) return falhaAoRodar(s);
  if (s.Codigo != 0) return falhaGit(s);
  std::vector<EntradaArvore> entradas;
  if (!LerLsTree(s.Saida, &entradas)) {
    *chave = &Messages::ErrGitFailed;
    *err = Fmt(M->ErrGitFailed, visivel, Fmt(M->GitBadAnswer, "git ls-tree"));
    return false;
  }
  const EntradaArvore* achada = nullptr;
  for (const EntradaArvore& e : entradas)
    if (nome.empty() ? entradas.size() == 1 : e.Caminho == nome) achada = &e;
  if (!achada) {
    out->Ausente = true;
    return true;
  }
  if (achada->Tipo != "blob" || (achada->Modo != "100644" && achada->Modo != "100755")) {
    *chave = &Messages::ErrGitNotFile;
    *err = Fmt(M->ErrGitNotFile, visivel, TextoVisivel(rev));
    return false;
  }

  // A copy: the entry's views are into the output that the next run replaces.
  const std::string objeto(achada->Objeto);
  s = git(dir, {"cat-file", "blob", objeto}, limite, &rodou, &erro);
  if (!rodou) return falhaAoRodar(s);
  if (s.Codigo != 0) return falhaGit(s);
  out->Conteudo = std::move(s.Saida);
  return true;
}

}  // namespace

bool LerArquivoNaRevisao(const std::string& caminho, const std::string& rev, size_t limite,
                         ArquivoNaRevisao* out, std::string* err, const char* Messages::** chave) {
  const std::string base(UltimoElemento(caminho));
  std::string dir = caminho.substr(0, caminho.size() - base.size());
  if (dir.empty()) dir = ".";
  return lerNaRevisao(dir, base, base, false, caminho, rev, limite, out, err, chave);
}

bool LerCaminhoNaRevisao(const std::string& caminho, const std::string& rev, size_t limite,
                         ArquivoNaRevisao* out, std::string* err, const char* Messages::** chave) {
  // "./x" and "../x" are read from the current directory, as git reads
  // them; any other path from the top of the repository.
  const bool relativo = caminho.starts_with("./") || caminho.starts_with("../");
  // A path ending in "/" lists a directory's entries: it names no file.
  if (caminho.empty() || caminho.back() == '/') {
    *out = ArquivoNaRevisao{};
    *chave = &Messages::ErrGitNotFile;
    *err = Fmt(M->ErrGitNotFile, TextoVisivel(caminho), TextoVisivel(rev));
    return false;
  }
  return lerNaRevisao(".", caminho, "", !relativo, caminho, rev, limite, out, err, chave);
}
