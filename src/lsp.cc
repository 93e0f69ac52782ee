#include "lsp.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "ast.h"
#include "i18n.h"
#include "lexer.h"
#include "lsp_document.h"
#include "lint.h"
#include "lsp_outline.h"
#include "parser.h"
#include "utf8.h"
#include "validator.h"
#include "versao.h"

using json = nlohmann::json;

// ---------------------------------------------------------------------------
// The server.

namespace {

constexpr int kErroParse = -32700;
constexpr int kErroRequisicao = -32600;
constexpr int kErroMetodo = -32601;
constexpr int kErroParametros = -32602;
constexpr int kErroInterno = -32603;
constexpr int kErroNaoInicializado = -32002;

constexpr const char* kFonte = "zararudad";

std::string despejar(const json& j) {
  // Texts from documents may hold invalid UTF-8: it goes out replaced.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

json erro(const json& id, int codigo, const std::string& mensagem) {
  return json{{"jsonrpc", "2.0"},
              {"id", id},
              {"error", {{"code", codigo}, {"message", mensagem}}}};
}

const json* membro(const json& o, const char* chave) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(chave);
  return it == o.end() ? nullptr : &*it;
}

const std::string* textoEm(const json& o, const char* chave) {
  const json* v = membro(o, chave);
  return v && v->is_string() ? v->get_ptr<const std::string*>() : nullptr;
}

// A non-negative integer; values past int64 saturate (a position that far
// clamps to the end anyway).
bool naoNegativo(const json* v, int64_t* out) {
  if (!v) return false;
  if (v->is_number_unsigned()) {
    *out = static_cast<int64_t>(
        std::min<uint64_t>(v->get<uint64_t>(), std::numeric_limits<int64_t>::max()));
    return true;
  }
  if (v->is_number_integer() && v->get<int64_t>() >= 0) {
    *out = v->get<int64_t>();
    return true;
  }
  return false;
}

bool lerPosicao(const json* v, PosicaoLsp* p) {
  return v && naoNegativo(membro(*v, "line"), &p->linha) &&
         naoNegativo(membro(*v, "character"), &p->caractere);
}

bool lerIntervalo(const json* v, IntervaloLsp* r) {
  return v && lerPosicao(membro(*v, "start"), &r->inicio) && lerPosicao(membro(*v, "end"), &r->fim);
}

json jsonPosicao(const PosicaoLsp& p) {
  return json{{"line", p.linha}, {"character", p.caractere}};
}

json jsonIntervalo(const IntervaloLsp& r) {
  return json{{"start", jsonPosicao(r.inicio)}, {"end", jsonPosicao(r.fim)}};
}

// One open document: its text and what was worked out from it, kept until
// the text changes.
struct Documento {
  DocumentoTexto texto;
  std::optional<int64_t> versao;
  std::unique_ptr<ArquivoKovra> modelo;
  std::unique_ptr<Esboco> esboco;  // views into `texto`
};

}  // namespace

struct ServidorLsp::Impl {
  bool inicializado = false;
  bool desligando = false;
  bool terminou = false;
  std::string metodo;  // of the message being handled, for error texts
  std::unordered_map<std::string, Documento> documentos;

  // What a request handler gives back: a result, or an error.
  struct Resposta {
    json resultado;
    int codigo = 0;
    std::string mensagem;
  };
  using Requisicao = void (Impl::*)(const json& params, Resposta* r);
  using Notificacao = void (Impl::*)(const json& params, std::vector<std::string>* saida);

  void tratar(const json& msg, std::vector<std::string>* saida);

  // Requests.
  void inicializar(const json& params, Resposta* r);
  void desligar(const json& params, Resposta* r);
  void simbolosDoDocumento(const json& params, Resposta* r);
  void definicao(const json& params, Resposta* r);
  void referencias(const json& params, Resposta* r);
  void dica(const json& params, Resposta* r);
  void completar(const json& params, Resposta* r);
  void acoesDeCodigo(const json& params, Resposta* r);
  // Notifications.
  void aoAbrir(const json& params, std::vector<std::string>* saida);
  void aoMudar(const json& params, std::vector<std::string>* saida);
  void aoFechar(const json& params, std::vector<std::string>* saida);
  void ignorar(const json&, std::vector<std::string>*) {}

  // The document a request names, with its position when `posicao`; null
  // (and InvalidParams set in `r`) when the params are malformed, null with
  // a null result when the document is not open.
  Documento* documentoDe(const json& params, Resposta* r, PosicaoLsp* posicao = nullptr,
                         std::string* uri = nullptr);
  // The model and outline of `d`, worked out when the text has changed.
  const Esboco& esboco(Documento& d);
  const ArquivoKovra& modelo(Documento& d);
  // Parses and validates `d`; the diagnostics notification.
  std::string diagnosticos(const std::string& uri, Documento& d);

  json local(const std::string& uri, const Documento& d, const Trecho& t) const {
    return json{{"uri", uri}, {"range", intervalo(d, t)}};
  }
  json intervalo(const Documento& d, const Trecho& t) const {
    return jsonIntervalo(IntervaloLsp{d.texto.Posicao(t.ini), d.texto.Posicao(t.fim)});
  }
  json simbolos(const Documento& d, const Esboco& e) const;
};

namespace {

struct MetodoRequisicao {
  std::string_view nome;
  ServidorLsp::Impl::Requisicao f;
};
struct MetodoNotificacao {
  std::string_view nome;
  ServidorLsp::Impl::Notificacao f;
};

constexpr MetodoRequisicao kRequisicoes[] = {
    {"initialize", &ServidorLsp::Impl::inicializar},
    {"shutdown", &ServidorLsp::Impl::desligar},
    {"textDocument/documentSymbol", &ServidorLsp::Impl::simbolosDoDocumento},
    {"textDocument/definition", &ServidorLsp::Impl::definicao},
    {"textDocument/references", &ServidorLsp::Impl::referencias},
    {"textDocument/hover", &ServidorLsp::Impl::dica},
    {"textDocument/completion", &ServidorLsp::Impl::completar},
    {"textDocument/codeAction", &ServidorLsp::Impl::acoesDeCodigo},
};

constexpr MetodoNotificacao kNotificacoes[] = {
    {"initialized", &ServidorLsp::Impl::ignorar},
    {"textDocument/didOpen", &ServidorLsp::Impl::aoAbrir},
    {"textDocument/didChange", &ServidorLsp::Impl::aoMudar},
    {"textDocument/didClose", &ServidorLsp::Impl::aoFechar},
};

}  // namespace

void ServidorLsp::Impl::tratar(const json& msg, std::vector<std::string>* saida) {
  auto responder = [&](const json& j) { saida->push_back(despejar(j)); };
  if (!msg.is_object()) {
    responder(erro(nullptr, kErroRequisicao, M->LspErrInvalidRequest));
    return;
  }
  const json* id = membro(msg, "id");
  if (id && !id->is_string() && !id->is_number_integer()) {
    responder(erro(nullptr, kErroRequisicao, M->LspErrInvalidRequest));
    return;
  }
  const json idResposta = id ? *id : json(nullptr);
  const std::string* versao = textoEm(msg, "jsonrpc");
  const json* metodo = membro(msg, "method");
  if (!metodo && id && (membro(msg, "result") || membro(msg, "error"))) return;  // a response
  // Some clients send "params": null where there are none.
  const json* params = membro(msg, "params");
  if (params && params->is_null()) params = nullptr;
  if (!versao || *versao != "2.0" || !metodo || !metodo->is_string() ||
      (params && !params->is_object() && !params->is_array())) {
    responder(erro(idResposta, kErroRequisicao, M->LspErrInvalidRequest));
    return;
  }
  const std::string& nome = metodo->get_ref<const std::string&>();
  this->metodo = nome;
  static const json kSemParametros = json::object();
  const json& p = params ? *params : kSemParametros;

  if (nome == "exit") {
    terminou = true;
    return;
  }
  if (!id) {
    // Before initialize and after shutdown notifications drop.
    if (!inicializado || desligando) return;
    for (const MetodoNotificacao& n : kNotificacoes)
      if (n.nome == nome) (this->*n.f)(p, saida);
    return;
  }
  if (!inicializado && nome != "initialize") {
    responder(erro(idResposta, kErroNaoInicializado, M->LspErrNotInitialized));
    return;
  }
  if (desligando) {
    responder(erro(idResposta, kErroRequisicao, M->LspErrShutdown));
    return;
  }
  for (const MetodoRequisicao& m : kRequisicoes) {
    if (m.nome != nome) continue;
    Resposta r;
    (this->*m.f)(p, &r);
    if (r.codigo != 0) {
      responder(erro(idResposta, r.codigo, r.mensagem));
    } else {
      responder(json{{"jsonrpc", "2.0"}, {"id", idResposta}, {"result", std::move(r.resultado)}});
    }
    return;
  }
  responder(erro(idResposta, kErroMetodo, Fmt(M->LspErrMethodNotFound, nome)));
}

void ServidorLsp::Impl::inicializar(const json&, Resposta* r) {
  if (inicializado) {
    r->codigo = kErroRequisicao;
    r->mensagem = M->LspErrAlreadyInitialized;
    return;
  }
  inicializado = true;
  r->resultado = {
      {"capabilities",
       {
           {"positionEncoding", "utf-16"},
           {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
           {"documentSymbolProvider", true},
           {"definitionProvider", true},
           {"referencesProvider", true},
           {"hoverProvider", true},
           // A space after a heading number or a comma, ">" of "->", ":"
           // and "." of "Table.field" each open a place to complete.
           {"completionProvider", {{"triggerCharacters", {" ", ">", ".", ","}}}},
           {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
       }},
      {"serverInfo", {{"name", kFonte}, {"version", kVersao}}},
  };
}

void ServidorLsp::Impl::desligar(const json&, Resposta* r) {
  desligando = true;
  r->resultado = nullptr;
}

Documento* ServidorLsp::Impl::documentoDe(const json& params, Resposta* r, PosicaoLsp* posicao,
                                          std::string* uriOut) {
  const json* td = membro(params, "textDocument");
  const std::string* uri = td ? textoEm(*td, "uri") : nullptr;
  if (uri && uriOut) *uriOut = *uri;
  if (!uri || (posicao && !lerPosicao(membro(params, "position"), posicao))) {
    r->codigo = kErroParametros;
    r->mensagem = Fmt(M->LspErrInvalidParams, metodo);
    return nullptr;
  }
  auto it = documentos.find(*uri);
  if (it == documentos.end()) {
    r->resultado = nullptr;
    return nullptr;
  }
  return &it->second;
}

const Esboco& ServidorLsp::Impl::esboco(Documento& d) {
  if (!d.esboco) d.esboco = std::make_unique<Esboco>(Esbocar(d.texto.Texto()));
  return *d.esboco;
}

const ArquivoKovra& ServidorLsp::Impl::modelo(Documento& d) {
  if (!d.modelo)
    d.modelo = std::make_unique<ArquivoKovra>(ParsearArquivo(d.texto.Texto(), {}).Arquivo);
  return *d.modelo;
}

std::string ServidorLsp::Impl::diagnosticos(const std::string& uri, Documento& d) {
  json lista = json::array();
  const std::string& texto = d.texto.Texto();
  // The lexer's columns start after a byte-order mark; the client's lines
  // hold it.
  const size_t marca = texto.starts_with(kMarcaBOM) ? kMarcaBOM.size() : 0;
  // Many findings can name one heading: its span, however long the line, is
  // measured once.
  std::map<std::pair<size_t, size_t>, json> faixas;
  auto achado = [&](const Finding& f) {
    // A finding about the whole file goes on the first line.
    const Range r = f.Faixa.Linha > 0 ? f.Faixa : Range{std::max<int64_t>(LinhaDoAchado(f), 1)};
    const size_t linha = d.texto.LinhaDaLinhaLexica(r.Linha);
    size_t de, ate;
    if (r.ColunaFim > r.Coluna) {
      const size_t base = d.texto.InicioLinha(linha) + (linha == 0 ? marca : 0);
      de = base + r.Coluna;
      ate = base + r.ColunaFim;
    } else {
      de = d.texto.InicioLinha(linha);
      ate = d.texto.FimLinha(linha);
    }
    auto i = faixas.find({de, ate});
    if (i == faixas.end())
      i = faixas.emplace(std::pair{de, ate},
                         jsonIntervalo(IntervaloLsp{d.texto.Posicao(de), d.texto.Posicao(ate)}))
              .first;
    // Notes are hints: an editor shows them quietly.
    const int severidade = f.Nivel == NivelErro ? 1 : f.Nivel == NivelAviso ? 2 : f.Nivel == NivelNota ? 4 : 3;
    std::string mensagem = f.Msg;
    if (!f.Detalhe.empty()) mensagem += "\n" + f.Detalhe;
    json j = {{"range", i->second},
              {"severity", severidade},
              {"source", kFonte},
              {"message", std::move(mensagem)}};
    if (f.Codigo != CodigoAchado::Nenhum) j["code"] = NomeDoCodigo(f.Codigo);
    // Lines the compiler skips are faded, as editors fade dead code.
    if (f.Codigo == CodigoAchado::NoteUnknownHeading || f.Codigo == CodigoAchado::NoteLineIgnored ||
        f.Codigo == CodigoAchado::NoteUnknownKey)
      j["tags"] = json::array({1});
    if (!f.Sugestoes.empty()) j["data"] = {{"suggestions", f.Sugestoes}};
    lista.push_back(std::move(j));
  };
  // What check prints: the lexical problems first, then the findings.
  Parser parser({}, [&](const ProblemaLexico& p) { achado(AchadoLexico(p, {})); });
  parser.Alimentar(texto, true);
  ResultadoParse r = parser.Terminar();
  d.modelo = std::make_unique<ArquivoKovra>(std::move(r.Arquivo));
  for (const Finding& f : Validar(*d.modelo).Diags)
    if (f.Nivel != NivelOK) achado(f);
  for (const Finding& f : AchadosDeLint(std::move(r.Notas), *d.modelo)) achado(f);
  json params = {{"uri", uri}, {"diagnostics", std::move(lista)}};
  if (d.versao) params["version"] = *d.versao;
  return despejar(json{{"jsonrpc", "2.0"},
                       {"method", "textDocument/publishDiagnostics"},
                       {"params", std::move(params)}});
}

void ServidorLsp::Impl::aoAbrir(const json& params, std::vector<std::string>* saida) {
  const json* td = membro(params, "textDocument");
  const std::string* uri = td ? textoEm(*td, "uri") : nullptr;
  const std::string* texto = td ? textoEm(*td, "text") : nullptr;
  if (!uri || !texto) return;
  Documento& d = documentos[*uri];
  d = Documento{};
  d.texto.Trocar(*texto);
  if (const json* v = membro(*td, "version"); v && v->is_number_integer())
    d.versao = v->get<int64_t>();
  saida->push_back(diagnosticos(*uri, d));
}

void ServidorLsp::Impl::aoMudar(const json& params, std::vector<std::string>* saida) {
  const json* td = membro(params, "textDocument");
  const std::string* uri = td ? textoEm(*td, "uri") : nullptr;
  const json* mudancas = membro(params, "contentChanges");
  if (!uri || !mudancas || !mudancas->is_array()) return;
  auto it = documentos.find(*uri);
  if (it == documentos.end()) return;
  // Every change is checked before any is applied: a malformed one drops
  // the whole notification rather than leave the text half changed.
  struct Mudanca {
    std::optional<IntervaloLsp> intervalo;
    const std::string* texto;
  };
  std::vector<Mudanca> lidas;
  for (const json& m : *mudancas) {
    Mudanca x{std::nullopt, textoEm(m, "text")};
    if (!x.texto) return;
    if (const json* r = membro(m, "range")) {
      IntervaloLsp i;
      if (!lerIntervalo(r, &i) || DepoisDe(i.inicio, i.fim)) return;
      x.intervalo = i;
    }
    lidas.push_back(x);
  }
  Documento& d = it->second;
  for (const Mudanca& x : lidas) {
    if (x.intervalo) {
      d.texto.Substituir(x.intervalo->inicio, x.intervalo->fim, *x.texto);
    } else {
      d.texto.Trocar(*x.texto);
    }
  }
  if (const json* v = membro(*td, "version"); v && v->is_number_integer())
    d.versao = v->get<int64_t>();
  d.esboco.reset();
  d.modelo.reset();
  saida->push_back(diagnosticos(*uri, d));
}

void ServidorLsp::Impl::aoFechar(const json& params, std::vector<std::string>* saida) {
  const json* td = membro(params, "textDocument");
  const std::string* uri = td ? textoEm(*td, "uri") : nullptr;
  if (!uri || documentos.erase(*uri) == 0) return;
  saida->push_back(despejar(json{{"jsonrpc", "2.0"},
                                 {"method", "textDocument/publishDiagnostics"},
                                 {"params", {{"uri", *uri}, {"diagnostics", json::array()}}}}));
}

json ServidorLsp::Impl::simbolos(const Documento& d, const Esboco& e) const {
  const DocumentoTexto& t = d.texto;
  const size_t n = e.titulos.size();
  // A heading's block runs to the end of the line before the next heading of
  // its level or a higher one, or to the end of the text.
  auto bloco = [&](const TituloEsboco& h) {
    const PosicaoLsp ini{static_cast<int64_t>(t.LinhaDaLinhaLexica(h.linha)), 0};
    if (h.linhaSeguinte == 0) return IntervaloLsp{ini, t.Posicao(t.Texto().size())};
    const size_t antes = t.LinhaDaLinhaLexica(h.linhaSeguinte) - 1;
    return IntervaloLsp{ini, t.IntervaloDaLinha(antes).fim};
  };
  std::vector<json> nos(n);
  for (size_t i = 0; i < n; ++i) {
    const TituloEsboco& h = e.titulos[i];
    json& s = nos[i];
    s = {{"name", h.rotulo},
         {"kind", static_cast<int>(h.tipo)},
         {"range", jsonIntervalo(bloco(h))},
         {"selectionRange", intervalo(d, h.nome)},
         {"children", json::array()}};
    if (!h.palavra.empty()) s["detail"] = h.palavra;
  }
  for (const CampoEsboco& c : e.campos) {
    if (c.titulo >= n) continue;
    nos[c.titulo]["children"].push_back(
        {{"name", t.Texto().substr(c.nome.ini, c.nome.fim - c.nome.ini)},
         {"detail", c.valor},
         {"kind", static_cast<int>(SimboloCampo)},
         {"range", jsonIntervalo(t.IntervaloDaLinha(t.LinhaDaLinhaLexica(c.linha)))},
         {"selectionRange", intervalo(d, c.nome)}});
  }
  // Each heading goes under the nearest heading above it of a lower level,
  // after the fields of that heading, which stand above its sub-headings.
  std::vector<std::vector<size_t>> filhos(n + 1);
  std::vector<size_t> pilha;
  for (size_t i = 0; i < n; ++i) {
    while (!pilha.empty() && e.titulos[pilha.back()].nivel >= e.titulos[i].nivel) pilha.pop_back();
    filhos[pilha.empty() ? n : pilha.back()].push_back(i);
    pilha.push_back(i);
  }
  // Three levels at most: the recursion is shallow.
  auto montar = [&](auto& self, size_t i) -> json {
    json s = std::move(nos[i]);
    for (size_t f : filhos[i]) s["children"].push_back(self(self, f));
    return s;
  };
  json raiz = json::array();
  for (size_t i : filhos[n]) raiz.push_back(montar(montar, i));
  return raiz;
}

void ServidorLsp::Impl::simbolosDoDocumento(const json& params, Resposta* r) {
  Documento* d = documentoDe(params, r);
  if (!d) return;
  r->resultado = simbolos(*d, esboco(*d));
}

void ServidorLsp::Impl::definicao(const json& params, Resposta* r) {
  PosicaoLsp p;
  std::string uri;
  Documento* d = documentoDe(params, r, &p, &uri);
  if (!d) return;
  const Esboco& e = esboco(*d);
  const std::vector<Trecho> ts = Definicoes(e, AlvoEm(e, d->texto.Byte(p)));
  if (ts.empty()) {
    r->resultado = nullptr;
    return;
  }
  r->resultado = json::array();
  for (const Trecho& t : ts) r->resultado.push_back(local(uri, *d, t));
}

void ServidorLsp::Impl::referencias(const json& params, Resposta* r) {
  PosicaoLsp p;
  std::string uri;
  Documento* d = documentoDe(params, r, &p, &uri);
  if (!d) return;
  const json* contexto = membro(params, "context");
  const json* comDecl = contexto ? membro(*contexto, "includeDeclaration") : nullptr;
  const bool declaracao = comDecl && comDecl->is_boolean() && comDecl->get<bool>();
  const Esboco& e = esboco(*d);
  r->resultado = json::array();
  for (const Trecho& t : Referencias(e, AlvoEm(e, d->texto.Byte(p)), declaracao))
    r->resultado.push_back(local(uri, *d, t));
}

void ServidorLsp::Impl::dica(const json& params, Resposta* r) {
  PosicaoLsp p;
  Documento* d = documentoDe(params, r, &p);
  if (!d) return;
  const Esboco& e = esboco(*d);
  const Alvo a = AlvoEm(e, d->texto.Byte(p));
  const std::string md = DicaMarkdown(e, modelo(*d), a);
  if (md.empty()) {
    r->resultado = nullptr;
    return;
  }
  r->resultado = {{"contents", {{"kind", "markdown"}, {"value", md}}},
                  {"range", intervalo(*d, a.trecho)}};
}

// Each suggestion of a diagnostic the client hands back (its `data`, as
// published) becomes a quick fix that writes the suggested word over the
// diagnostic's range. Anything malformed is passed over: a client's stale or
// foreign diagnostics get no fix, never an error.
void ServidorLsp::Impl::acoesDeCodigo(const json& params, Resposta* r) {
  r->resultado = json::array();
  const json* doc = membro(params, "textDocument");
  const std::string* uri = doc ? textoEm(*doc, "uri") : nullptr;
  const json* contexto = membro(params, "context");
  const json* diagnosticos = contexto ? membro(*contexto, "diagnostics") : nullptr;
  if (!uri || !diagnosticos || !diagnosticos->is_array()) return;
  for (const json& dg : *diagnosticos) {
    const json* faixa = dg.is_object() ? membro(dg, "range") : nullptr;
    const json* dados = dg.is_object() ? membro(dg, "data") : nullptr;
    const json* sugestoes = dados && dados->is_object() ? membro(*dados, "suggestions") : nullptr;
    if (!faixa || !faixa->is_object() || !sugestoes || !sugestoes->is_array()) continue;
    for (const json& sug : *sugestoes) {
      if (!sug.is_string()) continue;
      json edicao = {{"range", *faixa}, {"newText", sug}};
      r->resultado.push_back({{"title", Fmt(M->LspFixReplace, sug.get<std::string>())},
                              {"kind", "quickfix"},
                              {"diagnostics", json::array({dg})},
                              {"isPreferred", true},
                              {"edit", {{"changes", {{*uri, json::array({std::move(edicao)})}}}}}});
    }
  }
}

void ServidorLsp::Impl::completar(const json& params, Resposta* r) {
  PosicaoLsp p;
  Documento* d = documentoDe(params, r, &p);
  if (!d) return;
  const Completacao c = Completar(esboco(*d), d->texto.Texto(), d->texto.Byte(p));
  const json faixa = intervalo(*d, c.palavra);
  json itens = json::array();
  for (const ItemCompletar& i : c.itens) {
    json j = {{"label", i.rotulo},
              {"kind", static_cast<int>(i.tipo)},
              {"textEdit", {{"range", faixa}, {"newText", i.inserir}}}};
    if (!i.detalhe.empty()) j["detail"] = i.detalhe;
    itens.push_back(std::move(j));
  }
  r->resultado = {{"isIncomplete", false}, {"items", std::move(itens)}};
}

ServidorLsp::ServidorLsp() : impl_(std::make_unique<Impl>()) {}
ServidorLsp::~ServidorLsp() = default;

std::vector<std::string> ServidorLsp::Tratar(std::string_view corpo) {
  std::vector<std::string> saida;
  json msg = json::parse(corpo, nullptr, /*allow_exceptions=*/false);
  if (msg.is_discarded()) {
    saida.push_back(despejar(erro(nullptr, kErroParse, M->LspErrParse)));
    return saida;
  }
  try {
    impl_->tratar(msg, &saida);
  } catch (const std::exception&) {
    // A request too large for memory, or a library error: that message
    // fails, the server goes on.
    const json* id = membro(msg, "id");
    const json* metodo = membro(msg, "method");
    saida.clear();
    if (id && (id->is_string() || id->is_number_integer()))
      saida.push_back(despejar(erro(*id, kErroInterno,
                                    Fmt(M->LspErrInternal, metodo && metodo->is_string()
                                                               ? metodo->get<std::string>()
                                                               : std::string()))));
  }
  return saida;
}

std::string ServidorLsp::ErroDeQuadro(const Enquadramento::Evento& ev) const {
  if (ev.tipo == Enquadramento::Evento::Grande)
    return despejar(erro(nullptr, kErroRequisicao,
                         Fmt(M->LspErrTooLarge, ev.tamanho, kLimiteMensagemLsp)));
  return despejar(erro(nullptr, kErroParse, M->LspErrHeader));
}

bool ServidorLsp::Terminou() const { return impl_->terminou; }

int ServidorLsp::CodigoDeSaida() const { return impl_->desligando ? 0 : 1; }

// ---------------------------------------------------------------------------
// The loop.

int RodarLsp(const LerBytes& ler, const EscreverBytes& escrever) {
  ServidorLsp servidor;
  LeitorMensagens leitor;
  return RodarTransporte(leitor, servidor, ler, escrever);
}

int RodarLspEmMemoria(std::string_view entrada, std::string* saida, size_t pedaco) {
  pedaco = std::max<size_t>(pedaco, 1);
  return RodarLsp(
      [&](char* buf, size_t n) -> int64_t {
        const size_t k = std::min({n, pedaco, entrada.size()});
        std::copy_n(entrada.data(), k, buf);
        entrada.remove_prefix(k);
        return static_cast<int64_t>(k);
      },
      [&](std::string_view bytes) {
        saida->append(bytes);
        return true;
      });
}
