/*
 * Checks the archive packer's two modes: the exact mode-0 output for small inputs, round trips
 * through PackData and UnpackData in both modes, and that truncated, oversized or malformed
 * streams give result 0 with complete false. Every unpack goes through Unpack, which copies the
 * stream into an exactly sized heap block so the sanitizer flags any read past its end. The last
 * tests look at state kept between calls: a failed unpack drops the previous output, and the hash
 * chains keep their newest positions first.
 */
#include <gtest/gtest.h>

#include "runtime/archive_pack.h"
#include "runtime/tests/archive_builder.h"

namespace {

using archive_test::Bytes;
using archive_test::Noise;
using archive_test::Pack;
using archive_test::PatchLe32;

struct Unpacked {
    int32_t result;
    bool complete;
    Bytes bytes;
};

// Unpacks from an exactly sized heap copy, so the sanitizer sees any overread.
Unpacked Unpack(const Bytes& packed, int32_t mode) {
    UnpackState* state = CreateUnpackState(mode);
    uint8_t* copy = new uint8_t[packed.size() + (packed.empty() ? 1 : 0)];
    std::copy(packed.begin(), packed.end(), copy);
    Unpacked u{};
    u.result = UnpackData(state, copy, static_cast<int32_t>(packed.size()), &u.complete);
    EXPECT_EQ(u.result, state->outputLength);
    // state->output can be null when nothing came out, and bytes then stay empty.
    if (state->output) u.bytes.assign(state->output, state->output + state->outputLength);
    delete[] copy;
    DestroyUnpackState(state);
    return u;
}

Bytes Structured(size_t count) {
    Bytes out(count);
    // A 9-byte period whose byte values shift every 3000 bytes through 7 steps, so it packs well
    // without being one long run.
    for (size_t k = 0; k < count; ++k) out[k] = static_cast<uint8_t>("tile row "[k % 9] + (k / 3000) % 7);
    return out;
}

TEST(ArchivePack, OwnCoderByteSequences) {
    // These expected streams fix the mode-0 coder's exact choices, so any change in how it groups
    // literals or emits references shows up here first.
    EXPECT_EQ(Pack(archive_test::Text("aaaaaaaaaa"), 0), (Bytes{0x60, 'a', 0x07, 0x01, 0x00}));
    EXPECT_EQ(Pack(Bytes{7, 9}, 0), (Bytes{0x20, 7, 9, 0x00}));
    EXPECT_EQ(Pack(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 0), (Bytes{0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0x00}));

    // 0..199, then 0..9 again: 25 full literal groups, then one reference of
    // distance 200 = 1 * 128 + 72 and length 10.
    Bytes far;
    for (int k = 0; k < 200; ++k) far.push_back(static_cast<uint8_t>(k));
    for (int k = 0; k < 10; ++k) far.push_back(static_cast<uint8_t>(k));
    const Bytes packed = Pack(far, 0);
    // 200 literals make 25 groups of one flag byte plus eight literals, 225 bytes, followed by the
    // 4 bytes checked below: 229 in all.
    ASSERT_EQ(packed.size(), 25u * 9 + 4);
    EXPECT_EQ(Bytes(packed.end() - 4, packed.end()), (Bytes{0xC0, 0x18, 72, 0x00}));
}

TEST(ArchivePack, OwnCoderRefusesFewerThanTwoBytes) {
    UnpackState* state = CreateUnpackState(0);
    const uint8_t one = 5;
    // With fewer than two bytes mode 0 produces nothing and leaves output null, for a count of 1
    // and of 0 alike.
    EXPECT_EQ(PackData(state, &one, 1), 0);
    EXPECT_EQ(state->output, nullptr);
    EXPECT_EQ(PackData(state, &one, 0), 0);
    DestroyUnpackState(state);
}

TEST(ArchivePack, RoundTripsInBothModes) {
    for (int32_t mode : {1, 0}) {
        // 2047 to 2049 straddle the 2048-byte ring, and 100000 wraps around it many times.
        for (size_t count : {0u, 1u, 2u, 2047u, 2048u, 2049u, 100000u}) {
            for (const Bytes& data : {Noise(count, 77 + static_cast<uint32_t>(count)), Structured(count)}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " count " << count);
                // Mode 0 cannot pack fewer than two bytes, so 0 and 1 are checked only in mode 1.
                if (mode != 1 && count < 2) continue;
                const Unpacked u = Unpack(Pack(data, mode), mode);
                EXPECT_TRUE(u.complete);
                EXPECT_EQ(u.result, static_cast<int32_t>(count));
                EXPECT_TRUE(u.bytes == data);
            }
        }
    }
}

TEST(ArchivePack, OwnCoderMatchesReachAcrossTheRing) {
    // A 3000-byte pattern repeated: matches cross the 2048-byte ring boundary.
    Bytes data = Noise(3000, 9);
    // Of 6000 bytes, the first copy repeats data 3000 back, more than the ring holds, while the
    // second repeats the first copy 1500 back, which lets the packed size fall below 6000.
    const Bytes pattern(data.begin(), data.begin() + 1500);
    data.insert(data.end(), pattern.begin(), pattern.end());
    data.insert(data.end(), pattern.begin(), pattern.end());
    const Bytes packed = Pack(data, 0);
    EXPECT_LT(packed.size(), data.size());
    const Unpacked u = Unpack(packed, 0);
    EXPECT_TRUE(u.complete);
    EXPECT_TRUE(u.bytes == data);
}

TEST(ArchivePack, LzoSizeWordMustCoverTheStream) {
    const Bytes data = Noise(5000, 3);
    Bytes packed = Pack(data, 1);

    // Offset 0 is the mode-1 size word; claiming 4999 for a stream that yields 5000 makes the
    // unpack fail with no output.
    PatchLe32(packed, 0, 4999);  // smaller than what the stream produces
    Unpacked u = Unpack(packed, 1);
    EXPECT_EQ(u.result, 0);
    EXPECT_FALSE(u.complete);
    EXPECT_TRUE(u.bytes.empty());

    // Claiming 6000 still yields the 5000 real bytes, but complete stays false because fewer bytes
    // came out than the size word promised.
    PatchLe32(packed, 0, 6000);  // larger: the bytes produced, but not complete
    u = Unpack(packed, 1);
    EXPECT_EQ(u.result, 5000);
    EXPECT_FALSE(u.complete);
    EXPECT_TRUE(u.bytes == data);
}

TEST(ArchivePack, HostileLzoStreamsFail) {
    const Bytes good = Pack(Noise(3000, 4), 1);
    Bytes huge = good;
    // -1 read as unsigned is 4294967295 bytes.
    PatchLe32(huge, 0, -1);  // 0xFFFFFFFF bytes claimed
    Bytes beyondRatio = Pack(Bytes(100000, 0), 1);
    // One byte more than 256 times the stream length after its 4-byte size word, so the claim
    // exceeds the ratio cap and the result is 0.
    PatchLe32(beyondRatio, 0, static_cast<int32_t>((beyondRatio.size() - 4) * 256 + 1));
    Bytes trailingJunk = good;
    // A single extra byte after a valid stream also fails, so the stream must end exactly where
    // the data ends.
    trailingJunk.push_back(0);
    const Bytes cases[] = {
        Bytes{}, Bytes{1}, Bytes{1, 0}, Bytes{1, 0, 0},        // no room for the size word
        Bytes(good.begin(), good.begin() + 4),                   // size word only
        Bytes(good.begin(), good.end() - 1),                     // truncated stream
        Bytes(good.begin(), good.begin() + good.size() / 2),
        huge, beyondRatio, trailingJunk,
    };
    for (const Bytes& packed : cases) {
        SCOPED_TRACE(testing::Message() << "size " << packed.size());
        const Unpacked u = Unpack(packed, 1);
        EXPECT_EQ(u.result, 0);
        EXPECT_FALSE(u.complete);
    }
}

TEST(ArchivePack, LongRunsStayWithinTheSizeCap) {
    // LZO1X-1 packs long runs about 225 to 1: honest entries pass the cap.
    const Bytes zeros(16u << 20, 0);
    const Unpacked u = Unpack(Pack(zeros, 1), 1);
    EXPECT_TRUE(u.complete);
    EXPECT_TRUE(u.bytes == zeros);
}

TEST(ArchivePack, EmptyLzoEntryIsComplete) {
    // An empty mode-1 entry still carries its size word; result 0 with complete true sets it apart
    // from the failures above.
    const Unpacked u = Unpack(Pack(Bytes{}, 1), 1);
    EXPECT_EQ(u.result, 0);
    EXPECT_TRUE(u.complete);
}

TEST(ArchivePack, HostileOwnStreamsFail) {
    const Bytes cases[] = {
        Bytes{},                             // nothing at all
        Bytes{0x00, 'a', 'b'},               // no end token within the bytes
        Bytes{0x20, 'a', 'b'},               // flag promises an end token that is missing
        Bytes{0x40, 'a'},                    // reference cut after the flag
        Bytes{0x40, 'a', 0x07},              // reference cut after b1
        Bytes{0x80, 0x07, 0x01, 0x00},       // reference before the first byte
        Bytes{0x20, 'a', 0x07, 0x02, 0x00},  // distance 2 with one byte out
        Bytes{0x40, 'a', 0x01, 0x00, 0x00},  // distance 0 means 2048 back
        Bytes{0x40, 'a', 0xF1, 0xFF, 0x00},  // distance 2175 wraps to 127 back
    };
    for (const Bytes& packed : cases) {
        SCOPED_TRACE(testing::Message() << "size " << packed.size());
        const Unpacked u = Unpack(packed, 0);
        EXPECT_EQ(u.result, 0);
        EXPECT_FALSE(u.complete);
        EXPECT_TRUE(u.bytes.empty());
    }
}

TEST(ArchivePack, NewUnpackReleasesTheOldOutput) {
    UnpackState* state = CreateUnpackState(0);
    const Bytes first = Pack(Noise(5000, 1), 0);
    // The first unpack leaves 5000 bytes in the state; the broken second one must drop them and
    // reset outputLength and ringPosition, so no stale output reaches the caller.
    EXPECT_EQ(UnpackData(state, first.data(), static_cast<int32_t>(first.size())), 5000);
    const Bytes broken{0x00, 1, 2};
    EXPECT_EQ(UnpackData(state, broken.data(), static_cast<int32_t>(broken.size())), 0);
    EXPECT_EQ(state->output, nullptr);
    EXPECT_EQ(state->outputLength, 0);
    EXPECT_EQ(state->ringPosition, 0);
    DestroyUnpackState(state);
}

TEST(ArchivePack, HashInsertKeepsSixteenNewestFirst) {
    UnpackState* state = CreateUnpackState(0);
    // Every slot starts at -1, so unfilled entries stand out.
    for (auto& bucket : state->hashChains)
        for (int32_t& e : bucket) e = -1;
    // 'a' + 64 and 'a' share their low six bits (161 & 63 = 97 & 63 = 33), so all 20 inserts land
    // in the bucket read below.
    for (int32_t p = 0; p < 20; ++p) PackHashInsert(state->hashChains, 'a' + 64, 'b', p);
    const int32_t* bucket = state->hashChains[('a' & 63) * 64 + ('b' & 63)];
    // The bucket holds kPackBucketDepth entries, sixteen by the test's name, so after positions 0
    // to 19 it reads 19 down to 4, and the four oldest have been pushed out.
    for (int e = 0; e < kPackBucketDepth; ++e) EXPECT_EQ(bucket[e], 19 - e);
    DestroyUnpackState(state);
}

}  // namespace
