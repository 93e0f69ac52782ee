/*
 * Tests the comparison of two sources. Each case parses a before and an after text, runs
 * CompararModelos on the two models and renders every resulting Mudanca as one line, so that
 * expectations read as plain strings. Other tests check the source lines a change points to, the
 * Semelhanca likeness score and the bound on rename candidates. They also check each code's kind
 * and class, the counting against a failure threshold, and that every message renders in both
 * languages. The last two compare docs/diff.md and the JSON Schema against DefinicoesMudancas, so
 * a code added in one place and not the others fails.
 */
#include "diff.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "diff_report.h"
#include "i18n.h"
#include "parser.h"
#include "test_util.h"

namespace {

// One change in a line: code, path, attribute, before and after.
std::string linha(const Mudanca& m) {
  // The line starts with the code's name from its definition row, so the expected strings name
  // codes exactly as DefinicoesMudancas spells them.
  std::string s(Definicao(m.Codigo).Nome);
  std::string caminho = m.Dono;
  // A dot is put only between a non-empty owner and name: Dono "Customers" and Nome "fone" give
  // "Customers.fone", and with either side empty the path is the other alone.
  if (!m.Dono.empty() && !m.Nome.empty()) caminho += '.';
  caminho += m.Nome;
  // Empty parts still leave their separating spaces: InstructionAdded with no path, no attribute
  // and only Depois "b" renders as "InstructionAdded  -> b", with two spaces.
  if (!caminho.empty()) s += " " + caminho;
  if (!m.Atributo.empty()) s += " " + m.Atributo;
  // Values appear when either side is set, and an empty side prints as nothing, so a removal ends
  // in "Go -> " with a trailing space.
  if (!m.Antes.empty() || !m.Depois.empty()) s += " " + m.Antes + " -> " + m.Depois;
  return s;
}

// Parse errors are ignored and only the parsed models are compared, so even text that is not a
// source yields a result rather than a failure.
std::vector<std::string> comparar(const std::string& antes, const std::string& depois) {
  ResultadoParse a = ParsearArquivo(antes, "a.kovra");
  ResultadoParse b = ParsearArquivo(depois, "b.kovra");
  std::vector<std::string> out;
  // One string per change, in the order CompararModelos returns them; the vector comparisons below
  // therefore check order as well as content.
  for (const Mudanca& m : CompararModelos(a.Arquivo, b.Arquivo)) out.push_back(linha(m));
  return out;
}

// The smallest project section; every case builds on it so that project-level changes appear only
// where a case adds them.
const std::string kProjeto = "1. Projeto\n   nome: Loja\n";
// Adds the database heading, which tables and the configuration block need above them.
const std::string kTabelas = kProjeto + "2. Banco de Dados\n";

TEST(Diff, EachKindOfChange) {
  struct Caso {
    const char* nome;
    std::string antes, depois;
    std::vector<std::string> quer;
  };
  // A table T whose primary key both sides of the field cases keep, so only the fields a case adds
  // or alters produce changes.
  const std::string t = kTabelas + "2.1. Tabela T\n   id: inteiro, chave-primaria\n";
  // Four fields shared by both sides of the rename case, which gives the renamed table enough
  // common features to pair with its old name.
  const std::string cli = "   id: uuid, chave-primaria\n   nome: texto, obrigatorio\n"
                          "   email: texto, unico\n   ativo: booleano\n";
  // A rule Limite with context, condition and action; the endpoint and service cases apply it by
  // name.
  const std::string regra = "3. Regras\n3.1. Regra Limite\n   contexto: c\n   condicao: d\n"
                            "   acao: a\n";
  // Endpoints are built on a source that holds the rule, so "regras: limite" names a rule that
  // exists.
  const std::string ep = kProjeto + regra + "4. Endpoints\n4.1. Endpoint Criar\n";
  const std::string tela = kProjeto + "5. Telas\n5.1. Tela Painel\n   rota: /p\n";
  // Services carry the same rule so the service case can apply it.
  const std::string sv = kProjeto + regra + "7. Serviços\n7.1. Serviço Limpeza\n";
  // An empty expectation means the two sides must compare as equal, as the synonym case requires.
  const Caso casos[] = {
      // Project, stack, conventions, skills, database configuration.
      {"version", kProjeto + "   versao: 1\n", kProjeto + "   versao: 2\n",
       {"ProjectChanged versao 1 -> 2"}},
      {"technologies",
       kProjeto + "1.1. Stack\n   frontend: React\n   backend: Go\n   fila: Rabbit\n",
       kProjeto + "1.1. Stack\n   frontend: react\n   banco: Postgres\n   fila: Kafka\n",
       {"Respelled React React -> react", "TechnologyRemoved backend Go -> ",
        "TechnologyAdded banco  -> Postgres", "TechnologyChanged fila Rabbit -> Kafka"}},
      {"agent", kProjeto + "1.1. Stack\n   agente: cursor\n", kProjeto + "1.1. Stack\n   agent: aider\n",
       {"AgentChanged agente cursor -> aider"}},
      {"code language and conventions",
       kProjeto + "1.2. Convenções\n   idioma: português\n   - a\n",
       kProjeto + "1.2. Convenções\n   idioma: inglês\n   - b\n",
       {"CodeLanguageChanged idioma-do-codigo português -> inglês", "InstructionAdded  -> b",
        "InstructionRemoved a -> "}},
      {"skills by folded name", kProjeto + "1.3. Skills\n   - xlsx\n   - PDF\n",
       kProjeto + "1.3. Skills\n   - pdf\n   - charts\n", {"SkillAdded charts", "SkillRemoved xlsx"}},
      {"tenancy and migration",
       kTabelas + "2.0. Configuração\n   escopo: global\n   migracao: Flyway\n",
       kTabelas + "2.0. Configuração\n   escopo: por-tenant\n   migracao: Liquibase\n",
       {"TenancyChanged escopo global -> por-tenant", "MigrationChanged migracao Flyway -> Liquibase"}},
      {"repeated instructions count one by one", kProjeto + "   - a\n   - a\n   - b\n",
       kProjeto + "   - a\n   - b\n   - b\n", {"InstructionAdded  -> b", "InstructionRemoved a -> "}},
      // Tables: a table gone or new takes no record of its fields with it.
      {"table added and removed", t + "2.2. Tabela A\n   x: texto\n",
       t + "2.3. Tabela B\n   y: data\n", {"TableAdded B", "TableRemoved A"}},
      {"case and accents are the same name", kTabelas + "2.1. Tabela Endereço\n   rua: texto\n",
       kTabelas + "2.1. Tabela ENDERECO\n   rua: texto\n", {"Respelled Endereço Endereço -> ENDERECO"}},
      {"renamed table, its changes under its new name", kTabelas + "2.1. Tabela Clientes\n" + cli,
       kTabelas + "2.1. Tabela Customers\n" + cli + "   fone: texto\n",
       {"TableRenamed Clientes Clientes -> Customers", "FieldAdded Customers.fone  -> texto"}},
      {"small unrelated tables are no rename",
       kTabelas + "2.1. Tabela Categorias\n   id: uuid\n   nome: texto\n",
       kTabelas + "2.1. Tabela Marcas\n   id: uuid\n   nome: texto\n",
       {"TableAdded Marcas", "TableRemoved Categorias"}},
      {"structure left to the agent", t, kTabelas + "2.1. Tabela T\n   estrutura: recomendar\n   id: inteiro, chave-primaria\n",
       {"TableStructureChanged T estrutura  -> recomendar"}},
      // Fields.
      {"optional, defaulted and generated fields add",
       t, t + "   a: texto, opcional\n   b: texto, obrigatorio, padrao: x\n"
              "   c: inteiro, chave-primaria, auto-incremento\n",
       {"FieldAdded T.a  -> texto, opcional", "FieldAdded T.b  -> texto, obrigatorio, padrao: x",
        "FieldAdded T.c  -> inteiro, chave-primaria, auto-incremento"}},
      {"a required field without a default breaks", t, t + "   cpf: texto, required\n",
       {"RequiredFieldAdded T.cpf  -> texto, obrigatorio"}},
      {"field removed", t + "   x: texto\n", t, {"FieldRemoved T.x texto -> "}},
      {"type and default", t + "   x: texto, padrao: a\n", t + "   x: inteiro, default: b\n",
       {"FieldTypeChanged T.x tipo texto -> inteiro", "FieldDefaultChanged T.x padrao a -> b"}},
      {"modifiers weigh by what they do",
       t + "   a: texto, obrigatorio\n   b: texto, chave-primaria\n",
       t + "   a: texto, unico, indexado\n   b: texto\n",
       {"ConstraintAdded T.a  -> unico", "ModifierAdded T.a  -> indexado",
        "ModifierRemoved T.a obrigatorio -> ", "ConstraintRemoved T.b chave-primaria -> "}},
      {"synonyms are one modifier", t + "   a: texto, obrigatorio\n", t + "   a: texto, required\n", {}},
      {"a like field renamed", t + "   email: texto, obrigatorio, unico\n",
       t + "   e_mail: texto, obrigatorio, unico\n", {"FieldRenamed T.email email -> e_mail"}},
      {"an unlike field is another field", t + "   fax: texto\n", t + "   whatsapp: texto\n",
       {"FieldAdded T.whatsapp  -> texto", "FieldRemoved T.fax texto -> "}},
      {"relationships",
       t + "   a_id: inteiro\n   b_id: inteiro\n2.1.1. Relacionamentos\n   a_id -> A.id\n"
           "   b_id -> B.id\n",
       t + "   a_id: inteiro\n   b_id: inteiro\n2.1.1. Relacionamentos\n   a_id -> C.id\n",
       {"RelationshipChanged T.a_id -> A.id -> C.id", "RelationshipRemoved T.b_id B.id -> "}},
      // Rules.
      {"rule changed, and its reason", kProjeto + regra,
       kProjeto + regra + "   excecao: e\n   motivo: m\n",
       {"RuleChanged Limite excecao  -> e", "RuleReasonChanged Limite motivo  -> m"}},
      {"rule renamed with its parts", kProjeto + regra,
       kProjeto + "3. Regras\n3.1. Regra Teto\n   contexto: c\n   condicao: d\n   acao: a\n",
       {"RuleRenamed Limite Limite -> Teto"}},
      // Endpoints.
      {"route, authentication and rules",
       ep + "   rota: GET /a\n   autenticacao: nao-requerida\n",
       ep + "   rota: POST /a\n   autenticacao: mandatory\n   regras: limite\n",
       {"RouteChanged Criar rota GET /a -> POST /a",
        "AuthRequired Criar autenticacao nao-requerida -> obrigatoria",
        "RuleApplied Criar  -> limite"}},
      {"authentication relaxed, rule withdrawn",
       ep + "   autenticacao: obrigatoria\n   regras: Limite\n", ep + "   autenticacao: publica\n",
       {"AuthRelaxed Criar autenticacao obrigatoria -> publica", "RuleWithdrawn Criar Limite -> "}},
      {"input fields and responses",
       ep + "4.1.1. Dados de Entrada\n   a: texto\n4.1.2. Respostas\n   200: ok\n   404: nada\n",
       ep + "4.1.1. Dados de Entrada\n   a: texto\n   b: texto, obrigatorio\n"
            "4.1.2. Respostas\n   200: certo\n   201: criado\n",
       {"RequiredFieldAdded Criar.b  -> texto, obrigatorio", "ResponseChanged Criar.200 descricao ok -> certo",
        "ResponseAdded Criar.201  -> criado", "ResponseRemoved Criar.404 nada -> "}},
      // Screens, services, security.
      {"screen", tela + "   layout: cards\n5.1.1. Wireframes\n   desktop: a\n   mobile: b\n",
       // Keys are read in lower case: "Desktop" is "desktop".
       tela + "   layout: lista\n   adaptar\n5.1.1. Wireframes\n   Desktop: a2\n   tablet: c\n",
       {"LayoutChanged Painel layout cards -> lista", "LayoutChanged Painel adaptar nao -> sim",
        "WireframeChanged Painel.desktop descricao a -> a2",
        "WireframeAdded Painel.tablet  -> c", "WireframeRemoved Painel.mobile b -> "}},
      {"service", sv + "   periodicidade: diária\n", sv + "   periodicidade: horária\n   regras: Limite\n",
       {"ScheduleChanged Limpeza periodicidade diária -> horária", "RuleApplied Limpeza  -> Limite"}},
      {"security", kProjeto + "6. Segurança\n   acesso: todos\n   - a\n",
       kProjeto + "6. Segurança\n   acesso: admins\n",
       {"AccessChanged acesso todos -> admins", "InstructionRemoved a -> "}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Equality of vectors checks the order of changes too; the trace names the failing case.
    EXPECT_EQ(comparar(c.antes, c.depois), c.quer);
  }
}

TEST(Diff, ASourceAgainstItselfOrReorderedHasNoChange) {
  // A complete example compared with itself must give nothing, whatever it contains.
  const std::string clinica = LerArquivo(CaminhoFonte("examples/clinica.kovra"));
  EXPECT_TRUE(comparar(clinica, clinica).empty());
  // Records are matched by name, not place.
  EXPECT_TRUE(comparar(kTabelas + "2.1. Tabela A\n   x: texto\n2.2. Tabela B\n   y: data\n",
                       kTabelas + "2.1. Tabela B\n   y: data\n2.2. Tabela A\n   x: texto\n")
                  .empty());
  // Both sides empty, or not a source at all.
  EXPECT_TRUE(comparar("", "").empty());
  // Bytes that form no source, against an empty text, give no change.
  EXPECT_TRUE(comparar("\xff\xfe junk\n\x01", "").empty());
}

TEST(Diff, ANameTwiceIsPairedInOrder) {
  // Two tables share the name T on the old side and three on the new.
  const std::string a = kTabelas + "2.1. Tabela T\n   x: texto\n2.2. Tabela T\n   y: texto\n";
  const std::string b = kTabelas + "2.1. Tabela T\n   x: data\n2.2. Tabela T\n   y: texto\n"
                        "2.3. Tabela T\n   z: texto\n";
  // Tables of one name pair by their order: first with first (x changes type), second with second
  // (no change), and the third, left over, is a new table.
  EXPECT_EQ(comparar(a, b),
            (std::vector<std::string>{"FieldTypeChanged T.x tipo texto -> data", "TableAdded T"}));
}

TEST(Diff, LinesPointIntoEachSource) {
  // Lines here: 1 project, 2 nome, 3 database, 4 table T, 5 field y, 6 field x.
  ResultadoParse a = ParsearArquivo(kTabelas + "2.1. Tabela T\n   y: texto\n   x: texto\n", "a");
  ResultadoParse b = ParsearArquivo(kTabelas + "\n2.1. Tabela T\n   y: data\n", "b");
  const std::vector<Mudanca> ms = CompararModelos(a.Arquivo, b.Arquivo);
  ASSERT_EQ(ms.size(), 2u);
  // The field changed, on its lines; the field gone, at its table's line now.
  EXPECT_EQ(ms[0].Codigo, CodigoMudanca::FieldTypeChanged);
  // A changed field points to its new line (6) and keeps its old one (5).
  EXPECT_EQ(ms[0].Linha, 6);
  EXPECT_EQ(ms[0].LinhaAntiga, 5);
  EXPECT_EQ(ms[1].Codigo, CodigoMudanca::FieldRemoved);
  // A removed field has no new line of its own, so it points to its table's new line (5); its old
  // line is 6.
  EXPECT_EQ(ms[1].Linha, 5);
  EXPECT_EQ(ms[1].LinhaAntiga, 6);
}

TEST(Diff, Likeness) {
  // Features are plain 64-bit numbers; the expected values below fit (shared features + name
  // likeness) / (distinct features + 1), with a zero where too little is shared.
  auto tracos = [](std::initializer_list<uint64_t> l) { return std::vector<uint64_t>(l); };
  // Nothing shared is never a rename, whatever the names.
  EXPECT_EQ(Semelhanca(tracos({1, 2}), tracos({3, 4}), "abc", "abc"), 0);
  // Three of three shared, unlike names: 3 / 4.
  EXPECT_DOUBLE_EQ(Semelhanca(tracos({1, 2, 3}), tracos({1, 2, 3}), "xy", "zw"), 0.75);
  // Two shared need like names; with them, the name's likeness counts.
  EXPECT_EQ(Semelhanca(tracos({1, 2}), tracos({1, 2}), "categorias", "marcas"), 0);
  // Same features and same names: (2 + 1) / (2 + 1) is exactly 1.
  EXPECT_DOUBLE_EQ(Semelhanca(tracos({1, 2}), tracos({1, 2}), "abcd", "abcd"), 1.0);
  // Four of six features, like names: (4 + 1) / 7.
  EXPECT_DOUBLE_EQ(Semelhanca(tracos({1, 2, 3, 4, 5}), tracos({1, 2, 3, 4, 6}), "ab", "ab"),
                   5.0 / 7.0);
}

// Renames are sought among a bounded number of records of one kind: the
// rest are plain removals and additions, and the cost stays fixed.
TEST(Diff, TheSearchForRenamesIsBounded) {
  // Six more table pairs than the bound allows; every pair has the same three fields and differs
  // only in name, so each could pass as a rename.
  const size_t n = kMaxCandidatosRenomeacao + 6;
  std::string a = kTabelas, b = kTabelas;
  for (size_t i = 0; i < n; ++i) {
    const std::string campos = "   f" + std::to_string(i) + "a: texto\n   f" + std::to_string(i) +
                               "b: texto\n   f" + std::to_string(i) + "c: texto\n";
    a += "2." + std::to_string(i + 1) + ". Tabela Velha" + std::to_string(i) + "\n" + campos;
    b += "2." + std::to_string(i + 1) + ". Tabela Nova" + std::to_string(i) + "\n" + campos;
  }
  ResultadoParse ra = ParsearArquivo(a, "a"), rb = ParsearArquivo(b, "b");
  size_t renomeadas = 0, novas = 0, removidas = 0;
  for (const Mudanca& m : CompararModelos(ra.Arquivo, rb.Arquivo)) {
    // Each comparison adds 0 or 1 to its counter.
    renomeadas += m.Codigo == CodigoMudanca::TableRenamed;
    novas += m.Codigo == CodigoMudanca::TableAdded;
    removidas += m.Codigo == CodigoMudanca::TableRemoved;
  }
  // With n at the bound plus six, the bound caps the renames and the six pairs left over show as
  // six additions and six removals.
  EXPECT_EQ(renomeadas, kMaxCandidatosRenomeacao);
  EXPECT_EQ(novas, 6u);
  EXPECT_EQ(removidas, 6u);
}

// The documented examples of each class and kind hold.
TEST(Diff, ClassesKindsAndCounts) {
  struct Caso {
    CodigoMudanca codigo;
    TipoMudanca tipo;
    ClasseMudanca classe;
  };
  using C = CodigoMudanca;
  using T = TipoMudanca;
  using K = ClasseMudanca;
  // Each row fixes one code's kind and class as the documentation gives them.
  const Caso casos[] = {
      {C::TableRemoved, T::Removido, K::Quebra},       {C::TableRenamed, T::Renomeado, K::Quebra},
      {C::FieldTypeChanged, T::Modificado, K::Quebra}, {C::ConstraintAdded, T::Modificado, K::Quebra},
      {C::RouteChanged, T::Modificado, K::Quebra},     {C::AuthRequired, T::Modificado, K::Quebra},
      {C::ResponseRemoved, T::Removido, K::Quebra},    {C::RuleRenamed, T::Renomeado, K::Quebra},
      {C::EndpointRenamed, T::Renomeado, K::Quebra},   {C::TableAdded, T::Adicionado, K::Aditiva},
      {C::FieldAdded, T::Adicionado, K::Aditiva},      {C::EndpointAdded, T::Adicionado, K::Aditiva},
      {C::AuthRelaxed, T::Modificado, K::Aditiva},     {C::ProjectChanged, T::Modificado, K::Editorial},
      {C::InstructionAdded, T::Adicionado, K::Editorial},
      {C::RuleReasonChanged, T::Modificado, K::Editorial},
      {C::Respelled, T::Modificado, K::Editorial},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(Definicao(c.codigo).Nome);
    EXPECT_EQ(Definicao(c.codigo).Tipo, c.tipo);
    EXPECT_EQ(Definicao(c.codigo).Classe, c.classe);
  }

  // Only Codigo is set; the count depends on each code's class alone.
  std::vector<Mudanca> ms(2);
  ms[0].Codigo = CodigoMudanca::FieldAdded;      // additive
  ms[1].Codigo = CodigoMudanca::ProjectChanged;  // editorial
  const ContagemMudancas c = ContarMudancas(ms);
  EXPECT_EQ(c.Total(), 2u);
  // Neither change is breaking, so the breaking threshold is reached by none of them.
  EXPECT_EQ(c.Alcancados(LimiteFalha::Quebra), 0u);
  // The "any" threshold counts every change, here both.
  EXPECT_EQ(c.Alcancados(LimiteFalha::Qualquer), 2u);
  // The "never" threshold counts none.
  EXPECT_EQ(c.Alcancados(LimiteFalha::Nunca), 0u);
  LimiteFalha l;
  // Each accepted name reads into a threshold and prints back unchanged.
  for (const char* nome : {"breaking", "any", "never"}) {
    ASSERT_TRUE(LerLimiteFalha(nome, &l)) << nome;
    EXPECT_EQ(NomeDoLimite(l), nome);
  }
  // "additive" is a class, not a threshold, and names are case sensitive.
  EXPECT_FALSE(LerLimiteFalha("additive", &l));
  EXPECT_FALSE(LerLimiteFalha("Breaking", &l));
}

// A field that continues carries both its declarations, its rename too.
TEST(Diff, AChangedFieldCarriesBothDeclarations) {
  const std::string t = kTabelas + "2.1. Tabela T\n   id: inteiro, chave-primaria\n";
  ResultadoParse a = ParsearArquivo(t + "   email: texto, obrigatorio, unico\n", "a");
  // The field is renamed and gains a default, which makes two changes.
  ResultadoParse b = ParsearArquivo(t + "   e_mail: texto, obrigatorio, unico, padrao: x\n", "b");
  const std::vector<Mudanca> ms = CompararModelos(a.Arquivo, b.Arquivo);
  ASSERT_EQ(ms.size(), 2u);
  EXPECT_EQ(ms[0].Codigo, CodigoMudanca::FieldRenamed);
  EXPECT_EQ(ms[1].Codigo, CodigoMudanca::FieldDefaultChanged);
  for (const Mudanca& m : ms) {
    // Both changes carry the whole old and new declarations, the rename included.
    EXPECT_EQ(m.DeclaracaoAntes, "texto, obrigatorio, unico");
    EXPECT_EQ(m.DeclaracaoDepois, "texto, obrigatorio, unico, padrao: x");
  }
}

// Every code's message is whole in both languages, with its values, empty
// or not, in place.
TEST(Diff, EveryCodeReadsInBothLanguages) {
  // M is the active message table and is global; it is restored at the end so that later tests
  // read the language they started with.
  const Messages* antes = M;
  for (const Messages* m : {&messagesEN, &messagesPT}) {
    M = m;
    for (const DefinicaoMudanca& d : DefinicoesMudancas()) {
      // Each code renders once with a before value and once without, so that no message depends on
      // a value being there.
      for (bool cheio : {true, false}) {
        Mudanca x;
        x.Codigo = d.Codigo;
        x.Elemento = ElementoMudanca::Campo;
        x.Dono = "Tabela";
        x.Nome = "campo";
        x.Atributo = "tipo";
        x.Antes = cheio ? "ANTES" : "";
        x.Depois = "DEPOIS";
        x.Semelhanca = 80;
        const std::string t = TextoMudanca(x);
        SCOPED_TRACE(std::string(d.Nome) + ": " + t);
        // No format marker may survive rendering, with either value empty or full.
        EXPECT_EQ(t.find('%'), std::string::npos);
        // Every message names the element as owner and name, quoted and joined by a dot.
        EXPECT_NE(t.find("'Tabela.campo'"), std::string::npos);
        EXPECT_FALSE(d.Ajuda.empty());
      }
    }
  }
  M = antes;
}

// docs/diff.md lists every code with its class: on a mismatch the expected
// table is printed, ready to paste.
TEST(Diff, DocsTableMatchesTheCodes) {
  const std::string doc = LerArquivo(CaminhoFonte("docs/diff.md"));
  // The expected table is built from the definition rows in their order, with the same header and
  // cell layout the document must hold.
  std::string quer = "| Code | Kind | Class | Meaning |\n|---|---|---|---|\n";
  for (const DefinicaoMudanca& d : DefinicoesMudancas())
    quer += "| `" + std::string(d.Nome) + "` | " + std::string(NomeDoTipo(d.Tipo)) + " | " +
            std::string(NomeDaClasse(d.Classe)) + " | " + std::string(d.Ajuda) + " |\n";
  const std::string ini = "<!-- changes:begin -->\n", fim = "<!-- changes:end -->";
  const size_t a = doc.find(ini), b = doc.find(fim);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  // The text between the markers must equal the built table; the end marker begins at the start of
  // a line, so the last row keeps its line break.
  EXPECT_EQ(doc.substr(a + ini.size(), b - a - ini.size()), quer) << "expected:\n" << quer;
}

// The JSON Schema names exactly the codes, classes and elements there are.
TEST(Diff, SchemaNamesEveryCodeClassAndElement) {
  // The enums are read from the properties of the change definition.
  const nlohmann::json p = nlohmann::json::parse(
      LerArquivo(CaminhoFonte("docs/diff.schema.json")))["$defs"]["change"]["properties"];
  std::vector<std::string> codigos, classes, elementos, tipos, blocos;
  for (const DefinicaoMudanca& d : DefinicoesMudancas()) codigos.emplace_back(d.Nome);
  for (ClasseMudanca c : kClassesPorPeso) classes.emplace_back(NomeDaClasse(c));
  // Kinds are taken from 0 through Renomeado, so this counts on their values running without gaps
  // with Renomeado last.
  for (int t = 0; t <= static_cast<int>(TipoMudanca::Renomeado); ++t)
    tipos.emplace_back(NomeDoTipo(static_cast<TipoMudanca>(t)));
  for (size_t b = 0; b < kNumBlocosMudanca; ++b)
    blocos.emplace_back(NomeDoBloco(static_cast<BlocoMudanca>(b)));
  for (int e = 0; e <= static_cast<int>(ElementoMudanca::Seguranca); ++e)
    elementos.emplace_back(NomeDoElemento(static_cast<ElementoMudanca>(e)));
  // Each enum must list exactly the names, in the same order as the code does.
  EXPECT_EQ(p["code"]["enum"].get<std::vector<std::string>>(), codigos);
  EXPECT_EQ(p["class"]["enum"].get<std::vector<std::string>>(), classes);
  EXPECT_EQ(p["kind"]["enum"].get<std::vector<std::string>>(), tipos);
  EXPECT_EQ(p["block"]["enum"].get<std::vector<std::string>>(), blocos);
  EXPECT_EQ(p["element"]["enum"].get<std::vector<std::string>>(), elementos);
}

}  // namespace
