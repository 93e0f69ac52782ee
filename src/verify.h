// verify: the description against what was built. The readers turn a live
// database's catalogue and an API document into the plain records below;
// the comparisons are pure functions of the model and those records, so
// every rule is tested without a database or a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "findings.h"

enum class MotorBanco : uint8_t { Postgres, Sqlite };

struct ColunaBanco {
  std::string Nome;
  std::string Tipo;  // as the engine spells it: "numeric(10,2)", "VARCHAR(40)"
  bool Enumerado = false;  // a PostgreSQL enum type
  bool NaoNulo = false;
  bool ChavePrimaria = false;
  bool Unica = false;  // a unique constraint or index on this column alone
  std::optional<std::string> Padrao;  // the default's expression, as stored
};

struct ChaveEstrangeira {
  std::string Coluna;
  std::string TabelaDestino;
  std::string ColunaDestino;  // empty: the target's primary key
};

struct TabelaBanco {
  std::string Nome;
  std::vector<ColunaBanco> Colunas;
  std::vector<ChaveEstrangeira> Estrangeiras;
};

// What a reader found in one schema of one database.
struct EsquemaBanco {
  MotorBanco Motor = MotorBanco::Sqlite;
  std::string Origem;  // the database as shown: path, or the URL with its password masked
  std::vector<TabelaBanco> Tabelas;
};

// How the description's names are matched to the database's.
enum class RegraNomes : uint8_t { Automatica, Exata, Minusculas, Snake };

// --naming's value; false for any other word.
bool LerRegraNomes(std::string_view valor, RegraNomes* out);

// The key `nome` is compared by under one step of the rule: accents folded,
// then (Minusculas) lower-cased, or (Snake) split where a lower-case letter
// or digit meets an upper-case one and at spaces and hyphens, joined with
// "_" and lower-cased ("ItensPedido" and "itens_pedido" both give
// "itens_pedido"). Automatica is not a step: it is Exata.
std::string ChaveDeNome(std::string_view nome, RegraNomes passo);

// Whether a column of engine type `tipoColuna` can hold a field of the
// description's type `tipoCampo`. True also for a type the mapping does not
// know (nothing to check). False with the accepted types, as the docs list
// them, in `*aceitos`.
bool TipoCompativel(std::string_view tipoCampo, MotorBanco motor, const ColunaBanco& coluna,
                    std::string* aceitos);

// Every difference between the tables of `ast` and `esquema`, in the order
// of the description, then the database's tables and columns it does not
// name.
std::vector<Finding> CompararBanco(const ArquivoKovra& ast, const EsquemaBanco& esquema,
                                   RegraNomes regra);

// One input of an operation: a property of its request body or a parameter.
struct CampoApi {
  std::string Nome;
  std::string Tipo;     // the schema's "type" ("string", "integer", ...); empty when none
  std::string Formato;  // its "format"
  bool Obrigatorio = false;
};

struct OperacaoApi {
  std::string Metodo;  // upper case
  std::string Caminho;  // as the document writes it
  std::vector<CampoApi> Entradas;
  std::vector<std::string> Respostas;  // the status codes ("201", "4XX", "default")
  bool Protegida = false;  // a non-empty security requirement, its own or the document's
};

struct DocumentoApi {
  std::string Origem;  // the file as typed
  std::vector<OperacaoApi> Operacoes;
};

// A route with each parameter, "{id}" or ":id", as "{}" and without a
// trailing "/": the form two routes are compared in.
std::string RotaNormalizada(std::string_view rota);

// Every difference between the endpoints of `ast` and `doc`: operations
// missing, inputs, responses and authentication, then the operations the
// description does not name.
std::vector<Finding> CompararApi(const ArquivoKovra& ast, const DocumentoApi& doc);

// Reads an OpenAPI 3.0 or 3.1 document, JSON or YAML, from `texto`. False
// with a one-line reason (in the active language) in `*err` for a document
// that does not parse, is no OpenAPI 3 document, or whose "$ref" does not
// resolve or loops.
bool LerOpenApiTexto(std::string_view texto, std::string_view origem, DocumentoApi* out,
                     std::string* err);
// The same from the file `caminho`.
bool LerOpenApi(const std::string& caminho, DocumentoApi* out, std::string* err);

// The SQLite database at `caminho`, opened read-only and immutable: the file
// is never changed, no journal is made. False with the reason in `*err`.
bool LerEsquemaSqlite(const std::string& caminho, EsquemaBanco* out, std::string* err);

// `url` (postgresql://, postgres:// or libpq keywords) with its password,
// wherever it is written, replaced by "***".
std::string MascararSenha(std::string_view url);

// A libpq session for reading a catalogue: connected with a time-out, inside
// a read-only transaction with a statement time-out, rolled back on close.
class SessaoPostgres {
 public:
  SessaoPostgres();
  ~SessaoPostgres();
  SessaoPostgres(const SessaoPostgres&) = delete;
  SessaoPostgres& operator=(const SessaoPostgres&) = delete;

  // Connects to `url` (a "schema" query parameter is this program's and is
  // taken out; `*esquema` gets it when present). False with the reason, the
  // password masked, in `*err`.
  bool Abrir(const std::string& url, std::string* esquema, std::string* err);
  // The tables of `esquema`, in three catalogue queries.
  bool LerEsquema(const std::string& esquema, EsquemaBanco* out, std::string* err);
  // Runs `sql` as it is, with no parameter, for the tests of the session's
  // guarantees; false with the server's message.
  bool Executar(const char* sql, std::string* err);

 private:
  struct Estado;
  Estado* e_;
};

// The database `url` names: a PostgreSQL URL or keyword string, "sqlite:PATH",
// or a path ending in .db, .sqlite or .sqlite3. `esquemaPedido` is
// --db-schema (empty: the URL's, else "public"). False with the reason in
// `*err`.
bool LerEsquemaBanco(const std::string& url, const std::string& esquemaPedido,
                     EsquemaBanco* out, std::string* err);
