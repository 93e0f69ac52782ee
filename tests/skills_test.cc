/*
 * Checks the skill catalogue and matcher from outside: the built-in catalogue and its decoder, the
 * lower-cased text that textoDoAST gathers from a model, each trigger form of gatilhoAtivado, the
 * declared and suggested skills from AnalisarSkills, and the Markdown and console reports built
 * from a ResultadoSkills. Helpers in the anonymous namespace build minimal models and pull ids or
 * reasons out of results, so each case sets only the blocks it exercises. The console test swaps
 * the global message table M and restores it at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n.h"
#include "skills.h"
#include "term.h"
#include "test_util.h"

namespace {

// A small model builder: only the fields the matcher reads.
// Texts are views: callers pass literals, which outlive the model.
ArquivoKovra comProjeto(std::string_view autenticacao = "",
                        ListaTextos declaradas = {}) {
  // Projeto is always created, named "Loja"; Stack and Skills are created only for non-empty
  // arguments, so comProjeto() gives a project with neither block, which the block-dependent
  // trigger tests rely on.
  ArquivoKovra a;
  a.Projeto = std::make_unique<Projeto>();
  a.Projeto->Nome = "Loja";
  if (!autenticacao.empty()) {
    a.Projeto->Stack = std::make_unique<Stack>();
    a.Projeto->Stack->Autenticacao = autenticacao;
  }
  if (!declaradas.empty()) {
    a.Projeto->Skills = std::make_unique<Skills>();
    a.Projeto->Skills->Declaradas = std::move(declaradas);
  }
  return a;
}

// One field per entry of tipos, each named "campo", so tables differ only in types and
// instructions; an empty type string still yields a field.
Entidade tabela(std::string_view nome, std::vector<std::string_view> tipos,
                ListaTextos instrucoes = {}) {
  Entidade e;
  e.Nome = nome;
  for (std::string_view t : tipos) {
    Campo c;
    c.Nome = "campo";
    c.Tipo = t;
    e.Campos.push_back(std::move(c));
  }
  e.Instrucoes = std::move(instrucoes);
  return e;
}

std::vector<std::string> ids(const ResultadoSkills& r) {
  std::vector<std::string> v;
  for (const auto& s : r.Sugeridas) v.push_back(s.ID);
  return v;
}

// A missing suggestion yields a readable marker instead of an empty string, so EXPECT_EQ failures
// show clearly that the id was absent.
std::string motivoDe(const ResultadoSkills& r, const std::string& id) {
  for (const auto& s : r.Sugeridas) {
    if (s.ID == id) return s.Motivo;
  }
  return "(not suggested)";
}

}  // namespace

// Pins the built-in catalogue: ten entries in document order, 38 triggers in total, non-empty
// descriptions, and the exact triggers of the last entry.
TEST(SkillsCatalogo, BuiltInDocumentDecodesToTenSkillsInOrder) {
  const SkillCatalog& cat = carregarCatalogo();
  EXPECT_EQ(cat.Version, "1.0");
  std::vector<std::string> got;
  size_t gatilhos = 0;
  for (const auto& e : cat.Skills) {
    got.push_back(e.ID);
    gatilhos += e.Gatilhos.size();
    EXPECT_FALSE(e.Descricao.empty()) << e.ID;
  }
  EXPECT_EQ(got, (std::vector<std::string>{"pdf-reading", "xlsx", "charts", "docx",
                                            "frontend-design", "oauth-integration",
                                            "email", "storage", "websocket", "queue"}));
  // The total over all entries catches triggers added or dropped, which the id order check alone
  // would miss.
  EXPECT_EQ(gatilhos, 38u);
  // ASSERT rather than EXPECT, because indexing Skills[9] below would be out of range on a shorter
  // list.
  ASSERT_EQ(cat.Skills.size(), 10u);
  EXPECT_EQ(cat.Skills[0].Descricao, "Leitura e extração de conteúdo de arquivos PDF");
  EXPECT_EQ(cat.Skills[9].Gatilhos,
            (std::vector<std::string>{"instrucoes menciona processamento assíncrono",
                                      "instrucoes menciona fila",
                                      "servico com periodicidade alta",
                                      "instrucoes menciona job em background"}));
  // Cached: the same object on every call.
  EXPECT_EQ(&carregarCatalogo(), &cat);
  // Two-space indentation, as the document is meant to be read and edited.
  EXPECT_NE(skillsCatalogBytes.find("\n  \"skills\": [\n    {\n      \"id\""),
            std::string_view::npos);
}

// Each failing document must leave the catalogue empty, including a Version preset to "stale", so
// a half-filled catalogue is never mistaken for a good one; unknown keys and a missing skills list
// are accepted.
TEST(SkillsCatalogo, BadDocumentsGiveAnErrorAndAnEmptyCatalogueWithoutThrowing) {
  struct Case {
    std::string json;
    bool ok;
  } cases[] = {
      {R"({"version":"2","skills":[{"id":"a","gatilhos":["x"],"extra":1}],"more":[]})", true},
      {"{}", true},
      {"", false},
      {"{\"skills\": [", false},
      {"[1,2]", false},
      {R"({"skills": {"id": "a"}})", false},
      {R"({"skills": [{"id": 3}]})", false},
      {R"({"skills": [{"id": "a", "gatilhos": [1]}]})", false},
      {R"({"version": []})", false},
      {"\xff\xfe{\"skills\":[]}", false},
  };
  for (const auto& c : cases) {
    SkillCatalog cat;
    cat.Version = "stale";
    // The returned string is the error text; empty means success.
    std::string err = decodificarCatalogo(c.json, &cat);
    EXPECT_EQ(err.empty(), c.ok) << c.json << " -> " << err;
    if (!c.ok) {
      EXPECT_TRUE(cat.Skills.empty());
      EXPECT_TRUE(cat.Version.empty());
    }
  }
  // The first good case again, now checked for content: the unknown key "extra" is ignored and
  // both triggers are kept in order.
  SkillCatalog cat;
  ASSERT_EQ(decodificarCatalogo(
                R"({"version":"2","skills":[{"id":"a","gatilhos":["x","y"],"extra":1}]})", &cat),
            "");
  ASSERT_EQ(cat.Skills.size(), 1u);
  EXPECT_EQ(cat.Skills[0].Gatilhos, (std::vector<std::string>{"x", "y"}));
}

// The expected text holds, in order: project description and instructions, stack authentication,
// convention instructions, each entity's instructions then field types, each endpoint's route,
// instructions and actions, each screen's instructions and layout, each service's instructions and
// actions, then security access and instructions. Names, rules, config, modifiers, responses,
// wireframes, screen routes, periodicity, privacy and endpoint authentication are left out.
TEST(SkillsTextoDoAST, GathersOnlyTheListedPiecesInOrderLowerCased) {
  ArquivoKovra a = comProjeto("JWT");
  a.Projeto->Descricao = "Sistema de VENDAS";
  a.Projeto->Instrucoes = {"Instr P"};
  a.Projeto->Convencoes = std::make_unique<Convencoes>();
  a.Projeto->Convencoes->Instrucoes = {"Conv"};
  a.Projeto->Skills = std::make_unique<Skills>();
  a.Projeto->Skills->Declaradas = {"xlsx"};
  a.ConfigDB = std::make_unique<ConfigDB>();
  a.ConfigDB->Instrucoes = {"config db not gathered"};
  a.Entidades.push_back(tabela("Clientes", {"UUID", "Texto"}, {"Tab"}));
  a.Entidades[0].Campos[0].Modificadores = {"pk"};
  Regra r;
  r.Nome = "Regra";
  r.Condicao = "rule not gathered";
  a.Regras.push_back(r);
  Endpoint ep;
  ep.Nome = "Criar";
  ep.Rota = "POST /Clientes";
  ep.Autenticacao = "jwt";
  ep.Instrucoes = {"Ep"};
  ep.Acoes = {"Salvar"};
  ep.Respostas = {{"404", "not gathered"}};
  a.Endpoints.push_back(ep);
  Tela t;
  t.Nome = "Lista";
  t.Rota = "/lista";
  t.Instrucoes = {"TelaI"};
  t.Layout = "Grade";
  t.Wireframes = {{"desktop", "not gathered"}};
  a.Telas.push_back(t);
  Servico s;
  s.Nome = "Job";
  s.Periodicidade = "diária";
  s.Instrucoes = {"SvcI"};
  s.Acoes = {"SvcA"};
  a.Servicos.push_back(s);
  a.Seguranca = std::make_unique<Seguranca>();
  a.Seguranca->Acesso = "RBAC";
  a.Seguranca->Instrucoes = {"SegI"};
  a.Seguranca->Privacidade = {"not gathered"};

  // Pieces are joined by single spaces and lower-cased; for example "POST /Clientes" becomes "post
  // /clientes".
  EXPECT_EQ(textoDoAST(a),
            "sistema de vendas instr p jwt conv tab uuid texto post /clientes ep salvar "
            "telai grade svci svca rbac segi");
}

// The empty description, the empty first type and "Texto" give "" + " " + "" + " " + "texto",
// hence two leading spaces; a model with no project gives the empty string.
TEST(SkillsTextoDoAST, EmptyPiecesStillTakeTheirSeparator) {
  ArquivoKovra a = comProjeto();  // empty description, no stack
  a.Entidades.push_back(tabela("T", {"", "Texto"}));
  EXPECT_EQ(textoDoAST(a), "  texto");
  EXPECT_EQ(textoDoAST(ArquivoKovra{}), "");
}

// A single model is run through every trigger form. "menciona" and "com" forms other than
// autenticacao and seguranca search the whole gathered text: the model has no service or endpoint,
// yet "servico menciona gerar" and "endpoint menciona financeiro" fire on the entity's
// instruction.
TEST(SkillsGatilho, EachFormAgainstAModel) {
  ArquivoKovra a = comProjeto("OAuth com GitHub");
  a.Entidades.push_back(tabela("Docs", {"Arquivo PDF"}, {"Gerar Relatório Financeiro"}));
  Tela t;
  t.Layout = "recomendar";
  a.Telas.push_back(t);
  a.Seguranca = std::make_unique<Seguranca>();
  a.Seguranca->Instrucoes = {"Login via"};
  a.Seguranca->Acesso = "OAuth corporativo";
  // Computed once and passed in, because gatilhoAtivado takes the gathered text rather than
  // building it.
  const std::string texto = textoDoAST(a);

  struct Case {
    const char* gatilho;
    bool ativo;
  } cases[] = {
      {"campo tipo arquivo em entidade", true},  // "Arquivo PDF" lower-cased
      {"CAMPO TIPO ARQUIVO EM ENTIDADE", true},  // the trigger is lower-cased too
      {"tela com layout recomendar", true},
      {"autenticacao menciona github", true},
      {"autenticacao menciona google", false},
      {"seguranca menciona oauth", true},
      {"seguranca menciona via oauth", true},  // instructions, then access
      {"seguranca menciona corporativo login", false},
      {"instrucoes menciona relatório financeiro", true},
      {"instrucoes menciona relatorio financeiro", false},  // no accent folding
      {"instrucoes menciona PDF", true},                    // field type gathered
      {"endpoint menciona financeiro", true},
      {"tela com dados financeiros", false},
      {"servico menciona enviar relatório", false},
      {"servico menciona gerar", true},
      {"servico com relatório", true},
      {"instrucoes menciona", false},  // no prefix with its trailing space
      {"qualquer coisa", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gatilhoAtivado(c.gatilho, a, texto), c.ativo) << c.gatilho;
  }
}

// The autenticacao and seguranca forms read their own block, so without Stack or Seguranca they
// fail even with an empty rest.
TEST(SkillsGatilho, FormsNeedTheirBlocks) {
  ArquivoKovra vazio;
  EXPECT_FALSE(gatilhoAtivado("autenticacao menciona ", vazio, ""));
  EXPECT_FALSE(gatilhoAtivado("seguranca menciona ", vazio, ""));
  ArquivoKovra semStack = comProjeto();
  EXPECT_FALSE(gatilhoAtivado("autenticacao menciona ", semStack, ""));
  // With the block present an empty rest matches anything.
  ArquivoKovra comStack = comProjeto("x");
  EXPECT_TRUE(gatilhoAtivado("autenticacao menciona ", comStack, ""));
  // "servico menciona servico com x": both prefixes go, in that order.
  EXPECT_TRUE(gatilhoAtivado("servico menciona servico com abc", vazio, "xabcx"));
  // In the reverse order the rest left after stripping is not found in "xabcx", so the trigger
  // does not fire.
  EXPECT_FALSE(gatilhoAtivado("servico com servico menciona abc", vazio, "xabcx"));
}

// Our decision: "endpoint com " triggers search the gathered text like
// "tela com " and "servico com "; otherwise two catalogue triggers could
// never fire.
TEST(SkillsGatilho, EndpointComSearchesTheGatheredText) {
  ArquivoKovra a;
  Endpoint ep;
  ep.Rota = "POST /anexos";
  ep.Instrucoes = {"Aceita upload de arquivo até 10 MB"};
  a.Endpoints.push_back(ep);
  EXPECT_TRUE(gatilhoAtivado("endpoint com upload de arquivo", a, textoDoAST(a)));
  EXPECT_FALSE(gatilhoAtivado("endpoint com geração de documento", a, textoDoAST(a)));

  // Both suggestions come from the single endpoint instruction, each carrying a different trigger
  // as its reason.
  ResultadoSkills r = AnalisarSkills(a);
  EXPECT_EQ(motivoDe(r, "pdf-reading"), "endpoint com upload de arquivo");
  EXPECT_EQ(motivoDe(r, "storage"), "instrucoes menciona upload");
}

TEST(SkillsAnalise, DeclaredAndSuggested) {
  struct Case {
    const char* nome;
    ArquivoKovra ast;
    std::vector<std::string> declaradas;
    std::vector<std::pair<std::string, std::string>> sugeridas;
  };
  std::vector<Case> cases;

  {  // No project: nothing declared, suggestions from the other blocks.
    ArquivoKovra a;
    a.Entidades.push_back(tabela("Docs", {"arquivo"}));
    cases.push_back({"no project", std::move(a), {},
                     {{"pdf-reading", "campo tipo arquivo em entidade"},
                      {"storage", "campo tipo arquivo em entidade"}}});
  }
  {  // Declared names are matched without case; unknown ones only listed.
    // Declared names come back as written, duplicates and unknown ones included, while
    // "PDF-Reading" matched without case removes pdf-reading from the suggestions and storage
    // stays.
    ArquivoKovra a = comProjeto("", {"PDF-Reading", "minha-skill", "PDF-Reading"});
    a.Entidades.push_back(tabela("Docs", {"Arquivo"}));
    cases.push_back({"declared", std::move(a),
                     {"PDF-Reading", "minha-skill", "PDF-Reading"},
                     {{"storage", "campo tipo arquivo em entidade"}}});
  }
  {  // "file" is not "arquivo"; PDF in an instruction, reason as written.
    ArquivoKovra a = comProjeto();
    // Type "file" does not fire the arquivo trigger; the reason keeps the catalogue's spelling
    // "PDF" although the gathered text holds "pdf".
    a.Entidades.push_back(tabela("Docs", {"file"}, {"Guardar o pdf assinado"}));
    cases.push_back({"pdf instruction", std::move(a), {},
                     {{"pdf-reading", "instrucoes menciona PDF"}}});
  }
  {  // Layout "recomendar" suggests; a screen marked only "adaptar" does not.
    ArquivoKovra a;
    Tela adaptar;
    adaptar.LayoutAdaptar = true;
    a.Telas.push_back(adaptar);
    cases.push_back({"adaptar only", std::move(a), {}, {}});
    ArquivoKovra b;
    Tela rec;
    rec.Layout = "recomendar";
    b.Telas.push_back(rec);
    cases.push_back({"recomendar", std::move(b), {},
                     {{"frontend-design", "tela com layout recomendar"}}});
  }
  {  // Stack authentication.
    ArquivoKovra a = comProjeto("OAuth com Google");
    cases.push_back({"oauth", std::move(a), {},
                     {{"oauth-integration", "autenticacao menciona google"}}});
  }
  {  // Service periodicity is not gathered: only words in the text count.
    ArquivoKovra a;
    Servico s;
    s.Periodicidade = "alta";
    s.Instrucoes = {"Rodar sempre"};
    a.Servicos.push_back(s);
    cases.push_back({"periodicity not gathered", std::move(a), {}, {}});
    ArquivoKovra b;
    Servico t;
    // The words in an instruction reach the gathered text, so "servico com periodicidade alta"
    // fires on them.
    t.Instrucoes = {"Usar periodicidade alta"};
    b.Servicos.push_back(t);
    cases.push_back({"periodicity in text", std::move(b), {},
                     {{"queue", "servico com periodicidade alta"}}});
  }
  {  // Third trigger active, first two not: one suggestion, third as reason.
    ArquivoKovra a;
    Endpoint ep;
    // "Sem excel" still contains "excel": matching is by plain substring with no sense of
    // negation, and the skill appears once with a single reason.
    ep.Instrucoes = {"Sem excel; gerar Relatório Financeiro mensal"};
    a.Endpoints.push_back(ep);
    cases.push_back({"third trigger", std::move(a), {},
                     {{"xlsx", "instrucoes menciona excel"}}});
  }

  // Whole vectors are compared, so order and duplicates both count.
  for (const auto& c : cases) {
    ResultadoSkills r = AnalisarSkills(c.ast);
    EXPECT_EQ(r.Declaradas, c.declaradas) << c.nome;
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& s : r.Sugeridas) got.push_back({s.ID, s.Motivo});
    EXPECT_EQ(got, c.sugeridas) << c.nome;
  }
}

// Suggestions come in catalogue order regardless of where their words sit in the description, and
// two runs on one model give the same ids.
TEST(SkillsAnalise, SuggestionsFollowCatalogueOrderAndRepeatIdentically) {
  ArquivoKovra a = comProjeto("github");
  a.Projeto->Descricao = "Chat em tempo real com fila e dashboard, exportar planilha";
  ResultadoSkills r1 = AnalisarSkills(a);
  ResultadoSkills r2 = AnalisarSkills(a);
  EXPECT_EQ(ids(r1), (std::vector<std::string>{"xlsx", "charts", "oauth-integration",
                                               "websocket", "queue"}));
  EXPECT_EQ(ids(r1), ids(r2));
  // The reason is an "endpoint menciona" trigger although the model has no endpoint, because that
  // form searches the gathered text, where "exportar" comes from the description.
  EXPECT_EQ(motivoDe(r1, "xlsx"), "endpoint menciona exportar");
}

// Each non-empty list gets a level-two heading, a blank line, one bullet per item and a closing
// blank line; suggestions show their reason in parentheses.
TEST(SkillsRelatorio, MarkdownSections) {
  ResultadoSkills ambos{{"pdf-reading"}, {{"storage", "campo tipo arquivo em entidade"}}};
  EXPECT_EQ(skillsParaMD(ambos),
            "## Skills requeridas\n\n- pdf-reading\n\n"
            "## Skills sugeridas pelo compilador\n\n"
            "- storage (campo tipo arquivo em entidade)\n\n");
  // With no suggestions, the suggested section is left out entirely; an empty result below gives
  // an empty string.
  EXPECT_EQ(skillsParaMD({{"a", "b"}, {}}), "## Skills requeridas\n\n- a\n- b\n\n");
  EXPECT_EQ(skillsParaMD({}), "");
}

// Output is captured through a temporary file, which is not a terminal, so no escape byte may
// appear; English messages are forced so the expected text is fixed.
TEST(SkillsRelatorio, ConsoleOffATerminal) {
  const Messages* antes = M;
  M = &messagesEN;
  ResultadoSkills ambos{{"pdf-reading", "x"}, {{"storage", "campo tipo arquivo em entidade"}}};
  std::string out = CapturarStdout([&] { Escrever(skillsParaConsole(ambos)); });
  EXPECT_EQ(out,
            "\n  🔧 SKILLS\n\n"
            "  Declared (2):\n"
            "    ✅ pdf-reading\n"
            "    ✅ x\n"
            "\n  💡 Suggestions identified in spec:\n"
            "    • storage\n"
            "      → trigger: campo tipo arquivo em entidade\n"
            "\n  Add suggested skills in 1.3. Skills if needed.\n");
  EXPECT_EQ(out.find('\x1b'), std::string::npos);

  // Declared only: no hint. Suggestions only: no count line.
  EXPECT_EQ(CapturarStdout([] { Escrever(skillsParaConsole({{"a"}, {}})); }),
            "\n  🔧 SKILLS\n\n  Declared (1):\n    ✅ a\n");
  // The suggestions section opens with its own newline, so after the header's blank line three
  // newlines meet.
  EXPECT_EQ(CapturarStdout([] { Escrever(skillsParaConsole({{}, {{"queue", "q"}}})); }),
            "\n  🔧 SKILLS\n\n\n  💡 Suggestions identified in spec:\n"
            "    • queue\n      → trigger: q\n\n"
            "  Add suggested skills in 1.3. Skills if needed.\n");
  EXPECT_EQ(CapturarStdout([] { Escrever(skillsParaConsole({})); }), "");

  // Switching M changes the wording: the Portuguese table labels the count "Declaradas (1):".
  M = &messagesPT;
  EXPECT_NE(skillsParaConsole({{"a"}, {}}).find("Declaradas (1):"), std::string::npos);
  // Restores the table saved at the start; a failed EXPECT does not stop the test, so this still
  // runs.
  M = antes;
}
