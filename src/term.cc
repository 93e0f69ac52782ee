#include "term.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "file_io.h"
#include "utf8.h"

bool isTTY() {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0) return false;
  return S_ISCHR(st.st_mode);
}

// NO_COLOR (any non-empty value) is the common convention for turning colour
// off even on a terminal.
static bool corLigada() {
  const char* nc = std::getenv("NO_COLOR");
  if (nc && *nc) return false;
  return isTTY();
}

std::string cor(std::string_view codigo, std::string_view s) {
  if (!corLigada()) return std::string(s);
  std::string out;
  out.reserve(s.size() + codigo.size() + 7);
  out += "\x1b[";
  out += codigo;
  out += 'm';
  out += s;
  out += "\x1b[0m";
  return out;
}

std::string negrito(std::string_view s) { return cor("1", s); }
std::string cvermelho(std::string_view s) { return cor("31", s); }
std::string cverde(std::string_view s) { return cor("32", s); }
std::string camarelo(std::string_view s) { return cor("33", s); }
std::string ccinza(std::string_view s) { return cor("90", s); }

namespace {

// Outside text must not reach the terminal as commands (window titles,
// screen clears, clipboard writes): every byte a terminal may act on is shown
// as an escape instead. Tab is harmless and common in sources.
bool ehControleC0(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

void anexarEscape(std::string_view prefixo, unsigned v, int digitos, std::string* out) {
  constexpr char kHex[] = "0123456789abcdef";
  *out += prefixo;
  for (int d = digitos - 1; d >= 0; --d) *out += kHex[(v >> (4 * d)) & 0xF];
}

}  // namespace

std::string TextoVisivel(std::string_view s) {
  size_t i = 0;
  // Most texts hold nothing to escape: find the first byte worth a look.
  while (i < s.size() && !ehControleC0(static_cast<unsigned char>(s[i])) &&
         static_cast<unsigned char>(s[i]) < 0x80)
    ++i;
  if (i == s.size()) return std::string(s);
  std::string out(s.substr(0, i));
  out.reserve(s.size() + 16);
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (ehControleC0(c)) anexarEscape("\\x", c, 2, &out);
      else out += static_cast<char>(c);
      ++i;
      continue;
    }
    int32_t cp;
    size_t n = DecodificarUTF8(s, i, &cp);
    // A lone byte in this range is a C1 control to a terminal in 8-bit mode.
    if (cp < 0 && c <= 0x9F) anexarEscape("\\x", c, 2, &out);
    else if (cp >= 0x80 && cp <= 0x9F) anexarEscape("\\u", static_cast<unsigned>(cp), 4, &out);
    else out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

std::string PalavraShell(std::string_view s) {
  // Bytes from 0x80 up are the letters of UTF-8 names, which no shell splits.
  auto segura = [](unsigned char c) {
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || std::string_view("_-./,:@%+=").find(c) != std::string_view::npos;
  };
  bool cru = !s.empty();
  for (char c : s) cru = cru && segura(static_cast<unsigned char>(c));
  if (cru) return std::string(s);
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  out += '\'';
  return out;
}

// Once a write has failed (a closed pipe, a full disk), nothing more is
// printed: the rest would fail too, and the commands' other work goes on.
void Escrever(std::string_view s) {
  if (!std::ferror(stdout)) std::fwrite(s.data(), 1, s.size(), stdout);
}

bool SaidaCompleta() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

void EscreverErro(std::string_view s) {
  // Nothing is left to report a failed write to.
  (void)EscreverTudo(STDERR_FILENO, s);
}

void ImprimirFalha(std::string_view texto) {
  constexpr std::string_view kIconeFalha = "\xE2\x9D\x8C ";  // U+274C and a space
  std::string linha;
  if (!texto.starts_with(kIconeFalha)) linha = kIconeFalha;
  linha += texto;
  Escrever(cvermelho(linha) + "\n");
}
