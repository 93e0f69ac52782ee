// Pieces of the compile command that are worth testing on their own.
#pragma once

#include <string>
#include <string_view>

// The default output directory for a source path: its directory part joined
// with the file's base name less its extension. Redundant separators and "."
// elements are dropped; ".." stays as written. "specs/agenda.kovra" gives
// "specs/agenda", "agenda.kovra" gives "agenda".
std::string pastaSaidaPadrao(std::string_view caminhoKovra);

// The agent as shown on the console: `agente`, or the default label when empty.
std::string agenteLabel(std::string_view agente);
