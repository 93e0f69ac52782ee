#include "term.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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

// Once a write has failed (a closed pipe, a full disk), nothing more is
// printed: the rest would fail too, and the commands' other work goes on.
void Escrever(std::string_view s) {
  if (!std::ferror(stdout)) std::fwrite(s.data(), 1, s.size(), stdout);
}

bool SaidaCompleta() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

void ImprimirFalha(std::string_view texto) {
  constexpr std::string_view kIconeFalha = "\xE2\x9D\x8C ";  // U+274C and a space
  std::string linha;
  if (!texto.starts_with(kIconeFalha)) linha = kIconeFalha;
  linha += texto;
  Escrever(cvermelho(linha) + "\n");
}
