#include "mcp_tools.h"

#include <algorithm>
#include <utility>

#include "ast_json.h"
#include "diff.h"
#include "diff_report.h"
#include "lexer.h"
#include "lint.h"
#include "parser.h"
#include "report.h"
#include "suggest.h"
#include "utf8.h"

using json = nlohmann::json;

namespace {

// Each kind: its protocol name, the module that holds it (the word after
// the base name) and the heading its section starts with there; a kind with
// no heading has the whole module.
struct DescricaoTipo {
  TipoConsulta tipo;
  std::string_view nome;
  std::string_view modulo;
  std::string_view titulo;
};
constexpr DescricaoTipo kTipos[] = {
    {TipoConsulta::Projeto, "project", "projeto", ""},
    {TipoConsulta::Tabela, "table", "dados", "## Tabela: "},
    {TipoConsulta::Regra, "rule", "regras", "## Regra: "},
    {TipoConsulta::Endpoint, "endpoint", "endpoints", "## Endpoint: "},
    {TipoConsulta::Tela, "screen", "telas", "## Tela: "},
    {TipoConsulta::Servico, "service", "servicos", "## Serviço: "},
    {TipoConsulta::Seguranca, "security", "seguranca", ""},
    {TipoConsulta::Campo, "field", "dados", ""},
};

const DescricaoTipo& descricao(TipoConsulta t) {
  for (const DescricaoTipo& d : kTipos)
    if (d.tipo == t) return d;
  return kTipos[0];  // unreachable: every kind has its row
}

// The outline's names of the routing's roots and blocks.
std::string_view nomeDaRaiz(BlocoRaiz r) {
  switch (r) {
    case BlocoRaiz::Projeto: return "project";
    case BlocoRaiz::BancoDeDados: return "database";
    case BlocoRaiz::RegrasDeNegocio: return "rules";
    case BlocoRaiz::Endpoints: return "endpoints";
    case BlocoRaiz::Telas: return "screens";
    case BlocoRaiz::Seguranca: return "security";
    case BlocoRaiz::Servicos: return "services";
    case BlocoRaiz::Configuracao: return "configuration";
    case BlocoRaiz::Nenhuma: break;
  }
  return "unknown";
}

std::string_view nomeDoBloco(Bloco b) {
  switch (b) {
    case Bloco::Stack: return "stack";
    case Bloco::Skills: return "skills";
    case Bloco::Convencoes: return "conventions";
    case Bloco::ConfigDB: return "database-config";
    case Bloco::Tabela: return "table";
    case Bloco::Regra: return "rule";
    case Bloco::Endpoint: return "endpoint";
    case Bloco::Tela: return "screen";
    case Bloco::Servico: return "service";
    case Bloco::Projeto: return "project";
    case Bloco::Seguranca: return "security";
    case Bloco::Nenhum: break;
  }
  return "unknown";
}

// A level-2 heading's kind: the record it opens, else the block it names.
std::string_view tipoDoTitulo2(const TituloEsboco& t) {
  return nomeDoBloco(t.contexto.aberto != Bloco::Nenhum ? t.contexto.aberto : t.contexto.bloco);
}

// Where a token lies, as check's JSON report counts: a 1-based line and
// columns in characters from 1, the end one past the last; no columns when
// only the line is known.
struct Local {
  int64_t linha = 0;
  int64_t coluna = 0;
  int64_t colunaFim = 0;
};

Local local(const Range& r, const Pos& p) {
  if (r.Linha <= 0) return Local{p.Linha};
  return Local{r.Linha, int64_t{r.Caractere} + 1, int64_t{r.CaractereFim} + 1};
}

json jsonLocal(const Local& l) {
  json j = {{"line", l.linha}};
  if (l.coluna > 0) {
    j["column"] = l.coluna;
    j["endColumn"] = l.colunaFim;
  }
  return j;
}

template <class T>
const T* acharPorNome(const std::vector<T>& lista, std::string_view nome, size_t* indice) {
  for (size_t i = 0; i < lista.size(); ++i)
    if (lista[i].Nome == nome) {
      *indice = i;
      return &lista[i];
    }
  // A name typed in another case still finds its item, when that is not
  // ambiguous with an exact one.
  const std::string dobrado = Minusculas(nome);
  for (size_t i = 0; i < lista.size(); ++i)
    if (Minusculas(lista[i].Nome) == dobrado) {
      *indice = i;
      return &lista[i];
    }
  return nullptr;
}

// The section of the `indice`-th record in `modulo`: from its heading to the
// next heading of its level. Every record writes exactly one such heading,
// in model order, and no text from the source starts a line of a module, so
// counting headings finds it.
std::string_view secao(std::string_view modulo, std::string_view titulo, size_t indice) {
  const std::string marca = "\n" + std::string(titulo);
  auto proxima = [&](size_t de) {
    const size_t at = modulo.find(marca, de);
    return at == std::string_view::npos ? at : at + 1;
  };
  size_t ini = modulo.starts_with(titulo) ? 0 : proxima(0);
  for (size_t n = 0; n < indice && ini != std::string_view::npos; ++n) ini = proxima(ini);
  if (ini == std::string_view::npos) return {};
  const size_t fim = modulo.find("\n## ", ini);
  return modulo.substr(ini, fim == std::string_view::npos ? fim : fim + 1 - ini);
}

// Word characters for a mention: ASCII letters, digits and "_", and any byte
// of a multi-byte character.
bool ehDePalavra(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
         u == '_';
}

// The level-2 heading (or level-1 when there is none) whose block holds
// `linha`: {kind, name}, or null above the first heading.
json blocoDaLinha(const Esboco& e, int64_t linha) {
  auto it = std::upper_bound(e.titulos.begin(), e.titulos.end(), linha,
                             [](int64_t l, const TituloEsboco& t) { return l < t.linha; });
  while (it != e.titulos.begin()) {
    --it;
    if (it->nivel == 3) continue;
    const std::string_view tipo =
        it->nivel == 1 ? nomeDaRaiz(it->contexto.raiz) : tipoDoTitulo2(*it);
    return json{{"kind", tipo}, {"name", it->rotulo}};
  }
  return nullptr;
}

const Esboco& esbocoDe(FonteAnalisada& f) {
  if (!f.esboco) f.esboco = Esbocar(f.texto);
  return *f.esboco;
}

}  // namespace

std::unique_ptr<FonteAnalisada> AnalisarFonte(std::string nome, std::string texto) {
  auto f = std::make_unique<FonteAnalisada>();
  f->nome = std::move(nome);
  f->texto = std::move(texto);
  // What check does, in its order: the lexical problems as they are met,
  // the validator's findings, then the notes and the lint.
  Parser p(f->nome, [&f](const ProblemaLexico& pl) { f->lexicos.push_back(AchadoLexico(pl, f->nome)); });
  p.Alimentar(f->texto, true);
  ResultadoParse r = p.Terminar();
  f->modelo = std::move(r.Arquivo);
  f->validacao = Validar(f->modelo);
  f->lint = AchadosDeLint(std::move(r.Notas), f->modelo);
  return f;
}

bool LerTipoConsulta(std::string_view nome, TipoConsulta* tipo) {
  for (const DescricaoTipo& d : kTipos)
    if (d.nome == nome) {
      *tipo = d.tipo;
      return true;
    }
  return false;
}

std::string_view NomeDoTipoConsulta(TipoConsulta t) { return descricao(t).nome; }

json EsbocoFonte(FonteAnalisada& f) {
  json blocos = json::array();
  for (const TituloEsboco& t : esbocoDe(f).titulos) {
    if (t.nivel == 1) {
      blocos.push_back(json{{"kind", nomeDaRaiz(t.contexto.raiz)},
                            {"name", t.rotulo},
                            {"line", t.linha},
                            {"items", json::array()}});
    } else if (t.nivel == 2) {
      // Level-2 headings before any level-1 one belong to no block.
      if (blocos.empty())
        blocos.push_back(json{{"kind", "unknown"}, {"name", ""}, {"line", t.linha}, {"items", json::array()}});
      blocos.back()["items"].push_back(
          json{{"kind", tipoDoTitulo2(t)}, {"name", t.rotulo}, {"line", t.linha}});
    }
  }
  return json{{"source", f.nome}, {"blocks", std::move(blocos)}};
}

std::vector<std::string_view> NomesDoTipo(const FonteAnalisada& f, TipoConsulta tipo,
                                          std::vector<std::string>* guarda) {
  std::vector<std::string_view> nomes;
  const ArquivoKovra& m = f.modelo;
  auto de = [&nomes](const auto& lista) {
    for (const auto& x : lista) nomes.push_back(x.Nome);
  };
  switch (tipo) {
    case TipoConsulta::Tabela: de(m.Entidades); break;
    case TipoConsulta::Regra: de(m.Regras); break;
    case TipoConsulta::Endpoint: de(m.Endpoints); break;
    case TipoConsulta::Tela: de(m.Telas); break;
    case TipoConsulta::Servico: de(m.Servicos); break;
    case TipoConsulta::Campo: {
      guarda->clear();
      size_t total = 0;
      for (const Entidade& e : m.Entidades) total += e.Campos.size();
      guarda->reserve(total);  // the views below must not move
      for (const Entidade& e : m.Entidades)
        for (const Campo& c : e.Campos) {
          guarda->push_back(std::string(e.Nome) + "." + std::string(c.Nome));
          nomes.push_back(guarda->back());
        }
      break;
    }
    case TipoConsulta::Projeto:
    case TipoConsulta::Seguranca: break;
  }
  return nomes;
}

std::vector<std::string> NomesProximos(std::string_view nome,
                                       const std::vector<std::string_view>& nomes, size_t n) {
  std::vector<std::string> out;
  auto ja = [&out](std::string_view s) { return std::find(out.begin(), out.end(), s) != out.end(); };
  // Those a typo away, nearest first: the nearest of what is left, again.
  std::vector<std::string_view> resto = nomes;
  while (out.size() < n) {
    Sugestor s(nome);
    for (std::string_view c : resto)
      if (!ja(c)) s.Considerar(c);
    if (s.Melhor().empty()) break;
    out.emplace_back(s.Melhor());
  }
  const std::string dobrado = Minusculas(nome);
  if (dobrado.empty()) return out;
  for (std::string_view c : nomes) {
    if (out.size() >= n) break;
    if (ja(c)) continue;
    const std::string outro = Minusculas(c);
    if (outro.find(dobrado) != std::string::npos || dobrado.find(outro) != std::string::npos)
      out.emplace_back(c);
  }
  return out;
}

const std::vector<ArquivoGerado>& ModulosFonte(FonteAnalisada& f) {
  if (!f.modulos) f.modulos = NovoCompilador(f.modelo, f.validacao, nullptr).GerarModulos();
  return *f.modulos;
}

const ArquivoGerado* ModuloFonte(FonteAnalisada& f, std::string_view nome) {
  for (const ArquivoGerado& m : ModulosFonte(f)) {
    if (m.Nome == nome) return &m;
    // "<base>-<word>.md": the word alone names it too. A base may hold "-",
    // so the word is matched at the end.
    const std::string fim = "-" + std::string(nome) + ".md";
    if (!nome.empty() && m.Nome.ends_with(fim)) return &m;
  }
  return nullptr;
}

std::string BytesDoModulo(const ArquivoGerado& m) {
  std::string out(kMarcaBOM);
  out += m.Conteudo;
  return out;
}

std::optional<json> ItemFonte(FonteAnalisada& f, TipoConsulta tipo, std::string_view nome) {
  const ArquivoKovra& m = f.modelo;
  const DescricaoTipo& d = descricao(tipo);
  std::string dados;
  std::string_view nomeItem;
  int64_t linha = 0;
  size_t indice = 0;
  auto registro = [&](const auto* r) {
    if (!r) return false;
    dados = RegistroJSON(*r);
    nomeItem = r->Nome;
    linha = r->Pos.Linha;
    return true;
  };
  bool achou = false;
  switch (tipo) {
    case TipoConsulta::Projeto: achou = registro(m.Projeto.get()); break;
    case TipoConsulta::Tabela: achou = registro(acharPorNome(m.Entidades, nome, &indice)); break;
    case TipoConsulta::Regra: achou = registro(acharPorNome(m.Regras, nome, &indice)); break;
    case TipoConsulta::Endpoint: achou = registro(acharPorNome(m.Endpoints, nome, &indice)); break;
    case TipoConsulta::Tela: achou = registro(acharPorNome(m.Telas, nome, &indice)); break;
    case TipoConsulta::Servico: achou = registro(acharPorNome(m.Servicos, nome, &indice)); break;
    case TipoConsulta::Seguranca:
      if (m.Seguranca) {
        dados = RegistroJSON(*m.Seguranca);
        linha = m.Seguranca->Pos.Linha;
        achou = true;
      }
      break;
    case TipoConsulta::Campo: break;
  }
  if (!achou) return std::nullopt;
  const ArquivoGerado* modulo = ModuloFonte(f, d.modulo);
  std::string_view markdown;
  if (modulo)
    markdown = d.titulo.empty() ? std::string_view(modulo->Conteudo)
                                : secao(modulo->Conteudo, d.titulo, indice);
  json item = json::parse(dados, nullptr, false);
  return json{{"source", f.nome},
              {"kind", d.nome},
              {"name", nomeItem},
              {"line", linha},
              {"module", modulo ? json(modulo->Nome) : json(nullptr)},
              {"data", std::move(item)},
              {"markdown", markdown}};
}

std::optional<json> ReferenciasFonte(FonteAnalisada& f, TipoConsulta tipo, std::string_view nome,
                                     size_t limite) {
  const ArquivoKovra& m = f.modelo;
  struct Ref {
    Local onde;
    std::string_view via;
    json em;
  };
  std::vector<Ref> refs;
  Local declaracao;
  std::string mencao;  // the item's name as free text writes it
  auto em = [](std::string_view tipo, std::string_view n) {
    return json{{"kind", tipo}, {"name", n}};
  };
  size_t i = 0;
  switch (tipo) {
    case TipoConsulta::Tabela: {
      const Entidade* t = acharPorNome(m.Entidades, nome, &i);
      if (!t) return std::nullopt;
      declaracao = local(t->Faixa, t->Pos);
      for (const Entidade& e : m.Entidades)
        for (const Relacionamento& r : e.Relacionamentos)
          if (r.EntidadeDestino == t->Nome)
            refs.push_back({local(r.FaixaDestino, r.Pos), "relationship", em("table", e.Nome)});
      mencao = t->Nome;
      break;
    }
    case TipoConsulta::Campo: {
      const size_t ponto = nome.find('.');
      if (ponto == std::string_view::npos) return std::nullopt;
      const Entidade* t = acharPorNome(m.Entidades, nome.substr(0, ponto), &i);
      const Campo* c = t ? acharPorNome(t->Campos, nome.substr(ponto + 1), &i) : nullptr;
      if (!c) return std::nullopt;
      declaracao = Local{c->Pos.Linha};
      for (const Entidade& e : m.Entidades)
        for (const Relacionamento& r : e.Relacionamentos) {
          if (r.EntidadeDestino == t->Nome && r.CampoDestino == c->Nome)
            refs.push_back({local(r.FaixaCampoDestino, r.Pos), "relationship", em("table", e.Nome)});
          // The table's own relationships that start at the field.
          if (&e == t && r.CampoOrigem == c->Nome)
            refs.push_back({local(r.FaixaOrigem, r.Pos), "foreignKey", em("table", e.Nome)});
        }
      mencao = std::string(t->Nome) + "." + std::string(c->Nome);
      break;
    }
    case TipoConsulta::Regra: {
      const Regra* g = acharPorNome(m.Regras, nome, &i);
      if (!g) return std::nullopt;
      declaracao = local(g->Faixa, g->Pos);
      auto deQuem = [&](const auto& lista, std::string_view tipoDono) {
        for (const auto& x : lista)
          for (size_t k = 0; k < x.Regras.size(); ++k)
            if (x.Regras[k] == g->Nome)
              refs.push_back({local(k < x.FaixasRegras.size() ? x.FaixasRegras[k] : x.Faixa, x.Pos),
                              "rules", em(tipoDono, x.Nome)});
      };
      deQuem(m.Endpoints, "endpoint");
      deQuem(m.Servicos, "service");
      mencao = g->Nome;
      break;
    }
    default: return std::nullopt;
  }

  // Free text that writes the name as a whole word: an instruction, a
  // screen's description. A line the structure already names (the
  // declaration, a relationship, a rules line) is not named again.
  std::vector<int64_t> linhas = {declaracao.linha};
  for (const Ref& r : refs) linhas.push_back(r.onde.linha);
  std::sort(linhas.begin(), linhas.end());
  bool truncado = refs.size() > limite;
  std::string_view resto = f.texto;
  for (int64_t numero = 1; !resto.empty() && !truncado; ++numero) {
    const size_t lf = resto.find('\n');
    std::string_view linha = resto.substr(0, lf);
    resto = lf == std::string_view::npos ? std::string_view() : resto.substr(lf + 1);
    if (numero == 1 && linha.starts_with(kMarcaBOM)) linha.remove_prefix(kMarcaBOM.size());
    if (std::binary_search(linhas.begin(), linhas.end(), numero)) continue;
    for (size_t at = linha.find(mencao); at != std::string_view::npos;
         at = linha.find(mencao, at + 1)) {
      const size_t fim = at + mencao.size();
      if ((at > 0 && ehDePalavra(linha[at - 1])) || (fim < linha.size() && ehDePalavra(linha[fim])))
        continue;
      if (refs.size() >= limite) {
        truncado = true;
        break;
      }
      const Pos sem;
      refs.push_back({local(FaixaNaLinha(linha, numero, linha.substr(at, mencao.size())), sem),
                      "mention", blocoDaLinha(esbocoDe(f), numero)});
    }
  }

  std::stable_sort(refs.begin(), refs.end(), [](const Ref& a, const Ref& b) {
    return a.onde.linha != b.onde.linha ? a.onde.linha < b.onde.linha : a.onde.coluna < b.onde.coluna;
  });
  if (refs.size() > limite) refs.resize(limite);
  json lista = json::array();
  for (Ref& r : refs) {
    json j = jsonLocal(r.onde);
    j["via"] = r.via;
    j["in"] = std::move(r.em);
    lista.push_back(std::move(j));
  }
  return json{{"source", f.nome},
              {"kind", descricao(tipo).nome},
              {"name", mencao},
              {"declaration", jsonLocal(declaracao)},
              {"references", std::move(lista)},
              {"truncated", truncado}};
}

std::string RelatorioDiffFonte(const FonteAnalisada& f, const ArquivoNaRevisao& antigo,
                               std::string_view rev) {
  // Named as diff --since names them, so that the two reports agree.
  const std::string nomeAntigo = f.nome + "@" + std::string(rev);
  Parser p(nomeAntigo, [](const ProblemaLexico&) {});
  p.Alimentar(antigo.Conteudo, /*ultimo=*/true);
  const ResultadoParse r = p.Terminar();
  const std::vector<Mudanca> mudancas = CompararModelos(r.Arquivo, f.modelo);
  EntradaDiff e;
  e.Antigo = nomeAntigo;
  e.Novo = f.nome;
  e.Desde = rev;
  e.Commit = antigo.Commit;
  e.AntigoAusente = antigo.Ausente;
  e.Mudancas = mudancas;
  return RenderizarDiff(FormatoSaida::JSON, e);
}

std::string RelatorioCheckFonte(const FonteAnalisada& f) {
  auto escritor = NovoEscritorCheck(FormatoSaida::JSON, f.nome);
  ContagemCheck c;
  std::string out;
  for (const auto* lista : {&f.lexicos, &f.validacao.Diags, &f.lint})
    for (const Finding& a : *lista) {
      c.Contar(a);
      out += escritor->Achado(a);
    }
  out += escritor->Fim(c);
  return out;
}
