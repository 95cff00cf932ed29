// Replays deterministic mutations of valid binary, text and model files
// through the loaders and everything that runs on a loaded object. Each case
// must end in a clean answer; the sanitizer build turns any stray read or
// write into a failure. OBJECT_FUZZ_ROUNDS raises the rounds for a longer run.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "engine3d/kmo_file.h"
#include "engine3d/mesh.h"
#include "engine3d/rainbows3d.h"
#include "engine3d/tests/kmo_bytes.h"
#include "engine3d/tests/mesh_test_support.h"
#include "runtime/tests/fuzz_replay.h"

namespace {

using fuzz_replay::Random;
using mesh_test::WriteBytes;

// Returns a copy of seed with one to three random edits. Every edit picks its position with
// rng.Below on the current length, so the loop stops once the string is empty, where no position
// remains. With text set, the edits favour characters and numbers that the text reader treats
// specially; otherwise they favour raw bytes and 32-bit words.
std::string Mutate(const std::string& seed, Random& rng, bool text) {
    std::string b = seed;
    const int steps = 1 + static_cast<int>(rng.Below(3));
    for (int s = 0; s < steps && !b.empty(); ++s) {
        switch (rng.Below(6)) {
        case 0:
            // Flips a single bit of one byte, which keeps the length and most of the structure
            // intact.
            b[rng.Below(b.size())] ^= static_cast<char>(1u << rng.Below(8));
            break;
        case 1: {
            // A fixed set of byte values, among them both ends of the signed and unsigned char
            // ranges.
            static const char binaryValues[] = {0, 1, 0x7F, static_cast<char>(0x80), static_cast<char>(0xFF), (char)161, (char)162};
            // Digits, a sign, the comment character, whitespace, a decimal point and an exponent
            // letter, each able to join, split or hide the numbers around it.
            static const char textValues[] = {'9', '-', '#', ' ', '\n', '.', 'e'};
            b[rng.Below(b.size())] = text ? textValues[rng.Below(7)] : binaryValues[rng.Below(7)];
            break;
        }
        case 2: {
            if (text) {
                // Boundary numbers: one over the 32-bit range limits, a negative count, the
                // largest int32, one beyond any integer, a non-number, zero and a small count.
                static const char* const numbers[] = {"999999", "-1", "2147483647", "1e30", "nan", "0", "3"};
                // The spaces on both sides make the inserted number its own token rather than part
                // of a neighbour.
                b.insert(rng.Below(b.size()), std::string(" ") + numbers[rng.Below(7)] + " ");
            } else if (b.size() >= 4) {
                // Extremes of int32, small counts, the string's own length and one random word,
                // aimed at the count and offset fields of the binary form.
                const int32_t values[] = {0, -1, 1, 4, INT32_MIN, INT32_MAX, static_cast<int32_t>(b.size()),
                                          static_cast<int32_t>(rng.Next())};
                const std::string word = kmo_bytes::Word(static_cast<uint32_t>(values[rng.Below(8)]));
                // The position is below size - 3, so it is at most size - 4 and all four bytes of
                // the word overwrite existing bytes without changing the length.
                b.replace(rng.Below(b.size() - 3), 4, word);
            }
            break;
        }
        case 3:
            // Cuts the file at a random point strictly before its end.
            b.resize(rng.Below(b.size()));
            break;
        case 4:
            // Removes one to eight bytes; std::string::erase stops at the end when fewer remain.
            b.erase(rng.Below(b.size()), 1 + rng.Below(8));
            break;
        default:
            // Inserts one to eight copies of a single random byte; size + 1 also allows appending
            // at the very end.
            b.insert(rng.Below(b.size() + 1), std::string(1 + rng.Below(8), static_cast<char>(rng.Next())));
            break;
        }
    }
    return b;
}

// Everything a program may do with an object once it has loaded.
void Exercise(MeshObjectX& mesh) {
    mesh.BuildRenderData();
    mesh.ComputeFrameBounds();
    mesh.ComputeVertexNormals(true, true, true);
    // Bounds run again after normals have been recomputed, so both the before and after states of
    // the mesh are covered.
    mesh.ComputeFrameBounds();
}

class ObjectFileFuzz : public mesh_test::FolderTest {};

TEST_F(ObjectFileFuzz, MutatedFilesLoadOrFailCleanly) {
    Rainbows3D builder(nullptr);
    builder.NewObject(0, 1);
    // Eight vertices whose positions, texture coordinates and colours all vary with i; a second
    // primitive starts at the fifth vertex.
    for (int i = 0; i < 8; ++i) {
        if (i == 4) builder.BeginPrimitive(2);
        builder.AddObjectVertex(static_cast<float>(i), static_cast<float>(i * i % 5), static_cast<float>(i % 3),
                                0.1f * i, 0.2f * i, 0x00102030u * static_cast<uint32_t>(i));
    }
    builder.FinishObject();
    // SaveObject returns 1 on success; the saved bytes become the binary seed for every kind 0 and
    // kind 2 round.
    ASSERT_EQ(1, builder.SaveObject("seed.kmo", 0));
    const std::string kmo = mesh_test::ReadBytes("seed.kmo");
    const std::string kmoa =
        "KMOA 1.1\n2 0 0 1 1\n2\n255 0 0 3 0 0 1 1 2 0\n0 9 9 4 0 1 1 0 2 1 3 0\n"
        "2\n4 0 0 0 0 0 1 1 0 0 0 0 1 1 1 0 0 0 1 0 1 0 0 0 1\n4 0 0 1 0 0 1 1 0 1 0 0 1 1 1 1 0 0 1 0 1 1 0 0 1\n";
    // The model names a.kmo and b.txt, the same two files that kind 2 rounds rewrite just before
    // loading the model.
    const std::string model = ";KMW\n[textures]\ncount = 1\n1 = none.png\n[objects]\ncount = 2\n1 = a.kmo\n2 = b.txt\n1ta = 1\n";

    const fuzz_replay::Budget budget(3);
    Random rng(20240611);
    const int rounds = fuzz_replay::Rounds("OBJECT_FUZZ_ROUNDS", 1500);
    int loaded = 0;
    // r3d lives across rounds, so a model load may land in a slot that an earlier round has
    // already filled.
    Rainbows3D r3d(nullptr);
    for (int round = 0; round < rounds && budget.Left(); ++round) {
        // 0 = mutated binary file, 1 = mutated text file, 2 = mutated model together with both of
        // the object files it lists.
        const int kind = static_cast<int>(rng.Below(3));
        // A fresh mesh each round, so no state carries over between direct reads.
        MeshObjectX mesh;
        if (kind == 0) {
            WriteBytes("f.kmo", Mutate(kmo, rng, false));
            // A refused file is an acceptable outcome; only files that load are run through
            // Exercise.
            if (ReadKmoFile(mesh, "f.kmo")) {
                ++loaded;
                Exercise(mesh);
            }
        } else if (kind == 1) {
            WriteBytes("f.txt", Mutate(kmoa, rng, true));
            if (ReadKmoFile(mesh, "f.txt")) {
                ++loaded;
                Exercise(mesh);
            }
        } else {
            WriteBytes("a.kmo", Mutate(kmo, rng, false));
            WriteBytes("b.txt", Mutate(kmoa, rng, true));
            WriteBytes("m.kmw", Mutate(model, rng, true));
            // The return value is ignored: the round passes as long as the load finishes. The slot
            // index is random below kObjectSlotCount.
            r3d.LoadObject("m.kmw", static_cast<int32_t>(rng.Below(kObjectSlotCount)));
        }
        // Stops at the first fatal failure rather than repeating it for every remaining round.
        if (HasFatalFailure()) return;
        // The log is cleared every round so it does not keep growing over many rounds.
        mesh_test::LogLines().clear();
    }
    EXPECT_GT(loaded, 0);  // the mutations also leave loadable files
}

}  // namespace
