// The entry point: language selection, help and version, option collection
// and dispatch to one command. Everything is printed to standard output.
#include <csignal>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "i18n.h"
#include "term.h"
#include "utf8.h"
#include "versao.h"

namespace {

constexpr const char* kAutor = "zararudad developers";

enum class Comando { New, Compile, Check, Info, Lsp };

struct PalavraComando {
  std::string_view palavra;
  Comando comando;
  const char* Messages::*semArquivo;  // printed when the argument is missing;
                                      // null for a command that takes none
};

constexpr PalavraComando kPalavras[] = {
    {"new", Comando::New, &Messages::ErrNewNoName},
    {"novo", Comando::New, &Messages::ErrNewNoName},
    {"criar", Comando::New, &Messages::ErrNewNoName},
    {"compile", Comando::Compile, &Messages::ErrCompileNoFile},
    {"compilar", Comando::Compile, &Messages::ErrCompileNoFile},
    {"check", Comando::Check, &Messages::ErrCheckNoFile},
    {"validar", Comando::Check, &Messages::ErrCheckNoFile},
    {"verificar", Comando::Check, &Messages::ErrCheckNoFile},
    {"info", Comando::Info, &Messages::ErrInfoNoFile},
    {"lsp", Comando::Lsp, nullptr},
};

const PalavraComando* acharComando(std::string_view minusculo) {
  for (const auto& p : kPalavras) {
    if (p.palavra == minusculo) return &p;
  }
  return nullptr;
}

// The help text in the active language, filled with version and author.
std::string buildHelpText() {
  return Fmt(TextoDeAjuda(), kVersao, kAutor);
}

// Prints the version block; always succeeds.
int cmdVersion() {
  std::string s = "\n";
  s += Fmt("  KOVRA Compiler v%s\n", kVersao);
  s += Fmt("  %s: %s\n", "Author", kAutor);
  s += Fmt("  %s\n", M->VersionLanguage);
  s += Fmt("  %s\n", M->VersionSyntax);
  s += "\n";
  Escrever(s);
  return 0;
}

int chamar(Comando c, const std::string& arquivo, const std::string& output,
           bool semantic, const std::optional<std::string>& agentes,
           const OpcoesRelatorio& relatorio) {
  switch (c) {
    case Comando::New: return cmdNew(arquivo);
    case Comando::Compile: return cmdCompile(arquivo, output, semantic, agentes);
    // The report is all that check and info make: unwritten, they failed.
    case Comando::Check: return cmdCheck(arquivo, relatorio) == 0 && SaidaCompleta() ? 0 : 1;
    case Comando::Info: return cmdInfo(arquivo, relatorio) == 0 && SaidaCompleta() ? 0 : 1;
    case Comando::Lsp: return cmdLsp();
  }
  return 1;
}

// Runs the command line `args` (program name excluded); returns the exit code.
int executar(const std::vector<std::string>& args) {
  // The language is chosen before anything is printed, help included.
  for (const auto& a : args) {
    if (a == "--pt-br") {
      M = &messagesPT;
      break;
    }
  }

  if (args.empty()) {
    Escrever(buildHelpText());
    return 0;
  }

  // Help and version win over everything else; the first one seen decides.
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      Escrever(buildHelpText());
      return 0;
    }
    if (a == "--version" || a == "-v") return cmdVersion();
  }

  std::string output;
  bool semantic = false;
  std::optional<std::string> agentes;  // absent: the source's agent decides
  OpcoesRelatorio relatorio;
  std::vector<std::string> posicionais;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--output") {
      // A trailing "-o" has no value and is dropped.
      if (i + 1 < args.size()) output = args[++i];
    } else if (a == "--agents") {
      // Unlike "-o", a trailing "--agents" is kept, as an empty list that
      // compile refuses: the user asked for targets and named none.
      agentes = i + 1 < args.size() ? args[++i] : std::string();
    } else if (a == "--pt-br") {
      continue;
    } else if (a == "--semantic") {
      semantic = true;
    } else if (a == "--format") {
      // Unlike "-o", a trailing "--format" is an error: check and info say so.
      relatorio.formato = i + 1 < args.size() ? args[++i] : std::string();
    } else if (a == "--strict") {
      relatorio.estrito = true;
    } else {
      posicionais.push_back(a);
    }
  }

  if (posicionais.empty()) {
    Escrever(buildHelpText());
    return 0;
  }

  const std::string& comando = posicionais[0];
  const std::string arquivo = posicionais.size() > 1 ? posicionais[1] : std::string();
  const std::string minusculo = Minusculas(comando);

  if (const PalavraComando* p = acharComando(minusculo)) {
    if (arquivo.empty() && p->semArquivo) {
      ImprimirFalha(M->*(p->semArquivo));
      return 1;
    }
    return chamar(p->comando, arquivo, output, semantic, agentes, relatorio);
  }

  if (minusculo.ends_with(".kovra")) {
    Escrever(camarelo("Hint:") + " " + Fmt(M->HintCompile, comando) + "\n");
    return cmdCompile(comando, output, semantic, agentes);
  }

  ImprimirFalha(Fmt(M->ErrUnknownCmd, comando));
  Escrever(Fmt(M->ErrUseHelp) + "\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard output or a file-size limit must not kill the process
  // half way: the write fails instead, and the command reports or goes on.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    std::vector<std::string> args;
    args.reserve(argc > 0 ? static_cast<size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return executar(args);
  } catch (const std::bad_alloc&) {
    // The model, the largest user of memory, is gone by now.
    ImprimirFalha(M->ErrOutOfMemory);
    return 1;
  }
}
