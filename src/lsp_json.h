// The JSON of the language server's messages, both ways, in memory that the
// message bounds. A message becomes a tree only within a depth and a number
// of values, and such a tree is taken apart without allocating; answers are
// written straight into their text, never built as a tree first, so a large
// answer costs its text and nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// How deep a message may nest arrays and objects: the protocol's deepest
// message (a code action's diagnostics) nests about ten levels.
inline constexpr int kProfundidadeMaxLsp = 64;
// How many values (strings, numbers, arrays, objects ...) a message may hold.
// A value takes 16 bytes of tree at least and an object 80 or more, against
// as little as 2 bytes of text: this bounds a hostile message's tree near 100
// MB, where the byte limit alone would allow gigabytes.
inline constexpr size_t kValoresMaxLsp = 1'000'000;

// JSON-RPC 2.0's own error codes, which both servers answer with.
inline constexpr int kErroParse = -32700;
inline constexpr int kErroRequisicao = -32600;
inline constexpr int kErroMetodo = -32601;
inline constexpr int kErroParametros = -32602;
inline constexpr int kErroInterno = -32603;

enum class LeituraJson {
  Ok,
  Invalido,    // not one JSON text
  Profundo,    // nested deeper than kProfundidadeMaxLsp
  Grande,      // more than kValoresMaxLsp values
  SemMemoria,  // an allocation failed
};

// Reads `texto` into `*j` (strings are moved into the tree, not copied).
// On anything but Ok, `*j` is null and whatever was read is freed. Never
// throws.
LeituraJson LerJsonLimitado(std::string_view texto, nlohmann::json* j);

// Frees `*j` and leaves it null, taking containers apart from the leaves up
// so that nothing allocates: the library's own destructor allocates a stack
// as long as the largest container, and throws when memory is short, which
// ends the process. Recursive: only for trees read by LerJsonLimitado, or
// as shallow.
void DesmontarJson(nlohmann::json* j) noexcept;

// Takes `*j` apart with DesmontarJson when it leaves scope, however the
// scope is left: the library's own destructor allocates, and throwing from
// it ends the process.
struct DesmontarAoSair {
  nlohmann::json* j;
  ~DesmontarAoSair() { DesmontarJson(j); }
};

// Writes one JSON text straight into a string. The caller opens and closes
// containers in order (at most 64 deep) and names each member before its
// value; the commas are the writer's. Text that is not valid UTF-8 is
// written with U+FFFD in place of each bad byte, so the output is always
// valid JSON.
class EscritorJson {
 public:
  explicit EscritorJson(std::string* out) : out_(out) {}
  // A writer that only measures: each piece goes into `*rascunho` and is
  // counted and dropped before the next. Medido() then says how many bytes
  // the same calls write, so that a large text is allocated once.
  static EscritorJson Medidor(std::string* rascunho);
  size_t Medido() const { return medido_ + out_->size(); }

  EscritorJson& Objeto();
  EscritorJson& Lista();
  // Closes the innermost open array or object.
  EscritorJson& Fechar();
  // The name of the next member of the open object.
  EscritorJson& Chave(std::string_view nome);
  EscritorJson& Texto(std::string_view s);
  EscritorJson& Inteiro(int64_t n);
  EscritorJson& Logico(bool b);
  EscritorJson& Nulo();
  // A value already in the library's form.
  EscritorJson& Valor(const nlohmann::json& j);
  // A value already written as JSON text.
  EscritorJson& Cru(std::string_view json);

 private:
  // Before a value: the comma after the previous element of an array.
  void valor();
  // Before each piece, when measuring: counts and drops the previous one.
  void contar();

  std::string* out_;
  bool medir_ = false;
  size_t medido_ = 0;
  int prof_ = 0;
  uint64_t lista_ = 0;  // bit d: the container open at depth d is an array
  uint64_t cheio_ = 0;  // bit d: it holds a member or element already
  bool depoisDeChave_ = false;
};
