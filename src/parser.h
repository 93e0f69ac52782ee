// The block parser: lexer items become the source model.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "lexer.h"
#include "parser_names.h"

struct ResultadoParse {
  ArquivoKovra Arquivo;
  std::vector<std::string> Erros;  // the lexical problem lines, in line order
};

// Tokenizes and parses a whole source text. Never fails.
ResultadoParse ParsearArquivo(std::string_view conteudo, std::string_view arquivo);

struct Montador;

// ParsearArquivo for a text that arrives in pieces, so that the whole text
// never has to be in memory at once. The same pieces joined give the same
// result as ParsearArquivo over the joined text.
class ParserIncremental {
 public:
  explicit ParserIncremental(std::string_view arquivo);
  ~ParserIncremental();
  ParserIncremental(const ParserIncremental&) = delete;  // the lexer refers to arquivo_
  ParserIncremental& operator=(const ParserIncremental&) = delete;

  // Parses the lines of `pedaco`. Every piece but the last must end with a
  // line break; `ultimo` marks the last one. Nothing refers to `pedaco`
  // after the call.
  void Alimentar(std::string_view pedaco, bool ultimo);
  // The result, after the last piece.
  ResultadoParse Terminar();

 private:
  std::string arquivo_;
  std::unique_ptr<Montador> montador_;
  Lexer lexer_;
  bool primeiro_ = true;
  std::vector<std::string> erros_;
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

// Walks the items once, keeping the heading context, and builds the model.
// A parser serves one file and one run of Parse.
struct Parser {
  std::vector<Item> items;
  size_t pos = 0;
  std::string arquivo;
  std::vector<std::string> erros;

  // The model, with the lexical errors handed over unchanged (moved out).
  ResultadoParse Parse();
  // True once every item has been read.
  bool fim() const;
  // The item at `pos`; past the end, an item of kind -1 and line 0.
  const Item& t() const;
  // The item at `pos`, then steps past it (never beyond the end).
  const Item& av();
};

// A parser at the first item.
Parser NovoParser(std::vector<Item> items, std::string_view arquivo,
                  std::vector<std::string> errosLexico);
