#include "lsp.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "ast.h"
#include "i18n.h"
#include "lexer.h"
#include "lsp_analise.h"
#include "lsp_document.h"
#include "lint.h"
#include "lsp_json.h"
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

// An error response.
std::string erro(const json& id, int codigo, std::string_view mensagem) {
  std::string s;
  EscritorJson(&s)
      .Objeto()
      .Chave("jsonrpc").Texto("2.0")
      .Chave("id").Valor(id)
      .Chave("error").Objeto().Chave("code").Inteiro(codigo).Chave("message").Texto(mensagem).Fechar()
      .Fechar();
  return s;
}

// The member `chave` of an object, const or not; null when absent.
template <class J>
J* membro(J& o, const char* chave) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(chave);
  return it == o.end() ? nullptr : &*it;
}

// The string member `chave` of an object, const or not; null when absent or
// not a string.
template <class J>
auto textoEm(J& o, const char* chave) {
  using Texto = std::conditional_t<std::is_const_v<J>, const std::string, std::string>;
  J* v = membro(o, chave);
  return v && v->is_string() ? &v->template get_ref<Texto&>() : static_cast<Texto*>(nullptr);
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

void escreverPosicao(EscritorJson& w, const PosicaoLsp& p) {
  w.Objeto().Chave("line").Inteiro(p.linha).Chave("character").Inteiro(p.caractere).Fechar();
}

void escreverIntervalo(EscritorJson& w, const IntervaloLsp& r) {
  w.Objeto().Chave("start");
  escreverPosicao(w, r.inicio);
  w.Chave("end");
  escreverPosicao(w, r.fim);
  w.Fechar();
}

// One open document: its text and what was worked out from it, kept until
// the text changes.
struct Documento {
  DocumentoTexto texto;
  std::optional<int64_t> versao;
  AnaliseFonte analise;  // its model, kept up to date edit by edit
  std::unique_ptr<Esboco> esboco;  // views into `texto`
};

}  // namespace

struct ServidorLsp::Impl {
  bool inicializado = false;
  bool desligando = false;
  bool terminou = false;
  std::string metodo;  // of the message being handled, for error texts
  using Documentos = std::unordered_map<std::string, Documento>;
  Documentos documentos;
  // The document a notification is changing, until its diagnostics are out:
  // if memory runs out half way, its text and index may disagree, and it is
  // dropped.
  std::optional<Documentos::iterator> editando;

  // What a request handler gives back: a result, written straight after
  // the response's other members, or an error (and nothing written).
  struct Resposta {
    explicit Resposta(std::string* texto) : texto(texto), json(texto) {}
    std::string* texto;  // the response so far
    EscritorJson json;
    int codigo = 0;
    std::string mensagem;
  };
  using Requisicao = void (Impl::*)(const json& params, Resposta* r);
  // Notifications may take what they keep out of `params`.
  using Notificacao = void (Impl::*)(json& params, std::vector<std::string>* saida);

  void tratar(json& msg, std::vector<std::string>* saida);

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
  void aoAbrir(json& params, std::vector<std::string>* saida);
  void aoMudar(json& params, std::vector<std::string>* saida);
  void aoFechar(json& params, std::vector<std::string>* saida);
  void ignorar(json&, std::vector<std::string>*) {}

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

  void local(EscritorJson& w, const std::string& uri, const Documento& d, const Trecho& t) const {
    w.Objeto().Chave("uri").Texto(uri).Chave("range");
    intervalo(w, d, t);
    w.Fechar();
  }
  void intervalo(EscritorJson& w, const Documento& d, const Trecho& t) const {
    escreverIntervalo(w, IntervaloLsp{d.texto.Posicao(t.ini), d.texto.Posicao(t.fim)});
  }
  void simbolos(EscritorJson& w, const Documento& d, const Esboco& e) const;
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

void ServidorLsp::Impl::tratar(json& msg, std::vector<std::string>* saida) {
  auto responder = [&](std::string s) { saida->push_back(std::move(s)); };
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
  json* params = membro(msg, "params");
  if (params && params->is_null()) params = nullptr;
  if (!versao || *versao != "2.0" || !metodo || !metodo->is_string() ||
      (params && !params->is_object() && !params->is_array())) {
    responder(erro(idResposta, kErroRequisicao, M->LspErrInvalidRequest));
    return;
  }
  const std::string& nome = metodo->get_ref<const std::string&>();
  this->metodo = nome;
  json semParametros = json::object();
  json& p = params ? *params : semParametros;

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
    // The result is written in place, after the other members: a large one
    // is never copied.
    std::string texto;
    Resposta r(&texto);
    r.json.Objeto().Chave("jsonrpc").Texto("2.0").Chave("id").Valor(idResposta).Chave("result");
    (this->*m.f)(p, &r);
    if (r.codigo != 0) {
      responder(erro(idResposta, r.codigo, r.mensagem));
    } else {
      r.json.Fechar();
      responder(std::move(texto));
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
  EscritorJson& w = r->json;
  w.Objeto().Chave("capabilities").Objeto();
  w.Chave("positionEncoding").Texto("utf-16");
  w.Chave("textDocumentSync").Objeto().Chave("openClose").Logico(true).Chave("change").Inteiro(2).Fechar();
  w.Chave("documentSymbolProvider").Logico(true);
  w.Chave("definitionProvider").Logico(true);
  w.Chave("referencesProvider").Logico(true);
  w.Chave("hoverProvider").Logico(true);
  // A space after a heading number or a comma, ">" of "->", ":" and "." of
  // "Table.field" each open a place to complete.
  w.Chave("completionProvider").Objeto().Chave("triggerCharacters").Lista();
  for (const char* c : {" ", ">", ".", ","}) w.Texto(c);
  w.Fechar().Fechar();
  w.Chave("codeActionProvider").Objeto().Chave("codeActionKinds").Lista().Texto("quickfix").Fechar().Fechar();
  w.Fechar();
  w.Chave("serverInfo").Objeto().Chave("name").Texto(kFonte).Chave("version").Texto(kVersao).Fechar();
  w.Fechar();
}

void ServidorLsp::Impl::desligar(const json&, Resposta* r) {
  desligando = true;
  r->json.Nulo();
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
    r->json.Nulo();
    return nullptr;
  }
  return &it->second;
}

const Esboco& ServidorLsp::Impl::esboco(Documento& d) {
  if (!d.esboco) d.esboco = std::make_unique<Esboco>(Esbocar(d.texto.Texto()));
  return *d.esboco;
}

const ArquivoKovra& ServidorLsp::Impl::modelo(Documento& d) {
  if (!d.analise.modelo)
    d.analise.modelo = std::make_unique<ArquivoKovra>(ParsearArquivo(d.texto.Texto(), {}).Arquivo);
  return *d.analise.modelo;
}

std::string ServidorLsp::Impl::diagnosticos(const std::string& uri, Documento& d) {
  const std::string& texto = d.texto.Texto();
  // The lexer's columns start after a byte-order mark; the client's lines
  // hold it.
  const size_t marca = texto.starts_with(kMarcaBOM) ? kMarcaBOM.size() : 0;
  // Many findings can name one heading: its span, however long the line, is
  // measured once.
  std::map<std::pair<size_t, size_t>, std::string> faixas;
  auto faixa = [&](size_t de, size_t ate) -> const std::string& {
    auto i = faixas.find({de, ate});
    if (i == faixas.end()) {
      std::string s;
      EscritorJson w(&s);
      escreverIntervalo(w, IntervaloLsp{d.texto.Posicao(de), d.texto.Posicao(ate)});
      i = faixas.emplace(std::pair{de, ate}, std::move(s)).first;
    }
    return i->second;
  };
  // Each kept diagnostic is written as it comes, and only the kept ones are:
  // a source of junk costs what check costs, not a diagnostic per line. Once
  // kMaxDiagnosticosLsp are kept, a finding takes the place of the last kept
  // one of the lowest severity below its own, or is only counted; so errors
  // are never lost to a flood of warnings. Each severity is kept at most
  // once per finding that arrives: the work stays linear.
  struct Guardado {
    size_t ordem;
    std::string json;
  };
  std::array<std::vector<Guardado>, 5> porSeveridade;  // 1 (error) to 4 (hint)
  size_t guardados = 0, omitidos = 0, ordem = 0;
  auto achado = [&](const Finding& f) {
    // Notes are hints: an editor shows them quietly.
    const int severidade = f.Nivel == NivelErro ? 1 : f.Nivel == NivelAviso ? 2 : f.Nivel == NivelNota ? 4 : 3;
    ++ordem;
    if (guardados == kMaxDiagnosticosLsp) {
      int pior = 4;
      while (pior > severidade && porSeveridade[pior].empty()) --pior;
      ++omitidos;
      if (pior == severidade) return;
      porSeveridade[pior].pop_back();
      --guardados;
    }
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
    std::string j;
    EscritorJson w(&j);
    w.Objeto().Chave("range").Cru(faixa(de, ate)).Chave("severity").Inteiro(severidade);
    w.Chave("source").Texto(kFonte);
    if (f.Detalhe.empty()) {
      w.Chave("message").Texto(f.Msg);
    } else {
      w.Chave("message").Texto(f.Msg + "\n" + f.Detalhe);
    }
    if (f.Codigo != CodigoAchado::Nenhum) w.Chave("code").Texto(NomeDoCodigo(f.Codigo));
    // Lines the compiler skips are faded, as editors fade dead code.
    if (f.Codigo == CodigoAchado::NoteUnknownHeading || f.Codigo == CodigoAchado::NoteLineIgnored ||
        f.Codigo == CodigoAchado::NoteUnknownKey)
      w.Chave("tags").Lista().Inteiro(1).Fechar();
    if (!f.Sugestoes.empty()) {
      w.Chave("data").Objeto().Chave("suggestions").Lista();
      for (const std::string& s : f.Sugestoes) w.Texto(s);
      w.Fechar().Fechar();
    }
    w.Fechar();
    porSeveridade[severidade].push_back(Guardado{ordem, std::move(j)});
    ++guardados;
  };
  // What check prints: the lexical problems first, then the findings. A
  // text read afresh hands its unreadable lines over as they are met; one
  // brought up to date has them listed.
  AnaliseFonte& a = d.analise;
  auto ilegivel = [&](const LinhaIlegivel& l) { achado(AchadoIlegivel(l, texto)); };
  if (a.modelo && a.reutilizavel) {
    for (const LinhaIlegivel& l : a.ilegiveis) ilegivel(l);
  } else {
    a = AnalisarFonte(texto, ilegivel);
  }
  for (const Finding& f : Validar(*a.modelo).Diags)
    if (f.Nivel != NivelOK) achado(f);
  // The notes are kept for the next edit: merged with the lint's findings
  // by reference, in the order AchadosDeLint gives.
  const std::vector<Finding> lint = Lint(*a.modelo);
  std::vector<const Finding*> notas;
  notas.reserve(a.notas.size() + lint.size());
  for (const Finding& f : a.notas) notas.push_back(&f);
  for (const Finding& f : lint) notas.push_back(&f);
  std::stable_sort(notas.begin(), notas.end(), [](const Finding* x, const Finding* y) {
    return LinhaDoAchado(*x) < LinhaDoAchado(*y);
  });
  for (const Finding* f : notas) achado(*f);
  AparaAnalise(&a);

  // Kept in the order they came.
  std::vector<const Guardado*> lista;
  lista.reserve(guardados);
  for (const std::vector<Guardado>& v : porSeveridade)
    for (const Guardado& g : v) lista.push_back(&g);
  std::sort(lista.begin(), lista.end(),
            [](const Guardado* a, const Guardado* b) { return a->ordem < b->ordem; });
  std::string out;
  EscritorJson w(&out);
  w.Objeto().Chave("jsonrpc").Texto("2.0").Chave("method").Texto("textDocument/publishDiagnostics");
  w.Chave("params").Objeto().Chave("uri").Texto(uri);
  if (d.versao) w.Chave("version").Inteiro(*d.versao);
  w.Chave("diagnostics").Lista();
  for (const Guardado* g : lista) w.Cru(g->json);
  if (omitidos > 0) {
    // The last one says what is missing, on the first line.
    w.Objeto().Chave("range").Cru(faixa(d.texto.InicioLinha(0), d.texto.FimLinha(0)));
    w.Chave("severity").Inteiro(3).Chave("source").Texto(kFonte);
    w.Chave("message").Texto(Fmt(M->LspMoreDiagnostics, omitidos, kMaxDiagnosticosLsp));
    w.Fechar();
  }
  w.Fechar().Fechar().Fechar();
  return out;
}

void ServidorLsp::Impl::aoAbrir(json& params, std::vector<std::string>* saida) {
  json* td = membro(params, "textDocument");
  const std::string* uri = td ? textoEm(*td, "uri") : nullptr;
  std::string* texto = td ? textoEm(*td, "text") : nullptr;
  if (!uri || !texto) return;
  auto it = documentos.try_emplace(*uri).first;
  editando = it;
  Documento& d = it->second;
  d = Documento{};
  d.texto.Trocar(std::move(*texto));
  if (const json* v = membro(*td, "version"); v && v->is_number_integer())
    d.versao = v->get<int64_t>();
  saida->push_back(diagnosticos(it->first, d));
  editando.reset();
}

void ServidorLsp::Impl::aoMudar(json& params, std::vector<std::string>* saida) {
  json* td = membro(params, "textDocument");
  const std::string* uri = td ? textoEm(*td, "uri") : nullptr;
  json* mudancas = membro(params, "contentChanges");
  if (!uri || !mudancas || !mudancas->is_array()) return;
  auto it = documentos.find(*uri);
  if (it == documentos.end()) return;
  // Every change is checked before any is applied: a malformed one drops
  // the whole notification rather than leave the text half changed.
  struct Mudanca {
    std::optional<IntervaloLsp> intervalo;
    std::string* texto;
  };
  std::vector<Mudanca> lidas;
  for (json& m : *mudancas) {
    Mudanca x{std::nullopt, textoEm(m, "text")};
    if (!x.texto) return;
    if (const json* r = membro(m, "range")) {
      IntervaloLsp i;
      if (!lerIntervalo(r, &i) || DepoisDe(i.inicio, i.fim)) return;
      x.intervalo = i;
    }
    lidas.push_back(x);
  }
  editando = it;
  Documento& d = it->second;
  // One change within a line or a few, the usual keystroke: only the block
  // that holds it is read again, when it can be.
  bool aplicada = false;
  if (lidas.size() == 1 && lidas[0].intervalo && d.analise.modelo &&
      d.texto.LinhasComoAsDoLexer()) {
    const DocumentoTexto& t = d.texto;
    const size_t ini = t.Byte(lidas[0].intervalo->inicio);
    const size_t fim = std::max(ini, t.Byte(lidas[0].intervalo->fim));
    const int64_t de = t.Posicao(ini).linha + 1, ate = t.Posicao(fim).linha + 1;
    const int64_t antes = static_cast<int64_t>(t.Texto().size());
    d.texto.Substituir(lidas[0].intervalo->inicio, lidas[0].intervalo->fim, *lidas[0].texto);
    aplicada = true;
    if (!t.LinhasComoAsDoLexer() ||
        !ReanalisarBloco(&d.analise, t, de, ate, t.Posicao(ini + lidas[0].texto->size()).linha + 1,
                         static_cast<int64_t>(t.Texto().size()) - antes))
      d.analise = AnaliseFonte{};
  }
  for (const Mudanca& x : aplicada ? std::span<const Mudanca>() : std::span<const Mudanca>(lidas)) {
    if (x.intervalo) {
      d.texto.Substituir(x.intervalo->inicio, x.intervalo->fim, *x.texto);
    } else {
      d.texto.Trocar(std::move(*x.texto));
    }
  }
  if (!aplicada) d.analise = AnaliseFonte{};
  if (const json* v = membro(*td, "version"); v && v->is_number_integer())
    d.versao = v->get<int64_t>();
  d.esboco.reset();
  saida->push_back(diagnosticos(it->first, d));
  editando.reset();
}

void ServidorLsp::Impl::aoFechar(json& params, std::vector<std::string>* saida) {
  const json* td = membro(params, "textDocument");
  const std::string* uri = td ? textoEm(*td, "uri") : nullptr;
  if (!uri) return;
  auto it = documentos.find(*uri);
  if (it == documentos.end()) return;
  std::string out;
  EscritorJson(&out)
      .Objeto()
      .Chave("jsonrpc").Texto("2.0")
      .Chave("method").Texto("textDocument/publishDiagnostics")
      .Chave("params").Objeto().Chave("uri").Texto(*uri).Chave("diagnostics").Lista().Fechar().Fechar()
      .Fechar();
  documentos.erase(it);
  saida->push_back(std::move(out));
}

void ServidorLsp::Impl::simbolos(EscritorJson& w, const Documento& d, const Esboco& e) const {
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
  // Written as the text runs, headings and fields alike in text order: a
  // heading's fields come first among its children, then the headings under
  // it, which are those that follow it at a deeper level (each under the
  // nearest heading above it of a lower level). Three levels at most: the
  // recursion is shallow.
  size_t campo = 0;
  auto escrever = [&](auto& self, size_t i) -> size_t {
    const TituloEsboco& h = e.titulos[i];
    w.Objeto().Chave("name").Texto(h.rotulo).Chave("kind").Inteiro(static_cast<int>(h.tipo));
    w.Chave("range");
    escreverIntervalo(w, bloco(h));
    w.Chave("selectionRange");
    intervalo(w, d, h.nome);
    if (!h.palavra.empty()) w.Chave("detail").Texto(h.palavra);
    w.Chave("children").Lista();
    for (; campo < e.campos.size() && e.campos[campo].titulo <= i; ++campo) {
      const CampoEsboco& c = e.campos[campo];
      w.Objeto().Chave("name").Texto(std::string_view(t.Texto()).substr(c.nome.ini, c.nome.fim - c.nome.ini));
      w.Chave("detail").Texto(c.valor).Chave("kind").Inteiro(static_cast<int>(SimboloCampo));
      w.Chave("range");
      escreverIntervalo(w, t.IntervaloDaLinha(t.LinhaDaLinhaLexica(c.linha)));
      w.Chave("selectionRange");
      intervalo(w, d, c.nome);
      w.Fechar();
    }
    size_t j = i + 1;
    while (j < n && e.titulos[j].nivel > h.nivel) j = self(self, j);
    w.Fechar().Fechar();
    return j;
  };
  w.Lista();
  for (size_t i = 0; i < n;) i = escrever(escrever, i);
  w.Fechar();
}

void ServidorLsp::Impl::simbolosDoDocumento(const json& params, Resposta* r) {
  Documento* d = documentoDe(params, r);
  if (!d) return;
  const Esboco& e = esboco(*d);
  // The outline can be a few times the size of the text: measured first, it
  // is allocated once, where a growing buffer would be copied as it doubled
  // and held almost twice over.
  std::string rascunho;
  EscritorJson medidor = EscritorJson::Medidor(&rascunho);
  simbolos(medidor, *d, e);
  r->texto->reserve(r->texto->size() + medidor.Medido() + 1);
  simbolos(r->json, *d, e);
}

void ServidorLsp::Impl::definicao(const json& params, Resposta* r) {
  PosicaoLsp p;
  std::string uri;
  Documento* d = documentoDe(params, r, &p, &uri);
  if (!d) return;
  const Esboco& e = esboco(*d);
  const std::vector<Trecho> ts = Definicoes(e, AlvoEm(e, d->texto.Byte(p)));
  if (ts.empty()) {
    r->json.Nulo();
    return;
  }
  r->json.Lista();
  for (const Trecho& t : ts) local(r->json, uri, *d, t);
  r->json.Fechar();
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
  r->json.Lista();
  for (const Trecho& t : Referencias(e, AlvoEm(e, d->texto.Byte(p)), declaracao))
    local(r->json, uri, *d, t);
  r->json.Fechar();
}

void ServidorLsp::Impl::dica(const json& params, Resposta* r) {
  PosicaoLsp p;
  Documento* d = documentoDe(params, r, &p);
  if (!d) return;
  const Esboco& e = esboco(*d);
  const Alvo a = AlvoEm(e, d->texto.Byte(p));
  const std::string md = DicaMarkdown(e, modelo(*d), a);
  if (md.empty()) {
    r->json.Nulo();
    return;
  }
  r->json.Objeto().Chave("contents").Objeto().Chave("kind").Texto("markdown").Chave("value").Texto(md);
  r->json.Fechar().Chave("range");
  intervalo(r->json, *d, a.trecho);
  r->json.Fechar();
}

// Each suggestion of a diagnostic the client hands back (its `data`, as
// published) becomes a quick fix that writes the suggested word over the
// diagnostic's range. Anything malformed is passed over: a client's stale or
// foreign diagnostics get no fix, never an error.
void ServidorLsp::Impl::acoesDeCodigo(const json& params, Resposta* r) {
  EscritorJson& w = r->json;
  w.Lista();
  const json* doc = membro(params, "textDocument");
  const std::string* uri = doc ? textoEm(*doc, "uri") : nullptr;
  const json* contexto = membro(params, "context");
  const json* diagnosticos = contexto ? membro(*contexto, "diagnostics") : nullptr;
  if (uri && diagnosticos && diagnosticos->is_array()) {
    for (const json& dg : *diagnosticos) {
      const json* faixa = membro(dg, "range");
      const json* dados = membro(dg, "data");
      const json* sugestoes = dados ? membro(*dados, "suggestions") : nullptr;
      if (!faixa || !faixa->is_object() || !sugestoes || !sugestoes->is_array()) continue;
      for (const json& sug : *sugestoes) {
        if (!sug.is_string()) continue;
        w.Objeto().Chave("title").Texto(Fmt(M->LspFixReplace, sug.get_ref<const std::string&>()));
        w.Chave("kind").Texto("quickfix");
        w.Chave("diagnostics").Lista().Valor(dg).Fechar();
        w.Chave("isPreferred").Logico(true);
        w.Chave("edit").Objeto().Chave("changes").Objeto().Chave(*uri).Lista();
        w.Objeto().Chave("range").Valor(*faixa).Chave("newText").Texto(sug.get_ref<const std::string&>()).Fechar();
        w.Fechar().Fechar().Fechar();
        w.Fechar();
      }
    }
  }
  w.Fechar();
}

void ServidorLsp::Impl::completar(const json& params, Resposta* r) {
  PosicaoLsp p;
  Documento* d = documentoDe(params, r, &p);
  if (!d) return;
  const Completacao c = Completar(esboco(*d), d->texto.Texto(), d->texto.Byte(p));
  const IntervaloLsp faixa{d->texto.Posicao(c.palavra.ini), d->texto.Posicao(c.palavra.fim)};
  EscritorJson& w = r->json;
  w.Objeto().Chave("isIncomplete").Logico(false).Chave("items").Lista();
  for (const ItemCompletar& i : c.itens) {
    w.Objeto().Chave("label").Texto(i.rotulo).Chave("kind").Inteiro(static_cast<int>(i.tipo));
    if (!i.detalhe.empty()) w.Chave("detail").Texto(i.detalhe);
    w.Chave("textEdit").Objeto().Chave("range");
    escreverIntervalo(w, faixa);
    w.Chave("newText").Texto(i.inserir).Fechar();
    w.Fechar();
  }
  w.Fechar().Fechar();
}

ServidorLsp::ServidorLsp() : impl_(std::make_unique<Impl>()) {}
ServidorLsp::~ServidorLsp() = default;

std::vector<std::string> ServidorLsp::Tratar(std::string corpo) {
  std::vector<std::string> saida;
  json msg;
  const DesmontarAoSair desmontar{&msg};
  const LeituraJson lido = LerJsonLimitado(corpo, &msg);
  // What is kept of the body is in the tree now.
  std::string().swap(corpo);
  switch (lido) {
    case LeituraJson::Ok: break;
    case LeituraJson::Invalido:
      saida.push_back(erro(nullptr, kErroParse, M->LspErrParse));
      return saida;
    case LeituraJson::Profundo:
      saida.push_back(erro(nullptr, kErroRequisicao, Fmt(M->LspErrTooDeep, kProfundidadeMaxLsp)));
      return saida;
    case LeituraJson::Grande:
      saida.push_back(erro(nullptr, kErroRequisicao, Fmt(M->LspErrTooManyValues, kValoresMaxLsp)));
      return saida;
    case LeituraJson::SemMemoria:
      saida.push_back(erro(nullptr, kErroInterno, M->LspErrNoMemory));
      return saida;
  }
  // A request too large for memory, or a library error: that message fails,
  // the server goes on. A document caught half changed goes.
  auto falhou = [&](const char* mensagem) {
    if (impl_->editando) {
      impl_->documentos.erase(*impl_->editando);
      impl_->editando.reset();
    }
    const json* id = membro(msg, "id");
    const std::string* metodo = textoEm(std::as_const(msg), "method");
    saida.clear();
    if (id && (id->is_string() || id->is_number_integer()))
      saida.push_back(erro(*id, kErroInterno, Fmt(mensagem, metodo ? *metodo : std::string())));
  };
  try {
    impl_->tratar(msg, &saida);
  } catch (const std::bad_alloc&) {
    falhou(M->LspErrNoMemoryFor);
  } catch (const std::exception&) {
    falhou(M->LspErrInternal);
  }
  return saida;
}

std::string ServidorLsp::ErroDeQuadro(const Enquadramento::Evento& ev) const {
  switch (ev.tipo) {
    case Enquadramento::Evento::Grande:
      return erro(nullptr, kErroRequisicao, Fmt(M->LspErrTooLarge, ev.tamanho, kLimiteMensagemLsp));
    case Enquadramento::Evento::SemMemoria:
      return erro(nullptr, kErroInterno, M->LspErrNoMemory);
    default:
      return erro(nullptr, kErroParse, M->LspErrHeader);
  }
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
