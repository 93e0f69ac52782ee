// The renderers of the entry file and the seven modules. Fixed texts are
// Portuguese whatever the console language; source values go in unescaped.
#include <string>
#include <string_view>

#include "compiler.h"
#include "i18n.h"
#include "hugepages.h"
#include "utf8.h"

namespace {

// Appends the pieces to `out` in order, without the temporaries of "+".
template <class... T>
void anexar(std::string& out, const T&... partes) {
  (out.append(std::string_view(partes)), ...);
}

void instrucoes(std::string& out, const ListaTextos& lista) {
  for (std::string_view i : lista) {
    out += "- ";
    out += i;
    out += '\n';
  }
}

// Instruction lines closed by an empty line, or nothing at all.
void instrucoesComFecho(std::string& out, const ListaTextos& lista) {
  if (lista.empty()) return;
  instrucoes(out, lista);
  out += '\n';
}

// "**Rotulo:** valor\n\n" when the value is not empty.
void atributo(std::string& out, std::string_view rotulo, std::string_view valor) {
  if (valor.empty()) return;
  out += "**";
  out += rotulo;
  out += ":** ";
  out += valor;
  out += "\n\n";
}

std::string_view rotuloAutenticacao(std::string_view valor) {
  return valor == "obrigatoria" ? "Obrigatória" : "Não requerida";
}

// Upper-cases the first character and every character right after a "-".
std::string tituloChave(std::string_view chave) {
  std::string out;
  out.reserve(chave.size() + 2);
  bool subir = true;
  for (size_t i = 0; i < chave.size();) {
    int32_t cp;
    size_t n = DecodificarUTF8(chave, i, &cp);
    if (subir && cp >= 0)
      out += PrimeiraMaiuscula(chave.substr(i, n));
    else
      out.append(chave.substr(i, n));
    subir = cp == '-';
    i += n;
  }
  return out;
}

struct DescricaoModulo {
  std::string_view fragmento, descricao;
};
constexpr DescricaoModulo kDescricoes[] = {
    {"-projeto", "Stack, convenções e skills"},
    {"-dados", "Banco de dados e relacionamentos"},
    {"-regras", "Regras de negócio"},
    {"-endpoints", "Endpoints da API"},
    {"-telas", "Telas e navegação"},
    {"-servicos", "Serviços em background"},
    {"-seguranca", "Segurança e privacidade"},
    {"-mudancas", "O que mudou na descrição desde a revisão anterior"},
};

// A module's own fragment ends its name; only when none does, any fragment
// anywhere in the name counts. A base such as "meus-dados" thus never
// lends its fragment to the rules module.
std::string_view descricaoModulo(std::string_view nome) {
  std::string_view semExt = nome;
  if (semExt.ends_with(".md")) semExt.remove_suffix(3);
  for (const DescricaoModulo& d : kDescricoes)
    if (semExt.ends_with(d.fragmento)) return d.descricao;
  for (const DescricaoModulo& d : kDescricoes)
    if (nome.find(d.fragmento) != std::string_view::npos) return d.descricao;
  return "";
}

// modsStr appended to `out`, with no text of its own per field.
void anexarMods(std::string& out, const ListaTextos& mods, std::string_view padrao) {
  bool primeiro = true;
  for (std::string_view m : mods) {
    if (!primeiro) out += ", ";
    out += m;
    primeiro = false;
  }
  if (!padrao.empty()) anexar(out, primeiro ? "" : ", ", "padrão: ", padrao);
  else if (primeiro) out += "—";
}

// The fields table that tables and endpoint inputs share: header, then one
// row per field with the type cell as given.
constexpr std::string_view kCabecalhoCampos =
    "| Campo | Tipo | Modificadores |\n|-------|------|---------------|\n";

void linhaCampo(std::string& out, std::string_view nome, std::string_view tipo,
                const ListaTextos& mods, std::string_view padrao) {
  anexar(out, "| ", nome, " | ", tipo, " | ");
  anexarMods(out, mods, padrao);
  out += " |\n";
}

// The heading of a record that has a route and an access rule (an endpoint,
// a screen): "## Titulo: nome", then the route and the rule when present.
void cabecalhoComRota(std::string& out, std::string_view titulo, std::string_view nome,
                      std::string_view rota, std::string_view autenticacao) {
  anexar(out, "## ", titulo, ": ", nome, "\n\n");
  if (!rota.empty()) anexar(out, "**Rota:** `", rota, "`\n\n");
  if (!autenticacao.empty())
    anexar(out, "**Autenticação:** ", rotuloAutenticacao(autenticacao), "\n\n");
}

// The size of a module, estimated on the generous side and reserved before
// it is written: a module of a large model runs to tens of megabytes, and
// growing it by doubling copies it again and again and touches twice the
// memory. Each text counts with room for the markup around it. Room that is
// never written is never touched, so erring large costs nothing.
struct Medida {
  size_t n = 4096;
  void operator()(std::string_view s) { n += s.size() + 32; }
  void operator()(const ListaTextos& l) {
    for (std::string_view s : l) (*this)(s);
  }
  void operator()(const MapaTexto& m) {
    for (const auto& [k, v] : m) (*this)(k), (*this)(v);
  }

  // Room for the module in `out`; a large one on huge pages, since all of
  // it is fresh memory about to be written.
  void reservar(std::string& out) const {
    out.reserve(n);
    if (n >= (size_t{16} << 20)) AconselharPaginasGrandes(out.data(), out.capacity());
  }
};

}  // namespace

std::string modsStr(const ListaTextos& mods, std::string_view padrao) {
  std::string out;
  anexarMods(out, mods, padrao);
  return out;
}

std::string_view Compilador::nomeProjeto() const {
  const Projeto* p = ast->Projeto.get();
  return p && !p->Nome.empty() ? std::string_view(p->Nome) : "Sistema";
}

std::string Compilador::gerarEntrada(const std::vector<ArquivoGerado>& modulos,
                                     bool emBloco) const {
  const Projeto* p = ast->Projeto.get();
  std::string_view nome = nomeProjeto();
  std::string_view versao = p && !p->Versao.empty() ? std::string_view(p->Versao) : "1.0";

  std::string out;
  out.reserve(2048);
  // Inside a person's file only the block is ours: the notice must not claim
  // the whole file.
  out += kAvisoGerado;
  out += emBloco ? " — NÃO EDITE ESTE BLOCO; O TEXTO FORA DOS MARCADORES É PRESERVADO -->\n\n"
                 : " — NÃO EDITE ESTE ARQUIVO -->\n\n";
  out += "# ";
  out += nome;
  out += " v";
  out += versao;
  out += '\n';
  if (p && !p->Descricao.empty()) {
    out += p->Descricao;
    out += '\n';
  }
  out += '\n';

  out += "## Arquivos deste projeto\n\n| Arquivo | Conteúdo |\n|---|---|\n";
  for (const ArquivoGerado& m : modulos) {
    out += "| ";
    out += m.Nome;
    out += " | ";
    out += descricaoModulo(m.Nome);
    out += " |\n";
  }
  out += '\n';

  out += skillsParaMD(skills);

  const std::string& b = baseNome;
  out += "## Instruções para o agente\n\n";
  out += "- Para implementar qualquer endpoint: leia `" + b + "-dados.md` e `" + b +
         "-regras.md` primeiro\n";
  out += "- Para implementar qualquer tela: leia `" + b + "-endpoints.md` e `" + b +
         "-dados.md` primeiro\n";
  out += "- Para alterar o banco de dados: verifique impacto em `" + b +
         "-endpoints.md` e `" + b + "-regras.md`\n";
  out += "- As regras de negócio em `" + b +
         "-regras.md` são insubstituíveis — nunca inferir regras não declaradas\n";
  // compile --since: the code already written follows an older description.
  for (const ArquivoGerado& m : modulos)
    if (std::string_view(m.Nome).ends_with(kSufixoModuloMudancas))
      out += "- Antes de alterar código já escrito: leia `" + m.Nome +
             "` — o que mudou na descrição desde a versão em que ele se baseia\n";

  std::vector<Diagnostico> avisos = val->Avisos();
  std::vector<Diagnostico> infos = val->Infos();
  if (!avisos.empty() || !infos.empty()) {
    out += "\n## Avisos do Compilador\n\n> Revise antes de gerar código.\n\n";
    for (const auto* lista : {&avisos, &infos}) {
      for (const Diagnostico& d : *lista) {
        out += "- ";
        out += Icone(d.Nivel);
        out += ": ";
        out += d.Msg;
        out += '\n';
      }
    }
    out += '\n';
  }

  if (relSem) out += RelatorioParaMD(relSem);
  return out;
}

std::string Compilador::gerarProjeto() const {
  const Projeto* p = ast->Projeto.get();
  if (!p) return "";
  std::string out;
  out.reserve(1024);
  out += "# ";
  out += p->Nome.empty() ? std::string_view("Sistema") : std::string_view(p->Nome);
  out += " — Projeto\n\n";
  if (!p->Descricao.empty()) {
    out += "> ";
    out += p->Descricao;
    out += "\n\n";
  }

  if (const Stack* s = p->Stack.get()) {
    out += "## Stack Tecnológico\n\n| Camada | Tecnologia |\n|--------|------------|\n";
    auto linha = [&](std::string_view camada, std::string_view valor) {
      out += "| ";
      out += camada;
      out += " | ";
      out += valor;
      out += " |\n";
    };
    if (!s->Frontend.empty()) linha("Frontend", s->Frontend);
    if (!s->Backend.empty()) linha("Backend", s->Backend);
    if (!s->Banco.empty()) linha("Banco de dados", s->Banco);
    if (!s->Autenticacao.empty()) linha("Autenticação", s->Autenticacao);
    for (const auto& [chave, valor] : s->Extras) linha(tituloChave(chave), valor);
    out += '\n';
  }

  if (const Convencoes* c = p->Convencoes.get()) {
    out += "## Convenções\n\n";
    atributo(out, "Idioma do código", c->IdiomaDoCodigo);
    instrucoes(out, c->Instrucoes);
    out += '\n';
  }

  out += skillsParaMD(skills);

  if (!p->Instrucoes.empty()) {
    out += "## Instruções Gerais\n\n";
    instrucoes(out, p->Instrucoes);
    out += '\n';
  }
  return out;
}

std::string Compilador::gerarDados() const {
  const ConfigDB* cfg = ast->ConfigDB.get();
  if (!cfg && ast->Entidades.empty()) return "";
  Medida m;
  if (cfg) m(cfg->Multitenancy), m(cfg->Escopo), m(cfg->Migracao), m(cfg->Instrucoes);
  for (const Entidade& e : ast->Entidades) {
    m(e.Nome), m(e.Instrucoes);
    for (const Campo& c : e.Campos) m(c.Nome), m(c.Tipo), m(c.Modificadores), m(c.ValorPadrao);
    for (const Relacionamento& r : e.Relacionamentos)
      m(r.CampoOrigem), m(r.EntidadeDestino), m(r.CampoDestino);
  }
  std::string out;
  m.reservar(out);
  out += "# Banco de Dados\n\n";
  out += "> ⚠️ **Não invente tabelas ou campos não declarados aqui.**\n\n";

  if (cfg) {
    out += "## Configuração\n\n";
    atributo(out, "Multitenancy", cfg->Multitenancy);
    atributo(out, "Escopo", cfg->Escopo);
    atributo(out, "Ferramenta de migração", cfg->Migracao);
    instrucoesComFecho(out, cfg->Instrucoes);
  }

  for (const Entidade& e : ast->Entidades) {
    out += "## Tabela: ";
    out += e.Nome;
    out += "\n\n";
    if (e.EstruturaRecomendar) {
      out += "**Estrutura:** delegada à IA (use as instruções abaixo como guia).\n\n";
    } else if (!e.Campos.empty()) {
      out += kCabecalhoCampos;
      for (const Campo& c : e.Campos)
        linhaCampo(out, c.Nome, c.Tipo.empty() ? std::string_view("—") : c.Tipo,
                   c.Modificadores, c.ValorPadrao);
      out += '\n';
    }
    if (!e.Relacionamentos.empty()) {
      out += "**Relacionamentos explícitos:**\n\n";
      for (const Relacionamento& r : e.Relacionamentos) {
        out += "- `";
        out += r.CampoOrigem;
        out += "` → `";
        out += r.EntidadeDestino;
        out += '.';
        out += r.CampoDestino;
        out += "`\n";
      }
      out += '\n';
    }
    instrucoesComFecho(out, e.Instrucoes);
  }
  return out;
}

std::string Compilador::gerarRegras() const {
  if (ast->Regras.empty()) return "";
  Medida m;
  for (const Regra& r : ast->Regras)
    m(r.Nome), m(r.Contexto), m(r.Condicao), m(r.Acoes), m(r.Excecao), m(r.Motivo),
        m(r.Instrucoes);
  std::string out;
  m.reservar(out);
  out += "# Regras de Negócio\n\n";
  out += "> ⚠️ **As regras de negócio são o coração da especificação.**  \n";
  out += "> A IA não deve inventar, alterar nem ignorar nenhuma regra listada aqui.\n\n";
  for (const Regra& r : ast->Regras) {
    out += "## Regra: ";
    out += r.Nome;
    out += "\n\n";
    atributo(out, "Contexto", r.Contexto);
    atributo(out, "Condição", r.Condicao);
    // The parser keeps one action (the last one written).
    if (!r.Acoes.empty()) atributo(out, "Ação", r.Acoes.back());
    atributo(out, "Exceção", r.Excecao);
    atributo(out, "Motivo", r.Motivo);
    instrucoesComFecho(out, r.Instrucoes);
  }
  return out;
}

std::string Compilador::gerarEndpoints() const {
  if (ast->Endpoints.empty()) return "";
  Medida m;
  for (const Endpoint& e : ast->Endpoints) {
    m(e.Nome), m(e.Rota), m(e.Autenticacao), m(e.Regras), m(e.Respostas), m(e.Instrucoes);
    for (const CampoHTTP& c : e.Request) m(c.Nome), m(c.Tipo), m(c.Modificadores);
  }
  std::string out;
  m.reservar(out);
  out += "# Endpoints da API\n\n";
  for (const Endpoint& e : ast->Endpoints) {
    cabecalhoComRota(out, "Endpoint", e.Nome, e.Rota, e.Autenticacao);
    if (!e.Regras.empty()) {
      out += "**Regras aplicadas:** ";
      for (size_t i = 0; i < e.Regras.size(); ++i) {
        if (i) out += ", ";
        out += '`';
        out += e.Regras[i];
        out += '`';
      }
      out += "\n\n";
    }
    if (!e.Request.empty()) {
      out += "**Dados de entrada:**\n\n";
      out += kCabecalhoCampos;
      for (const CampoHTTP& c : e.Request) linhaCampo(out, c.Nome, c.Tipo, c.Modificadores, "");
      out += '\n';
    }
    if (!e.Respostas.empty()) {
      out += "**Respostas:**\n\n";
      for (const auto& [codigo, descricao] : e.Respostas) {
        out += "- `";
        out += codigo;
        out += "`: ";
        out += descricao;
        out += '\n';
      }
      out += '\n';
    }
    instrucoesComFecho(out, e.Instrucoes);
  }
  return out;
}

std::string Compilador::gerarTelas() const {
  if (ast->Telas.empty()) return "";
  Medida m;
  for (const Tela& t : ast->Telas) {
    // The layout shows twice (as text and as an image), and so does each
    // wireframe, whose image names its screen again.
    m(t.Nome), m(t.Rota), m(t.Autenticacao), m(t.Layout), m(t.Layout), m(t.Instrucoes);
    for (const auto& [nome, caminho] : t.Wireframes)
      m(nome), m(nome), m(caminho), m(caminho), m(t.Nome);
  }
  std::string out;
  m.reservar(out);
  out += "# Telas\n\n";
  for (const Tela& t : ast->Telas) {
    cabecalhoComRota(out, "Tela", t.Nome, t.Rota, t.Autenticacao);
    if (!t.Wireframes.empty()) {
      out += "**Wireframes:**\n\n";
      for (const auto& [nome, caminho] : t.Wireframes) {
        anexar(out, "- ", nome, ": `", caminho, "`\n");
        anexar(out, "  ![Wireframe ", t.Nome, " ", nome, "](", caminho, ")\n");
      }
      if (t.WireframeAdaptar)
        out += "\n> A IA pode adaptar o layout para mobile ou acessibilidade.\n";
      out += '\n';
    } else if (t.Layout == "recomendar") {
      out += "**Layout:** delegado à IA.\n\n";
    } else if (!t.Layout.empty()) {
      anexar(out, "**Layout:** `", t.Layout, "`");
      if (t.LayoutAdaptar) out += " (adaptar se necessário)";
      out += "\n\n";
      anexar(out, "![Wireframe ", t.Nome, "](", t.Layout, ")\n\n");
    }
    instrucoesComFecho(out, t.Instrucoes);
  }
  return out;
}

std::string Compilador::gerarServicos() const {
  if (ast->Servicos.empty()) return "";
  Medida m;
  for (const Servico& sv : ast->Servicos)
    m(sv.Nome), m(sv.Periodicidade), m(sv.Horario), m(sv.Instrucoes);
  std::string out;
  m.reservar(out);
  out += "# Serviços em Background\n\n";
  for (const Servico& s : ast->Servicos) {
    out += "## Serviço: ";
    out += s.Nome;
    out += "\n\n";
    if (!s.Periodicidade.empty()) {
      out += "**Periodicidade:** a cada ";
      out += s.Periodicidade;
      out += "\n\n";
    }
    atributo(out, "Horário preferencial", s.Horario);
    instrucoesComFecho(out, s.Instrucoes);
  }
  return out;
}

std::string Compilador::gerarSeguranca() const {
  const Seguranca* s = ast->Seguranca.get();
  if (!s) return "";
  std::string out = "# Segurança\n\n";
  atributo(out, "Acesso", s->Acesso);
  instrucoesComFecho(out, s->Instrucoes);
  return out;
}
