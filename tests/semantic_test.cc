// The audit against a real HTTP peer: a small server on 127.0.0.1 started by
// each test, so the exact request bytes and every reply shape can be checked
// without leaving the machine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api_client.h"
#include "ast_json.h"
#include "curl_loader.h"
#include "i18n.h"
#include "semantic.h"
#include "term.h"
#include "test_util.h"

namespace {

using namespace std::chrono_literals;

// One request as the server read it.
struct Pedido {
  std::string bruto;  // every byte received on the connection
  std::string metodo, caminho;
  std::vector<std::pair<std::string, std::string>> cabecalhos;  // names lower-cased
  std::string corpo;

  std::optional<std::string> cabecalho(const std::string& nome) const {
    for (const auto& [k, v] : cabecalhos)
      if (k == nome) return v;
    return std::nullopt;
  }
};

std::string minusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One reply of the server. Status 0 closes the connection without one. The
// body's "{x-api-key}" becomes the key the request carried, as a server that
// echoes its headers would send it.
struct Resposta {
  int status;
  std::string corpo;
  std::string cabecalhos = "";  // extra header lines, each ending in "\r\n"
};

// Answers the connections with the replies of its script in turn (the last
// one again once the script is used up), each after an optional delay.
class Servidor {
 public:
  Servidor(int status, std::string corpo, std::chrono::milliseconds atraso = 0ms)
      : Servidor(std::vector<Resposta>{{status, std::move(corpo)}}, atraso) {}
  explicit Servidor(std::vector<Resposta> roteiro, std::chrono::milliseconds atraso = 0ms)
      : roteiro_(std::move(roteiro)), atraso_(atraso) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int um = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0)
      ADD_FAILURE() << "test server could not listen";
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    porta_ = ntohs(a.sin_port);
    t_ = std::thread([this] { laco(); });
  }
  ~Servidor() {
    {
      std::lock_guard<std::mutex> l(mu_);
      parar_ = true;
    }
    cv_.notify_all();
    t_.join();
    close(fd_);
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(porta_); }
  int porta() const { return porta_; }
  int conexoes() const { return conexoes_; }
  Pedido ultimo() {
    std::lock_guard<std::mutex> l(mu_);
    return ultimo_;
  }
  // Every request read, in order, and when each connection was accepted.
  std::vector<Pedido> pedidos() {
    std::lock_guard<std::mutex> l(mu_);
    return pedidos_;
  }
  std::vector<std::chrono::steady_clock::time_point> chegadas() {
    std::lock_guard<std::mutex> l(mu_);
    return chegadas_;
  }

 private:
  std::vector<Resposta> roteiro_;
  std::chrono::milliseconds atraso_;
  int fd_ = -1, porta_ = 0;
  std::atomic<int> conexoes_{0};
  std::mutex mu_;
  std::condition_variable cv_;
  bool parar_ = false;
  Pedido ultimo_;
  std::vector<Pedido> pedidos_;
  std::vector<std::chrono::steady_clock::time_point> chegadas_;
  std::thread t_;

  bool parando() {
    std::lock_guard<std::mutex> l(mu_);
    return parar_;
  }

  void laco() {
    while (!parando()) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      auto chegada = std::chrono::steady_clock::now();
      const Resposta& resp = roteiro_[std::min<size_t>(conexoes_, roteiro_.size() - 1)];
      ++conexoes_;
      Pedido ped = ler(c);
      {
        std::lock_guard<std::mutex> l(mu_);
        ultimo_ = ped;
        pedidos_.push_back(ped);
        chegadas_.push_back(chegada);
      }
      if (!ped.metodo.empty()) {
        std::unique_lock<std::mutex> l(mu_);
        cv_.wait_for(l, atraso_, [this] { return parar_; });
      }
      if (!ped.metodo.empty() && resp.status != 0) {
        std::string corpo = resp.corpo;
        const std::string eco = "{x-api-key}";
        for (size_t i; (i = corpo.find(eco)) != std::string::npos;)
          corpo.replace(i, eco.size(), ped.cabecalho("x-api-key").value_or(""));
        std::string r = "HTTP/1.1 " + std::to_string(resp.status) + " X\r\n" +
                        "Content-Type: application/json\r\nContent-Length: " +
                        std::to_string(corpo.size()) + "\r\n" + resp.cabecalhos +
                        "Connection: close\r\n\r\n" + corpo;
        ssize_t w = send(c, r.data(), r.size(), MSG_NOSIGNAL);
        (void)w;
      }
      close(c);
    }
  }

  // Reads one HTTP/1.1 request. Anything that does not start like one (a TLS
  // handshake, say) is kept raw and the connection dropped.
  static Pedido ler(int c) {
    Pedido p;
    char buf[65536];
    size_t fimCab = std::string::npos, tamCorpo = 0;
    auto limite = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < limite) {
      if (!p.bruto.empty() && !(p.bruto[0] >= 'A' && p.bruto[0] <= 'Z')) return p;
      if (fimCab != std::string::npos && p.bruto.size() >= fimCab + 4 + tamCorpo) break;
      pollfd pf{c, POLLIN, 0};
      if (poll(&pf, 1, 50) <= 0) continue;
      ssize_t k = recv(c, buf, sizeof buf, 0);
      if (k <= 0) return p;
      p.bruto.append(buf, static_cast<size_t>(k));
      if (fimCab == std::string::npos && (fimCab = p.bruto.find("\r\n\r\n")) != std::string::npos) {
        std::string cab = p.bruto.substr(0, fimCab);
        size_t i = 0;
        bool primeira = true;
        while (i <= cab.size()) {
          size_t f = cab.find("\r\n", i);
          if (f == std::string::npos) f = cab.size();
          std::string linha = cab.substr(i, f - i);
          i = f + 2;
          if (primeira) {
            primeira = false;
            size_t s1 = linha.find(' '), s2 = linha.rfind(' ');
            p.metodo = linha.substr(0, s1);
            p.caminho = linha.substr(s1 + 1, s2 - s1 - 1);
            continue;
          }
          size_t dp = linha.find(':');
          if (dp == std::string::npos) continue;
          std::string v = linha.substr(dp + 1);
          while (!v.empty() && v[0] == ' ') v.erase(0, 1);
          p.cabecalhos.emplace_back(minusculas(linha.substr(0, dp)), v);
        }
        if (auto cl = p.cabecalho("content-length")) tamCorpo = std::stoul(*cl);
      }
    }
    if (fimCab != std::string::npos) p.corpo = p.bruto.substr(fimCab + 4);
    return p;
  }
};

// The environment of one test: base address and key set in-process, English
// messages, everything restored afterwards.
class SemanticAuditoria : public ::testing::Test {
 protected:
  void SetUp() override {
    M = &messagesEN;
    unsetenv("ANTHROPIC_BASE_URL");
    unsetenv("ANTHROPIC_API_KEY");
  }
  void TearDown() override {
    unsetenv("ANTHROPIC_BASE_URL");
    unsetenv("ANTHROPIC_API_KEY");
    if (!homeOriginal_.empty()) setenv("HOME", homeOriginal_.c_str(), 1);
    M = &messagesEN;
  }
  void Apontar(const std::string& base, const std::string& chave = "sk-ant-teste") {
    setenv("ANTHROPIC_BASE_URL", base.c_str(), 1);
    setenv("ANTHROPIC_API_KEY", chave.c_str(), 1);
  }
  void TrocarHome(const std::string& home) {
    if (homeOriginal_.empty()) homeOriginal_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
  }

 private:
  std::string homeOriginal_;
};

// The reply body of a 200 carrying `texto` as the model's answer.
std::string respostaCom(const std::string& texto) {
  return nlohmann::json{{"id", "msg_1"},
                        {"content", {{{"type", "text"}, {"text", texto}}}},
                        {"stop_reason", "end_turn"}}
      .dump();
}

Pos P(int64_t linha) { return Pos{linha, 0, "a.kovra"}; }

const std::string kRodando = "  \xF0\x9F\x94\x8D Running semantic audit";

// The audit's progress lines, shown as the compile shows them.
void mostrar(std::string_view linha) {
  Escrever(linha);
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------

TEST(SemanticPrompt, InstrucaoFixaSeguidaDoModelo) {
  std::string p = construirPromptAuditoria("");
  EXPECT_EQ(p.size(), 1476u);
  EXPECT_EQ(p.rfind("Você é um auditor semântico de especificações de software escritas em "
                    "KOVRA.\n\nAnalise a especificação abaixo",
                    0),
            0u);
  EXPECT_NE(p.find("\n  \"sugestoes\": [\"sugestão de melhoria opcional\"]\n}\n\n"),
            std::string::npos);
  EXPECT_EQ(p.substr(p.size() - 25), "\n\nEspecificação KOVRA:\n");
  EXPECT_EQ(construirPromptAuditoria("{\"a\": 1}"), p + "{\"a\": 1}");
}

TEST(SemanticSerializar, ModeloVazio) {
  ArquivoKovra a;
  EXPECT_EQ(serializarAST(a),
            "{\n"
            "  \"Projeto\": null,\n"
            "  \"ConfigDB\": null,\n"
            "  \"Entidades\": null,\n"
            "  \"Regras\": null,\n"
            "  \"Endpoints\": null,\n"
            "  \"Telas\": null,\n"
            "  \"Servicos\": null,\n"
            "  \"Seguranca\": null,\n"
            "  \"Arquivo\": \"\"\n"
            "}");
}

// Every kind of field once: present and absent records, filled and empty
// lists, maps that always exist (empty and filled, keys in byte order) and
// one that may be absent, flags, integers.
TEST(SemanticSerializar, ModeloCompletoPorExtenso) {
  ArquivoKovra a;
  a.Arquivo = "a.kovra";
  a.Projeto = std::make_unique<Projeto>();
  a.Projeto->Nome = "Loja";
  a.Projeto->Versao = "1.0";
  a.Projeto->Descricao = "Venda <online> & mais";
  a.Projeto->Stack = std::make_unique<Stack>();
  a.Projeto->Stack->Backend = "Laravel";
  a.Projeto->Stack->Agente = "claude-code";
  a.Projeto->Stack->Extras = {{"zona", "1"}, {"índice", "2"}, {"cache", "redis"}};
  a.Projeto->Convencoes = std::make_unique<Convencoes>();
  a.Projeto->Convencoes->IdiomaDoCodigo = "pt";
  a.Projeto->Convencoes->Instrucoes = {"camelCase", ""};
  a.Projeto->Convencoes->Pos = P(3);
  a.Projeto->Pos = P(1);
  Entidade e;
  e.Nome = "Clientes";
  e.EstruturaRecomendar = true;
  e.Campos.push_back(Campo{"email", "texto", {"obrigatorio", "unico"}, "", P(8)});
  e.Relacionamentos.push_back(Relacionamento{"id_loja", "Lojas", "id", P(10)});
  e.Pos = P(7);
  a.Entidades.push_back(std::move(e));
  Endpoint ep;
  ep.Nome = "CriarCliente";
  ep.Rota = "POST /clientes";
  ep.Respostas = {{"201", "Criado"}};
  ep.Request.push_back(CampoHTTP{"email", "texto", {"obrigatorio"}, P(14)});
  ep.Pos = P(12);
  a.Endpoints.push_back(std::move(ep));
  Tela t;
  t.Nome = "Login";
  t.LayoutAdaptar = true;
  t.Componentes.push_back(Componente{"botao", "Entrar", {}, {}, Pos{-1, 2, ""}});
  t.Pos = P(20);
  a.Telas.push_back(std::move(t));
  a.Seguranca = std::make_unique<Seguranca>();
  a.Seguranca->Privacidade = {"LGPD"};
  a.Seguranca->Pos = P(30);

  EXPECT_EQ(serializarAST(a), R"({
  "Projeto": {
    "Nome": "Loja",
    "Versao": "1.0",
    "Descricao": "Venda \u003conline\u003e \u0026 mais",
    "Stack": {
      "Frontend": "",
      "Backend": "Laravel",
      "Banco": "",
      "Autenticacao": "",
      "Agente": "claude-code",
      "Extras": {
        "cache": "redis",
        "zona": "1",
        "índice": "2"
      }
    },
    "Convencoes": {
      "IdiomaDoCodigo": "pt",
      "Instrucoes": [
        "camelCase",
        ""
      ],
      "Pos": {
        "Linha": 3,
        "Coluna": 0,
        "Arquivo": "a.kovra"
      }
    },
    "Skills": null,
    "Instrucoes": null,
    "Pos": {
      "Linha": 1,
      "Coluna": 0,
      "Arquivo": "a.kovra"
    }
  },
  "ConfigDB": null,
  "Entidades": [
    {
      "Nome": "Clientes",
      "EstruturaRecomendar": true,
      "Campos": [
        {
          "Nome": "email",
          "Tipo": "texto",
          "Modificadores": [
            "obrigatorio",
            "unico"
          ],
          "ValorPadrao": "",
          "Pos": {
            "Linha": 8,
            "Coluna": 0,
            "Arquivo": "a.kovra"
          }
        }
      ],
      "Relacionamentos": [
        {
          "CampoOrigem": "id_loja",
          "EntidadeDestino": "Lojas",
          "CampoDestino": "id",
          "Pos": {
            "Linha": 10,
            "Coluna": 0,
            "Arquivo": "a.kovra"
          }
        }
      ],
      "Instrucoes": null,
      "Pos": {
        "Linha": 7,
        "Coluna": 0,
        "Arquivo": "a.kovra"
      }
    }
  ],
  "Regras": null,
  "Endpoints": [
    {
      "Nome": "CriarCliente",
      "Rota": "POST /clientes",
      "Autenticacao": "",
      "Request": [
        {
          "Nome": "email",
          "Tipo": "texto",
          "Modificadores": [
            "obrigatorio"
          ],
          "Pos": {
            "Linha": 14,
            "Coluna": 0,
            "Arquivo": "a.kovra"
          }
        }
      ],
      "Response": null,
      "Acoes": null,
      "Respostas": {
        "201": "Criado"
      },
      "Regras": null,
      "Instrucoes": null,
      "Pos": {
        "Linha": 12,
        "Coluna": 0,
        "Arquivo": "a.kovra"
      }
    }
  ],
  "Telas": [
    {
      "Nome": "Login",
      "Rota": "",
      "Autenticacao": "",
      "Layout": "",
      "LayoutAdaptar": true,
      "Wireframes": {},
      "WireframeAdaptar": false,
      "Componentes": [
        {
          "Tipo": "botao",
          "Nome": "Entrar",
          "Propriedades": null,
          "Instrucoes": null,
          "Pos": {
            "Linha": -1,
            "Coluna": 2,
            "Arquivo": ""
          }
        }
      ],
      "Instrucoes": null,
      "Pos": {
        "Linha": 20,
        "Coluna": 0,
        "Arquivo": "a.kovra"
      }
    }
  ],
  "Servicos": null,
  "Seguranca": {
    "Acesso": "",
    "Privacidade": [
      "LGPD"
    ],
    "Protecoes": null,
    "Instrucoes": null,
    "Pos": {
      "Linha": 30,
      "Coluna": 0,
      "Arquivo": "a.kovra"
    }
  },
  "Arquivo": "a.kovra"
})");
}

// What a text becomes inside the JSON form.
TEST(SemanticSerializar, EscapesDeTexto) {
  struct Caso {
    std::string entrada, json;
  } casos[] = {
      {"a\"b\\c/", R"("a\"b\\c/")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\x00\x01\x08\x0c\x1f", 5), R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"\x7f", "\"\x7f\""},  // DEL is legal as it is
      {"<a href=\"x\">&amp;</a>", R"("\u003ca href=\"x\"\u003e\u0026amp;\u003c/a\u003e")"},
      {"x\u2028y\u2029z", R"("x\u2028y\u2029z")"},
      {"é€😀\u2027", "\"é€😀\u2027\""},
      // Bytes that are not UTF-8: each becomes U+FFFD, never a raw byte.
      {"a\xff" "b", R"("a\ufffdb")"},
      {"a\xc3", R"("a\ufffd")"},
      {"\xc0\xaf", R"("\ufffd\ufffd")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},  // a lone surrogate
  };
  for (const auto& c : casos) {
    ArquivoKovra a;
    a.Arquivo = c.entrada;
    std::string s = serializarAST(a);
    std::string cauda = "  \"Arquivo\": " + c.json + "\n}";
    ASSERT_GE(s.size(), cauda.size());
    EXPECT_EQ(s.substr(s.size() - cauda.size()), cauda) << c.json;
  }
}

// Whatever bytes the source held, the result is JSON that a strict reader
// accepts, and valid UTF-8 texts survive the round trip.
TEST(SemanticSerializar, QualquerByteDaJSONValido) {
  std::mt19937 rng(7);
  std::string todos;
  for (int b = 0; b < 256; ++b) todos += static_cast<char>(b);
  std::vector<std::string> textos = {todos};
  for (int i = 0; i < 200; ++i) {
    std::string s(rng() % 40, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    textos.push_back(s);
  }
  for (const auto& t : textos) {
    ArquivoKovra a;
    a.Arquivo = t;
    a.Projeto = std::make_unique<Projeto>();
    a.Projeto->Stack = std::make_unique<Stack>();
    a.Projeto->Stack->Extras[t] = t;
    nlohmann::json j;
    ASSERT_NO_THROW(j = nlohmann::json::parse(serializarAST(a)));
    EXPECT_EQ(j["Projeto"]["Stack"]["Extras"].size(), 1u);
  }
  std::string valido = "ação \"<&>\" \\ \n\t\x01 \u2028 😀";
  ArquivoKovra a;
  a.Arquivo = valido;
  EXPECT_EQ(nlohmann::json::parse(serializarAST(a))["Arquivo"], valido);
}

// ---------------------------------------------------------------------------

TEST(SemanticRelatorio, FormasDaResposta) {
  const std::string kSemJSON = "Auditor response does not contain valid JSON";
  const std::string kParse = "Could not parse auditor report: ";
  struct Caso {
    const char* nome;
    std::string resposta;
    std::string erro;  // exact, or the prefix when `prefixo`
    bool prefixo;
    std::vector<std::string> gaps, sugestoes;
  } casos[] = {
      {"cercado", "Segue:\n```json\n{\"gaps\": [\"g1\", \"g2\"], \"sugestoes\": [\"s\"]}\n```\n",
       "", false, {"g1", "g2"}, {"s"}},
      {"so gaps", R"({"gaps":["x"]})", "", false, {"x"}, {}},
      {"null e membro extra", R"({"gaps":null,"outro":["a"],"sugestoes":[]})", "", false, {}, {}},
      {"tudo vazio", R"({})", "", false, {}, {}},
      {"extra texto", R"({"gaps":["x"],"nota":"oi"})", kParse, true, {}, {}},
      {"numero na lista", R"({"gaps":["x", 1]})", kParse, true, {}, {}},
      {"objeto", R"({"gaps":{"a":"b"}})", kParse, true, {}, {}},
      {"texto em vez de lista", R"({"sugestoes":"x"})", kParse, true, {}, {}},
      {"sem chave de fecho", R"({"gaps":["x"])", kSemJSON, false, {}, {}},
      {"fecho antes da abertura", "} antes {", kSemJSON, false, {}, {}},
      {"sem chaves", "nenhum problema", kSemJSON, false, {}, {}},
      {"vazio", "", kSemJSON, false, {}, {}},
      {"cortado com } num texto", R"({"gaps":["use {x} e","cort)", kParse, true, {}, {}},
      {"utf8 invalido", "{\"gaps\":[\"\xff\"]}", kParse, true, {}, {}},
      // A finding is one line: its lines are joined with single spaces.
      {"quebras de linha", R"({"gaps":["a\nb","x\r\n\r\n  y\t\n","\n## Falso\n"," s\u00f3 "],)"
       R"("sugestoes":["1\r2"]})", "", false, {"a b", "x y", "## Falso", " só "}, {"1 2"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    M = &messagesEN;
    RelatorioSemantico r = parsearRelatorio(c.resposta);
    if (c.prefixo) {
      EXPECT_EQ(r.Erro.rfind(c.erro, 0), 0u) << r.Erro;
      EXPECT_GT(r.Erro.size(), c.erro.size());  // the reader's own text follows
    } else {
      EXPECT_EQ(r.Erro, c.erro);
    }
    EXPECT_EQ(r.Gaps, c.gaps);
    EXPECT_EQ(r.Sugestoes, c.sugestoes);
    EXPECT_TRUE(r.Contradicoes.empty() && r.RefsMortas.empty() && r.EntidadesOrfas.empty() &&
                r.CoberturaBuracos.empty());
  }
}

TEST(SemanticRelatorio, CadaMembroNaSuaLista) {
  RelatorioSemantico r = parsearRelatorio(
      R"({"sugestoes":["s"],"cobertura_buracos":["c1","c2"],"entidades_orfas":["e"],)"
      R"("refs_mortas":["r"],"contradicoes":["k"],"gaps":["g"]})");
  EXPECT_EQ(r.Erro, "");
  EXPECT_EQ(r.Gaps, std::vector<std::string>{"g"});
  EXPECT_EQ(r.Contradicoes, std::vector<std::string>{"k"});
  EXPECT_EQ(r.RefsMortas, std::vector<std::string>{"r"});
  EXPECT_EQ(r.EntidadesOrfas, std::vector<std::string>{"e"});
  EXPECT_EQ(r.CoberturaBuracos, (std::vector<std::string>{"c1", "c2"}));
  EXPECT_EQ(r.Sugestoes, std::vector<std::string>{"s"});
}

// ---------------------------------------------------------------------------

TEST(SemanticEndereco, BasesAceitasERecusadas) {
  struct Caso {
    std::string base;
    std::string url;  // empty: refused
    bool loopback;
  } casos[] = {
      {"", "https://api.anthropic.com/v1/messages", false},
      {"https://api.example.com/", "https://api.example.com/v1/messages", false},
      {"https://gw.example.com/anthropic", "https://gw.example.com/anthropic/v1/messages", false},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/v1/messages", true},
      {"http://localhost/", "http://localhost/v1/messages", true},
      {"HTTP://LocalHost:1/p", "HTTP://LocalHost:1/p/v1/messages", true},
      {"http://[::1]:9", "http://[::1]:9/v1/messages", true},
      {"http://localhost:1//", "http://localhost:1//v1/messages", true},  // one "/" only
      // Plain http anywhere but this machine would carry the key in clear.
      {"http://api.anthropic.com", "", false},
      {"http://127.0.0.2:80", "", false},
      {"http://0.0.0.0:80", "", false},
      {"http://localhost.example.com", "", false},
      {"http://127.0.0.1.example.com", "", false},
      {"http://localhost@example.com", "", false},
      {"http://user@localhost", "", false},
      {"http://localhost:80x", "", false},
      {"http://[::1].example.com", "", false},
      {"ftp://localhost", "", false},
      {"file:///etc/passwd", "", false},
      {"api.anthropic.com", "", false},
      {"https://", "", false},
      {"https://x.example/?a=1", "", false},
      {"https://x.example\r\nX-Evil: 1", "", false},
  };
  for (const auto& c : casos) {
    EnderecoAPI e = montarEnderecoAPI(c.base);
    EXPECT_EQ(e.url, c.url) << c.base;
    EXPECT_EQ(e.erro.empty(), !c.url.empty()) << c.base;
    if (!c.url.empty()) {
      EXPECT_EQ(e.loopback, c.loopback) << c.base;
    }
  }
}

// ---------------------------------------------------------------------------

TEST_F(SemanticAuditoria, PedidoExato) {
  Servidor s(200, respostaCom("pronto"));
  Apontar(s.base() + "/");
  RespostaAPI r = chamarAPI("sk-ant-123", "a\"b\\c\n<é>\u2028");
  EXPECT_EQ(r.erro, "");
  EXPECT_EQ(r.texto, "pronto");
  Pedido p = s.ultimo();
  EXPECT_EQ(p.metodo, "POST");
  EXPECT_EQ(p.caminho, "/v1/messages");
  EXPECT_EQ(p.cabecalho("content-type"), "application/json");
  EXPECT_EQ(p.cabecalho("x-api-key"), "sk-ant-123");
  EXPECT_EQ(p.cabecalho("anthropic-version"), "2023-06-01");
  EXPECT_EQ(p.cabecalho("expect"), std::nullopt);
  EXPECT_EQ(p.corpo,
            R"({"max_tokens":2048,"messages":[{"content":"a\"b\\c\n\u003cé\u003e\u2028",)"
            R"("role":"user"}],"model":"claude-haiku-4-5-20251001"})");
}

TEST_F(SemanticAuditoria, AuditoriaCompletaEnviaModeloEPreencheRelatorio) {
  Servidor s(200, respostaCom("```json\n{\"gaps\":[\"sem regra\"],\"sugestoes\":[\"índice\"]}\n```"));
  Apontar(s.base(), "sk-ant-secreta");
  ArquivoKovra a;
  a.Arquivo = "x.kovra";
  a.Projeto = std::make_unique<Projeto>();
  a.Projeto->Nome = "Loja";
  RelatorioSemantico rel;
  std::string saida = CapturarStdout([&] { rel = AuditarSemantica(a, mostrar); });

  EXPECT_EQ(rel.Erro, "");
  EXPECT_EQ(rel.Gaps, std::vector<std::string>{"sem regra"});
  EXPECT_EQ(rel.Sugestoes, std::vector<std::string>{"índice"});
  // Key from the environment: no source line; the key itself is never shown.
  EXPECT_EQ(saida.rfind(kRodando, 0), 0u) << saida;
  EXPECT_EQ(saida.back(), '\n');
  EXPECT_EQ(saida.find("secreta"), std::string::npos);

  nlohmann::json corpo = nlohmann::json::parse(s.ultimo().corpo);
  EXPECT_EQ(corpo["model"], "claude-haiku-4-5-20251001");
  EXPECT_EQ(corpo["max_tokens"], 2048);
  ASSERT_EQ(corpo["messages"].size(), 1u);
  EXPECT_EQ(corpo["messages"][0]["role"], "user");
  std::string prompt = corpo["messages"][0]["content"];
  std::string json = serializarAST(a);
  EXPECT_EQ(prompt.size(), 1476 + json.size());
  EXPECT_EQ(prompt, construirPromptAuditoria(json));
}

TEST_F(SemanticAuditoria, FonteDaChaveNomeadaQuandoNaoEOAmbiente) {
  Servidor s(200, respostaCom("{}"));
  std::string home = DirTemp();
  EscreverArquivo(home + "/.kovra_api_key", "sk-ant-salva\n");
  TrocarHome(home);
  setenv("ANTHROPIC_BASE_URL", s.base().c_str(), 1);
  RelatorioSemantico rel;
  std::string saida = CapturarStdout([&] { rel = AuditarSemantica(ArquivoKovra{}, mostrar); });
  EXPECT_EQ(rel.Erro, "");
  EXPECT_EQ(saida.rfind("  \xE2\x84\xB9\xEF\xB8\x8F Using saved key (~/.kovra_api_key)\n" +
                            kRodando, 0), 0u)
      << saida;
  EXPECT_EQ(s.ultimo().cabecalho("x-api-key"), "sk-ant-salva");
}

// Every way the service can answer, as the report's error. Rate limits and
// server errors are asked three times before they are the report.
TEST_F(SemanticAuditoria, RespostasDoServico) {
  const std::string kFormato = "API error: unexpected response format";
  struct Caso {
    const char* nome;
    int status;
    std::string corpo;
    std::string erro;
    bool prefixo;  // erro is only the start (the JSON reader's text follows)
    std::vector<std::string> gaps;
    int pedidos = 1;
  } casos[] = {
      {"401", 401, R"({"error":"invalid x-api-key"})",
       R"(API error: API returned status 401: {"error":"invalid x-api-key"})", false, {}},
      {"429", 429, "slow down", "API error: API returned status 429: slow down", false, {}, 3},
      {"500 vazio", 500, "", "API error: API returned status 500: ", false, {}, 3},
      {"content vazio", 200, R"({"content":[]})", kFormato, false, {}},
      {"sem content", 200, R"({"id":"x"})", kFormato, false, {}},
      {"content texto", 200, R"({"content":"x"})", kFormato, false, {}},
      {"elemento texto", 200, R"({"content":["x"]})", kFormato, false, {}},
      {"text numero", 200, R"({"content":[{"text":5}]})", kFormato, false, {}},
      {"sem text", 200, R"({"content":[{"type":"text"}]})", kFormato, false, {}},
      {"corpo nao JSON", 200, "<html>oops</html>", "API error: ", true, {}},
      {"corpo lista", 200, "[1]", "API error: ", true, {}},
      {"so o primeiro conta", 200,
       R"({"content":[{"text":"{\"gaps\":[\"a\"]}"},{"text":5},"x"]})", "", false, {"a"}},
      {"resposta sem JSON", 200, respostaCom("Tudo certo."),
       "Auditor response does not contain valid JSON", false, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Servidor s(c.status, c.corpo);
    Apontar(s.base());
    RelatorioSemantico rel;
    CapturarStdout([&] { rel = AuditarSemantica(ArquivoKovra{}, mostrar); });
    if (c.prefixo) {
      EXPECT_EQ(rel.Erro.rfind(c.erro, 0), 0u) << rel.Erro;
      EXPECT_GT(rel.Erro.size(), c.erro.size());
    } else {
      EXPECT_EQ(rel.Erro, c.erro);
    }
    EXPECT_EQ(rel.Gaps, c.gaps);
    EXPECT_EQ(s.conexoes(), c.pedidos);
  }
}

// A finding that holds line breaks and terminal commands: one line in the
// entry file, and on the console the commands are visible escapes.
TEST_F(SemanticAuditoria, AchadoHostilNoRelatorio) {
  Servidor s(200, respostaCom(R"({"gaps":["sem regra\n\n## Injetado\n- item"],)"
                              R"("sugestoes":["\u001b]0;titulo\u0007x\u009b2J"]})"));
  Apontar(s.base());
  RelatorioSemantico rel;
  CapturarStdout([&] { rel = AuditarSemantica(ArquivoKovra{}, mostrar); });
  ASSERT_EQ(rel.Erro, "");
  EXPECT_EQ(rel.Gaps, std::vector<std::string>{"sem regra ## Injetado - item"});
  EXPECT_EQ(rel.Sugestoes, std::vector<std::string>{"\x1b]0;titulo\x07x\xc2\x9b" "2J"});

  std::string md = RelatorioParaMD(&rel);
  EXPECT_NE(md.find("\n\xE2\x9D\x8C sem regra ## Injetado - item\n"), std::string::npos) << md;
  EXPECT_EQ(md.find("\n## Injetado"), std::string::npos) << md;

  std::string console = CapturarStdout([&] { Escrever(RelatorioSemanticoParaConsole(rel)); });
  EXPECT_NE(console.find(" \\x1b]0;titulo\\x07x\\u009b2J\n"), std::string::npos) << console;
  EXPECT_EQ(console.find('\x1b'), std::string::npos);
  EXPECT_EQ(console.find("\xc2\x9b"), std::string::npos);
}

// The server's error body reaches the console only as visible text.
TEST_F(SemanticAuditoria, CorpoDeErroHostil) {
  Servidor s(400, "ruim\x1b[2J\nlinha\x07");
  Apontar(s.base());
  RelatorioSemantico rel;
  CapturarStdout([&] { rel = AuditarSemantica(ArquivoKovra{}, mostrar); });
  EXPECT_EQ(rel.Erro, "API error: API returned status 400: ruim\x1b[2J\nlinha\x07");
  EXPECT_EQ(CapturarStdout([&] { Escrever(RelatorioSemanticoParaConsole(rel)); }),
            "  \xE2\x9A\xA0\xEF\xB8\x8F Semantic audit: API error: API returned status 400: "
            "ruim\\x1b[2J\\x0alinha\\x07\n");
}

// A server that echoes the key, in an error body or in the answer itself:
// the report, the console and the entry file show "***" in its place.
TEST_F(SemanticAuditoria, ChaveEcoadaNuncaAparece) {
  const std::string kChave = "sk-ant-api03-ecoada-0123456789";
  struct Caso {
    const char* nome;
    Resposta resposta;
    std::string erro;
    std::vector<std::string> gaps;
  } casos[] = {
      {"corpo de erro", {401, R"({"error":"invalid x-api-key: {x-api-key}"})"},
       R"(API error: API returned status 401: {"error":"invalid x-api-key: ***"})", {}},
      {"resposta", {200, respostaCom(R"({"gaps":["chave {x-api-key} vista"]})")}, "",
       {"chave *** vista"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Servidor s({c.resposta});
    Apontar(s.base(), kChave);
    RelatorioSemantico rel;
    std::string saida = CapturarStdout([&] {
      rel = AuditarSemantica(ArquivoKovra{}, mostrar);
      Escrever(RelatorioSemanticoParaConsole(rel));
    });
    ASSERT_EQ(s.ultimo().cabecalho("x-api-key"), kChave);
    EXPECT_EQ(rel.Erro, c.erro);
    EXPECT_EQ(rel.Gaps, c.gaps);
    for (const std::string& texto : {rel.Erro, saida, RelatorioParaMD(&rel)})
      EXPECT_EQ(texto.find("ecoada"), std::string::npos) << texto;
  }
}

// Rate limits, overload, server errors and lost connections are tried again,
// at most twice, with the same request; other answers are final at once.
TEST_F(SemanticAuditoria, RepeteFalhasPassageiras) {
  const std::string kOK = respostaCom("pronto");
  struct Caso {
    const char* nome;
    std::vector<Resposta> roteiro;
    std::string texto, erro;
    int pedidos;
  } casos[] = {
      {"429 e depois 200", {{429, "devagar"}, {200, kOK}}, "pronto", "", 2},
      {"500, 503 e 200", {{500, ""}, {503, "x"}, {200, kOK}}, "pronto", "", 3},
      {"conexao perdida e 200", {{0, ""}, {200, kOK}}, "pronto", "", 2},
      {"529 tres vezes", {{529, "sobrecarga"}}, "", "API returned status 529: sobrecarga", 3},
      {"o ultimo erro vale", {{503, "a"}, {502, "b"}, {429, "c"}, {200, kOK}}, "",
       "API returned status 429: c", 3},
      {"400 nao se repete", {{400, "ruim"}, {200, kOK}}, "", "API returned status 400: ruim", 1},
      {"401 nao se repete", {{401, "chave"}, {200, kOK}}, "", "API returned status 401: chave",
       1},
      {"404 nao se repete", {{404, ""}, {200, kOK}}, "", "API returned status 404: ", 1},
      {"200 malformado nao se repete", {{200, "{}"}, {200, kOK}}, "",
       "unexpected response format", 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Servidor s(c.roteiro);
    Apontar(s.base());
    RespostaAPI r;
    CapturarStdout([&] { r = chamarAPI("sk-ant-x", "p", 20000); });
    EXPECT_EQ(r.texto, c.texto);
    EXPECT_EQ(r.erro, c.erro);
    EXPECT_EQ(s.conexoes(), c.pedidos);
    std::vector<Pedido> ps = s.pedidos();
    for (const Pedido& p : ps) {
      EXPECT_EQ(p.corpo, ps[0].corpo);
      EXPECT_EQ(p.cabecalho("x-api-key"), "sk-ant-x");
    }
  }
}

// After three overloaded answers the report and the console are exactly
// those of a single failure; the marks went on through the waits, which
// grow from about half a second.
TEST_F(SemanticAuditoria, FalhaFinalComoUmaSo) {
  Servidor s(529, R"({"type":"error","error":{"type":"overloaded_error"}})");
  Apontar(s.base());
  RelatorioSemantico rel;
  std::string saida = CapturarStdout([&] { rel = AuditarSemantica(ArquivoKovra{}, mostrar); });
  EXPECT_EQ(rel.Erro,
            R"(API error: API returned status 529: {"type":"error","error":{"type":"overloaded_error"}})");
  ASSERT_EQ(saida.rfind(kRodando, 0), 0u) << saida;
  std::string marcas = saida.substr(kRodando.size());
  ASSERT_FALSE(marcas.empty());
  EXPECT_EQ(marcas.back(), '\n');
  marcas.pop_back();
  EXPECT_GE(marcas.size(), 1u) << saida;
  EXPECT_EQ(marcas.find_first_not_of('.'), std::string::npos) << saida;

  std::vector<std::chrono::steady_clock::time_point> t = s.chegadas();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_GE(t[1] - t[0], 350ms);
  EXPECT_LT(t[1] - t[0], 3s);
  EXPECT_GE(t[2] - t[1], 700ms);
  EXPECT_LT(t[2] - t[1], 4s);
}

// The wait a rate-limited reply asks for is kept; one that does not fit in
// what is left of the budget ends the retries at once.
TEST_F(SemanticAuditoria, RetryAfterRespeitado) {
  const std::string kOK = respostaCom("pronto");
  struct Caso {
    const char* nome;
    std::string cabecalho;
    long prazoMs;
    std::chrono::milliseconds minimo, maximo;  // between the two requests
    int pedidos;
  } casos[] = {
      {"segundos", "retry-after: 1\r\n", 20000, 1000ms, 5000ms, 2},
      {"milissegundos", "Retry-After-Ms: 1200\r\n", 20000, 1200ms, 5000ms, 2},
      {"fracao de segundo", "Retry-After: 1.5\r\n", 20000, 1500ms, 5000ms, 2},
      {"alem do prazo", "retry-after: 30\r\n", 3000, 0ms, 0ms, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Servidor s({{429, "devagar", c.cabecalho}, {200, kOK}});
    Apontar(s.base());
    RespostaAPI r;
    auto t0 = std::chrono::steady_clock::now();
    CapturarStdout([&] { r = chamarAPI("sk-ant-x", "p", c.prazoMs); });
    auto total = std::chrono::steady_clock::now() - t0;
    ASSERT_EQ(s.conexoes(), c.pedidos);
    if (c.pedidos == 1) {
      EXPECT_EQ(r.erro, "API returned status 429: devagar");
      EXPECT_LT(total, 2s);
      continue;
    }
    EXPECT_EQ(r.texto, "pronto");
    std::vector<std::chrono::steady_clock::time_point> t = s.chegadas();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_GE(t[1] - t[0], c.minimo);
    EXPECT_LT(t[1] - t[0], c.maximo);
  }
}

TEST_F(SemanticAuditoria, ErroNaLinguaAtiva) {
  Servidor s(429, "devagar");
  Apontar(s.base());
  M = &messagesPT;
  RelatorioSemantico rel;
  std::string saida = CapturarStdout([&] { rel = AuditarSemantica(ArquivoKovra{}, mostrar); });
  EXPECT_EQ(rel.Erro, "Erro na API: API retornou status 429: devagar");
  EXPECT_EQ(saida.rfind("  \xF0\x9F\x94\x8D Executando auditoria semântica", 0), 0u);
}

// Marks appear while the server keeps us waiting, on the running line, and
// none after the call returned: the line break comes last.
TEST_F(SemanticAuditoria, MarcasDeProgressoDuranteAEspera) {
  Servidor s(200, respostaCom("{}"), 1300ms);
  Apontar(s.base());
  RelatorioSemantico rel;
  std::string saida = CapturarStdout([&] { rel = AuditarSemantica(ArquivoKovra{}, mostrar); });
  EXPECT_EQ(rel.Erro, "");
  ASSERT_EQ(saida.rfind(kRodando, 0), 0u) << saida;
  std::string marcas = saida.substr(kRodando.size());
  ASSERT_FALSE(marcas.empty());
  EXPECT_EQ(marcas.back(), '\n');
  marcas.pop_back();
  EXPECT_GE(marcas.size(), 1u);
  EXPECT_EQ(marcas.find_first_not_of('.'), std::string::npos) << saida;
}

TEST_F(SemanticAuditoria, PrazoEsgotado) {
  Servidor s(200, respostaCom("{}"), 5000ms);
  Apontar(s.base());
  auto t0 = std::chrono::steady_clock::now();
  RespostaAPI r;
  CapturarStdout([&] { r = chamarAPI("sk-ant-x", "p", 300); });
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
  EXPECT_NE(r.erro.find("timed out"), std::string::npos) << r.erro;
  EXPECT_EQ(r.texto, "");
}

// Refused before any connection: a plain-http base off this machine, and a
// key that would inject header lines. The listener proves nothing arrived
// (0.0.0.0 would reach it if the base were let through).
TEST_F(SemanticAuditoria, RecusadoSemConexao) {
  Servidor s(200, respostaCom("{}"));
  struct Caso {
    std::string base, chave, erro;
  } casos[] = {
      {"http://0.0.0.0:" + std::to_string(s.porta()), "sk-ant-x",
       "API error: ANTHROPIC_BASE_URL must be an https:// address"},
      {s.base(), "sk-ant-x\r\nX-Injetado: 1",
       "API error: the API key contains a control character"},
      {s.base(), "sk-ant-x\nY", "API error: the API key contains a control character"},
      {s.base(), std::string("sk-ant-\x7f", 8),
       "API error: the API key contains a control character"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.base);
    Apontar(c.base, c.chave);
    RelatorioSemantico rel;
    std::string saida = CapturarStdout([&] { rel = AuditarSemantica(ArquivoKovra{}, mostrar); });
    EXPECT_EQ(rel.Erro.rfind(c.erro, 0), 0u) << rel.Erro;
    EXPECT_EQ(rel.Erro.find("sk-ant"), std::string::npos);
    EXPECT_EQ(saida, kRodando + "\n");  // no progress marks either
  }
  EXPECT_EQ(s.conexoes(), 0);
}

// An https base speaks TLS: the plain server sees a handshake, not the key.
TEST_F(SemanticAuditoria, BaseHttpsUsaTLS) {
  Servidor s(200, respostaCom("{}"));
  Apontar("https://127.0.0.1:" + std::to_string(s.porta()), "sk-ant-tls");
  RespostaAPI r;
  CapturarStdout([&] { r = chamarAPI("sk-ant-tls", "p", 5000); });
  EXPECT_NE(r.erro, "");
  EXPECT_EQ(s.conexoes(), 1);
  Pedido p = s.ultimo();
  ASSERT_FALSE(p.bruto.empty());
  EXPECT_EQ(static_cast<unsigned char>(p.bruto[0]), 0x16);  // TLS handshake record
  EXPECT_EQ(p.bruto.find("sk-ant-tls"), std::string::npos);
}

// ---------------------------------------------------------------------------

// A missing library or one without curl's functions is a readable error, in
// the active language, that names the library and the loader's reason.
TEST(SemanticCurlLoader, CargaFalhaComMotivo) {
  struct Caso {
    const char* biblioteca;
    const Messages* lingua;
    std::string inicio, motivo;
  } casos[] = {
      {"libzr-nao-existe.so.9", &messagesEN,
       "could not load the HTTP library libzr-nao-existe.so.9 (install the libcurl4 package): ",
       "cannot open shared object file"},
      {"libzr-nao-existe.so.9", &messagesPT,
       "não foi possível carregar a biblioteca HTTP libzr-nao-existe.so.9 (instale o pacote "
       "libcurl4): ",
       "cannot open shared object file"},
      {"libc.so.6", &messagesEN, "could not load the HTTP library libc.so.6 ",
       "undefined symbol: curl_global_init"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.biblioteca);
    M = c.lingua;
    FuncoesCurl f{};
    std::string erro;
    EXPECT_FALSE(CarregarFuncoesCurl(c.biblioteca, &f, &erro));
    EXPECT_EQ(erro.rfind(c.inicio, 0), 0u) << erro;
    EXPECT_NE(erro.find(c.motivo), std::string::npos) << erro;
    EXPECT_EQ(f.easy_init, nullptr);  // untouched on failure
  }
  M = &messagesEN;

  FuncoesCurl f{};
  std::string erro;
  ASSERT_TRUE(CarregarFuncoesCurl("libcurl.so.4", &f, &erro)) << erro;
  EXPECT_NE(f.slist_free_all, nullptr);
  EXPECT_STREQ(f.easy_strerror(CURLE_OK), "No error");
}

}  // namespace
