// The semantic audit: the model goes to a remote language model for review.
#pragma once

#include <string>
#include <vector>

#include "ast.h"

struct RelatorioSemantico {
  std::vector<std::string> Gaps;
  std::vector<std::string> Contradicoes;
  std::vector<std::string> RefsMortas;
  std::vector<std::string> EntidadesOrfas;
  std::vector<std::string> CoberturaBuracos;
  std::vector<std::string> Sugestoes;
  std::string Erro;  // empty on success; then the lists hold the findings
};

// Runs the whole audit. Every failure ends up in the report's Erro.
RelatorioSemantico AuditarSemantica(const ArquivoKovra& ast);

// Prints the report on the console.
void ImprimirRelatorioSemantico(const RelatorioSemantico& rel);

// The report as Markdown for the entry file; empty when there is nothing.
std::string RelatorioParaMD(const RelatorioSemantico* rel);

// The model as indented JSON (the audit's wire form).
std::string serializarAST(const ArquivoKovra& ast);
