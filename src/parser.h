// The block parser: lexer items become the source model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ast.h"

struct ResultadoParse {
  ArquivoKovra Arquivo;
  std::vector<std::string> Erros;  // the lexical problem lines, in line order
};

// Tokenizes and parses a whole source text. Never fails.
ResultadoParse ParsearArquivo(std::string_view conteudo, std::string_view arquivo);

// Trim, Unicode lower-case, then the synonym table.
std::string canonico(std::string_view s);
