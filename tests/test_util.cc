/*
 * Runs programs for the tests and collects their output. RodarPrograma forks, applies the child's
 * working directory, environment and memory limit, and execs it behind a pseudo-terminal or with
 * stdin, stdout and stderr on pipes; LerTudo then drains output until close or timeout and Esperar
 * reaps the child. RodarBinario and RodarComando are thin entry points to it, and the python3
 * helpers use them to read YAML or validate JSON against a schema. CapturarStdout instead
 * redirects descriptor 1 of the test process itself around one call.
 */
#include "test_util.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Polling both descriptors together keeps a child that fills one pipe from stalling while the
// other is waited on. A side is dropped once read returns 0 or an error; the loop ends when both
// are dropped or the deadline passes, keeping what was read.
void LerTudo(int fd, std::string* out, int fdErr, std::string* err,
             int timeoutSegundos) {
  auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSegundos);
  bool abertoOut = fd >= 0, abertoErr = fdErr >= 0;
  char buf[65536];
  while (abertoOut || abertoErr) {
    struct pollfd p[2];
    int n = 0;
    if (abertoOut) p[n++] = {fd, POLLIN, 0};
    if (abertoErr) p[n++] = {fdErr, POLLIN, 0};
    auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
                     fim - std::chrono::steady_clock::now()).count();
    // Remaining time is recomputed each pass, so timeoutSegundos bounds the whole read, not each
    // poll.
    if (resta <= 0) break;
    int r = poll(p, n, static_cast<int>(resta));
    // A poll timeout or error goes back to the deadline check, which ends the loop once time is
    // up.
    if (r <= 0) continue;
    for (int i = 0; i < n; ++i) {
      // POLLHUP or POLLERR still lead to a read, whose 0 or error result closes that side.
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t k = read(p[i].fd, buf, sizeof buf);
      bool ehOut = p[i].fd == fd && abertoOut;
      if (k <= 0) {
        if (ehOut) abertoOut = false; else abertoErr = false;
      } else {
        (ehOut ? out : err)->append(buf, static_cast<size_t>(k));
      }
    }
  }
}

// Runs in the child after fork, so the parent's environment is untouched; a nullopt value removes
// the variable.
void AplicarEnv(const OpcoesExecucao& op) {
  for (const auto& [k, v] : op.env) {
    if (v) setenv(k.c_str(), v->c_str(), 1);
    else unsetenv(k.c_str());
  }
}

// The pointers borrow the strings' buffers, so programa and args must outlive the exec; the
// trailing nullptr ends the list as execvp requires.
std::vector<char*> Argv(const std::string& programa, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(programa.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Checks every 10 ms up to 600 times, about 6 seconds, then kills and reaps the child so none is
// left behind; a signal death gives -1.
int Esperar(pid_t pid) {
  int st = 0;
  for (int i = 0; i < 600; ++i) {
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &st, 0);
  return -1;
}

// In the child, before exec.
void LimitarMemoria(const OpcoesExecucao& op) {
  // Soft and hard limits are equal; if the limit cannot be set the child exits 127 rather than run
  // unlimited.
  if (op.limiteMemoria == 0) return;
  const struct rlimit r{op.limiteMemoria, op.limiteMemoria};
  if (setrlimit(RLIMIT_AS, &r) != 0) _exit(127);
}

}  // namespace

Execucao RodarBinario(const std::vector<std::string>& args, const OpcoesExecucao& op) {
  return RodarPrograma(ZR_BIN, args, op);
}

Execucao RodarPrograma(const std::string& programa, const std::vector<std::string>& args,
                       const OpcoesExecucao& op) {
  Execucao ex;
  std::vector<char*> argv = Argv(programa, args);
  if (op.pty) {
    int master = -1;
    struct termios tio{};
    cfmakeraw(&tio);
    // Raw mode, with echo, canonical input and signal keys turned back on so the child sees an
    // ordinary interactive terminal.
    tio.c_lflag |= ECHO | ICANON | ISIG;
    tio.c_oflag = 0;  // no \n -> \r\n translation, so output compares byte for byte
    pid_t pid = forkpty(&master, nullptr, &tio, nullptr);
    if (pid < 0) return ex;
    if (pid == 0) {
      // Exit code 127 reports a failed chdir, setrlimit or exec alike.
      if (!op.cwd.empty() && chdir(op.cwd.c_str()) != 0) _exit(127);
      AplicarEnv(op);
      LimitarMemoria(op);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    if (!op.entrada.empty()) {
      ssize_t w = write(master, op.entrada.data(), op.entrada.size());
      (void)w;
    }
    // EIO on read marks the child's side closing.
    LerTudo(master, &ex.saida, -1, nullptr, op.timeoutSegundos);
    // Output is read before reaping, since a child blocked on a full buffer would never exit.
    close(master);
    ex.codigo = Esperar(pid);
    return ex;
  }
  int in[2], out[2], err[2];
  // With entradaSocket stdin is one end of a socket pair, otherwise a pipe; both are used the same
  // way below.
  const bool aberto = op.entradaSocket ? socketpair(AF_UNIX, SOCK_STREAM, 0, in) == 0 : pipe(in) == 0;
  if (!aberto || pipe(out) || pipe(err)) return ex;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child keeps only descriptors 0, 1 and 2, so the parent's write end of stdin becomes the
    // only one and closing it gives the child end of input.
    close(in[0]); close(in[1]); close(out[0]); close(out[1]); close(err[0]); close(err[1]);
    if (!op.cwd.empty() && chdir(op.cwd.c_str()) != 0) _exit(127);
    AplicarEnv(op);
    LimitarMemoria(op);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // Without closing the parent's copies of out[1] and err[1], LerTudo would never see end of file.
  close(in[0]); close(out[1]); close(err[1]);
  // Writing input to a child that already exited then fails with an error instead of killing the
  // test process.
  signal(SIGPIPE, SIG_IGN);
  if (!op.entrada.empty()) {
    ssize_t w = write(in[1], op.entrada.data(), op.entrada.size());
    (void)w;
  }
  // Closing the write end signals end of input; a child reading stdin to the end would otherwise
  // wait forever.
  close(in[1]);
  LerTudo(out[0], &ex.saida, err[0], &ex.erro, op.timeoutSegundos);
  close(out[0]); close(err[0]);
  ex.codigo = Esperar(pid);
  return ex;
}

Execucao RodarComando(const std::vector<std::string>& comando, const OpcoesExecucao& op) {
  // at(0) throws std::out_of_range on an empty command rather than reading past the end.
  return RodarPrograma(comando.at(0), {comando.begin() + 1, comando.end()}, op);
}

std::string CapturarStdout(const std::function<void()>& fn) {
  // Flushing before and after puts buffered text on the right side of the redirect; the saved
  // descriptor is restored before the file is read back and removed.
  fflush(stdout);
  char nome[] = "/tmp/zr-stdout-XXXXXX";
  int fd = mkstemp(nome);
  int salvo = dup(1);
  dup2(fd, 1);
  fn();
  fflush(stdout);
  dup2(salvo, 1);
  close(salvo);
  close(fd);
  std::string s = LerArquivo(nome);
  unlink(nome);
  return s;
}

std::string DirTemp() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string modelo = std::string(base && *base ? base : "/tmp") + "/zr-test-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so the template needs a writable NUL-terminated buffer.
  std::vector<char> buf(modelo.begin(), modelo.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  return buf.data();
}

std::string LerArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void EscreverArquivo(const std::string& caminho, const std::string& conteudo) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f << conteudo;
}

std::string CaminhoFonte(const std::string& relativo) {
  return std::string(ZR_SOURCE_DIR) + "/" + relativo;
}

namespace {

// The documents are decoded as strict UTF-8 before parsing: a report that is
// not UTF-8 fails here even when the schema would accept its content.
constexpr const char* kValidadorEsquema = R"(
import json, sys
import jsonschema
with open(sys.argv[1], encoding="utf-8") as f:
    esquema = json.load(f)
classe = jsonschema.validators.validator_for(esquema)
classe.check_schema(esquema)
v = classe(esquema, format_checker=jsonschema.FormatChecker())
falhas = 0
for caminho in sys.argv[2:]:
    with open(caminho, "rb") as f:
        doc = json.loads(f.read().decode("utf-8"))
    for e in v.iter_errors(doc):
        print(caminho, list(e.absolute_path), e.message)
        falhas += 1
sys.exit(1 if falhas else 0)
)";

// The first python3 that has `modulo`: the one on PATH, else Debian's,
// where the packages of install-deps.sh go.
std::string pythonCom(const char* modulo) {
  for (const char* p : {"python3", "/usr/bin/python3"}) {
    // A module counts as present when importing it exits 0.
    if (RodarComando({p, "-c", std::string("import ") + modulo}).codigo == 0) return p;
  }
  return {};
}

}  // namespace

bool TemPythonYAML() { return !pythonCom("yaml").empty(); }

std::vector<std::string> LerYAML(const std::vector<std::string>& caminhos) {
  // Results go out separated by a NUL byte, which no YAML text holds.
  static const char* kLeitor = R"(
import sys, yaml
saida = []
for p in sys.argv[1:]:
    t = open(p, 'rb').read()
    if p.endswith('.mdc') or p.endswith('.md'):
        # Only the front matter is YAML; the Markdown after it is not read.
        if not t.startswith(b'---\n'):
            sys.exit('the front matter does not open ' + p)
        t = t[4:t.index(b'\n---\n', 3) + 1]
    linhas = []
    for k, v in yaml.safe_load(t.decode('utf-8')).items():
        for x in (v if isinstance(v, list) else [v]):
            linhas.append('%s=%s' % (k, str(x).lower() if isinstance(x, bool) else x))
    saida.append(''.join(l + '\n' for l in linhas))
sys.stdout.buffer.write('\0'.join(saida).encode('utf-8'))
)";
  // The script goes inline with -c, followed by every path, so one interpreter run serves all
  // files.
  std::vector<std::string> args = {"-c", kLeitor};
  args.insert(args.end(), caminhos.begin(), caminhos.end());
  Execucao e = RodarPrograma(pythonCom("yaml"), args);
  // A failure in any file fails the whole run, so every result carries the same stderr text.
  if (e.codigo != 0) return std::vector<std::string>(caminhos.size(), "FAILED: " + e.erro);
  std::vector<std::string> out;
  for (size_t i = 0;;) {
    size_t nul = e.saida.find('\0', i);
    // A count of npos takes the rest of the string: output "a", NUL, "b" gives "a" then "b", and
    // the last piece needs no trailing NUL.
    out.push_back(e.saida.substr(i, nul == std::string::npos ? nul : nul - i));
    if (nul == std::string::npos) break;
    i = nul + 1;
  }
  return out;
}

std::string ErrosDeEsquema(const std::string& esquema, const std::vector<std::string>& documentos) {
  // Looked up once and kept in a function-local static, since each lookup starts python.
  static const std::string python = pythonCom("jsonschema");
  if (python.empty()) return "no python3 with jsonschema: run scripts/install-deps.sh";
  // Each document goes to its own file docN.json in a fresh directory, passed after the schema
  // path in the same order.
  std::string dir = DirTemp();
  std::vector<std::string> comando = {python, "-c", kValidadorEsquema, esquema};
  for (size_t i = 0; i < documentos.size(); ++i) {
    comando.push_back(dir + "/doc" + std::to_string(i) + ".json");
    EscreverArquivo(comando.back(), documentos[i]);
  }
  Execucao ex = RodarComando(comando);
  if (ex.codigo == 0) return {};
  // The exit code and both streams are returned, so a failing test shows the validator's messages.
  return "exit " + std::to_string(ex.codigo) + ": " + ex.saida + ex.erro;
}
