#include "auth.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "i18n.h"
#include "secure_memory.h"
#include "term.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// Every test gets its own empty home and no key in the environment; the
// previous values come back afterwards.
class Auth : public ::testing::Test {
 protected:
  void SetUp() override {
    salvar("HOME", &homeAntigo_);
    salvar("ANTHROPIC_API_KEY", &chaveAntiga_);
    home_ = DirTemp();
    setenv("HOME", home_.c_str(), 1);
    unsetenv("ANTHROPIC_API_KEY");
    M = &messagesEN;
  }
  void TearDown() override {
    restaurar("HOME", homeAntigo_);
    restaurar("ANTHROPIC_API_KEY", chaveAntiga_);
    M = &messagesEN;
    std::error_code ec;
    fs::permissions(home_, fs::perms::owner_all, ec);
    fs::remove_all(home_, ec);
  }

  // Writes `conteudo` at `rel` under the home directory, creating parents.
  std::string escrever(const std::string& rel, const std::string& conteudo) {
    std::string p = home_ + "/" + rel;
    fs::create_directories(fs::path(p).parent_path());
    EscreverArquivo(p, conteudo);
    return p;
  }

  std::string home_;

 private:
  static void salvar(const char* nome, std::optional<std::string>* v) {
    const char* s = std::getenv(nome);
    if (s) *v = s;
  }
  static void restaurar(const char* nome, const std::optional<std::string>& v) {
    if (v) setenv(nome, v->c_str(), 1);
    else unsetenv(nome);
  }
  std::optional<std::string> homeAntigo_, chaveAntiga_;
};

TEST(AuthMascarar, ShowsOnlyTheEndsOfLongKeys) {
  struct Case {
    std::string chave, want;
  } casos[] = {
      {"", "***"},
      {"sk-", "***"},
      {"123456789012", "***"},                     // 12 bytes: hidden whole
      {"1234567890123", "12345678...0123"},        // 13 bytes: 8 + ... + 4
      {"sk-ant-abcdefghijklm", "sk-ant-a...jklm"},  // 20 bytes
      {"   ", "***"},
  };
  for (const auto& c : casos) EXPECT_EQ(mascarar(c.chave), c.want) << c.chave;
}

TEST_F(Auth, CredentialsFileShapes) {
  struct Case {
    const char* nome;
    std::string conteudo;
    std::string want;
  } casos[] = {
      {"named member", R"({"api_key":"sk-ant-one"})", "sk-ant-one"},
      {"named members keep their order", R"({"token":"sk-tok","apiKey":"sk-api"})", "sk-api"},
      {"short prefix is enough", R"({"key":"sk-x"})", "sk-x"},
      {"named member without prefix, nested key",
       R"({"token":"abc","outer":{"inner":"sk-ant-nested"}})", "sk-ant-nested"},
      {"named member that is not text", R"({"key":42,"a":{"b":{"c":"sk-deep"}}})", "sk-deep"},
      {"nested agent layout", R"({"claudeAiOauth":{"accessToken":"sk-ant-oat01-xyz","n":1}})",
       "sk-ant-oat01-xyz"},
      {"key only inside an array", R"({"list":["sk-ant-in-array"],"o":{"l":["sk-x"]}})", ""},
      {"numbers, booleans, null", R"({"a":1,"b":true,"c":null,"d":"plain"})", ""},
      {"top level array", R"(["sk-ant-top"])", ""},
      {"top level text", R"("sk-ant-top")", ""},
      {"not JSON", "sk-ant-plain-text", ""},
      {"truncated JSON", R"({"api_key":"sk-ant-cut)", ""},
      {"empty file", "", ""},
      {"invalid UTF-8", "{\"api_key\":\"sk-\xff\xfe\"}", ""},
      {"NUL bytes", std::string("{\"a\":\"sk-\0x\"}", 13), ""},
  };
  for (const auto& c : casos) {
    std::string p = escrever("creds.json", c.conteudo);
    EXPECT_EQ(extrairChaveDeCreds(p), c.want) << c.nome;
  }
}

TEST_F(Auth, UnreadableCredentialsYieldNothing) {
  EXPECT_EQ(extrairChaveDeCreds(home_ + "/missing.json"), "");
  fs::create_directories(home_ + "/dir.json");
  EXPECT_EQ(extrairChaveDeCreds(home_ + "/dir.json"), "");
  ASSERT_EQ(mkfifo((home_ + "/fifo.json").c_str(), 0600), 0);
  EXPECT_EQ(extrairChaveDeCreds(home_ + "/fifo.json"), "");  // must not block
  if (geteuid() != 0) {  // root reads through any mode bits
    std::string p = escrever("locked.json", R"({"api_key":"sk-locked"})");
    chmod(p.c_str(), 0);
    EXPECT_EQ(extrairChaveDeCreds(p), "");
  }
}

TEST_F(Auth, DeeplyNestedCredentialsDoNotExhaustTheStack) {
  const int profundidade = 200000;
  std::string s;
  for (int i = 0; i < profundidade; ++i) s += "{\"a\":";
  s += "\"sk-bottom\"";
  s.append(profundidade, '}');
  EXPECT_EQ(extrairChaveDeCreds(escrever("deep.json", s)), "sk-bottom");
}

TEST(AuthBuscarChave, AcceptsOnlyObjects) {
  EXPECT_EQ(buscarChaveRecursivo(nlohmann::json::array({"sk-a"})), "");
  EXPECT_EQ(buscarChaveRecursivo(nlohmann::json("sk-a")), "");
  EXPECT_EQ(buscarChaveRecursivo(nlohmann::json::object()), "");
}

// Which source wins, with what label; `info` names the same source.
TEST_F(Auth, SourcesAreTriedInOrder) {
  struct Case {
    const char* nome;
    std::optional<std::string> env;
    std::map<std::string, std::string> arquivos;  // relative to home
    bool pt;
    std::string wantChave, wantFonte;
    OrigemChave wantOrigem;
  } casos[] = {
      {"environment beats everything", "sk-env-key",
       {{".claude/.credentials.json", R"({"api_key":"sk-cc"})"},
        {".kovra_api_key", "sk-file"}},
       false, "sk-env-key", "environment variable ANTHROPIC_API_KEY", OrigemChave::Ambiente},
      {"environment used untrimmed", "   ", {{".kovra_api_key", "sk-file"}}, false, "   ",
       "environment variable ANTHROPIC_API_KEY", OrigemChave::Ambiente},
      {"empty environment is no key", "",
       {{".config/claude/credentials.json", R"({"key":"sk-cc3"})"}}, false, "sk-cc3",
       "Claude Code credentials (~/.claude/)", OrigemChave::CredenciaisAgente},
      {"credentials beat the key file",
       std::nullopt,
       {{".claude/credentials.json", R"({"token":"sk-cc2"})"}, {".kovra_api_key", "sk-file"}},
       false, "sk-cc2", "Claude Code credentials (~/.claude/)", OrigemChave::CredenciaisAgente},
      {"credentials paths in order", std::nullopt,
       {{".claude/.credentials.json", "not json"},
        {".claude/credentials.json", R"({"x":{"y":"sk-second"}})"},
        {".config/claude/credentials.json", R"({"key":"sk-third"})"}},
       false, "sk-second", "Claude Code credentials (~/.claude/)",
       OrigemChave::CredenciaisAgente},
      {"key file trimmed", std::nullopt, {{".kovra_api_key", " sk-file-key\n"}}, false,
       "sk-file-key", "saved key (~/.kovra_api_key)", OrigemChave::ArquivoSalvo},
      {"labels follow the catalogue", std::nullopt, {{".kovra_api_key", "sk-file-key"}}, true,
       "sk-file-key", "chave salva (~/.kovra_api_key)", OrigemChave::ArquivoSalvo},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    fs::remove_all(home_);
    fs::create_directories(home_);
    for (const auto& [rel, conteudo] : c.arquivos) escrever(rel, conteudo);
    if (c.env) setenv("ANTHROPIC_API_KEY", c.env->c_str(), 1);
    else unsetenv("ANTHROPIC_API_KEY");
    M = c.pt ? &messagesPT : &messagesEN;

    ChaveAPI r = ObterChaveAPI();
    EXPECT_EQ(r.chave, c.wantChave);
    EXPECT_EQ(r.fonte, c.wantFonte);
    EXPECT_EQ(r.origem, c.wantOrigem);
    EXPECT_EQ(r.err, "");

    std::string bloco = CapturarStdout([] { Escrever(TextoFonteAuth()); });
    std::string linhas = "  \xE2\x9C\x85 " + c.wantFonte + "\n     " +
                         (c.pt ? "Chave: " : "Key: ") + mascarar(c.wantChave) + "\n";
    EXPECT_EQ(bloco, std::string("\n  ") + M->AuthHeader + "\n" + linhas);
  }
}

// Looking for a key, found or not, leaves a process whose memory no core
// file and no other process of the user can read. Dumpability and the core
// limit are put back afterwards for the rest of the test program.
TEST_F(Auth, KeyLookupMakesTheProcessNonDumpable) {
  struct rlimit original;
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &original), 0);
  struct Caso {
    const char* nome;
    std::optional<std::string> env;
    void (*olhar)();
  } casos[] = {
      {"audit key from the environment", "sk-ant-env", [] { ObterChaveAPI(); }},
      {"info block with a key", "sk-ant-env", [] { Escrever(TextoFonteAuth()); }},
      {"info block without a key", std::nullopt, [] { Escrever(TextoFonteAuth()); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_EQ(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
    struct rlimit lim = original;
    lim.rlim_cur = lim.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &lim), 0);
    if (c.env) setenv("ANTHROPIC_API_KEY", c.env->c_str(), 1);
    else unsetenv("ANTHROPIC_API_KEY");

    CapturarStdout(c.olhar);
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &lim), 0);
    EXPECT_EQ(lim.rlim_cur, 0u);
    EXPECT_EQ(lim.rlim_max, original.rlim_max);  // the hard limit is left alone
  }
  prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
  setrlimit(RLIMIT_CORE, &original);
}

// A cleared secret leaves zeros in its whole buffer, spare capacity included,
// and the buffer itself is neither freed nor moved.
TEST(AuthSegredo, ClearingZeroesTheWholeBuffer) {
  for (size_t tamanho : {size_t{5}, size_t{40}, size_t{5000}}) {
    SCOPED_TRACE(tamanho);
    std::string s(tamanho, 'k');
    s.resize(tamanho / 2);  // a longer value once stood here
    const char* antes = s.data();
    const size_t capacidade = s.capacity();
    LimparSegredo(&s);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.data(), antes);
    EXPECT_EQ(s.capacity(), capacidade);
    size_t restos = 0;
    for (size_t i = 0; i < capacidade; ++i) restos += antes[i] != '\0';
    EXPECT_EQ(restos, 0u);
  }
}

TEST_F(Auth, InfoBlockWithoutKey) {
  EXPECT_EQ(CapturarStdout([] { Escrever(TextoFonteAuth()); }),
            "\n  \xF0\x9F\x94\x90 API Authentication:\n"
            "  \xE2\x9A\xA0\xEF\xB8\x8F  No API key configured\n"
            "     Configure an API key to use --semantic.\n");
}

TEST_F(Auth, NoHomeMeansNoFileSources) {
  escrever(".kovra_api_key", "sk-file");
  escrever(".claude/.credentials.json", R"({"api_key":"sk-cc"})");
  for (const char* valor : {static_cast<const char*>(nullptr), ""}) {
    if (valor) setenv("HOME", valor, 1);
    else unsetenv("HOME");
    EXPECT_EQ(lerCredenciaisKovra(), "");
    EXPECT_EQ(lerCredenciaisClaudeCode(), "");
    std::string err;
    EXPECT_FALSE(salvarCredenciaisKovra("sk-new", &err));
    EXPECT_NE(err, "");
  }
}

TEST_F(Auth, SavingReplacesAWiderFileWithAPrivateOne) {
  std::string p = escrever(".kovra_api_key", "an older and much longer key text");
  chmod(p.c_str(), 0644);
  std::string err;
  ASSERT_TRUE(salvarCredenciaisKovra("sk-ant-new-key", &err)) << err;
  EXPECT_EQ(LerArquivo(p), "sk-ant-new-key");
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(lerCredenciaisKovra(), "sk-ant-new-key");
  // Nothing but the key file is left behind.
  int n = 0;
  for (const auto& e : fs::directory_iterator(home_)) n += e.path().filename() != ".kovra_api_key";
  EXPECT_EQ(n, 0);
}

TEST_F(Auth, SavingReportsFailure) {
  setenv("HOME", (home_ + "/does-not-exist").c_str(), 1);
  std::string err;
  EXPECT_FALSE(salvarCredenciaisKovra("sk-x", &err));
  EXPECT_NE(err.find(".kovra_api_key"), std::string::npos) << err;
}

// --- The console conversation, run in the test driver program -------------

struct Passo {
  std::string esperar;  // output to wait for before sending
  bool semEco;          // also wait until the terminal's echo is off
  std::string enviar;
};

struct Conversa {
  int codigo = -1;  // exit code, -1 when killed by a signal
  int sinal = 0;
  std::string saida;
  bool ecoNoFim = false;  // terminal echo after the program ended
  bool completa = true;   // every awaited text showed up
};

void PrepararFilho(const std::string& home, bool cores = false) {
  setenv("HOME", home.c_str(), 1);
  if (cores) unsetenv("NO_COLOR");
  else setenv("NO_COLOR", "1", 1);
  unsetenv("ANTHROPIC_API_KEY");
}

// Reads what is available on `fd` into `out` for up to `ms` milliseconds.
void Ler(int fd, std::string* out, int ms) {
  struct pollfd p = {fd, POLLIN, 0};
  char buf[4096];
  while (poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    out->append(buf, static_cast<size_t>(n));
    ms = 0;
  }
}

// Runs the driver on a pseudo-terminal and plays `passos`. Input is sent only
// once the awaited prompt is out (and echo is off when asked), because the
// terminal echoes input the moment it arrives, not when it is read.
Conversa ConversarPty(const std::string& home, const std::vector<Passo>& passos,
                      bool cores = false) {
  Conversa c;
  struct termios tio{};
  cfmakeraw(&tio);
  tio.c_lflag |= ECHO | ICANON | ISIG;
  tio.c_iflag |= ICRNL;
  tio.c_oflag = 0;
  tio.c_cc[VINTR] = 3;
  tio.c_cc[VEOF] = 4;
  tio.c_cc[VMIN] = 1;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, &tio, nullptr) != 0) return c;
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    if (login_tty(slave) != 0) _exit(126);
    PrepararFilho(home, cores);
    execl(ZR_AUTH_PROMPT, ZR_AUTH_PROMPT, static_cast<char*>(nullptr));
    _exit(127);
  }
  // The slave stays open here so its settings can be read after the child ends.
  auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  size_t visto = 0;
  for (const Passo& p : passos) {
    while (c.saida.find(p.esperar, visto) == std::string::npos &&
           std::chrono::steady_clock::now() < prazo)
      Ler(master, &c.saida, 50);
    size_t achado = c.saida.find(p.esperar, visto);
    if (achado == std::string::npos) {
      c.completa = false;
      break;
    }
    visto = achado + p.esperar.size();
    struct termios t;
    while (p.semEco && tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO) &&
           std::chrono::steady_clock::now() < prazo)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ssize_t w = write(master, p.enviar.data(), p.enviar.size());
    (void)w;
  }
  int st = 0;
  while (waitpid(pid, &st, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > prazo) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      break;
    }
    Ler(master, &c.saida, 20);
  }
  Ler(master, &c.saida, 50);
  if (WIFEXITED(st)) c.codigo = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) c.sinal = WTERMSIG(st);
  struct termios t;
  c.ecoNoFim = tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO);
  close(master);
  close(slave);
  return c;
}

// Runs the driver with standard input on a pipe holding `entrada`.
Conversa ConversarPipe(const std::string& home, const std::string& entrada) {
  Conversa c;
  int in[2], out[2];
  if (pipe(in) || pipe(out)) return c;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]); close(in[1]); close(out[0]); close(out[1]);
    PrepararFilho(home);
    execl(ZR_AUTH_PROMPT, ZR_AUTH_PROMPT, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  signal(SIGPIPE, SIG_IGN);
  ssize_t w = write(in[1], entrada.data(), entrada.size());
  (void)w;
  close(in[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) c.saida.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st)) c.codigo = WEXITSTATUS(st);
  return c;
}

std::string Cabecalho() {
  return std::string("\n") + messagesEN.AuthKeyNotFound + "\n" + messagesEN.AuthGetKeyURL +
         "\n" + messagesEN.AuthUseNoSem + "\n\n" + messagesEN.AuthPasteKey;
}

const std::string kChaveDigitada = "sk-ant-typed-secret-0123456789";

TEST_F(Auth, PromptHidesTheKeyAndSavesOnYes) {
  struct Case {
    std::string resposta;
    bool salva;
  } casos[] = {
      {"", true},     {"S", true},     {"Sim", true}, {"Y", true},   {"YES", true},
      {"  yes  ", true}, {"y please", true}, {"n", false}, {"no", false}, {"nao", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE("answer '" + c.resposta + "'");
    fs::remove(home_ + "/.kovra_api_key");
    Conversa r =
        ConversarPty(home_, {{messagesEN.AuthPasteKey, true, "  " + kChaveDigitada + " \n"},
                             {messagesEN.AuthSavePrompt, false, c.resposta + "\n"}});
    ASSERT_TRUE(r.completa) << r.saida;
    EXPECT_EQ(r.codigo, 0) << r.saida;
    EXPECT_EQ(r.saida.find("typed-secret"), std::string::npos) << r.saida;
    std::string salvo = std::string("   \xE2\x9C\x85 Key saved at ~/.kovra_api_key\n");
    std::string esperado = Cabecalho() + "\n" + "   Key received: sk-ant-t...6789\n\n" +
                           messagesEN.AuthSavePrompt + c.resposta + "\n" +
                           (c.salva ? salvo : "") +
                           "[chave=sk-ant-t...6789 fonte=prompt interativo err=]\n";
    EXPECT_EQ(r.saida, esperado);
    EXPECT_TRUE(r.ecoNoFim);
    struct stat st;
    bool existe = stat((home_ + "/.kovra_api_key").c_str(), &st) == 0;
    EXPECT_EQ(existe, c.salva);
    if (existe) {
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      EXPECT_EQ(LerArquivo(home_ + "/.kovra_api_key"), kChaveDigitada);
    }
  }
}

TEST_F(Auth, PromptShortAndEmptyKeys) {
  // A short key is previewed as "***".
  Conversa r = ConversarPty(home_, {{messagesEN.AuthPasteKey, true, "sk-short\n"},
                                    {messagesEN.AuthSavePrompt, false, "n\n"}});
  EXPECT_NE(r.saida.find("   Key received: ***\n"), std::string::npos) << r.saida;
  EXPECT_EQ(r.saida.find("sk-short"), std::string::npos) << r.saida;
  EXPECT_NE(r.saida.find("[chave=*** fonte=prompt interativo err=]"), std::string::npos);

  // Nothing typed: no preview, no question, and no key at all.
  r = ConversarPty(home_, {{messagesEN.AuthPasteKey, true, "   \n"}});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.saida, Cabecalho() + "\n[chave= fonte= err=no API key supplied]\n");
  EXPECT_TRUE(r.ecoNoFim);
}

TEST_F(Auth, PromptColoursOnATerminal) {
  Conversa r = ConversarPty(home_, {{messagesEN.AuthPasteKey, true, kChaveDigitada + "\n"},
                                    {messagesEN.AuthSavePrompt, false, "n\n"}},
                            /*cores=*/true);
  std::string esperado = std::string("\n\x1b[33m") + messagesEN.AuthKeyNotFound + "\x1b[0m\n" +
                         "\x1b[90m" + messagesEN.AuthGetKeyURL + "\x1b[0m\n" + "\x1b[90m" +
                         messagesEN.AuthUseNoSem + "\x1b[0m\n\n" + messagesEN.AuthPasteKey +
                         "\n   Key received: \x1b[90msk-ant-t...6789\x1b[0m\n\n" +
                         messagesEN.AuthSavePrompt;
  EXPECT_EQ(r.saida.substr(0, esperado.size()), esperado);
}

TEST_F(Auth, PromptKeepsTheKeyWhenSavingFails) {
  std::string semCasa = home_ + "/missing";
  Conversa r = ConversarPty(semCasa, {{messagesEN.AuthPasteKey, true, kChaveDigitada + "\n"},
                                      {messagesEN.AuthSavePrompt, false, "\n"}});
  EXPECT_NE(r.saida.find("   \xE2\x9A\xA0\xEF\xB8\x8F  Could not save: open " + semCasa +
                         "/.kovra_api_key: "),
            std::string::npos)
      << r.saida;
  EXPECT_NE(r.saida.find("[chave=sk-ant-t...6789 fonte=prompt interativo err=]"),
            std::string::npos);
}

TEST_F(Auth, InterruptDuringHiddenReadRestoresEcho) {
  Conversa r = ConversarPty(home_, {{messagesEN.AuthPasteKey, true, "sk-ant-part\x03"}});
  EXPECT_EQ(r.sinal, SIGINT);
  EXPECT_TRUE(r.ecoNoFim);
  EXPECT_FALSE(fs::exists(home_ + "/.kovra_api_key"));
}

TEST_F(Auth, PipedInputFallsBackToVisibleRead) {
  // First word of the line; no preview and no save question.
  Conversa r = ConversarPipe(home_, "  sk-piped-key-0000  extra\nyes\n");
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.saida, Cabecalho() + "\n" + messagesEN.AuthPasteKey +
                         "[chave=sk-piped...0000 fonte=prompt interativo err=]\n");
  EXPECT_FALSE(fs::exists(home_ + "/.kovra_api_key"));

  // Input already at its end: no key.
  r = ConversarPipe(home_, "");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.saida.find("[chave= fonte= err=no API key supplied]"), std::string::npos);
}

}  // namespace
