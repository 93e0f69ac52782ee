// The help command: one command's usage, options and example. `help` alone is
// read as --help, so only a command word reaches here.
#include "commands.h"
#include "i18n.h"
#include "term.h"

int cmdHelp(const Options& op) {
  const LinhaOpcao* linha = AcharComando(op.arquivo);
  if (!linha) {
    ImprimirFalha(Fmt(M->ErrHelpUnknown, TextoVisivel(op.arquivo), ListaDeComandos()));
    return 1;
  }
  Escrever(AjudaDoComando(linha->comando));
  return SaidaCompleta() ? 0 : 1;
}
