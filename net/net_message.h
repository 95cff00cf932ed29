// The wire form of session messages: encoding and decoding the 17-byte
// header field by field, and the two routines that write and read one
// message as one packet.
#pragma once

#include <cstdint>

#include "net/net_session.h"

constexpr int kNetMaxMessage = kNetHeaderSize + kNetMaxPayload;  // 1041
// An announce's player record: socket, id, hidden, reserved, name[128], then
// 14 bytes the receiver does not read.
constexpr int kNetPlayerRecordSize = 152;
constexpr int kNetPlayerRecordNeeded = 138;  // up to the end of the name

// A message with the tag set, the given kind, to and from, and no payload.
NetMessage MakeMessage(uint8_t kind, int32_t to, int32_t from);
// Sets a payload of n bytes (cut to kNetMaxPayload) and terminates it.
void SetPayload(NetMessage& message, const void* bytes, int n);
void SetPayloadInt(NetMessage& message, int32_t value);
// The i32 at the start of the payload; false when the payload is shorter.
bool PayloadInt(const NetMessage& message, int32_t* value);

// Writes 17 + length bytes into out (kNetMaxMessage bytes); returns the count.
int EncodeMessage(const NetMessage& message, uint8_t* out);
// Parses n received bytes. False unless there are at least 17, the tag is
// "QXNT", and 0 <= length <= 1024 and length <= n - 17; a message taken has
// its payload terminated at position length.
bool DecodeMessage(const uint8_t* bytes, int n, NetMessage& message);

// Sets the tag and writes the message; a failed write is tried once more.
// True when the whole message went out.
bool WriteMessage(NLsocket socket, NetMessage& message);
// One nlRead of at most 1041 bytes. readResult (optional) receives nlRead's
// own result, so callers consult nlGetError only after a real -1.
bool ReadMessage(NLsocket socket, NetMessage& message, int* readResult = nullptr);
