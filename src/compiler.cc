#include "compiler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "file_io.h"
#include "i18n.h"
#include "term.h"
#include "utf8.h"

namespace {

// Two rows with one OrdemConsole would leave a row of `agentes` empty. The
// orders are counted, not the pointers tested: a sanitizer build cannot fold
// a comparison of addresses.
static_assert(
    [] {
      int vistos[std::tuple_size_v<decltype(agentes)>] = {};
      for (const AgenteConhecido& a : kAgentes)
        if (a.OrdemConsole != 0) ++vistos[a.OrdemConsole - 1];
      for (int n : vistos)
        if (n != 1) return false;
      return true;
    }(),
    "every row of agentes is some agent");

// The agent of a source that names none, and of one that names an unknown one.
constexpr std::string_view kAgentePadrao = "claude-code";

std::string juntarCaminhoEntrada(std::string_view subdir, std::string_view nome) {
  std::string out;
  if (!nome.empty() && !subdir.empty()) {
    out = subdir;
    out += '/';
  }
  out += nome;
  return out;
}

// Replacements applied before lower-casing; only lower-case letters are
// listed, so an upper-case accented letter keeps its accent.
struct Troca {
  std::string_view de;
  char para;
};
constexpr Troca kTrocas[] = {
    {" ", '-'},       {"\xC3\xB3", 'o'}, {"\xC3\xAA", 'e'}, {"\xC3\xA3", 'a'},
    {"\xC3\xA7", 'c'}, {"\xC3\xA9", 'e'}, {"\xC3\xAD", 'i'}, {"\xC3\xBA", 'u'},
    {"\xC3\xA1", 'a'}, {"\xC3\xB5", 'o'}, {"\xC3\xA2", 'a'}, {"\xC3\xB4", 'o'},
    {"\xC3\xBC", 'u'}, {"\xC3\xA0", 'a'},
    // Never part of the table proper: they would let a project name escape
    // the output directory or cut a path short.
    {"/", '-'},       {"\\", '-'},       {std::string_view("\0", 1), '-'},
};

// Unicode simple case folding, as far as it matters for comparing with the
// ASCII agent identifiers: lower-casing, except that the long s folds to "s"
// and the dotted capital I has no simple folding.
std::string dobrarCaixa(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    int32_t cp;
    size_t n = DecodificarUTF8(s, i, &cp);
    if (cp == 0x17F) {
      out += 's';
    } else if (cp < 0 || cp == 0x130) {
      out.append(s.substr(i, n));
    } else {
      out += Minusculas(s.substr(i, n));
    }
    i += n;
  }
  return out;
}

}  // namespace

std::string cortarNomeBase(std::string base) {
  // The longest name made from the base: "-seguranca.md" and "-endpoints.md".
  constexpr size_t kSufixoMaisLongo = 13;
  constexpr size_t kMaximo = NAME_MAX - kSufixoMaisLongo;
  if (base.size() <= kMaximo) return base;
  size_t fim = kMaximo;
  // Back to the first byte of a character: never half a UTF-8 sequence.
  while (fim > 0 && (static_cast<unsigned char>(base[fim]) & 0xC0) == 0x80) --fim;
  base.resize(fim);
  return base;
}

std::string normalizarNomeArquivo(std::string_view nome) {
  std::string trocado;
  trocado.reserve(nome.size());
  for (size_t i = 0; i < nome.size();) {
    // Control characters (C0 but tab, DEL, C1) in a file name would reach
    // every listing and shell that shows it.
    unsigned char c = static_cast<unsigned char>(nome[i]);
    size_t controle = (c < 0x20 && c != '\t') || c == 0x7F ? 1
                      : c == 0xC2 && i + 1 < nome.size() &&
                              static_cast<unsigned char>(nome[i + 1]) >= 0x80 &&
                              static_cast<unsigned char>(nome[i + 1]) <= 0x9F
                          ? 2
                          : 0;
    if (controle) {
      trocado += '-';
      i += controle;
      continue;
    }
    bool achou = false;
    for (const Troca& t : kTrocas) {
      if (nome.substr(i, t.de.size()) == t.de) {
        trocado += t.para;
        i += t.de.size();
        achou = true;
        break;
      }
    }
    if (!achou) trocado += nome[i++];
  }
  return Minusculas(trocado);
}

std::string padDir(std::string_view s, size_t n) {
  std::string out(s.substr(0, n));
  out.resize(n, ' ');
  return out;
}

InfoAgente infoAgente(std::string_view agente) {
  std::string chave = agente.empty() ? std::string(kAgentePadrao) : Minusculas(agente);
  for (const AgenteConhecido* a : agentes)
    if (a->Agente == chave) return InfoAgente{std::string(a->NomeArquivo), std::string(a->Subdir)};
  return infoAgente(kAgentePadrao);
}

std::string CaminhoEntrada(const InfoAgente& info) {
  return juntarCaminhoEntrada(info.Subdir, info.NomeArquivo);
}

std::string CaminhoEntrada(const AgenteConhecido& a) {
  return juntarCaminhoEntrada(a.Subdir, a.NomeArquivo);
}

std::string tabelaAgentes(std::string_view agenteAtual) {
  std::string atual = dobrarCaixa(agenteAtual);
  std::string out = "\n";
  out += ccinza(std::string("   ") + M->AgentRenameHint + "\n");
  out += ccinza("   ┌─────────────────┬──────────────────────────────────────┐\n");
  out += ccinza("   │ " + padDir(M->AgentTableColAgent, 15) + " │ " +
                padDir(M->AgentTableColFile, 36) + " │\n");
  out += ccinza("   ├─────────────────┼──────────────────────────────────────┤\n");
  for (const AgenteConhecido* a : agentes) {
    if (a->NomeArquivo.empty()) continue;
    std::string linha =
        "   │ " + padDir(a->Agente, 15) + " │ " + padDir(CaminhoEntrada(*a), 36) + " │";
    bool ehAtual = atual.empty() ? a->Agente == kAgentePadrao : atual == a->Agente;
    out += ehAtual ? cverde(linha) : ccinza(linha);
    out += '\n';
  }
  out += ccinza("   └─────────────────┴──────────────────────────────────────┘\n");
  return out;
}

Compilador NovoCompilador(const ArquivoKovra& ast, const ResultadoValidacao& val,
                          const RelatorioSemantico* relSem) {
  Compilador c;
  c.ast = &ast;
  c.val = &val;
  c.relSem = relSem;
  if (ast.Projeto && !ast.Projeto->Nome.empty()) {
    c.baseNome = normalizarNomeArquivo(ast.Projeto->Nome);
  } else if (!ast.Arquivo.empty()) {
    std::string_view elem = ast.Arquivo;
    size_t barra = elem.find_last_of("/\\");
    if (barra != std::string_view::npos) elem.remove_prefix(barra + 1);
    size_t ponto = elem.rfind('.');
    if (ponto != std::string_view::npos) elem = elem.substr(0, ponto);
    c.baseNome = normalizarNomeArquivo(elem);
  } else {
    c.baseNome = "projeto";
  }
  c.baseNome = cortarNomeBase(std::move(c.baseNome));
  c.skills = AnalisarSkills(ast);
  return c;
}

std::vector<ArquivoGerado> Compilador::GerarModulos() const {
  using Renderer = std::string (Compilador::*)() const;
  struct Modulo {
    Renderer gerar;
    std::string_view sufixo;
  };
  static constexpr Modulo kModulos[] = {
      {&Compilador::gerarProjeto, "-projeto.md"},
      {&Compilador::gerarDados, "-dados.md"},
      {&Compilador::gerarRegras, "-regras.md"},
      {&Compilador::gerarEndpoints, "-endpoints.md"},
      {&Compilador::gerarTelas, "-telas.md"},
      {&Compilador::gerarServicos, "-servicos.md"},
      {&Compilador::gerarSeguranca, "-seguranca.md"},
  };
  std::vector<ArquivoGerado> arquivos;
  arquivos.reserve(8);
  for (const Modulo& m : kModulos) {
    std::string conteudo = (this->*m.gerar)();
    if (conteudo.empty()) continue;
    arquivos.push_back({baseNome + std::string(m.sufixo), std::move(conteudo)});
  }
  return arquivos;
}

std::vector<ArquivoGerado> Compilador::GerarTodos(std::vector<ArquivoGerado> extras) const {
  // The extras (the change module) come first, so that the entry file lists
  // them at the top and the agent reads them first.
  std::vector<ArquivoGerado> arquivos = std::move(extras);
  for (ArquivoGerado& a : GerarModulos()) arquivos.push_back(std::move(a));
  std::string agente;
  if (ast->Projeto && ast->Projeto->Stack) agente = ast->Projeto->Stack->Agente;
  InfoAgente info = infoAgente(agente);
  if (info.NomeArquivo.empty()) return arquivos;
  std::string nome = CaminhoEntrada(info);
  std::string entrada = gerarEntrada(arquivos);
  arquivos.push_back({std::move(nome), std::move(entrada)});
  return arquivos;
}

bool EscreverArquivosGerados(const std::string& pasta, const std::vector<ArquivoGerado>& arquivos,
                             std::string* err) {
  if (!CriarDiretorios(pasta, err)) return false;
  for (const ArquivoGerado& a : arquivos) {
    std::string causa, dir;
    EtapaGravacao etapa;
    if (GravarArquivo(pasta, a.Nome, kMarcaBOM, a.Conteudo, &causa, &etapa, &dir)) continue;
    if (etapa == EtapaGravacao::Diretorio && !dir.empty())
      *err = "erro ao criar diretório " + dir + ": " + causa;
    else
      *err = "erro ao gravar " + a.Nome + ": " + causa;
    return false;
  }
  return true;
}
