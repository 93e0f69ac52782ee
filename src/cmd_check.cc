#include "commands.h"
// Placeholder until the check command lands.
int cmdCheck(const std::string&) { return 1; }
