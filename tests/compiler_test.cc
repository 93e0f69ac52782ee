// Module generation: base names, agents, the rendered output set, writing it
// to disk, and the audit report in both of its forms.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agents.h"
#include "compiler.h"
#include "i18n.h"
#include "parser.h"
#include "semantic_report.h"
#include "term.h"
#include "test_util.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The error text of writing `arquivos` under `pasta`: empty on success.
std::string Gravar(const std::string& pasta, const std::vector<ArquivoGerado>& arquivos) {
  std::string erro;
  if (EscreverArquivosGerados(pasta, arquivos, &erro)) return "";
  return erro.empty() ? "(failure without a message)" : erro;
}

// Switches the message catalogue for one scope.
struct Idioma {
  const Messages* antes = M;
  explicit Idioma(const Messages& m) { M = &m; }
  ~Idioma() { M = antes; }
};

// Runs `fn` with standard output on a raw pseudo-terminal, so the colour
// helpers switch colour on; returns whatever reached the terminal.
std::string NoTerminal(const std::function<void()>& fn) {
  unsetenv("NO_COLOR");
  int mestre = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(mestre, 0);
  grantpt(mestre);
  unlockpt(mestre);
  int escravo = open(ptsname(mestre), O_RDWR | O_NOCTTY);
  EXPECT_GE(escravo, 0);
  termios t;
  tcgetattr(escravo, &t);
  cfmakeraw(&t);
  tcsetattr(escravo, TCSANOW, &t);
  fflush(stdout);
  int salvo = dup(1);
  dup2(escravo, 1);
  fn();
  fflush(stdout);
  dup2(salvo, 1);
  close(salvo);
  close(escravo);
  fcntl(mestre, F_SETFL, O_NONBLOCK);
  std::string saida;
  char buf[4096];
  ssize_t n;
  while ((n = read(mestre, buf, sizeof buf)) > 0) saida.append(buf, static_cast<size_t>(n));
  close(mestre);
  return saida;
}

std::string verde(const std::string& s) { return "\x1b[32m" + s + "\x1b[0m"; }
std::string cinza(const std::string& s) { return "\x1b[90m" + s + "\x1b[0m"; }

// The texts must outlive the model: the tests pass literals.
Campo campo(std::string_view nome, std::string_view tipo, ListaTextos mods,
            std::string_view padrao = "") {
  Campo c;
  c.Nome = nome;
  c.Tipo = tipo;
  c.Modificadores = std::move(mods);
  c.ValorPadrao = padrao;
  return c;
}

// A model with every block and most optional parts, both present and absent.
ArquivoKovra modeloCompleto() {
  ArquivoKovra a;
  a.Arquivo = "loja.kovra";
  a.Projeto = std::make_unique<Projeto>();
  Projeto& p = *a.Projeto;
  p.Nome = "Loja Virtual";
  p.Versao = "2.1";
  p.Descricao = "Venda de | produtos";
  p.Stack = std::make_unique<Stack>();
  p.Stack->Frontend = "React";
  p.Stack->Backend = "Go";
  p.Stack->Banco = "PostgreSQL";
  p.Stack->Autenticacao = "JWT";
  p.Stack->Agente = "claude-code";
  p.Stack->Extras = {{"fila-de-mensagens", "RabbitMQ"},
                     {"cdn_url", "https://cdn"},
                     {"2fa", "sim"},
                     {"região", "sa-east-1"}};
  p.Convencoes = std::make_unique<Convencoes>();
  p.Convencoes->IdiomaDoCodigo = "inglês";
  p.Convencoes->Instrucoes = {"Use camelCase"};
  p.Instrucoes = {"Escreva testes", "Sem dependências novas"};

  a.ConfigDB = std::make_unique<ConfigDB>();
  a.ConfigDB->Multitenancy = "schema";
  a.ConfigDB->Escopo = "por-empresa";
  a.ConfigDB->Instrucoes = {"Use UUID v7"};

  Entidade u;
  u.Nome = "usuarios";
  u.Campos = {campo("id", "uuid", {"chave-primaria"}),
              campo("email", "texto", {"obrigatorio", "unico"}),
              campo("ativo", "booleano", {}, "true"),
              campo("papel", "texto", {"obrigatorio"}, "leitor"),
              campo("obs", "", {})};
  u.Relacionamentos = {{"empresa_id", "empresas", "id", {}},
                       {"gerente_id", "usuarios", "id", {}}};
  u.Instrucoes = {"Exclusão lógica"};
  Entidade rel;
  rel.Nome = "relatorios";
  rel.EstruturaRecomendar = true;
  rel.Campos = {campo("id", "uuid", {})};
  rel.Instrucoes = {"Guarde por 5 anos"};
  Entidade vazia;
  vazia.Nome = "vazia";
  a.Entidades = {std::move(u), std::move(rel), std::move(vazia)};

  Regra r1;
  r1.Nome = "Limite de crédito";
  r1.Contexto = "Pedido novo";
  r1.Condicao = "total > limite";
  r1.Acoes = {"bloquear o pedido"};
  r1.Excecao = "clientes VIP";
  r1.Motivo = "risco";
  r1.Instrucoes = {"Registrar no log"};
  Regra r2;
  r2.Nome = "Só nome";
  Regra r3;
  r3.Nome = "Só instruções";
  r3.Instrucoes = {"Faça X", "Faça Y"};
  a.Regras = {std::move(r1), std::move(r2), std::move(r3)};

  Endpoint e1;
  e1.Nome = "Criar pedido";
  e1.Rota = "POST /pedidos";
  e1.Autenticacao = "obrigatoria";
  e1.Regras = {"Limite de crédito", "R2"};
  e1.Request = {{"cliente_id", "uuid", {"obrigatorio"}, {}}, {"obs", "", {}, {}}};
  e1.Response = {{"id", "uuid", {}, {}}};  // never written
  e1.Respostas = {{"400", "Inválido"}, {"201", "Criado"}};
  e1.Instrucoes = {"Idempotente"};
  Endpoint e2;
  e2.Nome = "Status";
  e2.Rota = "GET /status";
  e2.Autenticacao = "opcional";
  Endpoint e3;
  e3.Nome = "Sem nada";
  a.Endpoints = {std::move(e1), std::move(e2), std::move(e3)};

  Tela t1;
  t1.Nome = "Login";
  t1.Rota = "/login";
  t1.Autenticacao = "nao-requerida";
  t1.Layout = "wireframes/login.png";
  t1.LayoutAdaptar = true;
  t1.Instrucoes = {"Foco no e-mail"};
  Tela t2;
  t2.Nome = "Painel";
  t2.Autenticacao = "obrigatoria";
  t2.Layout = "ignorado.png";
  t2.Wireframes = {{"mobile", "wf/m.png"}, {"desktop", "wf/d.png"}};
  t2.WireframeAdaptar = true;
  Tela t3;
  t3.Nome = "Relatórios";
  t3.Layout = "recomendar";
  t3.LayoutAdaptar = true;
  Tela t4;
  t4.Nome = "Vazia";
  t4.Layout = "simples.png";
  a.Telas = {std::move(t1), std::move(t2), std::move(t3), std::move(t4)};

  Servico s1;
  s1.Nome = "Backup";
  s1.Periodicidade = "24 horas";
  s1.Horario = "03:00";
  Servico s2;
  s2.Nome = "Limpeza";
  s2.Instrucoes = {"Apague temporários"};
  a.Servicos = {std::move(s1), std::move(s2)};

  a.Seguranca = std::make_unique<Seguranca>();
  a.Seguranca->Acesso = "RBAC";
  a.Seguranca->Privacidade = {"não escrito"};
  a.Seguranca->Instrucoes = {"Use HTTPS", "Limite tentativas"};
  return a;
}

std::vector<std::string> nomes(const std::vector<ArquivoGerado>& arquivos) {
  std::vector<std::string> n;
  for (const ArquivoGerado& a : arquivos) n.push_back(a.Nome);
  return n;
}

// Compares every generated file with tests/golden/<dir>/<name> ("/" in a name
// becomes "__"). ZR_ATUALIZAR_GOLDEN=1 rewrites the golden files instead.
void conferirGolden(const std::string& dir, const std::vector<ArquivoGerado>& arquivos) {
  for (const ArquivoGerado& a : arquivos) {
    std::string nome = a.Nome;
    for (size_t i; (i = nome.find('/')) != std::string::npos;) nome.replace(i, 1, "__");
    std::string caminho = CaminhoFonte("tests/golden/" + dir + "/" + nome);
    const char* atualizar = std::getenv("ZR_ATUALIZAR_GOLDEN");
    if (atualizar && std::string(atualizar) == "1") {
      fs::create_directories(fs::path(caminho).parent_path());
      EscreverArquivo(caminho, a.Conteudo);
      continue;
    }
    EXPECT_EQ(a.Conteudo, LerArquivo(caminho)) << "differs from " << caminho;
  }
}

// ---------------------------------------------------------------------------
// Base names and agents

TEST(CompilerNomeArquivo, Normalizacao) {
  struct Case {
    std::string entrada, esperado;
  };
  const Case casos[] = {
      {"Loja Online", "loja-online"},
      {"Gestão de Clínicas", "gestao-de-clinicas"},
      // Upper-case accented letters are lowered but keep their accent.
      {"ÁREA Azul", "área-azul"},
      {"Área Técnica", "área-tecnica"},
      {"óêãçéíúáõâôüà", "oeaceiuaoaoua"},
      {"Pedidos_2.v1 (beta)!", "pedidos_2.v1-(beta)!"},
      {"a\tb", "a\tb"},
      {"", ""},
      {"\xFF\xFE Lixo", "\xFF\xFE-lixo"},
      // Separators and NUL never reach a path (decided for safety).
      {"Vendas/Sul", "vendas-sul"},
      {"../outro", "..-outro"},
      {"..\\..\\Windows", "..-..-windows"},
      {"/abs/x", "-abs-x"},
      {"a\0b"s, "a-b"},
      // Terminal controls never reach a file name; tab and U+00A0 do.
      {"Loja\x1b]0;t\x07X", "loja-]0;t-x"},
      {"a\x7f\r\nb", "a---b"},
      {"a\xc2\x9b" "31mb\xc2\x80\xc2\x9f", "a-31mb--"},
      {"a\xc2\xa0" "b", "a\xc2\xa0" "b"},
  };
  for (const Case& c : casos)
    EXPECT_EQ(normalizarNomeArquivo(c.entrada), c.esperado) << c.entrada;
}

TEST(CompilerNomeArquivo, BaseDoCompilador) {
  struct Case {
    const char* nomeProjeto;  // nullptr: no project block
    std::string arquivo, base;
  };
  const Case casos[] = {
      {"Loja Virtual", "x/outro.kovra", "loja-virtual"},
      {"", "specs/Minha Loja.kovra", "minha-loja"},
      {nullptr, "specs/Minha Loja.kovra", "minha-loja"},
      {nullptr, "C:\\fontes\\Loja Online.kovra", "loja-online"},
      {nullptr, "pedidos.v2.kovra", "pedidos.v2"},
      {nullptr, "dir.v1/Leia", "leia"},
      {nullptr, ".kovra", ""},
      {nullptr, "", "projeto"},
      {"", "", "projeto"},
      {"../../etc/x", "a.kovra", "..-..-etc-x"},
  };
  ResultadoValidacao val;
  for (const Case& c : casos) {
    ArquivoKovra a;
    a.Arquivo = c.arquivo;
    if (c.nomeProjeto) {
      a.Projeto = std::make_unique<Projeto>();
      a.Projeto->Nome = c.nomeProjeto;
    }
    EXPECT_EQ(NovoCompilador(a, val, nullptr).baseNome, c.base) << c.arquivo;
  }
}

TEST(CompilerAgentes, InfoAgente) {
  struct Case {
    std::string agente, nomeArquivo, subdir;
  };
  const Case casos[] = {
      {"claude-code", "CLAUDE.md", ""},
      {"", "CLAUDE.md", ""},
      {"cursor", "rules", ".cursor"},
      {"Cursor", "rules", ".cursor"},
      {"CURSOR", "rules", ".cursor"},
      {"aider", "CONVENTIONS.md", ""},
      {"copilot", "copilot-instructions.md", ".github"},
      {"nenhum", "", ""},
      {"NENHUM", "", ""},
      // Only the exact identifiers count: no synonyms, no trimming.
      {"none", "CLAUDE.md", ""},
      {"windsurf", "CLAUDE.md", ""},
      {" cursor", "CLAUDE.md", ""},
  };
  for (const Case& c : casos) {
    InfoAgente i = infoAgente(c.agente);
    EXPECT_EQ(i.NomeArquivo, c.nomeArquivo) << c.agente;
    EXPECT_EQ(i.Subdir, c.subdir) << c.agente;
  }
  EXPECT_EQ(agentes.size(), 5u);
}

TEST(CompilerAgentes, PadDirContaBytes) {
  EXPECT_EQ(padDir("Agent", 15), "Agent          ");
  EXPECT_EQ(padDir("12345678901234567890", 15), "123456789012345");
  EXPECT_EQ(padDir("exato", 5), "exato");
  EXPECT_EQ(padDir("", 3), "   ");
  // "é" is two bytes: a cut may split it, the width stays in bytes.
  EXPECT_EQ(padDir("é", 3), "é ");
  EXPECT_EQ(padDir("aé", 2), "a\xC3");
}

TEST(CompilerAgentes, TabelaSemTerminal) {
  const std::string esperadoEN =
      "\n"
      "   If you use a different agent, rename the entry file:\n"
      "   ┌─────────────────┬──────────────────────────────────────┐\n"
      "   │ Agent           │ Expected filename                    │\n"
      "   ├─────────────────┼──────────────────────────────────────┤\n"
      "   │ claude-code     │ CLAUDE.md                            │\n"
      "   │ cursor          │ .cursor/rules                        │\n"
      "   │ aider           │ CONVENTIONS.md                       │\n"
      "   │ copilot         │ .github/copilot-instructions.md      │\n"
      "   └─────────────────┴──────────────────────────────────────┘\n";
  std::string saida;
  CapturarStdout([&] { saida = tabelaAgentes("cursor"); });
  EXPECT_EQ(saida, esperadoEN);

  Idioma pt(messagesPT);
  CapturarStdout([&] { saida = tabelaAgentes(""); });
  EXPECT_NE(saida.find("   Se você usar outro agente, renomeie o arquivo de entrada:\n"),
            std::string::npos);
  EXPECT_NE(saida.find("   │ Agente          │ Nome esperado                        │\n"),
            std::string::npos);
}

TEST(CompilerAgentes, TabelaMarcaAgenteAtualEmVerde) {
  const std::vector<std::string> linhas = {
      "   │ claude-code     │ CLAUDE.md                            │",
      "   │ cursor          │ .cursor/rules                        │",
      "   │ aider           │ CONVENTIONS.md                       │",
      "   │ copilot         │ .github/copilot-instructions.md      │",
  };
  struct Case {
    std::string agente;
    int verde;  // index of the green row, -1 for none
  };
  const Case casos[] = {
      {"", 0},        {"claude-code", 0}, {"Cursor", 1}, {"curſor", 1},
      {"AIDER", 2},   {"copilot", 3},     {"nenhum", -1}, {"windsurf", -1},
      {"none", -1},
  };
  for (const Case& c : casos) {
    std::string tabela;
    NoTerminal([&] { tabela = tabelaAgentes(c.agente); });
    for (int i = 0; i < 4; ++i) {
      std::string linha = (i == c.verde ? verde(linhas[i]) : cinza(linhas[i])) + "\n";
      EXPECT_NE(tabela.find(linha), std::string::npos) << c.agente << " row " << i;
    }
    // The header lines wrap their own line break in the colour.
    EXPECT_NE(tabela.find(cinza("   └─────────────────┴──────────────────────────────────────┘\n")),
              std::string::npos);
  }
}

// ---------------------------------------------------------------------------
// The output set

TEST(CompilerGerarTodos, ConjuntoCompletoConfereComGolden) {
  ArquivoKovra a = modeloCompleto();
  ResultadoValidacao val;
  val.OK("ok");
  val.Info("Nota B", "detalhe não escrito", std::nullopt);
  val.Aviso("Aviso A", "detalhe", ::Pos{3, 1, "loja.kovra"});
  RelatorioSemantico rel;
  rel.Gaps = {"Falta o fluxo de devolução"};
  rel.Sugestoes = {"Detalhar o frete"};
  Compilador c = NovoCompilador(a, val, &rel);
  // Fixed skills keep the golden files independent of the catalogue.
  c.skills = {{"frontend-design"}, {{"pdf", "instrucoes menciona pdf"}}};
  std::vector<ArquivoGerado> arquivos = c.GerarTodos();
  EXPECT_EQ(nomes(arquivos),
            (std::vector<std::string>{"loja-virtual-projeto.md", "loja-virtual-dados.md",
                                      "loja-virtual-regras.md", "loja-virtual-endpoints.md",
                                      "loja-virtual-telas.md", "loja-virtual-servicos.md",
                                      "loja-virtual-seguranca.md", "CLAUDE.md"}));
  conferirGolden("compiler_completo", arquivos);
}

// The whole road from source text: parser canonical forms (agent "Cursor",
// "mandatory", "recommend") reach the modules, and the set lands on disk.
TEST(CompilerGerarTodos, FonteParseadaConfereComGolden) {
  const std::string caminho = "tests/golden/compiler_fonte.kovra";
  ResultadoParse r = ParsearArquivo(LerArquivo(CaminhoFonte(caminho)), caminho);
  ResultadoValidacao val = Validar(r.Arquivo);
  ASSERT_FALSE(val.TemErros());
  std::vector<ArquivoGerado> arquivos = NovoCompilador(r.Arquivo, val, nullptr).GerarTodos();
  const std::string b = "gestao-de-pedidos";
  EXPECT_EQ(nomes(arquivos),
            (std::vector<std::string>{b + "-projeto.md", b + "-dados.md", b + "-regras.md",
                                      b + "-endpoints.md", b + "-telas.md",
                                      b + "-servicos.md", b + "-seguranca.md",
                                      ".cursor/rules"}));
  conferirGolden("compiler_fonte", arquivos);

  const std::string pasta = DirTemp();
  ASSERT_EQ(Gravar(pasta, arquivos), "");
  for (const ArquivoGerado& a : arquivos)
    EXPECT_EQ(LerArquivo(pasta + "/" + a.Nome), "\xEF\xBB\xBF" + a.Conteudo) << a.Nome;
  fs::remove_all(pasta);
}

TEST(CompilerGerarTodos, ListaDeArquivosPorAgenteEBlocos) {
  struct Case {
    const char* descricao;
    bool projeto, stack;
    std::string agente;
    std::vector<std::string> esperado;
  };
  const Case casos[] = {
      {"empty model", false, false, "", {"CLAUDE.md"}},
      {"project without stack", true, false, "", {"p-projeto.md", "CLAUDE.md"}},
      {"empty agent", true, true, "", {"p-projeto.md", "CLAUDE.md"}},
      {"cursor", true, true, "cursor", {"p-projeto.md", ".cursor/rules"}},
      {"copilot", true, true, "copilot",
       {"p-projeto.md", ".github/copilot-instructions.md"}},
      {"aider", true, true, "aider", {"p-projeto.md", "CONVENTIONS.md"}},
      {"unknown agent", true, true, "windsurf", {"p-projeto.md", "CLAUDE.md"}},
      {"no entry file", true, true, "nenhum", {"p-projeto.md"}},
  };
  ResultadoValidacao val;
  for (const Case& c : casos) {
    ArquivoKovra a;
    if (c.projeto) {
      a.Projeto = std::make_unique<Projeto>();
      a.Projeto->Nome = "P";
      if (c.stack) {
        a.Projeto->Stack = std::make_unique<Stack>();
        a.Projeto->Stack->Agente = c.agente;
      }
    }
    EXPECT_EQ(nomes(NovoCompilador(a, val, nullptr).GerarTodos()), c.esperado)
        << c.descricao;
  }
}

TEST(CompilerGerarTodos, ModeloVazioTemSoAEntradaSemLinhasNoIndice) {
  ArquivoKovra a;
  ResultadoValidacao val;
  Compilador c = NovoCompilador(a, val, nullptr);
  c.skills = {};
  std::vector<ArquivoGerado> arquivos = c.GerarTodos();
  ASSERT_EQ(arquivos.size(), 1u);
  EXPECT_EQ(arquivos[0].Conteudo,
            "<!-- GERADO AUTOMATICAMENTE PELO ZARARUDAD — NÃO EDITE ESTE ARQUIVO -->\n\n"
            "# Sistema v1.0\n"
            "\n"
            "## Arquivos deste projeto\n\n"
            "| Arquivo | Conteúdo |\n"
            "|---|---|\n"
            "\n"
            "## Instruções para o agente\n\n"
            "- Para implementar qualquer endpoint: leia `projeto-dados.md` e "
            "`projeto-regras.md` primeiro\n"
            "- Para implementar qualquer tela: leia `projeto-endpoints.md` e "
            "`projeto-dados.md` primeiro\n"
            "- Para alterar o banco de dados: verifique impacto em `projeto-endpoints.md` "
            "e `projeto-regras.md`\n"
            "- As regras de negócio em `projeto-regras.md` são insubstituíveis — nunca "
            "inferir regras não declaradas\n");
}

TEST(CompilerGerarTodos, NomeComBarraFicaNaPastaDeSaida) {
  for (const char* nome : {"Vendas/Sul", "../outro", "..\\outro"}) {
    ArquivoKovra a;
    a.Projeto = std::make_unique<Projeto>();
    a.Projeto->Nome = nome;
    ResultadoValidacao val;
    for (const ArquivoGerado& f : NovoCompilador(a, val, nullptr).GerarTodos())
      EXPECT_EQ(f.Nome.find_first_of("/\\"), std::string::npos) << f.Nome;
  }
}

// ---------------------------------------------------------------------------
// Entry file

TEST(CompilerEntrada, ExemploComUmAviso) {
  ArquivoKovra a;
  a.Projeto = std::make_unique<Projeto>();
  a.Projeto->Nome = "Loja";
  a.Projeto->Versao = "2.0";
  a.Projeto->Descricao = "Venda online";
  ResultadoValidacao val;
  val.Aviso("Tabela sem campos", "detalhe", ::Pos{4, 2, "loja.kovra"});
  Compilador c = NovoCompilador(a, val, nullptr);
  c.skills = {};
  const std::vector<ArquivoGerado> modulos = {{"loja-projeto.md", "x"},
                                              {"loja-dados.md", "y"}};
  const std::string corpo =
      "<!-- GERADO AUTOMATICAMENTE PELO ZARARUDAD — NÃO EDITE ESTE ARQUIVO -->\n"
      "\n"
      "# Loja v2.0\n"
      "Venda online\n"
      "\n"
      "## Arquivos deste projeto\n"
      "\n"
      "| Arquivo | Conteúdo |\n"
      "|---|---|\n"
      "| loja-projeto.md | Stack, convenções e skills |\n"
      "| loja-dados.md | Banco de dados e relacionamentos |\n"
      "\n"
      "## Instruções para o agente\n"
      "\n"
      "- Para implementar qualquer endpoint: leia `loja-dados.md` e `loja-regras.md` "
      "primeiro\n"
      "- Para implementar qualquer tela: leia `loja-endpoints.md` e `loja-dados.md` "
      "primeiro\n"
      "- Para alterar o banco de dados: verifique impacto em `loja-endpoints.md` e "
      "`loja-regras.md`\n"
      "- As regras de negócio em `loja-regras.md` são insubstituíveis — nunca inferir "
      "regras não declaradas\n"
      "\n"
      "## Avisos do Compilador\n"
      "\n"
      "> Revise antes de gerar código.\n"
      "\n";
  EXPECT_EQ(c.gerarEntrada(modulos), corpo + "- ⚠️  WARNING: Tabela sem campos\n\n");
  // As a block in a shared file, only the notice differs: it speaks of the block.
  const std::string inteiro = c.gerarEntrada(modulos);
  EXPECT_EQ(c.gerarEntrada(modulos, /*emBloco=*/true),
            "<!-- GERADO AUTOMATICAMENTE PELO ZARARUDAD — NÃO EDITE ESTE BLOCO; O TEXTO FORA "
            "DOS MARCADORES É PRESERVADO -->" +
                inteiro.substr(inteiro.find('\n')));
  // Only the label follows the console language.
  Idioma pt(messagesPT);
  EXPECT_EQ(c.gerarEntrada(modulos),
            corpo + "- " + messagesPT.LevelWarning + ": Tabela sem campos\n\n");
}

TEST(CompilerEntrada, TituloEListaDeRevisao) {
  ResultadoValidacao soOK;
  soOK.OK("tudo certo");
  ResultadoValidacao misto;
  misto.Info("nota", "", std::nullopt);
  misto.Aviso("aviso 1", "", std::nullopt);
  misto.Aviso("aviso 2", "", std::nullopt);

  ArquivoKovra semNada;
  semNada.Projeto = std::make_unique<Projeto>();
  std::string s = NovoCompilador(semNada, soOK, nullptr).gerarEntrada({});
  EXPECT_NE(s.find("-->\n\n# Sistema v1.0\n\n## Arquivos"), std::string::npos);
  EXPECT_EQ(s.find("Avisos do Compilador"), std::string::npos);

  ArquivoKovra v;
  v.Projeto = std::make_unique<Projeto>();
  v.Projeto->Nome = "X";
  v.Projeto->Versao = "v2";
  s = NovoCompilador(v, misto, nullptr).gerarEntrada({});
  EXPECT_NE(s.find("# X vv2\n\n"), std::string::npos);
  const std::string lista = "- ⚠️  WARNING: aviso 1\n- ⚠️  WARNING: aviso 2\n- ℹ️  INFO: nota\n\n";
  EXPECT_TRUE(s.ends_with(lista)) << s;
}

TEST(CompilerEntrada, DescricaoPeloProprioFragmentoEAuditoriaNoFim) {
  ArquivoKovra a;
  a.Projeto = std::make_unique<Projeto>();
  a.Projeto->Nome = "Meus-Dados";
  ResultadoValidacao val;
  RelatorioSemantico rel;
  rel.Sugestoes = {"s"};
  Compilador c = NovoCompilador(a, val, &rel);
  c.skills = {};
  std::string s = c.gerarEntrada({{"meus-dados-dados.md", ""},
                                  {"meus-dados-regras.md", ""},
                                  {"meus-dados-seguranca.md", ""}});
  EXPECT_NE(s.find("| meus-dados-dados.md | Banco de dados e relacionamentos |\n"
                   "| meus-dados-regras.md | Regras de negócio |\n"
                   "| meus-dados-seguranca.md | Segurança e privacidade |\n\n"),
            std::string::npos);
  EXPECT_TRUE(s.ends_with("não declaradas\n" + RelatorioParaMD(&rel))) << s;

  // A failed audit leaves no trace.
  rel.Erro = "sem chave";
  EXPECT_TRUE(c.gerarEntrada({}).ends_with("não declaradas\n"));
}

// ---------------------------------------------------------------------------
// Entry files of --agents

TEST(CompilerAgentes, ListaDeAlvos) {
  const std::vector<std::string_view> todos = {"agents-md", "claude", "cursor", "copilot",
                                               "gemini",    "aider",  "devin",  "antigravity"};
  struct Caso {
    std::string lista;
    std::vector<std::string_view> alvos;  // empty: refused
    std::string erro;                     // the start of the refusal
  };
  const std::string conhecidos = "agents-md, claude, cursor, copilot, gemini, aider, devin, antigravity, skills, or all.";
  const Caso casos[] = {
      {"all", todos, ""},
      {"claude", {"claude"}, ""},
      {"aider,cursor,claude", {"claude", "cursor", "aider"}, ""},  // table order
      {"gemini,gemini", {"gemini"}, ""},
      {" Claude ,\tAIDER", {"claude", "aider"}, ""},
      {"copilot,all", todos, ""},
      // all leaves skills out: they copy every module once more.
      {"skills,all", {"agents-md", "claude", "cursor", "copilot", "gemini", "aider", "devin",
                      "antigravity", "skills"}, ""},
      {"", {}, "❌ --agents needs a comma-separated list of targets: " + conhecidos},
      {"  ", {}, "❌ --agents needs"},
      {"claude,", {}, "❌ --agents needs"},
      {",claude", {}, "❌ --agents needs"},
      {"claude,,gemini", {}, "❌ --agents needs"},
      {"windsurf", {}, "❌ Unknown target 'windsurf' in --agents. Known targets: " + conhecidos},
      {"claude,agents", {}, "❌ Unknown target 'agents' in --agents."},
      {"claude-code", {}, "❌ Unknown target 'claude-code'"},  // the source's name, not a target
      {"al", {}, "❌ Unknown target 'al'"},
  };
  for (const Caso& c : casos) {
    std::vector<std::string_view> alvos = {"lixo"};
    std::string erro;
    const bool ok = LerAlvosAgentes(c.lista, &alvos, &erro);
    EXPECT_EQ(ok, c.erro.empty()) << "'" << c.lista << "': " << erro;
    if (ok) EXPECT_EQ(alvos, c.alvos) << c.lista;
    else EXPECT_TRUE(erro.starts_with(c.erro)) << "'" << c.lista << "': " << erro;
  }
  Idioma pt(messagesPT);
  std::vector<std::string_view> alvos;
  std::string erro;
  ASSERT_FALSE(LerAlvosAgentes("x", &alvos, &erro));
  EXPECT_EQ(erro, "❌ Alvo desconhecido em --agents: 'x'. Alvos conhecidos: agents-md, claude, "
                  "cursor, copilot, gemini, aider, devin, antigravity, skills, ou all.");
}

TEST(CompilerAgentes, ArquivosDeCadaAlvo) {
  auto nomesDe = [](const std::vector<ArquivoAgente>& v) {
    std::vector<std::string> n;
    for (const ArquivoAgente& a : v) n.push_back(std::string(a.Alvo) + ":" + a.Nome);
    return n;
  };
  EXPECT_EQ(nomesDe(ArquivosDosAlvos({"agents-md", "claude", "cursor", "copilot", "gemini",
                                      "aider"},
                                     "loja")),
            (std::vector<std::string>{"agents-md:AGENTS.md", "claude:CLAUDE.md",
                                      "cursor:.cursor/rules/loja.mdc",
                                      "copilot:.github/copilot-instructions.md",
                                      "gemini:GEMINI.md", "aider:CONVENTIONS.md",
                                      "aider:.aider.conf.yml"}));
  EXPECT_EQ(nomesDe(ArquivosDosAlvos({"cursor"}, "área-x")),
            (std::vector<std::string>{"cursor:.cursor/rules/área-x.mdc"}));
}

// A source's agent and the --agents target of the same agent write one file;
// cursor's rule file lives in the directory that its entry names.
TEST(CompilerAgentes, FonteEAlvoNomeiamOMesmoArquivo) {
  int pares = 0;
  for (const AgenteConhecido& a : kAgentes) {
    if (a.Agente.empty() || a.Alvo.empty()) continue;
    ++pares;
    const std::vector<ArquivoAgente> v = ArquivosDosAlvos({a.Alvo}, "b");
    ASSERT_FALSE(v.empty()) << a.Alvo;
    const std::string entrada = CaminhoEntrada(infoAgente(a.Agente));
    EXPECT_EQ(v[0].Nome, a.Forma == FormaAgente::Regra ? entrada + "/b.mdc" : entrada) << a.Alvo;
  }
  EXPECT_EQ(pares, 4);
}

// A body as the compiler makes it: the block's notice first.
const std::string kAviso = std::string(kAvisoGerado) + " -->";
const std::string kCorpo = kAviso + "\ncorpo\n";
// Its marked block.
const std::string kBloco = "<!-- zararudad:begin -->\n" + kCorpo + "<!-- zararudad:end -->\n";
// An older block the compiler wrote.
const std::string kVelho = "<!-- zararudad:begin -->\n" + kAviso + "\nvelho\n<!-- zararudad:end -->";

TEST(CompilerAgentes, BlocoMescladoAoTextoDeUmaPessoa) {
  const FonteAgentes fonte{kCorpo, "P", {}};
  const ArquivoAgente md{"AGENTS.md", "agents-md", FormaAgente::Markdown};
  const ArquivoAgente mdc{".cursor/rules/p.mdc", "cursor", FormaAgente::Regra};
  const std::string bom = "\xEF\xBB\xBF";
  const std::string frente =
      "---\ndescription: \"Projeto P: especificação e módulos de instrução gerados pelo "
      "zararudad\"\nalwaysApply: true\n---\n";
  struct Caso {
    const char* descricao;
    const ArquivoAgente* arquivo;
    std::optional<std::string> existente;
    std::string esperado;
  };
  const Caso casos[] = {
      {"no file", &md, std::nullopt, bom + kBloco},
      {"empty file", &md, "", bom + kBloco},
      {"only a byte-order mark", &md, bom, bom + kBloco},
      {"new rule file: front matter first, no byte-order mark", &mdc, std::nullopt,
       frente + kBloco},
      {"hand-written, no markers", &md, "# Minhas regras\nUse tabs.\n",
       "# Minhas regras\nUse tabs.\n\n" + kBloco},
      {"hand-written without a final line break", &md, bom + "notas",
       bom + "notas\n\n" + kBloco},
      {"hand-written ending in an empty line", &md, "notas\n\n", "notas\n\n" + kBloco},
      {"a whole file the compiler wrote is written anew", &md,
       bom + std::string(kAvisoGerado) + " — NÃO EDITE ESTE ARQUIVO -->\n\n# P v1\n",
       bom + kBloco},
      {"marked: only the inside is replaced", &md, "antes\n" + kVelho + "\ndepois",
       "antes\n" + kBloco + "depois"},
      {"CRLF: the block takes the file's line endings", &md,
       "a\r\n<!-- zararudad:begin -->  \r\n" + kAviso + "\r\nvelho\r\n<!-- zararudad:end -->\t\r\nb\r\n",
       "a\r\n<!-- zararudad:begin -->  \r\n" + kAviso + "\r\ncorpo\r\n<!-- zararudad:end -->\t\r\nb\r\n"},
      {"CRLF, appended", &md, "a\r\n", "a\r\n\r\n<!-- zararudad:begin -->\r\n" + kAviso +
                                           "\r\ncorpo\r\n<!-- zararudad:end -->\r\n"},
      {"a marker mentioned inside a line is text", &md,
       "see `<!-- zararudad:begin -->`\n", "see `<!-- zararudad:begin -->`\n\n" + kBloco},
      {"markers inside a code fence are a person's example", &md,
       "```md\n<!-- zararudad:begin -->\nexemplo\n<!-- zararudad:end -->\n```\n",
       "```md\n<!-- zararudad:begin -->\nexemplo\n<!-- zararudad:end -->\n```\n\n" + kBloco},
      {"a fence of the body does not hide the end", &md,
       "<!-- zararudad:begin -->\n" + kAviso + "\n```\n<!-- zararudad:end -->\nfim\n",
       kBloco + "fim\n"},
      {"rule file: a person's front matter is kept", &mdc,
       "---\ndescription: minha\nglobs: src/**\nalwaysApply: false\n---\n" + kVelho + "\n",
       "---\ndescription: minha\nglobs: src/**\nalwaysApply: false\n---\n" + kBloco},
      {"rule file written by hand", &mdc, "---\nglobs: '*.ts'\n---\nRegra.\n",
       "---\nglobs: '*.ts'\n---\nRegra.\n\n" + kBloco},
  };
  for (const Caso& c : casos) {
    std::string conteudo;
    ASSERT_EQ(RenderizarArquivoAgente(*c.arquivo, fonte, c.existente ? &*c.existente : nullptr,
                                      &conteudo),
              DestinoAgente::Gravar)
        << c.descricao;
    EXPECT_EQ(conteudo, c.esperado) << c.descricao;
    // Idempotent: the next run over what was written changes nothing.
    std::string denovo;
    RenderizarArquivoAgente(*c.arquivo, fonte, &conteudo, &denovo);
    EXPECT_EQ(denovo, conteudo) << c.descricao;
  }
}

// Markers that do not make one sound pair would make each run append a block
// or swallow a person's text: the file is refused, naming the line.
TEST(CompilerAgentes, MarcasQueNaoFormamUmParSaoRecusadas) {
  const FonteAgentes fonte{kCorpo, "P", {}};
  const ArquivoAgente md{"AGENTS.md", "agents-md", FormaAgente::Markdown};
  const std::string ini = "<!-- zararudad:begin -->\n" + kAviso + "\n";
  struct Caso {
    const char* descricao;
    std::string existente;
    size_t linha;
    const char* motivo;  // a piece of the reason
  };
  const Caso casos[] = {
      {"a stray begin after the block", kVelho + "\nnotas\n<!-- zararudad:begin -->\n", 6,
       "second"},
      {"two pairs", kVelho + "\n" + kVelho + "\n", 5, "second"},
      {"begin without end", "a\n" + ini + "b\n", 2, "has no"},
      {"end without begin", "a\n<!-- zararudad:end -->\n", 2, "without a"},
      {"reversed", "<!-- zararudad:end -->\n" + ini + "<!-- zararudad:end -->\n", 1, "without a"},
      {"begin inside the block", ini + "<!-- zararudad:begin -->\n<!-- zararudad:end -->\n", 3,
       "second"},
      {"no notice after begin", "<!-- zararudad:begin -->\nmeu texto\n<!-- zararudad:end -->\n", 1,
       "notice"},
      {"a fence never closed", "a\n~~~\ncódigo\n", 2, "never closed"},
      {"UTF-16", std::string("\xFF\xFE" "a\0\n\0", 6), 1, "UTF-16"},
      {"UTF-32 big-endian", std::string("\0\0\xFE\xFF", 4), 1, "UTF-16"},
      {"a NUL byte", std::string("a\nb\0c\n", 6), 2, "NUL"},
  };
  for (const Caso& c : casos) {
    std::string conteudo = "intocado";
    RecusaAgente r;
    EXPECT_EQ(RenderizarArquivoAgente(md, fonte, &c.existente, &conteudo, &r),
              DestinoAgente::Recusar)
        << c.descricao;
    EXPECT_EQ(conteudo, "intocado") << c.descricao;
    EXPECT_EQ(r.Linha, c.linha) << c.descricao;
    EXPECT_NE(r.Motivo.find(c.motivo), std::string::npos) << c.descricao << ": " << r.Motivo;
  }
}

TEST(CompilerAgentes, SoOQueOCompiladorEscreveuEhDele) {
  struct Caso {
    std::string texto;
    bool nosso;
  };
  const Caso casos[] = {
      {"\xEF\xBB\xBF" + kAviso + "\n# P\n", true},
      {"\xEF\xBB\xBF" + kBloco, true},
      {"---\nalwaysApply: true\n---\n" + kBloco + "\n\n", true},
      {"# Minhas regras\n", false},
      {"notas\n" + kBloco, false},
      {kBloco + "notas\n", false},
      {kBloco + kBloco, false},
      {"", false},
  };
  for (const Caso& c : casos) EXPECT_EQ(EscritoPeloCompilador(c.texto), c.nosso) << c.texto;
}

// A body line equal to a marker (the description may be anything) must not
// end the block early on the next run, leaving the old body behind.
TEST(CompilerAgentes, LinhaDeMarcaNoCorpoNaoFechaOBloco) {
  const ArquivoAgente md{"CLAUDE.md", "claude", FormaAgente::Markdown};
  const FonteAgentes antes{kAviso + "\na\n<!-- zararudad:end -->\n<!-- zararudad:begin -->\nb\n",
                          "P", {}};
  const FonteAgentes depois{kAviso + "\nnovo\n", "P", {}};
  const std::string pessoa = "minhas notas\n";
  std::string primeiro, segundo;
  ASSERT_EQ(RenderizarArquivoAgente(md, antes, &pessoa, &primeiro), DestinoAgente::Gravar);
  EXPECT_EQ(primeiro, pessoa + "\n<!-- zararudad:begin -->\n" + kAviso +
                          "\na\n <!-- zararudad:end -->\n"
                          " <!-- zararudad:begin -->\nb\n<!-- zararudad:end -->\n");
  ASSERT_EQ(RenderizarArquivoAgente(md, depois, &primeiro, &segundo), DestinoAgente::Gravar);
  EXPECT_EQ(segundo, pessoa + "\n<!-- zararudad:begin -->\n" + kAviso +
                         "\nnovo\n<!-- zararudad:end -->\n");
}

TEST(CompilerAgentes, ConfiguracaoDoAider) {
  const FonteAgentes fonte{"corpo\n", "P", {"p-projeto.md", "p-dados.md"}};
  const ArquivoAgente yml{".aider.conf.yml", "aider", FormaAgente::ConfigAider};
  const std::string nossa =
      "# GERADO AUTOMATICAMENTE PELO ZARARUDAD — NÃO EDITE ESTE ARQUIVO\n"
      "read:\n"
      "  - \"CONVENTIONS.md\"\n"
      "  - \"p-projeto.md\"\n"
      "  - \"p-dados.md\"\n";
  struct Caso {
    const char* descricao;
    std::optional<std::string> existente;
    bool gravar;
  };
  const Caso casos[] = {
      {"no file", std::nullopt, true},
      {"empty file", "", true},
      {"ours, with an older list", nossa.substr(0, nossa.find("  - \"p-dados")), true},
      {"ours, saved with CRLF", "# GERADO AUTOMATICAMENTE PELO ZARARUDAD — NÃO EDITE ESTE "
                                "ARQUIVO\r\nread: []\r\n", true},
      {"someone else's", "model: sonnet\nread: [NOTAS.md]\n", false},
      {"ours below someone's line", "# meu\n" + nossa, false},
  };
  for (const Caso& c : casos) {
    std::string conteudo = "intocado";
    EXPECT_EQ(RenderizarArquivoAgente(yml, fonte, c.existente ? &*c.existente : nullptr,
                                      &conteudo),
              c.gravar ? DestinoAgente::Gravar : DestinoAgente::Manter)
        << c.descricao;
    EXPECT_EQ(conteudo, c.gravar ? nossa : "intocado") << c.descricao;
  }
  EXPECT_EQ(LeiturasAider(fonte),
            (std::vector<std::string>{"CONVENTIONS.md", "p-projeto.md", "p-dados.md"}));
}

// Whatever the project is called, the rule's description and Aider's list
// read back, through a real YAML parser, as the very text that went in.
TEST(CompilerAgentes, YamlLidoDeVoltaComQualquerNome) {
  if (!TemPythonYAML()) GTEST_SKIP() << "python3 with its yaml module is not installed";
  struct Caso {
    std::string nome;
    std::string lido;  // the name as read back; empty: the name itself
  };
  const Caso casos[] = {
      {"Clínica \"São\" José: #1", ""},
      {"- lista", ""},
      {"a: b", ""},
      {"#comentário", ""},
      {"'aspas' simples", ""},
      {"barra\\invertida \\n", ""},
      {"tab\there", ""},
      {"[x] {y} & * ! | > % @ ` ,", ""},
      {"null", ""},
      {"true", ""},
      {"~", ""},
      {"\x01 controle \x7F", ""},
      {"nel \xC2\x85 ls \xE2\x80\xA8 ps \xE2\x80\xA9 c1 \xC2\x9B", ""},
      {"\xEF\xBB\xBF" "bom", ""},
      {"日本語 🎉", ""},
      {"inválido \xFF\xC3", "inválido \xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  const std::string pasta = DirTemp();
  ResultadoValidacao val;
  std::vector<std::string> arquivos, esperados, fontes;
  for (const Caso& c : casos) {
    ArquivoKovra a;
    a.Projeto = std::make_unique<Projeto>();
    a.Projeto->Nome = c.nome;
    Compilador comp = NovoCompilador(a, val, nullptr);
    const std::vector<ArquivoGerado> modulos = comp.GerarModulos();
    const FonteAgentes fonte = NovaFonteAgentes(comp, modulos);
    const std::string lido = c.lido.empty() ? c.nome : c.lido;
    const std::string modulo = c.lido.empty() ? modulos.at(0).Nome
                                              : normalizarNomeArquivo(lido) + "-projeto.md";

    std::string regra, config;
    ASSERT_EQ(RenderizarArquivoAgente({"r.mdc", "cursor", FormaAgente::Regra}, fonte, nullptr,
                                      &regra),
              DestinoAgente::Gravar);
    ASSERT_EQ(RenderizarArquivoAgente({".aider.conf.yml", "aider", FormaAgente::ConfigAider},
                                      fonte, nullptr, &config),
              DestinoAgente::Gravar);
    // A byte-order mark would hide the front matter and the YAML from their readers.
    EXPECT_TRUE(regra.starts_with("---\n")) << c.nome;
    EXPECT_TRUE(config.starts_with("# ")) << c.nome;
    const std::string n = std::to_string(arquivos.size());
    for (const auto& [nome, conteudo] : {std::pair{n + ".mdc", regra}, {n + ".yml", config}}) {
      arquivos.push_back(pasta + "/" + nome);
      EscreverArquivo(arquivos.back(), conteudo);
      fontes.push_back(c.nome + "\n" + conteudo);
    }
    esperados.push_back("description=Projeto " + lido +
                        ": especificação e módulos de instrução gerados pelo zararudad\n"
                        "alwaysApply=true\n");
    esperados.push_back("read=CONVENTIONS.md\nread=" + modulo + "\n");
  }
  const std::vector<std::string> lidos = LerYAML(arquivos);
  ASSERT_EQ(lidos.size(), esperados.size());
  for (size_t i = 0; i < lidos.size(); ++i) EXPECT_EQ(lidos[i], esperados[i]) << fontes[i];
  fs::remove_all(pasta);
}

// ---------------------------------------------------------------------------
// Modules

TEST(CompilerModulos, DadosExemplo) {
  ArquivoKovra a;
  Entidade u;
  u.Nome = "usuarios";
  u.Campos = {campo("id", "uuid", {"chave-primaria"}),
              campo("email", "texto", {"obrigatorio", "unico"})};
  u.Relacionamentos = {{"empresa_id", "empresas", "id", {}}};
  u.Instrucoes = {"Exclusão lógica"};
  a.Entidades.push_back(std::move(u));
  ResultadoValidacao val;
  EXPECT_EQ(NovoCompilador(a, val, nullptr).gerarDados(),
            "# Banco de Dados\n"
            "\n"
            "> \xE2\x9A\xA0\xEF\xB8\x8F **Não invente tabelas ou campos não declarados aqui.**\n"
            "\n"
            "## Tabela: usuarios\n"
            "\n"
            "| Campo | Tipo | Modificadores |\n"
            "|-------|------|---------------|\n"
            "| id | uuid | chave-primaria |\n"
            "| email | texto | obrigatorio, unico |\n"
            "\n"
            "**Relacionamentos explícitos:**\n"
            "\n"
            "- `empresa_id` \xE2\x86\x92 `empresas.id`\n"
            "\n"
            "- Exclusão lógica\n"
            "\n");
}

TEST(CompilerModulos, ModsStr) {
  struct Case {
    ListaTextos mods;
    std::string padrao, esperado;
  };
  const Case casos[] = {
      {{"obrigatorio", "unico"}, "", "obrigatorio, unico"},
      {{}, "ativo", "padrão: ativo"},
      {{"obrigatorio"}, "0", "obrigatorio, padrão: 0"},
      {{}, "", "—"},
  };
  for (const Case& c : casos) EXPECT_EQ(modsStr(c.mods, c.padrao), c.esperado);
}

TEST(CompilerModulos, BlocosMinimos) {
  ResultadoValidacao val;
  {  // Stack holding only the agent, empty conventions, no skills.
    ArquivoKovra a;
    a.Projeto = std::make_unique<Projeto>();
    a.Projeto->Stack = std::make_unique<Stack>();
    a.Projeto->Stack->Agente = "cursor";
    a.Projeto->Convencoes = std::make_unique<Convencoes>();
    Compilador c = NovoCompilador(a, val, nullptr);
    c.skills = {};
    EXPECT_EQ(c.gerarProjeto(),
              "# Sistema — Projeto\n\n"
              "## Stack Tecnológico\n\n| Camada | Tecnologia |\n|--------|------------|\n\n"
              "## Convenções\n\n\n");
  }
  {  // Configuration without tables; empty security block.
    ArquivoKovra a;
    a.ConfigDB = std::make_unique<ConfigDB>();
    a.ConfigDB->Migracao = "goose";
    a.Seguranca = std::make_unique<Seguranca>();
    Compilador c = NovoCompilador(a, val, nullptr);
    EXPECT_EQ(c.gerarDados(),
              "# Banco de Dados\n\n"
              "> ⚠️ **Não invente tabelas ou campos não declarados aqui.**\n\n"
              "## Configuração\n\n**Ferramenta de migração:** goose\n\n");
    EXPECT_EQ(c.gerarSeguranca(), "# Segurança\n\n");
  }
  {  // Rules with nothing in them still carry the warning.
    ArquivoKovra a;
    a.Regras.resize(1);
    a.Regras[0].Nome = "R";
    EXPECT_EQ(NovoCompilador(a, val, nullptr).gerarRegras(),
              "# Regras de Negócio\n\n"
              "> ⚠️ **As regras de negócio são o coração da especificação.**  \n"
              "> A IA não deve inventar, alterar nem ignorar nenhuma regra listada aqui.\n\n"
              "## Regra: R\n\n");
  }
  {  // No block at all: every module is empty.
    ArquivoKovra a;
    Compilador c = NovoCompilador(a, val, nullptr);
    for (auto gerar : {&Compilador::gerarProjeto, &Compilador::gerarDados,
                       &Compilador::gerarRegras, &Compilador::gerarEndpoints,
                       &Compilador::gerarTelas, &Compilador::gerarServicos,
                       &Compilador::gerarSeguranca})
      EXPECT_EQ((c.*gerar)(), "");
  }
}

// ---------------------------------------------------------------------------
// Writing

struct CompilerEscrita : ::testing::Test {
  std::string raiz = DirTemp();
  ~CompilerEscrita() override { fs::remove_all(raiz); }
};

TEST_F(CompilerEscrita, BomModosSubdiretorioESobrescrita) {
  const std::string pasta = raiz + "/a/b/saida";
  fs::create_directories(raiz + "/a");
  EscreverArquivo(raiz + "/a/outro.txt", "fica");
  const std::vector<ArquivoGerado> arquivos = {{"p-projeto.md", "# P\n"},
                                               {".cursor/rules", "regras"}};
  // The modes are 0644 and 0755 less the umask, as for any file a user makes.
  mode_t antes = umask(027);
  std::string erro = Gravar(pasta, arquivos);
  umask(antes);
  ASSERT_EQ(erro, "");
  EXPECT_EQ(LerArquivo(pasta + "/p-projeto.md"), "\xEF\xBB\xBF# P\n");
  EXPECT_EQ(LerArquivo(pasta + "/.cursor/rules"), "\xEF\xBB\xBFregras");
  struct Modo {
    std::string caminho;
    mode_t modo;
  };
  for (const Modo& m : {Modo{pasta + "/p-projeto.md", 0640}, Modo{pasta + "/.cursor/rules", 0640},
                        Modo{pasta, 0750}, Modo{raiz + "/a/b", 0750},
                        Modo{pasta + "/.cursor", 0750}}) {
    struct stat st;
    ASSERT_EQ(stat(m.caminho.c_str(), &st), 0) << m.caminho;
    EXPECT_EQ(st.st_mode & 07777, m.modo) << m.caminho;
  }

  // A second run replaces the files (also a longer old one), keeping the
  // permissions a person gave them, and leaves everything else alone.
  EscreverArquivo(pasta + "/p-projeto.md", "conteúdo antigo bem mais longo");
  chmod((pasta + "/p-projeto.md").c_str(), 0600);
  EscreverArquivo(pasta + "/meu.txt", "meu");
  antes = umask(022);
  ASSERT_EQ(Gravar(pasta + "/", {{"p-projeto.md", "novo"}}), "");
  umask(antes);
  EXPECT_EQ(LerArquivo(pasta + "/p-projeto.md"), "\xEF\xBB\xBFnovo");
  EXPECT_EQ(LerArquivo(pasta + "/meu.txt"), "meu");
  EXPECT_EQ(LerArquivo(raiz + "/a/outro.txt"), "fica");
  struct stat st;
  ASSERT_EQ(stat((pasta + "/p-projeto.md").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Links planted in the output directory are replaced or refused, never
// followed: nothing outside the directory is written, and a failed write
// leaves the previous file whole with no temporary file behind.
TEST_F(CompilerEscrita, LinksAreNeverFollowedAndFailuresKeepTheOldFile) {
  const std::string pasta = raiz + "/saida";
  const std::string fora = raiz + "/fora";
  fs::create_directories(pasta);
  fs::create_directories(fora);
  EscreverArquivo(fora + "/privado.txt", "segredo");
  chmod((fora + "/privado.txt").c_str(), 0600);

  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    std::vector<ArquivoGerado> arquivos;
    bool ok;
  } casos[] = {
      {"link to a file at a module's name",
       [&] { fs::create_symlink(fora + "/privado.txt", pasta + "/CLAUDE.md"); },
       {{"CLAUDE.md", "novo"}}, true},
      {"dangling link at a module's name",
       [&] { fs::create_symlink(fora + "/novo.txt", pasta + "/p-dados.md"); },
       {{"p-dados.md", "novo"}}, true},
      {"link in the place of a subdirectory",
       [&] { fs::create_directory_symlink(fora, pasta + "/.github"); },
       {{".github/copilot-instructions.md", "novo"}}, false},
  };
  for (Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    c.preparar();
    EXPECT_EQ(Gravar(pasta, c.arquivos).empty(), c.ok);
    const std::string alvo = pasta + "/" + c.arquivos[0].Nome;
    if (c.ok) {
      EXPECT_FALSE(fs::is_symlink(alvo));
      EXPECT_EQ(LerArquivo(alvo), "\xEF\xBB\xBFnovo");
    }
  }
  EXPECT_EQ(LerArquivo(fora + "/privado.txt"), "segredo");
  struct stat st;
  ASSERT_EQ(stat((fora + "/privado.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(fs::exists(fora + "/novo.txt"));
  EXPECT_FALSE(fs::exists(fora + "/copilot-instructions.md"));

  // A file-size limit stands for a full disk: the write fails part way.
  ASSERT_EQ(Gravar(pasta, {{"p-projeto.md", "versão boa"}}), "");
  struct rlimit antes;
  getrlimit(RLIMIT_FSIZE, &antes);
  sighandler_t sinal = signal(SIGXFSZ, SIG_IGN);
  struct rlimit pequeno = antes;
  pequeno.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &pequeno);
  std::string erro = Gravar(pasta, {{"p-projeto.md", std::string(100000, 'x')}});
  setrlimit(RLIMIT_FSIZE, &antes);
  signal(SIGXFSZ, sinal);
  EXPECT_TRUE(erro.starts_with("erro ao gravar p-projeto.md: ")) << erro;
  EXPECT_EQ(LerArquivo(pasta + "/p-projeto.md"), "\xEF\xBB\xBFversão boa");
  for (const auto& e : fs::directory_iterator(pasta))
    EXPECT_EQ(e.path().filename().string().find("tmp"), std::string::npos) << e.path();
}

TEST_F(CompilerEscrita, FalhasParamNoPrimeiroErro) {
  EscreverArquivo(raiz + "/arquivo", "x");
  const std::vector<ArquivoGerado> arquivos = {
      {"p-projeto.md", "a"}, {".cursor/rules", "b"}, {"p-dados.md", "c"}};

  // The output directory is a regular file, or lies under one: the file
  // system's own error, nothing written.
  for (const std::string& pasta : {raiz + "/arquivo", raiz + "/arquivo/sub/saida"}) {
    std::string erro = Gravar(pasta, arquivos);
    EXPECT_NE(erro, "") << pasta;
    EXPECT_EQ(erro.find("erro ao"), std::string::npos) << erro;
    EXPECT_NE(erro.find(raiz + "/arquivo"), std::string::npos) << erro;
  }
  EXPECT_EQ(LerArquivo(raiz + "/arquivo"), "x");

  // A directory where the entry file should go.
  std::string pasta = raiz + "/s1";
  fs::create_directories(pasta + "/.cursor/rules");
  std::string erro = Gravar(pasta, arquivos);
  EXPECT_TRUE(erro.starts_with("erro ao gravar .cursor/rules: ")) << erro;
  EXPECT_NE(erro.find("Is a directory"), std::string::npos) << erro;
  EXPECT_TRUE(fs::exists(pasta + "/p-projeto.md"));
  EXPECT_FALSE(fs::exists(pasta + "/p-dados.md"));

  // A regular file where the entry file's directory should go.
  pasta = raiz + "/s2";
  fs::create_directories(pasta);
  EscreverArquivo(pasta + "/.cursor", "");
  erro = Gravar(pasta, arquivos);
  EXPECT_TRUE(erro.starts_with("erro ao criar diretório " + pasta + "/.cursor: ")) << erro;
  EXPECT_TRUE(fs::exists(pasta + "/p-projeto.md"));
  EXPECT_FALSE(fs::exists(pasta + "/p-dados.md"));
}

// ---------------------------------------------------------------------------
// Audit report

RelatorioSemantico relatorioCheio() {
  RelatorioSemantico r;
  r.Gaps = {"g1", "g2"};
  r.Contradicoes = {"c1"};
  r.RefsMortas = {"r1"};
  r.EntidadesOrfas = {"o1"};
  r.CoberturaBuracos = {"b1"};
  r.Sugestoes = {"s1"};
  return r;
}

TEST(CompilerRelatorio, Markdown) {
  const std::string cabeca =
      "## Relatório do Auditor Semântico\n\n"
      "> Gerado automaticamente pelo zararudad. Resolva os problemas antes de gerar código.\n\n";
  RelatorioSemantico doisGapsUmaRef;
  doisGapsUmaRef.Gaps = {"Falta X", "Falta | Y"};
  doisGapsUmaRef.RefsMortas = {"R9"};
  EXPECT_EQ(RelatorioParaMD(&doisGapsUmaRef),
            cabeca + "### Gaps de Especificação\n\n❌ Falta X\n❌ Falta | Y\n\n"
                     "### Referências Mortas\n\n❌ R9\n\n");

  RelatorioSemantico cheio = relatorioCheio();
  const std::string esperado =
      cabeca +
      "### Gaps de Especificação\n\n❌ g1\n❌ g2\n\n"
      "### Contradições\n\n❌ c1\n\n"
      "### Referências Mortas\n\n❌ r1\n\n"
      "### Entidades Órfãs\n\n\xE2\x9A\xA0\xEF\xB8\x8F o1\n\n"
      "### Buracos de Cobertura de Erros\n\n\xE2\x9A\xA0\xEF\xB8\x8F b1\n\n"
      "### Sugestões\n\n💡 s1\n\n";
  EXPECT_EQ(RelatorioParaMD(&cheio), esperado);
  {
    Idioma pt(messagesPT);
    EXPECT_EQ(RelatorioParaMD(&cheio), esperado);
  }

  RelatorioSemantico vazio;
  RelatorioSemantico comErro = cheio;
  comErro.Erro = "timeout";
  EXPECT_EQ(RelatorioParaMD(nullptr), "");
  EXPECT_EQ(RelatorioParaMD(&vazio), "");
  EXPECT_EQ(RelatorioParaMD(&comErro), "");
}

TEST(CompilerRelatorio, Console) {
  RelatorioSemantico cheio = relatorioCheio();
  EXPECT_EQ(CapturarStdout([&] { Escrever(RelatorioSemanticoParaConsole(cheio)); }),
            "\n  📋 SEMANTIC AUDIT REPORT\n"
            "\n  Specification Gaps:\n    • g1\n    • g2\n"
            "\n  Contradictions:\n    • c1\n"
            "\n  Dead References:\n    • r1\n"
            "\n  Orphan Entities:\n    • o1\n"
            "\n  Error Coverage Gaps:\n    • b1\n"
            "\n  Suggestions:\n    • s1\n");

  RelatorioSemantico comErro = cheio;
  comErro.Erro = "sem rede";
  RelatorioSemantico vazio;
  RelatorioSemantico soSugestoes;
  soSugestoes.Sugestoes = {"s"};
  EXPECT_EQ(CapturarStdout([&] { Escrever(RelatorioSemanticoParaConsole(comErro)); }),
            "  ⚠️ Semantic audit: sem rede\n");
  EXPECT_EQ(CapturarStdout([&] { Escrever(RelatorioSemanticoParaConsole(vazio)); }),
            "  ✅ Semantic audit: no issues found.\n");
  {
    Idioma pt(messagesPT);
    EXPECT_EQ(CapturarStdout([&] { Escrever(RelatorioSemanticoParaConsole(soSugestoes)); }),
              "\n  📋 RELATÓRIO DO AUDITOR SEMÂNTICO\n\n  Sugestões:\n    • s\n");
    EXPECT_EQ(CapturarStdout([&] { Escrever(RelatorioSemanticoParaConsole(comErro)); }),
              "  ⚠️ Auditor semântico: sem rede\n");
  }
  EXPECT_EQ(CategoriaParaConsole("T", {}, cverde), "");
}

TEST(CompilerRelatorio, ConsoleEmTerminalColoreMarcadores) {
  RelatorioSemantico r;
  r.Gaps = {"g"};
  r.EntidadesOrfas = {"o"};
  r.Sugestoes = {"s"};
  std::string saida = NoTerminal([&] { Escrever(RelatorioSemanticoParaConsole(r)); });
  EXPECT_EQ(saida,
            "\n\x1b[1m  📋 SEMANTIC AUDIT REPORT\x1b[0m\n"
            "\n  \x1b[1mSpecification Gaps:\x1b[0m\n    \x1b[31m•\x1b[0m g\n"
            "\n  \x1b[1mOrphan Entities:\x1b[0m\n    \x1b[33m•\x1b[0m o\n"
            "\n  \x1b[1mSuggestions:\x1b[0m\n    \x1b[34m•\x1b[0m s\n");
  RelatorioSemantico comErro;
  comErro.Erro = "e";
  EXPECT_EQ(NoTerminal([&] { Escrever(RelatorioSemanticoParaConsole(comErro)); }),
            "  \x1b[33m⚠️\x1b[0m Semantic audit: e\n");
  RelatorioSemantico vazio;
  EXPECT_EQ(NoTerminal([&] { Escrever(RelatorioSemanticoParaConsole(vazio)); }),
            "  \x1b[32m✅ Semantic audit: no issues found.\x1b[0m\n");
}

}  // namespace

// Skills, per-module rules and the entry text shared through AGENTS.md.

TEST(CompilerAgentes, NomeDeSkillValido) {
  const struct {
    std::string modulo;
    const char* nome;  // null: only the rules
  } casos[] = {
      {"clinica-bem-estar-dados.md", "clinica-bem-estar-dados"},
      {"área_x--y-telas.md", "rea-x-y-telas"},  // an accent left by the file name is dropped
      {"-dados.md", "projeto-dados"},
      {"Loja 2.0-mudancas.md", "loja-2-0-mudancas"},
      {std::string(100, 'a') + "-seguranca.md", nullptr},
  };
  for (const auto& c : casos) {
    const std::string nome = NomeSkill(c.modulo);
    if (c.nome) {
      EXPECT_EQ(nome, c.nome) << c.modulo;
    }
    EXPECT_LE(nome.size(), 64u) << c.modulo;
    const std::string bloco = c.modulo.substr(c.modulo.rfind('-'), c.modulo.size() - 3 - c.modulo.rfind('-'));
    EXPECT_TRUE(nome.ends_with(bloco)) << nome;
    EXPECT_FALSE(nome.starts_with("-") || nome.ends_with("-") ||
                 nome.find("--") != std::string::npos) << nome;
    for (char ch : nome)
      EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-') << nome;
  }
}

TEST(CompilerAgentes, ApplyToDaStack) {
  const struct {
    const char* backend;
    const char* frontend;
    const char* modulo;
    const char* aplicar;
  } casos[] = {
      {"Django 5", "", "x-dados.md", "**/models.py,**/migrations/**"},
      {"Ruby on Rails", "", "x-endpoints.md", "config/routes.rb,app/controllers/**"},
      {"Node.js com NestJS", "React", "x-telas.md", "**/*.tsx,**/*.jsx"},
      {"Node.js com NestJS", "React", "x-endpoints.md", "**/*.controller.ts"},
      {"Go", "Next.js", "x-endpoints.md", "app/api/**,pages/api/**"},
      {"Go", "Preact", "x-telas.md", ""},  // a word, not part of one
      {"Django", "", "x-regras.md", ""},    // rules live anywhere
  };
  for (const auto& c : casos) {
    Stack s;
    s.Backend = c.backend;
    s.Frontend = c.frontend;
    EXPECT_EQ(AplicarEmCopilot(c.modulo, &s), c.aplicar) << c.backend << " " << c.modulo;
  }
  EXPECT_EQ(AplicarEmCopilot("x-dados.md", nullptr), "");
}

TEST(CompilerAgentes, ArquivoAlemDoLimiteDoAgente) {
  Idioma en(messagesEN);
  const ArquivoAgente agents{"AGENTS.md", "agents-md", FormaAgente::Markdown};
  const ArquivoAgente devin{".devin/rules/x-dados.md", "devin", FormaAgente::ModuloGatilho};
  const ArquivoAgente gemini{"GEMINI.md", "gemini", FormaAgente::Markdown};
  EXPECT_EQ(AvisoDeTamanho(agents, std::string(32 * 1024, 'a')), "");
  EXPECT_EQ(AvisoDeTamanho(agents, std::string(32 * 1024 + 1, 'a')),
            "⚠️  AGENTS.md: 32769 bytes, over what Codex reads (32768): load the modules on "
            "demand with --agents skills, or serve them through the MCP server (--mcp)");
  // Devin counts characters, not bytes.
  std::string acentos;
  for (int i = 0; i < 12000; ++i) acentos += "é";
  EXPECT_EQ(AvisoDeTamanho(devin, acentos), "");
  EXPECT_TRUE(AvisoDeTamanho(devin, acentos + "x").starts_with(
      "⚠️  .devin/rules/x-dados.md: 12001 characters, over what Devin reads (12000)"));
  EXPECT_EQ(AvisoDeTamanho(gemini, std::string(1 << 20, 'a')), "");  // no documented limit
}

TEST(CompilerAgentes, UmTextoEApontadores) {
  const FonteAgentes so{kCorpo, "P", {"p-dados.md"}};
  FonteAgentes com = so;
  com.Apontar = true;
  const ArquivoAgente claude{"CLAUDE.md", "claude", FormaAgente::Markdown};
  const ArquivoAgente gemini{"GEMINI.md", "gemini", FormaAgente::Markdown};
  const ArquivoAgente agents{"AGENTS.md", "agents-md", FormaAgente::Markdown};
  auto render = [](const ArquivoAgente& a, const FonteAgentes& f, const std::string& existente) {
    std::string out;
    EXPECT_EQ(RenderizarArquivoAgente(a, f, &existente, &out), DestinoAgente::Gravar);
    return out;
  };
  // Without agents-md every file keeps the full text.
  EXPECT_EQ(render(claude, so, "# Meu\n"), "# Meu\n\n" + kBloco);
  EXPECT_EQ(render(agents, com, "# Meu\n"), "# Meu\n\n" + kBloco);
  // With it, CLAUDE.md imports AGENTS.md, and the person's text stays.
  const std::string c = render(claude, com, "# Meu\n" + kVelho + "\nfim\n");
  EXPECT_TRUE(c.starts_with("# Meu\n<!-- zararudad:begin -->\n" + kAviso + "\n\n@AGENTS.md\n"))
      << c;
  EXPECT_TRUE(c.ends_with("<!-- zararudad:end -->\nfim\n")) << c;
  const std::string g = render(gemini, com, "");
  EXPECT_NE(g.find("estão em `AGENTS.md`"), std::string::npos) << g;
  EXPECT_NE(g.find("- `p-dados.md`\n"), std::string::npos) << g;
  EXPECT_EQ(g.find("corpo"), std::string::npos) << g;
}
