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

// The report as console text, in the active language; colour only when
// standard output is a terminal.
std::string RelatorioSemanticoParaConsole(const RelatorioSemantico& rel);

// One console category: bold title, then one coloured bullet per item;
// empty when `itens` is empty.
std::string CategoriaParaConsole(std::string_view titulo, const std::vector<std::string>& itens,
                                 std::string (*colorFn)(std::string_view));

// The report as Markdown for the entry file; empty when there is nothing.
std::string RelatorioParaMD(const RelatorioSemantico* rel);
