// The line lexer: classifies every line of a KOVRA source on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TipoItem : int {
  ItemNivel1 = 0,
  ItemNivel2 = 1,
  ItemNivel3 = 2,
  ItemAtrib = 3,
  ItemInst = 4,
  ItemRel = 5,
  ItemAdaptar = 6,
};

struct Item {
  TipoItem Tipo = ItemNivel1;
  std::string Numero;
  std::string Nome;
  std::string Chave;
  std::string Valor;
  int64_t Linha = 0;
};

struct ResultadoLexico {
  std::vector<Item> Itens;
  std::vector<std::string> Erros;
};

// Splits `fonte` into lines and classifies each one. Never fails: lines that
// match no form become error texts (see formatarErroLexico).
ResultadoLexico Tokenizar(std::string_view fonte, std::string_view arquivo);

// "arquivo:linha: linha não reconhecida: conteúdo" (conteúdo cut to 60 bytes).
std::string formatarErroLexico(std::string_view arquivo, int64_t linha,
                               std::string_view conteudo);
