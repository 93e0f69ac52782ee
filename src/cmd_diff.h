// What compile --since takes from the diff command: the source against
// itself at a git revision, and the change module that tells the coding
// agent what moved since the code was written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "compiler.h"
#include "diff.h"

struct MudancasDesde {
  std::string Revisao;  // as typed after --since
  std::string Commit;   // the commit it names
  std::string Antigo;   // how the older source is named: "loja.kovra@v1.0"
  std::string Novo;     // the source's name
  bool Ausente = false;  // the revision had no such file
  std::vector<Mudanca> Mudancas;
};

// Compares `atual`, the parsed source `caminho`, with that source at
// revision `rev`. False with the failure line in `*err` when there is no
// revision given, the source is standard input, or git cannot give it.
bool CompararComRevisao(const std::string& caminho, const std::string& rev,
                        const ArquivoKovra& atual, MudancasDesde* out, std::string* err);

// The change module of the modules named after `base`.
ArquivoGerado ArquivoMudancas(const MudancasDesde& d, std::string_view base);

// The console line that names the module and counts its changes.
std::string LinhaMudancasDesde(const MudancasDesde& d, std::string_view base);
