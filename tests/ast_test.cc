#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ast.h"

namespace {

TEST(AstArmazemTextos, ViewsOutliveTheirSourceAndEveryBlock) {
  ArmazemTextos a;
  std::vector<std::pair<std::string_view, std::string>> guardados;
  // Past several blocks, with texts longer than the first block in between.
  for (int i = 0; i < 20000; ++i) {
    std::string t = (i % 997 == 0) ? std::string(40000, static_cast<char>('a' + i % 26))
                                    : "texto " + std::to_string(i);
    std::string_view v = i % 2 ? a.Guardar(t) : a.GuardarRepetido(t);
    guardados.emplace_back(v, std::move(t));  // t's bytes are gone from v's reach
  }
  for (const auto& [v, esperado] : guardados) ASSERT_EQ(v, esperado);
  EXPECT_TRUE(a.Guardar("").empty());
  EXPECT_TRUE(a.GuardarRepetido("").empty());
}

TEST(AstArmazemTextos, RepeatedShortTextsShareTheirBytes) {
  ArmazemTextos a;
  std::string_view inteiro = a.GuardarRepetido(std::string("inteiro"));
  a.GuardarRepetido(std::string("texto"));
  EXPECT_EQ(a.GuardarRepetido(std::string("inteiro")).data(), inteiro.data());
  // A long text is never looked up: each copy is its own.
  std::string longo(100, 'x');
  EXPECT_NE(a.GuardarRepetido(longo).data(), a.GuardarRepetido(longo).data());
}

TEST(AstArmazemTextos, TextsThatDifferInOneByteAreNeverConflated) {
  // Every length the lookup takes, each with the byte changed at both ends
  // and in the middle, so each way of comparing gets a near miss.
  ArmazemTextos a;
  for (size_t n = 1; n <= 64; ++n) {
    std::string base(n, 'k');
    ASSERT_EQ(a.GuardarRepetido(base), base);
    for (size_t i : {size_t{0}, n / 2, n - 1}) {
      std::string outro = base;
      outro[i] = 'K';
      ASSERT_EQ(a.GuardarRepetido(outro), outro) << n << " " << i;
      ASSERT_EQ(a.GuardarRepetido(base), base) << n << " " << i;
    }
  }
}

TEST(AstArmazemTextos, NamesSeenOnceDoNotEvictAWordThatRepeats) {
  // A large source repeats its types and modifiers between names that each
  // occur once; the repeated word must keep one copy throughout.
  ArmazemTextos a;
  std::string_view obrigatorio = a.GuardarRepetido(std::string("obrigatorio"));
  for (int i = 0; i < 200000; ++i) {
    a.GuardarRepetido("Cliente" + std::to_string(i));
    ASSERT_EQ(a.GuardarRepetido(std::string("obrigatorio")).data(), obrigatorio.data()) << i;
  }
}

TEST(AstArmazemTextos, ReservedRoomIsAlignedAndKept) {
  ArmazemTextos a;
  a.Guardar("x");  // leaves the free pointer unaligned
  char* p = a.Reservar(24);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
  char* q = a.Reservar(1 << 20);  // larger than the block in use
  EXPECT_NE(p, q);
}

std::vector<std::string_view> Itens(const ListaTextos& l) { return {l.begin(), l.end()}; }

TEST(AstListaTextos, GrowsCopiesAndMovesLikeAVector) {
  ListaTextos l;
  std::vector<std::string_view> esperado;
  for (int i = 0; i < 100; ++i) {  // across every power of two up to 128
    std::string_view t = i % 2 ? "impar" : "par";
    l.push_back(t);
    esperado.push_back(t);
    ASSERT_EQ(Itens(l), esperado);
  }
  EXPECT_EQ(l.size(), 100u);
  EXPECT_EQ(l.front(), "par");
  EXPECT_EQ(l.back(), "impar");

  ListaTextos copia = l;
  copia.push_back("so na copia");
  EXPECT_EQ(l.size(), 100u);
  EXPECT_EQ(copia.size(), 101u);
  EXPECT_FALSE(copia == l);

  ListaTextos movida = std::move(copia);
  EXPECT_TRUE(copia.empty());
  EXPECT_EQ(movida.size(), 101u);
  movida = l;
  EXPECT_TRUE(movida == l);
  ListaTextos& mesma = movida;
  movida = std::move(mesma);  // moving a list onto itself keeps it
  EXPECT_EQ(movida.size(), 100u);

  // An element of the list itself, while the list moves to larger room.
  ListaTextos propria{"x"};
  for (int i = 0; i < 10; ++i) propria.push_back(propria[0]);
  EXPECT_EQ(Itens(propria), std::vector<std::string_view>(11, "x"));

  l.clear();
  EXPECT_TRUE(l.empty());
  l.push_back("de novo");
  EXPECT_EQ(Itens(l), std::vector<std::string_view>{"de novo"});
  EXPECT_TRUE((ListaTextos{"a", "b"} == ListaTextos{"a", "b"}));
}

TEST(AstListaTextos, AStoredListMovesToTheHeapWhenItChanges) {
  ArmazemTextos a;
  std::string_view origem[] = {"um", "dois", "tres"};
  ListaTextos guardada = ListaTextos::stored(&a, origem, 3);
  EXPECT_EQ(Itens(guardada), (std::vector<std::string_view>{"um", "dois", "tres"}));
  EXPECT_TRUE(ListaTextos::stored(&a, origem, 0).empty());

  ListaTextos outra = guardada;  // a copy of a stored list is its own
  guardada.push_back("quatro");
  EXPECT_EQ(Itens(guardada), (std::vector<std::string_view>{"um", "dois", "tres", "quatro"}));
  EXPECT_EQ(Itens(outra), (std::vector<std::string_view>{"um", "dois", "tres"}));
  // Clearing a stored list gives nothing back to the heap that it did not take.
  outra.clear();
  EXPECT_TRUE(outra.empty());
}

std::string Texto(const MapaTexto& m) {
  std::string out;
  for (const auto& [k, v] : m) out += std::string(k) + "=" + std::string(v) + ";";
  return out;
}

TEST(AstMapaTexto, KeepsOnePairPerKeyInByteOrder) {
  MapaTexto m;
  m["404"] = "nao achou";
  m["201"] = "criado";
  m["zeta"] = "z";
  m["\xC3\xADndice"] = "i";  // bytes above ASCII sort last
  m["201"] = "de novo";  // assigning again replaces
  EXPECT_EQ(Texto(m), "201=de novo;404=nao achou;zeta=z;\xC3\xADndice=i;");
  EXPECT_EQ(m.count("404"), 1u);
  EXPECT_EQ(m.count("40"), 0u);
  EXPECT_EQ(m.find("zeta")->Valor, "z");
  EXPECT_EQ(m.find("zz"), m.end());

  // Like a std::map, a list of pairs keeps the first of a repeated key.
  MapaTexto d = {{"b", "1"}, {"a", "2"}, {"b", "3"}};
  EXPECT_EQ(Texto(d), "a=2;b=1;");
  MapaTexto copia = d;
  copia["c"] = "4";
  EXPECT_EQ(d.size(), 2u);
  EXPECT_FALSE(copia == d);
  EXPECT_TRUE((d == MapaTexto{{"a", "2"}, {"b", "1"}}));
}

TEST(AstMapaTexto, StoredFromPairsInAnyOrderTheLastOfAKeyWins) {
  ArmazemTextos a;
  // Short and long lists take different sorts; both must keep the order of
  // a key's pairs.
  for (int n : {5, 40}) {
    std::vector<ParTextos> pares;
    std::vector<std::string> chaves;
    for (int i = 0; i < n; ++i) chaves.push_back("k" + std::to_string((i * 7) % (n / 2)));
    for (int i = 0; i < n; ++i) pares.push_back({chaves[i], i < n / 2 ? "velho" : "novo"});
    MapaTexto m = MapaTexto::stored(&a, &pares);
    EXPECT_EQ(m.size(), static_cast<size_t>(n / 2)) << n;
    for (size_t i = 1; i < m.size(); ++i) EXPECT_LT(m.begin()[i - 1].Chave, m.begin()[i].Chave);
    for (const auto& [k, v] : m) EXPECT_EQ(v, "novo") << n << " " << k;
    // A stored map still takes new keys.
    m["a"] = "x";
    EXPECT_EQ(m.begin()->Chave, "a");
  }
  std::vector<ParTextos> nenhum;
  EXPECT_TRUE(MapaTexto::stored(&a, &nenhum).empty());
}

TEST(AstPos, StringNamesTheFileOrOnlyTheLine) {
  EXPECT_EQ((Pos{12, 0, "specs/loja.kovra"}).String(), "specs/loja.kovra:12");
  EXPECT_EQ((Pos{3, 0, ""}).String(), "linha 3");
}

}  // namespace

TEST(AstRange, SpanOfATokenInBytesAndCharacters) {
  const std::string linha = "   regras: Não\xFF" "existe  ";
  const std::string_view l = linha;
  struct Caso {
    const char* nome;
    std::string_view token;
    Range want;
  };
  const Caso casos[] = {
      {"ascii token", l.substr(3, 6), {7, 3, 9, 3, 9}},
      // "Não" has one two-byte character; the invalid byte counts as one.
      {"after multi-byte text", l.substr(11), {7, 11, 24, 11, 23}},
      {"past a two-byte character", l.substr(15), {7, 15, 24, 14, 23}},
      {"an empty token is the trimmed line", l.substr(5, 0), {7, 3, 22, 3, 21}},
      {"a token from elsewhere is the trimmed line", "regras", {7, 3, 22, 3, 21}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const Range r = FaixaNaLinha(l, 7, c.token);
    EXPECT_EQ(r, c.want) << r.Coluna << "-" << r.ColunaFim << " " << r.Caractere << "-" << r.CaractereFim;
  }
  // A line of only blanks gives an empty span, never one turned inside out.
  const Range vazio = FaixaNaLinha("   ", 1, {});
  EXPECT_LE(vazio.Coluna, vazio.ColunaFim);
}
