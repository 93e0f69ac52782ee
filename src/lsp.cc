#include "lsp.h"

#include <algorithm>
#include <array>
#include <filesystem>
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
#include "file_io.h"
#include "findings.h"
#include "fmt.h"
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

constexpr int kErroNaoInicializado = -32002;
constexpr int kErroFalhou = -32803;  // RequestFailed: a valid request the server refuses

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

// The local path of a "file:" URI, percent-decoded; empty for any other
// URI, a host other than localhost, or an escape that decodes to NUL.
std::string CaminhoDeUri(std::string_view uri) {
  if (!uri.starts_with("file://")) return {};
  uri.remove_prefix(7);
  if (uri.starts_with("localhost/")) uri.remove_prefix(9);
  if (!uri.starts_with('/')) return {};
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '?' || uri[i] == '#') break;
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      const char c = static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      if (c == '\0') return {};
      out += c;
      i += 2;
    } else {
      out += uri[i];
    }
  }
  return out;
}

// The "file:" URI of an absolute path: every byte but the unreserved
// characters and "/" percent-encoded.
std::string UriDeCaminho(std::string_view caminho) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (char c : caminho) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("-._~/").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

// Whether `nome` matches a workspace-symbol query: its characters in order,
// not necessarily together, ignoring case, as editors filter.
bool casaConsulta(std::string_view nome, std::string_view consultaMinuscula) {
  if (consultaMinuscula.empty()) return true;
  const std::string n = Minusculas(nome);
  size_t j = 0;
  for (size_t i = 0; i < n.size() && j < consultaMinuscula.size(); ++i)
    if (n[i] == consultaMinuscula[j]) ++j;
  return j == consultaMinuscula.size();
}

// One open document: its text and what was worked out from it, kept until
// the text changes.
struct Documento {
  DocumentoTexto texto;
  std::optional<int64_t> versao;
  AnaliseFonte analise;  // its model, kept up to date edit by edit
  std::unique_ptr<Esboco> esboco;  // views into `texto`
  // The last semantic tokens sent, for a delta against them.
  std::string idTokens;
  std::vector<uint32_t> tokens;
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
  // The workspace folders initialize named, as local paths.
  std::vector<std::string> pastas;
  uint64_t ultimoIdTokens = 0;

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
  void consertos(const std::string& uri, const json& diagnostico, EscritorJson& w);
  void prepararRenomear(const json& params, Resposta* r);
  void renomear(const json& params, Resposta* r);
  void destacar(const json& params, Resposta* r);
  void dobras(const json& params, Resposta* r);
  void tokensCompletos(const json& params, Resposta* r);
  void tokensDelta(const json& params, Resposta* r);
  void simbolosDoEspaco(const json& params, Resposta* r);
  // The semantic tokens of `d` in the protocol's relative encoding.
  std::vector<uint32_t> tokens(Documento& d);
  void formatar(const json& params, Resposta* r);
  void formatarFaixa(const json& params, Resposta* r);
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
    {"textDocument/prepareRename", &ServidorLsp::Impl::prepararRenomear},
    {"textDocument/rename", &ServidorLsp::Impl::renomear},
    {"textDocument/documentHighlight", &ServidorLsp::Impl::destacar},
    {"textDocument/foldingRange", &ServidorLsp::Impl::dobras},
    {"textDocument/semanticTokens/full", &ServidorLsp::Impl::tokensCompletos},
    {"textDocument/semanticTokens/full/delta", &ServidorLsp::Impl::tokensDelta},
    {"workspace/symbol", &ServidorLsp::Impl::simbolosDoEspaco},
    {"textDocument/formatting", &ServidorLsp::Impl::formatar},
    {"textDocument/rangeFormatting", &ServidorLsp::Impl::formatarFaixa},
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

void ServidorLsp::Impl::inicializar(const json& params, Resposta* r) {
  if (inicializado) {
    r->codigo = kErroRequisicao;
    r->mensagem = M->LspErrAlreadyInitialized;
    return;
  }
  inicializado = true;
  // The folders, else the root: what a client sends that is no local path
  // is passed over.
  if (const json* fs = membro(params, "workspaceFolders"); fs && fs->is_array()) {
    for (const json& f : *fs)
      if (const std::string* u = textoEm(f, "uri"))
        if (std::string c = CaminhoDeUri(*u); !c.empty()) pastas.push_back(std::move(c));
  }
  if (pastas.empty()) {
    if (const std::string* u = textoEm(params, "rootUri")) {
      if (std::string c = CaminhoDeUri(*u); !c.empty()) pastas.push_back(std::move(c));
    } else if (const std::string* c = textoEm(params, "rootPath"); c && c->starts_with('/')) {
      pastas.push_back(*c);
    }
  }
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
  w.Chave("renameProvider").Objeto().Chave("prepareProvider").Logico(true).Fechar();
  w.Chave("documentHighlightProvider").Logico(true);
  w.Chave("foldingRangeProvider").Logico(true);
  w.Chave("semanticTokensProvider").Objeto().Chave("legend").Objeto().Chave("tokenTypes").Lista();
  for (std::string_view t : kLegendaTipos) w.Texto(t);
  w.Fechar().Chave("tokenModifiers").Lista();
  for (std::string_view m : kLegendaModificadores) w.Texto(m);
  w.Fechar().Fechar();
  w.Chave("full").Objeto().Chave("delta").Logico(true).Fechar().Fechar();
  w.Chave("workspaceSymbolProvider").Logico(true);
  w.Chave("documentFormattingProvider").Logico(true);
  w.Chave("documentRangeFormattingProvider").Logico(true);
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
  const json semSugestoes = json::array();
  if (uri && diagnosticos && diagnosticos->is_array()) {
    for (const json& dg : *diagnosticos) {
      const json* faixa = membro(dg, "range");
      const json* dados = membro(dg, "data");
      const json* sugestoes = dados ? membro(*dados, "suggestions") : nullptr;
      const bool sugere = faixa && faixa->is_object() && sugestoes && sugestoes->is_array();
      for (const json& sug : *(sugere ? sugestoes : &semSugestoes)) {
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
      consertos(*uri, dg, w);
    }
  }
  w.Fechar();
}

namespace {

// The findings about a missing attribute, with the key a fix adds and a
// value to start from.
struct ChaveFaltando {
  CodigoAchado codigo;
  std::string_view chave;
  std::string_view valor;
};
constexpr ChaveFaltando kChavesFaltando[] = {
    {CodigoAchado::ValWarnNoName, "nome", "a definir"},
    {CodigoAchado::ValWarnRuleNoCtx, "contexto", "a definir"},
    {CodigoAchado::ValWarnRuleNoCond, "condicao", "a definir"},
    {CodigoAchado::ValWarnRuleNoAction, "acao", "a definir"},
    {CodigoAchado::ValWarnEpNoRoute, "rota", "GET /"},
    {CodigoAchado::ValInfoScreenNoRoute, "rota", "/"},
    {CodigoAchado::ValWarnSvcNoFreq, "periodicidade", "a definir"},
};

}  // namespace

// The fixes that write more than a word: a skeleton for the rule or table a
// finding says is missing, the line of a missing key. Worked out from the
// open text, so a stale diagnostic gets none.
void ServidorLsp::Impl::consertos(const std::string& uri, const json& dg, EscritorJson& w) {
  const std::string* codigo = textoEm(dg, "code");
  IntervaloLsp faixa;
  if (!codigo || !lerIntervalo(membro(dg, "range"), &faixa)) return;
  auto it = documentos.find(uri);
  if (it == documentos.end()) return;
  Documento& d = it->second;
  const Esboco& e = esboco(d);
  const std::string_view texto = d.texto.Texto();
  const size_t de = d.texto.Byte(faixa.inicio), ate = std::max(de, d.texto.Byte(faixa.fim));
  const std::string_view nome = texto.substr(de, ate - de);
  std::string titulo;
  EdicaoTexto edicao;
  const bool regra = *codigo == NomeDoCodigo(CodigoAchado::ValErrEpDeadRule) ||
                     *codigo == NomeDoCodigo(CodigoAchado::ValWarnSvcDeadRule);
  if (regra || *codigo == NomeDoCodigo(CodigoAchado::ValWarnBadRel)) {
    const Nomeavel n = NomeavelEm(e, texto, de);
    // Only the name the finding underlines, and only while it is undeclared.
    if (n.trecho != Trecho{de, ate} ||
        (regra ? n.tipo != Nomeavel::Regra : n.tipo != Nomeavel::Tabela))
      return;
    for (const DeclaracaoEsboco& x : regra ? e.regras : e.tabelas)
      if (x.nome == nome) return;
    titulo = Fmt(regra ? M->LspFixDeclareRule : M->LspFixDeclareTable, std::string(nome));
    edicao = DeclararEsqueleto(e, texto, regra ? Bloco::Regra : Bloco::Tabela, nome);
  } else {
    const ChaveFaltando* c = nullptr;
    for (const ChaveFaltando& k : kChavesFaltando)
      if (*codigo == NomeDoCodigo(k.codigo)) c = &k;
    if (!c) return;
    titulo = Fmt(M->LspFixAddKey, c->chave);
    edicao = AcrescentarChave(e, texto, de, c->chave, c->valor);
    if (edicao.novo.empty()) return;
  }
  w.Objeto().Chave("title").Texto(titulo).Chave("kind").Texto("quickfix");
  w.Chave("diagnostics").Lista().Valor(dg).Fechar();
  w.Chave("edit").Objeto().Chave("changes").Objeto().Chave(uri).Lista();
  w.Objeto().Chave("range");
  intervalo(w, d, edicao.trecho);
  w.Chave("newText").Texto(edicao.novo).Fechar();
  w.Fechar().Fechar().Fechar();
  w.Fechar();
}

namespace {

// The edits that format `t`, one per changed stretch of lines, so that the
// client's cursors and marks elsewhere stay put; only the stretches touching
// the bytes [de, ate] (an empty range: the stretch holding it).
void edicoesDeFormatacao(EscritorJson& w, const DocumentoTexto& t, size_t de, size_t ate) {
  const Formatacao f = Formatar(t.Texto());
  w.Lista();
  for (const TrechoFormatado& e : f.trechos) {
    if (e.ate <= de || (e.de >= ate && !(de == ate && e.de == ate))) continue;
    w.Objeto().Chave("range");
    escreverIntervalo(w, IntervaloLsp{t.Posicao(e.de), t.Posicao(e.ate)});
    w.Chave("newText").Texto(std::string_view(f.texto).substr(e.novoDe, e.novoAte - e.novoDe));
    w.Fechar();
  }
  w.Fechar();
}

}  // namespace

// The layout is the formatter's own: the client's tab size and spaces
// options do not change it, so fmt and the editor agree byte for byte.
void ServidorLsp::Impl::formatar(const json& params, Resposta* r) {
  Documento* d = documentoDe(params, r);
  if (!d) return;
  edicoesDeFormatacao(r->json, d->texto, 0, d->texto.Texto().size());
}

void ServidorLsp::Impl::formatarFaixa(const json& params, Resposta* r) {
  IntervaloLsp faixa;
  if (!lerIntervalo(membro(params, "range"), &faixa)) {
    r->codigo = kErroParametros;
    r->mensagem = Fmt(M->LspErrInvalidParams, metodo);
    return;
  }
  Documento* d = documentoDe(params, r);
  if (!d) return;
  size_t de = d->texto.Byte(faixa.inicio), ate = d->texto.Byte(faixa.fim);
  if (ate < de) std::swap(de, ate);
  edicoesDeFormatacao(r->json, d->texto, de, ate);
}

void ServidorLsp::Impl::completar(const json& params, Resposta* r) {
  PosicaoLsp p;
  Documento* d = documentoDe(params, r, &p);
  if (!d) return;
  Completacao c = Completar(esboco(*d), d->texto.Texto(), d->texto.Byte(p));
  DocumentarItens(esboco(*d), modelo(*d), &c);
  const IntervaloLsp faixa{d->texto.Posicao(c.palavra.ini), d->texto.Posicao(c.palavra.fim)};
  EscritorJson& w = r->json;
  w.Objeto().Chave("isIncomplete").Logico(false).Chave("items").Lista();
  for (const ItemCompletar& i : c.itens) {
    w.Objeto().Chave("label").Texto(i.rotulo).Chave("kind").Inteiro(static_cast<int>(i.tipo));
    if (!i.detalhe.empty()) w.Chave("detail").Texto(i.detalhe);
    if (!i.documentacao.empty())
      w.Chave("documentation").Objeto().Chave("kind").Texto("markdown").Chave("value").Texto(i.documentacao).Fechar();
    w.Chave("textEdit").Objeto().Chave("range");
    escreverIntervalo(w, faixa);
    w.Chave("newText").Texto(i.inserir).Fechar();
    w.Fechar();
  }
  w.Fechar().Fechar();
}

void ServidorLsp::Impl::prepararRenomear(const json& params, Resposta* r) {
  PosicaoLsp p;
  Documento* d = documentoDe(params, r, &p);
  if (!d) return;
  const Esboco& e = esboco(*d);
  const Nomeavel n = NomeavelEm(e, d->texto.Texto(), d->texto.Byte(p));
  if (n.tipo == Nomeavel::Nenhum) {
    r->json.Nulo();
    return;
  }
  r->json.Objeto().Chave("range");
  intervalo(r->json, *d, n.trecho);
  r->json.Chave("placeholder").Texto(std::string_view(d->texto.Texto()).substr(n.trecho.ini, n.trecho.fim - n.trecho.ini));
  r->json.Fechar();
}

void ServidorLsp::Impl::renomear(const json& params, Resposta* r) {
  PosicaoLsp p;
  std::string uri;
  const std::string* novo = textoEm(params, "newName");
  if (!novo) {
    r->codigo = kErroParametros;
    r->mensagem = Fmt(M->LspErrInvalidParams, metodo);
    return;
  }
  Documento* d = documentoDe(params, r, &p, &uri);
  if (!d) return;
  const Esboco& e = esboco(*d);
  const Nomeavel n = NomeavelEm(e, d->texto.Texto(), d->texto.Byte(p));
  auto recusar = [&](std::string mensagem) {
    r->codigo = kErroFalhou;
    r->mensagem = std::move(mensagem);
  };
  switch (n.tipo == Nomeavel::Nenhum ? RecusaNome::Invalido : RecusaDeNome(e, n, *novo)) {
    case RecusaNome::Nenhuma: break;
    case RecusaNome::Conflito: return recusar(Fmt(M->LspRenameClash, *novo));
    case RecusaNome::Invalido:
      if (n.tipo == Nomeavel::Nenhum) return recusar(M->LspRenameNothing);
      return recusar(Fmt(n.tipo == Nomeavel::Tabela  ? M->LspRenameBadTable
                         : n.tipo == Nomeavel::Campo ? M->LspRenameBadField
                                                     : M->LspRenameBadName,
                         *novo));
  }
  EscritorJson& w = r->json;
  w.Objeto().Chave("changes").Objeto().Chave(uri).Lista();
  for (const Trecho& t : Ocorrencias(e, n)) {
    w.Objeto().Chave("range");
    intervalo(w, *d, t);
    w.Chave("newText").Texto(*novo).Fechar();
  }
  w.Fechar().Fechar().Fechar();
}

void ServidorLsp::Impl::destacar(const json& params, Resposta* r) {
  PosicaoLsp p;
  Documento* d = documentoDe(params, r, &p);
  if (!d) return;
  const Esboco& e = esboco(*d);
  const Nomeavel n = NomeavelEm(e, d->texto.Texto(), d->texto.Byte(p));
  r->json.Lista();
  for (const Trecho& t : Ocorrencias(e, n)) {
    r->json.Objeto().Chave("range");
    intervalo(r->json, *d, t);
    r->json.Chave("kind").Inteiro(1).Fechar();
  }
  r->json.Fechar();
}

void ServidorLsp::Impl::dobras(const json& params, Resposta* r) {
  Documento* d = documentoDe(params, r);
  if (!d) return;
  EscritorJson& w = r->json;
  w.Lista();
  for (const Dobra& b : Dobras(esboco(*d), d->texto.Texto())) {
    const size_t ini = d->texto.LinhaDaLinhaLexica(b.ini), fim = d->texto.LinhaDaLinhaLexica(b.fim);
    if (fim <= ini) continue;
    w.Objeto().Chave("startLine").Inteiro(static_cast<int64_t>(ini));
    w.Chave("endLine").Inteiro(static_cast<int64_t>(fim));
    w.Chave("kind").Texto(b.comentario ? "comment" : "region").Fechar();
  }
  w.Fechar();
}

std::vector<uint32_t> ServidorLsp::Impl::tokens(Documento& d) {
  const DocumentoTexto& t = d.texto;
  const std::string_view texto = t.Texto();
  std::vector<uint32_t> out;
  PosicaoLsp antes;
  for (const TokenSemantico& k : TokensSemanticos(esboco(d), texto)) {
    const PosicaoLsp p = t.Posicao(k.trecho.ini);
    // A token never runs past its protocol line (a lone CR splits one).
    const size_t fim = std::min(k.trecho.fim, t.FimLinha(static_cast<size_t>(p.linha)));
    if (fim <= k.trecho.ini) continue;
    const int64_t dl = p.linha - antes.linha;
    const int64_t dc = dl == 0 ? p.caractere - antes.caractere : p.caractere;
    for (int64_t v : {dl, dc, UnidadesUTF16(texto.substr(k.trecho.ini, fim - k.trecho.ini)),
                      static_cast<int64_t>(k.tipo), static_cast<int64_t>(k.mods)})
      out.push_back(static_cast<uint32_t>(std::min<int64_t>(v, std::numeric_limits<uint32_t>::max())));
    antes = p;
  }
  return out;
}

void ServidorLsp::Impl::tokensCompletos(const json& params, Resposta* r) {
  Documento* d = documentoDe(params, r);
  if (!d) return;
  d->tokens = tokens(*d);
  d->idTokens = std::to_string(++ultimoIdTokens);
  r->json.Objeto().Chave("resultId").Texto(d->idTokens).Chave("data").Lista();
  for (uint32_t v : d->tokens) r->json.Inteiro(v);
  r->json.Fechar().Fechar();
}

// One edit replaces what changed between the previous tokens and these: the
// run between their common start and their common end.
void ServidorLsp::Impl::tokensDelta(const json& params, Resposta* r) {
  Documento* d = documentoDe(params, r);
  if (!d) return;
  const std::string* anterior = textoEm(params, "previousResultId");
  std::vector<uint32_t> novos = tokens(*d);
  EscritorJson& w = r->json;
  const bool temBase = anterior && !d->idTokens.empty() && *anterior == d->idTokens;
  d->idTokens = std::to_string(++ultimoIdTokens);
  w.Objeto().Chave("resultId").Texto(d->idTokens);
  if (!temBase) {
    w.Chave("data").Lista();
    for (uint32_t v : novos) w.Inteiro(v);
    w.Fechar().Fechar();
    d->tokens = std::move(novos);
    return;
  }
  const std::vector<uint32_t>& velhos = d->tokens;
  size_t ini = 0;
  while (ini < velhos.size() && ini < novos.size() && velhos[ini] == novos[ini]) ++ini;
  size_t fim = 0;
  while (fim < velhos.size() - ini && fim < novos.size() - ini &&
         velhos[velhos.size() - 1 - fim] == novos[novos.size() - 1 - fim])
    ++fim;
  w.Chave("edits").Lista();
  if (ini + fim != velhos.size() || ini + fim != novos.size()) {
    w.Objeto().Chave("start").Inteiro(static_cast<int64_t>(ini));
    w.Chave("deleteCount").Inteiro(static_cast<int64_t>(velhos.size() - ini - fim));
    w.Chave("data").Lista();
    for (size_t i = ini; i < novos.size() - fim; ++i) w.Inteiro(novos[i]);
    w.Fechar().Fechar();
  }
  w.Fechar().Fechar();
  d->tokens = std::move(novos);
}

namespace {

// How far a workspace-symbol search goes: the entries of each folder's tree
// it looks at, the depth it descends to, the size of a file it reads and
// the symbols it answers with. A home directory opened as a folder costs a
// bounded moment, not a walk of the disk.
constexpr size_t kMaxEntradasEspaco = 20000;
constexpr int kMaxProfundidadeEspaco = 16;
constexpr size_t kMaxArquivoEspaco = 16u << 20;
constexpr size_t kMaxSimbolosEspaco = 2000;

}  // namespace

void ServidorLsp::Impl::simbolosDoEspaco(const json& params, Resposta* r) {
  const std::string* consulta = textoEm(params, "query");
  if (!consulta) {
    r->codigo = kErroParametros;
    r->mensagem = Fmt(M->LspErrInvalidParams, metodo);
    return;
  }
  const std::string q = Minusculas(*consulta);
  EscritorJson& w = r->json;
  size_t escritos = 0;
  auto listar = [&](const std::string& uri, const DocumentoTexto& t) {
    const Esboco e = Esbocar(t.Texto());
    for (const TituloEsboco& h : e.titulos) {
      if (escritos == kMaxSimbolosEspaco) return;
      if (!casaConsulta(h.rotulo, q)) continue;
      ++escritos;
      w.Objeto().Chave("name").Texto(h.rotulo).Chave("kind").Inteiro(static_cast<int>(h.tipo));
      w.Chave("location").Objeto().Chave("uri").Texto(uri).Chave("range");
      escreverIntervalo(w, IntervaloLsp{t.Posicao(h.nome.ini), t.Posicao(h.nome.fim)});
      w.Fechar();
      if (!h.palavra.empty()) w.Chave("containerName").Texto(h.palavra);
      w.Fechar();
    }
  };
  w.Lista();
  // Open documents first: their text, not the disk's, is what the user sees.
  std::vector<std::string> abertos;
  for (auto& [uri, d] : documentos) {
    listar(uri, d.texto);
    if (std::string c = CaminhoDeUri(uri); !c.empty()) abertos.push_back(std::move(c));
  }
  std::sort(abertos.begin(), abertos.end());
  namespace fs = std::filesystem;
  for (const std::string& pasta : pastas) {
    std::error_code ec;
    size_t entradas = 0;
    // Links are not followed: they could lead out of the folder, or round.
    fs::recursive_directory_iterator it(pasta, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (++entradas > kMaxEntradasEspaco || escritos == kMaxSimbolosEspaco) break;
      const fs::directory_entry& ent = *it;
      std::error_code e2;
      if (ent.is_symlink(e2)) continue;
      const std::string nome = ent.path().filename().string();
      if (ent.is_directory(e2)) {
        // Version control, dependencies and build trees hold no sources of the user's.
        if (nome.starts_with('.') || nome == "node_modules" || it.depth() >= kMaxProfundidadeEspaco)
          it.disable_recursion_pending();
        continue;
      }
      if (!nome.ends_with(".kovra") || !ent.is_regular_file(e2)) continue;
      const std::string caminho = ent.path().string();
      if (std::binary_search(abertos.begin(), abertos.end(), caminho)) continue;
      std::string conteudo, erro;
      if (!LerArquivoInteiro(caminho, &conteudo, &erro, kMaxArquivoEspaco)) continue;
      listar(UriDeCaminho(caminho), DocumentoTexto(std::move(conteudo)));
    }
  }
  w.Fechar();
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
