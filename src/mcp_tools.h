// What the MCP server's tools answer about one source, as pure functions
// over a source already read: its outline, one item with its Markdown, the
// places that use a name, its check report and its modules. The server
// (mcp.h) reads the arguments and finds the source; nothing here touches a
// file.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ast.h"
#include "compiler.h"
#include "findings.h"
#include "git.h"
#include "lsp_outline.h"
#include "validator.h"

// One source read and parsed, with what every tool needs of it. The outline
// holds views into `texto`: the record is built in place and never moved.
struct FonteAnalisada {
  std::string nome;  // as the server names it: relative to its directory
  std::string texto;
  ArquivoKovra modelo;
  std::vector<Finding> lexicos;  // the lexical problems, in line order
  ResultadoValidacao validacao;
  std::vector<Finding> lint;     // the parser's notes and the lint, in line order
  // What only some tools need is made on first use: the outline (headings
  // and places), and the modules as compile writes them (without the
  // byte-order mark).
  std::optional<Esboco> esboco;
  std::optional<std::vector<ArquivoGerado>> modulos;

  FonteAnalisada() = default;
  FonteAnalisada(const FonteAnalisada&) = delete;
  FonteAnalisada& operator=(const FonteAnalisada&) = delete;
};

// Parses and checks `texto`, the source `nome`, as check does, in the active
// language. Never fails.
std::unique_ptr<FonteAnalisada> AnalisarFonte(std::string nome, std::string texto);

// The kinds of item a tool can look up; the names are the protocol's.
enum class TipoConsulta { Projeto, Tabela, Regra, Endpoint, Tela, Servico, Seguranca, Campo };

// The kind named `nome` ("table", "rule", ...); false for any other word.
bool LerTipoConsulta(std::string_view nome, TipoConsulta* tipo);
std::string_view NomeDoTipoConsulta(TipoConsulta t);

// {source, blocks: [{kind, name, line, items: [{kind, name, line}]}]}: the
// level-1 headings and the level-2 headings under each.
nlohmann::json EsbocoFonte(FonteAnalisada& f);

// The names of the items of kind `tipo` (a field as "Table.field"), in
// source order, duplicates included.
std::vector<std::string_view> NomesDoTipo(const FonteAnalisada& f, TipoConsulta tipo,
                                          std::vector<std::string>* guarda);

// Up to `n` names of `nomes` nearest to `nome`: those a typo away first
// (nearest first), then those that contain it or that it contains, case
// aside.
std::vector<std::string> NomesProximos(std::string_view nome,
                                       const std::vector<std::string_view>& nomes, size_t n);

// The item of kind `tipo` (not Campo) named `nome` (ignored for the project
// and security, of which a source has one): {source, kind, name, line,
// module, data, markdown}, where data is the record in the model's JSON form
// and markdown its section of its module. Absent when the source declares
// no such item.
std::optional<nlohmann::json> ItemFonte(FonteAnalisada& f, TipoConsulta tipo, std::string_view nome);

// Where the table, field ("Table.field") or rule `nome` is used: {source,
// kind, name, declaration, references: [{line, column, endColumn, via, in:
// {kind, name}}], truncated}. `via` is "relationship", "foreignKey",
// "rules" or "mention" (the name written in free text). At most `limite`
// references. Absent when the source declares no such item.
std::optional<nlohmann::json> ReferenciasFonte(FonteAnalisada& f, TipoConsulta tipo,
                                               std::string_view nome, size_t limite);

// The report of `check --format json` for the source, byte for byte.
std::string RelatorioCheckFonte(const FonteAnalisada& f);

// What changed from `antigo`, the source's file at git revision `rev`, to
// the source as it is now: the document of `diff SOURCE --since REV
// --format json`, byte for byte.
std::string RelatorioDiffFonte(const FonteAnalisada& f, const ArquivoNaRevisao& antigo,
                               std::string_view rev);

// The modules of the source, as compile would write them, made once.
const std::vector<ArquivoGerado>& ModulosFonte(FonteAnalisada& f);

// The module of `f` named `nome`: its file name ("loja-dados.md") or its
// word ("dados"); null when there is none.
const ArquivoGerado* ModuloFonte(FonteAnalisada& f, std::string_view nome);

// The words of the modules compile can write, in their order ("projeto",
// "dados", ...).
std::vector<std::string_view> PalavrasDosModulos();

// `m` byte for byte as compile writes it: the byte-order mark, then its text.
std::string BytesDoModulo(const ArquivoGerado& m);
