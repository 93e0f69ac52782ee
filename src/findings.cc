/*
 * Builds one constant table of finding definitions from findings.def, with each row stored at the
 * index equal to its code's value. All lookups by code go through Definicao, the only bounds
 * check, so a code without a row reads as "Unknown" and is always shown.
 */
#include "findings.h"

namespace {

// Sempre and ComLint spell out the def file's lint column, and each becomes the row's SoComLint
// flag.
constexpr DefinicaoAchado kDefinicoes[] = {
#define Sempre false
#define ComLint true
#define FINDING(codigo, nivel, msg, det, console, ajuda) \
  {CodigoAchado::codigo, #codigo, nivel, &Messages::msg, det, console, ajuda},
#include "findings.def"
#undef FINDING
#undef Sempre
#undef ComLint
};

// The table is indexed by code: its rows must follow the enumeration, which
// the same file generates, so this only guards against a hand edit here.
static_assert([] {
  for (size_t i = 0; i < std::size(kDefinicoes); ++i)
    if (static_cast<size_t>(kDefinicoes[i].Codigo) != i) return false;
  // Nenhum equals the row count, so Definicao finds it out of range and returns null.
  return std::size(kDefinicoes) == static_cast<size_t>(CodigoAchado::Nenhum);
}());

}  // namespace

std::string Icone(NivelDiag n) {
  switch (n) {
    case NivelErro: return M->LevelError;
    case NivelAviso: return M->LevelWarning;
    case NivelInfo: return M->LevelInfo;
    case NivelOK: return M->LevelOK;
    case NivelNota: return M->LevelNote;
  }
  return "?";
}

std::span<const DefinicaoAchado> DefinicoesAchados() { return kDefinicoes; }

const DefinicaoAchado* Definicao(CodigoAchado c) {
  const auto i = static_cast<size_t>(c);
  return i < std::size(kDefinicoes) ? &kDefinicoes[i] : nullptr;
}

std::string_view NomeDoCodigo(CodigoAchado c) {
  const DefinicaoAchado* d = Definicao(c);
  return d ? d->Nome : std::string_view("Unknown");
}

bool SoComLint(const Finding& f) {
  const DefinicaoAchado* d = Definicao(f.Codigo);
  return d && d->SoComLint;
}

void Sugerir(Finding* f, std::string_view palavra) {
  f->Sugestoes.emplace_back(palavra);
  // Suggestions accumulate, but the detail names only the latest word.
  f->Detalhe = Fmt(M->SugDidYouMean, palavra);
}

Finding AchadoLexico(const ProblemaLexico& p, std::string_view arquivo) {
  Finding f;
  f.Nivel = NivelAviso;
  f.Msg = TextoProblemaLexico(p.Conteudo);
  f.Pos = ::Pos{p.Linha, 0, arquivo};
  f.Codigo = CodigoAchado::LexUnrecognizedLine;
  f.Faixa = FaixaNaLinha(p.Conteudo, p.Linha, {});
  return f;
}
