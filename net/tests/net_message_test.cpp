// The message wire form: exact bytes, what counts as a message, and that no
// header a peer sends can make the reader copy outside the record.
#include <gtest/gtest.h>

#include <random>

#include "net/net_message.h"
#include "net/tests/net_test_util.h"

using nettest::RawMessage;

namespace {

TEST(NetMessageWire, EncodesTheHeaderFieldByField) {
    NetMessage m = MakeMessage(kNetText, 102, 101);
    SetPayload(m, "hi", 2);
    uint8_t out[kNetMaxMessage];
    int n = EncodeMessage(m, out);
    const std::vector<uint8_t> expected = {0x51, 0x58, 0x4E, 0x54, 0x03, 0x02, 0x00, 0x00, 0x00, 0x66,
                                           0x00, 0x00, 0x00, 0x65, 0x00, 0x00, 0x00, 0x68, 0x69};
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), expected);
    // Negative ids survive the trip.
    NetMessage all = MakeMessage(kNetText, -1, 101);
    n = EncodeMessage(all, out);
    NetMessage back{};
    ASSERT_TRUE(DecodeMessage(out, n, back));
    EXPECT_EQ(back.header.to, -1);
    EXPECT_EQ(back.header.length, 0);
}

TEST(NetMessageWire, DecidesWhatIsAMessage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool valid;
    };
    std::vector<uint8_t> sixteen = RawMessage(4, 0, 0, 101);
    sixteen.pop_back();
    std::vector<Case> cases = {
        {"17 bytes, no payload", RawMessage(4, 0, 0, 101), true},
        {"16 bytes", sixteen, false},
        {"trailing bytes are tolerated", RawMessage(3, 1, 5, 6, "ab"), true},
        {"length -1", RawMessage(3, -1, 5, 6, "ab"), false},
        {"length 1025", RawMessage(3, 1025, 5, 6, std::string(1025, 'a')), false},
        {"length 2^31-1", RawMessage(3, 0x7FFFFFFF, 5, 6, "abc"), false},
        {"length beyond the bytes read", RawMessage(3, 10, 5, 6, "abc"), false},
        {"1024 characters", RawMessage(3, 1024, 5, 6, std::string(1024, 'z')), true},
    };
    for (int position = 0; position < 4; ++position) {
        auto bad = RawMessage(3, 0, 1, 2);
        bad[position] ^= 0x20;
        cases.push_back({"wrong tag byte", bad, false});
    }
    for (const Case& c : cases) {
        NetMessage m{};
        std::memset(&m, 0xAB, sizeof m);
        EXPECT_EQ(DecodeMessage(c.bytes.data(), static_cast<int>(c.bytes.size()), m), c.valid) << c.what;
    }
    // The longest text arrives terminated after its last character.
    auto longest = RawMessage(3, 1024, 5, 6, std::string(1024, 'z'));
    NetMessage m{};
    ASSERT_TRUE(DecodeMessage(longest.data(), static_cast<int>(longest.size()), m));
    EXPECT_EQ(longest.size(), 1041u);
    EXPECT_EQ(m.payload[1023], 'z');
    EXPECT_EQ(m.payload[1024], 0);
}

TEST(NetMessageWire, PayloadsAreCutToTheRecord) {
    std::string text(3000, 'q');
    NetMessage m = MakeMessage(kNetText, 1, 2);
    SetPayload(m, text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(m.header.length, kNetMaxPayload);
    EXPECT_EQ(m.payload[kNetMaxPayload], 0);
    int32_t value = 0;
    NetMessage empty = MakeMessage(kNetCountRequest, 0, 0);
    EXPECT_FALSE(PayloadInt(empty, &value));  // a short answer is no number
    SetPayloadInt(empty, -7);
    ASSERT_TRUE(PayloadInt(empty, &value));
    EXPECT_EQ(value, -7);
}

// Random and mutated packets through the reader: a message comes out only
// when its header is sound, and then it round-trips byte for byte. Run under
// the sanitizer build this also shows that nothing reads or writes outside.
TEST(NetMessageWire, SurvivesRandomAndMutatedPackets) {
    std::mt19937 random(12345);
    std::vector<uint8_t> seed = RawMessage(3, 5, 101, 102, "hello");
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> bytes;
        if (round % 2 == 0) {
            bytes = seed;
            int flips = 1 + static_cast<int>(random() % 4);
            for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            bytes.resize(random() % (kNetMaxMessage + 20));
        } else {
            bytes.resize(random() % (kNetMaxMessage + 20));
            for (auto& b : bytes) b = static_cast<uint8_t>(random());
            if (bytes.size() >= 4) std::memcpy(bytes.data(), "QXNT", 4);
        }
        NetMessage m{};
        if (!DecodeMessage(bytes.data(), static_cast<int>(bytes.size()), m)) continue;
        ASSERT_GE(m.header.length, 0);
        ASSERT_LE(m.header.length, kNetMaxPayload);
        ASSERT_LE(m.header.length + kNetHeaderSize, static_cast<int>(bytes.size()));
        uint8_t out[kNetMaxMessage];
        int n = EncodeMessage(m, out);
        ASSERT_EQ(std::vector<uint8_t>(out, out + n), std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
    }
}

}  // namespace
