#include "commands.h"
// Placeholder until the info command lands.
int cmdInfo(const std::string&) { return 1; }
