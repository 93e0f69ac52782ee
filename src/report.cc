/*
 * Renders check and info results as machine-readable text: a JSON document, a SARIF 2.1.0 log or
 * GitHub Actions workflow commands. A check writer from NovoEscritorCheck receives findings one at
 * a time through Achado and ends with Fim, or with Falha when loading failed. Each writer emits
 * its document's opening only on the first call that needs it (aberto_) and counts entries (n_) to
 * place separators and close arrays. ContagemCheck tallies the same findings and decides validity
 * and the summary line, and RenderizarCheck drives that whole sequence in one call. Info and load
 * failures are built as single documents, and helpers turn paths into URIs and texts into
 * workflow-command syntax.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "i18n.h"
#include "parser.h"
#include "term.h"
#include "utf8.h"
#include "versao.h"

namespace {

using JSON = nlohmann::ordered_json;

// Written as the log's $schema member, quoted and escaped through textoJSON like any other text.
constexpr std::string_view kEsquemaSARIF = "https://json.schemastore.org/sarif-2.1.0.json";
constexpr std::string_view kNomeFerramenta = "zararudad";

// Invalid UTF-8 becomes U+FFFD: a source may hold any bytes, the document
// must still parse.
std::string despejar(const JSON& j) { return j.dump(-1, ' ', false, JSON::error_handler_t::replace); }

// Wrapping the text in a JSON value makes it come out quoted with quotes, backslashes and control
// characters escaped, so a path a"b becomes "a\"b".
std::string textoJSON(std::string_view s) { return despejar(JSON(std::string(s))); }

// Absent texts are null rather than "": a consumer can tell "not declared"
// from a value.
JSON textoOuNulo(std::string_view s) { return s.empty() ? JSON(nullptr) : JSON(std::string(s)); }

// Portuguese exactly when the catalogue pointer M is messagesPT; any other catalogue is reported
// as English.
bool emPortugues() { return M == &messagesPT; }

std::string_view nomeDoNivel(NivelDiag n) {
  switch (n) {
    case NivelErro: return "error";
    case NivelAviso: return "warning";
    case NivelInfo: return "info";
    case NivelOK: return "ok";
    case NivelNota: return "note";
  }
  // Reached only for a value outside the enumerators listed above.
  return "error";
}

// A detail travels with its message where a format has room for one text.
std::string mensagemComDetalhe(const Finding& a, std::string_view quebra) {
  // With detail "d", message "m" and break "\n" the result is "m\nd"; without a detail the message
  // is returned unchanged and no break is added.
  std::string out(a.Msg);
  if (!a.Detalhe.empty()) {
    out += quebra;
    out += a.Detalhe;
  }
  return out;
}

const std::vector<RegraRelatorio>& regras() {
  // Built on the first call and kept for the process, so each SARIF log reuses one table instead
  // of rebuilding it.
  static const std::vector<RegraRelatorio> r = RegrasDoRelatorio();
  return r;
}

// --- JSON ------------------------------------------------------------------

// Reports count columns in characters from 1, the end one past the token.
bool temColunas(const Finding& a) { return a.Faixa.Linha > 0; }
// Faixa counts from 0, so a token at Caractere 4 to CaractereFim 7 becomes column 5 and endColumn
// 8; the value is widened to int64_t before adding.
int64_t colunaDe(const Finding& a) { return int64_t{a.Faixa.Caractere} + 1; }
int64_t colunaFimDe(const Finding& a) { return int64_t{a.Faixa.CaractereFim} + 1; }

// ordered_json keeps members in insertion order. "detail" is always present, possibly empty;
// "line" appears only for a nonzero line, the columns only when Faixa.Linha > 0, and "suggestions"
// only when there are some.
JSON objetoAchado(const Finding& a) {
  JSON j;
  j["level"] = nomeDoNivel(a.Nivel);
  j["code"] = std::string(NomeDoCodigo(a.Codigo));
  j["message"] = a.Msg;
  j["detail"] = a.Detalhe;
  if (int64_t linha = LinhaDoAchado(a)) j["line"] = linha;
  if (temColunas(a)) {
    j["column"] = colunaDe(a);
    j["endColumn"] = colunaFimDe(a);
  }
  if (!a.Sugestoes.empty()) j["suggestions"] = a.Sugestoes;
  return j;
}

JSON objetoFalha(const FalhaRelatorio& f) {
  JSON j;
  j["code"] = std::string(f.Codigo);
  j["message"] = std::string(f.Mensagem);
  return j;
}

// The members every document opens with, one a line.
std::string aberturaJSON(std::string_view arquivo) {
  // Left open after "language", so the caller appends "findings" or "error" and closes the object.
  std::string out = "{\n";
  out += "  \"formatVersion\": " + std::to_string(kVersaoFormatoJSON) + ",\n";
  out += "  \"file\": " + textoJSON(arquivo) + ",\n";
  out += std::string("  \"language\": ") + (emPortugues() ? "\"pt-BR\"" : "\"en\"") + ",\n";
  return out;
}

// Streams one check document: the opening and "findings": [ come with the first Achado, Fim or
// Falha, and the last of Fim or Falha closes the object.
class EscritorJSON : public EscritorRelatorioCheck {
 public:
  explicit EscritorJSON(std::string_view arquivo) : arquivo_(arquivo) {}

  std::string Achado(const Finding& a) override {
    // The first finding yields the whole opening plus "\n    {...}"; the second yields only ",\n
    // {...}", because n_ was already 1.
    std::string out = abrir();
    if (n_++ > 0) out += ',';
    out += "\n    ";
    out += despejar(objetoAchado(a));
    return out;
  }

  std::string Fim(const ContagemCheck& c) override {
    // With no findings, abrir still writes the opening and fecharAchados yields "],\n", so the
    // document carries "findings": [] before "counts".
    std::string out = abrir() + fecharAchados();
    JSON contagem;
    contagem["errors"] = c.Erros;
    contagem["warnings"] = c.Avisos;
    contagem["infos"] = c.Infos;
    contagem["lexicalProblems"] = c.Problemas;
    contagem["notes"] = c.Notas;
    contagem["lintWarnings"] = c.AvisosLint;
    out += "  \"counts\": " + despejar(contagem) + ",\n";
    out += std::string("  \"strict\": ") + (c.Estrito ? "true" : "false") + ",\n";
    out += std::string("  \"valid\": ") + (c.Valido() ? "true" : "false") + "\n}\n";
    return out;
  }

  std::string Falha(const FalhaRelatorio& f) override {
    // When nothing has been written yet, the failure document stands alone, without a "findings"
    // member; otherwise the findings already sent are closed before "error".
    if (!aberto_) return RelatorioFalhaJSON(arquivo_, f, /*comValido=*/true);
    std::string out = fecharAchados();
    out += "  \"error\": " + despejar(objetoFalha(f)) + ",\n";
    out += "  \"valid\": false\n}\n";
    return out;
  }

 private:
  std::string abrir() {
    // Returns the opening only once; later calls get an empty string, so callers may call it
    // unconditionally.
    if (aberto_) return {};
    aberto_ = true;
    return aberturaJSON(arquivo_) + "  \"findings\": [";
  }
  // With entries, the bracket goes on its own line after the last one; an empty array stays "[]"
  // on the findings line.
  std::string fecharAchados() const { return n_ > 0 ? "\n  ],\n" : "],\n"; }

  std::string arquivo_;
  bool aberto_ = false;
  size_t n_ = 0;
};

// --- SARIF -----------------------------------------------------------------

std::string_view nivelSARIF(NivelDiag n) {
  switch (n) {
    case NivelErro: return "error";
    case NivelAviso: return "warning";
    // Info, OK and note levels all become SARIF "note".
    default: return "note";
  }
}

// verify's findings are the table's last rows: check's log names the rules
// before them, so that what check writes does not grow with verify.
constexpr size_t kRegrasDoCheck = static_cast<size_t>(CodigoAchado::VerTableMissing);

// The log up to the run's results: the tool with every rule the command can
// report (`comVerify`: verify's too), the language.
std::string aberturaSARIF(bool comVerify) {
  std::string out = "{\n";
  out += "  \"$schema\": " + textoJSON(kEsquemaSARIF) + ",\n";
  out += "  \"version\": \"2.1.0\",\n";
  out += "  \"runs\": [\n    {\n";
  out += "      \"tool\": {\n        \"driver\": {\n";
  out += "          \"name\": " + textoJSON(kNomeFerramenta) + ",\n";
  out += "          \"version\": " + textoJSON(kVersao) + ",\n";
  out += "          \"rules\": [";
  const auto& r = regras();
  // With comVerify every row is named; otherwise only the rows before VerTableMissing, clamped by
  // min when the table is shorter.
  const size_t n = comVerify ? r.size() : std::min(r.size(), kRegrasDoCheck);
  for (size_t i = 0; i < n; ++i) {
    // Code scanning wants a full description and help for every rule.
    JSON regra;
    regra["id"] = std::string(r[i].Codigo);
    regra["shortDescription"]["text"] = std::string(r[i].Descricao);
    std::string completa(r[i].Descricao);
    // The full description joins the message and, when there is one, the detail with a single
    // space.
    if (!r[i].Detalhe.empty()) completa += " " + std::string(r[i].Detalhe);
    regra["fullDescription"]["text"] = completa;
    regra["help"]["text"] = std::string(r[i].Ajuda);
    regra["helpUri"] = UriDeAjuda(r[i].Codigo);
    // A rule whose default level is OK gets SARIF's "none", since it reports no problem.
    regra["defaultConfiguration"]["level"] = r[i].Nivel == NivelOK ? "none" : nivelSARIF(r[i].Nivel);
    // The first rule opens on a new line and each later one is preceded by a comma.
    out += i ? ",\n            " : "\n            ";
    out += despejar(regra);
  }
  // Closes the rules array, the driver and the tool; the run stays open for language, columnKind,
  // results and invocations.
  out += "\n          ]\n        }\n      },\n";
  out += std::string("      \"language\": ") + (emPortugues() ? "\"pt-BR\"" : "\"en-US\"") + ",\n";
  // The ranges count characters, not the UTF-16 units SARIF assumes.
  out += "      \"columnKind\": \"unicodeCodePoints\",\n";
  return out;
}

// A failure to load, owned: a log over several sources reports every one at
// its end.
struct FalhaGuardada {
  // Owned copies, because FalhaRelatorio only holds string_views that are kept until the log ends.
  std::string codigo, mensagem, arquivo;
};

// executionSuccessful is true only when no failure was stored. Each failure becomes an error
// notification whose descriptor id is its code, with a location only when a file was recorded. The
// returned text also closes the run, the runs array and the log.
std::string invocacaoSARIF(const std::vector<FalhaGuardada>& falhas) {
  JSON inv;
  inv["executionSuccessful"] = falhas.empty();
  if (!falhas.empty()) {
    JSON avisos = JSON::array();
    for (const FalhaGuardada& f : falhas) {
      JSON aviso;
      aviso["level"] = "error";
      aviso["message"]["text"] = f.mensagem;
      aviso["descriptor"]["id"] = f.codigo;
      if (!f.arquivo.empty())
        aviso["locations"] = JSON::array(
            {JSON{{"physicalLocation", {{"artifactLocation", {{"uri", f.arquivo}}}}}}});
      avisos.push_back(std::move(aviso));
    }
    inv["toolExecutionNotifications"] = std::move(avisos);
  }
  return "      \"invocations\": [\n        " + despejar(inv) + "\n      ]\n    }\n  ]\n}\n";
}

class EscritorSARIF : public EscritorRelatorioCheck {
 public:
  // The path is percent-encoded once here; MudarArquivo replaces it for later findings.
  EscritorSARIF(std::string_view arquivo, bool comVerify)
      : uri_(UriDoCaminho(arquivo)), comVerify_(comVerify) {}

  std::string Achado(const Finding& a) override {
    // The "all is well" note is no result: it names no problem.
    if (a.Nivel == NivelOK) return {};
    std::string out = abrir();
    JSON r;
    r["ruleId"] = std::string(NomeDoCodigo(a.Codigo));
    // The rules are the findings table's rows, in its order.
    if (Definicao(a.Codigo)) r["ruleIndex"] = static_cast<size_t>(a.Codigo);
    r["level"] = nivelSARIF(a.Nivel);
    r["message"]["text"] = mensagemComDetalhe(a, "\n");
    JSON fisico;
    fisico["artifactLocation"]["uri"] = uri_;
    // Without a known line the location has only the artifact; the columns are added only when
    // temColunas holds.
    if (int64_t linha = LinhaDoAchado(a)) {
      fisico["region"]["startLine"] = linha;
      if (temColunas(a)) {
        fisico["region"]["startColumn"] = colunaDe(a);
        fisico["region"]["endColumn"] = colunaFimDe(a);
      }
    }
    r["locations"] = JSON::array({JSON{{"physicalLocation", std::move(fisico)}}});
    // Results are separated the same way as the rules: a newline for the first, a comma and a
    // newline for the later ones.
    out += n_++ ? ",\n        " : "\n        ";
    out += despejar(r);
    return out;
  }

  std::string Fim(const ContagemCheck&) override {
    // The counts are unused because SARIF has no summary. abrir makes a run without results still
    // carry "results": [].
    return abrir() + fecharResultados() + invocacaoSARIF(falhas_);
  }

  // The results stay, even empty, because code scanning refuses a run
  // without them; the invocation tells that they are not the whole story.
  std::string Falha(const FalhaRelatorio& f) override {
    // Stored without a file, so its notification carries no location; earlier AnotarFalha entries
    // are reported alongside it.
    falhas_.push_back({std::string(f.Codigo), std::string(f.Mensagem), {}});
    return abrir() + fecharResultados() + invocacaoSARIF(falhas_);
  }

  void MudarArquivo(std::string_view arquivo) override { uri_ = UriDoCaminho(arquivo); }

  void AnotarFalha(const FalhaRelatorio& f) override {
    // Records the current uri_, so MudarArquivo must come before this call for the failure to
    // point at the right source.
    falhas_.push_back({std::string(f.Codigo), std::string(f.Mensagem), uri_});
  }

 private:
  std::string abrir() {
    if (aberto_) return {};
    aberto_ = true;
    return aberturaSARIF(comVerify_) + "      \"results\": [";
  }
  // Same closing rule as the JSON writer, indented to the run's depth.
  std::string fecharResultados() const { return n_ > 0 ? "\n      ],\n" : "],\n"; }

  std::string uri_;
  bool comVerify_;
  std::vector<FalhaGuardada> falhas_;
  bool aberto_ = false;
  size_t n_ = 0;
};

// --- GitHub workflow commands ------------------------------------------------

class EscritorGitHub : public EscritorRelatorioCheck {
 public:
  // The path is made valid UTF-8 and escaped as a property value once, since every command repeats
  // it.
  explicit EscritorGitHub(std::string_view arquivo)
      : arquivo_(EscaparComandoGitHub(UTF8Valido(arquivo), true)) {}

  std::string Achado(const Finding& a) override {
    std::string_view comando;
    switch (a.Nivel) {
      case NivelErro: comando = "error"; break;
      case NivelAviso: comando = "warning"; break;
      case NivelInfo:
      case NivelNota: comando = "notice"; break;
      // An OK finding produces no annotation.
      default: return {};
    }
    std::string out = "::";
    out += comando;
    out += " file=" + arquivo_;
    if (int64_t linha = LinhaDoAchado(a)) {
      out += ",line=" + std::to_string(linha);
      // The annotation's end column is that of the token's last character.
      if (temColunas(a) && a.Faixa.CaractereFim > a.Faixa.Caractere) {
        out += ",col=" + std::to_string(colunaDe(a));
        out += ",endColumn=" + std::to_string(colunaFimDe(a) - 1);
      }
    }
    out += ",title=" + EscaparComandoGitHub(NomeDoCodigo(a.Codigo), true);
    out += "::";
    // Escaped as a message, so colons and commas stay literal; the detail's line break becomes
    // %0A.
    out += EscaparComandoGitHub(UTF8Valido(mensagemComDetalhe(a, "\n")), false);
    out += '\n';
    return out;
  }

  std::string Fim(const ContagemCheck& c) override {
    NivelDiag nivel;
    // The plain summary line; the level it reports is not needed here and is discarded.
    return TextoResumoCheck(c, &nivel) + "\n";
  }

  std::string Falha(const FalhaRelatorio& f) override {
    // Carries no file property, since the failure concerns loading rather than a position.
    return "::error title=" + EscaparComandoGitHub(UTF8Valido(f.Codigo), true) +
           "::" + EscaparComandoGitHub(UTF8Valido(f.Mensagem), false) + "\n";
  }

 private:
  std::string arquivo_;
};

}  // namespace

std::string_view NomeDoFormato(FormatoSaida f) {
  switch (f) {
    case FormatoSaida::Texto: return "text";
    case FormatoSaida::JSON: return "json";
    case FormatoSaida::SARIF: return "sarif";
    case FormatoSaida::GitHub: return "github";
    case FormatoSaida::Markdown: return "md";
  }
  return "text";
}

// An absent value gives text even when aceitos lacks it. On no match, nomes lists every accepted
// name, so xml against kFormatosInfo reports "text, json"; an empty value chooses the
// missing-value message.
bool LerFormato(const std::optional<std::string>& valor, std::span<const FormatoSaida> aceitos,
                std::string_view comando, FormatoSaida* out, std::string* err) {
  if (!valor) {
    *out = FormatoSaida::Texto;
    return true;
  }
  std::string nomes;
  for (FormatoSaida f : aceitos) {
    if (NomeDoFormato(f) == *valor) {
      *out = f;
      return true;
    }
    if (!nomes.empty()) nomes += ", ";
    nomes += NomeDoFormato(f);
  }
  *err = valor->empty() ? Fmt(M->ErrFormatMissing, comando, nomes)
                        : Fmt(M->ErrFormatUnknown, TextoVisivel(*valor), comando, nomes);
  return false;
}

void ContagemCheck::Contar(const Finding& a) {
  // The order matters: a lexical finding counts as a problem whatever its level, then notes, then
  // lint-only warnings; only the rest count by level, and OK counts nowhere.
  if (EhLexico(a)) {
    ++Problemas;
    return;
  }
  if (a.Nivel == NivelNota) {
    ++Notas;
    return;
  }
  if (SoComLint(a) && a.Nivel == NivelAviso) {
    ++AvisosLint;
    return;
  }
  switch (a.Nivel) {
    case NivelErro: ++Erros; break;
    case NivelAviso: ++Avisos; break;
    case NivelInfo: ++Infos; break;
    default: break;
  }
}

bool ContagemCheck::Valido() const {
  // Errors always fail. Under Estrito, warnings and lexical problems fail, and with Lint too,
  // notes and lint warnings; infos never fail. With Estrito, no Lint and AvisosLint 3, the run
  // stays valid.
  return Erros == 0 &&
         !(Estrito && (Avisos > 0 || Problemas > 0 || (Lint && (Notas > 0 || AvisosLint > 0))));
}

size_t ContagemCheck::AvisosDoResumo() const { return Avisos + (Estrito ? Problemas : 0); }

std::string TextoResumoCheck(const ContagemCheck& c, NivelDiag* nivel) {
  // Errors win over warnings: two errors and one warning give the errors line, which still names
  // the warning count and the infos.
  if (c.Erros > 0) {
    *nivel = NivelErro;
    return Fmt(M->CheckErrors, c.Erros, c.AvisosDoResumo(), c.Infos);
  }
  if (c.AvisosDoResumo() > 0) {
    *nivel = NivelAviso;
    return Fmt(M->CheckWarnings, c.AvisosDoResumo(), c.Infos);
  }
  *nivel = NivelOK;
  return M->CheckOK;
}

std::unique_ptr<EscritorRelatorioCheck> NovoEscritorCheck(FormatoSaida formato,
                                                          std::string_view arquivo,
                                                          bool comVerify) {
  // Text and Markdown have no check writer of their own and fall to JSON.
  switch (formato) {
    case FormatoSaida::SARIF: return std::make_unique<EscritorSARIF>(arquivo, comVerify);
    case FormatoSaida::GitHub: return std::make_unique<EscritorGitHub>(arquivo);
    default: return std::make_unique<EscritorJSON>(arquivo);
  }
}

// Unlike aberturaJSON it names no file. It ends inside the "files" array, where the caller places
// each source's document and the commas between them.
std::string AberturaJSONVarios() {
  std::string out = "{\n";
  out += "  \"formatVersion\": " + std::to_string(kVersaoFormatoJSON) + ",\n";
  out += std::string("  \"language\": ") + (emPortugues() ? "\"pt-BR\"" : "\"en\"") + ",\n";
  out += "  \"files\": [\n";
  return out;
}

std::string FechamentoJSONVarios(std::optional<bool> valido) {
  // Without a verdict, as for info, only the array and the object close.
  if (!valido) return "  ]\n}\n";
  return std::string("  ],\n  \"valid\": ") + (*valido ? "true" : "false") + "\n}\n";
}

std::string RenderizarCheck(FormatoSaida formato, const EntradaCheck& e) {
  auto escritor = NovoEscritorCheck(formato, e.Arquivo);
  ContagemCheck c;
  c.Estrito = e.Estrito;
  c.Lint = e.Lint;
  std::string out;
  // Each finding is counted and written in run order, so the counts given to Fim match what was
  // written.
  for (const Finding& a : e.Achados) {
    c.Contar(a);
    out += escritor->Achado(a);
  }
  // On failure Falha replaces Fim, and the counts go unused.
  out += e.Falha ? escritor->Falha(*e.Falha) : escritor->Fim(c);
  return out;
}

std::vector<RegraRelatorio> RegrasDoRelatorio() {
  std::vector<RegraRelatorio> r;
  for (const DefinicaoAchado& d : DefinicoesAchados())
    r.push_back({d.Nome, d.Nivel, messagesEN.*d.Mensagem,
                 d.Detalhe ? std::string_view(messagesEN.*d.Detalhe) : std::string_view(), d.Ajuda});
  return r;
}

std::string UriDeAjuda(std::string_view codigo) {
  // The macro's literal and "#" join at compile time; the code is lower-cased to form the anchor,
  // so a code written MixedCase becomes #mixedcase.
  std::string uri = ZR_URI_ACHADOS "#";
  // The anchor of a "## Code" heading, as Markdown renderers make it.
  uri += MinusculasASCII(codigo);
  return uri;
}

std::vector<RegraRelatorio> CodigosDeFalha() {
  // Four fixed codes named after their catalogue keys, with English messages and no help text.
  return {{NomeDaChave(&Messages::ErrFileNotFound), NivelErro, messagesEN.ErrFileNotFound, {}},
          {NomeDaChave(&Messages::ErrReadFile), NivelErro, messagesEN.ErrReadFile, {}},
          {NomeDaChave(&Messages::ErrVerifyDb), NivelErro, messagesEN.ErrVerifyDb, {}},
          {NomeDaChave(&Messages::ErrVerifyOpenapi), NivelErro, messagesEN.ErrVerifyOpenapi, {}}};
}

std::string UriDoCaminho(std::string_view caminho) {
  // "//x/a.kovra" would read as the host "x"; to the system it is "/x/a.kovra".
  while (caminho.starts_with("//")) caminho.remove_prefix(1);
  std::string out;
  out.reserve(caminho.size());
  for (char ch : caminho) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Only ASCII letters, digits, "-", ".", "_", "~" and "/" pass unchanged, so a space becomes
    // %20 and the UTF-8 bytes C3 A9 become %C3%A9.
    bool livre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (livre) {
      out += ch;
    } else {
      char hex[4];
      // "%XX" is three characters plus the terminator, which fills hex exactly.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string EscaparComandoGitHub(std::string_view s, bool propriedade) {
  std::string out;
  out.reserve(s.size());
  // The runner copies other bytes into the log as they are, and a log read
  // in a terminal would obey them: every other control character is shown
  // as the console shows it. CR and LF keep the toolkit's escapes, which the
  // runner turns back into line breaks.
  for (size_t i = 0; i <= s.size();) {
    // The text is cut at each CR or LF; quebra becomes s.size() when no break remains, so the last
    // segment is taken whole.
    const size_t quebra = std::min(s.find_first_of("\r\n", i), s.size());
    for (char c : TextoVisivel(s.substr(i, quebra - i))) {
      switch (c) {
        case '%': out += "%25"; break;
        // As a property, "a:b\nc" becomes "a%3Ab%0Ac"; as a message it becomes "a:b%0Ac".
        case ':': out += propriedade ? "%3A" : ":"; break;
        case ',': out += propriedade ? "%2C" : ","; break;
        default: out += c;
      }
    }
    // The break itself is escaped after its segment; nothing is added when the segment ran to the
    // end.
    if (quebra < s.size()) out += s[quebra] == '\r' ? "%0D" : "%0A";
    // Setting i to s.size() + 1 after the last segment ends the loop; the <= lets a trailing break
    // still yield its empty final segment.
    i = quebra + 1;
  }
  return out;
}

std::string RelatorioFalhaJSON(std::string_view arquivo, const FalhaRelatorio& f, bool comValido) {
  std::string out = aberturaJSON(arquivo);
  out += "  \"error\": " + despejar(objetoFalha(f));
  // Without comValido, as for info, "error" is the last member.
  out += comValido ? ",\n  \"valid\": false\n}\n" : "\n}\n";
  return out;
}

std::string RelatorioInfoJSON(const EntradaInfo& e) {
  // Built as a whole object rather than streamed; a section the source lacks is null, not omitted.
  const ArquivoKovra& ast = *e.Ast;
  const Projeto* p = ast.Projeto.get();
  JSON j;
  j["formatVersion"] = kVersaoFormatoJSON;
  j["file"] = std::string(e.Arquivo);
  j["language"] = emPortugues() ? "pt-BR" : "en";

  if (p) {
    j["project"] = {{"name", textoOuNulo(p->Nome)},
                    {"version", textoOuNulo(p->Versao)},
                    {"description", textoOuNulo(p->Descricao)}};
  } else {
    j["project"] = nullptr;
  }
  const Stack* s = p ? p->Stack.get() : nullptr;
  if (s) {
    j["stack"] = {{"frontend", textoOuNulo(s->Frontend)},
                  {"backend", textoOuNulo(s->Backend)},
                  {"database", textoOuNulo(s->Banco)}};
  } else {
    j["stack"] = nullptr;
  }
  // The agent is read from the stack but reported at the top level; it is null when there is no
  // stack or it is empty.
  j["agent"] = textoOuNulo(s ? s->Agente : std::string_view());
  j["entryFile"] = e.ArquivoEntrada ? JSON(*e.ArquivoEntrada) : JSON(nullptr);
  j["codeLanguage"] = textoOuNulo(p && p->Convencoes ? p->Convencoes->IdiomaDoCodigo
                                                     : std::string_view());
  JSON skills = JSON::array();
  if (p && p->Skills)
    for (std::string_view n : p->Skills->Declaradas) skills.push_back(std::string(n));
  j["skills"] = std::move(skills);
  if (ast.ConfigDB) {
    j["database"] = {{"multitenancy", textoOuNulo(ast.ConfigDB->Multitenancy)},
                     {"scope", textoOuNulo(ast.ConfigDB->Escopo)}};
  } else {
    j["database"] = nullptr;
  }

  // Counts use the model's list sizes, except lexicalProblems, which comes from the caller.
  j["counts"] = {{"tables", ast.Entidades.size()},  {"rules", ast.Regras.size()},
                 {"endpoints", ast.Endpoints.size()}, {"screens", ast.Telas.size()},
                 {"services", ast.Servicos.size()},  {"lexicalProblems", e.Problemas}};

  JSON tabelas = JSON::array();
  for (const Entidade& t : ast.Entidades)
    tabelas.push_back({{"name", std::string(t.Nome)}, {"fields", t.Campos.size()}});
  j["tables"] = std::move(tabelas);

  JSON regrasJ = JSON::array();
  for (const Regra& r : ast.Regras) regrasJ.push_back({{"name", std::string(r.Nome)}});
  j["rules"] = std::move(regrasJ);

  JSON endpoints = JSON::array();
  for (const Endpoint& ep : ast.Endpoints) {
    // The method is the route's first word when it is one.
    std::string_view rota = Aparar(ep.Rota), metodo;
    // A route "W /x" whose first word W MetodoHTTP accepts gives method W and route "/x"; a route
    // with no accepted first word keeps its whole text and method null; W alone gives route null.
    size_t espaco = rota.find_first_of(" \t");
    std::string_view primeira = rota.substr(0, espaco);
    metodo = MetodoHTTP(primeira);
    if (!metodo.empty()) {
      rota = espaco == std::string_view::npos ? std::string_view() : Aparar(rota.substr(espaco));
    }
    endpoints.push_back(
        {{"name", std::string(ep.Nome)}, {"method", textoOuNulo(metodo)}, {"route", textoOuNulo(rota)}});
  }
  j["endpoints"] = std::move(endpoints);

  JSON telas = JSON::array();
  for (const Tela& t : ast.Telas)
    telas.push_back({{"name", std::string(t.Nome)}, {"route", textoOuNulo(t.Rota)}});
  j["screens"] = std::move(telas);

  JSON servicos = JSON::array();
  for (const Servico& sv : ast.Servicos)
    servicos.push_back({{"name", std::string(sv.Nome)}, {"frequency", textoOuNulo(sv.Periodicidade)}});
  j["services"] = std::move(servicos);

  j["apiKeySource"] = e.FonteChave ? JSON(*e.FonteChave) : JSON(nullptr);
  // Pretty-printed with an indent of 2, with invalid UTF-8 replaced as in despejar, and a final
  // line feed.
  return j.dump(2, ' ', false, JSON::error_handler_t::replace) + "\n";
}
