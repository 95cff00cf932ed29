/*
 * Checks GetPlatformInfo, which upper-cases the caller's key in place and answers fixed, identity,
 * time, battery and renderer-extension keys. Unknown keys answer "NO_DATA". The id and time
 * formatters are also tested directly with known inputs. The extension hook is process-wide state,
 * so its test installs a fake and removes it at the end.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "runtime/platform_info.h"

namespace {

std::string Text(const StrVal& s) { return StrValCStr(s); }

std::string Ask(const char* key) {
    StrVal k(key);
    return Text(GetPlatformInfo(k));
}

TEST(InfoKeys, AnswersByUpperCasedKey) {
    StrVal key("device");
    EXPECT_EQ(Text(GetPlatformInfo(key)), "DESKTOP");
    EXPECT_EQ(Text(key), "DEVICE");  // the caller's text is upper-cased
    struct Case {
        const char* key;
        const char* answer;
    };
    // Keys must match whole: a trailing space, an extra letter or a digit gives "NO_DATA", and
    // only the "GLEXT:" prefix is followed by free text.
    const Case cases[] = {{"", "WIN32"}, {"DEVICE", "DESKTOP"}, {"IDX", "NO_DATA"}, {"ID ", "NO_DATA"},
                          {"devices", "NO_DATA"}, {"battery2", "NO_DATA"}, {"GLEXT:", "0"}};
    for (const Case& c : cases) EXPECT_EQ(Ask(c.key), c.answer) << "'" << c.key << "'";
    // A default-constructed key answers like the empty key.
    StrVal pristine;
    EXPECT_EQ(Text(GetPlatformInfo(pristine)), "WIN32");
}

TEST(InfoId, StableEightHexDigitsLowByteFirst) {
    // Bytes are printed lowest first: 0x0A0B0C0D gives "0D0C0B0A", and 0xFA17ED, whose top byte is
    // zero, ends in "00".
    EXPECT_EQ(Text(PlatformIdText(0x0A0B0C0Du)), "0D0C0B0A");
    EXPECT_EQ(Text(PlatformIdText(0xFA17EDu)), "ED17FA00");
    std::string first = Ask("id");
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{8}"))) << first;
    EXPECT_EQ(Ask("ID"), first);
}

TEST(InfoTime, LocalTimeWithTwoDigitFields) {
    host::LocalTime t;
    // Single-digit fields are zero-padded, e.g. month 3 becomes "03".
    t.year = 2007; t.month = 3; t.day = 4; t.hour = 5; t.minute = 6; t.second = 7;
    EXPECT_EQ(Text(PlatformTimeText(t)), "2007-03-04 05:06:07");
    t.month = 12; t.day = 31; t.hour = 23; t.minute = 59; t.second = 10;
    EXPECT_EQ(Text(PlatformTimeText(t)), "2007-12-31 23:59:10");
    std::string now = Ask("time");
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << now;
}

TEST(InfoBattery, PercentOr255) {
    std::string answer = Ask("Battery");
    int value = std::stoi(answer);
    // The answer must be plain decimal with no sign, padding or fraction, since it has to survive
    // the round trip through stoi and to_string.
    EXPECT_EQ(answer, std::to_string(value));
    EXPECT_TRUE((value >= 0 && value <= 100) || value == 255) << answer;
}

std::string lastQueried;
// Records the name it was asked about and reports only one name as present.
bool FakeQuery(const char* name) {
    lastQueried = name;
    return std::string(name) == "glActiveTextureARB";
}

TEST(InfoGlExtension, AsksTheRendererHookWithTheNameAsWritten) {
    EXPECT_EQ(Ask("GLEXT:glActiveTextureARB"), "0");  // no renderer yet
    SetGlExtensionQuery(FakeQuery);
    EXPECT_EQ(Ask("GLEXT:glActiveTextureARB"), "1");
    // A lower-case prefix is accepted, and the hook still gets the name in its original case
    // although the key is upper-cased for matching.
    EXPECT_EQ(Ask("glext:glActiveTextureARB"), "1");
    EXPECT_EQ(lastQueried, "glActiveTextureARB");
    EXPECT_EQ(Ask("GLEXT:glMadeUpNameEXT"), "0");
    lastQueried.clear();
    EXPECT_EQ(Ask("GLEXT:"), "0");
    EXPECT_EQ(lastQueried, "");  // an empty name is not looked up
    // Removing the hook keeps the fake from leaking into later tests.
    SetGlExtensionQuery(nullptr);
}

}  // namespace
