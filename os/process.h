// Running outside programs through the shell.
#pragma once
#include <string>
#include <string_view>

// One shell word holding the text exactly, whatever it contains.
std::string shellQuote(std::string_view text);

// The host path of a DOS path, quoted as one shell word: the form in which
// every path goes into a command line.
std::string commandPath(std::string_view dosPath);

// Runs /bin/sh -c commandLine and waits for it; the exit status is not looked
// at. The terminal is handed back in its normal mode while the program runs;
// an interrupt typed meanwhile ends that program only.
void runCommand(const std::string& commandLine);
