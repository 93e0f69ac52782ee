// Runs the whole in-memory pipeline on arbitrary bytes: parse, validate,
// suggest skills, render every file, serialise the model.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compiler.h"
#include "parser.h"
#include "semantic.h"
#include "skills.h"
#include "validator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view fonte(reinterpret_cast<const char*>(data), size);
  ResultadoParse r = ParsearArquivo(fonte, "fuzz.kovra");
  ResultadoValidacao val = Validar(r.Arquivo);
  ResultadoSkills sk = AnalisarSkills(r.Arquivo);
  (void)skillsParaMD(sk);
  RelatorioSemantico rel;
  rel.Gaps.push_back("gap");
  Compilador c = NovoCompilador(r.Arquivo, val, &rel);
  std::vector<ArquivoGerado> arquivos = c.GerarTodos();
  (void)arquivos;
  (void)serializarAST(r.Arquivo);
  return 0;
}
