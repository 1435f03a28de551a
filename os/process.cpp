#include "os/process.h"
std::string shellQuote(std::string_view t) { return std::string(t); }
std::string commandPath(std::string_view p) { return std::string(p); }
void runCommand(const std::string&) {}
