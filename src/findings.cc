#include "findings.h"

namespace {

constexpr DefinicaoAchado kDefinicoes[] = {
#define FINDING(codigo, nivel, msg, det, ajuda) \
  {CodigoAchado::codigo, #codigo, nivel, &Messages::msg, det, ajuda},
#include "findings.def"
#undef FINDING
};

// The table is indexed by code: its rows must follow the enumeration, which
// the same file generates, so this only guards against a hand edit here.
static_assert([] {
  for (size_t i = 0; i < std::size(kDefinicoes); ++i)
    if (static_cast<size_t>(kDefinicoes[i].Codigo) != i) return false;
  return std::size(kDefinicoes) == static_cast<size_t>(CodigoAchado::Nenhum);
}());

}  // namespace

std::string Icone(NivelDiag n) {
  switch (n) {
    case NivelErro: return M->LevelError;
    case NivelAviso: return M->LevelWarning;
    case NivelInfo: return M->LevelInfo;
    case NivelOK: return M->LevelOK;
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

Finding AchadoLexico(const ProblemaLexico& p, std::string_view arquivo) {
  Finding f;
  f.Nivel = NivelAviso;
  f.Msg = TextoProblemaLexico(p.Conteudo);
  f.Pos = ::Pos{p.Linha, 0, arquivo};
  f.Codigo = CodigoAchado::LexUnrecognizedLine;
  f.Faixa = FaixaNaLinha(p.Conteudo, p.Linha, {});
  return f;
}
