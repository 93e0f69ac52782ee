#include "agents.h"

#include <cstdio>
#include <iterator>

#include "i18n.h"
#include "term.h"
#include "utf8.h"

namespace {

// Aider is told to read its entry file first, so its conventions lead.
std::string entradaDoAider() {
  for (const AgenteConhecido& a : kAgentes)
    if (a.Alvo == "aider") return CaminhoEntrada(a);
  return {};
}

// A person's editor may leave white space or a carriage return after a
// marker; the line still counts as the marker.
bool ehLinha(std::string_view linha, std::string_view marca) {
  if (!linha.starts_with(marca)) return false;
  for (char c : linha.substr(marca.size()))
    if (c != ' ' && c != '\t' && c != '\r') return false;
  return true;
}

// The text between the marker lines. A body line that would read as a marker
// (a description may be anything) is moved one space right, so that the next
// run still finds the real end of the block; Markdown shows it the same.
std::string interiorDoBloco(std::string_view corpo) {
  std::string out;
  out.reserve(corpo.size() + 8);
  for (size_t i = 0; i < corpo.size();) {
    size_t nl = corpo.find('\n', i);
    size_t prox = nl == std::string_view::npos ? corpo.size() : nl + 1;
    std::string_view linha = corpo.substr(i, prox - i);
    if (linha.ends_with('\n')) linha.remove_suffix(1);
    if (ehLinha(linha, kMarcaInicioAgentes) || ehLinha(linha, kMarcaFimAgentes)) out += ' ';
    out.append(corpo.substr(i, prox - i));
    i = prox;
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::string blocoMarcado(std::string_view interior) {
  std::string out(kMarcaInicioAgentes);
  out += '\n';
  out += interior;
  out += kMarcaFimAgentes;
  out += '\n';
  return out;
}

// `existente` with the text between its markers replaced by `interior`; or,
// without a whole block, kept entire and followed by one empty line and the
// block. The last begin line counts, then the first end line after it: a
// stray begin line of a person's, before a block appended in an earlier run,
// never pulls their text into the block.
std::string mesclar(std::string_view existente, std::string_view interior) {
  constexpr size_t npos = std::string_view::npos;
  size_t ini = npos, fim = npos;
  for (size_t i = existente.starts_with(kMarcaBOM) ? kMarcaBOM.size() : 0; i < existente.size();) {
    size_t nl = existente.find('\n', i);
    if (nl == npos) nl = existente.size();
    std::string_view linha = existente.substr(i, nl - i);
    if (ehLinha(linha, kMarcaInicioAgentes)) {
      ini = nl < existente.size() ? nl + 1 : npos;
      fim = npos;
    } else if (ini != npos && fim == npos && ehLinha(linha, kMarcaFimAgentes)) {
      fim = i;
    }
    i = nl + 1;
  }
  std::string out;
  if (ini != npos && fim != npos) {
    out.reserve(existente.size() - (fim - ini) + interior.size());
    out.append(existente.substr(0, ini));
    out.append(interior);
    out.append(existente.substr(fim));
    return out;
  }
  out.reserve(existente.size() + interior.size() + 64);
  out.append(existente);
  if (!out.ends_with("\n\n")) out += out.ends_with('\n') ? "\n" : "\n\n";
  out += blocoMarcado(interior);
  return out;
}

std::string frontMatter(const FonteAgentes& f) {
  std::string out = "---\ndescription: ";
  out += AspasYAML("Projeto " + f.Projeto +
                   ": especificação e módulos de instrução gerados pelo zararudad");
  out += "\nalwaysApply: true\n---\n";
  return out;
}

std::string configAider(const FonteAgentes& f) {
  std::string out(kCabecalhoAider);
  out += "\nread:\n";
  for (const std::string& m : LeiturasAider(f)) {
    out += "  - ";
    out += AspasYAML(m);
    out += '\n';
  }
  return out;
}

}  // namespace

std::string NomesAlvosAgentes() {
  std::string out;
  for (const AgenteConhecido& a : kAgentes) {
    if (a.Alvo.empty()) continue;
    if (!out.empty()) out += ", ";
    out += a.Alvo;
  }
  return out;
}

bool LerAlvosAgentes(std::string_view lista, std::vector<std::string_view>* alvos,
                     std::string* err) {
  bool escolhido[std::size(kAgentes)] = {};
  for (size_t i = 0;;) {
    size_t virgula = lista.find(',', i);
    std::string_view nome = ApararEspacosETabs(lista.substr(i, virgula == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : virgula - i));
    if (nome.empty()) {
      *err = Fmt(M->ErrAgentsList, NomesAlvosAgentes());
      return false;
    }
    const bool todos = IgualSemCaixaASCII(nome, "all");
    bool achou = false;
    for (size_t k = 0; k < std::size(kAgentes); ++k) {
      if (kAgentes[k].Alvo.empty()) continue;
      if (todos || IgualSemCaixaASCII(nome, kAgentes[k].Alvo)) escolhido[k] = achou = true;
    }
    if (!achou) {
      *err = Fmt(M->ErrAgentsUnknown, TextoVisivel(nome), NomesAlvosAgentes());
      return false;
    }
    if (virgula == std::string_view::npos) break;
    i = virgula + 1;
  }
  alvos->clear();
  for (size_t k = 0; k < std::size(kAgentes); ++k)
    if (escolhido[k]) alvos->push_back(kAgentes[k].Alvo);
  return true;
}

std::vector<ArquivoAgente> ArquivosDosAlvos(const std::vector<std::string_view>& alvos,
                                            std::string_view base) {
  std::vector<ArquivoAgente> out;
  for (const AgenteConhecido& a : kAgentes) {
    bool pedido = false;
    for (std::string_view n : alvos) pedido = pedido || (!a.Alvo.empty() && n == a.Alvo);
    if (!pedido) continue;
    std::string nome = CaminhoEntrada(a);
    if (a.Forma == FormaAgente::Regra) {
      nome += '/';
      nome += base;
      nome += ".mdc";
    }
    out.push_back({std::move(nome), a.Alvo, a.Forma});
    if (!a.Config.empty()) out.push_back({std::string(a.Config), a.Alvo, FormaAgente::ConfigAider});
  }
  return out;
}

FonteAgentes NovaFonteAgentes(const Compilador& c, const std::vector<ArquivoGerado>& modulos) {
  FonteAgentes f;
  f.Corpo = c.gerarEntrada(modulos, /*emBloco=*/true);
  f.Projeto = c.nomeProjeto();
  f.Modulos.reserve(modulos.size());
  for (const ArquivoGerado& m : modulos) f.Modulos.push_back(m.Nome);
  return f;
}

std::vector<std::string> LeiturasAider(const FonteAgentes& f) {
  std::vector<std::string> out;
  out.reserve(f.Modulos.size() + 1);
  out.push_back(entradaDoAider());
  out.insert(out.end(), f.Modulos.begin(), f.Modulos.end());
  return out;
}

bool RenderizarArquivoAgente(const ArquivoAgente& a, const FonteAgentes& f,
                             const std::string* existente, std::string* conteudo) {
  // An empty file holds nobody's text: it is written as if it were absent.
  const bool novo = !existente || existente->empty() || *existente == kMarcaBOM;
  if (a.Forma == FormaAgente::ConfigAider) {
    if (!novo) {
      std::string_view primeira(*existente);
      primeira = primeira.substr(0, primeira.find('\n'));
      if (!ehLinha(primeira, kCabecalhoAider)) return false;
    }
    *conteudo = configAider(f);
    return true;
  }
  const std::string interior = interiorDoBloco(f.Corpo);
  if (!novo) {
    *conteudo = mesclar(*existente, interior);
  } else if (a.Forma == FormaAgente::Regra) {
    // A parser of front matter expects "---" as the very first bytes.
    *conteudo = frontMatter(f) + blocoMarcado(interior);
  } else {
    *conteudo = std::string(kMarcaBOM) + blocoMarcado(interior);
  }
  return true;
}

std::string AspasYAML(std::string_view s) {
  std::string out = "\"";
  out.reserve(s.size() + 2);
  for (size_t i = 0; i < s.size();) {
    int32_t cp;
    const size_t n = DecodificarUTF8(s, i, &cp);
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        // YAML text is Unicode: a stray byte has no escape of its own.
        if (cp < 0) cp = 0xFFFD;
        // Controls, and what a YAML reader takes for a line break, a
        // byte-order mark or a non-character, go as escapes.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
            cp == 0xFEFF || cp == 0xFFFD || cp == 0xFFFE || cp == 0xFFFF) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
          out += buf;
        } else {
          out.append(s.substr(i, n));
        }
    }
    i += n;
  }
  out += '"';
  return out;
}
