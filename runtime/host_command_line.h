// Command-line text as the desktop engine knows it: one string of blank-
// separated arguments that the started program splits itself, with double
// quotes and backslashes read the way its C runtime reads them.
#pragma once

#include <string>
#include <vector>

// Splits a whole command line, program first. The program name is the first
// token, or the text between the first pair of quotes; the arguments follow
// the C runtime's rules (2n backslashes before '"' give n and a quote toggle,
// 2n+1 give n and a literal '"', "" inside quotes gives '"').
std::vector<std::string> SplitCommandLine(const char* commandLine);

// The program's command line after its own name, rebuilt from the process
// arguments: argv[1..] joined by single blanks, each quoted when it is empty
// or holds blanks, tabs or quotes, so that SplitCommandLine gives them back.
std::string JoinCommandArguments(int argc, const char* const* argv);
