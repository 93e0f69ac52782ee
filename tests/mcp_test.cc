/*
 * End-to-end tests of the MCP server. They cover how LeitorLinhas splits input into one message
 * per line, the JSON-RPC rules of ServidorMcp, each kovra_ tool, and the mcp command run as a
 * binary, including --install. Sessao builds an AcervoFontes over a directory and a ServidorMcp on
 * top of it, then sends it requests in process. Several tools are checked byte for byte against
 * what the check, compile and diff commands write, so the server and the command line must stay in
 * step. McpDiff creates a git repository with its own HOME and restores the environment
 * afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "i18n.h"
#include "mcp.h"
#include "mcp_transport.h"
#include "test_util.h"

using json = nlohmann::json;

namespace {

// The sources the real client's test uses too: loja.kovra has every kind
// of item, a relationship, rules named by an endpoint and a service, and
// mentions in free text (one inside a longer word, which is none);
// sub/erros.kovra a dead rule and a line of junk. Line numbers below are
// theirs.
const std::string kLoja = LerArquivo(CaminhoFonte("tests/mcp/fontes/loja.kovra"));
// Both sources are read once, when the program starts, and every novaPasta copies them into a
// fresh directory.
const std::string kErros = LerArquivo(CaminhoFonte("tests/mcp/fontes/sub/erros.kovra"));

// A directory of sources, with files the server must not list beside them.
std::string novaPasta() {
  // Each call makes a new temporary directory, so every test can change its sources without
  // affecting other tests.
  const std::string d = DirTemp();
  // The hidden directory and node_modules each get a copy of loja.kovra. A listing that counts
  // only two sources therefore shows both directories are skipped.
  for (const char* sub : {"/sub", "/.oculta", "/node_modules"}) mkdir((d + sub).c_str(), 0755);
  EscreverArquivo(d + "/loja.kovra", kLoja);
  EscreverArquivo(d + "/sub/erros.kovra", kErros);
  EscreverArquivo(d + "/.oculta/x.kovra", kLoja);
  EscreverArquivo(d + "/node_modules/y.kovra", kLoja);
  // A file that is not a .kovra source, which must not be listed either.
  EscreverArquivo(d + "/notas.txt", "nada");
  return d;
}

// Builds a JSON-RPC 2.0 request. params defaults to an empty object, so it is always present.
json requisicao(int id, const std::string& metodo, const json& params = json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", metodo}, {"params", params}};
}

// An in-process server over `raiz`.
class Sessao {
 public:
  // With versao set to nullptr no initialize is sent. This lets a test exercise the state before
  // initialization, or send its own initialize.
  explicit Sessao(const std::string& raiz, const char* versao = "2025-11-25")
      : fontes(raiz), servidor(&fontes) {
    std::string err;
    EXPECT_TRUE(fontes.Abrir(&err)) << err;
    // The initialize response is used only to check its id; the session is considered open from
    // here on.
    if (versao) Pedir("initialize", {{"protocolVersion", versao}, {"capabilities", json::object()}});
  }

  // What the server answers to one line.
  std::vector<json> Enviar(std::string_view linha) {
    std::vector<json> out;
    // Tratar returns zero or more output lines, and each one is parsed as a separate message.
    // Notifications produce an empty vector.
    for (const std::string& s : servidor.Tratar(std::string(linha))) out.push_back(json::parse(s));
    return out;
  }
  // The response to one request.
  json Pedir(const std::string& metodo, const json& params = json::object()) {
    // Ids go up within each session, so every answer can be matched to the request that produced
    // it.
    const int id = ++ultimoId;
    std::vector<json> out = Enviar(requisicao(id, metodo, params).dump());
    // A request must get exactly one message back. On any other count the failure is recorded and
    // a null json is returned, so the caller's later checks fail instead of crashing.
    if (out.size() != 1) {
      ADD_FAILURE() << metodo << ": " << out.size() << " messages";
      return json();
    }
    EXPECT_EQ(out[0]["id"], id);
    return out[0];
  }
  // The result of a tools/call.
  json Chamar(const std::string& ferramenta, const json& args) {
    json r = Pedir("tools/call", {{"name", ferramenta}, {"arguments", args}});
    // A tools/call must come back as a result even when the tool itself fails. Protocol-level
    // errors are tested through Pedir.
    EXPECT_TRUE(r.contains("result")) << r.dump();
    return r["result"];
  }
  // The structured result of a call that must succeed, checked against its
  // text.
  json Estruturado(const std::string& ferramenta, const json& args) {
    json r = Chamar(ferramenta, args);
    // isError defaults to true when it is missing, so a successful result has to carry isError:
    // false explicitly.
    EXPECT_FALSE(r.value("isError", true)) << r.dump();
    // The text content must be the serialized form of structuredContent, so a client reading
    // either one sees the same data.
    EXPECT_EQ(json::parse(r["content"][0]["text"].get<std::string>()), r["structuredContent"]);
    return r["structuredContent"];
  }
  // The text of a call that must fail as a tool.
  std::string ErroDaFerramenta(const std::string& ferramenta, const json& args) {
    json r = Chamar(ferramenta, args);
    // Here the default is false, so a tool failure must set isError to true explicitly.
    EXPECT_TRUE(r.value("isError", false)) << r.dump();
    EXPECT_FALSE(r.contains("structuredContent"));
    return r["content"][0]["text"];
  }

  // fontes is declared before servidor, so it is built first; servidor receives its address in the
  // constructor.
  AcervoFontes fontes;
  ServidorMcp servidor;
  int ultimoId = 0;
};

// ---------------------------------------------------------------------------
// Framing.

TEST(McpTransporte, OneMessageALine) {
  struct Caso {
    std::vector<std::string> leituras;
    // For an oversized line, the event carries the line's length instead of its body.
    std::vector<std::string> eventos;  // a message's body, or "GRANDE n"
  };
  const Caso casos[] = {
      {{"a\nb\n"}, {"a", "b"}},
      {{"a\r\n", "\r\n", "  \n", "b"}, {"a"}},  // CR dropped, blank lines skipped, b unfinished
      {{"a", "b", "c\nd\n"}, {"abc", "d"}},
      // Over the limit (8 here), whole or in pieces: one report with its
      // length, CR included, then the next line as ever.
      {{"123456789\nok\n"}, {"GRANDE 9", "ok"}},
      {{"1234", "5678", "9", "0\r", "\nok\n"}, {"GRANDE 11", "ok"}},
      {{"12345678\n"}, {"12345678"}},
  };
  for (const Caso& c : casos) {
    // The limit is 8 bytes. "12345678" is exactly 8 and passes, so the limit is inclusive;
    // "123456789" is 9 and is reported as GRANDE 9.
    LeitorLinhas l(8);
    std::vector<std::string> vistos;
    Enquadramento::Evento ev;
    for (const std::string& pedaco : c.leituras) {
      l.Alimentar(pedaco);
      while (l.Proximo(&ev))
        vistos.push_back(ev.tipo == Enquadramento::Evento::Mensagem
                             ? ev.corpo
                             : "GRANDE " + std::to_string(ev.tamanho));
    }
    EXPECT_EQ(vistos, c.eventos) << ::testing::PrintToString(c.leituras);
  }
  // A long line leaves as the buffer it was read into, whole.
  LeitorLinhas longas;
  // 3 << 20 is 3145728 bytes, fed in 48 pieces of 65536 bytes each. A reader built with the
  // default limit must accept all of it as one message.
  const std::string longa(size_t{3} << 20, 'y');
  for (size_t i = 0; i < longa.size(); i += 65536) longas.Alimentar(std::string_view(longa).substr(i, 65536));
  // The CRLF ends the long line. Its CR is dropped, so the body compares equal to longa.
  longas.Alimentar("\r\nok\n");
  Enquadramento::Evento ev;
  ASSERT_TRUE(longas.Proximo(&ev));
  EXPECT_EQ(ev.corpo, longa);
  ASSERT_TRUE(longas.Proximo(&ev));
  EXPECT_EQ(ev.corpo, "ok");
  EXPECT_FALSE(longas.Proximo(&ev));

  std::string antes = "x", depois;
  // For a body of 2 bytes, Moldura sets antes to "" (replacing the "x") and depois to "\n": a
  // message is framed only by a trailing newline.
  LeitorLinhas().Moldura(2, &antes, &depois);
  EXPECT_EQ(antes + "{}" + depois, "{}\n");
}

TEST(McpTransporte, WholeSessionInMemoryWhateverTheReads) {
  const std::string d = novaPasta();
  std::string entrada;
  // An initialize, a notification that needs no answer, and a kovra_check call.
  for (const json& m : {requisicao(1, "initialize", {{"protocolVersion", "2025-06-18"}}),
                        json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}},
                        requisicao(2, "tools/call", {{"name", "kovra_check"}, {"arguments", {{"source", "loja.kovra"}}}})})
    entrada += m.dump() + "\n";
  entrada += std::string(kLimiteMensagemMcp + 1, 'x') + "\n";  // skipped, answered, and on
  entrada += requisicao(3, "ping").dump() + "\n";
  std::string inteira, pedacos;
  // Two separate collections of sources, so that neither run can reuse anything the other run
  // read.
  AcervoFontes a(d), b(d);
  std::string err;
  ASSERT_TRUE(a.Abrir(&err) && b.Abrir(&err));
  EXPECT_EQ(RodarMcpEmMemoria(a, entrada, &inteira), 0);
  // The second run gets 7 as an extra argument and must write exactly the same bytes as the plain
  // run over the same input.
  EXPECT_EQ(RodarMcpEmMemoria(b, entrada, &pedacos, 7), 0);
  EXPECT_EQ(inteira, pedacos);
  std::vector<json> linhas;
  for (size_t i = 0, lf; (lf = inteira.find('\n', i)) != std::string::npos; i = lf + 1)
    linhas.push_back(json::parse(inteira.substr(i, lf - i)));
  // Five input lines give four answers: initialize, the call with id 2, the error for the
  // oversized line, and ping with id 3. The notification gets none.
  ASSERT_EQ(linhas.size(), 4u) << inteira;
  EXPECT_EQ(linhas[1]["id"], 2);
  EXPECT_TRUE(linhas[2]["id"].is_null());
  // The oversized line is never parsed, so its id is unknown; the error is sent with a null id and
  // the session goes on.
  EXPECT_EQ(linhas[2]["error"]["code"], -32600);
  EXPECT_EQ(linhas[3]["id"], 3);
}

// ---------------------------------------------------------------------------
// The protocol.

TEST(McpProtocolo, NegotiatesTheVersion) {
  const std::string d = novaPasta();
  // Each pair is the version the client asks for and the version the server answers with.
  // Supported versions are echoed back; a future or malformed version gets 2025-11-25.
  const std::pair<const char*, const char*> casos[] = {
      {"2025-11-25", "2025-11-25"}, {"2025-06-18", "2025-06-18"}, {"2025-03-26", "2025-03-26"},
      {"2024-11-05", "2024-11-05"}, {"2099-01-01", "2025-11-25"}, {"x", "2025-11-25"},
  };
  for (const auto& [pedida, dada] : casos) {
    Sessao s(d, nullptr);
    const json r = s.Pedir("initialize", {{"protocolVersion", pedida}, {"capabilities", json::object()},
                                          {"clientInfo", {{"name", "t"}, {"version", "1"}}}});
    EXPECT_EQ(r["result"]["protocolVersion"], dada) << pedida;
    EXPECT_EQ(r["result"]["serverInfo"]["name"], "zararudad");
    EXPECT_TRUE(r["result"]["capabilities"].contains("tools"));
    EXPECT_TRUE(r["result"]["capabilities"].contains("resources"));
  }
}

TEST(McpProtocolo, ErrorsAreJsonRpcErrors) {
  const std::string d = novaPasta();
  Sessao antes(d, nullptr);
  // Before initialize only ping is answered.
  EXPECT_EQ(antes.Pedir("ping")["result"], json::object());
  EXPECT_EQ(antes.Pedir("tools/list")["error"]["code"], -32600);
  // An initialize without protocolVersion is refused as invalid parameters.
  EXPECT_EQ(antes.Pedir("initialize", {{"capabilities", json::object()}})["error"]["code"], -32602);

  Sessao s(d);
  struct Caso {
    std::string linha;
    // 0 means the line must get no answer at all.
    int codigo;  // 0: no answer at all
  };
  // The second initialize case is refused because this session has already been initialized. The
  // fractional id, the jsonrpc "1.0" and the array params are each refused as invalid requests.
  const Caso casos[] = {
      {"{nada", -32700},
      {std::string(100, '[') + std::string(100, ']'), -32600},  // refused before it is parsed
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", -32600},  // no batches
      {R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", -32600},
      {R"({"jsonrpc":"1.0","id":1,"method":"ping"})", -32600},
      {R"({"jsonrpc":"2.0","id":1,"method":"ping","params":[1]})", -32600},
      {R"({"jsonrpc":"2.0","id":1,"method":"prompts/list"})", -32601},
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})", -32600},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"kovra_nada"}})", -32602},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"arguments":{}}})", -32602},
      {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"kovra_check","arguments":[]}})", -32602},
      {R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":"kovra://loja.kovra/nada.md"}})", -32002},
      {R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":"file:///etc/passwd"}})", -32002},
      {R"({"jsonrpc":"2.0","id":1,"method":"resources/list","params":{"cursor":"x"}})", -32602},
      // Notifications and a client's responses get no answer.
      {R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":1}})", 0},
      {R"({"jsonrpc":"2.0","method":"notifications/nada"})", 0},
      {R"({"jsonrpc":"2.0","id":7,"result":{}})", 0},
  };
  for (const Caso& c : casos) {
    const std::vector<json> out = s.Enviar(c.linha);
    if (c.codigo == 0) {
      EXPECT_TRUE(out.empty()) << c.linha;
      continue;
    }
    ASSERT_EQ(out.size(), 1u) << c.linha;
    // Every error must still carry jsonrpc "2.0" and a non-empty message.
    EXPECT_EQ(out[0]["jsonrpc"], "2.0");
    EXPECT_EQ(out[0]["error"]["code"], c.codigo) << c.linha << "\n" << out[0].dump();
    EXPECT_FALSE(out[0]["error"]["message"].get<std::string>().empty());
  }
}

TEST(McpProtocolo, ToolsAreFewReadOnlyAndCheap) {
  const std::string d = novaPasta();
  Sessao s(d);
  const json r = s.Pedir("tools/list")["result"];
  // The whole tools/list result must serialize to less than 4096 bytes.
  EXPECT_LT(r.dump().size(), 4096u);
  ASSERT_EQ(r["tools"].size(), 6u);
  for (const json& t : r["tools"]) {
    SCOPED_TRACE(t["name"].get<std::string>());
    // Every one of the six tools declares itself read-only and closed-world, and both its input
    // and output schemas must be objects.
    EXPECT_EQ(t["annotations"]["readOnlyHint"], true);
    EXPECT_EQ(t["annotations"]["openWorldHint"], false);
    EXPECT_EQ(t["inputSchema"]["type"], "object");
    EXPECT_EQ(t["outputSchema"]["type"], "object");
    EXPECT_FALSE(t["description"].get<std::string>().empty());
  }
}

// Arguments a tool cannot take: the protocol's error before 2025-11-25, the
// tool's (which the model reads) from it on.
TEST(McpProtocolo, WrongArgumentsByVersion) {
  const std::string d = novaPasta();
  // The cases: a kind that is not a string, a kind that is not known, a missing kind, and an
  // argument the schema does not accept.
  const json errados[] = {
      {{"kind", 7}, {"name", "Clientes"}},
      {{"kind", "tabela"}, {"name", "Clientes"}},
      {{"name", "Clientes"}},
      {{"kind", "table"}, {"name", "Clientes"}, {"extra", true}},
  };
  for (const char* versao : {"2025-06-18", "2025-11-25"}) {
    Sessao s(d, versao);
    for (const json& args : errados) {
      const json r = s.Pedir("tools/call", {{"name", "kovra_get"}, {"arguments", args}});
      // The versions are ISO dates, so comparing them as strings puts them in calendar order.
      if (std::string_view(versao) < "2025-11-25") {
        EXPECT_EQ(r["error"]["code"], -32602) << args.dump();
      } else {
        EXPECT_EQ(r["result"]["isError"], true) << args.dump();
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The tools.

TEST(McpFerramentas, OutlineListsTheSourcesUnderTheDirectory) {
  const std::string d = novaPasta();
  Sessao s(d);
  const json r = s.Estruturado("kovra_outline", json::object());
  ASSERT_EQ(r["sources"].size(), 2u);  // not the hidden one, nor node_modules'
  EXPECT_EQ(r["sources"][0]["source"], "loja.kovra");
  EXPECT_EQ(r["sources"][1]["source"], "sub/erros.kovra");
  EXPECT_EQ(r["truncated"], false);
  const json& blocos = r["sources"][0]["blocks"];
  // The seven blocks of loja.kovra. Block 1 is the database, and each of its tables gives its line
  // in the source.
  ASSERT_EQ(blocos.size(), 7u);
  EXPECT_EQ(blocos[1], (json{{"kind", "database"}, {"name", "Banco de Dados"}, {"line", 5},
                             {"items", {{{"kind", "table"}, {"name", "Clientes"}, {"line", 6}},
                                        {{"kind", "table"}, {"name", "Pedidos"}, {"line", 9}}}}}));
  EXPECT_EQ(blocos[0]["items"][0]["kind"], "stack");
  EXPECT_EQ(blocos[6]["items"][0], (json{{"kind", "service"}, {"name", "Limpeza"}, {"line", 31}}));

  // A file as the root: its name is its last element.
  Sessao um(d + "/sub/erros.kovra");
  EXPECT_EQ(um.Estruturado("kovra_outline", json::object())["sources"][0]["source"], "erros.kovra");
}

TEST(McpFerramentas, GetGivesTheDataAndTheModulesSection) {
  const std::string d = novaPasta();
  Sessao s(d);
  struct Caso {
    json args;
    std::string nome, modulo, inicioMarkdown;
    int linha;
  };
  // Each case: the arguments, the expected name, module, start of the markdown, and line. A
  // project needs no name, and security is found by its source alone, with an empty name.
  const Caso casos[] = {
      {{{"kind", "table"}, {"name", "Pedidos"}}, "Pedidos", "loja-dados.md", "## Tabela: Pedidos\n", 9},
      // Another case finds it too.
      {{{"kind", "table"}, {"name", "clientes"}}, "Clientes", "loja-dados.md", "## Tabela: Clientes\n", 6},
      {{{"kind", "rule"}, {"name", "Limite"}}, "Limite", "loja-regras.md", "## Regra: Limite\n", 15},
      {{{"kind", "endpoint"}, {"name", "CriarPedido"}}, "CriarPedido", "loja-endpoints.md",
       "## Endpoint: CriarPedido\n", 20},
      {{{"kind", "screen"}, {"name", "Painel"}}, "Painel", "loja-telas.md", "## Tela: Painel\n", 25},
      {{{"kind", "service"}, {"name", "Limpeza"}}, "Limpeza", "loja-servicos.md", "## Serviço: Limpeza\n", 31},
      {{{"kind", "project"}}, "Loja", "loja-projeto.md", "# Loja — Projeto\n", 1},
      {{{"kind", "security"}, {"source", "loja.kovra"}}, "", "loja-seguranca.md", "# Segurança\n", 28},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.args.dump());
    const json r = s.Estruturado("kovra_get", c.args);
    EXPECT_EQ(r["source"], "loja.kovra");
    EXPECT_EQ(r["name"], c.nome);
    EXPECT_EQ(r["line"], c.linha);
    EXPECT_EQ(r["module"], c.modulo);
    const std::string md = r["markdown"];
    EXPECT_TRUE(md.starts_with(c.inicioMarkdown)) << md;
    // Its section, taken whole out of the module, and no more.
    const std::string texto = s.Estruturado("kovra_module", {{"module", c.modulo}, {"source", "loja.kovra"}})["text"];
    // The item's markdown must appear verbatim in its module's text.
    EXPECT_NE(texto.find(md), std::string::npos);
    if (c.inicioMarkdown.starts_with("## ")) {
      // A "##" section must stop before the next "##" heading, so it never spills into a
      // neighbouring item.
      EXPECT_EQ(md.find("\n## "), std::string::npos);
    }
    EXPECT_TRUE(r["data"].is_object());
  }
  const json t = s.Estruturado("kovra_get", {{"kind", "table"}, {"name", "Pedidos"}});
  // data holds the parsed table: Pedidos' second field is cliente_id, and its first relationship
  // points to Clientes.
  EXPECT_EQ(t["data"]["Campos"][1]["Nome"], "cliente_id");
  EXPECT_EQ(t["data"]["Relacionamentos"][0]["EntidadeDestino"], "Clientes");
}

TEST(McpFerramentas, ANameNotFoundIsTheToolsErrorWithTheNearestNames) {
  const std::string d = novaPasta();
  Sessao s(d);
  struct Caso {
    std::string ferramenta;
    json args;
    // Strings the error text must contain: the name as the user wrote it, the nearest known names,
    // or the known sources and modules.
    std::vector<std::string> tem;
  };
  const Caso casos[] = {
      {"kovra_get", {{"kind", "table"}, {"name", "Cliente"}}, {"Cliente", "Clientes"}},
      {"kovra_get", {{"kind", "rule"}, {"name", "Limit"}, {"source", "loja.kovra"}}, {"Limite", "loja.kovra"}},
      {"kovra_get", {{"kind", "endpoint"}}, {"name"}},
      {"kovra_references", {{"kind", "field"}, {"name", "Clientes.nom"}}, {"Clientes.nome"}},
      {"kovra_get", {{"kind", "table"}, {"name", "Clientes"}, {"source", "lojas.kovra"}}, {"loja.kovra"}},
      {"kovra_get", {{"kind", "table"}, {"name", "Clientes"}, {"source", "../loja.kovra"}}, {"loja.kovra"}},
      {"kovra_check", json::object(), {"loja.kovra", "sub/erros.kovra"}},  // which one?
      {"kovra_module", {{"module", "nada"}, {"source", "loja.kovra"}}, {"loja-dados.md", "loja-regras.md"}},
  };
  for (const Caso& c : casos) {
    const std::string texto = s.ErroDaFerramenta(c.ferramenta, c.args);
    for (const std::string& t : c.tem) EXPECT_NE(texto.find(t), std::string::npos) << t << " in " << texto;
  }
}

TEST(McpFerramentas, ReferencesOfATableAFieldAndARule) {
  const std::string d = novaPasta();
  Sessao s(d);
  // Turns each reference into "line:column-endColumn via kind name". A missing column reads as 0.
  auto refs = [&](const char* tipo, const char* nome) {
    const json r = s.Estruturado("kovra_references", {{"kind", tipo}, {"name", nome}});
    std::vector<std::string> out;
    for (const json& x : r["references"])
      out.push_back(std::to_string(x["line"].get<int>()) + ":" + std::to_string(x.value("column", 0)) + "-" +
                    std::to_string(x.value("endColumn", 0)) + " " + x["via"].get<std::string>() + " " +
                    x["in"]["kind"].get<std::string>() + " " + x["in"]["name"].get<std::string>());
    return out;
  };
  // Clientes is referenced three times. Its mention inside a longer word in the free text is not
  // counted.
  EXPECT_EQ(refs("table", "Clientes"),
            (std::vector<std::string>{"13:18-26 relationship table Pedidos",
                                      "23:36-44 mention endpoint CriarPedido",
                                      "27:15-23 mention screen Painel"}));
  EXPECT_EQ(refs("field", "Pedidos.cliente_id"),
            (std::vector<std::string>{"13:4-14 foreignKey table Pedidos"}));
  EXPECT_EQ(refs("field", "Clientes.id"),
            (std::vector<std::string>{"13:27-29 relationship table Pedidos"}));
  // In each reference, endColumn minus column equals the name's length: 18-12 is 6 for Limite and
  // 14-4 is 10 for cliente_id. So endColumn is one past the last character.
  EXPECT_EQ(refs("rule", "Limite"),
            (std::vector<std::string>{"22:12-18 rules endpoint CriarPedido",
                                      "33:12-18 rules service Limpeza"}));
  const json r = s.Estruturado("kovra_references", {{"kind", "table"}, {"name", "Clientes"}});
  // Same rule for the declaration: 21-13 is 8, the length of Clientes.
  EXPECT_EQ(r["declaration"], (json{{"line", 6}, {"column", 13}, {"endColumn", 21}}));
}

// kovra_check is check --format json and kovra_module is compile's file,
// byte for byte; a module is a resource too.
TEST(McpFerramentas, CheckAndModulesAreWhatTheCommandsWrite) {
  const std::string d = novaPasta();
  for (bool pt : {false, true}) {
    // M selects the message catalog. The session is created after M is set, so it answers in the
    // language being compared against the binary run with --pt-br.
    M = pt ? &messagesPT : &messagesEN;
    Sessao s(d);
    for (const char* fonte : {"loja.kovra", "sub/erros.kovra"}) {
      std::vector<std::string> args = {"check", fonte, "--format", "json"};
      if (pt) args.push_back("--pt-br");
      const Execucao e = RodarBinario(args, {.cwd = d});
      const json r = s.Chamar("kovra_check", {{"source", fonte}});
      EXPECT_EQ(r["content"][0]["text"], e.saida) << fonte;
      EXPECT_EQ(r["structuredContent"], json::parse(e.saida));
    }
    // Restored after each language, so the rest of the tests see English messages.
    M = &messagesEN;
  }

  // The compile output goes to a sibling of d named after it with "-out", so it stays out of the
  // directory being served.
  const std::string out = d + "/../" + std::filesystem::path(d).filename().string() + "-out";
  ASSERT_EQ(RodarBinario({"compile", "loja.kovra", "-o", out}, {.cwd = d}).codigo, 0);
  Sessao s(d);
  const json recursos = s.Pedir("resources/list")["result"]["resources"];
  ASSERT_EQ(recursos.size(), 9u);  // loja.kovra's 7, erros.kovra's 2
  size_t vistos = 0;
  for (const auto& entrada : std::filesystem::directory_iterator(out)) {
    const std::string nome = entrada.path().filename();
    // This file from the compile output is not one of loja.kovra's modules, so it is skipped.
    if (nome == "CLAUDE.md") continue;
    ++vistos;
    const std::string bytes = LerArquivo(entrada.path());
    const json m = s.Estruturado("kovra_module", {{"module", nome}, {"source", "loja.kovra"}});
    EXPECT_EQ(m["text"], bytes) << nome;
    // Each module can also be read as a resource, through the uri the tool returns, and gives the
    // same bytes.
    const json lido = s.Pedir("resources/read", {{"uri", m["uri"]}})["result"]["contents"][0];
    EXPECT_EQ(lido["text"], bytes) << nome;
    EXPECT_EQ(lido["mimeType"], "text/markdown");
  }
  // Seven files compared, matching loja.kovra's 7 resources.
  EXPECT_EQ(vistos, 7u);
  std::filesystem::remove_all(out);
}

TEST(McpFerramentas, AChangedSourceIsReadAgain) {
  const std::string d = novaPasta();
  Sessao s(d);
  auto tabelas = [&] {
    // Counts the tables in the database block, which is block 1 of loja.kovra.
    return s.Estruturado("kovra_outline", {{"source", "loja.kovra"}})["sources"][0]["blocks"][1]["items"].size();
  };
  EXPECT_EQ(tabelas(), 2u);
  std::string novo = kLoja;
  // Inserts a third table before section 3. The same session must pick it up, without being
  // restarted.
  novo.insert(novo.find("3. Regras"), "2.3. Tabela Nova\n   id: uuid\n");
  EscreverArquivo(d + "/loja.kovra", novo);
  EXPECT_EQ(tabelas(), 3u);
  // A source added or removed shows in the next listing.
  EscreverArquivo(d + "/sub/nova.kovra", kErros);
  EXPECT_EQ(s.Estruturado("kovra_outline", json::object())["sources"].size(), 3u);
  std::filesystem::remove(d + "/sub/nova.kovra");
  EXPECT_EQ(s.Estruturado("kovra_outline", json::object())["sources"].size(), 2u);
  // A source that was removed is no longer found, and the error suggests the nearest one that
  // remains.
  EXPECT_NE(s.ErroDaFerramenta("kovra_check", {{"source", "sub/nova.kovra"}}).find("sub/erros.kovra"),
            std::string::npos);
}

// kovra_diff over a repository made by the test, with its own home and no
// system configuration: the sources committed and tagged v1, then a table
// added to loja.kovra.
class McpDiff : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips the test, rather than failing it, when git cannot be run.
    if (RodarPrograma("git", {"--version"}).codigo != 0) GTEST_SKIP() << "git is not installed";
    // The server runs git from this process, with its environment.
    for (const char* v : {"HOME", "GIT_CONFIG_NOSYSTEM", "GIT_DIR"})
      if (const char* x = getenv(v)) antes_.emplace_back(v, x);
    home_ = DirTemp();
    // A fresh HOME and GIT_CONFIG_NOSYSTEM keep the user's and the system's git configuration out
    // of the test. GIT_DIR is unset so that git works on dir_.
    setenv("HOME", home_.c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    unsetenv("GIT_DIR");
    dir_ = novaPasta();
    // v1 tags the committed sources. The rewrite of loja.kovra afterwards is left uncommitted.
    git({"init", "-q", "."});
    git({"add", "loja.kovra", "sub/erros.kovra"});
    git({"commit", "-q", "-m", "primeira"});
    git({"tag", "v1"});
    std::string novo = kLoja;
    novo.insert(novo.find("3. Regras"), "2.3. Tabela Nova\n   id: uuid\n");
    EscreverArquivo(dir_ + "/loja.kovra", novo);
  }
  void TearDown() override {
    // Unsets all three first, then restores only the ones that were set before, so a variable that
    // was absent stays absent.
    for (const char* v : {"HOME", "GIT_CONFIG_NOSYSTEM", "GIT_DIR"}) unsetenv(v);
    for (const auto& [v, x] : antes_) setenv(v.c_str(), x.c_str(), 1);
  }

  void git(std::vector<std::string> args) {
    // An identity and no signing are passed on each call, since the fresh HOME holds no
    // configuration.
    std::vector<std::string> todos = {"-c", "user.name=Teste", "-c", "user.email=t@example.com",
                                      "-c", "commit.gpgsign=false"};
    todos.insert(todos.end(), args.begin(), args.end());
    const Execucao e = RodarPrograma("git", todos, {.cwd = dir_});
    ASSERT_EQ(e.codigo, 0) << e.erro;
  }

  std::vector<std::pair<std::string, std::string>> antes_;
  std::string dir_, home_;
};

// What diff --since --format json prints from the server's directory, byte
// for byte.
TEST_F(McpDiff, ChangesSinceARevisionAreWhatDiffReports) {
  Sessao s(dir_);
  const json r = s.Chamar("kovra_diff", {{"source", "loja.kovra"}, {"since", "v1"}});
  ASSERT_FALSE(r.value("isError", true)) << r.dump();
  const Execucao e = RodarBinario({"diff", "loja.kovra", "--since", "v1", "--format", "json"},
                                  {.cwd = dir_});
  ASSERT_EQ(e.codigo, 0) << e.saida;
  EXPECT_EQ(r["content"][0]["text"], e.saida);
  const json& j = r["structuredContent"];
  EXPECT_EQ(j, json::parse(e.saida));
  // The old side is named after the source and the revision.
  EXPECT_EQ(j["old"], "loja.kovra@v1");
  ASSERT_EQ(j["changes"].size(), 1u) << j.dump();
  EXPECT_EQ(j["changes"][0]["code"], "TableAdded");
  // The table added in SetUp, "2.3. Tabela Nova", shows up as the name Nova.
  EXPECT_EQ(j["changes"][0]["name"], "Nova");

  // With one source, none need be named; an unchanged one has no changes.
  Sessao um(dir_ + "/sub/erros.kovra");
  // erros.kovra was committed and never changed, so since HEAD there is nothing to report.
  EXPECT_EQ(um.Estruturado("kovra_diff", {{"since", "HEAD"}})["changes"], json::array());
}

// Whatever git cannot give is the tool's error, in one line.
TEST_F(McpDiff, WhatGitCannotGiveIsTheToolsError) {
  struct Caso {
    std::string raiz;
    json args;
    std::string tem;
  };
  // A directory that is not inside any repository.
  const std::string fora = novaPasta();  // no repository
  const Caso casos[] = {
      {dir_, {{"source", "loja.kovra"}, {"since", "v9"}}, "revision 'v9' not found"},
      {dir_, {{"source", "loja.kovra"}, {"since", "--output=x"}}, "--output=x"},
      {dir_, {{"source", "lojas.kovra"}, {"since", "v1"}}, "nearest: loja.kovra"},
      {fora, {{"source", "loja.kovra"}, {"since", "v1"}}, "git"},
  };
  for (const Caso& c : casos) {
    Sessao s(c.raiz);
    const std::string texto = s.ErroDaFerramenta("kovra_diff", c.args);
    EXPECT_NE(texto.find(c.tem), std::string::npos) << texto;
    // Each git failure is reduced to a single line.
    EXPECT_EQ(texto.find('\n'), std::string::npos) << texto;
  }
}

// ---------------------------------------------------------------------------
// The command.

TEST(McpComando, ProtocolOnStandardOutputAndACleanEnd) {
  const std::string d = novaPasta();
  // A closed standard input ends the session at once, with nothing written.
  Execucao e = RodarBinario({"mcp", d});
  EXPECT_EQ(e.codigo, 0);
  EXPECT_EQ(e.saida, "");
  // A path that does not exist: the reason on standard error only.
  e = RodarBinario({"mcp", d + "/nada"});
  EXPECT_EQ(e.codigo, 1);
  EXPECT_EQ(e.saida, "");
  EXPECT_NE(e.erro.find("nada"), std::string::npos);
  // The current directory by default; one answer a line; no file written.
  const auto antes = std::filesystem::recursive_directory_iterator(d);
  size_t arquivosAntes = 0;
  for (const auto& x : antes) arquivosAntes += x.is_regular_file();
  e = RodarBinario({"mcp"}, {.cwd = d,
                             .entrada = requisicao(1, "initialize", {{"protocolVersion", "2025-11-25"}}).dump() +
                                        "\n" + requisicao(2, "tools/list").dump() + "\n"});
  EXPECT_EQ(e.codigo, 0);
  // Two requests produce two lines. The second line is the answer to id 2.
  ASSERT_EQ(std::count(e.saida.begin(), e.saida.end(), '\n'), 2) << e.saida;
  EXPECT_EQ(json::parse(e.saida.substr(e.saida.find('\n') + 1))["id"], 2);
  size_t arquivosDepois = 0;
  for (const auto& x : std::filesystem::recursive_directory_iterator(d)) arquivosDepois += x.is_regular_file();
  EXPECT_EQ(arquivosDepois, arquivosAntes);
}

// mcp --install: the agents' files in the current directory, the served path
// named from there, only our entry added; run again, no byte changes.
TEST(McpComando, InstallRegistersTheServerHere) {
  const std::string d = novaPasta();
  const std::string outro =
      "{\n  // the team's\n  \"mcpServers\": {\"outro\": {\"command\": \"x\"}}\n}\n";
  EscreverArquivo(d + "/.mcp.json", outro);
  // The served path "sub" is written relative to the directory where the command runs.
  Execucao e = RodarBinario({"mcp", "sub", "--install", "all"}, {.cwd = d});
  ASSERT_EQ(e.codigo, 0) << e.saida;
  const char* arquivos[] = {".mcp.json", ".cursor/mcp.json", ".vscode/mcp.json",
                            ".gemini/settings.json", ".codex/config.toml"};
  std::vector<std::string> bytes;
  for (const char* a : arquivos) {
    EXPECT_NE(e.saida.find(std::string("MCP server registered: ") + a), std::string::npos) << e.saida;
    bytes.push_back(LerArquivo(d + "/" + a));
  }
  // The file is parsed with comments allowed, because the team's comment is kept.
  const json claude = json::parse(bytes[0], nullptr, true, /*ignore_comments=*/true);
  EXPECT_EQ(claude["mcpServers"]["outro"], (json{{"command", "x"}}));
  EXPECT_EQ(claude["mcpServers"]["zararudad"], (json{{"command", "zararudad"}, {"args", {"mcp", "sub"}}}));
  // The file must still start with the existing comment, exactly as it was.
  EXPECT_EQ(bytes[0].rfind("{\n  // the team's\n", 0), 0u) << bytes[0];
  // The vscode file is parsed strictly, with no comments allowed.
  EXPECT_EQ(json::parse(bytes[2])["servers"]["zararudad"]["type"], "stdio");
  EXPECT_NE(bytes[4].find("[mcp_servers.zararudad]"), std::string::npos) << bytes[4];

  // A second install must leave every file byte-identical.
  const Execucao deNovo = RodarBinario({"mcp", "sub", "--install", "all"}, {.cwd = d});
  EXPECT_EQ(deNovo.codigo, 0);
  for (size_t i = 0; i < std::size(arquivos); ++i)
    EXPECT_EQ(LerArquivo(d + "/" + arquivos[i]), bytes[i]) << arquivos[i];

  // The directory itself, when no path is given.
  ASSERT_EQ(RodarBinario({"mcp", "--install", "Cursor"}, {.cwd = d}).codigo, 0);
  EXPECT_EQ(json::parse(LerArquivo(d + "/.cursor/mcp.json"))["mcpServers"]["zararudad"]["args"],
            (json{"mcp", "."}));
}

// A list it cannot take, a path that is not there, a file that does not
// parse: one line, exit 1, and no file written.
TEST(McpComando, InstallWritesNothingWhenItCannotDoAll) {
  struct Caso {
    std::vector<std::string> args;
    std::string tem;
  };
  // "--install" with no list gets its own message. The last case asks for every target, while
  // .cursor/mcp.json does not parse.
  const Caso casos[] = {
      {{"mcp", "--install", "claude,zed"},
       "--install: Unknown MCP target 'zed' (known: claude, cursor, vscode, gemini, codex, or all)\n"},
      {{"mcp", "--install"}, "--install: MCP targets are names separated by commas"},
      {{"mcp", "nada", "--install", "all"}, "nada"},
      {{"mcp", "--install", "all"}, "\u274C .cursor/mcp.json:1: not valid JSON"},
  };
  for (const Caso& c : casos) {
    const std::string d = novaPasta();
    // Each case starts with a broken .cursor/mcp.json. Every failure must leave it untouched and
    // create no other file, so every target is checked before any file is written.
    mkdir((d + "/.cursor").c_str(), 0755);
    EscreverArquivo(d + "/.cursor/mcp.json", "{\"mcpServers\": }\n");
    const Execucao e = RodarBinario(c.args, {.cwd = d});
    EXPECT_EQ(e.codigo, 1) << e.saida;
    // The single line of output begins with a mark followed by a space.
    EXPECT_EQ(e.saida.rfind("\u274C ", 0), 0u) << e.saida;
    EXPECT_NE(e.saida.find(c.tem), std::string::npos) << e.saida;
    EXPECT_EQ(std::count(e.saida.begin(), e.saida.end(), '\n'), 1) << e.saida;
    EXPECT_EQ(LerArquivo(d + "/.cursor/mcp.json"), "{\"mcpServers\": }\n");
    for (const char* a : {".mcp.json", ".vscode", ".gemini", ".codex"})
      EXPECT_FALSE(std::filesystem::exists(d + "/" + a)) << a;
  }
}

}  // namespace
