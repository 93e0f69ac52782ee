#include "lexer.h"

#include <array>
#include <bit>
#include <cstdint>

#include "hash.h"
#include "utf8.h"

// Each line form is recognised by a small hand-written matcher over a
// std::string_view. Every matcher accepts exactly the lines of its pattern:
//
//   comment    ^\s*//
//   level 3    ^\s*(\d+\.\d+\.\d+)\.\s+(.+)$
//   level 2    ^\s*(\d+\.\d+)\.\s+(.+)$
//   level 1    ^\s*(\d+)\.\s+(.+)$
//   relation   ^\s+(\w+)\s*->\s*(\w+)\.(\w+)\s*$          (\w ASCII)
//   adaptar    ^\s+adaptar\s*$
//   instr.     ^\s+-\s+(.+)$
//   attribute  ^\s+([\w][\w-]*)\s*:\s*(.+)$               (\w any letter)
//
// \s is tab, LF, FF, CR and space (not vertical tab); `.` is any character,
// an invalid byte included. The classes of consecutive pieces are disjoint, so
// no matcher ever backtracks except where `\s+(.+)$` or `\s*(.+)$` ends a
// pattern: there the white space may give back its last character to `.+`.
// Callers trim that group anyway, so the matchers hand back everything after
// the fixed part and only check that `.+` can get at least one character.

namespace {

// Byte classes, so each test in the loops below is one load.
enum : uint8_t { kEspaco = 1, kDigito = 2, kPalavra = 4, kHifen = 8 };

constexpr auto kClasses = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\f', '\r'}) t[c] = kEspaco;
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigito | kPalavra;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = kPalavra;
  t['_'] = kPalavra;
  t['-'] = kHifen;
  return t;
}();

bool tem(char c, uint8_t classe) { return kClasses[static_cast<unsigned char>(c)] & classe; }
bool ehEspaco(char c) { return tem(c, kEspaco); }
bool ehDigito(char c) { return tem(c, kDigito); }
bool ehPalavraAscii(char c) { return tem(c, kPalavra); }

size_t pularEspacos(std::string_view l, size_t i) {
  while (i < l.size() && ehEspaco(l[i])) ++i;
  return i;
}

size_t pularPalavraAscii(std::string_view l, size_t i) {
  while (i < l.size() && ehPalavraAscii(l[i])) ++i;
  return i;
}

// `\s+(.+)$` from `i`: one white-space character, then at least one more.
bool espacoEResto(std::string_view l, size_t i, std::string_view* resto) {
  if (i >= l.size() || !ehEspaco(l[i]) || l.size() - i < 2) return false;
  *resto = l.substr(i);
  return true;
}

// A heading from `i`, the first non-space byte: up to three dotted numbers,
// a dot, then white space and a name. The levels' patterns differ at the byte
// after each number's dot (white space for this level, a digit for the next),
// so one scan decides which of them, if any, matches.
bool ehTitulo(std::string_view l, size_t i, ItemVista* it) {
  static constexpr TipoItem kNiveis[] = {ItemNivel1, ItemNivel2, ItemNivel3};
  const size_t ini = i;
  for (int nivel = 0; nivel < 3; ++nivel) {
    size_t d = i;
    while (i < l.size() && ehDigito(l[i])) ++i;
    if (i == d || i >= l.size() || l[i] != '.') return false;
    std::string_view nome;
    if (espacoEResto(l, i + 1, &nome)) {
      it->Tipo = kNiveis[nivel];
      it->Numero = l.substr(ini, i - ini);
      it->Nome = Aparar(nome);
      return true;
    }
    ++i;
  }
  return false;
}

bool ehRelacionamento(std::string_view l, size_t i, std::string_view* origem,
                      std::string_view* destino) {
  size_t a = i;
  i = pularPalavraAscii(l, i);
  if (i == a) return false;
  *origem = l.substr(a, i - a);
  i = pularEspacos(l, i);
  if (!l.substr(i).starts_with("->")) return false;
  size_t b = i = pularEspacos(l, i + 2);
  i = pularPalavraAscii(l, i);
  if (i == b || i >= l.size() || l[i] != '.') return false;
  size_t c = ++i;
  i = pularPalavraAscii(l, i);
  if (i == c) return false;
  *destino = l.substr(b, i - b);
  return pularEspacos(l, i) == l.size();
}

bool ehAdaptar(std::string_view l, size_t i) {
  if (!l.substr(i).starts_with("adaptar")) return false;
  return pularEspacos(l, i + 7) == l.size();
}

// A key character: a letter of any script, an ASCII digit or "_". Returns
// its length in bytes, 0 when the character at `i` is none of these.
size_t letraDeChave(std::string_view l, size_t i) {
  char c = l[i];
  if (ehPalavraAscii(c)) return 1;
  if (static_cast<unsigned char>(c) < 0x80) return 0;
  int32_t cp;
  size_t n = DecodificarUTF8(l, i, &cp);
  return EhLetraUnicode(cp) ? n : 0;
}

bool ehAtributo(std::string_view l, size_t i, std::string_view* chave,
                std::string_view* valor) {
  size_t a = i;
  size_t n = letraDeChave(l, i);
  if (n == 0) return false;
  i += n;
  while (i < l.size()) {
    if (tem(l[i], kPalavra | kHifen)) {
      ++i;
    } else if (static_cast<unsigned char>(l[i]) >= 0x80 && (n = letraDeChave(l, i)) > 0) {
      i += n;
    } else {
      break;
    }
  }
  *chave = l.substr(a, i - a);
  i = pularEspacos(l, i);
  if (i >= l.size() || l[i] != ':') return false;
  ++i;
  // `\s*(.+)$`: anything at all after the colon.
  if (i >= l.size()) return false;
  *valor = l.substr(i);
  return true;
}

// The position of the first line feed in `s`, or npos. Lines are short:
// a word at a time in line beats a call to memchr for each.
size_t acharLF(std::string_view s) {
  constexpr uint64_t kUns = 0x0101010101010101u;
  const char* p = s.data();
  size_t i = 0;
  for (; s.size() - i >= 8; i += 8) {
    uint64_t w = Ler64(p + i) ^ (kUns * '\n');
    // The lowest byte flagged is the first zero byte, so the first LF.
    uint64_t zero = (w - kUns) & ~w & (kUns << 7);
    if (zero != 0) return i + static_cast<size_t>(std::countr_zero(zero)) / 8;
  }
  for (; i < s.size(); ++i)
    if (p[i] == '\n') return i;
  return std::string_view::npos;
}

enum class Classe { Nada, Item, Erro };

// Classifies one line (without its line break). A blank line or a comment is
// Nada; `*buf` may come to hold the item's key.
Classe classificar(std::string_view l, ItemVista* it, std::string* buf) {
  const size_t i = pularEspacos(l, 0);
  if (i == l.size()) return Classe::Nada;
  const unsigned char c = static_cast<unsigned char>(l[i]);
  // Blank also means white space beyond \s (vertical tab, Unicode spaces).
  if ((c == '\v' || c >= 0x80) && Aparar(l.substr(i)).empty()) return Classe::Nada;
  if (c == '/' && l.substr(i).starts_with("//")) return Classe::Nada;

  if (ehDigito(static_cast<char>(c)) && ehTitulo(l, i, it)) return Classe::Item;
  // Every other form starts with indentation.
  if (i == 0) return Classe::Erro;

  std::string_view a, b;
  if (c == '-') {
    // Only an instruction starts with "-": no key or word does.
    if (!espacoEResto(l, i + 1, &b)) return Classe::Erro;
    it->Tipo = ItemInst;
    it->Valor = Aparar(b);
    return Classe::Item;
  }
  // The three forms are disjoint (only an attribute has a colon after its
  // first word), so the most common goes first.
  if (ehAtributo(l, i, &a, &b)) {
    it->Tipo = ItemAtrib;
    it->Chave = VistaMinusculas(Aparar(a), buf);
    it->Valor = Aparar(b);
  } else if (ehRelacionamento(l, i, &a, &b)) {
    it->Tipo = ItemRel;
    it->Chave = a;
    it->Valor = b;
  } else if (c == 'a' && ehAdaptar(l, i)) {
    it->Tipo = ItemAdaptar;
  } else {
    return Classe::Erro;
  }
  return Classe::Item;
}

}  // namespace

Lexer NovoLexer(std::string_view fonte, std::string_view arquivo) {
  Lexer lx;
  if (fonte.starts_with(kMarcaBOM)) fonte.remove_prefix(kMarcaBOM.size());
  lx.resto = fonte;
  lx.arquivo = arquivo;
  return lx;
}

bool Lexer::Proximo(ItemVista* it, const ReceptorProblemas& problema) {
  while (!acabou) {
    if (parcial && resto.empty()) return false;
    size_t lf = acharLF(resto);
    std::string_view l;
    if (lf == std::string_view::npos) {
      l = resto;
      acabou = true;
    } else {
      l = resto.substr(0, lf);
      resto.remove_prefix(lf + 1);
      // CR LF counts as one line break; a lone CR is ordinary text.
      if (l.ends_with('\r')) l.remove_suffix(1);
    }
    ++linha;
    *it = ItemVista{};
    switch (classificar(l, it, &chave)) {
      case Classe::Nada:
        break;
      case Classe::Item:
        it->Linha = linha;
        it->Texto = l;
        return true;
      case Classe::Erro:
        problema(ProblemaLexico{linha, l});
        break;
    }
  }
  return false;
}

std::string trechoProblema(std::string_view conteudo) {
  constexpr size_t kMax = 60;
  std::string_view c = Aparar(conteudo);
  if (c.size() <= kMax) return std::string(c);
  // Cut at a character boundary so the text stays valid UTF-8.
  size_t i = 0;
  while (i < kMax) {
    int32_t cp;
    size_t n = DecodificarUTF8(c, i, &cp);
    if (i + n > kMax) break;
    i += n;
  }
  std::string out(c.substr(0, i));
  out += "...";
  return out;
}

std::string formatarErroLexico(std::string_view arquivo, int64_t linha,
                               std::string_view conteudo) {
  std::string out;
  out.reserve(arquivo.size() + 112);
  if (!arquivo.empty()) {
    out.append(arquivo);
    out += ':';
  }
  out += std::to_string(linha);
  out += ": ";
  out += TextoProblemaLexico(conteudo);
  return out;
}

std::string TextoProblemaLexico(std::string_view conteudo) {
  std::string out = "linha não reconhecida: ";
  out += trechoProblema(conteudo);
  return out;
}

ClasseLinha ClassificarLinha(std::string_view linha, ItemVista* it, std::string* buf) {
  *it = ItemVista{};
  switch (classificar(linha, it, buf)) {
    case Classe::Nada: return ClasseLinha::Nada;
    case Classe::Item: it->Texto = linha; return ClasseLinha::Item;
    case Classe::Erro: break;
  }
  return ClasseLinha::Problema;
}
