// Findings as data: every finding the program reports has one row in
// findings.def giving its code, level, message, detail and help. A finding
// is made once, as a `Diagnostico` (alias `Finding`), from its code, where
// it points and the message's arguments; each surface (the console, the
// JSON, SARIF and GitHub reports, the language server) renders that record
// and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "i18n.h"
#include "lexer.h"

enum NivelDiag : int {
  NivelErro = 0,
  NivelAviso = 1,
  NivelInfo = 2,
  NivelOK = 3,
  NivelNota = 4,  // what the front end ignored, guessed or could not place
};

// The level label from the active catalogue; "?" for an unknown level.
std::string Icone(NivelDiag n);

// Every finding's code, in the order of findings.def; Nenhum for a finding
// made by hand with a message and no row.
enum class CodigoAchado : uint16_t {
#define FINDING(codigo, nivel, msg, det, console, ajuda) codigo,
#include "findings.def"
#undef FINDING
  Nenhum,
};

// One row of findings.def.
struct DefinicaoAchado {
  CodigoAchado Codigo = CodigoAchado::Nenhum;
  std::string_view Nome;  // the code as reports write it ("ValErrEpDeadRule")
  NivelDiag Nivel = NivelErro;
  const char* Messages::*Mensagem = nullptr;
  const char* Messages::*Detalhe = nullptr;  // null when the finding has none
  bool SoComLint = false;  // the text report shows it only under --lint
  std::string_view Ajuda;  // one English line
};

// Every row, in the order of findings.def.
std::span<const DefinicaoAchado> DefinicoesAchados();
// The row of `c`; null for CodigoAchado::Nenhum.
const DefinicaoAchado* Definicao(CodigoAchado c);
// The code as reports write it; "Unknown" for a finding without a row.
std::string_view NomeDoCodigo(CodigoAchado c);

// One finding. `Pos` is where the console points (the line of the record it
// is about); `Faixa` is the token the finding is about, which the reports
// and the editor show, on its own line (Linha 0 when there is none: the
// finding is about the whole file). Texts are in the active language.
struct Diagnostico {
  NivelDiag Nivel = NivelErro;
  std::string Msg;
  std::string Detalhe;
  std::optional<::Pos> Pos;  // none for findings about the whole file
  CodigoAchado Codigo = CodigoAchado::Nenhum;
  ::Range Faixa;
  std::vector<std::string> Sugestoes;  // known words close to a misspelt one
};
using Finding = Diagnostico;

// A finding of `codigo` with its row's level, its message filled with
// `args` and its detail, both in the active language, pointing at `pos` and
// `faixa`.
template <class... A>
Finding NovoAchado(CodigoAchado codigo, std::optional<::Pos> pos, const ::Range& faixa,
                   const A&... args) {
  const DefinicaoAchado& d = *Definicao(codigo);
  Finding f;
  f.Nivel = d.Nivel;
  f.Msg = Fmt(M->*d.Mensagem, args...);
  if (d.Detalhe) f.Detalhe = M->*d.Detalhe;
  f.Pos = std::move(pos);
  f.Codigo = codigo;
  f.Faixa = faixa;
  return f;
}

// The line `f` points at: its token's, else its record's; 0 for a finding
// about the whole file.
inline int64_t LinhaDoAchado(const Finding& f) {
  if (f.Faixa.Linha > 0) return f.Faixa.Linha;
  return f.Pos && f.Pos->Linha > 0 ? f.Pos->Linha : 0;
}

// True when the text report shows `f` only under --lint; a finding made by
// hand is always shown.
bool SoComLint(const Finding& f);

// Adds `palavra` as the suggestion of `f`, and the detail that offers it.
void Sugerir(Finding* f, std::string_view palavra);

// A lexical problem of the source `arquivo` as a finding: its message is
// TextoProblemaLexico, its range the line's trimmed text.
Finding AchadoLexico(const ProblemaLexico& p, std::string_view arquivo);

// True for a lexical problem, which counts apart from the validator's
// findings.
inline bool EhLexico(const Finding& f) { return f.Codigo == CodigoAchado::LexUnrecognizedLine; }
