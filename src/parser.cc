#include "parser.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "utf8.h"

namespace {

// ---------------------------------------------------------------------------
// Value forms of an attribute. `v` is always the trimmed value.

// The value with every double quote at either end removed.
std::string_view semAspas(std::string_view v) {
  while (!v.empty() && v.front() == '"') v.remove_prefix(1);
  while (!v.empty() && v.back() == '"') v.remove_suffix(1);
  return v;
}

// Turns the views of one line, which die with the line, into texts of the
// model: copies in the model's store.
struct Guarda {
  ArmazemTextos* armazem;
  std::string* buf;  // scratch space for canonical forms

  std::string_view texto(std::string_view v) const { return armazem->GuardarRepetido(v); }
  std::string_view escrito(std::string_view v) const { return texto(semAspas(v)); }
  std::string_view canonico(std::string_view v) const { return texto(canonicoVista(v, buf)); }
  std::string_view canonicoSemAspas(std::string_view v) const { return canonico(semAspas(v)); }
};

// Whether the canonical form of `v` is `palavra`, without building it.
bool canonicoIgual(std::string_view v, std::string_view palavra) {
  std::string buf;
  return canonicoVista(v, &buf) == palavra;
}

// ---------------------------------------------------------------------------
// Attribute tables: for each record, the canonical keys it knows and what a
// line with that key does to it.

using Chaves = std::array<std::string_view, 4>;  // unused slots stay empty

constexpr Chaves kChavesAuth = {"auth", "autenticacao", "autenticação", "authentication"};
constexpr Chaves kChavesRota = {"rota", "route"};
constexpr Chaves kChavesRegras = {"regras", "rules"};

template <class R>
struct Atrib {
  Chaves chaves;
  void (*aplicar)(R&, std::string_view v, const Guarda& g);
};

// Applies the row of `tabela` that lists `chave`; false when none does.
template <class R, size_t N>
bool aplicar(const Atrib<R> (&tabela)[N], R& r, std::string_view chave,
             std::string_view v, const Guarda& g) {
  for (const Atrib<R>& a : tabela) {
    for (std::string_view c : a.chaves) {
      if (c.empty()) break;
      if (c == chave) {
        a.aplicar(r, v, g);
        return true;
      }
    }
  }
  return false;
}

const Atrib<Tela> kAtribTela[] = {
    {kChavesAuth,
     [](Tela& t, std::string_view v, const Guarda& g) { t.Autenticacao = g.canonicoSemAspas(v); }},
    {kChavesRota, [](Tela& t, std::string_view v, const Guarda& g) { t.Rota = g.escrito(v); }},
    {{"layout"},
     [](Tela& t, std::string_view v, const Guarda& g) {
       t.Layout = canonicoIgual(v, "recomendar") ? std::string_view("recomendar") : g.escrito(v);
     }},
};

const Atrib<Regra> kAtribRegra[] = {
    {{"contexto", "context"},
     [](Regra& r, std::string_view v, const Guarda& g) { r.Contexto = g.escrito(v); }},
    {{"condicao", "condição", "condition"},
     [](Regra& r, std::string_view v, const Guarda& g) { r.Condicao = g.escrito(v); }},
    {{"acao", "ação", "action"},
     [](Regra& r, std::string_view v, const Guarda& g) {
       r.Acoes.clear();
       r.Acoes.push_back(g.escrito(v));
     }},
    {{"excecao", "exceção", "exception"},
     [](Regra& r, std::string_view v, const Guarda& g) { r.Excecao = g.escrito(v); }},
    {{"motivo", "reason"},
     [](Regra& r, std::string_view v, const Guarda& g) { r.Motivo = g.escrito(v); }},
};

const Atrib<Stack> kAtribStack[] = {
    {{"frontend"},
     [](Stack& s, std::string_view v, const Guarda& g) { s.Frontend = g.escrito(v); }},
    {{"backend"}, [](Stack& s, std::string_view v, const Guarda& g) { s.Backend = g.escrito(v); }},
    {{"banco", "db", "database"},
     [](Stack& s, std::string_view v, const Guarda& g) { s.Banco = g.escrito(v); }},
    {kChavesAuth,
     [](Stack& s, std::string_view v, const Guarda& g) { s.Autenticacao = g.escrito(v); }},
    {{"agente", "agent"},
     [](Stack& s, std::string_view v, const Guarda& g) { s.Agente = g.canonico(v); }},
};

const Atrib<Entidade> kAtribEntidade[] = {
    {{"estrutura"},
     [](Entidade& e, std::string_view v, const Guarda&) {
       e.EstruturaRecomendar = canonicoIgual(v, "recomendar");
     }},
};

const Atrib<Servico> kAtribServico[] = {
    {{"periodicidade", "periodicity"},
     [](Servico& s, std::string_view v, const Guarda& g) { s.Periodicidade = g.escrito(v); }},
    {{"horario", "horário", "time", "schedule"},
     [](Servico& s, std::string_view v, const Guarda& g) { s.Horario = g.escrito(v); }},
    {kChavesRegras,
     [](Servico& s, std::string_view v, const Guarda& g) { s.Regras.push_back(g.escrito(v)); }},
};

const Atrib<ConfigDB> kAtribConfigDB[] = {
    {{"multitenancy", "multi-tenancy"},
     [](ConfigDB& c, std::string_view v, const Guarda& g) { c.Multitenancy = g.canonico(v); }},
    {{"escopo", "scope"},
     [](ConfigDB& c, std::string_view v, const Guarda& g) { c.Escopo = g.canonico(v); }},
    {{"migracao", "migração", "migration", "migrations"},
     [](ConfigDB& c, std::string_view v, const Guarda& g) { c.Migracao = g.escrito(v); }},
};

const Atrib<Endpoint> kAtribEndpoint[] = {
    {kChavesAuth, [](Endpoint& e, std::string_view v,
                     const Guarda& g) { e.Autenticacao = g.canonicoSemAspas(v); }},
    {kChavesRota, [](Endpoint& e, std::string_view v, const Guarda& g) { e.Rota = g.escrito(v); }},
    {kChavesRegras,
     [](Endpoint& e, std::string_view v, const Guarda& g) { e.Regras.push_back(g.escrito(v)); }},
};

const Atrib<Convencoes> kAtribConvencoes[] = {
    {{"idioma", "language", "idioma-do-codigo"},
     [](Convencoes& c, std::string_view v, const Guarda& g) { c.IdiomaDoCodigo = g.escrito(v); }},
};

const Atrib<Projeto> kAtribProjeto[] = {
    {{"nome", "name"},
     [](Projeto& p, std::string_view v, const Guarda& g) { p.Nome = g.escrito(v); }},
    {{"versao", "versão", "version"},
     [](Projeto& p, std::string_view v, const Guarda& g) { p.Versao = g.escrito(v); }},
    {{"descricao", "descrição", "description"},
     [](Projeto& p, std::string_view v, const Guarda& g) { p.Descricao = g.escrito(v); }},
};

const Atrib<Seguranca> kAtribSeguranca[] = {
    {{"acesso", "access"},
     [](Seguranca& s, std::string_view v, const Guarda& g) { s.Acesso = g.escrito(v); }},
};

// ---------------------------------------------------------------------------
// Level-2 block words: under which root a canonical word opens which
// sub-block identity.

struct PalavraBloco {
  std::string_view raiz, palavra, identidade;
};

constexpr PalavraBloco kPalavrasBloco[] = {
    {"projeto", "stack", "stack"},
    {"projeto", "skills", "skills"},
    {"projeto", "convencao", "convencoes"},
    {"projeto", "convencoes", "convencoes"},
    {"projeto", "conventions", "convencoes"},
    {"projeto", "convenção", "convencoes"},
    {"projeto", "convenções", "convencoes"},
    {"banco-de-dados", "configuracao", "configdb"},
    {"banco-de-dados", "config", "configdb"},
    {"banco-de-dados", "tabela", "tabela"},
    {"banco-de-dados", "table", "tabela"},
    {"regras-de-negocio", "regra", "regra"},
    {"regras-de-negocio", "rule", "regra"},
    {"endpoints", "endpoint", "endpoint"},
    {"telas", "tela", "tela"},
    {"telas", "screen", "tela"},
    {"servicos", "servico", "servico"},
    {"servicos", "serviço", "servico"},
    {"servicos", "service", "servico"},
};

std::string_view identidadeDoBloco(std::string_view raiz, std::string_view palavra) {
  for (const PalavraBloco& p : kPalavrasBloco)
    if (p.raiz == raiz && p.palavra == palavra) return p.identidade;
  return {};
}

// "2.0" numbers the database configuration whatever its word.
bool numeroDeConfiguracao(std::string_view numero) {
  size_t ponto = numero.rfind('.');
  return numero.substr(ponto == std::string_view::npos ? 0 : ponto + 1) == "0";
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// Calls `f` with each part of `s` split at commas outside parentheses (see
// splitVirgula), without building a list.
template <class F>
void paraCadaParte(std::string_view s, F&& f) {
  int64_t prof = 0;
  size_t ini = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '(') {
      ++prof;
    } else if (s[i] == ')') {
      --prof;
    } else if (s[i] == ',' && prof == 0) {
      f(s.substr(ini, i - ini));
      ini = i + 1;
    }
  }
  f(s.substr(ini));
}

}  // namespace

std::vector<std::string_view> splitVirgula(std::string_view s) {
  std::vector<std::string_view> partes;
  paraCadaParte(s, [&](std::string_view p) { partes.push_back(p); });
  return partes;
}

namespace {

// Reads a field declaration value and hands its pieces to `saida` as views
// into `valor` or `*buf`, each valid only during the call: saida.tipo once,
// then saida.mod for each modifier and saida.padrao for each default part, in
// order.
template <class S>
void lerValorCampo(std::string_view valor, std::string* buf, S& saida) {
  bool primeira = true;
  paraCadaParte(valor, [&](std::string_view parte) {
    std::string_view p = Aparar(parte);
    if (primeira) {
      primeira = false;
      // The type is lower-cased up to its "(", so "Decimal(10,2)" keeps the
      // case of its arguments.
      size_t par = p.find('(');
      std::string_view nome = p.substr(0, par);
      std::string_view baixo = VistaMinusculas(nome, buf);
      if (baixo.data() == nome.data() || par == std::string_view::npos) {
        saida.tipo(baixo.data() == nome.data() ? p : baixo);
      } else {
        buf->append(p.substr(par));
        saida.tipo(*buf);
      }
      return;
    }
    std::string_view b = VistaMinusculas(p, buf);
    if (b.starts_with("padrao") || b.starts_with("padrão") || b.starts_with("default")) {
      size_t dois = p.find(':');
      if (dois != std::string_view::npos) saida.padrao(semAspas(Aparar(p.substr(dois + 1))));
      return;
    }
    // `p` is trimmed, so its canonical form is that of `b`.
    saida.mod(canonicoDeMinusculo(b));
  });
}

}  // namespace

ValorCampo parsearValorCampo(std::string_view valor) {
  struct Saida {
    ValorCampo r;
    void tipo(std::string_view t) { r.tipo = t; }
    void mod(std::string_view m) { r.mods.emplace_back(m); }
    void padrao(std::string_view p) { r.padrao = p; }
  } saida;
  std::string buf;
  lerValorCampo(valor, &buf, saida);
  return std::move(saida.r);
}

namespace {

// The words the heading context is compared with; Outra for any other text.
enum class Palavra : uint8_t {
  Outra, Projeto, Seguranca, BancoDeDados, Tela, Regra, Stack, Tabela, Servico,
  ConfigDB, Endpoint, Convencoes, Skills, Wireframes, DadosDeEntrada, Respostas,
  Relacionamentos,
};

Palavra palavra(std::string_view s) {
  static constexpr std::pair<std::string_view, Palavra> kPalavras[] = {
      {"projeto", Palavra::Projeto},
      {"seguranca", Palavra::Seguranca},
      {"banco-de-dados", Palavra::BancoDeDados},
      {"tela", Palavra::Tela},
      {"regra", Palavra::Regra},
      {"stack", Palavra::Stack},
      {"tabela", Palavra::Tabela},
      {"servico", Palavra::Servico},
      {"configdb", Palavra::ConfigDB},
      {"endpoint", Palavra::Endpoint},
      {"convencoes", Palavra::Convencoes},
      {"skills", Palavra::Skills},
      {"wireframes", Palavra::Wireframes},
      {"dados-de-entrada", Palavra::DadosDeEntrada},
      {"respostas", Palavra::Respostas},
      {"relacionamentos", Palavra::Relacionamentos},
  };
  for (const auto& [texto, p] : kPalavras)
    if (texto == s) return p;
  return Palavra::Outra;
}

}  // namespace

// Builds the model from items fed one at a time, keeping the heading context.
struct Montador {
  explicit Montador(std::string_view caminho) {
    m.Textos = std::make_unique<ArmazemTextos>();
    m.Arquivo = m.Textos->Guardar(caminho);
    g = Guarda{m.Textos.get(), &bufValor};
  }

  // Feeds one item.
  void item(const ItemVista& it);
  // Closes the open sub-block; the model is complete.
  void terminar();

  ArquivoKovra m;

 private:
  ::Pos pos(int64_t linha) const { return ::Pos{linha, 0, m.Arquivo}; }
  void despejar();
  void processarAtrib(const ItemVista& item);
  void processarInst(const ItemVista& item);
  template <class... L>
  void guardarListas(L&... listas);
  // A field declaration value into a record's fields, texts stored.
  void lerCampo(std::string_view v, std::string_view* tipo,
                ListaTextos* mods, std::string_view* padrao);

  std::string raiz, subBloco, subItem;
  // Which known word each of the three is, so a line compares no text.
  Palavra cRaiz = Palavra::Outra, cSub = Palavra::Outra, cItem = Palavra::Outra;
  // The record of the open sub-block; at most one is set. It joins its list
  // only when the block ends, so the lists keep heading order.
  std::optional<Entidade> ent;
  std::optional<Regra> regra;
  std::optional<Endpoint> ep;
  std::optional<Tela> tela;
  std::optional<Servico> svc;
  std::string buf;       // scratch space for canonical keys
  std::string bufValor;  // the same for values, so a key outlives them
  std::vector<std::string_view> modsLidos;  // a field's modifiers before they are stored
  // The open record's fields and relations grow here, in room kept from one
  // record to the next, and move to the record at their final size when its
  // block ends: no regrowth per record, no slack in the model.
  std::vector<Campo> campos;
  std::vector<Relacionamento> relacoes;
  std::vector<CampoHTTP> entrada;
  // Likewise the pairs of a map, which becomes one sorted list when it is
  // complete; the stack's extras can come from any stack block of the file.
  std::vector<ParTextos> respostas, wireframes, extras;
  Guarda g;
};

void Montador::lerCampo(std::string_view v, std::string_view* tipo,
                        ListaTextos* mods, std::string_view* padrao) {
  struct Saida {
    const Guarda& g;
    std::string_view* tipo_;
    std::vector<std::string_view>* mods_;
    std::string_view* padrao_;
    void tipo(std::string_view t) { *tipo_ = g.texto(t); }
    void mod(std::string_view m) { mods_->push_back(g.texto(m)); }
    void padrao(std::string_view p) {
      if (padrao_) *padrao_ = g.texto(p);
    }
  } saida{g, tipo, &modsLidos, padrao};
  modsLidos.clear();
  lerValorCampo(v, &bufValor, saida);
  *mods = ListaTextos::Guardada(m.Textos.get(), modsLidos.data(), modsLidos.size());
}

namespace {

// Moves the records of `de` into the empty `para` at its exact size and
// leaves `de` empty with its room.
template <class T>
void moverExato(std::vector<T>& de, std::vector<T>* para) {
  para->assign(std::make_move_iterator(de.begin()), std::make_move_iterator(de.end()));
  de.clear();
}

}  // namespace

// Lists of texts move from the heap, where they grew, into the store at
// their final size; the heap blocks they leave serve the next record.
template <class... L>
void Montador::guardarListas(L&... listas) {
  ((listas = ListaTextos::Guardada(m.Textos.get(), listas.begin(), listas.size())), ...);
}

void Montador::despejar() {
  if (ent) {
    moverExato(campos, &ent->Campos);
    moverExato(relacoes, &ent->Relacionamentos);
    guardarListas(ent->Instrucoes);
    m.Entidades.push_back(std::move(*ent));
  }
  if (regra) {
    guardarListas(regra->Acoes, regra->Instrucoes);
    m.Regras.push_back(std::move(*regra));
  }
  if (ep) {
    moverExato(entrada, &ep->Request);
    ep->Respostas = MapaTexto::Guardado(m.Textos.get(), &respostas);
    guardarListas(ep->Acoes, ep->Regras, ep->Instrucoes);
    m.Endpoints.push_back(std::move(*ep));
  }
  if (tela) {
    tela->Wireframes = MapaTexto::Guardado(m.Textos.get(), &wireframes);
    guardarListas(tela->Instrucoes);
    m.Telas.push_back(std::move(*tela));
  }
  if (svc) {
    guardarListas(svc->Acoes, svc->Regras, svc->Instrucoes);
    m.Servicos.push_back(std::move(*svc));
  }
  ent.reset();
  regra.reset();
  ep.reset();
  tela.reset();
  svc.reset();
}

void Montador::terminar() {
  despejar();
  if (m.Projeto && m.Projeto->Stack)
    m.Projeto->Stack->Extras = MapaTexto::Guardado(m.Textos.get(), &extras);
}

// Routes one attribute to the current sub-block's record, or to the root when
// the sub-block has no attributes of its own; drops it when it has no place.
void Montador::processarAtrib(const ItemVista& item) {
  const std::string_view chave = canonicoDeMinusculo(item.Chave);
  const std::string_view v = Aparar(item.Valor);
  Projeto* proj = m.Projeto.get();

  // A sub-block with attributes of its own keeps its lines, even when its
  // record is absent: they never fall through to the root.
  if (cSub == Palavra::Tela) {
    if (tela && !aplicar(kAtribTela, *tela, chave, v, g) && cItem == Palavra::Wireframes)
      wireframes.push_back(ParTextos{g.texto(item.Chave), g.escrito(v)});
  } else if (cSub == Palavra::Regra) {
    if (regra) aplicar(kAtribRegra, *regra, chave, v, g);
  } else if (cSub == Palavra::Stack) {
    Stack* s = proj ? proj->Stack.get() : nullptr;
    if (s && !aplicar(kAtribStack, *s, chave, v, g))
      extras.push_back(ParTextos{g.texto(chave), g.escrito(v)});
  } else if (cSub == Palavra::Tabela) {
    if (ent && !aplicar(kAtribEntidade, *ent, chave, v, g)) {
      Campo& c = campos.emplace_back();
      c.Nome = g.texto(item.Chave);
      lerCampo(v, &c.Tipo, &c.Modificadores, &c.ValorPadrao);
      if (c.Tipo.empty()) c.Tipo = g.canonico(v);
      c.Pos = pos(item.Linha);
    }
  } else if (cSub == Palavra::Servico) {
    if (svc) aplicar(kAtribServico, *svc, chave, v, g);
  } else if (cSub == Palavra::ConfigDB) {
    if (m.ConfigDB) aplicar(kAtribConfigDB, *m.ConfigDB, chave, v, g);
  } else if (cSub == Palavra::Endpoint) {
    if (!ep || aplicar(kAtribEndpoint, *ep, chave, v, g)) return;
    if (cItem == Palavra::DadosDeEntrada) {
      CampoHTTP& c = entrada.emplace_back();
      c.Nome = g.texto(item.Chave);
      lerCampo(v, &c.Tipo, &c.Modificadores, nullptr);
      c.Pos = pos(item.Linha);
    } else if (cItem == Palavra::Respostas) {
      respostas.push_back(ParTextos{g.texto(item.Chave), g.escrito(v)});
    }
  } else if (cSub == Palavra::Convencoes) {
    if (proj && proj->Convencoes) aplicar(kAtribConvencoes, *proj->Convencoes, chave, v, g);
  } else if (cRaiz == Palavra::Projeto) {
    if (proj) aplicar(kAtribProjeto, *proj, chave, v, g);
  } else if (cRaiz == Palavra::Seguranca) {
    if (m.Seguranca) aplicar(kAtribSeguranca, *m.Seguranca, chave, v, g);
  }
}

// Routes one instruction the same way.
void Montador::processarInst(const ItemVista& item) {
  Projeto* proj = m.Projeto.get();
  ListaTextos* destino = nullptr;
  if (cSub == Palavra::Tela) {
    if (tela) destino = &tela->Instrucoes;
  } else if (cSub == Palavra::Regra) {
    if (regra) destino = &regra->Instrucoes;
  } else if (cSub == Palavra::Skills) {
    if (proj && proj->Skills) destino = &proj->Skills->Declaradas;
  } else if (cSub == Palavra::Tabela) {
    if (ent) destino = &ent->Instrucoes;
  } else if (cSub == Palavra::Servico) {
    if (svc) destino = &svc->Instrucoes;
  } else if (cSub == Palavra::ConfigDB) {
    if (m.ConfigDB) destino = &m.ConfigDB->Instrucoes;
  } else if (cSub == Palavra::Endpoint) {
    if (ep && cItem != Palavra::Respostas) destino = &ep->Instrucoes;
  } else if (cSub == Palavra::Convencoes) {
    if (proj && proj->Convencoes) destino = &proj->Convencoes->Instrucoes;
  } else if (cRaiz == Palavra::Projeto) {
    if (proj) destino = &proj->Instrucoes;
  } else if (cRaiz == Palavra::Seguranca) {
    if (m.Seguranca) destino = &m.Seguranca->Instrucoes;
  }
  if (destino) destino->push_back(g.texto(Aparar(item.Valor)));
}

void Montador::item(const ItemVista& it) {
  switch (it.Tipo) {
    case ItemNivel1:
      despejar();
      raiz = nomeParaBlocoRaiz(it.Nome);
      cRaiz = palavra(raiz);
      if (cRaiz == Palavra::Projeto && !m.Projeto) {
        m.Projeto = std::make_unique<Projeto>();
        m.Projeto->Pos = pos(it.Linha);
      } else if (cRaiz == Palavra::Seguranca && !m.Seguranca) {
        m.Seguranca = std::make_unique<Seguranca>();
        m.Seguranca->Pos = pos(it.Linha);
      }
      subBloco.clear();
      subItem.clear();
      cSub = cItem = Palavra::Outra;
      break;

    case ItemNivel2: {
      despejar();
      SubBloco sb = nomeParaSubBloco(it.Nome);
      std::string_view id = identidadeDoBloco(raiz, canonicoVista(sb.tipo, &buf));
      if (cRaiz == Palavra::BancoDeDados && numeroDeConfiguracao(it.Numero)) id = "configdb";
      Projeto* proj = m.Projeto.get();
      if (id == "stack") {
        if (proj && !proj->Stack) proj->Stack = std::make_unique<Stack>();
      } else if (id == "skills") {
        if (proj && !proj->Skills) {
          proj->Skills = std::make_unique<Skills>();
          proj->Skills->Pos = pos(it.Linha);
        }
      } else if (id == "convencoes") {
        if (proj && !proj->Convencoes) {
          proj->Convencoes = std::make_unique<Convencoes>();
          proj->Convencoes->Pos = pos(it.Linha);
        }
      } else if (id == "configdb") {
        if (!m.ConfigDB) {
          m.ConfigDB = std::make_unique<ConfigDB>();
          m.ConfigDB->Pos = pos(it.Linha);
        }
      } else if (id == "tabela") {
        ent.emplace();
        ent->Nome = g.texto(sb.subNome);
        ent->Pos = pos(it.Linha);
      } else if (id == "regra") {
        regra.emplace();
        regra->Nome = g.texto(sb.subNome);
        regra->Pos = pos(it.Linha);
      } else if (id == "endpoint") {
        ep.emplace();
        ep->Nome = g.texto(sb.subNome);
        ep->Pos = pos(it.Linha);
      } else if (id == "tela") {
        tela.emplace();
        tela->Nome = g.texto(sb.subNome);
        tela->Pos = pos(it.Linha);
      } else if (id == "servico") {
        svc.emplace();
        svc->Nome = g.texto(sb.subNome);
        svc->Pos = pos(it.Linha);
      }
      // A word that opens nothing still names the sub-block.
      if (id.empty())
        subBloco = std::move(sb.tipo);
      else
        subBloco = id;
      cSub = palavra(subBloco);
      subItem.clear();
      cItem = Palavra::Outra;
      break;
    }

    case ItemNivel3:
      subItem = nomeParaSubItem(it.Nome);
      cItem = palavra(subItem);
      break;

    case ItemAtrib:
      processarAtrib(it);
      break;

    case ItemInst:
      processarInst(it);
      break;

    case ItemRel:
      if (cItem == Palavra::Relacionamentos && ent) {
        size_t ponto = it.Valor.find('.');
        relacoes.push_back(Relacionamento{
            g.texto(it.Chave), g.texto(it.Valor.substr(0, ponto)),
            ponto == std::string_view::npos ? std::string_view()
                                            : g.texto(it.Valor.substr(ponto + 1)),
            pos(it.Linha)});
      }
      break;

    case ItemAdaptar:
      if (tela) (cItem == Palavra::Wireframes ? tela->WireframeAdaptar : tela->LayoutAdaptar) = true;
      break;
  }
}

Parser NovoParser(std::vector<Item> items, std::string_view arquivo,
                  std::vector<std::string> errosLexico) {
  Parser p;
  p.items = std::move(items);
  p.arquivo = arquivo;
  p.erros = std::move(errosLexico);
  return p;
}

bool Parser::fim() const { return pos >= items.size(); }

const Item& Parser::t() const {
  static const Item kFim{static_cast<TipoItem>(-1), {}, {}, {}, {}, 0};
  return fim() ? kFim : items[pos];
}

const Item& Parser::av() {
  const Item& it = t();
  if (!fim()) ++pos;
  return it;
}

ResultadoParse Parser::Parse() {
  Montador mo(arquivo);
  std::string chave;
  while (!fim()) {
    const Item& it = av();
    ItemVista v{it.Tipo, it.Numero, it.Nome, it.Chave, it.Valor, it.Linha};
    // Items made by hand may not hold the lexer's form of a key.
    if (v.Tipo == ItemAtrib) v.Chave = VistaMinusculas(Aparar(v.Chave), &chave);
    mo.item(v);
  }
  mo.terminar();
  ResultadoParse r;
  r.Arquivo = std::move(mo.m);
  r.Erros = std::move(erros);
  return r;
}

ParserIncremental::ParserIncremental(std::string_view arquivo)
    : arquivo_(arquivo), montador_(std::make_unique<Montador>(arquivo)) {}

ParserIncremental::~ParserIncremental() = default;

void ParserIncremental::Alimentar(std::string_view pedaco, bool ultimo) {
  if (primeiro_) {
    // Line numbers and the byte-order mark belong to the whole text.
    lexer_ = NovoLexer(pedaco, arquivo_);
    primeiro_ = false;
  } else {
    lexer_.resto = pedaco;
  }
  lexer_.parcial = !ultimo;
  // Each line is classified and applied before the next is read.
  ItemVista it;
  while (lexer_.Proximo(&it, &erros_)) montador_->item(it);
}

ResultadoParse ParserIncremental::Terminar() {
  montador_->terminar();
  ResultadoParse r;
  r.Arquivo = std::move(montador_->m);
  r.Erros = std::move(erros_);
  return r;
}

ResultadoParse ParsearArquivo(std::string_view conteudo, std::string_view arquivo) {
  ParserIncremental p(arquivo);
  p.Alimentar(conteudo, true);
  return p.Terminar();
}
