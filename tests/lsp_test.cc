#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "i18n.h"
#include "lsp.h"
#include "lsp_document.h"
#include "lsp_json.h"
#include "lsp_outline.h"
#include "parser.h"
#include "test_util.h"

using json = nlohmann::json;

namespace {

constexpr const char* kUri = "file:///tmp/app.kovra";

// A source with every block, accented names and an emoji in a rule name
// (two UTF-16 units), a dead relationship, a dead rule and a quoted one.
const char* const kFonte =
    "// Fonte de teste \xF0\x9F\x98\x80\n"       // 0
    "1. Projeto\n"                               // 1
    "   nome: Loja\n"                            // 2
    "1.1. Stack\n"                               // 3
    "   backend: Go\n"                           // 4
    "2. Banco de Dados\n"                        // 5
    "2.0. Configuração\n"                        // 6
    "   escopo: global\n"                        // 7
    "2.1. Tabela Clientes\n"                     // 8
    "   id: uuid, chave-primaria\n"              // 9
    "   situação: texto, obrigatorio\n"          // 10
    "2.2. Tabela Pedidos\n"                      // 11
    "   id: uuid, chave-primaria\n"              // 12
    "   Cliente_ID: uuid, indexed, padrao: \"x`y\"\n"  // 13
    "2.2.1. Relacionamentos\n"                   // 14
    "   cliente_id -> Clientes.id\n"             // 15
    "   outro -> Fantasma.id\n"                  // 16
    "3. Regras de Negócio\n"                     // 17
    "3.1. Regra Limite\xF0\x9F\x98\x80\n"        // 18
    "   contexto: pedido *novo*\n"               // 19
    "   condicao: valor > 10\n"                  // 20
    "   acao: recusar\n"                         // 21
    "4. Endpoints\n"                             // 22
    "4.1. Endpoint Criar\n"                      // 23
    "   rota: POST /x\n"                         // 24
    "   regras: Limite\xF0\x9F\x98\x80\n"        // 25
    "   rules: Inexistente\n"                    // 26
    "4.1.1. Dados de Entrada\n"                  // 27
    "   nome: texto\n"                           // 28
    "7. Serviços\n"                              // 29
    "7.1. Serviço Backup\n"                      // 30
    "   regras: \"Limite\xF0\x9F\x98\x80\"\n"    // 31
    "6. Segurança\n"                             // 32
    "   acesso: todos\n";                        // 33

std::string quadroBruto(std::string_view corpo) {
  return "Content-Length: " + std::to_string(corpo.size()) + "\r\n\r\n" + std::string(corpo);
}
std::string quadro(const json& j) { return quadroBruto(j.dump()); }

json requisicao(const json& id, const std::string& metodo, const json& params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}, {"params", params}};
}
json notificacao(const std::string& metodo, const json& params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"method", metodo}, {"params", params}};
}

// The bodies of a framed output. Every message must be framed exactly:
// "Content-Length: N\r\n\r\n" and N bytes of JSON.
std::vector<json> desenquadrar(std::string_view saida) {
  std::vector<json> out;
  while (!saida.empty()) {
    const size_t fim = saida.find("\r\n\r\n");
    if (fim == std::string_view::npos || !saida.starts_with("Content-Length: ")) {
      ADD_FAILURE() << "bad frame: " << saida.substr(0, 80);
      break;
    }
    const size_t n = std::stoul(std::string(saida.substr(16, fim - 16)));
    if (saida.size() < fim + 4 + n) {
      ADD_FAILURE() << "short body";
      break;
    }
    out.push_back(json::parse(saida.substr(fim + 4, n)));
    saida.remove_prefix(fim + 4 + n);
  }
  return out;
}

json posicao(int64_t l, int64_t c) { return {{"line", l}, {"character", c}}; }

json mudanca(const json& de, const json& ate, const std::string& texto) {
  return {{"range", {{"start", de}, {"end", ate}}}, {"text", texto}};
}
json paramsMudanca(int versao, const json& mudancas, const std::string& uri = kUri) {
  return {{"textDocument", {{"uri", uri}, {"version", versao}}}, {"contentChanges", mudancas}};
}

// "l:c-l:c" of a range.
std::string faixa(const json& r) {
  auto p = [](const json& x) {
    return std::to_string(x["line"].get<int64_t>()) + ":" +
           std::to_string(x["character"].get<int64_t>());
  };
  return p(r["start"]) + "-" + p(r["end"]);
}

// An in-process server with a client's bookkeeping.
class Sessao {
 public:
  explicit Sessao(bool inicializar = true) {
    if (!inicializar) return;
    Pedir("initialize", {{"capabilities", json::object()}});
    Notificar("initialized");
  }

  std::vector<json> Enviar(const json& msg) { return EnviarBruto(msg.dump()); }
  std::vector<json> EnviarBruto(std::string_view corpo) {
    std::vector<json> out;
    for (const std::string& s : servidor.Tratar(std::string(corpo))) out.push_back(json::parse(s));
    return out;
  }
  // The response to one request.
  json Pedir(const std::string& metodo, const json& params = json::object()) {
    const int id = ++ultimoId;
    std::vector<json> out = Enviar(requisicao(id, metodo, params));
    if (out.size() != 1) {
      ADD_FAILURE() << metodo << ": " << out.size() << " messages";
      return json();
    }
    EXPECT_EQ(out[0]["id"], id);
    return out[0];
  }
  json Resultado(const std::string& metodo, const json& params) {
    json r = Pedir(metodo, params);
    EXPECT_TRUE(r.contains("result")) << r.dump();
    return r["result"];
  }
  std::vector<json> Notificar(const std::string& metodo, const json& params = json::object()) {
    return Enviar(notificacao(metodo, params));
  }
  // Opens `texto`; the diagnostics published for it.
  json Abrir(const std::string& texto, int versao = 1, const std::string& uri = kUri) {
    std::vector<json> out = Notificar(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "kovra"}, {"version", versao}, {"text", texto}}}});
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? json() : out[0]["params"];
  }
  json Em(int64_t l, int64_t c, const std::string& uri = kUri) {
    return {{"textDocument", {{"uri", uri}}}, {"position", posicao(l, c)}};
  }

  ServidorLsp servidor;
  int ultimoId = 0;
};

// The active catalogue for one scope.
class Idioma {
 public:
  explicit Idioma(const Messages* m) : antes_(M) { M = m; }
  ~Idioma() { M = antes_; }

 private:
  const Messages* antes_;
};

// ---------------------------------------------------------------------------
// UTF-8 <-> UTF-16 for the edit oracle below (valid UTF-8 only).

std::u16string utf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) { cp = c; n = 1; }
    else if (c < 0xE0) { cp = c & 0x1F; n = 2; }
    else if (c < 0xF0) { cp = c & 0x0F; n = 3; }
    else { cp = c & 0x07; n = 4; }
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string utf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00) cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// A position's index in a UTF-16 text, by the protocol's rules, written
// independently of the server: lines end at "\n", "\r\n" or "\r"; a unit
// past the line's end is its end, a line past the last is the text's end.
size_t indice16(const std::u16string& t, int64_t linha, int64_t caractere) {
  size_t i = 0;
  for (int64_t l = 0; l < linha; ++l) {
    while (i < t.size() && t[i] != u'\n' && t[i] != u'\r') ++i;
    if (i == t.size()) return t.size();
    i += (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ? 2 : 1;
  }
  size_t fim = i;
  while (fim < t.size() && t[fim] != u'\n' && t[fim] != u'\r') ++fim;
  return std::min(fim, i + static_cast<size_t>(caractere));
}

}  // namespace

// ---------------------------------------------------------------------------
// Positions and edits of the text model.

TEST(LspDocumento, PositionsCountUtf16Units) {
  // "ç" and "ã" are two bytes and one unit, "€" three bytes and one unit,
  // the emoji four bytes and two units.
  const DocumentoTexto d("ação €\xF0\x9F\x98\x80x\r\nb\rc\n\nfim");
  struct Caso {
    PosicaoLsp p;
    size_t byte;
  };
  const Caso casos[] = {
      {{0, 0}, 0},   {{0, 1}, 1},    {{0, 2}, 3},   {{0, 3}, 5},  {{0, 4}, 6},
      {{0, 5}, 7},   {{0, 6}, 10},   {{0, 8}, 14},  {{0, 9}, 15},
      {{0, 7}, 10},   // inside the surrogate pair: the emoji's start
      {{0, 99}, 15},  // past the line's end: before its "\r\n"
      {{1, 0}, 17},  {{1, 1}, 18},   {{1, 5}, 18},  // "b" ends at a lone "\r"
      {{2, 0}, 19},  {{2, 1}, 20},   {{3, 0}, 21},  {{3, 4}, 21},
      {{4, 3}, 25},  {{5, 0}, 25},   {{999999999, 7}, 25},
      {{-1, 3}, 0},  {{0, -5}, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.p.linha) + ":" + std::to_string(c.p.caractere));
    EXPECT_EQ(d.Byte(c.p), c.byte);
  }
  EXPECT_EQ(d.Linhas(), 5u);
  // And back: every character boundary maps to its position.
  const std::pair<size_t, PosicaoLsp> volta[] = {
      {0, {0, 0}},  {3, {0, 2}},  {4, {0, 2}} /* inside "ç" */, {10, {0, 6}},
      {12, {0, 6}} /* inside the emoji */, {14, {0, 8}}, {16, {0, 9}} /* inside "\r\n" */,
      {17, {1, 0}}, {19, {2, 0}}, {21, {3, 0}}, {25, {4, 3}}, {999, {4, 3}},
  };
  for (const auto& [b, p] : volta) EXPECT_EQ(d.Posicao(b), p) << b;
}

TEST(LspDocumento, InvalidUtf8CountsOneUnitPerByte) {
  // A stray continuation byte, a truncated sequence, an encoded surrogate
  // and an overlong "/": each invalid byte is one unit, as U+FFFD would be.
  const DocumentoTexto d(std::string("a\x80" "b\xE2\x82" "c\xED\xA0\x80" "d\xC0\xAF" "e\n"));
  EXPECT_EQ(UnidadesUTF16(d.Texto().substr(0, d.FimLinha(0))), 13);
  EXPECT_EQ(d.Byte({0, 2}), 2u);
  EXPECT_EQ(d.Byte({0, 5}), 5u);
  EXPECT_EQ(d.Byte({0, 13}), 13u);
  EXPECT_EQ(d.Posicao(13), (PosicaoLsp{0, 13}));
  for (size_t b = 0; b <= 13; ++b) {
    const PosicaoLsp p = d.Posicao(b);
    EXPECT_EQ(d.Byte(p), b) << b;
  }
  EXPECT_EQ(d.IntervaloDaLinha(0), (IntervaloLsp{{0, 0}, {0, 13}}));
}

TEST(LspDocumento, LexerLinesMapToProtocolLines) {
  // A lone "\r" breaks a protocol line, not a lexer line.
  const DocumentoTexto d("a\rb\nc\r\nd\n");
  EXPECT_EQ(d.Linhas(), 5u);
  EXPECT_EQ(d.LinhaDaLinhaLexica(1), 0u);
  EXPECT_EQ(d.LinhaDaLinhaLexica(2), 2u);
  EXPECT_EQ(d.LinhaDaLinhaLexica(3), 3u);
  EXPECT_EQ(d.LinhaDaLinhaLexica(4), 4u);
  EXPECT_EQ(d.LinhaDaLinhaLexica(99), 4u);
  const DocumentoTexto simples("a\nb\r\nc");
  EXPECT_EQ(simples.LinhaDaLinhaLexica(3), 2u);
  EXPECT_EQ(simples.LinhaDaLinhaLexica(0), 0u);
}

TEST(LspDocumento, EditsReplaceTheirRange) {
  struct Caso {
    const char* antes;
    PosicaoLsp de, ate;
    const char* novo;
    const char* depois;
  };
  const Caso casos[] = {
      {"abc", {0, 1}, {0, 2}, "X", "aXc"},
      {"abc", {0, 3}, {0, 3}, "\nd", "abc\nd"},
      {"ação\nfim", {0, 1}, {1, 1}, "", "aim"},
      {"a\xF0\x9F\x98\x80" "b", {0, 1}, {0, 3}, "", "ab"},
      {"a\xF0\x9F\x98\x80" "b", {0, 3}, {0, 3}, "!", "a\xF0\x9F\x98\x80!b"},
      // A range that runs past the end stops there.
      {"abc\ndef", {1, 1}, {7, 0}, "Z", "abc\ndZ"},
      {"abc\ndef", {0, 10}, {0, 99}, "Z", "abcZ\ndef"},
      {"abc", {5, 0}, {9, 9}, "!", "abc!"},
      // Line breaks are whole: "\r\n" goes as one.
      {"a\r\nb", {0, 1}, {1, 0}, "", "ab"},
      {"a\r\nb", {0, 1}, {0, 1}, "\r", "a\r\r\nb"},
      // An end before the start is an insertion at the start.
      {"abcd", {0, 3}, {0, 1}, "X", "abcXd"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.antes);
    DocumentoTexto d(c.antes);
    d.Substituir(c.de, c.ate, c.novo);
    EXPECT_EQ(d.Texto(), c.depois);
    EXPECT_EQ(d.Linhas(), DocumentoTexto(c.depois).Linhas());
  }
}

TEST(LspDocumento, RandomEditsMatchAUtf16Oracle) {
  // Edits at positions chosen in UTF-16 (including past line and text ends,
  // never between the halves of a pair) against an independent UTF-16 model.
  const std::vector<std::string> pedacos = {"a", "ç", "€", "\xF0\x9F\x98\x80", "\n", "\r\n",
                                            "\r", " ", "ã", "Z"};
  std::mt19937 rng(1234);
  for (int rodada = 0; rodada < 200; ++rodada) {
    std::string inicial;
    for (int i = 0; i < 20; ++i) inicial += pedacos[rng() % pedacos.size()];
    DocumentoTexto d(inicial);
    std::u16string oraculo = utf16(inicial);
    for (int passo = 0; passo < 20; ++passo) {
      auto sortear = [&]() {
        const int64_t l = static_cast<int64_t>(rng() % (d.Linhas() + 1));
        int64_t c = static_cast<int64_t>(rng() % 8);
        // Never inside a pair: step back off a low surrogate.
        const size_t i = indice16(oraculo, l, c);
        if (i > 0 && i < oraculo.size() && oraculo[i] >= 0xDC00 && oraculo[i] < 0xE000 &&
            indice16(oraculo, l, c - 1) == i - 1)
          --c;
        return PosicaoLsp{l, c};
      };
      PosicaoLsp a = sortear(), b = sortear();
      if (DepoisDe(a, b)) std::swap(a, b);
      std::string novo;
      for (unsigned k = rng() % 3; k > 0; --k) novo += pedacos[rng() % pedacos.size()];
      const size_t ia = indice16(oraculo, a.linha, a.caractere);
      const size_t ib = std::max(ia, indice16(oraculo, b.linha, b.caractere));
      oraculo.replace(ia, ib - ia, utf16(novo));
      d.Substituir(a, b, novo);
      ASSERT_EQ(d.Texto(), utf8(oraculo)) << "round " << rodada << " step " << passo;
    }
  }
}

// ---------------------------------------------------------------------------
// Framing.

namespace {

// The events of `bytes` fed whole and then one byte at a time: both must
// give the same events, which are returned as "M:body", "H", "G:size" and
// "S:size".
std::vector<std::string> eventos(std::string_view bytes, size_t limite = kLimiteMensagemLsp) {
  auto ler = [&](size_t pedaco) {
    LeitorMensagens l(limite);
    std::vector<std::string> out;
    LeitorMensagens::Evento ev;
    for (size_t i = 0; i < bytes.size(); i += pedaco) {
      l.Alimentar(bytes.substr(i, pedaco));
      while (l.Proximo(&ev)) {
        switch (ev.tipo) {
          case LeitorMensagens::Evento::Mensagem: out.push_back("M:" + ev.corpo); break;
          case LeitorMensagens::Evento::CabecalhoInvalido: out.push_back("H"); break;
          case LeitorMensagens::Evento::Grande: out.push_back("G:" + std::to_string(ev.tamanho)); break;
          case LeitorMensagens::Evento::SemMemoria: out.push_back("S:" + std::to_string(ev.tamanho)); break;
        }
      }
    }
    return out;
  };
  std::vector<std::string> inteiro = ler(std::max<size_t>(bytes.size(), 1));
  EXPECT_EQ(ler(1), inteiro) << "fed byte by byte";
  EXPECT_EQ(ler(7), inteiro) << "fed 7 bytes at a time";
  return inteiro;
}

}  // namespace

TEST(LspQuadros, HeadersFrameBodies) {
  using V = std::vector<std::string>;
  struct Caso {
    std::string bytes;
    V esperado;
  };
  const std::string longo(10000, 'x');
  const Caso casos[] = {
      {"Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]", {"M:{}", "M:[1]"}},
      {"Content-Length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}",
       {"M:{}"}},
      {"content-length:2\r\n\r\n{}", {"M:{}"}},
      {"CONTENT-LENGTH:   2  \n\n{}", {"M:{}"}},  // bare line feeds
      {"\r\n\r\nContent-Length: 0\r\n\r\n", {"M:"}},  // blank lines between messages
      {"Content-Length: 2\r\nContent-Length: 3\r\n\r\n{} ", {"M:{} "}},  // the last one counts
      // A block without Content-Length: skipped up to the next one.
      {"Content-Type: x\r\n\r\n{\"a\":1}\r\nContent-Length: 2\r\n\r\n{}", {"H", "M:{}"}},
      // Lines that are no header.
      {"garbage\r\nmore\r\nContent-Length: 2\r\n\r\n{}", {"H", "M:{}"}},
      {": x\r\nContent-Length: 2\r\n\r\n{}", {"H", "M:{}"}},
      {"Content-Length: 2x\r\n\r\nContent-Length: 2\r\n\r\n[]", {"H", "M:[]"}},
      {"Content-Length: -2\r\n\r\nContent-Length: 2\r\n\r\n[]", {"H", "M:[]"}},
      {"Content-Length: \r\n\r\nContent-Length: 2\r\n\r\n[]", {"H", "M:[]"}},
      // Content-Length in the middle of a garbage line does not count.
      {"xx Content-Length: 9\r\nContent-Length: 2\r\n\r\n[]", {"H", "M:[]"}},
      // A header line that never ends, or too long a one.
      {longo + "\r\nContent-Length: 2\r\n\r\n[]", {"H", "M:[]"}},
      {"X: " + longo + "\r\nContent-Length: 2\r\n\r\n[]", {"H", "M:[]"}},
      {"X: " + std::string(8188, 'v') + "\r\nContent-Length: 2\r\n\r\n[]", {"M:[]"}},
      {"X: " + std::string(8189, 'v') + "\r\nContent-Length: 2\r\n\r\n[]", {"H", "M:[]"}},
      // Too short a length: the rest is garbage until the next header.
      {"Content-Length: 1\r\n\r\n{}\r\nContent-Length: 2\r\n\r\n[]", {"M:{", "H", "M:[]"}},
      // A body that never arrives gives nothing.
      {"Content-Length: 50\r\n\r\n{}", {}},
      {"Content-Length: 2\r\n", {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.bytes.substr(0, 60));
    EXPECT_EQ(eventos(c.bytes), c.esperado);
  }
}

TEST(LspQuadros, LengthsOverTheLimitAreRefusedNotCountedOut) {
  // Each header block (the limit is 64 here), then a message on the next
  // line: a length over the limit or past 64 bits never makes the reader
  // skip or wait for that many bytes; it finds the next header.
  struct Caso {
    std::string cabecalho;
    std::string evento;
  };
  const Caso casos[] = {
      {"Content-Length: 65", "G:65"},
      {"Content-Length: 1000000000000000", "G:1000000000000000"},
      {"Content-Length: 18446744073709551615", "G:18446744073709551615"},  // 2^64 - 1
      {"Content-Length: 18446744073709551616", "H"},                       // 2^64
      {"Content-Length: 99999999999999999999999999", "H"},
      {"Content-Length: 1e15", "H"},
      // Of two lengths the last counts, and is refused alike.
      {"Content-Length: 2\r\nContent-Length: 1000", "G:1000"},
      {"Content-Length: 2\r\nContent-Length: 99999999999999999999999999", "H"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cabecalho);
    EXPECT_EQ(eventos(c.cabecalho + "\r\n\r\nContent-Length: 2\r\n\r\n{}", 64),
              (std::vector<std::string>{c.evento, "M:{}"}));
  }
  // The body after a refused header is garbage to skip, line by line.
  const std::string corpo(100, 'z');
  EXPECT_EQ(eventos("Content-Length: 100\r\n\r\n" + corpo + "\r\nContent-Length: 2\r\n\r\n{}", 64),
            (std::vector<std::string>{"G:100", "M:{}"}));
  EXPECT_EQ(eventos("Content-Length: 64\r\n\r\n" + corpo.substr(0, 64), 64),
            (std::vector<std::string>{"M:" + corpo.substr(0, 64)}));
}

// ---------------------------------------------------------------------------
// JSON-RPC and the lifecycle, through the message loop.

namespace {

struct Rodada {
  int codigo;
  std::vector<json> saida;
};

Rodada rodar(const std::string& entrada, size_t pedaco = 65536) {
  std::string saida;
  const int codigo = RodarLspEmMemoria(entrada, &saida, pedaco);
  return Rodada{codigo, desenquadrar(saida)};
}

// The error code of a response, 0 for a result.
int codigoDe(const json& r) { return r.contains("error") ? r["error"]["code"].get<int>() : 0; }

}  // namespace

TEST(LspProtocolo, InitializeAdvertisesWhatIsImplemented) {
  Sessao s(false);
  const json r = s.Pedir("initialize", {{"processId", nullptr}, {"capabilities", json::object()}});
  const json esperado = json::parse(R"({
    "capabilities": {
      "positionEncoding": "utf-16",
      "textDocumentSync": {"openClose": true, "change": 2},
      "documentSymbolProvider": true,
      "definitionProvider": true,
      "referencesProvider": true,
      "hoverProvider": true,
      "completionProvider": {"triggerCharacters": [" ", ">", ".", ","]},
      "codeActionProvider": {"codeActionKinds": ["quickfix"]},
      "renameProvider": {"prepareProvider": true},
      "documentHighlightProvider": true,
      "foldingRangeProvider": true,
      "semanticTokensProvider": {
        "legend": {
          "tokenTypes": ["keyword", "number", "class", "function", "struct", "property", "type",
                         "modifier", "comment"],
          "tokenModifiers": ["declaration"]
        },
        "full": {"delta": true}
      },
      "workspaceSymbolProvider": true,
      "documentFormattingProvider": true,
      "documentRangeFormattingProvider": true
    },
    "serverInfo": {"name": "zararudad"}
  })");
  json obtido = r["result"];
  // The version is the program's own.
  const std::string versao = obtido["serverInfo"]["version"];
  obtido["serverInfo"].erase("version");
  EXPECT_EQ(obtido, esperado);
  EXPECT_NE(RodarBinario({"--version"}).saida.find(" v" + versao + "\n"), std::string::npos) << versao;
  EXPECT_EQ(r["jsonrpc"], "2.0");
}

TEST(LspProtocolo, RequestsAndErrorCodes) {
  // Each case: messages after a fresh start; the (id, code) of every
  // response, in order (0 for a result), and the exit code at the end of
  // the input.
  struct Caso {
    const char* nome;
    std::string entrada;
    std::vector<std::pair<json, int>> respostas;
    int codigo;
  };
  const json init = requisicao(1, "initialize");
  const std::string iniciado = quadro(init) + quadro(notificacao("initialized"));
  const Caso casos[] = {
      {"before initialize", quadro(requisicao(7, "textDocument/hover")) + quadro(init),
       {{7, -32002}, {1, 0}}, 1},
      {"notifications before initialize drop",
       quadro(notificacao("textDocument/didOpen",
                          {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", "x"}}}})),
       {}, 1},
      {"unknown request", iniciado + quadro(requisicao(2, "textDocument/typeDefinition")),
       {{1, 0}, {2, -32601}}, 1},
      {"$/ request", iniciado + quadro(requisicao("a", "$/unknown")), {{1, 0}, {"a", -32601}}, 1},
      {"ignored notifications",
       iniciado + quadro(notificacao("$/cancelRequest", {{"id", 1}})) +
           quadro(notificacao("workspace/didChangeConfiguration")) +
           quadro(notificacao("$/setTrace", {{"value", "off"}})),
       {{1, 0}}, 1},
      {"second initialize", iniciado + quadro(requisicao(2, "initialize")), {{1, 0}, {2, -32600}}, 1},
      {"shutdown then exit", iniciado + quadro(requisicao(2, "shutdown")) + quadro(notificacao("exit")),
       {{1, 0}, {2, 0}}, 0},
      {"null params",
       iniciado + quadro(requisicao(2, "shutdown", nullptr)) + quadro(notificacao("exit", nullptr)),
       {{1, 0}, {2, 0}}, 0},
      {"exit without shutdown", iniciado + quadro(notificacao("exit")) + quadro(requisicao(2, "shutdown")),
       {{1, 0}}, 1},
      {"exit before initialize", quadro(notificacao("exit")), {}, 1},
      {"end of input after shutdown", iniciado + quadro(requisicao(2, "shutdown")),
       {{1, 0}, {2, 0}}, 0},
      {"requests after shutdown",
       iniciado + quadro(requisicao(2, "shutdown")) + quadro(requisicao(3, "textDocument/hover")),
       {{1, 0}, {2, 0}, {3, -32600}}, 0},
      {"invalid JSON", iniciado + quadroBruto(std::string_view("{\"jsonrpc\": \"2.0\", ")),
       {{1, 0}, {nullptr, -32700}}, 1},
      {"invalid UTF-8 in JSON", iniciado + quadroBruto(std::string_view("{\"a\": \"\xC3\"}")),
       {{1, 0}, {nullptr, -32700}}, 1},
      {"not an object", iniciado + quadroBruto(std::string_view("[1, 2]")) + quadroBruto(std::string_view("3")),
       {{1, 0}, {nullptr, -32600}, {nullptr, -32600}}, 1},
      {"no jsonrpc", iniciado + quadro(json{{"id", 4}, {"method", "shutdown"}}), {{1, 0}, {4, -32600}}, 1},
      {"wrong jsonrpc", iniciado + quadro(json{{"jsonrpc", "1.0"}, {"id", 4}, {"method", "shutdown"}}),
       {{1, 0}, {4, -32600}}, 1},
      {"bad id", iniciado + quadro(json{{"jsonrpc", "2.0"}, {"id", 1.5}, {"method", "shutdown"}}),
       {{1, 0}, {nullptr, -32600}}, 1},
      {"method not a string", iniciado + quadro(json{{"jsonrpc", "2.0"}, {"id", 4}, {"method", 3}}),
       {{1, 0}, {4, -32600}}, 1},
      {"params not structured",
       iniciado + quadro(json{{"jsonrpc", "2.0"}, {"id", 4}, {"method", "shutdown"}, {"params", 3}}),
       {{1, 0}, {4, -32600}}, 1},
      {"a response from the client is ignored",
       iniciado + quadro(json{{"jsonrpc", "2.0"}, {"id", 9}, {"result", nullptr}}), {{1, 0}}, 1},
      {"malformed header", "Bogus\r\n\r\n" + iniciado, {{nullptr, -32700}, {1, 0}}, 1},
      {"request params missing",
       iniciado + quadro(requisicao(2, "textDocument/hover", {{"position", posicao(0, 0)}})) +
           quadro(requisicao(3, "textDocument/definition", {{"textDocument", {{"uri", kUri}}}})) +
           quadro(requisicao(4, "textDocument/references",
                             {{"textDocument", {{"uri", kUri}}}, {"position", posicao(-1, 0)}})),
       {{1, 0}, {2, -32602}, {3, -32602}, {4, -32602}}, 1},
      {"unknown document", iniciado + quadro(requisicao(2, "textDocument/documentSymbol",
                                                        {{"textDocument", {{"uri", "file:///x"}}}})),
       {{1, 0}, {2, 0}}, 1},
      {"editing requests with malformed params",
       iniciado +
           quadro(requisicao(2, "textDocument/rename",
                             {{"textDocument", {{"uri", kUri}}}, {"position", posicao(0, 0)}, {"newName", 7}})) +
           quadro(requisicao(3, "textDocument/rename",
                             {{"textDocument", {{"uri", kUri}}}, {"position", "0:0"}, {"newName", "x"}})) +
           quadro(requisicao(4, "textDocument/prepareRename", {{"textDocument", {{"uri", 1}}}})) +
           quadro(requisicao(5, "textDocument/foldingRange", {{"textDocument", nullptr}})) +
           quadro(requisicao(6, "textDocument/semanticTokens/full/delta",
                             {{"textDocument", {{"uri", kUri}}}, {"previousResultId", 3}})) +
           quadro(requisicao(7, "workspace/symbol", {{"query", json::array()}})) +
           quadro(requisicao(8, "textDocument/documentHighlight",
                             {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", -1}, {"character", 0}}}})),
       {{1, 0}, {2, -32602}, {3, -32602}, {4, -32602}, {5, -32602}, {6, 0}, {7, -32602}, {8, -32602}}, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    for (size_t pedaco : {size_t{65536}, size_t{3}}) {
      Rodada r = rodar(c.entrada, pedaco);
      EXPECT_EQ(r.codigo, c.codigo);
      std::vector<std::pair<json, int>> obtido;
      for (const json& m : r.saida) {
        EXPECT_EQ(m["jsonrpc"], "2.0");
        obtido.emplace_back(m["id"], codigoDe(m));
        if (m.contains("error")) {
          EXPECT_TRUE(m["error"]["message"].is_string());
        }
      }
      EXPECT_EQ(obtido, c.respostas);
    }
  }
}

TEST(LspProtocolo, AMessageOverTheLimitIsReportedAndSkipped) {
  // The next header must start a line: the body is not counted out.
  const std::string enorme = std::string(kLimiteMensagemLsp, ' ') + "\n";
  const std::string entrada = quadro(requisicao(1, "initialize")) + quadroBruto(enorme) +
                              quadro(requisicao(2, "shutdown")) + quadro(notificacao("exit"));
  Rodada r = rodar(entrada);
  EXPECT_EQ(r.codigo, 0);
  ASSERT_EQ(r.saida.size(), 3u);
  EXPECT_EQ(r.saida[1]["id"], nullptr);
  EXPECT_EQ(codigoDe(r.saida[1]), -32600);
  EXPECT_NE(r.saida[1]["error"]["message"].get<std::string>().find(std::to_string(enorme.size())),
            std::string::npos);
  EXPECT_EQ(r.saida[2]["id"], 2);
}

TEST(LspProtocolo, AnOverflowingLengthIsAnErrorAndTheNextMessageIsAnswered) {
  struct Caso {
    std::string valor;
    int codigo;
  };
  const Caso casos[] = {
      {"99999999999999999999999999", -32700},
      {"18446744073709551616", -32700},  // 2^64
      {"18446744073709551615", -32600},  // 2^64 - 1
      {"1000000000000000", -32600},
      {std::to_string(kLimiteMensagemLsp + 1), -32600},
      {"1e15", -32700},
      {"2\r\nContent-Length: 99999999999999999999999999", -32700},
      {"2\r\nContent-Length: 1000000000000000", -32600},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    for (size_t pedaco : {size_t{65536}, size_t{3}}) {
      const Rodada r = rodar("Content-Length: " + c.valor + "\r\n\r\n" +
                                 quadro(requisicao(1, "initialize")) +
                                 quadro(requisicao(2, "shutdown")) + quadro(notificacao("exit")),
                             pedaco);
      EXPECT_EQ(r.codigo, 0);
      ASSERT_EQ(r.saida.size(), 3u);
      EXPECT_EQ(r.saida[0]["id"], nullptr);
      EXPECT_EQ(codigoDe(r.saida[0]), c.codigo);
      EXPECT_EQ(r.saida[1]["id"], 1);
      EXPECT_TRUE(r.saida[1]["result"].contains("capabilities"));
      EXPECT_EQ(r.saida[2]["id"], 2);
    }
  }
}

TEST(LspProtocolo, NestingAndValuesAreBoundedBeforeATreeIsBuilt) {
  // n objects, one inside the other.
  auto aninhado = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += R"({"a":)";
    return s + "0" + std::string(n, '}');
  };
  // A request whose params hold `n` numbers: 5 values besides them.
  auto valores = [](size_t n) {
    std::string s = R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":[)";
    for (size_t i = 0; i < n; ++i) s += i ? ",0" : "0";
    return s + "]}";
  };
  auto comParams = [](const std::string& params) {
    return R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":)" + params + "}";
  };
  struct Caso {
    const char* nome;
    std::string corpo;
    json id;
    int codigo;
  };
  const Caso casos[] = {
      // The message is one level, its params another.
      {"as deep as allowed", comParams(aninhado(kProfundidadeMaxLsp - 1)), 2, -32602},
      {"one level deeper", comParams(aninhado(kProfundidadeMaxLsp)), nullptr, -32600},
      {"deep arrays", std::string(1 << 20, '['), nullptr, -32600},
      {"as many values as allowed", valores(kValoresMaxLsp - 5), 2, -32602},
      {"one value more", valores(kValoresMaxLsp - 4), nullptr, -32600},
      // A key given twice: the last value counts, the first is freed.
      {"a key twice", R"({"jsonrpc":"2.0","id":1,"id":3,"method":"x","params":)" +
                          aninhado(40) + R"(,"params":{}})", 3, -32601},
  };
  Sessao s;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::vector<json> out = s.EnviarBruto(c.corpo);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["id"], c.id);
    EXPECT_EQ(codigoDe(out[0]), c.codigo);
  }
}

TEST(LspProtocolo, MessagesFollowTheLanguage) {
  Idioma pt(&messagesPT);
  Sessao s(false);
  EXPECT_EQ(s.Pedir("textDocument/hover")["error"]["message"], messagesPT.LspErrNotInitialized);
  s.Pedir("initialize");
  EXPECT_EQ(s.Pedir("foo/bar")["error"]["message"], "método não encontrado: foo/bar");
  EXPECT_EQ(s.Pedir("textDocument/hover", {{"position", posicao(0, 0)}})["error"]["message"],
            "parâmetros inválidos para textDocument/hover");
  const json diags = s.Abrir("1. Projeto\n   nome: X\n")["diagnostics"];
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0]["message"].get<std::string>(),
            std::string(messagesPT.ValWarnNoStack) + "\n" + messagesPT.ValWarnNoStackDet);
}

TEST(LspProtocolo, FramesCountBytesNotCharacters) {
  Sessao s;
  // "ç" and the emoji make the byte count differ from characters and units.
  const std::string out = quadroBruto(s.servidor.Tratar(
      notificacao("textDocument/didOpen",
                  {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", "çç \xF0\x9F\x98\x80\n"}}}})
          .dump())[0]);
  const std::vector<json> m = desenquadrar(out);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]["params"]["diagnostics"][0]["message"], "linha não reconhecida: çç \xF0\x9F\x98\x80");
  EXPECT_EQ(faixa(m[0]["params"]["diagnostics"][0]["range"]), "0:0-0:5");
}

TEST(LspProtocolo, TheProgramSpeaksOnlyProtocolOnStandardOutput) {
  const std::string entrada =
      quadro(requisicao(1, "initialize")) + quadro(notificacao("initialized")) +
      quadro(notificacao("textDocument/didOpen",
                         {{"textDocument", {{"uri", kUri}, {"version", 3}, {"text", "solto\n"}}}})) +
      quadro(requisicao(2, "shutdown")) + quadro(notificacao("exit"));
  for (bool pt : {false, true}) {
    OpcoesExecucao op;
    op.entrada = entrada;
    std::vector<std::string> args = {"lsp"};
    if (pt) args.push_back("--pt-br");
    const Execucao ex = RodarBinario(args, op);
    EXPECT_EQ(ex.codigo, 0);
    EXPECT_EQ(ex.erro, "");
    const std::vector<json> m = desenquadrar(ex.saida);
    ASSERT_EQ(m.size(), 3u);  // exit has no answer
    EXPECT_EQ(m[1]["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ(m[1]["params"]["version"], 3);
    const json& diags = m[1]["params"]["diagnostics"];
    ASSERT_EQ(diags.size(), 2u);
    EXPECT_EQ(diags[0]["code"], "LexUnrecognizedLine");
    const std::string erro = diags[1]["message"];
    EXPECT_EQ(erro, std::string(pt ? messagesPT.ValErrNoProject : messagesEN.ValErrNoProject) +
                        "\n" + (pt ? messagesPT.ValErrNoProjectDet : messagesEN.ValErrNoProjectDet));
  }
  // No input at all: no output, no "missing file" message, exit code 1.
  const Execucao vazio = RodarBinario({"lsp"});
  EXPECT_EQ(vazio.codigo, 1);
  EXPECT_EQ(vazio.saida, "");
}

// ---------------------------------------------------------------------------
// Diagnostics.

namespace {

struct Achado {
  int severidade;
  int64_t linha;
  std::string mensagem;
  friend bool operator==(const Achado&, const Achado&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Achado& a) {
    return o << a.severidade << "@" << a.linha << " " << a.mensagem;
  }
};

// The findings of `check --format json` on app.kovra, as the server should
// publish them: lexical problems (warnings), then every finding but the
// "all OK" note, on the line of their token, with the detail after a line
// break.
std::vector<Achado> doRelatorio(const std::string& relatorio) {
  std::vector<Achado> out;
  const json doc = json::parse(relatorio);
  for (const json& f : doc["findings"]) {
    const std::string nivel = f["level"];
    if (nivel == "ok") continue;
    const int sev = nivel == "error" ? 1 : nivel == "warning" ? 2 : 3;
    std::string msg = f["message"];
    if (!f["detail"].get<std::string>().empty()) msg += "\n" + f["detail"].get<std::string>();
    out.push_back({sev, f.value("line", int64_t{1}) - 1, msg});
  }
  return out;
}

std::vector<Achado> publicados(const json& params) {
  std::vector<Achado> out;
  for (const json& d : params["diagnostics"]) {
    EXPECT_EQ(d["source"], "zararudad");
    const int64_t l = d["range"]["start"]["line"];
    // The token, never an empty span, and on one line.
    EXPECT_LT(d["range"]["start"]["character"], d["range"]["end"]["character"]);
    EXPECT_EQ(d["range"]["end"]["line"], l);
    out.push_back({d["severity"], l, d["message"]});
  }
  return out;
}

}  // namespace

TEST(LspDiagnosticos, ExactlyWhatCheckReports) {
  std::vector<std::string> fontes = {
      kFonte,
      // One error, warnings, infos and a lexical problem.
      "1. Projeto\n   versao: 1.0\n1.1. Stack\n   backend: Go\nsolto\n3. Regras de Negócio\n"
      "3.1. Regra Limite\n   contexto: pedido\n   condicao: valor alto\n4. Endpoints\n"
      "4.1. Endpoint Criar\n   rota: POST /itens\n   regras: Limite\n   regras: Inexistente\n"
      "4.1.1. Dados de Entrada\n   nome: texto\n",
      // Findings without a position, a byte-order mark, CRLF line breaks.
      "\xEF\xBB\xBF" "2. Banco de Dados\r\n2.1. Tabela T\r\n2.1.1. Relacionamentos\r\n   a -> X.y\r\n",
      // A long junk line is cut in the message as in the report.
      "1. Projeto\n" + std::string(100, 'j') + "ção\n",
      LerArquivo(CaminhoFonte("examples/clinica.kovra")),
      LerArquivo(CaminhoFonte("examples/loja.kovra")),
      LerArquivo(CaminhoFonte("editors/vscode/tools/fixtures/regra-inexistente.kovra")),
  };
  for (const Messages* m : {&messagesEN, &messagesPT}) {
    for (const std::string& fonte : fontes) {
      SCOPED_TRACE(fonte.substr(0, 40));
      const std::string dir = DirTemp();
      EscreverArquivo(dir + "/app.kovra", fonte);
      OpcoesExecucao op;
      op.cwd = dir;
      std::vector<std::string> args = {"check", "app.kovra", "--format", "json"};
      if (m == &messagesPT) args.push_back("--pt-br");
      const Execucao ex = RodarBinario(args, op);
      Idioma idioma(m);
      Sessao s;
      EXPECT_EQ(publicados(s.Abrir(fonte)), doRelatorio(ex.saida)) << ex.saida;
    }
  }
}

TEST(LspDiagnosticos, AtMostTheCapWithErrorsFirstAndTheRestCounted) {
  auto lixo = [](size_t n) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += "lixo " + std::to_string(i) + "\n";
    return t;
  };
  // A source of junk also lacks its project: check reports one error more.
  const size_t exato = kMaxDiagnosticosLsp - 1;
  for (size_t linhas : {exato, exato + 1, 3 * kMaxDiagnosticosLsp}) {
    SCOPED_TRACE(linhas);
    const std::string fonte = lixo(linhas);
    const std::string dir = DirTemp();
    EscreverArquivo(dir + "/app.kovra", fonte);
    OpcoesExecucao op;
    op.cwd = dir;
    const std::vector<Achado> todos =
        doRelatorio(RodarBinario({"check", "app.kovra", "--format", "json"}, op).saida);
    ASSERT_EQ(todos.size(), linhas + 1);
    // The oracle: the most severe first, each severity in order, then back
    // in the order check gives; the rest counted on the first line.
    std::vector<size_t> ordem(todos.size());
    for (size_t i = 0; i < ordem.size(); ++i) ordem[i] = i;
    std::stable_sort(ordem.begin(), ordem.end(),
                     [&](size_t a, size_t b) { return todos[a].severidade < todos[b].severidade; });
    ordem.resize(std::min(ordem.size(), kMaxDiagnosticosLsp));
    std::sort(ordem.begin(), ordem.end());
    std::vector<Achado> esperado;
    for (size_t i : ordem) esperado.push_back(todos[i]);
    if (todos.size() > kMaxDiagnosticosLsp)
      esperado.push_back(
          {3, 0, Fmt(M->LspMoreDiagnostics, todos.size() - kMaxDiagnosticosLsp, kMaxDiagnosticosLsp)});
    Sessao s;
    const std::vector<Achado> obtido = publicados(s.Abrir(fonte));
    EXPECT_EQ(obtido.size(), std::min(todos.size(), kMaxDiagnosticosLsp + 1));
    EXPECT_EQ(obtido, esperado);
  }
}

TEST(LspDiagnosticos, CodesRangesAndVersions) {
  Sessao s;
  const json p = s.Abrir(kFonte, 7);
  EXPECT_EQ(p["uri"], kUri);
  EXPECT_EQ(p["version"], 7);
  std::vector<std::string> obtido;
  for (const json& d : p["diagnostics"])
    obtido.push_back(d["code"].get<std::string>() + " " + std::to_string(d["severity"].get<int>()) +
                     " " + faixa(d["range"]));
  const std::vector<std::string> esperado = {
      // The heading's name, the relationship's target table, and the
      // undeclared rule on its own line, not its endpoint's heading.
      "ValInfoNoFrontend 3 1:3-1:10",
      "ValInfoNoDB 3 1:3-1:10",
      "ValWarnBadRel 2 16:12-16:20",
      "ValErrEpDeadRule 1 26:10-26:21",
      "ValInfoEpNo400 3 23:14-23:19",
      "ValWarnSvcNoFreq 2 30:13-30:19",
      "ValWarnSvcNoInst 2 30:13-30:19",
      // The relationship's source field, which its table does not declare.
      "WarnRelFieldUndeclared 2 16:3-16:8",
  };
  // Order as the validator makes them; compare as sets of lines.
  std::sort(obtido.begin(), obtido.end());
  std::vector<std::string> ordenado = esperado;
  std::sort(ordenado.begin(), ordenado.end());
  EXPECT_EQ(obtido, ordenado);

  // A lexical problem is a warning with its own code; the range is the
  // line's text in UTF-16 units.
  const json lx = s.Abrir("1. Projeto\n   nome: X\nação \xF0\x9F\x98\x80\n", 1)["diagnostics"];
  ASSERT_GE(lx.size(), 1u);
  EXPECT_EQ(lx[0]["code"], "LexUnrecognizedLine");
  EXPECT_EQ(lx[0]["severity"], 2);
  EXPECT_EQ(faixa(lx[0]["range"]), "2:0-2:7");

  // The lexer's columns start after a byte-order mark, the client's lines
  // hold it as one unit.
  const json bom = s.Abrir("\xEF\xBB\xBF" "1. Projeto\n", 3)["diagnostics"];
  ASSERT_GE(bom.size(), 1u);
  EXPECT_EQ(bom[0]["code"], "ValWarnNoName");
  EXPECT_EQ(faixa(bom[0]["range"]), "0:4-0:11");

  // A note is a hint; the lines it skips are faded, and its suggestion
  // travels with it for the quick fix.
  const json nota = s.Abrir("1. Projeto\n   nome: X\n4. Endpoints\n4.1. Endpint Criar\n   rota: /x\n", 4)["diagnostics"];
  ASSERT_EQ(nota.size(), 2u) << nota.dump();
  const json& n = nota[1];
  EXPECT_EQ(n["code"], "NoteUnknownHeading");
  EXPECT_EQ(n["severity"], 4);
  EXPECT_EQ(n["tags"], json::array({1}));
  EXPECT_EQ(faixa(n["range"]), "3:5-3:12");
  EXPECT_EQ(n["data"]["suggestions"], json::array({"Endpoint"}));

  // Its quick fix writes the suggestion over the word; applied, the note is
  // gone and the endpoint exists.
  const json acoes = s.Resultado("textDocument/codeAction",
                                 {{"textDocument", {{"uri", kUri}}},
                                  {"range", n["range"]},
                                  {"context", {{"diagnostics", json::array({n, nota[0]})}}}});
  ASSERT_EQ(acoes.size(), 1u) << acoes.dump();
  EXPECT_EQ(acoes[0]["kind"], "quickfix");
  EXPECT_EQ(acoes[0]["title"], "Replace with 'Endpoint'");
  const json edicao = acoes[0]["edit"]["changes"][kUri][0];
  const std::vector<json> depois = s.Notificar(
      "textDocument/didChange",
      {{"textDocument", {{"uri", kUri}, {"version", 5}}},
       {"contentChanges", json::array({{{"range", edicao["range"]}, {"text", edicao["newText"]}}})}});
  ASSERT_EQ(depois.size(), 1u);
  for (const json& dg : depois[0]["params"]["diagnostics"]) EXPECT_NE(dg["code"], "NoteUnknownHeading");
  // Stale or foreign diagnostics get no fix and no error.
  EXPECT_EQ(s.Resultado("textDocument/codeAction",
                        {{"textDocument", {{"uri", kUri}}},
                         {"context", {{"diagnostics", json::array({1, json::object(), {{"data", "x"}}})}}}}),
            json::array());

  // A clean source publishes an empty list: the "all OK" note is not sent.
  const std::string limpo = "1. Projeto\n   nome: X\n1.1. Stack\n   frontend: a\n   backend: b\n   banco: c\n";
  EXPECT_EQ(s.Abrir(limpo, 2)["diagnostics"], json::array());

  // A change publishes again with the new version; closing clears.
  std::vector<json> out = s.Notificar(
      "textDocument/didChange",
      paramsMudanca(3, json::array({mudanca(posicao(1, 9), posicao(1, 10), "")})));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["params"]["version"], 3);
  ASSERT_EQ(out[0]["params"]["diagnostics"].size(), 1u);
  EXPECT_EQ(out[0]["params"]["diagnostics"][0]["code"], "ValWarnNoName");
  out = s.Notificar("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["params"], (json{{"uri", kUri}, {"diagnostics", json::array()}}));
  // Closed: requests find no document, changes are ignored.
  EXPECT_EQ(s.Resultado("textDocument/hover", s.Em(0, 0)), nullptr);
  EXPECT_TRUE(s.Notificar("textDocument/didChange",
                          paramsMudanca(4, json::array({json{{"text", "x"}}})))
                  .empty());
}

TEST(LspDiagnosticos, IncrementalEditsGiveTheSameResultAsAFreshOpen) {
  // Edits in UTF-16 positions, applied one notification at a time and also
  // all in one, against the text the oracle computes.
  std::mt19937 rng(99);
  const std::vector<std::string> pedacos = {"ç", "\xF0\x9F\x98\x80", "\n", "   regras: Limite\n",
                                            "2.3. Tabela Nova\n", "x", "\r\n", "3.2. Regra R\n"};
  for (int rodada = 0; rodada < 30; ++rodada) {
    Sessao umaAUma, todasJuntas, fresca;
    umaAUma.Abrir(kFonte);
    todasJuntas.Abrir(kFonte);
    std::u16string oraculo = utf16(kFonte);
    json mudancas = json::array();
    json ultimo;
    for (int passo = 0; passo < 10; ++passo) {
      const int64_t l = static_cast<int64_t>(rng() % 40);
      const int64_t c = static_cast<int64_t>(rng() % 12);
      const int64_t l2 = l + static_cast<int64_t>(rng() % 3);
      int64_t c2 = static_cast<int64_t>(rng() % 12);
      if (l2 == l && c2 < c) c2 = c;
      const size_t ia = indice16(oraculo, l, c), ib = indice16(oraculo, l2, c2);
      // Stay off the middle of the emojis, and keep the range in order.
      auto dentroDePar = [&](size_t i) {
        return i > 0 && i < oraculo.size() && oraculo[i] >= 0xDC00 && oraculo[i] < 0xE000;
      };
      if (dentroDePar(ia) || dentroDePar(ib) || ib < ia) continue;
      const std::string novo = pedacos[rng() % pedacos.size()];
      oraculo.replace(ia, ib - ia, utf16(novo));
      const json m = mudanca(posicao(l, c), posicao(l2, c2), novo);
      mudancas.push_back(m);
      std::vector<json> out =
          umaAUma.Notificar("textDocument/didChange", paramsMudanca(passo + 2, json::array({m})));
      ASSERT_EQ(out.size(), 1u);
      ultimo = out[0]["params"]["diagnostics"];
    }
    const std::vector<json> junto =
        todasJuntas.Notificar("textDocument/didChange", paramsMudanca(2, mudancas));
    ASSERT_EQ(junto.size(), 1u);
    const json esperado = fresca.Abrir(utf8(oraculo))["diagnostics"];
    if (!ultimo.is_null()) {
      EXPECT_EQ(ultimo, esperado) << "round " << rodada;
    }
    EXPECT_EQ(junto[0]["params"]["diagnostics"], esperado) << "round " << rodada;
    const json simbolos = fresca.Resultado("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}});
    EXPECT_EQ(umaAUma.Resultado("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}}),
              simbolos);
    EXPECT_EQ(todasJuntas.Resultado("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}}),
              simbolos);
  }
}

TEST(LspDiagnosticos, MalformedChangesLeaveTheTextAlone) {
  Sessao s;
  s.Abrir("1. Projeto\n   nome: X\n");
  const json bom = mudanca(posicao(0, 0), posicao(0, 1), "Z");
  const json ruins[] = {
      {{"range", bom["range"]}},                 // no text
      {{"range", bom["range"]}, {"text", 3}},    // text not a string
      {{"range", {{"start", posicao(0, 0)}}}, {"text", ""}},  // no end
      mudanca(posicao(0, 2), posicao(0, 1), ""),              // inverted
      mudanca(posicao(-1, 0), posicao(0, 1), ""),
      mudanca(json{{"line", 0}, {"character", 0.5}}, posicao(0, 1), ""),
      json("text"),
  };
  for (const json& ruim : ruins) {
    SCOPED_TRACE(ruim.dump());
    // The bad change comes after a good one: neither is applied.
    EXPECT_TRUE(
        s.Notificar("textDocument/didChange", paramsMudanca(9, json::array({bom, ruim}))).empty());
  }
  EXPECT_TRUE(s.Notificar("textDocument/didChange", paramsMudanca(9, bom)).empty());
  const json simbolos = s.Resultado("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}});
  ASSERT_EQ(simbolos.size(), 1u);
  EXPECT_EQ(simbolos[0]["name"], "Projeto");
  // Positions far out clamp to the end.
  const json longe = {{"line", 18446744073709551615ull}, {"character", 0}};
  const std::vector<json> out = s.Notificar(
      "textDocument/didChange",
      paramsMudanca(10, json::array({mudanca(posicao(1, 99), longe, "\n1.1. Stack\n")})));
  ASSERT_EQ(out.size(), 1u);
  const json depois = s.Resultado("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}});
  ASSERT_EQ(depois[0]["children"].size(), 1u);
  EXPECT_EQ(depois[0]["children"][0]["name"], "Stack");
  EXPECT_EQ(faixa(depois[0]["children"][0]["range"]), "2:0-3:0");
}

// ---------------------------------------------------------------------------
// The outline.

namespace {

// One line per symbol: indentation by depth, name, kind, range, selection
// and detail.
void desenhar(const json& simbolos, int prof, std::string* out) {
  for (const json& s : simbolos) {
    *out += std::string(static_cast<size_t>(prof) * 2, ' ') + s["name"].get<std::string>() + " k" +
            std::to_string(s["kind"].get<int>()) + " " + faixa(s["range"]) + " sel " +
            faixa(s["selectionRange"]);
    if (s.contains("detail")) *out += " (" + s["detail"].get<std::string>() + ")";
    *out += "\n";
    if (s.contains("children")) desenhar(s["children"], prof + 1, out);
  }
}

}  // namespace

TEST(LspSimbolos, OutlineNestsBlocksWithTheirRanges) {
  Sessao s;
  s.Abrir(kFonte);
  std::string arvore;
  desenhar(s.Resultado("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}}), 0, &arvore);
  EXPECT_EQ(arvore,
            "Projeto k2 1:0-4:14 sel 1:3-1:10\n"
            "  Stack k4 3:0-4:14 sel 3:5-3:10\n"
            "Banco de Dados k3 5:0-16:23 sel 5:3-5:17\n"
            "  Configuração k19 6:0-7:17 sel 6:5-6:17\n"
            "  Clientes k23 8:0-10:31 sel 8:12-8:20 (Tabela)\n"
            "    id k8 9:0-9:27 sel 9:3-9:5 (uuid, chave-primaria)\n"
            "    situação k8 10:0-10:31 sel 10:3-10:11 (texto, obrigatorio)\n"
            "  Pedidos k23 11:0-16:23 sel 11:12-11:19 (Tabela)\n"
            "    id k8 12:0-12:27 sel 12:3-12:5 (uuid, chave-primaria)\n"
            "    Cliente_ID k8 13:0-13:43 sel 13:3-13:13 (uuid, indexed, padrao: \"x`y\")\n"
            "    Relacionamentos k18 14:0-16:23 sel 14:7-14:22\n"
            "Regras de Negócio k3 17:0-21:16 sel 17:3-17:20\n"
            "  Limite\xF0\x9F\x98\x80 k12 18:0-21:16 sel 18:11-18:19 (Regra)\n"
            "Endpoints k3 22:0-28:14 sel 22:3-22:12\n"
            "  Criar k6 23:0-28:14 sel 23:14-23:19 (Endpoint)\n"
            "    Dados de Entrada k18 27:0-28:14 sel 27:7-27:23\n"
            "      nome k8 28:0-28:14 sel 28:3-28:7 (texto)\n"
            "Serviços k3 29:0-31:21 sel 29:3-29:11\n"
            "  Backup k24 30:0-31:21 sel 30:13-30:19 (Serviço)\n"
            "Segurança k3 32:0-34:0 sel 32:3-32:12\n");
}

TEST(LspSimbolos, OutlineFollowsTheParser) {
  // What the outline finds is what the parser builds: the tables, rules,
  // fields, relationships and rule references, at the model's lines.
  const std::string casos[] = {
      kFonte,
      LerArquivo(CaminhoFonte("examples/clinica.kovra")),
      LerArquivo(CaminhoFonte("examples/loja.kovra")),
      LerArquivo(CaminhoFonte("tests/golden/compiler_fonte.kovra")),
      // Headings that name a block outside its root open nothing; lines of
      // a closed record drop; English keys and spellings.
      "2. Banco de Dados\n2.1. Table Um\n   id: uuid\n   estrutura: recomendar\n"
      "2.1.1. Relacionamentos\n   x -> Dois.id\n   depois: texto\n3. Regras\n"
      "3.1. Tabela Falsa\n   id: uuid\n3.2. Rule Dois\n   context: c\n4. API\n"
      "4.1. Endpoint E\n   rules: Dois\n   regras: \"Um\"\n4.1.1. Input\n   campo: texto\n"
      "4.1.2. Respostas\n   200: ok\n5. Telas\n5.1. Endpoint Falso\n   regras: Dois\n"
      "7. Service\n7.1. Service S\n   REGRAS: Dois\n2.5. Tabela Fora\n   a -> Um.id\n",
  };
  for (const std::string& fonte : casos) {
    SCOPED_TRACE(fonte.substr(0, 40));
    const Esboco e = Esbocar(fonte);
    const ArquivoKovra m = ParsearArquivo(fonte, "").Arquivo;
    ASSERT_EQ(e.tabelas.size(), m.Entidades.size());
    size_t campos = 0, relacoes = 0;
    for (size_t i = 0; i < m.Entidades.size(); ++i) {
      const Entidade& t = m.Entidades[i];
      EXPECT_EQ(e.tabelas[i].nome, t.Nome);
      EXPECT_EQ(e.tabelas[i].linha, t.Pos.Linha);
      std::vector<std::string> nomes;
      for (const CampoEsboco& c : e.campos)
        if (c.tabela == static_cast<int64_t>(i)) nomes.push_back(c.chave);
      std::vector<std::string> doModelo;
      for (const Campo& c : t.Campos) doModelo.emplace_back(c.Nome);
      EXPECT_EQ(nomes, doModelo) << t.Nome;
      campos += t.Campos.size();
      for (const Relacionamento& r : t.Relacionamentos) {
        ASSERT_LT(relacoes, e.refsTabela.size());
        EXPECT_EQ(e.refsTabela[relacoes].tabela, r.EntidadeDestino);
        EXPECT_EQ(e.refsTabela[relacoes].campo, r.CampoDestino);
        ++relacoes;
      }
    }
    EXPECT_EQ(relacoes, e.refsTabela.size());
    size_t entradas = 0;
    std::vector<std::string_view> regrasNomeadas;
    for (const Endpoint& ep : m.Endpoints) {
      entradas += ep.Request.size();
      regrasNomeadas.insert(regrasNomeadas.end(), ep.Regras.begin(), ep.Regras.end());
    }
    for (const Servico& sv : m.Servicos) regrasNomeadas.insert(regrasNomeadas.end(), sv.Regras.begin(), sv.Regras.end());
    EXPECT_EQ(e.campos.size(), campos + entradas);
    ASSERT_EQ(e.regras.size(), m.Regras.size());
    for (size_t i = 0; i < m.Regras.size(); ++i) {
      EXPECT_EQ(e.regras[i].nome, m.Regras[i].Nome);
      EXPECT_EQ(e.regras[i].linha, m.Regras[i].Pos.Linha);
    }
    // Endpoints come before services in the model, not always in the text.
    std::vector<std::string_view> doEsboco;
    for (const RefRegra& r : e.refsRegra) doEsboco.push_back(r.nome);
    std::sort(doEsboco.begin(), doEsboco.end());
    std::sort(regrasNomeadas.begin(), regrasNomeadas.end());
    EXPECT_EQ(doEsboco, regrasNomeadas);
  }
}

// ---------------------------------------------------------------------------
// Definition, references, hover.

TEST(LspNavegacao, DefinitionGoesToTheDeclaration) {
  Sessao s;
  s.Abrir(kFonte);
  struct Caso {
    int64_t linha, caractere;
    std::vector<std::string> esperado;  // ranges, or empty for null
  };
  const Caso casos[] = {
      {15, 19, {"8:12-8:20"}},  // "Clientes" of a relationship -> its heading
      {15, 17, {"8:12-8:20"}},  // at the start of the name
      {15, 25, {"8:12-8:20"}},  // at its end
      {15, 27, {"9:3-9:5"}},    // the field -> its declaration line
      {16, 15, {}},             // an undeclared table
      {16, 21, {}},             // the field of an undeclared table
      {25, 11, {"18:11-18:19"}},  // a rule named by an endpoint
      {25, 18, {"18:11-18:19"}},  // between the halves of the emoji
      {25, 19, {"18:11-18:19"}},
      {31, 13, {"18:11-18:19"}},  // a quoted rule named by a service
      {26, 12, {}},               // a dead rule
      {8, 14, {"8:12-8:20"}},     // a declaration goes to itself
      {9, 4, {}},                 // a field key is no reference
      {0, 0, {}},
      {999, 999, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.linha) + ":" + std::to_string(c.caractere));
    const json r = s.Resultado("textDocument/definition", s.Em(c.linha, c.caractere));
    if (c.esperado.empty()) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    std::vector<std::string> obtido;
    for (const json& l : r) {
      EXPECT_EQ(l["uri"], kUri);
      obtido.push_back(faixa(l["range"]));
    }
    EXPECT_EQ(obtido, c.esperado);
  }
  // A field spelled in another case is still found (the model lower-cases
  // keys), and a table declared twice gives both.
  s.Abrir("2. Banco de Dados\n2.1. Tabela A\n   Nome: texto\n2.2. Tabela B\n2.2.1. Relacionamentos\n"
          "   x -> A.NOME\n   y -> B.z\n2.3. Tabela B\n");
  json r = s.Resultado("textDocument/definition", s.Em(5, 12));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(faixa(r[0]["range"]), "2:3-2:7");
  r = s.Resultado("textDocument/definition", s.Em(6, 12));  // no field z: the tables
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(faixa(r[0]["range"]), "3:12-3:13");
  EXPECT_EQ(faixa(r[1]["range"]), "7:12-7:13");
}

TEST(LspNavegacao, ReferencesListEveryPlaceThatNamesIt) {
  Sessao s;
  s.Abrir(kFonte + std::string("2.9. Tabela X\n2.9.1. Relacionamentos\n   a -> Clientes.id\n"));
  struct Caso {
    int64_t linha, caractere;
    bool declaracao;
    std::vector<std::string> esperado;
  };
  const Caso casos[] = {
      // "2.9." lies under "6. Segurança": the heading opens no table there.
      {8, 14, false, {"15:17-15:25"}},
      {8, 14, true, {"8:12-8:20", "15:17-15:25"}},
      {15, 20, true, {"8:12-8:20", "15:17-15:25"}},
      {15, 27, false, {"15:17-15:25"}},  // a field counts as its table
      {18, 12, false, {"25:11-25:19", "31:12-31:20"}},
      {31, 12, true, {"18:11-18:19", "25:11-25:19", "31:12-31:20"}},
      {26, 14, true, {"26:10-26:21"}},  // a dead rule has its references only
      {2, 4, true, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.linha) + ":" + std::to_string(c.caractere));
    json params = s.Em(c.linha, c.caractere);
    params["context"] = {{"includeDeclaration", c.declaracao}};
    std::vector<std::string> obtido;
    for (const json& l : s.Resultado("textDocument/references", params)) obtido.push_back(faixa(l["range"]));
    EXPECT_EQ(obtido, c.esperado);
  }
  // Without a context, declarations are left out.
  EXPECT_EQ(s.Resultado("textDocument/references", s.Em(8, 14)).size(), 1u);
}

TEST(LspNavegacao, HoverShowsFieldsAndRules) {
  Sessao s;
  s.Abrir(kFonte + std::string("3.2. Regra Vazia\n"));
  struct Caso {
    int64_t linha, caractere;
    const char* markdown;  // null: no hover
    const char* faixa;
  };
  const Caso casos[] = {
      {15, 20,
       "**Table Clientes**\n\n- `id`: `uuid` — chave-primaria\n- `situação`: `texto` — obrigatorio\n",
       "15:17-15:25"},
      {11, 14,
       "**Table Pedidos**\n\n- `id`: `uuid` — chave-primaria\n"
       "- `cliente_id`: `uuid` — indexado, default ``x`y``\n",
       "11:12-11:19"},
      {25, 12,
       "**Rule Limite\xF0\x9F\x98\x80**\n\n- **Context**: pedido \\*novo\\*\n"
       "- **Condition**: valor \\> 10\n- **Action**: recusar\n",
       "25:11-25:19"},
      {16, 15, nullptr, nullptr},
      {4, 5, nullptr, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.linha) + ":" + std::to_string(c.caractere));
    const json r = s.Resultado("textDocument/hover", s.Em(c.linha, c.caractere));
    if (!c.markdown) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    EXPECT_EQ(r["contents"]["kind"], "markdown");
    EXPECT_EQ(r["contents"]["value"], c.markdown);
    EXPECT_EQ(faixa(r["range"]), c.faixa);
  }
  // A rule without its parts, and a table without fields, in Portuguese.
  Idioma pt(&messagesPT);
  s.Abrir("3. Regras\n3.1. Regra Vazia\n2. Banco de Dados\n2.1. Tabela T\n");
  EXPECT_EQ(s.Resultado("textDocument/hover", s.Em(1, 12))["contents"]["value"],
            "**Regra Vazia**\n\n- **Contexto**: —\n- **Condição**: —\n- **Ação**: —\n");
  EXPECT_EQ(s.Resultado("textDocument/hover", s.Em(3, 12))["contents"]["value"],
            "**Tabela T**\n\n_Nenhum campo declarado._\n");
}

// ---------------------------------------------------------------------------
// Completion.

namespace {

struct Completado {
  std::vector<std::string> rotulos;
  std::string faixa;  // of the first item's edit
  std::vector<json> itens;
};

// Completes at the end of `fonte`'s line `linha` (or at `caractere`).
Completado completar(const std::string& fonte, int64_t linha, int64_t caractere = -1) {
  Sessao s;
  s.Abrir(fonte);
  if (caractere < 0) caractere = 1 << 20;  // clamps to the line's end
  const json r = s.Resultado("textDocument/completion", s.Em(linha, caractere));
  Completado c;
  EXPECT_EQ(r["isIncomplete"], false);
  for (const json& i : r["items"]) {
    c.rotulos.push_back(i["label"]);
    c.itens.push_back(i);
    if (c.faixa.empty()) c.faixa = faixa(i["textEdit"]["range"]);
    EXPECT_EQ(faixa(i["textEdit"]["range"]), c.faixa);
  }
  return c;
}

bool tem(const std::vector<std::string>& v, const std::string& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

TEST(LspCompletar, HeadingWordsOpenTheirBlocks) {
  // Every word offered after a heading number, written there, makes a
  // heading the parser takes as a block of that level.
  const Completado n1 = completar("1. ", 0);
  ASSERT_FALSE(n1.rotulos.empty());
  EXPECT_TRUE(tem(n1.rotulos, "Projeto"));
  EXPECT_TRUE(tem(n1.rotulos, "Project"));
  for (const std::string& w : n1.rotulos) EXPECT_NE(raizDoTitulo(w), BlocoRaiz::Nenhuma) << w;

  EXPECT_TRUE(tem(completar("\xEF\xBB\xBF" "1. Pro", 0).rotulos, "Projeto"));

  const Completado n2 = completar("2. Banco de Dados\n2.1. Ta", 1);
  EXPECT_EQ(n2.faixa, "1:5-1:7");
  EXPECT_TRUE(tem(n2.rotulos, "Tabela"));
  EXPECT_TRUE(tem(n2.rotulos, "Table"));
  // The detail names the canonical word, when the label is another one.
  for (const json& i : n2.itens) {
    const std::string rotulo = i["label"];
    EXPECT_EQ(i.value("detail", ""), rotulo == "Table" ? "tabela" : rotulo == "Config" ? "configuracao" : "")
        << rotulo;
  }
  EXPECT_FALSE(tem(n2.rotulos, "Regra"));
  for (const std::string& w : n2.rotulos) {
    std::string buf;
    EXPECT_TRUE(lerTituloNivel2(BlocoRaiz::BancoDeDados, "2.1", w + " X", &buf).abre) << w;
  }
  const Completado regras = completar("3. Regras de Negócio\n3.1. ", 1);
  EXPECT_TRUE(tem(regras.rotulos, "Regra"));
  EXPECT_TRUE(tem(regras.rotulos, "Rule"));
  EXPECT_FALSE(tem(regras.rotulos, "Tabela"));

  const Completado n3 = completar("2. Banco\n2.1. Tabela T\n2.1.1. Rel", 2);
  EXPECT_TRUE(tem(n3.rotulos, "Relacionamento"));
  for (const std::string& w : n3.rotulos) EXPECT_NE(subItemDoTitulo(w), SubItem::Outro) << w;

  // Not after a number without its dot and space, nor within a record name.
  EXPECT_TRUE(completar("2.1", 0).rotulos.empty());
  EXPECT_TRUE(completar("2.1.", 0).rotulos.empty());
  EXPECT_TRUE(completar("2. Banco\n2.1. Tabela Cli", 1).rotulos.empty());
  EXPECT_TRUE(completar("1.2.3.4. ", 0).rotulos.empty());
}

TEST(LspCompletar, AttributeKeysOfTheBlock) {
  // Each key offered in a rule, given a value, sets a part of the rule.
  const Completado c = completar("3. Regras\n3.1. Regra R\n   con", 2);
  EXPECT_EQ(c.faixa, "2:3-2:6");
  EXPECT_TRUE(tem(c.rotulos, "contexto"));
  EXPECT_TRUE(tem(c.rotulos, "condition"));
  EXPECT_FALSE(tem(c.rotulos, "rota"));
  for (const json& i : c.itens) {
    const std::string fonte = "3. Regras\n3.1. Regra R\n   " + i["textEdit"]["newText"].get<std::string>() + "v\n";
    const ArquivoKovra m = ParsearArquivo(fonte, "").Arquivo;
    ASSERT_EQ(m.Regras.size(), 1u);
    const Regra& r = m.Regras[0];
    const bool aplicado = r.Contexto == "v" || r.Condicao == "v" || r.Excecao == "v" ||
                          r.Motivo == "v" || (!r.Acoes.empty() && r.Acoes[0] == "v");
    EXPECT_TRUE(aplicado) << i.dump();
  }
  // An endpoint's keys, also under its sub-items; the project's; none in
  // an instruction or outside a block.
  EXPECT_TRUE(tem(completar("4. Endpoints\n4.1. Endpoint E\n4.1.1. Respostas\n   ", 3).rotulos, "regras"));
  EXPECT_TRUE(tem(completar("1. Projeto\n   n", 1).rotulos, "nome"));
  EXPECT_TRUE(tem(completar("1. Projeto\n1.9. Outro\n   ", 2).rotulos, "descricao"));
  EXPECT_TRUE(completar("1. Projeto\n   - ", 1).rotulos.empty());
  EXPECT_TRUE(completar("1. Projeto\n   -", 1).rotulos.empty());
  EXPECT_TRUE(completar("solto\n   ", 1).rotulos.empty());
  EXPECT_TRUE(completar("1. Projeto\nn", 1).rotulos.empty());
}

TEST(LspCompletar, TablesAfterTheArrowAndTheirFields) {
  const std::string base =
      "2. Banco de Dados\n2.1. Tabela Clientes\n   id: uuid\n   Nome: texto\n2.2. Tabela Pedidos\n"
      "2.2.1. Relacionamentos\n";
  Completado c = completar(base + "   cliente_id -> ", 6);
  EXPECT_EQ(c.rotulos, (std::vector<std::string>{"Clientes", "Pedidos"}));
  EXPECT_EQ(c.faixa, "6:17-6:17");
  c = completar(base + "   cliente_id->Cli", 6);
  EXPECT_EQ(c.faixa, "6:15-6:18");
  EXPECT_EQ(c.rotulos.size(), 2u);
  c = completar(base + "   cliente_id -> Clientes.", 6);
  EXPECT_EQ(c.rotulos, (std::vector<std::string>{"id", "Nome"}));
  EXPECT_EQ(completar(base + "   cliente_id -> Clientes.i", 6).faixa, "6:26-6:27");
  EXPECT_TRUE(completar(base + "   cliente_id -> Fantasma.", 6).rotulos.empty());
}

TEST(LspCompletar, TypesThenModifiersInAFieldDeclaration) {
  const std::string tabela = "2. Banco de Dados\n2.1. Tabela T\n";
  Completado tipos = completar(tabela + "   situação: dat", 2);
  EXPECT_EQ(tipos.faixa, "2:13-2:16");
  for (std::string_view t : tiposCampo) EXPECT_TRUE(tem(tipos.rotulos, std::string(t))) << t;
  // Each type offered is the type the model stores.
  for (const std::string& t : tipos.rotulos) {
    const ArquivoKovra m = ParsearArquivo(tabela + "   f: " + t + "\n", "").Arquivo;
    EXPECT_EQ(m.Entidades[0].Campos[0].Tipo, t);
  }
  // After a comma outside parentheses: the modifiers and their synonyms,
  // each of which the parser reads as a modifier it knows.
  const Completado mods = completar(tabela + "   preco: decimal(10,2), obr", 2);
  EXPECT_EQ(mods.faixa, "2:25-2:28");
  EXPECT_TRUE(tem(mods.rotulos, "obrigatorio"));
  EXPECT_TRUE(tem(mods.rotulos, "required"));
  EXPECT_TRUE(tem(mods.rotulos, "chave-primaria"));
  EXPECT_FALSE(tem(mods.rotulos, "texto"));
  for (const std::string& mod : mods.rotulos) {
    const ArquivoKovra m = ParsearArquivo(tabela + "   f: texto, " + mod + "\n", "").Arquivo;
    ASSERT_EQ(m.Entidades[0].Campos[0].Modificadores.size(), 1u);
    const std::string_view lido = m.Entidades[0].Campos[0].Modificadores[0];
    EXPECT_NE(std::find(std::begin(modificadoresCampo), std::end(modificadoresCampo), lido),
              std::end(modificadoresCampo))
        << mod;
  }
  EXPECT_TRUE(tem(completar(tabela + "   a: enum(X, Y), ", 2).rotulos, "unico"));
  EXPECT_TRUE(tem(completar(tabela + "   a: enum(X, ", 2).rotulos, "texto"));
  // An endpoint's inputs are fields too; its other keys are not.
  const std::string ep = "4. Endpoints\n4.1. Endpoint E\n";
  EXPECT_TRUE(tem(completar(ep + "4.1.1. Dados de Entrada\n   valor: ", 3).rotulos, "decimal"));
  EXPECT_TRUE(completar(ep + "   rota: ", 2).rotulos.empty());
  // A table's own key is no field.
  EXPECT_TRUE(completar(tabela + "   estrutura: ", 2).rotulos.empty());
}

TEST(LspCompletar, RuleNamesAfterRegras) {
  const std::string fonte = "3. Regras\n3.1. Regra Limite Diário\n3.2. Regra Outra\n4. Endpoints\n"
                            "4.1. Endpoint E\n   regras: Lim";
  const Completado c = completar(fonte, 5);
  EXPECT_EQ(c.rotulos, (std::vector<std::string>{"Limite Diário", "Outra"}));
  EXPECT_EQ(c.faixa, "5:11-5:14");
  EXPECT_EQ(completar("3. Regras\n3.1. Regra X\n7. Serviços\n7.1. Serviço S\n   rules: ", 4).rotulos,
            (std::vector<std::string>{"X"}));
}

TEST(LspCompletar, PositionsAreUtf16) {
  // Accents and an emoji before the word: the edit's range counts units.
  const Completado c = completar(
      "2. Banco de Dados\n2.1. Tabela T\n   ação\xF0\x9F\x98\x80x: texto, é", 2);
  // "ação😀x" is no key (the emoji is no letter): no field, no items.
  EXPECT_TRUE(c.rotulos.empty());
  const Completado d = completar("2. Banco de Dados\n2.1. Tabela T\n   ação: texto, úni", 2);
  EXPECT_EQ(d.faixa, "2:16-2:19");
}

// ---------------------------------------------------------------------------
// Memory: the program under a limit on its address space.

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kComASan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kComASan = true;
#else
constexpr bool kComASan = false;
#endif
#else
constexpr bool kComASan = false;
#endif

// `entrada` to `zararudad lsp` with at most `limite` bytes of address
// space: a ceiling on all it maps, so on its resident memory too.
Rodada rodarComLimite(const std::string& entrada, size_t limite) {
  OpcoesExecucao op;
  op.entrada = entrada;
  op.limiteMemoria = limite;
  const Execucao ex = RodarBinario({"lsp"}, op);
  return Rodada{ex.codigo, desenquadrar(ex.saida)};
}

}  // namespace

TEST(LspMemoria, AMillionJunkLinesFitUnderAFixedCeiling) {
  if (kComASan) GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit";
  std::string texto;
  for (int i = 0; i < 1'000'000; ++i) texto += "junk " + std::to_string(i) + "\n";
  const std::string entrada =
      quadro(requisicao(1, "initialize")) +
      quadro(notificacao("textDocument/didOpen",
                         {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", texto}}}})) +
      quadro(requisicao(2, "shutdown")) + quadro(notificacao("exit"));
  // About 12 MB of text; the server once took 3 GB for less.
  const Rodada r = rodarComLimite(entrada, size_t{128} << 20);
  EXPECT_EQ(r.codigo, 0);
  ASSERT_EQ(r.saida.size(), 3u);
  const json& diags = r.saida[1]["params"]["diagnostics"];
  ASSERT_EQ(diags.size(), kMaxDiagnosticosLsp + 1);
  // A million lines, and the missing project.
  EXPECT_EQ(diags.back()["message"],
            Fmt(M->LspMoreDiagnostics, 1'000'001 - kMaxDiagnosticosLsp, kMaxDiagnosticosLsp));
  EXPECT_EQ(r.saida[2]["id"], 2);
}

TEST(LspMemoria, WhatDoesNotFitGetsAnErrorAndTheSessionGoesOn) {
  if (kComASan) GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit";
  // 40 MB of "[", which nests too deep, and a request with a 40 MB string.
  const std::string grande =
      R"({"jsonrpc":"2.0","id":9,"method":"textDocument/hover","params":{"x":")" +
      std::string(40'000'000, 'a') + "\"}}";
  const std::string entrada = quadro(requisicao(1, "initialize")) +
                              quadroBruto(std::string(40'000'000, '[')) + quadroBruto(grande) +
                              quadro(requisicao(2, "shutdown")) + quadro(notificacao("exit"));
  using Respostas = std::vector<std::pair<json, int>>;
  struct Caso {
    size_t limite;
    Respostas esperado;
  };
  const Caso casos[] = {
      // Room to hold each body, not to read the string into a tree.
      {size_t{128} << 20, {{1, 0}, {nullptr, -32600}, {nullptr, -32603}, {2, 0}}},
      // No room to hold either body: each is counted out unread.
      {size_t{80} << 20, {{1, 0}, {nullptr, -32603}, {nullptr, -32603}, {2, 0}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.limite);
    const Rodada r = rodarComLimite(entrada, c.limite);
    EXPECT_EQ(r.codigo, 0);  // not killed by an abort
    Respostas obtido;
    for (const json& m : r.saida) obtido.emplace_back(m["id"], codigoDe(m));
    EXPECT_EQ(obtido, c.esperado);
  }
}

// ---------------------------------------------------------------------------
// Rename, quick fixes that write blocks, highlight, folding, semantic tokens,
// workspace symbols.

namespace {

// `texto` with the edits for kUri of a workspace edit applied, positions
// read by the protocol's rules through the UTF-16 model above.
std::string aplicar(const std::string& texto, const json& edicao) {
  std::u16string t = utf16(texto);
  struct E {
    size_t de, ate;
    std::u16string novo;
  };
  std::vector<E> es;
  for (const json& e : edicao["changes"][kUri]) {
    const json& r = e["range"];
    es.push_back(E{indice16(t, r["start"]["line"], r["start"]["character"]),
                   indice16(t, r["end"]["line"], r["end"]["character"]), utf16(e["newText"].get<std::string>())});
  }
  std::sort(es.begin(), es.end(), [](const E& a, const E& b) { return a.de > b.de; });
  for (const E& e : es) t.replace(e.de, e.ate - e.de, e.novo);
  return utf8(t);
}

// `base` with each (old, new) pair's first occurrence replaced, in order.
std::string trocado(std::string base, const std::vector<std::pair<std::string, std::string>>& pares) {
  for (const auto& [de, para] : pares) {
    const size_t i = base.find(de);
    EXPECT_NE(i, std::string::npos) << de;
    if (i != std::string::npos) base.replace(i, de.size(), para);
  }
  return base;
}

json renomearEm(Sessao& s, int64_t l, int64_t c, const std::string& novo) {
  json p = s.Em(l, c);
  p["newName"] = novo;
  return s.Pedir("textDocument/rename", p);
}

const std::string kEmoji = "\xF0\x9F\x98\x80";

}  // namespace

TEST(LspEditar, RenameRewritesEveryReferenceAndNothingElse) {
  Sessao s;
  s.Abrir(kFonte);
  const std::string fonte = kFonte;
  struct Caso {
    int64_t linha, caractere;
    std::string novo;
    std::string esperado;
  };
  const std::string tabela = trocado(fonte, {{"Tabela Clientes", "Tabela Compradores"},
                                             {"-> Clientes.id", "-> Compradores.id"}});
  const Caso casos[] = {
      {15, 20, "Compradores", tabela},  // from a relationship
      {8, 14, "Compradores", tabela},   // from the heading
      // The quoted reference keeps its quotes; "rules: Inexistente" stays.
      {18, 12, "Teto Diário",
       trocado(fonte, {{"Regra Limite" + kEmoji, "Regra Teto Diário"},
                       {"regras: Limite" + kEmoji, "regras: Teto Diário"},
                       {"\"Limite" + kEmoji + "\"", "\"Teto Diário\""}})},
      // A field: its key in its table and the relationships that name it,
      // whether as their own field or as their destination.
      {15, 5, "comprador_id",
       trocado(fonte, {{"Cliente_ID:", "comprador_id:"}, {"   cliente_id ->", "   comprador_id ->"}})},
      {15, 27, "codigo",
       trocado(fonte, {{"   id: uuid, chave-primaria\n   situação", "   codigo: uuid, chave-primaria\n   situação"},
                       {"Clientes.id", "Clientes.codigo"}})},
      {23, 15, "CriarPedido", trocado(fonte, {{"Endpoint Criar", "Endpoint CriarPedido"}})},
      {30, 16, "Copia", trocado(fonte, {{"Serviço Backup", "Serviço Copia"}})},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.linha) + ":" + std::to_string(c.caractere) + " " + c.novo);
    const json r = renomearEm(s, c.linha, c.caractere, c.novo);
    ASSERT_TRUE(r.contains("result")) << r.dump();
    EXPECT_EQ(aplicar(fonte, r["result"]), c.esperado);
  }

  // prepareRename: the name and its range, or null where nothing renames.
  const json p = s.Resultado("textDocument/prepareRename", s.Em(18, 12));
  EXPECT_EQ(faixa(p["range"]), "18:11-18:19");
  EXPECT_EQ(p["placeholder"], "Limite" + kEmoji);
  EXPECT_EQ(faixa(s.Resultado("textDocument/prepareRename", s.Em(15, 20))["range"]), "15:17-15:25");
  EXPECT_TRUE(s.Resultado("textDocument/prepareRename", s.Em(2, 4)).is_null());
  EXPECT_TRUE(s.Resultado("textDocument/prepareRename", s.Em(1LL << 40, 1LL << 40)).is_null());
}

TEST(LspEditar, RenameRefusesClashesAndNamesTheLanguageWouldNotReadBack) {
  Sessao s;
  s.Abrir(kFonte);
  struct Caso {
    int64_t linha, caractere;
    std::string novo;
    const char* Messages::*mensagem;
  };
  const Caso casos[] = {
      {15, 20, "Pedidos", &Messages::LspRenameClash},
      {15, 20, "Com espaço", &Messages::LspRenameBadTable},
      {15, 20, "", &Messages::LspRenameBadTable},
      {15, 5, "id", &Messages::LspRenameClash},  // Pedidos has an id already
      {15, 27, "Situacao", &Messages::LspRenameBadField},  // keys are stored lower-cased
      {15, 27, "estrutura", &Messages::LspRenameBadField},  // read as the table's attribute
      {18, 12, " Limite", &Messages::LspRenameBadName},
      {18, 12, "A\nB", &Messages::LspRenameBadName},
      {18, 12, "\"X\"", &Messages::LspRenameBadName},
      {2, 4, "x", &Messages::LspRenameNothing},
      {1LL << 40, 0, "x", &Messages::LspRenameNothing},
  };
  for (const Messages* idioma : {&messagesEN, &messagesPT}) {
    Idioma i(idioma);
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::to_string(c.linha) + ":" + std::to_string(c.caractere) + " " + c.novo);
      const json r = renomearEm(s, c.linha, c.caractere, c.novo);
      ASSERT_TRUE(r.contains("error")) << r.dump();
      EXPECT_EQ(r["error"]["code"], -32803);
      EXPECT_EQ(r["error"]["message"], Fmt(idioma->*c.mensagem, c.novo));
    }
  }
  // Without a new name the request is malformed.
  EXPECT_EQ(s.Pedir("textDocument/rename", s.Em(15, 20))["error"]["code"], -32602);
}

TEST(LspEditar, QuickFixesDeclareWhatIsMissingAndTheFindingGoes) {
  const std::string fonte =
      "1. Projeto\n"
      "   nome: X\n"
      "2. Banco de Dados\n"
      "2.1. Tabela Clientes\n"
      "   id: uuid, chave-primaria\n"
      "   pais_id: uuid\n"
      "2.1.1. Relacionamentos\n"
      "   pais_id -> Paises.id\n"
      "\n"
      "3. Regras de Negócio\n"
      "3.1. Regra Limite\n"
      "   contexto: c\n"
      "   acao: a\n"
      "4. Endpoints\n"
      "4.1. Endpoint E\n"
      "   rota: GET /x\n"
      "   regras: Teto\n";
  struct Caso {
    std::string fonte;
    const char* codigo;
    std::string titulo;
    std::string esperado;
  };
  const Caso casos[] = {
      {fonte, "ValWarnBadRel", "Declare the table 'Paises'",
       trocado(fonte, {{"Paises.id\n\n", "Paises.id\n\n2.2. Tabela Paises\n"
                                         "   id: inteiro, chave-primaria, auto-incremento\n\n"}})},
      {fonte, "ValErrEpDeadRule", "Declare the rule 'Teto'",
       trocado(fonte, {{"   acao: a\n", "   acao: a\n\n3.2. Regra Teto\n   contexto: a definir\n"
                                       "   condicao: a definir\n   acao: a definir\n\n"}})},
      {fonte, "ValWarnRuleNoCond", "Add 'condicao:'",
       trocado(fonte, {{"   acao: a\n", "   acao: a\n   condicao: a definir\n"}})},
      // No rules block: one of its own at the end, after the highest number.
      {"1. Projeto\n   nome: X\n4. Endpoints\n4.1. Endpoint E\n   rota: GET /x\n   regras: Teto",
       "ValErrEpDeadRule", "Declare the rule 'Teto'",
       "1. Projeto\n   nome: X\n4. Endpoints\n4.1. Endpoint E\n   rota: GET /x\n   regras: Teto\n\n"
       "5. Regras de Negócio\n\n5.1. Regra Teto\n   contexto: a definir\n   condicao: a definir\n"
       "   acao: a definir\n"},
      {"1. Projeto\n   nome: X\n7. Serviços\n7.1. Serviço S\n   - limpar", "ValWarnSvcNoFreq",
       "Add 'periodicidade:'",
       "1. Projeto\n   nome: X\n7. Serviços\n7.1. Serviço S\n   - limpar\n   periodicidade: a definir"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    Sessao s;
    const json diags = s.Abrir(c.fonte)["diagnostics"];
    json alvo;
    for (const json& d : diags)
      if (d.value("code", "") == c.codigo) alvo = d;
    ASSERT_FALSE(alvo.is_null()) << diags.dump();
    const json acoes = s.Resultado("textDocument/codeAction",
                                   {{"textDocument", {{"uri", kUri}}},
                                    {"range", alvo["range"]},
                                    {"context", {{"diagnostics", json::array({alvo})}}}});
    json acao;
    for (const json& a : acoes)
      if (a["title"] == c.titulo) acao = a;
    ASSERT_FALSE(acao.is_null()) << acoes.dump();
    EXPECT_EQ(acao["kind"], "quickfix");
    const std::string depois = aplicar(c.fonte, acao["edit"]);
    EXPECT_EQ(depois, c.esperado);
    // Applied, the finding is gone.
    const json publicado = s.Abrir(depois, 2);
    for (const json& d : publicado["diagnostics"]) EXPECT_NE(d.value("code", ""), c.codigo) << d.dump();
  }
}

TEST(LspEditar, HighlightMarksEveryUseOfTheName) {
  Sessao s;
  s.Abrir(kFonte);
  struct Caso {
    int64_t linha, caractere;
    std::vector<std::string> esperado;
  };
  const Caso casos[] = {
      {15, 20, {"8:12-8:20", "15:17-15:25"}},
      {9, 4, {"9:3-9:5", "15:26-15:28"}},     // a field and the relationship that targets it
      {13, 5, {"13:3-13:13", "15:3-15:13"}},  // a field and the relationship that holds it
      {25, 12, {"18:11-18:19", "25:11-25:19", "31:12-31:20"}},
      {23, 15, {"23:14-23:19"}},
      {2, 4, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.linha) + ":" + std::to_string(c.caractere));
    std::vector<std::string> obtido;
    for (const json& h : s.Resultado("textDocument/documentHighlight", s.Em(c.linha, c.caractere))) {
      obtido.push_back(faixa(h["range"]));
      EXPECT_EQ(h["kind"], 1);
    }
    EXPECT_EQ(obtido, c.esperado);
  }
}

TEST(LspEditar, FoldingByHeadingLevelAndCommentRuns) {
  Sessao s;
  s.Abrir(
      "// a\n"                // 0
      "// b\n"                // 1
      "1. Projeto\n"          // 2
      "   nome: X\n"          // 3
      "\n"                    // 4
      "2. Banco de Dados\n"   // 5
      "2.1. Tabela A\n"       // 6
      "   id: uuid\n"         // 7
      "   // só\n"            // 8
      "2.2. Tabela B\n");     // 9
  std::vector<std::string> obtido;
  for (const json& d : s.Resultado("textDocument/foldingRange", {{"textDocument", {{"uri", kUri}}}}))
    obtido.push_back(std::to_string(d["startLine"].get<int>()) + "-" +
                     std::to_string(d["endLine"].get<int>()) + " " + d["kind"].get<std::string>());
  EXPECT_EQ(obtido, (std::vector<std::string>{"0-1 comment", "2-3 region", "5-9 region", "6-8 region"}));
}

namespace {

const char* const kFonteTokens =
    "1. Projeto\n"                                 // 0
    "2. Banco de Dados\n"                          // 1
    "2.1. Tabela Clientes\n"                       // 2
    "   id: uuid, chave-primaria, padrao: x\n"     // 3
    "2.2. Tabela Pedidos\n"                        // 4
    "   cliente_id: decimal(10,2)\n"               // 5
    "2.2.1. Relacionamentos\n"                     // 6
    "   cliente_id -> Clientes.id\n"               // 7
    "3. Regras\n"                                  // 8
    "3.1. Regra Limite\n"                          // 9
    "4. Endpoints\n"                               // 10
    "4.1. Endpoint Criar\n"                        // 11
    "   regras: Limite\n"                          // 12
    "// fim çã\n";                                 // 13

// Semantic tokens as "line:char+length type[*]" (a star for a declaration),
// decoded from the relative form.
std::vector<std::string> decodificar(const json& dados, const json& legenda) {
  std::vector<std::string> out;
  int64_t linha = 0, caractere = 0;
  for (size_t i = 0; i + 5 <= dados.size(); i += 5) {
    const int64_t dl = dados[i], dc = dados[i + 1];
    caractere = dl == 0 ? caractere + dc : dc;
    linha += dl;
    out.push_back(std::to_string(linha) + ":" + std::to_string(caractere) + "+" +
                  std::to_string(dados[i + 2].get<int64_t>()) + " " +
                  legenda["tokenTypes"][dados[i + 3].get<size_t>()].get<std::string>() +
                  (dados[i + 4].get<int>() ? "*" : ""));
  }
  return out;
}

}  // namespace

TEST(LspEditar, SemanticTokensColourReferencesByWhatTheyName) {
  Sessao s(false);
  const json legenda =
      s.Resultado("initialize", {{"capabilities", json::object()}})["capabilities"]["semanticTokensProvider"]["legend"];
  s.Notificar("initialized");
  s.Abrir(kFonteTokens);
  const json r = s.Resultado("textDocument/semanticTokens/full", {{"textDocument", {{"uri", kUri}}}});
  EXPECT_EQ(decodificar(r["data"], legenda),
            (std::vector<std::string>{
                "0:0+1 number", "0:3+7 keyword",
                "1:0+1 number", "1:3+14 keyword",
                "2:0+3 number", "2:5+6 keyword", "2:12+8 class*",
                "3:3+2 property*", "3:7+4 type", "3:13+14 modifier", "3:29+6 modifier",
                "4:0+3 number", "4:5+6 keyword", "4:12+7 class*",
                "5:3+10 property*", "5:15+7 type",
                "6:0+5 number", "6:7+15 keyword",
                "7:3+10 property", "7:17+8 class", "7:26+2 property",
                "8:0+1 number", "8:3+6 keyword",
                "9:0+3 number", "9:5+5 keyword", "9:11+6 function*",
                "10:0+1 number", "10:3+9 keyword",
                "11:0+3 number", "11:5+8 keyword", "11:14+5 struct*",
                "12:3+6 property", "12:11+6 function",
                "13:0+9 comment",
            }));

  // A delta against the last result, applied, gives what a full request
  // gives; an unknown previous result gets the whole data.
  std::vector<json> dados = r["data"].get<std::vector<json>>();
  const std::string id = r["resultId"];
  s.Enviar(notificacao("textDocument/didChange",
                       paramsMudanca(2, json::array({mudanca(posicao(12, 11), posicao(12, 17), "Outra"),
                                                     mudanca(posicao(3, 3), posicao(3, 5), "codigo")}))));
  const json delta = s.Resultado("textDocument/semanticTokens/full/delta",
                                 {{"textDocument", {{"uri", kUri}}}, {"previousResultId", id}});
  ASSERT_TRUE(delta.contains("edits")) << delta.dump();
  EXPECT_NE(delta["resultId"], id);
  for (const json& e : delta["edits"]) {
    const size_t ini = e["start"], n = e["deleteCount"];
    dados.erase(dados.begin() + static_cast<ptrdiff_t>(ini), dados.begin() + static_cast<ptrdiff_t>(ini + n));
    dados.insert(dados.begin() + static_cast<ptrdiff_t>(ini), e["data"].begin(), e["data"].end());
  }
  const json inteiro = s.Resultado("textDocument/semanticTokens/full/delta",
                                   {{"textDocument", {{"uri", kUri}}}, {"previousResultId", "velho"}});
  ASSERT_TRUE(inteiro.contains("data"));
  EXPECT_EQ(json(dados), inteiro["data"]);
  EXPECT_EQ(decodificar(inteiro["data"], legenda)[7], "3:3+6 property*");
  // Nothing changed: no edits.
  const json igual = s.Resultado("textDocument/semanticTokens/full/delta",
                                 {{"textDocument", {{"uri", kUri}}}, {"previousResultId", inteiro["resultId"]}});
  EXPECT_EQ(igual["edits"], json::array());
}

TEST(LspEditar, CompletionItemsCarryDetailAndDocumentation) {
  const std::string base =
      "2. Banco de Dados\n2.1. Tabela Clientes\n   id: uuid, chave-primaria\n   nome: texto\n"
      "3. Regras\n3.1. Regra Limite\n   contexto: pedido\n   condicao: valor > 10\n   acao: recusar\n"
      "2. Banco de Dados\n2.2. Tabela Pedidos\n2.2.1. Relacionamentos\n";
  Completado c = completar(base + "   cliente_id -> ", 12);
  ASSERT_EQ(c.rotulos, (std::vector<std::string>{"Clientes", "Pedidos"}));
  EXPECT_EQ(c.itens[0]["detail"], "id, nome");
  EXPECT_EQ(c.itens[0]["documentation"]["kind"], "markdown");
  EXPECT_NE(c.itens[0]["documentation"]["value"].get<std::string>().find("`uuid`"),
            std::string::npos)
      << c.itens[0].dump();
  c = completar(base + "   cliente_id -> Clientes.", 12);
  ASSERT_EQ(c.rotulos, (std::vector<std::string>{"id", "nome"}));
  EXPECT_EQ(c.itens[0]["detail"], "uuid, chave-primaria");
  c = completar(base + "4. Endpoints\n4.1. Endpoint E\n   regras: ", 14);
  ASSERT_EQ(c.rotulos, (std::vector<std::string>{"Limite"}));
  EXPECT_EQ(c.itens[0]["detail"], "valor > 10");
  EXPECT_NE(c.itens[0]["documentation"]["value"].get<std::string>().find("recusar"), std::string::npos);
}

TEST(LspEditar, WorkspaceSymbolsOverEveryKovraFileOfTheFolders) {
  const std::string raiz = DirTemp();
  std::filesystem::create_directories(raiz + "/sub/.git");
  std::filesystem::create_directories(raiz + "/node_modules");
  const std::string fora = DirTemp();
  EscreverArquivo(raiz + "/a.kovra", "2. Banco de Dados\n2.1. Tabela Clientes\n");
  EscreverArquivo(raiz + "/sub/b.kovra", "3. Regras\n3.1. Regra Limite\n");
  EscreverArquivo(raiz + "/sub/.git/c.kovra", "3. Regras\n3.1. Regra Escondida\n");
  EscreverArquivo(raiz + "/node_modules/d.kovra", "3. Regras\n3.1. Regra Dependencia\n");
  EscreverArquivo(raiz + "/notas.txt", "3. Regras\n3.1. Regra Texto\n");
  EscreverArquivo(fora + "/e.kovra", "3. Regras\n3.1. Regra DeFora\n");
  // A link round to the root and one out of it: neither is followed.
  std::filesystem::create_directory_symlink(raiz, raiz + "/sub/volta");
  std::filesystem::create_symlink(fora + "/e.kovra", raiz + "/ligado.kovra");

  Sessao s(false);
  s.Resultado("initialize", {{"capabilities", json::object()}, {"rootUri", "file:///nada"},
                             {"workspaceFolders", json::array({{{"uri", "file://" + raiz}, {"name", "w"}}})}});
  s.Notificar("initialized");
  // An open document wins over its file on disk.
  s.Abrir("2. Banco de Dados\n2.1. Tabela Compradores\n", 1, "file://" + raiz + "/a.kovra");
  auto nomes = [&](const std::string& consulta) {
    std::vector<std::string> out;
    for (const json& x : s.Resultado("workspace/symbol", {{"query", consulta}})) {
      const std::string uri = x["location"]["uri"];
      out.push_back(x["name"].get<std::string>() + " " + uri.substr(uri.rfind('/') + 1));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(nomes(""), (std::vector<std::string>{"Banco de Dados a.kovra", "Compradores a.kovra",
                                                 "Limite b.kovra", "Regras b.kovra"}));
  EXPECT_EQ(nomes("lmt"), (std::vector<std::string>{"Limite b.kovra"}));
  EXPECT_EQ(nomes("COMP"), (std::vector<std::string>{"Compradores a.kovra"}));
  const json x = s.Resultado("workspace/symbol", {{"query", "Limite"}})[0];
  EXPECT_EQ(x["location"]["uri"], "file://" + raiz + "/sub/b.kovra");
  EXPECT_EQ(faixa(x["location"]["range"]), "1:11-1:17");
  EXPECT_EQ(x["kind"], 12);
  std::filesystem::remove_all(raiz);
  std::filesystem::remove_all(fora);
}

TEST(LspEditar, AnyBytesGetWellFormedAnswers) {
  // Pieces of sources and of junk (JSON carries only valid UTF-8), glued at
  // random: every new request answers at many positions, and the tokens
  // stay in order without overlap.
  const std::vector<std::string> pecas = {
      "1. Projeto\n", "2. Banco de Dados\n", "2.1. Tabela A\n", "   id: uuid, chave-primaria\n",
      "2.1.1. Relacionamentos\n", "   a_id -> A.id\n", "   b -> B.x\n", "3. Regras\n",
      "3.1. Regra R\xF0\x9F\x98\x80\n", "   regras: R\xF0\x9F\x98\x80\n", "4. Endpoints\n",
      "4.1. Endpoint E\n", "// c\n", "\r", "\r\n", "\xEF\xBB\xBF", "\t", "\xC3\xA7", "   :\n",
      "2.2. Tabela\n", "   x: enum(a, b), padrao: a\n", "\n", "7.1. Serviço S\n", "   -> .\n",
  };
  std::mt19937 gerador(30);
  for (int rodada = 0; rodada < 40; ++rodada) {
    std::string fonte;
    const int n = static_cast<int>(gerador() % 30);
    for (int i = 0; i < n; ++i) fonte += pecas[gerador() % pecas.size()];
    SCOPED_TRACE(json(fonte).dump(-1, ' ', false, json::error_handler_t::replace));
    Sessao s;
    s.Abrir(fonte);
    const json td = {{"uri", kUri}};
    const json t = s.Resultado("textDocument/semanticTokens/full", {{"textDocument", td}});
    ASSERT_EQ(t["data"].size() % 5, 0u);
    for (size_t i = 5; i < t["data"].size(); i += 5) {
      // Each starts past the end of the one before on its line.
      if (t["data"][i] == 0) {
        EXPECT_GE(t["data"][i + 1].get<int64_t>(), t["data"][i - 3].get<int64_t>());
      }
    }
    for (const json& d : s.Resultado("textDocument/foldingRange", {{"textDocument", td}}))
      EXPECT_LT(d["startLine"].get<int64_t>(), d["endLine"].get<int64_t>());
    for (int64_t l = 0; l < 40; l += 3) {
      for (int64_t c : {0, 4, 12, 1 << 20}) {
        EXPECT_TRUE(s.Resultado("textDocument/documentHighlight", s.Em(l, c)).is_array());
        s.Resultado("textDocument/prepareRename", s.Em(l, c));
        const json r = renomearEm(s, l, c, "novo_1");
        EXPECT_TRUE(r.contains("result") || r["error"]["code"] == -32803) << r.dump();
      }
    }
    s.Resultado("textDocument/codeAction",
                {{"textDocument", td},
                 {"range", {{"start", posicao(0, 0)}, {"end", posicao(0, 0)}}},
                 {"context", {{"diagnostics", s.Abrir(fonte, 2)["diagnostics"]}}}});
  }
}
