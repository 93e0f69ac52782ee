// What the language server knows of a source beyond its model: where each
// heading, declaration and cross-reference stands in the text. Built by one
// pass of the lexer through the routing context the parser itself follows
// (routing.h), so that every table, rule, field and reference found here is
// one the parser also reads. Pure functions over the text; positions are
// byte offsets into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "parser_names.h"
#include "routing.h"

// A span of the text, in bytes: [ini, fim).
struct Trecho {
  size_t ini = 0;
  size_t fim = 0;
  friend bool operator==(const Trecho&, const Trecho&) = default;
};

// The protocol's symbol kinds used for the outline.
enum TipoSimbolo : int {
  SimboloModulo = 2,
  SimboloNamespace = 3,
  SimboloPacote = 4,
  SimboloMetodo = 6,
  SimboloCampo = 8,
  SimboloInterface = 11,
  SimboloFuncao = 12,
  SimboloLista = 18,
  SimboloObjeto = 19,
  SimboloEstrutura = 23,
  SimboloEvento = 24,
};

struct TituloEsboco {
  int nivel = 1;                 // 1 to 3
  int64_t linha = 0;             // the lexer's line number (1-based)
  size_t inicio = 0;             // the byte where its line starts
  int64_t linhaSeguinte = 0;     // that of the next heading of the same or a
                                 // higher level; 0 when the block runs to the end
  Trecho nome;                   // the record name, else the heading's name
  std::string_view rotulo;       // the text of `nome`, or the heading number
  std::string_view palavra;      // a level-2 heading's block word when it names a record
  TipoSimbolo tipo = SimboloObjeto;
  ContextoBloco contexto;        // in force from this heading on
};

// A field declaration of a table, or an input field of an endpoint.
struct CampoEsboco {
  size_t titulo = 0;     // the innermost heading above it
  int64_t tabela = -1;   // its table in Esboco::tabelas; -1 for an endpoint's input
  int64_t linha = 0;     // lexer line
  Trecho nome;           // the key as written
  std::string chave;     // the key as the model stores it (lower case)
  std::string_view valor;
};

// A table or rule heading that opens a record.
struct DeclaracaoEsboco {
  std::string_view nome;
  Trecho trecho;
  size_t titulo = 0;
  int64_t linha = 0;  // lexer line: the record's Pos.Linha
};

// A relationship line of a table: its destination table and field.
struct RefTabela {
  std::string_view tabela;
  Trecho trechoTabela;
  std::string_view campo;
  Trecho trechoCampo;
};

// A rule named by an endpoint's or a service's `regras` attribute.
struct RefRegra {
  std::string_view nome;
  Trecho trecho;
};

// Every list is in text order; views point into the text given to Esbocar.
struct Esboco {
  std::vector<TituloEsboco> titulos;
  std::vector<CampoEsboco> campos;
  std::vector<DeclaracaoEsboco> tabelas;
  std::vector<DeclaracaoEsboco> regras;
  std::vector<RefTabela> refsTabela;
  std::vector<RefRegra> refsRegra;
};

// The outline of `texto`, which must outlive the result.
Esboco Esbocar(std::string_view texto);

// What names a table or a rule at one place of the text.
struct Alvo {
  enum Tipo { Nenhum, Tabela, Regra, CampoDestino } tipo = Nenhum;
  std::string_view nome;   // the table or rule
  std::string_view campo;  // for CampoDestino: the field of table `nome`
  Trecho trecho;           // the name under the position
};

// The table or rule name (a declaration or a reference) that covers byte
// `b`, its end included.
Alvo AlvoEm(const Esboco& e, size_t b);

// Where `a` is declared: the heading names of the table or rule of that
// name, or for a destination field the field's key (the table's heading
// when the table has no such field). Empty when nothing is declared.
std::vector<Trecho> Definicoes(const Esboco& e, const Alvo& a);

// Every place that names the table or rule of `a` (a destination field
// counts as its table), in text order; declarations only when asked.
std::vector<Trecho> Referencias(const Esboco& e, const Alvo& a, bool comDeclaracao);

// The Markdown hover text of `a` from the model: a table's fields with their
// types, modifiers and defaults, a rule's context, condition and action.
// Empty when `a` names nothing declared.
std::string DicaMarkdown(const Esboco& e, const ArquivoKovra& modelo, const Alvo& a);

// The protocol's completion item kinds used here.
enum TipoItemCompletar : int {
  ItemCampo = 5,
  ItemPropriedade = 10,
  ItemPalavraChave = 14,
  ItemEstrutura = 22,
  ItemFuncao = 3,
  ItemTipo = 25,
};

struct ItemCompletar {
  std::string rotulo;
  std::string detalhe;  // may be empty
  std::string inserir;  // what replaces the word being typed
  TipoItemCompletar tipo = ItemPalavraChave;
};

struct Completacao {
  Trecho palavra;  // the text the items replace: the word typed so far
  std::vector<ItemCompletar> itens;
};

// The completion at byte `b` of `texto`, by what the line holds before it:
// block words after a heading number, the block's attribute keys at the
// start of an attribute line, table names (and their fields) after "->",
// types and modifiers in a field declaration, rule names after `regras:`.
// No items anywhere else.
Completacao Completar(const Esboco& e, std::string_view texto, size_t b);
