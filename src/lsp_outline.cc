/*
 * Lexes the document once into an outline, and answers editor requests from that outline alone.
 * The outline holds the headings with their routing context, the table, rule and other record
 * declarations, the field declarations, and the references to tables and rules; its names are
 * views and byte ranges into the text given to Esbocar. The other functions map a byte to the name
 * under it, find declarations and uses, build hover Markdown, completion lists and rename checks,
 * list folding ranges and semantic tokens, and make edits that insert a new block or key. The
 * routing context is carried from heading to heading, so each attribute is read as the block it
 * sits in reads it.
 */
#include "lsp_outline.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <unordered_set>

#include "i18n.h"
#include "lexer.h"
#include "parser.h"
#include "routing.h"
#include "utf8.h"

namespace {

// The white space of the lexer's patterns (\s): tab, LF, FF, CR and space.
bool ehEspaco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool ehDigito(char c) { return c >= '0' && c <= '9'; }
bool ehPalavraAscii(char c) {
  return ehDigito(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
// The length of the character at `s[i]` when it belongs in a key or word
// (a letter of any script, an ASCII digit, "_" or "-"); 0 when it does not.
size_t letraDePalavra(std::string_view s, size_t i) {
  // Non-ASCII bytes are decoded, and the character counts only when it is a letter in some script.
  if (ehPalavraAscii(s[i]) || s[i] == '-') return 1;
  if (static_cast<unsigned char>(s[i]) < 0x80) return 0;
  int32_t cp;
  const size_t n = DecodificarUTF8(s, i, &cp);
  return EhLetraUnicode(cp) ? n : 0;
}

// The end of the run of word characters that starts at `i`.
size_t fimDaPalavra(std::string_view s, size_t i) {
  // Stops at the end of `s` or at the first character that is not a word character.
  for (size_t n; i < s.size() && (n = letraDePalavra(s, i)) > 0;) i += n;
  return i;
}

size_t deslocamento(std::string_view texto, std::string_view parte) {
  // `parte` must be a view into `texto` itself; the offset is a pointer difference.
  return static_cast<size_t>(parte.data() - texto.data());
}

Trecho trechoDe(std::string_view texto, std::string_view parte) {
  const size_t ini = deslocamento(texto, parte);
  return Trecho{ini, ini + parte.size()};
}

// The byte where the line holding byte `b` starts, as the lexer counts lines.
size_t inicioDaLinha(std::string_view texto, size_t b) {
  while (b > 0 && texto[b - 1] != '\n') --b;
  return b;
}

// Maps each block kind to the editor's symbol kind; any other block is a plain object.
TipoSimbolo tipoDoBloco(Bloco b) {
  switch (b) {
    case Bloco::Stack: return SimboloPacote;
    case Bloco::Skills: return SimboloLista;
    case Bloco::Tabela: return SimboloEstrutura;
    case Bloco::Regra: return SimboloFuncao;
    case Bloco::Endpoint: return SimboloMetodo;
    case Bloco::Tela: return SimboloInterface;
    case Bloco::Servico: return SimboloEvento;
    default: return SimboloObjeto;
  }
}

// The key of an attribute line as written: the line's first non-space byte
// up to the white space before the colon that ends just before `valor`.
Trecho chaveEscrita(std::string_view texto, std::string_view valor) {
  // Walks back from the value to its colon. In "  Nome :  texto" with the value "texto", fim trims
  // back to the end of "Nome" and ini skips the indentation.
  size_t dois = deslocamento(texto, valor);
  while (dois > 0 && texto[dois - 1] != ':') --dois;
  size_t fim = dois > 0 ? dois - 1 : 0;
  while (fim > 0 && ehEspaco(texto[fim - 1])) --fim;
  size_t ini = inicioDaLinha(texto, fim);
  while (ini < fim && ehEspaco(texto[ini])) ++ini;
  return Trecho{ini, fim};
}

// `v` without the double quotes at either end, as the model stores a name.
std::string_view semAspas(std::string_view v) {
  while (!v.empty() && v.front() == '"') v.remove_prefix(1);
  while (!v.empty() && v.back() == '"') v.remove_suffix(1);
  // Every quote at either end goes, not just one pair: "\"\"a\"" gives a.
  return v;
}

// Builds the outline from the lexer's items.
struct Esbocador {
  std::string_view texto;
  Esboco e;
  // The routing of the latest heading; each attribute and relationship is read under it.
  ContextoBloco ctx;
  std::string buf;
  // Indices into e.titulos.
  std::vector<size_t> pilha;  // open headings, outermost first

  void titulo(const ItemVista& it, int nivel) {
    // A new heading closes every open heading at its level or deeper and gives each its own line
    // as linhaSeguinte. For headings 1, 1.1, 1.2, reaching 1.2 closes 1.1 but not 1. Headings
    // still open at the end are never closed here.
    while (!pilha.empty() && e.titulos[pilha.back()].nivel >= nivel) {
      e.titulos[pilha.back()].linhaSeguinte = it.Linha;
      pilha.pop_back();
    }
    TituloEsboco t;
    t.nivel = nivel;
    t.linha = it.Linha;
    // The start of the heading's line, so Completar and AcrescentarChave can binary-search the
    // headings by byte.
    t.inicio = inicioDaLinha(texto, deslocamento(texto, it.Numero));
    // A heading without a name is named by its number.
    if (it.Nome.empty()) {
      t.nome = trechoDe(texto, it.Numero);
      t.rotulo = it.Numero;
    } else {
      t.nome = trechoDe(texto, it.Nome);
      t.rotulo = it.Nome;
    }
    switch (nivel) {
      case 1:
        ctx = ContextoDoTitulo1(it.Nome);
        t.tipo = ctx.raiz == BlocoRaiz::Projeto ? SimboloModulo : SimboloNamespace;
        break;
      case 2: {
        // A level-2 heading names its block and record. palavra is the first word of its text,
        // which TokensSemanticos marks apart from the name.
        const TituloNivel2 t2 = lerTituloNivel2(ctx.raiz, it.Numero, it.Nome, &buf);
        ctx = ContextoDoTitulo2(ctx, t2);
        t.tipo = t2.abre ? tipoDoBloco(t2.bloco) : SimboloObjeto;
        if (!t2.nome.empty()) {
          t.nome = trechoDe(texto, t2.nome);
          t.rotulo = t2.nome;
          t.palavra = it.Nome.substr(0, it.Nome.find(' '));
        }
        // Tables and rules are recorded even unnamed, so a table's index in e.tabelas stays the
        // one its fields and relationships carry; other records are kept only when named.
        // e.titulos.size() is the index this heading gets below.
        if (ctx.aberto == Bloco::Tabela || ctx.aberto == Bloco::Regra) {
          auto& lista = ctx.aberto == Bloco::Tabela ? e.tabelas : e.regras;
          lista.push_back(DeclaracaoEsboco{t2.nome, t.nome, e.titulos.size(), it.Linha});
        } else if (ctx.aberto != Bloco::Nenhum && !t2.nome.empty()) {
          e.registros.push_back(
              DeclaracaoEsboco{t2.nome, t.nome, e.titulos.size(), it.Linha, ctx.aberto});
        }
        break;
      }
      default:
        ctx = ContextoDoTitulo3(ctx, it.Nome);
        t.tipo = SimboloLista;
        break;
    }
    // Saved on each heading so a later lookup can recover the routing in force on any line.
    t.contexto = ctx;
    pilha.push_back(e.titulos.size());
    e.titulos.push_back(t);
  }

  void atributo(const ItemVista& it) {
    const std::string_view chave = canonicoDeMinusculo(it.Chave);
    // A field belongs to the last table seen, or to none (-1) outside a table block.
    if (DeclaraCampo(ctx, chave)) {
      CampoEsboco c;
      c.titulo = e.titulos.empty() ? 0 : e.titulos.size() - 1;
      c.tabela = ctx.aberto == Bloco::Tabela ? static_cast<int64_t>(e.tabelas.size()) - 1 : -1;
      c.linha = it.Linha;
      c.nome = chaveEscrita(texto, it.Valor);
      c.chave = std::string(it.Chave);
      c.valor = it.Valor;
      e.campos.push_back(std::move(c));
      return;
    }
    if (NomeiaRegras(ctx, chave)) {
      const std::string_view nome = semAspas(it.Valor);
      // An empty name after the quotes are stripped is no reference.
      if (!nome.empty()) e.refsRegra.push_back(RefRegra{nome, trechoDe(texto, nome)});
    }
  }

  void relacao(const ItemVista& it) {
    if (!RecebeRelacao(ctx)) return;
    // The lexer's pattern makes the destination "Table.field".
    const size_t ponto = it.Valor.find('.');
    const std::string_view tabela = it.Valor.substr(0, ponto);
    const std::string_view campo = it.Valor.substr(ponto + 1);
    // The relationship belongs to the last table declared, or to none (-1).
    e.refsTabela.push_back(RefTabela{tabela, trechoDe(texto, tabela), campo, trechoDe(texto, campo),
                                     it.Chave, trechoDe(texto, it.Chave),
                                     static_cast<int64_t>(e.tabelas.size()) - 1});
  }
};

template <class F>
void paraCadaDeclaracao(const std::vector<DeclaracaoEsboco>& lista, std::string_view nome, F&& f) {
  for (const DeclaracaoEsboco& d : lista)
    if (d.nome == nome) f(d);
}

// Inclusive at both ends, so a cursor just past a name still hits it.
bool cobre(const Trecho& t, size_t b) { return t.ini <= b && b <= t.fim; }

// Text for Markdown: the characters that would start emphasis, code, links,
// HTML or a table cell are escaped.
std::string textoMd(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (std::string_view("\\`*_[]<>|~").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// A Markdown code span of `s`, its fence longer than any run of backticks
// in it.
std::string codigoMd(std::string_view s) {
  size_t maior = 0, corrida = 0;
  for (char c : s) {
    corrida = c == '`' ? corrida + 1 : 0;
    maior = std::max(maior, corrida);
  }
  const std::string cerca(maior + 1, '`');
  const bool espaco = !s.empty() && (s.front() == '`' || s.back() == '`');
  std::string out = cerca;
  if (espaco) out += ' ';
  out += s;
  if (espaco) out += ' ';
  out += cerca;
  return out;
}

// One line per field, with its type and then its modifiers and default after a dash; a table
// without fields gets an italic note.
std::string dicaTabela(const Entidade& t) {
  std::string md = "**" + Fmt(M->LspHoverTable, textoMd(t.Nome)) + "**\n\n";
  if (t.Campos.empty()) return md + "_" + M->LspHoverNoFields + "_\n";
  for (const Campo& c : t.Campos) {
    md += "- " + codigoMd(c.Nome);
    if (!c.Tipo.empty()) md += ": " + codigoMd(c.Tipo);
    std::string extras;
    for (std::string_view m : c.Modificadores) {
      if (!extras.empty()) extras += ", ";
      extras += textoMd(m);
    }
    if (!c.ValorPadrao.empty()) {
      if (!extras.empty()) extras += ", ";
      extras += Fmt(M->LspHoverDefault, codigoMd(c.ValorPadrao));
    }
    if (!extras.empty()) md += " — " + extras;
    md += '\n';
  }
  return md;
}

std::string dicaRegra(const Regra& r) {
  auto linha = [](const char* rotulo, std::string_view valor) {
    // An empty value shows as a dash.
    return std::string("- **") + rotulo + "**: " + (valor.empty() ? "—" : textoMd(valor)) + "\n";
  };
  std::string acoes;
  for (std::string_view a : r.Acoes) {
    if (!acoes.empty()) acoes += "; ";
    acoes += a;
  }
  return "**" + Fmt(M->LspHoverRule, textoMd(r.Nome)) + "**\n\n" +
         linha(M->LspHoverContext, r.Contexto) + linha(M->LspHoverCondition, r.Condicao) +
         linha(M->LspHoverAction, acoes);
}

// Adds an item once per label.
struct Itens {
  std::vector<ItemCompletar>* lista;
  std::unordered_set<std::string> vistos;

  void add(std::string rotulo, std::string_view detalhe, std::string inserir,
           TipoItemCompletar tipo) {
    // The first item with a label wins; later duplicates and empty labels are dropped.
    if (rotulo.empty() || !vistos.insert(rotulo).second) return;
    // A detail that only repeats the label says nothing.
    std::string d(detalhe);
    if (Minusculas(d) == Minusculas(rotulo)) d.clear();
    lista->push_back(ItemCompletar{std::move(rotulo), std::move(d), std::move(inserir), tipo});
  }
  void palavra(std::string rotulo, std::string_view detalhe, TipoItemCompletar tipo) {
    std::string inserir = rotulo;
    add(std::move(rotulo), detalhe, std::move(inserir), tipo);
  }
};

// The canonical word of level-2 block `b` under `raiz`: of the words that
// open it there, the one that also names it, else the first.
std::string_view palavraCanonica(BlocoRaiz raiz, Bloco b) {
  std::string_view primeira;
  // A block may be opened by several words under one root. Given a root, the word that also names
  // the block is preferred, else the first in table order.
  for (const PalavraBloco& p : palavrasNivel2()) {
    if (p.bloco != b || p.raiz != raiz) continue;
    if (p.nomeia) return p.palavra;
    if (primeira.empty()) primeira = p.palavra;
  }
  return primeira;
}

template <class R>
void palavrasDeTitulo(std::span<const RegraNome<R>> linhas, Itens* itens) {
  // Every spelling of each heading word is offered; its first spelling is the detail.
  for (const RegraNome<R>& r : linhas)
    for (std::string_view t : r.textos)
      if (!t.empty()) itens->palavra(PrimeiraMaiuscula(t), r.textos[0], ItemPalavraChave);
}

// The words of a heading of `nivel` under `raiz`.
void completarTitulo(int nivel, BlocoRaiz raiz, Itens* itens) {
  if (nivel == 1) {
    palavrasDeTitulo(palavrasNivel1(), itens);
  } else if (nivel == 3) {
    palavrasDeTitulo(palavrasNivel3(), itens);
  } else {
    // Level-2 words depend on the root, so none are offered before a level-1 heading has set one.
    for (const PalavraBloco& p : palavrasNivel2())
      if (p.raiz == raiz && raiz != BlocoRaiz::Nenhuma)
        itens->palavra(PrimeiraMaiuscula(p.palavra), palavraCanonica(raiz, p.bloco),
                       ItemPalavraChave);
  }
}

void completarTiposOuModificadores(std::string_view valor, Itens* itens) {
  // A comma outside parentheses ends the type. "texto(20), " offers modifiers, while
  // "decimal(10,2" is still inside the type's arguments and offers types.
  int prof = 0;
  bool depoisDaVirgula = false;
  for (char c : valor) {
    if (c == '(') ++prof;
    else if (c == ')') --prof;
    else if (c == ',' && prof == 0) depoisDaVirgula = true;
  }
  if (!depoisDaVirgula) {
    for (std::string_view t : tiposCampo) itens->palavra(std::string(t), {}, ItemTipo);
    return;
  }
  for (std::string_view m : modificadoresCampo)
    itens->palavra(std::string(m), {}, ItemPalavraChave);
  // Synonyms are offered too, when they stand for a modifier; the canonical word is their detail.
  for (const auto& [escrito, canonica] : sinonimos)
    if (std::find(std::begin(modificadoresCampo), std::end(modificadoresCampo), canonica) !=
        std::end(modificadoresCampo))
      itens->palavra(std::string(escrito), canonica, ItemPalavraChave);
}

}  // namespace

Esboco Esbocar(std::string_view texto) {
  Esbocador m{texto, {}, {}, {}, {}};
  Lexer lx = NovoLexer(texto, {});
  // Lexer problems are dropped here; the outline takes only the items.
  const ReceptorProblemas ignorar = [](const ProblemaLexico&) {};
  ItemVista it;
  while (lx.Proximo(&it, ignorar)) {
    switch (it.Tipo) {
      case ItemNivel1: m.titulo(it, 1); break;
      case ItemNivel2: m.titulo(it, 2); break;
      case ItemNivel3: m.titulo(it, 3); break;
      case ItemAtrib: m.atributo(it); break;
      case ItemRel: m.relacao(it); break;
      default: break;
    }
  }
  return std::move(m.e);
}

Alvo AlvoEm(const Esboco& e, size_t b) {
  // References are tried before declarations, and the first range holding the byte wins.
  for (const RefTabela& r : e.refsTabela) {
    if (cobre(r.trechoTabela, b)) return Alvo{Alvo::Tabela, r.tabela, {}, r.trechoTabela};
    if (cobre(r.trechoCampo, b)) return Alvo{Alvo::CampoDestino, r.tabela, r.campo, r.trechoCampo};
  }
  for (const RefRegra& r : e.refsRegra)
    if (cobre(r.trecho, b)) return Alvo{Alvo::Regra, r.nome, {}, r.trecho};
  for (const DeclaracaoEsboco& d : e.tabelas)
    if (!d.nome.empty() && cobre(d.trecho, b)) return Alvo{Alvo::Tabela, d.nome, {}, d.trecho};
  for (const DeclaracaoEsboco& d : e.regras)
    if (!d.nome.empty() && cobre(d.trecho, b)) return Alvo{Alvo::Regra, d.nome, {}, d.trecho};
  return Alvo{};
}

std::vector<Trecho> Definicoes(const Esboco& e, const Alvo& a) {
  std::vector<Trecho> out;
  if (a.tipo == Alvo::Nenhum) return out;
  const auto& lista = a.tipo == Alvo::Regra ? e.regras : e.tabelas;
  // A field destination resolves to that key in every table with the name. Only when none has it
  // does it fall back to the table declarations.
  if (a.tipo == Alvo::CampoDestino) {
    // The model stores a field's key lower-cased.
    const std::string campo = Minusculas(a.campo);
    for (size_t i = 0; i < lista.size(); ++i) {
      if (lista[i].nome != a.nome) continue;
      for (const CampoEsboco& c : e.campos)
        if (c.tabela == static_cast<int64_t>(i) && c.chave == campo) out.push_back(c.nome);
    }
    if (!out.empty()) return out;
  }
  paraCadaDeclaracao(lista, a.nome, [&](const DeclaracaoEsboco& d) { out.push_back(d.trecho); });
  return out;
}

std::vector<Trecho> Referencias(const Esboco& e, const Alvo& a, bool comDeclaracao) {
  std::vector<Trecho> out;
  if (a.tipo == Alvo::Nenhum) return out;
  if (a.tipo == Alvo::Regra) {
    for (const RefRegra& r : e.refsRegra)
      if (r.nome == a.nome) out.push_back(r.trecho);
  } else {
    for (const RefTabela& r : e.refsTabela)
      if (r.tabela == a.nome) out.push_back(r.trechoTabela);
  }
  if (comDeclaracao)
    paraCadaDeclaracao(a.tipo == Alvo::Regra ? e.regras : e.tabelas, a.nome,
                       [&](const DeclaracaoEsboco& d) { out.push_back(d.trecho); });
  // Sorted by start, as references from several lists come out interleaved.
  std::sort(out.begin(), out.end(), [](const Trecho& x, const Trecho& y) { return x.ini < y.ini; });
  return out;
}

std::string DicaMarkdown(const Esboco& e, const ArquivoKovra& modelo, const Alvo& a) {
  if (a.tipo == Alvo::Nenhum) return {};
  const bool regra = a.tipo == Alvo::Regra;
  // Only the first declaration of the name counts. Its record is the model's record on the same
  // line, and none is shown when the model has no record there.
  for (const DeclaracaoEsboco& d : regra ? e.regras : e.tabelas) {
    if (d.nome != a.nome) continue;
    // The record of the first declaration: the one its heading opened.
    if (regra) {
      for (const Regra& r : modelo.Regras)
        if (r.Pos.Linha == d.linha) return dicaRegra(r);
    } else {
      for (const Entidade& t : modelo.Entidades)
        if (t.Pos.Linha == d.linha) return dicaTabela(t);
    }
    break;
  }
  return {};
}

Completacao Completar(const Esboco& e, std::string_view texto, size_t b) {
  Completacao out;
  b = std::min(b, texto.size());
  size_t ls = inicioDaLinha(texto, b);
  // The lexer skips a byte-order mark: the first line starts after it.
  if (ls == 0 && b >= kMarcaBOM.size() && texto.starts_with(kMarcaBOM)) ls = kMarcaBOM.size();
  const std::string_view linha = texto.substr(ls, b - ls);
  // The routing in force on this line: that of the last heading above it.
  const auto depois = std::partition_point(e.titulos.begin(), e.titulos.end(),
                                           [ls](const TituloEsboco& t) { return t.inicio < ls; });
  const ContextoBloco ctx = depois == e.titulos.begin() ? ContextoBloco{} : (depois - 1)->contexto;
  // The word being typed: the run of word characters that reaches `b`.
  size_t p = b;
  // Finds the word run that ends exactly at the cursor. In "  tipo: tex" it starts at "tex"; when
  // the line ends in a non-word character, p stays at b and the word is empty.
  for (size_t i = 0; i < linha.size();) {
    const size_t fim = fimDaPalavra(linha, i);
    if (fim == linha.size()) {
      p = ls + i;
      break;
    }
    i = fim == i ? i + 1 : fim;
  }
  out.palavra = Trecho{p, b};
  const std::string_view antes = linha.substr(0, p - ls);
  Itens itens{&out.itens, {}};

  size_t i = 0;
  while (i < antes.size() && ehEspaco(antes[i])) ++i;
  const size_t recuo = i;

  // After a heading number: "N. ", "N.N. " or "N.N.N. ".
  if (i < antes.size() && ehDigito(antes[i])) {
    int nivel = 0;
    while (nivel < 3 && i < antes.size() && ehDigito(antes[i])) {
      while (i < antes.size() && ehDigito(antes[i])) ++i;
      if (i >= antes.size() || antes[i] != '.') return out;
      ++i;
      ++nivel;
    }
    if (i == antes.size() || !ehEspaco(antes[i])) return out;
    while (i < antes.size() && ehEspaco(antes[i])) ++i;
    if (i != antes.size()) return out;
    completarTitulo(nivel, ctx.raiz, &itens);
    return out;
  }
  // An unindented line that is no heading gets no items.
  if (recuo == 0) return out;

  // A relationship: "field -> " then a table, or "field -> Table." then a field.
  size_t k = i;
  while (k < antes.size() && ehPalavraAscii(antes[k])) ++k;
  while (k < antes.size() && ehEspaco(antes[k])) ++k;
  // Needs an ASCII word, then "->". With nothing typed after the arrow it offers every table name.
  if (k > i && antes.substr(k).starts_with("->")) {
    k += 2;
    while (k < antes.size() && ehEspaco(antes[k])) ++k;
    const std::string_view resto = antes.substr(k);
    if (resto.empty()) {
      for (const DeclaracaoEsboco& d : e.tabelas)
        itens.palavra(std::string(d.nome), {}, ItemEstrutura);
    } else if (resto.find('.') == resto.size() - 1) {
      const std::string_view tabela = resto.substr(0, resto.size() - 1);
      // The detail is the declaration: type, modifiers, default.
      for (const CampoEsboco& c : e.campos)
        if (c.tabela >= 0 && e.tabelas[static_cast<size_t>(c.tabela)].nome == tabela)
          itens.palavra(std::string(texto.substr(c.nome.ini, c.nome.fim - c.nome.ini)), c.valor,
                        ItemCampo);
    }
    return out;
  }

  // Every other form starts with a key, whose first character is no "-".
  i = fimDaPalavra(antes, i);
  const std::string_view chaveEscrita = antes.substr(recuo, i - recuo);
  // The cursor is still in the key: every key the block accepts is offered, inserted with its
  // colon and a space.
  if (i == antes.size()) {
    // At the start of an attribute line: the keys of the block.
    if (p < b && texto[p] == '-') return out;
    for (std::span<const std::string_view> l : chavesDeAtributo(BlocoDoAtributo(ctx)))
      for (std::string_view s : l)
        itens.add(std::string(s), l[0], std::string(s) + ": ", ItemPropriedade);
    return out;
  }
  if (!chaveEscrita.empty() && chaveEscrita[0] == '-') return out;
  size_t j = i;
  while (j < antes.size() && ehEspaco(antes[j])) ++j;
  // Past the key, only a colon may follow the spaces.
  if (j >= antes.size() || antes[j] != ':') return out;
  const std::string_view valor = linha.substr(j + 1);
  std::string buf;
  // The typed key is lower-cased and turned into its canonical form before the block is asked
  // about it.
  const std::string_view chave = canonicoDeMinusculo(VistaMinusculas(chaveEscrita, &buf));
  if (DeclaraCampo(ctx, chave)) {
    completarTiposOuModificadores(valor, &itens);
    return out;
  }
  if (NomeiaRegras(ctx, chave)) {
    // A rule name may hold spaces: the whole value typed so far is replaced.
    size_t v = ls + j + 1;
    while (v < b && ehEspaco(texto[v])) ++v;
    out.palavra = Trecho{v, b};
    for (const DeclaracaoEsboco& d : e.regras) itens.palavra(std::string(d.nome), {}, ItemFuncao);
  }
  return out;
}

namespace {

const Entidade* entidadeDe(const Esboco& e, const ArquivoKovra& modelo, std::string_view nome) {
  // Only the first declaration with the name is tried; null when the model has no record on its
  // line.
  for (const DeclaracaoEsboco& d : e.tabelas) {
    if (d.nome != nome) continue;
    for (const Entidade& t : modelo.Entidades)
      if (t.Pos.Linha == d.linha) return &t;
    return nullptr;
  }
  return nullptr;
}

const Regra* regraDe(const Esboco& e, const ArquivoKovra& modelo, std::string_view nome) {
  for (const DeclaracaoEsboco& d : e.regras) {
    if (d.nome != nome) continue;
    for (const Regra& r : modelo.Regras)
      if (r.Pos.Linha == d.linha) return &r;
    return nullptr;
  }
  return nullptr;
}

bool ehPalavraAsciiToda(std::string_view s) {
  // Non-empty, and only ASCII letters, digits and "_".
  return !s.empty() && std::all_of(s.begin(), s.end(), ehPalavraAscii);
}

// A record's name as a heading and a `regras:` line read it back: one line,
// trimmed, without the quotes a value may carry, no control characters.
bool nomeDeRegistroValido(std::string_view s) {
  if (s.empty() || ehEspaco(s.front()) || ehEspaco(s.back()) || s.front() == '"' ||
      s.back() == '"')
    return false;
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  // Unicode white space at either end would be trimmed too.
  return Aparar(s).size() == s.size();
}

const std::vector<DeclaracaoEsboco>& listaDe(const Esboco& e, const Nomeavel& n) {
  // Fields have no declaration list, and any kind other than table or rule uses the record list.
  return n.tipo == Nomeavel::Tabela ? e.tabelas : n.tipo == Nomeavel::Regra ? e.regras : e.registros;
}

std::string_view nomeDaTabela(const Esboco& e, int64_t i) {
  // A negative index, meaning no table, gives an empty name.
  return i >= 0 ? e.tabelas[static_cast<size_t>(i)].nome : std::string_view();
}

}  // namespace

// Runs after completion, using the model: each table item gets its field names as detail and its
// hover text as documentation, each rule item its condition. Items whose record is not in the
// model stay as they were.
void DocumentarItens(const Esboco& e, const ArquivoKovra& modelo, Completacao* c) {
  for (ItemCompletar& i : c->itens) {
    if (i.tipo == ItemEstrutura) {
      const Entidade* t = entidadeDe(e, modelo, i.rotulo);
      if (!t) continue;
      std::string campos;
      for (const Campo& f : t->Campos) {
        if (!campos.empty()) campos += ", ";
        campos += f.Nome;
      }
      i.detalhe = std::move(campos);
      i.documentacao = dicaTabela(*t);
    } else if (i.tipo == ItemFuncao) {
      const Regra* r = regraDe(e, modelo, i.rotulo);
      if (!r) continue;
      i.detalhe = std::string(r->Condicao);
      i.documentacao = dicaRegra(*r);
    }
  }
}

Nomeavel NomeavelEm(const Esboco& e, std::string_view, size_t b) {
  for (const RefTabela& r : e.refsTabela) {
    if (cobre(r.trechoTabela, b)) return Nomeavel{Nomeavel::Tabela, {}, r.tabela, {}, r.trechoTabela};
    if (cobre(r.trechoCampo, b))
      return Nomeavel{Nomeavel::Campo, {}, r.tabela, std::string(r.campo), r.trechoCampo};
    // A relationship's own key is a field of the table it sits in, so it counts only inside a
    // table.
    if (r.dona >= 0 && cobre(r.trechoOrigem, b))
      return Nomeavel{Nomeavel::Campo, {}, nomeDaTabela(e, r.dona), std::string(r.origem),
                      r.trechoOrigem};
  }
  for (const RefRegra& r : e.refsRegra)
    if (cobre(r.trecho, b)) return Nomeavel{Nomeavel::Regra, {}, r.nome, {}, r.trecho};
  for (const DeclaracaoEsboco& d : e.tabelas)
    if (!d.nome.empty() && cobre(d.trecho, b)) return Nomeavel{Nomeavel::Tabela, {}, d.nome, {}, d.trecho};
  for (const DeclaracaoEsboco& d : e.regras)
    if (!d.nome.empty() && cobre(d.trecho, b)) return Nomeavel{Nomeavel::Regra, {}, d.nome, {}, d.trecho};
  for (const DeclaracaoEsboco& d : e.registros)
    if (cobre(d.trecho, b)) return Nomeavel{Nomeavel::Registro, d.bloco, d.nome, {}, d.trecho};
  // Field declarations are tried last, and only inside a named table.
  for (const CampoEsboco& c : e.campos)
    if (c.tabela >= 0 && !nomeDaTabela(e, c.tabela).empty() && cobre(c.nome, b))
      return Nomeavel{Nomeavel::Campo, {}, nomeDaTabela(e, c.tabela), c.chave, c.nome};
  return Nomeavel{};
}

std::vector<Trecho> Ocorrencias(const Esboco& e, const Nomeavel& n) {
  std::vector<Trecho> out;
  switch (n.tipo) {
    case Nomeavel::Nenhum: return out;
    case Nomeavel::Tabela:
    case Nomeavel::Regra:
    case Nomeavel::Registro:
      // Record declarations must also match the block, so equal names in different blocks stay
      // apart.
      for (const DeclaracaoEsboco& d : listaDe(e, n))
        if (d.nome == n.nome && d.bloco == n.bloco) out.push_back(d.trecho);
      if (n.tipo == Nomeavel::Tabela) {
        for (const RefTabela& r : e.refsTabela)
          if (r.tabela == n.nome) out.push_back(r.trechoTabela);
      } else if (n.tipo == Nomeavel::Regra) {
        for (const RefRegra& r : e.refsRegra)
          if (r.nome == n.nome) out.push_back(r.trecho);
      }
      break;
    case Nomeavel::Campo:
      // The checks match a relationship's fields to the keys exactly, and
      // the keys are stored lower-cased.
      for (const CampoEsboco& c : e.campos)
        if (c.tabela >= 0 && nomeDaTabela(e, c.tabela) == n.nome && c.chave == n.campo)
          out.push_back(c.nome);
      for (const RefTabela& r : e.refsTabela) {
        if (r.tabela == n.nome && r.campo == n.campo) out.push_back(r.trechoCampo);
        if (r.dona >= 0 && nomeDaTabela(e, r.dona) == n.nome && r.origem == n.campo)
          out.push_back(r.trechoOrigem);
      }
      break;
  }
  // The sort brings equal ranges together, and unique then drops the repeats.
  std::sort(out.begin(), out.end(), [](const Trecho& x, const Trecho& y) { return x.ini < y.ini; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

RecusaNome RecusaDeNome(const Esboco& e, const Nomeavel& n, std::string_view novo) {
  switch (n.tipo) {
    case Nomeavel::Nenhum: return RecusaNome::Invalido;
    case Nomeavel::Tabela:
      // A relationship names its table with ASCII word characters only.
      if (!ehPalavraAsciiToda(novo)) return RecusaNome::Invalido;
      break;
    case Nomeavel::Regra:
    case Nomeavel::Registro:
      if (!nomeDeRegistroValido(novo)) return RecusaNome::Invalido;
      break;
    case Nomeavel::Campo: {
      // Lower case, or the relationships that name it would no longer match
      // the key the model stores; and no key the table reads as an attribute.
      if (!ehPalavraAsciiToda(novo) ||
          std::any_of(novo.begin(), novo.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return RecusaNome::Invalido;
      // The new key must still declare a field in each table with this name, or it would be read
      // as some other attribute.
      for (const DeclaracaoEsboco& d : e.tabelas)
        if (d.nome == n.nome &&
            !DeclaraCampo(e.titulos[d.titulo].contexto, canonicoDeMinusculo(novo)))
          return RecusaNome::Invalido;
      // Renaming to the same key is no conflict, even though the key exists.
      if (novo == n.campo) return RecusaNome::Nenhuma;
      for (const CampoEsboco& c : e.campos)
        if (c.tabela >= 0 && nomeDaTabela(e, c.tabela) == n.nome && c.chave == novo)
          return RecusaNome::Conflito;
      return RecusaNome::Nenhuma;
    }
  }
  // Renaming to the same name changes nothing.
  if (novo == n.nome) return RecusaNome::Nenhuma;
  // A declaration of the new name with the same kind and block already exists.
  for (const DeclaracaoEsboco& d : listaDe(e, n))
    if (d.nome == novo && d.bloco == n.bloco) return RecusaNome::Conflito;
  return RecusaNome::Nenhuma;
}

namespace {

// The start of each lexer line (1-based line k starts at inicios[k - 1]).
std::vector<size_t> iniciosDeLinha(std::string_view texto) {
  std::vector<size_t> inicios{0};
  for (size_t i = texto.find('\n'); i != std::string_view::npos; i = texto.find('\n', i + 1))
    inicios.push_back(i + 1);
  return inicios;
}

std::string_view linhaLexica(std::string_view texto, const std::vector<size_t>& inicios, int64_t k) {
  const size_t ini = inicios[static_cast<size_t>(k - 1)];
  // Line k ends before its "\n", and the last line at the text's end. A "\r" stays in the line,
  // where ehEspaco treats it as white space.
  size_t fim = static_cast<size_t>(k) < inicios.size() ? inicios[static_cast<size_t>(k)] - 1 : texto.size();
  std::string_view l = texto.substr(ini, fim - ini);
  if (k == 1 && l.starts_with(kMarcaBOM)) l.remove_prefix(kMarcaBOM.size());
  return l;
}

// An empty line counts as blank.
bool branca(std::string_view l) { return std::all_of(l.begin(), l.end(), ehEspaco); }

// The comment that line `l` is, from its "//" to its end; empty when it is none.
std::string_view comentarioDe(std::string_view l) {
  size_t i = 0;
  while (i < l.size() && ehEspaco(l[i])) ++i;
  // Only a line that is a comment as a whole, after its indentation, counts.
  if (!l.substr(i).starts_with("//")) return {};
  l = l.substr(i);
  while (!l.empty() && ehEspaco(l.back())) l.remove_suffix(1);
  return l;
}

}  // namespace

std::vector<Dobra> Dobras(const Esboco& e, std::string_view texto) {
  const std::vector<size_t> inicios = iniciosDeLinha(texto);
  const int64_t total = static_cast<int64_t>(inicios.size());
  std::vector<Dobra> out;
  for (const TituloEsboco& h : e.titulos) {
    int64_t fim = h.linhaSeguinte > 0 ? h.linhaSeguinte - 1 : total;
    while (fim > h.linha && branca(linhaLexica(texto, inicios, fim))) --fim;
    if (fim > h.linha) out.push_back(Dobra{h.linha, fim, false});
  }
  for (int64_t k = 1; k <= total;) {
    int64_t j = k;
    while (j <= total && !comentarioDe(linhaLexica(texto, inicios, j)).empty()) ++j;
    if (j - k >= 2) out.push_back(Dobra{k, j - 1, true});
    k = j == k ? k + 1 : j;
  }
  // Stable, so a heading fold keeps its place before a comment fold that starts on the same line.
  std::stable_sort(out.begin(), out.end(), [](const Dobra& a, const Dobra& b) { return a.ini < b.ini; });
  return out;
}

std::vector<TokenSemantico> TokensSemanticos(const Esboco& e, std::string_view texto) {
  std::vector<TokenSemantico> out;
  auto add = [&](std::string_view parte, TipoToken t, uint32_t m = 0) {
    if (!parte.empty()) out.push_back(TokenSemantico{trechoDe(texto, parte), t, m});
  };
  auto tipoDoRegistro = [](Bloco b) {
    return b == Bloco::Tabela ? TokenTabela : b == Bloco::Regra ? TokenRegra : TokenRegistro;
  };
  Lexer lx = NovoLexer(texto, {});
  const ReceptorProblemas ignorar = [](const ProblemaLexico&) {};
  ItemVista it;
  // Walks e.titulos in step with the heading items, so `e` must come from this same text.
  size_t titulo = 0;
  ContextoBloco ctx;
  while (lx.Proximo(&it, ignorar)) {
    switch (it.Tipo) {
      case ItemNivel1:
      case ItemNivel2:
      case ItemNivel3: {
        add(it.Numero, TokenNumero);
        // Esbocar made one heading of each heading item, in order.
        const TituloEsboco* h = titulo < e.titulos.size() ? &e.titulos[titulo] : nullptr;
        ++titulo;
        if (h) ctx = h->contexto;
        // A block's level-2 heading marks its opening word and its name apart; any other heading
        // marks its whole text as one word.
        if (h && it.Tipo == ItemNivel2 && !h->palavra.empty() && ctx.aberto != Bloco::Nenhum) {
          add(h->palavra, TokenPalavra);
          add(texto.substr(h->nome.ini, h->nome.fim - h->nome.ini), tipoDoRegistro(ctx.aberto),
              kModDeclaracao);
        } else {
          add(it.Nome, TokenPalavra);
        }
        break;
      }
      case ItemAtrib: {
        const Trecho k = chaveEscrita(texto, it.Valor);
        const std::string_view escrita = texto.substr(k.ini, k.fim - k.ini);
        const std::string_view chave = canonicoDeMinusculo(it.Chave);
        if (DeclaraCampo(ctx, chave)) {
          add(escrita, TokenChave, kModDeclaracao);
          const std::vector<std::string_view> partes = splitVirgula(it.Valor);
          for (size_t i = 0; i < partes.size(); ++i) {
            // The first comma part is the type, without any "(...)" arguments.
            std::string_view p = Aparar(partes[i]);
            if (i == 0) {
              add(Aparar(p.substr(0, p.find('('))), TokenTipo);
              continue;
            }
            // "padrao: x" marks its key; a modifier is the whole part.
            std::string_view palavra = Aparar(p.substr(0, p.find(':')));
            std::string b;
            const std::string_view c = canonicoVista(palavra, &b);
            // A part is marked only when its first word is "padrao" or a known modifier, once any
            // synonym is made canonical.
            if (c == "padrao" || std::find(std::begin(modificadoresCampo),
                                           std::end(modificadoresCampo), c) != std::end(modificadoresCampo))
              add(palavra, TokenModificador);
          }
        } else if (NomeiaRegras(ctx, chave)) {
          add(escrita, TokenChave);
          add(semAspas(it.Valor), TokenRegra);
        } else {
          add(escrita, TokenChave);
        }
        break;
      }
      case ItemRel:
        if (!RecebeRelacao(ctx)) break;
        add(it.Chave, TokenChave);
        add(it.Valor.substr(0, it.Valor.find('.')), TokenTabela);
        add(it.Valor.substr(it.Valor.find('.') + 1), TokenChave);
        break;
      default: break;
    }
  }
  // The lexer passes comments over: they are found line by line.
  const std::vector<size_t> inicios = iniciosDeLinha(texto);
  for (int64_t k = 1; k <= static_cast<int64_t>(inicios.size()); ++k)
    add(comentarioDe(linhaLexica(texto, inicios, k)), TokenComentario);
  // Sorted by start, since comment tokens were added after all the others.
  std::sort(out.begin(), out.end(), [](const TokenSemantico& a, const TokenSemantico& b) {
    return a.trecho.ini < b.trecho.ini;
  });
  return out;
}

namespace {

// The number of heading `h` as written, without its final dot ("2.4").
std::string_view numeroDe(std::string_view texto, const TituloEsboco& h) {
  // The heading's line start, with kMarcaBOM skipped on the first line and the indentation skipped
  // too.
  size_t i = h.inicio;
  if (i == 0 && texto.starts_with(kMarcaBOM)) i = kMarcaBOM.size();
  while (i < texto.size() && ehEspaco(texto[i])) ++i;
  size_t f = i;
  while (f < texto.size() && (ehDigito(texto[f]) || texto[f] == '.')) ++f;
  std::string_view n = texto.substr(i, f - i);
  while (!n.empty() && n.back() == '.') n.remove_suffix(1);
  return n;
}

// `n` with its last dotted number one higher ("2.4" gives "2.5").
std::string seguinte(std::string_view n) {
  const size_t ponto = n.rfind('.');
  const std::string_view ultimo = ponto == std::string_view::npos ? n : n.substr(ponto + 1);
  uint64_t v = 0;
  // Capped at a billion so long digit runs cannot overflow: "2.4" gives "2.5" and "7" gives "8".
  for (char c : ultimo) v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(c - '0'), 1'000'000'000);
  return std::string(n.substr(0, ponto == std::string_view::npos ? 0 : ponto + 1)) +
         std::to_string(v + 1);
}

// The byte where lexer line `linha` starts; the text's size past the last.
size_t inicioDaLinhaLexica(const std::vector<size_t>& inicios, size_t tamanho, int64_t linha) {
  // Out of range, including 0 or -1, gives the end of the text.
  return linha >= 1 && static_cast<size_t>(linha) <= inicios.size()
             ? inicios[static_cast<size_t>(linha - 1)]
             : tamanho;
}

// Inserts `bloco` (whole lines) at byte `p`, the start of a line or the end
// of the text, with one empty line on either side of it.
EdicaoTexto inserirBloco(std::string_view texto, size_t p, std::string bloco) {
  std::string antes;
  // A last line with no break of its own is ended first.
  if (p > 0 && texto[p - 1] != '\n') antes = "\n";
  const size_t ini = inicioDaLinha(texto, p > 0 && texto[p - 1] == '\n' ? p - 1 : p);
  // ini starts the line before `p`; when that line holds text, an empty line is added between it
  // and the block.
  if (p > 0 && !branca(texto.substr(ini, p - ini))) antes += "\n";
  // The block already ends with "\n", so the extra one leaves an empty line before the text that
  // follows.
  if (p < texto.size()) bloco += "\n";
  return EdicaoTexto{Trecho{p, p}, antes + bloco};
}

}  // namespace

EdicaoTexto DeclararEsqueleto(const Esboco& e, std::string_view texto, Bloco b,
                              std::string_view nome) {
  // Three cases. With a table (or rule) already declared, the new one goes after the last,
  // numbered one higher. Otherwise it goes at the end of the first level-1 section of the matching
  // root, numbered N.1. Otherwise a new level-1 section is appended, numbered one above the
  // highest level-1 number.
  const bool tabela = b == Bloco::Tabela;
  const std::vector<size_t> inicios = iniciosDeLinha(texto);
  std::string corpo = std::string(tabela ? " Tabela " : " Regra ") + std::string(nome) + "\n";
  corpo += tabela ? "   id: inteiro, chave-primaria, auto-incremento\n"
                  : "   contexto: a definir\n   condicao: a definir\n   acao: a definir\n";
  const auto& lista = tabela ? e.tabelas : e.regras;
  if (!lista.empty()) {
    const TituloEsboco& h = e.titulos[lista.back().titulo];
    // Inserted at the start of the heading that closed the last declaration, or at the text's end
    // when none did: after "2.3" comes "2.4. Tabela Nome".
    const size_t p = inicioDaLinhaLexica(inicios, texto.size(), h.linhaSeguinte ? h.linhaSeguinte : -1);
    return inserirBloco(texto, p, seguinte(numeroDe(texto, h)) + "." + corpo);
  }
  const BlocoRaiz raiz = tabela ? BlocoRaiz::BancoDeDados : BlocoRaiz::RegrasDeNegocio;
  uint64_t maior = 0;
  for (const TituloEsboco& h : e.titulos) {
    if (h.nivel != 1) continue;
    if (h.contexto.raiz == raiz) {
      const size_t p = inicioDaLinhaLexica(inicios, texto.size(), h.linhaSeguinte ? h.linhaSeguinte : -1);
      return inserirBloco(texto, p, std::string(numeroDe(texto, h)) + ".1." + corpo);
    }
    uint64_t v = 0;
    // The same capped reading as seguinte, over the whole level-1 number.
    for (char c : numeroDe(texto, h)) v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(c - '0'), 1'000'000'000);
    maior = std::max(maior, v);
  }
  const std::string n = std::to_string(maior + 1);
  return inserirBloco(texto, texto.size(),
                      n + (tabela ? ". Banco de Dados\n\n" : ". Regras de Negócio\n\n") + n + ".1." + corpo);
}

EdicaoTexto AcrescentarChave(const Esboco& e, std::string_view texto, size_t b,
                             std::string_view chave, std::string_view valor) {
  const auto depois = std::partition_point(e.titulos.begin(), e.titulos.end(),
                                           [b](const TituloEsboco& t) { return t.inicio <= b; });
  // Before the first heading there is no block to take a key: the edit inserts nothing.
  if (depois == e.titulos.begin()) return EdicaoTexto{Trecho{b, b}, {}};
  const TituloEsboco& h = *(depois - 1);
  const std::vector<size_t> inicios = iniciosDeLinha(texto);
  const int64_t total = static_cast<int64_t>(inicios.size());
  // Any next heading, whatever its level, ends this heading's lines.
  const int64_t proximo = depois == e.titulos.end() ? total + 1 : depois->linha;
  int64_t ultima = h.linha;
  std::string_view recuo;
  for (int64_t k = h.linha + 1; k < proximo; ++k) {
    const std::string_view l = linhaLexica(texto, inicios, k);
    if (branca(l)) continue;
    ultima = k;
    // The indentation of the first non-blank line under the heading; three spaces when there is
    // none.
    if (recuo.empty()) {
      size_t i = 0;
      while (i < l.size() && ehEspaco(l[i])) ++i;
      recuo = l.substr(0, i);
    }
  }
  std::string linha = std::string(recuo.empty() ? "   " : recuo) + std::string(chave) + ": " +
                      std::string(valor);
  const size_t p = inicioDaLinhaLexica(inicios, texto.size(), ultima + 1);
  // After the last line of the text, the new line follows a break of its own instead of ending in
  // one.
  if (static_cast<size_t>(ultima) >= inicios.size()) return EdicaoTexto{Trecho{p, p}, "\n" + linha};
  return EdicaoTexto{Trecho{p, p}, linha + "\n"};
}
