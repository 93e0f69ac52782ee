#include "commands.h"
#include "load.h"
#include "i18n.h"
#include "lint.h"
#include "report.h"
#include "term.h"

namespace {

int checkTexto(const std::string& caminhoKovra, bool estrito, bool lint) {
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
  contagem.Lint = lint;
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
  // What the front end ignored or guessed stays off the console unless asked.
  if (lint) {
    std::string notas;
    for (const Finding& d : AchadosDeLint(std::move(c.notas), c.ast)) {
      contagem.Contar(d);
      notas += TextoConsole(d);
    }
    Escrever(notas);
  }

  NivelDiag nivel;
  std::string texto = "  " + TextoResumoCheck(contagem, &nivel);
  std::string resumo = "\n";
  if (nivel == NivelErro) resumo += cvermelho(texto);
  else if (nivel == NivelAviso) resumo += camarelo(texto);
  else resumo += cverde(texto);
  resumo += "\n";
  if (lint && contagem.Notas + contagem.AvisosLint > 0)
    resumo += "  " + ccinza(Fmt(M->LintSummary, contagem.Notas, contagem.AvisosLint)) + "\n";
  Escrever(resumo);
  return contagem.Valido() ? 0 : 1;
}

// Nothing but the report reaches standard output: no extension warning, no
// colour, so that the output is a document a program can read.
int checkMaquina(const std::string& caminhoKovra, FormatoSaida formato, bool estrito,
                 bool lint) {
  auto escritor = NovoEscritorCheck(formato, caminhoKovra);
  ContagemCheck contagem;
  contagem.Estrito = estrito;
  contagem.Lint = lint;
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
  // The reports always list what --lint shows on the console.
  for (const Finding& a : AchadosDeLint(std::move(c.notas), c.ast)) {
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
                         ? checkTexto(op.arquivo, op.estrito, op.lint)
                         : checkMaquina(op.arquivo, formato, op.estrito, op.lint);
  // The report is all that check makes: unwritten, it failed.
  return codigo == 0 && SaidaCompleta() ? 0 : 1;
}
