// An edit read block by block must leave what a full reading of the same
// text gives: the model, the unreadable lines, the notes and every finding,
// and through the server the diagnostics and the outline byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "ast_json.h"
#include "lint.h"
#include "lsp.h"
#include "lsp_analise.h"
#include "lsp_document.h"
#include "test_util.h"
#include "validator.h"

using json = nlohmann::json;

namespace {

constexpr const char* kUri = "file:///tmp/app.kovra";

std::string exemplo(const char* nome) {
  return LerArquivo(std::string(ZR_SOURCE_DIR) + "/examples/" + nome);
}

// A finding as a test compares it.
auto chave(const Finding& f) {
  return std::make_tuple(static_cast<int>(f.Nivel), f.Msg, f.Detalhe, f.Pos ? f.Pos->Linha : -1,
                         static_cast<int>(f.Codigo), f.Faixa.Linha, f.Faixa.Coluna,
                         f.Faixa.ColunaFim, f.Faixa.Caractere, f.Faixa.CaractereFim, f.Sugestoes);
}

std::vector<decltype(chave(Finding{}))> chaves(const std::vector<Finding>& fs) {
  std::vector<decltype(chave(Finding{}))> r;
  for (const Finding& f : fs) r.push_back(chave(f));
  return r;
}

std::vector<std::tuple<int64_t, size_t, size_t>> linhas(const AnaliseFonte& a) {
  std::vector<std::tuple<int64_t, size_t, size_t>> r;
  for (const LinhaIlegivel& l : a.ilegiveis) r.emplace_back(l.linha, l.inicio, l.tamanho);
  return r;
}

// `a`, brought up to date, against a full reading of `texto`.
void conferir(const AnaliseFonte& a, const std::string& texto) {
  const AnaliseFonte b = AnalisarFonte(texto, [](const LinhaIlegivel&) {});
  ASSERT_TRUE(a.modelo);
  EXPECT_EQ(serializarAST(*a.modelo), serializarAST(*b.modelo));
  EXPECT_EQ(linhas(a), linhas(b));
  EXPECT_EQ(chaves(a.notas), chaves(b.notas));
  EXPECT_EQ(chaves(Validar(*a.modelo).Diags), chaves(Validar(*b.modelo).Diags));
  EXPECT_EQ(chaves(Lint(*a.modelo)), chaves(Lint(*b.modelo)));
  EXPECT_EQ(a.titulos, b.titulos);
}

// Replaces bytes [ini, fim) of `t` by `novo` as the server does; true when
// the block alone was read again.
bool editar(DocumentoTexto* t, AnaliseFonte* a, size_t ini, size_t fim, std::string_view novo) {
  const PosicaoLsp de = t->Posicao(ini), ate = t->Posicao(fim);
  const int64_t antes = static_cast<int64_t>(t->Texto().size());
  const bool linhasAntes = t->LinhasComoAsDoLexer();
  t->Substituir(de, ate, novo);
  const int64_t linhaNova = t->Posicao(ini + novo.size()).linha;
  // A lone "\r" makes the lexer's lines differ from the protocol's.
  const bool ok = linhasAntes && t->LinhasComoAsDoLexer() &&
                  ReanalisarBloco(a, *t, de.linha + 1, ate.linha + 1, linhaNova + 1,
                                  static_cast<int64_t>(t->Texto().size()) - antes);
  if (!ok) *a = AnalisarFonte(t->Texto(), [](const LinhaIlegivel&) {});
  return ok;
}

// The byte where `trecho` starts (after `depois`, when given).
size_t em(const std::string& texto, std::string_view trecho, std::string_view depois = {}) {
  const size_t base = depois.empty() ? 0 : texto.find(depois);
  const size_t i = texto.find(trecho, base);
  EXPECT_NE(i, std::string::npos) << trecho;
  return i;
}

}  // namespace

TEST(LspAnalise, SharpEditsReadTheirBlockOrTheWholeTextAndAgreeWithAFullReading) {
  const std::string base = exemplo("loja.kovra");
  struct Caso {
    const char* nome;
    std::string_view ancora, depois;  // where the edit starts
    size_t apagar;
    std::string_view novo;
    bool bloco;  // read by block
  };
  const Caso casos[] = {
      {"a character in a screen's instruction", "mostrar", "5.1. Tela", 0, "x", true},
      {"a blank line at a block's end", "\n2.2. Tabela", {}, 0, "x", true},
      {"a field's type in a related table", "inteiro", "2.2. Tabela Produtos", 7, "texto", true},
      {"a field renamed under a relationship", "id:", "2.1. Tabela Clientes", 2, "codigo", true},
      {"a rule named in regras: made undeclared", "EstoqueSuficiente", "4.1. Endpoint", 5, "", true},
      {"a line made unreadable in a rule", "   contexto", "3.1. Regra", 0, "??", true},
      {"an unknown key typed in a screen", "layout", "5.1. Tela", 0, "z", true},
      {"an edit under a level-3 heading", "201", "4.1.2. Respostas", 0, "9", true},
      {"an edit in the last block", "periodicidade", "7.1.", 0, "x", true},
      {"a table's heading renamed", "Clientes", "2.1. Tabela ", 3, "", false},
      {"a heading typed into a block", "contexto", "3.2. Regra", 0, "3.9. Regra Nova\n", false},
      {"two lines joined", "\n", "3.1. Regra", 1, "", false},
      {"a line split", "contexto", "3.1. Regra", 0, "\n", true},
      {"two lines of a rule joined", "\n   condicao", "3.1. Regra", 1, "", true},
      {"lines pasted into a table", "   nome", "2.1. Tabela", 0, "   x: texto\n   y: inteiro\n", true},
      {"a block's lines deleted up to the next heading", "   id", "2.2. Tabela", 177, "", true},
      {"the project, which makes no record per heading", "nome", "1. Projeto", 0, "x", false},
      {"the database configuration", "escopo", "2.0.", 0, "x", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    DocumentoTexto t(base);
    AnaliseFonte a = AnalisarFonte(t.Texto(), [](const LinhaIlegivel&) {});
    const size_t i = em(t.Texto(), c.ancora, c.depois);
    EXPECT_EQ(editar(&t, &a, i, i + c.apagar, c.novo), c.bloco);
    conferir(a, t.Texto());
  }
}

TEST(LspAnalise, RandomEditsKeepTheSameAnalysisAsAFullReading) {
  // Typing in a line, deleting across lines, headings made and unmade.
  const std::string_view insercoes[] = {
      "x", "e", "\xC3\xA7", " ", ":", ",", "\n", "   - nota nova\n", "2.9. Tabela Nova\n",
      "   id: uuid, chave-primaria\n", "   regras: EstoqueSuficiente", "cliente_id -> Clientes.id",
      "??", "3.", "4.1.9. Respostas\n", "   layout: lista", "\r\n", "\r",
  };
  struct Fonte {
    const char* arquivo;
    bool crlf;  // its lines broken by "\r\n"
  };
  for (const Fonte& f : {Fonte{"loja.kovra", false}, Fonte{"clinica.kovra", false},
                         Fonte{"loja.kovra", true}}) {
    SCOPED_TRACE(f.arquivo + std::string(f.crlf ? " crlf" : ""));
    std::mt19937 rng(20261216);
    std::string fonte = exemplo(f.arquivo);
    if (f.crlf) {
      std::string t;
      for (char c : fonte) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
      fonte = std::move(t);
    }
    DocumentoTexto t(fonte);
    AnaliseFonte a = AnalisarFonte(t.Texto(), [](const LinhaIlegivel&) {});
    int porBloco = 0;
    constexpr int kEdicoes = 400;
    for (int n = 0; n < kEdicoes; ++n) {
      const std::string& texto = t.Texto();
      // At a character's start: positions never split one.
      size_t ini = rng() % (texto.size() + 1);
      while (ini < texto.size() && (static_cast<unsigned char>(texto[ini]) & 0xC0) == 0x80) ++ini;
      size_t fim = ini;
      std::string_view novo;
      switch (rng() % 4) {
        case 0:  // a deletion, within a line or across several
          fim = std::min(texto.size(), ini + rng() % (rng() % 2 ? 4 : 80));
          while (fim < texto.size() && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) ++fim;
          break;
        case 1:  // a replacement
          fim = std::min(texto.size(), ini + rng() % 3);
          while (fim < texto.size() && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) ++fim;
          [[fallthrough]];
        default:
          // A lone "\r" (the last) parts the lexer's lines from the
          // protocol's until it goes: only in the text broken by "\r\n".
          novo = insercoes[rng() % (std::size(insercoes) - (f.crlf ? 0 : 1))];
      }
      SCOPED_TRACE(n);
      porBloco += editar(&t, &a, ini, fim, novo);
      conferir(a, t.Texto());
      if (::testing::Test::HasFailure()) return;
    }
    // The cases above are not all passed to a full reading; a lone "\r"
    // sends every edit there until it goes.
    if (!f.crlf) {
      EXPECT_GT(porBloco, kEdicoes / 8);
    }
  }
}

namespace {

json mensagem(const std::string& metodo, json params, std::optional<int> id = std::nullopt) {
  json m = {{"jsonrpc", "2.0"}, {"method", metodo}, {"params", std::move(params)}};
  if (id) m["id"] = *id;
  return m;
}

}  // namespace

TEST(LspAnalise, TheServerPublishesWhatAFreshOpenWouldAfterEveryEdit) {
  // One server follows the edits, the other opens each text afresh.
  ServidorLsp seguindo, novo;
  for (ServidorLsp* s : {&seguindo, &novo})
    s->Tratar(mensagem("initialize", {{"capabilities", json::object()}}, 1).dump());
  std::string texto = exemplo("clinica.kovra");
  auto abrir = [&](ServidorLsp& s, int versao) {
    return s.Tratar(mensagem("textDocument/didOpen",
                             {{"textDocument",
                               {{"uri", kUri}, {"languageId", "kovra"}, {"version", versao}, {"text", texto}}}})
                        .dump());
  };
  auto simbolos = [&](ServidorLsp& s) {
    return s.Tratar(mensagem("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}}, 7).dump());
  };
  ASSERT_EQ(abrir(seguindo, 1), abrir(novo, 1));
  std::mt19937 rng(7);
  // A "\r\n" too: the lines it makes must agree with the lexer's.
  const std::string_view insercoes[] = {"a", "\n", "   - x\n", "2.5. Tabela Z\n", "??", "", "\r\n"};
  for (int v = 2; v < 200; ++v) {
    SCOPED_TRACE(v);
    // Positions in the protocol's units, worked out on a copy of the text.
    const DocumentoTexto antes(texto);
    size_t ini = rng() % (texto.size() + 1);
    while (ini < texto.size() && (static_cast<unsigned char>(texto[ini]) & 0xC0) == 0x80) ++ini;
    size_t fim = std::min(texto.size(), ini + (rng() % 3 == 0 ? rng() % 30 : 0));
    while (fim < texto.size() && (static_cast<unsigned char>(texto[fim]) & 0xC0) == 0x80) ++fim;
    const std::string_view ins = insercoes[rng() % std::size(insercoes)];
    const PosicaoLsp de = antes.Posicao(ini), ate = antes.Posicao(fim);
    // A byte inside a "\r\n" is its start to the protocol.
    ini = antes.Byte(de);
    fim = std::max(ini, antes.Byte(ate));
    texto.replace(ini, fim - ini, ins);
    const json faixa = {{"start", {{"line", de.linha}, {"character", de.caractere}}},
                        {"end", {{"line", ate.linha}, {"character", ate.caractere}}}};
    const std::vector<std::string> publicado = seguindo.Tratar(
        mensagem("textDocument/didChange",
                 {{"textDocument", {{"uri", kUri}, {"version", v}}},
                  {"contentChanges", json::array({{{"range", faixa}, {"text", ins}}})}})
            .dump());
    ASSERT_EQ(publicado, abrir(novo, v));
    ASSERT_EQ(simbolos(seguindo), simbolos(novo));
  }
}
