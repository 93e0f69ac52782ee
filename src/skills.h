// Skill suggestion: the built-in catalogue, trigger matching and rendering.
#pragma once

#include <string>
#include <string_view>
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

struct SkillCatalogEntry {
  std::string ID;
  std::string Descricao;
  std::vector<std::string> Gatilhos;  // in order of testing
};

struct SkillCatalog {
  std::string Version;
  std::vector<SkillCatalogEntry> Skills;
};

// The built-in catalogue as a JSON document (UTF-8, two-space indentation).
extern const std::string_view skillsCatalogBytes;

// Decodes a catalogue document. Returns the error text, empty on success;
// never throws. Keys the records do not name are ignored.
std::string decodificarCatalogo(std::string_view json, SkillCatalog* out);

// The built-in catalogue, decoded on the first successful call and cached;
// an empty catalogue (not cached) when the document cannot be decoded.
const SkillCatalog& carregarCatalogo();

// The lower-cased text the "menciona" triggers search: descriptions,
// instructions, field types, routes, actions, layouts, access (no names).
std::string textoDoAST(const ArquivoKovra& ast);

// True when `gatilho` is active for `ast`; `textoAST` is textoDoAST(ast).
bool gatilhoAtivado(std::string_view gatilho, const ArquivoKovra& ast,
                    std::string_view textoAST);

// Declared skills plus suggestions from the catalogue, in catalogue order.
ResultadoSkills AnalisarSkills(const ArquivoKovra& ast);

// The console report as text (empty when both lists are empty); colour only
// when standard output is a terminal.
std::string skillsParaConsole(const ResultadoSkills& r);

// The Markdown section, or the empty text when both lists are empty.
std::string skillsParaMD(const ResultadoSkills& r);
