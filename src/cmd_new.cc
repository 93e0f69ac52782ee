#include "commands.h"
// Placeholder until the new command lands.
int cmdNew(const std::string&) { return 1; }
