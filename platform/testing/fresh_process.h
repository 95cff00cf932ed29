// RunCaseInFreshProcess: runs the current test case again in a new process of
// this test program, for cases whose threads or process-wide state must not
// meet other cases. The child sees `marker` set to "1" and runs only the case.
// The parent passes the child's output on and waits a limited time, so a case
// that cannot finish fails fast and shows the last line it wrote.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/host.h"

namespace host {

inline ::testing::AssertionResult RunCaseInFreshProcess(const char* marker, int limitSeconds) {
    const std::string self = NativePath(ModuleFileName());
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    int output[2];
    if (pipe(output) != 0) return ::testing::AssertionFailure() << "no pipe for the case's output";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(output[0]);
        dup2(output[1], 1);
        dup2(output[1], 2);
        close(output[1]);
        setenv(marker, "1", 1);
        execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    if (child < 0) {
        close(output[0]);
        return ::testing::AssertionFailure() << "the case's process could not be started";
    }

    // Read until the child ends; programs it started may hold the pipe open
    // longer, so its end, not the pipe's, decides.
    std::string line, lastLine;
    // Passes on what is there within waitMs; false when nothing came.
    const auto passOn = [&](int waitMs) {
        pollfd readable{output[0], POLLIN, 0};
        if (poll(&readable, 1, waitMs) <= 0) return false;
        char buffer[4096];
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got <= 0) return false;
        std::fwrite(buffer, 1, static_cast<size_t>(got), stdout);
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                line += buffer[i];
            } else if (!line.empty()) {
                lastLine = line;
                line.clear();
            }
        }
        return true;
    };
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        passOn(100);
        ended = waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    while (passOn(0)) {
    }
    close(output[0]);
    std::fflush(stdout);
    if (!line.empty()) lastLine = line;
    if (!ended) {
        return ::testing::AssertionFailure() << "the case's process did not end within " << limitSeconds
                                             << " s and was stopped; the last line it wrote: \"" << lastLine << "\"";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the case failed in its own process (its output is above): "
                                         << (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                                               : "signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace host
