#include "mcp_config.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>

#include "file_io.h"
#include "i18n.h"
#include "term.h"
#include "utf8.h"

// A person's config.toml must come back byte for byte outside our table, so
// the file is spliced as text; the parser only validates it and tells where
// each table lies. Header-only and without exceptions: the installed program
// needs no TOML library, and a bad file is a result, never a throw.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

namespace {

constexpr size_t npos = std::string_view::npos;
// Deeper nesting than any configuration holds: the reader recurses per level.
constexpr int kProfundidadeMaxima = 256;

// ---- JSON with comments -------------------------------------------------
// The agents' JSON files may hold comments and trailing commas (VS Code's
// do), which a JSON library would drop on the way back: this reader only
// finds where each object and member lies, so that our entry can be spliced
// in and every other byte kept.

struct Membro {
  std::string Chave;  // decoded
  size_t IniChave = 0;
  size_t IniValor = 0, FimValor = 0;
  int Objeto = -1;  // index into Documento::Objetos when the value is an object
};

struct Objeto {
  size_t Abre = 0, Fecha = 0;  // where '{' and '}' are
  std::vector<Membro> Membros;
  bool VirgulaFinal = false;  // a comma after the last member
};

struct Documento {
  std::vector<Objeto> Objetos;
  int Raiz = -1;  // the top-level object; -1 when the top level is something else
};

class LeitorJsonc {
 public:
  explicit LeitorJsonc(std::string_view t) : t_(t) {}

  // False with the 1-based line of the fault in `*linha`.
  bool Ler(Documento* d, size_t* linha) {
    d_ = d;
    bool ok = espacos() && i_ < t_.size();
    if (ok) {
      const bool objeto = t_[i_] == '{';
      int indice = -1;
      ok = valor(0, &indice) && espacos() && i_ == t_.size();
      if (ok && objeto) d->Raiz = indice;
    }
    if (!ok) *linha = 1 + static_cast<size_t>(std::count(t_.begin(), t_.begin() + std::min(i_, t_.size()), '\n'));
    return ok;
  }

 private:
  // Skips white space and comments; false on a comment never closed.
  bool espacos() {
    while (i_ < t_.size()) {
      const char c = t_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++i_;
      } else if (t_.substr(i_, 2) == "//") {
        const size_t nl = t_.find('\n', i_);
        i_ = nl == npos ? t_.size() : nl;
      } else if (t_.substr(i_, 2) == "/*") {
        const size_t fim = t_.find("*/", i_ + 2);
        if (fim == npos) return false;
        i_ = fim + 2;
      } else {
        break;
      }
    }
    return true;
  }

  bool valor(int profundidade, int* objeto) {
    if (profundidade > kProfundidadeMaxima || i_ >= t_.size()) return false;
    switch (t_[i_]) {
      case '{': return objetoJson(profundidade, objeto);
      case '[': return lista(profundidade);
      case '"': return texto(nullptr);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return numero();
    }
  }

  bool objetoJson(int profundidade, int* indice) {
    *indice = static_cast<int>(d_->Objetos.size());
    d_->Objetos.push_back({});
    d_->Objetos[*indice].Abre = i_++;
    if (!espacos()) return false;
    while (i_ < t_.size() && t_[i_] != '}') {
      Membro m;
      m.IniChave = i_;
      if (t_[i_] != '"' || !texto(&m.Chave) || !espacos() || i_ >= t_.size() || t_[i_] != ':')
        return false;
      ++i_;
      if (!espacos()) return false;
      m.IniValor = i_;
      if (!valor(profundidade + 1, &m.Objeto)) return false;
      m.FimValor = i_;
      d_->Objetos[*indice].Membros.push_back(std::move(m));
      if (!espacos() || i_ >= t_.size()) return false;
      if (t_[i_] == ',') {
        ++i_;
        if (!espacos()) return false;
        d_->Objetos[*indice].VirgulaFinal = i_ < t_.size() && t_[i_] == '}';
      } else if (t_[i_] != '}') {
        return false;
      }
    }
    if (i_ >= t_.size()) return false;
    d_->Objetos[*indice].Fecha = i_++;
    return true;
  }

  bool lista(int profundidade) {
    ++i_;
    if (!espacos()) return false;
    while (i_ < t_.size() && t_[i_] != ']') {
      int ignorado;
      if (!valor(profundidade + 1, &ignorado) || !espacos() || i_ >= t_.size()) return false;
      if (t_[i_] == ',') {
        ++i_;
        if (!espacos()) return false;
      } else if (t_[i_] != ']') {
        return false;
      }
    }
    if (i_ >= t_.size()) return false;
    ++i_;
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool unidade(int32_t* u) {
    if (i_ + 4 > t_.size()) return false;
    *u = 0;
    for (int k = 0; k < 4; ++k) {
      const int h = hex(t_[i_ + k]);
      if (h < 0) return false;
      *u = *u * 16 + h;
    }
    i_ += 4;
    return true;
  }

  // A string; its decoded text in `*s` when asked.
  bool texto(std::string* s) {
    ++i_;
    while (i_ < t_.size()) {
      const unsigned char c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        if (s) *s += static_cast<char>(c);
        ++i_;
        continue;
      }
      if (++i_ >= t_.size()) return false;
      const char e = t_[i_++];
      char simples = 0;
      switch (e) {
        case '"': simples = '"'; break;
        case '\\': simples = '\\'; break;
        case '/': simples = '/'; break;
        case 'b': simples = '\b'; break;
        case 'f': simples = '\f'; break;
        case 'n': simples = '\n'; break;
        case 'r': simples = '\r'; break;
        case 't': simples = '\t'; break;
        case 'u': {
          int32_t u;
          if (!unidade(&u)) return false;
          // A high surrogate followed by a low one is one code point.
          if (u >= 0xD800 && u <= 0xDBFF && t_.substr(i_, 2) == "\\u") {
            i_ += 2;
            int32_t baixo;
            if (!unidade(&baixo)) return false;
            u = (baixo >= 0xDC00 && baixo <= 0xDFFF) ? 0x10000 + ((u - 0xD800) << 10) + (baixo - 0xDC00)
                                                   : 0xFFFD;
          } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
          }
          if (s) CodificarUTF8(u, s);
          continue;
        }
        default: return false;
      }
      if (s) *s += simples;
    }
    return false;
  }

  bool literal(std::string_view l) {
    if (t_.substr(i_, l.size()) != l) return false;
    i_ += l.size();
    return true;
  }

  bool numero() {
    const size_t ini = i_;
    auto digitos = [&] {
      const size_t antes = i_;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
      return i_ > antes;
    };
    if (i_ < t_.size() && t_[i_] == '-') ++i_;
    if (!digitos()) return false;
    if (i_ < t_.size() && t_[i_] == '.') {
      ++i_;
      if (!digitos()) return false;
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      ++i_;
      if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
      if (!digitos()) return false;
    }
    return i_ > ini;
  }

  std::string_view t_;
  size_t i_ = 0;
  Documento* d_ = nullptr;
};

// The white space that starts the line holding `pos`.
std::string_view recuoDaLinha(std::string_view t, size_t pos) {
  size_t ini = t.rfind('\n', pos == 0 ? 0 : pos - 1);
  ini = (ini == npos || pos == 0) ? 0 : ini + 1;
  size_t fim = ini;
  while (fim < t.size() && (t[fim] == ' ' || t[fim] == '\t')) ++fim;
  return t.substr(ini, fim - ini);
}

// `s` with every line after the first moved right by `recuo`.
std::string recuar(std::string_view s, std::string_view recuo) {
  std::string out;
  out.reserve(s.size() + 64);
  for (char c : s) {
    out += c;
    if (c == '\n') out += recuo;
  }
  return out;
}

std::string entradaJson(const AlvoMcp& a, const ComandoMcp& c, std::string_view recuo) {
  nlohmann::ordered_json j;
  if (a.ComTipo) j["type"] = "stdio";
  j["command"] = c.Programa;
  j["args"] = c.Args;
  return recuar(j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), recuo);
}

std::string chaveJson(std::string_view chave) {
  return nlohmann::json(std::string(chave)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct Insercao {
  size_t Pos;
  std::string Texto;
};

// The text of `t` with `ins` (any order, none overlapping) put in.
std::string aplicar(std::string_view t, std::vector<Insercao> ins, size_t apagarDe = npos,
                    size_t apagarAte = npos) {
  std::sort(ins.begin(), ins.end(), [](const Insercao& a, const Insercao& b) { return a.Pos < b.Pos; });
  std::string out;
  size_t i = 0;
  for (const Insercao& x : ins) {
    out.append(t.substr(i, x.Pos - i));
    out += x.Texto;
    i = x.Pos;
    if (apagarDe == x.Pos) i = apagarAte;
  }
  out.append(t.substr(i));
  return out;
}

// Adds the member `"chave": valor(recuo)` as the last of object `o`, where
// `recuo` is the indentation of its key line.
template <class Valor>
std::string inserirMembro(std::string_view t, const Objeto& o, std::string_view chave,
                          Valor&& valor) {
  // Where the last significant byte before '}' ends: after the last value, a
  // trailing comma or a comment.
  size_t p = o.Fecha;
  while (p > o.Abre + 1 && (t[p - 1] == ' ' || t[p - 1] == '\t' || t[p - 1] == '\n' || t[p - 1] == '\r'))
    --p;
  const std::string recuo = o.Membros.empty()
                                ? std::string(recuoDaLinha(t, o.Abre)) + "  "
                                : std::string(recuoDaLinha(t, o.Membros.back().IniChave));
  const std::string membro = chaveJson(chave) + ": " + valor(recuo);
  std::vector<Insercao> ins;
  if (!o.Membros.empty() && !o.VirgulaFinal) ins.push_back({o.Membros.back().FimValor, ","});
  if (p == o.Abre + 1) {
    // Nothing but white space inside: the object is laid out anew.
    ins.push_back({p, "\n" + recuo + membro + "\n" + std::string(recuoDaLinha(t, o.Abre))});
    return aplicar(t, std::move(ins), p, o.Fecha);
  }
  ins.push_back({p, "\n" + recuo + membro + (o.VirgulaFinal ? "," : "")});
  return aplicar(t, std::move(ins));
}

const Membro* membroChamado(const Objeto& o, std::string_view chave) {
  const Membro* achado = nullptr;
  // The last one wins, as in every JSON reader the agents use.
  for (const Membro& m : o.Membros)
    if (m.Chave == chave) achado = &m;
  return achado;
}

bool falhaLinha(std::string_view nome, size_t linha, std::string_view motivo, std::string* err) {
  *err = Fmt(M->ErrMcpConfigParse, nome, linha, motivo);
  return false;
}

bool mesclarJson(const AlvoMcp& a, std::string_view t, const ComandoMcp& c, std::string_view nome,
                 std::string* out, std::string* err) {
  Documento d;
  size_t linha = 0;
  if (!LeitorJsonc(t).Ler(&d, &linha)) return falhaLinha(nome, linha, M->McpNotJson, err);
  if (d.Raiz < 0) return falhaLinha(nome, 1, M->McpNotObject, err);
  const Objeto& raiz = d.Objetos[d.Raiz];
  const Membro* servidores = membroChamado(raiz, a.Chave);
  if (!servidores) {
    *out = inserirMembro(t, raiz, a.Chave, [&](const std::string& recuo) {
      const std::string dentro = recuo + "  ";
      return "{\n" + dentro + chaveJson(kNomeServidorMcp) + ": " + entradaJson(a, c, dentro) +
             "\n" + recuo + "}";
    });
    return true;
  }
  if (servidores->Objeto < 0)
    return falhaLinha(nome, 1 + std::count(t.begin(), t.begin() + servidores->IniChave, '\n'),
                      Fmt(M->McpNotServers, a.Chave), err);
  const Objeto& o = d.Objetos[servidores->Objeto];
  if (const Membro* nosso = membroChamado(o, kNomeServidorMcp)) {
    std::string novo(t.substr(0, nosso->IniValor));
    novo += entradaJson(a, c, recuoDaLinha(t, nosso->IniChave));
    novo.append(t.substr(nosso->FimValor));
    *out = std::move(novo);
    return true;
  }
  *out = inserirMembro(t, o, kNomeServidorMcp,
                       [&](const std::string& recuo) { return entradaJson(a, c, recuo); });
  return true;
}

// ---- TOML -----------------------------------------------------------------

std::string textoToml(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    int32_t cp;
    const size_t n = DecodificarUTF8(s, i, &cp);
    if (cp < 0) cp = 0xFFFD;
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x20 || cp == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
      out += buf;
    } else if (cp == 0xFFFD && n == 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out += '"';
  return out;
}

std::string tabelaToml(const ComandoMcp& c) {
  std::string out = "[mcp_servers.";
  out += kNomeServidorMcp;
  out += "]\ncommand = " + textoToml(c.Programa) + "\nargs = [";
  for (size_t i = 0; i < c.Args.size(); ++i) {
    if (i) out += ", ";
    out += textoToml(c.Args[i]);
  }
  out += "]\n";
  return out;
}

// Byte offset of the start of 1-based line `linha`.
size_t inicioDaLinha(std::string_view t, size_t linha) {
  size_t pos = 0;
  for (size_t n = 1; n < linha && pos != npos; ++n) {
    pos = t.find('\n', pos);
    if (pos != npos) ++pos;
  }
  return pos == npos ? t.size() : pos;
}

std::string_view linhaEm(std::string_view t, size_t ini) {
  const size_t fim = t.find('\n', ini);
  return t.substr(ini, (fim == npos ? t.size() : fim) - ini);
}

// The header of our table, spaces and quotes aside: `[mcp_servers.zararudad]`.
bool ehNossoCabecalho(std::string_view linha) {
  std::string limpo;
  for (char ch : linha) {
    if (ch == '#') break;
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '"' && ch != '\'') limpo += ch;
  }
  return limpo == "[mcp_servers." + std::string(kNomeServidorMcp) + "]";
}

// Every line (1-based) where a table header or an array-of-tables header lies.
void linhasDeCabecalho(const toml::table& t, std::string_view texto, std::set<size_t>* linhas) {
  for (const auto& [chave, no] : t) {
    (void)chave;
    if (const toml::table* sub = no.as_table()) {
      const size_t l = sub->source().begin.line;
      if (!sub->is_inline() && l > 0) {
        const std::string_view linha = linhaEm(texto, inicioDaLinha(texto, l));
        const size_t ini = linha.find_first_not_of(" \t");
        if (ini != npos && linha[ini] == '[') linhas->insert(l);
      }
      linhasDeCabecalho(*sub, texto, linhas);
    } else if (const toml::array* arr = no.as_array()) {
      for (const toml::node& el : *arr)
        if (const toml::table* sub = el.as_table()) {
          const size_t l = sub->source().begin.line;
          if (!sub->is_inline() && l > 0) linhas->insert(l);
          linhasDeCabecalho(*sub, texto, linhas);
        }
    }
  }
}

bool comentarioOuBranco(std::string_view linha) {
  const size_t i = linha.find_first_not_of(" \t\r");
  return i == npos || linha[i] == '#';
}

// What the TOML parser is given instead of `t`: every code point beyond
// ASCII as "@" and its number. toml++ 3.3 reaches undefined behaviour while
// classifying some non-ASCII characters as white space, so it must never see
// one. The lines stay where they were; inside strings and comments "@" is as
// valid as the character it replaces, and anywhere else as invalid, so the
// verdict is the same. False, with the line, when `t` is not UTF-8.
bool paraParserToml(std::string_view t, std::string* out, size_t* linhaRuim) {
  out->clear();
  out->reserve(t.size() + t.size() / 4);
  size_t linha = 1;
  for (size_t i = 0; i < t.size();) {
    int32_t cp;
    const size_t n = DecodificarUTF8(t, i, &cp);
    if (cp < 0) {
      *linhaRuim = linha;
      return false;
    }
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
      linha += cp == '\n';
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "@%06X", static_cast<unsigned>(cp));
      *out += buf;
    }
    i += n;
  }
  return true;
}

bool mesclarToml(std::string_view t, const ComandoMcp& c, std::string_view nome, std::string* out,
                 std::string* err) {
  std::string ascii;
  size_t linhaRuim = 0;
  if (!paraParserToml(t, &ascii, &linhaRuim)) return falhaLinha(nome, linhaRuim, M->McpNotUtf8, err);
  toml::parse_result r = toml::parse(ascii);
  if (!r) return falhaLinha(nome, r.error().source().begin.line, r.error().description(), err);
  const toml::table& raiz = r.table();
  const toml::node* servidores = raiz.get("mcp_servers");
  if (servidores && !servidores->is_table())
    return falhaLinha(nome, servidores->source().begin.line, Fmt(M->McpNotServers, "mcp_servers"),
                      err);
  const toml::node* nosso =
      servidores ? servidores->as_table()->get(kNomeServidorMcp) : nullptr;
  const std::string tabela = tabelaToml(c);
  std::string novo;
  const size_t linhaNossa = nosso ? nosso->source().begin.line : 0;
  const size_t iniNossa = nosso ? inicioDaLinha(t, linhaNossa) : 0;
  if (nosso && nosso->is_table() && !nosso->as_table()->is_inline() &&
      ehNossoCabecalho(linhaEm(t, iniNossa))) {
    // Our table runs to the next header; comments and blank lines just
    // before that header belong to what follows.
    std::set<size_t> cabecalhos;
    linhasDeCabecalho(raiz, t, &cabecalhos);
    const auto prox = cabecalhos.upper_bound(linhaNossa);
    size_t fim = prox == cabecalhos.end() ? t.size() : inicioDaLinha(t, *prox);
    // The start of the line that ends just before `pos`.
    auto inicioAnterior = [&](size_t pos) -> size_t {
      if (pos > 0 && t[pos - 1] == '\n') --pos;
      if (pos == 0) return 0;
      const size_t nl = t.rfind('\n', pos - 1);
      return nl == npos ? 0 : nl + 1;
    };
    while (fim > iniNossa) {
      const size_t ini = inicioAnterior(fim);
      if (ini <= iniNossa || !comentarioOuBranco(linhaEm(t, ini))) break;
      fim = ini;
    }
    novo.assign(t.substr(0, iniNossa));
    novo += tabela;
    novo.append(t.substr(fim));
  } else if (nosso) {
    // Written inline or with dotted keys: a person's own form, not ours to
    // rewrite.
    return falhaLinha(nome, linhaNossa, Fmt(M->McpOwnForm, kNomeServidorMcp), err);
  } else {
    novo.assign(t);
    if (!novo.empty()) {
      if (!novo.ends_with('\n')) novo += '\n';
      if (!novo.ends_with("\n\n")) novo += '\n';
    }
    novo += tabela;
  }
  // What is appended must still read as TOML (an inline table of servers
  // cannot take another table, for one).
  if (!paraParserToml(novo, &ascii, &linhaRuim) || !toml::parse(ascii)) {
    const size_t linha = nosso ? linhaNossa : servidores ? servidores->source().begin.line : 1;
    return falhaLinha(nome, linha, Fmt(M->McpOwnForm, kNomeServidorMcp), err);
  }
  *out = std::move(novo);
  return true;
}

}  // namespace

const AlvoMcp* AlvoMcpDoAgente(std::string_view alvoAgente) {
  // Codex reads AGENTS.md; Copilot's agent mode is VS Code's.
  static constexpr std::pair<std::string_view, std::string_view> kPares[] = {
      {"agents-md", "codex"}, {"claude", "claude"}, {"cursor", "cursor"},
      {"copilot", "vscode"},  {"gemini", "gemini"},
  };
  for (const auto& [agente, mcp] : kPares)
    if (agente == alvoAgente)
      for (const AlvoMcp& a : kAlvosMcp)
        if (a.Nome == mcp) return &a;
  return nullptr;
}

std::string NomesAlvosMcp() {
  std::string out;
  for (const AlvoMcp& a : kAlvosMcp) {
    if (!out.empty()) out += ", ";
    out += a.Nome;
  }
  return out;
}

bool LerAlvosMcp(std::string_view lista, std::vector<const AlvoMcp*>* alvos, std::string* err) {
  bool escolhido[std::size(kAlvosMcp)] = {};
  for (size_t i = 0;;) {
    const size_t virgula = lista.find(',', i);
    const std::string_view nome =
        ApararEspacosETabs(lista.substr(i, virgula == npos ? npos : virgula - i));
    if (nome.empty()) {
      *err = Fmt(M->ErrMcpTargets, NomesAlvosMcp());
      return false;
    }
    const bool todos = IgualSemCaixaASCII(nome, "all");
    bool achou = false;
    for (size_t k = 0; k < std::size(kAlvosMcp); ++k)
      if (todos || IgualSemCaixaASCII(nome, kAlvosMcp[k].Nome)) escolhido[k] = achou = true;
    if (!achou) {
      *err = Fmt(M->ErrMcpTargetUnknown, TextoVisivel(nome), NomesAlvosMcp());
      return false;
    }
    if (virgula == npos) break;
    i = virgula + 1;
  }
  alvos->clear();
  for (size_t k = 0; k < std::size(kAlvosMcp); ++k)
    if (escolhido[k]) alvos->push_back(&kAlvosMcp[k]);
  return true;
}

bool MesclarConfigMcp(const AlvoMcp& alvo, const std::string* existente, const ComandoMcp& cmd,
                      std::string* conteudo, std::string* err) {
  std::string_view t = existente ? std::string_view(*existente) : std::string_view();
  // A byte-order mark is kept where it was; the readers never see it.
  const bool bom = t.starts_with(kMarcaBOM);
  if (bom) t.remove_prefix(kMarcaBOM.size());
  const std::string_view nome = alvo.Arquivo;
  const bool vazio = t.find_first_not_of(" \t\r\n") == npos;
  std::string novo;
  if (alvo.Formato == FormatoConfigMcp::Toml) {
    if (!mesclarToml(vazio ? std::string_view() : t, cmd, nome, &novo, err)) return false;
  } else if (vazio) {
    novo = "{\n  " + chaveJson(alvo.Chave) + ": {\n    " + chaveJson(kNomeServidorMcp) + ": " +
           entradaJson(alvo, cmd, "    ") + "\n  }\n}\n";
  } else if (!mesclarJson(alvo, t, cmd, nome, &novo, err)) {
    return false;
  }
  // Configuration files are small: one more copy costs nothing worth a branch.
  std::string saida(bom ? std::string_view(kMarcaBOM) : std::string_view());
  AnexarComFinais(&saida, novo, UsaCRLF(t));
  *conteudo = std::move(saida);
  return true;
}
