#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "i18n.h"

namespace {

struct Chave {
  const char* nome;
  const char* Messages::*campo;
};

// Every field of Messages, in declaration order.
constexpr Chave kChaves[] = {
    {"LevelError", &Messages::LevelError},
    {"LevelWarning", &Messages::LevelWarning},
    {"LevelInfo", &Messages::LevelInfo},
    {"LevelOK", &Messages::LevelOK},
    {"ErrFileNotFound", &Messages::ErrFileNotFound},
    {"WarnExtNotKovra", &Messages::WarnExtNotKovra},
    {"ErrReadFile", &Messages::ErrReadFile},
    {"ErrCompileAborted", &Messages::ErrCompileAborted},
    {"InfoUsingSource", &Messages::InfoUsingSource},
    {"SemanticRunning", &Messages::SemanticRunning},
    {"CompileSuccess", &Messages::CompileSuccess},
    {"CompileStats", &Messages::CompileStats},
    {"WarnReviewHeader", &Messages::WarnReviewHeader},
    {"AgentFileGenerated", &Messages::AgentFileGenerated},
    {"AgentRenameHint", &Messages::AgentRenameHint},
    {"AgentTableColAgent", &Messages::AgentTableColAgent},
    {"AgentTableColFile", &Messages::AgentTableColFile},
    {"CheckValidating", &Messages::CheckValidating},
    {"CheckOK", &Messages::CheckOK},
    {"CheckErrors", &Messages::CheckErrors},
    {"CheckWarnings", &Messages::CheckWarnings},
    {"InfoDBHeader", &Messages::InfoDBHeader},
    {"InfoMultitenancy", &Messages::InfoMultitenancy},
    {"InfoEscopo", &Messages::InfoEscopo},
    {"InfoTables", &Messages::InfoTables},
    {"InfoRules", &Messages::InfoRules},
    {"InfoEndpoints", &Messages::InfoEndpoints},
    {"InfoScreens", &Messages::InfoScreens},
    {"InfoServices", &Messages::InfoServices},
    {"InfoSkillsDeclared", &Messages::InfoSkillsDeclared},
    {"InfoCodeLanguage", &Messages::InfoCodeLanguage},
    {"InfoAgent", &Messages::InfoAgent},
    {"InfoStack", &Messages::InfoStack},
    {"NewCreated", &Messages::NewCreated},
    {"NewNextSteps", &Messages::NewNextSteps},
    {"NewStep1", &Messages::NewStep1},
    {"NewStep2", &Messages::NewStep2},
    {"NewStep3", &Messages::NewStep3},
    {"NewErrExists", &Messages::NewErrExists},
    {"NewErrCreate", &Messages::NewErrCreate},
    {"VersionLanguage", &Messages::VersionLanguage},
    {"VersionSyntax", &Messages::VersionSyntax},
    {"ErrNewNoName", &Messages::ErrNewNoName},
    {"ErrCompileNoFile", &Messages::ErrCompileNoFile},
    {"ErrCheckNoFile", &Messages::ErrCheckNoFile},
    {"ErrInfoNoFile", &Messages::ErrInfoNoFile},
    {"HintCompile", &Messages::HintCompile},
    {"ErrUnknownCmd", &Messages::ErrUnknownCmd},
    {"ErrUseHelp", &Messages::ErrUseHelp},
    {"AgentDefault", &Messages::AgentDefault},
    {"AuthKeyNotFound", &Messages::AuthKeyNotFound},
    {"AuthGetKeyURL", &Messages::AuthGetKeyURL},
    {"AuthUseNoSem", &Messages::AuthUseNoSem},
    {"AuthPasteKey", &Messages::AuthPasteKey},
    {"AuthKeyPreview", &Messages::AuthKeyPreview},
    {"AuthSavePrompt", &Messages::AuthSavePrompt},
    {"AuthSavedAt", &Messages::AuthSavedAt},
    {"AuthSaveFailed", &Messages::AuthSaveFailed},
    {"AuthSrcEnvLabel", &Messages::AuthSrcEnvLabel},
    {"AuthSrcCCLabel", &Messages::AuthSrcCCLabel},
    {"AuthSrcFileLabel", &Messages::AuthSrcFileLabel},
    {"AuthKeyLabel", &Messages::AuthKeyLabel},
    {"AuthNoKey", &Messages::AuthNoKey},
    {"AuthNoKeyHint", &Messages::AuthNoKeyHint},
    {"AuthHeader", &Messages::AuthHeader},
    {"SemanticNoKey", &Messages::SemanticNoKey},
    {"SemanticAuditorLabel", &Messages::SemanticAuditorLabel},
    {"SemanticOK", &Messages::SemanticOK},
    {"SemanticReport", &Messages::SemanticReport},
    {"SemCatGaps", &Messages::SemCatGaps},
    {"SemCatContradictions", &Messages::SemCatContradictions},
    {"SemCatDeadRefs", &Messages::SemCatDeadRefs},
    {"SemCatOrphans", &Messages::SemCatOrphans},
    {"SemCatCoverage", &Messages::SemCatCoverage},
    {"SemCatSuggestions", &Messages::SemCatSuggestions},
    {"SemErrNoJSON", &Messages::SemErrNoJSON},
    {"SemErrParseFmt", &Messages::SemErrParseFmt},
    {"SemAPIStatus", &Messages::SemAPIStatus},
    {"SemAPIFormat", &Messages::SemAPIFormat},
    {"SemAPIErrWrap", &Messages::SemAPIErrWrap},
    {"SkillsHeader", &Messages::SkillsHeader},
    {"SkillsDeclared", &Messages::SkillsDeclared},
    {"SkillsSuggested", &Messages::SkillsSuggested},
    {"SkillsTrigger", &Messages::SkillsTrigger},
    {"SkillsAddHint", &Messages::SkillsAddHint},
    {"ValErrNoProject", &Messages::ValErrNoProject},
    {"ValErrNoProjectDet", &Messages::ValErrNoProjectDet},
    {"ValWarnNoName", &Messages::ValWarnNoName},
    {"ValWarnNoNameDet", &Messages::ValWarnNoNameDet},
    {"ValWarnNoStack", &Messages::ValWarnNoStack},
    {"ValWarnNoStackDet", &Messages::ValWarnNoStackDet},
    {"ValInfoNoFrontend", &Messages::ValInfoNoFrontend},
    {"ValInfoNoFrontendDet", &Messages::ValInfoNoFrontendDet},
    {"ValInfoNoBackend", &Messages::ValInfoNoBackend},
    {"ValInfoNoBackendDet", &Messages::ValInfoNoBackendDet},
    {"ValInfoNoDB", &Messages::ValInfoNoDB},
    {"ValInfoNoDBDet", &Messages::ValInfoNoDBDet},
    {"ValWarnNoScope", &Messages::ValWarnNoScope},
    {"ValWarnNoScopeDet", &Messages::ValWarnNoScopeDet},
    {"ValWarnNoCampos", &Messages::ValWarnNoCampos},
    {"ValWarnNoCamposDet", &Messages::ValWarnNoCamposDet},
    {"ValInfoNoPK", &Messages::ValInfoNoPK},
    {"ValInfoNoPKDet", &Messages::ValInfoNoPKDet},
    {"ValWarnBadRel", &Messages::ValWarnBadRel},
    {"ValWarnBadRelDet", &Messages::ValWarnBadRelDet},
    {"ValWarnRuleNoCtx", &Messages::ValWarnRuleNoCtx},
    {"ValWarnRuleNoCtxDet", &Messages::ValWarnRuleNoCtxDet},
    {"ValWarnRuleNoCond", &Messages::ValWarnRuleNoCond},
    {"ValWarnRuleNoCondDet", &Messages::ValWarnRuleNoCondDet},
    {"ValWarnRuleNoAction", &Messages::ValWarnRuleNoAction},
    {"ValWarnRuleNoActionDet", &Messages::ValWarnRuleNoActionDet},
    {"ValWarnEpNoRoute", &Messages::ValWarnEpNoRoute},
    {"ValWarnEpNoRouteDet", &Messages::ValWarnEpNoRouteDet},
    {"ValErrEpDeadRule", &Messages::ValErrEpDeadRule},
    {"ValErrEpDeadRuleDet", &Messages::ValErrEpDeadRuleDet},
    {"ValInfoEpNo404", &Messages::ValInfoEpNo404},
    {"ValInfoEpNo404Det", &Messages::ValInfoEpNo404Det},
    {"ValInfoEpNo400", &Messages::ValInfoEpNo400},
    {"ValInfoEpNo400Det", &Messages::ValInfoEpNo400Det},
    {"ValInfoScreenNoRoute", &Messages::ValInfoScreenNoRoute},
    {"ValInfoScreenNoRouteDet", &Messages::ValInfoScreenNoRouteDet},
    {"ValInfoScreenNoLayout", &Messages::ValInfoScreenNoLayout},
    {"ValInfoScreenNoLayoutDet", &Messages::ValInfoScreenNoLayoutDet},
    {"ValWarnSvcNoFreq", &Messages::ValWarnSvcNoFreq},
    {"ValWarnSvcNoFreqDet", &Messages::ValWarnSvcNoFreqDet},
    {"ValWarnSvcNoInst", &Messages::ValWarnSvcNoInst},
    {"ValWarnSvcNoInstDet", &Messages::ValWarnSvcNoInstDet},
    {"ValWarnSvcDeadRule", &Messages::ValWarnSvcDeadRule},
    {"ValAllOK", &Messages::ValAllOK},
    {"TplHeaderLine1", &Messages::TplHeaderLine1},
    {"TplHeaderLine2", &Messages::TplHeaderLine2},
    {"TplSection1", &Messages::TplSection1},
    {"TplSection2", &Messages::TplSection2},
    {"TplSection3", &Messages::TplSection3},
    {"TplSection4", &Messages::TplSection4},
    {"TplSection5", &Messages::TplSection5},
    {"TplSection6", &Messages::TplSection6},
    {"TplSection7", &Messages::TplSection7},
    {"TplDescHint", &Messages::TplDescHint},
    {"TplConvHint", &Messages::TplConvHint},
    {"TplTableHint", &Messages::TplTableHint},
    {"TplRuleCtxHint", &Messages::TplRuleCtxHint},
    {"TplRuleCondHint", &Messages::TplRuleCondHint},
    {"TplRuleActionHint", &Messages::TplRuleActionHint},
    {"TplFieldName", &Messages::TplFieldName},
    {"Tpl201Desc", &Messages::Tpl201Desc},
    {"Tpl400Desc", &Messages::Tpl400Desc},
    {"TplScreenHint", &Messages::TplScreenHint},
    {"TplScreenRoute", &Messages::TplScreenRoute},
    {"TplSecAccess", &Messages::TplSecAccess},
    {"TplSecHint", &Messages::TplSecHint},
    {"TplServiceHint", &Messages::TplServiceHint},
};

static_assert(std::size(kChaves) * sizeof(const char*) == sizeof(Messages),
              "the key table must list every field of Messages");

// The placeholders of a text, in order ("%s", "%d", "%v").
std::vector<std::string> marcadores(std::string_view t) {
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] == '%' && (t[i + 1] == 's' || t[i + 1] == 'd' || t[i + 1] == 'v')) {
      out.emplace_back(t.substr(i, 2));
      ++i;
    }
  }
  return out;
}

std::string juntar(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x;
  return s;
}

}  // namespace

TEST(I18n, TableHasNoDuplicateField) {
  std::set<std::string> nomes;
  for (const auto& c : kChaves) EXPECT_TRUE(nomes.insert(c.nome).second) << c.nome;
}

TEST(I18n, EveryKeyFilledWithMatchingPlaceholders) {
  for (const auto& c : kChaves) {
    const char* en = messagesEN.*c.campo;
    const char* pt = messagesPT.*c.campo;
    ASSERT_NE(en, nullptr) << c.nome;
    ASSERT_NE(pt, nullptr) << c.nome;
    EXPECT_NE(std::string_view(en), "") << c.nome;
    EXPECT_NE(std::string_view(pt), "") << c.nome;
    auto me = marcadores(en);
    EXPECT_EQ(me, marcadores(pt)) << c.nome;
    for (const char* t : {en, pt}) {
      std::string_view s(t);
      // A '%' outside a placeholder would print differently through Fmt.
      size_t pct = 0;
      for (char ch : s) pct += ch == '%';
      EXPECT_EQ(pct, marcadores(s).size()) << c.nome << ": " << s;
    }
  }
}

TEST(I18n, MultiPlaceholderKeysTakeDocumentedArguments) {
  struct Caso {
    const char* Messages::*campo;
    const char* esperado;
  };
  const Caso casos[] = {
      {&Messages::CompileStats, "%d%d%d%d%d%d"},
      {&Messages::CheckErrors, "%d%d%d"},
      {&Messages::CheckWarnings, "%d%d"},
      {&Messages::NewErrCreate, "%s%v"},
      {&Messages::SemAPIStatus, "%d%s"},
      {&Messages::CompileSuccess, "%s%s"},
      {&Messages::AgentFileGenerated, "%s%s"},
      {&Messages::ValWarnBadRel, "%s%s"},
      {&Messages::ValErrEpDeadRule, "%s%s"},
      {&Messages::ValWarnSvcDeadRule, "%s%s"},
      {&Messages::ErrReadFile, "%v"},
      {&Messages::ErrUnknownCmd, "%s"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(juntar(marcadores(messagesEN.*c.campo)), c.esperado)
        << messagesEN.*c.campo;
  }
}

TEST(I18n, ExactlyTheLanguageNeutralKeysAreEqual) {
  const std::set<std::string> iguais = {
      "LevelInfo",  "LevelOK",  "InfoMultitenancy", "InfoEndpoints", "InfoStack",
      "NewStep2",   "NewStep3", "SkillsHeader",     "TplSection4"};
  for (const auto& c : kChaves) {
    bool igual = std::string_view(messagesEN.*c.campo) == messagesPT.*c.campo;
    EXPECT_EQ(igual, iguais.count(c.nome) == 1) << c.nome;
  }
}

TEST(I18n, ByteExactSamples) {
  // Leading spaces, the U+FE0F selector and escaped quotes are part of texts.
  EXPECT_STREQ(messagesEN.ErrUseHelp, "   Use --help to see available commands.");
  EXPECT_STREQ(messagesEN.LevelWarning, "\u26A0\uFE0F  WARNING");
  EXPECT_STREQ(messagesPT.LevelWarning, "\u26A0\uFE0F  AVISO");
  EXPECT_STREQ(messagesEN.ValWarnNoNameDet, "Add: nome: \"System Name\"");
  EXPECT_STREQ(messagesPT.AuthNoKeyHint,
               "     Configure uma chave de API para usar --semantic.");
  EXPECT_STREQ(messagesEN.SemErrParseFmt, "Could not parse auditor report: ");
  EXPECT_EQ(std::string_view(messagesEN.AuthGetKeyURL).substr(0, 20),
            "   To get a key: htt");
}

TEST(I18n, EnglishIsActiveAtStartAndFmtFillsInOrder) {
  EXPECT_EQ(M, &messagesEN);
  EXPECT_EQ(Fmt(messagesPT.NewErrCreate, "x.kovra", "permissão negada"),
            "\u274C Erro ao criar 'x.kovra': permissão negada");
  EXPECT_EQ(Fmt(messagesEN.CheckWarnings, 2, 0),
            "0 errors, 2 warning(s), 0 info(s). Review warnings.");
}
