// The BASIC commands on whole files and folders: existence, size, delete,
// copy, the current folder and listing it with a wildcard pattern. They work
// on plain files only, never through the archive lookup.
#pragma once

#include "runtime/strarray.h"
#include "runtime/strval.h"

double FileExists(const StrVal& name);
// The size in bytes (low 32 bits); 0 when the file cannot be opened.
double FileSizeByName(const StrVal& name);
void DeleteFileByName(const StrVal& name);
// Copies source over target; a failed copy leaves no target behind, and a
// copy of a file onto itself leaves it alone.
void CopyFileByName(const StrVal& source, const StrVal& target);
// The current folder with '/' separators and a trailing '/'.
StrVal GetCurrentDir();
double SetCurrentDir(const StrVal& folder);
void ToForwardSlashes(StrVal& text);

// 1 when name matches pattern: '*' any run, '?' any one character but '.',
// ASCII letters without regard to case.
double WildcardMatch(const char* pattern, const char* name);

// Lists the current folder into out: every folder (also "." and "..") first,
// then the files matching pattern, each group in the order the system gives
// them. Returns folders * 65536 + files.
double ListDirectory(const StrVal& pattern, StrArray& out);
