// Pictures of a model: what each view holds, names that would break each
// format's syntax, and the outputs read by the tools that consume them.
#include "graph.h"

#include <gtest/gtest.h>

#include <string>

#include "graph_svg.h"
#include "parser.h"
#include "test_util.h"

namespace {

// Two tables and a relationship, an endpoint applying a rule over one of
// them, a screen and a service; names that Mermaid, DOT and XML each read
// as syntax.
const std::string kFonte =
    "1. Projeto\n   nome: Loja \"da <Ana> & Cia\"\n"
    "2. Banco de Dados\n"
    "2.1. Tabela Clínicas\n   id: uuid, chave-primaria\n   nome: texto, obrigatorio, unico\n"
    "   preço: decimal(10,2), padrao: 0\n"
    "2.2. Tabela Pedidos\n   id: uuid, chave-primaria\n   clinica_id: uuid, obrigatorio\n"
    "   cupom_id: uuid\n"
    "2.2.1. Relacionamentos\n   clinica_id -> Clinicas.id\n   cupom_id -> Cupons.id\n"
    "3. Regras de Negócio\n3.1. Regra Limite\n   condicao: total > 10\n"
    "4. Endpoints\n4.1. Endpoint Criar \"#1\"\n   rota: POST /pedidos\n   regras: limite\n"
    "5. Telas\n5.1. Tela Painel\n   rota: /painel\n   - mostra as clínicas\n"
    "7. Serviços\n7.1. Serviço Limpeza\n   periodicidade: diária\n";

ArquivoKovra modelo() { return ParsearArquivo(kFonte, "loja.kovra").Arquivo; }

bool tem(const std::string& s, const std::string& parte) {
  return s.find(parte) != std::string::npos;
}

TEST(Graph, MermaidData) {
  const ArquivoKovra m = modelo();
  const std::string g = GrafoMermaid(m, VistaGrafo::Dados);
  EXPECT_EQ(g.rfind("erDiagram\n", 0), 0u);
  EXPECT_TRUE(tem(g, "    t0[\"Clínicas\"] {\n        uuid id PK\n        texto nome UK\n")) << g;
  // An attribute name outside Mermaid's letters keeps its spelling in the
  // comment, with the full type and the default.
  EXPECT_TRUE(tem(g, "        decimal pre_o \"preço: decimal(10,2), padrao: 0\"\n")) << g;
  EXPECT_TRUE(tem(g, "        uuid clinica_id FK\n"));
  // A required key: exactly one clinic for many orders; the undeclared
  // table of the second relationship is left out.
  EXPECT_TRUE(tem(g, "    t0 ||--o{ t1 : \"clinica_id\"\n")) << g;
  EXPECT_FALSE(tem(g, "cupom_id\"\n"));
  EXPECT_EQ(BlocoDiagramaDados(m), "```mermaid\n" + g + "```\n");
}

TEST(Graph, MermaidUsage) {
  const std::string g = GrafoMermaid(modelo(), VistaGrafo::Uso);
  EXPECT_EQ(g.rfind("flowchart LR\n", 0), 0u);
  // Quotes and "#" are Mermaid entity codes; the route names the table.
  EXPECT_TRUE(tem(g, "    e0[\"Criar #quot;#35;1#quot;<br/>POST /pedidos\"]\n")) << g;
  EXPECT_TRUE(tem(g, "    r0{{\"Limite\"}}\n")) << g;
  EXPECT_TRUE(tem(g, "    e0 --> r0\n    e0 -.-> t1\n")) << g;
  // A singular word in free text names the plural table.
  EXPECT_TRUE(tem(g, "    s1 -.-> t0\n")) << g;
  EXPECT_TRUE(tem(g, "    v2[[\"Limpeza<br/>diária\"]]\n")) << g;
}

TEST(Graph, DotEscapesEveryName) {
  for (VistaGrafo v : {VistaGrafo::Dados, VistaGrafo::Uso}) {
    const std::string g = GrafoDot(modelo(), v);
    // The parser keeps the name's inner quote; DOT's quoted string escapes it.
    EXPECT_EQ(g.rfind("digraph \"Loja \\\"da <Ana> & Cia\" {\n", 0), 0u) << g;
    if (v == VistaGrafo::Uso)
      EXPECT_TRUE(tem(g, "label=<<b>Criar &quot;#1&quot;</b><br/>POST /pedidos>")) << g;
  }
  const std::string d = GrafoDot(modelo(), VistaGrafo::Dados);
  EXPECT_TRUE(tem(d, "t1:f1 -> t0:f0 [dir=both, arrowtail=crowodot, arrowhead=teetee, "
                     "label=<clinica_id>];")) << d;
}

// Graphviz's own library reads every DOT we write and draws every table.
TEST(Graph, SvgIsDrawnByGraphviz) {
  std::string svg, err;
  ASSERT_TRUE(DesenharSvg(GrafoDot(modelo(), VistaGrafo::Dados), &svg, &err)) << err;
  EXPECT_TRUE(tem(svg, "<svg")) << svg.substr(0, 200);
  EXPECT_TRUE(tem(svg, ">Clínicas<"));
  EXPECT_TRUE(tem(svg, ">Pedidos<"));
  ASSERT_TRUE(DesenharSvg(GrafoDot(modelo(), VistaGrafo::Uso), &svg, &err)) << err;
  EXPECT_TRUE(tem(svg, "Criar &quot;#1&quot;")) << svg;
  // What it cannot read is an error with Graphviz's reason, not a crash.
  EXPECT_FALSE(DesenharSvg("digraph { a -> ", &svg, &err));
  EXPECT_FALSE(err.empty());
}

// Any bytes in names still give a document each tool reads.
TEST(Graph, HostileNames) {
  const std::string fonte = "2. Banco de Dados\n2.1. Tabela \xff\x01<x>\n   \"a\": texto\n"
                            "2.2. Tabela B]\n   x_id: uuid\n2.2.1. Relacionamentos\n"
                            "   x_id -> \xff\x01<x>.\"a\"\n";
  const ArquivoKovra m = ParsearArquivo(fonte, "h.kovra").Arquivo;
  std::string svg, err;
  EXPECT_TRUE(DesenharSvg(GrafoDot(m, VistaGrafo::Dados), &svg, &err)) << err;
  const std::string g = GrafoMermaid(m, VistaGrafo::Dados);
  EXPECT_FALSE(tem(g, "\x01"));
  EXPECT_FALSE(tem(g, "\xff"));
}

TEST(Graph, TheCommand) {
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/loja.kovra", kFonte);
  OpcoesExecucao op;
  op.cwd = dir;
  Execucao r = RodarBinario({"graph", "loja.kovra"}, op);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.saida, GrafoMermaid(modelo(), VistaGrafo::Dados));
  r = RodarBinario({"graph", "loja.kovra", "--view", "usage", "--format", "svg"}, op);
  EXPECT_EQ(r.codigo, 0);
  EXPECT_TRUE(tem(r.saida, "</svg>"));
  // The DOT as Graphviz's own program reads it, when it is installed.
  if (RodarPrograma("dot", {"-V"}).codigo == 0) {
    EscreverArquivo(dir + "/g.dot", RodarBinario({"graph", "loja.kovra", "--format", "dot"}, op).saida);
    EXPECT_EQ(RodarPrograma("dot", {"-Tsvg", "-o", dir + "/g.svg", dir + "/g.dot"}).codigo, 0);
  }
  struct Caso {
    std::vector<std::string> args;
    std::string saida;
  };
  const Caso casos[] = {
      {{"graph"}, "\u274C Provide the .kovra file to draw.\n"},
      {{"graph", "loja.kovra", "--view", "all"},
       "\u274C unknown view 'all' for graph: use data or usage\n"},
      {{"graph", "loja.kovra", "--format", "png"},
       "\u274C unknown format 'png' for graph: use one of mermaid, dot, svg\n"},
      {{"graph", "nada.kovra"}, "\u274C file not found: nada.kovra\n"},
  };
  for (const Caso& c : casos) {
    r = RodarBinario(c.args, op);
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.saida, c.saida);
  }

  // compile --diagrams ends the data module with the picture; without it,
  // the module is what it always was.
  EscreverArquivo(dir + "/clinica.kovra", LerArquivo(CaminhoFonte("examples/clinica.kovra")));
  r = RodarBinario({"compile", "clinica.kovra", "-o", "a"}, op);
  ASSERT_EQ(r.codigo, 0) << r.saida;
  ASSERT_EQ(RodarBinario({"compile", "clinica.kovra", "-o", "b", "--diagrams"}, op).codigo, 0);
  const std::string sem = LerArquivo(dir + "/a/clinica-bem-estar-dados.md");
  const std::string com = LerArquivo(dir + "/b/clinica-bem-estar-dados.md");
  ASSERT_FALSE(sem.empty());
  EXPECT_FALSE(tem(sem, "```mermaid"));
  EXPECT_EQ(com.rfind(sem, 0), 0u);
  EXPECT_TRUE(tem(com, "\n## Diagrama\n\n```mermaid\nerDiagram\n"));
}

}  // namespace
