// Name resolution of the parser: the canonical form of keys and words, and
// how heading names select root blocks, sub-blocks and sub-items.
#pragma once

#include <array>
#include <cstdint>
#include <span>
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

// A name as the parser compares heading names: trimmed, lower-cased, and
// the accents of á, ã, ç, é, ê, í, ó and ú dropped ("Negócio" gives
// "negocio"; "õ" and "â" stay).
std::string NomeDobrado(std::string_view nome);

// The root blocks a level-1 heading selects. Configuracao is recognised but
// holds nothing; Nenhuma is any other name, and the context before the first
// heading.
enum class BlocoRaiz : uint8_t {
  Nenhuma, Projeto, BancoDeDados, RegrasDeNegocio, Endpoints, Telas, Seguranca, Servicos,
  Configuracao,
};

// The blocks whose lines the parser routes: first the sub-blocks a level-2
// heading opens or names (Nenhum when its word names none), then the two
// roots that take lines of their own.
enum class Bloco : uint8_t {
  Nenhum, Stack, Skills, Convencoes, ConfigDB, Tabela, Regra, Endpoint, Tela, Servico,
  Projeto, Seguranca,
};
inline constexpr size_t kNumBlocos = static_cast<size_t>(Bloco::Seguranca) + 1;

// The sub-items a level-3 heading selects; Outro for any other name.
enum class SubItem : uint8_t { Outro, Relacionamentos, Wireframes, DadosDeEntrada, Respostas };

// One row of a heading-name table. Rows are tried in order on the name
// trimmed, lower-cased and with the accents of Portuguese block names folded
// (ó ê ã ç é í ú á); the first whose test holds gives the result.
template <class R>
struct RegraNome {
  bool exato;  // the whole folded name is one of `textos`; else it contains one
  std::array<std::string_view, 4> textos;  // unused slots stay empty
  R resultado;
};

// The root block a level-1 heading name selects.
BlocoRaiz raizDoTitulo(std::string_view nome);

// The sub-item a level-3 heading name selects.
SubItem subItemDoTitulo(std::string_view nome);

// A level-2 block word: its canonical spelling and the block it opens under
// one root. The sub-block's own name (`nomeia`) also names it, without
// opening it, under any other root: its lines then go nowhere else.
struct PalavraBloco {
  std::string_view palavra;
  BlocoRaiz raiz;  // Nenhuma: opens under no root
  Bloco bloco;
  bool nomeia;
};

// A level-2 heading read under a root.
struct TituloNivel2 {
  std::string_view palavra;  // the block word, lower-cased
  std::string_view nome;     // the record name after it, trimmed; may be empty
  Bloco bloco;               // the sub-block the heading opens or names
  bool abre;                 // whether it opens it (its record starts here)
};

// Splits a level-2 heading name at its first space into word and record name
// and looks the word up among the block words of `raiz`; under the database
// root a `numero` ending in ".0" opens the configuration whatever its word.
// The texts are views into `nome` or `*buf`.
TituloNivel2 lerTituloNivel2(BlocoRaiz raiz, std::string_view numero, std::string_view nome,
                             std::string* buf);

// The words of each heading level, for completion: views of the very tables
// the parser reads, valid for the whole run.
//
// Level 1: the rows raizDoTitulo tries, in order.
std::span<const RegraNome<BlocoRaiz>> palavrasNivel1();
// Level 2: every block word, canonical and English, with the root it needs.
std::span<const PalavraBloco> palavrasNivel2();
// Level 3: the rows subItemDoTitulo tries, in order.
std::span<const RegraNome<SubItem>> palavrasNivel3();
