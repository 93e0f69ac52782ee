// Compares two models parsed from arbitrary bytes and renders the changes in
// every format, demanding that the JSON and SARIF documents parse and that a
// model compared with itself shows no change. The input holds both sources:
// split at the first line "====", else in half. The same bytes also go to
// the reader of git's ls-tree output, which is one more outside input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "diff.h"
#include "diff_report.h"
#include "git.h"
#include "i18n.h"
#include "parser.h"

namespace {

void exigirJSON(const std::string& texto) {
  if (!nlohmann::json::accept(texto)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kMarca = "\n====\n";
  const size_t marca = bytes.find(kMarca);
  const std::string_view a = marca == std::string_view::npos ? bytes.substr(0, size / 2)
                                                             : bytes.substr(0, marca);
  const std::string_view b = marca == std::string_view::npos ? bytes.substr(size / 2)
                                                             : bytes.substr(marca + kMarca.size());
  const ResultadoParse ra = ParsearArquivo(a, "a.kovra");
  const ResultadoParse rb = ParsearArquivo(b, "b\n\"c%.kovra");

  if (!CompararModelos(ra.Arquivo, ra.Arquivo).empty()) __builtin_trap();
  M = size % 2 ? &messagesPT : &messagesEN;
  // Both ways; the other formats one way and on a quarter of the inputs:
  // the SARIF log, with every rule's texts, costs more than the rest of a
  // run together, and its paths hardly depend on the input. Every format
  // both ways ran 11 times a second; this runs 40.
  bool primeira = size % 4 == 0;
  for (const auto& [x, y] : {std::pair(&ra, &rb), std::pair(&rb, &ra)}) {
    const std::vector<Mudanca> ms = CompararModelos(x->Arquivo, y->Arquivo);
    for (const Mudanca& m : ms)
      if (m.Linha < 0 || m.LinhaAntiga < 0 || m.Semelhanca < 0 || m.Semelhanca > 100)
        __builtin_trap();
    EntradaDiff e;
    e.Antigo = x->Arquivo.Arquivo;
    e.Novo = y->Arquivo.Arquivo;
    e.Mudancas = ms;
    if (size % 3 == 0) e.Limite = LimiteFalha::Qualquer;
    if (size % 7 == 0) {
      e.ArquivoAntigo = e.Antigo;
      e.ErrosNovo = 2;
      e.ModeloNovo = &y->Arquivo;
    }
    if (size % 5 == 0) {
      e.Desde = "HEAD";
      e.Commit = "0123456789abcdef0123456789abcdef01234567";
      e.AntigoAusente = true;
    }
    exigirJSON(RenderizarDiff(FormatoSaida::JSON, e));
    (void)RenderizarDiff(FormatoSaida::Texto, e);
    (void)ModuloMudancas(e);
    if (!primeira) continue;
    primeira = false;
    exigirJSON(RenderizarDiff(FormatoSaida::SARIF, e));
    (void)RenderizarDiff(FormatoSaida::GitHub, e);
    (void)RenderizarDiff(FormatoSaida::Markdown, e);
    if (size % 8 == 0) {
      exigirJSON(RenderizarFalhaDiff(FormatoSaida::JSON, e, {"ErrReadFile", a}));
      exigirJSON(RenderizarFalhaDiff(FormatoSaida::SARIF, e, {"ErrReadFile", b}));
    }
  }

  std::vector<EntradaArvore> entradas;
  (void)LerLsTree(bytes, &entradas);
  for (const EntradaArvore& en : entradas)
    if (!EhNomeDeObjeto(en.Objeto) || en.Caminho.empty()) __builtin_trap();
  (void)PrimeiraLinhaDoErro(bytes);
  return 0;
}
