/*
 * Serves a Model Context Protocol session over JSON-RPC 2.0, one message per line.
 * ServidorMcp::Tratar parses each body with bounded depth and value count, then hands the object
 * to Impl::tratar. That checks the envelope, drops notifications and responses, finds the method
 * in kMetodos and refuses everything but initialize and ping until initialize has succeeded. Tool
 * calls check their arguments against the input schema from kFerramentas, parsed once in
 * catalogo(), and only then run the tool's function against the shared AcervoFontes. Resources
 * expose each source's generated modules under kEsquemaUri URIs. RodarMcp drives all this through
 * RodarTransporte with LeitorLinhas framing.
 */
#include "mcp.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "i18n.h"
#include "lsp_json.h"
#include "mcp_transport.h"
#include "report.h"
#include "term.h"
#include "utf8.h"
#include "versao.h"

using json = nlohmann::json;

namespace {

// The protocol's own code for a resource that does not exist.
constexpr int kErroRecurso = -32002;

// Newest first: inicializar falls back to the first entry, and chamarFerramenta compares versions
// as strings, which orders them correctly only because every entry has the same fixed-width form.
constexpr std::string_view kVersoes[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
// From this version on, arguments a tool cannot take are the tool's error,
// which the model sees and can correct, not the protocol's.
constexpr std::string_view kVersaoErroDeEntrada = "2025-11-25";

// The prefix of every resource URI: uriDoModulo builds them, lerRecurso takes them apart, and
// listarModelos advertises the pattern.
constexpr std::string_view kEsquemaUri = "kovra://";

// Read once by the agent when the session starts: how to use the tools
// sparingly.
constexpr std::string_view kInstrucoes =
    "KOVRA descriptions of a system to build. Call kovra_outline first, then kovra_get or "
    "kovra_module for what the task needs; kovra_check lists the findings, kovra_diff what "
    "changed since a git revision.";

// dump(-1) writes compact JSON with no line break, and strings escape control characters, so each
// answer stays one line of the output; ensure_ascii is off, so non-ASCII text goes out as UTF-8.
std::string despejar(const json& j) {
  // Texts from sources may hold invalid UTF-8: it goes out replaced.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A JSON-RPC error object; `id` is null when the request's id could not be read.
json erro(const json& id, int codigo, std::string_view mensagem) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", codigo}, {"message", mensagem}}}};
}

// Null when `o` is not an object or lacks the key; the pointer points into `o` and is valid only
// while `o` lives unchanged.
const json* membro(const json& o, const char* chave) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(chave);
  return it == o.end() ? nullptr : &*it;
}

// Only a string value counts: a number or object under the key is treated like an absent key.
const std::string* textoEm(const json& o, const char* chave) {
  const json* v = membro(o, chave);
  return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

// Joins at most `maximo` items and marks the rest with an ellipsis; for {"a","b","c"} with maximo
// 2 the result is "a, b, …".
std::string juntar(const std::vector<std::string>& v, size_t maximo = SIZE_MAX) {
  std::string out;
  for (size_t i = 0; i < v.size() && i < maximo; ++i) {
    if (i) out += ", ";
    out += v[i];
  }
  if (v.size() > maximo) out += ", …";
  return out;
}

// ---------------------------------------------------------------------------
// Tools. Each is one row of kFerramentas and one function; the row's input
// schema is the whole check of the arguments, done before the function runs.

// What a tool gives back: a structured result and its text, or an error the
// model reads (isError).
struct ResultadoFerramenta {
  // Null when `erro` is set; otherwise it is sent as structuredContent.
  json estruturado;  // null with `erro`
  // When left empty, chamarFerramenta fills it with the serialised `estruturado`.
  std::string texto;  // empty: the structured result, serialised
  bool erro = false;
};

// A failed tool call: text only, which the model reads as the tool's error.
ResultadoFerramenta falhou(std::string texto) {
  return ResultadoFerramenta{nullptr, std::move(texto), true};
}

// Empty when the key is absent or not a string, so callers cannot tell these cases apart from an
// empty argument.
std::string argumento(const json& args, const char* chave) {
  const std::string* s = textoEm(args, chave);
  return s ? *s : std::string();
}

// The names of the sources, for a message: the first few.
std::string listaDeFontes(const std::vector<std::string>& nomes) { return juntar(nomes, 20); }

// The error for a source name that names none: the nearest names.
ResultadoFerramenta semFonte(AcervoFontes& a, std::string_view nome) {
  // `vistas` points into `nomes`, so `nomes` must outlive every use of the views.
  const std::vector<std::string> nomes = a.Nomes();
  const std::vector<std::string_view> vistas(nomes.begin(), nomes.end());
  std::string texto = Fmt(M->McpErrNoSource, TextoVisivel(nome));
  const std::vector<std::string> proximos = NomesProximos(nome, vistas, 5);
  // Near names come first; the plain list, capped at 20, is given only when nothing is near and
  // there is a source at all.
  if (!proximos.empty()) texto += "; " + Fmt(M->McpNearest, juntar(proximos));
  else if (!nomes.empty()) texto += " (" + listaDeFontes(nomes) + ")";
  return falhou(std::move(texto));
}

// The sources a tool asks about: the one named in "source", else every one.
std::vector<std::string> fontesPedidas(AcervoFontes& a, const json& args) {
  // A named source is returned as named even if it does not exist; the caller's Obter reports
  // that.
  if (const std::string* s = textoEm(args, "source")) return {*s};
  return a.Nomes();
}

// The one source a tool works on: the one named, or the only one there is.
// Null otherwise, with the tool's error in `*r` and why in `*falha` (a file
// that cannot be read: kovra_check reports it as check does).
FonteAnalisada* umaFonte(AcervoFontes& a, const json& args, ResultadoFerramenta* r,
                         FalhaFonte* falha, std::string* nome) {
  if (const std::string* s = textoEm(args, "source")) {
    *nome = *s;
  } else {
    const std::vector<std::string> nomes = a.Nomes();
    // With no "source", exactly one source must exist: none and several are both errors, the
    // second listing the names.
    if (nomes.size() != 1) {
      *r = falhou(nomes.empty() ? Fmt(M->McpErrNoSources, TextoVisivel(a.Raiz()))
                                : Fmt(M->McpErrWhichSource, nomes.size(), listaDeFontes(nomes)));
      return nullptr;
    }
    *nome = nomes[0];
  }
  FonteAnalisada* f = a.Obter(*nome, falha);
  if (f) return f;
  // An unknown name gets the nearest names; a file that exists but fails to read leaves its
  // message and `*falha`, which ferramentaCheck uses to build a check report.
  if (falha->naoEhFonte) *r = semFonte(a, *nome);
  else *r = falhou(falha->mensagem);
  return nullptr;
}

ResultadoFerramenta ferramentaEsboco(AcervoFontes& a, const json& args) {
  ResultadoFerramenta r;
  const bool uma = textoEm(args, "source") != nullptr;
  bool cortado = false;
  std::vector<std::string> nomes;
  // One named source: a name that is not a source makes the whole call fail below.
  if (uma) nomes.push_back(argumento(args, "source"));
  else nomes = a.Nomes(&cortado);
  json fontes = json::array();
  for (const std::string& nome : nomes) {
    FalhaFonte falha;
    if (FonteAnalisada* f = a.Obter(nome, &falha)) {
      fontes.push_back(EsbocoFonte(*f));
    } else if (uma && falha.naoEhFonte) {
      return semFonte(a, nome);
    } else if (!falha.naoEhFonte) {
      fontes.push_back(json{{"source", nome}, {"error", falha.mensagem}});
    }
  }
  // Both members are always present, as the output schema requires.
  r.estruturado = json{{"sources", std::move(fontes)}, {"truncated", cortado}};
  return r;
}

// The name a tool reports as not found: the nearest of that kind in the
// sources looked at.
ResultadoFerramenta naoAchado(AcervoFontes& a, const std::vector<std::string>& fontes, bool uma,
                              TipoConsulta tipo, std::string_view nome) {
  // Names come from every source looked at, copied into strings at once so they outlive each
  // source's loop turn.
  std::vector<std::string> guarda, todos;
  for (const std::string& f : fontes) {
    FalhaFonte falha;
    if (FonteAnalisada* fa = a.Obter(f, &falha))
      for (std::string_view n : NomesDoTipo(*fa, tipo, &guarda)) todos.emplace_back(n);
  }
  // The same name declared in several sources is suggested once.
  std::sort(todos.begin(), todos.end());
  todos.erase(std::unique(todos.begin(), todos.end()), todos.end());
  const std::vector<std::string_view> vistas(todos.begin(), todos.end());
  const std::string_view palavra = NomeDoTipoConsulta(tipo);
  // With one named source, the message names it; otherwise it speaks of all sources.
  std::string texto = uma ? Fmt(M->McpErrNotFound, palavra, TextoVisivel(nome), fontes[0])
                          : Fmt(M->McpErrNotFoundAny, palavra, TextoVisivel(nome));
  const std::vector<std::string> proximos = NomesProximos(nome, vistas, 5);
  if (!proximos.empty()) texto += "; " + Fmt(M->McpNearest, juntar(proximos));
  return falhou(std::move(texto));
}

// kovra_get and kovra_references: the first source, in order, that declares
// the item.
template <class F>
ResultadoFerramenta procurarItem(AcervoFontes& a, const json& args, F&& responder) {
  TipoConsulta tipo;
  LerTipoConsulta(argumento(args, "kind"), &tipo);  // the schema's enum allows only kinds
  const std::string nome = argumento(args, "name");
  const bool uma = textoEm(args, "source") != nullptr;
  ResultadoFerramenta r;
  const std::vector<std::string> fontes = fontesPedidas(a, args);
  // No sources at all is reported before any search.
  if (fontes.empty()) return falhou(Fmt(M->McpErrNoSources, TextoVisivel(a.Raiz())));
  for (const std::string& f : fontes) {
    FalhaFonte falha;
    FonteAnalisada* fa = a.Obter(f, &falha);
    if (!fa) {
      // Only a named source's failure ends the search; when searching all, unreadable sources are
      // skipped.
      if (uma) return falha.naoEhFonte ? semFonte(a, f) : falhou(falha.mensagem);
      continue;
    }
    // The first source, in Nomes order, whose answer is not empty wins; later sources are not
    // read.
    if (std::optional<json> j = responder(*fa, tipo, nome)) {
      r.estruturado = std::move(*j);
      return r;
    }
  }
  return naoAchado(a, fontes, uma, tipo, nome);
}

// The schema cannot make "name" depend on "kind", so that rule is checked here, after the schema
// check.
ResultadoFerramenta ferramentaItem(AcervoFontes& a, const json& args) {
  TipoConsulta tipo;
  LerTipoConsulta(argumento(args, "kind"), &tipo);
  // A source has one project and one security block: they need no name.
  if (tipo != TipoConsulta::Projeto && tipo != TipoConsulta::Seguranca && !textoEm(args, "name"))
    return falhou(Fmt(M->McpErrArgMissing, "name"));
  return procurarItem(a, args, [](FonteAnalisada& f, TipoConsulta t, std::string_view nome) {
    return ItemFonte(f, t, nome);
  });
}

// References are capped at kLimiteReferenciasMcp; the answer's "truncated" member says when the
// cap was hit.
ResultadoFerramenta ferramentaReferencias(AcervoFontes& a, const json& args) {
  return procurarItem(a, args, [](FonteAnalisada& f, TipoConsulta t, std::string_view nome) {
    return ReferenciasFonte(f, t, nome, kLimiteReferenciasMcp);
  });
}

ResultadoFerramenta ferramentaCheck(AcervoFontes& a, const json& args) {
  ResultadoFerramenta r;
  FalhaFonte falha;
  std::string nome;
  FonteAnalisada* f = umaFonte(a, args, &r, &falha, &nome);
  std::string relatorio;
  // Three outcomes: a report of the source, a check failure report for an unreadable file, or
  // umaFonte's error as it stands.
  if (f) {
    relatorio = RelatorioCheckFonte(*f);
  } else if (falha.chave) {
    // What check reports of a source it cannot read.
    relatorio = NovoEscritorCheck(FormatoSaida::JSON, nome)
                    ->Falha({NomeDaChave(falha.chave), falha.mensagem});
  } else {
    // No source and no failure key: `r` already holds the error umaFonte set.
    return r;
  }
  // The text sent is the report itself, byte for byte; the parse, which does not throw, only fills
  // structuredContent.
  r.estruturado = json::parse(relatorio, nullptr, false);
  r.texto = std::move(relatorio);
  return r;
}

// lerRecurso reverses this by splitting at the last '/' and percent-decoding both halves.
std::string uriDoModulo(std::string_view fonte, std::string_view modulo) {
  std::string uri(kEsquemaUri);
  uri += UriDoCaminho(fonte);
  uri += '/';
  uri += UriDoCaminho(modulo);
  return uri;
}

ResultadoFerramenta ferramentaModulo(AcervoFontes& a, const json& args) {
  ResultadoFerramenta r;
  FalhaFonte falha;
  std::string nome;
  FonteAnalisada* f = umaFonte(a, args, &r, &falha, &nome);
  if (!f) return r;
  const std::string pedido = argumento(args, "module");
  const ArquivoGerado* m = ModuloFonte(*f, pedido);
  // An unknown module lists the source's module names, so the model can retry with one of them.
  if (!m) {
    std::vector<std::string> nomes;
    for (const ArquivoGerado& g : ModulosFonte(*f)) nomes.push_back(g.Nome);
    return falhou(Fmt(M->McpErrNoModule, nome, TextoVisivel(pedido), juntar(nomes)));
  }
  r.estruturado = json{{"source", nome},
                       {"module", m->Nome},
                       {"uri", uriDoModulo(nome, m->Nome)},
                       {"text", BytesDoModulo(*m)}};
  return r;
}

ResultadoFerramenta ferramentaDiff(AcervoFontes& a, const json& args) {
  ResultadoFerramenta r;
  FalhaFonte falha;
  std::string nome;
  FonteAnalisada* f = umaFonte(a, args, &r, &falha, &nome);
  if (!f) return r;
  const std::string desde = argumento(args, "since");
  ArquivoNaRevisao antigo;
  std::string err;
  // No repository, no git, a revision git does not know: the model reads
  // the line and can try another revision.
  if (!a.LerNaRevisao(nome, desde, &antigo, &err)) return falhou(std::move(err));
  // The diff command's own document, parsed rather than rebuilt: the tool
  // reports what diff reports, members and all.
  std::string relatorio = RelatorioDiffFonte(*f, antigo, desde);
  // As in ferramentaCheck, the exact report text is what the model reads.
  r.estruturado = json::parse(relatorio, nullptr, false);
  r.texto = std::move(relatorio);
  return r;
}

// One row per tool: `entrada` is parsed once by catalogo() and is the only argument check before
// `executar` runs.
struct Ferramenta {
  std::string_view nome;
  std::string_view descricao;
  std::string_view entrada;  // inputSchema
  std::string_view saida;    // outputSchema
  // Called only after conferirArgumentos has accepted `args`.
  ResultadoFerramenta (*executar)(AcervoFontes&, const json& args);
};

// The whole tools/list answer stays under 4 KB, so that listing the tools
// costs an agent little: every word here is read by a model on every
// session. A test holds it to that.
constexpr Ferramenta kFerramentas[] = {
    {"kovra_outline",
     "Each source's blocks and items (kind, name, line). Call first.",
     R"({"type":"object","properties":{"source":{"type":"string","description":"One source; all when absent"}},"additionalProperties":false})",
     R"({"type":"object","properties":{"sources":{"type":"array","items":{"type":"object"}},"truncated":{"type":"boolean"}},"required":["sources","truncated"]})",
     &ferramentaEsboco},
    {"kovra_get",
     "One item: its fields as data and its section of the generated Markdown module.",
     R"({"type":"object","properties":{"kind":{"type":"string","enum":["project","table","rule","endpoint","screen","service","security"]},"name":{"type":"string","description":"Not for project, security"},"source":{"type":"string"}},"required":["kind"],"additionalProperties":false})",
     R"({"type":"object","properties":{"source":{"type":"string"},"kind":{"type":"string"},"name":{"type":"string"},"line":{"type":"integer"},"module":{"type":["string","null"]},"data":{"type":"object"},"markdown":{"type":"string"}},"required":["source","kind","data","markdown"]})",
     &ferramentaItem},
    {"kovra_references",
     "Where a table, field (Table.field) or rule is used: relationships, rules, mentions in text.",
     R"({"type":"object","properties":{"kind":{"type":"string","enum":["table","field","rule"]},"name":{"type":"string"},"source":{"type":"string"}},"required":["kind","name"],"additionalProperties":false})",
     R"({"type":"object","properties":{"source":{"type":"string"},"declaration":{"type":"object"},"references":{"type":"array","items":{"type":"object"}},"truncated":{"type":"boolean"}},"required":["source","references","truncated"]})",
     &ferramentaReferencias},
    {"kovra_check",
     "Findings of one source, as `zararudad check --format json` reports them.",
     R"({"type":"object","properties":{"source":{"type":"string"}},"additionalProperties":false})",
     R"({"type":"object","properties":{"file":{"type":"string"},"findings":{"type":"array"},"valid":{"type":"boolean"}},"required":["file","valid"]})",
     &ferramentaCheck},
    {"kovra_module",
     "One generated Markdown module, byte for byte as `zararudad compile` writes it.",
     R"({"type":"object","properties":{"module":{"type":"string","description":"dados, regras, ... or its file name"},"source":{"type":"string"}},"required":["module"],"additionalProperties":false})",
     R"({"type":"object","properties":{"source":{"type":"string"},"module":{"type":"string"},"uri":{"type":"string"},"text":{"type":"string"}},"required":["source","module","uri","text"]})",
     &ferramentaModulo},
    {"kovra_diff",
     "What changed in one source since a git revision, as `zararudad diff --since` reports it.",
     R"({"type":"object","properties":{"since":{"type":"string","description":"Commit, branch or tag"},"source":{"type":"string"}},"required":["since"],"additionalProperties":false})",
     R"({"type":"object","properties":{"changes":{"type":"array","items":{"type":"object"}},"counts":{"type":"object"}},"required":["changes","counts"]})",
     &ferramentaDiff},
};

// Whether `v` has the schema type `tipo`.
bool temTipo(const json& v, std::string_view tipo) {
  // Each known schema type maps to a JSON kind; "integer" accepts signed and unsigned whole
  // numbers but no fractions.
  if (tipo == "string") return v.is_string();
  if (tipo == "integer") return v.is_number_integer();
  if (tipo == "boolean") return v.is_boolean();
  if (tipo == "object") return v.is_object();
  if (tipo == "array") return v.is_array();
  // An unknown or absent type (the empty string from value()) accepts any value.
  return true;
}

// Checks `args` against `esquema`, as far as the tools' schemas go: the
// members' types and enums, the required ones, no others. False with the
// message for the model in `*err`.
bool conferirArgumentos(const json& esquema, const json& args, std::string* err) {
  // Every tool schema in kFerramentas has "properties", which this lookup depends on.
  const json& props = esquema["properties"];
  // Every argument must be a declared property; the first unknown, mistyped or out-of-enum one
  // stops the check with its message.
  for (const auto& [chave, v] : args.items()) {
    auto p = props.find(chave);
    if (p == props.end()) {
      *err = Fmt(M->McpErrArgUnknown, TextoVisivel(chave));
      return false;
    }
    const std::string tipo = p->value("type", "");
    if (!temTipo(v, tipo)) {
      *err = Fmt(M->McpErrArgType, chave, tipo);
      return false;
    }
    // Enum membership uses JSON equality, so the value must match type as well as text.
    if (auto e = p->find("enum"); e != p->end() && std::find(e->begin(), e->end(), v) == e->end()) {
      std::vector<std::string> valores;
      // The enum values of these schemas are all strings.
      for (const json& x : *e) valores.push_back(x.get<std::string>());
      *err = Fmt(M->McpErrArgEnum, chave, juntar(valores));
      return false;
    }
  }
  // Missing required members are checked only after every given member passed, so a call with both
  // kinds of fault reports the bad member.
  if (auto req = esquema.find("required"); req != esquema.end())
    for (const json& r : *req)
      if (!args.contains(r.get<std::string>())) {
        *err = Fmt(M->McpErrArgMissing, r.get<std::string>());
        return false;
      }
  return true;
}

// The tools as tools/list gives them, built once from the table.
struct CatalogoFerramentas {
  // The tools/list answer, built once and sent as is.
  json lista = json::array();
  // Indexed like kFerramentas: chamarFerramenta uses the row's index to find its schema.
  std::vector<json> entradas;  // each tool's input schema, parsed
};

const CatalogoFerramentas& catalogo() {
  // Built on first use, once; a schema literal that failed to parse would throw from this first
  // call.
  static const CatalogoFerramentas c = [] {
    CatalogoFerramentas c;
    for (const Ferramenta& f : kFerramentas) {
      json entrada = json::parse(f.entrada);
      c.lista.push_back(json{{"name", f.nome},
                             {"description", f.descricao},
                             {"inputSchema", entrada},
                             {"outputSchema", json::parse(f.saida)},
                             {"annotations", {{"readOnlyHint", true}, {"openWorldHint", false}}}});
      c.entradas.push_back(std::move(entrada));
    }
    return c;
  }();
  return c;
}

// "%XX" decoded; false for a "%" not followed by two hexadecimal digits.
bool decodificarPorcento(std::string_view s, std::string* out) {
  // "a%2Fb" becomes "a/b"; the decoded bytes may be any value, NUL included, and need not be
  // UTF-8.
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      *out += s[i];
      continue;
    }
    unsigned v = 0;
    // A '%' among the last two characters has no room for two digits.
    if (i + 3 > s.size()) return false;
    const auto [p, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
    // from_chars must take both characters: "%4g" stops at 'g', so `p` falls short and decoding
    // fails.
    if (ec != std::errc() || p != s.data() + i + 3) return false;
    *out += static_cast<char>(v);
    i += 2;
  }
  return true;
}

}  // namespace

// A view of the static table, valid for the whole run.
std::span<const std::string_view> VersoesMcp() { return kVersoes; }

struct ServidorMcp::Impl {
  // Not owned: set by the constructor and used by every tool and resource method, so it must
  // outlive the server.
  AcervoFontes* fontes;
  // Set by the first successful initialize; until then only initialize and ping are answered.
  bool inicializado = false;
  // Decides, in chamarFerramenta, whether bad arguments are a protocol error or a tool error.
  std::string versao;  // the version agreed on

  // `codigo` 0 means `resultado` is the answer; any other code turns the answer into an error with
  // `mensagem`.
  struct Resposta {
    json resultado;
    int codigo = 0;
    std::string mensagem;
  };
  using Requisicao = void (Impl::*)(const json& params, Resposta* r);

  void tratar(const json& msg, std::vector<std::string>* saida);

  void inicializar(const json& params, Resposta* r);
  void ping(const json&, Resposta* r) { r->resultado = json::object(); }
  void listarFerramentas(const json& params, Resposta* r);
  void chamarFerramenta(const json& params, Resposta* r);
  void listarRecursos(const json& params, Resposta* r);
  void lerRecurso(const json& params, Resposta* r);
  void listarModelos(const json& params, Resposta* r);

  // Marks the request's parameters as invalid; the handler returns without setting a result.
  void invalido(Resposta* r, std::string mensagem) {
    r->codigo = kErroParametros;
    r->mensagem = std::move(mensagem);
  }
};

namespace {

struct MetodoMcp {
  std::string_view nome;
  ServidorMcp::Impl::Requisicao f;
  // Only initialize and ping are true in kMetodos.
  bool antesDeIniciar;  // answered before initialize
};

constexpr MetodoMcp kMetodos[] = {
    {"initialize", &ServidorMcp::Impl::inicializar, true},
    {"ping", &ServidorMcp::Impl::ping, true},
    {"tools/list", &ServidorMcp::Impl::listarFerramentas, false},
    {"tools/call", &ServidorMcp::Impl::chamarFerramenta, false},
    {"resources/list", &ServidorMcp::Impl::listarRecursos, false},
    {"resources/read", &ServidorMcp::Impl::lerRecurso, false},
    {"resources/templates/list", &ServidorMcp::Impl::listarModelos, false},
};

}  // namespace

void ServidorMcp::Impl::tratar(const json& msg, std::vector<std::string>* saida) {
  auto responder = [&](const json& j) { saida->push_back(despejar(j)); };
  // Anything but an object, a batch array included, is an invalid request with a null id.
  if (!msg.is_object()) {
    // A batch as well: the protocol has none since 2025-06-18.
    responder(erro(nullptr, kErroRequisicao, M->LspErrInvalidRequest));
    return;
  }
  const json* id = membro(msg, "id");
  // An id that is null, fractional, boolean or structured cannot be echoed back, so the error goes
  // out with a null id; {"id":1.5} gets that error.
  if (id && !id->is_string() && !id->is_number_integer()) {
    responder(erro(nullptr, kErroRequisicao, M->LspErrInvalidRequest));
    return;
  }
  const json idResposta = id ? *id : json(nullptr);
  const std::string* versaoRpc = textoEm(msg, "jsonrpc");
  const json* metodo = membro(msg, "method");
  // A message with an id, no method and a result or error is a client's response to nothing this
  // server sent, and is dropped.
  if (!metodo && id && (membro(msg, "result") || membro(msg, "error"))) return;  // a response
  const json* params = membro(msg, "params");
  // "params": null is treated as absent, so handlers see an empty object.
  if (params && params->is_null()) params = nullptr;
  if (!versaoRpc || *versaoRpc != "2.0" || !metodo || !metodo->is_string() ||
      (params && !params->is_object())) {
    // A notification gets no answer, even to say that it is malformed.
    if (id || !metodo) responder(erro(idResposta, kErroRequisicao, M->LspErrInvalidRequest));
    return;
  }
  // Notifications (initialized, cancelled, progress) need nothing: each
  // request is answered before the next message is read, so a cancellation
  // always arrives after its request's answer.
  if (!id) return;
  const std::string& nome = metodo->get_ref<const std::string&>();
  // Shared empty params for requests that carry none.
  static const json kSemParametros = json::object();
  const json& p = params ? *params : kSemParametros;
  for (const MetodoMcp& m : kMetodos) {
    if (m.nome != nome) continue;
    // A known method that needs initialize is refused before it runs; an unknown one falls through
    // to method-not-found even before initialize.
    if (!inicializado && !m.antesDeIniciar) {
      responder(erro(idResposta, kErroRequisicao, M->LspErrNotInitialized));
      return;
    }
    Resposta r;
    (this->*m.f)(p, &r);
    if (r.codigo != 0) responder(erro(idResposta, r.codigo, r.mensagem));
    else responder(json{{"jsonrpc", "2.0"}, {"id", idResposta}, {"result", std::move(r.resultado)}});
    return;
  }
  responder(erro(idResposta, kErroMetodo, Fmt(M->LspErrMethodNotFound, TextoVisivel(nome))));
}

void ServidorMcp::Impl::inicializar(const json& params, Resposta* r) {
  // A second initialize is refused and leaves the agreed version as it was.
  if (inicializado) {
    r->codigo = kErroRequisicao;
    r->mensagem = M->LspErrAlreadyInitialized;
    return;
  }
  const std::string* pedida = textoEm(params, "protocolVersion");
  // protocolVersion must be a string; anything else is invalid params and leaves the session
  // uninitialised.
  if (!pedida) return invalido(r, Fmt(M->LspErrInvalidParams, "initialize"));
  // The client's version when served, else the newest.
  versao = kVersoes[0];
  for (std::string_view v : kVersoes)
    if (v == *pedida) versao = v;
  inicializado = true;
  r->resultado = {
      {"protocolVersion", versao},
      {"capabilities",
       {{"tools", {{"listChanged", false}}},
        {"resources", {{"subscribe", false}, {"listChanged", false}}}}},
      {"serverInfo", {{"name", "zararudad"}, {"version", kVersao}}},
      {"instructions", kInstrucoes},
  };
}

void ServidorMcp::Impl::listarFerramentas(const json&, Resposta* r) {
  r->resultado = {{"tools", catalogo().lista}};
}

void ServidorMcp::Impl::chamarFerramenta(const json& params, Resposta* r) {
  const std::string* nome = textoEm(params, "name");
  const json* args = membro(params, "arguments");
  if (args && args->is_null()) args = nullptr;
  if (!nome || (args && !args->is_object()))
    return invalido(r, Fmt(M->LspErrInvalidParams, "tools/call"));
  static const json kSemArgumentos = json::object();
  const json& a = args ? *args : kSemArgumentos;
  const Ferramenta* f = nullptr;
  size_t i = 0;
  // `i` is kept after the loop: it indexes catalogo().entradas for this tool's schema.
  for (; i < std::size(kFerramentas); ++i)
    if (kFerramentas[i].nome == *nome) {
      f = &kFerramentas[i];
      break;
    }
  // An unknown tool name is always a protocol error, whatever the version.
  if (!f) return invalido(r, Fmt(M->McpErrUnknownTool, TextoVisivel(*nome)));

  ResultadoFerramenta res;
  if (std::string err; !conferirArgumentos(catalogo().entradas[i], a, &err)) {
    // Below kVersaoErroDeEntrada, compared as strings, bad arguments are invalid params; from it
    // on they are a tool result with isError, which the model reads.
    if (versao < kVersaoErroDeEntrada) return invalido(r, std::move(err));
    res = falhou(std::move(err));
  } else {
    res = f->executar(*fontes, a);
  }
  // A tool that gave no text has its structured result serialised as the text content.
  if (res.texto.empty()) res.texto = despejar(res.estruturado);
  r->resultado = {{"content", json::array({{{"type", "text"}, {"text", std::move(res.texto)}}})},
                  {"isError", res.erro}};
  // structuredContent is sent only with a successful result, as errors carry none.
  if (!res.erro) r->resultado["structuredContent"] = std::move(res.estruturado);
}

void ServidorMcp::Impl::listarRecursos(const json& params, Resposta* r) {
  // The cursor is the number of sources already listed.
  size_t inicio = 0;
  if (const json* c = membro(params, "cursor"); c && !c->is_null()) {
    const std::string* s = c->is_string() ? c->get_ptr<const std::string*>() : nullptr;
    // The cursor must be all decimal digits: "+1", " 1" and "1x" are refused; a non-string cursor
    // is refused too.
    const auto [p, ec] = s ? std::from_chars(s->data(), s->data() + s->size(), inicio)
                           : std::from_chars_result{nullptr, std::errc::invalid_argument};
    if (!s || ec != std::errc() || p != s->data() + s->size())
      return invalido(r, Fmt(M->McpErrCursor, s ? TextoVisivel(*s) : std::string("?")));
  }
  const std::vector<std::string> nomes = fontes->Nomes();
  json recursos = json::array();
  size_t i = inicio;
  // A page holds up to kFontesPorPaginaMcp sources, not resources; each source adds one entry per
  // module, so a page can hold many more entries.
  for (; i < nomes.size() && i - inicio < kFontesPorPaginaMcp; ++i) {
    FalhaFonte falha;
    FonteAnalisada* f = fontes->Obter(nomes[i], &falha);
    // An unreadable source yields nothing but still counts toward the page, so cursors stay in
    // step with Nomes.
    if (!f) continue;
    for (const ArquivoGerado& m : ModulosFonte(*f))
      recursos.push_back(json{{"uri", uriDoModulo(nomes[i], m.Nome)},
                              {"name", nomes[i] + "/" + m.Nome},
                              {"mimeType", "text/markdown"},
                              {"size", kMarcaBOM.size() + m.Conteudo.size()}});
  }
  r->resultado = {{"resources", std::move(recursos)}};
  // The cursor is the index of the first source not listed; were a page 10 sources, 25 sources
  // would give cursors "10" and "20", and the third page none.
  if (i < nomes.size()) r->resultado["nextCursor"] = std::to_string(i);
}

void ServidorMcp::Impl::lerRecurso(const json& params, Resposta* r) {
  const std::string* uri = textoEm(params, "uri");
  if (!uri) return invalido(r, Fmt(M->LspErrInvalidParams, "resources/read"));
  auto naoAchado = [&] {
    r->codigo = kErroRecurso;
    r->mensagem = Fmt(M->McpErrResourceNotFound, TextoVisivel(*uri));
  };
  // kovra://<source>/<module>: the module is the last element, a source
  // may have several.
  std::string_view resto = *uri;
  // The last '/' splits the URI, so a source name may hold slashes while a module name cannot hold
  // a literal one.
  const size_t barra = resto.rfind('/');
  if (!resto.starts_with(kEsquemaUri) || barra == std::string_view::npos ||
      barra < kEsquemaUri.size())
    return naoAchado();
  std::string fonte, modulo;
  // Malformed percent escapes make the resource not found rather than invalid params.
  if (!decodificarPorcento(resto.substr(kEsquemaUri.size(), barra - kEsquemaUri.size()), &fonte) ||
      !decodificarPorcento(resto.substr(barra + 1), &modulo))
    return naoAchado();
  FalhaFonte falha;
  FonteAnalisada* f = fontes->Obter(fonte, &falha);
  const ArquivoGerado* m = nullptr;
  // An unreadable source has no modules; with several matches the last module of that name wins.
  if (f)
    for (const ArquivoGerado& g : ModulosFonte(*f))
      if (g.Nome == modulo) m = &g;
  if (!m) return naoAchado();
  r->resultado = {{"contents", json::array({{{"uri", *uri},
                                             {"mimeType", "text/markdown"},
                                             {"text", BytesDoModulo(*m)}}})}};
}

void ServidorMcp::Impl::listarModelos(const json&, Resposta* r) {
  r->resultado = {
      {"resourceTemplates",
       json::array({{{"uriTemplate", std::string(kEsquemaUri) + "{source}/{module}"},
                     {"name", "kovra-module"},
                     {"description", "A module of a source, as compile writes it"},
                     {"mimeType", "text/markdown"}}})}};
}

// `fontes` is stored, not owned; see Impl::fontes.
ServidorMcp::ServidorMcp(AcervoFontes* fontes) : impl_(std::make_unique<Impl>()) {
  impl_->fontes = fontes;
}
ServidorMcp::~ServidorMcp() = default;

std::vector<std::string> ServidorMcp::Tratar(std::string corpo) {
  std::vector<std::string> saida;
  json msg;
  const DesmontarAoSair desmontar{&msg};
  // Bounded in depth and in values before any tree is built.
  const LeituraJson lido = LerJsonLimitado(corpo, &msg);
  // The body is freed before handling, as Tratar's contract allows, so a large message is not held
  // twice while it is answered.
  std::string().swap(corpo);
  // The message could not be read, so no id is known and each error goes out with a null id.
  switch (lido) {
    case LeituraJson::Ok: break;
    case LeituraJson::Invalido:
      saida.push_back(despejar(erro(nullptr, kErroParse, M->LspErrParse)));
      return saida;
    case LeituraJson::Profundo:
      saida.push_back(
          despejar(erro(nullptr, kErroRequisicao, Fmt(M->LspErrTooDeep, kProfundidadeMaxLsp))));
      return saida;
    case LeituraJson::Grande:
      saida.push_back(
          despejar(erro(nullptr, kErroRequisicao, Fmt(M->LspErrTooManyValues, kValoresMaxLsp))));
      return saida;
    case LeituraJson::SemMemoria:
      saida.push_back(despejar(erro(nullptr, kErroInterno, M->LspErrNoMemory)));
      return saida;
  }
  // A request too large for memory, or a library error: that message fails,
  // the session goes on.
  auto falhou = [&](const char* mensagem) {
    saida.clear();
    const json* id = membro(msg, "id");
    const std::string* metodo = textoEm(msg, "method");
    if (id && (id->is_string() || id->is_number_integer()))
      saida.push_back(despejar(erro(*id, kErroInterno, Fmt(mensagem, metodo ? TextoVisivel(*metodo) : ""))));
  };
  // Only this message's handling is guarded; an exception ends the request, not the session.
  try {
    impl_->tratar(msg, &saida);
  } catch (const std::bad_alloc&) {
    falhou(M->LspErrNoMemoryFor);
  } catch (const std::exception&) {
    falhou(M->LspErrInternal);
  }
  return saida;
}

// Out-of-memory events get an internal error; every other framing event is reported as too large,
// with the announced size and kLimiteMensagemMcp.
std::string ServidorMcp::ErroDeQuadro(const Enquadramento::Evento& ev) const {
  if (ev.tipo == Enquadramento::Evento::SemMemoria)
    return despejar(erro(nullptr, kErroInterno, M->LspErrNoMemory));
  return despejar(
      erro(nullptr, kErroRequisicao, Fmt(M->LspErrTooLarge, ev.tamanho, kLimiteMensagemMcp)));
}

int RodarMcp(AcervoFontes& fontes, const LerBytes& ler, const EscreverBytes& escrever) {
  ServidorMcp servidor(&fontes);
  // One message per line instead of Content-Length headers; the loop is the same as the language
  // server's.
  LeitorLinhas linhas;
  return RodarTransporte(linhas, servidor, ler, escrever);
}

int RodarMcpEmMemoria(AcervoFontes& fontes, std::string_view entrada, std::string* saida,
                      size_t pedaco) {
  // A piece size of 0 becomes 1, so each read makes progress.
  pedaco = std::max<size_t>(pedaco, 1);
  return RodarMcp(
      fontes,
      [&](char* buf, size_t n) -> int64_t {
        // Each read gives at most `pedaco` bytes, which lets tests cut lines at any point: 10
        // bytes in pieces of 4 are read as 4, 4, 2, then 0, which ends the session.
        const size_t k = std::min({n, pedaco, entrada.size()});
        std::copy_n(entrada.data(), k, buf);
        entrada.remove_prefix(k);
        return static_cast<int64_t>(k);
      },
      [&](std::string_view bytes) {
        // Writes to memory always succeed, so the session ends only by its own end or the input's.
        saida->append(bytes);
        return true;
      });
}
