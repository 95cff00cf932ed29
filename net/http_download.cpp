// The HTTP download over the network library's plain stream sockets. The
// body goes to a temporary file beside the target that is renamed over it
// on success, so a failed download never destroys the old file.
#include "net/http_download.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/nl/nl.h"
#include "runtime/convert.h"
#include "runtime/file_system_access.h"

namespace {

constexpr int kRequestBuffer = 4096;
constexpr int kReceiveBuffer = 4095;
constexpr size_t kHeaderLimit = 64 * 1024;
int idleTimeoutMs = 30000;

// Host and path go into the request as they are: a control character would
// let the caller's text add its own request lines.
bool SafeRequestText(const char* text, bool isHost) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x20 || *p == 0x7F) return false;
        if (isHost && *p == ' ') return false;
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t n) {
    while (n > 0) {
        ssize_t r = write(fd, bytes, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        bytes += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void SetHttpIdleTimeoutMs(int ms) { idleTimeoutMs = ms; }

int ScanHeader(HttpHeaderScanner& s, const uint8_t* bytes, int n) {
    if (s.ended) return 0;
    for (int i = 0; i < n; ++i) {
        uint8_t c = bytes[i];
        if (s.text.size() < kHeaderLimit) {
            s.text.push_back(static_cast<char>(c));
        } else {
            s.tooLong = true;
        }
        if (c == '\r') continue;
        s.lineEnds = c == '\n' ? s.lineEnds + 1 : 0;
        if (s.lineEnds == 2) {
            s.ended = true;
            return i + 1;
        }
    }
    return n;
}

int HttpStatus(const std::string& header) {
    // "HTTP/1.x NNN ..."
    if (header.compare(0, 5, "HTTP/") != 0) return 0;
    size_t space = header.find(' ');
    if (space == std::string::npos || space + 4 > header.size()) return 0;
    int code = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(header[i]))) return 0;
        code = code * 10 + (header[i] - '0');
    }
    return code;
}

int64_t HttpContentLength(const std::string& header) {
    std::string lower = LowerCase(header);
    size_t at = 0;
    while ((at = lower.find("\ncontent-length:", at)) != std::string::npos) {
        size_t p = at + 16;
        while (p < lower.size() && (lower[p] == ' ' || lower[p] == '\t')) ++p;
        size_t digits = p;
        int64_t value = 0;
        while (p < lower.size() && std::isdigit(static_cast<unsigned char>(lower[p]))) {
            if (value > (INT64_MAX - 9) / 10) return -2;
            value = value * 10 + (lower[p] - '0');
            ++p;
        }
        if (p == digits) return -2;
        while (p < lower.size() && (lower[p] == ' ' || lower[p] == '\t' || lower[p] == '\r')) ++p;
        if (p < lower.size() && lower[p] != '\n') return -2;
        return value;
    }
    return -1;
}

double HttpGetToFile(const StrVal& host, const StrVal& path, double port, const StrVal& file) {
    // A failed init leaves the library alone: shutting it down would end a
    // running session's use of it.
    if (!nlInit()) return 0;
    nlSelectNetwork(NL_IP);
    nlEnable(NL_SOCKET_STATS);
    // Blocking only for this download's socket; sockets a running session
    // opens or accepts later stay as they were.
    NLboolean wasBlocking = nlGetBoolean(NL_BLOCKING_IO);
    nlEnable(NL_BLOCKING_IO);

    const char* hostText = StrValCStr(host);
    const char* pathText = StrValCStr(path);
    NLsocket socket = NL_INVALID;
    NLint group = NL_INVALID;
    int fd = -1;
    std::string target = host::ResolveCase(host::NativePath(StrValCStr(file)));
    std::string temporary;
    double result = 0;
    NLaddress address{};
    char request[kRequestBuffer];
    int requestLength = std::snprintf(request, sizeof request,
                                      "GET %s HTTP/1.0\r\nHost:%s\r\nAccept: */*\r\nUser-Agent: Quenbry game\r\n\r\n",
                                      pathText, hostText);
    bool requestFits = requestLength > 0 && requestLength < kRequestBuffer;
    if (SafeRequestText(hostText, true) && SafeRequestText(pathText, false) && requestFits &&
        StrValLength(file) > 0 && nlGetAddrFromName(hostText, &address) &&
        nlSetAddrPort(&address, static_cast<NLushort>(DoubleToInt64(port) & 0xFFFF))) {
        socket = nlOpen(0, NL_RELIABLE);
    }
    if (!wasBlocking) nlDisable(NL_BLOCKING_IO);

    bool ok = socket != NL_INVALID && nlConnect(socket, &address);
    if (ok) {
        // The download keeps the replaced file's permission bits; a new file gets the
        // default less the umask.
        fd = CreateReplacement(target, temporary);
        ok = fd >= 0;
        if (!ok) temporary.clear();
    }
    ok = ok && nlWrite(socket, request, requestLength) == requestLength;
    if (ok) group = nlGroupCreate();
    ok = ok && group != NL_INVALID && nlGroupAddSocket(group, socket);

    HttpHeaderScanner header;
    int64_t expected = -1;
    int64_t received = 0;
    bool statusChecked = false;
    bool ended = false;
    std::vector<uint8_t> buffer(kReceiveBuffer);
    while (ok) {
        // A server that sends nothing for the idle time ends the download.
        NLsocket ready = NL_INVALID;
        if (nlPollGroup(group, NL_READ_STATUS, &ready, 1, idleTimeoutMs) != 1) break;
        NLint r = nlRead(socket, buffer.data(), kReceiveBuffer);
        if (r < 0) {
            ended = nlGetError() == NL_MESSAGE_END;
            break;
        }
        if (r == 0) continue;
        int headerBytes = ScanHeader(header, buffer.data(), r);
        if (header.tooLong) break;
        if (!header.ended) continue;
        if (!statusChecked) {
            // Only a 2xx response is the file; an error page is not.
            statusChecked = true;
            int status = HttpStatus(header.text);
            expected = HttpContentLength(header.text);
            if (status < 200 || status > 299 || expected == -2) break;
        }
        int64_t body = r - headerBytes;
        if (expected >= 0 && received + body > expected) body = expected - received;
        if (body > 0 && !WriteAll(fd, buffer.data() + headerBytes, static_cast<size_t>(body))) break;
        received += body;
    }
    // Success: the server closed after a complete 2xx response.
    result = ended && statusChecked && (expected < 0 || received == expected) ? 1 : 0;

    if (fd >= 0 && close(fd) != 0) result = 0;
    if (!temporary.empty()) {
        if (result == 1 && std::rename(temporary.c_str(), target.c_str()) != 0) result = 0;
        if (result == 0) unlink(temporary.c_str());
    }
    if (group != NL_INVALID) nlGroupDestroy(group);
    if (socket != NL_INVALID) nlClose(socket);
    nlShutdown();
    return result;
}
