/*
 * Tests the verify feature, which checks a parsed description against a database schema and an
 * OpenAPI document and reports each difference as a coded finding. The description kFonte is
 * parsed once by modelo() and shared by all tests. Each database case starts from a fresh
 * esquemaCerto(), or from a real SQLite file written by criarBanco, changes one thing and expects
 * exactly one code. API cases edit the text of kApiJson by search and replace before parsing it.
 * Command tests run the built binary in a temporary directory and check exit codes, report
 * formats, and that passwords and control bytes stay out of the output.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <dirent.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "i18n.h"
#include "parser.h"
#include "test_util.h"
#include "verify.h"

namespace {

// One description with every kind of check: names that need each step of
// the rule, a relationship, a default, a table left to the agent, and two
// endpoints.
const std::string kFonte = R"(1. Projeto
   nome: Loja

2. Banco de Dados

2.1. Tabela ItensPedido
   id: inteiro, chave-primaria
   nome: texto, obrigatorio
   email: texto, unico
   preco: decimal(10,2), obrigatorio
   ativo: booleano, padrao: true
   nota: texto, opcional

2.2. Tabela Clínicas
   id: uuid, chave-primaria
   item_id: inteiro, obrigatorio

2.2.1. Relacionamentos
   item_id -> ItensPedido.id

2.3. Tabela Auditoria
   estrutura: recomendar
   - Quem alterou o quê

4. Endpoints

4.1. Endpoint CriarItem
   rota: POST /itens
   autenticacao: obrigatoria

4.1.1. Dados de Entrada
   nome: texto, obrigatorio
   preco: decimal(10,2)

4.1.2. Respostas
   201: Criado
   400: Inválido

4.2. Endpoint VerItem
   rota: GET /itens/:id
   autenticacao: nao-requerida

4.2.1. Respostas
   200: O item
   404: Não existe
)";

// Only name, type and nullability are set here; primary key, uniqueness and default keep their
// defaults, so callers set them on the returned column afterwards.
ColunaBanco col(std::string nome, std::string tipo, bool naoNulo = false) {
  ColunaBanco c;
  c.Nome = std::move(nome);
  c.Tipo = std::move(tipo);
  c.NaoNulo = naoNulo;
  return c;
}

// The schema that matches kFonte, as SQLite would describe it.
EsquemaBanco esquemaCerto() {
  // Mirrors kFonte field by field: obrigatorio becomes NaoNulo, opcional and unmarked fields stay
  // nullable, unico sets Unica and padrao sets Padrao.
  EsquemaBanco e;
  e.Motor = MotorBanco::Sqlite;
  e.Origem = "loja.db";
  TabelaBanco itens{"itens_pedido", {}, {}};
  // Tests below reach columns by index, so this order matters: 0 id, 1 nome, 2 email, 3 preco, 4
  // ativo, 5 nota.
  itens.Colunas = {col("id", "INTEGER"), col("nome", "TEXT", true), col("email", "TEXT"),
                   col("preco", "DECIMAL(10,2)", true), col("ativo", "BOOLEAN"), col("nota", "TEXT")};
  itens.Colunas[0].ChavePrimaria = true;
  itens.Colunas[2].Unica = true;
  itens.Colunas[4].Padrao = "TRUE";
  // Clínicas is stored under its snake key, and its uuid id is a TEXT column, which
  // AMatchingSchemaGivesNoFinding shows SQLite accepts.
  TabelaBanco clinicas{"clinicas", {col("id", "TEXT", true), col("item_id", "INTEGER", true)}, {}};
  clinicas.Colunas[0].ChavePrimaria = true;
  clinicas.Estrangeiras = {{"item_id", "itens_pedido", "id"}};
  // Auditoria keeps its exact name and a column the description never lists; the description
  // leaves this table's structure to the agent, and the matching test expects no finding from it.
  TabelaBanco auditoria{"Auditoria", {col("quando", "DATETIME")}, {}};
  // Tables end up at 0 itens_pedido, 1 clinicas, 2 Auditoria, and the cases below index them
  // directly.
  e.Tabelas = {itens, clinicas, auditoria};
  return e;
}

// Keeps the findings in order, so comparing with a whole vector also proves that no extra finding
// appears.
std::vector<std::string> codigos(const std::vector<Finding>& fs) {
  std::vector<std::string> r;
  for (const Finding& f : fs) r.emplace_back(NomeDoCodigo(f.Codigo));
  return r;
}

// The function-local static parses kFonte once, on first call, so the returned reference stays
// valid for every test; the name loja.kovra is what finding positions print.
const ArquivoKovra& modelo() {
  static const ResultadoParse r = ParsearArquivo(kFonte, "loja.kovra");
  return r.Arquivo;
}

TEST(VerifyNames, EachStepOfTheRule) {
  struct Caso {
    const char* nome;
    RegraNomes passo;
    const char* chave;
  };
  const Caso casos[] = {
      {"Clínicas", RegraNomes::Exata, "Clinicas"},
      {"Clínicas", RegraNomes::Minusculas, "clinicas"},
      {"ItensPedido", RegraNomes::Snake, "itens_pedido"},
      {"itens_pedido", RegraNomes::Snake, "itens_pedido"},
      {"Itens Pedido", RegraNomes::Snake, "itens_pedido"},
      {"HTTPServer", RegraNomes::Snake, "http_server"},
      {"pedido2Item", RegraNomes::Snake, "pedido2_item"},
      {"ÁreaÚtil", RegraNomes::Snake, "area_util"},
  };
  // Exata still drops the accent ("Clínicas" gives "Clinicas") but keeps the case. Snake splits
  // before the last capital of a run ("HTTPServer" gives "http_server"), after a digit followed by
  // a capital, and at spaces, and it leaves a name that is already snake unchanged.
  for (const Caso& c : casos) EXPECT_EQ(ChaveDeNome(c.nome, c.passo), c.chave) << c.nome;
  RegraNomes r;
  // Rule names are read case-sensitively: "snake" is accepted and "Snake" is refused.
  EXPECT_TRUE(LerRegraNomes("snake", &r));
  EXPECT_EQ(r, RegraNomes::Snake);
  EXPECT_FALSE(LerRegraNomes("Snake", &r));
}

TEST(VerifyTypes, TheMappingOfEachEngine) {
  struct Caso {
    const char* campo;
    MotorBanco motor;
    const char* coluna;
    bool aceita;
  };
  // Decimal precision and scale must match exactly, so numeric(12,2) is refused for decimal(10,2).
  // Length suffixes and timestamp precision are ignored, and an unknown field type such as
  // qualquercoisa accepts any column.
  const Caso casos[] = {
      {"texto", MotorBanco::Postgres, "character varying(80)", true},
      {"texto", MotorBanco::Postgres, "integer", false},
      {"inteiro", MotorBanco::Postgres, "bigint", true},
      {"decimal(10,2)", MotorBanco::Postgres, "numeric(10,2)", true},
      {"decimal(10,2)", MotorBanco::Postgres, "numeric(12,2)", false},
      {"decimal(10,2)", MotorBanco::Postgres, "double precision", false},
      {"booleano", MotorBanco::Postgres, "boolean", true},
      {"data-hora", MotorBanco::Postgres, "timestamp(3) with time zone", true},
      {"data", MotorBanco::Postgres, "timestamp without time zone", false},
      {"uuid", MotorBanco::Postgres, "text", false},
      {"arquivo", MotorBanco::Postgres, "bytea", true},
      {"qualquercoisa", MotorBanco::Postgres, "point", true},
      {"texto", MotorBanco::Sqlite, "VARCHAR(40)", true},
      {"inteiro", MotorBanco::Sqlite, "TEXT", false},
      {"booleano", MotorBanco::Sqlite, "INTEGER", true},
      {"decimal(10,2)", MotorBanco::Sqlite, "NUMERIC(8,2)", false},
      {"uuid", MotorBanco::Sqlite, "BLOB", true},
      {"datahora", MotorBanco::Sqlite, "DATETIME", true},
      {"enum(A, B)", MotorBanco::Sqlite, "INTEGER", false},
  };
  for (const Caso& c : casos) {
    std::string aceitos;
    // aceitos receives the list of accepted column types only when the type is refused, as the
    // next check confirms.
    EXPECT_EQ(TipoCompativel(c.campo, c.motor, col("x", c.coluna), &aceitos), c.aceita)
        << c.campo << " / " << c.coluna;
    EXPECT_EQ(aceitos.empty(), c.aceita) << c.campo;
  }
  ColunaBanco enumerado = col("s", "status_livro");
  enumerado.Enumerado = true;
  // A Postgres column flagged Enumerado accepts an enum field whatever the database type is
  // called, and the accepted-types output may be null.
  EXPECT_TRUE(TipoCompativel("enum(Livre, Preso)", MotorBanco::Postgres, enumerado, nullptr));
}

TEST(VerifyDatabase, AMatchingSchemaGivesNoFinding) {
  // Under the automatic rule, every table in the hand-built schema is found by some step of the
  // naming rule.
  EXPECT_EQ(codigos(CompararBanco(modelo(), esquemaCerto(), RegraNomes::Automatica)),
            std::vector<std::string>{});
}

// Each change to the matching schema gives its one finding.
TEST(VerifyDatabase, EachDifferenceGivesItsOneFinding) {
  struct Caso {
    const char* codigo;
    std::function<void(EsquemaBanco&)> mudar;
  };
  // Returns a reference, so each case edits the schema copy in place; index 0 is itens_pedido.
  auto itens = [](EsquemaBanco& e) -> TabelaBanco& { return e.Tabelas[0]; };
  // Erasing column 5 drops nota. nome (obrigatorio) losing NaoNulo gives VerNotNullMissing, and
  // nota (opcional) gaining it gives VerNullableMissing. Either a wrong or an absent default on
  // ativo gives VerDefaultMismatch. A cleared foreign key and one retargeted to a different column
  // both give VerForeignKeyMissing.
  const Caso casos[] = {
      {"VerTableMissing", [](EsquemaBanco& e) { e.Tabelas.erase(e.Tabelas.begin() + 2); }},
      {"VerColumnMissing", [&](EsquemaBanco& e) { itens(e).Colunas.erase(itens(e).Colunas.begin() + 5); }},
      {"VerTypeMismatch", [&](EsquemaBanco& e) { itens(e).Colunas[1].Tipo = "INTEGER"; }},
      {"VerNotNullMissing", [&](EsquemaBanco& e) { itens(e).Colunas[1].NaoNulo = false; }},
      {"VerNullableMissing", [&](EsquemaBanco& e) { itens(e).Colunas[5].NaoNulo = true; }},
      {"VerUniqueMissing", [&](EsquemaBanco& e) { itens(e).Colunas[2].Unica = false; }},
      {"VerUniqueExtra", [&](EsquemaBanco& e) { itens(e).Colunas[1].Unica = true; }},
      {"VerPrimaryKeyMismatch", [&](EsquemaBanco& e) { itens(e).Colunas[0].ChavePrimaria = false; }},
      {"VerDefaultMismatch", [&](EsquemaBanco& e) { itens(e).Colunas[4].Padrao = "0"; }},
      {"VerDefaultMismatch", [&](EsquemaBanco& e) { itens(e).Colunas[4].Padrao.reset(); }},
      {"VerForeignKeyMissing", [](EsquemaBanco& e) { e.Tabelas[1].Estrangeiras.clear(); }},
      {"VerForeignKeyMissing", [](EsquemaBanco& e) { e.Tabelas[1].Estrangeiras[0].ColunaDestino = "nome"; }},
      {"VerTableExtra", [](EsquemaBanco& e) { e.Tabelas.push_back({"sessions", {col("id", "TEXT")}, {}}); }},
      {"VerColumnExtra", [&](EsquemaBanco& e) { itens(e).Colunas.push_back(col("criado_em", "TEXT")); }},
      {"VerNameAmbiguous", [](EsquemaBanco& e) {
         // The copy named clinicaS and the original renamed CLINICAS both fold to the key
         // clinicas, so two tables compete for Clínicas and only VerNameAmbiguous is expected.
         TabelaBanco outra = e.Tabelas[1];
         outra.Nome = "clinicaS";
         e.Tabelas[1].Nome = "CLINICAS";
         e.Tabelas.push_back(outra);
       }},
  };
  for (const Caso& c : casos) {
    // A fresh schema per case keeps one case's change from leaking into the next.
    EsquemaBanco e = esquemaCerto();
    c.mudar(e);
    // Expecting a one-element vector checks that a single change does not cascade into other
    // findings.
    EXPECT_EQ(codigos(CompararBanco(modelo(), e, RegraNomes::Automatica)), std::vector<std::string>{c.codigo})
        << c.codigo;
  }
}

TEST(VerifyDatabase, FindingsPointAtTheDescription) {
  EsquemaBanco e = esquemaCerto();
  // Index 1 of itens_pedido is nome, whose field type texto does not accept INTEGER.
  e.Tabelas[0].Colunas[1].Tipo = "INTEGER";
  const std::vector<Finding> fs = CompararBanco(modelo(), e, RegraNomes::Automatica);
  ASSERT_EQ(fs.size(), 1u);
  EXPECT_EQ(fs[0].Pos->String(), "loja.kovra:8");
  EXPECT_EQ(fs[0].Msg,
            "Field 'ItensPedido.nome' (texto): column 'nome' is INTEGER, which the type does not accept "
            "(accepted: TEXT affinity (TEXT, VARCHAR, CHAR, CLOB))");
}

// A forced rule matches by that step alone.
TEST(VerifyDatabase, NamingForcesOneStep) {
  // Under Exata, both ItensPedido and Clínicas (key Clinicas) miss their stored names, which gives
  // two missing tables; Auditoria matches as written.
  const std::vector<std::string> exata = codigos(CompararBanco(modelo(), esquemaCerto(), RegraNomes::Exata));
  EXPECT_EQ(std::count(exata.begin(), exata.end(), "VerTableMissing"), 2) << testing::PrintToString(exata);
  // Lowering fixes Clínicas and leaves one table missing; under Snake all three tables match.
  const std::vector<std::string> lower = codigos(CompararBanco(modelo(), esquemaCerto(), RegraNomes::Minusculas));
  EXPECT_EQ(std::count(lower.begin(), lower.end(), "VerTableMissing"), 1) << testing::PrintToString(lower);
  EXPECT_EQ(codigos(CompararBanco(modelo(), esquemaCerto(), RegraNomes::Snake)), std::vector<std::string>{});
}

// --- SQLite -----------------------------------------------------------------

const char* kSqlCerto = R"(
CREATE TABLE itens_pedido (
  id INTEGER PRIMARY KEY,
  nome TEXT NOT NULL,
  email TEXT UNIQUE,
  preco DECIMAL(10,2) NOT NULL,
  ativo BOOLEAN DEFAULT TRUE,
  nota TEXT
);
CREATE TABLE clinicas (
  id TEXT PRIMARY KEY NOT NULL,
  item_id INTEGER NOT NULL REFERENCES itens_pedido(id)
);
CREATE TABLE Auditoria (quando DATETIME);
CREATE INDEX itens_nome ON itens_pedido(nome);
INSERT INTO itens_pedido VALUES (1, 'a', 'a@b', 1.5, 1, NULL);
)";

// Creates or opens the file and runs the whole script. Failures use EXPECT rather than ASSERT, so
// the helper still returns the path, and the error text from sqlite3_exec is freed after it is
// printed.
std::string criarBanco(const std::string& dir, const std::string& nome, const std::string& sql) {
  const std::string caminho = dir + "/" + nome;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(caminho.c_str(), &db), SQLITE_OK);
  char* erro = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &erro), SQLITE_OK) << (erro ? erro : "");
  sqlite3_free(erro);
  sqlite3_close(db);
  return caminho;
}

// Collects every entry name in the directory, "." and ".." included, so two listings can be
// compared for files left behind.
std::set<std::string> arquivosEm(const std::string& dir) {
  std::set<std::string> r;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) r.insert(e->d_name);
  closedir(d);
  return r;
}

TEST(VerifySqlite, ReadsTheCatalogueAndChangesNothing) {
  const std::string dir = DirTemp();
  // The file name holds a space, '?' and '#', characters with meaning in a URI, so the reader must
  // take everything after "sqlite:" as a plain path.
  const std::string caminho = criarBanco(dir, "loja db?#.sqlite3", kSqlCerto);
  // Contents, modification time and the directory listing are captured before the read so they can
  // be compared after it.
  const std::string antes = LerArquivo(caminho);
  struct stat st0;
  ASSERT_EQ(stat(caminho.c_str(), &st0), 0);
  const std::set<std::string> arquivos = arquivosEm(dir);

  EsquemaBanco e;
  std::string err;
  ASSERT_TRUE(LerEsquemaBanco("sqlite:" + caminho, "", &e, &err)) << err;
  EXPECT_EQ(codigos(CompararBanco(modelo(), e, RegraNomes::Automatica)), std::vector<std::string>{});
  // The reader returns itens_pedido at index 2, unlike the hand-built schema where it comes first,
  // so the indexes below differ from esquemaCerto's.
  ASSERT_EQ(e.Tabelas.size(), 3u);
  EXPECT_TRUE(e.Tabelas[2].Colunas[2].Unica);   // itens_pedido.email
  // The plain index itens_nome on nome must not mark that column unique.
  EXPECT_FALSE(e.Tabelas[2].Colunas[1].Unica);  // a plain index
  // DEFAULT TRUE comes back as the text TRUE, the same form that esquemaCerto uses.
  EXPECT_EQ(e.Tabelas[2].Colunas[4].Padrao, "TRUE");

  struct stat st1;
  ASSERT_EQ(stat(caminho.c_str(), &st1), 0);
  // The same bytes and the same modification time, to the nanosecond, show that reading the
  // catalogue wrote nothing.
  EXPECT_EQ(LerArquivo(caminho), antes);
  EXPECT_EQ(st1.st_mtim.tv_sec, st0.st_mtim.tv_sec);
  EXPECT_EQ(st1.st_mtim.tv_nsec, st0.st_mtim.tv_nsec);
  EXPECT_EQ(arquivosEm(dir), arquivos);  // no journal, no write-ahead log
}

TEST(VerifySqlite, ADifferenceInARealFile) {
  const std::string dir = DirTemp();
  std::string sql = kSqlCerto;
  // 17 is the length of "email TEXT UNIQUE", so only the UNIQUE constraint is dropped.
  sql.replace(sql.find("email TEXT UNIQUE"), 17, "email TEXT");
  const std::string caminho = criarBanco(dir, "loja.db", sql);
  EsquemaBanco e;
  std::string err;
  // A bare path without the sqlite: prefix is also read as a SQLite file.
  ASSERT_TRUE(LerEsquemaBanco(caminho, "", &e, &err)) << err;
  EXPECT_EQ(codigos(CompararBanco(modelo(), e, RegraNomes::Automatica)),
            std::vector<std::string>{"VerUniqueMissing"});
}

TEST(VerifySqlite, WhatCannotBeRead) {
  const std::string dir = DirTemp();
  // 4096 bytes of 'x' make a file that exists but is no SQLite database, so its error must differ
  // from that of a missing file.
  EscreverArquivo(dir + "/junk.db", std::string(4096, 'x'));
  EsquemaBanco e;
  std::string err;
  // A missing file must be reported as not found rather than opened as a new, empty database.
  EXPECT_FALSE(LerEsquemaBanco(dir + "/missing.db", "", &e, &err));
  EXPECT_NE(err.find("not found"), std::string::npos) << err;
  EXPECT_FALSE(LerEsquemaBanco(dir + "/junk.db", "", &e, &err));
  EXPECT_NE(err.find("not a database"), std::string::npos) << err;
  // An address for an engine the reader does not handle is refused; only the result is checked
  // here.
  EXPECT_FALSE(LerEsquemaBanco("mysql://x/y", "", &e, &err));
}

// A database's names are outside text: control characters, quotes, bytes
// that are not UTF-8 and very long names reach every report safely.
TEST(VerifySqlite, HostileNamesReachTheReportsSafely) {
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/loja.kovra", kFonte);
  const std::string longo(5000, 'n');
  // Adds a table name holding an escape sequence and a newline, a column with a doubled quote, a
  // column named by non-UTF-8 bytes, a 5000-character table name, and a foreign key to a missing
  // table beside an empty column name.
  criarBanco(dir, "mau.db",
             std::string(kSqlCerto) + "CREATE TABLE \"evil\x1b[2J\nname\" (\"a\"\"b\" TEXT, \"\xff\xfe\" BLOB);\n"
             "CREATE TABLE " + longo + " (x);\n"
             "CREATE TABLE ref (x INTEGER REFERENCES nowhere(y), \"\" TEXT);\n");
  OpcoesExecucao op;
  // Relative paths in the arguments resolve inside the temporary directory.
  op.cwd = dir;
  Execucao r = RodarBinario({"verify", "loja.kovra", "--db", "mau.db"}, op);
  // Extra tables are notes, so the run still exits 0, as ReportsAndExitCodes shows for nota.db.
  EXPECT_EQ(r.codigo, 0) << r.saida;
  // The escape byte must not reach the text report, yet the 5000-character name must appear whole,
  // so names are not shortened.
  EXPECT_EQ(r.saida.find('\x1b'), std::string::npos) << r.saida;
  EXPECT_NE(r.saida.find(longo), std::string::npos);
  for (const char* formato : {"json", "sarif"}) {
    r = RodarBinario({"verify", "loja.kovra", "--db", "mau.db", "--format", formato}, op);
    EXPECT_EQ(r.codigo, 0);
    // Parsing with exceptions off yields a discarded value on bad input, so each machine format
    // must stay valid JSON despite these names.
    EXPECT_FALSE(nlohmann::json::parse(r.saida, nullptr, false).is_discarded()) << r.saida;
  }
}

// --- OpenAPI ------------------------------------------------------------------

// The document that matches kFonte's endpoints, in 3.0 JSON.
const char* kApiJson = R"({
  "openapi": "3.0.3",
  "info": {"title": "Loja", "version": "1"},
  "security": [{"bearer": []}],
  "paths": {
    "/itens": {
      "post": {
        "requestBody": {"content": {"application/json": {"schema": {"$ref": "#/components/schemas/Novo"}}}},
        "responses": {"201": {"description": "ok"}, "4XX": {"description": "no"}}
      }
    },
    "/itens/{itemId}": {
      "parameters": [{"name": "itemId", "in": "path", "required": true, "schema": {"type": "integer"}}],
      "get": {"security": [], "responses": {"200": {"description": "ok"}, "404": {"description": "no"}}}
    }
  },
  "components": {"schemas": {
    "Novo": {"allOf": [{"$ref": "#/components/schemas/Base"},
                       {"type": "object", "properties": {"preco": {"type": "number"}}}]},
    "Base": {"type": "object", "required": ["nome"], "properties": {"nome": {"type": "string"}}}
  }}
})";

// The same in 3.1 YAML, as a framework writes it: types as lists with
// "null", components referenced from the body, security on the operation.
const char* kApiYaml = R"(openapi: 3.1.0
info:
  title: Loja
  version: '1'
paths:
  /itens:
    post:
      operationId: criar_item_itens_post
      security:
        - OAuth2PasswordBearer: []
      requestBody:
        required: true
        content:
          application/json:
            schema:
              $ref: '#/components/schemas/ItemIn'
      responses:
        '201':
          description: Successful Response
        '400':
          description: Bad
        '422':
          description: Validation Error
  /itens/{id}:
    get:
      parameters:
        - name: id
          in: path
          required: true
          schema: {type: integer, title: Id}
      responses:
        '200': {description: OK}
        '404': {description: Not found}
components:
  schemas:
    ItemIn:
      type: object
      title: ItemIn
      required: [nome]
      properties:
        nome: {type: string, title: Nome}
        preco:
          type: [number, 'null']
)";

std::vector<std::string> codigosApi(const std::string& texto) {
  DocumentoApi doc;
  std::string err;
  // Both documents are passed under the name api.json, and the YAML one is still expected to read.
  EXPECT_TRUE(LerOpenApiTexto(texto, "api.json", &doc, &err)) << err;
  return codigos(CompararApi(modelo(), doc));
}

TEST(VerifyApi, MatchingDocumentsGiveNoFinding) {
  EXPECT_EQ(codigosApi(kApiJson), std::vector<std::string>{});
  EXPECT_EQ(codigosApi(kApiYaml), std::vector<std::string>{});
  // A trailing slash and the parameter's name and style do not change the normalised route, which
  // is why /itens/{itemId} in kApiJson matches VerItem's /itens/:id.
  EXPECT_EQ(RotaNormalizada("/itens/:id/"), RotaNormalizada("/itens/{itemId}"));
}

TEST(VerifyApi, EachDifferenceGivesItsOneFinding) {
  struct Caso {
    const char* codigo;
    const char* de;
    const char* para;
  };
  // Turning the 4XX range into 5XX leaves 400 uncovered. Deleting the top-level security leaves
  // CriarItem without the authentication it requires, and the new /extra path adds an operation
  // that the description lacks.
  const Caso casos[] = {
      {"VerEndpointMissing",
       "\"get\": {\"security\": [], \"responses\": {\"200\": {\"description\": \"ok\"}, \"404\": {\"description\": \"no\"}}}",
       "\"x-note\": 1"},
      {"VerInputMissing", "\"nome\": {\"type\": \"string\"}", "\"titulo\": {\"type\": \"string\"}"},
      {"VerInputTypeMismatch", "\"preco\": {\"type\": \"number\"}", "\"preco\": {\"type\": \"boolean\"}"},
      {"VerInputRequiredMismatch", "\"required\": [\"nome\"]", "\"required\": []"},
      {"VerResponseMissing", "\"4XX\"", "\"5XX\""},
      {"VerAuthMissing", "\"security\": [{\"bearer\": []}],", ""},
      {"VerOperationExtra", "\"/itens/{itemId}\": {", "\"/extra\": {\"delete\": {\"responses\": {}}}, \"/itens/{itemId}\": {"},
  };
  for (const Caso& c : casos) {
    std::string texto = kApiJson;
    const size_t i = texto.find(c.de);
    // Stops the case when the fragment is absent, so an outdated fragment fails instead of
    // silently testing the unchanged document.
    ASSERT_NE(i, std::string::npos) << c.de;
    texto.replace(i, std::strlen(c.de), c.para);
    EXPECT_EQ(codigosApi(texto), std::vector<std::string>{c.codigo}) << c.codigo;
  }
}

TEST(VerifyApi, DocumentsThatCannotBeRead) {
  struct Caso {
    const char* texto;
    const char* erro;
  };
  // Refs must resolve inside the same document, swagger 2.0 is refused, and a ref cycle is caught.
  // The alias case grows tenfold per level: a holds 10 scalars, b 100, and g would expand to 10^7.
  const Caso casos[] = {
      {"{\"openapi\": ", "does not parse"},
      {"a: [b", "does not parse"},
      {"swagger: '2.0'\npaths: {}\n", "not an OpenAPI 3.0 or 3.1"},
      {"openapi: 3.0.0\npaths:\n  /a:\n    $ref: '#/x/y'\n", "$ref '#/x/y' does not resolve"},
      {"openapi: 3.0.0\npaths:\n  /a:\n    $ref: 'other.yaml#/a'\n", "does not resolve"},
      {"openapi: 3.0.0\npaths:\n  /a:\n    $ref: '#/x/a'\nx:\n  a: {$ref: '#/x/b'}\n  b: {$ref: '#/x/a'}\n",
       "loops back on itself"},
      // An alias bomb stops at the bound instead of filling memory.
      {"openapi: 3.0.0\npaths: {}\na: &a [x, x, x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
       "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b, *b]\nd: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c, *c]\n"
       "e: &e [*d, *d, *d, *d, *d, *d, *d, *d, *d, *d]\nf: &f [*e, *e, *e, *e, *e, *e, *e, *e, *e, *e]\n"
       "g: [*f, *f, *f, *f, *f, *f, *f, *f, *f, *f]\n",
       "too large"},
  };
  for (const Caso& c : casos) {
    DocumentoApi doc;
    std::string err;
    // Each unreadable document returns false, and its error text must contain the expected phrase.
    EXPECT_FALSE(LerOpenApiTexto(c.texto, "x", &doc, &err)) << c.texto;
    EXPECT_NE(err.find(c.erro), std::string::npos) << err;
  }
}

// --- The command --------------------------------------------------------------

TEST(VerifyCommand, ReportsAndExitCodes) {
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/loja.kovra", kFonte);
  EscreverArquivo(dir + "/api.yaml", kApiYaml);
  criarBanco(dir, "loja.db", kSqlCerto);
  std::string sql = kSqlCerto;
  // 18 is the length of "nome TEXT NOT NULL". Dropping NOT NULL makes nome nullable, and torto.db
  // also gets an extra table, so two codes are expected.
  sql.replace(sql.find("nome TEXT NOT NULL"), 18, "nome TEXT");
  criarBanco(dir, "torto.db", sql + "CREATE TABLE extra (x);");
  OpcoesExecucao op;
  op.cwd = dir;

  Execucao r = RodarBinario({"verify", "loja.kovra", "--db", "loja.db", "--openapi", "api.yaml"}, op);
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erro;
  // With both checks matching, the exit code is 0 and the text report says so.
  EXPECT_NE(r.saida.find("match"), std::string::npos) << r.saida;

  r = RodarBinario({"verify", "loja.kovra", "--db", "sqlite:torto.db", "--format", "json"}, op);
  // A finding that is more than a note makes the exit code 1.
  EXPECT_EQ(r.codigo, 1);
  // The document check writes, a database that cannot be read included.
  const Execucao falha = RodarBinario({"verify", "loja.kovra", "--db", "falta.db", "--format", "json"}, op);
  EXPECT_EQ(falha.codigo, 1);
  // The unreadable database appears as a finding coded ErrVerifyDb inside the JSON report, not as
  // a bare error line.
  EXPECT_NE(falha.saida.find("\"code\":\"ErrVerifyDb\""), std::string::npos) << falha.saida;
  // Both JSON reports must satisfy the schema file in docs; an empty string means the schema found
  // no errors.
  EXPECT_EQ(ErrosDeEsquema(CaminhoFonte("docs/check-report.schema.json"), {r.saida, falha.saida}), "");
  EXPECT_NE(r.saida.find("\"code\":\"VerNotNullMissing\""), std::string::npos) << r.saida;
  EXPECT_NE(r.saida.find("\"code\":\"VerTableExtra\""), std::string::npos) << r.saida;

  // A note alone passes, but not under --strict.
  criarBanco(dir, "nota.db", std::string(kSqlCerto) + "CREATE TABLE extra (x);");
  // The extra table is nota.db's only difference, and as a note it still passes.
  EXPECT_EQ(RodarBinario({"verify", "loja.kovra", "--db", "nota.db"}, op).codigo, 0);
  // --strict turns the note into a failure, and SARIF names its code as ruleId.
  r = RodarBinario({"verify", "loja.kovra", "--db", "nota.db", "--strict", "--format", "sarif"}, op);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.saida.find("\"ruleId\":\"VerTableExtra\""), std::string::npos) << r.saida;
}

TEST(VerifyCommand, BadInputIsOneLineAndExitOne) {
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/loja.kovra", kFonte);
  EscreverArquivo(dir + "/ruim.json", "{\"openapi\": \"3.0.0\", \"paths\": {\"/a\": {\"$ref\": \"#/nada\"}}}");
  OpcoesExecucao op;
  op.cwd = dir;
  struct Caso {
    std::vector<std::string> args;
    std::string saida;
  };
  // --naming accepts only exact, lower and snake, and --pt-br switches the message to Portuguese,
  // as the last but one case shows.
  const Caso casos[] = {
      {{"verify", "loja.kovra"}, "❌ verify needs something to compare with: --db URL and/or --openapi FILE.\n"},
      {{"verify"}, "❌ Provide the .kovra file to verify, then --db URL and/or --openapi FILE.\n"},
      {{"verify", "loja.kovra", "--db", "x.db", "--naming", "camel"},
       "❌ unknown naming rule 'camel': use one of exact, lower, snake\n"},
      {{"verify", "loja.kovra", "--openapi", "ruim.json"},
       "❌ API document ruim.json: $ref '#/nada' does not resolve within the document\n"},
      {{"verify", "loja.kovra", "--openapi", "falta.yaml", "--pt-br"},
       "❌ documento de API falta.yaml: "},
      {{"verify", "falta.kovra", "--db", "x.db"}, "❌ file not found: falta.kovra\n"},
  };
  for (const Caso& c : casos) {
    const Execucao r = RodarBinario(c.args, op);
    EXPECT_EQ(r.codigo, 1) << c.saida;
    // starts_with lets a case pin only the start of its message, as the pt-br case does.
    EXPECT_TRUE(r.saida.starts_with(c.saida)) << r.saida;
    // Exactly one newline means that every bad input is reported on a single line.
    EXPECT_EQ(std::count(r.saida.begin(), r.saida.end(), '\n'), 1) << r.saida;
  }
}

// A refused connection names the address with its password masked, in
// every format.
TEST(VerifyCommand, APasswordIsNeverPrinted) {
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/loja.kovra", kFonte);
  OpcoesExecucao op;
  op.cwd = dir;
  // Both address forms set host to the temporary directory, which libpq treats as a Unix-socket
  // directory with no server in it, and connect_timeout=2 bounds the wait, so each connection
  // fails.
  for (const std::string& url : {"postgresql://app:S3gredoXyz@/loja?host=" + dir + "&connect_timeout=2",
                                "host=" + dir + " user=app password=S3gredoXyz dbname=loja connect_timeout=2"}) {
    for (const char* formato : {"text", "json", "sarif", "github"}) {
      const Execucao r = RodarBinario({"verify", "loja.kovra", "--db", url, "--format", formato}, op);
      EXPECT_EQ(r.codigo, 1) << r.saida;
      // The password must appear on neither stdout nor stderr in any format, while the mask ***
      // must appear in the report.
      EXPECT_EQ((r.saida + r.erro).find("S3gredoXyz"), std::string::npos) << r.saida << r.erro;
      EXPECT_NE(r.saida.find("***"), std::string::npos) << r.saida;
    }
  }
  // Masking covers the percent-encoded password in the user part and the password query parameter
  // and keeps other parameters; in keyword form, a quoted value containing a space is replaced
  // whole.
  EXPECT_EQ(MascararSenha("postgres://u:p%40ss@h:5/db?password=x&sslmode=require"),
            "postgres://u:***@h:5/db?password=***&sslmode=require");
  EXPECT_EQ(MascararSenha("host=h password='a b' user=u"), "host=h password=*** user=u");
}

}  // namespace
