/*
 * Tests the formatter. Formatar returns the formatted text together with stretches, each pairing a
 * byte range of the source with the range that replaces it in the output. ConferirFormatacao holds
 * every source to three rules: the meaning Sentido extracts does not change, formatting twice
 * changes nothing more, and the stretches rebuild the output from the source. These rules are
 * applied to fixed layout cases, to every example and fixture file, to randomly generated sources
 * and to a golden pair. Further tests run the fmt command on files and standard input, parse its
 * command line, and format through the in-memory language server.
 */
#include "fmt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ast_json.h"
#include "lsp.h"
#include "options.h"
#include "parser.h"
#include "test_util.h"

using json = nlohmann::json;

namespace {

// What a source says, without where it says it: the model's JSON without
// positions, the lines the lexer does not read, and the parser's notes.
// Formatting moves lines (empty ones come and go), never what they mean.
std::string Sentido(std::string_view fonte) {
  // Parse diagnostics are kept, since formatting must not add or remove them either.
  ResultadoParse r = ParsearArquivo(fonte, "x.kovra");
  json modelo = json::parse(serializarAST(r.Arquivo));
  // The model's JSON is walked with an explicit stack of node pointers, without recursion.
  std::vector<json*> pilha{&modelo};
  while (!pilha.empty()) {
    json* j = pilha.back();
    pilha.pop_back();
    // Positions are dropped from every object before its children are queued, because formatting
    // may move lines but must not change anything else.
    if (j->is_object()) j->erase("Pos");
    if (j->is_object() || j->is_array())
      for (json& filho : *j) pilha.push_back(&filho);
  }
  // A one-space indent puts each value on its own line, so a mismatch shows as a readable diff.
  std::string out = modelo.dump(1);
  // "x.kovra:N: linha não reconhecida: ...": the line number moves.
  for (const std::string& e : r.Erros) out += "\n" + e.substr(e.find(": ", 8));
  for (const Finding& n : r.Notas) out += "\n" + n.Msg;
  return out;
}

void ConferirFormatacao(std::string_view fonte, const std::string& nome) {
  const Formatacao f = Formatar(fonte);
  EXPECT_EQ(Sentido(f.texto), Sentido(fonte)) << nome;
  // Formatting the output again must return it unchanged and report no stretch.
  const Formatacao g = Formatar(f.texto);
  EXPECT_EQ(g.texto, f.texto) << nome;
  EXPECT_TRUE(g.trechos.empty()) << nome;
  // The stretches rebuild the formatted text from the source.
  std::string refeito;
  size_t pos = 0, novo = 0;
  // Stretches must come in ascending order without overlapping, and the untouched gap before each
  // must be equally long in both texts. For example, a stretch of source 10–14 shown as output
  // 10–17 means the next stretch at source 20 starts at output 23.
  for (const TrechoFormatado& t : f.trechos) {
    ASSERT_LE(pos, t.de) << nome;
    ASSERT_EQ(t.de - pos, t.novoDe - novo) << nome;
    refeito.append(fonte.substr(pos, t.de - pos));
    refeito.append(f.texto, t.novoDe, t.novoAte - t.novoDe);
    pos = t.ate;
    novo = t.novoAte;
  }
  // The tail after the last stretch is copied from the source unchanged.
  refeito.append(fonte.substr(pos));
  EXPECT_EQ(refeito, f.texto) << nome;
}

TEST(Fmt, Layout) {
  struct Caso {
    const char* nome;
    std::string fonte, esperado;
  };
  // Each case pairs a source with its exact formatted text; the name says which rule it shows.
  const Caso casos[] = {
      {"indentation, colon, trailing space, relationship, adaptar",
       "1. Projeto\n\tnome :Loja  \n - a  b \n2. Banco de Dados\n2.1. Tabela T\n id: uuid\n"
       "2.1.1. Relacionamentos\n      a->T.id \n5. Telas\n5.1. Tela X\n\t adaptar \n",
       "1. Projeto\n   nome: Loja\n   - a  b\n\n2. Banco de Dados\n\n2.1. Tabela T\n   id: uuid\n\n"
       "2.1.1. Relacionamentos\n   a -> T.id\n\n5. Telas\n\n5.1. Tela X\n   adaptar\n"},
      {"empty lines: none at the ends, one in a row, one before a heading",
       "\n \n1. Projeto\n\n\n   nome: a\n  \t\n\n1.1. Stack\n   backend: Go\n\n\n",
       "1. Projeto\n\n   nome: a\n\n1.1. Stack\n   backend: Go\n"},
      {"a comment stays with the heading after it, and as written but its trailing space",
       "1. Projeto\n   nome: a\n// o stack\n1.1.  Stack\n  //  dentro  \n   backend: Go\n",
       "1. Projeto\n   nome: a\n// o stack\n1.1. Stack\n  //  dentro\n   backend: Go\n"},
      {"a line the lexer does not read is kept byte for byte",
       "1. Projeto\nnome: a  \n   ???  \n   -\n",
       "1. Projeto\nnome: a  \n   ???  \n   -\n"},
      {"white space that makes the line what it is stays: one after an empty value's colon, "
       "all of a dash line's",
       "1. Projeto\n  nome:   \n  -   \n",
       "1. Projeto\n   nome: \n  -   \n"},
      {"CR LF lines stay CR LF, an inserted empty line takes the file's break",
       "1. Projeto\r\n  nome: a \r\n1.1. Stack\r\n\r\n\r\n   backend: Go\n",
       "1. Projeto\r\n   nome: a\r\n\r\n1.1. Stack\r\n\r\n   backend: Go\n"},
      {"a byte-order mark stays, and so does a missing last break",
       "\xEF\xBB\xBF" "1. Projeto\n nome: a",
       "\xEF\xBB\xBF" "1. Projeto\n   nome: a"},
      {"numbers consecutive under their parent; level 1 and a level-2 .0 kept",
       "2. Banco de Dados\n2.0. Configuração\n2.1. Tabela A\n2.1.3. Relacionamentos\n"
       "2.1. Tabela B\n9.9.9. Relacionamentos\n7.7. Tabela C\n3. Regras\n4.4. Regra R\n",
       "2. Banco de Dados\n\n2.0. Configuração\n\n2.1. Tabela A\n\n2.1.1. Relacionamentos\n\n"
       "2.2. Tabela B\n\n2.2.1. Relacionamentos\n\n2.3. Tabela C\n\n3. Regras\n\n3.1. Regra R\n"},
      {"a heading before any parent keeps its number",
       "4.2. Tabela X\n3.3.3. Y\n1. Projeto\n5.5.5. Z\n",
       "4.2. Tabela X\n\n4.2.1. Y\n\n1. Projeto\n\n5.5.5. Z\n"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(Formatar(c.fonte).texto, c.esperado) << c.nome;
    // Every fixed case must also pass the general checks.
    ConferirFormatacao(c.fonte, c.nome);
  }
  // An empty source formats to an empty text.
  EXPECT_EQ(Formatar("").texto, "");
  // A source already formatted yields no stretches at all.
  EXPECT_TRUE(Formatar("1. Projeto\n   nome: a\n").trechos.empty());
}

TEST(Fmt, ExamplesAndFixturesKeepTheirMeaning) {
  size_t n = 0;
  // Every .kovra file under the examples and the tests is checked, fixtures included.
  for (const char* raiz : {"examples", "tests"}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(CaminhoFonte(raiz))) {
      if (e.path().extension() != ".kovra") continue;
      ConferirFormatacao(LerArquivo(e.path().string()), e.path().string());
      ++n;
    }
  }
  // At least ten files, so that a moved or empty directory cannot pass without checking anything.
  EXPECT_GE(n, 10u);
}

// Sources made of every kind of line, well and badly written.
std::string FonteAleatoria(std::mt19937& rng) {
  // Picks one entry of a list at random.
  auto um = [&](auto const& lista) { return std::string(lista[rng() % std::size(lista)]); };
  static const char* const kTitulos1[] = {"Projeto", "Banco de Dados", "Regras de Negócio",
                                          "Endpoints", "Telas", "Segurança", "Serviços",
                                          "Integracoes"};
  static const char* const kTitulos2[] = {"Tabela Clientes", "Tabela Pedidos", "Configuração",
                                          "Regra Limite", "Endpoint Criar", "Tela Inicio",
                                          "Serviço Backup", "Stack", "Skills", "Endpint X",
                                          "Tabela\tTab", "Convenções"};
  static const char* const kTitulos3[] = {"Relacionamentos", "Dados de Entrada", "Respostas",
                                          "Wireframes", "Outra Coisa"};
  static const char* const kChaves[] = {"nome", "id", "Cliente_ID", "rota", "regras", "backend",
                                        "fila", "contexto", "horário", "201", "layout",
                                        "idioma-do-codigo", "desktop", "escopo"};
  static const char* const kValores[] = {"uuid, chave-primaria", "\"Loja\"", "POST /x",
                                         "Limite", "texto, obrigatorio", "  ", "a:b",
                                         "recomendar", "global", "decimal(10,2"};
  // Runs of white space, including a multi-byte space, mixed into headings, keys and values.
  static const char* const kEspacos[] = {"", " ", "  ", "\t", " \t ", "\xC2\xA0"};
  // Lines that fit no form of the language, for the formatter to keep as they are.
  static const char* const kSoltas[] = {"lixo solto", "   ???", "   -", "nome: fora",
                                        "2.1 Tabela SemPonto", "   a->", "\xFF\xFE bytes",
                                        "   \v", "\xE2\x80\x83"};
  // One source in ten starts with a byte-order mark.
  std::string s = rng() % 10 == 0 ? "\xEF\xBB\xBF" : "";
  // Between 5 and 44 lines.
  const int linhas = 5 + static_cast<int>(rng() % 40);
  for (int i = 0; i < linhas; ++i) {
    // One line in eight is indented with a random run followed by a tab; the rest get 1 to 5
    // spaces.
    const std::string recuo = rng() % 8 == 0 ? um(kEspacos) + "\t" : std::string(1 + rng() % 5, ' ');
    // Heading numbers range over 0–7 and 0–3, so numbers out of order and zeros occur.
    const std::string n1 = std::to_string(rng() % 8), n2 = std::to_string(rng() % 4);
    // Twelve branches: 3 and 4 both give key lines, so those come twice as often, and 10 and 11
    // give blank or white-space-only lines.
    switch (rng() % 12) {
      case 0: s += um(kEspacos) + n1 + ". " + um(kTitulos1); break;
      case 1: s += n1 + "." + n2 + "." + um(kEspacos) + " " + um(kTitulos2); break;
      case 2: s += n1 + "." + n2 + "." + std::to_string(rng() % 5) + ". " + um(kTitulos3); break;
      case 3:
      case 4:
        s += recuo + um(kChaves) + um(kEspacos) + ":" + um(kEspacos) + um(kValores);
        break;
      case 5: s += recuo + "-" + um(kEspacos) + " instrução " + um(kValores); break;
      case 6: s += recuo + um(kChaves) + um(kEspacos) + "->" + um(kEspacos) + "Clientes.id"; break;
      case 7: s += recuo + "adaptar"; break;
      case 8: s += um(kEspacos) + "// comentário" + um(kEspacos); break;
      case 9: s += um(kSoltas); break;
      default: s += um(kEspacos); break;
    }
    s += um(kEspacos);
    if (rng() % 30 == 0) s += "\r";  // a lone CR is text
    // One line in six ends in CR LF.
    s += rng() % 6 == 0 ? "\r\n" : "\n";
  }
  // One source in four loses its last byte: no final break, or after a CR LF a lone CR.
  if (rng() % 4 == 0) s.pop_back();
  return s;
}

TEST(Fmt, GeneratedSourcesKeepTheirMeaning) {
  // A fixed seed, so a failing source comes back on the next run.
  std::mt19937 rng(20261216);
  for (int i = 0; i < 400; ++i) {
    const std::string fonte = FonteAleatoria(rng);
    ConferirFormatacao(fonte, "source " + std::to_string(i) + ":\n" + fonte);
    // Stops at the first failing source, whose full text is already in the failure message.
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
}

TEST(Fmt, RenumbersAsTheGoldenPairShows) {
  const std::string antes = LerArquivo(CaminhoFonte("tests/golden/fmt_antes.kovra"));
  // Runs the built binary, reading the source from standard input.
  const Execucao e = RodarBinario({"fmt", "-"}, {.entrada = antes});
  EXPECT_EQ(e.codigo, 0) << e.erro;
  EXPECT_EQ(e.saida, LerArquivo(CaminhoFonte("tests/golden/fmt_depois.kovra")));
  ConferirFormatacao(antes, "fmt_antes.kovra");
}

TEST(Fmt, CommandRewritesInPlaceOrOnlyLists) {
  const std::string dir = DirTemp();
  const std::string feio = dir + "/feio.kovra", limpo = dir + "/limpo.kovra";
  const std::string textoFeio = "1. Projeto\n  nome:a\n";
  EscreverArquivo(feio, textoFeio);
  EscreverArquivo(limpo, "1. Projeto\n   nome: a\n");
  // A mode other than the default, so the rewrite can be seen to keep it.
  chmod(feio.c_str(), 0640);

  // --check lists what would change and writes nothing.
  Execucao e = RodarBinario({"fmt", "--check", feio, limpo});
  // --check exits 1 and lists only the files that would change, leaving them unwritten.
  EXPECT_EQ(e.codigo, 1);
  EXPECT_EQ(e.saida, feio + "\n");
  EXPECT_EQ(LerArquivo(feio), textoFeio);
  e = RodarBinario({"fmt", "--check", limpo});
  EXPECT_EQ(e.codigo, 0);
  EXPECT_EQ(e.saida, "");
  // Standard input is listed as "-".
  e = RodarBinario({"fmt", "--check", "-"}, {.entrada = textoFeio});
  EXPECT_EQ(e.codigo, 1);
  EXPECT_EQ(e.saida, "-\n");

  // In place, through a symbolic link, keeping the file's mode; a missing
  // file fails without stopping the others.
  const std::string elo = dir + "/elo.kovra";
  // A relative link to the untidy file, so that rewriting through it can be checked.
  ASSERT_EQ(symlink("feio.kovra", elo.c_str()), 0);
  // The missing file comes first: the run exits 1 and names it, yet still formats the file behind
  // the link.
  e = RodarBinario({"fmt", dir + "/nada.kovra", elo});
  EXPECT_EQ(e.codigo, 1);
  EXPECT_NE(e.saida.find("nada.kovra"), std::string::npos) << e.saida;
  EXPECT_EQ(LerArquivo(feio), "1. Projeto\n   nome: a\n");
  struct stat st {};
  ASSERT_EQ(lstat(elo.c_str(), &st), 0);
  // The link is still a link, so the new text went to its target rather than replacing it.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(feio.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // After the rewrite both files are clean.
  EXPECT_EQ(RodarBinario({"fmt", "--check", feio, limpo}).codigo, 0);

  // Standard input to standard output; no file at all is a usage error.
  e = RodarBinario({"fmt", "-"}, {.entrada = "\r\n1. Projeto\r\n nome:a \r\n"});
  EXPECT_EQ(e.codigo, 0);
  EXPECT_EQ(e.saida, "1. Projeto\r\n   nome: a\r\n");
  e = RodarBinario({"fmt"});
  EXPECT_EQ(e.codigo, 1);
  EXPECT_NE(e.saida.find(".kovra"), std::string::npos) << e.saida;
  // An unknown flag exits 2, apart from the exit code 1 of a failed file or a missing argument.
  EXPECT_EQ(RodarBinario({"fmt", "--chek", feio}).codigo, 2);
}

TEST(Fmt, CommandLine) {
  // Every word after the command is a source, whatever its name; --check is
  // compile's flag, with a help line of its own.
  const Options op = LerOpcoes({"formatar", "a.kovra", "b.txt", "--check", "-"});
  EXPECT_EQ(op.comando, Comando::Fmt);
  EXPECT_EQ(op.arquivos, (std::vector<std::string>{"a.kovra", "b.txt", "-"}));
  EXPECT_TRUE(op.conferir);
  const std::string ajuda = AjudaDoComando(Comando::Fmt);
  // The help line for --check must be the fmt one, not the one compile shows.
  EXPECT_NE(ajuda.find("(fmt)"), std::string::npos) << ajuda;
  EXPECT_EQ(ajuda.find("(compile)"), std::string::npos) << ajuda;
}

// One request's result through the in-memory server loop, after opening
// `texto`.
json ResultadoLsp(const std::string& texto, const std::string& metodo, const json& params) {
  const std::string uri = "file:///tmp/f.kovra";
  // Frames a message with a Content-Length header counting bytes of the JSON text.
  auto quadro = [](const json& j) {
    const std::string c = j.dump();
    return "Content-Length: " + std::to_string(c.size()) + "\r\n\r\n" + c;
  };
  json p = params;
  p["textDocument"] = {{"uri", uri}};
  // Three messages in order: initialize as request 1, the opening of the document, then the
  // request under test as request 2.
  std::string entrada =
      quadro({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", json::object()}}) +
      quadro({{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
              {"params", {{"textDocument", {{"uri", uri}, {"languageId", "kovra"}, {"version", 1},
                                            {"text", texto}}}}}}) +
      quadro({{"jsonrpc", "2.0"}, {"id", 2}, {"method", metodo}, {"params", p}});
  std::string saida;
  RodarLspEmMemoria(entrada, &saida);
  json resultado, capacidades;
  // Each header end is found, its Content-Length read back from just before it (16 is the length
  // of "Content-Length: "), and the body of that length parsed.
  for (size_t i = 0; (i = saida.find("\r\n\r\n", i)) != std::string::npos;) {
    const size_t ini = saida.rfind("Content-Length: ", i) + 16;
    const size_t n = std::stoul(saida.substr(ini, i - ini));
    const json j = json::parse(saida.substr(i + 4, n));
    // Messages without an id read as 0 and are skipped; the reply to request 1 gives the
    // capabilities.
    if (j.value("id", 0) == 1) capacidades = j["result"]["capabilities"];
    // A reply without a result is returned whole, so callers can read its error.
    if (j.value("id", 0) == 2) resultado = j.contains("result") ? j["result"] : j;
    i += 4 + n;
  }
  EXPECT_EQ(capacidades["documentFormattingProvider"], true);
  EXPECT_EQ(capacidades["documentRangeFormattingProvider"], true);
  return resultado;
}

// `texto` with `edicoes` applied, positions counted as the lines of a
// text without surrogate pairs.
std::string Aplicar(std::string texto, const json& edicoes) {
  std::vector<std::pair<size_t, std::string>> ordem;
  auto byte = [&](const json& p) {
    size_t b = 0;
    // Byte offset of a position: one step past each of the first "line" newlines, plus "character"
    // counted as bytes.
    for (int64_t l = p["line"]; l > 0; --l) b = texto.find('\n', b) + 1;
    return b + p["character"].get<size_t>();
  };
  std::vector<std::tuple<size_t, size_t, std::string>> v;
  // All offsets are taken on the unedited text.
  for (const json& e : edicoes)
    v.emplace_back(byte(e["range"]["start"]), byte(e["range"]["end"]), e["newText"]);
  // Edits are applied from last to first, so earlier offsets stay valid; this needs them sorted
  // and not overlapping.
  for (auto i = v.rbegin(); i != v.rend(); ++i)
    texto.replace(std::get<0>(*i), std::get<1>(*i) - std::get<0>(*i), std::get<2>(*i));
  return texto;
}

TEST(Fmt, LanguageServerFormatsAsFmtDoes) {
  const std::string texto =
      "1. Projeto\n  nome:a\n   versao: 1\n1.1. Stack\n   backend: Go\n\n\n"
      "2. Banco de Dados\n2.2. Tabela A\n   id: uuid\n";
  const json tudo = ResultadoLsp(texto, "textDocument/formatting", {{"options", json::object()}});
  ASSERT_TRUE(tudo.is_array()) << tudo;
  // Applying the server's edits must give exactly what Formatar gives.
  EXPECT_EQ(Aplicar(texto, tudo), Formatar(texto).texto);
  std::string crlf;
  for (char c : texto) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Here the request carries no options at all, and must still succeed.
  const json tudoCrlf = ResultadoLsp(crlf, "textDocument/formatting", json::object());
  EXPECT_EQ(Aplicar(crlf, tudoCrlf), Formatar(crlf).texto);
  // The CR LF copy needs the same four edits as the LF text.
  EXPECT_EQ(tudoCrlf.size(), 4u) << tudoCrlf;
  // Minimal: lines 1, 3, 6 (a second empty line) and 8; the lines between
  // are no edit.
  ASSERT_EQ(tudo.size(), 4u) << tudo;
  EXPECT_EQ(tudo[0]["range"]["end"]["line"], 2);

  // A range takes only the stretches it touches: the table's number.
  const json parte = ResultadoLsp(
      texto, "textDocument/rangeFormatting",
      {{"range", {{"start", {{"line", 8}, {"character", 2}}}, {"end", {{"line", 8}, {"character", 2}}}}}});
  // An empty range on the table heading's line selects just the one stretch there, the same edit
  // as the full formatting's fourth.
  ASSERT_EQ(parte.size(), 1u) << parte;
  EXPECT_EQ(parte[0], tudo[3]);
  // A request without a range is answered with the JSON-RPC invalid-params error.
  EXPECT_EQ(ResultadoLsp(texto, "textDocument/rangeFormatting", json::object())["error"]["code"],
            -32602);
}

}  // namespace
