// Packing and unpacking of archive entries: mode 1 is a size word followed
// by an LZO1X stream; every other mode is the engine's own LZ77 coder with a
// 2048-byte window, flag bytes and two-byte back-references.
#pragma once

#include <cstdint>

constexpr int kPackBuckets = 4096;
constexpr int kPackBucketDepth = 16;
constexpr int kPackRingSize = 2048;

// One packing or unpacking job. About 260 KB: allocate it on the heap.
struct UnpackState {
    int32_t hashChains[kPackBuckets][kPackBucketDepth];  // newest first, -1 = empty
    uint8_t* output;            // packed or unpacked bytes; null when none
    int32_t outputLength;
    int32_t outputCapacity;     // bytes allocated for output
    uint8_t ring[kPackRingSize];  // the last output bytes, at ringPosition modulo 2048
    int16_t ringPosition;
    int32_t mode;               // 1 = LZO1X with a size word; anything else = own coder
};

// A state with no output, ring position 0 and the given mode.
UnpackState* CreateUnpackState(int32_t mode);
// Releases the output and the state. Null does nothing.
void DestroyUnpackState(UnpackState* state);

// Unpacks packedSize bytes in the state's mode; returns the unpacked length,
// the bytes are the state's output. A broken stream gives 0 and no output.
// complete (optional) tells whether the stream decoded in full: mode 1 ended
// cleanly with exactly the size word's bytes, the own coder met its end token.
int32_t UnpackData(UnpackState* state, const uint8_t* packed, int32_t packedSize,
                   bool* complete = nullptr);
// Packs count bytes in the state's mode; returns the packed length, the
// bytes are the state's output. The own coder refuses fewer than 2 bytes.
int32_t PackData(UnpackState* state, const uint8_t* data, int32_t count);

// Releases the output; output length and ring position become 0.
void UnpackBufferFree(UnpackState* state);
// Appends one byte to the output and the ring. False when memory ran out.
bool UnpackPutByte(UnpackState* state, uint8_t value);
// Enters position into the bucket of its two bytes b0, b1 (newest first).
void PackHashInsert(int32_t (*chains)[kPackBucketDepth], uint8_t b0, uint8_t b1, int32_t position);
