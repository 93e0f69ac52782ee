/*
 * Thin console wrappers: each writes text rendered elsewhere through Escrever, and only the audit
 * line also flushes standard output.
 */
#include "cmd_print.h"

#include <cstdio>

#include "auth.h"
#include "term.h"

void imprimirSkills(const ResultadoSkills& r) { Escrever(skillsParaConsole(r)); }

void ImprimirRelatorioSemantico(const RelatorioSemantico& rel) {
  Escrever(RelatorioSemanticoParaConsole(rel));
}

void ExibirFonteAuth() { Escrever(TextoFonteAuth()); }

void ImprimirAvisoAuditoria(std::string_view linha) {
  Escrever(linha);
  std::fflush(stdout);
}
