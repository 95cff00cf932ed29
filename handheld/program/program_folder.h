// The handheld program's command line and its folder: the arguments joined
// as the engine keeps them, and the folder found through the executable's
// link (or the shell's "_"), made the current directory.
#pragma once

#include <string>

// Every argument, the program's path first, each followed by one blank.
std::string JoinProgramArguments(int argc, const char* const* argv);

// Cuts the text at its last '/' or '\', the first character not examined;
// without such a separator the text stays whole.
std::string CutAtLastSeparator(const std::string& path);

// The folder from the executable link's target (linkRead false when the link
// could not be read), else from the shell's "_" variable (null when unset),
// else "./"; then cut at the last separator. Prints each step's message.
std::string ProgramFolderFrom(bool linkRead, const std::string& linkTarget, const char* underscore);

// Looks the folder up for this process and makes it current; answers it.
std::string MakeProgramFolderCurrent();

// chdir with the message "chdir("<folder>") = 1|0"; true on success.
bool ChangeFolderReported(const std::string& shown, const std::string& actual);
