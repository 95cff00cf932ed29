// libFuzzer entry for the session message reader. Build with clang:
//   clang++ -std=c++17 -fsanitize=fuzzer,address -I. net/fuzz/message_reader_fuzzer.cpp \
//       net/net_message.cpp build/platform/libnl.a -o message_reader_fuzzer
// The reader and encoder are pure; the library is linked only for the
// socket routines beside them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NetMessage m;
    std::memset(&m, 0, sizeof m);
    if (!DecodeMessage(data, static_cast<int>(size > 100000 ? 100000 : size), m)) return 0;
    if (m.header.length < 0 || m.header.length > kNetMaxPayload || m.payload[m.header.length] != 0) abort();
    uint8_t out[kNetMaxMessage];
    int n = EncodeMessage(m, out);
    if (std::memcmp(out, data, static_cast<size_t>(n)) != 0) abort();
    return 0;
}
