// The client of the remote model's Messages API: the request, its retries
// within a time budget and the checks on the address the key is sent to.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The model's answer text, or the reason there is none (erro non-empty).
struct RespostaAPI {
  std::string texto;
  std::string erro;
};

// Upper bound of the whole exchange: every try, the reading of the replies
// and the waits between tries.
inline constexpr long kPrazoAPIms = 60000;

// Called every 500 ms while a reply is awaited, from a thread of the
// client's own; never once chamarAPI has returned.
using MarcaProgresso = std::function<void()>;

// Sends `prompt` to the Messages API at the address set by ANTHROPIC_BASE_URL
// and returns the first text of the reply's "content". Rate limits, server
// errors and lost connections are tried again at most twice within `prazoMs`;
// the error is the last try's. `marca` (may be empty) is how the caller shows
// the wait. `prazoMs` exists so tests need not wait a minute for a time-out.
// Neither the text nor the error holds the key: where the reply echoes it,
// it reads "***".
RespostaAPI chamarAPI(std::string_view chave, std::string_view prompt,
                      long prazoMs = kPrazoAPIms, const MarcaProgresso& marca = {});

// The request address built from a base address (empty: the default). Plain
// http is accepted only for loopback hosts, so the key never travels in clear.
struct EnderecoAPI {
  std::string url;
  bool loopback = false;  // plain http to this machine: bypass any proxy
  std::string erro;       // non-empty: the base is refused, nothing is sent
};
EnderecoAPI montarEnderecoAPI(std::string_view base);
