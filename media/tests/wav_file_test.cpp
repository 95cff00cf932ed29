// The effect reader's fixed chunk order, the music reader, the buffer format
// check, the PCM conversion, and a replay of damaged files.
#include <gtest/gtest.h>

#include "media/tests/wav_builder.h"
#include "media/wav_file.h"

using namespace wavtest;

namespace {

// One layout for the effect reader and whether ParseSoundEffectHeader must accept it; name is
// printed with any failed expectation so the row can be found.
struct HeaderCase {
    const char* name;
    WavSpec layout;
    bool parses;
};

// ParseSoundEffectHeader walks a fixed path: 36 header bytes, a 14-byte skip whenever the fmt size
// is not 16, at most one fact chunk, then the data tag. Only layouts that put the data header
// where that walk looks can pass.
TEST(WavEffectHeader, FixedChunkOrder) {
    WavSpec plain;
    WavSpec fmt18Fact12;
    fmt18Fact12.fmtSize = 18;
    fmt18Fact12.factSize = 4;  // 8 header + 4 bytes: the 12-byte fact chunk
    WavSpec fmt18Data;
    fmt18Data.fmtSize = 18;
    WavSpec fact;
    fact.factSize = 4;
    WavSpec list;
    list.listBeforeData = true;
    // The 18-byte fmt without fact fails because the 14-byte skip lands at offset 50, inside
    // samples that start at 46. The LIST case fails because only a fact chunk may come before
    // data.
    const HeaderCase cases[] = {
        {"16-byte fmt then data", plain, true},
        {"18-byte fmt, 12-byte fact, data", fmt18Fact12, true},
        {"18-byte fmt then data", fmt18Data, false},
        {"fact then data", fact, true},
        {"LIST where data belongs", list, false},
    };
    // Eight frames of 16-bit mono make 16 data bytes, enough that every skip and 8-byte read in
    // these layouts stays inside the file.
    const std::vector<uint8_t> pcm = ConstantPcm16(1000, 8);
    for (const HeaderCase& c : cases) {
        const std::vector<uint8_t> file = MakeWav(c.layout, pcm);
        WaveInfo info;
        EXPECT_EQ(ParseSoundEffectHeader(file.data(), file.size(), &info), c.parses) << c.name;
        if (c.parses) {
            EXPECT_EQ(info.dataSize, pcm.size()) << c.name;
            // Comparing the bytes at dataOffset shows the offset points at the samples, not only
            // that a size field was read.
            EXPECT_EQ(0, std::memcmp(file.data() + info.dataOffset, pcm.data(), pcm.size())) << c.name;
        }
    }
}

TEST(WavEffectHeader, TagsAreNotComparedButSizesAreBounded) {
    std::vector<uint8_t> file = MakeWav(WavSpec(), ConstantPcm16(1, 4));
    // The effect reader never compares the RIFF and WAVE tags, so overwriting both still parses.
    std::memcpy(file.data(), "RIFX", 4);
    std::memcpy(file.data() + 8, "WAVX", 4);
    WaveInfo info;
    EXPECT_TRUE(ParseSoundEffectHeader(file.data(), file.size(), &info));

    // Every prefix shorter than the data chunk header fails without reading past it.
    for (size_t size = 0; size < 44; ++size) {
        // Below 36 bytes the fixed header check fails; from 36 to 43 bytes the 8-byte data header
        // is incomplete.
        std::vector<uint8_t> cut(file.begin(), file.begin() + size);
        EXPECT_FALSE(ParseSoundEffectHeader(cut.data(), cut.size(), &info)) << size;
    }

    // A fact chunk that claims more than the file holds.
    WavSpec fact;
    fact.factSize = 4;
    std::vector<uint8_t> hugeFact = MakeWav(fact, ConstantPcm16(1, 4));
    // Bytes 40 to 43 hold the fact size when a 4-byte fact chunk follows a 16-byte fmt, so
    // all-ones makes the skip run past the end.
    hugeFact[40] = hugeFact[41] = hugeFact[42] = hugeFact[43] = 0xFF;
    EXPECT_FALSE(ParseSoundEffectHeader(hugeFact.data(), hugeFact.size(), &info));

    // A data chunk longer than the file parses but does not fit.
    WavSpec longData;
    // The effect parser copies the data size without checking it, so DataFits is the step that
    // catches this overlong size.
    longData.dataSizeField = 0xFFFFFFF0;
    const std::vector<uint8_t> truncated = MakeWav(longData, ConstantPcm16(1, 4));
    ASSERT_TRUE(ParseSoundEffectHeader(truncated.data(), truncated.size(), &info));
    EXPECT_FALSE(DataFits(info, truncated.size()));
}

TEST(WavEffectHeader, MoreThanTwoChannelsBecomeStereoAndFailTheBufferCheck) {
    WavSpec six;
    six.channels = 6;
    // Six channels at 16 bits put a block align of 12 in the header. VoiceFormat folds the count
    // to 2 but keeps 12, and the check wants 2 × 16 / 8 = 4, so the format is refused.
    const std::vector<uint8_t> file = MakeWav(six, std::vector<uint8_t>(12 * 4, 0));
    WaveInfo info;
    ASSERT_TRUE(ParseSoundEffectHeader(file.data(), file.size(), &info));
    EXPECT_EQ(info.format.channels, 2);
    EXPECT_EQ(info.format.blockAlign, 12);
    EXPECT_FALSE(IsPlayableFormat(info.format, info.dataSize));
}

// Rates are accepted from 100 to 200000 inclusive. The byte limits are bracketed here: 4 passes
// and 2 fails, 0x0FFFFFFF passes and 0x10000000 fails.
TEST(WavFormatCheck, WhatASoundBufferTakes) {
    struct Case {
        uint16_t channels, align, bits;
        uint32_t rate, bytes;
        bool ok;
    } cases[] = {
        {1, 1, 8, 11025, 100, true},      {2, 4, 16, 44100, 100, true},
        {1, 2, 16, 22050, 4, true},       {1, 2, 16, 22050, 2, false},  // below the smallest buffer
        {2, 6, 24, 44100, 120, false},    {1, 4, 32, 44100, 100, false},  // float or 24-bit
        {1, 1, 4, 22050, 100, false},     {2, 2, 16, 22050, 100, false},  // block align wrong
        {1, 2, 16, 99, 100, false},       {1, 2, 16, 200001, 100, false},
        {1, 2, 16, 200000, 0x0FFFFFFF, true}, {1, 2, 16, 22050, 0x10000000, false},
    };
    for (const Case& c : cases) {
        WaveFormat format;
        format.channels = c.channels;
        format.blockAlign = c.align;
        format.bitsPerSample = c.bits;
        format.samplesPerSecond = c.rate;
        EXPECT_EQ(IsPlayableFormat(format, c.bytes), c.ok)
            << c.channels << "ch " << c.bits << "bit align " << c.align << " rate " << c.rate
            << " bytes " << c.bytes;
    }
}

TEST(WavConvert, EightBitMonoAtHalfRateIsInterpolatedToBothSides) {
    WaveFormat format;
    format.channels = 1;
    format.blockAlign = 1;
    format.bitsPerSample = 8;
    format.samplesPerSecond = 11025;
    // Unsigned 8-bit samples with 128 as silence: 128, 192, 64 and 128 become 0, 16384, -16384 and
    // 0.
    const uint8_t pcm[] = {128, 192, 64, 128};
    std::vector<int16_t> out;
    ASSERT_TRUE(ConvertToStereo(format, pcm, sizeof pcm, 22050, 1000, &out));
    // Doubling 11025 to 22050 gives 8 output frames. Even frames copy a source frame, odd frames
    // take the mean of two neighbours, and the last repeats the final sample because no frame
    // follows it.
    const std::vector<int16_t> expected = {0,     0,     8192,  8192,  16384, 16384, 0,
                                           0,     -16384, -16384, -8192, -8192, 0, 0, 0, 0};
    EXPECT_EQ(out, expected);
}

TEST(WavConvert, StereoSixteenBitKeepsItsSidesAndDropsAPartialFrame) {
    WaveFormat format;
    format.channels = 2;
    format.blockAlign = 4;
    format.bitsPerSample = 16;
    format.samplesPerSecond = 22050;
    // The little-endian pairs read as 16, -16, 32 and -32. The trailing 0x77 0x77 is half of a
    // 4-byte frame, so 10 / 4 gives 2 frames.
    const uint8_t pcm[] = {0x10, 0x00, 0xF0, 0xFF, 0x20, 0x00, 0xE0, 0xFF, 0x77, 0x77};
    std::vector<int16_t> out;
    ASSERT_TRUE(ConvertToStereo(format, pcm, sizeof pcm, 22050, 1000, &out));
    EXPECT_EQ(out, (std::vector<int16_t>{16, -16, 32, -32}));
    // Two output frames exceed a cap of one, so conversion refuses before writing anything.
    EXPECT_FALSE(ConvertToStereo(format, pcm, sizeof pcm, 22050, 1, &out));  // over the cap
}

TEST(WavMusicReader, WalksChunksAndTakesOnlyPcm) {
    WavSpec layout;
    layout.listBeforeData = true;
    // A LIST chunk between fmt and data is skipped by its size, and 10 frames still yield 20 data
    // bytes.
    std::vector<uint8_t> file = MakeWav(layout, ConstantPcm16(5, 10));
    WaveInfo info;
    ASSERT_TRUE(ParseMusicWave(file.data(), file.size(), &info));
    EXPECT_EQ(info.dataSize, 20u);

    WavSpec floatSpec;
    // Format tag 3 is not integer PCM, so the music reader refuses it.
    floatSpec.formatTag = 3;
    floatSpec.bits = 32;
    file = MakeWav(floatSpec, std::vector<uint8_t>(40, 0));
    EXPECT_FALSE(ParseMusicWave(file.data(), file.size(), &info));

    // A stream whose data size was never written plays what is there.
    WavSpec open;
    // The all-ones size is clamped to the 20 bytes after the data header, which is why DataFits
    // then holds.
    open.dataSizeField = 0xFFFFFFFF;
    file = MakeWav(open, ConstantPcm16(5, 10));
    ASSERT_TRUE(ParseMusicWave(file.data(), file.size(), &info));
    EXPECT_EQ(info.dataSize, 20u);
    EXPECT_TRUE(DataFits(info, file.size()));
}

// One damaged input through everything a load does with it.
void WavFuzzOneInput(const uint8_t* data, size_t size) {
    WaveInfo info;
    // The effect reader leaves the data size unchecked, so samples are converted only after
    // DataFits confirms they lie inside the input.
    if (ParseSoundEffectHeader(data, size, &info) && DataFits(info, size)) {
        ASSERT_LE(info.dataOffset + info.dataSize, size);
        std::vector<int16_t> out;
        // The result is ignored; the call is made for the reads it performs, and the 1 << 20 frame
        // cap bounds the output allocation.
        ConvertToStereo(info.format, data + info.dataOffset, info.dataSize, 22050, 1 << 20, &out);
    }
    WaveInfo music;
    if (ParseMusicWave(data, size, &music)) {
        // The music reader clamps the data size to what follows the data header, so any input it
        // accepts must fit.
        ASSERT_TRUE(DataFits(music, size));
        std::vector<int16_t> out;
        ConvertToStereo(music.format, data + music.dataOffset, music.dataSize, 22050, 1 << 20, &out);
    }
}

// Starts from three valid files and applies random edits; the fixed seed replays the same damaged
// files on every run.
TEST(WavFuzzReplay, DamagedFilesFailCleanly) {
    WavSpec withFact;
    withFact.fmtSize = 18;
    withFact.factSize = 4;
    WavSpec eightBit;
    eightBit.bits = 8;
    eightBit.channels = 2;
    eightBit.rate = 8000;
    const std::vector<std::vector<uint8_t>> seeds = {
        MakeWav(WavSpec(), ConstantPcm16(3000, 64)),
        MakeWav(withFact, ConstantPcm16(-3000, 33)),
        MakeWav(eightBit, std::vector<uint8_t>(50, 200)),
    };
    // A 32-bit xorshift with shifts 13, 17 and 5.
    uint32_t state = 0x9E3779B9u;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int round = 0; round < 20000; ++round) {
        // Seeds are used in turn: round 0 the plain 16-bit file, round 1 the fact layout, round 2
        // the 8-bit stereo one.
        std::vector<uint8_t> file = seeds[round % seeds.size()];
        // Each round applies one to six edits.
        const int edits = 1 + static_cast<int>(next() % 6);
        for (int e = 0; e < edits; ++e) {
            const uint32_t kind = next() % 4;
            if (kind == 0 && !file.empty()) {
                // Truncates to a random shorter length, possibly zero.
                file.resize(next() % file.size());  // truncate
            } else if (kind == 1 && !file.empty()) {
                file[next() % file.size()] = static_cast<uint8_t>(next());
            } else if (kind == 2 && file.size() >= 48) {
                // A size or format field set to an extreme.
                static const size_t fields[] = {4, 16, 22, 24, 32, 34, 40, 44};
                // The size check of 48 keeps a 4-byte write at the largest offset, 44, inside the
                // file.
                const size_t at = fields[next() % 8];
                // Half the time the field becomes all-ones, otherwise a random value.
                const uint32_t value = (next() & 1) ? 0xFFFFFFFFu : next();
                std::memcpy(file.data() + at, &value, 4);
            } else {
                // Inserting a random byte is also the fallback when the chosen edit does not
                // apply, such as truncating an empty file; the + 1 lets it append at the end.
                file.insert(file.begin() + static_cast<long>(next() % (file.size() + 1)),
                            static_cast<uint8_t>(next()));
            }
        }
        WavFuzzOneInput(file.data(), file.size());
        // An ASSERT inside WavFuzzOneInput only returns from that helper, so the loop stops here
        // after the first fatal failure.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
