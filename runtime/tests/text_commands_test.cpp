/*
 * Tests the text commands, mostly through tables of inputs and expected texts, and checks each
 * result's length against its bytes. ReplaceText is also compared on random byte strings with two
 * independent models: a plain std::string replacement, and a slower rebuilding version that only
 * works on texts without zero bytes. The SplitText tests derive from ValuesFatalTest, so reading
 * past the produced fields can be checked as run-time error 9.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/strval_ops.h"
#include "runtime/tests/byte_text.h"
#include "runtime/tests/values_fatal.h"
#include "runtime/text_commands.h"

namespace {

// Copies a StrVal only up to its first zero byte; tests with zero bytes use BytesOf instead.
std::string Text(const StrVal& s) { return StrValCStr(s); }

TEST(TextSub, CutsAndClampsRanges) {
    struct Case {
        double start, count;
        const char* result;
    };
    // Start is a 0-based byte offset. Fractions are truncated after the clamp: {3.5, 1.2} reads 1
    // byte from offset 3 and gives "l". {1, 1e300} clamps count to the 4 bytes left. {-1e300,
    // 1e300} fails on its negative start. A start at or past the end gives "".
    const Case cases[] = {
        {1, 3, "ell"}, {3, 10, "lo"}, {5, 1, ""}, {-1, 2, ""}, {0, 0, ""}, {0, 5, "hello"},
        {4.9, 1.9, ""} /* count becomes 0.1 */, {4.9, 0.5, ""}, {3.5, 1.2, "l"}, {2, -1, ""}, {6, 1, ""}, {NAN, 2, ""}, {1, NAN, ""}, {1, 1e300, "ello"},
        {-1e300, 1e300, ""}, {1e300, 1, ""},
    };
    StrVal hello("hello");
    for (const Case& c : cases) {
        StrVal s = SubText(hello, c.start, c.count);
        EXPECT_EQ(Text(s), c.result) << c.start << "," << c.count;
        EXPECT_EQ(StrValLength(s), static_cast<int>(std::strlen(c.result)));
    }
    EXPECT_EQ(GetTextLength(hello), 5);
    // A default StrVal without storage is a valid source and yields an empty result.
    EXPECT_EQ(Text(SubText(StrVal(), 0, 3)), "");
}

TEST(TextFind, FindsFirstOccurrence) {
    struct Case {
        const char* text;
        const char* search;
        double position;
    };
    // The result is the 0-based offset of the first match, or -1. An empty search is found at 0,
    // even in an empty text. Each case runs all four overloads, with StrVal or C string on either
    // side, and they must agree.
    const Case cases[] = {{"hello", "l", 2}, {"hello", "xyz", -1}, {"hello", "", 0}, {"", "a", -1},
                          {"", "", 0},       {"hello", "lo", 3},   {"hello", "hello!", -1}};
    for (const Case& c : cases) {
        StrVal text(c.text), search(c.search);
        EXPECT_EQ(FindText(text, search), c.position) << c.text << " / " << c.search;
        EXPECT_EQ(FindText(text, c.search), c.position);
        EXPECT_EQ(FindText(c.text, search), c.position);
        EXPECT_EQ(FindText(c.text, c.search), c.position);
    }
    EXPECT_EQ(FindText(StrVal(), StrVal()), 0);
}

TEST(TextReplace, ReplacesEveryOccurrenceOnce) {
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* result;
    };
    // Matches are replaced left to right, and the scan resumes after each inserted replacement. So
    // {"aaa", "a", "aa"} stops at six bytes instead of looping. {"aabb", "ab", ""} gives "ab"
    // because the "ab" formed by the deletion is not searched again. An empty search leaves the
    // text as it is.
    const Case cases[] = {
        {"hello world", "o", "0", "hell0 w0rld"}, {"aaa", "a", "aa", "aaaaaa"}, {"aabb", "ab", "", "ab"},
        {"abc", "", "x", "abc"},                  {"abab", "ab", "xy", "xyxy"}, {"abc", "abc", "", ""},
        {"x.y.z", ".", "::", "x::y::z"},          {"none", "q", "r", "none"},
    };
    for (const Case& c : cases) {
        StrVal text(c.text);
        StrVal result = ReplaceText(text, StrVal(c.search), StrVal(c.replacement));
        EXPECT_EQ(Text(result), c.result) << c.text;
        EXPECT_EQ(StrValLength(result), static_cast<int>(std::strlen(c.result)));
        EXPECT_EQ(Text(text), c.text);  // the argument is not changed
    }
}

// Replacement as the engine first wrote it: the result is rebuilt around every
// occurrence of a different length. Quadratic; the oracle for ReplaceText.
StrVal ReplaceTextLiteral(const StrVal& text, const StrVal& search, const StrVal& replacement) {
    // Works on a copy, so the caller's text stays unchanged.
    StrVal result(text);
    if (search.length == 0) return result;
    int32_t scan = 0;
    for (;;) {
        if (scan > result.length) return result;
        // strstr stops at the first zero byte of either text, so this model is only compared on
        // texts without zero bytes.
        const char* found = std::strstr(StrValCStr(result) + scan, StrValCStr(search));
        if (found == nullptr) return result;
        const int32_t at = static_cast<int32_t>(found - StrValCStr(result));
        // A replacement of the same length is written in place over the found bytes; the min keeps
        // the copy inside the text.
        if (search.length == replacement.length) {
            const int32_t n = std::min(replacement.length, result.length - at);
            std::memcpy(result.buffer + at, StrValCStr(replacement), static_cast<size_t>(n));
        } else {
            // Any other length rebuilds the text as prefix, replacement and rest. The rest passes
            // result.length as its count, and SubText clamps it to what remains.
            StrVal rebuilt = SubText(result, 0, at);
            StrValAppend(rebuilt, replacement);
            StrValAppend(rebuilt, SubText(result, static_cast<double>(at) + search.length, result.length));
            result = std::move(rebuilt);
        }
        // Resuming after the inserted replacement means its bytes are never searched again, as in
        // ReplaceText.
        scan = at + replacement.length;
    }
}

// Copies exactly length bytes, zero bytes included.
std::string BytesOf(const StrVal& s) { return std::string(StrValCStr(s), static_cast<size_t>(s.length)); }

// Every occurrence of the whole search in the whole text, left to right and
// never inside an inserted replacement, as plain byte strings.
std::string ReplaceBytes(const std::string& text, const std::string& search, const std::string& replacement) {
    if (search.empty()) return text;
    std::string out;
    size_t from = 0;
    // Searching from the end of the last match gives non-overlapping matches left to right: "aaa"
    // with search "aa" matches once at 0 and keeps the last "a".
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, from)) {
        out += text.substr(from, at - from) + replacement;
        from = at + search.size();
    }
    return out + text.substr(from);
}

TEST(TextReplace, MatchesWholeTextReplacementOnRandomTexts) {
    // Small alphabets make overlapping and adjacent occurrences common; zero
    // bytes may stand anywhere in all three texts. Where none holds one, the
    // result is also the rebuilding replacement's.
    std::mt19937 random(2024);
    // Draws a length from 0 to maxLength, then each byte from the alphabet.
    auto draw = [&random](const std::string& alphabet, size_t maxLength) {
        std::string out(random() % (maxLength + 1), 0);
        for (char& c : out) c = alphabet[random() % alphabet.size()];
        return out;
    };
    // The length argument is needed so the zero byte belongs to the alphabet; a plain literal
    // would end before it.
    const std::string withZero("ab\0", 3);
    int literalRounds = 0;
    // The fixed seed makes every run draw the same 40000 cases, so a failure repeats.
    for (int round = 0; round < 40000; ++round) {
        // Every third round draws no zero byte at all.
        const bool zeros = round % 3 != 0;
        const std::string text = draw(zeros ? withZero : std::string("abc"), 24);
        const std::string search = draw(zeros ? withZero : std::string("ab"), 3);
        const std::string replacement = draw(zeros ? withZero : std::string("ab"), 4);
        const StrVal result = ReplaceText(Bytes(text), Bytes(search), Bytes(replacement));
        ASSERT_EQ(ReplaceBytes(text, search, replacement), BytesOf(result))
            << text << " / " << search << " / " << replacement;
        const std::string all = text + search + replacement;
        // The rebuilding model relies on strstr, so it only runs when none of the three strings
        // holds a zero byte.
        if (all.find('\0') == std::string::npos) {
            ++literalRounds;
            ASSERT_EQ(BytesOf(ReplaceTextLiteral(Bytes(text), Bytes(search), Bytes(replacement))), BytesOf(result))
                << text << " / " << search << " / " << replacement;
        }
    }
    // About a third of the rounds draw no zero byte, and some others avoid it by chance. This
    // floor confirms the second model ran on a large share of cases.
    EXPECT_GT(literalRounds, 13000);
}

TEST(TextReplace, ZeroBytesAreBytesLikeAnyOther) {
    struct Case {
        std::string text, search, replacement, result;
    };
    using std::string;
    // {"aa", "a\0", "abba"} stays "aa" because the two-byte search never occurs. {"a\0a", "\0a",
    // "x"} shows that a search beginning with a zero byte still matches.
    const Case cases[] = {
        {"abb", "b", string("\0", 1), string("a\0\0", 3)},
        {"bc", "b", string("aa\0b", 4), string("aa\0bc", 5)},
        {"aa", string("a\0", 2), "abba", "aa"},  // only the whole search counts
        {string("a\0a", 3), string("\0a", 2), "x", "ax"},
        {"abc", string("\0a", 2), "xyz", "abc"},
        {string("a\0b\0", 4), string("\0", 1), "", "ab"},
        {string("a\0b", 3), "b", "c", string("a\0c", 3)},    // same length
        {string("a\0b", 3), "b", "cd", string("a\0cd", 4)},  // another length
        {string("a\0b", 3), "q", "r", string("a\0b", 3)},    // nothing found
        {string("a\0b", 3), "", "r", string("a\0b", 3)},     // nothing to find
    };
    for (const Case& c : cases) {
        const StrVal text = Bytes(c.text);
        EXPECT_EQ(c.result, BytesOf(ReplaceText(text, Bytes(c.search), Bytes(c.replacement))))
            << c.text << " / " << c.search << " / " << c.replacement;
        // The input StrVal must be unchanged by the call.
        EXPECT_EQ(c.text, BytesOf(text));
    }
}

TEST(TextReplace, AMillionCharacters) {
    const std::string as(1000000, 'a');
    // A million one-byte matches each grow to two bytes, then shrink back. This checks the
    // 2000000-byte result and that the inverse replacement restores the input.
    StrVal doubled = ReplaceText(StrVal(as.c_str()), StrVal("a"), StrVal("bb"));
    ASSERT_EQ(2000000, StrValLength(doubled));
    EXPECT_EQ(std::string(2000000, 'b'), Text(doubled));
    StrVal back = ReplaceText(doubled, StrVal("bb"), StrVal("a"));
    EXPECT_EQ(as, Text(back));
    std::string words;
    for (int i = 0; i < 100000; ++i) words += "cat dog ";
    StrVal swapped = ReplaceText(StrVal(words.c_str()), StrVal("dog"), StrVal("bird"));
    // Each of the 100000 "dog" becomes "bird", one byte longer, so the length grows by exactly
    // 100000.
    ASSERT_EQ(static_cast<int>(words.size()) + 100000, StrValLength(swapped));
    EXPECT_EQ("cat bird cat bird ", Text(swapped).substr(0, 18));
    EXPECT_EQ("cat bird ", Text(swapped).substr(Text(swapped).size() - 9));
}

TEST(TextCodes, CharacterCodesAndHex) {
    // The first byte is read as unsigned, so a byte above 127 gives 233 rather than a negative
    // value. An empty text gives its terminator, 0.
    EXPECT_EQ(CharCode(StrVal("A")), 65);
    EXPECT_EQ(CharCode(StrVal("")), 0);
    EXPECT_EQ(CharCode(StrVal("\xE9x")), 233);
    struct Case {
        double code;
        const char* text;
    };
    // Only the low 8 bits of a code in -32768..32767 are kept. 321 is 256 + 65, giving "A"; -191
    // has low byte 65; 32767 gives 0xFF; 65.9 truncates to 65. A low byte of 0, a code outside the
    // range or NaN gives "", since the result is built from a C string.
    const Case cases[] = {{65, "A"}, {321, "A"}, {65.9, "A"}, {0, ""}, {256, ""}, {-191, "A"},
                          {32767, "\xFF"}, {32768 + 65, ""}, {-32768 + 65, "A"}, {NAN, ""}, {1e20, ""}};
    for (const Case& c : cases) EXPECT_EQ(Text(CharFromCode(c.code)), c.text) << c.code;

    const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
    // Each byte becomes two uppercase hex digits, high half first.
    EXPECT_EQ(Text(BytesToHex(bytes, 3)), "00AB7F");
    EXPECT_EQ(StrValLength(BytesToHex(bytes, 3)), 6);
    EXPECT_EQ(Text(BytesToHex(bytes, 0)), "");
    // A zero or negative count gives an empty text.
    EXPECT_EQ(Text(BytesToHex(bytes, -4)), "");
}

TEST(TextFormatNumber, PrintsFixedPointWithinItsBuffer) {
    struct Case {
        double width, decimals, value;
        const char* text;
    };
    // The results follow printf "%*.*f". A negative width pads on the right. A negative decimal
    // count is raised to 0, so 7.6 becomes "  8". Fractional arguments truncate, so 8.9 and 1.9
    // act as width 8 with one decimal.
    const Case cases[] = {
        {8, 1, 3.14159, "     3.1"}, {6, 2, -2.5, " -2.50"}, {0, 0, 2.4, "2"},
        {-6, 1, 2.5, "2.5   "},      {8.9, 1.9, 3.14159, "     3.1"}, {3, -2, 7.6, "  8"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(FormatNumber(c.width, c.decimals, c.value)), c.text);

    // Texts beyond the buffer are cut at 511 characters, never overrun it.
    for (double width : {2000.0, -2000.0, 1e12, -1e12, double(NAN)}) {
        // Any of these widths gives a padded text longer than the 512-byte buffer, so 511 bytes
        // remain before the terminator.
        StrVal s = FormatNumber(width, 1, 3);
        EXPECT_EQ(StrValLength(s), 511) << width;
    }
    // 1e300 with 400 decimals runs far past the buffer; only its first 511 bytes remain, starting
    // with its leading digits.
    StrVal big = FormatNumber(0, 400, 1e300);
    EXPECT_EQ(StrValLength(big), 511);
    EXPECT_EQ(Text(big).substr(0, 4), "1000");
}

class TextSplit : public ValuesFatalTest {};

TEST_F(TextSplit, FieldsAreRunsBetweenDelimiters) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> fields;
    };
    // Fields are the maximal runs of bytes outside the delimiter set. Adjacent, leading and
    // trailing delimiters make no empty fields. With an empty set the whole text is one field, and
    // an empty or all-delimiter text gives none.
    const Case cases[] = {
        {"a,b,,c", ",", {"a", "b", "c"}},
        {",a,", ",", {"a"}},
        {"", ",", {}},
        {" a  b ", " ", {"a", "b"}},
        {"x;y z", "; ", {"x", "y", "z"}},
        {"whole text", "", {"whole text"}},
        {",,,", ",", {}},
    };
    for (const Case& c : cases) {
        StrArray out;
        // The "stale" third element checks that SplitText redimensions out and leaves no old
        // entries behind.
        StrArrayDim(out, 3);
        *StrArrayElement(out, 2) = "stale";
        double count = SplitText(StrVal(c.text), out, StrVal(c.delimiters));
        ASSERT_EQ(count, static_cast<double>(c.fields.size())) << c.text;
        EXPECT_EQ(out.d1, static_cast<int>(c.fields.size()));
        for (size_t i = 0; i < c.fields.size(); ++i)
            EXPECT_EQ(Text(*StrArrayElement(out, static_cast<int>(i))), c.fields[i]);
        // With no fields, out has no element 0, and reading one is run-time error 9.
        if (c.fields.empty()) EXPECT_FATAL_ERROR(9, StrArrayElement(out, 0));
    }
}

TEST_F(TextSplit, TextMayBeAnElementOfTheOutArray) {
    StrArray out;
    StrArrayDim(out, 2);
    *StrArrayElement(out, 0) = "one two three";
    *StrArrayElement(out, 1) = " ";
    // The text and delimiters are both elements of out, which SplitText empties before filling it.
    // The call must still see "one two three" and " ", so they are copied first.
    EXPECT_EQ(SplitText(*StrArrayElement(out, 0), out, *StrArrayElement(out, 1)), 3);
    EXPECT_EQ(Text(*StrArrayElement(out, 2)), "three");
}

TEST_F(TextSplit, HundredsOfThousandsOfFields) {
    std::string text;
    const int n = 200000;
    // Each number is followed by ",," or ";", so mixed runs of ",;" must act as one separator.
    // 200000 fields push the field list far past its first size.
    for (int i = 0; i < n; ++i) text += std::to_string(i) + (i % 3 ? ",," : ";");
    StrArray out;
    ASSERT_EQ(SplitText(StrVal(text.c_str()), out, StrVal(",;")), n);
    EXPECT_EQ(out.d1, n);
    // Every 997th field samples the whole array; the last field is checked separately.
    for (int i = 0; i < n; i += 997) ASSERT_EQ(Text(*StrArrayElement(out, i)), std::to_string(i));
    EXPECT_EQ(Text(*StrArrayElement(out, n - 1)), std::to_string(n - 1));
}

TEST_F(TextSplit, ManyFieldsGrowTheList) {
    std::string text;
    // The trailing comma adds no empty field, so 1000 numbers give exactly 1000 fields.
    for (int i = 0; i < 1000; ++i) text += std::to_string(i) + ",";
    StrArray out;
    EXPECT_EQ(SplitText(StrVal(text.c_str()), out, StrVal(",")), 1000);
    EXPECT_EQ(Text(*StrArrayElement(out, 999)), "999");
}

TEST(TextSets, FirstInAndNotInSet) {
    // The result is the offset of the first byte in the set, or -1 when there is none, which also
    // covers an empty text or an empty set.
    EXPECT_EQ(FindFirstInSet("abc,d", ",;"), 3);
    EXPECT_EQ(FindFirstInSet("abc", ",;"), -1);
    EXPECT_EQ(FindFirstInSet("", ","), -1);
    EXPECT_EQ(FindFirstInSet("abc", ""), -1);
    // The result counts the leading bytes that are in the set. It is the text length when every
    // byte is in the set, and 0 for an empty set.
    EXPECT_EQ(FindFirstNotInSet(",,a", ","), 2);
    EXPECT_EQ(FindFirstNotInSet("", ","), 0);
    EXPECT_EQ(FindFirstNotInSet("abc", ""), 0);
    EXPECT_EQ(FindFirstNotInSet(",,", ","), 2);  // the end of the text
}

}  // namespace
