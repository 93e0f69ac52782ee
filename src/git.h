// A source as it was at a git revision, for diff --since and compile
// --since. git runs from an argument vector, never through a shell; its
// output is read within a bound and a time limit; a revision is never read
// as an option, nor a path as a pattern. Its output is one more input: the
// pieces that read it are pure and tested on hostile bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "i18n.h"

// What one run of a program left.
struct SaidaProcesso {
  bool Iniciado = false;  // it started: a failure after that is its own
  int Codigo = -1;   // the exit status; -1 when it did not exit by itself
  std::string Saida;  // standard output, whole
  std::string Erro;   // the first kLimiteErroProcesso bytes of standard error
};

inline constexpr size_t kLimiteErroProcesso = 4096;

// Runs `argv[0]`, looked up in PATH, with the rest of `argv` as its
// arguments and `env` ("NAME=value") added to this process's environment;
// standard input reads nothing. False with the reason in `*err` when it
// cannot be started, when its standard output passes `limite` bytes or when
// it runs longer than `segundos`: it is killed then, never waited on for
// good.
bool ExecutarProcesso(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      size_t limite, int segundos, SaidaProcesso* out, std::string* err);

// One entry of `git ls-tree -z`.
struct EntradaArvore {
  std::string_view Modo, Tipo, Objeto, Caminho;
};

// Reads the output of `git ls-tree -z`: entries "<mode> <type> <object>\t<path>",
// each ended by a NUL byte. False when any entry is not of that form (the
// entries read before it are kept).
bool LerLsTree(std::string_view saida, std::vector<EntradaArvore>* out);

// True when `s` is an object name as git prints it: 40 or 64 lower-case
// hexadecimal digits.
bool EhNomeDeObjeto(std::string_view s);

// The first line of what a program said on standard error, trimmed and cut
// to a readable length, for a failure line.
std::string PrimeiraLinhaDoErro(std::string_view erro);

// True when `rev` may be handed to git as a revision: not empty, not
// beginning with "-" (it would read as an option), no control character.
bool RevisaoAceitavel(std::string_view rev);

// The file `caminho` (as typed: relative to the current directory, or
// absolute) as it was in revision `rev` of the git work tree that holds it.
struct ArquivoNaRevisao {
  std::string Conteudo;
  std::string Commit;    // the commit `rev` names, as 40 or 64 hexadecimal digits
  bool Ausente = false;  // the revision has no file at that path; Conteudo is empty
};

// Fills `*out` for `caminho` at `rev`. False with the failure line's text,
// in the active language, in `*err` when git cannot run, `rev` names no
// commit, the path is no regular file at `rev` (a directory, a link, a
// submodule), or the file passes `limite` bytes; `*chave` is then the
// catalogue key of that line, for the machine reports.
bool LerArquivoNaRevisao(const std::string& caminho, const std::string& rev, size_t limite,
                         ArquivoNaRevisao* out, std::string* err, const char* Messages::** chave);

// The same for `rev:caminho` as git reads it, in the repository that holds
// the current directory: `caminho` from the top of the repository, or from
// the current directory when it begins with "./" or "../". A path the
// revision lacks sets `Ausente`, as above.
bool LerCaminhoNaRevisao(const std::string& caminho, const std::string& rev, size_t limite,
                         ArquivoNaRevisao* out, std::string* err, const char* Messages::** chave);
