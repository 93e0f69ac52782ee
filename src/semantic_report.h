// The audit report and its two renderings: the console (in the active
// language) and Markdown for the entry file (always Portuguese). Apart from
// the audit itself, so that what renders a report needs no network.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct RelatorioSemantico {
  std::vector<std::string> Gaps;
  std::vector<std::string> Contradicoes;
  std::vector<std::string> RefsMortas;
  std::vector<std::string> EntidadesOrfas;
  std::vector<std::string> CoberturaBuracos;
  std::vector<std::string> Sugestoes;
  std::string Erro;  // empty on success; then the lists hold the findings
};

// Prints the report on the console.
void ImprimirRelatorioSemantico(const RelatorioSemantico& rel);

// One console category: bold title, then one coloured bullet per item;
// nothing when `itens` is empty.
void imprimirCategoria(std::string_view titulo, const std::vector<std::string>& itens,
                       std::string (*colorFn)(std::string_view));

// The report as Markdown for the entry file; empty when there is nothing.
std::string RelatorioParaMD(const RelatorioSemantico* rel);
