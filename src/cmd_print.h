// The console output of the commands that the library modules only render
// as text: the libraries return text, the commands decide when it is shown.
#pragma once

#include <string_view>

#include "semantic_report.h"
#include "skills.h"

// Prints the skills report (nothing when both lists are empty).
void imprimirSkills(const ResultadoSkills& r);

// Prints the semantic audit report.
void ImprimirRelatorioSemantico(const RelatorioSemantico& rel);

// Prints the key-source block of the info command (never asks the user).
void ExibirFonteAuth();

// Prints one progress line of the semantic audit at once, even without its
// line break: the wait for the reply follows.
void ImprimirAvisoAuditoria(std::string_view linha);
