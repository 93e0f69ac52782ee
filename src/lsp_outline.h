// What the language server knows of a source beyond its model: where each
// heading, declaration and cross-reference stands in the text. Built by one
// pass of the lexer through the routing context the parser itself follows
// (routing.h), so that every table, rule, field and reference found here is
// one the parser also reads. Pure functions over the text; positions are
// byte offsets into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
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
  Bloco bloco = Bloco::Nenhum;  // in Esboco::registros: endpoint, screen or service
};

// A relationship line of a table: its destination table and field.
struct RefTabela {
  std::string_view tabela;
  Trecho trechoTabela;
  std::string_view campo;
  Trecho trechoCampo;
  std::string_view origem;  // the field of the table that holds the line
  Trecho trechoOrigem;
  int64_t dona = -1;        // that table, in Esboco::tabelas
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
  std::vector<DeclaracaoEsboco> registros;  // endpoints, screens and services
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
  std::string documentacao;  // Markdown; may be empty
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

// The table's fields and the rule's condition behind completion items that
// name a declared table or rule: each such item gets a detail and, in
// Markdown, the hover text of what it names.
void DocumentarItens(const Esboco& e, const ArquivoKovra& modelo, Completacao* c);

// ---------------------------------------------------------------------------
// Rename and highlight.

// A name that can be renamed: a table's, a rule's, a table field's, or an
// endpoint's, a screen's or a service's.
struct Nomeavel {
  enum Tipo { Nenhum, Tabela, Regra, Campo, Registro } tipo = Nenhum;
  Bloco bloco = Bloco::Nenhum;  // Registro: its block
  std::string_view nome;        // the record's name; Campo: its table's
  std::string campo;            // Campo: the key as the model stores it
  Trecho trecho;                // the name under the position
};

// The renameable name that covers byte `b` (its end included).
Nomeavel NomeavelEm(const Esboco& e, std::string_view texto, size_t b);

// Every place that names what `n` names, declarations included, in text
// order: what a rename rewrites and what a highlight marks.
std::vector<Trecho> Ocorrencias(const Esboco& e, const Nomeavel& n);

enum class RecusaNome { Nenhuma, Invalido, Conflito };

// Whether `novo` may replace the name of `n`: Invalido when the language
// would not read it back as that name in each of its places, Conflito when
// a declaration of the same kind already has it (compared as the checks
// compare names: a table's, rule's or record's whole name, a field's key
// lower-cased, within its table).
RecusaNome RecusaDeNome(const Esboco& e, const Nomeavel& n, std::string_view novo);

// ---------------------------------------------------------------------------
// Folding and semantic tokens.

// A foldable run of lexer lines (1-based, both ends included).
struct Dobra {
  int64_t ini = 0;
  int64_t fim = 0;
  bool comentario = false;
};

// A heading's block (up to its last non-blank line) and each run of two or
// more comment lines, in order of their first line.
std::vector<Dobra> Dobras(const Esboco& e, std::string_view texto);

// The token types and modifiers of semantic colouring, in legend order.
enum TipoToken : uint32_t {
  TokenPalavra,    // keyword: a heading's block word or name
  TokenNumero,     // number: a heading's number
  TokenTabela,     // class: a table's name, declared or referenced
  TokenRegra,      // function: a rule's name, declared or referenced
  TokenRegistro,   // struct: an endpoint's, screen's or service's name
  TokenChave,      // property: an attribute's key, a field's name
  TokenTipo,       // type: a field's type
  TokenModificador,  // modifier: a field's modifier
  TokenComentario,   // comment
  kNumTiposToken,
};
inline constexpr std::string_view kLegendaTipos[] = {
    "keyword", "number", "class", "function", "struct", "property", "type", "modifier", "comment",
};
static_assert(std::size(kLegendaTipos) == kNumTiposToken);
inline constexpr uint32_t kModDeclaracao = 1;  // bit 0: the declaration
inline constexpr std::string_view kLegendaModificadores[] = {"declaration"};

struct TokenSemantico {
  Trecho trecho;  // on one line
  TipoToken tipo = TokenPalavra;
  uint32_t mods = 0;
};

// The tokens of `texto` in text order, never overlapping.
std::vector<TokenSemantico> TokensSemanticos(const Esboco& e, std::string_view texto);

// ---------------------------------------------------------------------------
// Quick fixes that write text.

// One replacement of the text: the bytes of `trecho` become `novo` (an
// insertion when the span is empty).
struct EdicaoTexto {
  Trecho trecho;
  std::string novo;
};

// A skeleton block declaring table or rule `nome` (`b` is Bloco::Tabela or
// Bloco::Regra): after the last block of its kind with the next number at
// that level, else at the end of its root block, else with a root of its
// own at the end of the text.
EdicaoTexto DeclararEsqueleto(const Esboco& e, std::string_view texto, Bloco b,
                              std::string_view nome);

// An attribute line `chave: valor` for the record whose heading is the last
// one at or before byte `b`: after the last non-blank line of that heading's
// own lines, indented as its first indented line. Nothing (an empty span
// and text) when no heading comes before `b`.
EdicaoTexto AcrescentarChave(const Esboco& e, std::string_view texto, size_t b,
                             std::string_view chave, std::string_view valor);
