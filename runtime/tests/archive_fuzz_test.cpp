// Replays deterministic mutations of valid containers and packed streams
// through the lookup and the unpacker. Each case must end in a clean answer;
// the sanitizer build turns any stray read or write into a failure.
// ARCHIVE_FUZZ_ROUNDS raises the number of rounds for a longer local run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/archive.h"
#include "runtime/archive_pack.h"
#include "runtime/engine_state.h"
#include "runtime/strval.h"
#include "runtime/tests/archive_builder.h"
#include "runtime/tests/fuzz_replay.h"

namespace {

using namespace archive_test;
using fuzz_replay::Budget;
using fuzz_replay::Random;

// One mutation of the kinds that matter for this format: bit flips, boundary
// values over 32-bit fields, truncation, and inserted or removed bytes.
Bytes Mutate(const Bytes& seed, Random& rng) {
    Bytes b = seed;
    const int steps = 1 + static_cast<int>(rng.Below(3));
    for (int s = 0; s < steps && !b.empty(); ++s) {
        switch (rng.Below(6)) {
        case 0:
            b[rng.Below(b.size())] ^= static_cast<uint8_t>(1u << rng.Below(8));
            break;
        case 1: {
            static const uint8_t values[] = {0, 1, 0x7F, 0x80, 0xFF, '/', '.', 'X'};
            b[rng.Below(b.size())] = values[rng.Below(sizeof values)];
            break;
        }
        case 2: {
            if (b.size() < 4) break;
            const int32_t size = static_cast<int32_t>(b.size());
            const int32_t values[] = {0, -1, 3, 4, INT32_MIN, INT32_MAX, size, -size, size - 7, -7,
                                      static_cast<int32_t>(rng.Next())};
            // Favour the trailer's directory offset and the fields just before the trailer.
            const size_t at = rng.Below(2) ? b.size() - 4 - rng.Below(std::min<size_t>(b.size() - 3, 40))
                                           : rng.Below(b.size() - 3);
            PatchLe32(b, at, values[rng.Below(sizeof values / sizeof values[0])]);
            break;
        }
        case 3:
            b.resize(rng.Below(b.size() + 1));
            break;
        case 4:
            b.insert(b.begin() + static_cast<long>(rng.Below(b.size() + 1)), static_cast<uint8_t>(rng.Next()));
            break;
        default:
            b.erase(b.begin() + static_cast<long>(rng.Below(b.size())));
            break;
        }
    }
    return b;
}

Bytes Repetitive(size_t count) {
    Bytes out(count);
    for (size_t k = 0; k < count; ++k) out[k] = static_cast<uint8_t>("abcabcabd"[k % 9] ^ (k / 700));
    return out;
}

class ArchiveFuzz : public testing::Test {
protected:
    void SetUp() override { engine.mediaArchive = CreateArchiveReader(); }
    void TearDown() override {
        DestroyArchiveReader(engine.mediaArchive);
        engine.mediaArchive = nullptr;
        EXPECT_TRUE(ListFolder(scratch.Temp()).empty());
    }
    ScratchFolder scratch;
};

TEST_F(ArchiveFuzz, MutatedContainersGiveCleanAnswers) {
    const std::string names[] = {"title.png", "Loop.OGG", "n"};
    const std::vector<ContainerEntry> entries = {
        {names[0], Pack(Repetitive(4000))}, {names[1], Pack(Noise(700, 2))}, {names[2], Pack(Bytes{})}};
    const Bytes seeds[] = {BuildContainer(entries, false).bytes, BuildContainer(entries, true, 3, 5).bytes};
    const std::string container = scratch.Root() + "/fuzz.sbx";
    Random rng(20240601);
    Budget budget(15);
    const int rounds = fuzz_replay::Rounds("ARCHIVE_FUZZ_ROUNDS", 3000);
    int extracted = 0;
    for (int round = 0; round < rounds && budget.Left(); ++round) {
        const Bytes bytes = Mutate(seeds[round % 2], rng);
        WriteFile(container, bytes);
        SetArchiveNames(StrVal(container.c_str()), StrVal());
        for (const std::string& name : names) {
            char out[kArchivePathSize] = "untouched";
            const int result = ResolveMediaFile(engine.mediaArchive, ("data/" + name).c_str(), out);
            ASSERT_TRUE(result == 0 || result == 1) << "round " << round;
            if (result == 0) {
                if (engine.mediaArchive->enabled) {
                    ASSERT_STREQ(out, "") << "round " << round;
                }
                ASSERT_TRUE(ListFolder(scratch.Temp()).empty()) << "round " << round;
                continue;
            }
            ++extracted;
            const std::string path = out;
            ASSERT_EQ(path.rfind(scratch.Temp() + "sbx", 0), 0u) << "round " << round;
            ASSERT_EQ(path.find('/', scratch.Temp().size()), std::string::npos) << "round " << round;
            ASSERT_EQ(ListFolder(scratch.Temp()).size(), 1u) << "round " << round;
            struct stat st {};
            ASSERT_EQ(lstat(path.c_str(), &st), 0);
            ASSERT_TRUE(S_ISREG(st.st_mode));
            ASSERT_LE(static_cast<uint64_t>(st.st_size), 256u * bytes.size());
        }
    }
    // Most mutations leave some entry intact; the run must have exercised extraction.
    EXPECT_GT(extracted, 0);
}

TEST_F(ArchiveFuzz, MutatedStreamsUnpackWithinBounds) {
    const Bytes inputs[] = {Repetitive(5000), Noise(3000, 8), Bytes(20000, 0), Text("ab")};
    std::vector<std::pair<int32_t, Bytes>> seeds;
    for (const Bytes& input : inputs) {
        seeds.emplace_back(1, Pack(input, 1));
        seeds.emplace_back(0, Pack(input, 0));
    }
    Random rng(777);
    Budget budget(15);
    const int rounds = fuzz_replay::Rounds("ARCHIVE_FUZZ_ROUNDS", 20000);
    UnpackState* state = CreateUnpackState(1);
    for (int round = 0; round < rounds && budget.Left(); ++round) {
        const auto& seed = seeds[static_cast<size_t>(round) % seeds.size()];
        // Random bytes now and then; mostly mutations of real streams.
        const Bytes packed = round % 10 == 9 ? Noise(rng.Below(64), rng.Next()) : Mutate(seed.second, rng);
        uint8_t* exact = new uint8_t[packed.size() + 1];
        std::copy(packed.begin(), packed.end(), exact);
        state->mode = seed.first;
        bool complete = true;
        const int32_t n = UnpackData(state, exact, static_cast<int32_t>(packed.size()), &complete);
        delete[] exact;
        ASSERT_GE(n, 0) << "round " << round;
        ASSERT_EQ(n, state->outputLength);
        if (n > 0) {
            ASSERT_NE(state->output, nullptr) << "round " << round;
        }
        // Mode 1 honours its cap; the own coder emits at most 17 bytes per two packed bytes.
        ASSERT_LE(static_cast<uint64_t>(n), 256u * packed.size() + 17u * packed.size()) << "round " << round;
    }
    DestroyUnpackState(state);
}

}  // namespace
