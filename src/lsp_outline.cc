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
  if (ehPalavraAscii(s[i]) || s[i] == '-') return 1;
  if (static_cast<unsigned char>(s[i]) < 0x80) return 0;
  int32_t cp;
  const size_t n = DecodificarUTF8(s, i, &cp);
  return EhLetraUnicode(cp) ? n : 0;
}

// The end of the run of word characters that starts at `i`.
size_t fimDaPalavra(std::string_view s, size_t i) {
  for (size_t n; i < s.size() && (n = letraDePalavra(s, i)) > 0;) i += n;
  return i;
}

size_t deslocamento(std::string_view texto, std::string_view parte) {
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
  return v;
}

// Builds the outline from the lexer's items.
struct Esbocador {
  std::string_view texto;
  Esboco e;
  ContextoBloco ctx;
  std::string buf;
  std::vector<size_t> pilha;  // open headings, outermost first

  void titulo(const ItemVista& it, int nivel) {
    while (!pilha.empty() && e.titulos[pilha.back()].nivel >= nivel) {
      e.titulos[pilha.back()].linhaSeguinte = it.Linha;
      pilha.pop_back();
    }
    TituloEsboco t;
    t.nivel = nivel;
    t.linha = it.Linha;
    t.inicio = inicioDaLinha(texto, deslocamento(texto, it.Numero));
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
        const TituloNivel2 t2 = lerTituloNivel2(ctx.raiz, it.Numero, it.Nome, &buf);
        ctx = ContextoDoTitulo2(ctx, t2);
        t.tipo = t2.abre ? tipoDoBloco(t2.bloco) : SimboloObjeto;
        if (!t2.nome.empty()) {
          t.nome = trechoDe(texto, t2.nome);
          t.rotulo = t2.nome;
          t.palavra = it.Nome.substr(0, it.Nome.find(' '));
        }
        if (ctx.aberto == Bloco::Tabela || ctx.aberto == Bloco::Regra) {
          auto& lista = ctx.aberto == Bloco::Tabela ? e.tabelas : e.regras;
          lista.push_back(DeclaracaoEsboco{t2.nome, t.nome, e.titulos.size(), it.Linha});
        }
        break;
      }
      default:
        ctx = ContextoDoTitulo3(ctx, it.Nome);
        t.tipo = SimboloLista;
        break;
    }
    t.contexto = ctx;
    pilha.push_back(e.titulos.size());
    e.titulos.push_back(t);
  }

  void atributo(const ItemVista& it) {
    const std::string_view chave = canonicoDeMinusculo(it.Chave);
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
      if (!nome.empty()) e.refsRegra.push_back(RefRegra{nome, trechoDe(texto, nome)});
    }
  }

  void relacao(const ItemVista& it) {
    if (!RecebeRelacao(ctx)) return;
    // The lexer's pattern makes the destination "Table.field".
    const size_t ponto = it.Valor.find('.');
    const std::string_view tabela = it.Valor.substr(0, ponto);
    const std::string_view campo = it.Valor.substr(ponto + 1);
    e.refsTabela.push_back(
        RefTabela{tabela, trechoDe(texto, tabela), campo, trechoDe(texto, campo)});
  }
};

template <class F>
void paraCadaDeclaracao(const std::vector<DeclaracaoEsboco>& lista, std::string_view nome, F&& f) {
  for (const DeclaracaoEsboco& d : lista)
    if (d.nome == nome) f(d);
}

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
  for (const PalavraBloco& p : palavrasNivel2()) {
    if (p.bloco != b || p.raiz != raiz) continue;
    if (p.nomeia) return p.palavra;
    if (primeira.empty()) primeira = p.palavra;
  }
  return primeira;
}

template <class R>
void palavrasDeTitulo(std::span<const RegraNome<R>> linhas, Itens* itens) {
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
    for (const PalavraBloco& p : palavrasNivel2())
      if (p.raiz == raiz && raiz != BlocoRaiz::Nenhuma)
        itens->palavra(PrimeiraMaiuscula(p.palavra), palavraCanonica(raiz, p.bloco),
                       ItemPalavraChave);
  }
}

void completarTiposOuModificadores(std::string_view valor, Itens* itens) {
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
  for (const auto& [escrito, canonica] : sinonimos)
    if (std::find(std::begin(modificadoresCampo), std::end(modificadoresCampo), canonica) !=
        std::end(modificadoresCampo))
      itens->palavra(std::string(escrito), canonica, ItemPalavraChave);
}

}  // namespace

Esboco Esbocar(std::string_view texto) {
  Esbocador m{texto, {}, {}, {}, {}};
  Lexer lx = NovoLexer(texto, {});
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
  std::sort(out.begin(), out.end(), [](const Trecho& x, const Trecho& y) { return x.ini < y.ini; });
  return out;
}

std::string DicaMarkdown(const Esboco& e, const ArquivoKovra& modelo, const Alvo& a) {
  if (a.tipo == Alvo::Nenhum) return {};
  const bool regra = a.tipo == Alvo::Regra;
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
  if (recuo == 0) return out;

  // A relationship: "field -> " then a table, or "field -> Table." then a field.
  size_t k = i;
  while (k < antes.size() && ehPalavraAscii(antes[k])) ++k;
  while (k < antes.size() && ehEspaco(antes[k])) ++k;
  if (k > i && antes.substr(k).starts_with("->")) {
    k += 2;
    while (k < antes.size() && ehEspaco(antes[k])) ++k;
    const std::string_view resto = antes.substr(k);
    if (resto.empty()) {
      for (const DeclaracaoEsboco& d : e.tabelas)
        itens.palavra(std::string(d.nome), {}, ItemEstrutura);
    } else if (resto.find('.') == resto.size() - 1) {
      const std::string_view tabela = resto.substr(0, resto.size() - 1);
      for (const CampoEsboco& c : e.campos)
        if (c.tabela >= 0 && e.tabelas[static_cast<size_t>(c.tabela)].nome == tabela)
          itens.palavra(std::string(texto.substr(c.nome.ini, c.nome.fim - c.nome.ini)), {},
                        ItemCampo);
    }
    return out;
  }

  // Every other form starts with a key, whose first character is no "-".
  i = fimDaPalavra(antes, i);
  const std::string_view chaveEscrita = antes.substr(recuo, i - recuo);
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
  if (j >= antes.size() || antes[j] != ':') return out;
  const std::string_view valor = linha.substr(j + 1);
  std::string buf;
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
