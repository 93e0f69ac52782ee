// What changed from one description to the next: two parsed models in, a
// list of change records out, each with its class (how much it can break
// what was built from the older one). Pure and self-contained, so that any
// surface can call it; the renderers are in diff_report.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"

// What a change asks of what was built from the older description, in
// ascending weight: editorial (words no code relies on), additive
// (something new, or a limit relaxed), breaking (what exists must change).
enum class ClasseMudanca : uint8_t { Editorial, Aditiva, Quebra };
inline constexpr size_t kNumClasses = 3;

// What happened to the part a change is about; the console marks each with
// "+", "-", "~" or "→".
enum class TipoMudanca : uint8_t { Adicionado, Removido, Modificado, Renomeado };

enum class CodigoMudanca : uint8_t {
#define MUDANCA(codigo, tipo, classe, forma, ajuda) codigo,
#include "mudancas.def"
#undef MUDANCA
};

// How a change's message reads; each shape is one catalogue message.
enum class FormaMudanca : uint8_t {
  Adicionado,             // Nome is new
  Removido,               // Nome is gone
  Renomeado,              // Nome (the old name) is now Depois
  Regrafado,              // Nome (the old spelling) is now spelt Depois
  Alterado,               // Atributo went from Antes to Depois (either may be empty)
  InstrucaoAdicionada,    // the instruction Depois is new
  InstrucaoRemovida,      // the instruction Antes is gone
  ModificadorAdicionado,  // the modifier Depois is new
  ModificadorRemovido,    // the modifier Antes is gone
  RegraAplicada,          // the rule Depois is applied
  RegraRetirada,          // the rule Antes is no longer applied
};

// The kind of part a change is about.
enum class ElementoMudanca : uint8_t {
  Projeto, Stack, Convencoes, Skill, ConfigDB, Tabela, Campo, Relacionamento, Regra,
  Endpoint, CampoEntrada, Resposta, Tela, Wireframe, Servico, Seguranca,
};

// One row of mudancas.def.
struct DefinicaoMudanca {
  CodigoMudanca Codigo;
  std::string_view Nome;  // the code as reports write it ("TableRemoved")
  TipoMudanca Tipo;
  ClasseMudanca Classe;
  FormaMudanca Forma;
  std::string_view Ajuda;  // one English line
};

// Every row, in the order of mudancas.def.
std::span<const DefinicaoMudanca> DefinicoesMudancas();
const DefinicaoMudanca& Definicao(CodigoMudanca c);

// The stable names of classes, kinds and elements, as the JSON report
// spells them: "breaking", "additive", "editorial"; "added", "removed",
// "modified", "renamed"; "table", "field", ...
std::string_view NomeDaClasse(ClasseMudanca c);
std::string_view NomeDoTipo(TipoMudanca t);
std::string_view NomeDoElemento(ElementoMudanca e);
// Every class, heaviest first: the order the summaries count them in.
inline constexpr ClasseMudanca kClassesPorPeso[] = {ClasseMudanca::Quebra, ClasseMudanca::Aditiva,
                                                    ClasseMudanca::Editorial};

// The blocks of a description, in the order the reports group changes by.
enum class BlocoMudanca : uint8_t {
  Projeto, BancoDeDados, Tabelas, Regras, Endpoints, Telas, Servicos, Seguranca,
};
inline constexpr size_t kNumBlocosMudanca = 8;
BlocoMudanca BlocoDe(ElementoMudanca e);
// "project", "database", "tables", "rules", "endpoints", "screens",
// "services", "security".
std::string_view NomeDoBloco(BlocoMudanca b);

// What --fail-on takes: fail on a breaking change, on any change, or never.
enum class LimiteFalha : uint8_t { Nunca, Quebra, Qualquer };
// The value spelt `nome` ("breaking", "any", "never"); false when it is none.
bool LerLimiteFalha(std::string_view nome, LimiteFalha* out);
std::string_view NomeDoLimite(LimiteFalha f);

// One change. Texts are copies: the list outlives both models.
struct Mudanca {
  CodigoMudanca Codigo{};
  ElementoMudanca Elemento{};
  std::string Dono;      // the record the part belongs to ("Clientes" for its field); empty at the top
  std::string Nome;      // the part's name (its old name when renamed); empty for the block itself
  std::string Atributo;  // Alterado: the key, as the language writes it ("rota", "tipo")
  std::string Antes;     // the value before, or the item gone (see FormaMudanca)
  std::string Depois;    // the value after, the new name, or the item new
  int64_t Linha = 0;        // in the newer source: the part's line, else its owner's; 0: none
  int64_t LinhaAntiga = 0;  // in the older source; 0: none
  int Semelhanca = 0;       // a rename found by content: how alike, in percent; else 0
  // A field or input field that continues: its whole declaration in each
  // source ("texto, obrigatorio"), for whoever migrates it. Empty otherwise.
  std::string DeclaracaoAntes, DeclaracaoDepois;

  ClasseMudanca Classe() const { return Definicao(Codigo).Classe; }
  TipoMudanca Tipo() const { return Definicao(Codigo).Tipo; }
  friend bool operator==(const Mudanca&, const Mudanca&) = default;
};

// Two removed and added records of one kind in one place (two tables; two
// fields of one table) are one record renamed when their likeness reaches
// this: (shared features + name likeness) / (all features + 1), where the
// features are a record's content (a table's field names, a field's type,
// modifiers and default, ...) and the name likeness is the Dice coefficient
// of the two names' character pairs, between 0 and 1. Records that share
// fewer than kMinimoTracosComuns features must also have names at least
// kLimiarNome alike: two small lookup tables with the same two fields are
// two tables, not one renamed.
inline constexpr double kLimiarRenomeacao = 0.6;
inline constexpr size_t kMinimoTracosComuns = 3;
inline constexpr double kLimiarNome = 0.5;
// Renames are sought among at most this many removed and this many added
// records of one kind in one place (the first ones in source order), and on
// at most kMaxTracos features and kMaxLetrasNome characters of name each:
// the search stays within a fixed cost however many records change.
inline constexpr size_t kMaxCandidatosRenomeacao = 64;
inline constexpr size_t kMaxTracos = 1024;
inline constexpr size_t kMaxLetrasNome = 256;

// The changes that turn `antes` into `depois`, in the order of the blocks
// (project, stack, conventions, skills, database, tables, rules, endpoints,
// screens, services, security); within a list of records, each record of
// `depois` in its order (with what changed inside it), then the records
// gone, in the order of `antes`. Names are matched with letter case and the
// accents of á, ã, ç, é, ê, í, ó and ú ignored; a record gone or new takes
// no record of its parts with it. Linear in the size of the two models,
// but for the bounded search for renames.
std::vector<Mudanca> CompararModelos(const ArquivoKovra& antes, const ArquivoKovra& depois);

// The likeness of two feature sets (sorted, without repeats) and two names,
// as kLimiarRenomeacao defines it; 0 when they share no feature, or too few
// for names so unlike. Exposed for the tests.
double Semelhanca(std::span<const uint64_t> a, std::span<const uint64_t> b,
                  std::string_view nomeA, std::string_view nomeB);

// How many changes of each class, indexed by ClasseMudanca.
struct ContagemMudancas {
  size_t PorClasse[kNumClasses] = {};
  size_t Total() const { return PorClasse[0] + PorClasse[1] + PorClasse[2]; }
  size_t De(ClasseMudanca c) const { return PorClasse[static_cast<size_t>(c)]; }
  // How many changes --fail-on `f` fails on.
  size_t Alcancados(LimiteFalha f) const;
};
ContagemMudancas ContarMudancas(std::span<const Mudanca> mudancas);
