// Files in and out: the one reader every source, key and credentials file
// goes through, and the writing chores that the commands share.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// An open file read in blocks. Its buffer is sized from the file, so a small
// source costs one allocation of its own size and no zero-filling.
class LeitorArquivo {
 public:
  LeitorArquivo() = default;
  ~LeitorArquivo();
  LeitorArquivo(const LeitorArquivo&) = delete;
  LeitorArquivo& operator=(const LeitorArquivo&) = delete;

  // Opens `caminho` for reading. With `soRegular`, anything but a regular
  // file is refused, and a FIFO or device in its place cannot block the
  // open. False with the system's message in `*err`.
  bool Abrir(const std::string& caminho, bool soRegular, std::string* err);

  // Reads the process's standard input, whatever it is: opening /dev/stdin
  // fails on a socket, which is what some parents hand a child.
  bool AbrirEntradaPadrao(std::string* err);

  // The size the file had when opened; 0 for anything but a regular file.
  size_t Tamanho() const { return tamanho_; }

  // Refuses, with "File too large", a file or stream of more than `bytes`:
  // no input, however endless, makes the reader hold more than that.
  void Limitar(size_t bytes) { limite_ = bytes; }

  // Reads to the end, handing the text to `pedaco(texto, ultimo)` in pieces
  // that end just after a line break; the last piece (`ultimo` true) holds
  // what follows the last line break, possibly nothing. A line longer than
  // a block grows the buffer. No piece is referred to after its call. False
  // with the system's message in `*err` when a read fails (a directory opens
  // but fails here).
  template <class F>
  bool LerLinhas(F&& pedaco, std::string* err);

  // Reads the rest of the file into `*conteudo`. False with `*err` set.
  bool LerTudo(std::string* conteudo, std::string* err);

 private:
  // Takes the size of the file just opened (or the failure to open it).
  bool medir(bool soRegular, std::string* err);
  // Reads more bytes after the `usado` kept at the front of the buffer,
  // growing it when full. Sets `*n` (0 at the end); false on failure.
  bool ler(size_t usado, size_t* n, std::string* err);

  int fd_ = -1;
  size_t tamanho_ = 0;
  size_t limite_ = SIZE_MAX;
  size_t lidos_ = 0;
  std::unique_ptr<char[]> buf_;  // never zero-filled: only read bytes are used
  size_t cap_ = 0;
};

template <class F>
bool LeitorArquivo::LerLinhas(F&& pedaco, std::string* err) {
  size_t usado = 0;  // bytes at the front of buf_ read and not handed on: no line break
  for (;;) {
    size_t n;
    if (!ler(usado, &n, err)) return false;
    if (n == 0) break;
    // Only the new bytes can hold the last line break.
    std::string_view novos(buf_.get() + usado, n);
    const size_t lf = novos.rfind('\n');
    usado += n;
    if (lf == std::string_view::npos) continue;
    const size_t completo = usado - n + lf + 1;
    pedaco(std::string_view(buf_.get(), completo), false);
    std::memmove(buf_.get(), buf_.get() + completo, usado - completo);
    usado -= completo;
  }
  pedaco(std::string_view(buf_.get(), usado), true);
  return true;
}

// Reads a whole regular file of at most `limite` bytes (see
// LeitorArquivo::Abrir with `soRegular`). False with the system's message in
// `*err`.
bool LerArquivoInteiro(const std::string& caminho, std::string* conteudo, std::string* err,
                       size_t limite = SIZE_MAX);

// read(2) on `fd`, tried again as long as a signal interrupts it; otherwise
// its result, errno set when negative.
ssize_t LerDescritor(int fd, char* buf, size_t n);

// Writes all of `dados` to `fd`, going on after interrupted and short writes.
// On failure returns false with errno set.
bool EscreverTudo(int fd, std::string_view dados);

// The last "/"-separated element of `caminho` exactly as written: empty when
// it ends in "/", so that what precedes it is the directory part.
std::string_view UltimoElemento(std::string_view caminho);

// The name `caminho` shows in a listing, as basename(1) gives it: trailing
// "/" ignored, "/" for the root, "." for an empty path. For display; unlike
// UltimoElemento it never splits a path into directory and name.
std::string_view NomeBase(std::string_view caminho);

// "op caminho: message", the cause of a failed system call with error `err`.
std::string ErroDeSistema(std::string_view op, std::string_view caminho, int err);

// mkdir -p: every missing directory of `dir` is made with mode 0755 less the
// umask. False with the cause in `*err`.
bool CriarDiretorios(const std::string& dir, std::string* err);

// Where a generated file goes wrong: making a directory on its way, or the
// file itself.
enum class EtapaGravacao { Diretorio, Arquivo };

// Writes `prefixo` then `conteudo` as the whole file `relativo` ("a.md",
// ".github/x.md") under the existing directory `pasta`, making the
// directories of `relativo` (mode 0755 less the umask) on the way. The bytes
// go to a temporary file in the same directory (mode 0644 less the umask),
// which then replaces the name at once: a failure, a full disk or a kill
// leaves any previous file whole, and a symbolic link at the name, or in the
// place of a directory of `relativo`, is replaced or refused, never
// followed. A file that is replaced keeps its permissions (for root, its
// owner and group too); one the user may not write is refused. False with
// the cause in `*err`, the failing step in `*etapa` and
// the directory that failed in `*dirFalho` (for EtapaGravacao::Diretorio).
bool GravarArquivo(const std::string& pasta, std::string_view relativo, std::string_view prefixo,
                   std::string_view conteudo, std::string* err, EtapaGravacao* etapa = nullptr,
                   std::string* dirFalho = nullptr);

// Whether a text's first line ends in CR LF: what merges into a file a person
// keeps follow, so that the lines they add match the lines already there.
bool UsaCRLF(std::string_view texto);

// Appends `s` to `*out`, each line feed not already after a CR as CR LF when
// `crlf` holds, as it is otherwise.
void AnexarComFinais(std::string* out, std::string_view s, bool crlf);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file GravarArquivo is
// writing, if any, before the signal ends the process as usual. Signals that
// are ignored when it is called stay ignored.
void InstalarLimpezaDeTemporarios();
