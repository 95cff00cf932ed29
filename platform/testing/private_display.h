// PrivateDisplay: an X server (Xvfb) of one test's own, so that windows of the
// tests running beside it can neither take its keyboard focus nor move its
// pointer nor match its window searches. DISPLAY names it while the object
// lives (and the test's child processes inherit it); the server stops with it.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/testing/saved_environment.h"

namespace host {

class PrivateDisplay {
public:
    // Starts the server and waits for it (kHappensWithinMs at most); it does not
    // reset when its last client leaves, so a test's programs may come and go.
    PrivateDisplay(int width = 640, int height = 480);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool Ready() const { return server_ > 0; }
    // Why the server is not there; empty when it is.
    const std::string& Problem() const { return problem_; }

private:
    SavedEnvironment display_{"DISPLAY"};
    pid_t server_ = 0;
    std::string problem_;
};

}  // namespace host
