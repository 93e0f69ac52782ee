/*
 * Tests for the two message catalogues and Fmt. They check that every key from ChavesMensagem maps
 * back to its own name, and that English and Portuguese fill each key with the same placeholders
 * in the same order. They also check that only a fixed set of language-neutral keys is identical
 * in both catalogues, that some texts match byte for byte, and that English is active at start.
 * The helpers marcadores and juntar reduce a text to its placeholder sequence, so two texts can be
 * compared as one string.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "i18n.h"

namespace {

// Every field of Messages, from the one list that declares them.
const std::span<const ChaveMensagem> kChaves = ChavesMensagem();

// The placeholders of a text, in order ("%s", "%d", "%v").
std::vector<std::string> marcadores(std::string_view t) {
  std::vector<std::string> out;
  // Stopping one byte early keeps t[i + 1] in range, so a '%' in the last byte is never read as a
  // placeholder.
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] == '%' && (t[i + 1] == 's' || t[i + 1] == 'd' || t[i + 1] == 'v')) {
      out.emplace_back(t.substr(i, 2));
      // Steps past the letter so the scan resumes after the whole two-byte placeholder.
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

TEST(I18n, KeyNamesFindTheirFields) {
  std::set<std::string_view> nomes;
  for (const auto& c : kChaves) {
    // insert fails on a name already seen, so a key listed twice shows up as a failure naming it.
    EXPECT_TRUE(nomes.insert(c.nome).second) << c.nome;
    EXPECT_EQ(NomeDaChave(c.campo), c.nome);
  }
  EXPECT_EQ(NomeDaChave(&Messages::ValErrEpDeadRule), "ValErrEpDeadRule");
  // A null member pointer names no key and yields the empty name.
  EXPECT_EQ(NomeDaChave(nullptr), "");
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
    // Order matters as well as count, because Fmt fills placeholders in order: "%s%v" in English
    // must be "%s%v" in Portuguese.
    EXPECT_EQ(me, marcadores(pt)) << c.nome;
    for (const char* t : {en, pt}) {
      std::string_view s(t);
      // A '%' outside a placeholder would print differently through Fmt.
      size_t pct = 0;
      for (char ch : s) pct += ch == '%';
      // Each '%' must begin a placeholder. A text such as "50%" has one '%' but no placeholder, so
      // it fails here.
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
      {&Messages::ErrAgentsUnknown, "%s%s"},
      {&Messages::AgentsFileWritten, "%s%s"},
      {&Messages::AgentsAiderKept, "%s%s"},
      {&Messages::ValWarnBadRel, "%s%s"},
      {&Messages::ValErrEpDeadRule, "%s%s"},
      {&Messages::ValWarnSvcDeadRule, "%s%s"},
      {&Messages::ErrReadFile, "%v"},
      {&Messages::ErrUnknownCmd, "%s"},
  };
  // juntar concatenates the placeholders, so CompileStats must yield exactly six "%d" and nothing
  // else.
  for (const auto& c : casos) {
    EXPECT_EQ(juntar(marcadores(messagesEN.*c.campo)), c.esperado)
        << messagesEN.*c.campo;
  }
}

TEST(I18n, ExactlyTheLanguageNeutralKeysAreEqual) {
  const std::set<std::string> iguais = {
      "LevelInfo",  "LevelOK",  "InfoMultitenancy", "InfoEndpoints", "InfoStack",
      "NewStep2",   "NewStep3", "SkillsHeader",     "TplSection4",
      // Command lines and a name, the same in both languages.
      "ExampleInfo", "ExampleLsp", "ExampleDiff", "ExampleMcp", "StdinName", "ExampleVerify",
      // Parts of a description that both languages call by the same word.
      "DiffElemStack", "DiffElemSkill", "DiffElemEndpoint", "DiffElemWireframe", "DiffBlockEndpoints",
      "DiffClassEditorial", "ExampleGraph", "ExampleFmt",
      // A unit both languages spell alike.
      "UnitBytes"};
  for (const auto& c : kChaves) {
    bool igual = std::string_view(messagesEN.*c.campo) == messagesPT.*c.campo;
    // Both directions are checked: an unlisted key that is equal in both languages fails, and so
    // does a listed key whose texts differ.
    EXPECT_EQ(igual, iguais.count(std::string(c.nome)) == 1) << c.nome;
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
  // Only the first 20 bytes are fixed; the rest of the text is free.
  EXPECT_EQ(std::string_view(messagesEN.AuthGetKeyURL).substr(0, 20),
            "   To get a key: htt");
}

TEST(I18n, EnglishIsActiveAtStartAndFmtFillsInOrder) {
  // The active catalogue M starts as English before any test changes it.
  EXPECT_EQ(M, &messagesEN);
  EXPECT_EQ(Fmt(messagesPT.NewErrCreate, "x.kovra", "permissão negada"),
            "\u274C Erro ao criar 'x.kovra': permissão negada");
  // The arguments fill the placeholders in order: 2 goes to the warnings and 0 to the infos, while
  // the "0 errors" part is fixed text.
  EXPECT_EQ(Fmt(messagesEN.CheckWarnings, 2, 0),
            "0 errors, 2 warning(s), 0 info(s). Review warnings.");
}
