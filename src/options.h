// The command line as one record, read once through one table that names
// every command word and every option: what it is spelt, which commands take
// it, how it reads the words after it, and its help line in each language.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n.h"

enum class Comando : uint8_t { New, Compile, Check, Info, Lsp, Help, Diff, Mcp, Graph, Verify, Fmt };

// A set of commands, one bit each.
using Comandos = uint16_t;
constexpr Comandos Bit(Comando c) { return static_cast<Comandos>(1u << static_cast<unsigned>(c)); }
inline constexpr Comandos kTodosComandos = Bit(Comando::New) | Bit(Comando::Compile) |
                                           Bit(Comando::Check) | Bit(Comando::Info) |
                                           Bit(Comando::Lsp) | Bit(Comando::Help) |
                                           Bit(Comando::Diff) | Bit(Comando::Mcp) |
                                           Bit(Comando::Graph) | Bit(Comando::Verify) |
                                           Bit(Comando::Fmt);

// Everything the command line asked for.
struct Options {
  bool ptBr = false;    // --pt-br, wherever it stands
  bool ajuda = false;   // --help, or nothing to do: only the help is printed
  bool versao = false;  // --version: only the version is printed
  // Absent: the first word is no command (see `palavra`), or help or version
  // decided (`help` with no command word after it is the whole help).
  std::optional<Comando> comando;
  std::string palavra;  // the first positional word, as typed
  // The first word names a source: it is compiled, after a hint on the
  // command's proper spelling; `arquivo` is that word.
  bool dica = false;
  std::string arquivo;  // the word after the command word: the file, or new's name
  // check, info and compile: every source in order, `arquivo` first, then
  // each later positional word ending in ".kovra"; "-" is standard input.
  // diff and fmt: every positional word after the command word.
  std::vector<std::string> arquivos;
  std::string nomeEntrada;  // --stdin-name: what "-" is called in messages
  std::string saida;    // --output; empty: beside the source
  bool semantic = false;
  std::optional<std::string> agentes;  // --agents as typed; absent: the source's agent decides
  std::optional<std::string> formato;  // --format as typed; "" when it had no value
  bool estrito = false;                // --strict
  bool lint = false;                   // --lint: the console shows notes and their warnings too
  bool mcp = false;                    // compile --mcp: register the MCP server with the agents
  // mcp --install as typed: the agents to register the server with instead
  // of serving; "" when it had no value.
  std::optional<std::string> instalar;
  std::optional<std::string> desde;     // --since as typed; "" when it had no value
  std::optional<std::string> falharEm;  // --fail-on as typed; "" when it had no value
  std::optional<std::string> vista;     // graph --view as typed; "" when it had no value
  bool diagramas = false;               // compile --diagrams
  bool conferir = false;                // compile --check: compare with the files on disk only;
                                        // fmt --check: list the sources that would change
  // verify: what the description is compared with.
  std::string banco;                  // --db: a database URL or path
  std::vector<std::string> openapi;   // --openapi, each one given, in order
  std::string esquemaBanco;           // --db-schema
  std::string regraNomes;             // --naming as typed; empty: each rule in turn
  // A word that begins with "-" and is no option, nor one spelt in another
  // case: the command line is refused. `sugestao` is the nearest spelling.
  std::string opcaoDesconhecida;
  std::string sugestao;
};

// How a row of the table reads the command line.
enum class TipoLinha : uint8_t {
  Palavra,       // a command word (matched in any case)
  Idioma,        // read before anything is printed, wherever it stands
  Encerra,       // help and version: the first one seen decides, nothing else runs
  Marca,         // a flag
  Valor,         // takes the next word; without one, the option is dropped
  ValorOuVazio,  // takes the next word; without one, it is kept with an empty value
  Lista,         // takes the next word each time it is given
};

// One command word or one option. Unused member pointers are null.
struct LinhaOpcao {
  TipoLinha tipo;
  std::string_view nome;             // "compile", "--output"
  std::string_view apelidos[2];      // "compilar", "-o"; empty when fewer
  Comandos comandos;                 // the commands that take it; a word: its own
  const char* Messages::*ajuda;      // its help line, less the indentation
  bool extensao;                     // its help line is not in the help text yet
  // Command words.
  Comando comando;
  int (*executar)(const Options&);
  const char* Messages::*semArquivo;  // printed when the argument is missing;
                                      // null for a command that takes none
  const char* Messages::*exemplo;     // the example of `help COMMAND`
  const char* Messages::*notas;       // a paragraph after it, with its heading; null: none
  // Options: where the value lands.
  bool Options::*marca;
  std::string Options::*texto;
  std::optional<std::string> Options::*opcional;
  std::vector<std::string> Options::*lista;
};

// Every command word and option, command words first.
std::span<const LinhaOpcao> TabelaOpcoes();

// True when the row's option takes the next word as its value.
bool TomaValor(const LinhaOpcao& linha);

// The row of the command `c`; never null.
const LinhaOpcao* LinhaDoComando(Comando c);

// The row of the command word `palavra`, in any case, aliases included; null
// when it is no command word.
const LinhaOpcao* AcharComando(std::string_view palavra);

// Reads the command line `args` (program name excluded). Never fails: an
// unknown option is left in `opcaoDesconhecida` for the caller to refuse; a
// word spelt like an option in another case, and "-", are positional; an
// unknown first word leaves `comando` absent.
Options LerOpcoes(const std::vector<std::string>& args);

// The sources of a file command: `arquivos`, or `arquivo` alone when the
// record was filled by hand.
std::vector<std::string> FontesDe(const Options& op);

// The help lines, one a line with the help text's indentation, of the rows
// whose line the help text does not have yet, in the active language.
std::string AjudaDasExtensoes();

// The help of one command in the active language: its usage line, the options
// it takes with their help lines, one example, and the command's notes when
// it has any.
std::string AjudaDoComando(Comando c);

// The English command words, in table order, separated by ", ".
std::string ListaDeComandos();
