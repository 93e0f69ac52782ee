// Name resolution of the front end: the canonical form of keys and words,
// and how heading names select root blocks, sub-blocks and sub-items.
#pragma once

#include <string>
#include <string_view>
#include <utility>

// Written form (trimmed, lower-cased) -> canonical form.
inline constexpr std::pair<std::string_view, std::string_view> sinonimos[] = {
    {"required", "obrigatorio"},
    {"obrigatório", "obrigatorio"},
    {"nullable", "opcional"},
    {"private", "privado"},
    {"unique", "unico"},
    {"único", "unico"},
    {"auto-increment", "auto-incremento"},
    {"primary-key", "chave-primaria"},
    {"indexed", "indexado"},
    {"default", "padrao"},
    {"padrão", "padrao"},
    {"mandatory", "obrigatoria"},
    {"not-required", "nao-requerida"},
    {"integer", "inteiro"},
    {"boolean", "booleano"},
    {"file", "arquivo"},
    {"datetime", "data-hora"},
    {"list", "lista"},
    {"yes", "sim"},
    {"no", "nao"},
    {"não", "nao"},
    {"recommend", "recomendar"},
};

// Trim, Unicode lower-case, then the synonym table.
std::string canonico(std::string_view s);

// canonico(s) as a view into `s`, `*buf` or the synonym table, so a key that
// is already canonical costs no copy.
std::string_view canonicoVista(std::string_view s, std::string* buf);

// The synonym step alone, for a text already trimmed and lower-cased: the
// canonical form as a view into `t` or the synonym table.
std::string_view canonicoDeMinusculo(std::string_view t);

// The root block a level-1 heading name selects ("projeto", "banco-de-dados",
// ...), or the folded name itself when it selects none.
std::string nomeParaBlocoRaiz(std::string_view nome);

struct SubBloco {
  std::string tipo;     // the block word, lower-cased
  std::string subNome;  // the record name after it, trimmed; may be empty
};

// Splits a level-2 heading name at its first space into word and record name.
SubBloco nomeParaSubBloco(std::string_view nome);

// The sub-item a level-3 heading name selects ("relacionamentos",
// "wireframes", "dados-de-entrada", "respostas"), else the folded name.
std::string nomeParaSubItem(std::string_view nome);
