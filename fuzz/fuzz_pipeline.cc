// Runs the whole pipeline on arbitrary bytes: read through the file reader,
// parse, validate, suggest skills, render every file, serialise the model,
// draw its pictures.
// The machine-readable reports have a target of their own (fuzz_reports).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler.h"
#include "fuzz_reader.h"
#include "graph.h"
#include "parser.h"
#include "ast_json.h"
#include "semantic.h"
#include "skills.h"
#include "validator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view fonte(reinterpret_cast<const char*>(data), size);
  Parser parser("fuzz.kovra");
  lerPeloLeitor(fonte, &parser);
  ResultadoParse r = parser.Terminar();
  ResultadoValidacao val = Validar(r.Arquivo);
  ResultadoSkills sk = AnalisarSkills(r.Arquivo);
  (void)skillsParaMD(sk);
  RelatorioSemantico rel;
  rel.Gaps.push_back("gap");
  Compilador c = NovoCompilador(r.Arquivo, val, &rel);
  std::vector<ArquivoGerado> arquivos = c.GerarTodos();
  (void)arquivos;
  (void)serializarAST(r.Arquivo);
  // Names reach the pictures only escaped: no control byte but the line
  // breaks of the writers' own survives into Mermaid or DOT.
  for (VistaGrafo v : {VistaGrafo::Dados, VistaGrafo::Uso}) {
    for (const std::string& g : {GrafoMermaid(r.Arquivo, v), GrafoDot(r.Arquivo, v)})
      for (char ch : g)
        if ((static_cast<unsigned char>(ch) < 0x20 && ch != '\n') || ch == 0x7F) __builtin_trap();
  }
  return 0;
}
