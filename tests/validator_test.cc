/*
 * Runs Validar over a table of hand-built ArquivoKovra models and compares every diagnostic, in
 * order, by level, message, detail and line. The helpers build a base project with a full stack,
 * plus small tables, rules and endpoints, so each case changes only what it tests. Further tests
 * check three things: every finding carries a code whose family matches its level, messages follow
 * the active catalogue M, and placeholder-like names are not expanded. Others cover lookup cost on
 * large models, the ResultadoValidacao filters, Icone labels and containsAny.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ast.h"
#include "i18n.h"
#include "validator.h"

namespace {

::Pos P(int64_t linha) { return ::Pos{linha, 0, "t.kovra"}; }

// A project with a name and a complete stack: on its own it yields only the
// success note.
ArquivoKovra Base() {
  ArquivoKovra a;
  a.Arquivo = "t.kovra";
  a.Projeto = std::make_unique<Projeto>();
  a.Projeto->Nome = "Loja";
  a.Projeto->Pos = P(1);
  a.Projeto->Stack = std::make_unique<Stack>();
  a.Projeto->Stack->Frontend = "React";
  a.Projeto->Stack->Backend = "Go";
  a.Projeto->Stack->Banco = "Postgres";
  return a;
}

// chave-primaria is the spelling the validator accepts as a primary key; the SemPK case shows that
// primary-key is not accepted.
Campo CampoPK(const char* nome = "id") {
  Campo c;
  c.Nome = nome;
  c.Tipo = "inteiro";
  c.Modificadores = {"chave-primaria"};
  return c;
}

// Every table from Tabela already has a key field, so it raises no table finding unless a case
// changes it.
Entidade Tabela(const char* nome, int64_t linha) {
  Entidade e;
  e.Nome = nome;
  e.Pos = P(linha);
  e.Campos = {CampoPK()};
  return e;
}

// With contexto, condicao and one action filled in, the rule raises none of the three missing-part
// warnings.
Regra RegraCompleta(const char* nome, int64_t linha) {
  Regra r;
  r.Nome = nome;
  r.Contexto = "ctx";
  r.Condicao = "cond";
  r.Acoes = {"acao"};
  r.Pos = P(linha);
  return r;
}

Endpoint EP(const char* nome, const char* rota, int64_t linha) {
  Endpoint e;
  e.Nome = nome;
  e.Rota = rota;
  e.Pos = P(linha);
  return e;
}

CampoHTTP Entrada(const char* nome) {
  CampoHTTP c;
  c.Nome = nome;
  c.Tipo = "texto";
  return c;
}

// detalhe is compared exactly, so an empty string requires the diagnostic's detail to be empty.
struct Esperado {
  NivelDiag nivel;
  std::string msg;
  std::string detalhe;
  int64_t linha;  // 0: the diagnostic carries no position
};

// Success note of the default catalogue. The cases show it appears after infos but never once a
// warning or error is present.
const char* kOK = "File validated with no errors or warnings.";

// The count is asserted first so the loop never indexes past Diags. A non-zero expected line also
// requires the file name that P sets.
void Comparar(const ResultadoValidacao& r, const std::vector<Esperado>& esperado) {
  ASSERT_EQ(r.Diags.size(), esperado.size());
  for (size_t i = 0; i < esperado.size(); ++i) {
    SCOPED_TRACE("diagnostic " + std::to_string(i));
    const Diagnostico& d = r.Diags[i];
    const Esperado& e = esperado[i];
    EXPECT_EQ(d.Nivel, e.nivel);
    EXPECT_EQ(d.Msg, e.msg);
    EXPECT_EQ(d.Detalhe, e.detalhe);
    if (e.linha == 0) {
      EXPECT_FALSE(d.Pos.has_value());
    } else {
      ASSERT_TRUE(d.Pos.has_value());
      EXPECT_EQ(d.Pos->Linha, e.linha);
      EXPECT_EQ(d.Pos->Arquivo, "t.kovra");
    }
  }
}

// modelo builds a fresh model on each call, since ArquivoKovra holds unique_ptr members and cannot
// be copied out of a static table.
struct Caso {
  const char* nome;
  std::function<ArquivoKovra()> modelo;
  std::vector<Esperado> esperado;
};

// Built once and shared by TableOfModels and EveryFindingCarriesItsKey, so each new case is also
// checked for its code family.
const std::vector<Caso>& Casos() {
  static const std::vector<Caso> casos = {
      {"empty model: only the missing project, no success note",
       [] { return ArquivoKovra{}; },
       {{NivelErro, "Block 'Projeto' not found.",
         "The Project block (1.) is required and must be the first block in the file.", 0}}},

      {"complete project alone: only the success note", [] { return Base(); },
       {{NivelOK, kOK, "", 0}}},

      {"no name and no stack: no stack infos",
       [] {
         // Without a stack, no per-field stack infos appear, and the two project warnings suppress
         // the success note.
         ArquivoKovra a = Base();
         a.Projeto->Nome = {};
         a.Projeto->Stack.reset();
         return a;
       },
       {{NivelAviso, "Project missing 'nome' field.", "Add: nome: \"System Name\"", 1},
        {NivelAviso, "Project missing 'Stack' block (1.1.).",
         "The AI will need to infer all technologies.", 1}}},

      {"empty stack: three infos at the project, then the success note",
       [] {
         // Frontend, backend and banco are each reported as an info at the project line, in that
         // order, and infos alone still allow the success note.
         ArquivoKovra a = Base();
         a.Projeto->Stack = std::make_unique<Stack>();
         a.Projeto->Stack->Agente = "cursor";  // not examined
         return a;
       },
       {{NivelInfo, "Stack missing 'frontend' declaration.", "The AI will choose the technology.",
         1},
        {NivelInfo, "Stack missing 'backend' declaration.", "The AI will choose the technology.",
         1},
        {NivelInfo, "Stack missing 'banco' (database) declaration.",
         "The AI will choose the database.", 1},
        {NivelOK, kOK, "", 0}}},

      {"hybrid scope: markers are case-sensitive substrings; pass ends before table checks",
       [] {
         // Publica is reported because neither of its instructions contains a lowercase marker.
         // PorTenant and Multi both match through the substring tenant, and Vazia has no
         // instructions at all. Both scope warnings come before Vazia's empty-table warning, so
         // the scope pass covers all tables before the table checks run.
         ArquivoKovra a = Base();
         a.ConfigDB = std::make_unique<ConfigDB>();
         a.ConfigDB->Escopo = "hibrido";
         Entidade publica = Tabela("Publica", 10);
         publica.Instrucoes = {"tabela pública para todos", "GLOBAL"};
         Entidade porTenant = Tabela("PorTenant", 20);
         porTenant.Instrucoes = {"isolada", "dados por-tenant"};
         Entidade multi = Tabela("Multi", 30);
         multi.Instrucoes = {"multi-tenant"};
         Entidade vazia;
         vazia.Nome = "Vazia";
         vazia.Pos = P(40);
         a.Entidades = {std::move(publica), std::move(porTenant), std::move(multi),
                        std::move(vazia)};
         return a;
       },
       {{NivelAviso, "Table 'Publica' has no declared scope in hybrid mode.",
         "With escopo: hibrido, declare in instrucoes whether the table is 'global' or "
         "'por-tenant'.",
         10},
        {NivelAviso, "Table 'Vazia' has no declared scope in hybrid mode.",
         "With escopo: hibrido, declare in instrucoes whether the table is 'global' or "
         "'por-tenant'.",
         40},
        {NivelAviso, "Table 'Vazia' has no fields or instrucoes.",
         "Declare fields or use 'estrutura: recomendar' with instrucoes.", 40}}},

      {"scope other than hibrido: no scope pass at all",
       [] {
         // Escopo spelled with an accent is not equal to hibrido, so no table gets a scope
         // warning.
         ArquivoKovra a = Base();
         a.ConfigDB = std::make_unique<ConfigDB>();
         a.ConfigDB->Escopo = "híbrido";
         a.Entidades = {Tabela("Clientes", 10)};
         return a;
       },
       {{NivelOK, kOK, "", 0}}},

      {"tables: recommended structure, missing key, instructions only, relationships",
       [] {
         // Rec and SoInst raise nothing, because a recommended structure or instructions stand in
         // for fields, and a table without fields skips the key check. Usuarios resolves although
         // it is declared after Pedidos, so every table name is known before any relationship is
         // checked. Usuarios in lowercase and Fantasma do not resolve, because names match
         // exactly.
         ArquivoKovra a = Base();
         Entidade rec;  // neither 4a nor 4b
         rec.Nome = "Rec";
         rec.EstruturaRecomendar = true;
         rec.Pos = P(10);
         Entidade semPK = Tabela("SemPK", 20);
         semPK.Campos[0].Modificadores = {"primary-key", "unico"};  // not canonical
         Entidade soInst;  // neither 4a nor 4b
         soInst.Nome = "SoInst";
         soInst.Instrucoes = {"a IA decide"};
         soInst.Pos = P(30);
         Entidade pedidos = Tabela("Pedidos", 40);
         pedidos.Relacionamentos = {
             {"cliente_id", "Usuarios", "id", P(41)},  // declared further down
             {"x_id", "usuarios", "id", P(42)},        // letter case differs
             {"y_id", "Rec", "nao_existe", P(43)},     // destination field not examined
             {"z_id", "Fantasma", "id", P(44)}};
         Entidade usuarios = Tabela("Usuarios", 50);
         a.Entidades = {std::move(rec), std::move(semPK), std::move(soInst), std::move(pedidos),
                        std::move(usuarios)};
         return a;
       },
       {{NivelInfo, "Table 'SemPK' has no declared primary key field.",
         "The AI will infer an automatic 'id' field.", 20},
        {NivelAviso, "Table 'Pedidos': relationship points to undeclared table 'usuarios'.",
         "Check the destination table name.", 42},
        {NivelAviso, "Table 'Pedidos': relationship points to undeclared table 'Fantasma'.",
         "Check the destination table name.", 44}}},

      {"table checks run per table in the order 4a, 4b, 4c",
       [] {
         // Table A's two findings come before any of C's, so every check finishes for one table
         // before the next starts. The cleared modifiers are what leave C without a key.
         ArquivoKovra a = Base();
         Entidade semNada;
         semNada.Nome = "A";
         semNada.Pos = P(10);
         semNada.Relacionamentos = {{"b_id", "B", "id", P(11)}};
         Entidade b = Tabela("C", 20);
         b.Campos[0].Modificadores.clear();
         b.Relacionamentos = {{"d_id", "D", "id", P(21)}};
         a.Entidades.push_back(std::move(semNada));
         a.Entidades.push_back(std::move(b));
         return a;
       },
       {{NivelAviso, "Table 'A' has no fields or instrucoes.",
         "Declare fields or use 'estrutura: recomendar' with instrucoes.", 10},
        {NivelAviso, "Table 'A': relationship points to undeclared table 'B'.",
         "Check the destination table name.", 11},
        {NivelInfo, "Table 'C' has no declared primary key field.",
         "The AI will infer an automatic 'id' field.", 20},
        {NivelAviso, "Table 'C': relationship points to undeclared table 'D'.",
         "Check the destination table name.", 21}}},

      {"rule missing context, condition and action",
       [] {
         // The complete rule Ok adds nothing, while Limite gets one warning per missing part at
         // its own line, in the order contexto, condicao, acao.
         ArquivoKovra a = Base();
         Regra r;
         r.Nome = "Limite";
         r.Excecao = "nenhuma";  // not examined
         r.Pos = P(60);
         a.Regras = {RegraCompleta("Ok", 55), std::move(r)};
         return a;
       },
       {{NivelAviso, "Rule 'Limite' missing 'contexto'.",
         "Specify the situation where this rule applies.", 60},
        {NivelAviso, "Rule 'Limite' missing 'condicao'.", "Specify when the rule is triggered.",
         60},
        {NivelAviso, "Rule 'Limite' missing 'acao'.", "Specify what happens when the rule fires.",
         60}}},

      {"endpoint: route, dead rules, 404 and 400 in that order",
       [] {
         // SemRota's missing-route warning precedes its dead-rule error. Tudo shows rule names
         // match exactly: Existe resolves and existe does not. Neither 4040 nor 400 with a
         // trailing space counts as a 404 or 400 response, so both infos follow. SemRota has no
         // route, so it gets neither.
         ArquivoKovra a = Base();
         a.Regras = {RegraCompleta("Existe", 50)};
         Endpoint semRota = EP("SemRota", "", 70);
         semRota.Regras = {"Fantasma"};
         semRota.Request = {Entrada("x")};
         Endpoint tudo = EP("Tudo", "POST /itens/{id}", 80);
         tudo.Regras = {"Nope", "Existe", "existe"};
         tudo.Request = {Entrada("nome")};
         tudo.Respostas = {{"200", "ok"}, {"4040", "x"}, {"400 ", "y"}};
         a.Endpoints = {std::move(semRota), std::move(tudo)};
         return a;
       },
       {{NivelAviso, "Endpoint 'SemRota' missing 'rota'.",
         "The AI will need to infer the HTTP method and path.", 70},
        {NivelErro, "Endpoint 'SemRota' references undeclared rule 'Fantasma'.",
         "Declare the rule in 3. Regras de Negócio or fix the name.", 70},
        {NivelErro, "Endpoint 'Tudo' references undeclared rule 'Nope'.",
         "Declare the rule in 3. Regras de Negócio or fix the name.", 80},
        {NivelErro, "Endpoint 'Tudo' references undeclared rule 'existe'.",
         "Declare the rule in 3. Regras de Negócio or fix the name.", 80},
        {NivelInfo, "Endpoint 'Tudo' uses an ID parameter but does not declare a 404 response.",
         "Add '404: Resource not found' in Responses.", 80},
        {NivelInfo, "Endpoint 'Tudo' (POST with fields) has no 400 response.",
         "Add '400: Invalid data' to indicate validation failures.", 80}}},

      {"endpoint routes that need no note, and the /id and post markers",
       [] {
         // Identity has no {id} yet still gets the 404 info, because its route contains /id as a
         // substring. Com422 shows a 422 response satisfies the 400 check, and SemCampos has no
         // request fields. Only lowercase post counts as a POST marker, so Misto's Post triggers
         // nothing.
         ArquivoKovra a = Base();
         Endpoint com404 = EP("Com404", "GET /users/{id}", 10);
         com404.Respostas = {{"200", "ok"}, {"404", "nao achou"}};
         Endpoint identity = EP("Identity", "GET /users/identity", 20);
         Endpoint com422 = EP("Com422", "POST /users", 30);
         com422.Request = {Entrada("email")};
         com422.Respostas = {{"422", "invalido"}};
         Endpoint semCampos = EP("SemCampos", "POST /users", 40);
         Endpoint minusculo = EP("Minusculo", "post /users", 50);
         minusculo.Request = {Entrada("email")};
         Endpoint misto = EP("Misto", "Post /users", 60);
         misto.Request = {Entrada("email")};
         a.Endpoints = {std::move(com404), std::move(identity),  std::move(com422),
                        std::move(semCampos), std::move(minusculo), std::move(misto)};
         return a;
       },
       {{NivelInfo,
         "Endpoint 'Identity' uses an ID parameter but does not declare a 404 response.",
         "Add '404: Resource not found' in Responses.", 20},
        {NivelInfo, "Endpoint 'Minusculo' (POST with fields) has no 400 response.",
         "Add '400: Invalid data' to indicate validation failures.", 50},
        {NivelOK, kOK, "", 0}}},

      {"screens: adaptar lines do not count as a layout",
       [] {
         // The adaptar flags do not count as a layout, so Painel gets both infos. Login's route
         // and wireframe leave it clean.
         ArquivoKovra a = Base();
         Tela adaptar;
         adaptar.Nome = "Painel";
         adaptar.LayoutAdaptar = true;
         adaptar.WireframeAdaptar = true;
         adaptar.Pos = P(90);
         Tela wire;
         wire.Nome = "Login";
         wire.Rota = "/login";
         wire.Wireframes = {{"principal", "form"}};
         wire.Pos = P(95);
         a.Telas.push_back(std::move(adaptar));
         a.Telas.push_back(std::move(wire));
         return a;
       },
       {{NivelInfo, "Screen 'Painel' missing 'rota'.", "The AI will infer or ask about the route.",
         90},
        {NivelInfo, "Screen 'Painel' has no layout, wireframes or instrucoes.",
         "Layout will be fully delegated to the AI.", 90},
        {NivelOK, kOK, "", 0}}},

      {"service: a dead rule only warns, without detail",
       [] {
         // For a service an undeclared rule is a warning with an empty detail, unlike the
         // endpoint's error; the declared Limite adds nothing.
         ArquivoKovra a = Base();
         a.Regras = {RegraCompleta("Limite", 50)};
         Servico s;
         s.Nome = "Backup";
         s.Regras = {"Limite", "Sumiu"};
         s.Pos = P(100);
         a.Servicos.push_back(std::move(s));
         return a;
       },
       {{NivelAviso, "Service 'Backup' missing 'periodicidade'.",
         "Specify how often the service should run.", 100},
        {NivelAviso, "Service 'Backup' has no instrucoes.", "Describe what the service should do.",
         100},
        {NivelAviso, "Service 'Backup' references undeclared rule 'Sumiu'.", "", 100}}},

      {"groups run in block order whatever the lists hold",
       [] {
         // The lists are filled in service, endpoint, rule order, yet the findings come out
         // project, rules, endpoints. The service's rule R is declared and its fields are
         // complete, so it adds nothing.
         ArquivoKovra a;
         Servico s;
         s.Nome = "S";
         s.Periodicidade = "1h";
         s.Instrucoes = {"faz"};
         s.Regras = {"R"};
         s.Pos = P(5);
         a.Servicos.push_back(std::move(s));
         a.Endpoints = {EP("E", "", 4)};
         a.Regras = {RegraCompleta("R", 3)};
         a.Regras[0].Contexto = {};
         return a;
       },
       {{NivelErro, "Block 'Projeto' not found.",
         "The Project block (1.) is required and must be the first block in the file.", 0},
        {NivelAviso, "Rule 'R' missing 'contexto'.",
         "Specify the situation where this rule applies.", 3},
        {NivelAviso, "Endpoint 'E' missing 'rota'.",
         "The AI will need to infer the HTTP method and path.", 4}}},
  };
  return casos;
}

TEST(ValidatorValidar, TableOfModels) {
  for (const Caso& c : Casos()) {
    SCOPED_TRACE(c.nome);
    ArquivoKovra a = c.modelo();
    Comparar(Validar(a), c.esperado);
  }
}

// Every finding names its catalogue key, and the key's family agrees with
// the level: tools match findings by that code in either language.
TEST(ValidatorValidar, EveryFindingCarriesItsKey) {
  // Each code-name prefix is paired with the only level its codes may carry.
  const std::pair<const char*, NivelDiag> kFamilias[] = {
      {"ValErr", NivelErro}, {"ValWarn", NivelAviso}, {"ValInfo", NivelInfo}, {"ValAllOK", NivelOK}};
  size_t vistos = 0;
  for (const Caso& c : Casos()) {
    ArquivoKovra a = c.modelo();
    for (const Diagnostico& d : Validar(a).Diags) {
      const std::string_view codigo = NomeDoCodigo(d.Codigo);
      SCOPED_TRACE(c.nome + std::string(": ") + d.Msg);
      ASSERT_NE(d.Codigo, CodigoAchado::Nenhum);
      // A finding passes when some prefix starts its code name and the level paired with that
      // prefix is its own.
      bool familia = false;
      for (const auto& [prefixo, nivel] : kFamilias)
        familia = familia || (codigo.starts_with(prefixo) && d.Nivel == nivel);
      EXPECT_TRUE(familia) << codigo;
      ++vistos;
    }
  }
  // The case table yields more than 20 findings; fewer would mean cases had lost findings without
  // any failure here.
  EXPECT_GT(vistos, 20u);
}

TEST(ValidatorValidar, FollowsTheActiveLanguage) {
  // M is global. The previous catalogue is put back before any assertion runs, so a failing check
  // cannot leave later tests in Portuguese.
  const Messages* antes = M;
  M = &messagesPT;
  ArquivoKovra a = Base();
  Endpoint ep = EP("Criar", "POST /x", 7);
  ep.Regras = {"Falta"};
  a.Endpoints.push_back(std::move(ep));
  ResultadoValidacao r = Validar(a);
  // Icone is read while messagesPT is active, so its label comes from that catalogue.
  std::string icone = Icone(NivelErro);
  M = antes;
  Comparar(r, {{NivelErro, "Endpoint 'Criar' referencia regra 'Falta' não declarada.",
                "Declare a regra em 3. Regras de Negócio ou corrija o nome.", 7}});
  EXPECT_EQ(icone, "❌ ERRO");
}

TEST(ValidatorValidar, ArgumentsHoldingPlaceholdersStayAsTyped) {
  // A name holding a placeholder must come out as typed, and must not shift
  // the second argument.
  ArquivoKovra a = Base();
  // GET /x has no ID marker, so the undeclared %d is the only finding, and both names must appear
  // in it literally.
  Endpoint ep = EP("a%sb", "GET /x", 7);
  ep.Regras = {"%d"};
  a.Endpoints.push_back(std::move(ep));
  ResultadoValidacao r = Validar(a);
  ASSERT_EQ(r.Diags.size(), 1u);
  EXPECT_EQ(r.Diags[0].Msg, "Endpoint 'a%sb' references undeclared rule '%d'.");
}

// Every reference is resolved through the name sets; a scan of the rule list
// per reference would take minutes here.
TEST(ValidatorValidar, ScalesLinearlyWithReferences) {
  // A scan per reference would be quadratic at 100000 items. Every name is kept in a.Textos and
  // used as a view, so each one outlives the temporary string built for it.
  constexpr int kN = 100000;
  ArquivoKovra a = Base();
  a.Textos = std::make_unique<ArmazemTextos>();
  auto guardar = [&](const std::string& t) { return a.Textos->Guardar(t); };
  a.Regras.reserve(kN);
  a.Endpoints.reserve(kN);
  a.Entidades.reserve(kN);
  for (int i = 0; i < kN; ++i) {
    std::string_view nome = guardar("R" + std::to_string(i));
    Regra r = RegraCompleta("", i + 1);
    r.Nome = nome;
    a.Regras.push_back(std::move(r));
    Endpoint ep = EP("", "GET /x", i + 1);
    ep.Nome = guardar("E" + std::to_string(i));
    // Names the last rule, so a linear search walks the whole list each time.
    ep.Regras = {guardar("R" + std::to_string(kN - 1)), i % 1000 == 0 ? "Morta" : nome};
    a.Endpoints.push_back(std::move(ep));
    Entidade e = Tabela("", i + 1);
    e.Nome = guardar("T" + std::to_string(i));
    // Table i points at table kN-1-i, so every relationship resolves and no warning arises.
    e.Relacionamentos = {{"x", guardar("T" + std::to_string(kN - 1 - i)), "id", P(i + 1)}};
    a.Entidades.push_back(std::move(e));
  }
  ResultadoValidacao r = Validar(a);
  EXPECT_EQ(r.Erros().size(), static_cast<size_t>(kN / 1000));
  EXPECT_TRUE(r.Avisos().empty());
  EXPECT_TRUE(r.TemErros());
}

TEST(ValidatorResultadoValidacao, FiltersKeepInsertionOrder) {
  ResultadoValidacao vazio;
  EXPECT_FALSE(vazio.TemErros());
  EXPECT_TRUE(vazio.Erros().empty());
  EXPECT_TRUE(vazio.Avisos().empty());
  EXPECT_TRUE(vazio.Infos().empty());

  ResultadoValidacao soOK;
  // OK adds a note at NivelOK with an empty detail and no position, and none of the three filters
  // returns it.
  soOK.OK("tudo certo");
  EXPECT_FALSE(soOK.TemErros());
  EXPECT_TRUE(soOK.Erros().empty() && soOK.Avisos().empty() && soOK.Infos().empty());
  ASSERT_EQ(soOK.Diags.size(), 1u);
  EXPECT_EQ(soOK.Diags[0].Nivel, NivelOK);
  EXPECT_EQ(soOK.Diags[0].Detalhe, "");
  EXPECT_FALSE(soOK.Diags[0].Pos.has_value());

  // Levels are interleaved, with and without positions; each filter must return its level's
  // messages in the order they were added.
  ResultadoValidacao r;
  r.Aviso("w1", "d", P(1));
  r.Info("i1", "", std::nullopt);
  r.Aviso("w2", "", P(2));
  r.Erro("e1", "", P(3));
  r.Aviso("w3", "", std::nullopt);
  r.Info("i2", "", P(4));
  EXPECT_TRUE(r.TemErros());
  auto msgs = [](const std::vector<Diagnostico>& ds) {
    std::vector<std::string> out;
    for (const auto& d : ds) out.push_back(d.Msg);
    return out;
  };
  EXPECT_EQ(msgs(r.Avisos()), (std::vector<std::string>{"w1", "w2", "w3"}));
  EXPECT_EQ(msgs(r.Infos()), (std::vector<std::string>{"i1", "i2"}));
  EXPECT_EQ(msgs(r.Erros()), (std::vector<std::string>{"e1"}));
  EXPECT_EQ(r.Diags.size(), 6u);  // filtering copies, never removes
}

// The warning and info labels carry two spaces after the icon. Any value outside the known levels,
// above or below, gives "?".
TEST(ValidatorIcone, LabelsFromTheActiveCatalogue) {
  EXPECT_EQ(Icone(NivelErro), "❌ ERROR");
  EXPECT_EQ(Icone(NivelAviso), "⚠️  WARNING");
  EXPECT_EQ(Icone(NivelInfo), "ℹ️  INFO");
  EXPECT_EQ(Icone(NivelOK), "✅ OK");
  EXPECT_EQ(Icone(NivelNota), "📝 NOTE");
  EXPECT_EQ(Icone(static_cast<NivelDiag>(5)), "?");
  EXPECT_EQ(Icone(static_cast<NivelDiag>(-1)), "?");
}

// True when any needle occurs as an exact substring. A needle longer than the text, an empty text
// or an empty list each give false.
TEST(ValidatorContainsAny, SubstringsAreCaseSensitive) {
  EXPECT_TRUE(containsAny("GET /users/{id}", {"/{id}", "/{", "/id"}));
  EXPECT_TRUE(containsAny("a tabela por-tenant", {"global", "tenant"}));
  EXPECT_FALSE(containsAny("Post /x", {"POST", "post"}));
  EXPECT_FALSE(containsAny("/i", {"/id"}));  // longer than the text
  EXPECT_FALSE(containsAny("", {"/{"}));
  EXPECT_FALSE(containsAny("abc", {}));
}

}  // namespace
