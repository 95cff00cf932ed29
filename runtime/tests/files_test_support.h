// Shared fixtures for the file, settings and host command tests: a fresh
// private folder made current for each test, byte helpers, and a program end
// that unwinds with the recorded error number.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/saved_environment.h"
#include "platform/testing/scratch_folder.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"

namespace files_test {

struct ProgramEnded {
    double code;
};

inline void ThrowOnProgramEnd() { throw ProgramEnded{engine.errorCode}; }

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline bool PathExists(const std::string& path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

// Each test runs in a folder of its own, which is current while it runs.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramEndHandler(ThrowOnProgramEnd);
        engine.errorCode = 0;
    }
    void TearDown() override {
        SetProgramEndHandler(nullptr);
    }
    host::SavedEnvironment environment_{"TMPDIR", "PATH"};
    host::ScratchFolder scratch_{"files-test", host::ScratchFolder::Enter::kYes};
    const std::string folder_ = scratch_.Folder();
};

// Runs the statement and answers the error number that ended the program, or
// -1 when it did not end.
#define FATAL_ERROR_OF(statement)                   \
    ([&]() -> double {                              \
        try {                                       \
            statement;                              \
        } catch (const files_test::ProgramEnded& e) { \
            return e.code;                          \
        }                                           \
        return -1.0;                                \
    }())

}  // namespace files_test
