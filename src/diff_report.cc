/*
 * Turns the change list of one comparison into console text, JSON, SARIF, GitHub workflow commands
 * or Markdown, and into a Portuguese change module for whoever adapts code built from the older
 * description. RenderizarDiff and RenderizarFalhaDiff pick the renderer by format; each renderer
 * reads one EntradaDiff and walks its changes either block by block (porBloco, which relies on the
 * comparison emitting blocks in order) or class by class, heaviest first (porClasse). Each
 * change's message comes from TextoMudanca, which picks a catalogue string by the change's
 * FormaMudanca. JSON and SARIF are written as text a piece at a time. Pass or fail is FalhouDiff
 * throughout.
 */
#include "diff_report.h"

#include <nlohmann/json.hpp>

#include "i18n.h"
#include "parser_names.h"
#include "term.h"
#include "utf8.h"
#include "versao.h"

namespace {

using JSON = nlohmann::ordered_json;

// The value of the "$schema" member that aberturaSARIF writes at the top of each SARIF log.
constexpr std::string_view kEsquemaSARIF = "https://json.schemastore.org/sarif-2.1.0.json";

// Decides the "language" member of the JSON and SARIF documents by comparing the active catalogue
// with the Portuguese one.
bool emPortugues() { return M == &messagesPT; }

// Invalid UTF-8 becomes U+FFFD: a source may hold any bytes, the document
// must still parse.
std::string despejar(const JSON& j, int recuo) {
  return j.dump(recuo, ' ', false, JSON::error_handler_t::replace);
}

// An empty text is written as null, not as ""; every optional string member of a JSON change goes
// through this.
JSON textoOuNulo(std::string_view s) { return s.empty() ? JSON(nullptr) : JSON(std::string(s)); }

// Member pointers into a catalogue, indexed by ElementoMudanca, so one table serves whichever
// catalogue assunto is given.
const char* Messages::*const kSubstantivos[] = {
    &Messages::DiffElemProject,   &Messages::DiffElemStack,        &Messages::DiffElemConventions,
    &Messages::DiffElemSkill,     &Messages::DiffElemDatabase,     &Messages::DiffElemTable,
    &Messages::DiffElemField,     &Messages::DiffElemRelationship, &Messages::DiffElemRule,
    &Messages::DiffElemEndpoint,  &Messages::DiffElemInputField,   &Messages::DiffElemResponse,
    &Messages::DiffElemScreen,    &Messages::DiffElemWireframe,    &Messages::DiffElemService,
    &Messages::DiffElemSecurity,
};
// Only the count is checked: an element added to the enum without a noun fails to compile, but a
// reordered table would still compile.
static_assert(std::size(kSubstantivos) == static_cast<size_t>(ElementoMudanca::Seguranca) + 1);

// Indexed by ClasseMudanca.
const char* Messages::*const kRotulos[] = {&Messages::DiffClassEditorial, &Messages::DiffClassAdditive,
                                           &Messages::DiffClassBreaking};
// Markdown section titles, indexed by ClasseMudanca like kRotulos.
const char* Messages::*const kTitulosMD[] = {&Messages::DiffMdEditorial, &Messages::DiffMdAdditive,
                                             &Messages::DiffMdBreaking};
// Both tables must have one entry per class, or indexing by indice(c) would run past them.
static_assert(std::size(kRotulos) == kNumClasses && std::size(kTitulosMD) == kNumClasses);
// Indexed by BlocoMudanca.
const char* Messages::*const kBlocos[] = {
    &Messages::DiffBlockProject,   &Messages::DiffBlockDatabase, &Messages::DiffBlockTables,
    &Messages::DiffBlockRules,     &Messages::DiffBlockEndpoints, &Messages::DiffBlockScreens,
    &Messages::DiffBlockServices,  &Messages::DiffBlockSecurity,
};
// One block title per BlocoMudanca, so porBloco's block value always indexes inside the table.
static_assert(std::size(kBlocos) == kNumBlocosMudanca);
// Indexed by TipoMudanca.
constexpr std::string_view kMarcas[] = {"+", "-", "~", "→"};

// Turns a class into an index for kRotulos, kTitulosMD, the console's prebuilt line starts and
// ContagemMudancas::PorClasse.
size_t indice(ClasseMudanca c) { return static_cast<size_t>(c); }

// "Table 'Clientes'", "Field 'Clientes.email'", or the noun alone for a
// block that has no name.
std::string assunto(const Mudanca& m, const Messages& L) {
  // The path is Dono and Nome joined by a dot only when both are set: Dono "Clientes" with Nome
  // "email" gives 'Clientes.email', Dono empty with Nome "Clientes" gives 'Clientes', and both
  // empty leaves the noun with no quotes.
  std::string out = L.*kSubstantivos[static_cast<size_t>(m.Elemento)];
  std::string caminho = m.Dono;
  if (!m.Dono.empty() && !m.Nome.empty()) caminho += '.';
  caminho += m.Nome;
  if (!caminho.empty()) {
    out += " '";
    out += caminho;
    out += '\'';
  }
  return out;
}

// Where a change shows: its line in the newer source, else in the older.
std::string onde(const EntradaDiff& e, const Mudanca& m) {
  // The newer source wins even when the older line is also known; a change with neither line
  // yields an empty text, and callers then print no place at all.
  if (m.Linha > 0) return std::string(e.Novo) + ":" + std::to_string(m.Linha);
  if (m.LinhaAntiga > 0) return std::string(e.Antigo) + ":" + std::to_string(m.LinhaAntiga);
  return {};
}

// The changes of each class, heaviest first, each class in list order.
template <class F>
void porClasse(std::span<const Mudanca> ms, F f) {
  // Classes are visited in kClassesPorPeso order, and each class's vector keeps list order; the
  // pointers point into ms and live only as long as its storage.
  for (ClasseMudanca c : kClassesPorPeso) {
    std::vector<const Mudanca*> da;
    for (const Mudanca& m : ms)
      if (m.Classe() == c) da.push_back(&m);
    // A class with no change produces no call, so Markdown never writes an empty section.
    if (!da.empty()) f(c, da);
  }
}

// The changes block by block: the comparison made them in block order, so
// each block is one run of the list.
template <class F>
void porBloco(std::span<const Mudanca> ms, F f) {
  // Each call gets one maximal run of equal blocks; were the list not in block order, one block
  // would be reported under several headings.
  for (size_t i = 0; i < ms.size();) {
    const BlocoMudanca b = BlocoDe(ms[i].Elemento);
    size_t j = i + 1;
    while (j < ms.size() && BlocoDe(ms[j].Elemento) == b) ++j;
    // The subspan borrows from ms, so callbacks see the changes in place, with no copy.
    f(b, ms.subspan(i, j - i));
    i = j;
  }
}

std::string resumo(const ContagemMudancas& c) {
  // With no change, the "none" message replaces the counts.
  if (c.Total() == 0) return M->DiffNone;
  return Fmt(M->DiffSummary, c.Total(), c.De(ClasseMudanca::Quebra), c.De(ClasseMudanca::Aditiva),
             c.De(ClasseMudanca::Editorial));
}

std::string linhaFalha(const EntradaDiff& e, const ContagemMudancas& c) {
  // Reads *e.Limite unchecked: callers use it only after FalhouDiff has found a limit set and
  // reached.
  return Fmt(M->DiffFailOn, NomeDoLimite(*e.Limite), c.Alcancados(*e.Limite));
}

std::string cabecalho(const EntradaDiff& e) {
  // Against a revision (Desde set), the header names the newer source and the revision; otherwise
  // it names both sources.
  return e.Desde ? Fmt(M->DiffHeaderSince, e.Novo, *e.Desde) : Fmt(M->DiffHeader, e.Antigo, e.Novo);
}

// One line for each source that check would reject: it is still compared.
template <class F>
void comErros(const EntradaDiff& e, F f) {
  // Older source first; a source with no errors adds no line.
  if (e.ErrosAntigo > 0) f(Fmt(M->DiffHasErrors, e.Antigo, e.ErrosAntigo));
  if (e.ErrosNovo > 0) f(Fmt(M->DiffHasErrors, e.Novo, e.ErrosNovo));
}

// --- Console -------------------------------------------------------------------

size_t letras(std::string_view s) {
  size_t n = 0;
  // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "→" is three bytes and
  // counts 1, so labels with accents pad to the same column.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string colorir(ClasseMudanca c, std::string_view s) {
  // Breaking is red, additive green, editorial grey; a value outside the enum falls through to
  // plain text.
  switch (c) {
    case ClasseMudanca::Quebra: return cvermelho(s);
    case ClasseMudanca::Aditiva: return cverde(s);
    case ClasseMudanca::Editorial: return ccinza(s);
  }
  return std::string(s);
}

// What a colour helper puts around any text, found once: a report of many
// thousands of changes would otherwise ask the terminal question (a system
// call) twice a line, a fifth of the time of a large comparison.
struct Envoltorio {
  std::string antes, depois;
  explicit Envoltorio(std::string (*colorir)(std::string_view)) {
    // Colours a single \x01 byte and splits the result around it: what precedes the byte is the
    // opening sequence, what follows it the closing one.
    const std::string modelo = colorir("\x01");
    const size_t k = modelo.find('\x01');
    antes = modelo.substr(0, k);
    depois = modelo.substr(k + 1);
  }
  // Wraps text in the two sequences found once, with no further call to the colour helper.
  std::string operator()(std::string_view s) const { return antes + std::string(s) + depois; }
};

// Block by block in the order of the list, each change a line: its mark
// (+ added, - removed, ~ modified, → renamed) and class, coloured by class,
// the message, and where it is.
std::string texto(const EntradaDiff& e) {
  // Header first, bold; every report line is indented two spaces.
  std::string out = "\n  " + negrito(TextoVisivel(cabecalho(e))) + "\n";
  // Used for the place of each change line; the one-off lines above and below still call ccinza
  // directly.
  const Envoltorio cinza(ccinza);
  // The notice that the newer file did not exist at the revision is only shown when comparing
  // against a revision.
  if (e.AntigoAusente && e.Desde)
    out += "  " + ccinza(TextoVisivel(Fmt(M->DiffAbsentAtRev, e.Novo, *e.Desde))) + "\n";
  comErros(e, [&](const std::string& linha) {
    out += "  " + camarelo("\u26A0\uFE0F  " + TextoVisivel(linha)) + "\n";
  });
  // The labels line up in the active language.
  size_t largura = 0;
  // The width is taken over all three labels, whatever classes occur, so columns match between
  // reports in one language.
  for (auto r : kRotulos) largura = std::max(largura, letras(M->*r));
  // Every start of a change line, prebuilt: 3 classes by 4 marks gives 12 strings, indexed by
  // ClasseMudanca and then TipoMudanca, whose declaration order matches kMarcas.
  std::string inicios[kNumClasses][std::size(kMarcas)];
  for (ClasseMudanca c : kClassesPorPeso) {
    std::string rotulo = M->*kRotulos[indice(c)];
    // Pads in code points: with labels of 8, 6 and 9 letters, each becomes 9 letters wide.
    rotulo.append(largura - letras(rotulo), ' ');
    for (size_t t = 0; t < std::size(kMarcas); ++t)
      inicios[indice(c)][t] = "    " + colorir(c, std::string(kMarcas[t]) + " " + rotulo) + "  ";
  }
  porBloco(e.Mudancas, [&](BlocoMudanca b, std::span<const Mudanca> ms) {
    out += "\n  ";
    out += negrito(M->*kBlocos[static_cast<size_t>(b)]);
    out += '\n';
    for (const Mudanca& m : ms) {
      // Mark and class come from the table, so a change line makes no colour call but for its
      // place.
      out += inicios[indice(m.Classe())][static_cast<size_t>(m.Tipo())];
      out += TextoVisivel(TextoMudanca(m));
      const std::string lugar = onde(e, m);
      if (!lugar.empty()) {
        std::string entre = "[";
        entre += TextoVisivel(lugar);
        entre += ']';
        out += ' ';
        out += cinza(entre);
      }
      out += '\n';
    }
  });
  const ContagemMudancas c = ContarMudancas(e.Mudancas);
  out += "\n  ";
  // No change: the "none" line in green; otherwise the summary, uncoloured.
  out += c.Total() == 0 ? cverde(M->DiffNone) : std::string(resumo(c));
  out += "\n";
  // The fail line appears only when a limit is set and at least one change reaches it.
  if (FalhouDiff(e)) out += "  " + cvermelho(linhaFalha(e, c)) + "\n";
  return out;
}

// --- JSON ----------------------------------------------------------------------

// The documents are written a member a line and a change a line, each piece
// dumped on its own: a tree of every change first cost more than the two
// parses of a large comparison, and a third more memory.

// `"nome": valor,` on a line of its own, two spaces in.
std::string membro(std::string_view nome, const JSON& valor) {
  // The name is dumped through JSON too, so quotes and control characters in it are escaped.
  std::string out = "  ";
  out += despejar(JSON(std::string(nome)), -1);
  out += ": ";
  out += despejar(valor, -1);
  out += ",\n";
  return out;
}

// The members every document opens with.
std::string abertura(const EntradaDiff& e) {
  std::string out = "{\n";
  // Members are written in a fixed order, so readers may rely on formatVersion coming first.
  out += membro("formatVersion", kVersaoFormatoDiff);
  out += membro("old", std::string(e.Antigo));
  out += membro("new", std::string(e.Novo));
  // "since" is null when no revision was given, unlike "commit", which is null when empty.
  out += membro("since", e.Desde ? JSON(std::string(*e.Desde)) : JSON(nullptr));
  out += membro("commit", textoOuNulo(e.Commit));
  out += membro("oldMissing", e.AntigoAusente);
  out += membro("language", emPortugues() ? "pt-BR" : "en");
  // Error counts of both sources, always present, 0 when a source is clean.
  out += membro("errors", JSON{{"old", e.ErrosAntigo}, {"new", e.ErrosNovo}});
  return out;
}

// The last member, which ends the document.
std::string ultimo(std::string_view nome, const JSON& valor) {
  std::string out = membro(nome, valor);
  // membro ends with ",\n"; erasing the character two from the end removes the comma: "
  // \"passed\": true,\n" becomes "  \"passed\": true\n", then "}\n" closes the object.
  out.erase(out.size() - 2, 1);  // its comma
  return out + "}\n";
}

// Layout: the opening members, "changes" with one compact object per line, then counts, failOn and
// the closing "passed" member.
std::string json(const EntradaDiff& e) {
  std::string out = abertura(e);
  out += "  \"changes\": [";
  for (size_t i = 0; i < e.Mudancas.size(); ++i) {
    const Mudanca& m = e.Mudancas[i];
    // ordered_json keeps insertion order, so every change's keys appear in the order they are set
    // here.
    JSON x;
    x["code"] = std::string(Definicao(m.Codigo).Nome);
    x["kind"] = std::string(NomeDoTipo(m.Tipo()));
    x["class"] = std::string(NomeDaClasse(m.Classe()));
    x["block"] = std::string(NomeDoBloco(BlocoDe(m.Elemento)));
    x["element"] = std::string(NomeDoElemento(m.Elemento));
    x["message"] = TextoMudanca(m);
    x["owner"] = textoOuNulo(m.Dono);
    x["name"] = textoOuNulo(m.Nome);
    x["attribute"] = textoOuNulo(m.Atributo);
    x["before"] = textoOuNulo(m.Antes);
    x["after"] = textoOuNulo(m.Depois);
    // Line numbers, similarity and declarations are left out when 0 or empty, rather than written
    // as null like the text members.
    if (m.Linha > 0) x["line"] = m.Linha;
    if (m.LinhaAntiga > 0) x["oldLine"] = m.LinhaAntiga;
    if (m.Semelhanca > 0) x["similarity"] = m.Semelhanca;
    if (!m.DeclaracaoAntes.empty()) x["oldDefinition"] = m.DeclaracaoAntes;
    if (!m.DeclaracaoDepois.empty()) x["newDefinition"] = m.DeclaracaoDepois;
    // The first change starts a new line; each later one is preceded by a comma.
    out += i ? ",\n    " : "\n    ";
    out += despejar(x, -1);
  }
  // With no change the array reads "[]" on the header line; otherwise its bracket closes on a line
  // of its own.
  out += e.Mudancas.empty() ? "],\n" : "\n  ],\n";
  const ContagemMudancas c = ContarMudancas(e.Mudancas);
  JSON contagem;
  // Counts are keyed by class name, heaviest first, then "total".
  for (ClasseMudanca k : kClassesPorPeso)
    contagem[std::string(NomeDaClasse(k))] = c.PorClasse[indice(k)];
  contagem["total"] = c.Total();
  out += membro("counts", contagem);
  // With no limit set, "failOn" reports the value that never fails.
  out += membro("failOn", std::string(NomeDoLimite(e.Limite.value_or(LimiteFalha::Nunca))));
  // "passed" is the negation of FalhouDiff, so a comparison without a limit always passes.
  out += ultimo("passed", !FalhouDiff(e));
  return out;
}

// --- SARIF ---------------------------------------------------------------------

std::string_view nivelSARIF(ClasseMudanca c) {
  // Breaking changes are errors, additive ones notes, editorial ones "none".
  switch (c) {
    case ClasseMudanca::Quebra: return "error";
    case ClasseMudanca::Aditiva: return "note";
    case ClasseMudanca::Editorial: break;
  }
  // Words only: nothing for code scanning to raise.
  return "none";
}

// The log up to the run's results: the tool with every code as a rule.
std::string aberturaSARIF() {
  // Writes the log up to the opening of the results array; fechamentoSARIF must follow, given the
  // same result count, so the brackets line up.
  std::string out = "{\n";
  out += "  \"$schema\": " + despejar(JSON(std::string(kEsquemaSARIF)), -1) + ",\n";
  out += "  \"version\": \"2.1.0\",\n";
  out += "  \"runs\": [\n    {\n      \"tool\": {\n        \"driver\": {\n";
  out += "          \"name\": \"zararudad\",\n";
  out += "          \"version\": " + despejar(JSON(std::string(kVersao)), -1) + ",\n";
  out += "          \"rules\": [";
  bool primeira = true;
  // Rules follow the order of mudancas.def, the order CodigoMudanca is declared in, so a rule's
  // position equals its code's value; sarif() relies on this for ruleIndex.
  for (const DefinicaoMudanca& d : DefinicoesMudancas()) {
    JSON r;
    r["id"] = std::string(d.Nome);
    r["shortDescription"]["text"] = std::string(d.Ajuda);
    r["fullDescription"]["text"] =
        std::string(d.Ajuda) + " Class: " + std::string(NomeDaClasse(d.Classe)) + ".";
    r["help"]["text"] = std::string(d.Ajuda);
    // Every rule points to the same help anchor.
    r["helpUri"] = UriDeAjudaDiff();
    r["defaultConfiguration"]["level"] = nivelSARIF(d.Classe);
    r["properties"]["class"] = std::string(NomeDaClasse(d.Classe));
    out += primeira ? "\n            " : ",\n            ";
    primeira = false;
    out += despejar(r, -1);
  }
  out += "\n          ]\n        }\n      },\n";
  // SARIF's English tag is "en-US" where the JSON report writes "en".
  out += std::string("      \"language\": ") + (emPortugues() ? "\"pt-BR\"" : "\"en-US\"") + ",\n";
  out += "      \"results\": [";
  return out;
}

// The rest of the log after `n` results.
std::string fechamentoSARIF(size_t n, const JSON& invocacao) {
  // With no result the array closes on its own line as "[]"; otherwise on a new line.
  std::string out = n ? "\n      ],\n" : "],\n";
  out += "      \"invocations\": [\n        " + despejar(invocacao, -1) + "\n      ]\n    }\n  ]\n}\n";
  return out;
}

std::string sarif(const EntradaDiff& e) {
  // Results in the newer source point at its file path, or at its display name when no file path
  // is given.
  const std::string uri = UriDoCaminho(e.ArquivoNovo.empty() ? e.Novo : e.ArquivoNovo);
  std::string out = aberturaSARIF();
  for (size_t i = 0; i < e.Mudancas.size(); ++i) {
    const Mudanca& m = e.Mudancas[i];
    JSON r;
    r["ruleId"] = std::string(Definicao(m.Codigo).Nome);
    // The code's enum value, which equals its rule's index in the driver's rules array.
    r["ruleIndex"] = static_cast<size_t>(m.Codigo);
    r["level"] = nivelSARIF(m.Classe());
    r["message"]["text"] = TextoMudanca(m);
    JSON fisico;
    // A part gone is shown where it was, in the older source, when that is
    // a file; else, like a change with no place in the newer source, on
    // its owner's line or the file's first, as code scanning wants a region.
    const bool naAntiga =
        m.Tipo() == TipoMudanca::Removido && m.LinhaAntiga > 0 && !e.ArquivoAntigo.empty();
    if (naAntiga) {
      fisico["artifactLocation"]["uri"] = UriDoCaminho(e.ArquivoAntigo);
      fisico["region"]["startLine"] = m.LinhaAntiga;
    } else {
      fisico["artifactLocation"]["uri"] = uri;
      fisico["region"]["startLine"] = m.Linha > 0 ? m.Linha : 1;
    }
    r["locations"] = JSON::array({JSON{{"physicalLocation", std::move(fisico)}}});
    r["properties"]["class"] = std::string(NomeDaClasse(m.Classe()));
    r["properties"]["kind"] = std::string(NomeDoTipo(m.Tipo()));
    // The revision of the older source is added only to results placed in it.
    if (naAntiga && !e.RevisaoAntiga.empty())
      r["properties"]["revision"] = std::string(e.RevisaoAntiga);
    out += i ? ",\n        " : "\n        ";
    out += despejar(r, -1);
  }
  JSON inv;
  // The run counts as successful even when a source has errors: those go in as warning
  // notifications, and push_back on the null member creates the array.
  inv["executionSuccessful"] = true;
  comErros(e, [&](const std::string& linha) {
    JSON aviso;
    aviso["level"] = "warning";
    aviso["message"]["text"] = linha;
    inv["toolExecutionNotifications"].push_back(std::move(aviso));
  });
  return out + fechamentoSARIF(e.Mudancas.size(), inv);
}

// --- GitHub workflow commands ------------------------------------------------------

std::string github(const EntradaDiff& e) {
  // The file property is computed once; the escaping helper gets true for property values and
  // false for the message text throughout this format.
  const std::string arquivo =
      EscaparComandoGitHub(UTF8Valido(e.ArquivoNovo.empty() ? e.Novo : e.ArquivoNovo), true);
  std::string out;
  for (const Mudanca& m : e.Mudancas) {
    // Breaking changes become ::error, additive and editorial ones ::notice.
    out += m.Classe() == ClasseMudanca::Quebra ? "::error" : "::notice";
    out += " file=" + arquivo;
    // Only the newer source's line is used; a change with no line there gets a file-only
    // annotation.
    if (m.Linha > 0) out += ",line=" + std::to_string(m.Linha);
    out += ",title=" + EscaparComandoGitHub(Definicao(m.Codigo).Nome, true);
    out += "::" + EscaparComandoGitHub(UTF8Valido(TextoMudanca(m)), false) + "\n";
  }
  const ContagemMudancas c = ContarMudancas(e.Mudancas);
  // Each source with errors becomes a warning command, emitted after the changes.
  comErros(e, [&](const std::string& linha) {
    out += "::warning title=" + EscaparComandoGitHub("errors", true) +
           "::" + EscaparComandoGitHub(UTF8Valido(linha), false) + "\n";
  });
  // The summary and fail lines are plain output, not workflow commands.
  out += resumo(c) + "\n";
  if (FalhouDiff(e)) out += linhaFalha(e, c) + "\n";
  return out;
}

// --- Markdown ------------------------------------------------------------------

std::string markdown(const EntradaDiff& e) {
  // The Markdown report groups changes by class, heaviest first, where the console groups them by
  // block.
  std::string out = "## " + TextoVisivel(cabecalho(e)) + "\n\n";
  if (e.AntigoAusente && e.Desde)
    out += "> " + TextoVisivel(Fmt(M->DiffAbsentAtRev, e.Novo, *e.Desde)) + "\n\n";
  comErros(e, [&](const std::string& linha) {
    out += "> \u26A0\uFE0F " + TextoVisivel(linha) + "\n\n";
  });
  // Each section title carries its count: "(3)" for three changes of that class.
  porClasse(e.Mudancas, [&](ClasseMudanca c, const std::vector<const Mudanca*>& ms) {
    out += "### " + std::string(M->*kTitulosMD[indice(c)]) + " (" + std::to_string(ms.size()) +
           ")\n\n";
    for (const Mudanca* m : ms) {
      // In code: "- + x" or "- - x" would open a list inside the item.
      out += "- `" + std::string(kMarcas[static_cast<size_t>(m->Tipo())]) + "` " +
             TextoVisivel(TextoMudanca(*m));
      const std::string lugar = onde(e, *m);
      // The place goes in a code span after the message.
      if (!lugar.empty()) out += " (`" + TextoVisivel(lugar) + "`)";
      out += "\n";
    }
    out += "\n";
  });
  // Ends with the summary alone; unlike the console and GitHub forms, Markdown adds no fail line.
  out += resumo(ContarMudancas(e.Mudancas)) + "\n";
  return out;
}

// --- The change module ------------------------------------------------------------

// One change a line: a text spread over lines would break the list.
std::string umaLinha(std::string_view s) {
  // Each CR or LF becomes one space, so a length is kept: "a\r\nb" becomes "a  b".
  std::string out(s);
  for (char& ch : out)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return out;
}

// What a breaking change means for what exists, data first: each breaking
// code says what to keep or convert so that nothing stored is lost.
std::string avisoQuebra(const Mudanca& m) {
  // An endpoint's input is no stored data: its callers are what exists.
  if (m.Elemento == ElementoMudanca::CampoEntrada)
    return "Quem chama a API hoje envia a forma antiga deste campo: avise-o, ou aceite as duas "
           "formas durante a transição.";
  // Called only for breaking changes. Input fields are answered before the switch whatever their
  // code; a breaking code not listed gets the general advice under default.
  switch (m.Codigo) {
    case CodigoMudanca::TableRemoved:
      return "Dados existentes: as linhas da tabela se perdem com ela; guarde-as ou migre-as "
             "antes de removê-la.";
    case CodigoMudanca::TableRenamed:
    case CodigoMudanca::FieldRenamed:
      return "Dados existentes: renomeie na migração, sem apagar e recriar, para que os valores "
             "fiquem.";
    case CodigoMudanca::FieldRemoved:
      return "Dados existentes: os valores da coluna se perdem com ela; guarde-os ou migre-os "
             "antes de removê-la.";
    case CodigoMudanca::RequiredFieldAdded:
      return "Dados existentes: as linhas que já existem não têm valor para ele; dê-lhes um na "
             "migração antes de exigi-lo, e avise quem chama a API.";
    case CodigoMudanca::FieldTypeChanged:
      return "Dados existentes: converta os valores na migração e trate os que não convertem.";
    case CodigoMudanca::FieldDefaultChanged:
      return "Dados existentes: as linhas gravadas guardam o padrão antigo; decida se mudam.";
    case CodigoMudanca::ConstraintAdded:
      // Modifiers are compared by their exact spelling in Depois; any other added modifier falls
      // to the key advice below.
      if (m.Depois == "obrigatorio")
        return "Dados existentes: linhas sem valor impedem a restrição; preencha-as antes.";
      if (m.Depois == "unico" || m.Depois == "unico-indexado")
        return "Dados existentes: valores repetidos impedem a restrição; trate-os antes.";
      if (m.Depois == "criptografar")
        return "Dados existentes: cifre os valores já gravados na migração.";
      if (m.Depois == "privado")
        return "Dados existentes: a API deixa de mostrar o campo; avise quem o lê.";
      return "Dados existentes: a chave muda; confira valores vazios ou repetidos e as "
             "referências a ela.";
    case CodigoMudanca::ConstraintRemoved:
      // Removing encryption is the one removed modifier with its own advice.
      if (m.Antes == "criptografar")
        return "Dados existentes: decifre os valores já gravados na migração.";
      return "Dados existentes: a chave muda; confira as referências a ela.";
    case CodigoMudanca::RelationshipRemoved:
    case CodigoMudanca::RelationshipChanged:
      return "Dados existentes: revise a chave estrangeira e os valores que ela liga.";
    case CodigoMudanca::TenancyChanged:
      return "Dados existentes: migre as linhas para o novo escopo dos dados.";
    case CodigoMudanca::TechnologyRemoved:
    case CodigoMudanca::TechnologyChanged:
    case CodigoMudanca::CodeLanguageChanged:
      return "Dados existentes: o código escrito na escolha antiga precisa ser portado; os dados "
             "gravados ficam, migre-os se o armazenamento mudar.";
    case CodigoMudanca::EndpointRemoved:
    case CodigoMudanca::EndpointRenamed:
    case CodigoMudanca::RouteChanged:
    case CodigoMudanca::AuthRequired:
    case CodigoMudanca::ResponseRemoved:
      return "Quem chama a API hoje é afetado: avise-o, ou mantenha a forma antiga durante a "
             "transição.";
    default:
      return "O código existente deixa de atender à descrição: ajuste-o; os dados gravados sob a "
             "regra antiga ficam como estão, confira se ainda valem.";
  }
}

// Compares the NomeDobrado forms of the two names, the test paraTestar uses to keep each rule,
// endpoint and service once.
bool mesmoNome(std::string_view a, std::string_view b) { return NomeDobrado(a) == NomeDobrado(b); }

// The rules and endpoints whose behaviour the changes touch, each once, in
// the order the changes name them: a rule or endpoint that continues and
// changed, and (with the newer model) every endpoint and service that
// applies a changed rule.
std::vector<std::string> paraTestar(const EntradaDiff& e) {
  // Rules and endpoints are collected first; endpoints and services that apply a changed rule are
  // added afterwards, so directly changed endpoints are listed before them.
  std::vector<std::string> out;
  std::vector<std::string> regras, endpoints;
  // Duplicates are sought by a linear scan of what was kept, so the cost grows with the square of
  // the distinct names.
  auto anotar = [](std::vector<std::string>* v, std::string_view nome) {
    for (const std::string& x : *v)
      if (mesmoNome(x, nome)) return;
    v->emplace_back(nome);
  };
  for (const Mudanca& m : e.Mudancas) {
    // A record gone has nothing to test; a new one is tested for the first time.
    const FormaMudanca f = Definicao(m.Codigo).Forma;
    // Only whole top-level records new or gone are skipped (Dono empty); a part added to or
    // removed from a record names that record, so an input field added to endpoint "X" marks "X".
    if ((f == FormaMudanca::Removido || f == FormaMudanca::Adicionado) && m.Dono.empty()) continue;
    // A rename is named by the old name; the test is of the new one.
    const std::string_view nome = m.Tipo() == TipoMudanca::Renomeado ? m.Depois : m.Nome;
    if (m.Elemento == ElementoMudanca::Regra) anotar(&regras, nome);
    if (m.Elemento == ElementoMudanca::Endpoint) anotar(&endpoints, nome);
    // Input fields and responses are reported through their owning endpoint, named in Dono.
    if (m.Elemento == ElementoMudanca::CampoEntrada || m.Elemento == ElementoMudanca::Resposta)
      anotar(&endpoints, m.Dono);
  }
  std::vector<std::string> servicos;
  // Without the newer model only names the changes carry are listed; rule users are then not
  // looked up.
  if (e.ModeloNovo && !regras.empty()) {
    auto aplica = [&](const ListaTextos& aplicadas) {
      for (std::string_view r : aplicadas)
        for (const std::string& mudada : regras)
          if (mesmoNome(r, mudada)) return true;
      return false;
    };
    for (const Endpoint& ep : e.ModeloNovo->Endpoints)
      if (aplica(ep.Regras)) anotar(&endpoints, ep.Nome);
    for (const Servico& sv : e.ModeloNovo->Servicos)
      if (aplica(sv.Regras)) anotar(&servicos, sv.Nome);
  }
  // Labels are Portuguese like the rest of the module; umaLinha keeps each list item on one line.
  for (const std::string& r : regras) out.push_back("Regra `" + umaLinha(r) + "`");
  for (const std::string& ep : endpoints) out.push_back("Endpoint `" + umaLinha(ep) + "`");
  for (const std::string& sv : servicos) out.push_back("Serviço `" + umaLinha(sv) + "`");
  return out;
}

// --- Failures ---------------------------------------------------------------------

std::string falhaJSON(const EntradaDiff& e, const FalhaRelatorio& f) {
  // The same opening as a report, then an "error" member, and "passed" always false.
  std::string out = abertura(e);
  out += membro("error", JSON{{"code", std::string(f.Codigo)}, {"message", std::string(f.Mensagem)}});
  return out + ultimo("passed", false);
}

std::string falhaSARIF(const FalhaRelatorio& f) {
  JSON aviso;
  aviso["level"] = "error";
  aviso["message"]["text"] = std::string(f.Mensagem);
  aviso["descriptor"]["id"] = std::string(f.Codigo);
  JSON inv;
  inv["executionSuccessful"] = false;
  inv["toolExecutionNotifications"] = JSON::array({std::move(aviso)});
  // A log with no result and one error notification, the run marked unsuccessful.
  return aberturaSARIF() + fechamentoSARIF(0, inv);
}

}  // namespace

bool FalhouDiff(const EntradaDiff& e) {
  // Counts every change again on each call; with no limit set it never fails.
  return e.Limite && ContarMudancas(e.Mudancas).Alcancados(*e.Limite) > 0;
}

// Uses the active catalogue; ModuloMudancas calls the overload directly with the Portuguese one.
std::string TextoMudanca(const Mudanca& m) { return TextoMudanca(m, *M); }

std::string TextoMudanca(const Mudanca& m, const Messages& L) {
  // Shadows the active catalogue, so every M-> below reads the catalogue asked for.
  const Messages* M = &L;  // the catalogue asked for, not the active one
  const std::string s = assunto(m, L);
  switch (Definicao(m.Codigo).Forma) {
    case FormaMudanca::Adicionado:
      // An added part with a value (Depois) gets the message that names it; removals mirror this
      // with Antes.
      return m.Depois.empty() ? Fmt(M->DiffAdded, s) : Fmt(M->DiffAddedValue, s, m.Depois);
    case FormaMudanca::Removido:
      return m.Antes.empty() ? Fmt(M->DiffRemoved, s) : Fmt(M->DiffRemovedValue, s, m.Antes);
    // Semelhanca is 0 for a rename not found by content and is passed on as it is.
    case FormaMudanca::Renomeado: return Fmt(M->DiffRenamed, s, m.Depois, m.Semelhanca);
    case FormaMudanca::Regrafado: return Fmt(M->DiffRespelled, s, m.Depois);
    case FormaMudanca::Alterado:
      // Antes is tested first: with both empty the "set" message is used, with an empty value.
      if (m.Antes.empty()) return Fmt(M->DiffSet, s, m.Atributo, m.Depois);
      if (m.Depois.empty()) return Fmt(M->DiffCleared, s, m.Atributo, m.Antes);
      return Fmt(M->DiffChanged, s, m.Atributo, m.Antes, m.Depois);
    case FormaMudanca::InstrucaoAdicionada: return Fmt(M->DiffInstructionAdded, s, m.Depois);
    case FormaMudanca::InstrucaoRemovida: return Fmt(M->DiffInstructionRemoved, s, m.Antes);
    case FormaMudanca::ModificadorAdicionado: return Fmt(M->DiffModifierAdded, s, m.Depois);
    case FormaMudanca::ModificadorRemovido: return Fmt(M->DiffModifierRemoved, s, m.Antes);
    case FormaMudanca::RegraAplicada: return Fmt(M->DiffRuleApplied, s, m.Depois);
    case FormaMudanca::RegraRetirada: return Fmt(M->DiffRuleWithdrawn, s, m.Antes);
  }
  // Reached only by a Forma outside the enum; the subject alone is then the message.
  return s;
}

// Text is the fallback for any value not listed.
std::string RenderizarDiff(FormatoSaida formato, const EntradaDiff& e) {
  switch (formato) {
    case FormatoSaida::JSON: return json(e);
    case FormatoSaida::SARIF: return sarif(e);
    case FormatoSaida::GitHub: return github(e);
    case FormatoSaida::Markdown: return markdown(e);
    case FormatoSaida::Texto: break;
  }
  return texto(e);
}

// Markdown and text failures share the same single line.
std::string RenderizarFalhaDiff(FormatoSaida formato, const EntradaDiff& e,
                                const FalhaRelatorio& f) {
  switch (formato) {
    case FormatoSaida::JSON: return falhaJSON(e, f);
    case FormatoSaida::SARIF: return falhaSARIF(f);
    case FormatoSaida::GitHub:
      return "::error title=" + EscaparComandoGitHub(UTF8Valido(f.Codigo), true) +
             "::" + EscaparComandoGitHub(UTF8Valido(f.Mensagem), false) + "\n";
    case FormatoSaida::Markdown:
    case FormatoSaida::Texto: break;
  }
  return "❌ " + TextoVisivel(f.Mensagem) + "\n";
}

std::string ModuloMudancas(const EntradaDiff& e) {
  // The module is titled by the revision when there is one, else by the older source's name.
  const std::string_view rev = e.Desde ? *e.Desde : e.Antigo;
  std::string out = "<!-- GERADO AUTOMATICAMENTE PELO ZARARUDAD — NÃO EDITE ESTE ARQUIVO -->\n\n";
  out += "# Mudanças desde ";
  out += rev;
  out += "\n\n";
  // With no change the module is one sentence, without the counts or sections.
  if (e.Mudancas.empty()) {
    out += "Nenhuma mudança na descrição desde `";
    out += rev;
    out += "`.\n";
    return out;
  }
  out += "> A descrição mudou desde a revisão `";
  out += rev;
  out += '`';
  if (!e.Commit.empty()) {
    out += " (commit `";
    // substr caps the commit at 12 characters; a shorter one is kept whole.
    out += e.Commit.substr(0, 12);
    out += "`)";
  }
  out += ". O código escrito a partir dela segue a versão anterior: leia este módulo antes de "
         "mudá-lo e ajuste-o bloco a bloco, começando pelas mudanças que quebram o que existe. "
         "Os outros módulos já descrevem a versão atual.\n\n";
  // The older file was missing at the revision, so every part is reported as new.
  if (e.AntigoAusente) {
    out += "> `";
    out += e.Novo;
    out += "` não existia em `";
    out += rev;
    out += "`: todas as partes são novas.\n\n";
  }
  const ContagemMudancas c = ContarMudancas(e.Mudancas);
  out += std::to_string(c.Total()) + " mudança(s): " + std::to_string(c.De(ClasseMudanca::Quebra)) +
         " quebram o que existe, " + std::to_string(c.De(ClasseMudanca::Aditiva)) + " são adições, " +
         std::to_string(c.De(ClasseMudanca::Editorial)) + " são editoriais.\n";

  porBloco(e.Mudancas, [&](BlocoMudanca b, std::span<const Mudanca> ms) {
    out += "\n## ";
    // Block titles come from the Portuguese catalogue whatever language is active.
    out += messagesPT.*kBlocos[static_cast<size_t>(b)];
    out += "\n";
    // Stored data is migrated; the rest is only changed.
    const bool dados = b == BlocoMudanca::Tabelas || b == BlocoMudanca::BancoDeDados;
    constexpr TipoMudanca kOrdem[] = {TipoMudanca::Adicionado, TipoMudanca::Modificado,
                                      TipoMudanca::Removido};
    // Each block's changes are scanned three times, once per kind, giving sections in the order
    // create, change, remove; a heading is written only before a block's first change of that
    // kind.
    for (TipoMudanca t : kOrdem) {
      bool algum = false;
      for (const Mudanca& m : ms) {
        // A part of a record (an instruction, a modifier) new or gone
        // changes the record: only whole records are created or removed.
        const FormaMudanca f = Definicao(m.Codigo).Forma;
        // Only whole records added or removed (forms Adicionado and Removido) count as such;
        // instructions, modifiers, rules applied and renames all count as modifications.
        const TipoMudanca tm = f == FormaMudanca::Adicionado ? TipoMudanca::Adicionado
                               : f == FormaMudanca::Removido ? TipoMudanca::Removido
                                                             : TipoMudanca::Modificado;
        if (tm != t) continue;
        if (!algum) {
          out += "\n### ";
          out += t == TipoMudanca::Adicionado   ? "Criar"
                 : t == TipoMudanca::Removido ? "Remover"
                 : dados                      ? "Migrar"
                                              : "Alterar";
          out += "\n\n";
          algum = true;
        }
        out += "- ";
        if (m.Classe() == ClasseMudanca::Quebra) out += "⚠️ **Quebra o que existe** — ";
        out += umaLinha(TextoMudanca(m, messagesPT));
        out += '\n';
        // Both lines are written when either declaration is set, so a missing side shows as an
        // empty code span.
        if (!m.DeclaracaoAntes.empty() || !m.DeclaracaoDepois.empty()) {
          out += "  - Antes: `" + umaLinha(m.DeclaracaoAntes) + "`\n";
          out += "  - Agora: `" + umaLinha(m.DeclaracaoDepois) + "`\n";
        }
        // Breaking changes get their data advice as a sub-item after the message and declarations.
        if (m.Classe() == ClasseMudanca::Quebra) out += "  - " + avisoQuebra(m) + "\n";
      }
    }
  });

  // The retest section is written only when some rule, endpoint or service is named.
  const std::vector<std::string> testar = paraTestar(e);
  if (!testar.empty()) {
    out += "\n## Testar de novo\n\n";
    out += "Depois de ajustar o código, teste de novo estas regras e endpoints:\n\n";
    for (const std::string& t : testar) out += "- " + t + "\n";
  }
  return out;
}

// The help anchor is joined to the base address at compile time, so ZR_URI_DIFF must be a string
// literal.
std::string UriDeAjudaDiff() { return ZR_URI_DIFF "#changes-and-their-classes"; }
