/*
 * Compares a description of entities and endpoints with what was built: a database schema, and an
 * API document's operations. CompararBanco matches each entity to a table and each field to a
 * column through IndiceNomes and the naming rule. It then checks types through especieDe and the
 * engine's acceptance test, nullability, uniqueness, defaults in padraoNormalizado's form, the
 * primary-key set and foreign keys, and finally reports tables and columns nobody named.
 * CompararApi keys the document's operations by method and RotaNormalizada, looks up each
 * endpoint, checks its inputs, responses and authentication, then reports operations left
 * unmatched.
 */
#include "verify.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "utf8.h"

namespace {

// `s` with its combining marks dropped ("Clínicas" gives "Clinicas"); `s`
// itself when it is not valid UTF-8.
std::string semAcentos(std::string_view s) {
  // utf8proc_map allocates the result with malloc, so it is released with std::free once copied
  // into a std::string.
  utf8proc_uint8_t* out = nullptr;
  const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                              static_cast<utf8proc_ssize_t>(s.size()), &out,
                              static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK));
  // A negative count is utf8proc's error code, e.g. for invalid UTF-8, so the input comes back as
  // it was.
  if (n < 0) return std::string(s);
  std::string r(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  std::free(out);
  return r;
}

bool ehMaiuscula(char c) { return c >= 'A' && c <= 'Z'; }
bool ehMinusculaOuDigito(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The separator goes in only once something is already in the result, so leading empty items add
// none: {"", "a"} gives "a".
std::string juntar(const std::vector<std::string>& v, std::string_view sep = ", ") {
  std::string r;
  for (const std::string& s : v) {
    if (!r.empty()) r += sep;
    r += s;
  }
  return r;
}

// The names of one list (tables, or one table's columns) keyed under each
// step of the naming rule, so that a thousand tables cost one pass.
class IndiceNomes {
 public:
  // Builds three maps, one per naming step, from key to every index with that key; `nomes` is kept
  // by reference, so the vector must outlive the index.
  explicit IndiceNomes(const std::vector<std::string>& nomes) : nomes_(nomes) {
    for (int p = 0; p < 3; ++p)
      for (size_t i = 0; i < nomes.size(); ++i)
        chaves_[p][ChaveDeNome(nomes[i], passo(p))].push_back(i);
  }

  // The index of the name `nome` matches under `regra`; -1 when none, and
  // then `*candidatos` holds the names when the first step that matched
  // found several.
  int Achar(std::string_view nome, RegraNomes regra, std::vector<std::string>* candidatos) const {
    // Candidates are cleared first, so a found name or a plain miss always leaves them empty.
    candidatos->clear();
    for (int p = 0; p < 3; ++p) {
      // A fixed rule tries only its own step; Automatica tries Exata, then Minusculas, then Snake,
      // and stops at the first step whose key exists.
      if (regra != RegraNomes::Automatica && passo(p) != regra) continue;
      auto it = chaves_[p].find(ChaveDeNome(nome, passo(p)));
      if (it == chaves_[p].end()) continue;
      // Example: tables "Pedido" and "pedido", name "PEDIDO": the Exata key "PEDIDO" is absent;
      // the Minusculas key "pedido" holds both, neither is spelled "PEDIDO", so both become
      // candidates and the later Snake step is never tried.
      if (it->second.size() == 1) return static_cast<int>(it->second[0]);
      // Several by this step: an exact spelling among them settles it.
      for (size_t i : it->second)
        if (nomes_[i] == nome) return static_cast<int>(i);
      for (size_t i : it->second) candidatos->push_back(nomes_[i]);
      return -1;
    }
    return -1;
  }

 private:
  // Maps a loop index to its step: 0 Exata, 1 Minusculas, any other Snake.
  static RegraNomes passo(int p) {
    return p == 0 ? RegraNomes::Exata : p == 1 ? RegraNomes::Minusculas : RegraNomes::Snake;
  }
  const std::vector<std::string>& nomes_;
  // One map per step, indexed as passo() numbers them; the values are positions in `nomes_`.
  std::unordered_map<std::string, std::vector<size_t>> chaves_[3];
};

// The description's type reduced to its kind.
enum class Especie { Desconhecida, Texto, Inteiro, Decimal, Real, Booleano, Data, DataHora, Hora, Uuid, Enum, Arquivo, Json };

// The base word of a type ("decimal(10,2)" gives "decimal"), lower case,
// accents, hyphens and underscores dropped; the parameters in `*params`.
std::string baseDoTipo(std::string_view tipo, std::string* params) {
  // With no "(" the substr takes the whole type, and `params` stays empty.
  const size_t abre = tipo.find('(');
  // Example: " Date-Time " gives "datetime", so "data hora", "DataHora" and "date_time" reach the
  // same base.
  std::string base = Minusculas(semAcentos(Aparar(tipo.substr(0, abre))));
  base.erase(std::remove_if(base.begin(), base.end(), [](char c) { return c == '-' || c == '_' || c == ' '; }),
             base.end());
  if (params) {
    params->clear();
    if (abre != std::string_view::npos) {
      const size_t fecha = tipo.find(')', abre);
      // Spaces are dropped from the parameters so "decimal(10, 2)" and "numeric(10,2)" compare
      // equal as "10,2"; an unclosed "(" takes everything after it.
      std::string_view p = tipo.substr(abre + 1, fecha == std::string_view::npos ? std::string_view::npos : fecha - abre - 1);
      for (char c : p)
        if (c != ' ') *params += c;
    }
  }
  return base;
}

Especie especieDe(std::string_view tipoCampo, std::string* params) {
  // The base is looked up exactly in the table below; any word not in it is Desconhecida, which
  // the checks treat as compatible.
  const std::string b = baseDoTipo(tipoCampo, params);
  struct Par {
    std::string_view nome;
    Especie e;
  };
  static constexpr Par kEspecies[] = {
      {"texto", Especie::Texto},       {"text", Especie::Texto},       {"string", Especie::Texto},
      {"varchar", Especie::Texto},     {"email", Especie::Texto},      {"url", Especie::Texto},
      {"telefone", Especie::Texto},    {"senha", Especie::Texto},      {"slug", Especie::Texto},
      {"inteiro", Especie::Inteiro},   {"int", Especie::Inteiro},      {"integer", Especie::Inteiro},
      {"bigint", Especie::Inteiro},    {"long", Especie::Inteiro},     {"decimal", Especie::Decimal},
      {"numeric", Especie::Decimal},   {"numerico", Especie::Decimal}, {"dinheiro", Especie::Decimal},
      {"moeda", Especie::Decimal},     {"real", Especie::Real},        {"float", Especie::Real},
      {"double", Especie::Real},       {"booleano", Especie::Booleano}, {"boolean", Especie::Booleano},
      {"bool", Especie::Booleano},     {"data", Especie::Data},        {"date", Especie::Data},
      {"datahora", Especie::DataHora}, {"datetime", Especie::DataHora}, {"timestamp", Especie::DataHora},
      {"hora", Especie::Hora},         {"time", Especie::Hora},        {"uuid", Especie::Uuid},
      {"enum", Especie::Enum},         {"arquivo", Especie::Arquivo},  {"file", Especie::Arquivo},
      {"imagem", Especie::Arquivo},    {"image", Especie::Arquivo},    {"json", Especie::Json},
      {"jsonb", Especie::Json},        {"objeto", Especie::Json},
  };
  for (const Par& p : kEspecies)
    if (p.nome == b) return p.e;
  return Especie::Desconhecida;
}

// An engine type without its parameters, lower case, spaces collapsed:
// "timestamp(3) without time zone" gives "timestamp without time zone".
std::string baseDaColuna(std::string_view tipo, std::string* params) {
  std::string r;
  if (params) params->clear();
  // Depth of parentheses: everything inside, at any depth, goes to the parameters, and a ")" with
  // no matching "(" is dropped.
  int nivel = 0;
  for (char c : tipo) {
    if (c == '(') {
      ++nivel;
      continue;
    }
    if (c == ')') {
      if (nivel > 0) --nivel;
      continue;
    }
    if (nivel > 0) {
      if (params && c != ' ') *params += c;
      continue;
    }
    // Collapses runs of spaces and skips leading ones; a trailing one is trimmed after the loop,
    // as in "numeric (10,2)" giving "numeric".
    if (c == ' ' && (r.empty() || r.back() == ' ')) continue;
    // Only ASCII capitals are lowered, which covers how both engines spell their type names.
    r += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

// SQLite's affinity of a declared type, by its documented rules.
enum class Afinidade { Inteiro, Texto, Blob, Real, Numerico };
Afinidade afinidadeSqlite(std::string_view tipo) {
  // The rules are tried in order and the first hit wins: "floating point" contains "int" and so
  // has INTEGER affinity, not REAL.
  const std::string t = MinusculasASCII(tipo);
  if (t.find("int") != std::string::npos) return Afinidade::Inteiro;
  if (t.find("char") != std::string::npos || t.find("clob") != std::string::npos ||
      t.find("text") != std::string::npos)
    return Afinidade::Texto;
  // An empty or blank declared type counts as BLOB, checked only after the integer and text rules.
  if (t.find("blob") != std::string::npos || Aparar(t).empty()) return Afinidade::Blob;
  if (t.find("real") != std::string::npos || t.find("floa") != std::string::npos ||
      t.find("doub") != std::string::npos)
    return Afinidade::Real;
  // Anything else is NUMERIC, e.g. "DECIMAL(10,2)", "BOOLEAN" or "DATE".
  return Afinidade::Numerico;
}

// The texts are used only to tell the user, in a type-mismatch finding, which column types each
// kind accepts.
struct Mapa {
  Especie e;
  std::string_view postgres;  // the accepted types, as docs/verify.md lists them
  std::string_view sqlite;
};
// One row per kind; the reader of the accepted lists below keeps them true.
constexpr Mapa kMapa[] = {
    {Especie::Texto, "text, character varying, character, citext", "TEXT affinity (TEXT, VARCHAR, CHAR, CLOB)"},
    {Especie::Inteiro, "integer, bigint, smallint", "INTEGER affinity (INTEGER, INT, BIGINT)"},
    {Especie::Decimal, "numeric (with the field's precision and scale)", "DECIMAL, NUMERIC (with the field's precision and scale), REAL affinity"},
    {Especie::Real, "real, double precision, numeric", "REAL affinity, DECIMAL, NUMERIC"},
    {Especie::Booleano, "boolean", "BOOLEAN, BOOL, INTEGER affinity"},
    {Especie::Data, "date", "DATE, TEXT affinity, INTEGER affinity"},
    {Especie::DataHora, "timestamp without time zone, timestamp with time zone", "DATETIME, TIMESTAMP, TEXT affinity, INTEGER affinity, REAL affinity"},
    {Especie::Hora, "time without time zone, time with time zone", "TIME, TEXT affinity"},
    {Especie::Uuid, "uuid", "UUID, TEXT affinity, BLOB"},
    {Especie::Enum, "an enum type, text, character varying", "TEXT affinity"},
    {Especie::Arquivo, "text, character varying, bytea", "TEXT affinity, BLOB"},
    {Especie::Json, "json, jsonb", "JSON, TEXT affinity, BLOB"},
};

bool umDe(std::string_view v, std::initializer_list<std::string_view> l) {
  return std::find(l.begin(), l.end(), v) != l.end();
}

// Example: field "decimal(10,2)" against column "numeric(10,2)" is accepted, against
// "numeric(12,2)" it is not; either side without parameters skips the comparison.
bool aceitaPostgres(Especie e, const std::string& paramsCampo, const ColunaBanco& c) {
  std::string params;
  const std::string b = baseDaColuna(c.Tipo, &params);
  switch (e) {
    case Especie::Texto: return umDe(b, {"text", "character varying", "varchar", "character", "char", "citext"});
    case Especie::Inteiro: return umDe(b, {"integer", "bigint", "smallint", "int", "int4", "int8", "int2"});
    case Especie::Decimal:
      return b == "numeric" && (paramsCampo.empty() || params.empty() || params == paramsCampo);
    case Especie::Real: return umDe(b, {"real", "double precision", "numeric"});
    case Especie::Booleano: return b == "boolean";
    case Especie::Data: return b == "date";
    case Especie::DataHora: return umDe(b, {"timestamp without time zone", "timestamp with time zone"});
    case Especie::Hora: return umDe(b, {"time without time zone", "time with time zone"});
    case Especie::Uuid: return b == "uuid";
    // A column whose type is a PostgreSQL enum is accepted for any enum field, whatever the enum's
    // name.
    case Especie::Enum: return c.Enumerado || umDe(b, {"text", "character varying"});
    case Especie::Arquivo: return umDe(b, {"text", "character varying", "bytea"});
    case Especie::Json: return umDe(b, {"json", "jsonb"});
    case Especie::Desconhecida: return true;
  }
  return true;
}

// SQLite keeps almost any declared type, so most kinds are judged by the declared type's affinity,
// with a few exact base names beside it.
bool aceitaSqlite(Especie e, const std::string& paramsCampo, const ColunaBanco& c) {
  std::string params;
  const std::string b = baseDaColuna(c.Tipo, &params);
  const Afinidade a = afinidadeSqlite(c.Tipo);
  switch (e) {
    case Especie::Texto: return a == Afinidade::Texto;
    case Especie::Inteiro: return a == Afinidade::Inteiro;
    case Especie::Decimal:
      // A REAL-affinity column accepts a decimal field whatever its precision and scale; the
      // parameters are compared only for DECIMAL or NUMERIC columns.
      if (a == Afinidade::Real) return true;
      return umDe(b, {"decimal", "numeric"}) &&
             (paramsCampo.empty() || params.empty() || params == paramsCampo);
    case Especie::Real: return a == Afinidade::Real || umDe(b, {"decimal", "numeric"});
    // Booleans are often stored as 0 and 1, so any INTEGER-affinity column is accepted too.
    case Especie::Booleano: return umDe(b, {"boolean", "bool"}) || a == Afinidade::Inteiro;
    case Especie::Data: return b == "date" || a == Afinidade::Texto || a == Afinidade::Inteiro;
    case Especie::DataHora:
      return umDe(b, {"datetime", "timestamp"}) || a == Afinidade::Texto ||
             a == Afinidade::Inteiro || a == Afinidade::Real;
    case Especie::Hora: return b == "time" || a == Afinidade::Texto;
    case Especie::Uuid: return b == "uuid" || a == Afinidade::Texto || b == "blob";
    case Especie::Enum: return a == Afinidade::Texto;
    case Especie::Arquivo: return a == Afinidade::Texto || b == "blob";
    case Especie::Json: return b == "json" || a == Afinidade::Texto || b == "blob";
    case Especie::Desconhecida: return true;
  }
  return true;
}

// A default as compared: quotes and a PostgreSQL cast dropped, booleans and
// the clock's synonyms in one spelling, numbers by value.
std::string padraoNormalizado(std::string_view v) {
  std::string s(Aparar(v));
  // "'x'::text", "('x'::character varying)"
  while (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  // Quoted text: the value ends at the first lone quote, so a trailing cast such as "::text" is
  // dropped, and a doubled quote stands for one quote.
  if (!s.empty() && s[0] == '\'') {
    std::string dentro;
    size_t i = 1;
    for (; i < s.size(); ++i) {
      if (s[i] == '\'') {
        if (i + 1 < s.size() && s[i + 1] == '\'') {
          dentro += '\'';
          ++i;
          continue;
        }
        break;
      }
      dentro += s[i];
    }
    s = dentro;
  } else {
    // Unquoted: a PostgreSQL cast is cut off, so "now()::timestamp" gives "now()".
    if (const size_t cast = s.find("::"); cast != std::string::npos) s.resize(cast);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  }
  // The lowered, accent-free copy is only for recognizing the words below; text that is none of
  // them keeps its case and accents.
  const std::string m = Minusculas(semAcentos(s));
  if (umDe(m, {"true", "sim", "verdadeiro", "1::boolean"})) return "true";
  if (umDe(m, {"false", "nao", "falso"})) return "false";
  if (umDe(m, {"now", "now()", "agora", "current_timestamp", "current_timestamp()", "localtimestamp"}))
    return "now()";
  // Numbers are compared by value: "0.50" and "'0.5'" both give "0.5", "1" and "1.0" both give
  // "1".
  if (!m.empty()) {
    char* fim = nullptr;
    const double d = std::strtod(m.c_str(), &fim);
    // The whole string must be consumed, so "10 dias" stays text.
    if (fim && *fim == '\0') {
      char buf[64];
      // %.17g keeps enough digits to tell distinct doubles apart.
      std::snprintf(buf, sizeof buf, "%.17g", d);
      return buf;
    }
  }
  // Example: "('ativo'::character varying)" loses its parentheses, quotes and cast and is compared
  // as "ativo".
  return s;
}

bool temQualquer(const Campo& c, std::initializer_list<std::string_view> mods) {
  for (std::string_view m : c.Modificadores)
    if (umDe(m, mods)) return true;
  return false;
}

// The names keep the positions of the tables, which IndiceNomes returns as indices into the same
// vector.
std::vector<std::string> nomesDe(const std::vector<TabelaBanco>& t) {
  std::vector<std::string> r;
  r.reserve(t.size());
  for (const TabelaBanco& x : t) r.push_back(x.Nome);
  return r;
}
std::vector<std::string> nomesDe(const std::vector<ColunaBanco>& c) {
  std::vector<std::string> r;
  r.reserve(c.size());
  for (const ColunaBanco& x : c) r.push_back(x.Nome);
  return r;
}

// A field has no range of its own in the model: the finding points at its line.
Range linhaDe(const Pos&) { return Range{}; }

}  // namespace

// Automatica is never produced here; `*out` is left as it was for an unknown word.
bool LerRegraNomes(std::string_view valor, RegraNomes* out) {
  if (valor == "exact") *out = RegraNomes::Exata;
  else if (valor == "lower") *out = RegraNomes::Minusculas;
  else if (valor == "snake") *out = RegraNomes::Snake;
  else return false;
  return true;
}

std::string ChaveDeNome(std::string_view nome, RegraNomes passo) {
  const std::string s = semAcentos(nome);
  // Exata still folds accents, so "Clínica" and "Clinica" match exactly.
  if (passo == RegraNomes::Exata || passo == RegraNomes::Automatica) return s;
  if (passo == RegraNomes::Minusculas) return Minusculas(s);
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // Spaces, hyphens and underscores become a single "_", and none is added at the start: "a - b"
    // gives "a_b".
    if (c == ' ' || c == '-' || c == '_') {
      if (!r.empty() && r.back() != '_') r += '_';
      continue;
    }
    // Example: in "ItensPedido" the "P" follows "s", so "Itens_Pedido", lowered to "itens_pedido".
    if (ehMaiuscula(c) && i > 0 && ehMinusculaOuDigito(s[i - 1]) && !r.empty() && r.back() != '_')
      r += '_';
    // "HTTPServer": the last capital of a run starts the next word.
    else if (ehMaiuscula(c) && i > 0 && ehMaiuscula(s[i - 1]) && i + 1 < s.size() &&
             s[i + 1] >= 'a' && s[i + 1] <= 'z' && !r.empty() && r.back() != '_')
      r += '_';
    r += c;
  }
  while (!r.empty() && r.back() == '_') r.pop_back();
  // Trailing separators were already popped, so "pedido_" and "pedido" share a key.
  return Minusculas(r);
}

bool TipoCompativel(std::string_view tipoCampo, MotorBanco motor, const ColunaBanco& coluna,
                    std::string* aceitos) {
  std::string params;
  const Especie e = especieDe(tipoCampo, &params);
  // A field type the mapping does not know is not checked, and `*aceitos` is left untouched.
  if (e == Especie::Desconhecida) return true;
  const bool ok = motor == MotorBanco::Postgres ? aceitaPostgres(e, params, coluna)
                                                : aceitaSqlite(e, params, coluna);
  // The accepted list is written only on a mismatch, taken from the kind's row.
  if (!ok && aceitos) {
    for (const Mapa& m : kMapa)
      if (m.e == e) *aceitos = motor == MotorBanco::Postgres ? m.postgres : m.sqlite;
  }
  return ok;
}

std::vector<Finding> CompararBanco(const ArquivoKovra& ast, const EsquemaBanco& esquema,
                                   RegraNomes regra) {
  std::vector<Finding> r;
  const std::vector<std::string> nomesTabelas = nomesDe(esquema.Tabelas);
  const IndiceNomes tabelas(nomesTabelas);
  // A table counts as named when an entity matched it or it was a candidate of an ambiguous name,
  // so it is not also reported as extra.
  std::vector<bool> tabelaNomeada(esquema.Tabelas.size(), false);
  // Filled only for matched tables; other tables keep an empty vector, which the extras loop below
  // bounds by.
  std::vector<std::vector<bool>> colunaNomeada(esquema.Tabelas.size());
  std::vector<std::string> candidatos;

  // The table each of the description's tables matched, for relationships.
  std::unordered_map<std::string_view, int> daEntidade;
  // All entities are resolved before any check, so a relationship can find a table for an entity
  // declared after it.
  for (const Entidade& e : ast.Entidades) {
    const int t = tabelas.Achar(e.Nome, regra, &candidatos);
    daEntidade[e.Nome] = t;
  }

  for (const Entidade& e : ast.Entidades) {
    const int t = daEntidade[e.Nome];
    if (t < 0) {
      // The shared list holds whatever the first pass last left, so the lookup is repeated into a
      // fresh list for this entity.
      if (!candidatos.empty()) candidatos.clear();
      std::vector<std::string> c;
      tabelas.Achar(e.Nome, regra, &c);
      // Candidates mean an ambiguous name: they are reported together and marked named, instead of
      // being reported as missing and then as extra.
      if (!c.empty()) {
        r.push_back(NovoAchado(CodigoAchado::VerNameAmbiguous, e.Pos, e.Faixa, e.Nome, juntar(c)));
        for (const std::string& n : c)
          for (size_t i = 0; i < nomesTabelas.size(); ++i)
            if (nomesTabelas[i] == n) tabelaNomeada[i] = true;
      } else {
        r.push_back(NovoAchado(CodigoAchado::VerTableMissing, e.Pos, e.Faixa, e.Nome, esquema.Origem));
      }
      continue;
    }
    tabelaNomeada[t] = true;
    const TabelaBanco& tb = esquema.Tabelas[t];
    std::vector<bool>& nomeadas = colunaNomeada[t];
    // Reset here, so a second entity matching the same table replaces the first one's marks.
    nomeadas.assign(tb.Colunas.size(), false);
    // Left to the agent: its existence is all there is to check.
    if (e.EstruturaRecomendar) {
      // Every column is marked named, so none of this table's columns are reported as extra, and
      // no field, key or relationship check runs.
      nomeadas.assign(tb.Colunas.size(), true);
      continue;
    }
    const std::vector<std::string> nomesColunas = nomesDe(tb.Colunas);
    const IndiceNomes colunas(nomesColunas);
    std::unordered_map<std::string_view, int> doCampo;
    std::vector<std::string> pkDescricao;
    for (const Campo& c : e.Campos) {
      const int k = colunas.Achar(c.Nome, regra, &candidatos);
      doCampo[c.Nome] = k;
      // A field without a column adds its own name, which then counts against the database's key
      // set.
      if (c.TemMod({"chave-primaria"})) pkDescricao.push_back(k >= 0 ? tb.Colunas[k].Nome : std::string(c.Nome));
      if (k < 0) {
        if (!candidatos.empty()) {
          r.push_back(NovoAchado(CodigoAchado::VerNameAmbiguous, c.Pos, linhaDe(c.Pos),
                                 std::string(e.Nome) + "." + std::string(c.Nome), juntar(candidatos)));
          for (size_t i = 0; i < nomesColunas.size(); ++i)
            for (const std::string& n : candidatos)
              if (nomesColunas[i] == n) nomeadas[i] = true;
        } else {
          r.push_back(NovoAchado(CodigoAchado::VerColumnMissing, c.Pos, linhaDe(c.Pos), e.Nome, c.Nome, tb.Nome));
        }
        continue;
      }
      nomeadas[k] = true;
      const ColunaBanco& col = tb.Colunas[k];
      std::string aceitos;
      if (!TipoCompativel(c.Tipo, esquema.Motor, col, &aceitos))
        r.push_back(NovoAchado(CodigoAchado::VerTypeMismatch, c.Pos, linhaDe(c.Pos), e.Nome, c.Nome,
                               c.Tipo, col.Nome, col.Tipo, aceitos));
      // A primary-key column is taken as not null even when its flag is not set.
      const bool naoNulo = col.NaoNulo || col.ChavePrimaria;
      if (temQualquer(c, {"obrigatorio"}) && !naoNulo)
        r.push_back(NovoAchado(CodigoAchado::VerNotNullMissing, c.Pos, linhaDe(c.Pos), e.Nome, c.Nome, col.Nome));
      if (temQualquer(c, {"opcional"}) && naoNulo)
        r.push_back(NovoAchado(CodigoAchado::VerNullableMissing, c.Pos, linhaDe(c.Pos), e.Nome, c.Nome, col.Nome));
      const bool unicoCampo = temQualquer(c, {"unico", "unico-indexado"});
      // Counts the table's primary-key columns: a key column is unique on its own only when the
      // key has one column, so in a key (pedido_id, produto_id) neither is.
      size_t nPk = 0;
      for (const ColunaBanco& x : tb.Colunas) nPk += x.ChavePrimaria;
      const bool unicaColuna = col.Unica || (col.ChavePrimaria && nPk == 1);
      if (unicoCampo && !unicaColuna)
        r.push_back(NovoAchado(CodigoAchado::VerUniqueMissing, c.Pos, linhaDe(c.Pos), e.Nome, c.Nome, col.Nome));
      // Reported only for a unique, non-key column whose field is neither unique nor the key.
      if (!unicoCampo && col.Unica && !col.ChavePrimaria && !c.TemMod({"chave-primaria"}))
        r.push_back(NovoAchado(CodigoAchado::VerUniqueExtra, c.Pos, linhaDe(c.Pos), tb.Nome, col.Nome, c.Nome));
      // Only a default the description gives is checked; a column default with none in the
      // description is not reported.
      if (!c.ValorPadrao.empty()) {
        const std::string esperado = padraoNormalizado(c.ValorPadrao);
        const std::string achado = col.Padrao ? padraoNormalizado(*col.Padrao) : std::string();
        if (!col.Padrao || esperado != achado)
          r.push_back(NovoAchado(CodigoAchado::VerDefaultMismatch, c.Pos, linhaDe(c.Pos), e.Nome, c.Nome,
                                 c.ValorPadrao, col.Nome, col.Padrao ? *col.Padrao : std::string("-")));
      }
    }
    // Without a 'chave-primaria' field the agent chooses the key.
    if (!pkDescricao.empty()) {
      std::vector<std::string> pkBanco;
      for (const ColunaBanco& x : tb.Colunas)
        if (x.ChavePrimaria) pkBanco.push_back(x.Nome);
      // Compared as sorted lists, so the order of the key columns does not matter: (b, a) equals
      // (a, b).
      std::vector<std::string> a = pkDescricao, b = pkBanco;
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      if (a != b)
        r.push_back(NovoAchado(CodigoAchado::VerPrimaryKeyMismatch, e.Pos, e.Faixa, e.Nome, juntar(pkDescricao),
                               juntar(pkBanco)));
    }
    for (const Relacionamento& rel : e.Relacionamentos) {
      // The source is first looked for among the matched fields, else among all columns, so it may
      // be a column no field declares; -1 from an unmatched field skips it below.
      auto origem = doCampo.find(rel.CampoOrigem);
      int k = origem != doCampo.end() ? origem->second : colunas.Achar(rel.CampoOrigem, regra, &candidatos);
      auto destino = daEntidade.find(rel.EntidadeDestino);
      const int td = destino != daEntidade.end() ? destino->second
                                                 : tabelas.Achar(rel.EntidadeDestino, regra, &candidatos);
      // A missing column or table is reported once, where it is declared.
      if (k < 0 || td < 0) continue;
      const TabelaBanco& alvo = esquema.Tabelas[td];
      std::string colunaAlvo;
      // A named target column that does not resolve in the target table skips the relationship
      // without a finding.
      if (!rel.CampoDestino.empty()) {
        const std::vector<std::string> nomesAlvo = nomesDe(alvo.Colunas);
        const int ka = IndiceNomes(nomesAlvo).Achar(rel.CampoDestino, regra, &candidatos);
        if (ka < 0) continue;
        colunaAlvo = alvo.Colunas[ka].Nome;
      }
      bool achou = false;
      for (const ChaveEstrangeira& fk : tb.Estrangeiras) {
        // The foreign key must leave from the source column and point at the target table, both by
        // exact name.
        if (fk.Coluna != tb.Colunas[k].Nome || fk.TabelaDestino != alvo.Nome) continue;
        // With no target column in the description, any foreign key between the two tables counts.
        if (colunaAlvo.empty() || fk.ColunaDestino == colunaAlvo) achou = true;
        // No target column: the target's primary key, which must then be it.
        else if (fk.ColunaDestino.empty()) {
          for (const ColunaBanco& x : alvo.Colunas)
            if (x.ChavePrimaria && x.Nome == colunaAlvo) achou = true;
        }
      }
      if (!achou)
        r.push_back(NovoAchado(CodigoAchado::VerForeignKeyMissing, rel.Pos, rel.FaixaOrigem, rel.CampoOrigem,
                               rel.EntidadeDestino, rel.CampoDestino, e.Nome, tb.Colunas[k].Nome, alvo.Nome,
                               colunaAlvo.empty() ? std::string("-") : colunaAlvo));
    }
  }
  // What the description does not name: the agent's own, or drift.
  for (size_t t = 0; t < esquema.Tabelas.size(); ++t) {
    const TabelaBanco& tb = esquema.Tabelas[t];
    if (!tabelaNomeada[t]) {
      r.push_back(NovoAchado(CodigoAchado::VerTableExtra, std::nullopt, Range{}, tb.Nome));
      continue;
    }
    const std::vector<bool>& nomeadas = colunaNomeada[t];
    // Bounded by the marks' size, so a table named only as a candidate of an ambiguous name has no
    // extra columns reported.
    for (size_t k = 0; k < tb.Colunas.size() && k < nomeadas.size(); ++k)
      if (!nomeadas[k])
        r.push_back(NovoAchado(CodigoAchado::VerColumnExtra, std::nullopt, Range{}, tb.Nome, tb.Colunas[k].Nome));
  }
  return r;
}

std::string RotaNormalizada(std::string_view rota) {
  std::string r;
  size_t i = 0;
  while (i < rota.size()) {
    // The query string and fragment are not part of the route.
    if (rota[i] == '?' || rota[i] == '#') break;
    const bool inicioSegmento = i == 0 || rota[i - 1] == '/';
    // ":id" is a parameter only at the start of a segment, so "/a:b" is kept as written.
    if (inicioSegmento && rota[i] == ':') {
      while (i < rota.size() && rota[i] != '/') ++i;
      r += "{}";
      continue;
    }
    // A "{" with no closing "}" is copied as a plain character.
    if (rota[i] == '{') {
      const size_t fecha = rota.find('}', i);
      if (fecha != std::string_view::npos) {
        r += "{}";
        i = fecha + 1;
        continue;
      }
    }
    r += rota[i++];
  }
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  // Example: "users/{userId}/" gives "users/{}", loses the trailing "/" and gains a leading one:
  // "/users/{}"; an empty route gives "/".
  if (r.empty() || r[0] != '/') r.insert(r.begin(), '/');
  return r;
}

namespace {

// The JSON Schema types a field of the description may have in a document.
bool tipoApiAceito(std::string_view tipoCampo, const CampoApi& c, std::string* esperado) {
  if (c.Tipo.empty()) return true;  // no type: anything goes
  const Especie e = especieDe(tipoCampo, nullptr);
  // Records the expected type for the message before testing, so `*esperado` is set even when the
  // type is accepted.
  auto um = [&](std::initializer_list<std::string_view> l, std::string_view texto) {
    *esperado = texto;
    return umDe(c.Tipo, l);
  };
  switch (e) {
    case Especie::Texto:
    case Especie::Data:
    case Especie::DataHora:
    case Especie::Hora:
    case Especie::Uuid:
    case Especie::Enum:
    case Especie::Arquivo: return um({"string"}, "string");
    case Especie::Inteiro: return um({"integer"}, "integer");
    case Especie::Decimal:
    // A decimal or real field may appear as an integer or a string in a document, and still be
    // accepted.
    case Especie::Real: return um({"number", "integer", "string"}, "number");
    case Especie::Booleano: return um({"boolean"}, "boolean");
    // A JSON field may be written as an object or as an array.
    case Especie::Json: return um({"object", "array"}, "object");
    case Especie::Desconhecida: return true;
  }
  return true;
}

// Example: "get /users/{id}" gives {"GET", "/users/{id}"}; with no space the whole text is the
// route and the method is empty.
std::pair<std::string, std::string> metodoERota(std::string_view rota) {
  rota = Aparar(rota);
  const size_t esp = rota.find(' ');
  if (esp == std::string_view::npos) return {"", std::string(rota)};
  std::string m(rota.substr(0, esp));
  for (char& c : m)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return {m, std::string(Aparar(rota.substr(esp + 1)))};
}

bool respostaDocumentada(const OperacaoApi& op, std::string_view codigo) {
  for (const std::string& r : op.Respostas) {
    // Only the middle character is tested: "4XX" and "4xx" cover "404"; "default" matches only a
    // response written "default".
    if (r == codigo) return true;
    // "4XX" covers every 4xx code.
    if (r.size() == 3 && codigo.size() == 3 && (r[1] == 'X' || r[1] == 'x') && r[0] == codigo[0]) return true;
  }
  return false;
}

}  // namespace

std::vector<Finding> CompararApi(const ArquivoKovra& ast, const DocumentoApi& doc) {
  std::vector<Finding> r;
  std::unordered_map<std::string, size_t> porChave;
  // emplace keeps the first operation of a key, so "/users/{id}" and "/users/{userId}" with one
  // method collide and the second is reported as extra.
  for (size_t i = 0; i < doc.Operacoes.size(); ++i)
    porChave.emplace(doc.Operacoes[i].Metodo + " " + RotaNormalizada(doc.Operacoes[i].Caminho), i);
  std::vector<bool> nomeada(doc.Operacoes.size(), false);
  for (const Endpoint& ep : ast.Endpoints) {
    // An endpoint without a route is neither matched nor reported.
    if (ep.Rota.empty()) continue;
    const auto [metodo, caminho] = metodoERota(ep.Rota);
    // An empty method gives the key " /route", which finds only an operation with an empty method.
    auto it = porChave.find(metodo + " " + RotaNormalizada(caminho));
    if (it == porChave.end()) {
      r.push_back(NovoAchado(CodigoAchado::VerEndpointMissing, ep.Pos, ep.Faixa, ep.Nome, metodo, caminho, doc.Origem));
      continue;
    }
    nomeada[it->second] = true;
    const OperacaoApi& op = doc.Operacoes[it->second];
    for (const CampoHTTP& c : ep.Request) {
      const CampoApi* achado = nullptr;
      // The loop does not stop at a match, so among inputs of one name the last wins.
      for (const CampoApi& a : op.Entradas)
        if (a.Nome == c.Nome) achado = &a;
      if (!achado) {
        r.push_back(NovoAchado(CodigoAchado::VerInputMissing, c.Pos, linhaDe(c.Pos), c.Nome, ep.Nome, op.Metodo,
                               op.Caminho, doc.Origem));
        continue;
      }
      std::string esperado;
      if (!tipoApiAceito(c.Tipo, *achado, &esperado))
        r.push_back(NovoAchado(CodigoAchado::VerInputTypeMismatch, c.Pos, linhaDe(c.Pos), c.Nome, ep.Nome, c.Tipo,
                               achado->Tipo, op.Metodo, op.Caminho, doc.Origem));
      bool obrigatorio = false;
      for (std::string_view m : c.Modificadores) obrigatorio |= m == "obrigatorio";
      // Only a required field that the document leaves optional is reported; the reverse is not
      // checked.
      if (obrigatorio && !achado->Obrigatorio)
        r.push_back(NovoAchado(CodigoAchado::VerInputRequiredMismatch, c.Pos, linhaDe(c.Pos), c.Nome, ep.Nome,
                               "obrigatorio", op.Metodo, op.Caminho, doc.Origem));
    }
    // Each response the description declares must be documented, by exact code or by a range such
    // as "4XX".
    for (const ParTextos& resposta : ep.Respostas)
      if (!respostaDocumentada(op, resposta.Chave))
        r.push_back(NovoAchado(CodigoAchado::VerResponseMissing, ep.Pos, ep.Faixa, resposta.Chave, ep.Nome,
                               op.Metodo, op.Caminho, doc.Origem));
    // Authentication is compared only when the endpoint's value is exactly "obrigatoria".
    if (ep.Autenticacao == "obrigatoria" && !op.Protegida)
      r.push_back(NovoAchado(CodigoAchado::VerAuthMissing, ep.Pos, ep.Faixa, ep.Nome, op.Metodo, op.Caminho,
                             doc.Origem));
  }
  // Operations that no endpoint matched come last, with no position in the description.
  for (size_t i = 0; i < doc.Operacoes.size(); ++i)
    if (!nomeada[i])
      r.push_back(NovoAchado(CodigoAchado::VerOperationExtra, std::nullopt, Range{}, doc.Operacoes[i].Metodo,
                             doc.Operacoes[i].Caminho, doc.Origem));
  return r;
}
