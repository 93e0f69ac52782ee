#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ast.h"

namespace {

TEST(ArmazemTextos, ViewsOutliveTheirSourceAndEveryBlock) {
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

TEST(ArmazemTextos, RepeatedShortTextsShareTheirBytes) {
  ArmazemTextos a;
  std::string_view inteiro = a.GuardarRepetido(std::string("inteiro"));
  a.GuardarRepetido(std::string("texto"));
  EXPECT_EQ(a.GuardarRepetido(std::string("inteiro")).data(), inteiro.data());
  // A long text is never looked up: each copy is its own.
  std::string longo(100, 'x');
  EXPECT_NE(a.GuardarRepetido(longo).data(), a.GuardarRepetido(longo).data());
}

TEST(ArmazemTextos, ReservedRoomIsAlignedAndKept) {
  ArmazemTextos a;
  a.Guardar("x");  // leaves the free pointer unaligned
  char* p = a.Reservar(24);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
  char* q = a.Reservar(1 << 20);  // larger than the block in use
  EXPECT_NE(p, q);
}

std::vector<std::string_view> Itens(const ListaTextos& l) { return {l.begin(), l.end()}; }

TEST(ListaTextos, GrowsCopiesAndMovesLikeAVector) {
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

  l.clear();
  EXPECT_TRUE(l.empty());
  l.push_back("de novo");
  EXPECT_EQ(Itens(l), std::vector<std::string_view>{"de novo"});
  EXPECT_TRUE((ListaTextos{"a", "b"} == ListaTextos{"a", "b"}));
}

TEST(ListaTextos, AStoredListMovesToTheHeapWhenItChanges) {
  ArmazemTextos a;
  std::string_view origem[] = {"um", "dois", "tres"};
  ListaTextos guardada = ListaTextos::Guardada(&a, origem, 3);
  EXPECT_EQ(Itens(guardada), (std::vector<std::string_view>{"um", "dois", "tres"}));
  EXPECT_TRUE(ListaTextos::Guardada(&a, origem, 0).empty());

  ListaTextos outra = guardada;  // a copy of a stored list is its own
  guardada.push_back("quatro");
  EXPECT_EQ(Itens(guardada), (std::vector<std::string_view>{"um", "dois", "tres", "quatro"}));
  EXPECT_EQ(Itens(outra), (std::vector<std::string_view>{"um", "dois", "tres"}));
  // Clearing a stored list gives nothing back to the heap that it did not take.
  outra.clear();
  EXPECT_TRUE(outra.empty());
}

TEST(Pos, StringNamesTheFileOrOnlyTheLine) {
  EXPECT_EQ((Pos{12, 0, "specs/loja.kovra"}).String(), "specs/loja.kovra:12");
  EXPECT_EQ((Pos{3, 0, ""}).String(), "linha 3");
}

}  // namespace
