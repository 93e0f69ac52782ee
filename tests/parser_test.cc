/*
 * Tests the parser of kovra sources by turning each parsed model into a compact text and comparing
 * it with text written out in full. Dumper builds that text from the model's JSON serialization,
 * Modelo parses a source and drops the header line, and ConferirModelos runs tables of small
 * sources through Modelo. Other tests cover feeding the parser in pieces with Alimentar and then
 * Terminar, texts that outlive their source, and the name tables behind raizDoTitulo,
 * subItemDoTitulo, canonico and lerTituloNivel2. They also cover the completion vocabulary,
 * splitting of field values, and large or random input that must still give a model.
 */
#include "parser.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "ast_json.h"

namespace {

// ---------------------------------------------------------------------------
// A compact text form of the whole model, read from its JSON form so that any
// field the model gains shows up here too. A record is a line: its label,
// "@linha" (with its column and path added only when they differ from 0 and
// the model's path), then its values in field order; empty texts, lists and
// maps, nulls and false flags are left out, so any field set by mistake shows
// up in a mismatch. Sub-records follow on lines indented by one space. Invalid
// UTF-8 reads as U+FFFD, as the JSON form carries it.

using JsonOrdenado = nlohmann::ordered_json;

// The label of the records a member holds.
const std::map<std::string, std::string, std::less<>> kRotulos = {
    {"Projeto", "projeto"},     {"Stack", "stack"},         {"Convencoes", "convencoes"},
    {"Skills", "skills"},       {"ConfigDB", "configdb"},   {"Entidades", "tabela"},
    {"Campos", "campo"},        {"Relacionamentos", "rel"}, {"Regras", "regra"},
    {"Endpoints", "endpoint"},  {"Request", "request"},     {"Response", "response"},
    {"Telas", "tela"},          {"Componentes", "componente"}, {"Servicos", "servico"},
    {"Seguranca", "seguranca"},
};
// Shorter names for a few values, so the expected lines stay readable.
const std::map<std::string, std::string, std::less<>> kNomesCurtos = {
    {"IdiomaDoCodigo", "Idioma"},
    {"EstruturaRecomendar", "Recomendar"},
    {"Modificadores", "Mods"},
    {"ValorPadrao", "Padrao"},
};

// Accumulates one dump in `out`; `arquivo` holds the model's path so positions in that file can
// print without it. operator() resets both, so an instance can be reused.
struct Dumper {
  std::string arquivo;
  std::string out;

  // nlohmann's get<std::string> throws on a non-string value, so every field read through here
  // must be a JSON string, array elements included.
  static std::string texto(const JsonOrdenado& v) { return v.get<std::string>(); }

  // A record: either one object or an array of objects.
  static bool ehRegistro(std::string_view membro, const JsonOrdenado& v) {
    // Only members named in kRotulos can be records. An empty array is not one, so it falls
    // through to valor, which prints nothing for it; "Campos": [] leaves no trace in the dump.
    if (!kRotulos.contains(membro)) return false;
    return v.is_object() || (v.is_array() && !v.empty() && v[0].is_object());
  }

  // Position {Linha 13, Coluna 0, Arquivo "t.kovra"} in model "t.kovra" prints " @13"; with Coluna
  // 4 it prints " @13:4:t.kovra".
  void pos(const JsonOrdenado& p) {
    const int64_t coluna = p["Coluna"].get<int64_t>();
    const std::string caminho = texto(p["Arquivo"]);
    out += " @" + std::to_string(p["Linha"].get<int64_t>());
    if (coluna != 0 || caminho != arquivo) out += ":" + std::to_string(coluna) + ":" + caminho;
  }

  // Output depends on the JSON kind. Empty strings, false, empty arrays and objects, null and
  // numbers print nothing, so only fields that are actually set show up.
  void valor(const std::string& nome, const JsonOrdenado& v) {
    if (v.is_string()) {
      if (!texto(v).empty()) out += " " + nome + "=\"" + texto(v) + "\"";
    } else if (v.is_boolean()) {
      if (v.get<bool>()) out += " " + nome;
    } else if (v.is_array() && !v.empty()) {
      out += " " + nome + "[";
      // Array items are joined with "|": ["obrigatorio","unico"] becomes "
      // Mods[obrigatorio|unico]".
      for (size_t i = 0; i < v.size(); ++i) out += (i ? "|" : "") + texto(v[i]);
      out += "]";
    } else if (v.is_object() && !v.empty()) {
      out += " " + nome + "{";
      bool primeiro = true;
      for (const auto& [k, x] : v.items()) {
        out += (primeiro ? "" : ",") + k + "=" + texto(x);
        primeiro = false;
      }
      out += "}";
    }
  }

  // One line holds the indent of `nivel` spaces, the label, the position if the record has "Pos",
  // and then its values. Sub-records follow on their own lines one level deeper.
  void registro(const std::string& rotulo, const JsonOrdenado& r, int nivel) {
    out.append(static_cast<size_t>(nivel), ' ');
    out += rotulo;
    if (r.contains("Pos")) pos(r["Pos"]);
    // A relationship prints as origin->entity.field instead of as named values, e.g. "rel @17
    // pedido_id->Pedido.id".
    if (rotulo == "rel") {
      out += " " + texto(r["CampoOrigem"]) + "->" + texto(r["EntidadeDestino"]) + "." +
             texto(r["CampoDestino"]);
    } else {
      // The record's own fields come in serializer order. Pos and sub-records are skipped here,
      // because filhos prints the sub-records afterwards. Long field names are replaced from
      // kNomesCurtos.
      for (const auto& [k, v] : r.items()) {
        if (k == "Pos" || ehRegistro(k, v)) continue;
        auto curto = kNomesCurtos.find(k);
        valor(curto == kNomesCurtos.end() ? k : curto->second, v);
      }
    }
    out += "\n";
    filhos(r, nivel + 1);
  }

  // Sub-records print in the JSON order of their members. An object member such as a project's
  // stack is one record, and an array gives one record per element at the same level.
  void filhos(const JsonOrdenado& r, int nivel) {
    for (const auto& [k, v] : r.items()) {
      if (!ehRegistro(k, v)) continue;
      // Cannot miss, because ehRegistro has already checked that kRotulos holds this name.
      const std::string& rotulo = kRotulos.find(k)->second;
      if (v.is_object()) {
        registro(rotulo, v, nivel);
      } else {
        for (const JsonOrdenado& x : v) registro(rotulo, x, nivel);
      }
    }
  }

  // Reading the serialized text back as ordered_json keeps the serializer's field order, which the
  // expected lines depend on. The header line names the model's path.
  std::string operator()(const ArquivoKovra& a) {
    const JsonOrdenado j = JsonOrdenado::parse(serializarAST(a));
    arquivo = texto(j["Arquivo"]);
    out = "arquivo " + arquivo + "\n";
    filhos(j, 0);
    return out;
  }
};

// A fresh Dumper each call, so no state carries over between dumps.
std::string Dump(const ArquivoKovra& a) { return Dumper{}(a); }

// Parses `fonte` as "t.kovra" and dumps the model without its first line.
std::string Modelo(const std::string& fonte) {
  // Parse errors are ignored here; only the model is compared.
  ResultadoParse r = ParsearArquivo(fonte, "t.kovra");
  std::string d = Dump(r.Arquivo);
  // The dump always starts with "arquivo <path>\n", so this keeps only the records, and an empty
  // model gives "".
  return d.substr(d.find('\n') + 1);
}

// ---------------------------------------------------------------------------

TEST(Parser, WorkedExample) {
  // Covers stack extras, accent and case folding of values, a comment line, and one unindented key
  // line outside any block.
  const char* fonte =
      "1. Projeto\n"
      "   nome: Loja\n"
      "   descricao: Venda online\n"
      "1.1. Stack\n"
      "   backend: Laravel\n"
      "   agente: Claude-Code\n"
      "   fila: rabbitmq\n"
      "// comentário\n"
      "2. Banco de Dados\n"
      "2.0. Configuração\n"
      "   multitenancy: não\n"
      "2.1. Tabela Clientes\n"
      "   id: inteiro, chave-primaria\n"
      "   email: Texto, obrigatorio, unique\n"
      "   - guardar data de cadastro\n"
      "2.1.1. Relacionamentos\n"
      "   pedido_id -> Pedido.id\n"
      "nome: solto\n"
      "4. Endpoints\n"
      "4.1. Endpoint CriarCliente\n"
      "   rota: POST /clientes\n"
      "   auth: Mandatory\n"
      "4.1.1. Dados de Entrada\n"
      "   email: texto, obrigatorio\n"
      "4.1.2. Respostas\n"
      "   201: Cliente criado";
  ResultadoParse r = ParsearArquivo(fonte, "loja.kovra");
  // Only the unindented "nome: solto" line is reported, with its line number; the comment line
  // gives no error.
  EXPECT_EQ(r.Erros, std::vector<std::string>{
                         "loja.kovra:18: linha não reconhecida: nome: solto"});
  // The stack line has no "@", so its record carries no "Pos". "unique" and "não" come out as
  // "unico" and "nao", and the unknown stack key "fila" lands in Extras.
  EXPECT_EQ(Dump(r.Arquivo),
            "arquivo loja.kovra\n"
            "projeto @1 Nome=\"Loja\" Descricao=\"Venda online\"\n"
            " stack Backend=\"Laravel\" Agente=\"claude-code\" Extras{fila=rabbitmq}\n"
            "configdb @10 Multitenancy=\"nao\"\n"
            "tabela @12 Nome=\"Clientes\" Instrucoes[guardar data de cadastro]\n"
            " campo @13 Nome=\"id\" Tipo=\"inteiro\" Mods[chave-primaria]\n"
            " campo @14 Nome=\"email\" Tipo=\"texto\" Mods[obrigatorio|unico]\n"
            " rel @17 pedido_id->Pedido.id\n"
            "endpoint @20 Nome=\"CriarCliente\" Rota=\"POST /clientes\" "
            "Autenticacao=\"obrigatoria\" Respostas{201=Cliente criado}\n"
            " request @24 Nome=\"email\" Tipo=\"texto\" Mods[obrigatorio]\n");
}

TEST(Parser, EmptyAndHeadinglessSources) {
  // No heading at all: empty text, blank and comment lines only, and indented lines with nothing
  // to attach to. Each gives just the header and no error.
  for (const char* fonte : {"", "\n\n// só comentário\n", "   nome: X\n   - solta\n"}) {
    ResultadoParse r = ParsearArquivo(fonte, "v.kovra");
    EXPECT_EQ(Dump(r.Arquivo), "arquivo v.kovra\n") << fonte;
    EXPECT_TRUE(r.Erros.empty());
  }
}

// The text fed in pieces that end at line breaks builds what the whole text
// builds, and both build the model written out here. The text mixes CR LF, a
// lone CR, a byte-order mark, invalid UTF-8, keys that lower-casing changes
// (held in the lexer's own buffer) and problem lines.
TEST(Parser, PiecesBuildWhatTheWholeTextBuilds) {
  const std::string fonte =
      "\xEF\xBB\xBF// gerado\r\n"
      "1. Projeto\r\n"
      "   NOME: \"Loja \xFF\"\r\n"
      "   - instrução\r   com CR\n"
      "lixo \xC3\n"
      "1.1. Stack\n"
      "   FRONTEND: React\n"
      "   Área-Extra: sim\n"
      "2. Banco de Dados\n"
      "2.1. Tabela Pedido\n"
      "   ID: Integer, Primary-Key, Auto-Increment\n"
      "   Valor: DECIMAL(10,2), Required, Default: \"0\"\n"
      "   Situação: enum(A, B), nullable\n"
      "2.1.1. Relacionamentos\n"
      "   cliente_id -> Cliente.id\n"
      "\n"
      "4. Endpoints\n"
      "4.1. Endpoint Criar\n"
      "   ROTA: POST /x\r\n"
      "4.1.1. Dados de Entrada\n"
      "   Nome: Texto, Obrigatório\n"
      "4.1.2. Respostas\n"
      "   201: ok\n"
      "5. Telas\n"
      "5.1. Tela Painel\n"
      "   adaptar\n"
      "   - fim sem quebra\r";
  // Upper-case keys (NOME, FRONTEND, ID, ROTA) are read as lower case. "Nullable" becomes the
  // "opcional" modifier, and "Default" with a quoted value gives Padrao "0" without quotes.
  const std::string esperado =
      "arquivo m.kovra\n"
      "projeto @2 Nome=\"Loja \xEF\xBF\xBD\" Instrucoes[instrução\r   com CR]\n"
      " stack Frontend=\"React\" Extras{área-extra=sim}\n"
      "tabela @10 Nome=\"Pedido\"\n"
      " campo @11 Nome=\"id\" Tipo=\"integer\" Mods[chave-primaria|auto-incremento]\n"
      " campo @12 Nome=\"valor\" Tipo=\"decimal(10,2)\" Mods[obrigatorio] Padrao=\"0\"\n"
      " campo @13 Nome=\"situação\" Tipo=\"enum(A, B)\" Mods[opcional]\n"
      " rel @15 cliente_id->Cliente.id\n"
      "endpoint @18 Nome=\"Criar\" Rota=\"POST /x\" Respostas{201=ok}\n"
      " request @21 Nome=\"nome\" Tipo=\"texto\" Mods[obrigatorio]\n"
      "tela @25 Nome=\"Painel\" LayoutAdaptar Instrucoes[fim sem quebra]\n";
  // The error line keeps the raw stray byte from the source.
  const std::vector<std::string> erros = {"m.kovra:5: linha não reconhecida: lixo \xC3"};

  // The dump reads the invalid byte as U+FFFD; the model keeps it as it came.
  auto nomeDoProjeto = [](const ArquivoKovra& a) {
    return a.Projeto ? std::string(a.Projeto->Nome) : std::string("(no project)");
  };

  // The reference run: the whole text in a single call.
  ResultadoParse inteiro = ParsearArquivo(fonte, "m.kovra");
  EXPECT_EQ(Dump(inteiro.Arquivo), esperado);
  EXPECT_EQ(nomeDoProjeto(inteiro.Arquivo), "Loja \xFF");
  EXPECT_EQ(inteiro.Erros, erros);

  // Pieces of 1, 2 or 3 lines; the last piece holds the rest. Each piece
  // dies right after the call that reads it.
  for (size_t linhas : {1, 2, 3}) {
    Parser p("m.kovra");
    size_t ini = 0, n = 0;
    for (size_t i = 0; i < fonte.size(); ++i) {
      if (fonte[i] == '\n' && ++n % linhas == 0) {
        // A temporary string is passed, so anything the parser keeps from it must be copied before
        // the call returns.
        p.Alimentar(std::string(fonte.substr(ini, i + 1 - ini)), false);
        ini = i + 1;
      }
    }
    // The final piece has no closing break; it ends in the lone CR, and `true` marks the end of
    // input.
    p.Alimentar(std::string(fonte.substr(ini)), true);
    // Terminar follows the last Alimentar and returns the model and errors, which must match the
    // one-call run.
    ResultadoParse r = p.Terminar();
    EXPECT_EQ(Dump(r.Arquivo), esperado) << linhas;
    EXPECT_EQ(nomeDoProjeto(r.Arquivo), "Loja \xFF") << linhas;
    EXPECT_EQ(r.Erros, erros) << linhas;
  }
}

// The model's texts live in the model: the source, its path and the parser
// may all be gone (and the source overwritten) before the model is read.
TEST(Parser, ModelOwnsItsTexts) {
  const std::string texto =
      "1. Projeto\n   nome: Loja\n   - teste tudo\n"
      "2. Banco de Dados\n2.1. Tabela Pedido\n   id: Inteiro, PK, Indexado\n"
      "   - guardar\n2.1.1. Relacionamentos\n   cliente_id -> Cliente.id\n";
  // The reference dump uses the same path, so the header lines agree.
  const std::string esperado = Dump(ParsearArquivo(texto, "d/m.kovra").Arquivo);
  ResultadoParse r;
  {
    // The source and path are locals that get overwritten with '#' and then leave scope. A model
    // still pointing into either would show '#' or freed memory in its dump.
    std::string fonte = texto, caminho = "d/m.kovra";
    r = ParsearArquivo(fonte, caminho);
    fonte.assign(fonte.size(), '#');
    caminho.assign(caminho.size(), '#');
  }
  // Moving the model must keep its texts readable as well.
  ArquivoKovra movido = std::move(r.Arquivo);
  EXPECT_EQ(Dump(movido), esperado);
  // Guards against an empty reference: the dump must really contain the field's modifiers, lowered
  // as "pk" and "indexado".
  EXPECT_NE(esperado.find("Mods[pk|indexado]"), std::string::npos) << esperado;
}

// ---------------------------------------------------------------------------

TEST(ParserNames, RootsSubItemsAndCanonicalForms) {
  // Level-1 titles: trimmed and case-folded, with extra words giving Nenhuma unless the whole
  // phrase is known, as "Projeto Exemplo" and "Telas do Sistema" show.
  struct {
    const char* nome;
    BlocoRaiz raiz;
  } raizes[] = {
      {"Projeto", BlocoRaiz::Projeto},
      {"  PROJECT ", BlocoRaiz::Projeto},
      {"Projeto Exemplo", BlocoRaiz::Nenhuma},
      {"Regras de Negócio", BlocoRaiz::RegrasDeNegocio},
      {"Business Rules", BlocoRaiz::RegrasDeNegocio},
      {"REGRAS", BlocoRaiz::RegrasDeNegocio},
      {"NEGÓCIO", BlocoRaiz::RegrasDeNegocio},
      {"Regras de dados", BlocoRaiz::BancoDeDados},
      {"Banco de Dados", BlocoRaiz::BancoDeDados},
      {"Terapias", BlocoRaiz::Endpoints},
      {"ÁPI", BlocoRaiz::Endpoints},
      {"Telas", BlocoRaiz::Telas},
      {"Telas do Sistema", BlocoRaiz::Nenhuma},
      {"SCREEN", BlocoRaiz::Telas},
      {"Configuração de Segurança", BlocoRaiz::Seguranca},
      {"SERVIÇOS", BlocoRaiz::Servicos},
      {"Configurações", BlocoRaiz::Configuracao},
      // Only eight accented letters fold: not õ, not â.
      {"Cõnfig", BlocoRaiz::Nenhuma},
      {"Bânco", BlocoRaiz::Nenhuma},
      {"", BlocoRaiz::Nenhuma},
  };
  for (const auto& c : raizes) EXPECT_EQ(raizDoTitulo(c.nome), c.raiz) << c.nome;

  // Level-3 titles; an unknown one is Outro rather than an error.
  struct {
    const char* nome;
    SubItem item;
  } subItens[] = {
      {"Relacionamentos", SubItem::Relacionamentos},
      {"RELACIONAMÉNTO", SubItem::Relacionamentos},
      {"Wireframes", SubItem::Wireframes},
      {"Dados de Entrada", SubItem::DadosDeEntrada},
      {"Request Body", SubItem::DadosDeEntrada},
      {"Input", SubItem::DadosDeEntrada},
      {"Respostas", SubItem::Respostas},
      {"Responses", SubItem::Respostas},
      {"Respostas de entrada", SubItem::DadosDeEntrada},
      {" Observações ", SubItem::Outro},
  };
  for (const auto& c : subItens) EXPECT_EQ(subItemDoTitulo(c.nome), c.item) << c.nome;

  // canonico trims, lowers and maps known words and English synonyms to one spelling. A quoted
  // value stays as it is, and "Obrigatória" keeps its accent because only listed words change.
  struct {
    const char* s;
    const char* c;
  } canonicos[] = {
      {"  Obrigatório ", "obrigatorio"}, {"Obrigatória", "obrigatória"}, {"PK", "pk"},
      {"Primary-Key", "chave-primaria"}, {"DEFAULT", "padrao"},         {"não", "nao"},
      {"\"yes\"", "\"yes\""},            {"\xC2\xA0Yes\t", "sim"},       {"", ""},
  };
  for (const auto& c : canonicos) EXPECT_EQ(canonico(c.s), c.c) << c.s;
}

// A level-2 heading splits at its first space into word and record name; the
// word opens a block only under its root, and a block's own name names it
// (without opening it) under any other.
TEST(ParserNames, LevelTwoHeadings) {
  using R = BlocoRaiz;
  // `numero` is the section number, `nome` the title after it; `palavra` is the expected lowered
  // first word and `registro` the trimmed rest.
  struct {
    BlocoRaiz raiz;
    const char* numero;
    const char* nome;
    const char* palavra;
    const char* registro;
    Bloco bloco;
    bool abre;
  } casos[] = {
      {R::BancoDeDados, "2.1", "Tabela Clientes", "tabela", "Clientes", Bloco::Tabela, true},
      {R::BancoDeDados, "2.1", "Tabela  Clientes Ativos ", "tabela", "Clientes Ativos",
       Bloco::Tabela, true},
      {R::BancoDeDados, "2.1", "Tabela", "tabela", "", Bloco::Tabela, true},
      {R::BancoDeDados, "2.1", "TABLE X", "table", "X", Bloco::Tabela, true},
      {R::Servicos, "7.1", "SERVIÇO Limpeza", "serviço", "Limpeza", Bloco::Servico, true},
      {R::Telas, "5.1", "Screen Home", "screen", "Home", Bloco::Tela, true},
      {R::Projeto, "1.2", "Convenções", "convenções", "", Bloco::Convencoes, true},
      // Only a space splits; the word is matched trimmed.
      {R::BancoDeDados, "2.1", "Tabela\tX", "tabela\tx", "", Bloco::Nenhum, false},
      {R::BancoDeDados, "2.1", "Tabela\xC2\xA0 X", "tabela\xC2\xA0", "X", Bloco::Tabela, true},
      // The database configuration: its words, or any word numbered ".0".
      {R::BancoDeDados, "2.0", "Tabela X", "tabela", "X", Bloco::ConfigDB, true},
      {R::BancoDeDados, "2.10", "Config", "config", "", Bloco::ConfigDB, true},
      {R::BancoDeDados, "2.1", "Configuração", "configuração", "", Bloco::Nenhum, false},
      {R::Endpoints, "4.0", "Endpoint E", "endpoint", "E", Bloco::Endpoint, true},
      // Names without opening: the block's own name, exactly, under any root.
      {R::BancoDeDados, "2.1", "configdb", "configdb", "", Bloco::ConfigDB, false},
      {R::Nenhuma, "9.1", "ConfigDB", "configdb", "", Bloco::ConfigDB, false},
      {R::Projeto, "1.1", "Tabela X", "tabela", "X", Bloco::Tabela, false},
      {R::Seguranca, "6.1", "Stack", "stack", "", Bloco::Stack, false},
      {R::Projeto, "1.1", "Tabela\xC2\xA0 X", "tabela\xC2\xA0", "X", Bloco::Nenhum, false},
      {R::Projeto, "1.1", "Table X", "table", "X", Bloco::Nenhum, false},
      {R::Seguranca, "6.2", "Convenções", "convenções", "", Bloco::Nenhum, false},
      {R::Projeto, "1.1", "Projeto", "projeto", "", Bloco::Nenhum, false},
  };
  // The same scratch buffer goes to every call, so each result is checked before the next call
  // reuses it.
  std::string buf;
  for (const auto& c : casos) {
    TituloNivel2 t = lerTituloNivel2(c.raiz, c.numero, c.nome, &buf);
    EXPECT_EQ(t.palavra, c.palavra) << c.nome;
    EXPECT_EQ(t.nome, c.registro) << c.nome;
    EXPECT_EQ(t.bloco, c.bloco) << c.nome;
    EXPECT_EQ(t.abre, c.abre) << c.nome;
  }
}

// What completion is offered is what the parser accepts: every word of each
// heading level selects its own row, and every attribute key listed for a
// block sets a value of that block's record.
TEST(ParserNames, VocabularyIsWhatTheParserReads) {
  // Every non-empty spelling in a level-1 row must map back to that row's root through
  // raizDoTitulo; empty entries are skipped.
  for (const RegraNome<BlocoRaiz>& r : palavrasNivel1()) {
    for (std::string_view t : r.textos) {
      if (!t.empty()) {
        EXPECT_EQ(raizDoTitulo(t), r.resultado) << t;
      }
    }
  }
  for (const RegraNome<SubItem>& r : palavrasNivel3()) {
    for (std::string_view t : r.textos) {
      if (!t.empty()) {
        EXPECT_EQ(subItemDoTitulo(t), r.resultado) << t;
      }
    }
  }
  std::string buf;
  // Each level-2 word with a root must open its block when it heads "WORD X" under that root.
  // "1.1" is used because a ".0" number would give ConfigDB under the database root whatever the
  // word.
  for (const PalavraBloco& p : palavrasNivel2()) {
    if (p.raiz == BlocoRaiz::Nenhuma) continue;
    TituloNivel2 t = lerTituloNivel2(p.raiz, "1.1", std::string(p.palavra) + " X", &buf);
    EXPECT_EQ(t.bloco, p.bloco) << p.palavra;
    EXPECT_TRUE(t.abre) << p.palavra;
  }
}

// Completion offers the keys chavesDeAtributo lists: each of them, under its
// block, must set a value of the block's record, not become a field or an
// extra.
TEST(Parser, ListedAttributeKeysSetTheirRecord) {
  // Heading text that puts the parser inside each block. The endpoint and screen prefixes go on
  // into a sub-item, so the listed keys must still set the record there.
  const std::pair<Bloco, std::string> titulos[] = {
      {Bloco::Stack, "1. Projeto\n1.1. Stack\n"},
      {Bloco::Convencoes, "1. Projeto\n1.2. Convenções\n"},
      {Bloco::ConfigDB, "2. Banco\n2.0. Configuração\n"},
      {Bloco::Tabela, "2. Banco\n2.1. Tabela T\n"},
      {Bloco::Regra, "3. Regras\n3.1. Regra R\n"},
      {Bloco::Endpoint, "4. Endpoints\n4.1. Endpoint E\n4.1.1. Dados de Entrada\n"},
      {Bloco::Tela, "5. Telas\n5.1. Tela T\n5.1.1. Wireframes\n"},
      {Bloco::Servico, "7. Serviços\n7.1. Serviço S\n"},
      {Bloco::Projeto, "1. Projeto\n"},
      {Bloco::Seguranca, "6. Segurança\n"},
  };
  // Each listed key with value "recomendar" must change the dump, so flag-like keys such as
  // estrutura count too. It must not turn into a field, a request field, an extra or a wireframe
  // entry.
  for (const auto& [bloco, titulo] : titulos) {
    ASSERT_FALSE(chavesDeAtributo(bloco).empty()) << titulo;
    const std::string semLinha = Modelo(titulo);
    for (std::span<const std::string_view> grafias : chavesDeAtributo(bloco)) {
      ASSERT_FALSE(grafias.empty()) << titulo;
      for (std::string_view chave : grafias) {
        const std::string m = Modelo(titulo + "   " + std::string(chave) + ": recomendar\n");
        EXPECT_NE(m, semLinha) << chave;
        for (const char* sobra : {" campo", " request", "Extras", "Wireframes"})
          EXPECT_EQ(m.find(sobra), std::string::npos) << chave << "\n" << m;
      }
    }
  }
  // Blocks without a key list give an empty span.
  EXPECT_TRUE(chavesDeAtributo(Bloco::Nenhum).empty());
  EXPECT_TRUE(chavesDeAtributo(Bloco::Skills).empty());
}

// ---------------------------------------------------------------------------
// Where each line lands. Every case is a small source and the whole model it
// gives.

struct CasoModelo {
  // The case name is printed on failure; `modelo` is the expected dump without its header line.
  const char* nome;
  const char* fonte;
  const char* modelo;
};

// Compares each source's dump with its expected text, one EXPECT per case.
void ConferirModelos(const CasoModelo* casos, size_t n) {
  for (size_t i = 0; i < n; ++i)
    EXPECT_EQ(Modelo(casos[i].fonte), casos[i].modelo) << casos[i].nome;
}

TEST(Parser, BlocksAndContext) {
  // Repeated blocks write into one record: the second project keeps Versao 1 and takes Nome B. A
  // record's position is its first heading's line, and block words or lines in the wrong context
  // are dropped.
  const CasoModelo casos[] = {
      {"second project block reuses the first",
       "1. Projeto\n   nome: A\n   versao: 1\n1. Project\n   nome: B\n",
       "projeto @1 Nome=\"B\" Versao=\"1\"\n"},
      {"tables flushed in heading order, nameless table",
       "2. Banco\n2.1. Tabela Clientes\n   id: inteiro\n2.2. Tabela\n2.3. Table Pedidos\n",
       "tabela @2 Nome=\"Clientes\"\n campo @3 Nome=\"id\" Tipo=\"inteiro\"\n"
       "tabela @4\ntabela @5 Nome=\"Pedidos\"\n"},
      {"2.0 opens the configuration whatever its word",
       "2. Dados\n2.0. Tabela X\n   escopo: Tenant\n   - i\n",
       "configdb @2 Escopo=\"tenant\" Instrucoes[i]\n"},
      {"accented configuration word opens nothing unless numbered 0",
       "2. Dados\n2.1. Configuração\n   escopo: a\n2.2. Config\n   escopo: b\n",
       "configdb @4 Escopo=\"b\"\n"},
      {"second configuration block writes into the first",
       "2. Dados\n2.1. Config\n   escopo: a\n2.2. Tabela T\n2.3. configuracao\n   migracao: m\n",
       "configdb @2 Escopo=\"a\" Migracao=\"m\"\ntabela @4 Nome=\"T\"\n"},
      {"a block word of another root opens nothing",
       "4. Endpoints\n4.1. Tabela X\n   id: inteiro\n   - i\n", ""},
      {"level 3 under a level 1 has no table to fill",
       "2. Banco\n2.1.1. Relacionamentos\n   a -> B.c\n   id: inteiro\n", ""},
      {"level 3 keeps the current record",
       "2. Banco\n2.1. Tabela T\n2.1.1. Relacionamentos\n   a -> B.c\n9.9.9. Outro\n   - i\n",
       "tabela @2 Nome=\"T\" Instrucoes[i]\n rel @4 a->B.c\n"},
      {"level 1 ends the record and the sub-block",
       "1. Projeto\n3. Regras\n3.1. Regra R\n1. Projeto\n   contexto: x\n   nome: N\n",
       "projeto @1 Nome=\"N\"\nregra @3 Nome=\"R\"\n"},
      {"unknown and configuration roots drop everything",
       "1. Projeto Exemplo\n   nome: X\n   - i\n8. Configurações\n8.1. Stack\n   nome: Y\n", ""},
      {"security block with sub-blocks",
       "6. Segurança\n   acesso: \"Restrito\"\n   - i1\n6.1. Politicas\n   - i2\n   acesso: Livre\n"
       "6. Security\n   access: Final\n",
       "seguranca @1 Acesso=\"Final\" Instrucoes[i1|i2]\n"},
      {"lines before the first heading are dropped",
       "   nome: X\n   - i\n   adaptar\n1. Projeto\n", "projeto @4\n"},
      {"a block's name under another root keeps its lines from the root",
       "1. Projeto\n   nome: P\n1.1. Tabela X\n   nome: N\n   - i\n", "projeto @1 Nome=\"P\"\n"},
      {"a named block writes to the record that exists, opened elsewhere",
       "1. Projeto\n1.1. Stack\n2. Banco\n2.0. C\n"
       "6. Segurança\n6.1. Stack\n   fila: f\n   - i\n3. Regras\n3.1. configdb\n   escopo: e\n",
       "projeto @1\n stack Extras{fila=f}\nconfigdb @4 Escopo=\"e\"\n"
       "seguranca @5 Instrucoes[i]\n"},
  };
  ConferirModelos(casos, std::size(casos));
}

TEST(Parser, ProjectSubBlocks) {
  // Only double quotes are stripped from stack values, so 'Go' keeps its single quotes, and
  // "Cursor" is canonical inside its kept quotes. In Extras, File reads as arquivo and comes
  // before nome.
  const CasoModelo casos[] = {
      {"stack keys, quotes, agent canonical with quotes kept",
       "1. Projeto\n1.1. Stack\n   frontend: \"React\"\n   Backend: 'Go'\n   db: \"\"pg\"\n"
       "   authentication: JWT\n   agent: \"Cursor\"\n   nome: X\n   File: a\n   - no projeto\n",
       "projeto @1 Instrucoes[no projeto]\n"
       " stack Frontend=\"React\" Backend=\"'Go'\" Banco=\"pg\" Autenticacao=\"JWT\" "
       "Agente=\"\"cursor\"\" Extras{arquivo=a,nome=X}\n"},
      {"skills: attributes go to the project, instructions are skills",
       "1. Projeto\n1.3. Skills\n   nome: Loja\n   -  pdf-reading \n",
       "projeto @1 Nome=\"Loja\"\n skills @2 Declaradas[pdf-reading]\n"},
      {"conventions under any of their words",
       "1. Projeto\n1.2. Convenções\n   idioma-do-codigo: inglês\n   - camelCase\n"
       "1.4. conventions\n   - snake\n   nome: P\n",
       "projeto @1\n convencoes @2 Idioma=\"inglês\" Instrucoes[camelCase|snake]\n"},
      {"a word the project does not know sends lines to the root",
       "1. Projeto\n1.5. Extras\n   versão: 2\n   - i\n",
       "projeto @1 Versao=\"2\" Instrucoes[i]\n"},
  };
  ConferirModelos(casos, std::size(casos));
}

TEST(Parser, TablesAndFields) {
  // A default needs "padrao" or "default" followed by a colon, so "padrao 5" sets nothing. A field
  // named "padrão" is still a field. Relationships count only inside their sub-item, and the rel
  // line prints after the fields, whatever the source order.
  const CasoModelo casos[] = {
      {"field forms",
       "2. Banco\n2.1. Tabela T\n"
       "   Email: Texto, obrigatorio, Unique\n"
       "   preco: decimal(10,2), obrigatorio, padrao: 0\n"
       "   status: Enum(Ativo, Inativo), default: \"Ativo\"\n"
       "   codigo: texto, padrao 5\n"
       "   obs: , obrigatorio\n"
       "   padrão: Integer\n",
       "tabela @2 Nome=\"T\"\n"
       " campo @3 Nome=\"email\" Tipo=\"texto\" Mods[obrigatorio|unico]\n"
       " campo @4 Nome=\"preco\" Tipo=\"decimal(10,2)\" Mods[obrigatorio] Padrao=\"0\"\n"
       " campo @5 Nome=\"status\" Tipo=\"enum(Ativo, Inativo)\" Padrao=\"Ativo\"\n"
       " campo @6 Nome=\"codigo\" Tipo=\"texto\"\n"
       " campo @7 Nome=\"obs\" Tipo=\", obrigatorio\" Mods[obrigatorio]\n"
       " campo @8 Nome=\"padrão\" Tipo=\"integer\"\n"},
      {"estrutura: canonical value, quotes defeat it, last line wins",
       "2. Banco\n2.1. Tabela A\n   estrutura: Recommend\n"
       "2.2. Tabela B\n   estrutura: \"recomendar\"\n"
       "2.3. Tabela C\n   estrutura: recomendar\n   estrutura: manual\n",
       "tabela @2 Nome=\"A\" Recomendar\ntabela @4 Nome=\"B\"\ntabela @6 Nome=\"C\"\n"},
      {"relationships only in the relationships sub-item; fields there too",
       "2. Banco\n2.1. Tabela T\n   a -> X.y\n2.1.1. Relacionamentos\n"
       "   autor_id -> Usuario.id\n   nome: texto\n2.1.2. Outros\n   b -> X.y\n",
       "tabela @2 Nome=\"T\"\n campo @6 Nome=\"nome\" Tipo=\"texto\"\n"
       " rel @5 autor_id->Usuario.id\n"},
  };
  ConferirModelos(casos, std::size(casos));
}

TEST(Parser, RulesServicesEndpointsScreens) {
  // "ação" followed by "action" leaves only B. Service rules are one list item per line, commas
  // kept. The endpoint's route is the last one given, and instructions from the endpoint and its
  // input sub-item join in order. A screen's route can come from within Wireframes.
  const CasoModelo casos[] = {
      {"rule keys, action replaced, unknown key dropped",
       "3. Regras de Negócio\n3.1. Regra Limite\n   contexto: venda\n   condição: \"x > 1\"\n"
       "   ação: A\n   action: B\n   exceção: E\n   reason: M\n   nome: Z\n   - i\n",
       "regra @2 Nome=\"Limite\" Contexto=\"venda\" Condicao=\"x > 1\" Acoes[B] "
       "Excecao=\"E\" Motivo=\"M\" Instrucoes[i]\n"},
      {"service keys, rules one per line",
       "7. Serviços\n7.1. Serviço Backup\n   periodicidade: 24 horas\n   horário: 03:00\n"
       "   regras: A, B\n   rules: C\n   nome: Z\n   - copiar\n"
       "7.2. Service Outro\n",
       "servico @2 Nome=\"Backup\" Periodicidade=\"24 horas\" Horario=\"03:00\" "
       "Regras[A, B|C] Instrucoes[copiar]\nservico @9 Nome=\"Outro\"\n"},
      {"endpoint: named keys win over the input sub-item; responses",
       "4. API\n4.1. Endpoint E\n   campo: texto\n   - fora\n"
       "4.1.1. Request\n   auth: \"Mandatory\"\n   route: GET /x\n   regras: R\n"
       "   nome: Texto(50), required, default: a\n   - dentro\n"
       "4.1.2. Respostas\n   201: \"Criado\"\n   - solta\n   Rota: GET /y\n",
       "endpoint @2 Nome=\"E\" Rota=\"GET /y\" Autenticacao=\"obrigatoria\" "
       "Respostas{201=Criado} Regras[R] Instrucoes[fora|dentro]\n"
       " request @9 Nome=\"nome\" Tipo=\"texto(50)\" Mods[obrigatorio]\n"},
      {"screen: route inside wireframes, layout forms, adaptar",
       "5. Telas\n5.1. Tela Home\n   auth: Yes\n   layout: \"recomendar\"\n   cor: azul\n"
       "   adaptar\n   - i\n5.1.1. Wireframes\n   Lista: \"grade\"\n   rota: /home\n"
       "   adaptar\n   - j\n"
       "5.2. Screen B\n   layout: Duas colunas\n5.2.1. Wireframes\n5.2.2. Outro\n   adaptar\n",
       "tela @2 Nome=\"Home\" Rota=\"/home\" Autenticacao=\"sim\" Layout=\"recomendar\" "
       "LayoutAdaptar Wireframes{lista=grade} WireframeAdaptar Instrucoes[i|j]\n"
       "tela @13 Nome=\"B\" Layout=\"Duas colunas\" LayoutAdaptar\n"},
      {"adaptar outside a screen is dropped",
       "5. Telas\n   adaptar\n5.1. Painel X\n   adaptar\n   rota: /x\n", ""},
  };
  ConferirModelos(casos, std::size(casos));
}

TEST(ParserFields, SplitAndDeclarations) {
  // Splitting happens at commas outside parentheses and the pieces are not trimmed. With a stray
  // ')' before the commas, or an unclosed '(', the text stays one piece; "" gives one empty piece
  // and "," two.
  struct {
    const char* s;
    std::vector<std::string_view> partes;
  } splits[] = {
      {"", {""}},
      {"a, b ,c", {"a", " b ", "c"}},
      {"enum(a, b), c", {"enum(a, b)", " c"}},
      {"f((a,b),c),d", {"f((a,b),c)", "d"}},
      {"a), b, c", {"a), b, c"}},
      {"a(, b", {"a(, b"}},
      {",", {"", ""}},
  };
  for (const auto& c : splits) EXPECT_EQ(splitVirgula(c.s), c.partes) << c.s;

  // The type is lowered and trimmed. Modifiers are canonical, and empty ones are kept as "". A
  // default needs a colon, keeps any colons after the first, takes the last one given, and may
  // come from a longer key such as padraozinho.
  struct {
    const char* valor;
    const char* tipo;
    std::vector<std::string> mods;
    const char* padrao;
  } casos[] = {
      {"Texto, obrigatorio, Unique", "texto", {"obrigatorio", "unico"}, ""},
      {"DECIMAL(10,2), padrao: 0", "decimal(10,2)", {}, "0"},
      {"Enum(Ativo, Inativo), default: \"Ativo\"", "enum(Ativo, Inativo)", {}, "Ativo"},
      {"texto, padrao 5", "texto", {}, ""},
      {"texto, padrao: 1, PADRÃO: 2", "texto", {}, "2"},
      {"texto, default: a: b", "texto", {}, "a: b"},
      {"texto, padraozinho: x", "texto", {}, "x"},
      {"texto, , Primary-Key, criptografar, qualquer", "texto",
       {"", "chave-primaria", "criptografar", "qualquer"}, ""},
      {", obrigatorio", "", {"obrigatorio"}, ""},
      {"", "", {}, ""},
      {"ÉPOCA", "época", {}, ""},
  };
  for (const auto& c : casos) {
    ValorCampo v = parsearValorCampo(c.valor);
    EXPECT_EQ(v.tipo, c.tipo) << c.valor;
    EXPECT_EQ(v.mods, c.mods) << c.valor;
    EXPECT_EQ(v.padrao, c.padrao) << c.valor;
  }
}

// Hostile inputs must give a model, in linear time (no timing assertion).
TEST(Parser, SurvivesLargeAndHostileInput) {
  {
    // After "texto" every comma lies inside an unclosed '(', so the rest stays one modifier.
    std::string fonte = "2. Banco\n2.1. Tabela T\n   x: texto";
    for (int i = 0; i < 1000000; ++i) fonte += ", (a";
    // A field inside Relacionamentos whose value is 2^20 commas splits into 2^20 + 1 empty pieces:
    // one type and 1048576 modifiers.
    fonte += "\n2.1.1. Relacionamentos\n   campo: " + std::string(1 << 20, ',') + "\n";
    ResultadoParse r = ParsearArquivo(fonte, "g");
    ASSERT_EQ(r.Arquivo.Entidades.size(), 1u);
    const Entidade& e = r.Arquivo.Entidades[0];
    ASSERT_EQ(e.Campos.size(), 2u);
    EXPECT_EQ(e.Campos[0].Modificadores.size(), 1u);
    EXPECT_EQ(e.Campos[1].Modificadores.size(), size_t{1 << 20});
  }
  {
    std::string fonte = "5. Telas\n5.1. Tela T\n5.1.1. Wireframes\n";
    // A million wireframe lines repeat only the keys k0 to k999, so the screen keeps 1000 entries.
    for (int i = 0; i < 1000000; ++i) fonte += "   k" + std::to_string(i % 1000) + ": v\n";
    ResultadoParse r = ParsearArquivo(fonte, "g");
    ASSERT_EQ(r.Arquivo.Telas.size(), 1u);
    EXPECT_EQ(r.Arquivo.Telas[0].Wireframes.size(), 1000u);
  }
  {
    // The fixed seed makes the random source the same on every run.
    std::mt19937 gen(7);
    const char* pedacos[] = {"1. Projeto", "2. Banco", "2.1. Tabela T", "2.0. X", "5.1. Tela",
                             "   a: b", "   - c", "   adaptar", "   a -> B.c", "3.1.1. R",
                             "\xFF\xFE", "\0", "\r", "   ", ":", "(", ","};
    std::string fonte;
    for (int i = 0; i < 200000; ++i) {
      fonte += pedacos[gen() % std::size(pedacos)];
      // About one step in three adds a random byte of any value after the piece.
      if (gen() % 3 == 0) fonte += static_cast<char>(gen());
      if (gen() % 2 == 0) fonte += '\n';
    }
    ResultadoParse r = ParsearArquivo(fonte, "g");
    // The only check is that parsing ends with a model that carries its path.
    EXPECT_EQ(r.Arquivo.Arquivo, "g");
  }
}

}  // namespace
