// The database readers. Each reads the catalogue and nothing else: SQLite
// opened read-only and immutable, PostgreSQL inside a read-only transaction
// that is rolled back. Every value from outside (a schema name) travels as a
// bound parameter; the statements are constants.
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>

#include "i18n.h"
#include "utf8.h"
#include "verify.h"

namespace {

// A path as a "file:" URI: every byte but the unreserved ones and "/"
// percent-encoded, so that "?" and "#" in a name stay part of it.
std::string uriDeArquivo(const std::string& caminho) {
  // Each byte is tested unsigned, so bytes above 127 in a UTF-8 name are encoded one by one.
  // Example: "/tmp/a b?.db" becomes "file:/tmp/a%20b%3F.db?immutable=1".
  std::string r = "file:";
  for (unsigned char c : caminho) {
    const bool livre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (livre) {
      r += static_cast<char>(c);
    } else {
      char hex[4];
      // "%%%02X" writes a literal percent sign and two upper-case hex digits; with the terminator,
      // that fills the four bytes of hex exactly.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      r += hex;
    }
  }
  // Every "?" in the path was encoded above, so this appended "?" is the only one that starts the
  // query part SQLite reads.
  return r + "?immutable=1";
}

// A NULL column comes back as an empty string. A caller that must tell NULL from empty checks
// sqlite3_column_type first, as the default-value column does.
std::string texto(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

// Runs `sql` (a constant) row by row; false with SQLite's message.
template <class F>
bool consultar(sqlite3* db, const char* sql, F&& linha, std::string* err) {
  sqlite3_stmt* s = nullptr;
  // Length -1 makes SQLite read `sql` up to its terminator; a failed prepare leaves no statement
  // to finalize.
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    *err = sqlite3_errmsg(db);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) linha(s);
  // Any step result other than DONE, such as busy or corrupt, ends the loop. The message is read
  // before finalizing, so it still describes the failed step.
  if (rc != SQLITE_DONE) *err = sqlite3_errmsg(db);
  sqlite3_finalize(s);
  // True only when every row reached `linha`; the statement is finalized either way.
  return rc == SQLITE_DONE;
}

// `indice` maps a table name to its position in e->Tabelas. Positions are kept rather than
// pointers because push_back into Tabelas can move its elements. Returns null for a table the
// column pass never recorded.
TabelaBanco* tabelaDe(EsquemaBanco* e, std::map<std::string, size_t>* indice, const std::string& nome) {
  auto it = indice->find(nome);
  if (it == indice->end()) return nullptr;
  return &e->Tabelas[it->second];
}

// Linear search by exact name; null when there is no such column, and callers then drop the row.
ColunaBanco* colunaDe(TabelaBanco* t, const std::string& nome) {
  for (ColunaBanco& c : t->Colunas)
    if (c.Nome == nome) return &c;
  return nullptr;
}

}  // namespace

// Fills `out` in three passes. The column pass creates the tables and the name index; the
// foreign-key and unique passes only annotate what it made. Engine and origin are set before any
// check, so a failed read still names the file.
bool LerEsquemaSqlite(const std::string& caminho, EsquemaBanco* out, std::string* err) {
  out->Motor = MotorBanco::Sqlite;
  out->Origem = caminho;
  out->Tabelas.clear();
  struct stat st;
  // A missing path, a directory or a device is refused here with the program's own message, before
  // SQLite is involved.
  if (stat(caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *err = Fmt(M->ErrFileNotFound, caminho);
    return false;
  }
  sqlite3* db = nullptr;
  // Immutable: no lock, no journal, no write-ahead log; the file is only read.
  const int rc = sqlite3_open_v2(uriDeArquivo(caminho).c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  // On failure, sqlite3_open_v2 may still return a handle carrying the message. When it returns
  // none, the text comes from the result code instead.
  if (rc != SQLITE_OK) {
    *err = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return false;
  }
  // A busy database is waited on for up to 5000 ms before a query fails.
  sqlite3_busy_timeout(db, 5000);
  std::map<std::string, size_t> indice;
  // One query per kind over every table: the table-valued pragmas joined to
  // the schema.
  bool ok = consultar(db,
      "SELECT m.name, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk "
      "FROM sqlite_schema AS m JOIN pragma_table_info(m.name) AS p "
      "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY m.name, p.cid",
      [&](sqlite3_stmt* s) {
        const std::string tabela = texto(s, 0);
        // Rows arrive ordered by table, so the first row of a name records the next free position
        // and appends the table. Example: rows for "a", "a", "b" give "a" position 0 and "b"
        // position 1.
        auto [it, nova] = indice.emplace(tabela, out->Tabelas.size());
        if (nova) out->Tabelas.push_back(TabelaBanco{tabela, {}, {}});
        ColunaBanco c;
        c.Nome = texto(s, 1);
        c.Tipo = texto(s, 2);
        c.NaoNulo = sqlite3_column_int(s, 3) != 0;
        // A NULL default leaves Padrao unset, which keeps it distinct from an empty text default.
        if (sqlite3_column_type(s, 4) != SQLITE_NULL) c.Padrao = texto(s, 4);
        c.ChavePrimaria = sqlite3_column_int(s, 5) != 0;
        out->Tabelas[it->second].Colunas.push_back(std::move(c));
      },
      err);
  // `ok &&` skips every later query once one fails, so *err keeps the first failure.
  ok = ok && consultar(db,
      "SELECT m.name, f.\"from\", f.\"table\", f.\"to\" "
      "FROM sqlite_schema AS m JOIN pragma_foreign_key_list(m.name) AS f "
      "WHERE m.type = 'table'",
      [&](sqlite3_stmt* s) {
        if (TabelaBanco* t = tabelaDe(out, &indice, texto(s, 0)))
          t->Estrangeiras.push_back({texto(s, 1), texto(s, 2), texto(s, 3)});
      },
      err);
  // A unique index of one column, not partial, makes that column unique.
  ok = ok && consultar(db,
      "SELECT m.name, min(ii.name) FROM sqlite_schema AS m "
      "JOIN pragma_index_list(m.name) AS il JOIN pragma_index_info(il.name) AS ii "
      "WHERE m.type = 'table' AND il.\"unique\" = 1 AND il.partial = 0 "
      "GROUP BY m.name, il.name HAVING count(*) = 1",
      [&](sqlite3_stmt* s) {
        // The HAVING clause leaves exactly one index column per group, so min() only picks that
        // column's name.
        if (TabelaBanco* t = tabelaDe(out, &indice, texto(s, 0)))
          if (ColunaBanco* c = colunaDe(t, texto(s, 1))) c->Unica = true;
      },
      err);
  // Closed after a failed query too; `ok` carries the outcome.
  sqlite3_close(db);
  return ok;
}

std::string MascararSenha(std::string_view url) {
  std::string s(url);
  if (s.starts_with("postgresql://") || s.starts_with("postgres://")) {
    const size_t ini = s.find("://") + 3;
    const size_t fimAutoridade = s.find_first_of("/?#", ini);
    // rfind, bounded by the end of the authority, takes the last "@" in it, so a password holding
    // a raw "@" is still masked in full.
    const size_t arroba = s.rfind('@', fimAutoridade == std::string::npos ? std::string::npos : fimAutoridade);
    if (arroba != std::string::npos && arroba >= ini) {
      const size_t doisPontos = s.find(':', ini);
      // The first ":" after the scheme ends the user name. A ":" that comes only after the "@", as
      // a port does, is left alone.
      if (doisPontos != std::string::npos && doisPontos < arroba)
        s.replace(doisPontos + 1, arroba - doisPontos - 1, "***");
    }
    // A "password=" query parameter.
    for (size_t p = s.find("password=", ini); p != std::string::npos; p = s.find("password=", p + 1)) {
      // A match counts only right after "?" or "&". Example: in "&my_password=x" the byte before
      // is "_", so the value is kept.
      if (p == 0 || (s[p - 1] != '?' && s[p - 1] != '&')) continue;
      const size_t v = p + 9;
      const size_t fim = s.find_first_of("&#", v);
      // The value runs to the next "&" or "#", or to the end of the text.
      s.replace(v, (fim == std::string::npos ? s.size() : fim) - v, "***");
    }
    return s;
  }
  // Keywords: password=value or password='quoted value'.
  for (size_t p = s.find("password"); p != std::string::npos; p = s.find("password", p + 1)) {
    // "password" must start the text or follow a blank, so "mypassword=" is skipped.
    if (p > 0 && s[p - 1] != ' ' && s[p - 1] != '\t') continue;
    size_t v = p + 8;
    while (v < s.size() && s[v] == ' ') ++v;
    // Blanks are allowed around "="; without an "=" the word is not a keyword and is left as it
    // is.
    if (v >= s.size() || s[v] != '=') continue;
    ++v;
    while (v < s.size() && s[v] == ' ') ++v;
    size_t fim = v;
    // A quoted value runs to its closing quote, and a backslash skips the byte after it. The
    // quotes are masked too, so "password='a b'" becomes "password=***".
    if (fim < s.size() && s[fim] == '\'') {
      for (++fim; fim < s.size() && s[fim] != '\''; ++fim)
        if (s[fim] == '\\') ++fim;
      if (fim < s.size()) ++fim;
    } else {
      while (fim < s.size() && s[fim] != ' ') ++fim;
    }
    // When a backslash is the last byte of an unclosed quote, the skip leaves fim one past the
    // end; std::min keeps the replaced length inside the string.
    s.replace(v, std::min(fim, s.size()) - v, "***");
  }
  return s;
}

// Holds the libpq connection and the password read from the address, so every error text can pass
// through mascarar before it leaves the session.
struct SessaoPostgres::Estado {
  PGconn* con = nullptr;
  std::string senha;  // the password the address carried, masked in every message
  // Trailing newlines and spaces are trimmed, and inner newlines and tabs become spaces, so a
  // multi-line libpq message fits on one line.
  std::string mascarar(std::string t) const {
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] == '\n' || t[i] == '\t') t[i] = ' ';
    if (senha.empty()) return t;
    // The search resumes at p + 3, just past the "***" it wrote, so the replacement itself is
    // never scanned again.
    for (size_t p = t.find(senha); p != std::string::npos; p = t.find(senha, p + 3)) t.replace(p, senha.size(), "***");
    return t;
  }
};

SessaoPostgres::SessaoPostgres() : e_(new Estado) {}

// Whatever ran in the session is rolled back before the connection closes. A connection that
// failed in Abrir is also held in con, so it is finished here too.
SessaoPostgres::~SessaoPostgres() {
  if (e_->con) {
    PQclear(PQexec(e_->con, "ROLLBACK"));
    PQfinish(e_->con);
  }
  delete e_;
}

namespace {

// Each "%xx" becomes one byte from its two hex digits, and other bytes are copied. Example:
// "minha%5Fbase" becomes "minha_base".
std::string decodificarPorcento(std::string_view s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      r += static_cast<char>(std::strtol(std::string(s.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

// `url` without the "schema" parameter, which libpq would refuse; its value
// in `*esquema`.
std::string semEsquema(const std::string& url, std::string* esquema) {
  if (url.starts_with("postgresql://") || url.starts_with("postgres://")) {
    const size_t q = url.find('?');
    if (q == std::string::npos) return url;
    std::string base = url.substr(0, q), resto;
    size_t i = q + 1;
    while (i <= url.size()) {
      size_t fim = url.find('&', i);
      if (fim == std::string::npos) fim = url.size();
      const std::string par = url.substr(i, fim - i);
      if (par.starts_with("schema=")) *esquema = decodificarPorcento(par.substr(7));
      else if (!par.empty()) resto += (resto.empty() ? "" : "&") + par;
      i = fim + 1;
    }
    // When "schema" was the only pair, the "?" is dropped as well.
    return resto.empty() ? base : base + "?" + resto;
  }
  // Keyword form: the text is split on single spaces, and a "schema=" word is dropped with its
  // value taken as written, without percent-decoding.
  std::string r;
  size_t i = 0;
  while (i < url.size()) {
    size_t fim = url.find(' ', i);
    if (fim == std::string::npos) fim = url.size();
    const std::string par = url.substr(i, fim - i);
    if (par.starts_with("schema=")) *esquema = par.substr(7);
    else if (!par.empty()) r += (r.empty() ? "" : " ") + par;
    i = fim + 1;
  }
  return r;
}

// The rows of one catalogue query with the schema as its one parameter.
PGresult* consultarPg(PGconn* con, const char* sql, const std::string& esquema) {
  // The schema travels as $1 in text format, and the rows come back as text.
  const char* valores[1] = {esquema.c_str()};
  return PQexecParams(con, sql, 1, nullptr, valores, nullptr, nullptr, 0);
}

// Lists come back joined by this byte, which no identifier holds.
constexpr char kSep = '\x1f';

// n separators give n+1 parts, and empty input gives one empty part.
std::vector<std::string> separar(const char* s) {
  std::vector<std::string> r;
  std::string atual;
  for (const char* p = s; *p; ++p) {
    if (*p == kSep) {
      r.push_back(std::move(atual));
      atual.clear();
    } else {
      atual += *p;
    }
  }
  r.push_back(std::move(atual));
  return r;
}

}  // namespace

// The steps run in this order: strip the schema pair, learn the password for masking, connect,
// then open a read-only transaction and set its time limits. A failure after connecting leaves
// e_->con set for the destructor.
bool SessaoPostgres::Abrir(const std::string& url, std::string* esquema, std::string* err) {
  const std::string limpa = semEsquema(url, esquema);
  char* erroParse = nullptr;
  // PQconninfoParse only parses the text. The password is therefore known before any connection
  // message could carry it.
  if (PQconninfoOption* opcoes = PQconninfoParse(limpa.c_str(), &erroParse)) {
    for (PQconninfoOption* o = opcoes; o->keyword; ++o)
      if (std::strcmp(o->keyword, "password") == 0 && o->val) e_->senha = o->val;
    PQconninfoFree(opcoes);
  } else {
    *err = e_->mascarar(erroParse ? erroParse : "invalid connection string");
    if (erroParse) PQfreemem(erroParse);
    return false;
  }
  // The address's own connect_timeout, if any, wins: it comes after.
  const char* chaves[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* valores[] = {"10", "zararudad verify", limpa.c_str(), nullptr};
  e_->con = PQconnectdbParams(chaves, valores, /*expand_dbname=*/1);
  if (!e_->con || PQstatus(e_->con) != CONNECTION_OK) {
    *err = e_->mascarar(e_->con ? PQerrorMessage(e_->con) : "out of memory");
    return false;
  }
  // BEGIN READ ONLY makes any write fail, and every later statement of the session runs inside
  // this one transaction.
  PGresult* r = PQexec(e_->con, "BEGIN READ ONLY");
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  if (ok) {
    // set_config with true is local to the transaction, so the 15 s statement limit and 5 s lock
    // limit last until the ROLLBACK.
    const char* v[2] = {"15s", "5s"};
    r = PQexecParams(e_->con,
                     "SELECT set_config('statement_timeout', $1, true), set_config('lock_timeout', $2, true)",
                     2, nullptr, v, nullptr, nullptr, 0);
    // The SELECT returns a row, so success here is TUPLES_OK rather than COMMAND_OK.
    ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
  }
  if (!ok) *err = e_->mascarar(PQerrorMessage(e_->con));
  return ok;
}

// Runs inside the session's read-only transaction. A command and a query both count as success,
// and any rows returned are discarded.
bool SessaoPostgres::Executar(const char* sql, std::string* err) {
  PGresult* r = PQexec(e_->con, sql);
  const auto st = PQresultStatus(r);
  const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  if (!ok) *err = e_->mascarar(PQresultErrorMessage(r));
  PQclear(r);
  return ok;
}

// The same three passes as the SQLite reader: columns build the tables and the index, then keys
// and unique indexes mark them. Origem is left to LerEsquemaBanco.
bool SessaoPostgres::LerEsquema(const std::string& esquema, EsquemaBanco* out, std::string* err) {
  out->Motor = MotorBanco::Postgres;
  out->Tabelas.clear();
  std::map<std::string, size_t> indice;
  // The result is cleared here only on failure; on success the caller clears it after reading the
  // rows.
  auto falhou = [&](PGresult* r) {
    if (PQresultStatus(r) == PGRES_TUPLES_OK) return false;
    *err = e_->mascarar(PQresultErrorMessage(r));
    PQclear(r);
    return true;
  };
  // Columns of every ordinary and partitioned table of the schema.
  PGresult* r = consultarPg(e_->con,
      "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
      "pg_get_expr(d.adbin, d.adrelid), t.typtype = 'e' "
      "FROM pg_catalog.pg_class c "
      "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
      "JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
      "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
      "WHERE n.nspname = $1 AND c.relkind IN ('r', 'p') "
      "ORDER BY c.relname, a.attnum",
      esquema);
  // attnum > 0 leaves out system columns, and attisdropped leaves out dropped ones; relkind 'r'
  // and 'p' are ordinary and partitioned tables.
  if (falhou(r)) return false;
  for (int i = 0; i < PQntuples(r); ++i) {
    const std::string tabela = PQgetvalue(r, i, 0);
    auto [it, nova] = indice.emplace(tabela, out->Tabelas.size());
    if (nova) out->Tabelas.push_back(TabelaBanco{tabela, {}, {}});
    ColunaBanco c;
    c.Nome = PQgetvalue(r, i, 1);
    c.Tipo = PQgetvalue(r, i, 2);
    // Booleans arrive as the text "t" or "f", so the first byte decides.
    c.NaoNulo = PQgetvalue(r, i, 3)[0] == 't';
    if (!PQgetisnull(r, i, 4)) c.Padrao = PQgetvalue(r, i, 4);
    // typtype 'e' marks a column whose type is an enum.
    c.Enumerado = PQgetvalue(r, i, 5)[0] == 't';
    out->Tabelas[it->second].Colunas.push_back(std::move(c));
  }
  PQclear(r);
  // Primary and foreign keys, their columns in key order.
  r = consultarPg(e_->con,
      "SELECT c.relname, k.contype, "
      "array_to_string(ARRAY(SELECT a.attname FROM unnest(k.conkey) WITH ORDINALITY u(n, o) "
      "  JOIN pg_catalog.pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = u.n ORDER BY u.o), chr(31)), "
      "coalesce(fc.relname, ''), "
      "array_to_string(ARRAY(SELECT a.attname FROM unnest(k.confkey) WITH ORDINALITY u(n, o) "
      "  JOIN pg_catalog.pg_attribute a ON a.attrelid = k.confrelid AND a.attnum = u.n ORDER BY u.o), chr(31)) "
      "FROM pg_catalog.pg_constraint k "
      "JOIN pg_catalog.pg_class c ON c.oid = k.conrelid "
      "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "LEFT JOIN pg_catalog.pg_class fc ON fc.oid = k.confrelid "
      "WHERE n.nspname = $1 AND k.contype IN ('p', 'f')",
      esquema);
  if (falhou(r)) return false;
  for (int i = 0; i < PQntuples(r); ++i) {
    TabelaBanco* t = tabelaDe(out, &indice, PQgetvalue(r, i, 0));
    if (!t) continue;
    // The query joins the names with chr(31), the same byte as kSep, in key order, and they are
    // split back here.
    const std::vector<std::string> cols = separar(PQgetvalue(r, i, 2));
    // 'p' marks every listed column as part of the primary key. Otherwise the row is a foreign
    // key, taken only when it has one column.
    if (PQgetvalue(r, i, 1)[0] == 'p') {
      for (const std::string& n : cols)
        if (ColunaBanco* c = colunaDe(t, n)) c->ChavePrimaria = true;
    } else if (cols.size() == 1) {
      // A key of several columns is no relationship of one field.
      const std::vector<std::string> alvo = separar(PQgetvalue(r, i, 4));
      // The target column stays empty unless the referenced list holds exactly one name.
      t->Estrangeiras.push_back({cols[0], PQgetvalue(r, i, 3), alvo.size() == 1 ? alvo[0] : std::string()});
    }
  }
  PQclear(r);
  // Unique indexes of one plain column (constraints make such indexes too).
  r = consultarPg(e_->con,
      "SELECT c.relname, a.attname "
      "FROM pg_catalog.pg_index i "
      "JOIN pg_catalog.pg_class c ON c.oid = i.indrelid "
      "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum = i.indkey[0] "
      "WHERE n.nspname = $1 AND i.indisunique AND NOT i.indisprimary AND i.indnkeyatts = 1 "
      "AND i.indpred IS NULL AND i.indexprs IS NULL",
      esquema);
  if (falhou(r)) return false;
  // indnkeyatts = 1 makes indkey[0] the only key column. Primary, partial and expression indexes
  // were excluded by the query.
  for (int i = 0; i < PQntuples(r); ++i)
    if (TabelaBanco* t = tabelaDe(out, &indice, PQgetvalue(r, i, 0)))
      if (ColunaBanco* c = colunaDe(t, PQgetvalue(r, i, 1))) c->Unica = true;
  PQclear(r);
  return true;
}

bool LerEsquemaBanco(const std::string& url, const std::string& esquemaPedido, EsquemaBanco* out,
                     std::string* err) {
  const std::string minusculo = MinusculasASCII(url);
  if (minusculo.starts_with("sqlite:")) {
    std::string caminho = url.substr(7);
    if (caminho.starts_with("//")) caminho = caminho.substr(2);
    return LerEsquemaSqlite(caminho, out, err);
  }
  if (minusculo.ends_with(".db") || minusculo.ends_with(".sqlite") || minusculo.ends_with(".sqlite3"))
    return LerEsquemaSqlite(url, out, err);
  const bool ehUrl = minusculo.starts_with("postgresql://") || minusculo.starts_with("postgres://");
  // Text that is neither a postgres URL nor keyword pairs, which need an "=", is refused, and the
  // refusal shows it masked.
  if (!ehUrl && url.find('=') == std::string::npos) {
    *err = Fmt(M->ErrVerifyDbKind, MascararSenha(url));
    return false;
  }
  SessaoPostgres s;
  std::string esquema;
  if (!s.Abrir(url, &esquema, err)) return false;
  // Schema precedence: the requested name first, then the address's "schema=" value, then
  // "public".
  if (!esquemaPedido.empty()) esquema = esquemaPedido;
  if (esquema.empty()) esquema = "public";
  // Origem keeps the address with its password masked.
  out->Origem = MascararSenha(url);
  return s.LerEsquema(esquema, out, err);
}
