// The diff command: two sources, or one and itself at a git revision, and
// what changed between them in the format asked for.
#include "cmd_diff.h"

#include <optional>

#include "commands.h"
#include "diff_report.h"
#include "i18n.h"
#include "load.h"
#include "term.h"

namespace {

// Every class, as --fail-on takes them, heaviest first.
std::string nomesDasClasses() {
  std::string out;
  for (ClasseMudanca c : kClassesPorPeso) {
    if (!out.empty()) out += ", ";
    out += NomeDaClasse(c);
  }
  return out;
}

// The value of --fail-on; false with the failure line.
bool lerFalharEm(const std::string& valor, ClasseMudanca* out, std::string* err) {
  if (valor.empty()) {
    *err = Fmt(M->ErrFailOnMissing, nomesDasClasses());
    return false;
  }
  if (!LerClasse(valor, out)) {
    *err = Fmt(M->ErrFailOnUnknown, TextoVisivel(valor), nomesDasClasses());
    return false;
  }
  return true;
}

// Only the model is wanted: lexical problems are the business of check.
bool carregar(const std::string& caminho, Carregado* c, std::string* err) {
  return carregarEParsear(
      caminho, c, err, [](const ProblemaLexico&) {}, /*avisarExtensao=*/false);
}

// The failure of a run in `formato`: a line on the console, a document for
// programs.
int falhar(FormatoSaida formato, const EntradaDiff& e, const char* Messages::*chave,
           const std::string& err) {
  if (formato == FormatoSaida::Texto || formato == FormatoSaida::Markdown) {
    ImprimirFalha(err);
  } else {
    Escrever(RenderizarFalhaDiff(formato, e, {NomeDaChave(chave), err}));
  }
  return 1;
}

}  // namespace

bool CompararComRevisao(const std::string& caminho, const std::string& rev,
                        const ArquivoKovra& atual, MudancasDesde* out, std::string* err) {
  if (rev.empty()) {
    *err = M->ErrSinceMissing;
    return false;
  }
  if (caminho == "-") {
    *err = M->ErrSinceStdin;
    return false;
  }
  out->Revisao = rev;
  out->Novo = NomeDaFonte(caminho);
  out->Antigo = out->Novo + "@" + rev;
  Carregado antigo;
  if (!CarregarNaRevisao(caminho, rev, out->Antigo, &antigo, &out->Ausente, &out->Commit, err))
    return false;
  out->Mudancas = CompararModelos(antigo.ast, atual);
  return true;
}

ArquivoGerado ArquivoMudancas(const MudancasDesde& d, std::string_view base) {
  EntradaDiff e;
  e.Antigo = d.Antigo;
  e.Novo = d.Novo;
  e.Desde = d.Revisao;
  e.Commit = d.Commit;
  e.AntigoAusente = d.Ausente;
  e.Mudancas = d.Mudancas;
  return {std::string(base) + std::string(kSufixoModuloMudancas), ModuloMudancas(e)};
}

std::string LinhaMudancasDesde(const MudancasDesde& d, std::string_view base) {
  const ContagemMudancas c = ContarMudancas(d.Mudancas);
  const std::string nome = std::string(base) + std::string(kSufixoModuloMudancas);
  return "  " +
         Fmt(M->CompileSinceWritten, c.Total(), TextoVisivel(d.Revisao),
             c.PorClasse[static_cast<size_t>(ClasseMudanca::Quebra)], negrito(TextoVisivel(nome))) +
         "\n";
}

int cmdDiff(const Options& op) {
  std::string err;
  FormatoSaida formato;
  if (!LerFormato(op.formato, kFormatosDiff, "diff", &formato, &err)) {
    ImprimirFalha(err);
    return 1;
  }
  EntradaDiff e;
  ClasseMudanca limite;
  if (op.falharEm) {
    if (!lerFalharEm(*op.falharEm, &limite, &err)) {
      ImprimirFalha(err);
      return 1;
    }
    e.FalharEm = limite;
  }
  if (op.desde && op.desde->empty()) {
    ImprimirFalha(M->ErrSinceMissing);
    return 1;
  }
  const std::vector<std::string> fontes = FontesDe(op);
  if (fontes.size() != (op.desde ? 1u : 2u)) {
    ImprimirFalha(Fmt(M->ErrDiffSources, fontes.size()));
    return 1;
  }

  const bool desde = op.desde.has_value();
  const std::string nomeNovo = NomeDaFonte(fontes.back());
  const std::string nomeAntigo = desde ? nomeNovo + "@" + *op.desde : NomeDaFonte(fontes[0]);
  e.Antigo = nomeAntigo;
  e.Novo = nomeNovo;
  if (desde) e.Desde = *op.desde;

  Carregado antigo, novo;
  std::string commit;
  if (desde) {
    if (fontes[0] == "-") return falhar(formato, e, &Messages::ErrSinceStdin, M->ErrSinceStdin);
    if (!CarregarNaRevisao(fontes[0], *op.desde, nomeAntigo, &antigo, &e.AntigoAusente, &commit,
                           &err))
      return falhar(formato, e, antigo.chaveErro, err);
    e.Commit = commit;
  } else if (!carregar(fontes[0], &antigo, &err)) {
    return falhar(formato, e, antigo.chaveErro, err);
  }
  if (!carregar(fontes.back(), &novo, &err)) return falhar(formato, e, novo.chaveErro, err);

  const std::vector<Mudanca> mudancas = CompararModelos(antigo.ast, novo.ast);
  e.Mudancas = mudancas;
  Escrever(RenderizarDiff(formato, e));
  // The report is what diff makes: unwritten, it failed.
  return FalhouDiff(e) || !SaidaCompleta() ? 1 : 0;
}
