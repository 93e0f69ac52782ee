// Feeds arbitrary bytes to the language server's header reader, whole and
// cut into reads of 1 to 16 bytes, and traps when the two give different
// events, when a body is over the limit or not the length it was announced
// with, or when a length within the limit is refused. With a small limit,
// refusals are as easy to reach as bodies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lsp_transport.h"

namespace {

constexpr size_t kLimite = 64;

std::vector<std::string> eventos(std::string_view bytes, size_t pedaco) {
  LeitorMensagens leitor(kLimite);
  std::vector<std::string> out;
  Enquadramento::Evento ev;
  for (size_t i = 0; i < bytes.size(); i += pedaco) {
    leitor.Alimentar(bytes.substr(i, pedaco));
    while (leitor.Proximo(&ev)) {
      switch (ev.tipo) {
        case Enquadramento::Evento::Mensagem:
          if (ev.corpo.size() > kLimite || ev.tamanho != ev.corpo.size()) std::abort();
          out.push_back("M" + ev.corpo);
          break;
        case Enquadramento::Evento::CabecalhoInvalido:
          out.push_back("H");
          break;
        case Enquadramento::Evento::Grande:
          if (ev.tamanho <= kLimite) std::abort();
          out.push_back("G" + std::to_string(ev.tamanho));
          break;
        case Enquadramento::Evento::SemMemoria:
          std::abort();  // nothing here is large enough to fail
      }
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view entrada(reinterpret_cast<const char*>(data), size);
  // The last byte chooses the size of the reads.
  const size_t pedaco = size > 0 ? data[size - 1] % 16 + 1 : 1;
  if (eventos(entrada, size + 1) != eventos(entrada, pedaco)) std::abort();
  return 0;
}
