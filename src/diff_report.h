// The renderings of a list of changes (diff.h): the console, a JSON
// document, a SARIF 2.1.0 log, GitHub workflow commands, Markdown, and the
// change module that compile --since writes beside the other modules. Each
// returns text; the commands print or write it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "diff.h"
#include "i18n.h"
#include "report.h"

// The version of the JSON document's layout; it grows when a member changes
// meaning or goes away, not when one is added.
inline constexpr int kVersaoFormatoDiff = 2;

// What a comparison report is about, beside its changes.
struct EntradaDiff {
  std::string_view Antigo;  // how the older source is named ("a.kovra", "HEAD~1:a.kovra")
  std::string_view Novo;    // the newer source, the path as typed
  // Each source's file, for a place in it: the path as typed, or the path
  // within the revision; empty for standard input (Novo is used then).
  std::string_view ArquivoAntigo, ArquivoNovo;
  std::string_view RevisaoAntiga;         // the git revision the older source was read at, if any
  std::optional<std::string_view> Desde;  // --since: the source against itself at this revision
  std::string_view Commit;                // the commit the revision names
  bool AntigoAusente = false;             // --since: the revision had no such file: all is new
  std::span<const Mudanca> Mudancas;
  std::optional<LimiteFalha> Limite;      // --fail-on, when given
  int ErrosAntigo = 0, ErrosNovo = 0;     // the errors check finds in each source
  // The newer model, when the caller has it: the change module then also
  // names the endpoints and services that apply a changed rule.
  const ArquivoKovra* ModeloNovo = nullptr;
};

// True when the run's exit code is 1: --fail-on reached.
bool FalhouDiff(const EntradaDiff& e);

// The one-line message of `m` in the active language, or in `idioma`.
std::string TextoMudanca(const Mudanca& m);
std::string TextoMudanca(const Mudanca& m, const Messages& idioma);

// The report in `formato`, whole; the console's (Texto) is coloured when
// standard output is a terminal and its source texts made visible.
std::string RenderizarDiff(FormatoSaida formato, const EntradaDiff& e);

// The report of a run that could not compare: a source that could not be
// read, a revision git could not give. Texto gives the console's failure
// line; the machine formats say it in their own way.
std::string RenderizarFalhaDiff(FormatoSaida formato, const EntradaDiff& e,
                                const FalhaRelatorio& f);

// The change module for the coding agent, in Portuguese like every
// generated file: block by block, what to create, what to change or
// migrate (a field with its old and new declaration), what to remove, a
// warning about existing data for each breaking change, and the rules and
// endpoints to test again.
std::string ModuloMudancas(const EntradaDiff& e);

// The address of the documentation of the changes: their section of
// diff.md as installed.
std::string UriDeAjudaDiff();
