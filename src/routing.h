// The routing context: where each line of a source goes, decided once for
// the parser and for the language server's outline and completion, so the
// two can never disagree on which block a line belongs to.
//
// It is a module of its own rather than part of parser_names: the name
// tables there turn one heading's text into a root, block or sub-item and
// know nothing of what came before; this module is the state those answers
// build up heading after heading, and what that state makes of a line. The
// questions about one key (is it a field, does it name rules) read the keys
// of the parser's attribute tables through chavesDeAtributo (parser.h); the
// tables themselves stay beside the code that applies them.
//
// Everything here is a pure function over plain records, and cheap enough to
// ask for every line: no allocation, no copy of a text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "parser_names.h"

// The routing state after the headings read so far: the root, the block its
// own lines go to (Nenhum when none), the sub-block a level-2 heading opened
// or named, the block of the record that heading opened (Nenhum when it
// opened none) and the sub-item of the last level-3 heading.
struct ContextoBloco {
  BlocoRaiz raiz = BlocoRaiz::Nenhuma;
  Bloco blocoDaRaiz = Bloco::Nenhum;
  Bloco bloco = Bloco::Nenhum;
  Bloco aberto = Bloco::Nenhum;
  SubItem subItem = SubItem::Outro;
  friend bool operator==(const ContextoBloco&, const ContextoBloco&) = default;
};

// What kind of lines a block takes of its own. A block without attributes
// (or instructions) of its own leaves them to its root's block; a block with
// them keeps them even where its record is absent, and they then drop.
struct PerfilBloco {
  Bloco bloco;          // the row's own block: the rows follow the enumeration
  bool registro;        // each heading that opens it starts a record of its own
  bool atributos;       // it has an attribute table
  bool instrucoes;      // it has a list of instructions
  bool semInstrucoesEmRespostas;  // instructions under its responses sub-item drop
};

inline constexpr PerfilBloco kPerfisBloco[] = {
    // block, record per heading, attributes, instructions, none in responses
    {Bloco::Nenhum, false, false, false, false},
    {Bloco::Stack, false, true, false, false},
    {Bloco::Skills, false, false, true, false},
    {Bloco::Convencoes, false, true, true, false},
    {Bloco::ConfigDB, false, true, true, false},
    {Bloco::Tabela, true, true, true, false},
    {Bloco::Regra, true, true, true, false},
    {Bloco::Endpoint, true, true, true, true},
    {Bloco::Tela, true, true, true, false},
    {Bloco::Servico, true, true, true, false},
    {Bloco::Projeto, false, true, true, false},
    {Bloco::Seguranca, false, true, true, false},
};
static_assert(std::size(kPerfisBloco) == kNumBlocos);
static_assert([] {
  for (size_t i = 0; i < std::size(kPerfisBloco); ++i)
    if (static_cast<size_t>(kPerfisBloco[i].bloco) != i) return false;
  return true;
}());

// The row of `b` in kPerfisBloco.
constexpr const PerfilBloco& PerfilDe(Bloco b) { return kPerfisBloco[static_cast<size_t>(b)]; }

// The spellings of the key that names rules, in the blocks whose attribute
// table lists it; the canonical one first, unused slots empty.
inline constexpr std::array<std::string_view, 4> kChavesRegras = {"regras", "rules"};

// The context a level-1 heading named `nome` starts: its root and the root's
// own block, with no sub-block, record or sub-item.
ContextoBloco ContextoDoTitulo1(std::string_view nome);

// The context after a level-2 heading under `c`, `t` being that heading as
// lerTituloNivel2 reads it under c.raiz: its sub-block, the record it opens
// when its block makes one per heading, no sub-item.
constexpr ContextoBloco ContextoDoTitulo2(const ContextoBloco& c, const TituloNivel2& t) {
  ContextoBloco d = c;
  // A word that opens nothing may still name a sub-block: that block, not the
  // root's, then takes the lines.
  d.bloco = t.bloco;
  d.aberto = t.abre && PerfilDe(t.bloco).registro ? t.bloco : Bloco::Nenhum;
  d.subItem = SubItem::Outro;
  return d;
}

// The context after a level-3 heading named `nome` under `c`: only the
// sub-item changes.
ContextoBloco ContextoDoTitulo3(const ContextoBloco& c, std::string_view nome);

// The questions every line asks are answered here, in the header, so that
// the parser's loop pays no call for them. A root's own block takes both
// attributes and instructions (routing.cc checks it), so neither look-up
// below needs a second test.

// The block whose attribute table takes an attribute line under `c`: the
// sub-block's when it has one, else its root's; Nenhum when the line drops.
constexpr Bloco BlocoDoAtributo(const ContextoBloco& c) {
  return PerfilDe(c.bloco).atributos ? c.bloco : c.blocoDaRaiz;
}

// The block whose instruction list takes an instruction line under `c`,
// chosen the same way; Nenhum when the line drops.
constexpr Bloco BlocoDaInstrucao(const ContextoBloco& c) {
  const Bloco b = PerfilDe(c.bloco).instrucoes ? c.bloco : c.blocoDaRaiz;
  return PerfilDe(b).semInstrucoesEmRespostas && c.subItem == SubItem::Respostas ? Bloco::Nenhum
                                                                                 : b;
}

// What becomes of an attribute line whose key the table of its block does
// not list: it drops, or it is a table's field, an endpoint's input field,
// an endpoint's response, a screen's wireframe or an extra of the stack.
enum class Sobra : uint8_t { Descartada, Campo, Entrada, Resposta, Wireframe, Extra };

// Where unlisted keys go, by block and sub-item; a block with no row, or a
// sub-item no row of its block names, drops them.
struct DestinoSobra {
  Bloco bloco;
  bool todoSubItem;  // the row holds under any sub-item; else only under `subItem`
  SubItem subItem;
  Sobra sobra;
};
inline constexpr DestinoSobra kSobras[] = {
    {Bloco::Stack, true, SubItem::Outro, Sobra::Extra},
    {Bloco::Tabela, true, SubItem::Outro, Sobra::Campo},
    {Bloco::Endpoint, false, SubItem::DadosDeEntrada, Sobra::Entrada},
    {Bloco::Endpoint, false, SubItem::Respostas, Sobra::Resposta},
    {Bloco::Tela, false, SubItem::Wireframes, Sobra::Wireframe},
};

inline constexpr size_t kNumSubItens = static_cast<size_t>(SubItem::Respostas) + 1;

// kSobras by block and sub-item, so that a field line costs one look-up; the
// first row that holds wins.
inline constexpr auto kSobraPorBloco = [] {
  std::array<std::array<Sobra, kNumSubItens>, kNumBlocos> t{};
  for (const DestinoSobra& s : kSobras) {
    auto& linha = t[static_cast<size_t>(s.bloco)];
    for (size_t i = 0; i < kNumSubItens; ++i)
      if (linha[i] == Sobra::Descartada && (s.todoSubItem || static_cast<size_t>(s.subItem) == i))
        linha[i] = s.sobra;
  }
  return t;
}();

// The fate under `c` of an attribute key that the table of BlocoDoAtributo(c)
// does not list, when that block's record is present.
constexpr Sobra SobraDoAtributo(const ContextoBloco& c) {
  return kSobraPorBloco[static_cast<size_t>(BlocoDoAtributo(c))][static_cast<size_t>(c.subItem)];
}

// Whether an attribute line with key `chave` (lower-cased, canonical) under
// `c` declares a field of the open record (the record of c.aberto, the block
// the line goes to): a table's, or an endpoint input's.
bool DeclaraCampo(const ContextoBloco& c, std::string_view chave);

// Whether an attribute line with key `chave` (lower-cased, canonical) under
// `c` names a rule of the open record: its value is a rule's name.
bool NomeiaRegras(const ContextoBloco& c, std::string_view chave);

// Whether a relationship line under `c` belongs to the open table.
constexpr bool RecebeRelacao(const ContextoBloco& c) {
  return c.subItem == SubItem::Relacionamentos && c.aberto == Bloco::Tabela;
}
