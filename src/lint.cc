#include "lint.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

#include "compiler.h"
#include "hash.h"
#include "suggest.h"

namespace {

// The first value given for each name: views into the model, which outlives
// the run. The language server runs these checks on every keystroke, so a
// flat table probed in line, not a node per name.
template <class V>
class Primeiros {
 public:
  explicit Primeiros(size_t n) : slots_(std::bit_ceil(n * 2 + 2)) {}

  // The value already under `nome`, or null after storing `v` under it.
  const V* emplace(std::string_view nome, V v) {
    const uint64_t h = HashTexto(nome) | kOcupado;
    for (size_t i = h;; ++i) {
      Slot& s = slots_[i & (slots_.size() - 1)];
      if (s.hash == 0) {
        s = Slot{h, nome, v};
        return nullptr;
      }
      if (s.hash == h && s.nome == nome) return &s.valor;
    }
  }

  const V* find(std::string_view nome) const {
    const uint64_t h = HashTexto(nome) | kOcupado;
    for (size_t i = h;; ++i) {
      const Slot& s = slots_[i & (slots_.size() - 1)];
      if (s.hash == 0) return nullptr;
      if (s.hash == h && s.nome == nome) return &s.valor;
    }
  }

 private:
  // Marks a slot in use; at most half the slots are ever used, so every
  // probe ends.
  static constexpr uint64_t kOcupado = uint64_t{1} << 63;
  struct Slot {
    uint64_t hash = 0;
    std::string_view nome;
    V valor{};
  };
  std::vector<Slot> slots_;
};

// Names seen in one list of records, with the line of the first of each.
template <class R>
void duplicados(const std::vector<R>& registros, std::vector<Finding>* out) {
  Primeiros<int64_t> vistos(registros.size());
  for (const R& r : registros) {
    if (const int64_t* primeira = vistos.emplace(r.Nome, r.Pos.Linha))
      out->push_back(NovoAchado(CodigoAchado::WarnDuplicateName, r.Pos, r.Faixa, r.Nome, *primeira));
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
  Primeiros<const Entidade*> tabelas(ast.Entidades.size());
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
      const Entidade* const* alvo = tabelas.find(r.EntidadeDestino);
      // An undeclared table is the validator's to report.
      if (!alvo || r.CampoDestino.empty()) continue;
      if (camposConhecidos(**alvo) && !temCampo(**alvo, r.CampoDestino))
        faltando(**alvo, r.CampoDestino, r.Pos, r.FaixaCampoDestino);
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
