// Module generation: renders the source model into the output file set.
#pragma once

#include <array>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "semantic_report.h"
#include "skills.h"
#include "validator.h"

// How every notice of a generated file or block begins: a file that starts
// with it, or a block whose first line it is, was written by this program.
inline constexpr std::string_view kAvisoGerado = "<!-- GERADO AUTOMATICAMENTE PELO ZARARUDAD";

struct ArquivoGerado {
  std::string Nome;      // relative to the output directory, "/"-separated
  std::string Conteudo;  // without the byte-order mark
};

// The name of compile --since's change module after the base name; the
// entry file points the agent at it.
inline constexpr std::string_view kSufixoModuloMudancas = "-mudancas.md";

struct InfoAgente {
  std::string NomeArquivo;  // empty: no entry file
  std::string Subdir;
};

struct Compilador {
  const ArquivoKovra* ast = nullptr;
  const ResultadoValidacao* val = nullptr;
  const RelatorioSemantico* relSem = nullptr;  // null without --semantic
  ResultadoSkills skills;
  std::string baseNome;

  // The modules in fixed order, then `extras` (compile --since's change
  // module), then the entry file indexing them all (when the agent has one).
  std::vector<ArquivoGerado> GerarTodos(std::vector<ArquivoGerado> extras = {}) const;

  // The modules alone, in the fixed order of GerarTodos.
  std::vector<ArquivoGerado> GerarModulos() const;

  // The entry file indexing `modulos`. With `emBloco` its first line says
  // that the text is a generated block inside a file a person may share,
  // not a whole generated file.
  std::string gerarEntrada(const std::vector<ArquivoGerado>& modulos, bool emBloco = false) const;

  // The project name as the entry file's title shows it ("Sistema" when none).
  std::string_view nomeProjeto() const;

  std::string gerarProjeto() const;
  std::string gerarDados() const;
  std::string gerarRegras() const;
  std::string gerarEndpoints() const;
  std::string gerarTelas() const;
  std::string gerarServicos() const;
  std::string gerarSeguranca() const;
};

// Builds the generator for one compile: the base name of the module files
// and the skill analysis. The three records must outlive it.
Compilador NovoCompilador(const ArquivoKovra& ast, const ResultadoValidacao& val,
                          const RelatorioSemantico* relSem);

// Writes every file (with BOM) under `pasta`; stops at the first failure,
// false with its text in `*err`.
bool EscreverArquivosGerados(const std::string& pasta, const std::vector<ArquivoGerado>& arquivos,
                             std::string* err);

// How a file that compile --agents writes is built.
enum class FormaAgente {
  Markdown,     // the marked block; a new file gets the byte-order mark
  Regra,        // YAML front matter, then the marked block; no byte-order mark
  ConfigAider,  // the read: list of the agent's configuration; no byte-order mark
  RegraGatilho,  // front matter "trigger: always_on", then the marked block (Devin, Antigravity)
  // One module each, wholly this program's; front matter, the notice, the module.
  ModuloCursor,   // a rule loaded when relevant: alwaysApply false and a description
  ModuloGatilho,  // a rule with "trigger: model_decision" and a description
  ModuloCopilot,  // .instructions.md: a description, applyTo where the stack says the code lives
  Skill,          // SKILL.md: name, description; no entry file of its own
};

// One coding agent the compiler writes for. A source's `agente:` picks one
// agent's entry file; compile --agents writes the files of any of them.
struct AgenteConhecido {
  std::string_view Agente;       // as a source's `agente:` names it, canonical; empty: none can
  std::string_view Alvo;         // its --agents target name; empty: not a target
  std::string_view NomeArquivo;  // the entry file; empty: none
  std::string_view Subdir;       // empty: the output directory itself
  FormaAgente Forma;             // the entry under --agents; Regra: the entry names
                                 // the directory of a "<base>.mdc" rule file
  std::string_view Config;       // a file --agents writes after the entry, as
                                 // FormaAgente::ConfigAider; empty: none
  int OrdemConsole;              // 1-based row in `agentes`; 0: a source cannot name it
};

// The one place that names the agents and their files, in the order
// compile --agents writes its targets' files.
inline constexpr AgenteConhecido kAgentes[] = {
    {"", "agents-md", "AGENTS.md", "", FormaAgente::Markdown, "", 0},
    {"claude-code", "claude", "CLAUDE.md", "", FormaAgente::Markdown, "", 1},
    {"cursor", "cursor", "rules", ".cursor", FormaAgente::Regra, "", 2},
    {"copilot", "copilot", "copilot-instructions.md", ".github", FormaAgente::Markdown, "", 4},
    {"", "gemini", "GEMINI.md", "", FormaAgente::Markdown, "", 0},
    {"aider", "aider", "CONVENTIONS.md", "", FormaAgente::Markdown, ".aider.conf.yml", 3},
    {"", "devin", "rules", ".devin", FormaAgente::RegraGatilho, "", 0},
    {"", "antigravity", "rules", ".agents", FormaAgente::RegraGatilho, "", 0},
    {"", "skills", "", "", FormaAgente::Skill, "", 0},
    {"nenhum", "", "", "", FormaAgente::Markdown, "", 5},
};

// The agents a source's `agente:` can name, in the order the console table
// shows them.
inline constexpr std::array<const AgenteConhecido*, 5> agentes = [] {
  std::array<const AgenteConhecido*, 5> v{};
  for (const AgenteConhecido& a : kAgentes)
    if (a.OrdemConsole != 0) v.at(a.OrdemConsole - 1) = &a;  // past the end: no build
  return v;
}();

// The entry file's path relative to the output directory, "/"-separated;
// empty when the agent has no entry file.
std::string CaminhoEntrada(const InfoAgente& info);
std::string CaminhoEntrada(const AgenteConhecido& a);

// What the agent expects; unknown agents fall back to "CLAUDE.md", empty
// means the default agent. Never fails.
InfoAgente infoAgente(std::string_view agente);

// The console table of agents and entry-file names, line breaks included;
// the current agent's row is green on a terminal.
std::string tabelaAgentes(std::string_view agenteAtual);

// The project name as a file-name base: a few accented lower-case letters
// folded, spaces to "-", then lower-cased. Path separators and NUL also
// become "-", so a module name never leaves the output directory.
std::string normalizarNomeArquivo(std::string_view nome);

// `base` cut, at a character boundary, so that the longest module name made
// from it fits the file system's limit for one name (NAME_MAX bytes).
std::string cortarNomeBase(std::string base);

// `s` padded with spaces, or cut, to exactly `n` bytes.
std::string padDir(std::string_view s, size_t n);

// The modifiers cell of a field row: modifiers plus "padrão: X", or "—".
std::string modsStr(const ListaTextos& mods, std::string_view padrao);
