/*
 * Writes a whole buffer through repeated write(2) calls and formats a failed system call's cause
 * with its strerror text.
 */
#include "arquivo.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

bool EscreverTudo(int fd, std::string_view dados) {
  while (!dados.empty()) {
    ssize_t n = ::write(fd, dados.data(), dados.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;  // no progress: give up rather than spin
      return false;
    }
    // A short write drops only what went out: 10 of 25 bytes leaves 15 to retry.
    dados.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string ErroDeSistema(std::string_view op, std::string_view caminho, int err) {
  std::string s(op);
  s += ' ';
  s += caminho;
  s += ": ";
  s += std::strerror(err);
  return s;
}
