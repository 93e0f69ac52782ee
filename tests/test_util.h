// Helpers shared by the test programs: running the built binary, capturing
// standard output of in-process calls, temporary directories.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct Execucao {
  int codigo = -1;     // exit code; -1 when the process did not exit normally
  std::string saida;   // everything written to standard output
  std::string erro;    // everything written to standard error
};

struct OpcoesExecucao {
  std::string cwd;                                  // empty: current directory
  std::map<std::string, std::optional<std::string>> env;  // nullopt unsets
  std::string entrada;                              // written to stdin, then closed
  bool entradaSocket = false;  // stdin a socket (as some parents give), not a pipe
  bool pty = false;  // stdout (and stdin) on a pseudo-terminal; erro stays empty
  int timeoutSegundos = 60;
  size_t limiteMemoria = 0;  // the child's address space (RLIMIT_AS), bytes; 0: none
};

// Runs the zararudad binary built with the tests.
Execucao RodarBinario(const std::vector<std::string>& args,
                      const OpcoesExecucao& op = {});

// Runs `programa` (looked up in PATH when it holds no "/") with `args`.
Execucao RodarPrograma(const std::string& programa, const std::vector<std::string>& args,
                       const OpcoesExecucao& op = {});

// True when python3 and its yaml module are installed.
bool TemPythonYAML();

// What python3's YAML parser reads back from each of `caminhos` (one run for
// all, as starting python is slow): the front matter of a ".mdc" file (which
// must open the file) or a ".md" file, any other file whole. For each file, one line
// "key=value" per scalar and one per list item, in file order; booleans as
// "true"/"false". When a file fails, every result is "FAILED: " and the
// parser's message.
std::vector<std::string> LerYAML(const std::vector<std::string>& caminhos);

// Runs any program: `comando[0]`, looked up in PATH, with the rest as its
// arguments (a shell for tests that set up pipes, limits or devices).
Execucao RodarComando(const std::vector<std::string>& comando,
                      const OpcoesExecucao& op = {});

// Runs `fn` with file descriptor 1 redirected; returns what it wrote.
std::string CapturarStdout(const std::function<void()>& fn);

// A fresh directory under the system's temporary directory.
std::string DirTemp();

std::string LerArquivo(const std::string& caminho);
void EscreverArquivo(const std::string& caminho, const std::string& conteudo);

// Path of a file in the source tree (for examples/ and tests/golden/).
std::string CaminhoFonte(const std::string& relativo);

// Validates every JSON document in `documentos` against the JSON Schema file
// `esquema` (python3 with jsonschema). Empty when all are valid UTF-8 JSON
// that the schema accepts; otherwise what failed.
std::string ErrosDeEsquema(const std::string& esquema, const std::vector<std::string>& documentos);
