#include "mcp_install.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "file_io.h"
#include "i18n.h"
#include "term.h"

namespace {

std::string naPasta(const std::string& pasta, std::string_view nome) {
  std::string caminho = pasta;
  if (caminho.empty() || caminho.back() != '/') caminho += '/';
  caminho += nome;
  return caminho;
}

std::string canonico(const std::string& caminho) {
  char* r = realpath(caminho.c_str(), nullptr);
  if (!r) return {};
  std::string out(r);
  std::free(r);
  return out;
}

// `alvo` as seen from the directory `base`, both absolute and canonical:
// "specs/loja.kovra", "../loja.kovra".
std::string relativo(std::string_view base, std::string_view alvo) {
  auto partes = [](std::string_view c) {
    std::vector<std::string_view> v;
    for (size_t i = 0; i <= c.size();) {
      size_t fim = c.find('/', i);
      if (fim == std::string_view::npos) fim = c.size();
      if (fim > i) v.push_back(c.substr(i, fim - i));
      i = fim + 1;
    }
    return v;
  };
  const auto b = partes(base), a = partes(alvo);
  size_t comum = 0;
  while (comum < b.size() && comum < a.size() && b[comum] == a[comum]) ++comum;
  std::string out;
  for (size_t i = comum; i < b.size(); ++i) out += "../";
  for (size_t i = comum; i < a.size(); ++i) {
    out += a[i];
    if (i + 1 < a.size()) out += '/';
  }
  return out;
}

}  // namespace

bool PrepararRegistroMcp(const std::string& projeto, const std::string& fonte,
                         const std::vector<const AlvoMcp*>& alvos,
                         std::vector<RegistroMcp>* registros, std::string* err) {
  // The agent starts the server in the project directory: the source is
  // named from there, so the files stay right when the project moves.
  if (!CriarDiretorios(projeto, err)) return false;
  const std::string base = canonico(projeto), arquivo = canonico(fonte);
  if (base.empty() || arquivo.empty()) {
    *err = ErroDeSistema("realpath", base.empty() ? projeto : fonte, errno);
    return false;
  }
  // The project directory itself, served whole, is ".".
  std::string servido = relativo(base, arquivo);
  if (servido.empty()) servido = ".";
  const ComandoMcp cmd{"zararudad", {"mcp", std::move(servido)}};
  // Files in the current directory are named as the user sees them there.
  const std::string prefixo = projeto == "." ? std::string() : naPasta(projeto, "");
  for (const AlvoMcp* a : alvos) {
    const std::string caminho = naPasta(projeto, a->Arquivo);
    std::string existente, e;
    struct stat st;
    // A link at the name is replaced like any generated file, never followed.
    const bool ler = lstat(caminho.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
    if (ler && !LerArquivoInteiro(caminho, &existente, &e, kLimiteConfigMcp)) {
      *err = "erro ao ler " + caminho + ": " + e;
      return false;
    }
    RegistroMcp r{a, {}};
    std::string motivo;
    if (!MesclarConfigMcp(*a, ler ? &existente : nullptr, cmd, &r.Conteudo, &motivo)) {
      *err = prefixo + motivo;
      return false;
    }
    registros->push_back(std::move(r));
  }
  return true;
}

bool GravarRegistroMcp(const std::string& projeto, const std::vector<RegistroMcp>& registros,
                       std::string* err) {
  for (const RegistroMcp& r : registros) {
    std::string causa;
    if (GravarArquivo(projeto, r.Alvo->Arquivo, "", r.Conteudo, &causa)) continue;
    *err = "erro ao gravar " + std::string(r.Alvo->Arquivo) + ": " + causa;
    return false;
  }
  return true;
}

std::string ResumoRegistroMcp(const std::vector<RegistroMcp>& registros) {
  std::string out;
  for (const RegistroMcp& r : registros)
    out += "  " + Fmt(M->McpConfigWritten, negrito(r.Alvo->Arquivo), r.Alvo->Nome) + "\n";
  return out;
}
