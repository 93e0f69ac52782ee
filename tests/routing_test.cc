/*
 * Tests that a sequence of headings, fed through the context functions, sends each line to the
 * right block. Seguir folds headings into a ContextoBloco the way the parser reads them, and each
 * test builds its contexts with it before asking the routing functions where attributes,
 * instructions and unlisted keys go. The second test checks the key predicates (field, rules
 * reference, relationship) against those contexts. Because every context comes from Seguir, a
 * change to how headings update the context shows up here.
 */
#include "routing.h"

#include "parser.h"

#include <gtest/gtest.h>

#include <vector>
#include <string>

namespace {

// One heading as the tests write it; nivel picks which context function Seguir calls (1, 2 or 3).
struct Titulo {
  int nivel;
  // Seguir reads numero only for level 2, so the other levels pass "".
  const char* numero;  // level 2 only
  const char* nome;
};

// The context after `titulos`, read the way the parser and the outline read
// them.
ContextoBloco Seguir(const std::vector<Titulo>& titulos) {
  // Starts from a default context, which the "before any heading" case expects to route everything
  // to Nenhum.
  ContextoBloco c;
  // Reused across every level-2 heading of the loop and passed by pointer to lerTituloNivel2.
  std::string buf;
  for (const Titulo& t : titulos) {
    // A level-1 heading replaces the context from its name alone, so nothing from earlier headings
    // survives; this is what "a new root closes the record" relies on.
    if (t.nivel == 1) c = ContextoDoTitulo1(t.nome);
    // The level-2 title is read against the current root, so the same name can route differently:
    // "Tabela T" numbered 2.1 under Banco opens a record, under Projeto it opens nothing, and
    // numbered 2.0 it becomes ConfigDB.
    if (t.nivel == 2) c = ContextoDoTitulo2(c, lerTituloNivel2(c.raiz, t.numero, t.nome, &buf));
    // A level-3 heading refines the current context rather than replacing it, which keeps the open
    // record across sub-items.
    if (t.nivel == 3) c = ContextoDoTitulo3(c, t.nome);
  }
  return c;
}

const Titulo kProjeto{1, "", "Projeto"};
const Titulo kBanco{1, "", "Banco de Dados"};
const Titulo kEndpoints{1, "", "Endpoints"};
const Titulo kEndpointE{2, "4.1", "Endpoint E"};

// Where the headings above a line send it: which block's table takes an
// attribute, which block's list an instruction, and what an attribute its
// table does not list becomes.
TEST(Routing, HeadingsRouteLines) {
  using B = Bloco;
  using S = Sobra;
  // bloco and aberto are read from the context; atributo, instrucao and sobra come from the
  // routing functions. For example, Projeto then 1.1 Stack gives bloco Stack, nothing open,
  // attributes to Stack, instructions back to Projeto, leftover keys Extra.
  struct {
    const char* caso;
    std::vector<Titulo> titulos;
    Bloco bloco, aberto, atributo, instrucao;
    Sobra sobra;
  } casos[] = {
      {"before any heading", {}, B::Nenhum, B::Nenhum, B::Nenhum, B::Nenhum, S::Descartada},
      {"a root with lines of its own", {kProjeto}, B::Nenhum, B::Nenhum, B::Projeto, B::Projeto,
       S::Descartada},
      {"a root without", {kBanco}, B::Nenhum, B::Nenhum, B::Nenhum, B::Nenhum, S::Descartada},
      {"stack: no instructions of its own",
       {kProjeto, {2, "1.1", "Stack"}}, B::Stack, B::Nenhum, B::Stack, B::Projeto, S::Extra},
      {"skills: no attributes of its own",
       {kProjeto, {2, "1.2", "Skills"}}, B::Skills, B::Nenhum, B::Projeto, B::Skills,
       S::Descartada},
      {"a table opens its record",
       {kBanco, {2, "2.1", "Tabela T"}}, B::Tabela, B::Tabela, B::Tabela, B::Tabela, S::Campo},
      {"under any of its sub-items",
       {kBanco, {2, "2.1", "Tabela T"}, {3, "", "Relacionamentos"}}, B::Tabela, B::Tabela,
       B::Tabela, B::Tabela, S::Campo},
      {"a table named under another root opens nothing",
       {kProjeto, {2, "1.1", "Tabela T"}}, B::Tabela, B::Nenhum, B::Tabela, B::Tabela, S::Campo},
      {"a word that names nothing leaves the lines to the root",
       {kProjeto, {2, "1.1", "Outra"}}, B::Nenhum, B::Nenhum, B::Projeto, B::Projeto,
       S::Descartada},
      {"configuration by number",
       {kBanco, {2, "2.0", "Tabela T"}}, B::ConfigDB, B::Nenhum, B::ConfigDB, B::ConfigDB,
       S::Descartada},
      {"an endpoint", {kEndpoints, kEndpointE}, B::Endpoint, B::Endpoint, B::Endpoint,
       B::Endpoint, S::Descartada},
      {"its input", {kEndpoints, kEndpointE, {3, "", "Dados de Entrada"}}, B::Endpoint,
       B::Endpoint, B::Endpoint, B::Endpoint, S::Entrada},
      {"its responses drop instructions",
       {kEndpoints, kEndpointE, {3, "", "Respostas"}}, B::Endpoint, B::Endpoint, B::Endpoint,
       B::Nenhum, S::Resposta},
      {"a screen outside its wireframes", {{1, "", "Telas"}, {2, "5.1", "Tela T"}}, B::Tela,
       B::Tela, B::Tela, B::Tela, S::Descartada},
      {"a screen's wireframes",
       {{1, "", "Telas"}, {2, "5.1", "Tela T"}, {3, "", "Wireframes"}}, B::Tela, B::Tela,
       B::Tela, B::Tela, S::Wireframe},
      {"a new root closes the record",
       {kBanco, {2, "2.1", "Tabela T"}, {1, "", "Segurança"}}, B::Nenhum, B::Nenhum,
       B::Seguranca, B::Seguranca, S::Descartada},
      {"a new sub-block ends the sub-item",
       {kEndpoints, kEndpointE, {3, "", "Respostas"}, {2, "4.2", "Endpoint F"}}, B::Endpoint,
       B::Endpoint, B::Endpoint, B::Endpoint, S::Descartada},
  };
  for (const auto& c : casos) {
    const ContextoBloco ctx = Seguir(c.titulos);
    EXPECT_EQ(ctx.bloco, c.bloco) << c.caso;
    EXPECT_EQ(ctx.aberto, c.aberto) << c.caso;
    // Attributes and instructions can go to different blocks, so both are checked for every case.
    EXPECT_EQ(BlocoDoAtributo(ctx), c.atributo) << c.caso;
    EXPECT_EQ(BlocoDaInstrucao(ctx), c.instrucao) << c.caso;
    EXPECT_EQ(SobraDoAtributo(ctx), c.sobra) << c.caso;
  }
}

// What one attribute key means under a context: a field of the open record,
// a reference to rules, or neither; and where relationships count.
TEST(Routing, KeysFieldsRulesAndRelationships) {
  const ContextoBloco tabela = Seguir({kBanco, {2, "2.1", "Tabela T"}});
  // A table heading under a root other than Banco, expected below to declare no fields and take no
  // relationships.
  const ContextoBloco tabelaSoNomeada = Seguir({kProjeto, {2, "1.1", "Tabela T"}});
  const ContextoBloco endpoint = Seguir({kEndpoints, kEndpointE});
  // English sub-item names; the cases expect them to route like "Dados de Entrada" and
  // "Respostas".
  const ContextoBloco entrada = Seguir({kEndpoints, kEndpointE, {3, "", "Input"}});
  const ContextoBloco respostas = Seguir({kEndpoints, kEndpointE, {3, "", "Responses"}});
  const ContextoBloco servico = Seguir({{1, "", "Serviços"}, {2, "7.1", "Serviço S"}});
  const ContextoBloco endpointSoNomeado = Seguir({kProjeto, {2, "1.1", "endpoint E"}});
  const ContextoBloco regra = Seguir({{1, "", "Regras"}, {2, "3.1", "Regra R"}});
  struct {
    const char* caso;
    const ContextoBloco& ctx;
    const char* chave;
    bool campo, regras;
  } casos[] = {
      {"a table's unlisted key", tabela, "email", true, false},
      {"a table's own key", tabela, "estrutura", false, false},
      {"a table that is only named", tabelaSoNomeada, "email", false, false},
      {"an endpoint's input", entrada, "nome", true, false},
      {"a key the endpoint lists, in its input", entrada, "rota", false, false},
      {"an endpoint's response", respostas, "200", false, false},
      {"an endpoint's rules", endpoint, "regras", false, true},
      {"in English", endpoint, "rules", false, true},
      {"a service's rules", servico, "regras", false, true},
      {"a rule has no rules key", regra, "regras", false, false},
      {"an endpoint only named", endpointSoNomeado, "regras", false, false},
  };
  // Each key is checked against both predicates, so a key that counts as a field must not also
  // name rules and the reverse.
  for (const auto& c : casos) {
    EXPECT_EQ(DeclaraCampo(c.ctx, c.chave), c.campo) << c.caso;
    EXPECT_EQ(NomeiaRegras(c.ctx, c.chave), c.regras) << c.caso;
  }

  const Titulo relacionamentos{3, "", "Relacionamentos"};
  // Relationships count only under the Relacionamentos sub-item of a table opened under Banco: the
  // table itself and the same sub-item under Projeto both refuse them.
  EXPECT_TRUE(RecebeRelacao(Seguir({kBanco, {2, "2.1", "Tabela T"}, relacionamentos})));
  EXPECT_FALSE(RecebeRelacao(tabela));
  EXPECT_FALSE(RecebeRelacao(Seguir({kProjeto, {2, "1.1", "Tabela T"}, relacionamentos})));
}

}  // namespace

// The parser's routes and the routing context describe the same blocks.
TEST(Routing, ParserRoutesFollowTheBlockProfiles) { EXPECT_TRUE(RotasCoerentes()); }
