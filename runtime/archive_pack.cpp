// Archive entry packing: mode 1 (size word + LZO1X through liblzo2) and the
// engine's own LZ77 coder. Every read is bounded by the packed size, since
// entries come from containers that anyone may have made.
#include "runtime/archive_pack.h"

#include <lzo/lzo1x.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A mode-1 size word may claim at most this many bytes per packed byte.
// LZO1X expands at most about 255 times (long runs of one byte), so a larger
// claim cannot be honest and is refused before anything is allocated.
constexpr uint64_t kMaxUnpackRatio = 256;
// The length nibble is best - 2, so 4 bits allow 17 at most; from 3 on the nibble is nonzero, so a
// reference byte b1 is never 0, which is the end token's byte.
constexpr int kMaxMatch = 17;
constexpr int kMinMatch = 3;
// The distance is written as 4 bits times 128 plus 7 bits, at most 15 * 128 + 127 = 2047, which
// also still lies inside the 2048-byte ring.
constexpr int kWindow = kPackRingSize - 1;

// lzo_init runs once, on the first call from either direction; its result is cached, so a failed
// init refuses every later LZO job.
bool LzoReady() {
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

// The size word is little-endian: bytes 10 00 00 00 read as 16.
uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void WriteLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Frees the output so that a failed job leaves no partial bytes, and reports 0 length.
int32_t Fail(UnpackState* state, bool* complete) {
    UnpackBufferFree(state);
    if (complete) *complete = false;
    return 0;
}

int32_t UnpackLzo(UnpackState* state, const uint8_t* packed, int32_t packedSize, bool* complete) {
    if (packedSize < 4 || !LzoReady()) return Fail(state, complete);
    const uint32_t claimed = ReadLe32(packed);
    const uint64_t streamSize = static_cast<uint64_t>(packedSize) - 4;
    // Example: packedSize 10 leaves a 6-byte stream, so the claim may be at most 1536 bytes.
    if (claimed > streamSize * kMaxUnpackRatio || claimed > static_cast<uint32_t>(INT32_MAX))
        return Fail(state, complete);
    // malloc(0) may give null; one spare byte keeps a real block for empty entries.
    state->output = static_cast<uint8_t*>(std::malloc(claimed + 1u));
    if (!state->output) return Fail(state, complete);
    // The capacity is the claim, not the allocation, so the spare byte is never counted as room.
    state->outputCapacity = static_cast<int32_t>(claimed);
    // produced goes in as the room in output and comes back as the byte count written; the safe
    // decoder stops rather than pass either buffer's end.
    lzo_uint produced = claimed;
    const int rc = lzo1x_decompress_safe(packed + 4, static_cast<lzo_uint>(streamSize),
                                         state->output, &produced, nullptr);
    if (rc != LZO_E_OK) return Fail(state, complete);
    state->outputLength = static_cast<int32_t>(produced);
    // A stream that ends cleanly but short still returns its bytes, with complete false.
    if (complete) *complete = produced == claimed;
    return state->outputLength;
}

// Format: a flag byte, then eight tokens whose bits are read from 0x80 down; a 0 bit is one
// literal byte, a 1 bit is a two-byte reference, and a reference whose first byte is 0 ends the
// stream.
int32_t UnpackOwn(UnpackState* state, const uint8_t* packed, int32_t packedSize, bool* complete) {
    int32_t pos = 0;
    for (;;) {
        if (pos >= packedSize) return Fail(state, complete);  // no end token
        const uint8_t flags = packed[pos++];
        for (int token = 0; token < 8; ++token) {
            if (pos >= packedSize) return Fail(state, complete);
            if ((flags & (0x80 >> token)) == 0) {
                if (!UnpackPutByte(state, packed[pos++])) return Fail(state, complete);
                continue;
            }
            const uint8_t b1 = packed[pos++];
            if (b1 == 0) {
                if (complete) *complete = true;
                return state->outputLength;
            }
            if (pos >= packedSize) return Fail(state, complete);
            const uint8_t b2 = packed[pos++];
            // Example: b1 0x35, b2 0x10 copies 5 + 2 = 7 bytes from 3 * 128 + 16 = 400 back. A
            // decoded b2 may exceed 127, so the distance can pass 2047.
            const int length = (b1 & 0x0F) + 2;
            const int distance = (b1 >> 4) * 128 + b2;
            // The ring wraps the distance; a copy that would start before the
            // first output byte would read another job's bytes.
            const int reach = (distance + kPackRingSize - 1) % kPackRingSize + 1;
            if (reach > state->outputLength) return Fail(state, complete);
            for (int k = 0; k < length; ++k) {
                // Reading and writing one byte at a time lets a copy overlap its own output:
                // distance 1 with length 5 repeats the last byte five times.
                const uint8_t value = state->ring[(state->ringPosition - distance) & (kPackRingSize - 1)];
                if (!UnpackPutByte(state, value)) return Fail(state, complete);
            }
        }
    }
}

// worst is the LZO1X output bound (count + count / 16 + 67) plus the 4-byte size word; 1600 bytes
// give 1771.
int32_t PackLzo(UnpackState* state, const uint8_t* data, int32_t count) {
    if (!LzoReady()) return 0;
    const int64_t worst = 4 + static_cast<int64_t>(count) + count / 16 + 64 + 3;
    if (worst > INT32_MAX) return 0;
    uint8_t* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(worst)));
    void* work = std::malloc(LZO1X_1_MEM_COMPRESS);
    lzo_uint packedLength = 0;
    static const uint8_t nothing = 0;
    // LZO gets a real pointer even for an empty input.
    const uint8_t* in = count > 0 ? data : &nothing;
    if (!out || !work ||
        lzo1x_1_compress(in, static_cast<lzo_uint>(count), out + 4, &packedLength, work) != LZO_E_OK) {
        std::free(out);
        std::free(work);
        return 0;
    }
    std::free(work);
    // The word holds the unpacked count that UnpackLzo checks produced against.
    WriteLe32(out, static_cast<uint32_t>(count));
    state->output = out;
    // output keeps the malloc block; UnpackBufferFree releases it.
    state->outputCapacity = static_cast<int32_t>(worst);
    state->outputLength = static_cast<int32_t>(4 + packedLength);
    return state->outputLength;
}

// The low 6 bits of each byte give 4096 buckets, so different pairs share a bucket ('A' and 0x01
// both give 1); MatchLength checks every candidate against the data.
int Bucket(uint8_t b0, uint8_t b1) { return (b0 & 63) * 64 + (b1 & 63); }

// candidate is always below at, so the compared bytes stay inside data; the overlap the decoder
// allows is fine.
int MatchLength(const uint8_t* data, int32_t candidate, int32_t at, int32_t count) {
    int limit = count - at < kMaxMatch ? count - at : kMaxMatch;
    int k = 0;
    while (k < limit && data[candidate + k] == data[at + k]) ++k;
    return k;
}

// One group of the own coder: a flag byte and up to eight tokens.
struct Group {
    // A flag byte and up to eight two-byte references: 17 bytes at most.
    uint8_t bytes[1 + 8 * 2] = {};
    int length = 1;
    int tokens = 0;
};

// The group reaches the output through UnpackPutByte, which also grows the buffer; the group is
// then reset to an empty flag byte.
bool FlushGroup(UnpackState* state, Group& group) {
    for (int k = 0; k < group.length; ++k)
        if (!UnpackPutByte(state, group.bytes[k])) return false;
    group = Group();
    return true;
}

bool PutToken(UnpackState* state, Group& group, bool reference, const uint8_t* bytes, int n) {
    // The same bit order the decoder reads, 0x80 for the first token.
    if (reference) group.bytes[0] |= static_cast<uint8_t>(0x80 >> group.tokens);
    for (int k = 0; k < n; ++k) group.bytes[group.length++] = bytes[k];
    // The eighth token flushes the group at once, so a group never stays full.
    return ++group.tokens < 8 || FlushGroup(state, group);
}

void EnterPosition(UnpackState* state, const uint8_t* data, int32_t count, int32_t p) {
    // Only a position with a following byte has a two-byte prefix.
    if (p + 1 < count) PackHashInsert(state->hashChains, data[p], data[p + 1], p);
}

// Greedy coding: at each position the longest match among the candidates is taken, else one
// literal.
int32_t PackOwn(UnpackState* state, const uint8_t* data, int32_t count) {
    if (count < 2) return 0;
    // -1 is below any windowStart, so an empty slot stops the candidate walk like an out-of-window
    // one.
    for (auto& bucket : state->hashChains)
        for (int32_t& entry : bucket) entry = -1;
    Group group;
    EnterPosition(state, data, count, 0);
    // The first byte has nothing before it and is always a literal.
    bool ok = PutToken(state, group, false, data, 1);
    int32_t i = 1;
    while (ok && i < count) {
        int best = 0;
        int32_t bestPos = -1;
        if (i + 1 < count) {
            // Example: at i = 3000 candidates must lie at 953 or later, a distance of 2047 at
            // most.
            const int32_t windowStart = i > kWindow ? i - kWindow : 0;
            const int32_t* bucket = state->hashChains[Bucket(data[i], data[i + 1])];
            bool allInside = true;
            // Buckets are newest first, so the first candidate outside the window means every
            // later one is too.
            for (int e = 0; e < kPackBucketDepth && best < kMaxMatch; ++e) {
                const int32_t p = bucket[e];
                if (p < windowStart) {
                    allInside = false;
                    break;
                }
                const int c = MatchLength(data, p, i, count);
                // Only a longer match replaces best, so of equal matches the newer, nearer one
                // wins.
                if (c > best) best = c, bestPos = p;
            }
            // Every candidate was recent and none was full: scan the window.
            if (allInside && best < kMaxMatch) {
                // Starts at the oldest bucket entry, which is 0 or more here since -1 would have
                // cleared allInside, and walks back to the window start.
                for (int32_t p = bucket[kPackBucketDepth - 1]; p >= windowStart && best < kMaxMatch; --p) {
                    const int c = MatchLength(data, p, i, count);
                    if (c > best) best = c, bestPos = p;
                }
            }
        }
        // A match of 2 bytes or fewer costs as much as literals, so it goes as literals.
        if (best >= kMinMatch) {
            const int32_t distance = i - bestPos;
            // Example: distance 400 and best 7 give 0x35 and 0x10, which UnpackOwn reads back as 7
            // bytes from 400 back.
            const uint8_t pair[2] = {static_cast<uint8_t>((distance >> 7) << 4 | (best - 2)),
                                     static_cast<uint8_t>(distance & 0x7F)};
            ok = PutToken(state, group, true, pair, 2);
            // Every position the match covers is entered, so later matches can start inside it.
            for (int k = 0; k < best; ++k) EnterPosition(state, data, count, i + k);
            i += best;
        } else {
            ok = PutToken(state, group, false, data + i, 1);
            EnterPosition(state, data, count, i);
            ++i;
        }
    }
    if (!ok) {
        UnpackBufferFree(state);
        return 0;
    }
    // The end token: in the current group, or alone in a group flagged 0xFF
    // when the last one was full.
    if (group.tokens == 0)
        group.bytes[0] = 0xFF;
    else
        group.bytes[0] |= static_cast<uint8_t>(0x80 >> group.tokens);
    // A reference flag whose byte is 0: UnpackOwn stops there with complete true.
    group.bytes[group.length++] = 0;
    if (!FlushGroup(state, group)) {
        UnpackBufferFree(state);
        return 0;
    }
    return state->outputLength;
}

}  // namespace

// hashChains is left as it is; PackOwn sets every slot to -1 before it reads them.
UnpackState* CreateUnpackState(int32_t mode) {
    UnpackState* state = new (std::nothrow) UnpackState;
    if (!state) return nullptr;
    state->output = nullptr;
    state->outputLength = 0;
    state->outputCapacity = 0;
    std::memset(state->ring, 0, sizeof state->ring);
    state->ringPosition = 0;
    state->mode = mode;
    return state;
}

void DestroyUnpackState(UnpackState* state) {
    if (!state) return;
    UnpackBufferFree(state);
    delete state;
}

// The ring's bytes stay; UnpackOwn's reach check against outputLength keeps a new job from reading
// them.
void UnpackBufferFree(UnpackState* state) {
    std::free(state->output);
    state->output = nullptr;
    state->outputLength = 0;
    state->outputCapacity = 0;
    state->ringPosition = 0;
}

bool UnpackPutByte(UnpackState* state, uint8_t value) {
    if (state->outputLength >= state->outputCapacity) {
        // Doubling instead of 1 KB steps: the block sizes are not observable,
        // and stepwise growth copies quadratically.
        if (state->outputCapacity == INT32_MAX) return false;
        // Example: capacity 0 grows to 1024, then 2048; from 1.5 billion the step is capped at
        // INT32_MAX.
        const int64_t wanted = state->outputCapacity < 512 ? 1024 : int64_t{state->outputCapacity} * 2;
        const int32_t capacity = wanted > INT32_MAX ? INT32_MAX : static_cast<int32_t>(wanted);
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(state->output, static_cast<size_t>(capacity)));
        if (!grown) return false;
        state->output = grown;
        state->outputCapacity = capacity;
    }
    state->output[state->outputLength++] = value;
    state->ring[state->ringPosition] = value;
    // 2048 is a power of two, so the mask wraps 2047 + 1 to 0.
    state->ringPosition = static_cast<int16_t>((state->ringPosition + 1) & (kPackRingSize - 1));
    return true;
}

// Shifts the bucket one slot toward the end, dropping the 16th and oldest position, and puts the
// new one first.
void PackHashInsert(int32_t (*chains)[kPackBucketDepth], uint8_t b0, uint8_t b1, int32_t position) {
    int32_t* bucket = chains[Bucket(b0, b1)];
    std::memmove(bucket + 1, bucket, (kPackBucketDepth - 1) * sizeof bucket[0]);
    bucket[0] = position;
}

// Any earlier output is freed first, so even a refused input leaves no output and complete false.
int32_t UnpackData(UnpackState* state, const uint8_t* packed, int32_t packedSize, bool* complete) {
    UnpackBufferFree(state);
    if (complete) *complete = false;
    if (!packed || packedSize <= 0) return 0;
    // Only mode exactly 1 uses LZO; every other value uses the own coder.
    if (state->mode == 1) return UnpackLzo(state, packed, packedSize, complete);
    return UnpackOwn(state, packed, packedSize, complete);
}

int32_t PackData(UnpackState* state, const uint8_t* data, int32_t count) {
    UnpackBufferFree(state);
    // A count of 0 passes here; PackLzo packs it to a bare size word, while PackOwn refuses it.
    if (count < 0 || (count > 0 && !data)) return 0;
    if (state->mode == 1) return PackLzo(state, data, count);
    return PackOwn(state, data, count);
}
