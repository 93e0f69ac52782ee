#include "lsp_analise.h"

#include <algorithm>
#include <cstdint>

#include "parser.h"

namespace {

// Past this many unreadable lines or notes a text is junk, not something
// being edited a character at a time: its lists are not kept.
constexpr size_t kMaxGuardados = size_t{1} << 16;

// Records spliced in before the whole text is read again; each keeps the
// store of its block alive.
constexpr size_t kMaxEmprestados = 32;

template <class F>
void paraCadaLista(ArquivoKovra& m, F&& f) {
  f(m.Entidades);
  f(m.Regras);
  f(m.Endpoints);
  f(m.Telas);
  f(m.Servicos);
}

// The record of `lista` whose heading is on line `linha`; the lists keep
// heading order.
template <class R>
R* registroNaLinha(std::vector<R>& lista, int64_t linha) {
  auto it = std::lower_bound(lista.begin(), lista.end(), linha,
                             [](const R& r, int64_t l) { return r.Pos.Linha < l; });
  return it != lista.end() && it->Pos.Linha == linha ? &*it : nullptr;
}

// The span [ini, fim) of `v` whose lines lie in [de, ate), or false when
// those elements are not side by side. Where there are none, the span is
// empty before the first element at or past `de`.
template <class T, class L>
bool faixaDeLinhas(const std::vector<T>& v, int64_t de, int64_t ate, L&& linhaDe, size_t* ini,
                   size_t* fim) {
  *ini = *fim = v.size();
  for (size_t i = 0; i < v.size(); ++i) {
    const int64_t l = linhaDe(v[i]);
    if (l < de || l >= ate) {
      if (*ini != v.size() && *fim == v.size()) *fim = i;
      continue;
    }
    if (*ini == v.size()) {
      *ini = i;
    } else if (*fim != v.size()) {
      return false;  // one inside after one outside
    }
  }
  if (*ini == v.size()) {
    size_t i = 0;
    while (i < v.size() && linhaDe(v[i]) < de) ++i;
    *ini = *fim = i;
  }
  return true;
}

// `v` with [ini, fim) replaced by `novos`.
template <class T>
void trocar(std::vector<T>* v, size_t ini, size_t fim, std::vector<T>&& novos) {
  const size_t n = novos.size();
  const size_t velhos = fim - ini;
  if (n < velhos) {
    v->erase(v->begin() + static_cast<ptrdiff_t>(ini + n), v->begin() + static_cast<ptrdiff_t>(fim));
  } else if (n > velhos) {
    v->insert(v->begin() + static_cast<ptrdiff_t>(fim), n - velhos, T{});
  }
  std::move(novos.begin(), novos.end(), v->begin() + static_cast<ptrdiff_t>(ini));
}

// Moves every line of the model from `desde` on by `d`: where a change
// added or removed lines above them. A range on no line (0) stays. Every
// member of the model with a line (a Pos, a Range) is named here.
struct Deslocar {
  int64_t desde, d;
  void operator()(int64_t& l) const {
    if (l >= desde) l += d;
  }
  void operator()(Pos& p) const { (*this)(p.Linha); }
  void operator()(Range& r) const {
    if (r.Linha > 0) (*this)(r.Linha);
  }
  void operator()(ListaCompacta<Range>& fs) const {
    for (size_t i = 0; i < fs.size(); ++i) (*this)(fs[i]);
  }
  template <class R>
  void operator()(std::vector<R>& v) const {
    for (R& r : v) registro(r);
  }
  void registro(Campo& c) const { (*this)(c.Pos); }
  void registro(CampoHTTP& c) const { (*this)(c.Pos); }
  void registro(Componente& c) const { (*this)(c.Pos); }
  void registro(Relacionamento& r) const {
    (*this)(r.Pos);
    (*this)(r.FaixaOrigem);
    (*this)(r.FaixaDestino);
    (*this)(r.FaixaCampoDestino);
  }
  void registro(Entidade& e) const {
    (*this)(e.Pos);
    (*this)(e.Faixa);
    (*this)(e.Campos);
    (*this)(e.Relacionamentos);
  }
  void registro(Regra& r) const {
    (*this)(r.Pos);
    (*this)(r.Faixa);
  }
  void registro(Endpoint& e) const {
    (*this)(e.Pos);
    (*this)(e.Faixa);
    (*this)(e.Request);
    (*this)(e.Response);
    (*this)(e.FaixasRegras);
  }
  void registro(Tela& t) const {
    (*this)(t.Pos);
    (*this)(t.Faixa);
    (*this)(t.Componentes);
  }
  void registro(Servico& s) const {
    (*this)(s.Pos);
    (*this)(s.Faixa);
    (*this)(s.FaixasRegras);
  }
  void modelo(ArquivoKovra& m) const {
    if (Projeto* p = m.Projeto.get()) {
      (*this)(p->Pos);
      (*this)(p->Faixa);
      if (p->Stack) (*this)(p->Stack->FaixaAgente);
      if (p->Convencoes) (*this)(p->Convencoes->Pos);
      if (p->Skills) (*this)(p->Skills->Pos);
    }
    if (m.ConfigDB) (*this)(m.ConfigDB->Pos);
    (*this)(m.Entidades);
    (*this)(m.Regras);
    (*this)(m.Endpoints);
    (*this)(m.Telas);
    (*this)(m.Servicos);
    if (m.Seguranca) (*this)(m.Seguranca->Pos);
  }
};

}  // namespace

AnaliseFonte AnalisarFonte(std::string_view texto,
                           const std::function<void(const LinhaIlegivel&)>& ilegivel) {
  AnaliseFonte a;
  a.reutilizavel = true;
  Parser parser({}, [&](const ProblemaLexico& p) {
    const LinhaIlegivel l{p.Linha, static_cast<size_t>(p.Conteudo.data() - texto.data()),
                          p.Conteudo.size()};
    if (a.reutilizavel && a.ilegiveis.size() == kMaxGuardados) {
      a.reutilizavel = false;
      std::vector<LinhaIlegivel>().swap(a.ilegiveis);
    }
    if (a.reutilizavel) a.ilegiveis.push_back(l);
    ilegivel(l);
  });
  parser.AnotarTitulos(&a.titulos);
  parser.Alimentar(texto, true);
  ResultadoParse r = parser.Terminar();
  a.modelo = std::make_unique<ArquivoKovra>(std::move(r.Arquivo));
  a.notas = std::move(r.Notas);
  return a;
}

void AparaAnalise(AnaliseFonte* a) {
  if (a->reutilizavel && a->notas.size() <= kMaxGuardados) return;
  a->reutilizavel = false;
  std::vector<LinhaIlegivel>().swap(a->ilegiveis);
  std::vector<Finding>().swap(a->notas);
  std::vector<std::pair<TipoItem, int64_t>>().swap(a->titulos);
}

Finding AchadoIlegivel(const LinhaIlegivel& l, std::string_view texto) {
  return AchadoLexico(ProblemaLexico{l.linha, texto.substr(l.inicio, l.tamanho)}, {});
}

bool ReanalisarBloco(AnaliseFonte* a, const DocumentoTexto& t, int64_t de, int64_t ateAntes,
                     int64_t ateDepois, int64_t delta) {
  if (!a->reutilizavel || !a->modelo || de < 2 ||
      a->emprestados.size() >= kMaxEmprestados)
    return false;
  const std::string_view texto = t.Texto();
  const auto& ts = a->titulos;
  // No heading among the lines that changed, before or after.
  auto depois = std::lower_bound(ts.begin(), ts.end(), de,
                                 [](const auto& h, int64_t l) { return h.second < l; });
  if (depois != ts.end() && depois->second <= ateAntes) return false;
  {
    const size_t ini = t.InicioLinha(static_cast<size_t>(de - 1));
    const size_t fim = t.FimLinha(static_cast<size_t>(ateDepois - 1));
    Lexer lx = NovoLexer(texto.substr(ini, fim - ini), {});
    ItemVista it;
    const ReceptorProblemas nada = [](const ProblemaLexico&) {};
    while (lx.Proximo(&it, nada))
      if (it.Tipo <= ItemNivel3) return false;
  }
  // The block: from the level-2 heading above the change to the next
  // heading of level 2 or 1; its root, the level-1 heading above it.
  auto acima = depois;
  while (acima != ts.begin() && (acima - 1)->first == ItemNivel3) --acima;
  if (acima == ts.begin() || (acima - 1)->first != ItemNivel2) return false;
  const int64_t titulo = (acima - 1)->second;
  auto raiz = acima - 1;
  while (raiz != ts.begin() && raiz->first != ItemNivel1) --raiz;
  if (raiz->first != ItemNivel1) return false;
  const int64_t linhaRaiz = raiz->second;
  while (depois != ts.end() && depois->first == ItemNivel3) ++depois;
  const int64_t fimBloco = depois == ts.end() ? INT64_MAX : depois->second;

  // The record that heading made, and its list.
  ArquivoKovra& m = *a->modelo;
  int lista = -1, k = 0;
  paraCadaLista(m, [&](auto& l) {
    if (registroNaLinha(l, titulo)) lista = k;
    ++k;
  });
  if (lista < 0) return false;

  // The block read under its root heading, at its own line numbers.
  std::vector<LinhaIlegivel> ilegiveis;
  Parser parser({}, [&](const ProblemaLexico& p) {
    ilegiveis.push_back(LinhaIlegivel{p.Linha, static_cast<size_t>(p.Conteudo.data() - texto.data()),
                                      p.Conteudo.size()});
  });
  const size_t iniRaiz = t.InicioLinha(static_cast<size_t>(linhaRaiz - 1));
  parser.Alimentar(texto.substr(iniRaiz, t.InicioLinha(static_cast<size_t>(linhaRaiz)) - iniRaiz),
                   false);
  parser.ContinuarNaLinha(titulo);
  const size_t iniBloco = t.InicioLinha(static_cast<size_t>(titulo - 1));
  const int64_t linhas = ateDepois - ateAntes;  // lines the change added
  const size_t fimTexto =
      depois == ts.end() ? texto.size() : t.InicioLinha(static_cast<size_t>(fimBloco + linhas - 1));
  parser.Alimentar(texto.substr(iniBloco, fimTexto - iniBloco), true);
  ResultadoParse r = parser.Terminar();

  // One record, in the list the old one was in, under the same heading.
  size_t registros = 0;
  bool mesmo = false;
  k = 0;
  paraCadaLista(r.Arquivo, [&](auto& l) {
    registros += l.size();
    if (k++ == lista && l.size() == 1 && l[0].Pos.Linha == titulo) mesmo = true;
  });
  if (registros != 1 || !mesmo) return false;
  // The root heading's own notes belong to the root, which did not change.
  std::vector<Finding> notas;
  for (Finding& f : r.Notas) {
    const int64_t l = LinhaDoAchado(f);
    if (l >= titulo) {
      notas.push_back(std::move(f));
    } else if (l != 1) {
      return false;
    }
  }
  auto linhaNota = [](const Finding& f) { return LinhaDoAchado(f); };
  auto linhaIlegivel = [](const LinhaIlegivel& l) { return l.linha; };
  size_t ni, nf, ii, iF;
  if (!faixaDeLinhas(a->notas, titulo, fimBloco, linhaNota, &ni, &nf) ||
      !faixaDeLinhas(a->ilegiveis, titulo, fimBloco, linhaIlegivel, &ii, &iF))
    return false;

  // Nothing has failed. What lies past the block moves with the lines the
  // change added or removed, then the block goes in.
  if (linhas != 0) {
    const Deslocar mover{fimBloco, linhas};
    mover.modelo(m);
    for (Finding& f : a->notas) {
      if (f.Pos) mover(*f.Pos);
      mover(f.Faixa);
    }
    for (LinhaIlegivel& l : a->ilegiveis) mover(l.linha);
    // The block's own level-3 headings below the change move too.
    const Deslocar abaixo{ateAntes + 1, linhas};
    for (auto& h : a->titulos) abaixo(h.second);
  }
  // The one list with a record is the one the old record is in.
  auto colocar = [&](auto& velha, auto& nova) {
    if (!nova.empty()) *registroNaLinha(velha, titulo) = std::move(nova[0]);
  };
  colocar(m.Entidades, r.Arquivo.Entidades);
  colocar(m.Regras, r.Arquivo.Regras);
  colocar(m.Endpoints, r.Arquivo.Endpoints);
  colocar(m.Telas, r.Arquivo.Telas);
  colocar(m.Servicos, r.Arquivo.Servicos);
  a->emprestados.push_back(std::move(r.Arquivo.Textos));
  const size_t depoisDoBloco = ii + ilegiveis.size();
  trocar(&a->ilegiveis, ii, iF, std::move(ilegiveis));
  for (size_t i = depoisDoBloco; i < a->ilegiveis.size(); ++i)
    a->ilegiveis[i].inicio = static_cast<size_t>(static_cast<int64_t>(a->ilegiveis[i].inicio) + delta);
  trocar(&a->notas, ni, nf, std::move(notas));
  return true;
}
