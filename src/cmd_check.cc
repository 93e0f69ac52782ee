#include <string>
#include <vector>

#include "commands.h"
#include "load.h"
#include "i18n.h"
#include "lint.h"
#include "report.h"
#include "term.h"

namespace {

// The counts of one source's run, under the command line's --strict and
// --lint.
ContagemCheck novaContagem(const Options& op) {
  ContagemCheck c;
  c.Estrito = op.estrito;
  c.Lint = op.lint;
  return c;
}

int checkTexto(const std::string& caminho, const Options& op) {
  const std::string caminhoKovra = NomeDaFonte(caminho);
  // The heading goes out before the first lexical problem, which is printed
  // as it is read: a source of junk never piles up in memory.
  bool cabecalho = false;
  auto imprimirCabecalho = [&] {
    if (cabecalho) return;
    cabecalho = true;
    Escrever("\n  " + Fmt(M->CheckValidating, negrito(TextoVisivel(caminhoKovra))) + "\n");
  };
  ContagemCheck contagem = novaContagem(op);
  Carregado c;
  std::string err;
  const bool lido = carregarEParsear(caminho, &c, &err, [&](const ProblemaLexico& p) {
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
  if (op.lint) {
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
  if (op.lint && contagem.Notas + contagem.AvisosLint > 0)
    resumo += "  " + ccinza(Fmt(M->LintSummary, contagem.Notas, contagem.AvisosLint)) + "\n";
  Escrever(resumo);
  return contagem.Valido() ? 0 : 1;
}

// Loads and validates one source, handing each finding to `escritor` and
// counting it in `*contagem`; false with the failure's raw text (the report
// escapes it) when it cannot be read.
bool checkFonte(const std::string& caminho, EscritorRelatorioCheck* escritor,
                ContagemCheck* contagem, std::string* falha, const char* Messages::** chave) {
  const std::string nome = NomeDaFonte(caminho);
  Carregado c;
  const bool lido = carregarEParsear(
      caminho, &c, falha,
      [&](const ProblemaLexico& p) {
        const Finding a = AchadoLexico(p, nome);
        contagem->Contar(a);
        Escrever(escritor->Achado(a));
      },
      /*avisarExtensao=*/false);
  if (!lido) {
    *chave = c.chaveErro;
    *falha = std::move(c.erroBruto);
    return false;
  }
  ResultadoValidacao resultado = Validar(c.ast);
  for (const Finding& a : resultado.Diags) {
    contagem->Contar(a);
    Escrever(escritor->Achado(a));
  }
  // The reports always list what --lint shows on the console.
  for (const Finding& a : AchadosDeLint(std::move(c.notas), c.ast)) {
    contagem->Contar(a);
    Escrever(escritor->Achado(a));
  }
  return true;
}

// Nothing but the report reaches standard output: no extension warning, no
// colour, so that the output is a document a program can read.
int checkMaquina(const std::string& caminho, FormatoSaida formato, const Options& op) {
  auto escritor = NovoEscritorCheck(formato, NomeDaFonte(caminho));
  ContagemCheck contagem = novaContagem(op);
  std::string err;
  const char* Messages::*chave = nullptr;
  if (!checkFonte(caminho, escritor.get(), &contagem, &err, &chave)) {
    Escrever(escritor->Falha({NomeDaChave(chave), err}));
    return 1;
  }
  Escrever(escritor->Fim(contagem));
  return contagem.Valido() ? 0 : 1;
}

// One SARIF log over every source: one run, each result naming its file.
int checkSARIFVarios(const std::vector<std::string>& fontes, const Options& op) {
  auto escritor = NovoEscritorCheck(FormatoSaida::SARIF, NomeDaFonte(fontes[0]));
  bool valido = true;
  for (const std::string& f : fontes) {
    escritor->MudarArquivo(NomeDaFonte(f));
    ContagemCheck contagem = novaContagem(op);
    std::string err;
    const char* Messages::*chave = nullptr;
    if (!checkFonte(f, escritor.get(), &contagem, &err, &chave)) {
      escritor->AnotarFalha({NomeDaChave(chave), err});
      valido = false;
    } else {
      valido = valido && contagem.Valido();
    }
  }
  Escrever(escritor->Fim(ContagemCheck{}));
  return valido ? 0 : 1;
}

}  // namespace

int cmdCheck(const Options& op) {
  FormatoSaida formato;
  if (std::string err; !LerFormato(op.formato, kFormatosCheck, "check", &formato, &err)) {
    ImprimirFalha(err);
    return 1;
  }
  const std::vector<std::string> fontes = FontesDe(op);
  int codigo = 0;
  if (formato == FormatoSaida::SARIF && fontes.size() > 1) {
    codigo = checkSARIFVarios(fontes, op);
  } else {
    // JSON over several sources: each one's document, whole, in "files".
    const bool envelope = formato == FormatoSaida::JSON && fontes.size() > 1;
    if (envelope) Escrever(AberturaJSONVarios());
    for (size_t i = 0; i < fontes.size(); ++i) {
      if (envelope && i > 0) Escrever(",\n");
      codigo |= formato == FormatoSaida::Texto ? checkTexto(fontes[i], op)
                                               : checkMaquina(fontes[i], formato, op);
    }
    if (envelope) Escrever(FechamentoJSONVarios(codigo == 0));
  }
  // The report is all that check makes: unwritten, it failed.
  return codigo == 0 && SaidaCompleta() ? 0 : 1;
}
