#include "graph_svg.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <mutex>

namespace {

// Graphviz reports errors through a global callback: they are gathered here
// for the one call that runs at a time.
std::mutex gTrava;
std::string* gErros = nullptr;

int juntarErro(char* msg) {
  if (gErros && msg) {
    std::string_view m(msg);
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.remove_suffix(1);
    if (!gErros->empty()) *gErros += "; ";
    *gErros += m;
  }
  return 0;
}

}  // namespace

// One context for the life of the process: Graphviz 2.42's text layout
// keeps font names cached across contexts, and a second context reads the
// ones the first freed.
GVC_t* contexto() {
  static GVC_t* gvc = gvContext();
  return gvc;
}

bool DesenharSvg(std::string_view dot, std::string* svg, std::string* err) {
  std::lock_guard<std::mutex> trava(gTrava);
  std::string erros;
  gErros = &erros;
  agseterrf(juntarErro);
  agseterr(AGERR);
  const std::string texto(dot);
  // The layout and renderer plugins are found through the configuration
  // that Graphviz's package writes when it is installed.
  GVC_t* gvc = contexto();
  bool ok = false;
  if (gvc) {
    Agraph_t* g = agmemread(texto.c_str());
    if (g) {
      if (gvLayout(gvc, g, "dot") == 0) {
        char* dados = nullptr;
        unsigned int n = 0;
        if (gvRenderData(gvc, g, "svg", &dados, &n) == 0 && dados) {
          svg->assign(dados, n);
          ok = true;
        }
        gvFreeRenderData(dados);
        gvFreeLayout(gvc, g);
      }
      agclose(g);
    }
  }
  gErros = nullptr;
  agseterrf(nullptr);
  if (!ok) *err = erros.empty() ? std::string("Graphviz could not draw the graph") : erros;
  return ok;
}
