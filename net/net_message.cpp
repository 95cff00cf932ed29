// Session messages on the wire. Every field is written and read byte by byte
// in little-endian order, so the layout never depends on struct packing.
#include "net/net_message.h"

#include <cstring>

namespace {

// The first four bytes of every message; DecodeMessage rejects a packet that starts otherwise.
const char kTag[4] = {'Q', 'X', 'N', 'T'};

// Little-endian through an unsigned copy, so negatives keep their bits: 0x01020304 is written 04
// 03 02 01 and -1 as FF FF FF FF.
void PutInt(uint8_t* out, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(v);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v >> 16);
    out[3] = static_cast<uint8_t>(v >> 24);
}

// Inverse of PutInt; a value with the top bit set comes back negative.
int32_t GetInt(const uint8_t* in) {
    uint32_t v = static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
                 (static_cast<uint32_t>(in[2]) << 16) | (static_cast<uint32_t>(in[3]) << 24);
    return static_cast<int32_t>(v);
}

}  // namespace

NetMessage MakeMessage(uint8_t kind, int32_t to, int32_t from) {
    NetMessage message;
    // Zeroing the whole record leaves the payload terminated, so a message with no payload reads
    // as the empty text.
    std::memset(&message, 0, sizeof message);
    std::memcpy(message.header.tag, kTag, 4);
    message.header.kind = kind;
    message.header.length = 0;
    message.header.to = to;
    message.header.from = from;
    return message;
}

// n is clamped to 0..kNetMaxPayload before the copy, so 2000 copies 1024 bytes; the terminator at
// payload[n] needs one byte past the largest payload.
void SetPayload(NetMessage& message, const void* bytes, int n) {
    if (n < 0) n = 0;
    if (n > kNetMaxPayload) n = kNetMaxPayload;
    if (n > 0) std::memcpy(message.payload, bytes, static_cast<size_t>(n));
    message.payload[n] = 0;
    message.header.length = n;
}

// Four little-endian bytes that PayloadInt reads back.
void SetPayloadInt(NetMessage& message, int32_t value) {
    uint8_t bytes[4];
    PutInt(bytes, value);
    SetPayload(message, bytes, 4);
}

bool PayloadInt(const NetMessage& message, int32_t* value) {
    if (message.header.length < 4) return false;
    *value = GetInt(message.payload);
    return true;
}

// Layout: tag at 0..3, kind at 4, length at 5..8, to at 9..12, from at 13..16, payload from 17. A
// length 10 writes and returns 27 bytes.
int EncodeMessage(const NetMessage& message, uint8_t* out) {
    int length = message.header.length;
    // Clamped again, so a header length set by hand never makes the copy run past out.
    if (length < 0) length = 0;
    if (length > kNetMaxPayload) length = kNetMaxPayload;
    std::memcpy(out, message.header.tag, 4);
    out[4] = message.header.kind;
    PutInt(out + 5, length);
    PutInt(out + 9, message.header.to);
    PutInt(out + 13, message.header.from);
    std::memcpy(out + kNetHeaderSize, message.payload, static_cast<size_t>(length));
    return kNetHeaderSize + length;
}

bool DecodeMessage(const uint8_t* bytes, int n, NetMessage& message) {
    if (bytes == nullptr || n < kNetHeaderSize) return false;
    if (std::memcmp(bytes, kTag, 4) != 0) return false;
    // Read before the fields are stored: a rejected packet leaves the message unchanged.
    int32_t length = GetInt(bytes + 5);
    // A peer's length is never trusted: it must fit the record and the packet.
    if (length < 0 || length > kNetMaxPayload || length > n - kNetHeaderSize) return false;
    std::memcpy(message.header.tag, bytes, 4);
    message.header.kind = bytes[4];
    message.header.length = length;
    message.header.to = GetInt(bytes + 9);
    message.header.from = GetInt(bytes + 13);
    std::memcpy(message.payload, bytes + kNetHeaderSize, static_cast<size_t>(length));
    message.payload[length] = 0;
    return true;
}

bool WriteMessage(NLsocket socket, NetMessage& message) {
    // The tag is set here so a message built without MakeMessage still goes out with it.
    std::memcpy(message.header.tag, kTag, 4);
    uint8_t bytes[kNetMaxMessage];
    int total = EncodeMessage(message, bytes);
    int done = 0;
    while (done < total) {
        NLint r = nlWrite(socket, bytes + done, total - done);
        if (r <= 0) {
            // One more try, then give up. The packet layer writes all or
            // nothing, so a retry that got through counts as success.
            r = nlWrite(socket, bytes + done, total - done);
            return r == total - done;
        }
        done += r;
    }
    return true;
}

bool ReadMessage(NLsocket socket, NetMessage& message, int* readResult) {
    uint8_t bytes[kNetMaxMessage];
    NLint r = nlRead(socket, bytes, kNetMaxMessage);
    if (readResult) *readResult = r;
    // Errors (-1), empty reads and short packets are all turned away before decoding.
    if (r < kNetHeaderSize) return false;
    return DecodeMessage(bytes, r, message);
}
