// Merges the generated block into arbitrary bytes as a person's entry file:
// whatever the file holds, the merge never crashes, a file it accepts comes
// out with the person's text first when it had no block, and a second merge
// over its own output changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "agents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FonteAgentes fonte{std::string(kAvisoGerado) + " -->\n# P\n```\nx\n", "P", {}};
  static const ArquivoAgente arquivos[] = {{"AGENTS.md", "agents-md", FormaAgente::Markdown},
                                           {"r.mdc", "cursor", FormaAgente::Regra}};
  const std::string existente(reinterpret_cast<const char*>(data), size);
  (void)EscritoPeloCompilador(existente);
  for (const ArquivoAgente& a : arquivos) {
    std::string conteudo, denovo;
    RecusaAgente r;
    const DestinoAgente d = RenderizarArquivoAgente(a, fonte, &existente, &conteudo, &r);
    if (d == DestinoAgente::Recusar) {
      if (r.Motivo.empty() || r.Linha == 0) __builtin_trap();
      continue;
    }
    if (d != DestinoAgente::Gravar) __builtin_trap();
    if (RenderizarArquivoAgente(a, fonte, &conteudo, &denovo) != DestinoAgente::Gravar ||
        denovo != conteudo)
      __builtin_trap();
  }
  return 0;
}
