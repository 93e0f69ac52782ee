// Runs the whole pipeline on arbitrary bytes: read through the file reader,
// parse, validate, suggest skills, render every file, serialise the model.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler.h"
#include "file_io.h"
#include "parser.h"
#include "semantic.h"
#include "skills.h"
#include "validator.h"

namespace {

// The model as the program builds it: the bytes go through the file reader
// that every command uses (from a file in memory), block by block, into the
// streaming parser.
ResultadoParse LerPeloLeitor(std::string_view fonte) {
  static const int fd = memfd_create("fuzz.kovra", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, fonte.data(), fonte.size(), 0) !=
                                                static_cast<ssize_t>(fonte.size()))
    __builtin_trap();
  LeitorArquivo leitor;
  std::string err;
  if (!leitor.Abrir("/proc/self/fd/" + std::to_string(fd), false, &err)) __builtin_trap();
  Parser p("fuzz.kovra");
  if (!leitor.LerLinhas([&p](std::string_view pedaco, bool ultimo) { p.Alimentar(pedaco, ultimo); },
                        &err))
    __builtin_trap();
  return p.Terminar();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view fonte(reinterpret_cast<const char*>(data), size);
  ResultadoParse r = LerPeloLeitor(fonte);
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
