#include "commands.h"
#include "i18n.h"
#include "term.h"

int cmdCheck(const std::string& caminhoKovra) {
  Carregado c;
  if (std::string err; !carregarEParsear(caminhoKovra, &c, &err)) {
    ImprimirFalha(err);
    return 1;
  }

  ResultadoValidacao resultado = Validar(c.ast);

  std::string out = "\n  " + Fmt(M->CheckValidating, negrito(TextoVisivel(caminhoKovra))) + "\n";
  // Lexical problems are shown but never counted: they do not block a compile.
  for (const std::string& p : c.problemas)
    out += "  " + camarelo(kIconeAviso) + " " + ccinza(TextoVisivel(p)) + "\n";
  out += "\n";
  Escrever(out);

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
