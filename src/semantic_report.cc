/*
 * Renders a RelatorioSemantico in two ways from one table of six categories, so both renderings
 * list them in the same order. The console path shows the error alone when there is one, a single
 * green OK line when every list is empty, and otherwise a bold header followed by one block per
 * non-empty category, each item passed through TextoVisivel. The Markdown path returns nothing for
 * a null, failed or empty report; otherwise it writes fixed Portuguese headings and a per-category
 * icon before each item.
 */
#include "semantic_report.h"

#include <string>
#include <string_view>

#include "i18n.h"
#include "term.h"

namespace {

std::string cazul(std::string_view s) { return cor("34", s); }

// The six categories, in the order both renderings show them.
struct Categoria {
  // Pointer to member: rel.*lista selects this category's vector, so a new category needs a field
  // in RelatorioSemantico plus one row in kCategorias.
  std::vector<std::string> RelatorioSemantico::*lista;
  // Read through M, so the console title follows the active language, while tituloMD stays fixed.
  const char* Messages::*tituloConsole;
  std::string (*corMarcador)(std::string_view);
  std::string_view tituloMD;
  std::string_view iconeMD;
};
const Categoria kCategorias[] = {
    {&RelatorioSemantico::Gaps, &Messages::SemCatGaps, cvermelho,
     "Gaps de Especificação", "❌"},
    {&RelatorioSemantico::Contradicoes, &Messages::SemCatContradictions, cvermelho,
     "Contradições", "❌"},
    {&RelatorioSemantico::RefsMortas, &Messages::SemCatDeadRefs, cvermelho,
     "Referências Mortas", "❌"},
    {&RelatorioSemantico::EntidadesOrfas, &Messages::SemCatOrphans, camarelo,
     "Entidades Órfãs", "\xE2\x9A\xA0\xEF\xB8\x8F"},
    {&RelatorioSemantico::CoberturaBuracos, &Messages::SemCatCoverage, camarelo,
     "Buracos de Cobertura de Erros", "\xE2\x9A\xA0\xEF\xB8\x8F"},
    {&RelatorioSemantico::Sugestoes, &Messages::SemCatSuggestions, cazul, "Sugestões",
     "💡"},
};

// Looks only at the six lists, never at Erro, so both callers check Erro before calling it.
bool vazio(const RelatorioSemantico& rel) {
  for (const Categoria& c : kCategorias)
    if (!(rel.*c.lista).empty()) return false;
  return true;
}

}  // namespace

std::string CategoriaParaConsole(std::string_view titulo, const std::vector<std::string>& itens,
                                 std::string (*colorFn)(std::string_view)) {
  if (itens.empty()) return "";
  std::string out = "\n  " + negrito(std::string(titulo) + ":") + "\n";
  // The bullet is coloured once and then reused for every item of the category.
  const std::string marcador = colorFn("•");
  // The items are the remote model's words.
  for (const std::string& item : itens)
    out += "    " + marcador + " " + TextoVisivel(item) + "\n";
  return out;
}

std::string RelatorioSemanticoParaConsole(const RelatorioSemantico& rel) {
  if (!rel.Erro.empty()) {
    // The error may carry the server's reply body.
    return Fmt("  %s %s: %s\n", camarelo(kIconeAviso), M->SemanticAuditorLabel,
               TextoVisivel(rel.Erro));
  }
  // A successful report with no findings in any list gets one OK line instead of the header.
  if (vazio(rel)) return "  " + cverde(M->SemanticOK) + "\n";
  std::string titulo = "  ";
  titulo += M->SemanticReport;
  std::string out = "\n";
  out += negrito(titulo);
  out += '\n';
  for (const Categoria& c : kCategorias)
    out += CategoriaParaConsole(M->*c.tituloConsole, rel.*c.lista, c.corMarcador);
  return out;
}

std::string RelatorioParaMD(const RelatorioSemantico* rel) {
  // A failed report gives no Markdown section at all; its error appears only on the console.
  if (!rel || !rel->Erro.empty() || vazio(*rel)) return "";
  std::string out = "## Relatório do Auditor Semântico\n\n";
  out += "> Gerado automaticamente pelo zararudad. Resolva os problemas antes de gerar "
         "código.\n\n";
  for (const Categoria& c : kCategorias) {
    const std::vector<std::string>& itens = rel->*c.lista;
    if (itens.empty()) continue;
    out += "### ";
    out += c.tituloMD;
    out += "\n\n";
    for (const std::string& item : itens) {
      out += c.iconeMD;
      out += ' ';
      out += item;
      out += '\n';
    }
    out += '\n';
  }
  return out;
}
