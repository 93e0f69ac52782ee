#include "options.h"

#include <algorithm>
#include <cstdint>

#include "commands.h"
#include "utf8.h"

namespace {

constexpr Comandos kArquivo = Bit(Comando::Check) | Bit(Comando::Info);
// The commands that read sources, and may read several.
constexpr Comandos kFontes = kArquivo | Bit(Comando::Compile);

// Command words first, then options; the completions and the man page list
// the same words (a test holds them to it).
constexpr LinhaOpcao kTabela[] = {
    {.tipo = TipoLinha::Palavra, .nome = "new", .apelidos = {"novo", "criar"},
     .comandos = Bit(Comando::New), .ajuda = &Messages::HelpCmdNew,
     .comando = Comando::New, .executar = &cmdNew, .semArquivo = &Messages::ErrNewNoName,
     .exemplo = &Messages::ExampleNew},
    {.tipo = TipoLinha::Palavra, .nome = "compile", .apelidos = {"compilar"},
     .comandos = Bit(Comando::Compile), .ajuda = &Messages::HelpCmdCompile,
     .comando = Comando::Compile, .executar = &cmdCompile,
     .semArquivo = &Messages::ErrCompileNoFile, .exemplo = &Messages::ExampleCompile,
     .notas = &Messages::HelpCompileTargets},
    {.tipo = TipoLinha::Palavra, .nome = "check", .apelidos = {"validar", "verificar"},
     .comandos = Bit(Comando::Check), .ajuda = &Messages::HelpCmdCheck,
     .comando = Comando::Check, .executar = &cmdCheck, .semArquivo = &Messages::ErrCheckNoFile,
     .exemplo = &Messages::ExampleCheck},
    {.tipo = TipoLinha::Palavra, .nome = "info", .comandos = Bit(Comando::Info),
     .ajuda = &Messages::HelpCmdInfo, .comando = Comando::Info, .executar = &cmdInfo,
     .semArquivo = &Messages::ErrInfoNoFile, .exemplo = &Messages::ExampleInfo},
    {.tipo = TipoLinha::Palavra, .nome = "lsp", .comandos = Bit(Comando::Lsp),
     .ajuda = &Messages::HelpCmdLsp, .extensao = true, .comando = Comando::Lsp,
     .executar = &cmdLsp, .exemplo = &Messages::ExampleLsp},
    // Its argument, a source or a directory of them, may be left out: the
    // current directory.
    {.tipo = TipoLinha::Palavra, .nome = "mcp", .comandos = Bit(Comando::Mcp),
     .ajuda = &Messages::HelpCmdMcp, .extensao = true, .comando = Comando::Mcp,
     .executar = &cmdMcp, .exemplo = &Messages::ExampleMcp, .notas = &Messages::HelpMcpTools},
    // Alone, the whole help; with a command word, that command's.
    {.tipo = TipoLinha::Palavra, .nome = "help", .apelidos = {"ajuda"},
     .comandos = Bit(Comando::Help), .ajuda = &Messages::HelpCmdHelp, .extensao = true,
     .comando = Comando::Help, .executar = &cmdHelp, .exemplo = &Messages::ExampleHelp},

    {.tipo = TipoLinha::Encerra, .nome = "--version", .apelidos = {"-v"},
     .comandos = kTodosComandos, .ajuda = &Messages::HelpOptVersion,
     .marca = &Options::versao},
    {.tipo = TipoLinha::Encerra, .nome = "--help", .apelidos = {"-h"},
     .comandos = kTodosComandos, .ajuda = &Messages::HelpOptHelp, .marca = &Options::ajuda},
    {.tipo = TipoLinha::Valor, .nome = "--output", .apelidos = {"-o"},
     .comandos = Bit(Comando::Compile), .ajuda = &Messages::HelpOptOutput,
     .texto = &Options::saida},
    {.tipo = TipoLinha::Marca, .nome = "--semantic", .comandos = Bit(Comando::Compile),
     .ajuda = &Messages::HelpOptSemantic, .marca = &Options::semantic},
    // A trailing --agents is kept, as an empty list that compile refuses:
    // the user asked for targets and named none.
    {.tipo = TipoLinha::ValorOuVazio, .nome = "--agents", .comandos = Bit(Comando::Compile),
     .ajuda = &Messages::HelpOptAgents, .extensao = true, .opcional = &Options::agentes},
    // A trailing --format is an error that check and info report.
    {.tipo = TipoLinha::ValorOuVazio, .nome = "--format",
     .comandos = kArquivo | Bit(Comando::Diff) | Bit(Comando::Graph) | Bit(Comando::Verify),
     .ajuda = &Messages::HelpOptFormat, .extensao = true, .opcional = &Options::formato},
    {.tipo = TipoLinha::Marca, .nome = "--strict",
     .comandos = Bit(Comando::Check) | Bit(Comando::Verify),
     .ajuda = &Messages::HelpOptStrict, .extensao = true, .marca = &Options::estrito},
    // An editor or a pipe names what it sends on standard input ("-").
    {.tipo = TipoLinha::Valor, .nome = "--stdin-name", .comandos = kFontes | Bit(Comando::Diff),
     .ajuda = &Messages::HelpOptStdinName, .extensao = true, .texto = &Options::nomeEntrada},
    {.tipo = TipoLinha::Idioma, .nome = "--pt-br", .comandos = kTodosComandos,
     .ajuda = &Messages::HelpOptPtBr, .marca = &Options::ptBr},
    {.tipo = TipoLinha::Marca, .nome = "--lint",
     .comandos = Bit(Comando::Check) | Bit(Comando::Compile), .ajuda = &Messages::HelpOptLint,
     .extensao = true, .marca = &Options::lint},
    // Later commands after every older row, so that --help only gains lines
    // at its end.
    {.tipo = TipoLinha::Palavra, .nome = "diff",
     .comandos = Bit(Comando::Diff), .ajuda = &Messages::HelpCmdDiff, .extensao = true,
     .comando = Comando::Diff, .executar = &cmdDiff, .exemplo = &Messages::ExampleDiff},
    {.tipo = TipoLinha::Palavra, .nome = "graph", .comandos = Bit(Comando::Graph),
     .ajuda = &Messages::HelpCmdGraph, .extensao = true, .comando = Comando::Graph,
     .executar = &cmdGraph, .semArquivo = &Messages::ErrGraphNoFile,
     .exemplo = &Messages::ExampleGraph},
    {.tipo = TipoLinha::Marca, .nome = "--mcp", .comandos = Bit(Comando::Compile),
     .ajuda = &Messages::HelpOptMcp, .extensao = true, .marca = &Options::mcp},
    // Trailing, they are errors that their commands report.
    {.tipo = TipoLinha::ValorOuVazio, .nome = "--since",
     .comandos = Bit(Comando::Compile) | Bit(Comando::Diff), .ajuda = &Messages::HelpOptSince,
     .extensao = true, .opcional = &Options::desde},
    {.tipo = TipoLinha::ValorOuVazio, .nome = "--fail-on", .comandos = Bit(Comando::Diff),
     .ajuda = &Messages::HelpOptFailOn, .extensao = true, .opcional = &Options::falharEm},
    // A trailing --install is an error that mcp reports, with the targets.
    {.tipo = TipoLinha::ValorOuVazio, .nome = "--install", .comandos = Bit(Comando::Mcp),
     .ajuda = &Messages::HelpOptInstall, .extensao = true, .opcional = &Options::instalar},
    {.tipo = TipoLinha::ValorOuVazio, .nome = "--view", .comandos = Bit(Comando::Graph),
     .ajuda = &Messages::HelpOptView, .extensao = true, .opcional = &Options::vista},
    {.tipo = TipoLinha::Marca, .nome = "--diagrams", .comandos = Bit(Comando::Compile),
     .ajuda = &Messages::HelpOptDiagrams, .extensao = true, .marca = &Options::diagramas},
    {.tipo = TipoLinha::Marca, .nome = "--check", .comandos = Bit(Comando::Compile),
     .ajuda = &Messages::HelpOptCheck, .extensao = true, .marca = &Options::conferir},
    // After every older row, so that --help only gains lines at its end.
    {.tipo = TipoLinha::Palavra, .nome = "verify",
     .comandos = Bit(Comando::Verify), .ajuda = &Messages::HelpCmdVerify, .extensao = true,
     .comando = Comando::Verify, .executar = &cmdVerify, .semArquivo = &Messages::ErrVerifyNoFile,
     .exemplo = &Messages::ExampleVerify, .notas = &Messages::HelpVerifyNotes},
    {.tipo = TipoLinha::Valor, .nome = "--db", .comandos = Bit(Comando::Verify),
     .ajuda = &Messages::HelpOptDb, .extensao = true, .texto = &Options::banco},
    {.tipo = TipoLinha::Lista, .nome = "--openapi", .comandos = Bit(Comando::Verify),
     .ajuda = &Messages::HelpOptOpenapi, .extensao = true, .lista = &Options::openapi},
    {.tipo = TipoLinha::Valor, .nome = "--db-schema", .comandos = Bit(Comando::Verify),
     .ajuda = &Messages::HelpOptDbSchema, .extensao = true, .texto = &Options::esquemaBanco},
    {.tipo = TipoLinha::Valor, .nome = "--naming", .comandos = Bit(Comando::Verify),
     .ajuda = &Messages::HelpOptNaming, .extensao = true, .texto = &Options::regraNomes},
    // After every older row, so that --help only gains lines at its end.
    {.tipo = TipoLinha::Palavra, .nome = "fmt", .apelidos = {"formatar"},
     .comandos = Bit(Comando::Fmt), .ajuda = &Messages::HelpCmdFmt, .extensao = true,
     .comando = Comando::Fmt, .executar = &cmdFmt, .semArquivo = &Messages::ErrFmtNoFile,
     .exemplo = &Messages::ExampleFmt},
    // The same flag as compile's --check (the reader meets that row first),
    // with fmt's own help line.
    {.tipo = TipoLinha::Marca, .nome = "--check", .comandos = Bit(Comando::Fmt),
     .ajuda = &Messages::HelpOptFmtCheck, .extensao = true, .marca = &Options::conferir},
};

bool grafada(const LinhaOpcao& l, std::string_view palavra) {
  if (l.nome == palavra) return true;
  for (std::string_view a : l.apelidos)
    if (!a.empty() && a == palavra) return true;
  return false;
}

// The option row spelt exactly `palavra`; null for any other word.
const LinhaOpcao* acharOpcao(std::string_view palavra) {
  for (const LinhaOpcao& l : kTabela)
    if (l.tipo != TipoLinha::Palavra && grafada(l, palavra)) return &l;
  return nullptr;
}

// The command word row of `minusculo`, already lower-cased; null if none.
const LinhaOpcao* acharPalavra(std::string_view minusculo) {
  for (const LinhaOpcao& l : kTabela)
    if (l.tipo == TipoLinha::Palavra && grafada(l, minusculo)) return &l;
  return nullptr;
}

// Levenshtein distance in bytes; option spellings are ASCII.
size_t distancia(std::string_view a, std::string_view b) {
  std::vector<size_t> linha(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) linha[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = linha[0];
    linha[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t acima = linha[j];
      linha[j] = std::min({acima + 1, linha[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = acima;
    }
  }
  return linha[b.size()];
}

// The option spelling nearest to `palavra`, case aside; the first in table
// order on a tie.
std::string_view opcaoMaisProxima(std::string_view original) {
  const std::string palavra = Minusculas(original);
  std::string_view melhor;
  size_t menor = SIZE_MAX;
  for (const LinhaOpcao& l : kTabela) {
    if (l.tipo == TipoLinha::Palavra) continue;
    for (std::string_view g : {l.nome, l.apelidos[0], l.apelidos[1]}) {
      if (g.empty()) continue;
      const size_t d = distancia(palavra, g);
      if (d < menor) {
        menor = d;
        melhor = g;
      }
    }
  }
  return melhor;
}

// A word the reader refuses: it looks like an option and is none. A spelling
// in another case ("--PT-BR") and "-" (standard input) stay positional words.
bool opcaoDesconhecida(const std::string& palavra) {
  return palavra.size() > 1 && palavra[0] == '-' && !acharOpcao(Minusculas(palavra));
}

}  // namespace

std::span<const LinhaOpcao> TabelaOpcoes() { return kTabela; }

bool TomaValor(const LinhaOpcao& linha) {
  return linha.tipo == TipoLinha::Valor || linha.tipo == TipoLinha::ValorOuVazio ||
         linha.tipo == TipoLinha::Lista;
}

const LinhaOpcao* AcharComando(std::string_view palavra) {
  return acharPalavra(Minusculas(palavra));
}

const LinhaOpcao* LinhaDoComando(Comando c) {
  for (const LinhaOpcao& l : kTabela)
    if (l.tipo == TipoLinha::Palavra && l.comando == c) return &l;
  return nullptr;  // unreachable: every command has its row
}

Options LerOpcoes(const std::vector<std::string>& args) {
  Options op;
  // The language comes first, so that even the help is in it.
  for (const std::string& a : args) {
    const LinhaOpcao* l = acharOpcao(a);
    if (l && l->tipo == TipoLinha::Idioma) op.*(l->marca) = true;
  }
  if (args.empty()) {
    op.ajuda = true;
    return op;
  }

  // Help and version win over everything else, even where they stand as the
  // value of another option; the first one seen decides.
  for (const std::string& a : args) {
    const LinhaOpcao* l = acharOpcao(a);
    if (l && l->tipo == TipoLinha::Encerra) {
      op.*(l->marca) = true;
      return op;
    }
  }

  std::vector<const std::string*> posicionais;
  for (size_t i = 0; i < args.size(); ++i) {
    const LinhaOpcao* l = acharOpcao(args[i]);
    if (!l && opcaoDesconhecida(args[i])) {
      op.opcaoDesconhecida = args[i];
      op.sugestao = opcaoMaisProxima(args[i]);
      return op;
    }
    if (!l) {
      posicionais.push_back(&args[i]);
      continue;
    }
    const bool temValor = i + 1 < args.size();
    switch (l->tipo) {
      case TipoLinha::Marca: op.*(l->marca) = true; break;
      case TipoLinha::Valor:
        if (temValor) op.*(l->texto) = args[++i];
        break;
      case TipoLinha::ValorOuVazio:
        op.*(l->opcional) = temValor ? args[++i] : std::string();
        break;
      case TipoLinha::Lista:
        if (temValor) (op.*(l->lista)).push_back(args[++i]);
        break;
      case TipoLinha::Palavra:
      case TipoLinha::Idioma:
      case TipoLinha::Encerra: break;
    }
  }

  if (posicionais.empty()) {
    op.ajuda = true;
    return op;
  }
  op.palavra = *posicionais[0];
  if (posicionais.size() > 1) op.arquivo = *posicionais[1];
  const std::string minusculo = Minusculas(op.palavra);
  if (const LinhaOpcao* l = acharPalavra(minusculo)) {
    op.comando = l->comando;
    if (op.comando == Comando::Help && op.arquivo.empty()) {
      op.comando.reset();
      op.ajuda = true;
    }
  } else if (minusculo.ends_with(".kovra")) {
    op.comando = Comando::Compile;
    op.dica = true;
    op.arquivo = op.palavra;
  }
  // diff compares its words whatever they are called: two files from git
  // difftool, say, need not end in ".kovra"; fmt formats every file named.
  if (op.comando == Comando::Diff || op.comando == Comando::Fmt) {
    for (size_t i = 1; i < posicionais.size(); ++i) op.arquivos.push_back(*posicionais[i]);
  }
  // Further words that name sources are read too, in order; any other stays
  // ignored.
  if (op.comando && (Bit(*op.comando) & kFontes) && !op.arquivo.empty()) {
    op.arquivos.push_back(op.arquivo);
    for (size_t i = op.dica ? 1 : 2; i < posicionais.size(); ++i)
      if (*posicionais[i] == "-" || Minusculas(*posicionais[i]).ends_with(".kovra"))
        op.arquivos.push_back(*posicionais[i]);
  }
  return op;
}

std::vector<std::string> FontesDe(const Options& op) {
  if (!op.arquivos.empty()) return op.arquivos;
  return {op.arquivo};
}

std::string AjudaDasExtensoes() {
  std::string out;
  for (const LinhaOpcao& l : kTabela) {
    if (!l.extensao) continue;
    out += "    ";
    out += M->*(l.ajuda);
    out += '\n';
  }
  return out;
}

std::string AjudaDoComando(Comando c) {
  const LinhaOpcao* comando = LinhaDoComando(c);
  std::string out = "\n  ";
  out += M->HelpUsageHeader;
  out += "\n    ";
  out += M->*(comando->ajuda);
  out += "\n\n  ";
  out += M->HelpOptionsHeader;
  out += '\n';
  // Help and version end the line wherever they stand: not options of one
  // command.
  for (const LinhaOpcao& l : kTabela) {
    if (l.tipo == TipoLinha::Palavra || l.tipo == TipoLinha::Encerra) continue;
    if (!(l.comandos & Bit(c))) continue;
    out += "    ";
    out += M->*(l.ajuda);
    out += '\n';
  }
  out += "\n  ";
  out += M->HelpExampleHeader;
  out += "\n    ";
  out += M->*(comando->exemplo);
  out += "\n\n";
  // What the command offers beyond its options: the MCP server's tools,
  // compile's agent targets.
  if (comando->notas) {
    out += "  ";
    out += M->*(comando->notas);
    out += "\n\n";
  }
  return out;
}

std::string ListaDeComandos() {
  std::string out;
  for (const LinhaOpcao& l : kTabela) {
    if (l.tipo != TipoLinha::Palavra) continue;
    if (!out.empty()) out += ", ";
    out += l.nome;
  }
  return out;
}
