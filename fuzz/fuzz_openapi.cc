// Reads arbitrary bytes as an OpenAPI document (JSON when it opens with "{",
// else YAML) and compares what it read with a description: never a crash, a
// hang or an unbounded allocation, and a refusal always says why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "parser.h"
#include "verify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ResultadoParse modelo = ParsearArquivo(
      "1. Projeto\n   nome: X\n4. Endpoints\n4.1. Endpoint A\n   rota: POST /a/:id\n"
      "   autenticacao: obrigatoria\n4.1.1. Dados de Entrada\n   n: texto, obrigatorio\n"
      "   v: decimal(10,2)\n4.1.2. Respostas\n   201: ok\n   404: nao\n",
      "x.kovra");
  const std::string texto(reinterpret_cast<const char*>(data), size);
  DocumentoApi doc;
  std::string err;
  if (!LerOpenApiTexto(texto, "api.yaml", &doc, &err)) {
    if (err.empty()) __builtin_trap();
    return 0;
  }
  (void)CompararApi(modelo.Arquivo, doc);
  return 0;
}
