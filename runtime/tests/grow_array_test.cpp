#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "runtime/grow_array.h"
#include "runtime/strval.h"

namespace {

TEST(GrowArray, GrowsToMinimumThenInSteps) {
    GrowArray<int> a(128, 512);
    a.Reserve(1);
    EXPECT_EQ(a.Capacity(), 512);
    a.Reserve(512);
    EXPECT_EQ(a.Capacity(), 512);  // same size, new block
    a.Reserve(513);
    EXPECT_EQ(a.Capacity(), 640);
    a.Reserve(640);
    EXPECT_EQ(a.Capacity(), 768);

    GrowArray<int> small(16, 8);
    for (int i = 0; i < 8; ++i) small.Append(i);
    EXPECT_EQ(small.Capacity(), 8);
    small.Append(8);
    EXPECT_EQ(small.Capacity(), 16);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(small[i], i);
}

struct Section {
    StrVal name;
    GrowArray<StrVal> keys{32, 32};
};

TEST(GrowArray, ReallocationCopiesNestedRecordsDeeply) {
    GrowArray<Section> sections(16, 8);
    for (int i = 0; i < 20; ++i) {
        Section s;
        s.name = i;
        s.keys.Append(StrVal("key"));
        sections.Append(s);
    }
    EXPECT_EQ(sections.Capacity(), 32);
    EXPECT_STREQ(StrValCStr(sections[19].name), "19");
    EXPECT_STREQ(StrValCStr(sections[3].keys[0]), "key");
    EXPECT_EQ(sections[3].keys.Capacity(), 32);
}

TEST(GrowArray, RemoveMovesLastIntoPlace) {
    GrowArray<int> a(16, 8);
    for (int i = 0; i < 5; ++i) a.Append(i * 10);
    a.RemoveAt(1);
    ASSERT_EQ(a.Count(), 4);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 40);
    EXPECT_EQ(a[2], 20);
    EXPECT_EQ(a[3], 30);
    a.RemoveAt(3);  // the last record over itself
    EXPECT_EQ(a.Count(), 3);
    a.Clear();
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.Data(), nullptr);
}

// The capacity the growth rule gives for n records at a given capacity.
int32_t RuleCapacity(int32_t capacity, int32_t n, int32_t step, int32_t minimum) {
    if (n < capacity) return capacity;
    return n <= minimum ? minimum : step * (n / step + 1);
}

TEST(GrowArray, CapacityFollowsTheRuleAcrossEveryBoundary) {
    struct Growth {
        int32_t step, minimum;
    };
    for (Growth g : {Growth{128, 512}, Growth{16, 8}, Growth{32, 32}, Growth{1, 1}}) {
        GrowArray<StrVal> a(g.step, g.minimum);
        int32_t expected = 0;
        for (int32_t i = 0; i < 3000; ++i) {
            expected = RuleCapacity(expected, i + 1, g.step, g.minimum);
            a.Append(StrVal(i));
            ASSERT_EQ(expected, a.Capacity()) << g.step << "/" << g.minimum << " after " << i + 1;
        }
        for (int32_t i = 0; i < 3000; i += 97) ASSERT_EQ(i, std::atoi(StrValCStr(a[i])));
        // Reserving exactly the capacity counts as growth and keeps the records.
        const int32_t capacity = a.Capacity();
        a.Reserve(capacity);
        EXPECT_EQ(RuleCapacity(capacity, capacity, g.step, g.minimum), a.Capacity());
        EXPECT_STREQ("2999", StrValCStr(a[2999]));
    }
}

TEST(GrowArray, ExactRoomHoldsItsCountWithoutGrowing) {
    for (int32_t n : {0, 1, 3, 511, 513}) {
        GrowArray<StrVal> a(128, 512);
        a.ReserveExactly(n);
        EXPECT_EQ(n, a.Capacity()) << n;
        EXPECT_EQ(n == 0, a.Data() == nullptr) << n;
        const StrVal* block = a.Data();
        for (int32_t i = 0; i < n; ++i) a.Append(StrVal(i));
        EXPECT_EQ(n, a.Capacity()) << n;
        EXPECT_EQ(block, a.Data()) << n;
        // Past the count it was made for, the array grows by its step.
        a.Append(StrVal("past"));
        EXPECT_EQ(128 * ((n + 1) / 128 + 1), a.Capacity()) << n;
        EXPECT_STREQ("past", StrValCStr(a[n]));
        if (n > 0) EXPECT_STREQ("0", StrValCStr(a[0]));
    }
    // An array already larger keeps its room and its records.
    GrowArray<int> big(16, 8);
    for (int i = 0; i < 20; ++i) big.Append(i);
    big.ReserveExactly(4);
    EXPECT_EQ(32, big.Capacity());
    EXPECT_EQ(19, big[19]);
}

TEST(GrowArray, RecordsPastTheCountAreEmptyAfterGrowth) {
    GrowArray<StrVal> a(16, 8);
    for (int i = 0; i < 8; ++i) a.Append(StrVal(("r" + std::to_string(i)).c_str()));
    a.RemoveAt(3);  // "r7" moves to 3 and also stays behind the count
    a.SetCount(8);  // 8 is not below the capacity: a block of the same size
    EXPECT_EQ(8, a.Capacity());
    EXPECT_STREQ("r7", StrValCStr(a[3]));
    EXPECT_EQ(0, StrValLength(a[7]));
    a.Append(StrVal("x"));
    a.RemoveAt(0);  // count 8 of capacity 16; "x" stays behind the count
    a.SetCount(9);  // below the capacity: nothing moves or empties
    EXPECT_EQ(16, a.Capacity());
    EXPECT_STREQ("x", StrValCStr(a[0]));
    EXPECT_STREQ("x", StrValCStr(a[8]));
}

TEST(GrowArray, AppendingItsOwnRecordAcrossGrowth) {
    // The record appended lives in the block that the growth replaces.
    GrowArray<StrVal> texts(128, 512);
    for (int i = 0; i < 511; ++i) texts.Append(StrVal(("text " + std::to_string(i)).c_str()));
    texts.Append(texts[0]);  // 512th: a new block of the same size
    texts.Append(texts[5]);  // 513th: a larger block
    ASSERT_EQ(513, texts.Count());
    EXPECT_STREQ("text 0", StrValCStr(texts[511]));
    EXPECT_STREQ("text 5", StrValCStr(texts[512]));

    GrowArray<Section> sections(16, 8);
    for (int i = 0; i < 8; ++i) {
        Section s;
        s.name = i;
        for (int k = 0; k < 40; ++k) s.keys.Append(StrVal(k));
        sections.Append(s);
    }
    sections.Append(sections[7]);
    ASSERT_EQ(9, sections.Count());
    EXPECT_STREQ("7", StrValCStr(sections[8].name));
    EXPECT_EQ(40, sections[8].keys.Count());
    EXPECT_STREQ("39", StrValCStr(sections[8].keys[39]));
    EXPECT_STREQ("39", StrValCStr(sections[7].keys[39]));
}

TEST(GrowArray, MovingAnArrayLeavesTheSourceEmptyWithItsGrowth) {
    GrowArray<StrVal> a(16, 8);
    for (int i = 0; i < 20; ++i) a.Append(StrVal(i));
    GrowArray<StrVal> b(std::move(a));
    EXPECT_EQ(20, b.Count());
    EXPECT_EQ(32, b.Capacity());
    EXPECT_EQ(0, a.Count());
    EXPECT_EQ(0, a.Capacity());
    EXPECT_EQ(nullptr, a.Data());
    EXPECT_EQ(16, a.GrowStep());
    a.Append(StrVal("again"));
    EXPECT_EQ(8, a.Capacity());
    GrowArray<StrVal> c(128, 512);
    c = std::move(b);
    EXPECT_EQ(16, c.GrowStep());
    EXPECT_STREQ("19", StrValCStr(c[19]));
    // A copy holds its own texts, reserved to the source's capacity.
    GrowArray<StrVal> d(c);
    StrValSetChar(c[0], 0, 'x');
    EXPECT_STREQ("0", StrValCStr(d[0]));
    EXPECT_EQ(32, d.Capacity());
}

TEST(GrowArray, AHundredThousandTexts) {
    GrowArray<StrVal> texts(128, 512);
    const int32_t n = 100000;
    int32_t expected = 0;
    for (int32_t i = 0; i < n; ++i) {
        texts.Append(StrVal(i));
        expected = RuleCapacity(expected, i + 1, 128, 512);
    }
    ASSERT_EQ(n, texts.Count());
    EXPECT_EQ(expected, texts.Capacity());
    for (int32_t i = 0; i < n; i += 1009) ASSERT_EQ(i, std::atoi(StrValCStr(texts[i])));
    EXPECT_STREQ("99999", StrValCStr(texts[n - 1]));
}

}  // namespace
