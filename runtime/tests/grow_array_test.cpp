#include <gtest/gtest.h>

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

}  // namespace
