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
  size_t Modulo = 0;  // the module forms: its index in FonteAgentes::Modulos
};

// What every file of the targets is made from.
struct FonteAgentes {
  std::string Corpo;                 // the entry file, with the block notice
  std::string Projeto;               // the project name as the entry's title shows it
  std::vector<std::string> Modulos;  // the module files written, in output order
  std::vector<std::string> Conteudos;   // each module's text, as Modulos
  std::vector<std::string> Descricoes;  // what each module covers and its main names
  std::vector<std::string> AplicarEm;   // Copilot's applyTo for each module; empty: none
  // agents-md is named among the targets: CLAUDE.md imports AGENTS.md, and
  // GEMINI.md and copilot-instructions.md point at it, instead of a copy.
  bool Apontar = false;
  bool ComSkills = false;  // skills is among the targets: the entry says so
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

// The files of `alvos` in table order; `base` names the rule files of the
// entry. Each target's files for one module each follow its entry, for every
// name of `modulos` (the module files, "<base>-<block>.md").
std::vector<ArquivoAgente> ArquivosDosAlvos(const std::vector<std::string_view>& alvos,
                                            std::string_view base,
                                            const std::vector<std::string>& modulos = {});

// The source of every target's content for compiler `c` and its `modulos`,
// for the targets `alvos`; `apontar`: the list named agents-md itself (not
// through `all`), so the other entry files point at AGENTS.md.
FonteAgentes NovaFonteAgentes(const Compilador& c, const std::vector<ArquivoGerado>& modulos,
                              const std::vector<std::string_view>& alvos = {},
                              bool apontar = false);

// True when the --agents list `lista` names `alvo` itself, in any case.
bool NomeiaAlvo(std::string_view lista, std::string_view alvo);

// The skill name of the module file `modulo` ("<base>-<block>.md"): at most
// 64 characters, lower-case ASCII letters, digits and single hyphens, never
// at either end; the block's name is kept whole when the base is cut.
std::string NomeSkill(std::string_view modulo);

// The most a skill's description may hold, in characters.
inline constexpr size_t kMaxDescricaoSkill = 1024;

// Copilot's applyTo for a module, from the stack's words (the table of
// docs/language.md); empty when the stack says nothing about where it lives.
std::string AplicarEmCopilot(std::string_view modulo, const Stack* stack);

// The warning for a file over what its agent reads, in the active language;
// empty within the limit or for a target without one.
std::string AvisoDeTamanho(const ArquivoAgente& a, std::string_view conteudo);

// What Aider must be told to read: CONVENTIONS.md, then every module.
std::vector<std::string> LeiturasAider(const FonteAgentes& f);

// The largest existing file whose content is merged or examined: an entry
// file a person keeps is text, and a huge one is a mistake to stop at.
inline constexpr size_t kLimiteArquivoAgenteMiB = 64;
inline constexpr size_t kLimiteArquivoAgente = kLimiteArquivoAgenteMiB << 20;

// What becomes of one target's file.
enum class DestinoAgente {
  Gravar,   // write the rendered content
  Manter,   // leave the file as it is: a .aider.conf.yml someone else wrote
  Recusar,  // the file's markers or encoding can't be trusted: write nothing at all
};

// Why a person's file cannot take the block: its 1-based line and the
// reason, in the active language.
struct RecusaAgente {
  size_t Linha = 0;
  std::string Motivo;
};

// The whole content of file `a` (byte-order mark included where it belongs)
// when its present content is `existente` (nullptr: no file). Outside the
// marked block every byte of a person's text is kept, and the block takes the
// file's line endings; a file without the markers gets the block appended
// after one empty line, and a file this program wrote whole is written anew.
// Markers count only outside code fences, as one pair in order whose block
// starts with the generated notice; anything else, or a file in UTF-16,
// UTF-32 or with NUL bytes, is Recusar with `*recusa` set.
DestinoAgente RenderizarArquivoAgente(const ArquivoAgente& a, const FonteAgentes& f,
                                      const std::string* existente, std::string* conteudo,
                                      RecusaAgente* recusa = nullptr);

// True when `texto` is wholly this program's: it begins (after a byte-order
// mark) with the generated notice, or holds one sound marked block with
// nothing around it but blank lines and front matter. Anything else holds a
// person's words.
bool EscritoPeloCompilador(std::string_view texto);

// `s` as a YAML double-quoted scalar that a YAML parser reads back as `s`;
// a byte that is not valid UTF-8 reads back as U+FFFD.
std::string AspasYAML(std::string_view s);
