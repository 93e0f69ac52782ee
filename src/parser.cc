#include "parser.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "routing.h"
#include "suggest.h"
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

// At most this many notes on one line; the rest of its kind go unsaid.
constexpr int kNotasPorLinha = 8;

// Turns the views of one line, which die with the line, into texts of the
// model: copies in the model's store.
struct Guarda {
  ArmazemTextos* armazem;
  std::string* buf;  // scratch space for canonical forms
  // The line being read, so that a value can say where it lies.
  std::string_view linha;
  int64_t numero = 0;

  std::string_view arquivo;
  // What the parser ignored, guessed or could not place, in line order.
  std::vector<Finding>* notas = nullptr;

  ::Range faixa(std::string_view v) const { return FaixaNaLinha(linha, numero, v); }
  // A note of `codigo` on `v`, a view into the line, with `sugestao` when
  // one is plausible.
  // Notes met on the current line so far.
  mutable int notasNaLinha = 0;

  template <class... A>
  void nota(CodigoAchado codigo, std::string_view v, std::string_view sugestao,
            const A&... args) const {
    // Measuring where a note lies costs a pass over its line: a few notes a
    // line keep a line of a million unknown modifiers linear.
    if (++notasNaLinha > kNotasPorLinha) return;
    Finding f = NovoAchado(codigo, ::Pos{numero, 0, arquivo}, faixa(v), args...);
    if (!sugestao.empty()) Sugerir(&f, sugestao);
    notas->push_back(std::move(f));
  }

  std::string_view texto(std::string_view v) const { return armazem->GuardarRepetido(v); }
  std::string_view escrito(std::string_view v) const { return texto(semAspas(v)); }
  std::string_view canonico(std::string_view v) const { return texto(canonicoVista(v, buf)); }
  std::string_view canonicoSemAspas(std::string_view v) const { return canonico(semAspas(v)); }
};

// Notes a route whose first word reads as a method but is none ("PSOT /x").
void notarMetodo(std::string_view rota, const Guarda& g) {
  const size_t espaco = rota.find(' ');
  if (espaco == std::string_view::npos || espaco < 3 || espaco > 7) return;
  const std::string_view palavra = rota.substr(0, espaco);
  if (!Aparar(rota.substr(espaco)).starts_with('/')) return;
  for (char c : palavra)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return;
  if (!MetodoHTTP(palavra).empty()) return;
  // The candidates are upper case; the distance folds case.
  g.nota(CodigoAchado::NoteUnknownMethod, palavra, PalavraProxima(palavra, kMetodosHTTP),
         palavra);
}

// Only the exact word "obrigatoria" asks for a login; any other value reads
// as "not required". A value a typo away from it ("obrigatória",
// "obrigatorio") most likely meant it, and silently opens the screen or
// endpoint: that is worth a note.
void notarAutenticacao(std::string_view canonico, std::string_view escrito, const Guarda& g) {
  constexpr std::string_view kObrigatoria[] = {"obrigatoria"};
  if (canonico == kObrigatoria[0]) return;
  const std::string_view sugestao = PalavraProxima(canonico, kObrigatoria);
  if (!sugestao.empty()) g.nota(CodigoAchado::NoteAuthNotRequired, escrito, sugestao, escrito);
}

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

template <class R>
struct Atrib {
  using Registro = R;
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

constexpr Atrib<Tela> kAtribTela[] = {
    {kChavesAuth,
     [](Tela& t, std::string_view v, const Guarda& g) {
       t.Autenticacao = g.canonicoSemAspas(v);
       notarAutenticacao(t.Autenticacao, semAspas(v), g);
     }},
    {kChavesRota, [](Tela& t, std::string_view v, const Guarda& g) { t.Rota = g.escrito(v); }},
    {{"layout"},
     [](Tela& t, std::string_view v, const Guarda& g) {
       t.Layout = canonicoIgual(v, "recomendar") ? std::string_view("recomendar") : g.escrito(v);
     }},
};

constexpr Atrib<Regra> kAtribRegra[] = {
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

constexpr Atrib<Stack> kAtribStack[] = {
    {{"frontend"},
     [](Stack& s, std::string_view v, const Guarda& g) { s.Frontend = g.escrito(v); }},
    {{"backend"}, [](Stack& s, std::string_view v, const Guarda& g) { s.Backend = g.escrito(v); }},
    {{"banco", "db", "database"},
     [](Stack& s, std::string_view v, const Guarda& g) { s.Banco = g.escrito(v); }},
    {kChavesAuth,
     [](Stack& s, std::string_view v, const Guarda& g) { s.Autenticacao = g.escrito(v); }},
    {{"agente", "agent"},
     [](Stack& s, std::string_view v, const Guarda& g) {
       s.Agente = g.canonico(v);
       s.FaixaAgente = g.faixa(v);
     }},
};

constexpr Atrib<Entidade> kAtribEntidade[] = {
    {{"estrutura"},
     [](Entidade& e, std::string_view v, const Guarda&) {
       e.EstruturaRecomendar = canonicoIgual(v, "recomendar");
     }},
};

constexpr Atrib<Servico> kAtribServico[] = {
    {{"periodicidade", "periodicity"},
     [](Servico& s, std::string_view v, const Guarda& g) { s.Periodicidade = g.escrito(v); }},
    {{"horario", "horário", "time", "schedule"},
     [](Servico& s, std::string_view v, const Guarda& g) { s.Horario = g.escrito(v); }},
    {kChavesRegras,
     [](Servico& s, std::string_view v, const Guarda& g) {
       s.Regras.push_back(g.escrito(v));
       s.FaixasRegras.push_back(g.faixa(semAspas(v)));
     }},
};

constexpr Atrib<ConfigDB> kAtribConfigDB[] = {
    {{"multitenancy", "multi-tenancy"},
     [](ConfigDB& c, std::string_view v, const Guarda& g) { c.Multitenancy = g.canonico(v); }},
    {{"escopo", "scope"},
     [](ConfigDB& c, std::string_view v, const Guarda& g) { c.Escopo = g.canonico(v); }},
    {{"migracao", "migração", "migration", "migrations"},
     [](ConfigDB& c, std::string_view v, const Guarda& g) { c.Migracao = g.escrito(v); }},
};

constexpr Atrib<Endpoint> kAtribEndpoint[] = {
    {kChavesAuth,
     [](Endpoint& e, std::string_view v, const Guarda& g) {
       e.Autenticacao = g.canonicoSemAspas(v);
       notarAutenticacao(e.Autenticacao, semAspas(v), g);
     }},
    {kChavesRota,
     [](Endpoint& e, std::string_view v, const Guarda& g) {
       e.Rota = g.escrito(v);
       notarMetodo(semAspas(v), g);
     }},
    {kChavesRegras,
     [](Endpoint& e, std::string_view v, const Guarda& g) {
       e.Regras.push_back(g.escrito(v));
       e.FaixasRegras.push_back(g.faixa(semAspas(v)));
     }},
};

constexpr Atrib<Convencoes> kAtribConvencoes[] = {
    {{"idioma", "language", "idioma-do-codigo"},
     [](Convencoes& c, std::string_view v, const Guarda& g) { c.IdiomaDoCodigo = g.escrito(v); }},
};

constexpr Atrib<Projeto> kAtribProjeto[] = {
    {{"nome", "name"},
     [](Projeto& p, std::string_view v, const Guarda& g) { p.Nome = g.escrito(v); }},
    {{"versao", "versão", "version"},
     [](Projeto& p, std::string_view v, const Guarda& g) { p.Versao = g.escrito(v); }},
    {{"descricao", "descrição", "description"},
     [](Projeto& p, std::string_view v, const Guarda& g) { p.Descricao = g.escrito(v); }},
};

constexpr Atrib<Seguranca> kAtribSeguranca[] = {
    {{"acesso", "access"},
     [](Seguranca& s, std::string_view v, const Guarda& g) { s.Acesso = g.escrito(v); }},
};

}  // namespace

// ---------------------------------------------------------------------------
// Field declarations.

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
        saida.tipo(baixo.data() == nome.data() ? p : baixo, p);
      } else {
        buf->append(p.substr(par));
        saida.tipo(*buf, p);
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
    saida.mod(canonicoDeMinusculo(b), p);
  });
}

}  // namespace

ValorCampo parsearValorCampo(std::string_view valor) {
  struct Saida {
    ValorCampo r;
    void tipo(std::string_view t, std::string_view) { r.tipo = t; }
    void mod(std::string_view m, std::string_view) { r.mods.emplace_back(m); }
    void padrao(std::string_view p) { r.padrao = p; }
  } saida;
  std::string buf;
  lerValorCampo(valor, &buf, saida);
  return std::move(saida.r);
}

// ---------------------------------------------------------------------------
// The builder: items in, model out, one item at a time.

// Keeps the heading context and the open record while items arrive, and
// builds the model.
struct Montador {
  explicit Montador(std::string_view caminho) {
    m.Textos = std::make_unique<ArmazemTextos>();
    m.Arquivo = m.Textos->Guardar(caminho);
    g = Guarda{m.Textos.get(), &bufValor};
    g.arquivo = m.Arquivo;
    g.notas = &notas;
  }

  // Feeds one item.
  void item(const ItemVista& it);
  // Closes the open record; the model is complete.
  void terminar();

  // The record a line of a block of type R goes to; null when it is absent,
  // and the line then drops.
  template <class R>
  R* registro();
  ::Pos pos(int64_t linha) const { return ::Pos{linha, 0, m.Arquivo}; }

  // What becomes of an attribute that its block's table does not list.
  void campo(const ItemVista& it, std::string_view chave, std::string_view v);
  void extra(const ItemVista& it, std::string_view chave, std::string_view v);
  void wireframe(const ItemVista& it, std::string_view chave, std::string_view v);
  void entradaOuResposta(const ItemVista& it, Sobra s, std::string_view v);

  ArquivoKovra m;
  Guarda g;
  // The heading context, which says where each line goes (routing.h); its
  // `aberto` names the block of the record `aberto` below holds.
  ContextoBloco ctx;
  // The record of the open sub-block, when its heading makes one. It joins
  // its list only when the block ends, so the lists keep heading order.
  std::variant<std::monostate, Entidade, Regra, Endpoint, Tela, Servico> aberto;
  // What was ignored, guessed or could not be placed, in line order.
  std::vector<Finding> notas;

 private:
  void titulo1(const ItemVista& it);
  void titulo2(const ItemVista& it);
  void titulo3(const ItemVista& it);
  void atributo(const ItemVista& it);
  void instrucao(const ItemVista& it);
  void relacao(const ItemVista& it);
  void adaptar(const ItemVista& it);
  // Moves the open record, if any, into its list of the model.
  void despejar();
  void fechar(std::monostate&) {}
  void fechar(Entidade& e);
  void fechar(Regra& r);
  void fechar(Endpoint& e);
  void fechar(Tela& t);
  void fechar(Servico& s);
  template <class... L>
  void guardarListas(L&... listas);
  void guardarFaixas(ListaCompacta<::Range>& faixas) {
    faixas = ListaCompacta<::Range>::stored(m.Textos.get(), faixas.begin(), faixas.size());
  }
  // A field declaration value into a record's fields, texts stored.
  void lerCampo(std::string_view v, std::string_view* tipo, ListaTextos* mods,
                std::string_view* padrao);

  std::string buf;       // scratch space for block words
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

  // A heading the parser could not place: its lines are counted, not noted
  // one by one, until a heading of its level or above ends it.
  struct Ignorado {
    int nivel = 0;
    size_t indice = 0;  // its note's place in `notas`, filled when it ends
    std::string nome;
    std::string sugestao;
    ::Range faixa;
    int64_t linhas = 0;
  };
  std::optional<Ignorado> ignorado;

  // Ends the ignored heading, if any, when a heading of level `nivel` (0 at
  // the end of the text) arrives; true while the heading is within it.
  bool dentroDoIgnorado(int nivel);
  // Starts ignoring under the heading `it` of level `nivel`, suggesting the
  // nearest of `palavras`.
  template <class R>
  void ignorar(const ItemVista& it, int nivel, std::string_view nome, const R& palavras);
  // A line that found no place: counted under an ignored heading, else noted.
  void descartada(const ItemVista& it);
};

// The blocks that make a record per heading write to the open record; the
// others to the one record the model or its project holds.
template <class R>
R* Montador::registro() {
  return std::get_if<R>(&aberto);
}
template <>
ArquivoKovra* Montador::registro() {
  return &m;
}
template <>
Projeto* Montador::registro() {
  return m.Projeto.get();
}
template <>
Seguranca* Montador::registro() {
  return m.Seguranca.get();
}
template <>
ConfigDB* Montador::registro() {
  return m.ConfigDB.get();
}
template <>
Stack* Montador::registro() {
  return m.Projeto ? m.Projeto->Stack.get() : nullptr;
}
template <>
Skills* Montador::registro() {
  return m.Projeto ? m.Projeto->Skills.get() : nullptr;
}
template <>
Convencoes* Montador::registro() {
  return m.Projeto ? m.Projeto->Convencoes.get() : nullptr;
}

// ---------------------------------------------------------------------------
// What the lines that routing (routing.h) gives a block do: one row per block
// says how its heading makes its record, which attribute table it takes and
// where its instructions go.

namespace {

// The class a pointer to member belongs to.
template <class R, class T>
R donoDe(T R::*);
template <auto membro>
using Dono = decltype(donoDe(membro));

// A new open record, for a block that makes one per heading.
template <class R>
void abrirRegistro(Montador& mo, std::string_view nome, int64_t linha) {
  R& r = mo.aberto.emplace<R>();
  r.Nome = mo.g.texto(nome);
  r.Pos = mo.pos(linha);
  r.Faixa = mo.g.faixa(nome);
}

// A part of the model or of its project, made at its first heading; later
// headings reuse it. A project part needs the project.
template <auto parte>
void criarParte(Montador& mo, std::string_view nome, int64_t linha) {
  auto* dono = mo.registro<Dono<parte>>();
  if (!dono || dono->*parte) return;
  auto& p = dono->*parte;
  p = std::make_unique<typename std::remove_reference_t<decltype(p)>::element_type>();
  if constexpr (requires { p->Pos; }) p->Pos = mo.pos(linha);
  if constexpr (requires { p->Faixa; }) p->Faixa = mo.g.faixa(nome);
}

// The outcome of an attribute line for its block's record.
enum class Efeito : uint8_t { SemRegistro, Aplicado, NaoListado };

// An attribute table with its record type left behind, so that the rows of
// all blocks fit one table; its keys are kept for completion.
struct TabelaAtrib {
  Efeito (*aplicar)(Montador&, std::string_view chave, std::string_view v) = nullptr;
  std::span<const std::span<const std::string_view>> chaves;
};

// Applies an attribute line by `tabela` to the record of the table's type.
template <auto& tabela>
Efeito aplicarEm(Montador& mo, std::string_view chave, std::string_view v) {
  using R = typename std::remove_cvref_t<decltype(tabela[0])>::Registro;
  R* r = mo.registro<R>();
  if (!r) return Efeito::SemRegistro;
  return aplicar(tabela, *r, chave, v, mo.g) ? Efeito::Aplicado : Efeito::NaoListado;
}

// Each row's spellings, without the empty slots.
template <auto& tabela>
constexpr auto kChavesDe = [] {
  std::array<std::span<const std::string_view>, std::size(tabela)> r{};
  for (size_t i = 0; i < r.size(); ++i) {
    const Chaves& c = tabela[i].chaves;
    size_t n = 0;
    while (n < c.size() && !c[n].empty()) ++n;
    r[i] = std::span<const std::string_view>(c.data(), n);
  }
  return r;
}();

template <auto& tabela>
constexpr TabelaAtrib kTabela{aplicarEm<tabela>, kChavesDe<tabela>};

// The instruction list `lista` of its block's record; null while the record
// is absent.
template <auto lista>
ListaTextos* instrucoesEm(Montador& mo) {
  auto* r = mo.registro<Dono<lista>>();
  return r ? &(r->*lista) : nullptr;
}

// What one block does with its lines. Which block a line goes to is the
// routing context's call; a row has an attribute table (instructions) exactly
// when the block's profile (kPerfisBloco) says it takes them.
struct Rota {
  Bloco bloco;  // the row's own block: the rows follow the enumeration
  // Makes or opens the block's record at its heading.
  void (*abrir)(Montador&, std::string_view nome, int64_t linha);
  TabelaAtrib atributos;
  ListaTextos* (*instrucoes)(Montador&);
};

// Columns: block, heading, attribute table, instructions.
constexpr Rota kRotas[] = {
    {Bloco::Nenhum, nullptr, {}, nullptr},
    {Bloco::Stack, criarParte<&Projeto::Stack>, kTabela<kAtribStack>, nullptr},
    {Bloco::Skills, criarParte<&Projeto::Skills>, {}, instrucoesEm<&Skills::Declaradas>},
    {Bloco::Convencoes, criarParte<&Projeto::Convencoes>, kTabela<kAtribConvencoes>,
     instrucoesEm<&Convencoes::Instrucoes>},
    {Bloco::ConfigDB, criarParte<&ArquivoKovra::ConfigDB>, kTabela<kAtribConfigDB>,
     instrucoesEm<&ConfigDB::Instrucoes>},
    {Bloco::Tabela, abrirRegistro<Entidade>, kTabela<kAtribEntidade>,
     instrucoesEm<&Entidade::Instrucoes>},
    {Bloco::Regra, abrirRegistro<Regra>, kTabela<kAtribRegra>, instrucoesEm<&Regra::Instrucoes>},
    {Bloco::Endpoint, abrirRegistro<Endpoint>, kTabela<kAtribEndpoint>,
     instrucoesEm<&Endpoint::Instrucoes>},
    {Bloco::Tela, abrirRegistro<Tela>, kTabela<kAtribTela>, instrucoesEm<&Tela::Instrucoes>},
    {Bloco::Servico, abrirRegistro<Servico>, kTabela<kAtribServico>,
     instrucoesEm<&Servico::Instrucoes>},
    {Bloco::Projeto, criarParte<&ArquivoKovra::Projeto>, kTabela<kAtribProjeto>,
     instrucoesEm<&Projeto::Instrucoes>},
    {Bloco::Seguranca, criarParte<&ArquivoKovra::Seguranca>, kTabela<kAtribSeguranca>,
     instrucoesEm<&Seguranca::Instrucoes>},
};
static_assert(std::size(kRotas) == kNumBlocos);

// Whether `abrir` starts a record of one of the types `aberto` holds.
template <class... R>
bool abreRegistro(void (*abrir)(Montador&, std::string_view, int64_t),
                  std::variant<std::monostate, R...>*) {
  return ((abrir == &abrirRegistro<R>) || ...);
}

const Rota& rotaDe(Bloco b) { return kRotas[static_cast<size_t>(b)]; }

// Moves the records of `de` into the empty `para` at its exact size and
// leaves `de` empty with its room.
template <class T>
void moverExato(std::vector<T>& de, std::vector<T>* para) {
  para->assign(std::make_move_iterator(de.begin()), std::make_move_iterator(de.end()));
  de.clear();
}

}  // namespace

// ---------------------------------------------------------------------------

void Montador::item(const ItemVista& it) {
  g.linha = it.Texto;
  g.numero = it.Linha;
  g.notasNaLinha = 0;
  switch (it.Tipo) {
    case ItemNivel1: titulo1(it); break;
    case ItemNivel2: titulo2(it); break;
    case ItemNivel3: titulo3(it); break;
    case ItemAtrib: atributo(it); break;
    case ItemInst: instrucao(it); break;
    case ItemRel: relacao(it); break;
    case ItemAdaptar: adaptar(it); break;
  }
}

bool Montador::dentroDoIgnorado(int nivel) {
  if (!ignorado) return false;
  if (nivel > ignorado->nivel) {
    ++ignorado->linhas;
    return true;
  }
  Ignorado& i = *ignorado;
  // Nothing lost and nothing to suggest: a heading the language tolerates.
  if (i.nivel == 1 || i.linhas > 0 || !i.sugestao.empty()) {
    Finding& f = notas[i.indice];
    f = NovoAchado(CodigoAchado::NoteUnknownHeading, f.Pos, i.faixa, i.nome, i.linhas);
    if (!i.sugestao.empty()) Sugerir(&f, i.sugestao);
  } else {
    notas.erase(notas.begin() + static_cast<ptrdiff_t>(i.indice));
  }
  ignorado.reset();
  return false;
}

template <class R>
void Montador::ignorar(const ItemVista& it, int nivel, std::string_view nome, const R& palavras) {
  Ignorado i;
  i.nivel = nivel;
  i.indice = notas.size();
  i.nome = std::string(nome);
  Sugestor s(nome);
  for (const auto& p : palavras) {
    if constexpr (requires { p.textos; }) {
      for (std::string_view t : p.textos)
        if (!t.empty()) s.Considerar(t);
    } else {
      s.Considerar(p.palavra);
    }
  }
  i.sugestao = std::string(s.Melhor());
  // The suggestion is written as the heading's words are: capitalised.
  if (!i.sugestao.empty() && !nome.empty() && nome[0] >= 'A' && nome[0] <= 'Z' &&
      i.sugestao[0] >= 'a' && i.sugestao[0] <= 'z')
    i.sugestao[0] = static_cast<char>(i.sugestao[0] - 32);
  i.faixa = g.faixa(nome);
  // The note keeps its place in line order; its text waits for the count.
  Finding f;
  f.Pos = pos(it.Linha);
  notas.push_back(std::move(f));
  ignorado = std::move(i);
}

void Montador::descartada(const ItemVista& it) {
  if (ignorado) {
    ++ignorado->linhas;
    return;
  }
  g.nota(CodigoAchado::NoteLineIgnored, it.Texto, {});
}

void Montador::titulo1(const ItemVista& it) {
  despejar();
  dentroDoIgnorado(1);
  ctx = ContextoDoTitulo1(it.Nome);
  if (auto abrir = rotaDe(ctx.blocoDaRaiz).abrir) abrir(*this, it.Nome, it.Linha);
  if (ctx.raiz == BlocoRaiz::Nenhuma) ignorar(it, 1, it.Nome, palavrasNivel1());
}

void Montador::titulo2(const ItemVista& it) {
  despejar();
  const TituloNivel2 t = lerTituloNivel2(ctx.raiz, it.Numero, it.Nome, &buf);
  if (t.abre) rotaDe(t.bloco).abrir(*this, t.nome, it.Linha);
  ctx = ContextoDoTitulo2(ctx, t);
  if (dentroDoIgnorado(2)) return;
  // A word that names no block, or a block that makes records but opens
  // none here: the heading's record, and maybe its lines, are lost.
  if (t.bloco == Bloco::Nenhum) {
    const std::string_view nome = Aparar(it.Nome);
    ignorar(it, 2, nome.substr(0, nome.find(' ')), palavrasNivel2());
  } else if (!t.abre && PerfilDe(t.bloco).registro) {
    // A known word in the wrong place: nothing to suggest for it.
    ignorar(it, 2, Aparar(it.Nome), std::span<const PalavraBloco>());
  }
}

void Montador::titulo3(const ItemVista& it) {
  ctx = ContextoDoTitulo3(ctx, it.Nome);
  if (dentroDoIgnorado(3)) return;
  // Only the parts of records have names to know.
  if (ctx.subItem == SubItem::Outro && ctx.aberto != Bloco::Nenhum)
    ignorar(it, 3, Aparar(it.Nome), palavrasNivel3());
}

void Montador::atributo(const ItemVista& it) {
  const Bloco bloco = BlocoDoAtributo(ctx);
  const Rota& r = rotaDe(bloco);
  if (!r.atributos.aplicar) return descartada(it);
  const std::string_view chave = canonicoDeMinusculo(it.Chave);
  const std::string_view v = Aparar(it.Valor);
  const Efeito e = r.atributos.aplicar(*this, chave, v);
  if (e == Efeito::SemRegistro) return descartada(it);
  if (e != Efeito::NaoListado) return;
  switch (const Sobra s = SobraDoAtributo(ctx)) {
    case Sobra::Descartada:
      if (ignorado) {
        ++ignorado->linhas;
      } else {
        Sugestor sug(chave);
        for (std::span<const std::string_view> grafias : chavesDeAtributo(bloco))
          for (std::string_view c : grafias) sug.Considerar(c);
        // The key as written: the item's own is lower-cased, maybe elsewhere.
        const std::string_view k = Aparar(it.Texto.substr(0, it.Texto.find(':')));
        g.nota(CodigoAchado::NoteUnknownKey, k, sug.Melhor(), k);
      }
      break;
    case Sobra::Campo: campo(it, chave, v); break;
    case Sobra::Entrada:
    case Sobra::Resposta: entradaOuResposta(it, s, v); break;
    case Sobra::Wireframe: wireframe(it, chave, v); break;
    case Sobra::Extra: extra(it, chave, v); break;
  }
}

void Montador::instrucao(const ItemVista& it) {
  const Rota& r = rotaDe(BlocoDaInstrucao(ctx));
  if (!r.instrucoes) return descartada(it);
  if (ListaTextos* lista = r.instrucoes(*this))
    lista->push_back(g.texto(Aparar(it.Valor)));
  else
    descartada(it);
}

void Montador::relacao(const ItemVista& it) {
  if (!RecebeRelacao(ctx)) return descartada(it);
  const size_t ponto = it.Valor.find('.');
  const std::string_view tabela = it.Valor.substr(0, ponto);
  const std::string_view campoDestino =
      ponto == std::string_view::npos ? std::string_view() : it.Valor.substr(ponto + 1);
  relacoes.push_back(Relacionamento{g.texto(it.Chave), g.texto(tabela),
                                    ponto == std::string_view::npos ? std::string_view()
                                                                    : g.texto(campoDestino),
                                    pos(it.Linha), g.faixa(it.Chave), g.faixa(tabela),
                                    campoDestino.empty() ? ::Range{} : g.faixa(campoDestino)});
}

void Montador::adaptar(const ItemVista& it) {
  if (Tela* t = registro<Tela>())
    (ctx.subItem == SubItem::Wireframes ? t->WireframeAdaptar : t->LayoutAdaptar) = true;
  else
    descartada(it);
}

void Montador::campo(const ItemVista& it, std::string_view, std::string_view v) {
  Campo& c = campos.emplace_back();
  c.Nome = g.texto(it.Chave);
  lerCampo(v, &c.Tipo, &c.Modificadores, &c.ValorPadrao);
  if (c.Tipo.empty()) c.Tipo = g.canonico(v);
  c.Pos = pos(it.Linha);
}

void Montador::extra(const ItemVista&, std::string_view chave, std::string_view v) {
  extras.push_back(ParTextos{g.texto(chave), g.escrito(v)});
}

void Montador::wireframe(const ItemVista& it, std::string_view, std::string_view v) {
  wireframes.push_back(ParTextos{g.texto(it.Chave), g.escrito(v)});
}

void Montador::entradaOuResposta(const ItemVista& it, Sobra s, std::string_view v) {
  if (s == Sobra::Entrada) {
    CampoHTTP& c = entrada.emplace_back();
    c.Nome = g.texto(it.Chave);
    lerCampo(v, &c.Tipo, &c.Modificadores, nullptr);
    c.Pos = pos(it.Linha);
  } else {
    respostas.push_back(ParTextos{g.texto(it.Chave), g.escrito(v)});
  }
}

void Montador::lerCampo(std::string_view v, std::string_view* tipo, ListaTextos* mods,
                        std::string_view* padrao) {
  struct Saida {
    const Guarda& g;
    std::string_view* tipo_;
    std::vector<std::string_view>* mods_;
    std::string_view* padrao_;
    void tipo(std::string_view t, std::string_view escrito) {
      *tipo_ = g.texto(t);
      int abertos = 0;
      for (char c : escrito) abertos += c == '(' ? 1 : c == ')' ? -1 : 0;
      if (abertos != 0) g.nota(CodigoAchado::NoteUnbalancedType, escrito, {}, escrito);
    }
    void mod(std::string_view m, std::string_view escrito) {
      mods_->push_back(g.texto(m));
      if (m.empty()) return;
      for (std::string_view conhecido : modificadoresCampo)
        if (conhecido == m) return;
      g.nota(CodigoAchado::NoteUnknownModifier, escrito,
             PalavraProxima(m, modificadoresCampo), escrito);
    }
    void padrao(std::string_view p) {
      if (padrao_) *padrao_ = g.texto(p);
    }
  } saida{g, tipo, &modsLidos, padrao};
  modsLidos.clear();
  lerValorCampo(v, &bufValor, saida);
  *mods = ListaTextos::stored(m.Textos.get(), modsLidos.data(), modsLidos.size());
}

// Lists of texts move from the heap, where they grew, into the store at
// their final size; the heap blocks they leave serve the next record.
template <class... L>
void Montador::guardarListas(L&... listas) {
  ((listas = ListaTextos::stored(m.Textos.get(), listas.begin(), listas.size())), ...);
}

void Montador::fechar(Entidade& e) {
  moverExato(campos, &e.Campos);
  moverExato(relacoes, &e.Relacionamentos);
  guardarListas(e.Instrucoes);
  m.Entidades.push_back(std::move(e));
}

void Montador::fechar(Regra& r) {
  guardarListas(r.Acoes, r.Instrucoes);
  m.Regras.push_back(std::move(r));
}

void Montador::fechar(Endpoint& e) {
  moverExato(entrada, &e.Request);
  e.Respostas = MapaTexto::stored(m.Textos.get(), &respostas);
  guardarListas(e.Acoes, e.Regras, e.Instrucoes);
  guardarFaixas(e.FaixasRegras);
  m.Endpoints.push_back(std::move(e));
}

void Montador::fechar(Tela& t) {
  t.Wireframes = MapaTexto::stored(m.Textos.get(), &wireframes);
  guardarListas(t.Instrucoes);
  m.Telas.push_back(std::move(t));
}

void Montador::fechar(Servico& s) {
  guardarListas(s.Acoes, s.Regras, s.Instrucoes);
  guardarFaixas(s.FaixasRegras);
  m.Servicos.push_back(std::move(s));
}

void Montador::despejar() {
  std::visit([this](auto& r) { fechar(r); }, aberto);
  aberto.emplace<std::monostate>();
}

void Montador::terminar() {
  despejar();
  dentroDoIgnorado(0);
  if (Stack* s = registro<Stack>()) s->Extras = MapaTexto::stored(m.Textos.get(), &extras);
}

// ---------------------------------------------------------------------------

Parser::Parser(std::string_view arquivo, ReceptorProblemas problema)
    : arquivo_(arquivo), montador_(std::make_unique<Montador>(arquivo)),
      problema_(std::move(problema)) {
  if (!problema_) {
    problema_ = [this](const ProblemaLexico& p) {
      erros_.push_back(formatarErroLexico(arquivo_, p.Linha, p.Conteudo));
    };
  }
}

Parser::~Parser() = default;

void Parser::Alimentar(std::string_view pedaco, bool ultimo) {
  if (primeiro_) {
    // Line numbers and the byte-order mark belong to the whole text.
    lexer_ = NovoLexer(pedaco, arquivo_);
    primeiro_ = false;
  } else {
    lexer_.resto = pedaco;
  }
  lexer_.parcial = !ultimo;
  ItemVista it;
  while (lexer_.Proximo(&it, problema_)) {
    if (titulos_ && it.Tipo <= ItemNivel3) titulos_->emplace_back(it.Tipo, it.Linha);
    montador_->item(it);
  }
}

ResultadoParse Parser::Terminar() {
  montador_->terminar();
  ResultadoParse r;
  r.Arquivo = std::move(montador_->m);
  r.Erros = std::move(erros_);
  r.Notas = std::move(montador_->notas);
  return r;
}

ResultadoParse ParsearArquivo(std::string_view conteudo, std::string_view arquivo) {
  Parser p(arquivo);
  p.Alimentar(conteudo, true);
  return p.Terminar();
}

// Checked by a test, not at compile time: compilers with sanitizers do not
// fold comparisons of function addresses.
bool RotasCoerentes() {
  for (size_t i = 0; i < std::size(kRotas); ++i) {
    const Rota& r = kRotas[i];
    const PerfilBloco& p = PerfilDe(r.bloco);
    if (static_cast<size_t>(r.bloco) != i || (r.atributos.aplicar != nullptr) != p.atributos ||
        (r.instrucoes != nullptr) != p.instrucoes ||
        abreRegistro(r.abrir, static_cast<decltype(Montador::aberto)*>(nullptr)) != p.registro)
      return false;
  }
  return true;
}

std::string_view MetodoHTTP(std::string_view w) {
  for (std::string_view m : kMetodosHTTP)
    if (IgualSemCaixaASCII(w, m)) return m;
  return {};
}

std::span<const std::span<const std::string_view>> chavesDeAtributo(Bloco b) {
  return rotaDe(b).atributos.chaves;
}
