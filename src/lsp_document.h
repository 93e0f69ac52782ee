// The text of one open document as the language server keeps it: one buffer,
// edited in place, with an index of its lines to turn protocol positions
// (0-based lines, UTF-16 code units) into byte offsets and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A protocol position: 0-based line and UTF-16 code unit within it.
struct PosicaoLsp {
  int64_t linha = 0;
  int64_t caractere = 0;
  friend bool operator==(const PosicaoLsp&, const PosicaoLsp&) = default;
};

struct IntervaloLsp {
  PosicaoLsp inicio;
  PosicaoLsp fim;
  friend bool operator==(const IntervaloLsp&, const IntervaloLsp&) = default;
};

// True when `a` comes after `b` (line first, then unit).
bool DepoisDe(const PosicaoLsp& a, const PosicaoLsp& b);

class DocumentoTexto {
 public:
  // An empty text, or `texto`.
  DocumentoTexto() { Reindexar(); }
  explicit DocumentoTexto(std::string texto);

  // The whole text, byte for byte as the client sent it.
  const std::string& Texto() const { return texto_; }
  // The number of protocol lines: line breaks ("\n", "\r\n", lone "\r") + 1.
  size_t Linhas() const { return inicios_.size(); }

  // The byte offset of `p`. A unit past the end of its line clamps to the
  // line's end (before its break), a line past the last one to the end of
  // the text, a unit inside a surrogate pair to the start of its character.
  // Negative values count as 0.
  size_t Byte(const PosicaoLsp& p) const;
  // The position of byte `b` (clamped to the text's size); a byte inside a
  // character or a line break counts from that character's start.
  PosicaoLsp Posicao(size_t b) const;
  // The byte offsets of protocol line `l`'s start and of its end before the
  // line break; `l` is clamped to the last line.
  size_t InicioLinha(size_t l) const;
  size_t FimLinha(size_t l) const;
  // The range of the whole of protocol line `l`, without its break.
  IntervaloLsp IntervaloDaLinha(size_t l) const;
  // The protocol line of line `n` (1-based) as the KOVRA lexer counts lines:
  // only "\n" breaks a line there (a lone "\r" is text); out of range clamps.
  size_t LinhaDaLinhaLexica(int64_t n) const;
  // True when the lexer's lines are the protocol's (no lone "\r").
  bool LinhasComoAsDoLexer() const { return lexicas_.empty(); }

  // Replaces the text between `de` and `ate` (clamped as Byte does; `ate`
  // before `de` counts as `de`) by `novo`.
  void Substituir(const PosicaoLsp& de, const PosicaoLsp& ate, std::string_view novo);
  // Replaces the whole text.
  void Trocar(std::string texto);

 private:
  void Reindexar();

  std::string texto_;
  std::vector<size_t> inicios_;  // byte offset where each protocol line starts
  // Lexer line (0-based) -> protocol line, kept only when a lone "\r" makes
  // the two countings differ.
  std::vector<size_t> lexicas_;
};

// The number of UTF-16 code units of `s`: 2 for a character above U+FFFF,
// 1 for any other character and for each byte that starts no valid UTF-8
// sequence.
int64_t UnidadesUTF16(std::string_view s);
