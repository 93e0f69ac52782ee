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

// Where unlisted keys go, by block and sub-item; a block with no row, or a
// sub-item no row of its block names, drops them.
constexpr struct {
  Bloco bloco;
  bool todoSubItem;  // the row holds under any sub-item; else only `subItem`
  SubItem subItem;
  Sobra sobra;
} kSobras[] = {
    {Bloco::Stack, true, SubItem::Outro, Sobra::Extra},
    {Bloco::Tabela, true, SubItem::Outro, Sobra::Campo},
    {Bloco::Endpoint, false, SubItem::DadosDeEntrada, Sobra::Entrada},
    {Bloco::Endpoint, false, SubItem::Respostas, Sobra::Resposta},
    {Bloco::Tela, false, SubItem::Wireframes, Sobra::Wireframe},
};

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

ContextoBloco ContextoDoTitulo2(const ContextoBloco& c, const TituloNivel2& t) {
  ContextoBloco d = c;
  // A word that opens nothing may still name a sub-block: that block, not the
  // root's, then takes the lines.
  d.bloco = t.bloco;
  d.aberto = t.abre && PerfilDe(t.bloco).registro ? t.bloco : Bloco::Nenhum;
  d.subItem = SubItem::Outro;
  return d;
}

ContextoBloco ContextoDoTitulo3(const ContextoBloco& c, std::string_view nome) {
  ContextoBloco d = c;
  d.subItem = subItemDoTitulo(nome);
  return d;
}

Bloco BlocoDoAtributo(const ContextoBloco& c) {
  const Bloco b = PerfilDe(c.bloco).atributos ? c.bloco : c.blocoDaRaiz;
  return PerfilDe(b).atributos ? b : Bloco::Nenhum;
}

Bloco BlocoDaInstrucao(const ContextoBloco& c) {
  const Bloco b = PerfilDe(c.bloco).instrucoes ? c.bloco : c.blocoDaRaiz;
  const PerfilBloco& p = PerfilDe(b);
  if (!p.instrucoes || (p.semInstrucoesEmRespostas && c.subItem == SubItem::Respostas))
    return Bloco::Nenhum;
  return b;
}

Sobra SobraDoAtributo(const ContextoBloco& c) {
  const Bloco b = BlocoDoAtributo(c);
  for (const auto& s : kSobras)
    if (s.bloco == b && (s.todoSubItem || s.subItem == c.subItem)) return s.sobra;
  return Sobra::Descartada;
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

bool RecebeRelacao(const ContextoBloco& c) {
  return c.subItem == SubItem::Relacionamentos && c.aberto == Bloco::Tabela;
}
