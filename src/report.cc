#include "report.h"

#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "i18n.h"
#include "utf8.h"
#include "versao.h"

namespace {

using JSON = nlohmann::ordered_json;

constexpr std::string_view kEsquemaSARIF = "https://json.schemastore.org/sarif-2.1.0.json";
constexpr std::string_view kNomeFerramenta = "zararudad";

// Invalid UTF-8 becomes U+FFFD: a source may hold any bytes, the document
// must still parse.
std::string despejar(const JSON& j) { return j.dump(-1, ' ', false, JSON::error_handler_t::replace); }

std::string textoJSON(std::string_view s) { return despejar(JSON(std::string(s))); }

// Absent texts are null rather than "": a consumer can tell "not declared"
// from a value.
JSON textoOuNulo(std::string_view s) { return s.empty() ? JSON(nullptr) : JSON(std::string(s)); }

bool emPortugues() { return M == &messagesPT; }

std::string_view nomeDoNivel(NivelDiag n) {
  switch (n) {
    case NivelErro: return "error";
    case NivelAviso: return "warning";
    case NivelInfo: return "info";
    case NivelOK: return "ok";
  }
  return "error";
}

// A detail travels with its message where a format has room for one text.
std::string mensagemComDetalhe(const AchadoRelatorio& a, std::string_view quebra) {
  std::string out(a.Mensagem);
  if (!a.Detalhe.empty()) {
    out += quebra;
    out += a.Detalhe;
  }
  return out;
}

const std::vector<RegraRelatorio>& regras() {
  static const std::vector<RegraRelatorio> r = RegrasDoRelatorio();
  return r;
}

std::optional<size_t> indiceDaRegra(std::string_view codigo) {
  const auto& r = regras();
  for (size_t i = 0; i < r.size(); ++i)
    if (r[i].Codigo == codigo) return i;
  return std::nullopt;
}

// --- JSON ------------------------------------------------------------------

JSON objetoAchado(const AchadoRelatorio& a) {
  JSON j;
  j["level"] = nomeDoNivel(a.Nivel);
  j["code"] = std::string(a.Codigo);
  j["message"] = std::string(a.Mensagem);
  j["detail"] = std::string(a.Detalhe);
  if (a.Linha > 0) j["line"] = a.Linha;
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
  std::string out = "{\n";
  out += "  \"formatVersion\": " + std::to_string(kVersaoFormatoJSON) + ",\n";
  out += "  \"file\": " + textoJSON(arquivo) + ",\n";
  out += std::string("  \"language\": ") + (emPortugues() ? "\"pt-BR\"" : "\"en\"") + ",\n";
  return out;
}

class EscritorJSON : public EscritorRelatorioCheck {
 public:
  explicit EscritorJSON(std::string_view arquivo) : arquivo_(arquivo) {}

  std::string Achado(const AchadoRelatorio& a) override {
    std::string out = abrir();
    if (n_++ > 0) out += ',';
    out += "\n    ";
    out += despejar(objetoAchado(a));
    return out;
  }

  std::string Fim(const ContagemCheck& c) override {
    std::string out = abrir() + fecharAchados();
    JSON contagem;
    contagem["errors"] = c.Erros;
    contagem["warnings"] = c.Avisos;
    contagem["infos"] = c.Infos;
    contagem["lexicalProblems"] = c.Problemas;
    out += "  \"counts\": " + despejar(contagem) + ",\n";
    out += std::string("  \"strict\": ") + (c.Estrito ? "true" : "false") + ",\n";
    out += std::string("  \"valid\": ") + (c.Valido() ? "true" : "false") + "\n}\n";
    return out;
  }

  std::string Falha(const FalhaRelatorio& f) override {
    if (!aberto_) return RelatorioFalhaJSON(arquivo_, f, /*comValido=*/true);
    std::string out = fecharAchados();
    out += "  \"error\": " + despejar(objetoFalha(f)) + ",\n";
    out += "  \"valid\": false\n}\n";
    return out;
  }

 private:
  std::string abrir() {
    if (aberto_) return {};
    aberto_ = true;
    return aberturaJSON(arquivo_) + "  \"findings\": [";
  }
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
    default: return "note";
  }
}

// The log up to the run's results: the tool with every rule, the language.
std::string aberturaSARIF() {
  std::string out = "{\n";
  out += "  \"$schema\": " + textoJSON(kEsquemaSARIF) + ",\n";
  out += "  \"version\": \"2.1.0\",\n";
  out += "  \"runs\": [\n    {\n";
  out += "      \"tool\": {\n        \"driver\": {\n";
  out += "          \"name\": " + textoJSON(kNomeFerramenta) + ",\n";
  out += "          \"version\": " + textoJSON(kVersao) + ",\n";
  out += "          \"rules\": [";
  const auto& r = regras();
  for (size_t i = 0; i < r.size(); ++i) {
    // Code scanning wants a full description and help for every rule.
    JSON regra;
    regra["id"] = std::string(r[i].Codigo);
    regra["shortDescription"]["text"] = std::string(r[i].Descricao);
    std::string completa(r[i].Descricao);
    if (!r[i].Detalhe.empty()) completa += " " + std::string(r[i].Detalhe);
    regra["fullDescription"]["text"] = completa;
    regra["help"]["text"] = std::string(r[i].Detalhe.empty() ? r[i].Descricao : r[i].Detalhe);
    regra["defaultConfiguration"]["level"] = r[i].Nivel == NivelOK ? "none" : nivelSARIF(r[i].Nivel);
    out += i ? ",\n            " : "\n            ";
    out += despejar(regra);
  }
  out += "\n          ]\n        }\n      },\n";
  out += std::string("      \"language\": ") + (emPortugues() ? "\"pt-BR\"" : "\"en-US\"") + ",\n";
  return out;
}

std::string invocacaoSARIF(const FalhaRelatorio* f) {
  JSON inv;
  inv["executionSuccessful"] = f == nullptr;
  if (f) {
    JSON aviso;
    aviso["level"] = "error";
    aviso["message"]["text"] = std::string(f->Mensagem);
    aviso["descriptor"]["id"] = std::string(f->Codigo);
    inv["toolExecutionNotifications"] = JSON::array({aviso});
  }
  return "      \"invocations\": [\n        " + despejar(inv) + "\n      ]\n    }\n  ]\n}\n";
}

class EscritorSARIF : public EscritorRelatorioCheck {
 public:
  explicit EscritorSARIF(std::string_view arquivo) : uri_(UriDoCaminho(arquivo)) {}

  std::string Achado(const AchadoRelatorio& a) override {
    // The "all is well" note is no result: it names no problem.
    if (a.Nivel == NivelOK) return {};
    std::string out = abrir();
    JSON r;
    r["ruleId"] = std::string(a.Codigo);
    if (auto i = indiceDaRegra(a.Codigo)) r["ruleIndex"] = *i;
    r["level"] = nivelSARIF(a.Nivel);
    r["message"]["text"] = mensagemComDetalhe(a, "\n");
    JSON fisico;
    fisico["artifactLocation"]["uri"] = uri_;
    if (a.Linha > 0) fisico["region"]["startLine"] = a.Linha;
    r["locations"] = JSON::array({JSON{{"physicalLocation", std::move(fisico)}}});
    out += n_++ ? ",\n        " : "\n        ";
    out += despejar(r);
    return out;
  }

  std::string Fim(const ContagemCheck&) override { return abrir() + fecharResultados() + invocacaoSARIF(nullptr); }

  // The results stay, even empty, because code scanning refuses a run
  // without them; the invocation tells that they are not the whole story.
  std::string Falha(const FalhaRelatorio& f) override {
    return abrir() + fecharResultados() + invocacaoSARIF(&f);
  }

 private:
  std::string abrir() {
    if (aberto_) return {};
    aberto_ = true;
    return aberturaSARIF() + "      \"results\": [";
  }
  std::string fecharResultados() const { return n_ > 0 ? "\n      ],\n" : "],\n"; }

  std::string uri_;
  bool aberto_ = false;
  size_t n_ = 0;
};

// --- GitHub workflow commands ------------------------------------------------

class EscritorGitHub : public EscritorRelatorioCheck {
 public:
  explicit EscritorGitHub(std::string_view arquivo)
      : arquivo_(EscaparComandoGitHub(UTF8Valido(arquivo), true)) {}

  std::string Achado(const AchadoRelatorio& a) override {
    std::string_view comando;
    switch (a.Nivel) {
      case NivelErro: comando = "error"; break;
      case NivelAviso: comando = "warning"; break;
      case NivelInfo: comando = "notice"; break;
      default: return {};
    }
    std::string out = "::";
    out += comando;
    out += " file=" + arquivo_;
    if (a.Linha > 0) out += ",line=" + std::to_string(a.Linha);
    out += ",title=" + EscaparComandoGitHub(UTF8Valido(a.Codigo), true);
    out += "::";
    out += EscaparComandoGitHub(UTF8Valido(mensagemComDetalhe(a, "\n")), false);
    out += '\n';
    return out;
  }

  std::string Fim(const ContagemCheck& c) override {
    NivelDiag nivel;
    return TextoResumoCheck(c, &nivel) + "\n";
  }

  std::string Falha(const FalhaRelatorio& f) override {
    return "::error title=" + EscaparComandoGitHub(UTF8Valido(f.Codigo), true) +
           "::" + EscaparComandoGitHub(UTF8Valido(f.Mensagem), false) + "\n";
  }

 private:
  std::string arquivo_;
};

// The Portuguese text of a lexical problem: the same in both languages, like
// the line that check prints for it.
constexpr std::string_view kMsgProblemaLexico = "linha não reconhecida: ";

// The HTTP method that `w`, the first word of a route ("post /itens"), names
// in any case, upper-cased; empty when it names none.
std::string_view metodoHTTP(std::string_view w) {
  for (std::string_view m : {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"}) {
    if (w.size() != m.size()) continue;
    bool igual = true;
    for (size_t i = 0; i < w.size() && igual; ++i)
      igual = (w[i] & ~0x20) == m[i];
    if (igual) return m;
  }
  return {};
}

}  // namespace

std::string_view NomeDoFormato(FormatoSaida f) {
  switch (f) {
    case FormatoSaida::Texto: return "text";
    case FormatoSaida::JSON: return "json";
    case FormatoSaida::SARIF: return "sarif";
    case FormatoSaida::GitHub: return "github";
  }
  return "text";
}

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
                        : Fmt(M->ErrFormatUnknown, *valor, comando, nomes);
  return false;
}

AchadoRelatorio AchadoDeProblema(const ProblemaLexico& p, std::string* msg) {
  msg->assign(kMsgProblemaLexico);
  *msg += trechoProblema(p.Conteudo);
  AchadoRelatorio a;
  a.Nivel = NivelAviso;
  a.Codigo = kCodigoProblemaLexico;
  a.Mensagem = *msg;
  a.Linha = p.Linha;
  a.Lexico = true;
  return a;
}

AchadoRelatorio AchadoDeDiagnostico(const Diagnostico& d) {
  AchadoRelatorio a;
  a.Nivel = d.Nivel;
  a.Codigo = NomeDaChave(d.Chave);
  // Only findings made by hand have no key; they still need a code.
  if (a.Codigo.empty()) a.Codigo = "Unknown";
  a.Mensagem = d.Msg;
  a.Detalhe = d.Detalhe;
  if (d.Pos && d.Pos->Linha > 0) a.Linha = d.Pos->Linha;
  return a;
}

void ContagemCheck::Contar(const AchadoRelatorio& a) {
  if (a.Lexico) {
    ++Problemas;
    return;
  }
  switch (a.Nivel) {
    case NivelErro: ++Erros; break;
    case NivelAviso: ++Avisos; break;
    case NivelInfo: ++Infos; break;
    default: break;
  }
}

bool ContagemCheck::Valido() const { return Erros == 0 && !(Estrito && (Avisos > 0 || Problemas > 0)); }

size_t ContagemCheck::AvisosDoResumo() const { return Avisos + (Estrito ? Problemas : 0); }

std::string TextoResumoCheck(const ContagemCheck& c, NivelDiag* nivel) {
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
                                                          std::string_view arquivo) {
  switch (formato) {
    case FormatoSaida::SARIF: return std::make_unique<EscritorSARIF>(arquivo);
    case FormatoSaida::GitHub: return std::make_unique<EscritorGitHub>(arquivo);
    default: return std::make_unique<EscritorJSON>(arquivo);
  }
}

std::string RenderizarCheck(FormatoSaida formato, const EntradaCheck& e) {
  auto escritor = NovoEscritorCheck(formato, e.Arquivo);
  ContagemCheck c;
  c.Estrito = e.Estrito;
  std::string out;
  for (const AchadoRelatorio& a : e.Achados) {
    c.Contar(a);
    out += escritor->Achado(a);
  }
  out += e.Falha ? escritor->Falha(*e.Falha) : escritor->Fim(c);
  return out;
}

std::vector<RegraRelatorio> RegrasDoRelatorio() {
  std::vector<RegraRelatorio> r;
  r.push_back({kCodigoProblemaLexico, NivelAviso, messagesEN.RuleLexUnrecognizedLine, {}});
  // A validator finding's key begins with "Val" and names its level; its
  // detail's key is the same name followed by "Det".
  const auto chaves = ChavesMensagem();
  for (const ChaveMensagem& c : chaves) {
    if (!c.nome.starts_with("Val") || c.nome.ends_with("Det")) continue;
    NivelDiag nivel = c.nome.starts_with("ValErr")    ? NivelErro
                      : c.nome.starts_with("ValWarn") ? NivelAviso
                      : c.nome.starts_with("ValInfo") ? NivelInfo
                                                      : NivelOK;
    std::string_view detalhe;
    for (const ChaveMensagem& d : chaves) {
      if (d.nome.size() == c.nome.size() + 3 && d.nome.starts_with(c.nome) && d.nome.ends_with("Det"))
        detalhe = messagesEN.*d.campo;
    }
    r.push_back({c.nome, nivel, messagesEN.*c.campo, detalhe});
  }
  return r;
}

std::vector<RegraRelatorio> CodigosDeFalha() {
  return {{NomeDaChave(&Messages::ErrFileNotFound), NivelErro, messagesEN.ErrFileNotFound, {}},
          {NomeDaChave(&Messages::ErrReadFile), NivelErro, messagesEN.ErrReadFile, {}}};
}

std::string UriDoCaminho(std::string_view caminho) {
  std::string out;
  out.reserve(caminho.size());
  for (char ch : caminho) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool livre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (livre) {
      out += ch;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string EscaparComandoGitHub(std::string_view s, bool propriedade) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      case ':': out += propriedade ? "%3A" : ":"; break;
      case ',': out += propriedade ? "%2C" : ","; break;
      default: out += c;
    }
  }
  return out;
}

std::string UTF8Valido(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    int32_t cp;
    size_t n = DecodificarUTF8(s, i, &cp);
    if (cp < 0)
      out += "\xEF\xBF\xBD";
    else
      out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

std::string RelatorioFalhaJSON(std::string_view arquivo, const FalhaRelatorio& f, bool comValido) {
  std::string out = aberturaJSON(arquivo);
  out += "  \"error\": " + despejar(objetoFalha(f));
  out += comValido ? ",\n  \"valid\": false\n}\n" : "\n}\n";
  return out;
}

std::string RelatorioInfoJSON(const EntradaInfo& e) {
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
    size_t espaco = rota.find_first_of(" \t");
    std::string_view primeira = rota.substr(0, espaco);
    metodo = metodoHTTP(primeira);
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
  return j.dump(2, ' ', false, JSON::error_handler_t::replace) + "\n";
}
