// HttpGetToFile: an HTTP/1.0 GET of one path into a local file, on the main
// thread. The body replaces the file only when the whole of a 2xx response
// arrived; otherwise the old file stays as it was.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/strval.h"

// 1 when the server sent a 2xx status and its whole body and closed the
// connection, else 0. The port is truncated to its low 16 bits, no default.
double HttpGetToFile(const StrVal& host, const StrVal& path, double port, const StrVal& file);

// Time without a byte from the server after which the download fails
// (30 s). Tests shorten it.
void SetHttpIdleTimeoutMs(int ms);

// The response header, fed read by read. Line ends are counted as the
// download always has: "\r" is passed over, "\n" counts, anything else
// starts again; two in a row end the header.
struct HttpHeaderScanner {
    int lineEnds = 0;
    bool ended = false;
    bool tooLong = false;
    std::string text;  // the header as received, up to a bound
};
// Returns how many of the n bytes belong to the header; the rest is body.
int ScanHeader(HttpHeaderScanner& scanner, const uint8_t* bytes, int n);
// From a complete header: the status code (0 when unreadable) and the
// Content-Length (-1 when absent, -2 when malformed).
int HttpStatus(const std::string& header);
int64_t HttpContentLength(const std::string& header);
