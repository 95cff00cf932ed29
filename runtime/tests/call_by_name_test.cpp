// CALLBYNAME over the program's table: exact, case-kept matches call the
// function; every other name answers 0 and reports the failure text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/call_by_name.h"
#include "runtime/error_log.h"

namespace {

// Collects every text sent to the debug sink, so tests can compare the failure reports in order.
std::vector<std::string> debugTexts;
void CollectDebugText(const char* text) { debugTexts.push_back(text); }
// Counters show which table function ran.
int calls = 0;
void Counted() { ++calls; }
int otherCalls = 0;
void Other() { ++otherCalls; }

class CallByName : public ::testing::Test {
protected:
    void SetUp() override {
        debugTexts.clear();
        calls = 0;
        otherCalls = 0;
        SetDebugOutputSink(CollectDebugText);
    }
    void TearDown() override {
        SetCallByNameTable(nullptr);
        SetDebugOutputSink(nullptr);
    }
};

TEST_F(CallByName, TheGamesEmptyTableFindsNothing) {
    // With no table set, every name fails: each call returns 0 and sends one failure text naming
    // the request, the empty name included.
    EXPECT_EQ(0.0, CALLBYNAME(StrVal("x")));
    EXPECT_EQ(0.0, CALLBYNAME(StrVal()));
    EXPECT_EQ((std::vector<std::string>{"TXCALLBYNAME \"x\" *** failed ***\n",
                                        "TXCALLBYNAME \"\" *** failed ***\n"}),
              debugTexts);
}

TEST_F(CallByName, FirstExactMatchIsCalled) {
    const CallByNameEntry table[] = {
        {Counted, "Score"}, {Other, "Score"}, {Other, "Other"}, {nullptr, nullptr}, {Other, "Hidden"}};
    SetCallByNameTable(table);
    EXPECT_EQ(1.0, CALLBYNAME(StrVal("Score")));
    EXPECT_EQ(1, calls);
    EXPECT_EQ(0, otherCalls);
    // Matching keeps case, so score fails; it and Hidden give the two texts.
    EXPECT_EQ(0.0, CALLBYNAME(StrVal("score")));
    EXPECT_EQ(0.0, CALLBYNAME(StrVal("Hidden")));  // past the end row
    EXPECT_EQ(0, otherCalls);
    EXPECT_EQ(2u, debugTexts.size());
}

}  // namespace
