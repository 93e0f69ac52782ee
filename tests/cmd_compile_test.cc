/*
 * Tests the zararudad command line by running the built binary on sources written into fresh
 * temporary directories, then checking its exit code, its standard output and the files it leaves
 * behind. Agenda() fills the agent slot of the kAgenda template, ComFonte puts a source into a new
 * directory, and Arvore snapshots a tree. Those snapshots let a test compare against golden
 * copies, prove that a rerun changes no byte, or prove that a failed run wrote nothing. The
 * robustness tests pass shell scripts to rodarRobustez, which sets up pipes, size limits,
 * permissions and links around the binary. Default folders, entry files, --agents, --mcp and
 * compile --check each have their own tests.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cmd_compile.h"
#include "test_util.h"

namespace {

// True when stat succeeds on the path. stat follows symbolic links, so a dangling link counts as
// absent; the link checks further down use lstat for that reason.
bool Existe(const std::string& caminho) {
  struct stat st;
  return stat(caminho.c_str(), &st) == 0;
}

// Substring test used for every check on output. It passes on any occurrence, so the expected
// fragments carry surrounding newlines or spaces to pin where they sit.
bool Contem(const std::string& s, const std::string& parte) {
  return s.find(parte) != std::string::npos;
}

// The last line of `s`, without its line break.
std::string UltimaLinha(const std::string& s) {
  // A single trailing newline is dropped first, so "a\nb\n" gives "b" rather than an empty last
  // line.
  std::string t = s.ends_with("\n") ? s.substr(0, s.size() - 1) : s;
  // With no newline left, the whole text is one line and is returned as it is.
  size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

// Two tables, one rule, three endpoints, one screen, no service and no
// security block: six files with the default agent. Nothing to review.
const char* kAgenda = R"(1. Projeto
   nome: Agenda
   descricao: Agenda de consultas

1.1. Stack
   frontend: React
   backend: Go
   banco: PostgreSQL
%AGENTE%
2. Banco de Dados

2.1. Tabela Pacientes
   id: uuid, chave-primaria
   nome: texto, obrigatorio

2.2. Tabela Consultas
   id: uuid, chave-primaria
   paciente_id: uuid, obrigatorio

2.2.1. Relacionamentos
   paciente_id -> Pacientes.id

3. Regras de Negócio

3.1. Regra SemConflito
   contexto: agendamento
   condicao: já existe consulta no mesmo horário
   acao: recusar o agendamento

4. Endpoints

4.1. Endpoint Agendar
   rota: POST /consultas
   regras: SemConflito

4.1.1. Dados de Entrada
   paciente_id: uuid, obrigatorio

4.1.2. Respostas
   201: Consulta criada
   400: Dados inválidos

4.2. Endpoint Buscar
   rota: GET /consultas/{id}

4.2.1. Respostas
   404: Consulta não encontrada

4.3. Endpoint Listar
   rota: GET /consultas

5. Telas

5.1. Tela Calendario
   rota: /calendario
   layout: calendário semanal
)";

// Builds the shared sample source, with the stack's agent line inserted where %AGENTE% stands. The
// default empty line leaves the default agent in force.
std::string Agenda(const std::string& linhaAgente = "") {
  std::string s = kAgenda;
  // 8 is the length of "%AGENTE%", so exactly the placeholder is replaced. The template holds it
  // once, so find never returns npos here.
  s.replace(s.find("%AGENTE%"), 8, linhaAgente);
  return s;
}

// A fresh directory holding `fonte` at `relativo`; returns the directory.
std::string ComFonte(const std::string& relativo, const std::string& fonte) {
  // Each call makes a new directory, so cases in a loop never see one another's output.
  std::string dir = DirTemp();
  size_t barra = relativo.rfind('/');
  // mkdir creates a single level and its result is ignored. This covers sources one folder deep,
  // such as specs/agenda.kovra, and does no harm when the folder already exists.
  if (barra != std::string::npos) mkdir((dir + "/" + relativo.substr(0, barra)).c_str(), 0755);
  EscreverArquivo(dir + "/" + relativo, fonte);
  return dir;
}

namespace fs = std::filesystem;

// Every file under `raiz` by its path relative to it, with its content.
std::map<std::string, std::string> Arvore(const std::string& raiz) {
  std::map<std::string, std::string> arquivos;
  // The walk does not descend into linked directories. is_regular_file follows links, though, so a
  // link to a file shows up under its own name with the target's content.
  for (const auto& e : fs::recursive_directory_iterator(raiz)) {
    if (e.is_regular_file())
      arquivos[fs::relative(e.path(), raiz).string()] = LerArquivo(e.path().string());
  }
  return arquivos;
}

// Keys in map order, which is sorted. Tests that compare against Chaves(...) therefore sort their
// expected list first.
std::vector<std::string> Chaves(const std::map<std::string, std::string>& m) {
  std::vector<std::string> v;
  for (const auto& [k, _] : m) v.push_back(k);
  return v;
}

// Compares the tree under `raiz` with the flat directory tests/golden/<dir>,
// where "/" in a path is "__". ZR_ATUALIZAR_GOLDEN=1 rewrites the golden
// directory instead.
void ConferirArvoreGolden(const std::string& raiz, const std::string& dir) {
  // The golden files sit in a single flat directory, so each relative path has to be turned into
  // one file name before comparing.
  const std::string golden = CaminhoFonte("tests/golden/" + dir);
  std::map<std::string, std::string> obtido;
  for (auto& [nome, conteudo] : Arvore(raiz)) {
    std::string plano = nome;
    // Each "/" becomes "__", so ".github/instructions/a.md" becomes ".github__instructions__a.md".
    // The loop runs until no slash is left.
    for (size_t i; (i = plano.find('/')) != std::string::npos;) plano.replace(i, 1, "__");
    obtido[plano] = conteudo;
  }
  // Update mode replaces the golden set with this run's output and skips the comparison, so it
  // must only be run on output that has been reviewed.
  const char* atualizar = std::getenv("ZR_ATUALIZAR_GOLDEN");
  if (atualizar && std::string(atualizar) == "1") {
    // The directory is removed before it is rewritten, so golden files that the compiler no longer
    // produces disappear.
    fs::remove_all(golden);
    fs::create_directories(golden);
    for (const auto& [nome, conteudo] : obtido) EscreverArquivo(golden + "/" + nome, conteudo);
    return;
  }
  const std::map<std::string, std::string> esperado = Arvore(golden);
  // Comparing the name lists first makes an added or missing file fail as one readable diff.
  // ASSERT inside a void helper returns from the helper only, and the test goes on.
  ASSERT_EQ(Chaves(obtido), Chaves(esperado));
  for (const auto& [nome, conteudo] : esperado)
    EXPECT_EQ(obtido[nome], conteudo) << "differs from " << golden << "/" << nome;
}

}  // namespace

// Pins pastaSaidaPadrao: only the last extension of the final component is dropped, whatever its
// case or name. "." parts and doubled slashes are removed while ".." is kept, a name that is only
// ".kovra" leaves its folder, and a lone ".kovra" gives ".".
TEST(CmdCompilePastaPadrao, DirectoryPartJoinedWithNameLessExtension) {
  struct Case {
    const char* fonte;
    const char* pasta;
  } cases[] = {
      {"agenda.kovra", "agenda"},
      {"specs/agenda.kovra", "specs/agenda"},
      {"Agenda.kovra", "Agenda"},
      {"x/Agenda.kovra", "x/Agenda"},
      {"agenda.tar.kovra", "agenda.tar"},
      {"agenda.KOVRA", "agenda"},
      {"agenda.txt", "agenda"},
      {"agenda", "agenda"},  // no extension: the source path itself
      {"./agenda.kovra", "agenda"},
      {"a/./b//c.kovra", "a/b/c"},
      {"../specs/agenda.kovra", "../specs/agenda"},  // ".." kept as written
      {"a/../b.kovra", "a/../b"},
      {"/srv/specs/agenda.kovra", "/srv/specs/agenda"},
      {"/agenda.kovra", "/agenda"},
      {"dir.kovra/notes", "dir.kovra/notes"},
      {"x\\agenda.kovra", "x\\agenda"},  // a backslash is part of the name here
      {"specs/.kovra", "specs"},
      {".kovra", "."},
  };
  // The source path goes with each failure, so the failing row can be told apart.
  for (const auto& c : cases) EXPECT_EQ(pastaSaidaPadrao(c.fonte), c.pasta) << c.fonte;
}

// A clean compile with the default agent: summary counts, the entry-file line, no review list, the
// agent table last, plain text, nothing on standard error, and a byte-order mark at the start of
// every generated file.
TEST(CmdCompile, CleanFileSummaryFilesAndAgentTable) {
  std::string dir = ComFonte("agenda.kovra", Agenda());
  Execucao e = RodarBinario({"compile", "agenda.kovra"}, {.cwd = dir});
  // ASSERT, not EXPECT: the checks below read files that exist only after a successful run.
  ASSERT_EQ(e.codigo, 0) << e.saida;
  EXPECT_TRUE(Contem(
      e.saida,
      "\n✅ agenda.kovra compiled successfully → agenda/\n\n"
      "  📋 6 file(s) generated  │  2 table(s)  │  1 rule(s)  │  3 endpoint(s)  │"
      "  1 screen(s)  │  0 service(s)\n"
      "\n  📄 Entry file generated: CLAUDE.md  (agent: claude-code (default))\n"
      "\n   If you use a different agent, rename the entry file:\n"))
      << e.saida;
  // Only the OK note: no review list.
  EXPECT_FALSE(Contem(e.saida, "Inferences and warnings")) << e.saida;
  // The agent table is the last thing printed and is followed by one empty line.
  EXPECT_TRUE(e.saida.ends_with("│ copilot         │ .github/copilot-instructions.md      │\n"
                                "   └─────────────────┴──────────────────────────────────────┘\n"
                                "\n"))
      << e.saida;
  // '\x1b' opens terminal escape sequences, so its absence shows that no colour codes reach the
  // captured output.
  EXPECT_EQ(e.saida.find('\x1b'), std::string::npos);
  EXPECT_EQ(e.erro, "");

  // Five modules named after the project plus the entry file: the six files the summary reports.
  for (const char* nome : {"agenda-projeto.md", "agenda-dados.md", "agenda-regras.md",
                           "agenda-endpoints.md", "agenda-telas.md", "CLAUDE.md"}) {
    std::string conteudo = LerArquivo(dir + "/agenda/" + nome);
    EXPECT_TRUE(conteudo.starts_with("\xEF\xBB\xBF")) << nome;
  }
  // The sample has no service block, so no services module is written.
  EXPECT_FALSE(Existe(dir + "/agenda/agenda-servicos.md"));
}

// The -o or --output value is used as the folder, and it is echoed verbatim in the success line.
// That is why "dist/" appears as "dist//". An empty value falls back to the folder derived from
// the source.
TEST(CmdCompile, OutputDirectoryFromOptionOrSourcePath) {
  struct Case {
    const char* fonte;
    std::vector<std::string> opcoes;
    const char* pasta;    // where CLAUDE.md must appear
    const char* sucesso;  // the directory as the success line shows it
  } cases[] = {
      {"agenda.kovra", {"-o", "out"}, "out", "→ out/\n"},
      {"agenda.kovra", {"--output", "a/b/c"}, "a/b/c", "→ a/b/c/\n"},
      {"agenda.kovra", {"-o", "dist/"}, "dist", "→ dist//\n"},
      {"agenda.kovra", {"-o", ""}, "agenda", "→ agenda/\n"},  // empty: not given
      {"specs/Agenda.kovra", {}, "specs/Agenda", "Agenda.kovra compiled successfully → specs/Agenda/\n"},
      {"agenda.tar.kovra", {}, "agenda.tar", "→ agenda.tar/\n"},
  };
  // Each case compiles its own fresh copy of the sample, so a folder left by one case cannot
  // satisfy the next.
  for (const auto& c : cases) {
    std::string dir = ComFonte(c.fonte, Agenda());
    std::vector<std::string> args = {"compile", c.fonte};
    args.insert(args.end(), c.opcoes.begin(), c.opcoes.end());
    Execucao e = RodarBinario(args, {.cwd = dir});
    EXPECT_EQ(e.codigo, 0) << c.fonte << "\n" << e.saida;
    EXPECT_TRUE(Existe(dir + "/" + c.pasta + "/CLAUDE.md")) << c.pasta;
    EXPECT_TRUE(Contem(e.saida, c.sucesso)) << e.saida;
  }
}

TEST(CmdCompile, WarningsAndProblemLinesDoNotStopIt) {
  std::string fonte = Agenda();
  // Appends a service with no periodicidade that names an undeclared rule, plus a line the lexer
  // cannot read. Both kinds of problem are meant to warn without stopping the compile.
  fonte += "\n7. Serviços\n\n7.1. Serviço Lembretes\n   regras: Inexistente\nlinha solta\n";
  std::string dir = ComFonte("agenda.kovra", fonte);
  Execucao e = RodarBinario({"compile", "agenda.kovra"}, {.cwd = dir});
  // Exit code 0 even with warnings. The services module written below confirms that output was
  // still produced.
  ASSERT_EQ(e.codigo, 0) << e.saida;
  // The lexical problem comes first, as a warning line.
  EXPECT_TRUE(e.saida.starts_with("  ⚠️ agenda.kovra:62: linha não reconhecida: linha solta\n"))
      << e.saida;
  // The appended block counts, so the summary goes from 0 to 1 service.
  EXPECT_TRUE(Contem(e.saida, "1 service(s)\n"));
  EXPECT_TRUE(Contem(e.saida,
                     "\n  ⚠️  Inferences and warnings (review before generating code):\n"
                     "  ⚠️  WARNING: Service 'Lembretes' missing 'periodicidade'."))
      << e.saida;
  // The same undeclared rule that is an error on an endpoint (next test) is only a warning on a
  // service.
  EXPECT_TRUE(Contem(e.saida, "references undeclared rule 'Inexistente'."));
  EXPECT_TRUE(Existe(dir + "/agenda/agenda-servicos.md"));
}

// An error stops before any writing. The output directory is named with -o "saida" so its absence
// proves that nothing was created.
TEST(CmdCompile, ErrorsAbortBeforeAnythingIsWritten) {
  struct Case {
    const char* nome;
    std::string fonte;
    const char* esperado;
  } cases[] = {
      {"dead rule", Agenda() + "\n4. Endpoints\n4.9. Endpoint Ruim\n   rota: GET /x\n   regras: Fantasma\n",
       "  ❌ ERROR: Endpoint 'Ruim' references undeclared rule 'Fantasma'. [agenda.kovra:"},
      {"no project", "2. Banco de Dados\n2.1. Tabela T\n",
       "  ❌ ERROR: Block 'Projeto' not found.\n"},
  };
  // Each case gets a fresh directory, so the absence of saida really belongs to that run.
  for (const auto& c : cases) {
    std::string dir = ComFonte("agenda.kovra", c.fonte);
    Execucao e = RodarBinario({"compile", "agenda.kovra", "-o", "saida"}, {.cwd = dir});
    EXPECT_EQ(e.codigo, 1) << c.nome;
    EXPECT_TRUE(e.saida.starts_with("\n❌ Compilation aborted — fix the errors below:\n"))
        << e.saida;
    EXPECT_TRUE(Contem(e.saida, c.esperado)) << e.saida;
    EXPECT_FALSE(Contem(e.saida, "compiled successfully"));
    EXPECT_FALSE(Existe(dir + "/saida")) << c.nome;
  }
  // Warnings and notes are listed with the error.
  std::string dir = ComFonte("t.kovra", "2. Banco de Dados\n2.1. Tabela T\n");
  // Compiled without -o, this source still aborts for lack of a project block, and its warnings
  // are listed next to the error.
  Execucao e = RodarBinario({"compile", "t.kovra"}, {.cwd = dir});
  EXPECT_TRUE(Contem(e.saida, "WARNING: Table 'T' has no fields or instrucoes.")) << e.saida;
}

// Failures while loading the source or preparing the output. Each one exits 1 and must leave the
// existing files as they were.
TEST(CmdCompile, LoadAndWriteFailures) {
  std::string dir = ComFonte("agenda.kovra", Agenda());
  EscreverArquivo(dir + "/arquivo", "x");
  EscreverArquivo(dir + "/semext", Agenda());

  // A missing source gives one exact line and nothing more.
  Execucao e = RodarBinario({"compile", "nada.kovra"}, {.cwd = dir});
  EXPECT_EQ(e.codigo, 1);
  EXPECT_EQ(e.saida, "❌ file not found: nada.kovra\n");

  // The output directory would lie under a regular file.
  e = RodarBinario({"compile", "agenda.kovra", "-o", "arquivo/sub"}, {.cwd = dir});
  EXPECT_EQ(e.codigo, 1);
  EXPECT_TRUE(UltimaLinha(e.saida).starts_with("❌ ")) << e.saida;
  EXPECT_FALSE(Contem(e.saida, "compiled successfully")) << e.saida;
  EXPECT_EQ(LerArquivo(dir + "/arquivo"), "x");

  // No extension and no -o: the default directory is the source itself.
  e = RodarBinario({"compile", "semext"}, {.cwd = dir});
  EXPECT_EQ(e.codigo, 1);
  EXPECT_TRUE(e.saida.starts_with("⚠️ file 'semext' does not have .kovra extension\n"))
      << e.saida;
  EXPECT_TRUE(UltimaLinha(e.saida).starts_with("❌ ")) << e.saida;
  EXPECT_EQ(LerArquivo(dir + "/semext"), Agenda());
}

// The stack's agente line picks the entry file, and the value is case-insensitive. "nenhum" writes
// no entry file, which leaves five files instead of six. --pt-br turns the messages into
// Portuguese. The agent table is printed in every case.
TEST(CmdCompile, AgentLineFollowsTheStack) {
  struct Case {
    const char* linha;
    std::vector<std::string> extra;
    const char* agente;  // empty: no agent line expected
    const char* arquivo;
  } cases[] = {
      {"   agente: cursor\n", {}, "📄 Entry file generated: .cursor/rules  (agent: cursor)", ".cursor/rules"},
      {"   agente: Cursor\n", {}, "📄 Entry file generated: .cursor/rules  (agent: cursor)", ".cursor/rules"},
      {"   agente: aider\n", {}, "📄 Entry file generated: CONVENTIONS.md  (agent: aider)", "CONVENTIONS.md"},
      {"", {"--pt-br"}, "📄 Arquivo de entrada gerado: CLAUDE.md  (agente: claude-code (padrão))", "CLAUDE.md"},
      {"   agente: nenhum\n", {}, "", ""},
  };
  for (const auto& c : cases) {
    // Agenda(c.linha) inserts the agent line inside block 1.1, right after the stack entries.
    std::string dir = ComFonte("agenda.kovra", Agenda(c.linha));
    std::vector<std::string> args = {"compile", "agenda.kovra", "-o", "out"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Execucao e = RodarBinario(args, {.cwd = dir});
    ASSERT_EQ(e.codigo, 0) << e.saida;
    // An empty agente string means the case expects no entry file at all.
    if (*c.agente) {
      EXPECT_TRUE(Contem(e.saida, std::string("\n\n  ") + c.agente + "\n")) << e.saida;
      EXPECT_TRUE(Existe(dir + "/out/" + c.arquivo)) << c.arquivo;
    } else {
      EXPECT_FALSE(Contem(e.saida, "📄")) << e.saida;
      EXPECT_FALSE(Existe(dir + "/out/CLAUDE.md"));
      // With no entry file only the five modules remain, so the count drops from 6 to 5.
      EXPECT_TRUE(Contem(e.saida, "5 file(s) generated"));
    }
    EXPECT_TRUE(Contem(e.saida, "│ claude-code     │ CLAUDE.md")) << "table always printed";
  }
}

// --semantic with no key available: the audit reports that, and the compile still exits 0 and
// writes its files.
TEST(CmdCompile, SemanticAuditFailureDoesNotStopTheCompile) {
  std::string dir = ComFonte("agenda.kovra", Agenda());
  std::string home = DirTemp();
  OpcoesExecucao op;
  op.cwd = dir;
  // HOME points at an empty temporary directory and ANTHROPIC_API_KEY is given no value, so the
  // run has neither a saved key nor one from the environment.
  op.env = {{"HOME", home}, {"ANTHROPIC_API_KEY", std::nullopt}};
  op.entrada = "\n";  // an empty answer at the key prompt
  Execucao e = RodarBinario({"compile", "agenda.kovra", "--semantic"}, op);
  EXPECT_EQ(e.codigo, 0) << e.saida;
  EXPECT_TRUE(Contem(e.saida, "API key not available")) << e.saida;
  EXPECT_TRUE(Contem(e.saida, "compiled successfully")) << e.saida;
  EXPECT_TRUE(Existe(dir + "/agenda/CLAUDE.md"));
}

TEST(CmdCompileExamples, ShippedExamplesCompileCleanly) {
  // Each shipped example that is present must compile with exit 0, no ERROR and an entry file.
  for (const char* nome : {"examples/clinica.kovra", "examples/loja.kovra"}) {
    std::string fonte = CaminhoFonte(nome);
    // A missing example is skipped. clinica.kovra, however, is compiled again below without this
    // guard.
    if (!Existe(fonte)) continue;  // loja.kovra is optional here
    std::string saida = DirTemp() + "/out";
    Execucao e = RodarBinario({"compile", fonte, "-o", saida});
    EXPECT_EQ(e.codigo, 0) << nome << "\n" << e.saida;
    EXPECT_FALSE(Contem(e.saida, "ERROR")) << e.saida;
    EXPECT_TRUE(Existe(saida + "/CLAUDE.md")) << nome;
  }
  // The larger example uses every block and has nothing to review.
  Execucao e = RodarBinario({"compile", CaminhoFonte("examples/clinica.kovra"), "-o",
                             DirTemp() + "/out"});
  EXPECT_TRUE(Contem(e.saida, "8 file(s) generated")) << e.saida;
  EXPECT_FALSE(Contem(e.saida, "Inferences and warnings")) << e.saida;
}

// Every ```kovra block of the language guide is a whole file that must
// compile, so the guide cannot drift from what the compiler accepts.
TEST(CmdCompileLanguageGuide, EveryKovraBlockCompiles) {
  // The guide is read from the source tree, so an edit to it is tested without rebuilding the
  // binary.
  const std::string guia = LerArquivo(CaminhoFonte("docs/language.md"));
  const std::string abre = "```kovra\n", fecha = "\n```\n";
  std::vector<std::string> blocos;
  // The loop header starts each search at i. The body then moves i past the closing fence, so the
  // text between two blocks is never read as a block.
  for (size_t i = guia.find(abre); i != std::string::npos; i = guia.find(abre, i)) {
    size_t ini = i + abre.size();
    // The closing fence starts with a newline. Searching for "\n```\n" leaves backticks inside the
    // code alone.
    size_t fim = guia.find(fecha, ini);
    // An unclosed fence stops the test, so a block is never silently lost.
    ASSERT_NE(fim, std::string::npos) << "unclosed block at byte " << i;
    // The length fim - ini + 1 includes the newline just before the closing fence, so each block
    // ends in a newline like a real file. For example, ini 10 and fim 19 give 10 bytes, the last
    // of them "\n".
    blocos.push_back(guia.substr(ini, fim - ini + 1));
    i = fim + fecha.size();
  }
  // A lower bound on the count, so that a change to the fence format, which would yield zero
  // blocks, fails instead of passing with nothing checked.
  ASSERT_GE(blocos.size(), 8u);
  for (const std::string& bloco : blocos) {
    std::string dir = ComFonte("guia.kovra", bloco);
    Execucao e = RodarBinario({"compile", "guia.kovra", "-o", "out"}, {.cwd = dir});
    EXPECT_EQ(e.codigo, 0) << bloco << "\n" << e.saida;
    // Exit 0 alone would miss lines the lexer skipped, since those only warn. Both checks are
    // needed.
    EXPECT_FALSE(Contem(e.saida, "linha não reconhecida")) << bloco << "\n" << e.saida;
  }
}

// ---------------------------------------------------------------------------
// The program under hostile conditions: run through a shell that sets them
// up. Each case names what it checks after the run.

namespace {

// One robustness case: a bash script run in a fresh directory, its expected exit code, text its
// standard output must contain, and files that must and must not exist afterwards.
struct Robustez {
  const char* nome;
  std::string script;  // bash; $BIN is the program, the current directory is fresh
  int codigo;
  std::vector<std::string> saidaTem;   // parts of standard output
  std::vector<std::string> existem;    // files present afterwards
  std::vector<std::string> ausentes;   // files absent afterwards
};

// A minimal source, a project named Loja with one table. Its modules are therefore named
// loja-*.md.
const char* kPequeno = "1. Projeto\n   nome: Loja\n\n2. Banco de Dados\n\n2.1. Tabela Pedidos\n"
                       "   id: inteiro, chave-primaria\n";

}  // namespace

// Runs one case in a fresh directory holding loja.kovra and grande.kovra.
void rodarRobustez(const Robustez& c) {
  // Every assertion below reports the case name, since all cases share this function.
  SCOPED_TRACE(c.nome);
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/loja.kovra", kPequeno);
  std::string grande = kPequeno;
  // grande.kovra reuses kPequeno's project name, Loja, and adds 200 fields. Its data module is
  // therefore the large loja-dados.md that the size-limit case names.
  for (int i = 0; i < 200; ++i) grande += "   campo" + std::to_string(i) + ": texto, obrigatorio\n";
  EscreverArquivo(dir + "/grande.kovra", grande);
  OpcoesExecucao op;
  op.cwd = dir;
  // NO_COLOR is set so the expected output fragments are matched against plain text.
  op.env["NO_COLOR"] = "1";
  // The binary path is assigned to BIN ahead of the script, so each script calls it as $BIN.
  Execucao ex = RodarComando({"bash", "-c", "BIN=" + std::string(ZR_BIN) + "; " + c.script}, op);
  EXPECT_EQ(ex.codigo, c.codigo) << ex.saida << ex.erro;
  for (const std::string& parte : c.saidaTem) EXPECT_TRUE(Contem(ex.saida, parte)) << ex.saida;
  for (const std::string& f : c.existem) EXPECT_TRUE(Existe(dir + "/" + f)) << f;
  for (const std::string& f : c.ausentes) EXPECT_FALSE(Existe(dir + "/" + f)) << f;
  // Holds for every case, whether it passed or failed: the source is never modified.
  EXPECT_EQ(LerArquivo(dir + "/loja.kovra"), kPequeno);
}

TEST(CmdCompile, SignalsLimitsAndTheSourceItself) {
  // 300 two-byte letters make a project name of 600 bytes. That is longer than a file name may be,
  // so the generated names have to be shortened.
  const std::string nomeLongo = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "\xD0\xB6";  // a Cyrillic letter, 2 bytes
    return s;
  }();
  // PIPESTATUS[0] returns the binary's own exit code rather than head's. /dev/full fails every
  // write. compile must still succeed because its product is its files, while check and info fail
  // because their product is the report. "ulimit -f 1" makes the first large write fail. truncate
  // makes a sparse 4G file without using any disk.
  const Robustez casos[] = {
      {"a closed pipe on standard output: every file still written",
       "$BIN compile loja.kovra -o out | head -c 0; exit ${PIPESTATUS[0]}", 0, {},
       {"out/loja-projeto.md", "out/loja-dados.md", "out/CLAUDE.md"}, {}},
      {"a full standard output: compile's product is its files",
       "$BIN compile loja.kovra -o out > /dev/full", 0, {}, {"out/CLAUDE.md"}, {}},
      {"a full standard output: check's product is its report",
       "$BIN check loja.kovra > /dev/full", 1, {}, {}, {}},
      {"a full standard output: so is info's", "$BIN info loja.kovra > /dev/full", 1, {}, {}, {}},
      {"a file-size limit: the failure is reported, not a silent death",
       "ulimit -f 1; $BIN compile grande.kovra -o out", 1,
       {"\xE2\x9D\x8C erro ao gravar loja-dados.md: "}, {}, {}},
      {"a file-size limit on new: reported, and nothing left to block the next run",
       "ulimit -f 1; $BIN new agenda; rc=$?; ls agenda.kovra 2>/dev/null; exit $rc", 1,
       {"\xE2\x9D\x8C "}, {}, {"agenda.kovra"}},
      {"a source larger than the limit is refused without reading it",
       "truncate -s 4G enorme.kovra; $BIN check enorme.kovra", 1,
       {"\xE2\x9D\x8C error reading file: File too large"}, {}, {}},
      {"the output would replace the source: nothing is written",
       "cp loja.kovra CLAUDE.md; $BIN compile CLAUDE.md -o .", 1,
       {"./CLAUDE.md would replace the source file itself"}, {}, {"claude-projeto.md"}},
      {"the key prompt reading an endless input without line breaks",
       "HOME=$PWD ANTHROPIC_API_KEY= $BIN compile loja.kovra -o out --semantic < /dev/zero", 0,
       {"control character"}, {"out/CLAUDE.md"}, {}},
      {"a project name longer than a file name allows",
       "printf '1. Projeto\\n   nome: " + nomeLongo + "\\n' > longo.kovra; $BIN compile longo.kovra -o out"
       " && for f in out/*; do [ ${#f} -le $((255 + 4)) ] || exit 9; done", 0, {}, {"out/CLAUDE.md"}, {}},
  };
  // The cases run one after another, each in its own directory.
  for (const Robustez& c : casos) rodarRobustez(c);
}

// As root the tests still see what a user meets: `como` runs the program as
// an unprivileged user, who owns the fresh directory.
TEST(CmdCompile, APersonsFilesAndTheirProtectionsAreKept) {
  // When run as root, `como` hands the directory to uid and gid 65534 and runs the command as that
  // user, so a permission check cannot be bypassed by root. For any other user it runs the command
  // directly.
  const std::string como =
      "como() { if [ \"$(id -u)\" = 0 ]; then chown -R 65534:65534 .; "
      "setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"; else \"$@\"; fi; }; ";
  // The \\n become \n in the shell, and printf turns them into newlines. The result is a four-line
  // managed block holding "velho", the text a compile must replace.
  const std::string marcado = "<!-- zararudad:begin -->\\n<!-- GERADO AUTOMATICAMENTE PELO "
                              "ZARARUDAD -->\\nvelho\\n<!-- zararudad:end -->\\n";
  const Robustez casos[] = {
      {"a read-only entry file is refused, and nothing is written",
       como + "mkdir out; echo meu > out/CLAUDE.md; chmod 444 out/CLAUDE.md; "
              "como $BIN compile loja.kovra -o out; rc=$?; [ \"$(cat out/CLAUDE.md)\" = meu ] && "
              "[ \"$(stat -c %a out/CLAUDE.md)\" = 444 ] && exit $rc",
       1, {"erro ao gravar CLAUDE.md: open out/CLAUDE.md: Permission denied"}, {},
       {"out/loja-projeto.md", "out/CLAUDE.md.orig"}},
      {"a private file stays private",
       como + "mkdir out; printf '" + marcado + "' > out/AGENTS.md; chmod 600 out/AGENTS.md; "
              "como $BIN compile loja.kovra -o out --agents agents-md && "
              "[ \"$(stat -c %a out/AGENTS.md)\" = 600 ] && ! grep -q velho out/AGENTS.md",
       0, {}, {"out/loja-projeto.md"}, {}},
      {"as root, another user's file keeps its owner",
       "[ \"$(id -u)\" = 0 ] || exit 0; mkdir out; echo meu > out/AGENTS.md; "
       "chown 65534:65534 out/AGENTS.md; $BIN compile loja.kovra -o out --agents agents-md && "
       "[ \"$(stat -c %u:%g out/AGENTS.md)\" = 65534:65534 ]",
       0, {}, {}, {}},
      {"a hand-written entry file is kept as .orig, then .orig.1",
       "mkdir out; echo meu > out/CLAUDE.md; $BIN compile loja.kovra -o out && "
       "$BIN compile loja.kovra -o out && echo outro > out/CLAUDE.md && "
       "$BIN compile loja.kovra -o out && [ \"$(cat out/CLAUDE.md.orig)\" = meu ] && "
       "[ \"$(cat out/CLAUDE.md.orig.1)\" = outro ] && grep -q GERADO out/CLAUDE.md",
       0,
       {"⚠️  out/CLAUDE.md was not written by zararudad: it is kept as out/CLAUDE.md.orig\n",
        "it is kept as out/CLAUDE.md.orig.1\n"},
       {}, {"out/CLAUDE.md.orig.2"}},
      {"a stray marker stops the compile before anything is written",
       "mkdir out; printf '" + marcado + "notas\\n<!-- zararudad:begin -->\\n' > out/AGENTS.md; "
       "$BIN compile loja.kovra -o out --agents agents-md",
       1, {"❌ out/AGENTS.md:6: a second <!-- zararudad:begin -->"}, {},
       {"out/loja-projeto.md"}},
      {"a huge entry file is not read",
       "mkdir out; truncate -s 100G out/AGENTS.md; $BIN compile loja.kovra -o out --agents all",
       1, {"❌ out/AGENTS.md is larger than 64 MiB"}, {}, {"out/loja-projeto.md"}},
  };
  // Same runner as above: each case's script, exit code and file checks in a fresh directory.
  for (const Robustez& c : casos) rodarRobustez(c);
}

// --agents

TEST(CmdCompileAgents, AllTargetsOnTheClinicExampleMatchTheGoldenTree) {
  // The source is read from the tree while the output goes to a temporary folder, so the golden
  // tree holds only generated files.
  const std::string saida = DirTemp() + "/out";
  const std::vector<std::string> args = {"compile", CaminhoFonte("examples/clinica.kovra"),
                                         "--agents", "all", "-o", saida};
  Execucao e = RodarBinario(args);
  ASSERT_EQ(e.codigo, 0) << e.saida;
  // ends_with pins the whole tail: the summary counts, one line for each written entry file, and a
  // module-files line for each target that writes per-module files, in a fixed order.
  EXPECT_TRUE(e.saida.ends_with(
      "  📋 44 file(s) generated  │  5 table(s)  │  3 rule(s)  │  4 endpoint(s)  │"
      "  3 screen(s)  │  2 service(s)\n"
      "\n"
      "  📄 Agent file written: AGENTS.md  (target: agents-md)\n"
      "  📄 Agent file written: CLAUDE.md  (target: claude)\n"
      "  📄 Agent file written: .cursor/rules/clinica-bem-estar.mdc  (target: cursor)\n"
      "  📄 Module files written: 7 under .cursor/rules  (target: cursor)\n"
      "  📄 Agent file written: .github/copilot-instructions.md  (target: copilot)\n"
      "  📄 Module files written: 7 under .github/instructions  (target: copilot)\n"
      "  📄 Agent file written: GEMINI.md  (target: gemini)\n"
      "  📄 Agent file written: CONVENTIONS.md  (target: aider)\n"
      "  📄 Agent file written: .aider.conf.yml  (target: aider)\n"
      "  📄 Agent file written: .devin/rules/clinica-bem-estar.md  (target: devin)\n"
      "  📄 Module files written: 7 under .devin/rules  (target: devin)\n"
      "  📄 Agent file written: .agents/rules/clinica-bem-estar.md  (target: antigravity)\n"
      "  📄 Module files written: 7 under .agents/rules  (target: antigravity)\n"
      "\n"))
      << e.saida;
  // Any change to any generated byte shows up as a difference against
  // tests/golden/cmd_compile_agentes.
  ConferirArvoreGolden(saida, "cmd_compile_agentes");

  // The files a YAML parser reads start with the YAML itself.
  const std::map<std::string, std::string> arvore = Arvore(saida);
  for (const auto& [nome, conteudo] : arvore) {
    // A file is read as YAML when it ends in .mdc or .yml or lies under .devin/, .agents/ or
    // .github/instructions/.
    const bool yaml = nome.ends_with(".mdc") || nome.ends_with(".yml") ||
                      nome.starts_with(".devin/") || nome.starts_with(".agents/") ||
                      nome.starts_with(".github/instructions/");
    // Files read as YAML must start with the YAML and carry no byte-order mark. Every other file
    // carries one.
    EXPECT_EQ(conteudo.starts_with("\xEF\xBB\xBF"), !yaml) << nome;
  }
  // Parses the files only where a YAML module is available. LerYAML returns one key=value line per
  // entry, and repeated keys such as read appear once per list item.
  if (TemPythonYAML()) {
    const std::string regra = saida + "/.cursor/rules/clinica-bem-estar.mdc";
    EXPECT_EQ(LerYAML({regra, saida + "/.aider.conf.yml"}),
              (std::vector<std::string>{
                  "description=Projeto Clínica Bem-Estar: especificação e módulos de "
                  "instrução gerados pelo zararudad\nalwaysApply=true\n",
                  "read=CONVENTIONS.md\nread=clinica-bem-estar-projeto.md\n"
                  "read=clinica-bem-estar-dados.md\nread=clinica-bem-estar-regras.md\n"
                  "read=clinica-bem-estar-endpoints.md\nread=clinica-bem-estar-telas.md\n"
                  "read=clinica-bem-estar-servicos.md\nread=clinica-bem-estar-seguranca.md\n"}));
  }

  // A second compile of the unchanged source changes no byte.
  ASSERT_EQ(RodarBinario(args).codigo, 0);
  // A second run must reproduce the first snapshot exactly: same names and same bytes.
  EXPECT_EQ(Arvore(saida), arvore);
}

TEST(CmdCompileAgents, KeepsWhatAPersonWroteAndIsIdempotent) {
  const std::string dir = ComFonte("agenda.kovra", Agenda());
  const std::string out = dir + "/out";
  // Sets up what a person might already have. AGENTS.md has no markers. The copilot file has a
  // managed block between the person's own lines. A .aider.conf.yml was not written by the tool.
  // CLAUDE.md is a link to AGENTS.md, and GEMINI.md is a link leading out of out/.
  fs::create_directories(out + "/.github");
  const std::string proprio = "# Regras da casa\n\nUse tabs.\n";
  EscreverArquivo(out + "/AGENTS.md", proprio);
  EscreverArquivo(out + "/.github/copilot-instructions.md",
                  "Minha intro\n<!-- zararudad:begin -->\n<!-- GERADO AUTOMATICAMENTE PELO "
                  "ZARARUDAD -->\nvelho\n<!-- zararudad:end -->\nMeu rodapé\n");
  const std::string aider = "model: sonnet\nread: [NOTAS.md]\n";
  EscreverArquivo(out + "/.aider.conf.yml", aider);
  // One text shared by two agents' names, and a link out of the directory.
  ASSERT_EQ(symlink("AGENTS.md", (out + "/CLAUDE.md").c_str()), 0);
  EscreverArquivo(dir + "/fora.md", "de fora\n");
  ASSERT_EQ(symlink("../fora.md", (out + "/GEMINI.md").c_str()), 0);

  const std::vector<std::string> args = {"compile", "agenda.kovra", "-o", "out", "--agents",
                                         "agents-md,claude,copilot,gemini,aider"};
  Execucao e = RodarBinario(args, {.cwd = dir});
  ASSERT_EQ(e.codigo, 0) << e.saida;
  const std::string inicio =
      "<!-- zararudad:begin -->\n<!-- GERADO AUTOMATICAMENTE PELO ZARARUDAD — NÃO EDITE ESTE "
      "BLOCO; O TEXTO FORA DOS MARCADORES É PRESERVADO -->\n\n# Agenda v1.0\n";

  // Unmarked: kept whole, the block after one empty line.
  const std::string agentes = LerArquivo(out + "/AGENTS.md");
  // An unmarked file keeps its text whole, and the managed block is appended after one empty line.
  EXPECT_TRUE(agentes.starts_with(proprio + "\n" + inicio)) << agentes;
  EXPECT_TRUE(agentes.ends_with("declaradas\n<!-- zararudad:end -->\n")) << agentes;
  // A link to another target's file stays a link; one elsewhere is replaced,
  // never followed: what it points at is not written through.
  struct stat st;
  // lstat looks at the link itself. stat would follow it and report the target.
  ASSERT_EQ(lstat((out + "/CLAUDE.md").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_TRUE(Contem(e.saida, "  🔗 CLAUDE.md → AGENTS.md kept as a link")) << e.saida;
  ASSERT_EQ(lstat((out + "/GEMINI.md").c_str(), &st), 0);
  // The outside link has become a regular file in out/, while fora.md, which the link pointed at,
  // is unchanged.
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_TRUE(LerArquivo(out + "/GEMINI.md").starts_with("\xEF\xBB\xBF" + inicio));
  EXPECT_EQ(LerArquivo(dir + "/fora.md"), "de fora\n");
  // Marked: only the inside changes.
  const std::string copilot = LerArquivo(out + "/.github/copilot-instructions.md");
  // In a marked file only the text between the markers is replaced. The intro and the footer stay.
  EXPECT_TRUE(copilot.starts_with("Minha intro\n" + inicio)) << copilot;
  // With agents-md listed, a pointer to AGENTS.md instead of a copy.
  EXPECT_TRUE(copilot.ends_with("- `agenda-telas.md`\n<!-- zararudad:end -->\nMeu rodapé\n"))
      << copilot;
  // The old block content must be gone, not kept next to the new one.
  EXPECT_FALSE(Contem(copilot, "velho"));
  // New: the byte-order mark, then the block.
  EXPECT_TRUE(LerArquivo(out + "/CONVENTIONS.md").starts_with("\xEF\xBB\xBF" + inicio));
  // Someone else's Aider configuration is left alone, with a note.
  EXPECT_EQ(LerArquivo(out + "/.aider.conf.yml"), aider);
  // The foreign Aider configuration is left alone. The note lists the files the person should add
  // to its read: list, the entry file first.
  EXPECT_TRUE(Contem(e.saida,
                     "\n  📄 Agent file written: CONVENTIONS.md  (target: aider)\n"
                     "  ⚠️  .aider.conf.yml was kept as it is (not written by zararudad): add "
                     "to its read: list CONVENTIONS.md, agenda-projeto.md, agenda-dados.md, "
                     "agenda-regras.md, agenda-endpoints.md, agenda-telas.md\n\n"))
      << e.saida;
  EXPECT_TRUE(Contem(e.saida, "  📋 14 file(s) generated")) << e.saida;  // 5 Copilot instructions

  // A second run over files it has already merged must change nothing, including the preserved
  // texts.
  const std::map<std::string, std::string> antes = Arvore(out);
  ASSERT_EQ(RodarBinario(args, {.cwd = dir}).codigo, 0);
  EXPECT_EQ(Arvore(out), antes);
}

// An empty, missing or unknown --agents value must exit 1 before anything is written. A later
// --agents replaces an earlier one. The message follows --pt-br. Without the compile word, a hint
// comes first.
TEST(CmdCompileAgents, BadListIsRefusedBeforeAnythingIsWritten) {
  const std::string lista =
      "❌ --agents needs a comma-separated list of targets: agents-md, claude, cursor, "
      "copilot, gemini, aider, devin, antigravity, skills, or all.\n";
  struct Case {
    std::vector<std::string> args;
    std::string saida;
  } cases[] = {
      {{"compile", "agenda.kovra", "--agents", ""}, lista},
      {{"compile", "agenda.kovra", "--agents"}, lista},  // no value
      {{"compile", "agenda.kovra", "--agents", "claude", "--agents", ""}, lista},  // the later one
      {{"compile", "agenda.kovra", "--agents", "claude,windsurf"},
       "❌ Unknown target 'windsurf' in --agents. Known targets: agents-md, claude, cursor, "
       "copilot, gemini, aider, devin, antigravity, skills, or all.\n"},
      {{"--pt-br", "compilar", "agenda.kovra", "--agents", "x"},
       "❌ Alvo desconhecido em --agents: 'x'. Alvos conhecidos: agents-md, claude, cursor, "
       "copilot, gemini, aider, devin, antigravity, skills, ou all.\n"},
      {{"agenda.kovra", "--agents", "x"},
       "Hint: Hint: use 'zararudad compile agenda.kovra' to compile.\n"
       "❌ Unknown target 'x' in --agents. Known targets: agents-md, claude, cursor, "
       "copilot, gemini, aider, devin, antigravity, skills, or all.\n"},
  };
  // Every case starts from a directory holding only the source. After the run it must hold exactly
  // that one file.
  for (const auto& c : cases) {
    const std::string dir = ComFonte("agenda.kovra", Agenda());
    Execucao e = RodarBinario(c.args, {.cwd = dir});
    EXPECT_EQ(e.codigo, 1) << c.args.back();
    EXPECT_EQ(e.saida, c.saida);
    EXPECT_EQ(Chaves(Arvore(dir)), std::vector<std::string>{"agenda.kovra"}) << c.saida;
  }
}

// An --agents list overrides the source's agente line, whether that line names another agent or
// "nenhum". Each case's expected file set and summary lines are built from its entradas and
// porModulo.
TEST(CmdCompileAgents, TheListNotTheSourceAgentChoosesTheEntryFiles) {
  const std::vector<std::string> modulos = {"agenda-dados.md", "agenda-endpoints.md",
                                            "agenda-projeto.md", "agenda-regras.md",
                                            "agenda-telas.md"};
  struct Case {
    const char* linha;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> entradas;  // file and target, in order
    // The files of one module each: "<folder>/<module>" + this ending.
    std::pair<std::string, std::string> porModulo = {};
  } cases[] = {
      {"   agente: cursor\n", {"compile", "agenda.kovra", "--agents", "cursor"},
       {{".cursor/rules/agenda.mdc", "cursor"}}, {".cursor/rules", ".mdc"}},
      {"   agente: nenhum\n", {"compile", "agenda.kovra", "--agents", "claude"},
       {{"CLAUDE.md", "claude"}}},
      {"", {"agenda.kovra", "--agents", "gemini,copilot"},
       {{".github/copilot-instructions.md", "copilot"}, {"GEMINI.md", "gemini"}},
       {".github/instructions", ".instructions.md"}},
      {"", {"compile", "--agents", "claude", "agenda.kovra", "--agents", "agents-md"},
       {{"AGENTS.md", "agents-md"}}},  // the later one replaces the earlier
  };
  for (const auto& c : cases) {
    const std::string dir = ComFonte("agenda.kovra", Agenda(c.linha));
    std::vector<std::string> args = c.args;
    // "-o out" comes after any --agents options, so repeated --agents are still handled by the
    // rule that the last one wins.
    args.insert(args.end(), {"-o", "out"});
    Execucao e = RodarBinario(args, {.cwd = dir});
    ASSERT_EQ(e.codigo, 0) << e.saida;
    std::vector<std::string> esperado = modulos;
    std::string linhas = "\n";
    // entradas is kept in the order the summary prints. With gemini,copilot given, copilot's lines
    // still come first, so the order printed does not follow the list.
    for (const auto& [arquivo, alvo] : c.entradas) {
      esperado.push_back(arquivo);
      linhas += "  📄 Agent file written: " + arquivo + "  (target: " + alvo + ")\n";
      const auto& [pasta, fim] = c.porModulo;
      // Targets without per-module files add only their entry file. GEMINI.md is skipped even
      // though the case has a porModulo for copilot.
      if (pasta.empty() || arquivo == "GEMINI.md") continue;
      // Drops ".md" and adds the target's ending. For example, ".github/instructions" with
      // "agenda-dados.md" gives ".github/instructions/agenda-dados.instructions.md".
      for (const std::string& m : modulos) esperado.push_back(pasta + "/" + m.substr(0, m.size() - 3) + fim);
      linhas += "  📄 Module files written: 5 under " + pasta + "  (target: " + alvo + ")\n";
    }
    // Chaves returns sorted keys, so the expected list must be sorted too.
    std::sort(esperado.begin(), esperado.end());
    EXPECT_EQ(Chaves(Arvore(dir + "/out")), esperado) << e.saida;
    // The summary counts end with " service(s)". After them come the entry-file lines, then an
    // empty line.
    EXPECT_TRUE(e.saida.ends_with(" service(s)\n" + linhas + "\n")) << e.saida;
    // The rename hint appears only when the entry file comes from the source's agent, not from
    // --agents.
    EXPECT_FALSE(Contem(e.saida, "rename the entry file")) << e.saida;
  }
}

// Every target file is read before the first write: one that cannot be read
// stops the compile with nothing written, modules included.
TEST(CmdCompileAgents, UnreadableTargetFileStopsBeforeAnyWrite) {
  const std::string dir = ComFonte("agenda.kovra", Agenda());
  // A directory where GEMINI.md should be makes the read fail.
  fs::create_directories(dir + "/out/GEMINI.md");
  Execucao e = RodarBinario(
      {"compile", "agenda.kovra", "-o", "out", "--agents", "claude,gemini"}, {.cwd = dir});
  EXPECT_EQ(e.codigo, 1);
  EXPECT_EQ(UltimaLinha(e.saida), "❌ erro ao ler GEMINI.md: Is a directory") << e.saida;
  // Arvore lists only regular files, so the GEMINI.md directory does not count. An empty list
  // means no module and no CLAUDE.md was written.
  EXPECT_EQ(Chaves(Arvore(dir + "/out")), std::vector<std::string>{});
}

// `.cursor/rules` is a file for a source's cursor agent and a directory for
// `--agents cursor`: a compile of the other kind stops before writing
// anything, naming the file and how to resolve it.
TEST(CmdCompile, CursorRulesFileAndDirectoryClash) {
  struct Caso {
    std::vector<std::string> primeiro, segundo;
    const char* mensagem;
  };
  // Each case compiles with one kind of .cursor/rules and then with the other. The second run must
  // name the clash.
  const Caso casos[] = {
      {{}, {"--agents", "cursor"}, "'out/.cursor/rules' is a file, but writing 'out/.cursor/rules/x.mdc'"},
      {{"--agents", "cursor"}, {}, "'out/.cursor/rules' is a directory, but the compile writes a file"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    const std::string dir = DirTemp();
    // The project name X makes the modules x-*.md.
    EscreverArquivo(dir + "/a.kovra", "1. Projeto\n   nome: X\n1.1. Stack\n   agente: cursor\n");
    OpcoesExecucao op;
    op.cwd = dir;
    std::vector<std::string> args = {"compile", "a.kovra", "-o", "out"};
    std::vector<std::string> primeiro = args, segundo = args;
    primeiro.insert(primeiro.end(), c.primeiro.begin(), c.primeiro.end());
    segundo.insert(segundo.end(), c.segundo.begin(), c.segundo.end());
    ASSERT_EQ(RodarBinario(primeiro, op).codigo, 0);
    // The module the second compile would rewrite stays as the first left it.
    std::filesystem::remove(dir + "/out/x-projeto.md");
    const Execucao ex = RodarBinario(segundo, op);
    EXPECT_EQ(ex.codigo, 1);
    EXPECT_NE(ex.saida.find(c.mensagem), std::string::npos) << ex.saida;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/x-projeto.md"));
  }
}

// --mcp registers the server with the agents this compile writes for, named
// from the project directory; a configuration that does not parse stops the
// compile before anything is written.
TEST(CmdCompile, McpRegistersTheServerWithTheCompilesAgents) {
  const std::string dir = ComFonte("agenda.kovra", Agenda());
  const std::string out = dir + "/out";
  fs::create_directories(out + "/.vscode");
  // An existing configuration with a comment and another server. Both must survive the merge.
  EscreverArquivo(out + "/.vscode/mcp.json", "{\n  // minha\n  \"servers\": {\"x\": {}}\n}\n");
  const std::vector<std::string> args = {"compile", "agenda.kovra", "-o", "out", "--agents",
                                         "claude,copilot,aider", "--mcp"};
  const Execucao e = RodarBinario(args, {.cwd = dir});
  ASSERT_EQ(e.codigo, 0) << e.saida;
  EXPECT_TRUE(Contem(e.saida, "  🔌 MCP server registered: .mcp.json  (target: claude)\n"
                              "  🔌 MCP server registered: .vscode/mcp.json  (target: vscode)\n"))
      << e.saida;
  // The server is started with the source path relative to out/, here "../agenda.kovra".
  EXPECT_TRUE(Contem(LerArquivo(out + "/.mcp.json"),
                     "\"command\": \"zararudad\",\n      \"args\": [\n        \"mcp\",\n"
                     "        \"../agenda.kovra\"\n"));
  const std::string vscode = LerArquivo(out + "/.vscode/mcp.json");
  // The comment and server "x" are kept, and the new entry is added after "x".
  EXPECT_TRUE(vscode.starts_with("{\n  // minha\n  \"servers\": {\"x\": {},\n")) << vscode;
  // cursor is not in this compile's list, so no cursor configuration is written.
  EXPECT_FALSE(Existe(out + "/.cursor/mcp.json"));
  const std::map<std::string, std::string> antes = Arvore(out);
  // A second run with --mcp must leave the merged files byte for byte the same.
  ASSERT_EQ(RodarBinario(args, {.cwd = dir}).codigo, 0);
  EXPECT_EQ(Arvore(out), antes);

  // A source's own agent, without --agents; and one whose file is broken.
  const std::string dir2 = ComFonte("agenda.kovra", Agenda("   agente: cursor\n"));
  fs::create_directories(dir2 + "/out/.cursor");
  EscreverArquivo(dir2 + "/out/.cursor/mcp.json", "{\"mcpServers\": }\n");
  const Execucao ruim = RodarBinario({"compile", "agenda.kovra", "-o", "out", "--mcp"}, {.cwd = dir2});
  EXPECT_EQ(ruim.codigo, 1);
  EXPECT_TRUE(Contem(ruim.saida, "❌ out/.cursor/mcp.json:1: not valid JSON")) << ruim.saida;
  EXPECT_FALSE(Existe(dir2 + "/out/agenda-projeto.md"));
  // An empty configuration file is accepted and filled with the server entry.
  EscreverArquivo(dir2 + "/out/.cursor/mcp.json", "");
  ASSERT_EQ(RodarBinario({"compile", "agenda.kovra", "-o", "out", "--mcp"}, {.cwd = dir2}).codigo, 0);
  EXPECT_TRUE(Contem(LerArquivo(dir2 + "/out/.cursor/mcp.json"), "\"../agenda.kovra\""));

  // aider is the only target, and it has no MCP configuration. --mcp then prints a note and the
  // compile still exits 0.
  const Execucao nenhum = RodarBinario(
      {"compile", "agenda.kovra", "-o", "o2", "--agents", "aider", "--mcp"}, {.cwd = dir});
  EXPECT_EQ(nenhum.codigo, 0);
  EXPECT_TRUE(Contem(nenhum.saida, "--mcp: none of this compile's agents reads MCP servers"));
}

// compile --check

TEST(CmdCompileCheck, CleanStaleAndMissingAndWritesNothing) {
  // Each case compiles, changes the output through mexer, then runs the same command with --check.
  // The exit code and report lines are checked, and the tree must be unchanged after the check.
  struct Caso {
    const char* nome;
    std::vector<std::string> opcoes;          // for both the compile and the check
    std::function<void(const std::string&)> mexer;  // what happens to the output after the compile
    int codigo;
    std::vector<std::string> linhas;          // in the check's output
  };
  const std::string marcaFim = "<!-- zararudad:end -->";
  // Replaces the first occurrence only. The ASSERT fails the case if the expected text is missing,
  // so a mexer that changed nothing cannot pass by accident.
  auto trocar = [](const std::string& caminho, const std::string& de, const std::string& para) {
    std::string s = LerArquivo(caminho);
    ASSERT_NE(s.find(de), std::string::npos) << caminho;
    s.replace(s.find(de), de.size(), para);
    EscreverArquivo(caminho, s);
  };
  const std::vector<Caso> casos = {
      {"fresh", {}, [](const std::string&) {}, 0, {"are up to date\n"}},
      {"a module edited by hand", {},
       [&](const std::string& out) { trocar(out + "/agenda-dados.md", "Consulta", "Reuniao"); },
       1, {"  ✗ stale:   out/agenda-dados.md\n", "❌ 1 of "}},
      {"the entry file removed", {},
       [](const std::string& out) { fs::remove(out + "/CLAUDE.md"); },
       1, {"  ✗ missing: out/CLAUDE.md\n"}},
      {"a person's text around the block is theirs to change", {"--agents", "claude,cursor"},
       [&](const std::string& out) {
         // Text after the end marker belongs to the person, and AGENTS.md is not a target in this
         // case. Neither change makes the output stale.
         trocar(out + "/CLAUDE.md", marcaFim + "\n", marcaFim + "\n\nMinhas notas.\n");
         EscreverArquivo(out + "/AGENTS.md", "não é nosso\n");
       },
       0, {"are up to date\n"}},
      {"the managed block edited", {"--agents", "claude,cursor"},
       [&](const std::string& out) { trocar(out + "/CLAUDE.md", marcaFim, "extra\n" + marcaFim); },
       1, {"  ✗ stale:   out/CLAUDE.md\n"}},
      {"an MCP configuration removed", {"--agents", "claude", "--mcp"},
       [](const std::string& out) { fs::remove(out + "/.mcp.json"); },
       1, {"  ✗ missing: out/.mcp.json\n"}},
      {"the change module of --since", {"--since", "antes.kovra"},
       [](const std::string& out) { fs::remove(out + "/agenda-mudancas.md"); },
       1, {"  ✗ missing: out/agenda-mudancas.md\n"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string dir = ComFonte("agenda.kovra", Agenda());
    // antes.kovra is the earlier version that --since compares against. It is identical here, yet
    // the changes module must still exist.
    EscreverArquivo(dir + "/antes.kovra", Agenda());
    std::vector<std::string> args = {"compile", "agenda.kovra", "-o", "out"};
    args.insert(args.end(), c.opcoes.begin(), c.opcoes.end());
    ASSERT_EQ(RodarBinario(args, {.cwd = dir}).codigo, 0);
    c.mexer(dir + "/out");
    const std::map<std::string, std::string> antes = Arvore(dir + "/out");
    // The check reuses the compile's arguments so that it expects the same file set.
    args.push_back("--check");
    const Execucao e = RodarBinario(args, {.cwd = dir});
    EXPECT_EQ(e.codigo, c.codigo) << e.saida;
    for (const std::string& l : c.linhas) EXPECT_TRUE(Contem(e.saida, l)) << e.saida;
    // --check must not touch the output, whatever it finds.
    EXPECT_EQ(Arvore(dir + "/out"), antes);
  }

  // Nothing compiled yet: every file is missing, and no directory appears.
  const std::string dir = ComFonte("agenda.kovra", Agenda());
  // Without -o the check looks at the default folder agenda/. It lists every expected file as
  // missing and creates nothing.
  const Execucao e = RodarBinario({"compile", "agenda.kovra", "--check", "--agents", "all"},
                                  {.cwd = dir});
  EXPECT_EQ(e.codigo, 1);
  EXPECT_TRUE(Contem(e.saida, "  ✗ missing: agenda/AGENTS.md\n")) << e.saida;
  EXPECT_TRUE(Contem(e.saida, "  ✗ missing: agenda/.aider.conf.yml\n")) << e.saida;
  EXPECT_FALSE(Existe(dir + "/agenda"));
}

// The one text with pointers is asked for by naming agents-md; `all` keeps
// every entry file whole, as it always wrote them.
TEST(CmdCompileAgents, NamingAgentsMdMakesTheOthersPointAtIt) {
  // The names in the list are case-insensitive. Any list that names agents-md, including
  // "ALL,Agents-MD", makes the other entry files point at AGENTS.md. "all" on its own does not.
  for (const std::string lista : {"agents-md,claude,gemini", "all", "ALL,Agents-MD"}) {
    const std::string saida = DirTemp() + "/out";
    const Execucao e = RodarBinario(
        {"compile", CaminhoFonte("examples/clinica.kovra"), "--agents", lista, "-o", saida});
    ASSERT_EQ(e.codigo, 0) << e.saida;
    // Only the plain "all" list keeps full copies. CLAUDE.md then lacks "@AGENTS.md", and
    // GEMINI.md keeps its own file list.
    const bool aponta = lista != "all";
    EXPECT_EQ(Contem(LerArquivo(saida + "/CLAUDE.md"), "\n@AGENTS.md\n"), aponta) << lista;
    EXPECT_EQ(Contem(LerArquivo(saida + "/GEMINI.md"), "## Arquivos deste projeto"), !aponta)
        << lista;
  }
}

// Adding skills to all writes per-module skill folders next to the other targets. The tree is
// checked against its own golden set and every front matter is parsed.
TEST(CmdCompileAgents, SkillsAndRulesPerModuleOnTheClinicExample) {
  const std::string saida = DirTemp() + "/out";
  const std::vector<std::string> args = {"compile", CaminhoFonte("examples/clinica.kovra"),
                                         "--agents", "all,skills", "-o", saida};
  const Execucao e = RodarBinario(args);
  ASSERT_EQ(e.codigo, 0) << e.saida;
  EXPECT_TRUE(Contem(e.saida,
                     "  📄 Module files written: 7 under .cursor/rules  (target: cursor)\n"))
      << e.saida;
  EXPECT_TRUE(Contem(e.saida,
                     "  📄 Module files written: 7 under .claude/skills  (target: skills)\n"))
      << e.saida;
  ConferirArvoreGolden(saida, "cmd_compile_agentes_skills");

  // Every file with front matter, read by a YAML parser.
  const std::map<std::string, std::string> arvore = Arvore(saida);
  std::vector<std::string> nomes, caminhos;
  for (const auto& [nome, conteudo] : arvore)
    if (conteudo.starts_with("---\n")) {
      nomes.push_back(nome);
      caminhos.push_back(saida + "/" + nome);
    }
  ASSERT_TRUE(TemPythonYAML());
  const std::vector<std::string> lidos = LerYAML(caminhos);
  // LerYAML answers in the order of caminhos, one entry per file. That lets the index i pair nomes
  // with lidos.
  ASSERT_EQ(lidos.size(), nomes.size());
  size_t skills = 0, modulosCursor = 0;
  for (size_t i = 0; i < nomes.size(); ++i) {
    SCOPED_TRACE(nomes[i]);
    std::map<std::string, std::string> chave;
    // Splits the parser output into key=value lines, keyed on the text before the first '='. A
    // repeated key keeps its last value.
    for (size_t p = 0; p < lidos[i].size();) {
      const size_t nl = lidos[i].find('\n', p);
      const std::string linha = lidos[i].substr(p, nl - p);
      chave[linha.substr(0, linha.find('='))] = linha.substr(linha.find('=') + 1);
      p = nl + 1;
    }
    const std::string& nome = nomes[i];
    if (nome.ends_with("/SKILL.md")) {
      ++skills;
      const std::string n = chave["name"];
      // Removes "/SKILL.md", 9 characters, to get the folder. ".claude/skills/x/SKILL.md" gives
      // ".claude/skills/x", whose last part must equal the skill's name.
      const std::string pasta = nome.substr(0, nome.size() - 9);
      EXPECT_EQ(n, pasta.substr(pasta.rfind('/') + 1));
      // The name must be 1 to 64 lowercase letters, digits or hyphens, with no hyphen at either
      // end.
      EXPECT_TRUE(!n.empty() && n.size() <= 64 && n.front() != '-' && n.back() != '-');
      for (char c : n) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-');
      const std::string& d = chave["description"];
      size_t caracteres = 0;
      // UTF-8 continuation bytes have the form 10xxxxxx. Skipping them counts code points, so "é"
      // counts 1 and not 2.
      for (char c : d) caracteres += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      EXPECT_TRUE(caracteres > 0 && caracteres <= 1024) << d;
    } else if (nome.ends_with(".mdc")) {
      // The project index always applies, while module rules are applied only on request. Each
      // module needs a description for that.
      const bool indice = nome == ".cursor/rules/clinica-bem-estar.mdc";
      modulosCursor += !indice;
      EXPECT_EQ(chave["alwaysApply"], indice ? "true" : "false");
      EXPECT_FALSE(chave["description"].empty());
    } else if (nome.starts_with(".devin/") || nome.starts_with(".agents/rules/")) {
      // For .devin/ and .agents/rules/, the index is always on and carries no description. Modules
      // are loaded at the model's decision and must have one.
      const bool indice = nome.ends_with("/clinica-bem-estar.md");
      EXPECT_EQ(chave["trigger"], indice ? "always_on" : "model_decision");
      EXPECT_EQ(chave["description"].empty(), indice);
    }
  }
  // Both totals are fixed for this example and catch a module that was lost or written twice.
  EXPECT_EQ(skills, 14u);
  EXPECT_EQ(modulosCursor, 7u);

  // The stack names NestJS and Vue: Copilot applies the data module to
  // entities and migrations, the screens module to components.
  EXPECT_TRUE(Contem(arvore.at(".github/instructions/clinica-bem-estar-dados.instructions.md"),
                     "\napplyTo: \"**/*.entity.ts,**/migrations/**\"\n"));
  EXPECT_TRUE(Contem(arvore.at(".github/instructions/clinica-bem-estar-telas.instructions.md"),
                     "\napplyTo: \"**/*.vue\"\n"));
  EXPECT_FALSE(Contem(arvore.at(".github/instructions/clinica-bem-estar-regras.instructions.md"),
                      "applyTo"));

  // Unchanged source: the check finds nothing and a second compile changes no byte.
  std::vector<std::string> conferir = args;
  conferir.push_back("--check");
  // The check must find nothing stale right after a compile, and a recompile must leave the
  // snapshot unchanged.
  EXPECT_EQ(RodarBinario(conferir).codigo, 0);
  ASSERT_EQ(RodarBinario(args).codigo, 0);
  EXPECT_EQ(Arvore(saida), arvore);
}

// A module longer than Devin reads in a rule draws one warning, with the
// file, its size, the limit and the remedy; the file is written all the same.
TEST(CmdCompileAgents, FileOverItsAgentsLimitIsWrittenWithAWarning) {
  std::string fonte = "1. Projeto\n   nome: Grande\n\n2. Banco de Dados\n\n";
  // 80 tables with three fields each push the data module past 12000 characters. The project file
  // stays short.
  for (int i = 0; i < 80; ++i)
    fonte += "2." + std::to_string(i + 1) + ". Tabela Tabela" + std::to_string(i) +
             "\n   id: uuid, chave-primaria\n   nome: texto, obrigatorio\n"
             "   descricao_longa_do_registro: texto\n\n";
  const std::string dir = ComFonte("grande.kovra", fonte);
  const Execucao e = RodarBinario({"compile", "grande.kovra", "-o", "out", "--agents", "devin"},
                                  {.cwd = dir});
  ASSERT_EQ(e.codigo, 0) << e.saida;
  const std::string regra = LerArquivo(dir + "/out/.devin/rules/grande-dados.md");
  size_t caracteres = 0;
  // The same code-point count as the warning uses, so the expected message can quote the exact
  // number.
  for (char c : regra) caracteres += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  ASSERT_GT(caracteres, 12000u);
  EXPECT_TRUE(Contem(e.saida, "  ⚠️  .devin/rules/grande-dados.md: " + std::to_string(caracteres) +
                                  " characters, over what Devin reads (12000): load the modules "
                                  "on demand with --agents skills, or serve them through the MCP "
                                  "server (--mcp)\n"))
      << e.saida;
  // The index file lies under the limit, so it draws no warning.
  EXPECT_FALSE(Contem(e.saida, "grande.md: ")) << e.saida;  // the index is short
}
