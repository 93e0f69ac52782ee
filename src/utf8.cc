/*
 * Decodes and encodes single characters through utf8proc, and builds trimming, case mapping and
 * byte repair on that decoder. Each scanner tests ASCII bytes directly and decodes only at a byte
 * of 0x80 or more. The decoder reports an invalid byte as code point -1 with length 1, so every
 * loop still advances and keeps or replaces that byte. Lower-casing first measures the prefix that
 * would not change, so that part can be copied in one piece or returned as it is.
 */
#include "utf8.h"

#include <utf8proc.h>

#include <cstring>

size_t DecodificarUTF8(std::string_view s, size_t i, int32_t* cp) {
  utf8proc_int32_t c = -1;
  utf8proc_ssize_t n = utf8proc_iterate(
      reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
      static_cast<utf8proc_ssize_t>(s.size() - i), &c);
  // Any non-positive count is treated as one invalid byte, so a caller's loop always moves
  // forward.
  if (n <= 0) {
    *cp = -1;
    return 1;
  }
  *cp = c;
  return static_cast<size_t>(n);
}

void CodificarUTF8(int32_t cp, std::string* out) {
  utf8proc_uint8_t buf[4];
  utf8proc_ssize_t n = utf8proc_encode_char(cp, buf);
  // A code point utf8proc cannot encode gives a count of 0, and nothing is appended.
  out->append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

bool EhEspacoUnicode(int32_t cp) {
  if (cp < 0) return false;
  if (cp < 0x80) return cp == ' ' || (cp >= '\t' && cp <= '\r');
  // U+0085 is white space but has category Cc, so the category test below would miss it.
  if (cp == 0x85) return true;
  utf8proc_category_t cat = utf8proc_category(cp);
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL ||
         cat == UTF8PROC_CATEGORY_ZP;
}

bool EhLetraUnicode(int32_t cp) {
  if (cp < 0) return false;
  // Setting bit 0x20 maps 'A'..'Z' onto 'a'..'z': 'Q' 0x51 becomes 0x71 'q', while '@' 0x40
  // becomes 0x60, outside the range.
  if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
  utf8proc_category_t cat = utf8proc_category(cp);
  // Relies on utf8proc listing Lu, Ll, Lt, Lm and Lo consecutively in its category enumeration.
  return cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO;
}

namespace {

bool ehEspacoAscii(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

}  // namespace

std::string_view ApararLento(std::string_view s) {
  // ASCII bytes are tested directly; only a byte >= 0x80 needs decoding.
  size_t ini = 0;
  while (ini < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[ini]);
    if (b < 0x80) {
      if (!ehEspacoAscii(b)) break;
      ++ini;
      continue;
    }
    int32_t cp;
    size_t n = DecodificarUTF8(s, ini, &cp);
    // An invalid byte decodes to -1, which is not white space, so trimming stops there.
    if (!EhEspacoUnicode(cp)) break;
    ini += n;
  }
  size_t fim = s.size();
  while (fim > ini) {
    unsigned char b = static_cast<unsigned char>(s[fim - 1]);
    if (b < 0x80) {
      if (!ehEspacoAscii(b)) break;
      --fim;
      continue;
    }
    // Step back to the start of the last character.
    size_t k = fim - 1;
    // Steps back over at most three continuation bytes (10xxxxxx) and never past `ini`.
    while (k > ini && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80 &&
           fim - k < 4)
      --k;
    int32_t cp;
    size_t n = DecodificarUTF8(s, k, &cp);
    if (k + n != fim) {  // not a whole character: an invalid byte
      break;
    }
    if (!EhEspacoUnicode(cp)) break;
    fim = k;
  }
  return s.substr(ini, fim - ini);
}

namespace {

// The length of the longest prefix of `s` that lower-casing leaves unchanged.
size_t prefixoMinusculo(std::string_view s) {
  size_t i = 0;
  // Eight bytes at a time while they are ASCII with no capital letter: adding
  // 0x3F sets a byte's top bit from 'A' on, adding 0x25 from '['.
  constexpr uint64_t kAlto = 0x8080808080808080u;
  while (s.size() - i >= 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    // No byte is 0x80 or more here, so the sums never carry into the next byte. For 'Z' 0x5A: 0x99
    // vs 0x7F, the top bits differ and the loop stops. For 'a' 0x61: 0xA0 vs 0x86, both set. For
    // '@' 0x40: 0x7F vs 0x65, both clear.
    if ((w & kAlto) || (((w + 0x3F3F3F3F3F3F3F3Fu) ^ (w + 0x2525252525252525u)) & kAlto)) break;
    i += 8;
  }
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b >= 'A' && b <= 'Z') return i;
      ++i;
      continue;
    }
    int32_t cp;
    size_t n = DecodificarUTF8(s, i, &cp);
    // An invalid byte has cp -1 and counts as unchanged.
    if (cp >= 0 && utf8proc_tolower(cp) != cp) return i;
    i += n;
  }
  return i;
}

// Appends the lower-cased form of `s` to `out`. Runs of ASCII are copied in
// one piece and folded in place.
void anexarMinusculas(std::string_view s, std::string* out) {
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x80) ++j;
    if (j > i) {
      size_t o = out->size();
      out->append(s.substr(i, j - i));
      // Only the bytes just appended are folded, so what `out` held before stays untouched.
      for (char* c = out->data() + o; c != out->data() + out->size(); ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c + 32);
      i = j;
      continue;
    }
    int32_t cp;
    size_t n = DecodificarUTF8(s, i, &cp);
    if (cp < 0) {
      *out += s[i];
    } else {
      CodificarUTF8(utf8proc_tolower(cp), out);
    }
    i += n;
  }
}

}  // namespace

std::string Minusculas(std::string_view s) {
  size_t igual = prefixoMinusculo(s);
  std::string out;
  out.reserve(s.size());
  out.append(s.substr(0, igual));
  anexarMinusculas(s.substr(igual), &out);
  return out;
}

std::string_view VistaMinusculas(std::string_view s, std::string* buf) {
  size_t igual = prefixoMinusculo(s);
  // The returned view is then `s` itself and lives as long as the caller's text, not `buf`.
  if (igual == s.size()) return s;
  buf->clear();
  buf->append(s.substr(0, igual));
  anexarMinusculas(s.substr(igual), buf);
  // This view stays valid only until `*buf` next changes.
  return *buf;
}

std::string PrimeiraMaiuscula(std::string_view s) {
  if (s.empty()) return std::string();
  int32_t cp;
  size_t n = DecodificarUTF8(s, 0, &cp);
  std::string out;
  out.reserve(s.size() + 2);
  // An invalid first byte is kept as it is, and `n` is then 1.
  if (cp < 0)
    out += s[0];
  else
    CodificarUTF8(utf8proc_toupper(cp), &out);
  out.append(s.substr(n));
  return out;
}

std::string UTF8Valido(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    int32_t cp;
    size_t n = DecodificarUTF8(s, i, &cp);
    // Each bad byte grows the output by two bytes, one becoming three.
    if (cp < 0)
      out += kSubstituto;
    else
      out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

namespace {

char minusculaASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string MinusculasASCII(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = minusculaASCII(c);
  return r;
}

bool IgualSemCaixaASCII(std::string_view a, std::string_view b) {
  // Comparing sizes first makes the prefix test cover all of `a`.
  return a.size() == b.size() && ComecaComSemCaixaASCII(a, b);
}

bool ComecaComSemCaixaASCII(std::string_view s, std::string_view prefixo) {
  if (s.size() < prefixo.size()) return false;
  for (size_t i = 0; i < prefixo.size(); ++i)
    if (minusculaASCII(s[i]) != minusculaASCII(prefixo[i])) return false;
  return true;
}

std::string_view ApararEspacosETabs(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
