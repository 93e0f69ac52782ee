#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "findings.h"
#include "i18n.h"
#include "test_util.h"

namespace {

// Every finding the catalogue can word has exactly one row, and every row
// names texts of the catalogue: a finding added to one and not the other,
// or twice, fails here.
TEST(Findings, EveryCodeHasExactlyOneRow) {
  std::set<std::string_view> nomes;
  for (const DefinicaoAchado& d : DefinicoesAchados()) {
    EXPECT_TRUE(nomes.insert(d.Nome).second) << "two rows: " << d.Nome;
    EXPECT_EQ(Definicao(d.Codigo), &d) << d.Nome;
    EXPECT_EQ(NomeDoCodigo(d.Codigo), d.Nome);
    ASSERT_NE(d.Mensagem, nullptr) << d.Nome;
    EXPECT_FALSE(std::string_view(messagesEN.*d.Mensagem).empty()) << d.Nome;
    EXPECT_FALSE(d.Ajuda.empty()) << d.Nome;
    EXPECT_EQ(d.Ajuda.find('\n'), std::string_view::npos) << "help is one line: " << d.Nome;
    if (d.Detalhe) {
      EXPECT_EQ(NomeDaChave(d.Detalhe), std::string(NomeDaChave(d.Mensagem)) + "Det") << d.Nome;
    }
  }
  // A validator message (a "Val" key that is no detail) is a finding.
  for (const ChaveMensagem& c : ChavesMensagem()) {
    if (!c.nome.starts_with("Val") || c.nome.ends_with("Det")) continue;
    size_t linhas = 0;
    for (const DefinicaoAchado& d : DefinicoesAchados()) linhas += d.Mensagem == c.campo;
    EXPECT_EQ(linhas, 1u) << c.nome;
  }
  EXPECT_EQ(Definicao(CodigoAchado::Nenhum), nullptr);
  EXPECT_EQ(NomeDoCodigo(CodigoAchado::Nenhum), "Unknown");
}

TEST(Findings, MadeFromTheirRowInTheActiveLanguage) {
  const Messages* antes = M;
  for (const Messages* m : {&messagesEN, &messagesPT}) {
    M = m;
    const Range faixa{4, 11, 22, 11, 22};
    const Finding f = NovoAchado(CodigoAchado::ValErrEpDeadRule, Pos{2, 0, "a.kovra"}, faixa,
                                 "Criar", "Inexistente");
    EXPECT_EQ(f.Nivel, NivelErro);
    EXPECT_EQ(f.Msg, Fmt(m->ValErrEpDeadRule, "Criar", "Inexistente"));
    EXPECT_EQ(f.Detalhe, m->ValErrEpDeadRuleDet);
    EXPECT_EQ(f.Faixa, faixa);
    EXPECT_EQ(f.Pos->Linha, 2);
  }
  M = antes;
  // A finding without a detail has an empty one.
  EXPECT_EQ(NovoAchado(CodigoAchado::ValWarnSvcDeadRule, std::nullopt, Range{}, "S", "R").Detalhe, "");
}

TEST(Findings, ALexicalProblemPointsAtItsText) {
  const Finding f = AchadoLexico(ProblemaLexico{9, "  solto, sem forma  "}, "x.kovra");
  EXPECT_TRUE(EhLexico(f));
  EXPECT_EQ(f.Nivel, NivelAviso);
  EXPECT_EQ(f.Msg, "linha não reconhecida: solto, sem forma");
  EXPECT_EQ(f.Pos->String(), "x.kovra:9");
  EXPECT_EQ(f.Faixa, (Range{9, 2, 18, 2, 18}));
}

}  // namespace

namespace {

// docs/findings.md, which the reports link to, has a section for every code.
TEST(Findings, EveryCodeIsDocumented) {
  const std::string doc = LerArquivo(CaminhoFonte("docs/findings.md"));
  for (const DefinicaoAchado& d : DefinicoesAchados())
    EXPECT_NE(doc.find("\n## " + std::string(d.Nome) + "\n"), std::string::npos) << d.Nome;
}

}  // namespace
