#include "lint.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "compiler.h"
#include "suggest.h"

namespace {

// Names seen in one list of records, with the line of the first of each.
template <class R>
void duplicados(const std::vector<R>& registros, std::vector<Finding>* out) {
  std::unordered_map<std::string_view, int64_t> vistos;
  vistos.reserve(registros.size());
  for (const R& r : registros) {
    auto [i, novo] = vistos.emplace(r.Nome, r.Pos.Linha);
    if (!novo)
      out->push_back(NovoAchado(CodigoAchado::WarnDuplicateName, r.Pos, r.Faixa, r.Nome, i->second));
  }
}

// A table whose fields are left to the agent declares none to hold against.
bool camposConhecidos(const Entidade& e) { return !e.EstruturaRecomendar; }

bool temCampo(const Entidade& e, std::string_view nome) {
  for (const Campo& c : e.Campos)
    if (c.Nome == nome) return true;
  return false;
}

void relacionamentos(const ArquivoKovra& ast, std::vector<Finding>* out) {
  std::unordered_map<std::string_view, const Entidade*> tabelas;
  tabelas.reserve(ast.Entidades.size());
  for (const Entidade& e : ast.Entidades) tabelas.emplace(e.Nome, &e);
  auto faltando = [&](const Entidade& e, std::string_view campo, const Pos& pos, const Range& f) {
    Finding a = NovoAchado(CodigoAchado::WarnRelFieldUndeclared, pos, f, e.Nome, campo);
    Sugestor s(campo);
    for (const Campo& c : e.Campos) s.Considerar(c.Nome);
    if (!s.Melhor().empty()) Sugerir(&a, s.Melhor());
    out->push_back(std::move(a));
  };
  for (const Entidade& e : ast.Entidades) {
    for (const Relacionamento& r : e.Relacionamentos) {
      if (camposConhecidos(e) && !r.CampoOrigem.empty() && !temCampo(e, r.CampoOrigem))
        faltando(e, r.CampoOrigem, r.Pos, r.FaixaOrigem);
      auto alvo = tabelas.find(r.EntidadeDestino);
      // An undeclared table is the validator's to report.
      if (alvo == tabelas.end() || r.CampoDestino.empty()) continue;
      if (camposConhecidos(*alvo->second) && !temCampo(*alvo->second, r.CampoDestino))
        faltando(*alvo->second, r.CampoDestino, r.Pos, r.FaixaCampoDestino);
    }
  }
}

void agente(const ArquivoKovra& ast, std::vector<Finding>* out) {
  const Stack* s = ast.Projeto ? ast.Projeto->Stack.get() : nullptr;
  if (!s || s->Agente.empty()) return;
  Sugestor sug(s->Agente);
  for (const AgenteConhecido& a : kAgentes) {
    if (a.Agente == s->Agente) return;
    sug.Considerar(a.Agente);
  }
  Finding f = NovoAchado(CodigoAchado::NoteUnknownAgent,
                         Pos{s->FaixaAgente.Linha, 0, ast.Arquivo}, s->FaixaAgente, s->Agente);
  if (!sug.Melhor().empty()) Sugerir(&f, sug.Melhor());
  out->push_back(std::move(f));
}

}  // namespace

std::vector<Finding> Lint(const ArquivoKovra& ast) {
  std::vector<Finding> out;
  agente(ast, &out);
  duplicados(ast.Entidades, &out);
  duplicados(ast.Regras, &out);
  duplicados(ast.Endpoints, &out);
  duplicados(ast.Telas, &out);
  duplicados(ast.Servicos, &out);
  relacionamentos(ast, &out);
  return out;
}

std::vector<Finding> AchadosDeLint(std::vector<Finding> notas, const ArquivoKovra& ast) {
  std::vector<Finding> lint = Lint(ast);
  notas.insert(notas.end(), std::make_move_iterator(lint.begin()), std::make_move_iterator(lint.end()));
  std::stable_sort(notas.begin(), notas.end(), [](const Finding& a, const Finding& b) {
    return LinhaDoAchado(a) < LinhaDoAchado(b);
  });
  return notas;
}
