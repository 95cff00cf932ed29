// The constant data pool: reads in order with conversion between kinds,
// rewinding on selection, and fatal error 20 past the end or with no pool.
#include <gtest/gtest.h>

#include "runtime/data_pool.h"
#include "runtime/engine_state.h"
#include "runtime/errors.h"
#include "runtime/tests/values_fatal.h"

namespace {

// One item per kind: the text item reads as 0 as a number, and numbers read as their shortest
// text, 1 and 3.5.
const DataItem kItems[] = {{1.0, nullptr}, {0.0, "two"}, {3.5, nullptr}};

class DataPoolTest : public ValuesFatalTest {
protected:
    void TearDown() override {
        SelectDataPool(nullptr);
        ValuesFatalTest::TearDown();
    }
    // Reads start at item 0, and readIndex counts the items taken.
    DataPool pool{kItems, 3, 0};
};

using DataPoolReads = DataPoolTest;

TEST_F(DataPoolReads, ItemsConvertToTheKindRead) {
    EXPECT_EQ(&pool, SelectDataPool(&pool));
    double number = -1;
    const double numbers[] = {1.0, 0.0, 3.5};
    for (double expected : numbers) {
        ReadDataNumber(number);
        EXPECT_EQ(expected, number);
    }
    // A fourth read, past the three items, is fatal error 20.
    EXPECT_FATAL_ERROR(20, ReadDataNumber(number));

    // Selecting the same pool again rewinds it, so the texts start from the first item.
    SelectDataPool(&pool);
    StrVal text;
    const char* texts[] = {"1", "two", "3.5"};
    for (const char* expected : texts) {
        ReadDataText(text);
        EXPECT_STREQ(expected, StrValCStr(text));
    }
    EXPECT_FATAL_ERROR(20, ReadDataText(text));
}

TEST_F(DataPoolReads, SelectionRewinds) {
    DataPool other{kItems + 2, 1, 0};
    SelectDataPool(&pool);
    double number = 0;
    ReadDataNumber(number);
    ReadDataNumber(number);
    SelectDataPool(&other);
    ReadDataNumber(number);
    EXPECT_EQ(3.5, number);
    EXPECT_EQ(2, pool.readIndex);  // left alone while another pool is current
    SelectDataPool(&pool);
    ReadDataNumber(number);
    // Selecting pool again reads 1.0 rather than its third item, so selection resets readIndex to
    // 0.
    EXPECT_EQ(1.0, number);
}

TEST_F(DataPoolReads, NoPoolOrAnEmptyPoolIsError20) {
    double number = 0;
    StrVal text;
    SelectDataPool(nullptr);
    EXPECT_FATAL_ERROR(20, ReadDataNumber(number));
    EXPECT_FATAL_ERROR(20, ReadDataText(text));
    // A pool of zero items fails on its first read.
    DataPool empty{kItems, 0, 0};
    SelectDataPool(&empty);
    EXPECT_FATAL_ERROR(20, ReadDataText(text));
}

TEST_F(DataPoolReads, EndProgramNormallyRecordsErrorZero) {
    // A pending error 7 is replaced, since ending normally records error 0.
    SetRuntimeError(7);
    EXPECT_FATAL_ERROR(0, EndProgramNormally());
}

}  // namespace
