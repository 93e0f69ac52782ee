#include "lexer.h"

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

bool ehEspaco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
bool ehDigito(char c) { return c >= '0' && c <= '9'; }
bool ehPalavraAscii(char c) {
  return ehDigito(c) || c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

size_t pularEspacos(std::string_view l, size_t i) {
  while (i < l.size() && ehEspaco(l[i])) ++i;
  return i;
}

size_t pularPalavraAscii(std::string_view l, size_t i) {
  while (i < l.size() && ehPalavraAscii(l[i])) ++i;
  return i;
}

bool ehComentario(std::string_view l) {
  return l.substr(pularEspacos(l, 0)).starts_with("//");
}

// `\s+(.+)$` from `i`: one white-space character, then at least one more.
bool espacoEResto(std::string_view l, size_t i, std::string_view* resto) {
  if (i >= l.size() || !ehEspaco(l[i]) || l.size() - i < 2) return false;
  *resto = l.substr(i);
  return true;
}

// A heading with `niveis` dotted numbers.
bool ehTitulo(std::string_view l, int niveis, std::string_view* numero,
              std::string_view* nome) {
  size_t i = pularEspacos(l, 0);
  size_t ini = i;
  for (int n = 0; n < niveis; ++n) {
    if (n > 0) {
      if (i >= l.size() || l[i] != '.') return false;
      ++i;
    }
    size_t d = i;
    while (i < l.size() && ehDigito(l[i])) ++i;
    if (i == d) return false;
  }
  if (i >= l.size() || l[i] != '.') return false;
  *numero = l.substr(ini, i - ini);
  return espacoEResto(l, i + 1, nome);
}

bool ehRelacionamento(std::string_view l, std::string_view* origem,
                      std::string_view* destino) {
  size_t i = pularEspacos(l, 0);
  if (i == 0) return false;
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

bool ehAdaptar(std::string_view l) {
  size_t i = pularEspacos(l, 0);
  if (i == 0 || !l.substr(i).starts_with("adaptar")) return false;
  return pularEspacos(l, i + 7) == l.size();
}

bool ehInstrucao(std::string_view l, std::string_view* texto) {
  size_t i = pularEspacos(l, 0);
  if (i == 0 || i >= l.size() || l[i] != '-') return false;
  return espacoEResto(l, i + 1, texto);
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

bool ehAtributo(std::string_view l, std::string_view* chave,
                std::string_view* valor) {
  size_t i = pularEspacos(l, 0);
  if (i == 0 || i >= l.size()) return false;
  size_t a = i;
  size_t n = letraDeChave(l, i);
  if (n == 0) return false;
  i += n;
  while (i < l.size()) {
    if (l[i] == '-') {
      ++i;
    } else if ((n = letraDeChave(l, i)) > 0) {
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

void classificar(std::string_view l, int64_t linha, std::string_view arquivo,
                 ResultadoLexico* r) {
  if (Aparar(l).empty() || ehComentario(l)) return;

  std::string_view a, b;
  static constexpr TipoItem kTitulos[] = {ItemNivel3, ItemNivel2, ItemNivel1};
  for (int k = 0; k < 3; ++k) {
    if (ehTitulo(l, 3 - k, &a, &b)) {
      Item it;
      it.Tipo = kTitulos[k];
      it.Numero = a;
      it.Nome = Aparar(b);
      it.Linha = linha;
      r->Itens.push_back(std::move(it));
      return;
    }
  }
  Item it;
  it.Linha = linha;
  if (ehRelacionamento(l, &a, &b)) {
    it.Tipo = ItemRel;
    it.Chave = a;
    it.Valor = b;
  } else if (ehAdaptar(l)) {
    it.Tipo = ItemAdaptar;
  } else if (ehInstrucao(l, &b)) {
    it.Tipo = ItemInst;
    it.Valor = Aparar(b);
  } else if (ehAtributo(l, &a, &b)) {
    it.Tipo = ItemAtrib;
    it.Chave = Minusculas(Aparar(a));
    it.Valor = Aparar(b);
  } else {
    r->Erros.push_back(formatarErroLexico(arquivo, linha, l));
    return;
  }
  r->Itens.push_back(std::move(it));
}

}  // namespace

ResultadoLexico Tokenizar(std::string_view fonte, std::string_view arquivo) {
  ResultadoLexico r;
  if (fonte.starts_with("\xEF\xBB\xBF")) fonte.remove_prefix(3);
  int64_t linha = 0;
  size_t ini = 0;
  for (;;) {
    size_t lf = fonte.find('\n', ini);
    bool ultima = lf == std::string_view::npos;
    std::string_view l = fonte.substr(ini, (ultima ? fonte.size() : lf) - ini);
    // CR LF counts as one line break; a lone CR is ordinary text.
    if (!ultima && l.ends_with('\r')) l.remove_suffix(1);
    classificar(l, ++linha, arquivo, &r);
    if (ultima) break;
    ini = lf + 1;
  }
  return r;
}

std::string formatarErroLexico(std::string_view arquivo, int64_t linha,
                               std::string_view conteudo) {
  constexpr size_t kMax = 60;
  std::string_view c = Aparar(conteudo);
  bool cortado = c.size() > kMax;
  if (cortado) {
    // Cut at a character boundary so the text stays valid UTF-8.
    size_t i = 0;
    while (i < kMax) {
      int32_t cp;
      size_t n = DecodificarUTF8(c, i, &cp);
      if (i + n > kMax) break;
      i += n;
    }
    c = c.substr(0, i);
  }
  std::string out;
  out.reserve(arquivo.size() + c.size() + 48);
  if (!arquivo.empty()) {
    out.append(arquivo);
    out += ':';
  }
  out += std::to_string(linha);
  out += ": linha não reconhecida: ";
  out.append(c);
  if (cortado) out += "...";
  return out;
}
