#include "commands.h"
#include "i18n.h"
#include "term.h"

int cmdCheck(const std::string& caminhoKovra) {
  // The heading goes out before the first lexical problem, which is printed
  // as it is read: a source of junk never piles up in memory.
  bool cabecalho = false;
  auto imprimirCabecalho = [&] {
    if (cabecalho) return;
    cabecalho = true;
    Escrever("\n  " + Fmt(M->CheckValidating, negrito(TextoVisivel(caminhoKovra))) + "\n");
  };
  Carregado c;
  std::string err;
  const bool lido = carregarEParsear(caminhoKovra, &c, &err, [&](const ProblemaLexico& p) {
    imprimirCabecalho();
    // Shown but never counted: they do not block a compile.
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

  size_t erros = 0, avisos = 0, infos = 0;
  for (const Diagnostico& d : resultado.Diags) {
    if (d.Nivel == NivelErro) ++erros;
    else if (d.Nivel == NivelAviso) ++avisos;
    else if (d.Nivel == NivelInfo) ++infos;
  }

  std::string resumo = "\n";
  int codigo = 0;
  if (erros > 0) {
    resumo += cvermelho("  " + Fmt(M->CheckErrors, erros, avisos, infos));
    codigo = 1;
  } else if (avisos > 0) {
    resumo += camarelo("  " + Fmt(M->CheckWarnings, avisos, infos));
  } else {
    resumo += cverde(std::string("  ") + M->CheckOK);
  }
  resumo += "\n";
  Escrever(resumo);
  return codigo;
}
