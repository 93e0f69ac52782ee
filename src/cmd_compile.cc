#include "cmd_compile.h"

#include <string_view>
#include <vector>

#include "commands.h"
#include "compiler.h"
#include "i18n.h"
#include "semantic.h"
#include "skills.h"
#include "term.h"

namespace {

// The last "/"-separated element of a path.
std::string_view ultimoElemento(std::string_view caminho) {
  size_t barra = caminho.rfind('/');
  return barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
}

// Joins the elements of `caminho` back with single "/", dropping empty and "."
// elements; a leading "/" is kept. ".." is never resolved: the directory is
// used as the user wrote it. An empty result is ".".
std::string limparCaminho(std::string_view caminho) {
  const bool absoluto = !caminho.empty() && caminho.front() == '/';
  std::string out = absoluto ? "/" : "";
  size_t i = 0;
  while (i <= caminho.size()) {
    size_t fim = caminho.find('/', i);
    if (fim == std::string_view::npos) fim = caminho.size();
    std::string_view elem = caminho.substr(i, fim - i);
    if (!elem.empty() && elem != ".") {
      if (!out.empty() && out.back() != '/') out += '/';
      out += elem;
    }
    i = fim + 1;
  }
  if (out.empty()) out.push_back('.');
  return out;
}

}  // namespace

std::string pastaSaidaPadrao(std::string_view caminhoKovra) {
  std::string_view base = ultimoElemento(caminhoKovra);
  std::string_view dir = caminhoKovra.substr(0, caminhoKovra.size() - base.size());
  if (dir.empty()) dir = ".";
  const std::string ext = extensaoDe(std::string(caminhoKovra));
  if (!ext.empty() && base.size() >= ext.size() &&
      base.substr(base.size() - ext.size()) == ext) {
    base.remove_suffix(ext.size());
  }
  std::string junto(dir);
  junto += '/';
  junto += base;
  return limparCaminho(junto);
}

std::string agenteLabel(std::string_view agente) {
  return agente.empty() ? std::string(M->AgentDefault) : TextoVisivel(agente);
}

int cmdCompile(const std::string& caminhoKovra, const std::string& output, bool semantic) {
  Carregado c;
  if (std::string err; !carregarEParsear(caminhoKovra, &c, &err)) {
    ImprimirFalha(err);
    return 1;
  }
  const ArquivoKovra& ast = c.ast;

  // Lexical problems are warnings only: shown, never counted, never blocking.
  std::string problemas;
  for (const std::string& p : c.problemas)
    problemas += "  " + camarelo(kIconeAviso) + " " + ccinza(TextoVisivel(p)) + "\n";
  Escrever(problemas);

  const ResultadoValidacao resultado = Validar(ast);
  if (resultado.TemErros()) {
    Escrever("\n" + cvermelho(M->ErrCompileAborted) + "\n");
    imprimirDiagnosticos(resultado);
    return 1;
  }

  // The audit never stops the compile: its failures live in relSem.Erro.
  RelatorioSemantico relSem;
  if (semantic) {
    relSem = AuditarSemantica(ast);
    ImprimirRelatorioSemantico(relSem);
  }

  // The compiler analyses the skills once; the report shows its result.
  const Compilador comp = NovoCompilador(ast, resultado, semantic ? &relSem : nullptr);
  imprimirSkills(comp.skills);

  const std::string pasta = output.empty() ? pastaSaidaPadrao(caminhoKovra) : output;

  const std::vector<ArquivoGerado> arquivos = comp.GerarTodos();
  if (std::string erro; !EscreverArquivosGerados(pasta, arquivos, &erro)) {
    ImprimirFalha(TextoVisivel(erro));
    return 1;
  }

  std::string out = "\n";
  out += cverde(Fmt(M->CompileSuccess, TextoVisivel(ultimoElemento(caminhoKovra)),
                     TextoVisivel(pasta)));
  out += "\n\n  ";
  out += Fmt(M->CompileStats, arquivos.size(), ast.Entidades.size(), ast.Regras.size(),
             ast.Endpoints.size(), ast.Telas.size(), ast.Servicos.size());
  out += "\n";
  Escrever(out);

  bool revisar = false;
  for (const Diagnostico& d : resultado.Diags)
    revisar = revisar || d.Nivel == NivelAviso || d.Nivel == NivelInfo;
  if (revisar) {
    std::string cabecalho = "  ";
    cabecalho += M->WarnReviewHeader;
    out = "\n";
    out += camarelo(cabecalho);
    out += "\n";
    Escrever(out);
    imprimirDiagnosticos(resultado);
  }

  const std::string agente(
      ast.Projeto && ast.Projeto->Stack ? ast.Projeto->Stack->Agente : std::string_view());
  const InfoAgente info = infoAgente(agente);
  out.clear();
  if (!info.NomeArquivo.empty()) {
    const std::string nomeExib =
        info.Subdir.empty() ? info.NomeArquivo : info.Subdir + "/" + info.NomeArquivo;
    out += "\n  " + Fmt(M->AgentFileGenerated, negrito(nomeExib), agenteLabel(agente)) +
           "\n";
  }
  out += tabelaAgentes(agente);
  out += "\n";
  Escrever(out);
  return 0;
}
