// Formats any bytes and traps when formatting changes what the source says
// (the model without its positions, the unrecognised lines, the notes), when
// formatting the result changes it again, or when the changed stretches do
// not rebuild the formatted text from the source.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ast_json.h"
#include "fmt.h"
#include "parser.h"

namespace {

// The model's JSON form without the lines of its positions' line and column
// (each member stands on a line of its own), then the unrecognised lines
// without their numbers and the notes' messages.
std::string sentido(std::string_view fonte) {
  const ResultadoParse r = ParsearArquivo(fonte, "f.kovra");
  const std::string json = serializarAST(r.Arquivo);
  std::string out;
  for (size_t i = 0; i < json.size();) {
    size_t fim = json.find('\n', i);
    if (fim == std::string::npos) fim = json.size();
    const std::string_view l = std::string_view(json).substr(i, fim - i);
    const size_t c = l.find_first_not_of(' ');
    const std::string_view resto = c == std::string_view::npos ? l : l.substr(c);
    if (!resto.starts_with("\"Linha\": ") && !resto.starts_with("\"Coluna\": ")) {
      out += l;
      out += '\n';
    }
    i = fim + 1;
  }
  for (const std::string& e : r.Erros) out += e.substr(e.find(": ", 8)) + "\n";
  for (const Finding& n : r.Notas) out += n.Msg + "\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view fonte(reinterpret_cast<const char*>(data), size);
  const Formatacao f = Formatar(fonte);
  if (Formatar(f.texto).texto != f.texto) __builtin_trap();
  std::string refeito;
  size_t pos = 0;
  for (const TrechoFormatado& t : f.trechos) {
    if (t.de < pos || t.ate < t.de || t.novoAte < t.novoDe) __builtin_trap();
    refeito.append(fonte.substr(pos, t.de - pos));
    refeito.append(f.texto, t.novoDe, t.novoAte - t.novoDe);
    pos = t.ate;
  }
  refeito.append(fonte.substr(pos));
  if (refeito != f.texto) __builtin_trap();
  if (sentido(f.texto) != sentido(fonte)) __builtin_trap();
  return 0;
}
