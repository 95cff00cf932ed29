// Byte helpers for building and patching binary object files in tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace kmo_bytes {

// Writes the value as four bytes, lowest byte first. For example, 0x01020304 gives the bytes 04 03
// 02 01.
inline std::string Word(uint32_t value) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

// Takes the double's bit pattern through memcpy and emits it as eight little-endian bytes: the low
// 32 bits first, then the high 32 bits.
inline std::string Double(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, 8);
    return Word(static_cast<uint32_t>(bits)) + Word(static_cast<uint32_t>(bits >> 32));
}

// The fixed leading word followed by the version as a double, twelve bytes in all.
inline std::string Header(double version) { return Word(13021975u) + Double(version); }

// Takes the bytes by value and returns a patched copy. An offset whose four bytes would run past
// the end leaves the copy unchanged.
inline std::string WithWord(std::string bytes, size_t at, uint32_t value) {
    if (at + 4 <= bytes.size()) bytes.replace(at, 4, Word(value));
    return bytes;
}

// As WithWord, but for eight bytes; it is a no-op unless all eight fit.
inline std::string WithDouble(std::string bytes, size_t at, double value) {
    if (at + 8 <= bytes.size()) bytes.replace(at, 8, Double(value));
    return bytes;
}

// Any offset at or beyond the end returns the bytes untouched.
inline std::string WithByte(std::string bytes, size_t at, uint8_t value) {
    if (at < bytes.size()) bytes[at] = static_cast<char>(value);
    return bytes;
}

}  // namespace kmo_bytes
