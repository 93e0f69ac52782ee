#include "validator.h"

#include <bit>
#include <string_view>
#include <utility>
#include <vector>

#include "hash.h"
#include "i18n.h"
#include "suggest.h"

namespace {

std::vector<Diagnostico> Filtrar(const std::vector<Diagnostico>& diags, NivelDiag nivel) {
  std::vector<Diagnostico> out;
  for (const Diagnostico& d : diags)
    if (d.Nivel == nivel) out.push_back(d);
  return out;
}

bool TemNivel(const std::vector<Diagnostico>& diags, NivelDiag nivel) {
  for (const Diagnostico& d : diags)
    if (d.Nivel == nivel) return true;
  return false;
}

// A set of names: views into the model, which outlives the run. Filled once
// and then only asked, so a flat table probed in line beats a node per name.
class Nomes {
 public:
  explicit Nomes(size_t n) : slots_(std::bit_ceil(n * 2 + 2)) {}

  void insert(std::string_view nome) {
    const uint64_t h = HashTexto(nome) | kOcupado;
    for (size_t i = h;; ++i) {
      Slot& s = slots_[i & (slots_.size() - 1)];
      if (s.hash == 0) {
        s = Slot{h, nome};
        return;
      }
      if (s.hash == h && s.nome == nome) return;
    }
  }

  bool count(std::string_view nome) const {
    const uint64_t h = HashTexto(nome) | kOcupado;
    for (size_t i = h;; ++i) {
      const Slot& s = slots_[i & (slots_.size() - 1)];
      if (s.hash == 0) return false;
      if (s.hash == h && s.nome == nome) return true;
    }
  }

 private:
  // Marks a slot in use: a stored hash is never 0. At most half the slots
  // are ever used, so every probe ends.
  static constexpr uint64_t kOcupado = uint64_t{1} << 63;
  struct Slot {
    uint64_t hash = 0;
    std::string_view nome;
  };
  std::vector<Slot> slots_;
};

// Adds the finding of `codigo` about the record at `pos`, pointing at the
// token `faixa`, its message filled with `args`.
template <class... A>
Finding& achado(ResultadoValidacao& r, CodigoAchado codigo, std::optional<Pos> pos,
                const Range& faixa, const A&... args) {
  r.add(NovoAchado(codigo, std::move(pos), faixa, args...));
  return r.Diags.back();
}

// The declared name nearest to an undeclared `nome`, for the reports and
// the editor's quick fix; the console keeps its detail. Each search weighs
// every name, so a source of many dead references stops suggesting once
// the budget is spent rather than growing quadratic.
class Sugestoes {
 public:
  template <class R>
  void Para(Finding& f, std::string_view nome, const std::vector<R>& registros) {
    if (gasto_ + registros.size() > kOrcamento) return;
    gasto_ += registros.size();
    Sugestor s(nome);
    for (const R& x : registros) s.Considerar(x.Nome);
    if (!s.Melhor().empty()) f.Sugestoes.emplace_back(s.Melhor());
  }

 private:
  static constexpr size_t kOrcamento = 1'000'000;
  size_t gasto_ = 0;
};

// The span of the `i`th rule name of `r` on its "regras:" line; the heading's
// name for a record built by hand without spans.
template <class R>
const Range& faixaDaRegra(const R& r, size_t i) {
  return i < r.FaixasRegras.size() ? r.FaixasRegras[i] : r.Faixa;
}

void ValidarProjeto(const ArquivoKovra& ast, ResultadoValidacao& r) {
  const Projeto* p = ast.Projeto.get();
  if (!p) {
    achado(r, CodigoAchado::ValErrNoProject, std::nullopt, Range{});
    return;
  }
  if (p->Nome.empty()) achado(r, CodigoAchado::ValWarnNoName, p->Pos, p->Faixa);
  const Stack* s = p->Stack.get();
  if (!s) {
    achado(r, CodigoAchado::ValWarnNoStack, p->Pos, p->Faixa);
    return;
  }
  // The stack has no position of its own; its findings point at the project.
  if (s->Frontend.empty()) achado(r, CodigoAchado::ValInfoNoFrontend, p->Pos, p->Faixa);
  if (s->Backend.empty()) achado(r, CodigoAchado::ValInfoNoBackend, p->Pos, p->Faixa);
  if (s->Banco.empty()) achado(r, CodigoAchado::ValInfoNoDB, p->Pos, p->Faixa);
}

void ValidarEscopoHibrido(const ArquivoKovra& ast, ResultadoValidacao& r) {
  if (!ast.ConfigDB || ast.ConfigDB->Escopo != "hibrido") return;
  for (const Entidade& e : ast.Entidades) {
    bool temEscopo = false;
    for (std::string_view inst : e.Instrucoes) {
      if (containsAny(inst, {"global", "tenant", "por-tenant", "público"})) {
        temEscopo = true;
        break;
      }
    }
    if (!temEscopo) achado(r, CodigoAchado::ValWarnNoScope, e.Pos, e.Faixa, e.Nome);
  }
}

void ValidarTabelas(const ArquivoKovra& ast, const Nomes& tabelas, Sugestoes& sug,
                    ResultadoValidacao& r) {
  for (const Entidade& e : ast.Entidades) {
    if (e.Campos.empty() && !e.EstruturaRecomendar && e.Instrucoes.empty())
      achado(r, CodigoAchado::ValWarnNoCampos, e.Pos, e.Faixa, e.Nome);
    if (!e.Campos.empty() && !e.EstruturaRecomendar) {
      bool temPK = false;
      for (const Campo& c : e.Campos) {
        if (c.TemMod({"chave-primaria"})) {
          temPK = true;
          break;
        }
      }
      if (!temPK) achado(r, CodigoAchado::ValInfoNoPK, e.Pos, e.Faixa, e.Nome);
    }
    for (const Relacionamento& rel : e.Relacionamentos) {
      if (!tabelas.count(rel.EntidadeDestino))
        sug.Para(achado(r, CodigoAchado::ValWarnBadRel, rel.Pos, rel.FaixaDestino, e.Nome,
                        rel.EntidadeDestino),
                 rel.EntidadeDestino, ast.Entidades);
    }
  }
}

void ValidarRegras(const ArquivoKovra& ast, ResultadoValidacao& r) {
  for (const Regra& g : ast.Regras) {
    if (g.Contexto.empty())
      achado(r, CodigoAchado::ValWarnRuleNoCtx, g.Pos, g.Faixa, g.Nome);
    if (g.Condicao.empty())
      achado(r, CodigoAchado::ValWarnRuleNoCond, g.Pos, g.Faixa, g.Nome);
    if (g.Acoes.empty())
      achado(r, CodigoAchado::ValWarnRuleNoAction, g.Pos, g.Faixa, g.Nome);
  }
}

void ValidarEndpoints(const ArquivoKovra& ast, const Nomes& regras, Sugestoes& sug,
                      ResultadoValidacao& r) {
  for (const Endpoint& ep : ast.Endpoints) {
    // Response codes are only tested for membership; keys compare whole.
    bool tem404 = ep.Respostas.count("404") > 0;
    bool tem400 = ep.Respostas.count("400") > 0 || ep.Respostas.count("422") > 0;
    if (ep.Rota.empty()) achado(r, CodigoAchado::ValWarnEpNoRoute, ep.Pos, ep.Faixa, ep.Nome);
    for (size_t i = 0; i < ep.Regras.size(); ++i) {
      if (!regras.count(ep.Regras[i]))
        sug.Para(achado(r, CodigoAchado::ValErrEpDeadRule, ep.Pos, faixaDaRegra(ep, i), ep.Nome,
                        ep.Regras[i]),
                 ep.Regras[i], ast.Regras);
    }
    if (containsAny(ep.Rota, {"/{id}", "/{", "/id"}) && !tem404)
      achado(r, CodigoAchado::ValInfoEpNo404, ep.Pos, ep.Faixa, ep.Nome);
    // The method is known only as a substring of the route.
    if (containsAny(ep.Rota, {"POST", "post"}) && !tem400 && !ep.Request.empty())
      achado(r, CodigoAchado::ValInfoEpNo400, ep.Pos, ep.Faixa, ep.Nome);
  }
}

void ValidarTelas(const ArquivoKovra& ast, ResultadoValidacao& r) {
  for (const Tela& t : ast.Telas) {
    if (t.Rota.empty())
      achado(r, CodigoAchado::ValInfoScreenNoRoute, t.Pos, t.Faixa, t.Nome);
    // "adaptar" lines alone do not describe a layout.
    if (t.Layout.empty() && t.Wireframes.empty() && t.Instrucoes.empty())
      achado(r, CodigoAchado::ValInfoScreenNoLayout, t.Pos, t.Faixa, t.Nome);
  }
}

void ValidarServicos(const ArquivoKovra& ast, const Nomes& regras, Sugestoes& sug,
                     ResultadoValidacao& r) {
  for (const Servico& s : ast.Servicos) {
    if (s.Periodicidade.empty())
      achado(r, CodigoAchado::ValWarnSvcNoFreq, s.Pos, s.Faixa, s.Nome);
    if (s.Instrucoes.empty())
      achado(r, CodigoAchado::ValWarnSvcNoInst, s.Pos, s.Faixa, s.Nome);
    // Unlike an endpoint, a service with a dead rule still compiles.
    for (size_t i = 0; i < s.Regras.size(); ++i) {
      if (!regras.count(s.Regras[i]))
        sug.Para(achado(r, CodigoAchado::ValWarnSvcDeadRule, s.Pos, faixaDaRegra(s, i), s.Nome,
                        s.Regras[i]),
                 s.Regras[i], ast.Regras);
    }
  }
}

}  // namespace

void ResultadoValidacao::add(NivelDiag nivel, std::string msg, std::string detalhe,
                             std::optional<::Pos> pos) {
  Finding f;
  f.Nivel = nivel;
  f.Msg = std::move(msg);
  f.Detalhe = std::move(detalhe);
  f.Pos = std::move(pos);
  Diags.push_back(std::move(f));
}

void ResultadoValidacao::Erro(std::string msg, std::string detalhe, std::optional<::Pos> pos) {
  add(NivelErro, std::move(msg), std::move(detalhe), std::move(pos));
}

void ResultadoValidacao::Aviso(std::string msg, std::string detalhe, std::optional<::Pos> pos) {
  add(NivelAviso, std::move(msg), std::move(detalhe), std::move(pos));
}

void ResultadoValidacao::Info(std::string msg, std::string detalhe, std::optional<::Pos> pos) {
  add(NivelInfo, std::move(msg), std::move(detalhe), std::move(pos));
}

void ResultadoValidacao::OK(std::string msg) { add(NivelOK, std::move(msg), std::string(), std::nullopt); }

bool ResultadoValidacao::TemErros() const { return TemNivel(Diags, NivelErro); }

std::vector<Diagnostico> ResultadoValidacao::Erros() const { return Filtrar(Diags, NivelErro); }
std::vector<Diagnostico> ResultadoValidacao::Avisos() const { return Filtrar(Diags, NivelAviso); }
std::vector<Diagnostico> ResultadoValidacao::Infos() const { return Filtrar(Diags, NivelInfo); }

bool containsAny(std::string_view s, std::initializer_list<std::string_view> substrs) {
  for (std::string_view sub : substrs)
    if (s.find(sub) != std::string_view::npos) return true;
  return false;
}

ResultadoValidacao Validar(const ArquivoKovra& ast) {
  ResultadoValidacao r;

  // Both sets are complete before any check, so a reference may point forward.
  Nomes regras(ast.Regras.size());
  for (const Regra& g : ast.Regras) regras.insert(g.Nome);
  Nomes tabelas(ast.Entidades.size());
  for (const Entidade& e : ast.Entidades) tabelas.insert(e.Nome);

  ValidarProjeto(ast, r);
  ValidarEscopoHibrido(ast, r);
  Sugestoes sug;
  ValidarTabelas(ast, tabelas, sug, r);
  ValidarRegras(ast, r);
  ValidarEndpoints(ast, regras, sug, r);
  ValidarTelas(ast, r);
  ValidarServicos(ast, regras, sug, r);

  if (!r.TemErros() && !TemNivel(r.Diags, NivelAviso))
    achado(r, CodigoAchado::ValAllOK, std::nullopt, Range{});
  return r;
}
