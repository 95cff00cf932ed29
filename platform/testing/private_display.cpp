/*
 * Starts an Xvfb server in a forked child and points DISPLAY at it once the server reports which
 * display it took. The child gets the write end of a pipe and names its descriptor number to
 * -displayfd. The parent reads that pipe until a line end, for at most kStartLimitMs, and records
 * in problem_ why nothing usable came. On success server_ and DISPLAY are set; the destructor
 * stops the server, then display_ puts DISPLAY back, since members are destroyed after the
 * destructor body.
 */
#include "platform/testing/private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/testing/wait_limits.h"

namespace host {

namespace {

// A loaded machine may take a while to start a server; a server that never
// names its display fails the test here rather than at the test's time limit.
constexpr int kStartLimitMs = kHappensWithinMs;

// Waiting after SIGTERM reaps the child, so no zombie is left and the server is gone before the
// caller goes on.
void StopServer(pid_t server) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

}  // namespace

PrivateDisplay::PrivateDisplay(int width, int height) {
    int number[2];
    if (pipe(number) != 0) {
        problem_ = "no pipe for Xvfb's display number";
        return;
    }
    const std::string fd = std::to_string(number[1]);
    // For example 640 and 480 give "640x480x24": screen 0 at that size with 24 bits of depth.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t server = fork();
    if (server == 0) {
        close(number[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only when execlp failed; the parent reads status 127 as Xvfb not being
        // installed.
        _exit(127);
    }
    // Both sides close their unused write end, so read sees end of file when the server dies.
    close(number[1]);
    if (server < 0) {
        close(number[0]);
        problem_ = "Xvfb could not be started";
        return;
    }

    // Xvfb writes the number it chose, then a line end, once it accepts clients.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        pollfd ready{number[0], POLLIN, 0};
        // A timeout (poll returns 0) or a poll error ends the wait with whatever text came so far.
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[16];
        const ssize_t got = read(number[0], buffer, sizeof buffer);
        if (got <= 0) break;  // the server ended
        text.append(buffer, static_cast<size_t>(got));
    }
    close(number[0]);
    const size_t end = text.find('\n');
    if (end == std::string::npos || end == 0) {
        int status = 0;
        // WNOHANG tells a server that has already ended from one still running but silent.
        if (waitpid(server, &status, WNOHANG) == server) {
            problem_ = WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "Xvfb is not installed"
                                                                         : "Xvfb ended before naming its display";
        } else {
            StopServer(server);
            problem_ = "Xvfb named no display within " + std::to_string(kStartLimitMs / 1000) + " s";
        }
        return;
    }
    server_ = server;
    setenv("DISPLAY", (":" + text.substr(0, end)).c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    if (server_ > 0) StopServer(server_);
}

}  // namespace host
