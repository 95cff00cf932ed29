// Case-insensitive names on the handheld's SD card: a name that does not
// open as given is looked up by its last component without regard to ASCII
// letter case (folders must be spelled exactly), and a file created for
// writing reuses an existing file whose name differs only in case.
#pragma once
#include <cstdio>
#include <string>

// Every buffer that receives a resolved name holds this many bytes; a name
// holds at most kNoCaseNameLimit characters ("./" is put in front of a bare
// name during the search).
constexpr int kNoCaseNameSize = 1024;
constexpr int kNoCaseNameLimit = 1021;

// 1 when a readable file was found, with its name as spelled on the card in
// out (kNoCaseNameSize bytes); 0 otherwise, out untouched. Traces each step
// on standard output.
int GetNoCaseName4Input(const char* name, char* out);
// The same search without traces (for checks that must not print): the
// name as spelled on the card, or "" when nothing matched.
std::string FindNoCaseName(const char* name);

// Creates or truncates a file for writing ("wb"): the file of exactly that
// name is deleted first, then a spelling in another case is reused, else
// the name itself is created. Null when no file could be opened.
FILE* OpenNoCaseForWrite(const char* name);

// 1 when the path names a directory, else 0.
int IsDirectory(const char* path);
