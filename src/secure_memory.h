// Keeping a secret (the API key) out of places it could leak from after use:
// freed heap memory and core files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Sets `n` bytes at `p` to zero in a way the compiler may not drop as a dead
// store.
void LimparMemoria(void* p, size_t n);

// Zeroes the whole buffer of `*s`, spare capacity included, then empties it.
void LimparSegredo(std::string* s);

// Replaces every occurrence of `segredo` in `*texto` with "***"; an empty
// `segredo` changes nothing. The replaced text is cleared before it is freed.
void OcultarSegredo(std::string* texto, std::string_view segredo);

// Makes the process non-dumpable and its core size limit zero, so neither a
// core file nor another process of the same user can read a loaded key.
void ProtegerMemoriaDoProcesso();
