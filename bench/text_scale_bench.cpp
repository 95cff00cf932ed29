// Lists and texts at scale: SplitText, ReplaceText, the folder listing and
// new settings keys, from ten thousand to a million items, each the best of a
// few runs. Targets: 200,000 fields split in under 0.3 s, a 1M-character
// replace in under 0.1 s, 50,000 new settings keys put in under 0.5 s.
// Usage: bench_text_scale [largest item count, default 1000000] [split|replace|list|settings]
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/file_system.h"
#include "runtime/ini_file.h"
#include "runtime/strarray.h"
#include "runtime/text_commands.h"

namespace {

// The shortest of `runs` timings of one call, in seconds.
double BestSeconds(int runs, const std::function<void()>& call) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    return best;
}

void PrintLoad() {
    double load[3] = {};
    if (getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
}

void BenchSplit(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(i) + ", ";
    const StrVal source(text.c_str());
    double fields = 0;
    const double seconds = BestSeconds(3, [&] {
        StrArray out;
        fields = SplitText(source, out, StrVal(", "));
    });
    std::printf("SplitText    %8d fields      %9.4f s  (%d found)\n", count, seconds, static_cast<int>(fields));
}

void BenchReplace(int count) {
    const StrVal source(std::string(static_cast<size_t>(count), 'a').c_str());
    int length = 0;
    const double seconds = BestSeconds(3, [&] { length = StrValLength(ReplaceText(source, StrVal("a"), StrVal("bb"))); });
    std::printf("ReplaceText  %8d characters  %9.4f s  (a -> bb, %d out)\n", count, seconds, length);
}

// `count` new keys put into one section of an empty settings table, then
// each read back once.
void BenchSettings(int count) {
    std::vector<StrVal> keys;
    for (int i = 0; i < count; ++i) keys.emplace_back(("player" + std::to_string(i)).c_str());
    const StrVal section("Scores");
    const StrVal value("12345");
    int found = 0;
    double putSeconds = 1e30;
    double getSeconds = 1e30;
    for (int run = 0; run < 3; ++run) {
        IniFile table;
        putSeconds = std::min(putSeconds, BestSeconds(1, [&] {
            for (const StrVal& key : keys) IniFilePut(table, section, key, value);
        }));
        getSeconds = std::min(getSeconds, BestSeconds(1, [&] {
            found = 0;
            for (const StrVal& key : keys) found += StrValLength(IniFileGet(table, section, key)) == 5;
        }));
    }
    std::printf("IniFilePut   %8d new keys    %9.4f s  (IniFileGet of each %.4f s, %d found)\n", count, putSeconds,
                getSeconds, found);
}

// Names of the current folder's entries read with the system's directory
// calls alone: the listing's reference.
size_t ReadFolderNames() {
    std::vector<std::string> names;
    if (DIR* dir = opendir(".")) {
        while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names.size();
}

// Lists a folder of `count` files (and the two folder entries) in a scratch
// folder of the temporary folder, against the bare directory reading, in turns.
void BenchListing(int count) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/listbenchXXXXXX";
    if (mkdtemp(&folder[0]) == nullptr) return;
    char* previous = getcwd(nullptr, 0);
    if (chdir(folder.c_str()) != 0) return;
    for (int i = 0; i < count; ++i) {
        const std::string name = "file" + std::to_string(i) + ".dat";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) close(fd);
    }
    double listed = 0;
    size_t read = 0;
    double listing = 1e30;
    double reference = 1e30;
    for (int run = 0; run < 3; ++run) {
        listing = std::min(listing, BestSeconds(1, [&] {
            StrArray names;
            ListDirectory(StrVal("*.dat"), names);
            listed = StrArrayDimSize(names, 0);
        }));
        reference = std::min(reference, BestSeconds(1, [&] { read = ReadFolderNames(); }));
    }
    std::printf("ListDirectory%8d files       %9.4f s  (%d listed; readdir alone %.4f s for %zu, ratio %.2f)\n",
                count, listing, static_cast<int>(listed), reference, read, listing / reference);
    for (int i = 0; i < count; ++i) unlink(("file" + std::to_string(i) + ".dat").c_str());
    if (previous && chdir(previous) != 0) std::perror("chdir");
    std::free(previous);
    rmdir(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const int largest = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::vector<int> sizes;
    for (int n : {10000, 50000, 100000, 200000, 1000000})
        if (n <= largest) sizes.push_back(n);
    const std::string only = argc > 2 ? argv[2] : "";
    PrintLoad();
    if (only.empty() || only == "split")
        for (int n : sizes) BenchSplit(n);
    if (only.empty() || only == "replace")
        for (int n : sizes) BenchReplace(n);
    if (only.empty() || only == "list")
        for (int n : sizes) BenchListing(n);
    if (only.empty() || only == "settings")
        for (int n : sizes) BenchSettings(n);
    PrintLoad();
    std::printf("targets: SplitText of 200000 fields under 0.3 s, ReplaceText of 1000000 characters under 0.1 s,\n"
                "         IniFilePut of 50000 new keys under 0.5 s\n");
    return 0;
}
