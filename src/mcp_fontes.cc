/*
 * Finds and serves the .kovra sources under a root that is one file or a directory. Abrir must run
 * first: it sets pasta_ and arquivo_, which Nomes, Obter and LerNaRevisao all build paths from.
 * Busca walks the directory depth first, skipping hidden entries and node_modules, and stops at
 * the bounds on depth, entries and sources. Obter keeps each parsed source in cache_ under its
 * name and reuses it while size, modification time, device and inode all still match. Nomes drops
 * cached sources the latest search no longer found.
 */
#include "mcp_fontes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "file_io.h"
#include "term.h"
#include "utf8.h"

namespace {

constexpr std::string_view kExtensao = ".kovra";
constexpr std::string_view kPulada = "node_modules";

// The name must be longer than the extension, so ".kovra" alone is no source; the case is ignored,
// so "Loja.KOVRA" counts.
bool ehFonte(std::string_view nome) {
  return nome.size() > kExtensao.size() &&
         IgualSemCaixaASCII(nome.substr(nome.size() - kExtensao.size()), kExtensao);
}

// An element the search never enters or lists.
bool pulado(std::string_view elemento) { return elemento.starts_with('.') || elemento == kPulada; }

struct Busca {
  std::string pasta;
  std::vector<std::string> nomes;
  size_t entradas = 0;
  bool cortado = false;

  // The root has depth 0 and an empty relative path. cortado is shared by the nested calls, so one
  // bound reached ends the whole search, not just this directory.
  void varrer(const std::string& relativo, int profundidade) {
    const std::string caminho = relativo.empty() ? pasta : pasta + "/" + relativo;
    DIR* d = opendir(caminho.c_str());
    if (!d) return;
    while (!cortado) {
      errno = 0;
      const dirent* ent = readdir(d);
      if (!ent) break;
      const std::string_view nome = ent->d_name;
      if (pulado(nome)) continue;
      // Only entries that are not skipped are counted toward kEntradasMcp.
      if (++entradas > kEntradasMcp) {
        cortado = true;
        break;
      }
      const std::string rel = relativo.empty() ? std::string(nome) : relativo + "/" + std::string(nome);
      unsigned char tipo = ent->d_type;
      // Some file systems report DT_UNKNOWN, so lstat decides the kind then.
      if (tipo == DT_UNKNOWN || tipo == DT_LNK) {
        // A link counts as the file it leads to; a link to a directory is
        // not followed, so no loop of links can hold the search.
        struct stat st;
        const std::string alvo = pasta + "/" + rel;
        if (lstat(alvo.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
          if (stat(alvo.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
          tipo = DT_REG;
        } else {
          // Sockets, pipes and devices become DT_UNKNOWN and are neither entered nor listed.
          tipo = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
      }
      if (tipo == DT_DIR) {
        // A directory met at depth kProfundidadeMcp is not entered, so a name holds at most
        // kProfundidadeMcp directories plus the file, the kProfundidadeMcp + 1 elements
        // NomeDeFontePlausivel allows.
        if (profundidade < kProfundidadeMcp) varrer(rel, profundidade + 1);
        else cortado = true;
      } else if (tipo == DT_REG && ehFonte(nome)) {
        // The check comes before the push, so at most kFontesMcp names are kept.
        if (nomes.size() >= kFontesMcp) {
          cortado = true;
          break;
        }
        nomes.push_back(rel);
      }
    }
    closedir(d);
  }
};

}  // namespace

bool NomeDeFontePlausivel(std::string_view nome) {
  if (!ehFonte(nome) || nome.starts_with('/')) return false;
  int elementos = 0;
  // Running to i == size makes a trailing "/" give an empty last element, so "specs/" and
  // "a//b.kovra" are rejected; "./b.kovra" fails as hidden.
  for (size_t i = 0; i <= nome.size();) {
    size_t fim = nome.find('/', i);
    if (fim == std::string_view::npos) fim = nome.size();
    const std::string_view e = nome.substr(i, fim - i);
    if (e.empty() || pulado(e) || ++elementos > kProfundidadeMcp + 1) return false;
    i = fim + 1;
  }
  // An embedded NUL would cut the path the C calls see, naming another file.
  return nome.find('\0') == std::string_view::npos;
}

AcervoFontes::AcervoFontes(std::string raiz) : raiz_(std::move(raiz)) {}

bool AcervoFontes::Abrir(std::string* err) {
  struct stat st;
  if (raiz_.empty() || stat(raiz_.c_str(), &st) != 0) {
    *err = Fmt(M->ErrFileNotFound, TextoVisivel(raiz_));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    pasta_ = raiz_;
    while (pasta_.size() > 1 && pasta_.back() == '/') pasta_.pop_back();
    arquivo_.clear();
    return true;
  }
  if (!S_ISREG(st.st_mode)) {
    *err = Fmt(M->ErrReadFile, TextoVisivel(ErroDeSistema("open", raiz_, EINVAL)));
    return false;
  }
  const std::string_view nome = UltimoElemento(raiz_);
  // For "specs/loja.kovra" the folder is "specs"; for "/loja.kovra" it stays "/"; for "loja.kovra"
  // it is empty and becomes ".".
  std::string_view dir = std::string_view(raiz_).substr(0, raiz_.size() - nome.size());
  if (dir.size() > 1) dir.remove_suffix(1);  // the "/" before the name
  pasta_ = dir.empty() ? std::string(1, '.') : std::string(dir);
  arquivo_ = nome;
  return true;
}

std::vector<std::string> AcervoFontes::Nomes(bool* cortado) {
  if (cortado) *cortado = false;
  // A file root needs no search and leaves the cache as it is.
  if (!arquivo_.empty()) return {arquivo_};
  Busca b;
  b.pasta = pasta_;
  b.varrer("", 0);
  std::sort(b.nomes.begin(), b.nomes.end());
  if (cortado) *cortado = b.cortado;
  // Sources no longer there free what was kept of them.
  if (!cache_.empty()) {
    const std::unordered_set<std::string_view> vivos(b.nomes.begin(), b.nomes.end());
    std::erase_if(cache_, [&](const auto& par) { return !vivos.count(par.first); });
  }
  return std::move(b.nomes);
}

FonteAnalisada* AcervoFontes::Obter(std::string_view nome, FalhaFonte* falha) {
  *falha = FalhaFonte{};
  const bool plausivel = arquivo_.empty() ? NomeDeFontePlausivel(nome) : nome == arquivo_;
  if (!plausivel) {
    falha->naoEhFonte = true;
    return nullptr;
  }
  const std::string caminho = pasta_ + "/" + std::string(nome);
  // As the search does: no link to a directory on the way.
  for (size_t barra = caminho.find('/', pasta_.size() + 1); barra != std::string::npos;
       barra = caminho.find('/', barra + 1)) {
    struct stat st;
    if (lstat(caminho.substr(0, barra).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      falha->naoEhFonte = true;
      return nullptr;
    }
  }
  struct stat st;
  const bool existe = stat(caminho.c_str(), &st) == 0;
  if (!existe || !S_ISREG(st.st_mode)) {
    // errno is taken at once, before erase can change it. A missing file, or a name that is not a
    // regular file, is simply no source; other stat errors, such as EACCES, are read failures.
    const int erro = errno;
    cache_.erase(std::string(nome));
    if (existe || erro == ENOENT || erro == ENOTDIR) {
      falha->naoEhFonte = true;
    } else {
      falha->chave = &Messages::ErrReadFile;
      falha->mensagem = Fmt(M->ErrReadFile, TextoVisivel(ErroDeSistema("stat", caminho, erro)));
    }
    return nullptr;
  }
  const int64_t mtime = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  auto it = cache_.find(std::string(nome));
  // All four must match: a file replaced with the same size and time still has a new inode and is
  // read again.
  if (it != cache_.end() && it->second.tamanho == static_cast<uint64_t>(st.st_size) &&
      it->second.mtimeNs == mtime && it->second.dispositivo == st.st_dev &&
      it->second.inode == st.st_ino)
    return it->second.fonte.get();

  std::string texto, erro;
  if (!LerArquivoInteiro(caminho, &texto, &erro, kLimiteFonteMcp)) {
    cache_.erase(std::string(nome));
    falha->chave = &Messages::ErrReadFile;
    falha->mensagem = Fmt(M->ErrReadFile, TextoVisivel(erro));
    return nullptr;
  }
  Entrada e;
  e.tamanho = static_cast<uint64_t>(st.st_size);
  e.mtimeNs = mtime;
  e.dispositivo = st.st_dev;
  e.inode = st.st_ino;
  // The old model goes before the new one is built: a large source is held
  // once, not twice.
  if (it != cache_.end()) cache_.erase(it);
  e.fonte = AnalisarFonte(std::string(nome), std::move(texto));
  FonteAnalisada* f = e.fonte.get();
  cache_[std::string(nome)] = std::move(e);
  return f;
}

bool AcervoFontes::LerNaRevisao(std::string_view nome, const std::string& rev,
                                ArquivoNaRevisao* out, std::string* err) const {
  // git's messages name the file by the path it is given: in the current
  // directory, that is the source's own name.
  const std::string caminho =
      pasta_ == "." ? std::string(nome) : pasta_ + "/" + std::string(nome);
  const char* Messages::*chave = nullptr;
  return LerArquivoNaRevisao(caminho, rev, kLimiteFonteMcp, out, err, &chave);
}
