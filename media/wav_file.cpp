// WAV parsing and PCM conversion. Every read is checked against the file's
// real size, so a chunk size from the file can never reach outside it.
#include "media/wav_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Little-endian reads assembled byte by byte, so the result does not depend on host byte order or
// alignment; callers must already have checked that 2 or 4 bytes remain.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A read position inside the file; every step checks what is left.
struct Cursor {
    const uint8_t* file;
    size_t size;
    size_t pos;
    // Checking pos <= size first keeps size - pos from wrapping around.
    bool Has(size_t n) const { return pos <= size && n <= size - pos; }
    // A 64-bit count lets callers pass a chunk size plus its pad byte without 32-bit wraparound;
    // on failure pos is left unchanged.
    bool Skip(uint64_t n) {
        if (pos > size || n > size - pos) return false;
        pos += static_cast<size_t>(n);
        return true;
    }
};

// Reads fixed offsets of the 36-byte header, a 16-byte fmt body, without looking at the format tag
// or byte rate.
WaveFormat VoiceFormat(const uint8_t* header) {
    WaveFormat format;
    // Any count above 1 becomes 2 and 0 becomes 1, while block align and bits stay as stored, so a
    // 6-channel file keeps its 12-byte align.
    format.channels = U16(header + 22) > 1 ? 2 : 1;
    format.samplesPerSecond = U32(header + 24);
    format.blockAlign = U16(header + 32);
    format.bitsPerSample = U16(header + 34);
    return format;
}

int16_t SampleAt(const WaveFormat& format, const uint8_t* frame, int channel) {
    if (format.bitsPerSample == 8) {
        // 8-bit samples are unsigned around 128: 192 gives 64 × 256 = 16384.
        return static_cast<int16_t>((frame[channel] - 128) * 256);
    }
    // The cast reinterprets the little-endian value as signed, so 0xFFF0 gives -16; channel
    // selects a 2-byte slot in the frame.
    return static_cast<int16_t>(U16(frame + channel * 2));
}

}  // namespace

// The RIFF and WAVE tags are not compared, and dataSize is returned unchecked, so callers must
// apply DataFits before reading samples.
bool ParseSoundEffectHeader(const uint8_t* file, size_t size, WaveInfo* info) {
    Cursor cursor{file, size, 0};
    if (!cursor.Has(36)) return false;
    const uint8_t* header = file;
    cursor.pos = 36;
    // Fixed order, as the effect reader always did: an 18-byte fmt chunk's
    // last 2 bytes and a 12-byte "fact" chunk are covered by these 14 bytes.
    if (U32(header + 16) != 16 && !cursor.Skip(14)) return false;
    if (!cursor.Has(8)) return false;
    const uint8_t* chunk = file + cursor.pos;
    cursor.pos += 8;
    if (std::memcmp(chunk, "fact", 4) == 0) {
        // The fact size comes from the file; Skip refuses one that runs past the end, and the data
        // header must still fit after it.
        if (!cursor.Skip(U32(chunk + 4)) || !cursor.Has(8)) return false;
        chunk = file + cursor.pos;
        cursor.pos += 8;
    }
    // Any other chunk here, such as LIST, fails.
    if (std::memcmp(chunk, "data", 4) != 0) return false;
    info->format = VoiceFormat(header);
    // The offset lies just past the 8-byte data header, e.g. 44 for the plain 16-byte fmt layout.
    info->dataOffset = cursor.pos;
    info->dataSize = U32(chunk + 4);
    return true;
}

// Walks chunks in any order after the 12-byte RIFF/WAVE header and stops at the first data chunk;
// a data chunk before any fmt fails, and a later fmt overwrites an earlier one.
bool ParseMusicWave(const uint8_t* file, size_t size, WaveInfo* info) {
    if (size < 12 || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0) {
        return false;
    }
    Cursor cursor{file, size, 12};
    bool haveFormat = false;
    while (cursor.Has(8)) {
        const uint8_t* chunk = file + cursor.pos;
        const uint32_t chunkSize = U32(chunk + 4);
        cursor.pos += 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The whole fmt body must be present before its fields are read, including the subtype
            // at offset 24 of a 40-byte extensible body.
            if (chunkSize < 16 || !cursor.Has(chunkSize)) return false;
            const uint8_t* fmt = file + cursor.pos;
            uint16_t tag = U16(fmt);
            // The extensible form names its real format in the subtype GUID.
            if (tag == 0xFFFE && chunkSize >= 40) tag = U16(fmt + 24);
            // Only integer PCM passes; tag 3 fails, as does an extensible header shorter than 40
            // bytes, whose tag stays 0xFFFE.
            if (tag != 1) return false;
            const uint16_t channels = U16(fmt + 2);
            // Unlike the effect reader, channels are kept as read; IsPlayableFormat later refuses
            // counts other than 1 or 2.
            info->format.channels = channels;
            info->format.samplesPerSecond = U32(fmt + 4);
            info->format.blockAlign = U16(fmt + 12);
            info->format.bitsPerSample = U16(fmt + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return false;
            info->dataOffset = cursor.pos;
            // A data size past the end (streams written without a final
            // size) plays what is there.
            info->dataSize = static_cast<uint32_t>(
                std::min<uint64_t>(chunkSize, static_cast<uint64_t>(size - cursor.pos)));
            return true;
        }
        // Chunks are padded to an even size.
        if (!cursor.Skip(static_cast<uint64_t>(chunkSize) + (chunkSize & 1))) return false;
    }
    // Reached when fewer than 8 bytes remain and no data chunk was found.
    return false;
}

// Accepts 8 or 16-bit mono or stereo whose block align is exactly one frame (1, 2 or 4 bytes), a
// rate from 100 to 200000, and a byte count within the sound buffer limits.
bool IsPlayableFormat(const WaveFormat& format, uint32_t bytes) {
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return false;
    if (format.channels != 1 && format.channels != 2) return false;
    if (format.blockAlign != format.channels * format.bitsPerSample / 8) return false;
    if (format.samplesPerSecond < 100 || format.samplesPerSecond > 200000) return false;
    return bytes >= kMinSoundBufferBytes && bytes <= kMaxSoundBufferBytes;
}

bool DataFits(const WaveInfo& info, size_t fileSize) {
    // Comparing dataOffset first keeps fileSize - dataOffset from wrapping.
    return info.dataOffset <= fileSize && info.dataSize <= fileSize - info.dataOffset;
}

// Resamples by linear interpolation to outRate and writes interleaved left and right pairs; out is
// left as it was whenever the format, rate or frame cap check fails.
bool ConvertToStereo(const WaveFormat& format, const uint8_t* data, uint32_t bytes, int outRate,
                     size_t maxOutFrames, std::vector<int16_t>* out) {
    if (!IsPlayableFormat(format, bytes) || outRate <= 0) return false;
    // IsPlayableFormat guarantees a block align of at least 1 and a rate of at least 100, so these
    // divisions are defined; a trailing partial frame is dropped.
    const uint64_t inFrames = bytes / format.blockAlign;
    const uint64_t rate = format.samplesPerSecond;
    const uint64_t outFrames = inFrames * static_cast<uint64_t>(outRate) / rate;
    // The cap is checked before the assign, so a high rate ratio cannot force a large allocation.
    if (outFrames > maxOutFrames) return false;
    out->assign(static_cast<size_t>(outFrames) * 2, 0);
    // Mono reads channel 0 for both sides.
    const int right = format.channels == 2 ? 1 : 0;
    for (uint64_t i = 0; i < outFrames; ++i) {
        // Source position i × rate / outRate, exact in integers.
        const uint64_t scaled = i * rate;
        // Since i < inFrames × outRate / rate, index never exceeds inFrames - 1.
        const uint64_t index = scaled / static_cast<uint64_t>(outRate);
        const int64_t frac = static_cast<int64_t>(scaled % static_cast<uint64_t>(outRate));
        const uint8_t* a = data + index * format.blockAlign;
        // The last input frame has no successor, so it interpolates with itself.
        const uint8_t* b = index + 1 < inFrames ? a + format.blockAlign : a;
        for (int side = 0; side < 2; ++side) {
            const int channel = side == 0 ? 0 : right;
            const int64_t sa = SampleAt(format, a, channel);
            // frac / outRate is below 1, so each output lies between sa and sb and fits in int16.
            const int64_t sb = SampleAt(format, b, channel);
            (*out)[i * 2 + side] = static_cast<int16_t>(sa + (sb - sa) * frac / outRate);
        }
    }
    return true;
}

// An empty regular file succeeds with an empty vector, and a short read fails.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    struct stat info {};
    // fstat on the open stream checks the file that is actually read, and S_ISREG rejects
    // directories, pipes and devices, whose size does not describe their content.
    bool ok = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              static_cast<uint64_t>(info.st_size) <= kMaxWaveFileBytes;
    if (ok) {
        bytes->resize(static_cast<size_t>(info.st_size));
        // fread is skipped for an empty vector, whose data() may be null.
        ok = bytes->empty() || std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    return ok;
}
