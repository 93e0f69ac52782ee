#include "graph.h"

#include <span>
#include <unordered_map>
#include <vector>

#include "parser_names.h"
#include "utf8.h"

namespace {

// A name as a picture shows it: valid UTF-8 (a source may hold any bytes),
// control characters as spaces.
std::string limpo(std::string_view s) {
  std::string out = UTF8Valido(s);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// A name with some characters written as codes, the rest as they are.
struct Codigo {
  char c;
  std::string_view como;
};
std::string codificar(std::string_view s, std::span<const Codigo> codigos) {
  std::string out;
  for (char c : limpo(s)) {
    std::string_view como;
    for (const Codigo& k : codigos)
      if (k.c == c) como = k.como;
    if (como.empty()) out += c;
    else out += como;
  }
  return out;
}

// Mermaid labels: its entity codes keep quotes and angle brackets out of its
// syntax; "#" itself is coded so that a name never reads as a code.
constexpr Codigo kCodigosMermaid[] = {{'"', "#quot;"}, {'#', "#35;"}, {'<', "#lt;"}, {'>', "#gt;"}};
std::string rotuloMermaid(std::string_view s) { return codificar(s, kCodigosMermaid); }

// An erDiagram's comments and aliases take no entity codes: a double quote
// becomes a single one there.
std::string textoER(std::string_view s) {
  std::string out = limpo(s);
  for (char& c : out)
    if (c == '"') c = '\'';
  return out;
}

// What an erDiagram attribute's type or name may hold: ASCII letters,
// digits, "_" and "-", beginning with a letter. Anything else becomes "_";
// the caller shows the original in the attribute's comment.
std::string identificadorER(std::string_view s, std::string_view reserva) {
  std::string out;
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                    u == '_' || u == '-';
    // A multi-byte character is one "_", not one per byte.
    if (!ok && (u & 0xC0) == 0x80) continue;
    out += ok ? c : '_';
  }
  if (out.empty() || !((out[0] >= 'a' && out[0] <= 'z') || (out[0] >= 'A' && out[0] <= 'Z')))
    out.insert(0, reserva);
  return out;
}

// HTML-like labels of DOT: no backslash escapes to mind, four characters to code.
constexpr Codigo kCodigosHtml[] = {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}};
std::string html(std::string_view s) { return codificar(s, kCodigosHtml); }

// The type's leading word: "decimal" of "decimal(10,2)", "enum" of "enum(A, B)".
std::string_view tipoBase(std::string_view tipo) {
  const size_t fim = tipo.find_first_of("( ,");
  return tipo.substr(0, fim);
}

bool temMod(const Campo& c, std::string_view m) {
  for (std::string_view x : c.Modificadores)
    if (x == m) return true;
  return false;
}

// Tables by folded name, the first of a name winning, as the compiler's own
// lookups do.
std::unordered_map<std::string, size_t> indicePorNome(const std::vector<Entidade>& ts) {
  std::unordered_map<std::string, size_t> out;
  out.reserve(ts.size());
  for (size_t i = 0; i < ts.size(); ++i) out.emplace(NomeDobrado(ts[i].Nome), i);
  return out;
}

const Campo* campoDe(const Entidade& t, std::string_view nome) {
  const std::string alvo = NomeDobrado(nome);
  for (const Campo& c : t.Campos)
    if (NomeDobrado(c.Nome) == alvo) return &c;
  return nullptr;
}

// One relationship drawn: from the table that holds the key to the table it
// points at, with what the key's modifiers say of each end.
struct Aresta {
  size_t origem, destino;
  int campoOrigem = -1, campoDestino = -1;  // field indices, -1 when not declared
  std::string_view rotulo;
  bool obrigatoria = false;  // every row points at one: exactly one at the target
  bool unica = false;        // at most one row points at each: one-to-one
};

std::vector<Aresta> arestas(const ArquivoKovra& m,
                            const std::unordered_map<std::string, size_t>& indice) {
  std::vector<Aresta> out;
  for (size_t i = 0; i < m.Entidades.size(); ++i) {
    const Entidade& t = m.Entidades[i];
    for (const Relacionamento& r : t.Relacionamentos) {
      auto it = indice.find(NomeDobrado(r.EntidadeDestino));
      // A table never declared is check's error; the picture leaves it out.
      if (it == indice.end()) continue;
      Aresta a{i, it->second};
      a.rotulo = r.CampoOrigem;
      const Campo* c = campoDe(t, r.CampoOrigem);
      if (c) {
        a.campoOrigem = static_cast<int>(c - t.Campos.data());
        a.obrigatoria = temMod(*c, "obrigatorio") || temMod(*c, "chave-primaria");
        a.unica = temMod(*c, "unico") || temMod(*c, "unico-indexado") ||
                  temMod(*c, "chave-primaria");
      }
      const Entidade& d = m.Entidades[a.destino];
      if (const Campo* cd = campoDe(d, r.CampoDestino.empty() ? "id" : r.CampoDestino))
        a.campoDestino = static_cast<int>(cd - d.Campos.data());
      out.push_back(a);
    }
  }
  return out;
}

// "PK", "FK", "UK" as they apply, comma-separated; empty for none.
std::string chaves(const Campo& c, bool estrangeira, std::string_view sep) {
  std::string out;
  auto mais = [&](std::string_view k) {
    if (!out.empty()) out += sep;
    out += k;
  };
  if (temMod(c, "chave-primaria")) mais("PK");
  if (estrangeira) mais("FK");
  if (temMod(c, "unico") || temMod(c, "unico-indexado")) mais("UK");
  return out;
}

// The field's declaration past its type's leading word: the full type and
// the default, which an erDiagram has no place for but a comment.
std::string declaracaoExtra(const Campo& c) {
  std::string out;
  if (tipoBase(c.Tipo) != c.Tipo) out += c.Tipo;
  if (!c.ValorPadrao.empty()) {
    if (!out.empty()) out += ", ";
    out += "padrao: ";
    out += c.ValorPadrao;
  }
  return out;
}

// --- Use ---------------------------------------------------------------------------

// Word characters of free text: ASCII letters, digits and "_", and any byte
// of a multi-byte character.
bool ehDePalavra(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
         u == '_';
}

// The tables a record uses: those whose name its texts write as a word,
// folded, with or without a trailing "s" ("/pedidos" and "pedido" both name
// Pedidos). Each table once, in the order first met.
class Usos {
 public:
  Usos(const std::unordered_map<std::string, size_t>& indice, size_t n)
      : indice_(indice), visto_(n, false) {}

  void texto(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
      while (i < s.size() && !ehDePalavra(s[i])) ++i;
      size_t j = i;
      while (j < s.size() && ehDePalavra(s[j])) ++j;
      if (j > i) palavra(NomeDobrado(s.substr(i, j - i)));
      i = j;
    }
  }
  void lista(const ListaTextos& l) {
    for (std::string_view s : l) texto(s);
  }

  std::vector<size_t> tomar() {
    for (size_t t : achadas_) visto_[t] = false;
    return std::exchange(achadas_, {});
  }

 private:
  void palavra(const std::string& p) {
    achar(p);
    if (p.size() > 1 && p.back() == 's') achar(p.substr(0, p.size() - 1));
    else achar(p + "s");
  }
  void achar(const std::string& p) {
    auto it = indice_.find(p);
    if (it == indice_.end() || visto_[it->second]) return;
    visto_[it->second] = true;
    achadas_.push_back(it->second);
  }

  const std::unordered_map<std::string, size_t>& indice_;
  std::vector<bool> visto_;
  std::vector<size_t> achadas_;
};

enum class TipoNo { Endpoint, Tela, Servico };

// One endpoint, screen or service and what it uses.
struct NoUso {
  TipoNo tipo;
  std::string_view nome, detalhe;  // the detail: a route, a schedule
  std::vector<size_t> regras, tabelas;
};

struct Uso {
  std::vector<NoUso> nos;
  std::vector<bool> regraUsada, tabelaUsada;
};

Uso usos(const ArquivoKovra& m) {
  const auto tabelas = indicePorNome(m.Entidades);
  std::unordered_map<std::string, size_t> regras;
  for (size_t i = 0; i < m.Regras.size(); ++i) regras.emplace(NomeDobrado(m.Regras[i].Nome), i);
  Uso u;
  u.regraUsada.assign(m.Regras.size(), false);
  u.tabelaUsada.assign(m.Entidades.size(), false);
  Usos achador(tabelas, m.Entidades.size());
  auto fechar = [&](NoUso n, const ListaTextos* aplicadas) {
    if (aplicadas) {
      for (std::string_view r : *aplicadas) {
        auto it = regras.find(NomeDobrado(r));
        if (it == regras.end()) continue;
        bool ja = false;
        for (size_t x : n.regras) ja = ja || x == it->second;
        if (!ja) n.regras.push_back(it->second);
      }
    }
    n.tabelas = achador.tomar();
    for (size_t r : n.regras) u.regraUsada[r] = true;
    for (size_t t : n.tabelas) u.tabelaUsada[t] = true;
    u.nos.push_back(std::move(n));
  };
  for (const Endpoint& e : m.Endpoints) {
    achador.texto(e.Rota);
    achador.lista(e.Acoes);
    achador.lista(e.Instrucoes);
    fechar({TipoNo::Endpoint, e.Nome, e.Rota, {}, {}}, &e.Regras);
  }
  for (const Tela& t : m.Telas) {
    achador.texto(t.Rota);
    achador.texto(t.Layout);
    for (const ParTextos& w : t.Wireframes) achador.texto(w.Valor);
    for (const Componente& c : t.Componentes) {
      achador.texto(c.Nome);
      for (const ParTextos& p : c.Propriedades) achador.texto(p.Valor);
      achador.lista(c.Instrucoes);
    }
    achador.lista(t.Instrucoes);
    fechar({TipoNo::Tela, t.Nome, t.Rota, {}, {}}, nullptr);
  }
  for (const Servico& s : m.Servicos) {
    achador.lista(s.Acoes);
    achador.lista(s.Instrucoes);
    fechar({TipoNo::Servico, s.Nome, s.Periodicidade, {}, {}}, &s.Regras);
  }
  return u;
}

char letraDo(TipoNo t) {
  switch (t) {
    case TipoNo::Endpoint: return 'e';
    case TipoNo::Tela: return 's';
    case TipoNo::Servico: break;
  }
  return 'v';
}

// --- Mermaid -----------------------------------------------------------------------

std::string mermaidDados(const ArquivoKovra& m) {
  const auto indice = indicePorNome(m.Entidades);
  const std::vector<Aresta> as = arestas(m, indice);
  // Which fields are foreign keys, table by table.
  std::vector<std::vector<bool>> fk(m.Entidades.size());
  for (size_t i = 0; i < m.Entidades.size(); ++i) fk[i].assign(m.Entidades[i].Campos.size(), false);
  for (const Aresta& a : as)
    if (a.campoOrigem >= 0) fk[a.origem][static_cast<size_t>(a.campoOrigem)] = true;

  std::string out = "erDiagram\n";
  for (size_t i = 0; i < m.Entidades.size(); ++i) {
    const Entidade& t = m.Entidades[i];
    out += "    t" + std::to_string(i) + "[\"" + textoER(t.Nome) + "\"]";
    if (t.Campos.empty()) {
      out += "\n";
      continue;
    }
    out += " {\n";
    for (size_t k = 0; k < t.Campos.size(); ++k) {
      const Campo& c = t.Campos[k];
      const std::string tipo = identificadorER(tipoBase(c.Tipo), "t_");
      const std::string nome = identificadorER(c.Nome, "c_");
      out += "        " + tipo + " " + nome;
      const std::string k2 = chaves(c, fk[i][k], ", ");
      if (!k2.empty()) out += " " + k2;
      std::string comentario;
      if (nome != c.Nome) comentario = std::string(c.Nome);
      const std::string extra = declaracaoExtra(c);
      if (!extra.empty()) {
        if (!comentario.empty()) comentario += ": ";
        comentario += extra;
      }
      if (!comentario.empty()) out += " \"" + textoER(comentario) + "\"";
      out += "\n";
    }
    out += "    }\n";
  }
  for (const Aresta& a : as) {
    out += "    t" + std::to_string(a.destino) + " " + (a.obrigatoria ? "||" : "|o") + "--" +
           (a.unica ? "o|" : "o{") + " t" + std::to_string(a.origem) + " : \"" +
           textoER(a.rotulo) + "\"\n";
  }
  return out;
}

std::string mermaidUso(const ArquivoKovra& m) {
  const Uso u = usos(m);
  std::string out = "flowchart LR\n";
  for (size_t i = 0; i < u.nos.size(); ++i) {
    const NoUso& n = u.nos[i];
    const std::string id = letraDo(n.tipo) + std::to_string(i);
    std::string rotulo = rotuloMermaid(n.nome);
    if (!n.detalhe.empty()) rotulo += "<br/>" + rotuloMermaid(n.detalhe);
    switch (n.tipo) {
      case TipoNo::Endpoint: out += "    " + id + "[\"" + rotulo + "\"]\n"; break;
      case TipoNo::Tela: out += "    " + id + "([\"" + rotulo + "\"])\n"; break;
      case TipoNo::Servico: out += "    " + id + "[[\"" + rotulo + "\"]]\n"; break;
    }
  }
  for (size_t r = 0; r < m.Regras.size(); ++r)
    if (u.regraUsada[r]) out += "    r" + std::to_string(r) + "{{\"" + rotuloMermaid(m.Regras[r].Nome) + "\"}}\n";
  for (size_t t = 0; t < m.Entidades.size(); ++t)
    if (u.tabelaUsada[t])
      out += "    t" + std::to_string(t) + "[(\"" + rotuloMermaid(m.Entidades[t].Nome) + "\")]\n";
  for (size_t i = 0; i < u.nos.size(); ++i) {
    const std::string id = letraDo(u.nos[i].tipo) + std::to_string(i);
    for (size_t r : u.nos[i].regras) out += "    " + id + " --> r" + std::to_string(r) + "\n";
    for (size_t t : u.nos[i].tabelas) out += "    " + id + " -.-> t" + std::to_string(t) + "\n";
  }
  return out;
}

// --- DOT ---------------------------------------------------------------------------

std::string cabecalhoDot(const ArquivoKovra& m, std::string_view rankdir) {
  std::string nome = m.Projeto ? limpo(m.Projeto->Nome) : std::string();
  std::string id;
  for (char c : nome) {
    if (c == '"' || c == '\\') id += '\\';
    id += c;
  }
  std::string out = "digraph \"" + id + "\" {\n";
  out += "  graph [rankdir=" + std::string(rankdir) + ", fontname=\"Helvetica\"];\n";
  out += "  node [fontname=\"Helvetica\", fontsize=11];\n";
  out += "  edge [fontname=\"Helvetica\", fontsize=9];\n";
  return out;
}

std::string dotDados(const ArquivoKovra& m) {
  const auto indice = indicePorNome(m.Entidades);
  const std::vector<Aresta> as = arestas(m, indice);
  std::vector<std::vector<bool>> fk(m.Entidades.size());
  for (size_t i = 0; i < m.Entidades.size(); ++i) fk[i].assign(m.Entidades[i].Campos.size(), false);
  for (const Aresta& a : as)
    if (a.campoOrigem >= 0) fk[a.origem][static_cast<size_t>(a.campoOrigem)] = true;

  std::string out = cabecalhoDot(m, "LR");
  for (size_t i = 0; i < m.Entidades.size(); ++i) {
    const Entidade& t = m.Entidades[i];
    out += "  t" + std::to_string(i) +
           " [shape=plain, label=<<table border=\"0\" cellborder=\"1\" cellspacing=\"0\" "
           "cellpadding=\"4\"><tr><td colspan=\"3\" bgcolor=\"lightgrey\"><b>" +
           html(t.Nome) + "</b></td></tr>";
    for (size_t k = 0; k < t.Campos.size(); ++k) {
      const Campo& c = t.Campos[k];
      out += "<tr><td port=\"f" + std::to_string(k) + "\" align=\"left\">" + html(c.Nome) +
             "</td><td align=\"left\">" + html(c.Tipo) + "</td><td>" +
             html(chaves(c, fk[i][k], " ")) + "</td></tr>";
    }
    out += "</table>>];\n";
  }
  for (const Aresta& a : as) {
    out += "  t" + std::to_string(a.origem);
    if (a.campoOrigem >= 0) out += ":f" + std::to_string(a.campoOrigem);
    out += " -> t" + std::to_string(a.destino);
    if (a.campoDestino >= 0) out += ":f" + std::to_string(a.campoDestino);
    // Crow's feet: many (or one) rows hold the key; each points at exactly
    // one row, or at most one when the key may be empty.
    out += std::string(" [dir=both, arrowtail=") + (a.unica ? "teeodot" : "crowodot") +
           ", arrowhead=" + (a.obrigatoria ? "teetee" : "teeodot") + ", label=<" +
           html(a.rotulo) + ">];\n";
  }
  return out + "}\n";
}

std::string dotUso(const ArquivoKovra& m) {
  const Uso u = usos(m);
  std::string out = cabecalhoDot(m, "LR");
  for (size_t i = 0; i < u.nos.size(); ++i) {
    const NoUso& n = u.nos[i];
    std::string forma;
    switch (n.tipo) {
      case TipoNo::Endpoint: forma = "box"; break;
      case TipoNo::Tela: forma = "note"; break;
      case TipoNo::Servico: forma = "component"; break;
    }
    out += "  " + std::string(1, letraDo(n.tipo)) + std::to_string(i) + " [shape=" + forma +
           ", label=<<b>" + html(n.nome) + "</b>";
    if (!n.detalhe.empty()) out += "<br/>" + html(n.detalhe);
    out += ">];\n";
  }
  for (size_t r = 0; r < m.Regras.size(); ++r)
    if (u.regraUsada[r])
      out += "  r" + std::to_string(r) + " [shape=hexagon, label=<" + html(m.Regras[r].Nome) + ">];\n";
  for (size_t t = 0; t < m.Entidades.size(); ++t)
    if (u.tabelaUsada[t])
      out += "  t" + std::to_string(t) + " [shape=cylinder, label=<" + html(m.Entidades[t].Nome) +
             ">];\n";
  for (size_t i = 0; i < u.nos.size(); ++i) {
    const std::string id = letraDo(u.nos[i].tipo) + std::to_string(i);
    for (size_t r : u.nos[i].regras) out += "  " + id + " -> r" + std::to_string(r) + ";\n";
    for (size_t t : u.nos[i].tabelas)
      out += "  " + id + " -> t" + std::to_string(t) + " [style=dashed];\n";
  }
  return out + "}\n";
}

}  // namespace

bool LerVistaGrafo(std::string_view nome, VistaGrafo* out) {
  if (nome == "data") *out = VistaGrafo::Dados;
  else if (nome == "usage") *out = VistaGrafo::Uso;
  else return false;
  return true;
}

bool LerFormatoGrafo(std::string_view nome, FormatoGrafo* out) {
  if (nome == "mermaid") *out = FormatoGrafo::Mermaid;
  else if (nome == "dot") *out = FormatoGrafo::Dot;
  else if (nome == "svg") *out = FormatoGrafo::Svg;
  else return false;
  return true;
}

std::string GrafoMermaid(const ArquivoKovra& m, VistaGrafo vista) {
  return vista == VistaGrafo::Dados ? mermaidDados(m) : mermaidUso(m);
}

std::string GrafoDot(const ArquivoKovra& m, VistaGrafo vista) {
  return vista == VistaGrafo::Dados ? dotDados(m) : dotUso(m);
}

std::string BlocoDiagramaDados(const ArquivoKovra& m) {
  if (m.Entidades.empty()) return {};
  return "```mermaid\n" + mermaidDados(m) + "```\n";
}
