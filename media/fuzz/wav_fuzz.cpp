// libFuzzer target for the WAV parser: each input goes through what a sound
// or music load does with a file's bytes. Build with clang and
// -DSPOTWEN_FUZZ=ON; the WavFuzzReplay test runs a fixed set of damaged
// files through the same steps in every build.
#include <cstdlib>
#include <vector>

#include "media/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveInfo info;
    if (ParseSoundEffectHeader(data, size, &info) && DataFits(info, size)) {
        if (info.dataOffset + info.dataSize > size) std::abort();
        std::vector<int16_t> out;
        ConvertToStereo(info.format, data + info.dataOffset, info.dataSize, 22050, 1 << 20, &out);
    }
    WaveInfo music;
    if (ParseMusicWave(data, size, &music)) {
        if (!DataFits(music, size)) std::abort();
        std::vector<int16_t> out;
        ConvertToStereo(music.format, data + music.dataOffset, music.dataSize, 22050, 1 << 20, &out);
    }
    return 0;
}
