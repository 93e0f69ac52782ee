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

// Adds a finding of `nivel`: the text of `chave` filled with `args`, the
// text of `det` (none for nullptr), and the key, which names the finding.
template <class... A>
void achado(ResultadoValidacao& r, NivelDiag nivel, const char* Messages::*chave,
            const char* Messages::*det, std::optional<Pos> pos, const A&... args) {
  r.add(nivel, Fmt(M->*chave, args...), det ? std::string(M->*det) : std::string(), pos, chave);
}

void ValidarProjeto(const ArquivoKovra& ast, ResultadoValidacao& r) {
  const Projeto* p = ast.Projeto.get();
  if (!p) {
    achado(r, NivelErro, &Messages::ValErrNoProject, &Messages::ValErrNoProjectDet, std::nullopt);
    return;
  }
  if (p->Nome.empty()) achado(r, NivelAviso, &Messages::ValWarnNoName, &Messages::ValWarnNoNameDet, p->Pos);
  const Stack* s = p->Stack.get();
  if (!s) {
    achado(r, NivelAviso, &Messages::ValWarnNoStack, &Messages::ValWarnNoStackDet, p->Pos);
    return;
  }
  // The stack has no position of its own; its findings point at the project.
  if (s->Frontend.empty()) achado(r, NivelInfo, &Messages::ValInfoNoFrontend, &Messages::ValInfoNoFrontendDet, p->Pos);
  if (s->Backend.empty()) achado(r, NivelInfo, &Messages::ValInfoNoBackend, &Messages::ValInfoNoBackendDet, p->Pos);
  if (s->Banco.empty()) achado(r, NivelInfo, &Messages::ValInfoNoDB, &Messages::ValInfoNoDBDet, p->Pos);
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
    if (!temEscopo) achado(r, NivelAviso, &Messages::ValWarnNoScope, &Messages::ValWarnNoScopeDet, e.Pos, e.Nome);
  }
}

void ValidarTabelas(const ArquivoKovra& ast, const Nomes& tabelas, ResultadoValidacao& r) {
  for (const Entidade& e : ast.Entidades) {
    if (e.Campos.empty() && !e.EstruturaRecomendar && e.Instrucoes.empty())
      achado(r, NivelAviso, &Messages::ValWarnNoCampos, &Messages::ValWarnNoCamposDet, e.Pos, e.Nome);
    if (!e.Campos.empty() && !e.EstruturaRecomendar) {
      bool temPK = false;
      for (const Campo& c : e.Campos) {
        if (c.TemMod({"chave-primaria"})) {
          temPK = true;
          break;
        }
      }
      if (!temPK) achado(r, NivelInfo, &Messages::ValInfoNoPK, &Messages::ValInfoNoPKDet, e.Pos, e.Nome);
    }
    for (const Relacionamento& rel : e.Relacionamentos) {
      if (!tabelas.count(rel.EntidadeDestino))
        achado(r, NivelAviso, &Messages::ValWarnBadRel, &Messages::ValWarnBadRelDet, rel.Pos, e.Nome, rel.EntidadeDestino);
    }
  }
}

void ValidarRegras(const ArquivoKovra& ast, ResultadoValidacao& r) {
  for (const Regra& g : ast.Regras) {
    if (g.Contexto.empty())
      achado(r, NivelAviso, &Messages::ValWarnRuleNoCtx, &Messages::ValWarnRuleNoCtxDet, g.Pos, g.Nome);
    if (g.Condicao.empty())
      achado(r, NivelAviso, &Messages::ValWarnRuleNoCond, &Messages::ValWarnRuleNoCondDet, g.Pos, g.Nome);
    if (g.Acoes.empty())
      achado(r, NivelAviso, &Messages::ValWarnRuleNoAction, &Messages::ValWarnRuleNoActionDet, g.Pos, g.Nome);
  }
}

void ValidarEndpoints(const ArquivoKovra& ast, const Nomes& regras, ResultadoValidacao& r) {
  for (const Endpoint& ep : ast.Endpoints) {
    // Response codes are only tested for membership; keys compare whole.
    bool tem404 = ep.Respostas.count("404") > 0;
    bool tem400 = ep.Respostas.count("400") > 0 || ep.Respostas.count("422") > 0;
    if (ep.Rota.empty()) achado(r, NivelAviso, &Messages::ValWarnEpNoRoute, &Messages::ValWarnEpNoRouteDet, ep.Pos, ep.Nome);
    for (std::string_view nome : ep.Regras) {
      if (!regras.count(nome))
        achado(r, NivelErro, &Messages::ValErrEpDeadRule, &Messages::ValErrEpDeadRuleDet, ep.Pos, ep.Nome, nome);
    }
    if (containsAny(ep.Rota, {"/{id}", "/{", "/id"}) && !tem404)
      achado(r, NivelInfo, &Messages::ValInfoEpNo404, &Messages::ValInfoEpNo404Det, ep.Pos, ep.Nome);
    // The method is known only as a substring of the route.
    if (containsAny(ep.Rota, {"POST", "post"}) && !tem400 && !ep.Request.empty())
      achado(r, NivelInfo, &Messages::ValInfoEpNo400, &Messages::ValInfoEpNo400Det, ep.Pos, ep.Nome);
  }
}

void ValidarTelas(const ArquivoKovra& ast, ResultadoValidacao& r) {
  for (const Tela& t : ast.Telas) {
    if (t.Rota.empty())
      achado(r, NivelInfo, &Messages::ValInfoScreenNoRoute, &Messages::ValInfoScreenNoRouteDet, t.Pos, t.Nome);
    // "adaptar" lines alone do not describe a layout.
    if (t.Layout.empty() && t.Wireframes.empty() && t.Instrucoes.empty())
      achado(r, NivelInfo, &Messages::ValInfoScreenNoLayout, &Messages::ValInfoScreenNoLayoutDet, t.Pos, t.Nome);
  }
}

void ValidarServicos(const ArquivoKovra& ast, const Nomes& regras, ResultadoValidacao& r) {
  for (const Servico& s : ast.Servicos) {
    if (s.Periodicidade.empty())
      achado(r, NivelAviso, &Messages::ValWarnSvcNoFreq, &Messages::ValWarnSvcNoFreqDet, s.Pos, s.Nome);
    if (s.Instrucoes.empty())
      achado(r, NivelAviso, &Messages::ValWarnSvcNoInst, &Messages::ValWarnSvcNoInstDet, s.Pos, s.Nome);
    // Unlike an endpoint, a service with a dead rule still compiles.
    for (std::string_view nome : s.Regras) {
      if (!regras.count(nome))
        achado(r, NivelAviso, &Messages::ValWarnSvcDeadRule, nullptr, s.Pos, s.Nome, nome);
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
                             std::optional<::Pos> pos, const char* Messages::*chave) {
  Diags.push_back(Diagnostico{nivel, std::move(msg), std::move(detalhe), std::move(pos), chave});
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

void ResultadoValidacao::OK(std::string msg, const char* Messages::*chave) {
  add(NivelOK, std::move(msg), std::string(), std::nullopt, chave);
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

  if (!r.TemErros() && !TemNivel(r.Diags, NivelAviso)) r.OK(M->ValAllOK, &Messages::ValAllOK);
  return r;
}
