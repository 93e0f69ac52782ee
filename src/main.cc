// The entry point: language selection, help and version, and dispatch to
// the command the command line names. Everything is printed to standard output.
#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "file_io.h"
#include "i18n.h"
#include "load.h"
#include "term.h"
#include "versao.h"

namespace {

constexpr const char* kAutor = "zararudad developers";

// The help text in the active language, filled with version and author,
// then the lines of the table's newer commands and options.
std::string buildHelpText() {
  return Fmt(TextoDeAjuda(), kVersao, kAutor) + "\n  " + M->HelpMoreHeader + "\n" +
         AjudaDasExtensoes();
}

// Prints the version block; always succeeds.
int cmdVersion() {
  std::string s = "\n";
  s += Fmt("  KOVRA Compiler v%s\n", kVersao);
  s += Fmt("  %s: %s\n", "Author", kAutor);
  s += Fmt("  %s\n", M->VersionLanguage);
  s += Fmt("  %s\n", M->VersionSyntax);
  s += "\n";
  Escrever(s);
  return 0;
}

// Runs the command line `args` (program name excluded); returns the exit code.
int executar(const std::vector<std::string>& args) {
  const Options op = LerOpcoes(args);
  // The language is chosen before anything is printed, help included.
  if (op.ptBr) M = &messagesPT;
  if (op.versao) return cmdVersion();
  if (op.ajuda) {
    Escrever(buildHelpText());
    return 0;
  }
  // A misspelt option must not run the command without it: nothing is read
  // or written, and the status tells a usage error from a failed run.
  if (!op.opcaoDesconhecida.empty()) {
    EscreverErro(Fmt(M->ErrUnknownOption, TextoVisivel(op.opcaoDesconhecida), op.sugestao) + "\n");
    return 2;
  }
  if (!op.comando) {
    ImprimirFalha(Fmt(M->ErrUnknownCmd, TextoVisivel(op.palavra)));
    Escrever(Fmt(M->ErrUseHelp) + "\n");
    return 1;
  }

  DefinirNomeDaEntrada(op.nomeEntrada);
  const LinhaOpcao* linha = LinhaDoComando(*op.comando);
  if (op.dica) {
    // Quoting keeps the word one for the shell, not harmless to the terminal.
    Escrever(camarelo("Hint:") + " " + Fmt(M->HintCompile, TextoVisivel(PalavraShell(op.palavra))) +
             "\n");
  } else if (op.arquivo.empty() && linha->semArquivo) {
    ImprimirFalha(M->*(linha->semArquivo));
    return 1;
  }
  return linha->executar(op);
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output or a file-size limit must not kill the process
  // half way: the write fails instead, and the command reports or goes on.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // An interrupted write leaves no temporary file of megabytes behind.
  InstalarLimpezaDeTemporarios();
  try {
    std::vector<std::string> args;
    args.reserve(argc > 0 ? static_cast<size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return executar(args);
  } catch (const std::bad_alloc&) {
    // The model, the largest user of memory, is gone by now.
    ImprimirFalha(M->ErrOutOfMemory);
    return 1;
  }
}
