// The info command: a short summary of one source file and of where the API
// key would come from. It neither validates nor generates.
#include <string>
#include <string_view>
#include <vector>

#include "auth.h"
#include "cmd_print.h"
#include "commands.h"
#include "compiler.h"
#include "file_io.h"
#include "i18n.h"
#include "load.h"
#include "report.h"
#include "term.h"

namespace {

// The items come from the source file, so each is made console-safe.
template <class L>
std::string juntar(const L& itens, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < itens.size(); ++i) {
    if (i) out += sep;
    out += TextoVisivel(itens[i]);
  }
  return out;
}

// An empty line, the header, then every item on one line.
template <class L>
std::string blocoLista(const std::string& cabecalho, const L& itens) {
  return "\n  " + cabecalho + "\n     " + juntar(itens, "  \xE2\x80\xA2  ") + "\n";
}

std::string linhaRecuada(const std::string& s) { return "     " + s + "\n"; }

// The summary lines of the project block: name line, description, stack,
// code language and declared skills.
std::string resumoProjeto(const std::string& caminhoKovra, const Projeto* p) {
  std::string_view nome = p && !p->Nome.empty() ? p->Nome : "sem nome";
  std::string_view versao = p && !p->Versao.empty() ? p->Versao : "?";
  std::string out = "\n";
  out += Fmt("  \xF0\x9F\x93\x81 %s  \xE2\x80\x94  %s v%s",
             negrito(TextoVisivel(NomeBase(caminhoKovra))), TextoVisivel(nome),
             TextoVisivel(versao));
  out += "\n";
  if (!p) return out;
  if (!p->Descricao.empty()) out += linhaRecuada(ccinza(TextoVisivel(p->Descricao)));
  if (p->Stack) {
    std::vector<std::string_view> partes;
    for (const std::string_view* v : {&p->Stack->Frontend, &p->Stack->Backend, &p->Stack->Banco})
      if (!v->empty()) partes.push_back(*v);
    if (!partes.empty()) out += linhaRecuada(Fmt(M->InfoStack, juntar(partes, " + ")));
    if (!p->Stack->Agente.empty())
      out += linhaRecuada(Fmt(M->InfoAgent, TextoVisivel(p->Stack->Agente)));
  }
  if (p->Convencoes && !p->Convencoes->IdiomaDoCodigo.empty())
    out += linhaRecuada(Fmt(M->InfoCodeLanguage, TextoVisivel(p->Convencoes->IdiomaDoCodigo)));
  if (p->Skills && !p->Skills->Declaradas.empty())
    out += blocoLista(Fmt(M->InfoSkillsDeclared, p->Skills->Declaradas.size()),
                      p->Skills->Declaradas);
  return out;
}

// The database settings and the five lists, each list only when not empty.
std::string resumoConteudo(const ArquivoKovra& ast) {
  std::string out;
  if (ast.ConfigDB) {
    out += "\n  " + std::string(M->InfoDBHeader) + "\n";
    if (!ast.ConfigDB->Multitenancy.empty())
      out += linhaRecuada(Fmt(M->InfoMultitenancy, TextoVisivel(ast.ConfigDB->Multitenancy)));
    if (!ast.ConfigDB->Escopo.empty())
      out += linhaRecuada(Fmt(M->InfoEscopo, TextoVisivel(ast.ConfigDB->Escopo)));
  }
  auto lista = [&](const char* cabecalho, const auto& registros, auto item) {
    if (registros.empty()) return;
    std::vector<std::string> itens;  // a service's item is made, not stored
    itens.reserve(registros.size());
    for (const auto& r : registros) itens.push_back(item(r));
    out += blocoLista(Fmt(cabecalho, registros.size()), itens);
  };
  lista(M->InfoTables, ast.Entidades, [](const Entidade& e) { return std::string(e.Nome); });
  lista(M->InfoRules, ast.Regras, [](const Regra& r) { return std::string(r.Nome); });
  lista(M->InfoEndpoints, ast.Endpoints,
        [](const Endpoint& e) { return std::string(e.Rota.empty() ? e.Nome : e.Rota); });
  lista(M->InfoScreens, ast.Telas, [](const Tela& t) { return std::string(t.Nome); });
  lista(M->InfoServices, ast.Servicos, [](const Servico& s) {
    return Fmt("%s (%s)", s.Nome, s.Periodicidade.empty() ? "?" : s.Periodicidade);
  });
  return out;
}

int cmdInfoJSON(const std::string& caminho) {
  const std::string caminhoKovra = NomeDaFonte(caminho);
  Carregado c;
  size_t problemas = 0;
  std::string err;
  if (!carregarEParsear(
          caminho, &c, &err, [&](const ProblemaLexico&) { ++problemas; },
          /*avisarExtensao=*/false)) {
    // JSON escapes the raw text itself.
    Escrever(RelatorioFalhaJSON(caminhoKovra, {NomeDaChave(c.chaveErro), c.erroBruto},
                                /*comValido=*/false));
    return 1;
  }
  EntradaInfo e;
  e.Arquivo = caminhoKovra;
  e.Ast = &c.ast;
  e.Problemas = problemas;
  const Projeto* p = c.ast.Projeto.get();
  InfoAgente agente = infoAgente(p && p->Stack ? p->Stack->Agente : std::string_view());
  if (!agente.NomeArquivo.empty()) e.ArquivoEntrada = CaminhoEntrada(agente);
  if (std::string fonte = RotuloFonteChave(); !fonte.empty()) e.FonteChave = std::move(fonte);
  Escrever(RelatorioInfoJSON(e));
  return 0;
}

// The summary for the console.
int infoTexto(const std::string& caminho) {
  const std::string caminhoKovra = NomeDaFonte(caminho);
  // The summary does not show lexical problems: they are dropped as read.
  Carregado c;
  if (std::string err; !carregarEParsear(caminho, &c, &err, [](const ProblemaLexico&) {})) {
    ImprimirFalha(err);
    return 1;
  }
  Escrever(resumoProjeto(caminhoKovra, c.ast.Projeto.get()) + resumoConteudo(c.ast));
  ExibirFonteAuth();
  Escrever("\n");
  return 0;
}

}  // namespace

int cmdInfo(const Options& op) {
  FormatoSaida formato;
  if (std::string err; !LerFormato(op.formato, kFormatosInfo, "info", &formato, &err)) {
    ImprimirFalha(err);
    return 1;
  }
  const std::vector<std::string> fontes = FontesDe(op);
  // JSON over several sources: each one's document, whole, in "files".
  const bool envelope = formato == FormatoSaida::JSON && fontes.size() > 1;
  if (envelope) Escrever(AberturaJSONVarios());
  int codigo = 0;
  for (size_t i = 0; i < fontes.size(); ++i) {
    if (envelope && i > 0) Escrever(",\n");
    codigo |= formato == FormatoSaida::JSON ? cmdInfoJSON(fontes[i]) : infoTexto(fontes[i]);
  }
  if (envelope) Escrever(FechamentoJSONVarios(std::nullopt));
  // The report is all that info makes: unwritten, it failed.
  return codigo == 0 && SaidaCompleta() ? 0 : 1;
}
