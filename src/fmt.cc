#include "fmt.h"

#include <cstdint>
#include <optional>

#include "lexer.h"
#include "utf8.h"

namespace {

bool espacoAscii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// `l` without trailing white space (Unicode's, as the lexer trims).
std::string_view semEspacoFinal(std::string_view l) {
  const std::string_view a = Aparar(l);
  if (a.empty()) return {};
  return l.substr(0, static_cast<size_t>(a.data() - l.data()) + a.size());
}

// An attribute line's key as written: the item's own is lower-cased, and the
// stack keeps an extra technology's key in the case it was typed.
std::string_view chaveEscrita(std::string_view l) {
  size_t i = 0;
  while (i < l.size() && espacoAscii(l[i])) ++i;
  size_t fim = l.find(':', i);  // no key character is a colon
  while (fim > i && espacoAscii(l[fim - 1])) --fim;
  return l.substr(i, fim - i);
}

// Whether the parser gets the same from both items; a heading's number may
// differ (Numeracao keeps the one number that means something).
bool mesmoItem(const ItemVista& a, const ItemVista& b) {
  return a.Tipo == b.Tipo && a.Nome == b.Nome && a.Chave == b.Chave && a.Valor == b.Valor;
}

bool ehTitulo(TipoItem t) { return t == ItemNivel1 || t == ItemNivel2 || t == ItemNivel3; }

// "2.0" under the database block opens its configuration whatever the
// heading's word: such a number is kept.
bool terminaEmZero(std::string_view numero) {
  const size_t ponto = numero.rfind('.');
  return ponto != std::string_view::npos && numero.substr(ponto + 1) == "0";
}

// The heading numbers: level-1 numbers as written, each level below counted
// from 1 under the number its parent was given.
struct Numeracao {
  std::optional<std::string> pai1, pai2;
  int64_t conta2 = 0, conta3 = 0;

  void numero(const ItemVista& it, std::string* out) const {
    out->clear();
    const std::optional<std::string>& pai = it.Tipo == ItemNivel2 ? pai1 : pai2;
    // Without a parent heading there is nothing to count under.
    if (it.Tipo == ItemNivel1 || !pai) {
      out->append(it.Numero);
      return;
    }
    *out = *pai;
    *out += '.';
    if (it.Tipo == ItemNivel2 && terminaEmZero(it.Numero))
      *out += '0';
    else
      *out += std::to_string((it.Tipo == ItemNivel2 ? conta2 : conta3) + 1);
  }

  void escrito(TipoItem t, std::string_view numero) {
    if (t == ItemNivel1) {
      pai1 = std::string(numero);
      pai2.reset();
      conta2 = 0;
    } else if (t == ItemNivel2) {
      if (!terminaEmZero(numero)) ++conta2;
      pai2 = std::string(numero);
      conta3 = 0;
    } else {
      ++conta3;
    }
  }
};

// The line `it` in the layout, into `*out`; `numero` is a heading's.
void escreverItem(const ItemVista& it, std::string_view numero, std::string* out) {
  out->clear();
  switch (it.Tipo) {
    case ItemNivel1:
    case ItemNivel2:
    case ItemNivel3:
      *out += numero;
      *out += ". ";
      *out += it.Nome;
      return;
    case ItemAtrib:
      *out += kRecuoFormatado;
      *out += chaveEscrita(it.Texto);
      *out += ": ";
      *out += it.Valor;
      return;
    case ItemInst:
      *out += kRecuoFormatado;
      *out += "- ";
      *out += it.Valor;
      return;
    case ItemRel:
      *out += kRecuoFormatado;
      *out += it.Chave;
      *out += " -> ";
      *out += it.Valor;
      return;
    case ItemAdaptar:
      *out += kRecuoFormatado;
      *out += "adaptar";
      return;
  }
}

// One source line: its bytes with the break, and what it became.
struct Linha {
  size_t de, ate, novoDe, novoAte;
  size_t quebra;  // the length of its line break: 0, 1 or 2
};

enum class Anterior { Nada, Comentario, Outra };

}  // namespace

Formatacao Formatar(std::string_view fonte) {
  Formatacao f;
  std::string& out = f.texto;
  out.reserve(fonte.size() + fonte.size() / 8 + 8);
  size_t pos = 0;
  if (fonte.starts_with(kMarcaBOM)) {
    out += kMarcaBOM;
    pos = kMarcaBOM.size();
  }
  // An empty line put before a heading takes the file's first line break.
  std::string_view quebra = "\n";
  if (const size_t lf = fonte.find('\n', pos); lf != std::string_view::npos && lf > pos &&
                                               fonte[lf - 1] == '\r')
    quebra = "\r\n";

  // Each line is compared with what it became as soon as that is settled, and
  // consecutive changed lines make one stretch.
  auto fechar = [&](const Linha& l) {
    if (l.ate - l.de == l.novoAte - l.novoDe &&
        fonte.substr(l.de, l.ate - l.de) ==
            std::string_view(out).substr(l.novoDe, l.novoAte - l.novoDe))
      return;
    if (!f.trechos.empty() && f.trechos.back().ate == l.de) {
      f.trechos.back().ate = l.ate;
      f.trechos.back().novoAte = l.novoAte;
    } else {
      f.trechos.push_back(TrechoFormatado{l.de, l.ate, l.novoDe, l.novoAte});
    }
  };
  // The empty lines since the last line written: the first stays (with its
  // own break) once a line follows, unless nothing came before it.
  std::vector<Linha> vazias;
  Anterior anterior = Anterior::Nada;
  Numeracao numeracao;
  ItemVista it, refeito;
  std::string buf, bufRefeito, nova, numero;
  while (pos < fonte.size()) {
    const size_t lf = fonte.find('\n', pos);
    const size_t ate = lf == std::string_view::npos ? fonte.size() : lf + 1;
    std::string_view l = fonte.substr(pos, (lf == std::string_view::npos ? ate : lf) - pos);
    // CR LF is one break, as the lexer reads it.
    if (lf != std::string_view::npos && l.ends_with('\r')) l.remove_suffix(1);
    const std::string_view fimDeLinha = fonte.substr(pos + l.size(), ate - pos - l.size());
    Linha linha{pos, ate, out.size(), out.size(), fimDeLinha.size()};
    pos = ate;

    const ClasseLinha classe = ClassificarLinha(l, &it, &buf);
    std::string_view escrita = l;
    bool titulo = false;
    if (classe == ClasseLinha::Nada) {
      escrita = semEspacoFinal(l);
      if (escrita.empty()) {
        vazias.push_back(linha);
        continue;
      }
    } else if (classe == ClasseLinha::Item) {
      titulo = ehTitulo(it.Tipo);
      if (titulo) numeracao.numero(it, &numero);
      escreverItem(it, numero, &nova);
      // A rewriting the lexer would read otherwise (an attribute whose value
      // is only white space loses it and is no attribute) is not made.
      if (ClassificarLinha(nova, &refeito, &bufRefeito) == ClasseLinha::Item &&
          mesmoItem(it, refeito)) {
        escrita = nova;
      } else if (titulo) {
        numero = it.Numero;
      }
      if (titulo) numeracao.escrito(it.Tipo, numero);
    }

    if (!vazias.empty() && anterior != Anterior::Nada) {
      Linha& v = vazias.front();
      out.append(fonte.substr(v.ate - v.quebra, v.quebra));
      v.novoAte = out.size();
      for (size_t k = 1; k < vazias.size(); ++k) vazias[k].novoDe = vazias[k].novoAte = out.size();
      linha.novoDe = out.size();
    } else if (titulo && anterior == Anterior::Outra) {
      out += quebra;
    }
    for (const Linha& v : vazias) fechar(v);
    vazias.clear();
    out += escrita;
    out += fimDeLinha;
    linha.novoAte = out.size();
    fechar(linha);
    anterior = classe == ClasseLinha::Nada ? Anterior::Comentario : Anterior::Outra;
  }
  // Empty lines at the end are dropped.
  for (const Linha& v : vazias) fechar(v);
  return f;
}
