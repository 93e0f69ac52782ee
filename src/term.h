// Terminal test and ANSI colour helpers. Colour is written only when standard
// output is a character device and NO_COLOR is unset or empty.
#pragma once

#include <string>
#include <string_view>

// True when standard output is a character device (asked afresh each call).
bool isTTY();

// `s` wrapped in ESC[<codigo>m ... ESC[0m when colour is on; `s` otherwise.
std::string cor(std::string_view codigo, std::string_view s);

std::string negrito(std::string_view s);    // 1
std::string cvermelho(std::string_view s);  // 31
std::string cverde(std::string_view s);     // 32
std::string camarelo(std::string_view s);   // 33
std::string ccinza(std::string_view s);     // 90

// The warning icon: U+26A0 U+FE0F.
inline constexpr const char* kIconeAviso = "\xE2\x9A\xA0\xEF\xB8\x8F";

// `s` made safe to print: C0 controls other than tab, DEL and lone bytes
// 0x80..0x9F become "\x1b"-style escapes, U+0080..U+009F become "\u009b"-style
// escapes; every other byte is kept. For text from a source file or a server.
std::string TextoVisivel(std::string_view s);

// `s` as one word for a POSIX shell, for a command the user may copy: as it
// is when it holds only safe characters, else in single quotes ('\'' for ').
std::string PalavraShell(std::string_view s);

// Writes `s` to standard output as it is (all console output goes there).
// Does nothing once a write to standard output has failed.
void Escrever(std::string_view s);

// Flushes standard output; false when anything printed could not be written.
bool SaidaCompleta();

// Writes `s` to standard error as it is, plain: for a refused command line,
// whose standard output may be a document another program reads.
void EscreverErro(std::string_view s);

// The failure line of a command: "❌ " and `texto` in red, then a line break
// outside the colour. Catalogue texts that already begin with "❌ " keep theirs.
void ImprimirFalha(std::string_view texto);
