// A fast hash for texts, for the tables the front end fills once per name or
// value. Not for anything an attacker could aim collisions at to any gain:
// the tables only get slower.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

inline uint64_t Ler64(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

inline uint32_t Ler32(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Every load is a whole word inside the text (the last one may overlap the
// one before): no bytes are assembled on the stack, which would stall the
// load that reads them back.
inline uint64_t HashTexto(std::string_view s) {
  const char* p = s.data();
  const size_t n = s.size();
  uint64_t a, b;
  if (n >= 8) {
    uint64_t h = 0x9E3779B97F4A7C15u;
    for (size_t i = 0; i + 8 < n; i += 8) {
      h = (h ^ Ler64(p + i)) * 0xFF51AFD7ED558CCDu;
      h ^= h >> 29;
    }
    a = h;
    b = Ler64(p + n - 8);
  } else if (n >= 4) {
    a = Ler32(p);
    b = Ler32(p + n - 4);
  } else if (n > 0) {
    a = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) << 8 |
        static_cast<unsigned char>(p[n - 1]) << 16;
    b = 0;
  } else {
    a = b = 0;
  }
  uint64_t h = (a ^ std::rotl(b, 29) ^ n) * 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 32);
}
