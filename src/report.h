// The machine-readable reports of check and info: a JSON document, a SARIF
// 2.1.0 log and GitHub Actions workflow commands. Everything here returns
// text; the commands print it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ast.h"
#include "findings.h"
#include "lexer.h"
#include "utf8.h"
#include "validator.h"

enum class FormatoSaida { Texto, JSON, SARIF, GitHub, Markdown };

// The formats that each command accepts, in the order they are named.
inline constexpr FormatoSaida kFormatosCheck[] = {FormatoSaida::Texto, FormatoSaida::JSON,
                                                  FormatoSaida::SARIF, FormatoSaida::GitHub};
inline constexpr FormatoSaida kFormatosInfo[] = {FormatoSaida::Texto, FormatoSaida::JSON};
inline constexpr FormatoSaida kFormatosDiff[] = {FormatoSaida::Texto, FormatoSaida::JSON,
                                                 FormatoSaida::SARIF, FormatoSaida::GitHub,
                                                 FormatoSaida::Markdown};

// The version of the JSON documents' layout; it grows when a member changes
// meaning or goes away, not when one is added.
inline constexpr int kVersaoFormatoJSON = 1;

// The name of a format as --format takes it ("text", "json", ...).
std::string_view NomeDoFormato(FormatoSaida f);

// The format that `valor` (--format's value; empty when the option had none)
// names among `aceitos`; without `valor`, text. False with the failure line's
// text, which names the accepted values and shows `valor` console-safe, in
// `*err`.
bool LerFormato(const std::optional<std::string>& valor, std::span<const FormatoSaida> aceitos,
                std::string_view comando, FormatoSaida* out, std::string* err);

// The counts of a check run and what they mean for its exit code.
struct ContagemCheck {
  size_t Erros = 0, Avisos = 0, Infos = 0, Problemas = 0;
  // What --lint shows: notes, and the warnings that only it shows on the
  // console; the reports always list them.
  size_t Notas = 0, AvisosLint = 0;
  bool Estrito = false;  // --strict: warnings and lexical problems fail too
  bool Lint = false;     // --lint: under --strict, its notes and warnings fail too

  // Counts one finding by its level; lexical problems and --lint's apart.
  void Contar(const Finding& a);
  // True when the run's exit code is 0.
  bool Valido() const;
  // The warnings that the summary line names: lexical problems count as
  // warnings under --strict.
  size_t AvisosDoResumo() const;
};

// The summary line of a check run, without indentation or colour, in the
// active language; its level (error, warning or ok) chooses the colour.
std::string TextoResumoCheck(const ContagemCheck& c, NivelDiag* nivel);

// A failure to load the source: the catalogue key name as its code, and the
// failure line's text.
struct FalhaRelatorio {
  std::string_view Codigo;
  std::string_view Mensagem;
};

// Writes one check report a piece at a time, so that a source with a
// million lexical problems never holds its report in memory.
class EscritorRelatorioCheck {
 public:
  virtual ~EscritorRelatorioCheck() = default;
  // The text of one finding, the report's opening before the first one.
  virtual std::string Achado(const Finding& a) = 0;
  // The rest of the report after the last finding.
  virtual std::string Fim(const ContagemCheck& c) = 0;
  // The rest of the report when loading failed, maybe after some findings.
  virtual std::string Falha(const FalhaRelatorio& f) = 0;
  // A report over several sources in one document (SARIF): the findings
  // that follow are of `arquivo`. The other formats ignore it.
  virtual void MudarArquivo(std::string_view /*arquivo*/) {}
  // In such a report, a source that could not be loaded: told at the end,
  // by Fim. The other formats ignore it.
  virtual void AnotarFalha(const FalhaRelatorio& /*f*/) {}
};

// The writer of `formato` (JSON, SARIF or GitHub) for the source `arquivo`,
// the path as typed; `comVerify`: the SARIF log names verify's rules too.
std::unique_ptr<EscritorRelatorioCheck> NovoEscritorCheck(FormatoSaida formato,
                                                          std::string_view arquivo,
                                                          bool comVerify = false);

// The opening of the JSON document over several sources, up to the "files"
// array that holds each source's own document.
std::string AberturaJSONVarios();

// Its closing after the last source's document; check adds "valid", true
// when every source passed, info has none.
std::string FechamentoJSONVarios(std::optional<bool> valido);

// A whole check run, for rendering a report in one call.
struct EntradaCheck {
  std::string_view Arquivo;
  std::vector<Finding> Achados;  // in the order of the run
  bool Estrito = false;
  bool Lint = false;
  std::optional<FalhaRelatorio> Falha;  // loading failed after the findings
};

// The whole report of `e` in `formato` (JSON, SARIF or GitHub).
std::string RenderizarCheck(FormatoSaida formato, const EntradaCheck& e);

// One rule of the SARIF log and of the table of codes: a finding's code, its
// level, and the English texts of its message (placeholders left as written),
// of its detail (empty when it has none) and of its help line.
struct RegraRelatorio {
  std::string_view Codigo;
  NivelDiag Nivel = NivelErro;
  std::string_view Descricao;
  std::string_view Detalhe;
  std::string_view Ajuda;
};

// Every code that a check finding can carry, in the order of the findings
// table: the lexical problem's first, then the validator's.
std::vector<RegraRelatorio> RegrasDoRelatorio();

// The codes of a failure to load, in catalogue order.
std::vector<RegraRelatorio> CodigosDeFalha();

// The address of the documentation of finding `codigo`: its section of
// findings.md as installed.
std::string UriDeAjuda(std::string_view codigo);

// `caminho` as a relative URI reference: every byte but the unreserved
// characters and "/" percent-encoded, and a run of leading "/" made one.
std::string UriDoCaminho(std::string_view caminho);

// `s` escaped as the Actions toolkit escapes a workflow command's message
// ("%", CR, LF), or, with `propriedade`, a property value (also ":", ",");
// every other control character first becomes a visible escape, as
// TextoVisivel makes it ("\x1b").
std::string EscaparComandoGitHub(std::string_view s, bool propriedade);

// What info summarises, beside the model.
struct EntradaInfo {
  std::string_view Arquivo;                   // the path as typed
  const ArquivoKovra* Ast = nullptr;
  size_t Problemas = 0;                       // lexical problems met
  std::optional<std::string> ArquivoEntrada;  // the agent's entry file, if any
  std::optional<std::string> FonteChave;      // the API key source's label, if any
};

// The info summary as one JSON document, ending with a line feed.
std::string RelatorioInfoJSON(const EntradaInfo& e);

// The JSON document of a failure to load `arquivo`, for check (which adds
// "valid": false) and info; ends with a line feed.
std::string RelatorioFalhaJSON(std::string_view arquivo, const FalhaRelatorio& f, bool comValido);
