#include "lexer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Reads `fonte` with the lexer the parser uses, as the parser does: the whole
// text at once, or in pieces that end at line breaks.
template <class F>
std::vector<std::string> Ler(std::string_view fonte, F&& porItem, bool emPedacos = false) {
  std::vector<std::string> erros;
  const ReceptorProblemas guardar = [&erros](const ProblemaLexico& p) {
    erros.push_back(formatarErroLexico("f.kovra", p.Linha, p.Conteudo));
  };
  ItemVista it;
  if (!emPedacos) {
    Lexer lx = NovoLexer(fonte, "f.kovra");
    while (lx.Proximo(&it, guardar)) porItem(it);
    return erros;
  }
  // One line per piece; only the first starts the text.
  Lexer lx;
  for (bool primeiro = true, ultimo = false; !ultimo; primeiro = false) {
    const size_t lf = fonte.find('\n');
    ultimo = lf == std::string_view::npos;
    const std::string pedaco(fonte.substr(0, ultimo ? lf : lf + 1));
    fonte.remove_prefix(pedaco.size());
    if (primeiro)
      lx = NovoLexer(pedaco, "f.kovra");
    else
      lx.resto = pedaco;
    lx.parcial = !ultimo;
    while (lx.Proximo(&it, guardar)) porItem(it);
  }
  return erros;
}

// One line per item ("N2 1.1|Stack @4", "A chave|valor @2", ...) followed by
// one line per error ("E texto"), so a whole result compares as one string.
std::string Dump(std::string_view fonte, bool emPedacos) {
  static const char* const kTipos[] = {"N1", "N2", "N3", "A", "I", "R", "AD"};
  std::string out;
  std::vector<std::string> erros = Ler(
      fonte,
      [&](const ItemVista& it) {
        out += kTipos[it.Tipo];
        switch (it.Tipo) {
          case ItemNivel1:
          case ItemNivel2:
          case ItemNivel3:
            out += " " + std::string(it.Numero) + "|" + std::string(it.Nome);
            break;
          case ItemAtrib:
          case ItemRel:
            out += " " + std::string(it.Chave) + "|" + std::string(it.Valor);
            break;
          case ItemInst:
            out += " " + std::string(it.Valor);
            break;
          case ItemAdaptar:
            break;
        }
        out += " @" + std::to_string(it.Linha) + "\n";
      },
      emPedacos);
  for (const std::string& e : erros) out += "E " + e + "\n";
  return out;
}

// The dump of `fonte`, which must not depend on where the text was cut.
std::string Lex(std::string_view fonte) {
  std::string inteiro = Dump(fonte, false);
  EXPECT_EQ(Dump(fonte, true), inteiro) << "in pieces: " << fonte;
  return inteiro;
}

std::string Erro(std::string_view conteudo) {
  return "E f.kovra:1: linha não reconhecida: " + std::string(conteudo) + "\n";
}

struct Caso {
  const char* linha;
  std::string esperado;
};

TEST(Lexer, ClassifiesSingleLines) {
  const Caso casos[] = {
      // Headings, indented or not; the name is trimmed.
      {"1. Projeto", "N1 1|Projeto @1\n"},
      {"   3. Regras", "N1 3|Regras @1\n"},
      {"1.1. Stack", "N2 1.1|Stack @1\n"},
      {"4.1.1. Dados de Entrada  ", "N3 4.1.1|Dados de Entrada @1\n"},
      {"12.30.\t\tX", "N2 12.30|X @1\n"},
      {"1.1 Stack", Erro("1.1 Stack")},
      {"1.Stack", Erro("1.Stack")},
      {"1.1.1.1. X", Erro("1.1.1.1. X")},
      {".1. X", Erro(".1. X")},
      // After the dot: one white-space character plus at least one more.
      {"1. ", Erro("1.")},
      {"1.  ", "N1 1| @1\n"},
      {"1. \v", "N1 1| @1\n"},
      {"1.\vX", Erro("1.\vX")},
      {"\v1. X", Erro("1. X")},
      {"1.\xC2\xA0X", Erro("1.\xC2\xA0X")},
      // Comments are whole lines only.
      {"   // nota", ""},
      {"//", ""},
      {"x // nota", Erro("x // nota")},
      // Attributes.
      {"   nome:", Erro("nome:")},
      {"   nome: ", "A nome| @1\n"},
      {"   nome:x", "A nome|x @1\n"},
      {"\tnome  :  Loja  ", "A nome|Loja @1\n"},
      {"   Idioma-Do-Codigo: português", "A idioma-do-codigo|português @1\n"},
      {"   CONDIÇÃO: x", "A condição|x @1\n"},
      {"   201: Criado", "A 201|Criado @1\n"},
      {"   a-: b", "A a-|b @1\n"},
      {"   -a: b", Erro("-a: b")},
      {"   nome x: y", Erro("nome x: y")},
      {"   nome\v: y", Erro("nome\v: y")},
      {"   \xC2\xA0nome: y", Erro("nome: y")},
      {"   a\xFF: b", Erro("a\xFF: b")},
      {"   a: \xFF", "A a|\xFF @1\n"},
      {"   url: http://x", "A url|http://x @1\n"},
      {"nome: Loja", Erro("nome: Loja")},
      // Instructions win over attributes.
      {"   - nome: X", "I nome: X @1\n"},
      {"   -  ", "I  @1\n"},
      {"   - ", Erro("-")},
      {"   -x", Erro("-x")},
      {"- x", Erro("- x")},
      // adaptar: lower case, alone, indented.
      {"   adaptar  ", "AD @1\n"},
      {"   Adaptar", Erro("Adaptar")},
      {"   adaptar x", Erro("adaptar x")},
      {"adaptar", Erro("adaptar")},
      {"   adaptar: sim", "A adaptar|sim @1\n"},
      // Relationships: ASCII words only, nothing after the target.
      {"   autor_id -> Usuario.id", "R autor_id|Usuario.id @1\n"},
      {"\tautor_id->Usuario.id \t", "R autor_id|Usuario.id @1\n"},
      {"   autor_id -> Usuario.id extra", Erro("autor_id -> Usuario.id extra")},
      {"   a -> B.c.d", Erro("a -> B.c.d")},
      {"   ação -> B.c", Erro("ação -> B.c")},
      {"   a -> B.c\xC2\xA0", Erro("a -> B.c")},
      {"a -> B.c", Erro("a -> B.c")},
      // A lone CR is an ordinary character.
      {"1. A\r2. B", "N1 1|A\r2. B @1\n"},
      {"   nome:\r", "A nome| @1\n"},
  };
  for (const Caso& c : casos) EXPECT_EQ(Lex(c.linha), c.esperado) << "line: " << c.linha;
}

TEST(Lexer, LinesAndNumbering) {
  const Caso casos[] = {
      {"", ""},
      {"\n\n  \t\n// x\n   // y\n\xC2\xA0\n", ""},
      {"\xEF\xBB\xBF// gerado\n1. P", "N1 1|P @2\n"},
      {"\xEF\xBB\xBF" "1. P", "N1 1|P @1\n"},
      {"1. A\r\n   nome: x\r\n\r\n2. B\r\n", "N1 1|A @1\nA nome|x @2\nN1 2|B @4\n"},
      {"1. A\r   nome: x\r", "N1 1|A\r   nome: x @1\n"},
      {"\n\n1. X\nlixo\n   - i\n", "N1 1|X @3\nI i @5\nE f.kovra:4: linha não reconhecida: lixo\n"},
      {"   a: b\r\r\n", "A a|b @1\n"},
  };
  for (const Caso& c : casos) EXPECT_EQ(Lex(c.linha), c.esperado) << "text: " << c.linha;
}

TEST(Lexer, LineBreaksAreFoundAtEveryOffset) {
  // Lines of every length across a few words, so each line feed falls at
  // every place within a word and in the bytes after the last whole word.
  std::string fonte, esperado;
  for (int n = 1; n <= 40; ++n) {
    std::string valor(static_cast<size_t>(n), static_cast<char>('a' + n % 26));
    valor[0] = '\x8A';  // the line feed's value with the top bit set
    fonte += "   - " + valor + "\n";
    esperado += "I " + valor + " @" + std::to_string(n) + "\n";
  }
  EXPECT_EQ(Lex(fonte), esperado);
}

TEST(Lexer, ErrorText) {
  const std::string l60(60, 'a');
  const std::string l61 = l60 + "b";
  // "é" occupies bytes 59 and 60: the cut goes before it.
  const std::string meio = std::string(59, 'a') + "\xC3\xA9" "bbb";
  // An invalid byte counts as one character of its own.
  const std::string invalido = std::string(59, 'a') + "\xFF\xFF" "bbb";
  struct {
    std::string arquivo;
    int64_t linha;
    std::string conteudo, esperado;
  } casos[] = {
      {"loja.kovra", 7, "nome: Loja", "loja.kovra:7: linha não reconhecida: nome: Loja"},
      {"", 3, "  x  ", "3: linha não reconhecida: x"},
      {"a", 0, "x", "a:0: linha não reconhecida: x"},
      {"", 1, l60, "1: linha não reconhecida: " + l60},
      {"", 1, l61, "1: linha não reconhecida: " + l60 + "..."},
      {"", 1, "\v  " + l61 + "  ", "1: linha não reconhecida: " + l60 + "..."},
      {"", 1, meio, "1: linha não reconhecida: " + std::string(59, 'a') + "..."},
      {"", 1, invalido, "1: linha não reconhecida: " + std::string(59, 'a') + "\xFF..."},
  };
  for (const auto& c : casos)
    EXPECT_EQ(formatarErroLexico(c.arquivo, c.linha, c.conteudo), c.esperado);
}

// Large and hostile inputs: the lexer must finish, in linear time, with a
// result (no timing assertion here).
TEST(Lexer, SurvivesLargeAndHostileInput) {
  {
    std::string longa = "   chave: " + std::string(10 << 20, 'x');
    std::vector<size_t> valores;
    Ler(longa, [&](const ItemVista& it) { valores.push_back(it.Valor.size()); });
    EXPECT_EQ(valores, std::vector<size_t>{size_t{10 << 20}});
  }
  {
    std::string longa(10 << 20, ' ');
    longa += "\xE2\x82\xAC";
    longa += std::string(10 << 20, '\xE2');
    std::vector<std::string> erros = Ler(longa, [](const ItemVista&) {});
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0], "f.kovra:1: linha não reconhecida: \xE2\x82\xAC" + std::string(57, '\xE2') + "...");
  }
  {
    std::string muitas;
    for (int i = 0; i < 1000000; ++i) muitas += (i % 2) ? "   - x\n" : "z\n";
    size_t itens = 0;
    int64_t ultima = 0;
    std::vector<std::string> erros = Ler(muitas, [&](const ItemVista& it) {
      ++itens;
      ultima = it.Linha;
    });
    EXPECT_EQ(itens, 500000u);
    EXPECT_EQ(erros.size(), 500000u);
    EXPECT_EQ(ultima, 1000000);
  }
  {
    std::mt19937 gen(42);
    std::string lixo(4 << 20, '\0');
    for (char& c : lixo) c = static_cast<char>(gen());
    std::vector<std::string> erros =
        Ler(lixo, [](const ItemVista& it) { EXPECT_GE(it.Linha, 1); });
    // The content is cut to 60 bytes and "...", after the place and line.
    const size_t maximo = std::string("f.kovra:4194304: linha não reconhecida: ").size() + 63;
    for (const std::string& e : erros) EXPECT_LE(e.size(), maximo);
  }
}

}  // namespace
