#include "commands.h"
#include "load.h"
#include "i18n.h"
#include "report.h"
#include "term.h"

namespace {

int checkTexto(const std::string& caminhoKovra, bool estrito) {
  // The heading goes out before the first lexical problem, which is printed
  // as it is read: a source of junk never piles up in memory.
  bool cabecalho = false;
  auto imprimirCabecalho = [&] {
    if (cabecalho) return;
    cabecalho = true;
    Escrever("\n  " + Fmt(M->CheckValidating, negrito(TextoVisivel(caminhoKovra))) + "\n");
  };
  ContagemCheck contagem;
  contagem.Estrito = estrito;
  Carregado c;
  std::string err;
  const bool lido = carregarEParsear(caminhoKovra, &c, &err, [&](const ProblemaLexico& p) {
    imprimirCabecalho();
    // Shown, and counted only under --strict: they do not block a compile.
    ++contagem.Problemas;
    Escrever(linhaProblema(caminhoKovra, p));
  });
  if (!lido) {
    ImprimirFalha(err);
    return 1;
  }

  ResultadoValidacao resultado = Validar(c.ast);
  imprimirCabecalho();
  Escrever("\n");

  imprimirDiagnosticos(resultado);

  for (const Finding& d : resultado.Diags) contagem.Contar(d);

  NivelDiag nivel;
  std::string texto = "  " + TextoResumoCheck(contagem, &nivel);
  std::string resumo = "\n";
  if (nivel == NivelErro) resumo += cvermelho(texto);
  else if (nivel == NivelAviso) resumo += camarelo(texto);
  else resumo += cverde(texto);
  resumo += "\n";
  Escrever(resumo);
  return contagem.Valido() ? 0 : 1;
}

// Nothing but the report reaches standard output: no extension warning, no
// colour, so that the output is a document a program can read.
int checkMaquina(const std::string& caminhoKovra, FormatoSaida formato, bool estrito) {
  auto escritor = NovoEscritorCheck(formato, caminhoKovra);
  ContagemCheck contagem;
  contagem.Estrito = estrito;
  Carregado c;
  std::string err;
  const bool lido = carregarEParsear(
      caminhoKovra, &c, &err,
      [&](const ProblemaLexico& p) {
        const Finding a = AchadoLexico(p, caminhoKovra);
        contagem.Contar(a);
        Escrever(escritor->Achado(a));
      },
      /*avisarExtensao=*/false);
  if (!lido) {
    Escrever(escritor->Falha({NomeDaChave(c.chaveErro), err}));
    return 1;
  }
  ResultadoValidacao resultado = Validar(c.ast);
  for (const Finding& a : resultado.Diags) {
    contagem.Contar(a);
    Escrever(escritor->Achado(a));
  }
  Escrever(escritor->Fim(contagem));
  return contagem.Valido() ? 0 : 1;
}

}  // namespace

int cmdCheck(const Options& op) {
  FormatoSaida formato;
  if (std::string err; !LerFormato(op.formato, kFormatosCheck, "check", &formato, &err)) {
    ImprimirFalha(err);
    return 1;
  }
  const int codigo = formato == FormatoSaida::Texto
                         ? checkTexto(op.arquivo, op.estrito)
                         : checkMaquina(op.arquivo, formato, op.estrito);
  // The report is all that check makes: unwritten, it failed.
  return codigo == 0 && SaidaCompleta() ? 0 : 1;
}
