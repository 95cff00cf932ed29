// Test support: turns the program end into an exception so that a test can
// observe which run-time error a command raised and carry on.
#pragma once

#include <gtest/gtest.h>

#include "runtime/engine_state.h"
#include "runtime/errors.h"

struct ValuesProgramEnded {};

inline void ValuesThrowOnProgramEnd() { throw ValuesProgramEnded{}; }

class ValuesFatalTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramEndHandler(ValuesThrowOnProgramEnd);
        engine.errorCode = 0;
    }
    void TearDown() override { SetProgramEndHandler(nullptr); }
};

// Runs statement and expects the program to end with run-time error code.
#define EXPECT_FATAL_ERROR(code, statement)                                   \
    do {                                                                      \
        engine.errorCode = -1;                                                \
        EXPECT_THROW(statement, ValuesProgramEnded) << #statement;            \
        EXPECT_EQ(engine.errorCode, (code)) << #statement;                    \
    } while (0)
