// The message catalogue: every console text that depends on the language.
// Two constant instances exist; `M` points at the active one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <vector>

struct Messages {
  // Diagnostic level labels
  const char* LevelError;
  const char* LevelWarning;
  const char* LevelInfo;
  const char* LevelOK;
  // Source loading
  const char* ErrFileNotFound;
  const char* WarnExtNotKovra;
  const char* ErrReadFile;
  // Compile
  const char* ErrCompileAborted;
  const char* InfoUsingSource;
  const char* SemanticRunning;
  const char* CompileSuccess;
  const char* CompileStats;
  const char* WarnReviewHeader;
  const char* AgentFileGenerated;
  const char* AgentRenameHint;
  const char* AgentTableColAgent;
  const char* AgentTableColFile;
  // Check
  const char* CheckValidating;
  const char* CheckOK;
  const char* CheckErrors;
  const char* CheckWarnings;
  // Info
  const char* InfoDBHeader;
  const char* InfoMultitenancy;
  const char* InfoEscopo;
  const char* InfoTables;
  const char* InfoRules;
  const char* InfoEndpoints;
  const char* InfoScreens;
  const char* InfoServices;
  const char* InfoSkillsDeclared;
  const char* InfoCodeLanguage;
  const char* InfoAgent;
  const char* InfoStack;
  // New
  const char* NewCreated;
  const char* NewNextSteps;
  const char* NewStep1;
  const char* NewStep2;
  const char* NewStep3;
  const char* NewErrExists;
  const char* NewErrCreate;
  // Version
  const char* VersionLanguage;
  const char* VersionSyntax;
  // Command line
  const char* ErrNewNoName;
  const char* ErrCompileNoFile;
  const char* ErrCheckNoFile;
  const char* ErrInfoNoFile;
  const char* HintCompile;
  const char* ErrUnknownCmd;
  const char* ErrUseHelp;
  // Default agent label
  const char* AgentDefault;
  // API key
  const char* AuthKeyNotFound;
  const char* AuthGetKeyURL;
  const char* AuthUseNoSem;
  const char* AuthPasteKey;
  const char* AuthKeyPreview;
  const char* AuthSavePrompt;
  const char* AuthSavedAt;
  const char* AuthSaveFailed;
  const char* AuthSrcEnvLabel;
  const char* AuthSrcCCLabel;
  const char* AuthSrcFileLabel;
  const char* AuthKeyLabel;
  const char* AuthNoKey;
  const char* AuthNoKeyHint;
  const char* AuthHeader;
  // Semantic audit
  const char* SemanticNoKey;
  const char* SemanticAuditorLabel;
  const char* SemanticOK;
  const char* SemanticReport;
  const char* SemCatGaps;
  const char* SemCatContradictions;
  const char* SemCatDeadRefs;
  const char* SemCatOrphans;
  const char* SemCatCoverage;
  const char* SemCatSuggestions;
  const char* SemErrNoJSON;
  const char* SemErrParseFmt;
  const char* SemAPIStatus;
  const char* SemAPIFormat;
  const char* SemAPIErrWrap;
  // Skills
  const char* SkillsHeader;
  const char* SkillsDeclared;
  const char* SkillsSuggested;
  const char* SkillsTrigger;
  const char* SkillsAddHint;
  // Validation
  const char* ValErrNoProject;
  const char* ValErrNoProjectDet;
  const char* ValWarnNoName;
  const char* ValWarnNoNameDet;
  const char* ValWarnNoStack;
  const char* ValWarnNoStackDet;
  const char* ValInfoNoFrontend;
  const char* ValInfoNoFrontendDet;
  const char* ValInfoNoBackend;
  const char* ValInfoNoBackendDet;
  const char* ValInfoNoDB;
  const char* ValInfoNoDBDet;
  const char* ValWarnNoScope;
  const char* ValWarnNoScopeDet;
  const char* ValWarnNoCampos;
  const char* ValWarnNoCamposDet;
  const char* ValInfoNoPK;
  const char* ValInfoNoPKDet;
  const char* ValWarnBadRel;
  const char* ValWarnBadRelDet;
  const char* ValWarnRuleNoCtx;
  const char* ValWarnRuleNoCtxDet;
  const char* ValWarnRuleNoCond;
  const char* ValWarnRuleNoCondDet;
  const char* ValWarnRuleNoAction;
  const char* ValWarnRuleNoActionDet;
  const char* ValWarnEpNoRoute;
  const char* ValWarnEpNoRouteDet;
  const char* ValErrEpDeadRule;
  const char* ValErrEpDeadRuleDet;
  const char* ValInfoEpNo404;
  const char* ValInfoEpNo404Det;
  const char* ValInfoEpNo400;
  const char* ValInfoEpNo400Det;
  const char* ValInfoScreenNoRoute;
  const char* ValInfoScreenNoRouteDet;
  const char* ValInfoScreenNoLayout;
  const char* ValInfoScreenNoLayoutDet;
  const char* ValWarnSvcNoFreq;
  const char* ValWarnSvcNoFreqDet;
  const char* ValWarnSvcNoInst;
  const char* ValWarnSvcNoInstDet;
  const char* ValWarnSvcDeadRule;
  const char* ValAllOK;
  // Template of `new`
  const char* TplHeaderLine1;
  const char* TplHeaderLine2;
  const char* TplSection1;
  const char* TplSection2;
  const char* TplSection3;
  const char* TplSection4;
  const char* TplSection5;
  const char* TplSection6;
  const char* TplSection7;
  const char* TplDescHint;
  const char* TplConvHint;
  const char* TplTableHint;
  const char* TplRuleCtxHint;
  const char* TplRuleCondHint;
  const char* TplRuleActionHint;
  const char* TplFieldName;
  const char* Tpl201Desc;
  const char* Tpl400Desc;
  const char* TplScreenHint;
  const char* TplScreenRoute;
  const char* TplSecAccess;
  const char* TplSecHint;
  const char* TplServiceHint;
};

extern const Messages messagesEN;
extern const Messages messagesPT;

// The help text of the entry point in each language. Its two "%s" take the
// program version and the author credit.
extern const char* const helpTextEN;
extern const char* const helpTextPT;

// The active catalogue. Switched to messagesPT at most once, before any output.
extern const Messages* M;

// `en` or `pt`, after the active catalogue: for the few texts that live
// beside their module instead of in the catalogue.
inline const char* PorIdioma(const char* en, const char* pt) {
  return M == &messagesPT ? pt : en;
}

// Fills the placeholders "%s", "%d" and "%v" of `formato`, in order, with
// `args`. Text arguments are inserted as they are, integers in decimal. A
// placeholder with no argument left stays as written; "%%" is not special.
std::string FormatarLista(std::string_view formato,
                          const std::vector<std::string>& args);

namespace i18n_detalhe {
inline std::string comoTexto(std::string_view s) { return std::string(s); }
inline std::string comoTexto(const char* s) { return s ? s : ""; }
template <typename I,
          typename = std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>>
std::string comoTexto(I n) {
  return std::to_string(n);
}
}  // namespace i18n_detalhe

// Fmt(M->CompileStats, 1, 2, ...): the formatted message.
template <typename... A>
std::string Fmt(std::string_view formato, const A&... args) {
  return FormatarLista(formato, {i18n_detalhe::comoTexto(args)...});
}
