#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "load.h"
#include "file_io.h"
#include "git.h"
#include "hugepages.h"
#include "i18n.h"
#include "parser.h"
#include "term.h"
#include "utf8.h"

std::string extensaoDe(const std::string& caminho) {
  for (size_t i = caminho.size(); i > 0; --i) {
    char c = caminho[i - 1];
    if (c == '/' || c == '\\') return std::string();
    if (c == '.') return caminho.substr(i - 1);
  }
  return std::string();
}

namespace {

// Far above any description a person writes (the largest real ones are a few
// megabytes), and low enough that its model fits in memory: /dev/zero or an
// endless line is refused instead of growing until the process dies.
constexpr size_t kLimiteFonte = size_t{1} << 30;

}  // namespace

namespace {
std::string nomeDaEntrada;  // --stdin-name; empty: the catalogue's name
}  // namespace

void DefinirNomeDaEntrada(std::string nome) { nomeDaEntrada = std::move(nome); }

std::string NomeDaFonte(const std::string& caminho) {
  if (caminho != "-") return caminho;
  return nomeDaEntrada.empty() ? std::string(M->StdinName) : nomeDaEntrada;
}

bool carregarEParsear(const std::string& caminho, Carregado* out, std::string* err,
                      ReceptorProblemas problema, bool avisarExtensao) {
  // Standard input has no path to test: it is read under its name.
  const bool entrada = caminho == "-";
  const std::string caminhoKovra = NomeDaFonte(caminho);
  // The console line escapes what the path or the system's words hold; the
  // machine reports escape it their own way, so they take it as it is.
  auto falhar = [&](const char* Messages::*chave, std::string_view texto) {
    *err = Fmt(M->*chave, TextoVisivel(texto));
    out->erroBruto = Fmt(M->*chave, texto);
    out->chaveErro = chave;
    return false;
  };
  // Only "does not exist" is decided here; any other trouble shows in the read.
  struct stat st;
  if (!entrada && stat(caminhoKovra.c_str(), &st) != 0 && errno == ENOENT)
    return falhar(&Messages::ErrFileNotFound, caminhoKovra);

  if (!entrada && avisarExtensao && Minusculas(extensaoDe(caminhoKovra)) != ".kovra")
    Escrever(camarelo(kIconeAviso) + " " + Fmt(M->WarnExtNotKovra, TextoVisivel(caminhoKovra)) + "\n");

  LeitorArquivo leitor;
  leitor.Limitar(kLimiteFonte);
  std::string erro;
  if (!(entrada ? leitor.AbrirEntradaPadrao(&erro)
                : leitor.Abrir(caminhoKovra, /*soRegular=*/false, &erro)))
    return falhar(&Messages::ErrReadFile, erro);
  // The lines of each block are parsed as it arrives, so the source is never
  // held in memory at once.
  HeapParaModelo heap(leitor.Tamanho());
  Parser p(caminhoKovra, std::move(problema));
  if (!leitor.LerLinhas([&p](std::string_view pedaco, bool ultimo) { p.Alimentar(pedaco, ultimo); },
                        &erro))
    return falhar(&Messages::ErrReadFile, erro);
  ResultadoParse r = p.Terminar();
  out->ast = std::move(r.Arquivo);
  out->problemas = std::move(r.Erros);
  out->notas = std::move(r.Notas);
  return true;
}

bool CarregarNaRevisao(const std::string& caminho, const std::string& rev, const std::string& nome,
                       Carregado* out, bool* ausente, std::string* commit, std::string* err,
                       bool comoGit) {
  ArquivoNaRevisao arquivo;
  const bool lido =
      comoGit ? LerCaminhoNaRevisao(caminho, rev, kLimiteFonte, &arquivo, err, &out->chaveErro)
              : LerArquivoNaRevisao(caminho, rev, kLimiteFonte, &arquivo, err, &out->chaveErro);
  if (!lido) return false;
  *ausente = arquivo.Ausente;
  *commit = std::move(arquivo.Commit);
  Parser p(nome, [](const ProblemaLexico&) {});
  p.Alimentar(arquivo.Conteudo, /*ultimo=*/true);
  ResultadoParse r = p.Terminar();
  out->ast = std::move(r.Arquivo);
  out->notas = std::move(r.Notas);
  return true;
}

std::string TextoConsole(const Finding& d) {
  std::string out = "  ";
  if (EhLexico(d)) {
    // A problem line reads like a compiler's: path, line, message, all grey.
    std::string texto;
    if (d.Pos && !d.Pos->Arquivo.empty()) {
      texto.append(d.Pos->Arquivo);
      texto += ':';
    }
    texto += std::to_string(d.Pos ? d.Pos->Linha : 0);
    texto += ": ";
    texto += d.Msg;
    out += camarelo(kIconeAviso);
    out += ' ';
    out += ccinza(TextoVisivel(texto));
    out += '\n';
    return out;
  }
  switch (d.Nivel) {
    case NivelErro: out += cvermelho(M->LevelError); break;
    case NivelAviso: out += camarelo(M->LevelWarning); break;
    case NivelInfo: out += cor("34", M->LevelInfo); break;
    case NivelNota: out += cor("36", M->LevelNote); break;
    default: out += cverde(M->LevelOK); break;
  }
  out += ": ";
  // Messages and positions embed names and paths from the source.
  out += TextoVisivel(d.Msg);
  if (d.Pos) {
    out += ' ';
    std::string onde = "[";
    onde += TextoVisivel(d.Pos->String());
    onde += ']';
    out += ccinza(onde);
  }
  out += '\n';
  if (!d.Detalhe.empty()) {
    out += "   ";
    out += ccinza("→");
    out += ' ';
    out += TextoVisivel(d.Detalhe);
    out += '\n';
  }
  return out;
}

std::string linhaProblema(std::string_view arquivo, const ProblemaLexico& p) {
  return TextoConsole(AchadoLexico(p, arquivo));
}

void imprimirDiagnosticos(const ResultadoValidacao& r) {
  std::string out;
  for (const Finding& d : r.Diags) out += TextoConsole(d);
  Escrever(out);
}
