// StartCaseInFreshProcess: runs the current test case again in a new process
// of this test program, for cases whose threads or process-wide state must not
// meet other cases. The child sees `marker` set to "1" and runs only the case.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "platform/host.h"

namespace host {

// The child's process id, or -1 when it could not be started.
inline pid_t StartCaseInFreshProcess(const char* marker) {
    const std::string self = NativePath(ModuleFileName());
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const pid_t child = fork();
    if (child == 0) {
        setenv(marker, "1", 1);
        execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

}  // namespace host
