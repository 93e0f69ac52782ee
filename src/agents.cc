#include "agents.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "file_io.h"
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


// `existente` with the inside of its block replaced by `interior`; or, with
// no block, kept entire and followed by one empty line and the block.
std::string mesclar(std::string_view existente, std::string_view interior, const Bloco& b) {
  // A single line ending in CR becomes a CR LF line once the block follows.
  const bool crlf = UsaCRLF(existente) ||
                    (existente.find('\n') == npos && existente.ends_with('\r'));
  std::string out;
  if (b.Achado()) {
    out.reserve(existente.size() - (b.fim - b.ini) + interior.size() + interior.size() / 16);
    out.append(existente.substr(0, b.ini));
    AnexarComFinais(&out, interior, crlf);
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
  AnexarComFinais(&out, blocoMarcado(interior), crlf);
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


// The target that `all` leaves out: skills copy every module once more, which
// a team asks for by name.
constexpr std::string_view kAlvoSkills = "skills";

constexpr std::string_view kAvisoArquivo = " — NÃO EDITE ESTE ARQUIVO -->\n\n";

// "<base>-<block>.md" without ".md".
std::string_view raizDoModulo(std::string_view modulo) {
  if (modulo.ends_with(".md")) modulo.remove_suffix(3);
  return modulo;
}

// The block's name within a module file name: after its last hyphen.
std::string_view blocoDoModulo(std::string_view modulo) {
  const std::string_view raiz = raizDoModulo(modulo);
  const size_t h = raiz.rfind('-');
  return h == npos ? raiz : raiz.substr(h + 1);
}

// The module's text as a whole file of its own: front matter, the notice,
// the text.
std::string arquivoDeModulo(std::string frente, std::string_view conteudo) {
  std::string out = std::move(frente);
  out += kAvisoGerado;
  out += kAvisoArquivo;
  out += conteudo;
  return out;
}

// Names joined with ", " while `resto` allows, then how many were left out.
std::string listarNomes(const std::vector<std::string>& nomes, size_t resto) {
  std::string out;
  size_t i = 0;
  for (; i < nomes.size(); ++i) {
    if (out.size() + nomes[i].size() + 2 > resto) break;
    if (!out.empty()) out += ", ";
    out += nomes[i];
  }
  if (i < nomes.size()) out += " e mais " + std::to_string(nomes.size() - i);
  return out;
}

// What a module covers and its main names, so that an agent can tell from
// the description alone when to load it.
std::string descricaoDoModulo(std::string_view modulo, const ArquivoKovra& ast,
                              std::string_view projeto) {
  const std::string_view bloco = blocoDoModulo(modulo);
  std::vector<std::string> nomes;
  std::string assunto, quando;
  const std::string p(projeto);
  if (bloco == "dados") {
    for (const Entidade& e : ast.Entidades) nomes.emplace_back(e.Nome);
    assunto = "Modelo de dados de " + p + " (campos, tipos, chaves e relacionamentos) — tabelas: ";
    quando = "Carregue ao criar ou alterar tabelas, campos, migrações, modelos ou consultas ao banco.";
  } else if (bloco == "regras") {
    for (const Regra& r : ast.Regras) nomes.emplace_back(r.Nome);
    assunto = "Regras de negócio de " + p + " — regras: ";
    quando = "Carregue ao implementar validações, cálculos ou qualquer comportamento que elas governam.";
  } else if (bloco == "endpoints") {
    for (const Endpoint& e : ast.Endpoints)
      nomes.emplace_back(e.Rota.empty() ? e.Nome : e.Rota);
    assunto = "Endpoints da API de " + p + " (entradas, respostas e regras) — rotas: ";
    quando = "Carregue ao implementar rotas, controladores, requisições ou respostas da API.";
  } else if (bloco == "telas") {
    for (const Tela& t : ast.Telas) nomes.emplace_back(t.Nome);
    assunto = "Telas de " + p + " (rotas, layout e componentes) — telas: ";
    quando = "Carregue ao implementar páginas, componentes, formulários ou navegação da interface.";
  } else if (bloco == "servicos") {
    for (const Servico& s : ast.Servicos) nomes.emplace_back(s.Nome);
    assunto = "Serviços e rotinas de " + p + " — serviços: ";
    quando = "Carregue ao implementar tarefas agendadas, rotinas em segundo plano ou integrações.";
  } else if (bloco == "seguranca") {
    assunto = "Segurança de " + p + ": acesso, privacidade e proteções.";
    quando = " Carregue ao implementar autenticação, autorização, dados pessoais ou proteções.";
  } else if (bloco == "mudancas") {
    assunto = "O que mudou na descrição de " + p +
              " desde a versão em que o código se baseia: o que criar, migrar e remover.";
    quando = " Carregue antes de alterar código já escrito.";
  } else {
    assunto = "Visão geral de " + p + ": descrição, stack, convenções e instruções gerais.";
    quando = " Carregue ao começar qualquer trabalho no projeto ou ao escolher bibliotecas e estrutura.";
  }
  std::string out = assunto;
  if (!nomes.empty() || assunto.ends_with(": ")) {
    // The names fill what the limit leaves; the sentence after them stays.
    const size_t fixo = assunto.size() + quando.size() + 2;
    out += nomes.empty() ? "nenhuma" : listarNomes(nomes, fixo < kMaxDescricaoSkill ? kMaxDescricaoSkill - fixo - 16 : 0);
    out += ". ";
  }
  out += quando;
  // Bytes bound characters: cut at a character boundary past a long name.
  if (out.size() > kMaxDescricaoSkill) {
    size_t fim = kMaxDescricaoSkill;
    while (fim > 0 && (static_cast<unsigned char>(out[fim]) & 0xC0) == 0x80) --fim;
    out.resize(fim);
  }
  return out;
}

// Where code of each kind lives for a framework the stack names: the word
// (a whole word of the stack, letter case aside), then applyTo for the data,
// endpoints and screens modules (empty: the framework says nothing). The
// first row that names a module wins; docs/language.md shows this table.
struct OndeVive {
  std::string_view palavra;
  std::string_view dados, endpoints, telas;
};
constexpr OndeVive kOndeVive[] = {
    {"django", "**/models.py,**/migrations/**", "**/urls.py,**/views.py", ""},
    {"rails", "app/models/**,db/migrate/**", "config/routes.rb,app/controllers/**", "app/views/**"},
    {"laravel", "app/Models/**,database/migrations/**", "routes/**,app/Http/Controllers/**",
     "resources/views/**"},
    {"nestjs", "**/*.entity.ts,**/migrations/**", "**/*.controller.ts", ""},
    {"spring", "**/entity/**,**/db/migration/**", "**/controller/**", ""},
    {"fastapi", "**/models.py,**/alembic/**", "**/routers/**", ""},
    {"express", "", "**/routes/**", ""},
    {"prisma", "prisma/**", "", ""},
    {"typeorm", "**/*.entity.ts,**/migrations/**", "", ""},
    {"next", "", "app/api/**,pages/api/**", "app/**/*.tsx,pages/**/*.tsx,components/**"},
    {"nuxt", "", "server/api/**", "pages/**,components/**"},
    {"react", "", "", "**/*.tsx,**/*.jsx"},
    {"vue", "", "", "**/*.vue"},
    {"angular", "", "", "**/*.component.ts,**/*.component.html"},
    {"svelte", "", "", "**/*.svelte"},
};

// True when `texto` holds `palavra` as a whole word (letters and digits).
bool temPalavra(std::string_view texto, std::string_view palavra) {
  const std::string t = MinusculasASCII(texto);
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  for (size_t i = t.find(palavra); i != npos; i = t.find(palavra, i + 1)) {
    const size_t fim = i + palavra.size();
    if ((i == 0 || !alnum(t[i - 1])) && (fim == t.size() || !alnum(t[fim]))) return true;
  }
  return false;
}

// A size limit an agent documents for what it reads.
enum class Unidade { Bytes, Caracteres, Linhas };
struct Limite {
  std::string_view alvo;  // the target
  bool modulo;            // true: its per-module files; false: its entry
  size_t maximo;
  Unidade unidade;
  std::string_view leitor;  // who reads it, for the message
};
constexpr Limite kLimites[] = {
    {"agents-md", false, 32 * 1024, Unidade::Bytes, "Codex"},
    {"claude", false, 40000, Unidade::Caracteres, "Claude Code"},
    {"cursor", false, 500, Unidade::Linhas, "Cursor"},
    {"cursor", true, 500, Unidade::Linhas, "Cursor"},
    {"copilot", false, 4000, Unidade::Caracteres, "Copilot code review"},
    {"copilot", true, 4000, Unidade::Caracteres, "Copilot code review"},
    {"devin", false, 12000, Unidade::Caracteres, "Devin"},
    {"devin", true, 12000, Unidade::Caracteres, "Devin"},
    {"antigravity", false, 12000, Unidade::Caracteres, "Antigravity"},
    {"antigravity", true, 12000, Unidade::Caracteres, "Antigravity"},
    {"skills", true, 500, Unidade::Linhas, "SKILL.md"},
};

size_t medir(std::string_view s, Unidade u) {
  switch (u) {
    case Unidade::Bytes: return s.size();
    case Unidade::Linhas: return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')) +
                                 (!s.empty() && s.back() != '\n');
    case Unidade::Caracteres: {
      size_t n = 0;
      for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      return n;
    }
  }
  return 0;
}

bool ehModulo(FormaAgente f) {
  return f == FormaAgente::ModuloCursor || f == FormaAgente::ModuloGatilho ||
         f == FormaAgente::ModuloCopilot || f == FormaAgente::Skill;
}

// The first line of the block's body: its notice.
std::string_view avisoDoCorpo(std::string_view corpo) {
  const size_t nl = corpo.find('\n');
  return corpo.substr(0, nl == npos ? corpo.size() : nl + 1);
}

// With agents-md among the targets, the text other agents read instead of
// a copy of AGENTS.md; empty: the full entry text.
std::string apontador(const ArquivoAgente& a, const FonteAgentes& f) {
  if (!f.Apontar || a.Forma != FormaAgente::Markdown) return {};
  std::string out(avisoDoCorpo(f.Corpo));
  if (a.Alvo == "claude") {
    // Claude Code reads AGENTS.md through this import; below it, only what
    // is Claude Code's own.
    out += "\n@AGENTS.md\n\n## Claude Code\n\n"
           "- As instruções deste projeto estão em `AGENTS.md`, importado acima.\n";
    if (f.ComSkills)
      out += "- Cada módulo também é uma skill em `.claude/skills/`: carregue a que o "
             "trabalho tocar.\n";
    return out;
  }
  if (a.Alvo != "gemini" && a.Alvo != "copilot") return {};
  // The entry's own title ("# Projeto vX"), then the pointer.
  const size_t titulo = f.Corpo.find("\n# ");
  if (titulo != npos) {
    const size_t fim = f.Corpo.find('\n', titulo + 1);
    out += f.Corpo.substr(titulo, fim == npos ? npos : fim - titulo);
    out += '\n';
  }
  out += "\nAs instruções deste projeto estão em `AGENTS.md`: leia-o primeiro. Cada módulo "
         "guarda uma parte da descrição:\n\n";
  for (const std::string& m : f.Modulos) out += "- `" + m + "`\n";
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
      if ((todos && kAgentes[k].Alvo != kAlvoSkills) || IgualSemCaixaASCII(nome, kAgentes[k].Alvo))
        escolhido[k] = achou = true;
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
                                            std::string_view base,
                                            const std::vector<std::string>& modulos) {
  std::vector<ArquivoAgente> out;
  auto porModulo = [&](std::string_view alvo, FormaAgente forma, auto nomear) {
    for (size_t i = 0; i < modulos.size(); ++i)
      out.push_back({nomear(modulos[i]), alvo, forma, i});
  };
  for (const AgenteConhecido& a : kAgentes) {
    bool pedido = false;
    for (std::string_view n : alvos) pedido = pedido || (!a.Alvo.empty() && n == a.Alvo);
    if (!pedido) continue;
    std::string nome = CaminhoEntrada(a);
    if (a.Forma == FormaAgente::Regra || a.Forma == FormaAgente::RegraGatilho) {
      nome += '/';
      nome += base;
      nome += a.Forma == FormaAgente::Regra ? ".mdc" : ".md";
    }
    const std::string dir = CaminhoEntrada(a);
    if (!nome.empty()) out.push_back({nome, a.Alvo, a.Forma});
    if (!a.Config.empty()) out.push_back({std::string(a.Config), a.Alvo, FormaAgente::ConfigAider});
    if (a.Forma == FormaAgente::Regra) {
      porModulo(a.Alvo, FormaAgente::ModuloCursor, [&](std::string_view m) {
        return dir + "/" + std::string(raizDoModulo(m)) + ".mdc";
      });
    } else if (a.Forma == FormaAgente::RegraGatilho) {
      porModulo(a.Alvo, FormaAgente::ModuloGatilho,
                [&](std::string_view m) { return dir + "/" + std::string(m); });
    } else if (a.Alvo == "copilot") {
      porModulo(a.Alvo, FormaAgente::ModuloCopilot, [&](std::string_view m) {
        return ".github/instructions/" + std::string(raizDoModulo(m)) + ".instructions.md";
      });
    } else if (a.Forma == FormaAgente::Skill) {
      // Agents that read .agents/skills, and Claude Code from its own folder.
      for (std::string_view raiz : {".agents/skills/", ".claude/skills/"})
        porModulo(a.Alvo, FormaAgente::Skill, [&](std::string_view m) {
          return std::string(raiz) + NomeSkill(m) + "/SKILL.md";
        });
    }
  }
  return out;
}

bool NomeiaAlvo(std::string_view lista, std::string_view alvo) {
  for (size_t i = 0; i <= lista.size();) {
    const size_t virgula = std::min(lista.find(',', i), lista.size());
    if (IgualSemCaixaASCII(ApararEspacosETabs(lista.substr(i, virgula - i)), alvo)) return true;
    i = virgula + 1;
  }
  return false;
}

FonteAgentes NovaFonteAgentes(const Compilador& c, const std::vector<ArquivoGerado>& modulos,
                              const std::vector<std::string_view>& alvos, bool apontar) {
  FonteAgentes f;
  f.Corpo = c.gerarEntrada(modulos, /*emBloco=*/true);
  f.Projeto = c.nomeProjeto();
  // `all` keeps every entry file whole, as it always wrote them; naming
  // agents-md asks for the one text with pointers.
  f.Apontar = apontar;
  for (std::string_view a : alvos) f.ComSkills = f.ComSkills || a == kAlvoSkills;
  if (f.ComSkills)
    f.Corpo += "\n## Módulos como skills\n\nCada módulo acima também é uma skill em "
               "`.agents/skills/<nome>/SKILL.md` (e em `.claude/skills/`), com uma descrição do "
               "que cobre: carregue só a skill que o trabalho tocar, em vez de ler todos os "
               "módulos.\n";
  const Stack* stack = c.ast->Projeto ? c.ast->Projeto->Stack.get() : nullptr;
  for (const ArquivoGerado& m : modulos) {
    f.Modulos.push_back(m.Nome);
    f.Conteudos.push_back(m.Conteudo);
    f.Descricoes.push_back(descricaoDoModulo(m.Nome, *c.ast, f.Projeto));
    f.AplicarEm.push_back(AplicarEmCopilot(m.Nome, stack));
  }
  return f;
}

std::string NomeSkill(std::string_view modulo) {
  auto limpar = [](std::string_view s) {
    std::string out;
    for (char c : MinusculasASCII(s)) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      if (ok)
        out += c;
      else if (!out.empty() && out.back() != '-')
        out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
  };
  const std::string_view raiz = raizDoModulo(modulo);
  const std::string_view bloco = blocoDoModulo(modulo);
  std::string base = limpar(raiz.substr(0, raiz.size() - bloco.size()));
  std::string fim = limpar(bloco);
  if (fim.empty()) fim = "modulo";
  if (fim.size() > 63) fim.resize(63);
  if (base.empty()) base = "projeto";
  const size_t cabe = 64 - 1 - fim.size();
  if (base.size() > cabe) base.resize(cabe);
  while (!base.empty() && base.back() == '-') base.pop_back();
  return base.empty() ? fim : base + "-" + fim;
}

std::string AplicarEmCopilot(std::string_view modulo, const Stack* stack) {
  if (!stack) return {};
  const std::string_view bloco = blocoDoModulo(modulo);
  std::string palavras(stack->Frontend);
  palavras += ' ';
  palavras += stack->Backend;
  palavras += ' ';
  palavras += stack->Banco;
  for (const OndeVive& o : kOndeVive) {
    const std::string_view globs = bloco == "dados"       ? o.dados
                                   : bloco == "endpoints" ? o.endpoints
                                   : bloco == "telas"     ? o.telas
                                                          : std::string_view();
    if (!globs.empty() && temPalavra(palavras, o.palavra)) return std::string(globs);
  }
  return {};
}

std::string AvisoDeTamanho(const ArquivoAgente& a, std::string_view conteudo) {
  for (const Limite& l : kLimites) {
    if (l.alvo != a.Alvo || l.modulo != ehModulo(a.Forma)) continue;
    const size_t n = medir(conteudo, l.unidade);
    if (n <= l.maximo) return {};
    const char* unidade = l.unidade == Unidade::Bytes        ? M->UnitBytes
                          : l.unidade == Unidade::Caracteres ? M->UnitCharacters
                                                             : M->UnitLines;
    return Fmt(M->WarnAgentFileTooLong, a.Nome, n, unidade, l.leitor, l.maximo);
  }
  return {};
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
  if (ehModulo(a.Forma)) {
    // Wholly this program's, like the modules themselves: written anew.
    const std::string& d = a.Modulo < f.Descricoes.size() ? f.Descricoes[a.Modulo] : f.Projeto;
    const std::string_view texto =
        a.Modulo < f.Conteudos.size() ? std::string_view(f.Conteudos[a.Modulo]) : "";
    std::string frente = "---\n";
    if (a.Forma == FormaAgente::Skill)
      frente += "name: " + NomeSkill(a.Modulo < f.Modulos.size() ? f.Modulos[a.Modulo] : "") + "\n";
    if (a.Forma == FormaAgente::ModuloGatilho) frente += "trigger: model_decision\n";
    frente += "description: " + AspasYAML(d) + "\n";
    if (a.Forma == FormaAgente::ModuloCursor) frente += "alwaysApply: false\n";
    if (a.Forma == FormaAgente::ModuloCopilot && a.Modulo < f.AplicarEm.size() &&
        !f.AplicarEm[a.Modulo].empty())
      frente += "applyTo: " + AspasYAML(f.AplicarEm[a.Modulo]) + "\n";
    frente += "---\n";
    *conteudo = arquivoDeModulo(std::move(frente), texto);
    return DestinoAgente::Gravar;
  }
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
  const std::string ponteiro = apontador(a, f);
  const std::string interior = interiorDoBloco(ponteiro.empty() ? f.Corpo : ponteiro);
  if (!novo) {
    Bloco b;
    if (!acharBloco(*existente, &b, recusa)) return DestinoAgente::Recusar;
    *conteudo = mesclar(*existente, interior, b);
  } else if (a.Forma == FormaAgente::Regra) {
    // A parser of front matter expects "---" as the very first bytes.
    *conteudo = frontMatter(f) + blocoMarcado(interior);
  } else if (a.Forma == FormaAgente::RegraGatilho) {
    *conteudo = "---\ntrigger: always_on\n---\n" + blocoMarcado(interior);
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
