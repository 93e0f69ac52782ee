#include "commands.h"
// Placeholder until the compile command lands.
int cmdCompile(const std::string&, const std::string&, bool) { return 1; }
