#include "validator.h"

#include <bit>
#include <string_view>
#include <utility>
#include <vector>

#include "hash.h"
#include "i18n.h"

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

void ValidarProjeto(const ArquivoKovra& ast, ResultadoValidacao& r) {
  const Projeto* p = ast.Projeto.get();
  if (!p) {
    r.Erro(M->ValErrNoProject, M->ValErrNoProjectDet, std::nullopt);
    return;
  }
  if (p->Nome.empty()) r.Aviso(M->ValWarnNoName, M->ValWarnNoNameDet, p->Pos);
  const Stack* s = p->Stack.get();
  if (!s) {
    r.Aviso(M->ValWarnNoStack, M->ValWarnNoStackDet, p->Pos);
    return;
  }
  // The stack has no position of its own; its findings point at the project.
  if (s->Frontend.empty()) r.Info(M->ValInfoNoFrontend, M->ValInfoNoFrontendDet, p->Pos);
  if (s->Backend.empty()) r.Info(M->ValInfoNoBackend, M->ValInfoNoBackendDet, p->Pos);
  if (s->Banco.empty()) r.Info(M->ValInfoNoDB, M->ValInfoNoDBDet, p->Pos);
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
    if (!temEscopo) r.Aviso(Fmt(M->ValWarnNoScope, e.Nome), M->ValWarnNoScopeDet, e.Pos);
  }
}

void ValidarTabelas(const ArquivoKovra& ast, const Nomes& tabelas, ResultadoValidacao& r) {
  for (const Entidade& e : ast.Entidades) {
    if (e.Campos.empty() && !e.EstruturaRecomendar && e.Instrucoes.empty())
      r.Aviso(Fmt(M->ValWarnNoCampos, e.Nome), M->ValWarnNoCamposDet, e.Pos);
    if (!e.Campos.empty() && !e.EstruturaRecomendar) {
      bool temPK = false;
      for (const Campo& c : e.Campos) {
        if (c.TemMod({"chave-primaria"})) {
          temPK = true;
          break;
        }
      }
      if (!temPK) r.Info(Fmt(M->ValInfoNoPK, e.Nome), M->ValInfoNoPKDet, e.Pos);
    }
    for (const Relacionamento& rel : e.Relacionamentos) {
      if (!tabelas.count(rel.EntidadeDestino))
        r.Aviso(Fmt(M->ValWarnBadRel, e.Nome, rel.EntidadeDestino), M->ValWarnBadRelDet, rel.Pos);
    }
  }
}

void ValidarRegras(const ArquivoKovra& ast, ResultadoValidacao& r) {
  for (const Regra& g : ast.Regras) {
    if (g.Contexto.empty())
      r.Aviso(Fmt(M->ValWarnRuleNoCtx, g.Nome), M->ValWarnRuleNoCtxDet, g.Pos);
    if (g.Condicao.empty())
      r.Aviso(Fmt(M->ValWarnRuleNoCond, g.Nome), M->ValWarnRuleNoCondDet, g.Pos);
    if (g.Acoes.empty())
      r.Aviso(Fmt(M->ValWarnRuleNoAction, g.Nome), M->ValWarnRuleNoActionDet, g.Pos);
  }
}

void ValidarEndpoints(const ArquivoKovra& ast, const Nomes& regras, ResultadoValidacao& r) {
  for (const Endpoint& ep : ast.Endpoints) {
    // Response codes are only tested for membership; keys compare whole.
    bool tem404 = ep.Respostas.count("404") > 0;
    bool tem400 = ep.Respostas.count("400") > 0 || ep.Respostas.count("422") > 0;
    if (ep.Rota.empty()) r.Aviso(Fmt(M->ValWarnEpNoRoute, ep.Nome), M->ValWarnEpNoRouteDet, ep.Pos);
    for (std::string_view nome : ep.Regras) {
      if (!regras.count(nome))
        r.Erro(Fmt(M->ValErrEpDeadRule, ep.Nome, nome), M->ValErrEpDeadRuleDet, ep.Pos);
    }
    if (containsAny(ep.Rota, {"/{id}", "/{", "/id"}) && !tem404)
      r.Info(Fmt(M->ValInfoEpNo404, ep.Nome), M->ValInfoEpNo404Det, ep.Pos);
    // The method is known only as a substring of the route.
    if (containsAny(ep.Rota, {"POST", "post"}) && !tem400 && !ep.Request.empty())
      r.Info(Fmt(M->ValInfoEpNo400, ep.Nome), M->ValInfoEpNo400Det, ep.Pos);
  }
}

void ValidarTelas(const ArquivoKovra& ast, ResultadoValidacao& r) {
  for (const Tela& t : ast.Telas) {
    if (t.Rota.empty())
      r.Info(Fmt(M->ValInfoScreenNoRoute, t.Nome), M->ValInfoScreenNoRouteDet, t.Pos);
    // "adaptar" lines alone do not describe a layout.
    if (t.Layout.empty() && t.Wireframes.empty() && t.Instrucoes.empty())
      r.Info(Fmt(M->ValInfoScreenNoLayout, t.Nome), M->ValInfoScreenNoLayoutDet, t.Pos);
  }
}

void ValidarServicos(const ArquivoKovra& ast, const Nomes& regras, ResultadoValidacao& r) {
  for (const Servico& s : ast.Servicos) {
    if (s.Periodicidade.empty())
      r.Aviso(Fmt(M->ValWarnSvcNoFreq, s.Nome), M->ValWarnSvcNoFreqDet, s.Pos);
    if (s.Instrucoes.empty())
      r.Aviso(Fmt(M->ValWarnSvcNoInst, s.Nome), M->ValWarnSvcNoInstDet, s.Pos);
    // Unlike an endpoint, a service with a dead rule still compiles.
    for (std::string_view nome : s.Regras) {
      if (!regras.count(nome))
        r.Aviso(Fmt(M->ValWarnSvcDeadRule, s.Nome, nome), std::string(), s.Pos);
    }
  }
}

}  // namespace

std::string Icone(NivelDiag n) {
  switch (n) {
    case NivelErro: return M->LevelError;
    case NivelAviso: return M->LevelWarning;
    case NivelInfo: return M->LevelInfo;
    case NivelOK: return M->LevelOK;
  }
  return "?";
}

void ResultadoValidacao::add(NivelDiag nivel, std::string msg, std::string detalhe,
                             std::optional<::Pos> pos) {
  Diags.push_back(Diagnostico{nivel, std::move(msg), std::move(detalhe), std::move(pos)});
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

void ResultadoValidacao::OK(std::string msg) {
  add(NivelOK, std::move(msg), std::string(), std::nullopt);
}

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
  ValidarTabelas(ast, tabelas, r);
  ValidarRegras(ast, r);
  ValidarEndpoints(ast, regras, r);
  ValidarTelas(ast, r);
  ValidarServicos(ast, regras, r);

  if (!r.TemErros() && !TemNivel(r.Diags, NivelAviso)) r.OK(M->ValAllOK);
  return r;
}
