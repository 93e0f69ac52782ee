#include "cmd_compile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "agents.h"
#include "cmd_diff.h"
#include "graph.h"
#include "cmd_print.h"
#include "commands.h"
#include "compiler.h"
#include "file_io.h"
#include "i18n.h"
#include "lint.h"
#include "load.h"
#include "mcp_install.h"
#include "semantic.h"
#include "skills.h"
#include "term.h"
#include "utf8.h"

namespace {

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

// `nome` under `pasta`, joined the way the module files are.
std::string naPasta(const std::string& pasta, std::string_view nome) {
  std::string caminho = pasta;
  if (caminho.empty() || caminho.back() != '/') caminho += '/';
  caminho += nome;
  return caminho;
}

// A file the user may not write is refused before anything is written, as
// the write itself would refuse it half way.
bool conferirPermissoes(const std::string& pasta, const std::vector<std::string_view>& nomes,
                        std::string* err) {
  struct stat st;
  for (std::string_view nome : nomes) {
    const std::string caminho = naPasta(pasta, nome);
    if (lstat(caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (faccessat(AT_FDCWD, caminho.c_str(), W_OK, AT_EACCESS) == 0) continue;
    *err = TextoVisivel("erro ao gravar " + std::string(nome) + ": " +
                        ErroDeSistema("open", caminho, errno));
    return false;
  }
  return true;
}

// One file of the --agents targets, rendered and ready to write.
struct SaidaAgente {
  ArquivoAgente arquivo;
  std::string conteudo;
  DestinoAgente destino = DestinoAgente::Gravar;
  std::string link;  // not empty: a link to another target's file, kept as it is
};

// `caminho` with "." and ".." resolved as names, never through the file
// system; empty when ".." climbs above where it starts.
std::string normalizarRelativo(std::string_view caminho) {
  std::vector<std::string_view> partes;
  for (size_t i = 0; i <= caminho.size();) {
    size_t fim = caminho.find('/', i);
    if (fim == std::string_view::npos) fim = caminho.size();
    const std::string_view p = caminho.substr(i, fim - i);
    if (p == "..") {
      if (partes.empty()) return {};
      partes.pop_back();
    } else if (!p.empty() && p != ".") {
      partes.push_back(p);
    }
    i = fim + 1;
  }
  std::string out;
  for (std::string_view p : partes) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

// The target among `arquivos` that the link at `a.Nome` points to, when it
// lies inside the output directory: one text shared by two agents' names
// (CLAUDE.md -> AGENTS.md) is what the person wants kept. Empty otherwise.
std::string_view alvoDoLink(const std::string& pasta, const ArquivoAgente& a,
                            const std::vector<ArquivoAgente>& arquivos) {
  char buf[4096];
  const ssize_t n = readlink(naPasta(pasta, a.Nome).c_str(), buf, sizeof buf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
  std::string_view texto(buf, static_cast<size_t>(n));
  std::string relativo;
  if (texto.front() == '/') {
    char* raiz = realpath(pasta.c_str(), nullptr);
    if (!raiz) return {};
    std::string prefixo(raiz);
    std::free(raiz);
    if (!prefixo.ends_with('/')) prefixo += '/';
    if (!texto.starts_with(prefixo)) return {};
    relativo = normalizarRelativo(texto.substr(prefixo.size()));
  } else {
    const std::string_view dir = std::string_view(a.Nome).substr(0, a.Nome.size() - UltimoElemento(a.Nome).size());
    relativo = normalizarRelativo(std::string(dir) + std::string(texto));
  }
  for (const ArquivoAgente& outro : arquivos)
    if (outro.Nome != a.Nome && outro.Forma != FormaAgente::ConfigAider && outro.Nome == relativo)
      return outro.Nome;
  return {};
}

// Reads each target file that exists and renders them all before anything
// is written, so that an unreadable or untrustworthy file stops the compile
// with the output directory untouched.
// Under --check nothing is written, so a file that may not be written is no
// failure (`escrever` false).
bool renderizarAgentes(const std::string& pasta, const std::vector<ArquivoAgente>& arquivos,
                       const FonteAgentes& fonte, std::vector<SaidaAgente>* saidas,
                       std::string* err, bool escrever = true) {
  for (const ArquivoAgente& a : arquivos) {
    const std::string caminho = naPasta(pasta, a.Nome);
    std::optional<std::string> existente;
    SaidaAgente s{a, {}, DestinoAgente::Gravar, {}};
    struct stat st;
    // A link at the name is replaced by the write, never followed: what it
    // points at is neither read nor touched. One to another target's file
    // stays, and that file is written.
    if (lstat(caminho.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      const std::string_view alvo = alvoDoLink(pasta, a, arquivos);
      if (!alvo.empty()) {
        s.destino = DestinoAgente::Manter;
        s.link = alvo;
        saidas->push_back(std::move(s));
        continue;
      }
    } else if (stat(caminho.c_str(), &st) == 0) {
      if (S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) > kLimiteArquivoAgente) {
        *err = Fmt(M->ErrEntryFileTooLarge, caminho, kLimiteArquivoAgenteMiB);
        return false;
      }
      std::string conteudo, e;
      if (!LerArquivoInteiro(caminho, &conteudo, &e, kLimiteArquivoAgente)) {
        *err = "erro ao ler " + a.Nome + ": " + e;
        return false;
      }
      existente = std::move(conteudo);
    } else if (errno != ENOENT && errno != ENOTDIR) {
      // ENOTDIR: a file where a directory should be; writing reports it.
      *err = "erro ao ler " + a.Nome + ": " + std::strerror(errno);
      return false;
    }
    RecusaAgente recusa;
    s.destino = RenderizarArquivoAgente(a, fonte, existente ? &*existente : nullptr,
                                        &s.conteudo, &recusa);
    if (s.destino == DestinoAgente::Recusar) {
      *err = Fmt(M->ErrEntryFileRefused, caminho, recusa.Linha, recusa.Motivo);
      return false;
    }
    if (escrever && s.destino == DestinoAgente::Gravar && !conferirPermissoes(pasta, {a.Nome}, err))
      return false;
    saidas->push_back(std::move(s));
  }
  return true;
}

// Writes the rendered files, each through a temporary file and a rename
// like the modules (their byte-order mark, where they have one, is in the
// content).
bool gravarAgentes(const std::string& pasta, const std::vector<SaidaAgente>& saidas,
                   std::string* err) {
  for (const SaidaAgente& s : saidas) {
    if (s.destino != DestinoAgente::Gravar) continue;
    std::string causa, dir;
    EtapaGravacao etapa;
    if (GravarArquivo(pasta, s.arquivo.Nome, "", s.conteudo, &causa, &etapa, &dir)) continue;
    if (etapa == EtapaGravacao::Diretorio && !dir.empty())
      *err = "erro ao criar diretório " + dir + ": " + causa;
    else
      *err = "erro ao gravar " + s.arquivo.Nome + ": " + causa;
    return false;
  }
  return true;
}

// The name among `nomes` whose file is the source itself, or empty: the
// write replaces the name, so the source would be lost. A link at the name
// is replaced itself, and is no threat.
std::string_view nomeQueEhAFonte(const std::string& caminhoKovra, const std::string& pasta,
                                 const std::vector<std::string_view>& nomes) {
  struct stat fonte;
  if (stat(caminhoKovra.c_str(), &fonte) != 0) return {};
  for (std::string_view nome : nomes) {
    struct stat alvo;
    if (lstat(naPasta(pasta, nome).c_str(), &alvo) == 0 && alvo.st_dev == fonte.st_dev &&
        alvo.st_ino == fonte.st_ino)
      return nome;
  }
  return {};
}

}  // namespace

std::string pastaSaidaPadrao(std::string_view caminhoKovra) {
  std::string_view base = UltimoElemento(caminhoKovra);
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

namespace {

// Everything one compile writes, decided before anything is written.
struct Plano {
  std::string pasta;
  std::vector<ArquivoGerado> arquivos;         // the modules, then the entry file without --agents
  std::vector<ArquivoAgente> arquivosAgentes;  // with --agents: the targets' files
  FonteAgentes fonte;                          // with --agents: what their files are made of
  std::vector<SaidaAgente> saidas;             // with --agents: the targets' files rendered
  std::string entradaDaPessoa;  // without --agents: an entry file a person wrote, kept aside
  std::string copiaDaPessoa;    // where it was kept
  std::vector<RegistroMcp> mcp;  // with --mcp: the agents' MCP configuration files, merged
  bool apontar = false;          // --agents names agents-md: the others point at it
};

// Reads and parses the source. Lexical problems are warnings only: shown as
// they are read, never counted, never blocking.
bool carregar(const std::string& caminho, Carregado* c, std::string* err) {
  const std::string nome = NomeDaFonte(caminho);
  return carregarEParsear(caminho, c, err, [&](const ProblemaLexico& p) {
    Escrever(linhaProblema(nome, p));
  });
}

// Under --lint: what the front end ignored or guessed.
void imprimirLint(Carregado& c) {
  std::string out;
  for (const Finding& d : AchadosDeLint(std::move(c.notas), c.ast)) out += TextoConsole(d);
  if (!out.empty()) Escrever("\n" + out);
}

// False, after the failure and every diagnostic, when the model has errors.
bool validar(const ResultadoValidacao& resultado) {
  if (!resultado.TemErros()) return true;
  Escrever("\n" + cvermelho(M->ErrCompileAborted) + "\n");
  imprimirDiagnosticos(resultado);
  return false;
}

// --diagrams: the data module ends with the Mermaid picture of its tables,
// which the code hosts most agents work in render.
void acrescentarDiagrama(const Compilador& comp, std::vector<ArquivoGerado>* arquivos) {
  const std::string bloco = BlocoDiagramaDados(*comp.ast);
  if (bloco.empty()) return;
  const std::string nome = comp.baseNome + "-dados.md";
  for (ArquivoGerado& a : *arquivos) {
    if (a.Nome != nome) continue;
    if (!a.Conteudo.ends_with('\n')) a.Conteudo += '\n';
    a.Conteudo += "\n## Diagrama\n\n" + bloco;
  }
}

// With --agents the source's agent no longer decides: the modules alone,
// then the files of the listed targets.
// With --since the change module comes first among the modules, so that the
// entry files list it at the top.
Plano planejar(const Options& op, const std::string& pasta, const Compilador& comp,
               const std::vector<std::string_view>& alvos, const MudancasDesde* desde) {
  Plano plano;
  plano.pasta = pasta;
  std::vector<ArquivoGerado> extras;
  if (desde) extras.push_back(ArquivoMudancas(*desde, comp.baseNome, comp.ast));
  if (op.agentes) {
    plano.arquivos = std::move(extras);
    for (ArquivoGerado& a : comp.GerarModulos()) plano.arquivos.push_back(std::move(a));
  } else {
    plano.arquivos = comp.GerarTodos(std::move(extras));
  }
  if (op.diagramas) acrescentarDiagrama(comp, &plano.arquivos);
  plano.apontar = op.agentes && NomeiaAlvo(*op.agentes, "agents-md");
  if (op.agentes) {
    std::vector<std::string> modulos;
    for (const ArquivoGerado& a : plano.arquivos) modulos.push_back(a.Nome);
    plano.arquivosAgentes = ArquivosDosAlvos(alvos, comp.baseNome, modulos);
  }
  return plano;
}

// False with the failure line when a file of the plan would replace the
// source itself.
// A file where the plan needs a directory, or a directory where it writes a
// file: `.cursor/rules` is a file for a source's cursor agent and a
// directory for `--agents cursor`, and a later compile of the other kind
// would fail part way. False with the line that says how to resolve it.
bool conferirFormas(const std::string& pasta, const std::vector<std::string_view>& nomes,
                    size_t proprios, std::string* err) {
  struct stat st;
  for (size_t i = 0; i < nomes.size(); ++i) {
    const std::string_view nome = nomes[i];
    // Every directory the name passes through, then the name itself.
    for (size_t barra = nome.find('/'); barra != std::string_view::npos;
         barra = nome.find('/', barra + 1)) {
      const std::string dir = naPasta(pasta, nome.substr(0, barra));
      if (lstat(dir.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        *err = Fmt(M->ErrPathIsFile, TextoVisivel(dir), TextoVisivel(naPasta(pasta, nome)));
        return false;
      }
    }
    // The targets of --agents are read before anything is written, and a
    // directory in their place fails that read with its own line.
    if (i >= proprios) continue;
    const std::string arquivo = naPasta(pasta, nome);
    if (lstat(arquivo.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      *err = Fmt(M->ErrPathIsDir, TextoVisivel(arquivo));
      return false;
    }
  }
  return true;
}

bool conferirDestino(const std::string& caminhoKovra, const Plano& plano, std::string* err) {
  std::vector<std::string_view> nomes;
  for (const ArquivoGerado& a : plano.arquivos) nomes.push_back(a.Nome);
  for (const ArquivoAgente& a : plano.arquivosAgentes) nomes.push_back(a.Nome);
  std::string_view nome = nomeQueEhAFonte(caminhoKovra, plano.pasta, nomes);
  if (!nome.empty()) {
    *err = Fmt(M->ErrOutputIsSource, TextoVisivel(naPasta(plano.pasta, nome)));
    return false;
  }
  // The targets of --agents are checked once rendered: a file kept as it is
  // need not be writable.
  return conferirFormas(plano.pasta, nomes, plano.arquivos.size(), err) &&
         conferirPermissoes(plano.pasta, {nomes.begin(), nomes.begin() + plano.arquivos.size()},
                            err);
}

// Without --agents the entry file is written whole. One that this program
// did not write holds a person's text, which goes to "<name>.orig" first.
bool examinarEntrada(const Compilador& comp, bool comAgentes, Plano* plano, std::string* err) {
  if (comAgentes || plano->arquivos.empty()) return true;
  const std::string_view agente(comp.ast->Projeto && comp.ast->Projeto->Stack
                                    ? std::string_view(comp.ast->Projeto->Stack->Agente)
                                    : std::string_view());
  const InfoAgente info = infoAgente(std::string(agente));
  if (info.NomeArquivo.empty() || plano->arquivos.back().Nome != CaminhoEntrada(info)) return true;
  const std::string caminho = naPasta(plano->pasta, plano->arquivos.back().Nome);
  struct stat st;
  // A link is replaced, never followed: the text it points at stays where it is.
  if (lstat(caminho.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return true;
  // Past the limit it cannot be ours; it is kept without being read.
  if (static_cast<uintmax_t>(st.st_size) <= kLimiteArquivoAgente) {
    std::string conteudo, e;
    if (!LerArquivoInteiro(caminho, &conteudo, &e, kLimiteArquivoAgente)) {
      *err = "erro ao ler " + plano->arquivos.back().Nome + ": " + e;
      return false;
    }
    if (conteudo == kMarcaBOM || EscritoPeloCompilador(conteudo)) return true;
  }
  plano->entradaDaPessoa = caminho;
  return true;
}

// Keeps the person's entry file as "<name>.orig" (".orig.1", ... when taken)
// by a second link to it, so that the write that replaces the name leaves
// their text whole; a file system without hard links has it renamed.
bool guardarEntrada(Plano* plano, std::string* err) {
  const std::string& origem = plano->entradaDaPessoa;
  for (int n = 0; n < 1000; ++n) {
    std::string copia = origem + ".orig";
    if (n > 0) copia += "." + std::to_string(n);
    int r = link(origem.c_str(), copia.c_str());
    if (r != 0 && errno != EEXIST)
      r = renameat2(AT_FDCWD, origem.c_str(), AT_FDCWD, copia.c_str(), RENAME_NOREPLACE);
    if (r == 0) {
      plano->copiaDaPessoa = std::move(copia);
      return true;
    }
    if (errno != EEXIST) {
      *err = "erro ao gravar " + copia + ": " + ErroDeSistema("link", copia, errno);
      return false;
    }
  }
  *err = "erro ao gravar " + origem + ".orig: " + ErroDeSistema("link", origem + ".orig", EEXIST);
  return false;
}

// With --mcp: the MCP configuration of each agent whose entry file this
// compile writes, merged before anything is written.
bool prepararMcp(const std::string& caminhoKovra, const std::vector<std::string_view>& alvos,
                 Plano* plano, std::string* err) {
  std::vector<const AlvoMcp*> mcp;
  auto juntar = [&](std::string_view alvoAgente) {
    const AlvoMcp* a = AlvoMcpDoAgente(alvoAgente);
    if (a && std::find(mcp.begin(), mcp.end(), a) == mcp.end()) mcp.push_back(a);
  };
  if (!plano->arquivosAgentes.empty()) {
    for (std::string_view a : alvos) juntar(a);
  } else if (!plano->arquivos.empty()) {
    // Without --agents, the agent whose entry file closes the plan.
    for (const AgenteConhecido& a : kAgentes)
      if (!a.NomeArquivo.empty() && CaminhoEntrada(a) == plano->arquivos.back().Nome) juntar(a.Alvo);
  }
  if (mcp.empty()) return true;
  return PrepararRegistroMcp(plano->pasta, caminhoKovra, mcp, &plano->mcp, err);
}

// Renders the targets' files (with --agents), then writes everything. False
// with the failure line; an unreadable target file stops it before any write.
bool gravar(const Compilador& comp, bool comAgentes, const std::vector<std::string_view>& alvos,
            Plano* plano, std::string* err) {
  std::string erro;
  bool ok = true;
  if (comAgentes) {
    plano->fonte = NovaFonteAgentes(comp, plano->arquivos, alvos, plano->apontar);
    ok = renderizarAgentes(plano->pasta, plano->arquivosAgentes, plano->fonte, &plano->saidas,
                           &erro);
  }
  if (ok && !plano->entradaDaPessoa.empty()) ok = guardarEntrada(plano, &erro);
  ok = ok && EscreverArquivosGerados(plano->pasta, plano->arquivos, &erro) &&
       gravarAgentes(plano->pasta, plano->saidas, &erro) &&
       GravarRegistroMcp(plano->pasta, plano->mcp, &erro);
  if (!ok) *err = TextoVisivel(erro);
  return ok;
}

// What --check finds of one file: as the compile would leave it, absent,
// or different.
enum class EstadoArquivo { EmDia, Faltando, Velho };

// Compares `esperado` with the file `nome` under `pasta`. A file that cannot
// be read as one (a directory, past the size limit) is as good as stale.
EstadoArquivo compararComDisco(const std::string& pasta, std::string_view nome,
                               std::string_view esperado) {
  const std::string caminho = naPasta(pasta, nome);
  struct stat st;
  if (stat(caminho.c_str(), &st) != 0) return EstadoArquivo::Faltando;
  if (!S_ISREG(st.st_mode) || static_cast<uintmax_t>(st.st_size) != esperado.size())
    return EstadoArquivo::Velho;
  std::string conteudo, e;
  if (!LerArquivoInteiro(caminho, &conteudo, &e, kLimiteArquivoAgente)) return EstadoArquivo::Velho;
  return conteudo == esperado ? EstadoArquivo::EmDia : EstadoArquivo::Velho;
}

// compile --check: everything the compile would write, rendered in memory
// and compared with the disk. Merged files (the agents' entry files, the MCP
// configurations) are rendered from what is on disk, so a person's text
// around the managed block always matches and only that block can differ.
// Writes nothing; 1 when any file is stale or missing.
int conferirPlano(const Compilador& comp, bool comAgentes,
                  const std::vector<std::string_view>& alvos, Plano* plano) {
  std::string err;
  if (comAgentes) {
    plano->fonte = NovaFonteAgentes(comp, plano->arquivos, alvos, plano->apontar);
    if (!renderizarAgentes(plano->pasta, plano->arquivosAgentes, plano->fonte, &plano->saidas,
                           &err, /*escrever=*/false)) {
      ImprimirFalha(TextoVisivel(err));
      return 1;
    }
  }
  std::vector<std::pair<std::string, EstadoArquivo>> estados;
  for (const ArquivoGerado& a : plano->arquivos) {
    // An entry file a person wrote would be moved aside and replaced.
    const bool daPessoa = !plano->entradaDaPessoa.empty() &&
                          naPasta(plano->pasta, a.Nome) == plano->entradaDaPessoa;
    estados.emplace_back(a.Nome, daPessoa ? EstadoArquivo::Velho
                                          : compararComDisco(plano->pasta, a.Nome,
                                                             std::string(kMarcaBOM) + a.Conteudo));
  }
  for (const SaidaAgente& s : plano->saidas)
    estados.emplace_back(s.arquivo.Nome, s.destino == DestinoAgente::Gravar
                                             ? compararComDisco(plano->pasta, s.arquivo.Nome, s.conteudo)
                                             : EstadoArquivo::EmDia);
  for (const RegistroMcp& r : plano->mcp)
    estados.emplace_back(std::string(r.Alvo->Arquivo),
                         compararComDisco(plano->pasta, r.Alvo->Arquivo, r.Conteudo));
  std::string out = "\n";
  size_t velhos = 0;
  for (const auto& [nome, estado] : estados) {
    if (estado == EstadoArquivo::EmDia) continue;
    ++velhos;
    out += "  ";
    out += camarelo(Fmt(estado == EstadoArquivo::Faltando ? M->CheckFileMissing : M->CheckFileStale,
                        TextoVisivel(naPasta(plano->pasta, nome))));
    out += "\n";
  }
  if (velhos == 0) {
    Escrever(out + "  " + cverde(Fmt(M->CheckUpToDate, estados.size(), TextoVisivel(plano->pasta))) +
             "\n");
    return 0;
  }
  Escrever(out + "\n");
  ImprimirFalha(Fmt(M->CheckOutOfDate, velhos, estados.size(), TextoVisivel(plano->pasta)));
  return 1;
}

// The success line and the counts.
std::string resumoGravacao(const std::string& caminhoKovra, const ArquivoKovra& ast,
                           const Plano& plano) {
  size_t gravados = plano.arquivos.size();
  for (const SaidaAgente& s : plano.saidas) gravados += s.destino == DestinoAgente::Gravar;
  std::string out = "\n";
  out += cverde(Fmt(M->CompileSuccess, TextoVisivel(UltimoElemento(caminhoKovra)),
                     TextoVisivel(plano.pasta)));
  out += "\n\n  ";
  out += Fmt(M->CompileStats, gravados, ast.Entidades.size(), ast.Regras.size(),
             ast.Endpoints.size(), ast.Telas.size(), ast.Servicos.size());
  out += "\n";
  return out;
}

// Warnings and notes do not stop a compile, but are shown for review after it.
void imprimirRevisao(const ResultadoValidacao& resultado) {
  bool revisar = false;
  for (const Diagnostico& d : resultado.Diags)
    revisar = revisar || d.Nivel == NivelAviso || d.Nivel == NivelInfo;
  if (!revisar) return;
  std::string cabecalho = "  ";
  cabecalho += M->WarnReviewHeader;
  Escrever("\n" + camarelo(cabecalho) + "\n");
  imprimirDiagnosticos(resultado);
}

// Where a per-module file lies, for the summary: its first two elements
// (".cursor/rules", ".agents/skills").
std::string_view pastaDosModulos(std::string_view nome) {
  const size_t a = nome.find('/');
  const size_t b = a == std::string_view::npos ? a : nome.find('/', a + 1);
  return nome.substr(0, b);
}

bool ehArquivoDeModulo(const ArquivoAgente& a) {
  return a.Forma == FormaAgente::ModuloCursor || a.Forma == FormaAgente::ModuloGatilho ||
         a.Forma == FormaAgente::ModuloCopilot || a.Forma == FormaAgente::Skill;
}

// With --agents: one line per target file, written or kept; the files of
// one module each counted on one line per folder; then a warning for each
// file longer than its agent reads.
std::string resumoAgentes(const Plano& plano) {
  std::string out = "\n";
  std::string avisos;
  for (size_t i = 0; i < plano.saidas.size(); ++i) {
    const SaidaAgente& s = plano.saidas[i];
    if (s.destino == DestinoAgente::Gravar) {
      const std::string aviso = AvisoDeTamanho(s.arquivo, s.conteudo);
      if (!aviso.empty()) avisos += "  " + camarelo(aviso) + "\n";
    }
    if (ehArquivoDeModulo(s.arquivo)) {
      const std::string_view pasta = pastaDosModulos(s.arquivo.Nome);
      if (i + 1 < plano.saidas.size() && ehArquivoDeModulo(plano.saidas[i + 1].arquivo) &&
          plano.saidas[i + 1].arquivo.Alvo == s.arquivo.Alvo &&
          pastaDosModulos(plano.saidas[i + 1].arquivo.Nome) == pasta)
        continue;
      size_t n = 1;
      while (n <= i && ehArquivoDeModulo(plano.saidas[i - n].arquivo) &&
             plano.saidas[i - n].arquivo.Alvo == s.arquivo.Alvo &&
             pastaDosModulos(plano.saidas[i - n].arquivo.Nome) == pasta)
        ++n;
      out += "  " + Fmt(M->AgentsModuleFilesWritten, n, negrito(pasta), s.arquivo.Alvo) + "\n";
      continue;
    }
    out += "  ";
    if (s.destino == DestinoAgente::Gravar) {
      out += Fmt(M->AgentsFileWritten, negrito(s.arquivo.Nome), s.arquivo.Alvo);
    } else if (!s.link.empty()) {
      out += Fmt(M->AgentsLinkKept, negrito(s.arquivo.Nome), s.link);
    } else {
      std::string lista;
      for (const std::string& l : LeiturasAider(plano.fonte)) {
        if (!lista.empty()) lista += ", ";
        lista += l;
      }
      out += Fmt(M->AgentsAiderKept, negrito(s.arquivo.Nome), lista);
    }
    out += "\n";
  }
  if (!avisos.empty()) out += "\n" + avisos;
  out += "\n";
  return out;
}

// Without --agents: the entry file of the source's agent, then the table of
// every agent's file.
std::string resumoAgenteDaFonte(const ArquivoKovra& ast) {
  const std::string agente(
      ast.Projeto && ast.Projeto->Stack ? ast.Projeto->Stack->Agente : std::string_view());
  const InfoAgente info = infoAgente(agente);
  std::string out;
  if (!info.NomeArquivo.empty()) {
    const std::string nomeExib = CaminhoEntrada(info);
    out += "\n  " + Fmt(M->AgentFileGenerated, negrito(nomeExib), agenteLabel(agente)) +
           "\n";
  }
  out += tabelaAgentes(agente);
  out += "\n";
  return out;
}

int falhar(std::string_view linha) {
  ImprimirFalha(linha);
  return 1;
}

// Where the source `caminho` goes: --output for a single source; under
// several, each its own directory inside --output, named after its base name;
// without --output, beside the source.
std::string pastaDaFonte(const Options& op, const std::string& caminho, bool varias) {
  if (op.saida.empty()) return pastaSaidaPadrao(caminho);
  if (!varias) return op.saida;
  std::string pasta = op.saida;
  if (!pasta.ends_with('/')) pasta += '/';
  return pasta + pastaSaidaPadrao(UltimoElemento(NomeDaFonte(caminho)));
}

// Compiles one source into `pasta`; the exit code of that source alone.
int compilarFonte(const Options& op, const std::string& caminho, const std::string& pasta,
                  const std::vector<std::string_view>& alvos) {
  std::string err;
  Carregado c;
  if (!carregar(caminho, &c, &err)) return falhar(err);
  const ResultadoValidacao resultado = Validar(c.ast);
  if (!validar(resultado)) {
    if (op.lint) imprimirLint(c);
    return 1;
  }
  // --since: what changed since that revision, before anything costly; a
  // revision git cannot give stops the compile with nothing written.
  std::optional<MudancasDesde> desde;
  if (op.desde && !CompararComReferencia(caminho, *op.desde, c.ast, &desde.emplace(), &err))
    return falhar(err);

  // The audit never stops the compile: its failures live in relSem.Erro.
  RelatorioSemantico relSem;
  if (op.semantic) {
    relSem = AuditarSemantica(c.ast, ImprimirAvisoAuditoria);
    ImprimirRelatorioSemantico(relSem);
  }
  // The compiler analyses the skills once; the report shows its result.
  const Compilador comp = NovoCompilador(c.ast, resultado, op.semantic ? &relSem : nullptr);
  Plano plano = planejar(op, pasta, comp, alvos, desde ? &*desde : nullptr);
  if (op.conferir) {
    // Only what the files say matters here; the source's findings were
    // shown when it failed to validate.
    if (!examinarEntrada(comp, op.agentes.has_value(), &plano, &err))
      return falhar(TextoVisivel(err));
    if (op.mcp && !prepararMcp(caminho, alvos, &plano, &err)) return falhar(TextoVisivel(err));
    return conferirPlano(comp, op.agentes.has_value(), alvos, &plano);
  }
  imprimirSkills(comp.skills);

  if (!conferirDestino(caminho, plano, &err)) return falhar(err);
  if (!examinarEntrada(comp, op.agentes.has_value(), &plano, &err)) return falhar(TextoVisivel(err));
  if (op.mcp && !prepararMcp(caminho, alvos, &plano, &err)) return falhar(TextoVisivel(err));
  if (!gravar(comp, op.agentes.has_value(), alvos, &plano, &err)) return falhar(err);
  if (!plano.copiaDaPessoa.empty())
    Escrever("\n  " + camarelo(Fmt(M->WarnEntryKept, TextoVisivel(plano.entradaDaPessoa),
                                    TextoVisivel(plano.copiaDaPessoa))) + "\n");

  Escrever(resumoGravacao(NomeDaFonte(caminho), c.ast, plano));
  if (desde) Escrever(LinhaMudancasDesde(*desde, comp.baseNome));
  imprimirRevisao(resultado);
  if (op.lint) imprimirLint(c);
  Escrever(op.agentes ? resumoAgentes(plano) : resumoAgenteDaFonte(c.ast));
  if (op.mcp)
    Escrever(plano.mcp.empty() ? "  " + std::string(M->McpNoAgentFile) + "\n\n"
                               : ResumoRegistroMcp(plano.mcp) + "\n");
  return 0;
}

}  // namespace

int cmdCompile(const Options& op) {
  std::string err;
  // A bad target list is refused before the source is even read.
  std::vector<std::string_view> alvos;
  if (op.agentes && !LerAlvosAgentes(*op.agentes, &alvos, &err)) return falhar(err);

  const std::vector<std::string> fontes = FontesDe(op);
  // Standard input has no place to be beside.
  for (const std::string& f : fontes)
    if (f == "-" && op.saida.empty()) return falhar(M->ErrStdinNeedsOutput);
  for (const std::string& f : fontes)
    if (f == "-" && op.mcp) return falhar(M->ErrMcpStdin);
  int codigo = 0;
  for (const std::string& f : fontes)
    codigo |= compilarFonte(op, f, pastaDaFonte(op, f, fontes.size() > 1), alvos);
  return codigo;
}
