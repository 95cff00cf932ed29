// The case-insensitive lookup and the write procedure of the handheld. Every
// call lists the folder anew; nothing is cached. Names come from programs
// and files, so every copy into a fixed-size buffer is bounded.
#include "handheld/files/no_case_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

bool SameIgnoringAsciiCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a);
    unsigned char y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

bool Readable(const char* name) {
  FILE* file = std::fopen(name, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// Lists the name's folder for an entry equal to its last component without
// regard to case. trace prints the handheld's messages on the way.
bool Search(const char* name, bool trace, std::string* found) {
  const char* slash = std::strrchr(name, '/');
  if (slash && trace) std::printf("internal error: relative pathname and non-matching case sensitivity\n");
  const std::string folder = slash ? std::string(name, static_cast<size_t>(slash - name)) : std::string(".");
  const char* filePart = slash ? slash + 1 : name;
  // "/x" lies in the root folder.
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) {
    if (trace) {
      std::printf("cannot read directory %s - watch case sensitivity for directory names!\n", folder.c_str());
      std::printf("GetNoCaseName4Input - bailing out\n");
    }
    return false;
  }
  bool matched = false;
  while (const dirent* entry = readdir(dir)) {
    if (SameIgnoringAsciiCase(entry->d_name, filePart)) {
      *found = slash ? folder + "/" + entry->d_name : std::string(entry->d_name);
      matched = true;
      break;
    }
  }
  closedir(dir);
  // A folder near the length limit plus a long entry would not fit a name.
  if (matched && found->size() >= static_cast<size_t>(kNoCaseNameSize)) matched = false;
  if (!matched) {
    if (trace) std::printf("GetNoCaseName4Input - bailing out\n");
    return false;
  }
  if (trace) std::printf("can open(\"%s\") luckily\n", found->c_str());
  return true;
}

bool UsableName(const char* name) {
  return name && std::strlen(name) <= static_cast<size_t>(kNoCaseNameLimit);
}

}  // namespace

int GetNoCaseName4Input(const char* name, char* out) {
  if (!UsableName(name)) {
    std::printf("GetNoCaseName4Input - bailing out\n");
    return 0;
  }
  if (Readable(name)) {
    std::memcpy(out, name, std::strlen(name) + 1);
    return 1;
  }
  std::printf("fopen(\"%s\", \"rb\") failed.\n", name);
  std::string found;
  if (!Search(name, true, &found)) return 0;
  std::memcpy(out, found.c_str(), found.size() + 1);
  return 1;
}

std::string FindNoCaseName(const char* name) {
  if (!UsableName(name)) return std::string();
  if (Readable(name)) return name;
  std::string found;
  return Search(name, false, &found) ? found : std::string();
}

FILE* OpenNoCaseForWrite(const char* name) {
  if (!UsableName(name)) {
    std::printf("can't write to file: %s\n", name ? name : "");
    return nullptr;
  }
  unlink(name);
  char found[kNoCaseNameSize];
  if (GetNoCaseName4Input(name, found)) {
    // The file keeps the spelling it has on the card.
    if (FILE* file = std::fopen(found, "wb")) return file;
  }
  FILE* file = std::fopen(name, "wb");
  std::printf("ok, write mode - simply fopen now (%d)\n", file ? 1 : 0);
  if (!file) file = std::fopen(name, "wb");
  if (!file) std::printf("can't write to file: %s\n", name);
  return file;
}

int IsDirectory(const char* path) {
  struct stat info = {};
  return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}
