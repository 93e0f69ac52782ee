/*
 * Turns a parsed KOVRA model into indented JSON text, either the whole file or one record.
 * EscreverTextoJSON escapes each text. The Escritor keeps a stack with one flag per open object or
 * array, so commas, newlines and indentation come out right. Each model type has a valor overload
 * that writes its fields in a fixed order through campo. Absent sub-records and lists with no
 * elements are written as null, and no Faixa range is ever written.
 */
#include "ast_json.h"

#include <cstdint>
#include <vector>

#include "utf8.h"

namespace {

const char kHex[] = "0123456789abcdef";

// Always four hex digits from the low 16 bits of u; every caller here passes a value below
// 0x10000, so nothing is cut.
void escaparU(uint32_t u, std::string* out) {
  *out += "\\u";
  *out += kHex[(u >> 12) & 0xF];
  *out += kHex[(u >> 8) & 0xF];
  *out += kHex[(u >> 4) & 0xF];
  *out += kHex[u & 0xF];
}

}  // namespace

// Writes s as a quoted JSON string. ASCII bytes are read one at a time and longer UTF-8 sequences
// are decoded whole, so valid multibyte characters are copied unchanged.
void EscreverTextoJSON(std::string_view s, std::string* out) {
  *out += '"';
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': *out += "\\\""; break;
        case '\\': *out += "\\\\"; break;
        case '\n': *out += "\\n"; break;
        case '\r': *out += "\\r"; break;
        case '\t': *out += "\\t"; break;
        case '<': case '>': case '&': escaparU(c, out); break;
        default:
          if (c < 0x20) escaparU(c, out);
          else *out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    int32_t cp;
    size_t n = DecodificarUTF8(s, i, &cp);
    if (cp < 0) {
      *out += "\\ufffd";
    } else if (cp == 0x2028 || cp == 0x2029) {
      // U+2028 and U+2029 are escaped, so no raw line or paragraph separator reaches the output.
      escaparU(static_cast<uint32_t>(cp), out);
    } else {
      out->append(s.data() + i, n);
    }
    i += n;
  }
  *out += '"';
}

namespace {

// Indented JSON with two spaces per level, members and elements one per line,
// empty containers as "{}" / "[]".
class Escritor {
 public:
  std::string out;

  // Each open container pushes a flag that stays true until its first member or element is
  // written.
  void abrir(char c) {
    out += c;
    vazio_.push_back(true);
  }
  // The flag is popped before the newline, so the closing bracket sits one level left of the
  // members; an empty container gets no newline and reads {} or [].
  void fechar(char c) {
    bool vazio = vazio_.back();
    vazio_.pop_back();
    if (!vazio) novaLinha();
    out += c;
  }
  // Before a member of the open object.
  void membro(std::string_view nome) {
    // Must be called between abrir and fechar, since proximo reads the top flag of the stack.
    proximo();
    EscreverTextoJSON(nome, &out);
    out += ": ";
  }
  // Before an element of the open array.
  void elemento() { proximo(); }

 private:
  std::vector<bool> vazio_;

  // A comma goes after the previous entry only, never before the first; then the new entry starts
  // on its own line.
  void proximo() {
    if (!vazio_.back()) out += ',';
    vazio_.back() = false;
    novaLinha();
  }
  // Two spaces per open level: inside the file object, a record's members sit four spaces in.
  void novaLinha() {
    out += '\n';
    out.append(2 * vazio_.size(), ' ');
  }
};

void valor(Escritor& e, std::string_view s) { EscreverTextoJSON(s, &e.out); }
void valor(Escritor& e, bool b) { e.out += b ? "true" : "false"; }
void valor(Escritor& e, int64_t n) { e.out += std::to_string(n); }

// The maps that exist from their record's creation are objects even when
// empty; any other empty map was never made and is null.
void mapa(Escritor& e, const MapaTexto& m, bool sempre) {
  if (m.empty() && !sempre) {
    e.out += "null";
    return;
  }
  e.abrir('{');
  for (const auto& [k, v] : m) {  // std::map: ascending byte order
    // MapaTexto holds one pair per key in ascending byte order, so member names come out sorted
    // and never repeat.
    e.membro(k);
    valor(e, v);
  }
  e.fechar('}');
}

template <typename T>
void valor(Escritor& e, const std::unique_ptr<T>& p);
template <typename T>
void valor(Escritor& e, const std::vector<T>& v);
void valor(Escritor& e, const ListaTextos& v);

template <typename T>
void campo(Escritor& e, std::string_view nome, const T& v) {
  // Writes the member name, then picks the valor overload by the static type of v.
  e.membro(nome);
  valor(e, v);
}

void valor(Escritor& e, const Pos& p) {
  e.abrir('{');
  // Linha and Coluna go out as bare JSON integers through the int64_t overload.
  campo(e, "Linha", p.Linha);
  campo(e, "Coluna", p.Coluna);
  campo(e, "Arquivo", p.Arquivo);
  e.fechar('}');
}

void valor(Escritor& e, const Stack& s) {
  e.abrir('{');
  campo(e, "Frontend", s.Frontend);
  campo(e, "Backend", s.Backend);
  campo(e, "Banco", s.Banco);
  campo(e, "Autenticacao", s.Autenticacao);
  campo(e, "Agente", s.Agente);
  e.membro("Extras");
  // Extras, like Respostas and Wireframes below, is written as {} when empty, never as null.
  mapa(e, s.Extras, true);
  e.fechar('}');
}

void valor(Escritor& e, const Convencoes& c) {
  e.abrir('{');
  campo(e, "IdiomaDoCodigo", c.IdiomaDoCodigo);
  campo(e, "Instrucoes", c.Instrucoes);
  campo(e, "Pos", c.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const Skills& s) {
  e.abrir('{');
  campo(e, "Declaradas", s.Declaradas);
  campo(e, "Pos", s.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const Projeto& p) {
  e.abrir('{');
  campo(e, "Nome", p.Nome);
  campo(e, "Versao", p.Versao);
  campo(e, "Descricao", p.Descricao);
  campo(e, "Stack", p.Stack);
  campo(e, "Convencoes", p.Convencoes);
  campo(e, "Skills", p.Skills);
  campo(e, "Instrucoes", p.Instrucoes);
  campo(e, "Pos", p.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const ConfigDB& c) {
  e.abrir('{');
  campo(e, "Multitenancy", c.Multitenancy);
  campo(e, "Escopo", c.Escopo);
  campo(e, "Migracao", c.Migracao);
  campo(e, "Instrucoes", c.Instrucoes);
  campo(e, "Pos", c.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const Campo& c) {
  e.abrir('{');
  campo(e, "Nome", c.Nome);
  campo(e, "Tipo", c.Tipo);
  campo(e, "Modificadores", c.Modificadores);
  campo(e, "ValorPadrao", c.ValorPadrao);
  campo(e, "Pos", c.Pos);
  e.fechar('}');
}

// Only Pos locates the relationship; FaixaOrigem, FaixaDestino and FaixaCampoDestino stay out of
// the JSON.
void valor(Escritor& e, const Relacionamento& r) {
  e.abrir('{');
  campo(e, "CampoOrigem", r.CampoOrigem);
  campo(e, "EntidadeDestino", r.EntidadeDestino);
  campo(e, "CampoDestino", r.CampoDestino);
  campo(e, "Pos", r.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const Entidade& x) {
  e.abrir('{');
  campo(e, "Nome", x.Nome);
  campo(e, "EstruturaRecomendar", x.EstruturaRecomendar);
  campo(e, "Campos", x.Campos);
  campo(e, "Relacionamentos", x.Relacionamentos);
  campo(e, "Instrucoes", x.Instrucoes);
  campo(e, "Pos", x.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const Regra& r) {
  e.abrir('{');
  campo(e, "Nome", r.Nome);
  campo(e, "Contexto", r.Contexto);
  campo(e, "Condicao", r.Condicao);
  campo(e, "Acoes", r.Acoes);
  campo(e, "Excecao", r.Excecao);
  campo(e, "Motivo", r.Motivo);
  campo(e, "Instrucoes", r.Instrucoes);
  campo(e, "Pos", r.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const CampoHTTP& c) {
  e.abrir('{');
  campo(e, "Nome", c.Nome);
  campo(e, "Tipo", c.Tipo);
  campo(e, "Modificadores", c.Modificadores);
  campo(e, "Pos", c.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const Endpoint& x) {
  e.abrir('{');
  campo(e, "Nome", x.Nome);
  campo(e, "Rota", x.Rota);
  campo(e, "Autenticacao", x.Autenticacao);
  campo(e, "Request", x.Request);
  campo(e, "Response", x.Response);
  campo(e, "Acoes", x.Acoes);
  e.membro("Respostas");
  mapa(e, x.Respostas, true);
  campo(e, "Regras", x.Regras);
  campo(e, "Instrucoes", x.Instrucoes);
  campo(e, "Pos", x.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const Componente& c) {
  e.abrir('{');
  campo(e, "Tipo", c.Tipo);
  campo(e, "Nome", c.Nome);
  e.membro("Propriedades");
  // Propriedades is the one map that becomes null when it has no pairs.
  mapa(e, c.Propriedades, false);
  campo(e, "Instrucoes", c.Instrucoes);
  campo(e, "Pos", c.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const Tela& t) {
  e.abrir('{');
  campo(e, "Nome", t.Nome);
  campo(e, "Rota", t.Rota);
  campo(e, "Autenticacao", t.Autenticacao);
  campo(e, "Layout", t.Layout);
  campo(e, "LayoutAdaptar", t.LayoutAdaptar);
  e.membro("Wireframes");
  mapa(e, t.Wireframes, true);
  campo(e, "WireframeAdaptar", t.WireframeAdaptar);
  campo(e, "Componentes", t.Componentes);
  campo(e, "Instrucoes", t.Instrucoes);
  campo(e, "Pos", t.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const Servico& s) {
  e.abrir('{');
  campo(e, "Nome", s.Nome);
  campo(e, "Periodicidade", s.Periodicidade);
  campo(e, "Horario", s.Horario);
  campo(e, "Acoes", s.Acoes);
  campo(e, "Regras", s.Regras);
  campo(e, "Instrucoes", s.Instrucoes);
  campo(e, "Pos", s.Pos);
  e.fechar('}');
}

void valor(Escritor& e, const Seguranca& s) {
  e.abrir('{');
  campo(e, "Acesso", s.Acesso);
  campo(e, "Privacidade", s.Privacidade);
  campo(e, "Protecoes", s.Protecoes);
  campo(e, "Instrucoes", s.Instrucoes);
  campo(e, "Pos", s.Pos);
  e.fechar('}');
}

// An absent sub-record is null.
template <typename T>
void valor(Escritor& e, const std::unique_ptr<T>& p) {
  if (p) valor(e, *p);
  else e.out += "null";
}

// A list that nothing was added to is null, not [].
template <typename L>
void lista(Escritor& e, const L& v) {
  if (v.empty()) {
    e.out += "null";
    return;
  }
  e.abrir('[');
  // Serves both std::vector and ListaTextos; each element goes to the valor overload for its type,
  // a record or a text.
  for (const auto& x : v) {
    e.elemento();
    valor(e, x);
  }
  e.fechar(']');
}

template <typename T>
void valor(Escritor& e, const std::vector<T>& v) {
  lista(e, v);
}
void valor(Escritor& e, const ListaTextos& v) { lista(e, v); }

}  // namespace

std::string serializarAST(const ArquivoKovra& ast) {
  Escritor e;
  // The file object opens at depth 1. An empty model therefore yields each member on its own line
  // two spaces in, all null except Arquivo, which is a quoted string; Textos is never written.
  e.abrir('{');
  campo(e, "Projeto", ast.Projeto);
  campo(e, "ConfigDB", ast.ConfigDB);
  campo(e, "Entidades", ast.Entidades);
  campo(e, "Regras", ast.Regras);
  campo(e, "Endpoints", ast.Endpoints);
  campo(e, "Telas", ast.Telas);
  campo(e, "Servicos", ast.Servicos);
  campo(e, "Seguranca", ast.Seguranca);
  campo(e, "Arquivo", ast.Arquivo);
  e.fechar('}');
  return std::move(e.out);
}


namespace {

// A record written alone starts at depth 0, so its members sit two spaces in, not four as inside
// serializarAST's output.
template <class T>
std::string registro(const T& r) {
  Escritor e;
  valor(e, r);
  return std::move(e.out);
}

}  // namespace

std::string RegistroJSON(const Projeto& r) { return registro(r); }
std::string RegistroJSON(const Entidade& r) { return registro(r); }
std::string RegistroJSON(const Regra& r) { return registro(r); }
std::string RegistroJSON(const Endpoint& r) { return registro(r); }
std::string RegistroJSON(const Tela& r) { return registro(r); }
std::string RegistroJSON(const Servico& r) { return registro(r); }
std::string RegistroJSON(const Seguranca& r) { return registro(r); }
