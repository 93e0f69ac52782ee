/*
 * Compares an older and a newer parsed model and lists each difference as a Mudanca record, whose
 * code picks a row of mudancas.def giving its type, class and shape. Comparador walks the blocks
 * in a fixed order (project, database, tables, rules, endpoints, screens, services, security), and
 * Emissor appends every record to one output vector, so the output follows that order. Named lists
 * go through lista: parearPorNome first matches records by folded name, buscarRenomeacoes then
 * matches leftovers as renames by how alike their feature hashes and name letter pairs are, and
 * each block's callbacks report what changed inside a pair. The remaining functions map enum
 * values onto the name tables here and count records by class.
 */
#include "diff.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>

#include "hash.h"
#include "parser_names.h"
#include "utf8.h"

namespace {

// One row per MUDANCA line of mudancas.def, in file order; a row out of order fails the check
// below.
constexpr DefinicaoMudanca kDefinicoes[] = {
#define MUDANCA(codigo, tipo, classe, forma, ajuda)                                      \
  {CodigoMudanca::codigo, #codigo, TipoMudanca::tipo, ClasseMudanca::classe, FormaMudanca::forma, \
   ajuda},
#include "mudancas.def"
#undef MUDANCA
};

// Checked at compile time: row i must carry the code whose value is i, so that Definicao can index
// kDefinicoes directly instead of searching.
static_assert(
    [] {
      for (size_t i = 0; i < std::size(kDefinicoes); ++i)
        if (static_cast<size_t>(kDefinicoes[i].Codigo) != i) return false;
      return true;
    }(),
    "the rows of mudancas.def are indexed by their code");

// Indexed by the ClasseMudanca value, so its order must follow the enum's.
constexpr std::string_view kNomesClasses[] = {"editorial", "additive", "breaking"};
static_assert(std::size(kNomesClasses) == kNumClasses);
// Indexed by the TipoMudanca value in NomeDoTipo; unlike its neighbours, its size is not checked.
constexpr std::string_view kNomesTipos[] = {"added", "removed", "modified", "renamed"};
// Indexed by the BlocoMudanca that BlocoDe returns; the size check below catches a block added to
// only one side.
constexpr std::string_view kNomesBlocos[] = {"project", "database", "tables",  "rules",
                                             "endpoints", "screens", "services", "security"};
static_assert(std::size(kNomesBlocos) == kNumBlocosMudanca);
// Used by index both ways: NomeDoLimite reads a name by value, and LerLimiteFalha turns the index
// of the matching name back into a LimiteFalha, so the order must follow that enum.
constexpr std::string_view kNomesFalharEm[] = {"never", "breaking", "any"};
constexpr std::string_view kNomesElementos[] = {
    "project",  "stack",      "conventions", "skill",    "database", "table",
    "field",    "relationship", "rule",      "endpoint", "input-field", "response",
    "screen",   "wireframe",  "service",     "security",
};
// The size must be the last enumerator plus one, which holds only while Seguranca stays last in
// ElementoMudanca.
static_assert(std::size(kNomesElementos) == static_cast<size_t>(ElementoMudanca::Seguranca) + 1);

// What a modifier weighs when a field gains or loses it: a modifier that
// existing rows or callers may fail (a new required or unique field), or
// that changes how the value is stored or keyed, breaks; losing one of the
// others relaxes a limit, which is additive. A modifier not listed weighs
// as additive both ways.
struct PesoModificador {
  // Compared exactly by pesoDe, with no folding: a modifier spelt otherwise weighs as unlisted.
  std::string_view nome;
  // `ganho` decides the code when the newer field has the modifier and the older lacks it, `perda`
  // the other way round; in compararCampo only Quebra changes the code chosen.
  ClasseMudanca ganho, perda;
};
// For example, a field gaining "unico" yields ConstraintAdded and losing it ModifierRemoved, while
// "chave-primaria" or "criptografar" yields a Constraint code both ways.
constexpr PesoModificador kPesoModificadores[] = {
    {"obrigatorio", ClasseMudanca::Quebra, ClasseMudanca::Aditiva},
    {"chave-primaria", ClasseMudanca::Quebra, ClasseMudanca::Quebra},
    {"unico", ClasseMudanca::Quebra, ClasseMudanca::Aditiva},
    {"unico-indexado", ClasseMudanca::Quebra, ClasseMudanca::Aditiva},
    {"criptografar", ClasseMudanca::Quebra, ClasseMudanca::Quebra},
    {"privado", ClasseMudanca::Quebra, ClasseMudanca::Aditiva},
};

// A linear scan over the few entries; nullptr for an unlisted modifier, which callers take as not
// breaking.
const PesoModificador* pesoDe(std::string_view modificador) {
  for (const PesoModificador& p : kPesoModificadores)
    if (p.nome == modificador) return &p;
  return nullptr;
}

// Marks a newer record with no older one in Pareamento::antigoDe, and ends a name's queue in
// parearPorNome.
constexpr size_t kNenhum = SIZE_MAX;

// What an absent block's lists are read as.
const ListaTextos kNenhumTexto;

// The line of a position; the pointer form gives 0 for a block absent from its source, which Lugar
// also reads as no line.
int64_t linhaDe(const Pos& p) { return p.Linha; }
template <class T>
int64_t linhaDe(const T* registro) {
  return registro ? registro->Pos.Linha : 0;
}

// --- Emitting records ---------------------------------------------------------

// Where a part lies: its owner's name and its own, and its line in each source.
struct Lugar {
  ElementoMudanca elemento;
  // Empty for top-level records; for a field, relationship, input field, response or wireframe,
  // the name its table, endpoint or screen has in the newer source.
  std::string_view dono;
  std::string_view nome;
  // `linha` is in the newer source, `linhaAntiga` in the older; 0 stands for none, as for
  // something added or from an absent block.
  int64_t linha = 0;
  int64_t linhaAntiga = 0;
};

// Appends records to the caller's vector in the order the comparison makes them. References
// returned by novo, ultimo and em point into that vector, so they stay valid only until the next
// record is added.
class Emissor {
 public:
  explicit Emissor(std::vector<Mudanca>* out) : out_(out) {}

  // Every record starts here: code and place are filled, and the caller sets Antes, Depois and the
  // rest on the returned reference.
  Mudanca& novo(CodigoMudanca c, const Lugar& l) {
    Mudanca& m = out_->emplace_back();
    m.Codigo = c;
    m.Elemento = l.elemento;
    m.Dono = l.dono;
    m.Nome = l.nome;
    m.Linha = l.linha;
    m.LinhaAntiga = l.linhaAntiga;
    return m;
  }

  // An attribute that went from `antes` to `depois`; nothing when equal.
  void alterado(CodigoMudanca c, const Lugar& l, std::string_view atributo,
                std::string_view antes, std::string_view depois) {
    // Equal texts, empty ones included, yield no record, so a block absent from both sources
    // reports nothing.
    if (antes == depois) return;
    Mudanca& m = novo(c, l);
    m.Atributo = atributo;
    m.Antes = antes;
    m.Depois = depois;
  }

  // A technology: a value given where none was, taken away, or replaced;
  // another spelling of the same word is only that.
  void tecnologia(const Lugar& l, std::string_view chave, std::string_view antes,
                  std::string_view depois) {
    if (antes == depois) return;
    // An empty side is checked before folding, so "" to "React" is TechnologyAdded, "PostgreSQL"
    // to "postgresql", if they fold alike, is only Respelled, and "MySQL" to "PostgreSQL" is
    // TechnologyChanged.
    if (antes.empty()) return alterado(CodigoMudanca::TechnologyAdded, l, chave, antes, depois);
    if (depois.empty()) return alterado(CodigoMudanca::TechnologyRemoved, l, chave, antes, depois);
    if (NomeDobrado(antes) == NomeDobrado(depois)) return regrafado(l, antes, depois);
    alterado(CodigoMudanca::TechnologyChanged, l, chave, antes, depois);
  }

  // The same name, spelt otherwise; the record is named by the old spelling.
  void regrafado(Lugar l, std::string_view antes, std::string_view depois) {
    // Taking the place by value lets its name be overwritten with the old spelling without
    // touching the caller's; callers may pass equal spellings, which yield nothing.
    if (antes == depois) return;
    l.nome = antes;
    Mudanca& m = novo(CodigoMudanca::Respelled, l);
    m.Antes = antes;
    m.Depois = depois;
  }

  // The record made last.
  Mudanca& ultimo() { return out_->back(); }
  // quantas and em let a caller mark where a run of records began and edit the records made since,
  // as campos does to attach declarations.
  size_t quantas() const { return out_->size(); }
  Mudanca& em(size_t k) { return (*out_)[k]; }

  // An item of a list (instruction, modifier, rule) that is new or gone.
  void item(CodigoMudanca c, const Lugar& l, std::string_view texto, bool entrou) {
    // An added item goes in Depois and a removed one in Antes; the other side stays as novo left
    // it.
    Mudanca& m = novo(c, l);
    (entrou ? m.Depois : m.Antes) = texto;
  }

 private:
  // Not owned: the vector belongs to the caller of CompararModelos and must outlive the Emissor.
  std::vector<Mudanca>* out_;
};

// --- Lists of texts -----------------------------------------------------------

// The items of `antes` that `depois` lacks and those of `depois` that `antes`
// lacks, repeats counted, each in its list's order; items are compared by
// `chave`. Of the items of one key, the first ones of each list match.
template <class Chave>
void diferenca(const ListaTextos& antes, const ListaTextos& depois, Chave chave,
               std::vector<std::string_view>* saiu, std::vector<std::string_view>* entrou) {
  // Equal lists give nothing at once, without building the map. Otherwise each key counts its
  // items in both lists, and per key the first min(antes, depois) items of each list match while
  // the rest are reported. For example, antes [a, b, a] and depois [a, c] give saiu [b, a], the a
  // being the second one, and entrou [c].
  if (antes == depois) return;
  struct Conta {
    size_t antes = 0, depois = 0;        // how many of the key each list holds
    size_t vistosA = 0, vistosD = 0;     // how many of them were walked
    size_t pares() const { return std::min(antes, depois); }
  };
  std::unordered_map<std::string, Conta> contas;
  contas.reserve(antes.size() + depois.size());
  // Node addresses stay put as the map grows: each item keeps its key's.
  std::vector<Conta*> deAntes, deDepois;
  deAntes.reserve(antes.size());
  deDepois.reserve(depois.size());
  for (std::string_view t : antes) {
    // The key is built once per item; the later passes go through the saved pointer instead of
    // hashing again.
    Conta* c = &contas[chave(t)];
    ++c->antes;
    deAntes.push_back(c);
  }
  for (std::string_view t : depois) {
    Conta* c = &contas[chave(t)];
    ++c->depois;
    deDepois.push_back(c);
  }
  for (size_t i = 0; i < antes.size(); ++i)
    if (deAntes[i]->vistosA++ >= deAntes[i]->pares()) saiu->push_back(antes[i]);
  for (size_t j = 0; j < depois.size(); ++j)
    if (deDepois[j]->vistosD++ >= deDepois[j]->pares()) entrou->push_back(depois[j]);
}

// The key for exact comparison: no folding, so any difference in the text makes two items
// distinct.
std::string exato(std::string_view t) { return std::string(t); }

// --- Pairing records ------------------------------------------------------------

// For each record of the newer list, the record of the older one it
// continues (kNenhum: it is new) and, for a rename, how alike the two are;
// and the records of the older list that none continues.
struct Pareamento {
  // Indexed by position in the newer list; holds the older index or kNenhum.
  std::vector<size_t> antigoDe;
  // A whole percent set by buscarRenomeacoes; 0 for a pair by name or no pair.
  std::vector<int> semelhanca;  // > 0: paired as a rename
  // Older indices in ascending order, as parearPorNome collects them; buscarRenomeacoes keeps that
  // order for those it leaves.
  std::vector<size_t> removidos;
};

// Pairs records with the same folded name, the k-th of the older list with
// the k-th of the newer one, in one pass over each: a name repeated in one
// source (a mistake the lint reports) still pairs as far as it goes.
template <class NA, class ND>
Pareamento parearPorNome(size_t nAntes, size_t nDepois, NA nomeAntes, ND nomeDepois) {
  // Everything starts unpaired; only the matches found overwrite antigoDe.
  Pareamento p;
  p.antigoDe.assign(nDepois, kNenhum);
  p.semelhanca.assign(nDepois, 0);
  // Most lists did not change at all: the same names in the same places
  // pair one to one, with no table built.
  if (nAntes == nDepois) {
    // The fast path compares names exactly, unfolded: one difference anywhere, even of spelling,
    // falls through to the table below, which pairs by folded name.
    size_t i = 0;
    while (i < nAntes && nomeAntes(i) == nomeDepois(i)) ++i;
    if (i == nAntes) {
      for (size_t j = 0; j < nDepois; ++j) p.antigoDe[j] = j;
      return p;
    }
  }
  // Each folded name keeps a queue of its older indices linked through `proximo`: `primeiro` is
  // the next one still free and `ultimo` the tail. For older [A, B, a], if A and a fold alike,
  // that queue runs 0 then 2.
  struct Fila {
    size_t primeiro, ultimo;
  };
  std::unordered_map<std::string, Fila> filas;
  filas.reserve(nAntes);
  // proximo[i] is the next older index with the same folded name as i, or kNenhum at the end.
  std::vector<size_t> proximo(nAntes, kNenhum);
  for (size_t i = 0; i < nAntes; ++i) {
    auto [it, novo] = filas.try_emplace(NomeDobrado(nomeAntes(i)), Fila{i, i});
    if (!novo) {
      if (it->second.primeiro == kNenhum) it->second.primeiro = i;
      else proximo[it->second.ultimo] = i;
      it->second.ultimo = i;
    }
  }
  std::vector<bool> usado(nAntes, false);
  // Each newer record takes the head of its name's queue, so the k-th occurrence pairs with the
  // k-th. With older [A, B, a] and newer [a, A], newer 0 takes 0, newer 1 takes 2, and B is left
  // removed; a name with no queue or an exhausted one stays kNenhum.
  for (size_t j = 0; j < nDepois; ++j) {
    auto it = filas.find(NomeDobrado(nomeDepois(j)));
    if (it == filas.end() || it->second.primeiro == kNenhum) continue;
    const size_t i = it->second.primeiro;
    it->second.primeiro = proximo[i];
    p.antigoDe[j] = i;
    usado[i] = true;
  }
  // Collected in ascending order, so the cap in buscarRenomeacoes keeps the earliest removed
  // records.
  for (size_t i = 0; i < nAntes; ++i)
    if (!usado[i]) p.removidos.push_back(i);
  return p;
}

// Feature sets: hashes of tagged texts, sorted, without repeats.
class Tracos {
 public:
  // Once kMaxTracos hashes are held, further features are dropped, repeats included since they are
  // removed only in pronto. The tag and a NUL byte go before the text, so the same text under two
  // tags, such as a field name and a relationship's source field, hashes as two features.
  void add(char marca, std::string_view texto) {
    if (v_.size() >= kMaxTracos) return;
    buf_.assign(1, marca);
    buf_ += '\0';
    buf_ += texto;
    v_.push_back(HashTexto(buf_));
  }
  // Folds first, so spellings that fold alike make one feature.
  void addDobrado(char marca, std::string_view texto) { add(marca, NomeDobrado(texto)); }
  // An empty text is no feature, so two records both lacking a value gain nothing in common from
  // it.
  void addSe(char marca, std::string_view texto) {
    if (!texto.empty()) add(marca, texto);
  }
  void addLista(char marca, const ListaTextos& l) {
    for (std::string_view t : l) add(marca, t);
  }
  // Sorted and deduplicated for comuns, which walks both sides in order; the set is moved out, so
  // each Tracos gives one result.
  std::vector<uint64_t> pronto() {
    std::sort(v_.begin(), v_.end());
    v_.erase(std::unique(v_.begin(), v_.end()), v_.end());
    return std::move(v_);
  }

 private:
  std::string buf_;
  std::vector<uint64_t> v_;
};

// The character pairs of a folded name, sorted, repeats kept.
std::vector<uint64_t> paresDeLetras(std::string_view nome) {
  // Works on the folded name, and reads at most kMaxLetrasNome code points.
  const std::string d = NomeDobrado(nome);
  std::vector<uint64_t> out;
  // -1 until the first code point, so a one-letter name gives no pair.
  int32_t anterior = -1;
  size_t letras = 0;
  for (size_t i = 0; i < d.size() && letras < kMaxLetrasNome; ++letras) {
    int32_t cp;
    const size_t n = DecodificarUTF8(d, i, &cp);
    // Invalid bytes map above 0x10FFFF, past every real code point, so they never collide with
    // one.
    if (cp < 0) cp = 0x110000 + static_cast<unsigned char>(d[i]);  // a stray byte is its own letter
    // Each pair packs the previous code point in the upper 32 bits and the current one in the
    // lower, so "abca" gives three values, for ab, bc and ca.
    if (anterior >= 0)
      out.push_back(static_cast<uint64_t>(static_cast<uint32_t>(anterior)) << 32 |
                    static_cast<uint32_t>(cp));
    anterior = cp;
    i += n;
  }
  // Repeats are kept so that comuns matches them one to one: "aaa" gives aa twice.
  std::sort(out.begin(), out.end());
  return out;
}

// How many elements two sorted lists share, repeats matched one to one.
size_t comuns(std::span<const uint64_t> a, std::span<const uint64_t> b) {
  // A merge walk over both sorted lists; [1, 2, 2, 3] and [2, 2, 4] share 2.
  size_t i = 0, j = 0, n = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] < b[j]) ++i;
    else if (b[j] < a[i]) ++j;
    else ++n, ++i, ++j;
  }
  return n;
}

// Twice the shared pairs over their total, from 0 to 1: folded names "cliente" (6 pairs) and
// "clientes" (7) share 6, giving 12/13, about 0.92. An empty side gives 0.
double semelhancaDeNomes(std::span<const uint64_t> a, std::span<const uint64_t> b) {
  if (a.empty() || b.empty()) return 0;
  return 2.0 * static_cast<double>(comuns(a, b)) / static_cast<double>(a.size() + b.size());
}

double semelhancaDePares(std::span<const uint64_t> a, std::span<const uint64_t> b,
                         std::span<const uint64_t> letrasA, std::span<const uint64_t> letrasB) {
  // No shared feature means no likeness, however alike the names.
  const size_t ambos = comuns(a, b);
  if (ambos == 0) return 0;
  const double nomes = semelhancaDeNomes(letrasA, letrasB);
  // Few shared features count only when the names are alike enough.
  if (ambos < kMinimoTracosComuns && nomes < kLimiarNome) return 0;
  // The union of the two sets. The score adds the name likeness to the shared count and divides by
  // the union plus one: a 4-feature and a 5-feature set sharing 3, with names at 0.5, give (3 +
  // 0.5) / (6 + 1) = 0.5. Equal sets of n features with unlike names give n/(n+1), so small sets
  // score lower.
  const size_t todos = a.size() + b.size() - ambos;
  return (static_cast<double>(ambos) + nomes) / static_cast<double>(todos + 1);
}

// Pairs the first removed records with the first new ones as renames, the
// likest pairs first, where the likeness reaches kLimiarRenomeacao.
template <class NA, class ND, class TA, class TD>
void buscarRenomeacoes(Pareamento* p, NA nomeAntes, ND nomeDepois, TA tracosAntes,
                       TD tracosDepois) {
  // Only the first kMaxCandidatosRenomeacao new records, and as many removed ones, take part,
  // bounding the pairwise scoring; the rest stay added or removed.
  std::vector<size_t> novos;
  for (size_t j = 0; j < p->antigoDe.size() && novos.size() < kMaxCandidatosRenomeacao; ++j)
    if (p->antigoDe[j] == kNenhum) novos.push_back(j);
  if (novos.empty() || p->removidos.empty()) return;
  const size_t nRemovidos = std::min(p->removidos.size(), kMaxCandidatosRenomeacao);

  struct Candidato {
    std::vector<uint64_t> tracos, letras;
  };
  // Features and letter pairs are computed once per candidate, not once per pair.
  std::vector<Candidato> antes(nRemovidos), depois(novos.size());
  for (size_t a = 0; a < nRemovidos; ++a) {
    const size_t i = p->removidos[a];
    antes[a] = {tracosAntes(i), paresDeLetras(nomeAntes(i))};
  }
  for (size_t d = 0; d < novos.size(); ++d)
    depois[d] = {tracosDepois(novos[d]), paresDeLetras(nomeDepois(novos[d]))};

  struct Par {
    double s;
    size_t a, d;
  };
  // Every candidate pair whose score reaches kLimiarRenomeacao.
  std::vector<Par> pares;
  for (size_t a = 0; a < nRemovidos; ++a)
    for (size_t d = 0; d < novos.size(); ++d) {
      const double s = semelhancaDePares(antes[a].tracos, depois[d].tracos, antes[a].letras,
                                         depois[d].letras);
      if (s >= kLimiarRenomeacao) pares.push_back({s, a, d});
    }
  if (pares.empty()) return;
  // Likest first; among equals, source order decides.
  std::sort(pares.begin(), pares.end(), [](const Par& x, const Par& y) {
    if (x.s != y.s) return x.s > y.s;
    if (x.d != y.d) return x.d < y.d;
    return x.a < y.a;
  });
  std::vector<bool> usadoA(nRemovidos, false), usadoD(novos.size(), false);
  // Greedy: the likest pair still free takes both its records, so each removed record continues at
  // most one new record and each new record at most one removed record.
  for (const Par& par : pares) {
    if (usadoA[par.a] || usadoD[par.d]) continue;
    usadoA[par.a] = usadoD[par.d] = true;
    // The percent is truncated after adding 1e-9, which absorbs floating error: 0.29 * 100 is
    // 28.999999999999996 in double and still gives 29. The max with 1 keeps every rename above 0,
    // the mark that it is one.
    const size_t j = novos[par.d];
    p->antigoDe[j] = p->removidos[par.a];
    // Rounded down, so that the percent shown never overstates the likeness
    // that passed the threshold.
    p->semelhanca[j] = std::max(1, static_cast<int>(par.s * 100.0 + 1e-9));
  }
  // Removed records past the cap, and candidates that found no pair, stay removed in their
  // original order.
  std::vector<size_t> restam;
  for (size_t a = 0; a < p->removidos.size(); ++a)
    if (a >= nRemovidos || !usadoA[a]) restam.push_back(p->removidos[a]);
  p->removidos = std::move(restam);
}

// --- The comparison ---------------------------------------------------------------

class Comparador {
 public:
  // `a` is the older model and `b` the newer; both must outlive the Comparador, which holds
  // references to them.
  Comparador(const ArquivoKovra& a, const ArquivoKovra& b, std::vector<Mudanca>* out)
      : a_(a), b_(b), e_(out) {}

  // The order of these calls is the order of the blocks in the output.
  void comparar() {
    projeto();
    configDB();
    tabelas();
    regras();
    endpoints();
    telas();
    servicos();
    seguranca();
  }

 private:
  // Instructions compare as exact texts, so a reworded instruction shows as one removed and one
  // added; added ones are emitted first.
  void instrucoes(const Lugar& l, const ListaTextos& antes, const ListaTextos& depois) {
    std::vector<std::string_view> saiu, entrou;
    diferenca(antes, depois, exato, &saiu, &entrou);
    for (std::string_view t : entrou) e_.item(CodigoMudanca::InstructionAdded, l, t, true);
    for (std::string_view t : saiu) e_.item(CodigoMudanca::InstructionRemoved, l, t, false);
  }

  // Rule names compare folded, so a respelt reference is no change; each record carries its own
  // list's spelling.
  void regrasAplicadas(const Lugar& l, const ListaTextos& antes, const ListaTextos& depois) {
    std::vector<std::string_view> saiu, entrou;
    diferenca(antes, depois, NomeDobrado, &saiu, &entrou);
    for (std::string_view t : entrou) e_.item(CodigoMudanca::RuleApplied, l, t, true);
    for (std::string_view t : saiu) e_.item(CodigoMudanca::RuleWithdrawn, l, t, false);
  }

  // An absent project reads as empty values, so a project present on one side only yields a
  // ProjectChanged record for each attribute set.
  void projeto() {
    const Projeto* pa = a_.Projeto.get();
    const Projeto* pb = b_.Projeto.get();
    auto txt = [](const Projeto* p, std::string_view Projeto::*campo) {
      return p ? p->*campo : std::string_view();
    };
    // Lines of the newer and older project; each is 0 when its source has no project.
    const Lugar l{ElementoMudanca::Projeto, {}, {}, linhaDe(pb), linhaDe(pa)};
    e_.alterado(CodigoMudanca::ProjectChanged, l, "nome", txt(pa, &Projeto::Nome), txt(pb, &Projeto::Nome));
    e_.alterado(CodigoMudanca::ProjectChanged, l, "versao", txt(pa, &Projeto::Versao),
                txt(pb, &Projeto::Versao));
    e_.alterado(CodigoMudanca::ProjectChanged, l, "descricao", txt(pa, &Projeto::Descricao),
                txt(pb, &Projeto::Descricao));
    instrucoes(l, pa ? pa->Instrucoes : kNenhumTexto, pb ? pb->Instrucoes : kNenhumTexto);

    // The stack has no heading line of its own in the model: the project's.
    const Stack* sa = pa ? pa->Stack.get() : nullptr;
    const Stack* sb = pb ? pb->Stack.get() : nullptr;
    const Lugar ls{ElementoMudanca::Stack, {}, {}, linhaDe(pb), linhaDe(pa)};
    auto pilha = [](const Stack* s, std::string_view Stack::*campo) {
      return s ? s->*campo : std::string_view();
    };
    e_.tecnologia(ls, "frontend", pilha(sa, &Stack::Frontend), pilha(sb, &Stack::Frontend));
    e_.tecnologia(ls, "backend", pilha(sa, &Stack::Backend), pilha(sb, &Stack::Backend));
    e_.tecnologia(ls, "banco", pilha(sa, &Stack::Banco), pilha(sb, &Stack::Banco));
    e_.tecnologia(ls, "autenticacao", pilha(sa, &Stack::Autenticacao),
                  pilha(sb, &Stack::Autenticacao));
    // Extras are kept in key order: one walk over both.
    static const MapaTexto kVazio;
    // A missing stack reads as an empty map, so each extra on the other side goes to tecnologia
    // against an empty value.
    const MapaTexto& xa = sa ? sa->Extras : kVazio;
    const MapaTexto& xb = sb ? sb->Extras : kVazio;
    auto ia = xa.begin(), ib = xb.begin();
    // A merge of two key-sorted walks: a key only in the older map is compared against nothing,
    // only in the newer likewise, and in both value against value, all through tecnologia.
    while (ia != xa.end() || ib != xb.end()) {
      if (ib == xb.end() || (ia != xa.end() && ia->Chave < ib->Chave)) {
        e_.tecnologia(ls, ia->Chave, ia->Valor, {});
        ++ia;
      } else if (ia == xa.end() || ib->Chave < ia->Chave) {
        e_.tecnologia(ls, ib->Chave, {}, ib->Valor);
        ++ib;
      } else {
        e_.tecnologia(ls, ia->Chave, ia->Valor, ib->Valor);
        ++ia, ++ib;
      }
    }
    // The agent compares as plain text, without the respelling check technologies get.
    e_.alterado(CodigoMudanca::AgentChanged, ls, "agente", pilha(sa, &Stack::Agente),
                pilha(sb, &Stack::Agente));

    const Convencoes* ca = pa ? pa->Convencoes.get() : nullptr;
    const Convencoes* cb = pb ? pb->Convencoes.get() : nullptr;
    const Lugar lc{ElementoMudanca::Convencoes, {}, {}, linhaDe(cb), linhaDe(ca)};
    const std::string_view ia2 = ca ? ca->IdiomaDoCodigo : std::string_view();
    const std::string_view ib2 = cb ? cb->IdiomaDoCodigo : std::string_view();
    // Handled like a technology with its own code: folded equal is at most a respelling, otherwise
    // CodeLanguageChanged.
    if (NomeDobrado(ia2) == NomeDobrado(ib2)) {
      if (ia2 != ib2) e_.regrafado(lc, ia2, ib2);
    } else {
      e_.alterado(CodigoMudanca::CodeLanguageChanged, lc, "idioma-do-codigo", ia2, ib2);
    }
    instrucoes(lc, ca ? ca->Instrucoes : kNenhumTexto, cb ? cb->Instrucoes : kNenhumTexto);

    const Skills* ka = pa ? pa->Skills.get() : nullptr;
    const Skills* kb = pb ? pb->Skills.get() : nullptr;
    // Skills compare by folded name; each record carries its own list's spelling and the newer
    // skills block's line, 0 when the newer source has none.
    std::vector<std::string_view> saiu, entrou;
    diferenca(ka ? ka->Declaradas : kNenhumTexto, kb ? kb->Declaradas : kNenhumTexto,
              NomeDobrado, &saiu, &entrou);
    for (std::string_view s : entrou)
      e_.novo(CodigoMudanca::SkillAdded, {ElementoMudanca::Skill, {}, s, linhaDe(kb), 0});
    for (std::string_view s : saiu)
      e_.novo(CodigoMudanca::SkillRemoved,
              {ElementoMudanca::Skill, {}, s, linhaDe(kb), linhaDe(ka)});
  }

  void configDB() {
    const ConfigDB* ca = a_.ConfigDB.get();
    const ConfigDB* cb = b_.ConfigDB.get();
    auto txt = [](const ConfigDB* c, std::string_view ConfigDB::*campo) {
      return c ? c->*campo : std::string_view();
    };
    // Tenancy and scope share TenancyChanged and are told apart by the attribute name.
    const Lugar l{ElementoMudanca::ConfigDB, {}, {}, linhaDe(cb), linhaDe(ca)};
    e_.alterado(CodigoMudanca::TenancyChanged, l, "multitenancy", txt(ca, &ConfigDB::Multitenancy),
                txt(cb, &ConfigDB::Multitenancy));
    e_.alterado(CodigoMudanca::TenancyChanged, l, "escopo", txt(ca, &ConfigDB::Escopo),
                txt(cb, &ConfigDB::Escopo));
    e_.alterado(CodigoMudanca::MigrationChanged, l, "migracao", txt(ca, &ConfigDB::Migracao),
                txt(cb, &ConfigDB::Migracao));
    instrucoes(l, ca ? ca->Instrucoes : kNenhumTexto, cb ? cb->Instrucoes : kNenhumTexto);
  }

  // A list of named records: pairs them by name and then by content, and
  // reports each record of `b` (`mudou` for one that continues a record of
  // `a`), then each record of `a` gone.
  struct Codigos {
    // `removido` for records of `a` left unpaired, `renomeado` for pairs made by likeness; the
    // added code is chosen by each caller's `adicionado`.
    CodigoMudanca removido, renomeado;
  };
  // `resumo` gives what a record new or gone is shown with (a field's
  // declaration, an endpoint's route); empty for nothing.
  template <class T, class TracosDe, class Mudou, class Adicionado, class Resumo>
  void lista(const std::vector<T>& a, const std::vector<T>& b, ElementoMudanca elemento,
             std::string_view dono, int64_t linhaDono, Codigos c, TracosDe tracosDe, Mudou mudou,
             Adicionado adicionado, Resumo resumo) {
    // Records pair by Nome; tracosDe feeds the rename search.
    auto nomeA = [&](size_t i) { return std::string_view(a[i].Nome); };
    auto nomeB = [&](size_t j) { return std::string_view(b[j].Nome); };
    Pareamento p = parearPorNome(a.size(), b.size(), nomeA, nomeB);
    buscarRenomeacoes(&p, nomeA, nomeB, [&](size_t i) { return tracosDe(a[i]); },
                      [&](size_t j) { return tracosDe(b[j]); });
    for (size_t j = 0; j < b.size(); ++j) {
      const T& novo = b[j];
      const size_t i = p.antigoDe[j];
      // `adicionado` must emit exactly one record, since the summary is written into the last
      // record right after.
      if (i == kNenhum) {
        adicionado(novo, Lugar{elemento, dono, novo.Nome, linhaDe(novo.Pos), 0});
        e_.ultimo().Depois = resumo(novo);
        continue;
      }
      const T& velho = a[i];
      // Rename and respelling records are named by the old name, while mudou gets the new one, so
      // the records inside a renamed element show its current name.
      const Lugar l{elemento, dono, velho.Nome, linhaDe(novo.Pos), linhaDe(velho.Pos)};
      // Only pairs from the rename search have semelhanca above 0; a pair by folded name may still
      // differ in spelling, which regrafado reports and skips when equal.
      if (p.semelhanca[j] > 0) {
        Mudanca& m = e_.novo(c.renomeado, l);
        m.Antes = velho.Nome;
        m.Depois = novo.Nome;
        m.Semelhanca = p.semelhanca[j];
      } else {
        e_.regrafado(l, velho.Nome, novo.Nome);
      }
      mudou(velho, novo, Lugar{elemento, dono, novo.Nome, linhaDe(novo.Pos), linhaDe(velho.Pos)});
    }
    // A removed record has no line in the newer source, so it is placed at its owner's line there:
    // 0 for top-level lists, the table's or endpoint's line for fields.
    for (size_t i : p.removidos)
      e_.novo(c.removido, Lugar{elemento, dono, a[i].Nome, linhaDono, linhaDe(a[i].Pos)}).Antes =
          resumo(a[i]);
  }

  // Fields of a table or an endpoint's input: the same rules.
  template <class C>
  void campos(const std::vector<C>& a, const std::vector<C>& b, ElementoMudanca elemento,
              std::string_view dono, int64_t linhaDono) {
    // A field's features: its type, each modifier and, for kinds that have one, its default; the
    // `requires` checks pick kinds with ValorPadrao at compile time, so kinds without it compile
    // too.
    auto tracos = [](const C& f) {
      Tracos t;
      t.add('t', f.Tipo);
      t.addLista('m', f.Modificadores);
      if constexpr (requires { f.ValorPadrao; }) t.addSe('d', f.ValorPadrao);
      return t.pronto();
    };
    // As it was written: "texto, obrigatorio, padrao: x".
    auto declaracao = [](const C& f) {
      // For example, type "texto", modifiers [obrigatorio] and default "x" give "texto,
      // obrigatorio, padrao: x"; an empty default is left out.
      std::string s(f.Tipo);
      for (std::string_view m : f.Modificadores) {
        s += ", ";
        s += m;
      }
      if constexpr (requires { f.ValorPadrao; })
        if (!f.ValorPadrao.empty()) {
          s += ", padrao: ";
          s += f.ValorPadrao;
        }
      return s;
    };
    auto mudou = [&](const C& velho, const C& novo, const Lugar& l) {
      // The rename or respelling, if any, was emitted just before.
      size_t desde = e_.quantas();
      // Steps back over the last record only when it is this field's rename or respelling: same
      // element, owner and newer line. That record then gets the declarations too, even when
      // nothing else in the field changed.
      if (desde > 0 && e_.em(desde - 1).Elemento == elemento &&
          e_.em(desde - 1).Linha == l.linha && e_.em(desde - 1).Dono == l.dono &&
          (e_.em(desde - 1).Tipo() == TipoMudanca::Renomeado ||
           e_.em(desde - 1).Codigo == CodigoMudanca::Respelled))
        --desde;
      compararCampo(velho, novo, l);
      // No change inside the field and no rename before it: nothing gets declarations.
      if (e_.quantas() == desde) return;
      // Whoever migrates the field wants both declarations whole, beside
      // each change of it.
      const std::string antes = declaracao(velho), depois = declaracao(novo);
      for (size_t k = desde; k < e_.quantas(); ++k) {
        e_.em(k).DeclaracaoAntes = antes;
        e_.em(k).DeclaracaoDepois = depois;
      }
    };
    auto adicionado = [&](const C& f, const Lugar& l) {
      // A required value with nothing to fill it: existing rows and callers
      // lack it. A generated one fills itself.
      bool semPadrao = true;
      // Kinds without ValorPadrao count as having no default.
      if constexpr (requires { f.ValorPadrao; }) semPadrao = f.ValorPadrao.empty();
      auto tem = [&](std::string_view m) {
        return std::find(f.Modificadores.begin(), f.Modificadores.end(), m) !=
               f.Modificadores.end();
      };
      // Modifiers are matched exactly: "inteiro, obrigatorio" is RequiredFieldAdded, while
      // "inteiro, obrigatorio, padrao: 0" or one with auto-incremento is FieldAdded.
      const bool exigido = (tem("obrigatorio") || tem("chave-primaria")) && semPadrao &&
                           !tem("auto-incremento");
      e_.novo(exigido ? CodigoMudanca::RequiredFieldAdded : CodigoMudanca::FieldAdded, l);
    };
    lista(a, b, elemento, dono, linhaDono,
          {CodigoMudanca::FieldRemoved, CodigoMudanca::FieldRenamed},
          tracos, mudou, adicionado, declaracao);
  }

  template <class C>
  void compararCampo(const C& velho, const C& novo, const Lugar& l) {
    // Type and default compare as exact text, so any textual difference in the type is a
    // FieldTypeChanged.
    e_.alterado(CodigoMudanca::FieldTypeChanged, l, "tipo", velho.Tipo, novo.Tipo);
    if constexpr (requires { novo.ValorPadrao; })
      e_.alterado(CodigoMudanca::FieldDefaultChanged, l, "padrao", velho.ValorPadrao,
                  novo.ValorPadrao);
    // Modifiers compare exactly; each one gained or lost is weighed by kPesoModificadores to
    // choose a Constraint or a Modifier code.
    std::vector<std::string_view> saiu, entrou;
    diferenca(velho.Modificadores, novo.Modificadores, exato, &saiu, &entrou);
    for (std::string_view m : entrou) {
      const PesoModificador* peso = pesoDe(m);
      const bool quebra = peso && peso->ganho == ClasseMudanca::Quebra;
      e_.item(quebra ? CodigoMudanca::ConstraintAdded : CodigoMudanca::ModifierAdded, l, m, true);
    }
    for (std::string_view m : saiu) {
      const PesoModificador* peso = pesoDe(m);
      const bool quebra = peso && peso->perda == ClasseMudanca::Quebra;
      e_.item(quebra ? CodigoMudanca::ConstraintRemoved : CodigoMudanca::ModifierRemoved, l, m,
              false);
    }
  }

  // Relationships pair by folded source field name with no rename search, so a renamed source
  // field shows as one removed and one added.
  void relacionamentos(const Entidade& velha, const Entidade& nova, const Lugar& lt) {
    const auto& a = velha.Relacionamentos;
    const auto& b = nova.Relacionamentos;
    auto origemA = [&](size_t i) { return std::string_view(a[i].CampoOrigem); };
    auto origemB = [&](size_t j) { return std::string_view(b[j].CampoOrigem); };
    const Pareamento p = parearPorNome(a.size(), b.size(), origemA, origemB);
    auto alvo = [](const Relacionamento& r) {
      std::string s(r.EntidadeDestino);
      s += '.';
      s += r.CampoDestino;
      return s;
    };
    for (size_t j = 0; j < b.size(); ++j) {
      const size_t i = p.antigoDe[j];
      // Named by the newer source field; a pair switches to the old spelling for the respelling
      // record, then back for the target comparison.
      Lugar l{ElementoMudanca::Relacionamento, lt.nome, b[j].CampoOrigem, linhaDe(b[j].Pos), 0};
      if (i == kNenhum) {
        Mudanca& m = e_.novo(CodigoMudanca::RelationshipAdded, l);
        m.Depois = alvo(b[j]);
        continue;
      }
      l.linhaAntiga = linhaDe(a[i].Pos);
      l.nome = a[i].CampoOrigem;
      e_.regrafado(l, a[i].CampoOrigem, b[j].CampoOrigem);
      l.nome = b[j].CampoOrigem;
      // The target compares as "Entidade.campo" text, so a change of either part is one
      // RelationshipChanged.
      e_.alterado(CodigoMudanca::RelationshipChanged, l, "->", alvo(a[i]), alvo(b[j]));
    }
    // A removed relationship sits at its table's line in the newer source.
    for (size_t i : p.removidos) {
      Mudanca& m = e_.novo(CodigoMudanca::RelationshipRemoved,
                           {ElementoMudanca::Relacionamento, lt.nome, a[i].CampoOrigem, lt.linha,
                            linhaDe(a[i].Pos)});
      m.Antes = alvo(a[i]);
    }
  }

  void tabelas() {
    // A table's features are its folded field and relationship names, its instructions and the
    // structure flag, so a renamed table keeping most of its fields can pair with its old self.
    auto tracos = [](const Entidade& t) {
      Tracos tr;
      for (const Campo& c : t.Campos) tr.addDobrado('c', c.Nome);
      for (const Relacionamento& r : t.Relacionamentos) tr.addDobrado('r', r.CampoOrigem);
      tr.addLista('i', t.Instrucoes);
      if (t.EstruturaRecomendar) tr.add('e', "recomendar");
      return tr.pronto();
    };
    auto mudou = [&](const Entidade& velha, const Entidade& nova, const Lugar& l) {
      // The flag becomes "recomendar" or empty text, so switching it either way is one record.
      e_.alterado(CodigoMudanca::TableStructureChanged, l, "estrutura",
                  velha.EstruturaRecomendar ? "recomendar" : "",
                  nova.EstruturaRecomendar ? "recomendar" : "");
      // Fields take the newer table's name as owner, and removed ones its newer line.
      campos(velha.Campos, nova.Campos, ElementoMudanca::Campo, nova.Nome, l.linha);
      relacionamentos(velha, nova, l);
      instrucoes(l, velha.Instrucoes, nova.Instrucoes);
    };
    auto adicionado = [&](const Entidade&, const Lugar& l) {
      e_.novo(CodigoMudanca::TableAdded, l);
    };
    // Tables have no summary: their added and removed records carry an empty text.
    lista(a_.Entidades, b_.Entidades, ElementoMudanca::Tabela, {}, 0,
          {CodigoMudanca::TableRemoved, CodigoMudanca::TableRenamed},
          tracos, mudou, adicionado, [](const auto&) { return std::string(); });
  }

  void regras() {
    // Actions join with "; ", so [a, b] reads "a; b" and a reordering alone is a RuleChanged.
    auto acao = [](const Regra& r) {
      std::string s;
      for (std::string_view x : r.Acoes) {
        if (!s.empty()) s += "; ";
        s += x;
      }
      return s;
    };
    // A rule's features are its non-empty texts and each of its actions and instructions.
    auto tracos = [&](const Regra& r) {
      Tracos t;
      t.addSe('x', r.Contexto);
      t.addSe('c', r.Condicao);
      t.addLista('a', r.Acoes);
      t.addSe('e', r.Excecao);
      t.addSe('m', r.Motivo);
      t.addLista('i', r.Instrucoes);
      return t.pronto();
    };
    auto mudou = [&](const Regra& v, const Regra& n, const Lugar& l) {
      e_.alterado(CodigoMudanca::RuleChanged, l, "contexto", v.Contexto, n.Contexto);
      e_.alterado(CodigoMudanca::RuleChanged, l, "condicao", v.Condicao, n.Condicao);
      e_.alterado(CodigoMudanca::RuleChanged, l, "acao", acao(v), acao(n));
      e_.alterado(CodigoMudanca::RuleChanged, l, "excecao", v.Excecao, n.Excecao);
      // The reason has its own code, apart from the other rule attributes.
      e_.alterado(CodigoMudanca::RuleReasonChanged, l, "motivo", v.Motivo, n.Motivo);
      instrucoes(l, v.Instrucoes, n.Instrucoes);
    };
    auto adicionado = [&](const Regra&, const Lugar& l) { e_.novo(CodigoMudanca::RuleAdded, l); };
    lista(a_.Regras, b_.Regras, ElementoMudanca::Regra, {}, 0,
          {CodigoMudanca::RuleRemoved, CodigoMudanca::RuleRenamed},
          tracos, mudou, adicionado, [](const auto&) { return std::string(); });
  }

  // Authentication counts as required or not: other spellings of "not
  // required" are the same thing.
  void autenticacao(const Lugar& l, std::string_view antes, std::string_view depois) {
    // Only the exact text "obrigatoria" counts as required: "opcional" to "" yields nothing,
    // "opcional" to "obrigatoria" AuthRequired, and the reverse AuthRelaxed.
    const bool era = antes == "obrigatoria", eh = depois == "obrigatoria";
    if (era == eh) return;
    Mudanca& m = e_.novo(eh ? CodigoMudanca::AuthRequired : CodigoMudanca::AuthRelaxed, l);
    m.Atributo = "autenticacao";
    m.Antes = antes;
    m.Depois = depois;
  }

  void endpoints() {
    // Response status codes hash as written, while input field and rule names are folded.
    auto tracos = [](const Endpoint& ep) {
      Tracos t;
      t.addSe('r', Aparar(ep.Rota));
      t.addSe('a', ep.Autenticacao);
      for (const CampoHTTP& c : ep.Request) t.addDobrado('c', c.Nome);
      for (const ParTextos& r : ep.Respostas) t.add('s', r.Chave);
      for (std::string_view r : ep.Regras) t.addDobrado('g', r);
      t.addLista('i', ep.Instrucoes);
      return t.pronto();
    };
    auto mudou = [&](const Endpoint& v, const Endpoint& n, const Lugar& l) {
      // The route compares as written here, not through Aparar as in the features, so any textual
      // difference is a RouteChanged.
      e_.alterado(CodigoMudanca::RouteChanged, l, "rota", v.Rota, n.Rota);
      autenticacao(l, v.Autenticacao, n.Autenticacao);
      regrasAplicadas(l, v.Regras, n.Regras);
      // Input fields go through the same comparison as table fields, owned by the newer endpoint
      // name.
      campos(v.Request, n.Request, ElementoMudanca::CampoEntrada, n.Nome, l.linha);
      respostas(v, n, l);
      instrucoes(l, v.Instrucoes, n.Instrucoes);
    };
    auto adicionado = [&](const Endpoint&, const Lugar& l) {
      e_.novo(CodigoMudanca::EndpointAdded, l);
    };
    // An endpoint's route is its summary when added or removed.
    lista(a_.Endpoints, b_.Endpoints, ElementoMudanca::Endpoint, {}, 0,
          {CodigoMudanca::EndpointRemoved, CodigoMudanca::EndpointRenamed},
          tracos, mudou, adicionado, [](const auto& r) { return std::string(r.Rota); });
  }

  // Status codes are kept in key order: one walk over both.
  void respostas(const Endpoint& v, const Endpoint& n, const Lugar& le) {
    // Responses take the endpoint's lines and are named by status code.
    auto lugar = [&](std::string_view codigo) {
      return Lugar{ElementoMudanca::Resposta, le.nome, codigo, le.linha, le.linhaAntiga};
    };
    auto ia = v.Respostas.begin(), ib = n.Respostas.begin();
    while (ia != v.Respostas.end() || ib != n.Respostas.end()) {
      // A code only in the older map is removed, only in the newer added, and in both compared by
      // description.
      if (ib == n.Respostas.end() || (ia != v.Respostas.end() && ia->Chave < ib->Chave)) {
        Mudanca& m = e_.novo(CodigoMudanca::ResponseRemoved, lugar(ia->Chave));
        m.Antes = ia->Valor;
        ++ia;
      } else if (ia == v.Respostas.end() || ib->Chave < ia->Chave) {
        Mudanca& m = e_.novo(CodigoMudanca::ResponseAdded, lugar(ib->Chave));
        m.Depois = ib->Valor;
        ++ib;
      } else {
        e_.alterado(CodigoMudanca::ResponseChanged, lugar(ib->Chave), "descricao", ia->Valor,
                    ib->Valor);
        ++ia, ++ib;
      }
    }
  }

  void wireframes(const Tela& v, const Tela& n, const Lugar& lt) {
    // Equal wireframe sets give nothing before anything is copied.
    if (v.Wireframes == n.Wireframes) return;
    // Copied into vectors so pairing can index them by position.
    const std::vector<ParTextos> a(v.Wireframes.begin(), v.Wireframes.end());
    const std::vector<ParTextos> b(n.Wireframes.begin(), n.Wireframes.end());
    // Wireframes pair by folded key, with no rename search.
    const Pareamento p = parearPorNome(
        a.size(), b.size(), [&](size_t i) { return a[i].Chave; },
        [&](size_t j) { return b[j].Chave; });
    for (size_t j = 0; j < b.size(); ++j) {
      // Every wireframe record takes the screen's lines.
      Lugar l{ElementoMudanca::Wireframe, lt.nome, b[j].Chave, lt.linha, lt.linhaAntiga};
      const size_t i = p.antigoDe[j];
      if (i == kNenhum) {
        e_.novo(CodigoMudanca::WireframeAdded, l).Depois = b[j].Valor;
        continue;
      }
      l.nome = a[i].Chave;
      e_.regrafado(l, a[i].Chave, b[j].Chave);
      l.nome = b[j].Chave;
      e_.alterado(CodigoMudanca::WireframeChanged, l, "descricao", a[i].Valor, b[j].Valor);
    }
    for (size_t i : p.removidos)
      e_.novo(CodigoMudanca::WireframeRemoved,
              {ElementoMudanca::Wireframe, lt.nome, a[i].Chave, lt.linha, lt.linhaAntiga})
          .Antes = a[i].Valor;
  }

  void telas() {
    // A screen's features: route, authentication, layout, folded wireframe keys and instructions.
    auto tracos = [](const Tela& t) {
      Tracos tr;
      tr.addSe('r', Aparar(t.Rota));
      tr.addSe('a', t.Autenticacao);
      tr.addSe('l', t.Layout);
      for (const ParTextos& w : t.Wireframes) tr.addDobrado('w', w.Chave);
      tr.addLista('i', t.Instrucoes);
      return tr.pronto();
    };
    // Flags become "sim" or "nao" so they compare as text through alterado.
    auto simNao = [](bool b) { return std::string_view(b ? "sim" : "nao"); };
    auto mudou = [&](const Tela& v, const Tela& n, const Lugar& l) {
      e_.alterado(CodigoMudanca::RouteChanged, l, "rota", v.Rota, n.Rota);
      autenticacao(l, v.Autenticacao, n.Autenticacao);
      e_.alterado(CodigoMudanca::LayoutChanged, l, "layout", v.Layout, n.Layout);
      e_.alterado(CodigoMudanca::LayoutChanged, l, "adaptar", simNao(v.LayoutAdaptar),
                  simNao(n.LayoutAdaptar));
      // Both adapt flags share LayoutChanged, told apart by attribute.
      e_.alterado(CodigoMudanca::LayoutChanged, l, "wireframes: adaptar",
                  simNao(v.WireframeAdaptar), simNao(n.WireframeAdaptar));
      wireframes(v, n, l);
      instrucoes(l, v.Instrucoes, n.Instrucoes);
    };
    auto adicionado = [&](const Tela&, const Lugar& l) { e_.novo(CodigoMudanca::ScreenAdded, l); };
    lista(a_.Telas, b_.Telas, ElementoMudanca::Tela, {}, 0,
          {CodigoMudanca::ScreenRemoved, CodigoMudanca::ScreenRenamed},
          tracos, mudou, adicionado, [](const auto& r) { return std::string(r.Rota); });
  }

  void servicos() {
    auto tracos = [](const Servico& s) {
      Tracos t;
      t.addSe('p', s.Periodicidade);
      t.addSe('h', s.Horario);
      for (std::string_view r : s.Regras) t.addDobrado('g', r);
      t.addLista('i', s.Instrucoes);
      return t.pronto();
    };
    auto mudou = [&](const Servico& v, const Servico& n, const Lugar& l) {
      e_.alterado(CodigoMudanca::ScheduleChanged, l, "periodicidade", v.Periodicidade,
                  n.Periodicidade);
      e_.alterado(CodigoMudanca::ScheduleChanged, l, "horario", v.Horario, n.Horario);
      regrasAplicadas(l, v.Regras, n.Regras);
      instrucoes(l, v.Instrucoes, n.Instrucoes);
    };
    auto adicionado = [&](const Servico&, const Lugar& l) {
      e_.novo(CodigoMudanca::ServiceAdded, l);
    };
    // A service's schedule is its summary when added or removed.
    lista(a_.Servicos, b_.Servicos, ElementoMudanca::Servico, {}, 0,
          {CodigoMudanca::ServiceRemoved, CodigoMudanca::ServiceRenamed},
          tracos, mudou, adicionado, [](const Servico& sv) { return std::string(sv.Periodicidade); });
  }

  void seguranca() {
    const Seguranca* sa = a_.Seguranca.get();
    const Seguranca* sb = b_.Seguranca.get();
    // An absent security block reads as empty access and no instructions.
    const Lugar l{ElementoMudanca::Seguranca, {}, {}, linhaDe(sb), linhaDe(sa)};
    e_.alterado(CodigoMudanca::AccessChanged, l, "acesso", sa ? sa->Acesso : std::string_view(),
                sb ? sb->Acesso : std::string_view());
    instrucoes(l, sa ? sa->Instrucoes : kNenhumTexto, sb ? sb->Instrucoes : kNenhumTexto);
  }

  // References to the caller's models; a_ is the older one.
  const ArquivoKovra& a_;
  const ArquivoKovra& b_;
  Emissor e_;
};

}  // namespace

// The whole table, in code order.
std::span<const DefinicaoMudanca> DefinicoesMudancas() { return kDefinicoes; }

// A direct index, which the static_assert above makes land on the row of code `c`.
const DefinicaoMudanca& Definicao(CodigoMudanca c) {
  return kDefinicoes[static_cast<size_t>(c)];
}

std::string_view NomeDaClasse(ClasseMudanca c) { return kNomesClasses[static_cast<size_t>(c)]; }

std::string_view NomeDoElemento(ElementoMudanca e) {
  return kNomesElementos[static_cast<size_t>(e)];
}

std::string_view NomeDoTipo(TipoMudanca t) { return kNomesTipos[static_cast<size_t>(t)]; }

// Groups each element under the block it is reported in: fields and relationships under tables,
// input fields and responses under endpoints, wireframes under screens.
BlocoMudanca BlocoDe(ElementoMudanca e) {
  switch (e) {
    case ElementoMudanca::Projeto:
    case ElementoMudanca::Stack:
    case ElementoMudanca::Convencoes:
    case ElementoMudanca::Skill: return BlocoMudanca::Projeto;
    case ElementoMudanca::ConfigDB: return BlocoMudanca::BancoDeDados;
    case ElementoMudanca::Tabela:
    case ElementoMudanca::Campo:
    case ElementoMudanca::Relacionamento: return BlocoMudanca::Tabelas;
    case ElementoMudanca::Regra: return BlocoMudanca::Regras;
    case ElementoMudanca::Endpoint:
    case ElementoMudanca::CampoEntrada:
    case ElementoMudanca::Resposta: return BlocoMudanca::Endpoints;
    case ElementoMudanca::Tela:
    case ElementoMudanca::Wireframe: return BlocoMudanca::Telas;
    case ElementoMudanca::Servico: return BlocoMudanca::Servicos;
    // Seguranca, like any value outside the enumerators, falls through to the security block.
    case ElementoMudanca::Seguranca: break;
  }
  return BlocoMudanca::Seguranca;
}

std::string_view NomeDoBloco(BlocoMudanca b) { return kNomesBlocos[static_cast<size_t>(b)]; }

// Exact match against kNomesFalharEm; with no match, false is returned and `*out` is left as it
// was.
bool LerLimiteFalha(std::string_view nome, LimiteFalha* out) {
  for (size_t i = 0; i < std::size(kNomesFalharEm); ++i) {
    if (kNomesFalharEm[i] == nome) {
      *out = static_cast<LimiteFalha>(i);
      return true;
    }
  }
  return false;
}

std::string_view NomeDoLimite(LimiteFalha f) { return kNomesFalharEm[static_cast<size_t>(f)]; }

// The rename score from feature sets built by the caller and two names, whose letter pairs are
// computed here.
double Semelhanca(std::span<const uint64_t> a, std::span<const uint64_t> b,
                  std::string_view nomeA, std::string_view nomeB) {
  return semelhancaDePares(a, b, paresDeLetras(nomeA), paresDeLetras(nomeB));
}

// Records come in comparison order; an empty vector means the models agree in everything compared.
std::vector<Mudanca> CompararModelos(const ArquivoKovra& antes, const ArquivoKovra& depois) {
  std::vector<Mudanca> out;
  Comparador(antes, depois, &out).comparar();
  return out;
}

// How many records reach the given limit: none for Nunca, breaking ones for Quebra, all for
// Qualquer.
size_t ContagemMudancas::Alcancados(LimiteFalha f) const {
  switch (f) {
    case LimiteFalha::Nunca: return 0;
    case LimiteFalha::Quebra: return De(ClasseMudanca::Quebra);
    case LimiteFalha::Qualquer: break;
  }
  return Total();
}

// Counts each record under the class its Classe() reports; PorClasse is indexed by that class's
// value.
ContagemMudancas ContarMudancas(std::span<const Mudanca> mudancas) {
  ContagemMudancas c;
  for (const Mudanca& m : mudancas) ++c.PorClasse[static_cast<size_t>(m.Classe())];
  return c;
}
