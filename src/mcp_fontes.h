// The sources an MCP server answers about: one .kovra file, or every .kovra
// file under a directory. Each is read and parsed when first asked for, and
// again only when its size or modification time has changed; nothing is
// ever written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "git.h"
#include "i18n.h"
#include "mcp_tools.h"

// Bounds of the search of a directory: deeper directories, further entries
// and further sources are not looked at.
inline constexpr int kProfundidadeMcp = 16;
inline constexpr size_t kEntradasMcp = 200000;
inline constexpr size_t kFontesMcp = 10000;

// What check reads at most of one source: the server reads no more, from
// the file or from git.
inline constexpr size_t kLimiteFonteMcp = size_t{1} << 30;

// Why a source could not be served.
struct FalhaFonte {
  bool naoEhFonte = false;                 // the name is no source of the server
  const char* Messages::*chave = nullptr;  // otherwise: ErrFileNotFound or ErrReadFile
  std::string mensagem;                    // the failure line, as check words it
};

class AcervoFontes {
 public:
  // The sources of `raiz`, a file or a directory, as typed.
  explicit AcervoFontes(std::string raiz);

  // Whether `raiz` exists and is a file or a directory; false with the
  // failure line in `*err`.
  bool Abrir(std::string* err);

  // The root as typed.
  const std::string& Raiz() const { return raiz_; }

  // The names of the sources now, in byte order: for a directory, the
  // paths of its .kovra files relative to it ("/"-separated; hidden
  // entries and node_modules skipped, links to directories not followed);
  // for a file, its last element. True when the search stopped at one of
  // its bounds.
  std::vector<std::string> Nomes(bool* cortado = nullptr);

  // The source `nome` as its file is now; null with `*falha` when `nome`
  // names no source or its file cannot be read.
  FonteAnalisada* Obter(std::string_view nome, FalhaFonte* falha);

  // The file of the source `nome` as it was at git revision `rev`, read
  // from the repository whose work tree holds it (see LerArquivoNaRevisao).
  // Call it for a name Obter found. False with the failure line in `*err`:
  // git missing, no repository, a revision git does not know or one that
  // begins with "-".
  bool LerNaRevisao(std::string_view nome, const std::string& rev, ArquivoNaRevisao* out,
                    std::string* err) const;

 private:
  struct Entrada {
    uint64_t tamanho = 0;
    int64_t mtimeNs = 0;
    uint64_t dispositivo = 0, inode = 0;
    std::unique_ptr<FonteAnalisada> fonte;
  };

  std::string raiz_;
  std::string pasta_;    // the directory source names are relative to
  std::string arquivo_;  // for a file: the one name; empty for a directory
  std::unordered_map<std::string, Entrada> cache_;
};

// Whether `nome` could name a source under a directory: a relative path of
// plain elements (no ".", "..", empty or hidden one, no node_modules)
// ending in ".kovra", in any case.
bool NomeDeFontePlausivel(std::string_view nome);
