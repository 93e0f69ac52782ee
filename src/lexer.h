// The line lexer: classifies every line of a KOVRA source on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The kind of line an item stands for.
enum TipoItem : int {
  ItemNivel1 = 0,
  ItemNivel2 = 1,
  ItemNivel3 = 2,
  ItemAtrib = 3,
  ItemInst = 4,
  ItemRel = 5,
  ItemAdaptar = 6,
};

// An item whose texts are views into the source text, except an attribute's
// key, which may point into the lexer's buffer and lasts until the next item.
// An attribute's key is trimmed and lower-cased.
struct ItemVista {
  TipoItem Tipo = ItemNivel1;
  std::string_view Numero;
  std::string_view Nome;
  std::string_view Chave;
  std::string_view Valor;
  int64_t Linha = 0;
  // The whole line without its break (and, on the first line, without the
  // byte-order mark): the texts above are views into it, so their columns
  // are their offsets from its start.
  std::string_view Texto;
};

// A line that matches no form: its number and its text without the line
// break, a view that lasts only as long as the call that receives it.
struct ProblemaLexico {
  int64_t Linha = 0;
  std::string_view Conteudo;
};

// The code that names a lexical problem in machine-readable reports, beside
// the catalogue keys that name the validator's findings.
inline constexpr std::string_view kCodigoProblemaLexico = "LexUnrecognizedLine";

// Where the lexer hands its problem lines as it meets them, so that a
// command can print them at once and a source of junk costs no memory.
using ReceptorProblemas = std::function<void(const ProblemaLexico&)>;

// Reads a source one item at a time, so no list of all items is ever built.
// The text in `resto` and the path must outlive their use by the lexer; a
// text that arrives in pieces is handed over a piece at a time (`parcial`).
struct Lexer {
  std::string_view resto;    // the text not read yet
  std::string_view arquivo;  // for error texts
  int64_t linha = 0;         // the number of the last line read
  bool acabou = false;
  bool parcial = false;      // more text follows `resto`, which ends a line
  std::string chave;         // the lower-cased key when it differs from the line

  // Reads lines until one is an item and stores it in `*it`; false once the
  // text is exhausted (or, when `parcial`, once `resto` is). Lines that match
  // no form go to `problema` on the way.
  bool Proximo(ItemVista* it, const ReceptorProblemas& problema);
};

// A lexer at the first line of `fonte` (a leading byte-order mark skipped).
Lexer NovoLexer(std::string_view fonte, std::string_view arquivo);

// The excerpt of a problem line that reports show: trimmed, cut at a
// character boundary to 60 bytes, "..." after a cut one.
std::string trechoProblema(std::string_view conteudo);

// The message of a lexical problem, the same in every language and on every
// surface: "linha não reconhecida: trecho" (see trechoProblema).
std::string TextoProblemaLexico(std::string_view conteudo);

// "arquivo:linha: " followed by TextoProblemaLexico; without a path,
// "linha: " and the message.
std::string formatarErroLexico(std::string_view arquivo, int64_t linha,
                               std::string_view conteudo);

// What one line is to the lexer on its own: blank or a comment, an item, or
// a line that matches no form.
enum class ClasseLinha { Nada, Item, Problema };

// Classifies one line without its break, as Proximo does, for a caller that
// walks the lines itself (the formatter). `it` gets the item's texts and
// `Texto`, not its number; an attribute's key may point into `*buf`.
ClasseLinha ClassificarLinha(std::string_view linha, ItemVista* it, std::string* buf);
