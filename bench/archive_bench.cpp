// Extraction speed of the archive lookup against raw LZO: a 4 MiB entry is
// looked up (found in the container, unpacked to a temporary file) and, in
// the same run, the same bytes are decompressed with lzo1x_decompress_safe.
#include <lzo/lzo1x.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/testing/scratch_folder.h"
#include "runtime/archive.h"
#include "runtime/engine_state.h"
#include "runtime/strval.h"
#include "runtime/tests/archive_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bytes that compress about as well as game assets: words with runs and noise.
archive_test::Bytes AssetLikeBytes(size_t count) {
    // Each pass of the loop either copies one noise byte at the current write position or appends
    // one whole word, so the output fills in variable-sized steps until at reaches count.
    archive_test::Bytes noise = archive_test::Noise(count, 7);
    archive_test::Bytes out(count);
    static const char* words[] = {"spotwen ", "quenbry ", "sprite ", "layer ", "\x00\x00\x00\x00", "face "};
    size_t at = 0;
    for (size_t k = 0; at < count; ++k) {
        // The noise byte picked by k decides the step: below 64 one noise byte is copied;
        // otherwise that byte modulo 6 chooses one of the six words.
        if (noise[k % count] < 64) {
            out[at] = noise[at];
            ++at;
            continue;
        }
        const char* word = words[noise[k % count] % 6];
        // The copy stops at the word's first zero byte or at count; an entry that begins with a
        // zero byte therefore adds nothing, and the loop moves to the next k.
        for (size_t i = 0; word[i] && at < count; ++i) out[at++] = static_cast<uint8_t>(word[i]);
    }
    return out;
}

// Decimal megabytes over seconds: for example, 4194304 bytes in 2 ms gives 4.194304 / 0.002, about
// 2097 MB/s.
double MegabytesPerSecond(size_t bytes, Clock::duration elapsed) {
    return bytes / 1e6 / std::chrono::duration<double>(elapsed).count();
}

}  // namespace

int main() {
    const host::ScratchFolder scratch("archivebench");
    const std::string folder = scratch.Folder();
    // Temporary files that follow TMPDIR are created inside the scratch folder.
    setenv("TMPDIR", folder.c_str(), 1);

    // 4 << 20 is 4194304 bytes.
    const size_t size = 4u << 20;
    archive_test::Bytes data = AssetLikeBytes(size);
    archive_test::Bytes packed = archive_test::Pack(data, 1);
    archive_test::Container container = archive_test::BuildContainer({{"big.bin", packed}}, false);
    const std::string containerPath = folder + "/assets.sbx";
    archive_test::WriteFile(containerPath, container.bytes);

    engine.mediaArchive = CreateArchiveReader();
    engine.musicArchive = CreateArchiveReader();
    SetArchiveNames(StrVal(containerPath.c_str()), StrVal(""));

    const int rounds = 20;
    std::vector<double> lookup, raw;
    std::vector<uint8_t> out(size);
    lzo_init();
    for (int round = 0; round < rounds; ++round) {
        // Declared inside the loop so each round starts from the entry name, because the call
        // takes path both as the name and as its output buffer.
        char path[kArchivePathSize] = "big.bin";
        Clock::time_point t0 = Clock::now();
        if (!ResolveMediaFile(engine.mediaArchive, path, path)) {
            std::fprintf(stderr, "lookup failed\n");
            return 1;
        }
        lookup.push_back(MegabytesPerSecond(size, Clock::now() - t0));

        // In, the room in out; back, the bytes produced, which the rate is computed from.
        lzo_uint outLength = size;
        t0 = Clock::now();
        // The packed entry's first four bytes are skipped; only the rest is handed to LZO.
        lzo1x_decompress_safe(packed.data() + 4, packed.size() - 4, out.data(), &outLength, nullptr);
        raw.push_back(MegabytesPerSecond(outLength, Clock::now() - t0));
    }
    std::sort(lookup.begin(), lookup.end());
    std::sort(raw.begin(), raw.end());
    // With 20 sorted rounds, index 10 is the upper of the two middle values.
    const double lookupMedian = lookup[rounds / 2], rawMedian = raw[rounds / 2];
    std::printf("entry: %zu bytes, packed %zu bytes (%d rounds, medians)\n", size, packed.size(), rounds);
    std::printf("raw lzo1x_decompress_safe: %.0f MB/s\n", rawMedian);
    std::printf("lookup and extraction:     %.0f MB/s (%.0f%% of raw)\n", lookupMedian, 100.0 * lookupMedian / rawMedian);

    DestroyArchiveReader(engine.mediaArchive);
    DestroyArchiveReader(engine.musicArchive);
    return 0;
}
