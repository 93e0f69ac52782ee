#include "options.h"

#include "commands.h"
#include "utf8.h"

namespace {

constexpr Comandos kArquivo = Bit(Comando::Check) | Bit(Comando::Info);

// Command words first, then options; the completions and the man page list
// the same words (a test holds them to it).
constexpr LinhaOpcao kTabela[] = {
    {.tipo = TipoLinha::Palavra, .nome = "new", .apelidos = {"novo", "criar"},
     .comandos = Bit(Comando::New), .ajuda = &Messages::HelpCmdNew,
     .comando = Comando::New, .executar = &cmdNew, .semArquivo = &Messages::ErrNewNoName},
    {.tipo = TipoLinha::Palavra, .nome = "compile", .apelidos = {"compilar"},
     .comandos = Bit(Comando::Compile), .ajuda = &Messages::HelpCmdCompile,
     .comando = Comando::Compile, .executar = &cmdCompile,
     .semArquivo = &Messages::ErrCompileNoFile},
    {.tipo = TipoLinha::Palavra, .nome = "check", .apelidos = {"validar", "verificar"},
     .comandos = Bit(Comando::Check), .ajuda = &Messages::HelpCmdCheck,
     .comando = Comando::Check, .executar = &cmdCheck, .semArquivo = &Messages::ErrCheckNoFile},
    {.tipo = TipoLinha::Palavra, .nome = "info", .comandos = Bit(Comando::Info),
     .ajuda = &Messages::HelpCmdInfo, .comando = Comando::Info, .executar = &cmdInfo,
     .semArquivo = &Messages::ErrInfoNoFile},
    {.tipo = TipoLinha::Palavra, .nome = "lsp", .comandos = Bit(Comando::Lsp),
     .ajuda = &Messages::HelpCmdLsp, .extensao = true, .comando = Comando::Lsp,
     .executar = &cmdLsp},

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
    {.tipo = TipoLinha::ValorOuVazio, .nome = "--format", .comandos = kArquivo,
     .ajuda = &Messages::HelpOptFormat, .extensao = true, .opcional = &Options::formato},
    {.tipo = TipoLinha::Marca, .nome = "--strict", .comandos = Bit(Comando::Check),
     .ajuda = &Messages::HelpOptStrict, .extensao = true, .marca = &Options::estrito},
    {.tipo = TipoLinha::Idioma, .nome = "--pt-br", .comandos = kTodosComandos,
     .ajuda = &Messages::HelpOptPtBr, .marca = &Options::ptBr},
    {.tipo = TipoLinha::Marca, .nome = "--lint",
     .comandos = Bit(Comando::Check) | Bit(Comando::Compile), .ajuda = &Messages::HelpOptLint,
     .extensao = true, .marca = &Options::lint},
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

}  // namespace

std::span<const LinhaOpcao> TabelaOpcoes() { return kTabela; }

bool TomaValor(const LinhaOpcao& linha) {
  return linha.tipo == TipoLinha::Valor || linha.tipo == TipoLinha::ValorOuVazio;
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

  // An unrecognised option is an ordinary word.
  std::vector<const std::string*> posicionais;
  for (size_t i = 0; i < args.size(); ++i) {
    const LinhaOpcao* l = acharOpcao(args[i]);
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
  } else if (minusculo.ends_with(".kovra")) {
    op.comando = Comando::Compile;
    op.dica = true;
    op.arquivo = op.palavra;
  }
  return op;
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
