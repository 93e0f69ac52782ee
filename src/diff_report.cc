#include "diff_report.h"

#include <nlohmann/json.hpp>

#include "i18n.h"
#include "term.h"
#include "utf8.h"
#include "versao.h"

namespace {

using JSON = nlohmann::ordered_json;

constexpr std::string_view kEsquemaSARIF = "https://json.schemastore.org/sarif-2.1.0.json";

bool emPortugues() { return M == &messagesPT; }

// Invalid UTF-8 becomes U+FFFD: a source may hold any bytes, the document
// must still parse.
std::string despejar(const JSON& j, int recuo) {
  return j.dump(recuo, ' ', false, JSON::error_handler_t::replace);
}

JSON textoOuNulo(std::string_view s) { return s.empty() ? JSON(nullptr) : JSON(std::string(s)); }

const char* Messages::*const kSubstantivos[] = {
    &Messages::DiffElemProject,   &Messages::DiffElemStack,        &Messages::DiffElemConventions,
    &Messages::DiffElemSkill,     &Messages::DiffElemDatabase,     &Messages::DiffElemTable,
    &Messages::DiffElemField,     &Messages::DiffElemRelationship, &Messages::DiffElemRule,
    &Messages::DiffElemEndpoint,  &Messages::DiffElemInputField,   &Messages::DiffElemResponse,
    &Messages::DiffElemScreen,    &Messages::DiffElemWireframe,    &Messages::DiffElemService,
    &Messages::DiffElemSecurity,
};
static_assert(std::size(kSubstantivos) == static_cast<size_t>(ElementoMudanca::Seguranca) + 1);

// Indexed by ClasseMudanca.
const char* Messages::*const kRotulos[] = {&Messages::DiffClassCosmetic, &Messages::DiffClassAdditive,
                                           &Messages::DiffClassBehaviour, &Messages::DiffClassBreaking};
const char* Messages::*const kTitulosMD[] = {&Messages::DiffMdCosmetic, &Messages::DiffMdAdditive,
                                             &Messages::DiffMdBehaviour, &Messages::DiffMdBreaking};
// The change module's headings: fixed Portuguese, like every generated file.
constexpr std::string_view kTitulosModulo[] = {"Cosméticas", "Adições", "Mudam o comportamento",
                                               "Quebram o que existe"};

size_t indice(ClasseMudanca c) { return static_cast<size_t>(c); }

// "Table 'Clientes'", "Field 'Clientes.email'", or the noun alone for a
// block that has no name.
std::string assunto(const Mudanca& m) {
  std::string out = M->*kSubstantivos[static_cast<size_t>(m.Elemento)];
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
  if (m.Linha > 0) return std::string(e.Novo) + ":" + std::to_string(m.Linha);
  if (m.LinhaAntiga > 0) return std::string(e.Antigo) + ":" + std::to_string(m.LinhaAntiga);
  return {};
}

// The changes of each class, heaviest first, each class in list order.
template <class F>
void porClasse(std::span<const Mudanca> ms, F f) {
  for (ClasseMudanca c : kClassesPorPeso) {
    std::vector<const Mudanca*> da;
    for (const Mudanca& m : ms)
      if (m.Classe() == c) da.push_back(&m);
    if (!da.empty()) f(c, da);
  }
}

std::string resumo(const ContagemMudancas& c) {
  if (c.Total() == 0) return M->DiffNone;
  return Fmt(M->DiffSummary, c.Total(), c.PorClasse[indice(ClasseMudanca::Quebra)],
             c.PorClasse[indice(ClasseMudanca::Comportamento)],
             c.PorClasse[indice(ClasseMudanca::Aditiva)],
             c.PorClasse[indice(ClasseMudanca::Cosmetica)]);
}

// Changes of the --fail-on class or heavier.
size_t alcancados(const ContagemMudancas& c, ClasseMudanca limite) {
  size_t n = 0;
  for (size_t i = indice(limite); i < std::size(c.PorClasse); ++i) n += c.PorClasse[i];
  return n;
}

std::string cabecalho(const EntradaDiff& e) {
  return e.Desde ? Fmt(M->DiffHeaderSince, e.Novo, *e.Desde) : Fmt(M->DiffHeader, e.Antigo, e.Novo);
}

// --- Console -------------------------------------------------------------------

size_t letras(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string colorir(ClasseMudanca c, std::string_view s) {
  switch (c) {
    case ClasseMudanca::Quebra: return cvermelho(s);
    case ClasseMudanca::Comportamento: return camarelo(s);
    case ClasseMudanca::Aditiva: return cverde(s);
    case ClasseMudanca::Cosmetica: return ccinza(s);
  }
  return std::string(s);
}

// What a colour helper puts around any text, found once: a report of many
// thousands of changes would otherwise ask the terminal question (a system
// call) twice a line, a fifth of the time of a large comparison.
struct Envoltorio {
  std::string antes, depois;
  explicit Envoltorio(std::string (*colorir)(std::string_view)) {
    const std::string modelo = colorir("\x01");
    const size_t k = modelo.find('\x01');
    antes = modelo.substr(0, k);
    depois = modelo.substr(k + 1);
  }
  std::string operator()(std::string_view s) const { return antes + std::string(s) + depois; }
};

std::string texto(const EntradaDiff& e) {
  std::string out = "\n  " + negrito(TextoVisivel(cabecalho(e))) + "\n";
  const Envoltorio cinza(ccinza);
  if (e.AntigoAusente && e.Desde)
    out += "  " + ccinza(TextoVisivel(Fmt(M->DiffAbsentAtRev, e.Novo, *e.Desde))) + "\n";
  // The labels line up in the active language.
  size_t largura = 0;
  for (auto r : kRotulos) largura = std::max(largura, letras(M->*r));
  bool algum = false;
  porClasse(e.Mudancas, [&](ClasseMudanca c, const std::vector<const Mudanca*>& ms) {
    if (!algum) out += "\n";
    algum = true;
    std::string rotulo = M->*kRotulos[indice(c)];
    rotulo.append(largura - letras(rotulo), ' ');
    std::string inicio = "  ";
    inicio += colorir(c, rotulo);
    inicio += "  ";
    for (const Mudanca* m : ms) {
      out += inicio;
      out += TextoVisivel(TextoMudanca(*m));
      const std::string lugar = onde(e, *m);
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
  out += c.Total() == 0 ? cverde(M->DiffNone) : std::string(resumo(c));
  out += "\n";
  if (FalhouDiff(e))
    out += "  " + cvermelho(Fmt(M->DiffFailOn, NomeDaClasse(*e.FalharEm), alcancados(c, *e.FalharEm))) +
           "\n";
  return out;
}

// --- JSON ----------------------------------------------------------------------

// The documents are written a member a line and a change a line, each piece
// dumped on its own: a tree of every change first cost more than the two
// parses of a large comparison, and a third more memory.

// `"nome": valor,` on a line of its own, two spaces in.
std::string membro(std::string_view nome, const JSON& valor) {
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
  out += membro("formatVersion", kVersaoFormatoDiff);
  out += membro("old", std::string(e.Antigo));
  out += membro("new", std::string(e.Novo));
  out += membro("since", e.Desde ? JSON(std::string(*e.Desde)) : JSON(nullptr));
  out += membro("commit", textoOuNulo(e.Commit));
  out += membro("oldMissing", e.AntigoAusente);
  out += membro("language", emPortugues() ? "pt-BR" : "en");
  return out;
}

// The last member, which ends the document.
std::string ultimo(std::string_view nome, const JSON& valor) {
  std::string out = membro(nome, valor);
  out.erase(out.size() - 2, 1);  // its comma
  return out + "}\n";
}

std::string json(const EntradaDiff& e) {
  std::string out = abertura(e);
  out += "  \"changes\": [";
  for (size_t i = 0; i < e.Mudancas.size(); ++i) {
    const Mudanca& m = e.Mudancas[i];
    JSON x;
    x["code"] = std::string(Definicao(m.Codigo).Nome);
    x["class"] = std::string(NomeDaClasse(m.Classe()));
    x["element"] = std::string(NomeDoElemento(m.Elemento));
    x["message"] = TextoMudanca(m);
    x["owner"] = textoOuNulo(m.Dono);
    x["name"] = textoOuNulo(m.Nome);
    x["attribute"] = textoOuNulo(m.Atributo);
    x["before"] = textoOuNulo(m.Antes);
    x["after"] = textoOuNulo(m.Depois);
    if (m.Linha > 0) x["line"] = m.Linha;
    if (m.LinhaAntiga > 0) x["oldLine"] = m.LinhaAntiga;
    if (m.Semelhanca > 0) x["similarity"] = m.Semelhanca;
    out += i ? ",\n    " : "\n    ";
    out += despejar(x, -1);
  }
  out += e.Mudancas.empty() ? "],\n" : "\n  ],\n";
  const ContagemMudancas c = ContarMudancas(e.Mudancas);
  JSON contagem;
  for (ClasseMudanca k : kClassesPorPeso)
    contagem[std::string(NomeDaClasse(k))] = c.PorClasse[indice(k)];
  contagem["total"] = c.Total();
  out += membro("counts", contagem);
  out += membro("failOn", e.FalharEm ? JSON(std::string(NomeDaClasse(*e.FalharEm))) : JSON(nullptr));
  out += ultimo("passed", !FalhouDiff(e));
  return out;
}

// --- SARIF ---------------------------------------------------------------------

std::string_view nivelSARIF(ClasseMudanca c) {
  switch (c) {
    case ClasseMudanca::Quebra: return "error";
    case ClasseMudanca::Comportamento: return "warning";
    default: return "note";
  }
}

// The log up to the run's results: the tool with every code as a rule.
std::string aberturaSARIF() {
  std::string out = "{\n";
  out += "  \"$schema\": " + despejar(JSON(std::string(kEsquemaSARIF)), -1) + ",\n";
  out += "  \"version\": \"2.1.0\",\n";
  out += "  \"runs\": [\n    {\n      \"tool\": {\n        \"driver\": {\n";
  out += "          \"name\": \"zararudad\",\n";
  out += "          \"version\": " + despejar(JSON(std::string(kVersao)), -1) + ",\n";
  out += "          \"rules\": [";
  bool primeira = true;
  for (const DefinicaoMudanca& d : DefinicoesMudancas()) {
    JSON r;
    r["id"] = std::string(d.Nome);
    r["shortDescription"]["text"] = std::string(d.Ajuda);
    r["fullDescription"]["text"] =
        std::string(d.Ajuda) + " Class: " + std::string(NomeDaClasse(d.Classe)) + ".";
    r["help"]["text"] = std::string(d.Ajuda);
    r["helpUri"] = UriDeAjudaDiff();
    r["defaultConfiguration"]["level"] = nivelSARIF(d.Classe);
    r["properties"]["class"] = std::string(NomeDaClasse(d.Classe));
    out += primeira ? "\n            " : ",\n            ";
    primeira = false;
    out += despejar(r, -1);
  }
  out += "\n          ]\n        }\n      },\n";
  out += std::string("      \"language\": ") + (emPortugues() ? "\"pt-BR\"" : "\"en-US\"") + ",\n";
  out += "      \"results\": [";
  return out;
}

// The rest of the log after `n` results.
std::string fechamentoSARIF(size_t n, const JSON& invocacao) {
  std::string out = n ? "\n      ],\n" : "],\n";
  out += "      \"invocations\": [\n        " + despejar(invocacao, -1) + "\n      ]\n    }\n  ]\n}\n";
  return out;
}

std::string sarif(const EntradaDiff& e) {
  const std::string uri = UriDoCaminho(e.Novo);
  std::string out = aberturaSARIF();
  for (size_t i = 0; i < e.Mudancas.size(); ++i) {
    const Mudanca& m = e.Mudancas[i];
    JSON r;
    r["ruleId"] = std::string(Definicao(m.Codigo).Nome);
    r["ruleIndex"] = static_cast<size_t>(m.Codigo);
    r["level"] = nivelSARIF(m.Classe());
    r["message"]["text"] = TextoMudanca(m);
    JSON fisico;
    fisico["artifactLocation"]["uri"] = uri;
    // A change with no place in the newer source (a table gone) is about
    // the file: its first line, as code scanning wants a region.
    fisico["region"]["startLine"] = m.Linha > 0 ? m.Linha : 1;
    r["locations"] = JSON::array({JSON{{"physicalLocation", std::move(fisico)}}});
    r["properties"]["class"] = std::string(NomeDaClasse(m.Classe()));
    out += i ? ",\n        " : "\n        ";
    out += despejar(r, -1);
  }
  JSON inv;
  inv["executionSuccessful"] = true;
  return out + fechamentoSARIF(e.Mudancas.size(), inv);
}

// --- GitHub workflow commands ------------------------------------------------------

std::string github(const EntradaDiff& e) {
  const std::string arquivo = EscaparComandoGitHub(UTF8Valido(e.Novo), true);
  std::string out;
  for (const Mudanca& m : e.Mudancas) {
    switch (m.Classe()) {
      case ClasseMudanca::Quebra: out += "::error"; break;
      case ClasseMudanca::Comportamento: out += "::warning"; break;
      default: out += "::notice"; break;
    }
    out += " file=" + arquivo;
    if (m.Linha > 0) out += ",line=" + std::to_string(m.Linha);
    out += ",title=" + EscaparComandoGitHub(Definicao(m.Codigo).Nome, true);
    out += "::" + EscaparComandoGitHub(UTF8Valido(TextoMudanca(m)), false) + "\n";
  }
  const ContagemMudancas c = ContarMudancas(e.Mudancas);
  out += resumo(c) + "\n";
  if (FalhouDiff(e))
    out += Fmt(M->DiffFailOn, NomeDaClasse(*e.FalharEm), alcancados(c, *e.FalharEm)) + "\n";
  return out;
}

// --- Markdown ------------------------------------------------------------------

std::string markdown(const EntradaDiff& e) {
  std::string out = "## " + TextoVisivel(cabecalho(e)) + "\n\n";
  if (e.AntigoAusente && e.Desde)
    out += "> " + TextoVisivel(Fmt(M->DiffAbsentAtRev, e.Novo, *e.Desde)) + "\n\n";
  porClasse(e.Mudancas, [&](ClasseMudanca c, const std::vector<const Mudanca*>& ms) {
    out += "### " + std::string(M->*kTitulosMD[indice(c)]) + " (" + std::to_string(ms.size()) +
           ")\n\n";
    for (const Mudanca* m : ms) {
      out += "- " + TextoVisivel(TextoMudanca(*m));
      const std::string lugar = onde(e, *m);
      if (!lugar.empty()) out += " (`" + TextoVisivel(lugar) + "`)";
      out += "\n";
    }
    out += "\n";
  });
  out += resumo(ContarMudancas(e.Mudancas)) + "\n";
  return out;
}

// --- Failures ---------------------------------------------------------------------

std::string falhaJSON(const EntradaDiff& e, const FalhaRelatorio& f) {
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
  return aberturaSARIF() + fechamentoSARIF(0, inv);
}

}  // namespace

bool FalhouDiff(const EntradaDiff& e) {
  return e.FalharEm && ContarMudancas(e.Mudancas).Alcanca(*e.FalharEm);
}

std::string TextoMudanca(const Mudanca& m) {
  const std::string s = assunto(m);
  switch (Definicao(m.Codigo).Forma) {
    case FormaMudanca::Adicionado:
      return m.Depois.empty() ? Fmt(M->DiffAdded, s) : Fmt(M->DiffAddedValue, s, m.Depois);
    case FormaMudanca::Removido:
      return m.Antes.empty() ? Fmt(M->DiffRemoved, s) : Fmt(M->DiffRemovedValue, s, m.Antes);
    case FormaMudanca::Renomeado: return Fmt(M->DiffRenamed, s, m.Depois, m.Semelhanca);
    case FormaMudanca::Regrafado: return Fmt(M->DiffRespelled, s, m.Depois);
    case FormaMudanca::Alterado:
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
  return s;
}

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
  const std::string_view rev = e.Desde ? *e.Desde : e.Antigo;
  std::string out = "<!-- GERADO AUTOMATICAMENTE PELO ZARARUDAD — NÃO EDITE ESTE ARQUIVO -->\n\n";
  out += "# Mudanças desde ";
  out += rev;
  out += "\n\n";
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
    out += e.Commit.substr(0, 12);
    out += "`)";
  }
  out += ". O código escrito a partir dela segue a versão anterior: ajuste-o a estas mudanças, "
         "começando pelas que quebram o que existe. Os outros módulos já descrevem a versão atual.\n\n";
  if (e.AntigoAusente) {
    out += "> `";
    out += e.Novo;
    out += "` não existia em `";
    out += rev;
    out += "`: todas as partes são novas.\n\n";
  }
  bool primeira = true;
  porClasse(e.Mudancas, [&](ClasseMudanca c, const std::vector<const Mudanca*>& ms) {
    if (!primeira) out += "\n";
    primeira = false;
    out += "## ";
    out += kTitulosModulo[indice(c)];
    out += " (" + std::to_string(ms.size()) + ")\n\n";
    // One change a line: a text spread over lines would break the list.
    for (const Mudanca* m : ms) {
      std::string linha = TextoMudanca(*m);
      for (char& ch : linha)
        if (ch == '\n' || ch == '\r') ch = ' ';
      out += "- " + linha + "\n";
    }
  });
  return out;
}

std::string UriDeAjudaDiff() { return ZR_URI_DIFF "#changes-and-their-classes"; }
