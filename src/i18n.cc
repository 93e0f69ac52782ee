#include "i18n.h"

const Messages* M = &messagesEN;

std::string FormatarLista(std::string_view formato,
                          const std::vector<std::string>& args) {
  std::string out;
  out.reserve(formato.size() + 32);
  size_t proximo = 0;
  for (size_t i = 0; i < formato.size(); ++i) {
    char c = formato[i];
    if (c == '%' && i + 1 < formato.size() && proximo < args.size()) {
      char v = formato[i + 1];
      if (v == 's' || v == 'd' || v == 'v') {
        out += args[proximo++];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}
