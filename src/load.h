// Reading a source for a command, and the console lines shared by commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "i18n.h"
#include "lexer.h"
#include "validator.h"

// Sets what standard input ("-") is called: --stdin-name, or empty for the
// catalogue's "<stdin>". Called once, before any source is read.
void DefinirNomeDaEntrada(std::string nome);

// The name a source is shown by: that of standard input for "-", else the
// path as typed.
std::string NomeDaFonte(const std::string& caminho);

struct Carregado {
  ArquivoKovra ast;
  std::vector<std::string> problemas;  // lexical problem lines
  std::vector<Finding> notas;          // what the parser ignored or guessed
  // The catalogue key of the failure, for the machine-readable reports.
  const char* Messages::*chaveErro = nullptr;
  // The failure's text unescaped, for the machine-readable reports.
  std::string erroBruto;
};

// Tests existence and extension, reads the whole file ("-": standard input,
// under NomeDaFonte) and parses it into `*out`. With `problema`, the lexical problem lines go there as they are
// read instead of into `out->problemas`. Without `avisarExtensao` a wrong
// extension prints nothing. False with the message for the failure line in
// `*err` (console-safe), its key in `out->chaveErro` and its raw text in
// `out->erroBruto`.
bool carregarEParsear(const std::string& caminhoKovra, Carregado* out, std::string* err,
                      ReceptorProblemas problema = nullptr, bool avisarExtensao = true);

// Reads the source `caminho` as it was in git revision `rev` (see
// LerArquivoNaRevisao) and parses it into `*out` under the name `nome`;
// lexical problems are dropped, as only its model is wanted. `*ausente`
// true, with an empty model, when the revision had no such file; `*commit`
// the commit `rev` names. False with the failure line in `*err` and its key
// in `out->chaveErro`. With `comoGit`, `caminho` is read as in git's
// REV:PATH (see LerCaminhoNaRevisao) instead of from the current directory.
bool CarregarNaRevisao(const std::string& caminho, const std::string& rev, const std::string& nome,
                       Carregado* out, bool* ausente, std::string* commit, std::string* err,
                       bool comoGit = false);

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
