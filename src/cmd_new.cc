// The `new` command: writes a skeleton source file holding every block.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "file_io.h"
#include "commands.h"
#include "i18n.h"
#include "term.h"
#include "utf8.h"

namespace {

// The skeleton. Keywords are always Portuguese; its 24 "%s" take the header
// lines, the section titles, the project name and the hints, in that order.
constexpr const char* kModelo =
    "// ============================================================\n"
    "%s\n"
    "%s\n"
    "// ============================================================\n"
    "\n"
    "// ──────────────────────────────────────────────────────────\n"
    "%s\n"
    "// ──────────────────────────────────────────────────────────\n"
    "1. Projeto\n"
    "   nome: \"%s\"\n"
    "   versao: \"1.0\"\n"
    "   descricao: \"%s\"\n"
    "\n"
    "1.1. Stack\n"
    "   frontend: recomendar\n"
    "   backend: recomendar\n"
    "   banco: recomendar\n"
    "   autenticacao: recomendar\n"
    "   agente: claude-code\n"
    "\n"
    "// 1.2. Convenções\n"
    "//    idioma-do-codigo: português\n"
    "%s\n"
    "\n"
    "// 1.3. Skills\n"
    "//    - pdf-reading\n"
    "//    - xlsx\n"
    "\n"
    "// ──────────────────────────────────────────────────────────\n"
    "%s\n"
    "// ──────────────────────────────────────────────────────────\n"
    "2. Banco de Dados\n"
    "\n"
    "// 2.0. Configuração\n"
    "//    multitenancy: nao\n"
    "//    escopo: global\n"
    "\n"
    "2.1. Tabela NomeDaTabela\n"
    "   estrutura: recomendar\n"
    "   - %s\n"
    "\n"
    "// ──────────────────────────────────────────────────────────\n"
    "%s\n"
    "// ──────────────────────────────────────────────────────────\n"
    "3. Regras de Negócio\n"
    "\n"
    "3.1. Regra NomeDaRegra\n"
    "   contexto: %s\n"
    "   condicao: %s\n"
    "   acao: %s\n"
    "\n"
    "// ──────────────────────────────────────────────────────────\n"
    "%s\n"
    "// ──────────────────────────────────────────────────────────\n"
    "4. Endpoints\n"
    "\n"
    "4.1. Endpoint NomeDoEndpoint\n"
    "   rota: POST /recurso\n"
    "   autenticacao: obrigatoria\n"
    "\n"
    "4.1.1. Dados de Entrada\n"
    "   %s: texto, obrigatorio\n"
    "\n"
    "4.1.2. Respostas\n"
    "   201: %s\n"
    "   400: %s\n"
    "\n"
    "// ──────────────────────────────────────────────────────────\n"
    "%s\n"
    "// ──────────────────────────────────────────────────────────\n"
    "5. Telas\n"
    "\n"
    "5.1. Tela NomeDaTela\n"
    "   rota: %s\n"
    "   autenticacao: obrigatoria\n"
    "   layout: recomendar\n"
    "   - %s\n"
    "\n"
    "// ──────────────────────────────────────────────────────────\n"
    "%s\n"
    "// ──────────────────────────────────────────────────────────\n"
    "6. Segurança\n"
    "   acesso: %s\n"
    "   - %s\n"
    "\n"
    "// ──────────────────────────────────────────────────────────\n"
    "%s\n"
    "// ──────────────────────────────────────────────────────────\n"
    "// 7. Serviços\n"
    "//\n"
    "// 7.1. Serviço NomeDoServico\n"
    "//    periodicidade: 24 horas\n"
    "//    horario: 03:00\n"
    "//    - %s\n";

constexpr std::string_view kExtensao = ".kovra";

// The skeleton for `nome` (already without its ".kovra" ending), BOM included.
std::string montarModelo(const std::string& nome) {
  std::string texto(kMarcaBOM);
  texto += FormatarLista(
      kModelo,
      {Fmt(M->TplHeaderLine1, nome), Fmt(M->TplHeaderLine2, nome),
       Fmt(M->TplSection1), PrimeiraMaiuscula(nome), Fmt(M->TplDescHint),
       Fmt(M->TplConvHint), Fmt(M->TplSection2), Fmt(M->TplTableHint),
       Fmt(M->TplSection3), Fmt(M->TplRuleCtxHint), Fmt(M->TplRuleCondHint),
       Fmt(M->TplRuleActionHint), Fmt(M->TplSection4), Fmt(M->TplFieldName),
       Fmt(M->Tpl201Desc), Fmt(M->Tpl400Desc), Fmt(M->TplSection5),
       Fmt(M->TplScreenRoute), Fmt(M->TplScreenHint), Fmt(M->TplSection6),
       Fmt(M->TplSecAccess), Fmt(M->TplSecHint), Fmt(M->TplSection7),
       Fmt(M->TplServiceHint)});
  return texto;
}

// Creates `destino` exclusively with mode 0644 and writes `conteudo`.
// Returns 0 or the errno of the failure; EEXIST means something is there.
int criarExclusivo(const std::string& destino, std::string_view conteudo) {
  // O_EXCL also refuses a symbolic link, dangling or not, so a file that
  // appeared after the existence test is never overwritten or followed.
  int fd = ::open(destino.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int e = 0;
  if (!EscreverTudo(fd, conteudo)) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e != 0) {
    // The file is ours and incomplete; leaving it would block the next run.
    ::unlink(destino.c_str());
  }
  return e;
}

}  // namespace

int cmdNew(const Options& op) {
  std::string nome = op.arquivo;
  if (nome.size() >= kExtensao.size() &&
      std::string_view(nome).substr(nome.size() - kExtensao.size()) == kExtensao) {
    nome.resize(nome.size() - kExtensao.size());
  }
  const std::string destino = nome + std::string(kExtensao);
  // The name as typed may hold bytes a terminal acts on; quoted for the
  // shell, it still does.
  const std::string visivel = TextoVisivel(destino);
  const std::string palavra = TextoVisivel(PalavraShell(destino));

  // lstat: a dangling symbolic link counts as existing too.
  struct stat st;
  if (::lstat(destino.c_str(), &st) == 0) {
    ImprimirFalha(Fmt(M->NewErrExists, visivel));
    return 1;
  }

  int e = criarExclusivo(destino, montarModelo(nome));
  if (e == EEXIST) {
    ImprimirFalha(Fmt(M->NewErrExists, visivel));
    return 1;
  }
  if (e != 0) {
    ImprimirFalha(Fmt(M->NewErrCreate, visivel, std::strerror(e)));
    return 1;
  }

  std::string s = "\n";
  s += "  " + cverde(Fmt(M->NewCreated, visivel)) + "\n";
  s += "\n";
  s += "  " + Fmt(M->NewNextSteps) + "\n";
  s += "    " + Fmt(M->NewStep1, negrito(visivel)) + "\n";
  s += "    " + Fmt(M->NewStep2, negrito("zararudad check " + palavra)) + "\n";
  s += "    " + Fmt(M->NewStep3, negrito("zararudad compile " + palavra)) + "\n";
  s += "\n";
  Escrever(s);
  return 0;
}
