// ScratchFolder: a private folder for one test under the temporary folder the
// process started with, optionally made the current folder for its lifetime,
// and removed with everything in it at the end (no shell is run).
#pragma once

#include <string>

namespace host {

class ScratchFolder {
public:
    enum class Enter { kNo, kYes };

    // Makes "<temp>/<prefix>-XXXXXX" with mode 0700; with Enter::kYes also
    // changes into it. Throws std::runtime_error when it cannot do either.
    explicit ScratchFolder(const std::string& prefix = "spotwen", Enter enter = Enter::kNo);
    // Changes back to the previous folder if it entered, then removes the tree;
    // a forked child (a death test's) leaves both to the process that made it.
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Folder() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
    std::string previous_;  // the current folder before entering; empty when not entered
    int owner_ = 0;         // the process that made it
};

}  // namespace host
