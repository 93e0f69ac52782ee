// Runs the whole pipeline on arbitrary bytes: read through the file reader,
// parse, validate, suggest skills, render every file, serialise the model.
// The machine-readable reports have a target of their own (fuzz_reports).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "compiler.h"
#include "file_io.h"
#include "parser.h"
#include "report.h"
#include "semantic.h"
#include "skills.h"
#include "validator.h"

namespace {

// Feeds `fonte` to `parser` as the program does: through the file reader
// that every command uses (from a file in memory), block by block.
void lerPeloLeitor(std::string_view fonte, Parser* parser) {
  static const int fd = memfd_create("fuzz.kovra", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, fonte.data(), fonte.size(), 0) != static_cast<ssize_t>(fonte.size()))
    __builtin_trap();
  LeitorArquivo leitor;
  std::string err;
  if (!leitor.Abrir("/proc/self/fd/" + std::to_string(fd), false, &err)) __builtin_trap();
  if (!leitor.LerLinhas(
          [parser](std::string_view pedaco, bool ultimo) { parser->Alimentar(pedaco, ultimo); },
          &err))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view fonte(reinterpret_cast<const char*>(data), size);
  // The input's first line doubles as the path, which every report quotes.
  std::string_view caminho = fonte.substr(0, fonte.find('\n'));
  if (caminho.empty()) caminho = "fuzz.kovra";

  // Lexical problems become findings as they are met, as check makes them:
  // their text lasts only for the call. A deque keeps each message in place.
  std::deque<std::string> mensagens;
  EntradaCheck e;
  Parser parser(caminho, [&](const ProblemaLexico& p) {
    e.Achados.push_back(AchadoDeProblema(p, &mensagens.emplace_back()));
  });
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

  return 0;
}
