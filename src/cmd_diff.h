// What compile --since takes from the diff command: the source against an
// older version of itself, and the change module that tells the coding
// agent what moved since the code was written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "compiler.h"
#include "diff.h"

// A version of a description as the command line names it.
struct Referencia {
  enum class Tipo {
    Arquivo,       // a file, the path as typed
    Entrada,       // "-": standard input
    Revisao,       // "REV:PATH": PATH as git reads it at REV
    MesmoCaminho,  // a bare revision after --since: the source's own path at REV
  };
  Tipo tipo = Tipo::Arquivo;
  std::string caminho;  // the file, or the path within the revision
  std::string rev;      // Revisao, MesmoCaminho: the revision
};

// Reads `texto`: "-", an existing file, "REV:PATH" (split at the first
// colon), or else a file. With `fonte` (the source --since compares), a
// word that is neither a file nor REV:PATH is a revision of `fonte`. An
// existing file wins: "./main" names a file, "main:" never does.
Referencia LerReferencia(const std::string& texto, const std::string* fonte);

struct MudancasDesde {
  std::string Revisao;  // as typed after --since
  std::string Commit;   // the commit it names; empty for a file
  std::string Antigo;   // how the older source is named: "loja.kovra@v1.0", "v1:loja.kovra"
  std::string Novo;     // the source's name
  bool Ausente = false;  // the revision had no such file
  std::vector<Mudanca> Mudancas;
};

// Compares `atual`, the parsed source `caminho`, with the older version
// `ref` names (see LerReferencia). False with the failure line in `*err`
// when there is no reference given, a bare revision is asked of standard
// input, or the older version cannot be read.
bool CompararComReferencia(const std::string& caminho, const std::string& ref,
                           const ArquivoKovra& atual, MudancasDesde* out, std::string* err);

// The change module of the modules named after `base`; `atual` is the
// newer model, for the endpoints that apply a changed rule.
ArquivoGerado ArquivoMudancas(const MudancasDesde& d, std::string_view base,
                              const ArquivoKovra* atual);

// The console line that names the module and counts its changes.
std::string LinhaMudancasDesde(const MudancasDesde& d, std::string_view base);
