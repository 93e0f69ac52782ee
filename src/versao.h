// The program's version, shown by --version and --help and named as the tool
// version in machine-readable reports.
#pragma once

inline constexpr const char* kVersao = "2.0.0";
