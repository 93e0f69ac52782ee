// verify: every source of truth is read before anything is reported, so a
// database or a document that cannot be read gives one failure line and no
// partial report.
#include <string>
#include <vector>

#include "commands.h"
#include "i18n.h"
#include "load.h"
#include "report.h"
#include "term.h"
#include "verify.h"

namespace {

// The failure of one source, for the console and the reports.
struct FalhaVerify {
  // Names, as a member of Messages, the message whose key NomeDaChave gives to the reports of
  // formats other than text.
  const char* Messages::*chave = nullptr;
  // The failure itself; the console shows it through TextoVisivel, while other formats receive it
  // as stored.
  std::string texto;
};

// Reports one source's failure in the chosen format and always returns 1, so each caller can
// return its result; non-text formats get a fresh check writer whose whole report is that one
// failure.
int falhar(FormatoSaida formato, const std::string& arquivo, const FalhaVerify& f) {
  if (formato == FormatoSaida::Texto) {
    ImprimirFalha(TextoVisivel(f.texto));
  } else {
    auto escritor = NovoEscritorCheck(formato, arquivo, /*comVerify=*/true);
    Escrever(escritor->Falha({NomeDaChave(f.chave), f.texto}));
  }
  return 1;
}

}  // namespace

int cmdVerify(const Options& op) {
  FormatoSaida formato;
  if (std::string err; !LerFormato(op.formato, kFormatosCheck, "verify", &formato, &err)) {
    ImprimirFalha(err);
    return 1;
  }
  // With neither a database nor an API document there is nothing to compare, so this fails before
  // the source is read.
  if (op.banco.empty() && op.openapi.empty()) {
    ImprimirFalha(M->ErrVerifyNothing);
    return 1;
  }
  // Automatica unless a naming rule was given; an unknown one fails before anything is loaded.
  RegraNomes regra = RegraNomes::Automatica;
  if (!op.regraNomes.empty() && !LerRegraNomes(op.regraNomes, &regra)) {
    ImprimirFalha(Fmt(M->ErrVerifyNaming, TextoVisivel(op.regraNomes)));
    return 1;
  }
  const std::string nome = NomeDaFonte(op.arquivo);
  Carregado c;
  // err holds the console's failure line; other formats are given c.erroBruto, the raw text,
  // instead.
  std::string err;
  // The description's own findings are check's: here only its model counts.
  if (!carregarEParsear(op.arquivo, &c, &err, [](const ProblemaLexico&) {}, false))
    return falhar(formato, nome, {c.chaveErro, formato == FormatoSaida::Texto ? err : c.erroBruto});

  std::vector<Finding> achados;
  if (!op.banco.empty()) {
    EsquemaBanco esquema;
    // A database that cannot be read ends the command before any finding is shown; its address
    // passes through MascararSenha first.
    if (!LerEsquemaBanco(op.banco, op.esquemaBanco, &esquema, &err))
      return falhar(formato, nome, {&Messages::ErrVerifyDb, Fmt(M->ErrVerifyDb, MascararSenha(op.banco), err)});
    // Database findings come first; each API document's findings are appended after them, in the
    // order the documents were given.
    achados = CompararBanco(c.ast, esquema, regra);
  }
  for (const std::string& arquivo : op.openapi) {
    DocumentoApi doc;
    // One unreadable document stops the command even after others were compared, so no partial
    // report appears.
    if (!LerOpenApi(arquivo, &doc, &err))
      return falhar(formato, nome, {&Messages::ErrVerifyOpenapi, Fmt(M->ErrVerifyOpenapi, arquivo, err)});
    std::vector<Finding> api = CompararApi(c.ast, doc);
    achados.insert(achados.end(), std::make_move_iterator(api.begin()), std::make_move_iterator(api.end()));
  }

  // Under --strict any difference fails, the notes included.
  ContagemCheck contagem;
  contagem.Estrito = op.estrito;
  contagem.Lint = op.estrito;
  // Non-text formats write each finding as it is counted, then the writer closes with the totals.
  if (formato != FormatoSaida::Texto) {
    auto escritor = NovoEscritorCheck(formato, nome, /*comVerify=*/true);
    for (const Finding& a : achados) {
      contagem.Contar(a);
      Escrever(escritor->Achado(a));
    }
    Escrever(escritor->Fim(contagem));
  } else {
    std::string saida = "\n  " + Fmt(M->VerifyHeading, negrito(TextoVisivel(nome))) + "\n\n";
    for (const Finding& a : achados) {
      contagem.Contar(a);
      saida += TextoConsole(a);
    }
    // TextoResumoCheck sets nivel, which picks the summary's colour: red for an error, yellow for
    // a warning, green otherwise.
    NivelDiag nivel;
    const std::string texto = "  " + TextoResumoCheck(contagem, &nivel);
    saida += "\n";
    // Names what matched: the masked database when one was given, else the first API document,
    // which exists because the check above requires one of the two.
    if (achados.empty()) saida += "  " + cverde(Fmt(M->VerifyAllMatch, TextoVisivel(op.banco.empty() ? op.openapi[0] : MascararSenha(op.banco)))) + "\n";
    if (nivel == NivelErro) saida += cvermelho(texto);
    else if (nivel == NivelAviso) saida += camarelo(texto);
    else saida += cverde(texto);
    saida += "\n";
    Escrever(saida);
  }
  // Fails when the counts make the report invalid or when the output could not be written whole.
  return contagem.Valido() && SaidaCompleta() ? 0 : 1;
}
