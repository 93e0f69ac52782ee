#include "routing.h"

#include <algorithm>
#include <span>

#include "parser.h"

namespace {

// The roots whose heading's block takes lines of its own; any other root
// leaves its lines to its sub-blocks.
constexpr struct {
  BlocoRaiz raiz;
  Bloco bloco;
} kBlocosDeRaiz[] = {
    {BlocoRaiz::Projeto, Bloco::Projeto},
    {BlocoRaiz::Seguranca, Bloco::Seguranca},
};
static_assert([] {
  for (const auto& r : kBlocosDeRaiz)
    if (!PerfilDe(r.bloco).atributos || !PerfilDe(r.bloco).instrucoes) return false;
  return true;
}());

// Whether `chave` is a spelling of a key that the table of `b` lists.
bool chaveListada(Bloco b, std::string_view chave) {
  for (std::span<const std::string_view> grafias : chavesDeAtributo(b))
    if (std::find(grafias.begin(), grafias.end(), chave) != grafias.end()) return true;
  return false;
}

}  // namespace

ContextoBloco ContextoDoTitulo1(std::string_view nome) {
  ContextoBloco c;
  c.raiz = raizDoTitulo(nome);
  for (const auto& r : kBlocosDeRaiz)
    if (r.raiz == c.raiz) c.blocoDaRaiz = r.bloco;
  return c;
}

ContextoBloco ContextoDoTitulo3(const ContextoBloco& c, std::string_view nome) {
  ContextoBloco d = c;
  d.subItem = subItemDoTitulo(nome);
  return d;
}

bool DeclaraCampo(const ContextoBloco& c, std::string_view chave) {
  const Bloco b = BlocoDoAtributo(c);
  if (b != c.aberto) return false;
  const Sobra s = SobraDoAtributo(c);
  return (s == Sobra::Campo || s == Sobra::Entrada) && !chaveListada(b, chave);
}

bool NomeiaRegras(const ContextoBloco& c, std::string_view chave) {
  const Bloco b = BlocoDoAtributo(c);
  if (b != c.aberto) return false;
  for (std::span<const std::string_view> grafias : chavesDeAtributo(b)) {
    if (grafias.empty() || grafias[0] != kChavesRegras[0]) continue;
    return std::find(grafias.begin(), grafias.end(), chave) != grafias.end();
  }
  return false;
}
