// The commands and the facilities they share. Each returns the exit code.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ast.h"
#include "lexer.h"
#include "validator.h"

int cmdNew(const std::string& nome);
// With `agentes` (the value of --agents), the entry files are those of the
// listed targets instead of the one of the source's agent.
int cmdCompile(const std::string& caminhoKovra, const std::string& output,
               bool semantic, const std::optional<std::string>& agentes = std::nullopt);

// The options of check and info beyond the file.
struct OpcoesRelatorio {
  std::optional<std::string> formato;  // --format's value as typed; "" when it had none
  bool estrito = false;                // --strict (check only)
};

int cmdCheck(const std::string& caminhoKovra, const OpcoesRelatorio& op = {});
int cmdInfo(const std::string& caminhoKovra, const OpcoesRelatorio& op = {});
// Serves the Language Server Protocol on standard input and output until
// exit; 0 only when the client asked for shutdown first.
int cmdLsp();

struct Carregado {
  ArquivoKovra ast;
  std::vector<std::string> problemas;  // lexical problem lines
  // The catalogue key of the failure, for the machine-readable reports.
  const char* Messages::*chaveErro = nullptr;
};

// Tests existence and extension, reads the whole file and parses it into
// `*out`. With `problema`, the lexical problem lines go there as they are
// read instead of into `out->problemas`. Without `avisarExtensao` a wrong
// extension prints nothing. False with the message for the failure line in
// `*err` and its key in `out->chaveErro`.
bool carregarEParsear(const std::string& caminhoKovra, Carregado* out, std::string* err,
                      ReceptorProblemas problema = nullptr, bool avisarExtensao = true);

// The console lines of one finding, coloured as the terminal allows: a
// lexical problem's grey line, or the level label, the message, the position
// and the detail.
std::string TextoConsole(const Finding& d);

// The console line of one lexical problem: warning icon and grey text.
std::string linhaProblema(std::string_view arquivo, const ProblemaLexico& p);

// The extension by the path rule: from the last "." with no separator after
// it; empty when there is none.
std::string extensaoDe(const std::string& caminho);

// Prints every diagnostic, in order.
void imprimirDiagnosticos(const ResultadoValidacao& r);
