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
#include "report.h"

// The version of the JSON document's layout; it grows when a member changes
// meaning or goes away, not when one is added.
inline constexpr int kVersaoFormatoDiff = 1;

// What a comparison report is about, beside its changes.
struct EntradaDiff {
  std::string_view Antigo;  // how the older source is named ("a.kovra", "a.kovra@v1.0")
  std::string_view Novo;    // the newer source, the path as typed
  std::optional<std::string_view> Desde;  // --since: the revision the older one comes from
  std::string_view Commit;                // --since: the commit it names
  bool AntigoAusente = false;             // the revision had no such file: all is new
  std::span<const Mudanca> Mudancas;
  std::optional<ClasseMudanca> FalharEm;  // --fail-on
};

// True when the run's exit code is 1: --fail-on reached.
bool FalhouDiff(const EntradaDiff& e);

// The one-line message of `m` in the active language.
std::string TextoMudanca(const Mudanca& m);

// The report in `formato`, whole; the console's (Texto) is coloured when
// standard output is a terminal and its source texts made visible.
std::string RenderizarDiff(FormatoSaida formato, const EntradaDiff& e);

// The report of a run that could not compare: a source that could not be
// read, a revision git could not give. Texto gives the console's failure
// line; the machine formats say it in their own way.
std::string RenderizarFalhaDiff(FormatoSaida formato, const EntradaDiff& e,
                                const FalhaRelatorio& f);

// The change module for the coding agent: what changed since the revision,
// heaviest class first, with fixed Portuguese texts around the messages
// (which follow the active language, as the entry file's review list does).
std::string ModuloMudancas(const EntradaDiff& e);

// The address of the documentation of the changes: their section of
// diff.md as installed.
std::string UriDeAjudaDiff();
