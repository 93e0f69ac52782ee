// The commands and the facilities they share. Each returns the exit code.
#pragma once

#include <string>
#include <vector>

#include "ast.h"
#include "lexer.h"
#include "validator.h"

int cmdNew(const std::string& nome);
int cmdCompile(const std::string& caminhoKovra, const std::string& output,
               bool semantic);
int cmdCheck(const std::string& caminhoKovra);
int cmdInfo(const std::string& caminhoKovra);
// Serves the Language Server Protocol on standard input and output until
// exit; 0 only when the client asked for shutdown first.
int cmdLsp();

struct Carregado {
  ArquivoKovra ast;
  std::vector<std::string> problemas;  // lexical problem lines
};

// Tests existence and extension, reads the whole file and parses it into
// `*out`. With `problema`, the lexical problem lines go there as they are
// read instead of into `out->problemas`. False with the message for the
// failure line in `*err`.
bool carregarEParsear(const std::string& caminhoKovra, Carregado* out, std::string* err,
                      ReceptorProblemas problema = nullptr);

// The console line of one lexical problem: warning icon and grey text.
std::string linhaProblema(std::string_view arquivo, const ProblemaLexico& p);

// The extension by the path rule: from the last "." with no separator after
// it; empty when there is none.
std::string extensaoDe(const std::string& caminho);

// Prints every diagnostic, in order.
void imprimirDiagnosticos(const ResultadoValidacao& r);
