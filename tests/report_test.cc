#include "lint.h"
#include "report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "i18n.h"
#include "parser.h"
#include "test_util.h"

namespace {

using nlohmann::json;

TEST(ReportGitHub, EscapesLikeTheActionsToolkit) {
  struct Caso {
    std::string entrada;
    bool propriedade;
    std::string esperado;
  };
  const Caso casos[] = {
      {"100% done", false, "100%25 done"},
      {"a\r\nb", false, "a%0D%0Ab"},
      {"key: a, b", false, "key: a, b"},  // a message keeps ":" and ","
      {"key: a, b", true, "key%3A a%2C b"},
      {"%0A", true, "%250A"},  // "%" first, or an escape would be undone
      {"dir x/a.kovra", true, "dir x/a.kovra"},
      {"::error::", false, "::error::"},
      {"", true, ""},
      // Other control characters reach the log as the console shows them.
      {"a\x1b]0;t\x07" "b", false, "a\\x1b]0;t\\x07b"},
      {std::string("n\0u\x7f\tl", 6), true, "n\\x00u\\x7f\tl"},
      {"c1 \xC2\x9B" "2J\r\n\x1b", false, "c1 \\u009b2J%0D%0A\\x1b"},
      {"x\x1b:y,%", true, "x\\x1b%3Ay%2C%25"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(EscaparComandoGitHub(c.entrada, c.propriedade), c.esperado)
        << c.entrada << (c.propriedade ? " (property)" : "");
  }
}

TEST(ReportSarif, UriOfAPathIsAPercentEncodedReference) {
  struct Caso {
    std::string caminho, uri;
  };
  const Caso casos[] = {
      {"app.kovra", "app.kovra"},
      {"specs/dir x/app.kovra", "specs/dir%20x/app.kovra"},
      {"../a-b_c~d.kovra", "../a-b_c~d.kovra"},
      // A colon would read as a scheme; "#" and "?" would end the path.
      {"c:app.kovra", "c%3Aapp.kovra"},
      {"a#b?c%d.kovra", "a%23b%3Fc%25d.kovra"},
      {"Ação.kovra", "A%C3%A7%C3%A3o.kovra"},
      {std::string("x\xFF\x01.kovra"), "x%FF%01.kovra"},
      {"a\\b.kovra", "a%5Cb.kovra"},
      // Two leading slashes would name a host; the system reads one.
      {"//x/y.kovra", "/x/y.kovra"},
      {"///x//y.kovra", "/x//y.kovra"},
  };
  for (const Caso& c : casos) EXPECT_EQ(UriDoCaminho(c.caminho), c.uri) << c.caminho;
}

Finding achado(NivelDiag nivel, CodigoAchado codigo, std::string_view msg,
               std::string_view detalhe = {}, int64_t linha = 0) {
  Finding a;
  a.Nivel = nivel;
  a.Codigo = codigo;
  a.Msg = msg;
  a.Detalhe = detalhe;
  if (linha > 0) a.Pos = Pos{linha, 0, "app.kovra"};
  return a;
}

// Every way a streamed report can end must still be one document: findings
// or none, counted or cut short by a read failure.
TEST(ReportWriters, EveryEndingIsOneDocument) {
  const Finding kOK = achado(NivelOK, CodigoAchado::ValAllOK, "File validated.");
  const Finding kAviso = achado(NivelAviso, CodigoAchado::ValWarnNoName, "No name.", "Add one.", 1);
  const Finding kErro = achado(NivelErro, CodigoAchado::ValErrNoProject, "No project.");
  const FalhaRelatorio kFalha{"ErrReadFile", "error reading file: Input/output error"};
  struct Caso {
    const char* nome;
    std::vector<Finding> achados;
    bool falha;
    bool valido;
    size_t resultadosSARIF;
  };
  const Caso casos[] = {
      {"nothing", {}, false, true, 0},
      {"the ok note only", {kOK}, false, true, 0},
      {"a warning", {kAviso}, false, true, 1},
      {"two findings", {kAviso, kErro}, false, false, 2},
      {"failure first", {}, true, false, 0},
      {"failure after findings", {kAviso, kErro}, true, false, 2},
      {"failure after the ok note", {kOK}, true, false, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EntradaCheck e;
    e.Arquivo = "app.kovra";
    e.Achados = c.achados;
    if (c.falha) e.Falha = kFalha;

    std::string texto = RenderizarCheck(FormatoSaida::JSON, e);
    ASSERT_TRUE(json::accept(texto)) << texto;
    EXPECT_EQ(texto.back(), '\n');
    json doc = json::parse(texto);
    EXPECT_EQ(doc["valid"], c.valido);
    EXPECT_EQ(doc.contains("error"), c.falha);
    EXPECT_EQ(doc.value("findings", json::array()).size(), c.achados.size());

    texto = RenderizarCheck(FormatoSaida::SARIF, e);
    ASSERT_TRUE(json::accept(texto)) << texto;
    json log = json::parse(texto);
    EXPECT_EQ(log["runs"][0]["results"].size(), c.resultadosSARIF);
    EXPECT_EQ(log["runs"][0]["invocations"][0]["executionSuccessful"], !c.falha);

    texto = RenderizarCheck(FormatoSaida::GitHub, e);
    size_t linhas = 0;
    for (char ch : texto) linhas += ch == '\n';
    EXPECT_EQ(linhas, c.resultadosSARIF + 1) << texto;
    EXPECT_EQ(texto.rfind("::error title=ErrReadFile::", 0) == 0, c.falha && c.resultadosSARIF == 0);
  }
}

bool utf8Valido(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST(ReportWriters, AnyBytesComeOutValid) {
  std::string todos;
  for (int b = 0; b < 256; ++b) todos += static_cast<char>(b);
  const std::string textos[] = {
      todos,
      "quote \" backslash \\ slash / tab \t",
      "line\xE2\x80\xA8separator\xE2\x80\xA9paragraph",
      "cut \xE2\x80",       // a sequence cut short
      "\xC0\xAF \xED\xA0\x80",  // an overlong "/" and a surrogate
  };
  for (const std::string& t : textos) {
    EntradaCheck e;
    e.Arquivo = t;
    e.Achados = {achado(NivelErro, CodigoAchado::ValErrNoProject, t, t, 3)};
    for (FormatoSaida f : {FormatoSaida::JSON, FormatoSaida::SARIF}) {
      std::string texto = RenderizarCheck(f, e);
      EXPECT_TRUE(utf8Valido(texto));
      ASSERT_TRUE(json::accept(texto)) << NomeDoFormato(f);
    }
    std::string gh = RenderizarCheck(FormatoSaida::GitHub, e);
    EXPECT_TRUE(utf8Valido(gh));
    // The finding and the summary: no line break of the text survives.
    EXPECT_EQ(std::count(gh.begin(), gh.end(), '\n'), 2) << gh;
    EXPECT_EQ(gh.find('\r'), std::string::npos);
  }
  EXPECT_EQ(UTF8Valido("a\xFF" "b\xC3"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  EXPECT_EQ(UTF8Valido("Ação \xE2\x80\xA8"), "Ação \xE2\x80\xA8");
}

// Sources whose findings cover every check of the validator.
const char* const kFontesVariadas[] = {
    "2. Banco de Dados\n",
    "1. Projeto\n",
    "1. Projeto\n   nome: X\n1.1. Stack\n"
    "2. Banco de Dados\n2.0. Configuração\n   escopo: hibrido\n"
    "2.1. Tabela A\n   nome: texto\n2.1.1. Relacionamentos\n   b_id -> B.id\n"
    "2.2. Tabela Vazia\n"
    "3. Regras de Negócio\n3.1. Regra R\n"
    "4. Endpoints\n4.1. Endpoint E\n   regras: Falta\n"
    "4.2. Endpoint F\n   rota: POST /f/{id}\n4.2.1. Dados de Entrada\n   x: texto\n"
    "5. Telas\n5.1. Tela T\n"
    "7. Serviços\n7.1. Serviço S\n   regras: Falta\n",
    "1. Projeto\n   nome: X\n1.1. Stack\n   frontend: a\n   backend: b\n   banco: c\n",
};

// Every code a finding carries is a rule of the log, at the rule's level:
// a validator key named against the convention would drop out of the rules.
TEST(ReportCodes, FindingsCarryTheirRulesCodeAndLevel) {
  std::vector<RegraRelatorio> regras = RegrasDoRelatorio();
  std::set<std::string_view> vistos;
  std::vector<std::string> fontes(std::begin(kFontesVariadas), std::end(kFontesVariadas));
  // The source that holds every note and every --lint warning.
  fontes.push_back(LerArquivo(CaminhoFonte("tests/golden/lint.kovra")));
  for (const std::string& fonte : fontes) {
    ResultadoParse r = ParsearArquivo(fonte, "x.kovra");
    std::vector<Finding> todos = Validar(r.Arquivo).Diags;
    for (Finding& f : AchadosDeLint(std::move(r.Notas), r.Arquivo)) todos.push_back(std::move(f));
    for (const Diagnostico& d : todos) {
      const std::string_view codigo = NomeDoCodigo(d.Codigo);
      auto it = std::find_if(regras.begin(), regras.end(),
                             [&](const RegraRelatorio& g) { return g.Codigo == codigo; });
      ASSERT_NE(it, regras.end()) << codigo;
      EXPECT_EQ(it->Nivel, d.Nivel) << codigo;
      EXPECT_EQ(d.Msg.empty(), false);
      vistos.insert(it->Codigo);
    }
  }
  // Every rule but the lexer's is met by some source above; verify's, which
  // need a database or a document, by verify_test.
  for (const RegraRelatorio& g : regras) {
    if (g.Codigo == kCodigoProblemaLexico || g.Codigo.starts_with("Ver")) continue;
    EXPECT_TRUE(vistos.count(g.Codigo)) << g.Codigo;
  }
  std::set<std::string_view> unicos;
  for (const RegraRelatorio& g : regras) EXPECT_TRUE(unicos.insert(g.Codigo).second) << g.Codigo;
}

std::string linhaDaTabela(const RegraRelatorio& g) {
  static const char* const kNiveis[] = {"error", "warning", "info", "ok", "note"};
  std::string desc(g.Descricao);
  for (size_t p = 0; (p = desc.find('|', p)) != std::string::npos; p += 2) desc.insert(p, "\\");
  return "| `" + std::string(g.Codigo) + "` | " + kNiveis[g.Nivel] + " | " + desc + " |\n";
}

// The block of `doc` between "<!-- NAME:begin -->" and "<!-- NAME:end -->".
std::string bloco(const std::string& doc, const std::string& nome) {
  std::string ini = "<!-- " + nome + ":begin -->\n", fim = "<!-- " + nome + ":end -->";
  size_t a = doc.find(ini), b = doc.find(fim);
  if (a == std::string::npos || b == std::string::npos || b < a) return "(markers missing)";
  return doc.substr(a + ini.size(), b - a - ini.size());
}

// The tables of codes in docs/formats.md are the catalogue's: on a mismatch
// the expected block is printed, ready to paste.
TEST(ReportCodes, DocsTablesMatchTheCatalogue) {
  const std::string doc = LerArquivo(CaminhoFonte("docs/formats.md"));
  const std::string cabeca = "| Code | Level | Message (English) |\n|---|---|---|\n";
  std::string achados = cabeca, falhas = cabeca;
  for (const RegraRelatorio& g : RegrasDoRelatorio()) achados += linhaDaTabela(g);
  for (const RegraRelatorio& g : CodigosDeFalha()) falhas += linhaDaTabela(g);
  EXPECT_EQ(bloco(doc, "codes"), achados) << "expected:\n" << achados;
  EXPECT_EQ(bloco(doc, "failure-codes"), falhas) << "expected:\n" << falhas;
}

TEST(ReportFormat, EachCommandTakesItsOwnValues) {
  struct Caso {
    std::optional<std::string> valor;
    bool check, info;
  };
  const Caso casos[] = {
      {std::nullopt, true, true}, {"text", true, true},  {"json", true, true},
      {"sarif", true, false},     {"github", true, false}, {"Json", false, false},
      {"", false, false},         {"json ", false, false},
  };
  for (const Caso& c : casos) {
    FormatoSaida f;
    std::string errCheck, errInfo;
    EXPECT_EQ(LerFormato(c.valor, kFormatosCheck, "check", &f, &errCheck), c.check)
        << c.valor.value_or("-");
    EXPECT_EQ(LerFormato(c.valor, kFormatosInfo, "info", &f, &errInfo), c.info)
        << c.valor.value_or("-");
    // The failure line names what the command takes, and only that.
    if (!c.check) {
      EXPECT_TRUE(errCheck.ends_with(" text, json, sarif, github")) << errCheck;
    }
    if (!c.info) {
      EXPECT_TRUE(errInfo.ends_with(" text, json")) << errInfo;
    }
  }
}

}  // namespace
