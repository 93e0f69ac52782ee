// Skill suggestion: the built-in catalogue, trigger matching and rendering.
#pragma once

#include <string>
#include <vector>

#include "ast.h"

struct SkillSugerida {
  std::string ID;
  std::string Motivo;  // the trigger that fired, as written in the catalogue
};

struct ResultadoSkills {
  std::vector<std::string> Declaradas;
  std::vector<SkillSugerida> Sugeridas;
};

// Declared skills plus suggestions from the catalogue, in catalogue order.
ResultadoSkills AnalisarSkills(const ArquivoKovra& ast);

// Prints the console report (nothing when both lists are empty).
void imprimirSkills(const ResultadoSkills& r);

// The Markdown section, or the empty text when both lists are empty.
std::string skillsParaMD(const ResultadoSkills& r);
