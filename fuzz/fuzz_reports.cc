// Renders the machine-readable reports of check and info for arbitrary
// bytes read as a source, and demands that every JSON and SARIF document
// parses. Apart from the pipeline target: the reports cost several times the
// rest of a run, and together the two ran at a tenth of the pipeline's speed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_reader.h"
#include "parser.h"
#include "lint.h"
#include "report.h"
#include "validator.h"

namespace {

void exigirJSON(const std::string& texto) {
  if (!nlohmann::json::accept(texto)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view fonte(reinterpret_cast<const char*>(data), size);
  // The input's first line doubles as the path, which every report quotes.
  std::string_view caminho = fonte.substr(0, fonte.find('\n'));
  if (caminho.empty()) caminho = "fuzz.kovra";

  // Lexical problems become findings as they are met, as check makes them.
  EntradaCheck e;
  Parser parser(caminho, [&](const ProblemaLexico& p) { e.Achados.push_back(AchadoLexico(p, caminho)); });
  lerPeloLeitor(fonte, &parser);
  ResultadoParse r = parser.Terminar();
  const size_t problemas = e.Achados.size();
  ResultadoValidacao val = Validar(r.Arquivo);

  e.Arquivo = caminho;
  for (const Finding& d : val.Diags) e.Achados.push_back(d);
  // What --lint shows: every report lists it.
  for (Finding& d : AchadosDeLint(std::move(r.Notas), r.Arquivo)) e.Achados.push_back(std::move(d));
  e.Lint = size % 3 == 0;
  // A range is never turned inside out, whatever the bytes of its line.
  for (const Finding& d : e.Achados) {
    const Range& f = d.Faixa;
    if (f.Coluna > f.ColunaFim || f.Caractere > f.CaractereFim || f.CaractereFim > f.ColunaFim)
      __builtin_trap();
  }
  e.Estrito = size % 2 == 1;
  exigirJSON(RenderizarCheck(FormatoSaida::JSON, e));
  exigirJSON(RenderizarCheck(FormatoSaida::SARIF, e));
  (void)RenderizarCheck(FormatoSaida::GitHub, e);
  // A read that fails after the findings must close the documents as well.
  e.Falha = FalhaRelatorio{"ErrReadFile", caminho};
  exigirJSON(RenderizarCheck(FormatoSaida::JSON, e));
  exigirJSON(RenderizarCheck(FormatoSaida::SARIF, e));

  EntradaInfo info;
  info.Arquivo = caminho;
  info.Ast = &r.Arquivo;
  info.Problemas = problemas;
  info.ArquivoEntrada = std::string(caminho);
  exigirJSON(RelatorioInfoJSON(info));
  exigirJSON(RelatorioFalhaJSON(caminho, {"ErrFileNotFound", fonte}, false));
  return 0;
}
