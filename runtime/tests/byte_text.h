// A text of exactly the given bytes, zero bytes included, for the tests of
// commands that treat texts as byte strings.
#pragma once

#include <cstring>
#include <string>

#include "runtime/strval.h"

inline StrVal Bytes(const std::string& bytes) {
    StrVal s;
    char* buffer = StrValBuffer(s, static_cast<int>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = 0;
    s.length = static_cast<int32_t>(bytes.size());
    return s;
}
