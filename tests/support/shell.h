// Shell commands and their output, for tests that run programs.
#pragma once
#include <string>
#include <vector>

// Runs a shell command; its exit code (-1 when it did not end normally).
// What it writes goes where the test's own output goes.
int shell(const std::string& command);
// Runs a shell command; its exit code (-1 when it did not end normally) and,
// when asked, everything it wrote on standard output (add 2>&1 to the command
// for standard error as well).
int runShell(const std::string& command, std::string* output = nullptr);
// Everything a shell command writes on standard output.
std::string shellOutput(const std::string& command);
// The lines of a text, each without its LF.
std::vector<std::string> textLines(const std::string& text);
