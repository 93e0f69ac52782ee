#include "agents.h"

#include <algorithm>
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

constexpr size_t npos = std::string_view::npos;

// The opening line of a fenced code block: up to three spaces, then three or
// more backticks or tildes (a backtick fence's info string holds none).
bool abreCerca(std::string_view linha, char* marca, size_t* tamanho) {
  size_t i = 0;
  while (i < 3 && i < linha.size() && linha[i] == ' ') ++i;
  if (i >= linha.size() || (linha[i] != '`' && linha[i] != '~')) return false;
  const char c = linha[i];
  size_t n = 0;
  while (i + n < linha.size() && linha[i + n] == c) ++n;
  if (n < 3 || (c == '`' && linha.substr(i + n).find('`') != npos)) return false;
  *marca = c;
  *tamanho = n;
  return true;
}

// The line that closes a fence opened with `tamanho` of `marca`.
bool fechaCerca(std::string_view linha, char marca, size_t tamanho) {
  size_t i = 0;
  while (i < 3 && i < linha.size() && linha[i] == ' ') ++i;
  size_t n = 0;
  while (i + n < linha.size() && linha[i + n] == marca) ++n;
  if (n < tamanho) return false;
  for (char c : linha.substr(i + n))
    if (c != ' ' && c != '\t' && c != '\r') return false;
  return true;
}

bool recusar(RecusaAgente* r, size_t linha, std::string motivo) {
  r->Linha = linha;
  r->Motivo = std::move(motivo);
  return false;
}

// Text the block may be merged into: UTF-8 (a wide encoding would get UTF-8
// bytes spliced into it) and no NUL bytes.
bool conferirTexto(std::string_view texto, RecusaAgente* r) {
  if (texto.starts_with("\xFF\xFE") || texto.starts_with("\xFE\xFF") ||
      texto.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
    return recusar(r, 1, std::string(M->MarkWideText));
  const size_t nul = texto.find('\0');
  if (nul != npos) {
    const size_t linha = 1 + static_cast<size_t>(std::count(texto.begin(), texto.begin() + nul, '\n'));
    return recusar(r, linha, std::string(M->MarkNulByte));
  }
  return true;
}

// Where the generated block lies in a person's file.
struct Bloco {
  size_t linhaInicio = npos;  // first byte of the begin line
  size_t ini = npos;          // first byte after the begin line
  size_t fim = npos;          // first byte of the end line
  size_t aposFim = npos;      // first byte after the end line
  size_t linha = 0;           // the begin line's number
  bool Achado() const { return fim != npos; }
};

// Finds the one marked block of `texto`, if any. Markers count outside code
// fences only (a person may show them in an example), as one pair in order
// whose first inner line is the generated notice: a stray, doubled or
// reversed marker would otherwise make each run append a block or swallow a
// person's text, so it is refused with its line. Inside the block only the
// end marker is looked for: the generated body is ours, and its own fences
// must not hide the end.
bool acharBloco(std::string_view texto, Bloco* b, RecusaAgente* r) {
  char cerca = 0;
  size_t tamCerca = 0, linhaCerca = 0;
  size_t n = 1;
  for (size_t i = texto.starts_with(kMarcaBOM) ? kMarcaBOM.size() : 0; i < texto.size(); ++n) {
    size_t nl = texto.find('\n', i);
    const size_t prox = nl == npos ? texto.size() : nl + 1;
    if (nl == npos) nl = texto.size();
    const std::string_view linha = texto.substr(i, nl - i);
    const bool dentro = b->ini != npos && b->fim == npos;
    if (dentro) {
      if (ehLinha(linha, kMarcaFimAgentes)) {
        b->fim = i;
        b->aposFim = prox;
      } else if (ehLinha(linha, kMarcaInicioAgentes)) {
        return recusar(r, n, Fmt(M->MarkBeginAgain, kMarcaInicioAgentes));
      }
    } else if (cerca) {
      if (fechaCerca(linha, cerca, tamCerca)) cerca = 0;
    } else if (abreCerca(linha, &cerca, &tamCerca)) {
      linhaCerca = n;
    } else if (ehLinha(linha, kMarcaInicioAgentes)) {
      if (b->Achado()) return recusar(r, n, Fmt(M->MarkBeginAgain, kMarcaInicioAgentes));
      if (!texto.substr(prox).starts_with(kAvisoGerado))
        return recusar(r, n, Fmt(M->MarkNoNotice, kMarcaInicioAgentes));
      b->linhaInicio = i;
      b->ini = prox;
      b->linha = n;
    } else if (ehLinha(linha, kMarcaFimAgentes)) {
      return recusar(r, n, Fmt(M->MarkEndAlone, kMarcaFimAgentes, kMarcaInicioAgentes));
    }
    i = prox;
  }
  if (b->ini != npos && !b->Achado())
    return recusar(r, b->linha, Fmt(M->MarkBeginUnclosed, kMarcaInicioAgentes, kMarcaFimAgentes));
  // A block appended after an open fence would be read as code, and the next
  // run, not seeing its markers, would append another.
  if (cerca && !b->Achado()) return recusar(r, linhaCerca, std::string(M->MarkFenceOpen));
  return true;
}

// A file whose first line ends in CR LF gets CR LF in the block too.
bool usaCRLF(std::string_view texto) {
  const size_t nl = texto.find('\n');
  return nl != npos && nl > 0 && texto[nl - 1] == '\r';
}

void anexarComFinais(std::string* out, std::string_view s, bool crlf) {
  if (!crlf) {
    out->append(s);
    return;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) *out += '\r';
    *out += s[i];
  }
}

// `existente` with the inside of its block replaced by `interior`; or, with
// no block, kept entire and followed by one empty line and the block.
std::string mesclar(std::string_view existente, std::string_view interior, const Bloco& b) {
  // A single line ending in CR becomes a CR LF line once the block follows.
  const bool crlf = usaCRLF(existente) ||
                    (existente.find('\n') == npos && existente.ends_with('\r'));
  std::string out;
  if (b.Achado()) {
    out.reserve(existente.size() - (b.fim - b.ini) + interior.size() + interior.size() / 16);
    out.append(existente.substr(0, b.ini));
    anexarComFinais(&out, interior, crlf);
    out.append(existente.substr(b.fim));
    return out;
  }
  const std::string_view nl = crlf ? "\r\n" : "\n";
  out.reserve(existente.size() + interior.size() + interior.size() / 16 + 64);
  out.append(existente);
  if (!out.ends_with("\n\n") && !out.ends_with("\n\r\n")) {
    if (crlf && out.ends_with('\r'))
      out += '\n';
    else if (!out.ends_with('\n'))
      out += nl;
    out += nl;
  }
  anexarComFinais(&out, blocoMarcado(interior), crlf);
  return out;
}

// True when `texto` (after a byte-order mark) begins with the notice of a
// whole file this program wrote.
bool comecaComAviso(std::string_view texto) {
  if (texto.starts_with(kMarcaBOM)) texto.remove_prefix(kMarcaBOM.size());
  return texto.starts_with(kAvisoGerado);
}

bool soBranco(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// `s` without the front matter it starts with ("---" lines around it).
std::string_view semFrontMatter(std::string_view s) {
  if (!s.starts_with("---\n") && !s.starts_with("---\r\n")) return s;
  for (size_t i = s.find('\n') + 1; i < s.size();) {
    size_t nl = s.find('\n', i);
    const size_t prox = nl == npos ? s.size() : nl + 1;
    std::string_view linha = s.substr(i, prox - i);
    while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r')) linha.remove_suffix(1);
    if (linha == "---") return s.substr(prox);
    i = prox;
  }
  return s;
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

DestinoAgente RenderizarArquivoAgente(const ArquivoAgente& a, const FonteAgentes& f,
                                      const std::string* existente, std::string* conteudo,
                                      RecusaAgente* recusa) {
  RecusaAgente descartada;
  if (!recusa) recusa = &descartada;
  // An empty file holds nobody's text: it is written as if it were absent.
  bool novo = !existente || existente->empty() || *existente == kMarcaBOM;
  if (a.Forma == FormaAgente::ConfigAider) {
    if (!novo) {
      std::string_view primeira(*existente);
      primeira = primeira.substr(0, primeira.find('\n'));
      if (!ehLinha(primeira, kCabecalhoAider)) return DestinoAgente::Manter;
    }
    *conteudo = configAider(f);
    return DestinoAgente::Gravar;
  }
  if (!novo && !conferirTexto(*existente, recusa)) return DestinoAgente::Recusar;
  // A whole file this program wrote (a compile without --agents) holds
  // nobody's text either: kept, it would trail a stale copy below the block.
  novo = novo || comecaComAviso(*existente);
  const std::string interior = interiorDoBloco(f.Corpo);
  if (!novo) {
    Bloco b;
    if (!acharBloco(*existente, &b, recusa)) return DestinoAgente::Recusar;
    *conteudo = mesclar(*existente, interior, b);
  } else if (a.Forma == FormaAgente::Regra) {
    // A parser of front matter expects "---" as the very first bytes.
    *conteudo = frontMatter(f) + blocoMarcado(interior);
  } else {
    *conteudo = std::string(kMarcaBOM) + blocoMarcado(interior);
  }
  return DestinoAgente::Gravar;
}

bool EscritoPeloCompilador(std::string_view texto) {
  if (comecaComAviso(texto)) return true;
  RecusaAgente r;
  Bloco b;
  if (!conferirTexto(texto, &r) || !acharBloco(texto, &b, &r) || !b.Achado()) return false;
  std::string_view antes = texto.substr(0, b.linhaInicio);
  if (antes.starts_with(kMarcaBOM)) antes.remove_prefix(kMarcaBOM.size());
  return soBranco(semFrontMatter(antes)) && soBranco(texto.substr(b.aposFim));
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
