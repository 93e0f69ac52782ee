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

// One row of a name table: the first row whose test holds gives the result.
struct RegraNome {
  bool exato;  // whole name equals one of `textos`; else contains one
  std::array<std::string_view, 4> textos;  // unused slots stay empty
  std::string_view resultado;
};

constexpr RegraNome kRaizes[] = {
    {true, {"projeto", "project"}, "projeto"},
    {false, {"banco", "database", "dados"}, "banco-de-dados"},
    {false, {"regra", "rule", "negocio"}, "regras-de-negocio"},
    {false, {"endpoint", "api"}, "endpoints"},
    {true, {"telas", "tela", "screens", "screen"}, "telas"},
    {false, {"seguranca", "security"}, "seguranca"},
    {false, {"servico", "service"}, "servicos"},
    {false, {"configuracao", "config"}, "configuracao"},
};

constexpr RegraNome kSubItens[] = {
    {false, {"relacionamento"}, "relacionamentos"},
    {false, {"wireframe"}, "wireframes"},
    {false, {"entrada", "input", "request"}, "dados-de-entrada"},
    {false, {"resposta", "response"}, "respostas"},
};

template <size_t N>
std::string resolver(const RegraNome (&tabela)[N], std::string_view nome) {
  std::string d = dobrado(nome);
  for (const RegraNome& r : tabela) {
    for (std::string_view t : r.textos) {
      if (t.empty()) break;
      if (r.exato ? d == t : d.find(t) != std::string::npos)
        return std::string(r.resultado);
    }
  }
  return d;
}

}  // namespace

namespace {

// For each first byte, the rows of `sinonimos` whose written form starts
// with it, as a bit set: most keys meet no row or one.
constexpr auto kSinonimosPorByte = [] {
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
  for (uint32_t m = kSinonimosPorByte[static_cast<unsigned char>(t[0])]; m != 0; m &= m - 1) {
    const auto& [escrito, canonica] = sinonimos[std::countr_zero(m)];
    if (escrito == t) return canonica;
  }
  return t;
}

std::string canonico(std::string_view s) {
  std::string buf;
  std::string_view v = canonicoVista(s, &buf);
  if (v.data() == buf.data() && v.size() == buf.size()) return buf;
  return std::string(v);
}

std::string nomeParaBlocoRaiz(std::string_view nome) { return resolver(kRaizes, nome); }

std::string nomeParaSubItem(std::string_view nome) { return resolver(kSubItens, nome); }

SubBloco nomeParaSubBloco(std::string_view nome) {
  std::string_view n = Aparar(nome);
  size_t sp = n.find(' ');
  if (sp == std::string_view::npos) return {Minusculas(n), std::string()};
  return {Minusculas(n.substr(0, sp)), std::string(Aparar(n.substr(sp + 1)))};
}
