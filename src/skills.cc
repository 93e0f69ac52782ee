/*
 * Suggests skills by matching the spec's AST against a built-in JSON catalogue. carregarCatalogo
 * decodes the catalogue once and caches it. AnalisarSkills builds the lower-cased text of the
 * AST's free-text parts, then tests each catalogue entry that was not declared, trigger by
 * trigger. gatilhoAtivado recognises a few exact trigger sentences and several "prefix + phrase"
 * forms; each form looks at either specific AST fields or the gathered text. The result goes to
 * the console and Markdown renderers.
 */
#include "skills.h"

#include <optional>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "i18n.h"
#include "term.h"
#include "utf8.h"

namespace {

using json = nlohmann::json;

// The decoded built-in catalogue; set once, on the first successful decode.
std::optional<SkillCatalog> catalogo;

// Appends the text of `j[chave]` to `out` when it is a string. Returns false
// when the key is present with another type.
bool lerTexto(const json& j, const char* chave, std::string* out) {
  auto it = j.find(chave);
  // An absent or null key counts as success and leaves *out untouched, so a missing "version" or
  // "id" stays empty; a present string replaces *out instead of appending to it.
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  *out = it->get_ref<const std::string&>();
  return true;
}

bool contem(std::string_view s, std::string_view parte) {
  return s.find(parte) != std::string_view::npos;
}

// Joins pieces with single spaces, empty pieces included, so "a", "", "b"
// gives "a  b": phrases may match across the boundary of two pieces.
class Juntador {
 public:
  void add(std::string_view s) {
    if (!primeiro_) texto_ += ' ';
    primeiro_ = false;
    texto_ += s;
  }
  void add(const ListaTextos& v) {
    for (const auto& s : v) add(s);
  }
  const std::string& texto() const { return texto_; }

 private:
  std::string texto_;
  bool primeiro_ = true;
};

}  // namespace

std::string decodificarCatalogo(std::string_view texto, SkillCatalog* out) {
  *out = SkillCatalog{};
  // With allow_exceptions false, bad JSON produces a discarded value instead of throwing, which
  // lets this function keep its never-throws promise.
  json doc = json::parse(texto.begin(), texto.end(), nullptr,
                         /*allow_exceptions=*/false);
  if (doc.is_discarded()) return "invalid JSON";
  if (!doc.is_object()) return "the catalogue is not an object";
  SkillCatalog cat;
  if (!lerTexto(doc, "version", &cat.Version)) return "\"version\" is not a text";
  auto skills = doc.find("skills");
  if (skills != doc.end() && !skills->is_null()) {
    if (!skills->is_array()) return "\"skills\" is not a list";
    for (const json& e : *skills) {
      if (!e.is_object()) return "a skill is not an object";
      SkillCatalogEntry entrada;
      if (!lerTexto(e, "id", &entrada.ID) ||
          !lerTexto(e, "descricao", &entrada.Descricao)) {
        return "a skill field is not a text";
      }
      auto g = e.find("gatilhos");
      if (g != e.end() && !g->is_null()) {
        if (!g->is_array()) return "\"gatilhos\" is not a list";
        for (const json& t : *g) {
          if (!t.is_string()) return "a trigger is not a text";
          // Triggers keep their document order, which is the order AnalisarSkills tests them in.
          entrada.Gatilhos.push_back(t.get_ref<const std::string&>());
        }
      }
      cat.Skills.push_back(std::move(entrada));
    }
  }
  *out = std::move(cat);
  return "";
}

const SkillCatalog& carregarCatalogo() {
  if (catalogo) return *catalogo;
  SkillCatalog cat;
  // A failed decode falls through to the static empty catalogue; the reference stays valid for the
  // whole program.
  if (!decodificarCatalogo(skillsCatalogBytes, &cat).empty()) {
    // Not cached: the next call tries again.
    static const SkillCatalog vazio;
    return vazio;
  }
  catalogo = std::move(cat);
  return *catalogo;
}

std::string textoDoAST(const ArquivoKovra& ast) {
  Juntador j;
  if (const Projeto* p = ast.Projeto.get()) {
    j.add(p->Descricao);
    j.add(p->Instrucoes);
    if (p->Stack) j.add(p->Stack->Autenticacao);
    if (p->Convencoes) j.add(p->Convencoes->Instrucoes);
  }
  for (const Entidade& e : ast.Entidades) {
    j.add(e.Instrucoes);
    for (const Campo& c : e.Campos) j.add(c.Tipo);
  }
  for (const Endpoint& ep : ast.Endpoints) {
    j.add(ep.Rota);
    j.add(ep.Instrucoes);
    j.add(ep.Acoes);
  }
  for (const Tela& t : ast.Telas) {
    j.add(t.Instrucoes);
    j.add(t.Layout);
  }
  for (const Servico& s : ast.Servicos) {
    j.add(s.Instrucoes);
    j.add(s.Acoes);
  }
  if (const Seguranca* seg = ast.Seguranca.get()) {
    j.add(seg->Acesso);
    j.add(seg->Instrucoes);
  }
  // Lower-casing the joined text once means each trigger only has to lower-case its own phrase
  // before searching.
  return Minusculas(j.texto());
}

bool gatilhoAtivado(std::string_view gatilho, const ArquivoKovra& ast,
                    std::string_view textoAST) {
  // The trigger is lower-cased, so the letter case used in the catalogue does not matter.
  const std::string g = Minusculas(gatilho);
  const std::string_view gv = g;

  if (gv == "campo tipo arquivo em entidade") {
    for (const Entidade& e : ast.Entidades) {
      for (const Campo& c : e.Campos) {
        if (contem(Minusculas(c.Tipo), "arquivo")) return true;
      }
    }
    return false;
  }
  // Checked before the "tela com " prefix loop; otherwise this trigger would search the gathered
  // text for "layout recomendar".
  if (gv == "tela com layout recomendar") {
    for (const Tela& t : ast.Telas) {
      // Compared as written, without lower-casing, so only the exact spelling matches.
      if (t.Layout == "recomendar") return true;
    }
    return false;
  }

  constexpr std::string_view kAutenticacao = "autenticacao menciona ";
  if (gv.starts_with(kAutenticacao)) {
    if (!ast.Projeto || !ast.Projeto->Stack) return false;
    return contem(Minusculas(ast.Projeto->Stack->Autenticacao),
                  gv.substr(kAutenticacao.size()));
  }

  constexpr std::string_view kSeguranca = "seguranca menciona ";
  if (gv.starts_with(kSeguranca)) {
    if (!ast.Seguranca) return false;
    // Looks only at the security block, with Instrucoes and Acesso joined and lower-cased, not at
    // the whole gathered text.
    Juntador j;
    j.add(ast.Seguranca->Instrucoes);
    j.add(ast.Seguranca->Acesso);
    return contem(Minusculas(j.texto()), gv.substr(kSeguranca.size()));
  }

  // Every remaining form searches the gathered text. "endpoint com " is
  // treated like its neighbours "tela com " and "servico com ", so the
  // catalogue's endpoint triggers can fire at all.
  constexpr std::string_view kTexto[] = {
      "instrucoes menciona ", "endpoint menciona ", "endpoint com ", "tela com ",
  };
  for (std::string_view prefixo : kTexto) {
    // For example, "endpoint com upload de arquivo" searches for "upload de arquivo" anywhere in
    // textoAST, not only in endpoints.
    if (gv.starts_with(prefixo)) return contem(textoAST, gv.substr(prefixo.size()));
  }

  constexpr std::string_view kServicoMenciona = "servico menciona ";
  constexpr std::string_view kServicoCom = "servico com ";
  if (gv.starts_with(kServicoMenciona) || gv.starts_with(kServicoCom)) {
    std::string_view resto = gv;
    // The two prefixes are stripped one after the other; "servico com periodicidade alta" leaves
    // "periodicidade alta" to be found anywhere in the gathered text.
    if (resto.starts_with(kServicoMenciona)) resto.remove_prefix(kServicoMenciona.size());
    if (resto.starts_with(kServicoCom)) resto.remove_prefix(kServicoCom.size());
    return contem(textoAST, resto);
  }
  // A trigger in no recognised form never fires.
  return false;
}

ResultadoSkills AnalisarSkills(const ArquivoKovra& ast) {
  ResultadoSkills r;
  if (ast.Projeto && ast.Projeto->Skills) {
    const auto& d = ast.Projeto->Skills->Declaradas;
    r.Declaradas.assign(d.begin(), d.end());
  }

  const std::string texto = textoDoAST(ast);
  std::unordered_set<std::string> declaradas;
  // Declared names are lower-cased before comparison, but e.ID is not, so only a catalogue ID
  // written in lower case can match a declared skill.
  for (const std::string& d : r.Declaradas) declaradas.insert(Minusculas(d));

  for (const SkillCatalogEntry& e : carregarCatalogo().Skills) {
    if (declaradas.count(e.ID)) continue;
    for (const std::string& g : e.Gatilhos) {
      // The first trigger that fires becomes the Motivo, and the break keeps it to at most one
      // suggestion per skill.
      if (gatilhoAtivado(g, ast, texto)) {
        r.Sugeridas.push_back({e.ID, g});
        break;
      }
    }
  }
  return r;
}

std::string skillsParaConsole(const ResultadoSkills& r) {
  if (r.Declaradas.empty() && r.Sugeridas.empty()) return "";
  std::string out;
  out += "\n";
  out += negrito("  " + Fmt(M->SkillsHeader)) + "\n";
  out += "\n";
  if (!r.Declaradas.empty()) {
    out += "  " + Fmt(M->SkillsDeclared, r.Declaradas.size()) + "\n";
    for (const std::string& d : r.Declaradas) {
      out += "    " + cverde("✅") + " " + TextoVisivel(d) + "\n";  // named in the source
    }
  }
  if (!r.Sugeridas.empty()) {
    out += "\n";
    out += camarelo("  " + Fmt(M->SkillsSuggested)) + "\n";
    for (const SkillSugerida& s : r.Sugeridas) {
      out += "    " + ccinza("•") + " " + s.ID + "\n";
      out += "      " + ccinza(Fmt(M->SkillsTrigger, s.Motivo)) + "\n";
    }
    out += "\n";
    out += ccinza("  " + Fmt(M->SkillsAddHint)) + "\n";
  }
  return out;
}

std::string skillsParaMD(const ResultadoSkills& r) {
  std::string out;
  if (!r.Declaradas.empty()) {
    out += "## Skills requeridas\n\n";
    for (const std::string& d : r.Declaradas) out += "- " + d + "\n";
    out += "\n";
  }
  if (!r.Sugeridas.empty()) {
    out += "## Skills sugeridas pelo compilador\n\n";
    for (const SkillSugerida& s : r.Sugeridas) out += "- " + s.ID + " (" + s.Motivo + ")\n";
    out += "\n";
  }
  return out;
}
