// The graph command: a picture of one source's model on standard output.
#include "commands.h"
#include "graph.h"
#include "graph_svg.h"
#include "i18n.h"
#include "load.h"
#include "term.h"

int cmdGraph(const Options& op) {
  VistaGrafo vista = VistaGrafo::Dados;
  if (op.vista && !LerVistaGrafo(*op.vista, &vista)) {
    ImprimirFalha(Fmt(M->ErrViewUnknown, TextoVisivel(*op.vista)));
    return 1;
  }
  FormatoGrafo formato = FormatoGrafo::Mermaid;
  if (op.formato && !LerFormatoGrafo(*op.formato, &formato)) {
    ImprimirFalha(Fmt(M->ErrGraphFormat, TextoVisivel(*op.formato)));
    return 1;
  }
  // Standard output is the picture: the lexical problems are check's to tell.
  Carregado c;
  std::string err;
  if (!carregarEParsear(
          op.arquivo, &c, &err, [](const ProblemaLexico&) {}, /*avisarExtensao=*/false)) {
    ImprimirFalha(err);
    return 1;
  }
  switch (formato) {
    case FormatoGrafo::Mermaid: Escrever(GrafoMermaid(c.ast, vista)); break;
    case FormatoGrafo::Dot: Escrever(GrafoDot(c.ast, vista)); break;
    case FormatoGrafo::Svg: {
      std::string svg;
      if (!DesenharSvg(GrafoDot(c.ast, vista), &svg, &err)) {
        ImprimirFalha(Fmt(M->ErrGraphSvg, TextoVisivel(err)));
        return 1;
      }
      Escrever(svg);
      break;
    }
  }
  return SaidaCompleta() ? 0 : 1;
}
