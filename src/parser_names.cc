/*
 * Turns heading names and keys into the parser's enums and canonical words. Heading names are
 * folded (trimmed, lower-cased, common accents dropped) and tried against ordered tables: level-1
 * and level-3 rows by whole-name or substring test, and level-2 words by canonical spelling, where
 * the current root decides whether a word opens its block or only names it. Keys go through the
 * synonym table, reached by a per-first-byte bit set built at compile time. The same tables are
 * handed to completion as spans.
 */
#include "parser_names.h"

#include <array>
#include <bit>
#include <cstdint>
#include <iterator>

#include "utf8.h"

namespace {

// Trim, lower-case, then replace the eight accented letters that Portuguese
// block names commonly carry. Each is C3 xx in UTF-8, and C3 never continues
// another sequence, so a byte scan finds exactly these characters.
std::string dobrado(std::string_view nome) {
  std::string s = Minusculas(Aparar(nome));
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A C3 as the last byte has no partner and is copied as is; a C3 before any other byte is
    // copied too, and that byte on the next pass.
    if (s[i] == '\xC3' && i + 1 < s.size()) {
      char sem = 0;
      switch (s[i + 1]) {
        case '\xB3': sem = 'o'; break;  // ó
        case '\xAA': sem = 'e'; break;  // ê
        case '\xA3': sem = 'a'; break;  // ã
        case '\xA7': sem = 'c'; break;  // ç
        case '\xA9': sem = 'e'; break;  // é
        case '\xAD': sem = 'i'; break;  // í
        case '\xBA': sem = 'u'; break;  // ú
        case '\xA1': sem = 'a'; break;  // á
      }
      if (sem != 0) {
        out += sem;
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Order decides: "Configuração do Banco de Dados" folds to a name containing both "banco" and
// "configuracao", and the earlier banco row wins, giving BancoDeDados.
constexpr RegraNome<BlocoRaiz> kRaizes[] = {
    {true, {"projeto", "project"}, BlocoRaiz::Projeto},
    {false, {"banco", "database", "dados"}, BlocoRaiz::BancoDeDados},
    {false, {"regra", "rule", "negocio"}, BlocoRaiz::RegrasDeNegocio},
    {false, {"endpoint", "api"}, BlocoRaiz::Endpoints},
    {true, {"telas", "tela", "screens", "screen"}, BlocoRaiz::Telas},
    {false, {"seguranca", "security"}, BlocoRaiz::Seguranca},
    {false, {"servico", "service"}, BlocoRaiz::Servicos},
    {false, {"configuracao", "config"}, BlocoRaiz::Configuracao},
};

constexpr RegraNome<SubItem> kSubItens[] = {
    {false, {"relacionamento"}, SubItem::Relacionamentos},
    {false, {"wireframe"}, SubItem::Wireframes},
    {false, {"entrada", "input", "request"}, SubItem::DadosDeEntrada},
    {false, {"resposta", "response"}, SubItem::Respostas},
};

// Block words are matched in canonical form; accented spellings open only
// where they are listed.
constexpr PalavraBloco kPalavrasBloco[] = {
    {"stack", BlocoRaiz::Projeto, Bloco::Stack, true},
    {"skills", BlocoRaiz::Projeto, Bloco::Skills, true},
    {"convencao", BlocoRaiz::Projeto, Bloco::Convencoes, false},
    {"convencoes", BlocoRaiz::Projeto, Bloco::Convencoes, true},
    {"conventions", BlocoRaiz::Projeto, Bloco::Convencoes, false},
    {"convenção", BlocoRaiz::Projeto, Bloco::Convencoes, false},
    {"convenções", BlocoRaiz::Projeto, Bloco::Convencoes, false},
    {"configuracao", BlocoRaiz::BancoDeDados, Bloco::ConfigDB, false},
    {"config", BlocoRaiz::BancoDeDados, Bloco::ConfigDB, false},
    {"configdb", BlocoRaiz::Nenhuma, Bloco::ConfigDB, true},
    {"tabela", BlocoRaiz::BancoDeDados, Bloco::Tabela, true},
    {"table", BlocoRaiz::BancoDeDados, Bloco::Tabela, false},
    {"regra", BlocoRaiz::RegrasDeNegocio, Bloco::Regra, true},
    {"rule", BlocoRaiz::RegrasDeNegocio, Bloco::Regra, false},
    {"endpoint", BlocoRaiz::Endpoints, Bloco::Endpoint, true},
    {"tela", BlocoRaiz::Telas, Bloco::Tela, true},
    {"screen", BlocoRaiz::Telas, Bloco::Tela, false},
    {"servico", BlocoRaiz::Servicos, Bloco::Servico, true},
    {"serviço", BlocoRaiz::Servicos, Bloco::Servico, false},
    {"service", BlocoRaiz::Servicos, Bloco::Servico, false},
};

template <class R, size_t N>
R resolver(const RegraNome<R> (&tabela)[N], std::string_view nome, R nenhum) {
  std::string d = dobrado(nome);
  for (const RegraNome<R>& r : tabela) {
    for (std::string_view t : r.textos) {
      // Filled slots come first, so the first empty one ends the row.
      if (t.empty()) break;
      // With exato the folded name must equal the text, otherwise containing it is enough, so
      // "Regras de Negócio" reaches the regra row.
      if (r.exato ? d == t : d.find(t) != std::string::npos) return r.resultado;
    }
  }
  return nenhum;
}

// "2.0" numbers the database configuration whatever its word.
bool numeroDeConfiguracao(std::string_view numero) {
  // Only the part after the last dot counts: "2.0" and "0" give true, "2.10" and "10" false.
  size_t ponto = numero.rfind('.');
  return numero.substr(ponto == std::string_view::npos ? 0 : ponto + 1) == "0";
}

// For each first byte, the rows of `sinonimos` whose written form starts
// with it, as a bit set: most keys meet no row or one.
constexpr auto kSinonimosPorByte = [] {
  // One bit per row in a uint32_t, so at most 32 rows; each written form is read at its first byte
  // and so must be non-empty.
  static_assert(std::size(sinonimos) <= 32);
  std::array<uint32_t, 256> t{};
  for (size_t i = 0; i < std::size(sinonimos); ++i)
    t[static_cast<unsigned char>(sinonimos[i].first[0])] |= uint32_t{1} << i;
  return t;
}();

}  // namespace

std::string_view canonicoVista(std::string_view s, std::string* buf) {
  return canonicoDeMinusculo(VistaMinusculas(Aparar(s), buf));
}

std::string_view canonicoDeMinusculo(std::string_view t) {
  if (t.empty()) return t;
  // Visits only the rows sharing t's first byte, lowest index first, clearing each bit once tried:
  // for "no" the 'n' set holds rows 2, 12, 19 and 20, and row 19 matches.
  for (uint32_t m = kSinonimosPorByte[static_cast<unsigned char>(t[0])]; m != 0; m &= m - 1) {
    const auto& [escrito, canonica] = sinonimos[std::countr_zero(m)];
    if (escrito == t) return canonica;
  }
  return t;
}

std::string canonico(std::string_view s) {
  std::string buf;
  std::string_view v = canonicoVista(s, &buf);
  // When the view is the whole of buf, buf itself is returned with no second copy; otherwise the
  // view points into s or the table and is copied.
  if (v.data() == buf.data() && v.size() == buf.size()) return buf;
  return std::string(v);
}

BlocoRaiz raizDoTitulo(std::string_view nome) {
  return resolver(kRaizes, nome, BlocoRaiz::Nenhuma);
}

SubItem subItemDoTitulo(std::string_view nome) {
  return resolver(kSubItens, nome, SubItem::Outro);
}

TituloNivel2 lerTituloNivel2(BlocoRaiz raiz, std::string_view numero, std::string_view nome,
                             std::string* buf) {
  const std::string_view n = Aparar(nome);
  const size_t sp = n.find(' ');
  // With no space, sp is npos and substr keeps the whole name as the word, leaving nome empty.
  TituloNivel2 t{VistaMinusculas(n.substr(0, sp), buf), {}, Bloco::Nenhum, false};
  if (sp != std::string_view::npos) t.nome = Aparar(n.substr(sp + 1));
  // Tested before the word lookup, so under the database root "2.0 Qualquer" opens ConfigDB
  // whatever its word.
  if (raiz == BlocoRaiz::BancoDeDados && numeroDeConfiguracao(numero)) {
    t.bloco = Bloco::ConfigDB;
    t.abre = true;
    return t;
  }
  std::string bufCanonico;
  const std::string_view canonica = canonicoVista(t.palavra, &bufCanonico);
  for (const PalavraBloco& p : kPalavrasBloco) {
    if (p.palavra != canonica) continue;
    // A row whose root is Nenhuma, such as configdb, never opens here. Under Endpoints, "Tabela
    // Clientes" names Tabela without opening it, while "Table Clientes" names nothing, as that row
    // has nomeia false.
    if (p.raiz == raiz && raiz != BlocoRaiz::Nenhuma) {
      t.bloco = p.bloco;
      t.abre = true;
    } else if (p.nomeia && t.palavra == p.palavra) {
      // Only the name exactly as written names: a word that matches once
      // trimmed opens under its root but names nothing elsewhere.
      t.bloco = p.bloco;
    }
    // Only the first row with the canonical word is examined; no canonical spelling appears twice
    // in the table.
    break;
  }
  return t;
}

// Views of the static tables above, valid for the whole run.
std::span<const RegraNome<BlocoRaiz>> palavrasNivel1() { return kRaizes; }

std::span<const PalavraBloco> palavrasNivel2() { return kPalavrasBloco; }

std::span<const RegraNome<SubItem>> palavrasNivel3() { return kSubItens; }

std::string NomeDobrado(std::string_view nome) { return dobrado(nome); }
