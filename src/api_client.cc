#include "api_client.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "ast_json.h"
#include "curl_loader.h"
#include "i18n.h"
#include "secure_memory.h"
#include "utf8.h"

namespace {

const char kModelo[] = "claude-haiku-4-5-20251001";
const char kBasePadrao[] = "https://api.anthropic.com";

bool temControle(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

bool soDigitos(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// True when an http authority ("host", "host:port", "[v6]:port") names one of
// the loopback hosts; any user-info part disqualifies it outright.
bool autoridadeLoopback(std::string_view autoridade) {
  if (autoridade.find('@') != std::string_view::npos) return false;
  std::string_view host, resto;
  if (!autoridade.empty() && autoridade[0] == '[') {
    size_t fim = autoridade.find(']');
    if (fim == std::string_view::npos) return false;
    host = autoridade.substr(0, fim + 1);
    resto = autoridade.substr(fim + 1);
  } else {
    size_t dp = autoridade.find(':');
    host = autoridade.substr(0, dp);
    resto = dp == std::string_view::npos ? std::string_view() : autoridade.substr(dp);
  }
  if (!resto.empty() && (resto[0] != ':' || !soDigitos(resto.substr(1)))) return false;
  std::string h = MinusculasASCII(host);
  return h == "127.0.0.1" || h == "localhost" || h == "[::1]";
}

// Progress marks on their own thread. Pare() hands over the stop signal and
// returns only when the thread has ended, so no mark can follow it. Without a
// mark to give there is no thread at all.
class Progresso {
 public:
  explicit Progresso(const MarcaProgresso& marca) : marca_(marca) {
    if (marca_) t_ = std::thread([this] { laco(); });
  }
  ~Progresso() { Pare(); }
  void Pare() {
    if (!t_.joinable()) return;
    {
      std::lock_guard<std::mutex> l(mu_);
      parar_ = true;
    }
    cv_.notify_one();
    t_.join();
  }

 private:
  const MarcaProgresso& marca_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool parar_ = false;
  std::thread t_;

  void laco() {
    std::unique_lock<std::mutex> l(mu_);
    while (!cv_.wait_for(l, std::chrono::milliseconds(500), [this] { return parar_; })) marca_();
  }
};

// A reply larger than this is no answer to a 2048-token request.
constexpr size_t kMaxCorpo = 16u << 20;

size_t receber(char* dados, size_t tam, size_t n, void* destino) {
  auto* corpo = static_cast<std::string*>(destino);
  size_t total = tam * n;
  if (corpo->size() + total > kMaxCorpo) return 0;  // aborts the transfer
  corpo->append(dados, total);
  return total;
}

// The waits a reply header asks for before a new request, in milliseconds;
// negative when absent.
struct PedidoDeEspera {
  double retryAfterMs = -1;    // "retry-after-ms"
  double retryAfterSeg = -1;   // "retry-after", in seconds (a date is ignored)
};

// A non-negative decimal number, the whole text; -1 otherwise.
double numeroNaoNegativo(std::string_view s) {
  s = Aparar(s);
  if (s.empty() || s.size() > 32) return -1;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.')) return -1;
  std::string t(s);
  char* fim = nullptr;
  double v = std::strtod(t.c_str(), &fim);
  if (fim != t.c_str() + t.size() || !std::isfinite(v)) return -1;
  return v;
}

size_t receberCabecalho(char* dados, size_t tam, size_t n, void* destino) {
  auto* espera = static_cast<PedidoDeEspera*>(destino);
  size_t total = tam * n;
  std::string_view linha(dados, total);
  // Each status line starts the headers of another response.
  if (linha.starts_with("HTTP/")) *espera = PedidoDeEspera{};
  size_t dp = linha.find(':');
  if (dp == std::string_view::npos) return total;
  std::string nome = MinusculasASCII(linha.substr(0, dp));
  std::string_view valor = linha.substr(dp + 1);
  if (nome == "retry-after-ms") espera->retryAfterMs = numeroNaoNegativo(valor);
  else if (nome == "retry-after") espera->retryAfterSeg = numeroNaoNegativo(valor);
  return total;
}

struct Curl {
  explicit Curl(const FuncoesCurl& f) : f(f), h(f.easy_init()) {}
  ~Curl() {
    // One of the header lines holds the key; the list's copies are cleared
    // before they go back to the heap.
    for (curl_slist* l = cab; l; l = l->next)
      if (l->data) LimparMemoria(l->data, std::strlen(l->data));
    f.slist_free_all(cab);
    if (h) f.easy_cleanup(h);
  }
  Curl(const Curl&) = delete;
  Curl& operator=(const Curl&) = delete;
  const FuncoesCurl& f;
  CURL* h;
  curl_slist* cab = nullptr;
  bool cabecalho(const std::string& linha) {
    curl_slist* n = f.slist_append(cab, linha.c_str());
    if (!n) return false;
    cab = n;
    return true;
  }
};

// The first "content" element's text of a 200 reply.
RespostaAPI lerResposta200(const std::string& corpo) {
  RespostaAPI r;
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(corpo);
  } catch (const std::exception& e) {
    r.erro = e.what();
    return r;
  }
  if (!j.is_object()) {
    r.erro = "reply is JSON " + std::string(j.type_name()) + ", not an object";
    return r;
  }
  auto c = j.find("content");
  if (c != j.end() && c->is_array() && !c->empty()) {
    const auto& primeiro = (*c)[0];
    if (primeiro.is_object()) {
      auto t = primeiro.find("text");
      if (t != primeiro.end() && t->is_string()) {
        r.texto = t->get<std::string>();
        return r;
      }
    }
  }
  r.erro = std::string(M->SemAPIFormat);
  return r;
}

// Transient answers and failures are tried again, as the service's own
// clients do: at most twice, after a growing, jittered wait or the wait the
// reply asks for, never past the budget of the whole call.
constexpr int kMaxRepeticoes = 2;
constexpr double kEsperaInicialMs = 500;
constexpr double kEsperaMaximaMs = 8000;
// Less than this left after the wait is no time for another try.
constexpr long kMinimoPorTentativaMs = 1000;

// Rate limited (429), overloaded (529) and the other server errors.
bool statusTransitorio(long status) { return status == 429 || (status >= 500 && status <= 599); }

// No connection made, or one lost before the whole reply came. TLS and
// protocol failures are not: they do not mend by waiting.
bool falhaTransitoria(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2_STREAM:
    case CURLE_OPERATION_TIMEDOUT:
      return true;
    default:
      return false;
  }
}

// The wait before retry number `repeticao` (1, 2): what the reply asked for
// when it did, else 0.5 s doubling each time, less up to a quarter at random
// so that many clients do not come back in step.
long esperaAntesDe(int repeticao, const PedidoDeEspera& pedido, std::minstd_rand* rng) {
  // Beyond any budget, and small enough to convert.
  auto emMs = [](double ms) { return static_cast<long>(std::min(std::ceil(ms), 1e9)); };
  if (pedido.retryAfterMs >= 0) return emMs(pedido.retryAfterMs);
  if (pedido.retryAfterSeg >= 0) return emMs(pedido.retryAfterSeg * 1000);
  double base = std::min(kEsperaInicialMs * std::pow(2.0, repeticao - 1), kEsperaMaximaMs);
  double sorteio = std::uniform_real_distribution<double>(0.0, 0.25)(*rng);
  return static_cast<long>(base * (1.0 - sorteio));
}

// Clears a secret held in a local on every way out of a scope.
struct LimparAoSair {
  std::string* s;
  ~LimparAoSair() { LimparSegredo(s); }
};

RespostaAPI chamarAPIInterno(std::string_view chave, std::string_view prompt, long prazoMs,
                             const MarcaProgresso& marca) {
  RespostaAPI r;
  // Compact, members of each object in alphabetical order.
  std::string corpo = "{\"max_tokens\":2048,\"messages\":[{\"content\":";
  EscreverTextoJSON(prompt, &corpo);
  corpo += ",\"role\":\"user\"}],\"model\":\"";
  corpo += kModelo;
  corpo += "\"}";

  const char* base = std::getenv("ANTHROPIC_BASE_URL");
  EnderecoAPI end = montarEnderecoAPI(base ? base : "");
  if (!end.erro.empty()) {
    r.erro = end.erro;
    return r;
  }
  // A line break in the key would let it write headers of its own.
  if (temControle(chave)) {
    r.erro = M->SemErrKeyControl;
    return r;
  }

  const FuncoesCurl* f = CurlCarregada(&r.erro);
  if (!f) return r;
  Curl c(*f);
  if (!c.h) {
    r.erro = "could not initialise the HTTP client";
    return r;
  }
  std::string chaveCab = chave.empty() ? "x-api-key;" : "x-api-key: " + std::string(chave);
  LimparAoSair limparChave{&chaveCab};
  // "Expect:" drops the 100-continue round trip curl adds to larger bodies.
  if (!c.cabecalho("Content-Type: application/json") || !c.cabecalho(chaveCab) ||
      !c.cabecalho("anthropic-version: 2023-06-01") || !c.cabecalho("Expect:")) {
    r.erro = "could not build the request headers";
    return r;
  }
  std::string resposta;
  PedidoDeEspera pedidoDeEspera;
  char errbuf[CURL_ERROR_SIZE] = {0};
  CURL* h = c.h;
  f->easy_setopt(h, CURLOPT_URL, end.url.c_str());
  f->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  f->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  f->easy_setopt(h, CURLOPT_POST, 1L);
  f->easy_setopt(h, CURLOPT_POSTFIELDS, corpo.data());
  f->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
  f->easy_setopt(h, CURLOPT_HTTPHEADER, c.cab);
  f->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // a second thread is running
  f->easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  f->easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  f->easy_setopt(h, CURLOPT_WRITEFUNCTION, receber);
  f->easy_setopt(h, CURLOPT_WRITEDATA, &resposta);
  f->easy_setopt(h, CURLOPT_HEADERFUNCTION, receberCabecalho);
  f->easy_setopt(h, CURLOPT_HEADERDATA, &pedidoDeEspera);
  f->easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  // The key goes in clear to a loopback address; no proxy may see it.
  if (end.loopback) f->easy_setopt(h, CURLOPT_NOPROXY, "*");

  const auto inicio = std::chrono::steady_clock::now();
  auto restanteMs = [&] {
    auto gasto = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - inicio);
    return prazoMs - static_cast<long>(gasto.count());
  };
  std::minstd_rand rng(static_cast<unsigned>(inicio.time_since_epoch().count()));

  // The marks go on through the waits between tries, and stop before the
  // outcome of the last one is handed back.
  Progresso progresso(marca);
  for (int repeticao = 0;; ++repeticao) {
    resposta.clear();
    pedidoDeEspera = PedidoDeEspera{};
    errbuf[0] = '\0';
    f->easy_setopt(h, CURLOPT_TIMEOUT_MS, std::max(1L, restanteMs()));
    CURLcode rc = f->easy_perform(h);
    long status = 0;
    bool transitorio;
    if (rc != CURLE_OK) {
      r.erro = errbuf[0] ? errbuf : f->easy_strerror(rc);
      transitorio = falhaTransitoria(rc);
    } else {
      f->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
      if (status == 200) {
        progresso.Pare();
        return lerResposta200(resposta);
      }
      r.erro = Fmt(M->SemAPIStatus, status, resposta);
      transitorio = statusTransitorio(status);
    }
    if (!transitorio || repeticao == kMaxRepeticoes) break;
    long espera = esperaAntesDe(repeticao + 1, pedidoDeEspera, &rng);
    if (espera + kMinimoPorTentativaMs > restanteMs()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(espera));
  }
  progresso.Pare();
  return r;
}

}  // namespace

EnderecoAPI montarEnderecoAPI(std::string_view base) {
  EnderecoAPI r;
  if (base.empty()) base = kBasePadrao;
  auto recusar = [&r] {
    r.erro = M->SemErrBaseURL;
    return r;
  };
  // The path is appended, so a query or fragment in the base would swallow it.
  if (temControle(base) || base.find_first_of(" ?#") != std::string_view::npos)
    return recusar();
  if (base.back() == '/') base.remove_suffix(1);
  size_t sep = base.find("://");
  if (sep == std::string_view::npos) return recusar();
  std::string esquema = MinusculasASCII(base.substr(0, sep));
  std::string_view resto = base.substr(sep + 3);
  std::string_view autoridade = resto.substr(0, resto.find('/'));
  if (autoridade.empty()) return recusar();
  if (esquema == "http") {
    if (!autoridadeLoopback(autoridade)) return recusar();
    r.loopback = true;
  } else if (esquema != "https") {
    return recusar();
  }
  r.url = std::string(base) + "/v1/messages";
  return r;
}

RespostaAPI chamarAPI(std::string_view chave, std::string_view prompt, long prazoMs,
                      const MarcaProgresso& marca) {
  try {
    RespostaAPI r = chamarAPIInterno(chave, prompt, prazoMs, marca);
    // A server or a proxy that echoes the request's headers would have the
    // key printed, and kept in every log of the run.
    OcultarSegredo(&r.erro, chave);
    OcultarSegredo(&r.texto, chave);
    return r;
  } catch (const std::exception& e) {
    return RespostaAPI{"", e.what()};
  }
}
