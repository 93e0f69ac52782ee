// The fmt command: sources rewritten in the formatter's layout, in place, or
// from standard input to standard output; with --check only listed.
#include <climits>
#include <cstdlib>
#include <string>

#include "commands.h"
#include "file_io.h"
#include "fmt.h"
#include "i18n.h"
#include "term.h"

namespace {

// As much as any other command reads of one source.
constexpr size_t kLimiteFmt = size_t{1} << 30;

// Reads `caminho` ("-": standard input) whole. False with the failure line.
bool lerFonte(const std::string& caminho, std::string* texto, std::string* err) {
  LeitorArquivo leitor;
  leitor.Limitar(kLimiteFmt);
  std::string erro;
  const bool entrada = caminho == "-";
  if (!entrada && caminho.empty()) {
    *err = Fmt(M->ErrFileNotFound, TextoVisivel(caminho));
    return false;
  }
  if (!leitor.Abrir(entrada ? "/dev/stdin" : caminho, /*soRegular=*/!entrada, &erro) ||
      !leitor.LerTudo(texto, &erro)) {
    *err = Fmt(M->ErrReadFile, TextoVisivel(caminho + ": " + erro));
    return false;
  }
  return true;
}

// Replaces the file `caminho` by `texto` at once; a symbolic link is followed
// to the file it names, which is the one rewritten, and stays a link.
bool regravar(const std::string& caminho, std::string_view texto, std::string* err) {
  char* real = realpath(caminho.c_str(), nullptr);
  std::string destino = real ? std::string(real) : caminho;
  std::free(real);
  const std::string_view nome = UltimoElemento(destino);
  std::string pasta = destino.substr(0, destino.size() - nome.size());
  if (pasta.empty()) pasta = ".";
  std::string erro;
  if (!GravarArquivo(pasta, nome, {}, texto, &erro)) {
    *err = Fmt(M->ErrFmtWrite, TextoVisivel(caminho), TextoVisivel(erro));
    return false;
  }
  return true;
}

}  // namespace

int cmdFmt(const Options& op) {
  int codigo = 0;
  for (const std::string& caminho : op.arquivos) {
    std::string texto, err;
    if (!lerFonte(caminho, &texto, &err)) {
      // Standard output may be the formatted text: failures go aside.
      if (caminho == "-" && !op.conferir)
        EscreverErro("\xE2\x9D\x8C " + err + "\n");
      else
        ImprimirFalha(err);
      codigo = 1;
      continue;
    }
    const Formatacao f = Formatar(texto);
    if (op.conferir) {
      if (!f.trechos.empty()) {
        Escrever(TextoVisivel(caminho) + "\n");
        codigo = 1;
      }
    } else if (caminho == "-") {
      Escrever(f.texto);
    } else if (!f.trechos.empty() && !regravar(caminho, f.texto, &err)) {
      ImprimirFalha(err);
      codigo = 1;
    }
  }
  return SaidaCompleta() ? codigo : 1;
}
