// verify against a real PostgreSQL server that the test starts: initdb into
// a temporary directory, a Unix socket there and no TCP, run as an
// unprivileged user when the test runs as root; stopped at the end.
// Skipped when the server's programs are not installed.
#include <gtest/gtest.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_util.h"
#include "verify.h"

namespace {

// Given to initdb through a file and to psql through PGPASSWORD, and placed in the URLs;
// ThePasswordIsNeverPrinted searches every output for it.
const char* kSenha = "S3nhaMuitoSecreta";

// The certo case yields no finding, so the verifier must match ItensPedido to itens_pedido,
// Clínicas to clinicas and Auditoria to the quoted table "Auditoria".
const std::string kFonte = R"(1. Projeto
   nome: Loja

2. Banco de Dados

2.1. Tabela ItensPedido
   id: inteiro, chave-primaria
   nome: texto, obrigatorio
   email: texto, unico
   preco: decimal(10,2), obrigatorio
   ativo: booleano, padrao: true
   estado: enum(Livre, Preso), padrao: Livre

2.2. Tabela Clínicas
   id: uuid, chave-primaria
   item_id: inteiro, obrigatorio

2.2.1. Relacionamentos
   item_id -> ItensPedido.id

2.3. Tabela Auditoria
   estrutura: recomendar
)";

// The schema that matches kFonte; each case below changes one thing.
const std::string kSql = R"(
CREATE TYPE estado AS ENUM ('Livre', 'Preso');
CREATE TABLE itens_pedido (
  id integer PRIMARY KEY,
  nome varchar(80) NOT NULL,
  email text UNIQUE,
  preco numeric(10,2) NOT NULL,
  ativo boolean DEFAULT true,
  estado estado DEFAULT 'Livre'
);
CREATE TABLE clinicas (
  id uuid PRIMARY KEY,
  item_id integer NOT NULL REFERENCES itens_pedido(id)
);
CREATE TABLE "Auditoria" (quando timestamptz, quem text);
)";

// Each case's schema is kSql with the first occurrence of de replaced by para. An empty de keeps
// kSql unchanged, and an empty para deletes the text.
struct Caso {
  const char* esquema;
  const char* codigo;  // empty: no finding
  const char* de;
  const char* para;
};
const Caso kCasos[] = {
    {"certo", "", "", ""},
    {"tipo", "VerTypeMismatch", "preco numeric(10,2)", "preco double precision"},
    {"nulo", "VerNotNullMissing", "nome varchar(80) NOT NULL", "nome varchar(80)"},
    {"unico", "VerUniqueMissing", "email text UNIQUE", "email text"},
    {"fk", "VerForeignKeyMissing", "REFERENCES itens_pedido(id)", ""},
    {"padrao", "VerDefaultMismatch", "DEFAULT true", "DEFAULT false"},
    {"pk", "VerPrimaryKeyMismatch", "id uuid PRIMARY KEY", "id uuid NOT NULL"},
    {"semtabela", "VerTableMissing", "CREATE TABLE \"Auditoria\" (quando timestamptz, quem text);", ""},
    {"extra", "VerColumnExtra", "estado estado DEFAULT 'Livre'", "estado estado DEFAULT 'Livre', criado timestamp"},
};

// glob returns its matches sorted and the last one is kept; an empty result means the program is
// not installed.
std::string acharPrograma(const char* nome) {
  glob_t g;
  std::string r;
  const std::string padrao = std::string("/usr/lib/postgresql/*/bin/") + nome;
  if (glob(padrao.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0) r = g.gl_pathv[g.gl_pathc - 1];
  globfree(&g);
  return r;
}

class VerifyPostgres : public testing::Test {
 protected:
  // Runs once for the suite: it creates the cluster in a fresh temporary directory, starts it and
  // loads every fixture. If a program is missing it returns at once, and SetUp then skips each
  // test.
  static void SetUpTestSuite() {
    initdb_ = acharPrograma("initdb");
    pgctl_ = acharPrograma("pg_ctl");
    psql_ = acharPrograma("psql");
    if (initdb_.empty() || pgctl_.empty() || psql_.empty()) return;
    char modelo[] = "/tmp/zr-pg-XXXXXX";
    ASSERT_NE(mkdtemp(modelo), nullptr);
    dir_ = modelo;
    // The server refuses to run as root: the data then belongs to nobody.
    if (geteuid() == 0) {
      ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
      comoServidor_ = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    EscreverArquivo(dir_ + "/senha", kSenha);
    // initdb reads the password file as the server user, so that user must own the file as well.
    if (geteuid() == 0) {
      ASSERT_EQ(chown((dir_ + "/senha").c_str(), 65534, 65534), 0);
    }
    // Password authentication is required, so verify has to send the password, which the
    // wrong-password case relies on.
    Execucao r = servidor({initdb_, "-D", dir_ + "/data", "-U", "postgres", "--auth=scram-sha-256",
                           "--pwfile=" + dir_ + "/senha", "-E", "UTF8", "--locale=C", "--no-sync"});
    ASSERT_EQ(r.codigo, 0) << r.saida << r.erro;
    // -w waits up to 60 seconds for the start. The socket goes into dir_, TCP is off through an
    // empty listen_addresses, and the port only names the socket.
    r = servidor({pgctl_, "-D", dir_ + "/data", "-l", dir_ + "/log", "-w", "-t", "60", "-o",
                  "-k " + dir_ + " -c listen_addresses= -p 5432 -c fsync=off", "start"});
    ASSERT_EQ(r.codigo, 0) << r.saida << r.erro << LerArquivo(dir_ + "/log");
    // Set only after a successful start, so TearDownTestSuite stops a server only when one is
    // running.
    iniciado_ = true;
    std::string sql;
    // Each case gets its own schema holding its variant of kSql, and all of them are loaded by one
    // psql run.
    for (const Caso& c : kCasos) {
      std::string s = kSql;
      if (*c.de) s.replace(s.find(c.de), std::string(c.de).size(), c.para);
      sql += std::string("CREATE SCHEMA ") + c.esquema + "; SET search_path = " + c.esquema + ";\n" + s;
    }
    // Names a server hands back as they were created: control characters,
    // quotes, a backslash, 63 bytes.
    sql += "CREATE SCHEMA hostil; SET search_path = hostil;\n" + kSql +
           "CREATE TABLE \"evil\x1b[2J\n\"\"\\\" (\"\x07\" text);\n"
           "CREATE TABLE " + std::string(63, 'n') + " (x int);\n";
    EscreverArquivo(dir_ + "/fixture.sql", sql);
    // With ON_ERROR_STOP, psql exits non-zero at the first failing statement, so a broken fixture
    // fails the suite setup.
    r = psql({"-f", dir_ + "/fixture.sql"});
    ASSERT_EQ(r.codigo, 0) << r.saida << r.erro;
  }

  static void TearDownTestSuite() {
    // Immediate mode does not wait for sessions to end. The directory is removed even when the
    // start failed.
    if (iniciado_) servidor({pgctl_, "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
    if (!dir_.empty()) RodarComando({"rm", "-rf", dir_});
  }

  void SetUp() override {
    // Missing programs skip the test, while a failed setup with the programs present fails every
    // test here.
    if (initdb_.empty() || pgctl_.empty() || psql_.empty()) {
      GTEST_SKIP() << "PostgreSQL's programs are not installed";
    }
    ASSERT_TRUE(iniciado_);
  }

  static Execucao servidor(std::vector<std::string> args) {
    std::vector<std::string> cmd = comoServidor_;
    cmd.insert(cmd.end(), args.begin(), args.end());
    OpcoesExecucao op;
    op.cwd = "/tmp";
    op.timeoutSegundos = 120;
    return RodarComando(cmd, op);
  }

  // -X ignores the user's psqlrc. psql connects through the socket in dir_ as postgres, with the
  // password in the environment rather than on the command line.
  static Execucao psql(std::vector<std::string> args) {
    std::vector<std::string> cmd = {psql_, "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", dir_, "-p", "5432",
                                    "-U", "postgres", "-d", "postgres"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    OpcoesExecucao op;
    op.env["PGPASSWORD"] = kSenha;
    return RodarComando(cmd, op);
  }

  // The host is the socket directory, and the schema goes as a query parameter.
  static std::string url(const std::string& esquema, const std::string& senha = kSenha) {
    return "postgresql://postgres:" + senha + "@/postgres?host=" + dir_ + "&port=5432&schema=" + esquema;
  }

  // The codes of the findings in verify's JSON report.
  static std::vector<std::string> codigos(const std::string& json) {
    std::vector<std::string> r;
    const std::string chave = "\"code\":\"";
    for (size_t p = json.find(chave); p != std::string::npos; p = json.find(chave, p + 1)) {
      const size_t ini = p + chave.size();
      r.push_back(json.substr(ini, json.find('"', ini) - ini));
    }
    return r;
  }

  static inline std::string initdb_, pgctl_, psql_, dir_;
  static inline std::vector<std::string> comoServidor_;
  static inline bool iniciado_ = false;
};

// One matching schema, then each single difference gives its one finding.
TEST_F(VerifyPostgres, EachDifferenceGivesItsOneFinding) {
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/loja.kovra", kFonte);
  OpcoesExecucao op;
  op.cwd = dir;
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.esquema);
    const Execucao r = RodarBinario({"verify", "loja.kovra", "--db", url(c.esquema), "--format", "json"}, op);
    const std::vector<std::string> esperado = *c.codigo ? std::vector<std::string>{c.codigo}
                                                        : std::vector<std::string>{};
    EXPECT_EQ(codigos(r.saida), esperado) << r.saida << r.erro;
    // A run exits 1 only for findings other than VerDefaultMismatch and VerColumnExtra, and a
    // clean schema exits 0.
    EXPECT_EQ(r.codigo, *c.codigo && std::string(c.codigo) != "VerDefaultMismatch" &&
                                std::string(c.codigo) != "VerColumnExtra"
                            ? 1
                            : 0);
  }
  // --db-schema wins over the address's parameter.
  const Execucao r = RodarBinario({"verify", "loja.kovra", "--db", url("tipo"), "--db-schema", "certo"}, op);
  // The URL names tipo, which has a finding, so exit 0 shows --db-schema selected certo.
  EXPECT_EQ(r.codigo, 0) << r.saida;
}

// What the database calls its tables and columns is outside text: it reaches
// the console made visible and the reports escaped.
TEST_F(VerifyPostgres, HostileNamesReachTheReportsSafely) {
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/loja.kovra", kFonte);
  OpcoesExecucao op;
  op.cwd = dir;
  // Extra tables do not fail the run. The escape and bell bytes must be absent, and the 63-byte
  // name must appear whole.
  Execucao r = RodarBinario({"verify", "loja.kovra", "--db", url("hostil")}, op);
  EXPECT_EQ(r.codigo, 0) << r.saida << r.erro;
  EXPECT_EQ(r.saida.find('\x1b'), std::string::npos) << r.saida;
  EXPECT_EQ(r.saida.find('\x07'), std::string::npos) << r.saida;
  EXPECT_NE(r.saida.find(std::string(63, 'n')), std::string::npos) << r.saida;
  r = RodarBinario({"verify", "loja.kovra", "--db", url("hostil"), "--format", "json"}, op);
  EXPECT_EQ(codigos(r.saida), (std::vector<std::string>{"VerTableExtra", "VerTableExtra"})) << r.saida;
  // In JSON, the escape byte, newline, quote and backslash of the hostile name come out as escape
  // sequences.
  EXPECT_NE(r.saida.find("\\u001b[2J\\n\\\"\\\\"), std::string::npos) << r.saida;
}

// The session reads in a read-only transaction: a write through it fails,
// and nothing changed.
TEST_F(VerifyPostgres, AWriteThroughTheSessionFails) {
  SessaoPostgres s;
  std::string esquema, err;
  ASSERT_TRUE(s.Abrir(url("certo"), &esquema, &err)) << err;
  EXPECT_EQ(esquema, "certo");
  EXPECT_FALSE(s.Executar("INSERT INTO certo.itens_pedido (id, nome, preco) VALUES (1, 'a', 1)", &err));
  EXPECT_NE(err.find("read-only transaction"), std::string::npos) << err;
  EsquemaBanco e;
  // After the failed INSERT even a read fails, so the row count is checked through a separate psql
  // connection.
  EXPECT_FALSE(s.LerEsquema("certo", &e, &err));  // the transaction is aborted
  const Execucao r = psql({"-tA", "-c", "SELECT count(*) FROM certo.itens_pedido"});
  EXPECT_EQ(r.saida, "0\n") << r.erro;
}

TEST_F(VerifyPostgres, ThePasswordIsNeverPrinted) {
  const std::string dir = DirTemp();
  EscreverArquivo(dir + "/loja.kovra", kFonte);
  OpcoesExecucao op;
  op.cwd = dir;
  struct Caso {
    std::string url;
    int codigo;
  };
  // A good URL, a wrong password, and a key-value connection string naming a missing database; the
  // last two must exit 1.
  const Caso casos[] = {
      {url("certo"), 0},
      {url("certo", "S3nhaErradaDemais"), 1},
      {"host=" + dir_ + " port=5432 user=postgres password=" + kSenha + " dbname=nada schema=certo", 1},
  };
  for (const Caso& c : casos) {
    for (const char* formato : {"text", "json", "sarif", "github"}) {
      SCOPED_TRACE(c.url + " " + formato);
      const Execucao r = RodarBinario({"verify", "loja.kovra", "--db", c.url, "--format", formato}, op);
      EXPECT_EQ(r.codigo, c.codigo) << r.saida << r.erro;
      // Neither the right password nor the wrong one may appear in standard output or standard
      // error, in any format.
      for (const char* senha : {kSenha, "S3nhaErradaDemais"})
        EXPECT_EQ((r.saida + r.erro).find(senha), std::string::npos) << r.saida << r.erro;
    }
  }
}

}  // namespace
