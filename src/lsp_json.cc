/*
 * Reads the server's incoming messages and writes its answers as JSON. LerJsonLimitado runs the
 * library's SAX parser into a Construtor, which builds the tree itself, counts values and open
 * containers, and stops the parse at the first limit it meets, noting why. On any failure the
 * partial tree goes to DesmontarJson, which empties containers bottom-up so the library's
 * destructor never has to walk a deep or wide tree. EscritorJson appends text directly. It keeps
 * one bit per depth saying whether that container is an array and one saying whether it already
 * holds something, which together decide the commas and the closing bracket.
 */
#include "lsp_json.h"

#include <new>
#include <utility>
#include <vector>

#include "ast_json.h"

using json = nlohmann::json;

// ---------------------------------------------------------------------------
// Reading.

namespace {

// Post-order: each child is emptied before its parent is cleared. The recursion is as deep as the
// tree, which parsing caps at kProfundidadeMaxLsp.
void desmontar(json& j) noexcept {
  if (j.is_array()) {
    json::array_t& a = j.get_ref<json::array_t&>();
    for (json& x : a) desmontar(x);
    a.clear();  // only scalars and empty containers are left to destroy
  } else if (j.is_object()) {
    json::object_t& o = j.get_ref<json::object_t&>();
    for (auto& [k, x] : o) desmontar(x);
    o.clear();
  }
}

// Builds the tree as the library's own builder does, but counts depth and
// values and stops the parse at either limit, and moves strings in.
class Construtor final : public nlohmann::json_sax<json> {
 public:
  // Builds into `*raiz`; when the parse stops, `*motivo` says why.
  Construtor(json* raiz, LeituraJson* motivo) : raiz_(raiz), motivo_(motivo) {
    // The stack never grows past the depth limit, so after this reserve it never reallocates
    // mid-parse. Its pointers target the parents' storage, and a parent only grows once its open
    // child has been closed and popped, so no pointer goes stale.
    pilha_.reserve(kProfundidadeMaxLsp);
  }

  // Each callback returns false to stop the parse when valor refuses the value.
  bool null() override { return valor(json(nullptr)) != nullptr; }
  bool boolean(bool b) override { return valor(json(b)) != nullptr; }
  bool number_integer(number_integer_t n) override { return valor(json(n)) != nullptr; }
  bool number_unsigned(number_unsigned_t n) override { return valor(json(n)) != nullptr; }
  bool number_float(number_float_t n, const string_t&) override { return valor(json(n)) != nullptr; }
  bool string(string_t& s) override { return valor(json(std::move(s))) != nullptr; }
  bool binary(binary_t&) override { return false; }  // JSON text has none
  bool start_object(std::size_t) override { return abrir(json::object()); }
  bool start_array(std::size_t) override { return abrir(json::array()); }
  bool key(string_t& k) override {
    // operator[] creates a null member, or finds the existing one when a key repeats; membro_
    // points at it until the value arrives.
    membro_ = &(*pilha_.back())[std::move(k)];
    return true;
  }
  bool end_object() override { return fechar(); }
  bool end_array() override { return fechar(); }
  // Also covers a valid text followed by more content, since the parse is strict.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    *motivo_ = LeituraJson::Invalido;
    return false;
  }

 private:
  // Places `v` where the parse is; null once over the limit.
  json* valor(json&& v) {
    // Containers count as values too: "[1,2]" is three.
    if (++valores_ > kValoresMaxLsp) {
      *motivo_ = LeituraJson::Grande;
      return nullptr;
    }
    // Nothing open yet: this is the top-level value.
    if (pilha_.empty()) {
      *raiz_ = std::move(v);
      return raiz_;
    }
    json& topo = *pilha_.back();
    if (topo.is_array()) {
      topo.get_ref<json::array_t&>().push_back(std::move(v));
      return &topo.get_ref<json::array_t&>().back();
    }
    // A key given twice: the last value counts, and the first is freed
    // without the library's allocating destructor.
    desmontar(*membro_);
    *membro_ = std::move(v);
    return membro_;
  }
  bool abrir(json&& v) {
    // The stack's size is the current depth, so the 65th nested container fails.
    if (pilha_.size() >= static_cast<size_t>(kProfundidadeMaxLsp)) {
      *motivo_ = LeituraJson::Profundo;
      return false;
    }
    json* j = valor(std::move(v));
    if (!j) return false;
    pilha_.push_back(j);
    return true;
  }
  bool fechar() {
    pilha_.pop_back();
    return true;
  }

  json* raiz_;
  LeituraJson* motivo_;
  std::vector<json*> pilha_;  // the open containers, reserved in full
  json* membro_ = nullptr;    // the member the last key named
  size_t valores_ = 0;
};

}  // namespace

// Any previous contents are freed first, without allocating.
LeituraJson LerJsonLimitado(std::string_view texto, json* j) {
  DesmontarJson(j);
  // Invalido stands until a callback or a catch says otherwise.
  LeituraJson motivo = LeituraJson::Invalido;
  try {
    Construtor c(j, &motivo);
    if (json::sax_parse(texto.begin(), texto.end(), &c, json::input_format_t::json,
                        /*strict=*/true))
      return LeituraJson::Ok;
  } catch (const std::bad_alloc&) {
    // An allocation failure during the parse is reported rather than thrown.
    motivo = LeituraJson::SemMemoria;
  } catch (const std::exception&) {
    motivo = LeituraJson::Invalido;
  }
  // The partial tree is freed, so every failure leaves *j null.
  DesmontarJson(j);
  return motivo;
}

void DesmontarJson(json* j) noexcept {
  desmontar(*j);
  *j = nullptr;  // an empty container's destructor allocates nothing
}

// ---------------------------------------------------------------------------
// Writing.

EscritorJson EscritorJson::Medidor(std::string* rascunho) {
  EscritorJson w(rascunho);
  w.medir_ = true;
  return w;
}

// Only in measuring mode: the previous piece's length is added and the scratch string emptied,
// which keeps it one piece long.
void EscritorJson::contar() {
  if (!medir_) return;
  medido_ += out_->size();
  out_->clear();
}

void EscritorJson::valor() {
  contar();
  // The comma for an object member comes before its key, so the value after the key needs none.
  if (depoisDeChave_) {
    depoisDeChave_ = false;
    return;
  }
  if (prof_ == 0) return;
  // Bit prof_ - 1 belongs to the innermost open container. The first element sets it, and every
  // later one writes a comma first: Lista, Inteiro(1), Inteiro(2) writes "[1,2".
  const uint64_t bit = uint64_t{1} << (prof_ - 1);
  if (cheio_ & bit) *out_ += ',';
  cheio_ |= bit;
}

EscritorJson& EscritorJson::Objeto() {
  valor();
  *out_ += '{';
  // Depths are bits of a 64-bit word, so nesting past 64 has no bit.
  const uint64_t bit = uint64_t{1} << prof_++;
  lista_ &= ~bit;
  cheio_ &= ~bit;
  return *this;
}

EscritorJson& EscritorJson::Lista() {
  valor();
  *out_ += '[';
  const uint64_t bit = uint64_t{1} << prof_++;
  lista_ |= bit;
  cheio_ &= ~bit;
  return *this;
}

EscritorJson& EscritorJson::Fechar() {
  // A closing bracket needs no comma, so only contar runs, not valor.
  contar();
  const uint64_t bit = uint64_t{1} << --prof_;
  *out_ += (lista_ & bit) ? ']' : '}';
  return *this;
}

EscritorJson& EscritorJson::Chave(std::string_view nome) {
  valor();
  EscreverTextoJSON(nome, out_);
  *out_ += ':';
  depoisDeChave_ = true;
  return *this;
}

EscritorJson& EscritorJson::Texto(std::string_view s) {
  valor();
  EscreverTextoJSON(s, out_);
  return *this;
}

EscritorJson& EscritorJson::Inteiro(int64_t n) {
  valor();
  *out_ += std::to_string(n);
  return *this;
}

EscritorJson& EscritorJson::Logico(bool b) {
  valor();
  *out_ += b ? "true" : "false";
  return *this;
}

EscritorJson& EscritorJson::Nulo() {
  valor();
  *out_ += "null";
  return *this;
}

EscritorJson& EscritorJson::Valor(const json& j) {
  valor();
  *out_ += j.dump(-1, ' ', false, json::error_handler_t::replace);
  return *this;
}

EscritorJson& EscritorJson::Cru(std::string_view texto) {
  valor();
  *out_ += texto;
  return *this;
}
