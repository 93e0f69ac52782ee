// The message catalogue: every console text that depends on the language.
// Two constant instances exist; `M` points at the active one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <vector>

struct Messages {
#define MSG(chave) const char* chave;
#include "messages.def"
#undef MSG
};

// The name of every key, with its field: for tests and for tools that match a
// message by its key, which is the same in both languages.
struct ChaveMensagem {
  std::string_view nome;
  const char* Messages::*campo;
};
// Every key, in catalogue order.
std::span<const ChaveMensagem> ChavesMensagem();

// The key name of the field `campo` ("ValErrEpDeadRule"); empty for nullptr.
std::string_view NomeDaChave(const char* Messages::*campo);

extern const Messages messagesEN;
extern const Messages messagesPT;

// The help text of the entry point in each language. Its two "%s" take the
// program version and the author credit.
extern const char* const helpTextEN;
extern const char* const helpTextPT;

// The active catalogue. Switched to messagesPT at most once, before any output.
extern const Messages* M;

// The help text of the active catalogue's language.
inline const char* TextoDeAjuda() { return M == &messagesPT ? helpTextPT : helpTextEN; }

// Fills the placeholders "%s", "%d" and "%v" of `formato`, in order, with
// `args`. Text arguments are inserted as they are, integers in decimal. A
// placeholder with no argument left stays as written; "%%" is not special.
std::string FormatarLista(std::string_view formato,
                          const std::vector<std::string>& args);

namespace i18n_detalhe {
inline std::string comoTexto(std::string_view s) { return std::string(s); }
inline std::string comoTexto(const char* s) { return s ? s : ""; }
template <typename I,
          typename = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>>
std::string comoTexto(I n) {
  return std::to_string(n);
}
}  // namespace i18n_detalhe

// Fmt(M->CompileStats, 1, 2, ...): the formatted message.
template <typename... A>
std::string Fmt(std::string_view formato, const A&... args) {
  return FormatarLista(formato, {i18n_detalhe::comoTexto(args)...});
}
