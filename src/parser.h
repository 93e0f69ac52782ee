// The block parser: lexer items become the source model.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ast.h"
#include "findings.h"
#include "lexer.h"
#include "parser_names.h"

struct ResultadoParse {
  ArquivoKovra Arquivo;
  std::vector<std::string> Erros;  // the lexical problem lines, in line order
  // What the parser ignored, guessed or could not place (notes), in line
  // order; in the active language.
  std::vector<Finding> Notas;
};

// Parses a whole source text. Never fails.
ResultadoParse ParsearArquivo(std::string_view conteudo, std::string_view arquivo);

struct Montador;

// Parses a source text that arrives in pieces, so that the whole text never
// has to be in memory at once: each line is classified and applied as it is
// read. The same pieces joined give the same result as ParsearArquivo over
// the joined text. A parser serves one file.
class Parser {
 public:
  // With `problema`, the lexical problem lines go there as they are met and
  // the result's Erros stays empty; without it they are collected there.
  explicit Parser(std::string_view arquivo, ReceptorProblemas problema = nullptr);
  ~Parser();
  Parser(const Parser&) = delete;  // the lexer refers to arquivo_
  Parser& operator=(const Parser&) = delete;

  // Parses the lines of `pedaco`. Every piece but the last must end with a
  // line break; `ultimo` marks the last one. Nothing refers to `pedaco`
  // after the call.
  void Alimentar(std::string_view pedaco, bool ultimo);
  // The result, after the last piece.
  ResultadoParse Terminar();

  // For a caller that feeds only some lines of a text: after the first
  // piece, the next one starts at line `n` (1-based) of the whole text.
  void ContinuarNaLinha(int64_t n) { lexer_.linha = n - 1; }
  // Each heading read from now on goes to `titulos` as its item kind
  // (ItemNivel1..3) and line.
  void AnotarTitulos(std::vector<std::pair<TipoItem, int64_t>>* titulos) { titulos_ = titulos; }

 private:
  std::string arquivo_;
  std::unique_ptr<Montador> montador_;
  Lexer lexer_;
  bool primeiro_ = true;
  std::vector<std::string> erros_;
  ReceptorProblemas problema_;
  std::vector<std::pair<TipoItem, int64_t>>* titulos_ = nullptr;
};

// The modifier words of field declarations. Declarations are not filtered by
// it: an unknown modifier is stored as well.
inline constexpr std::string_view modificadoresCampo[] = {
    "obrigatorio",    "opcional",       "privado",
    "unico",          "auto-incremento", "chave-primaria",
    "indexado",       "unico-indexado",  "criptografar",
};

struct ValorCampo {
  std::string tipo;               // lower case up to the first "("
  std::vector<std::string> mods;  // canonical modifiers, in order
  std::string padrao;             // from the last "padrao: x" part, unquoted
};

// Reads a field declaration value: "tipo, modificador, ..., padrao: x".
ValorCampo parsearValorCampo(std::string_view valor);

// Splits at commas outside parentheses. The parts are views into `s`,
// untrimmed; there is always at least one.
std::vector<std::string_view> splitVirgula(std::string_view s);

// The field types the language guide and the shipped examples use, offered
// by completion. A field's type is any text: declarations are not checked
// against this list, and a type is only lower-cased, never translated.
inline constexpr std::string_view tiposCampo[] = {
    "texto", "inteiro", "decimal",  "booleano", "data",
    "data-hora", "uuid", "arquivo", "enum", "lista",
};

// The methods a route may start with, as reports and notes spell them.
inline constexpr std::string_view kMetodosHTTP[] = {"GET",    "POST", "PUT",    "PATCH",
                                                    "DELETE", "HEAD", "OPTIONS"};

// The method that `w`, a route's first word ("post"), names in any case, as
// kMetodosHTTP spells it; empty when it names none.
std::string_view MetodoHTTP(std::string_view w);

// Completion reads the parser's own vocabulary: the heading words of each
// level (palavrasNivel1/2/3, parser_names.h), the synonyms (`sinonimos`),
// the modifiers (`modificadoresCampo`), the types above and the attribute
// keys below.

// The attribute keys `b` knows of its own, in its table's order: one entry
// per attribute, the spellings of its key with the canonical one first. Keys
// the block stores under any name (fields, extras, wireframes, responses)
// and those it leaves to its root are not listed. Valid for the whole run.
std::span<const std::span<const std::string_view>> chavesDeAtributo(Bloco b);

// True when each block's route in the parser agrees with the routing
// context's profile of that block (its record, attributes, instructions).
bool RotasCoerentes();
