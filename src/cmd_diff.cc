// The diff command: two versions of a description (files, standard input,
// or files as a git revision holds them), and what changed between them in
// the format asked for.
#include "cmd_diff.h"

#include <sys/stat.h>

#include <optional>

#include "commands.h"
#include "diff_report.h"
#include "i18n.h"
#include "load.h"
#include "term.h"
#include "validator.h"

namespace {

// A usage error: the command line is wrong, nothing was compared.
constexpr int kSaidaUso = 2;

constexpr LimiteFalha kLimites[] = {LimiteFalha::Quebra, LimiteFalha::Qualquer, LimiteFalha::Nunca};

std::string nomesDosLimites() {
  std::string out;
  for (LimiteFalha l : kLimites) {
    if (!out.empty()) out += ", ";
    out += NomeDoLimite(l);
  }
  return out;
}

// The value of --fail-on; false with the failure line.
bool lerLimite(const std::string& valor, LimiteFalha* out, std::string* err) {
  if (valor.empty()) {
    *err = Fmt(M->ErrFailOnMissing, nomesDosLimites());
    return false;
  }
  if (!LerLimiteFalha(valor, out)) {
    *err = Fmt(M->ErrFailOnUnknown, TextoVisivel(valor), nomesDosLimites());
    return false;
  }
  return true;
}

// One version read and parsed, with how the reports name it.
struct Versao {
  std::string nome;     // as typed, or "FILE@REV" for a bare revision
  std::string arquivo;  // the file a place in it is in; empty for standard input
  std::string revisao, commit;
  bool ausente = false;  // a bare revision that had no such file
  Carregado c;
};

// Reads the version `r`, typed as `texto`. False with the failure line in
// `*err` and its key in `v->c.chaveErro`.
bool carregar(const Referencia& r, const std::string& texto, Versao* v, std::string* err) {
  using T = Referencia::Tipo;
  switch (r.tipo) {
    case T::Arquivo:
    case T::Entrada:
      v->nome = NomeDaFonte(r.caminho);
      if (r.tipo == T::Arquivo) v->arquivo = r.caminho;
      // Only the model is wanted: lexical problems are the business of check.
      return carregarEParsear(
          r.caminho, &v->c, err, [](const ProblemaLexico&) {}, /*avisarExtensao=*/false);
    case T::Revisao:
    case T::MesmoCaminho: break;
  }
  const bool mesmo = r.tipo == T::MesmoCaminho;
  v->nome = mesmo ? NomeDaFonte(r.caminho) + "@" + r.rev : texto;
  v->arquivo = r.caminho;
  v->revisao = r.rev;
  if (!CarregarNaRevisao(r.caminho, r.rev, v->nome, &v->c, &v->ausente, &v->commit, err,
                         /*comoGit=*/!mesmo))
    return false;
  // A path named outright must be there; a source's own path may be new.
  if (v->ausente && !mesmo) {
    v->c.chaveErro = &Messages::ErrDiffNotAtRev;
    *err = Fmt(M->ErrDiffNotAtRev, TextoVisivel(r.caminho), TextoVisivel(r.rev));
    return false;
  }
  return true;
}

// The errors check would report on a model: the comparison goes on, and
// the report says so.
int contarErros(const ArquivoKovra& ast) {
  int n = 0;
  for (const Diagnostico& d : Validar(ast).Diags) n += d.Nivel == NivelErro;
  return n;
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

int usoErrado(const std::string& err) {
  ImprimirFalha(err);
  return kSaidaUso;
}

}  // namespace

Referencia LerReferencia(const std::string& texto, const std::string* fonte) {
  using T = Referencia::Tipo;
  if (texto == "-") return {T::Entrada, texto, {}};
  struct stat st;
  if (stat(texto.c_str(), &st) == 0) return {T::Arquivo, texto, {}};
  const size_t doisPontos = texto.find(':');
  if (doisPontos != std::string::npos && doisPontos > 0)
    return {T::Revisao, texto.substr(doisPontos + 1), texto.substr(0, doisPontos)};
  if (fonte) return {T::MesmoCaminho, *fonte, texto};
  return {T::Arquivo, texto, {}};
}

bool CompararComReferencia(const std::string& caminho, const std::string& ref,
                           const ArquivoKovra& atual, MudancasDesde* out, std::string* err) {
  if (ref.empty()) {
    *err = M->ErrSinceMissing;
    return false;
  }
  const Referencia r = LerReferencia(ref, &caminho);
  if (r.tipo == Referencia::Tipo::MesmoCaminho && caminho == "-") {
    *err = M->ErrSinceStdin;
    return false;
  }
  Versao antiga;
  if (!carregar(r, ref, &antiga, err)) return false;
  out->Revisao = ref;
  out->Novo = NomeDaFonte(caminho);
  out->Antigo = antiga.nome;
  out->Commit = antiga.commit;
  out->Ausente = antiga.ausente;
  out->Mudancas = CompararModelos(antiga.c.ast, atual);
  return true;
}

ArquivoGerado ArquivoMudancas(const MudancasDesde& d, std::string_view base,
                              const ArquivoKovra* atual) {
  EntradaDiff e;
  e.Antigo = d.Antigo;
  e.Novo = d.Novo;
  e.Desde = d.Revisao;
  e.Commit = d.Commit;
  e.AntigoAusente = d.Ausente;
  e.Mudancas = d.Mudancas;
  e.ModeloNovo = atual;
  return {std::string(base) + std::string(kSufixoModuloMudancas), ModuloMudancas(e)};
}

std::string LinhaMudancasDesde(const MudancasDesde& d, std::string_view base) {
  const ContagemMudancas c = ContarMudancas(d.Mudancas);
  const std::string nome = std::string(base) + std::string(kSufixoModuloMudancas);
  return "  " +
         Fmt(M->CompileSinceWritten, c.Total(), TextoVisivel(d.Revisao),
             c.De(ClasseMudanca::Quebra), negrito(TextoVisivel(nome))) +
         "\n";
}

int cmdDiff(const Options& op) {
  std::string err;
  FormatoSaida formato;
  if (!LerFormato(op.formato, kFormatosDiff, "diff", &formato, &err)) return usoErrado(err);
  EntradaDiff e;
  if (op.falharEm) {
    LimiteFalha limite;
    if (!lerLimite(*op.falharEm, &limite, &err)) return usoErrado(err);
    e.Limite = limite;
  }
  if (op.desde && op.desde->empty()) return usoErrado(M->ErrSinceMissing);
  const std::vector<std::string> fontes = FontesDe(op);
  if (op.arquivo.empty()) return usoErrado(M->ErrDiffNoFiles);
  if (fontes.size() != (op.desde ? 1u : 2u)) return usoErrado(Fmt(M->ErrDiffSources, fontes.size()));

  const std::string& textoAntigo = op.desde ? *op.desde : fontes[0];
  const Referencia ra = LerReferencia(textoAntigo, op.desde ? &fontes[0] : nullptr);
  const Referencia rb = LerReferencia(fontes.back(), nullptr);
  using T = Referencia::Tipo;
  if (ra.tipo == T::MesmoCaminho && fontes[0] == "-") return usoErrado(M->ErrSinceStdin);
  if (ra.tipo == T::Entrada && rb.tipo == T::Entrada) return usoErrado(M->ErrDiffStdinTwice);

  // The names are known before anything is read, for a failure's report.
  Versao antiga, nova;
  const std::string nomeAntigo = ra.tipo == T::MesmoCaminho ? NomeDaFonte(fontes[0]) + "@" + ra.rev
                                 : ra.tipo == T::Revisao     ? textoAntigo
                                                             : NomeDaFonte(textoAntigo);
  const std::string nomeNovo = rb.tipo == T::Revisao ? fontes.back() : NomeDaFonte(fontes.back());
  e.Antigo = nomeAntigo;
  e.Novo = nomeNovo;
  if (op.desde) e.Desde = *op.desde;
  if (!carregar(ra, textoAntigo, &antiga, &err))
    return falhar(formato, e, antiga.c.chaveErro, err);
  if (!carregar(rb, fontes.back(), &nova, &err)) return falhar(formato, e, nova.c.chaveErro, err);

  e.Antigo = antiga.nome;
  e.Novo = nova.nome;
  e.ArquivoAntigo = antiga.arquivo;
  e.ArquivoNovo = nova.arquivo;
  e.RevisaoAntiga = antiga.revisao;
  e.Commit = antiga.commit;
  e.AntigoAusente = antiga.ausente;
  e.ErrosAntigo = contarErros(antiga.c.ast);
  e.ErrosNovo = contarErros(nova.c.ast);
  const std::vector<Mudanca> mudancas = CompararModelos(antiga.c.ast, nova.c.ast);
  e.Mudancas = mudancas;
  e.ModeloNovo = &nova.c.ast;
  Escrever(RenderizarDiff(formato, e));
  // The report is what diff makes: unwritten, it failed.
  return FalhouDiff(e) || !SaidaCompleta() ? 1 : 0;
}
