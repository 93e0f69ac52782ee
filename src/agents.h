// Entry files for several coding agents at once (compile --agents): the
// targets, the files each one asks for, and their content merged with what a
// person already keeps in those files. Pure: the caller reads and writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "compiler.h"

// The lines around the generated text in a file a person may share with it.
inline constexpr std::string_view kMarcaInicioAgentes = "<!-- zararudad:begin -->";
inline constexpr std::string_view kMarcaFimAgentes = "<!-- zararudad:end -->";

// The first line of every .aider.conf.yml the compiler writes: a file without
// it belongs to someone else.
inline constexpr std::string_view kCabecalhoAider =
    "# GERADO AUTOMATICAMENTE PELO ZARARUDAD — NÃO EDITE ESTE ARQUIVO";

// One file that a target asks for.
struct ArquivoAgente {
  std::string Nome;       // relative to the output directory, "/"-separated
  std::string_view Alvo;  // the target's name
  FormaAgente Forma;
};

// What every file of the targets is made from.
struct FonteAgentes {
  std::string Corpo;                 // the entry file, with the block notice
  std::string Projeto;               // the project name as the entry's title shows it
  std::vector<std::string> Modulos;  // the module files written, in output order
};

// Every target name, in the order their files are written, for messages:
// "agents-md, claude, cursor, copilot, gemini, aider".
std::string NomesAlvosAgentes();

// Reads the value of --agents: target names separated by commas (spaces
// around a name and letter case do not count), or "all" for every target.
// `*alvos` gets the chosen names once each, in table order. False with the
// failure line's text, in the active language, in `*err` when the value or
// one of its names is empty, or a name is unknown (shown console-safe).
bool LerAlvosAgentes(std::string_view lista, std::vector<std::string_view>* alvos,
                     std::string* err);

// The files of `alvos` in table order; `base` names the cursor rule file.
std::vector<ArquivoAgente> ArquivosDosAlvos(const std::vector<std::string_view>& alvos,
                                            std::string_view base);

// The source of every target's content for compiler `c` and its `modulos`.
FonteAgentes NovaFonteAgentes(const Compilador& c, const std::vector<ArquivoGerado>& modulos);

// What Aider must be told to read: CONVENTIONS.md, then every module.
std::vector<std::string> LeiturasAider(const FonteAgentes& f);

// The whole content of file `a` (byte-order mark included where it belongs)
// when its present content is `existente` (nullptr: no file). Outside the
// marked block every byte of a person's text is kept; a file without the
// markers gets the block appended after one empty line. False when the file
// must be left as it is: a .aider.conf.yml that the compiler did not write.
bool RenderizarArquivoAgente(const ArquivoAgente& a, const FonteAgentes& f,
                             const std::string* existente, std::string* conteudo);

// `s` as a YAML double-quoted scalar that a YAML parser reads back as `s`;
// a byte that is not valid UTF-8 reads back as U+FFFD.
std::string AspasYAML(std::string_view s);
