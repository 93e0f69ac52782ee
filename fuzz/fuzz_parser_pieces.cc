// Feeds the streaming parser a source in pieces cut at line breaks that the
// input chooses, and traps when the model or the problem lines differ from
// those of the whole text parsed at once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "parser.h"
#include "ast_json.h"

namespace {

// The same model: every record and text, positions included.
bool mesmoModelo(const ResultadoParse& a, const ResultadoParse& b) {
  return a.Arquivo.Arquivo == b.Arquivo.Arquivo && a.Erros == b.Erros &&
         serializarAST(a.Arquivo) == serializarAST(b.Arquivo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first four bytes choose the cuts: the first is how often a line break
  // ends a piece (0 never, 255 nearly always), all four seed the choice.
  if (size < 4) return 0;
  uint32_t estado;
  std::memcpy(&estado, data, 4);
  const uint32_t frequencia = data[0];
  estado |= 1;  // xorshift never leaves zero
  const std::string_view fonte(reinterpret_cast<const char*>(data) + 4, size - 4);

  const ResultadoParse inteiro = ParsearArquivo(fonte, "fuzz.kovra");

  Parser p("fuzz.kovra");
  size_t ini = 0;
  for (size_t i = 0; i < fonte.size(); ++i) {
    if (fonte[i] != '\n') continue;
    estado ^= estado << 13;
    estado ^= estado >> 17;
    estado ^= estado << 5;
    if ((estado & 0xFF) >= frequencia) continue;
    // A copy that dies right after the call, so that a view the parser kept
    // of a piece is caught reading freed memory.
    p.Alimentar(std::string(fonte.substr(ini, i + 1 - ini)), false);
    ini = i + 1;
  }
  p.Alimentar(std::string(fonte.substr(ini)), true);
  if (!mesmoModelo(p.Terminar(), inteiro)) __builtin_trap();
  return 0;
}
