// Loopback helpers for the network tests: raw POSIX peers that speak the
// packet framing, a free port and child processes. Waits for what must happen
// default to the tests' common limit (platform/testing/wait_limits.h).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/wait_limits.h"

namespace nettest {

inline int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A port on 127.0.0.1 that was free a moment ago.
inline uint16_t FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

// A raw TCP peer on 127.0.0.1.
struct RawPeer {
    int fd = -1;
    std::vector<uint8_t> in;

    ~RawPeer() { Close(); }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }

    // narrow: a small window and small segments, so that the sender's buffers
    // stay small too and a peer that stops reading backs its writes up soon.
    bool Connect(uint16_t port, bool narrow = false) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (narrow) {
            int window = 4096, segment = 536;
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
            setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
        }
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(port);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }

    bool SendBytes(const std::vector<uint8_t>& bytes) {
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    static std::vector<uint8_t> Frame(const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> f = {'N', 'L', static_cast<uint8_t>(payload.size() >> 8),
                                  static_cast<uint8_t>(payload.size() & 0xFF)};
        f.insert(f.end(), payload.begin(), payload.end());
        return f;
    }

    bool SendPacket(const std::vector<uint8_t>& payload) { return SendBytes(Frame(payload)); }

    // Receives bytes until at least n are buffered or timeoutMs passes.
    bool Fill(size_t n, int timeoutMs = host::kHappensWithinMs) {
        int64_t end = NowMs() + timeoutMs;
        while (in.size() < n) {
            int64_t left = end - NowMs();
            if (left <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            uint8_t chunk[4096];
            ssize_t r = recv(fd, chunk, sizeof chunk, 0);
            if (r <= 0) return false;
            in.insert(in.end(), chunk, chunk + r);
        }
        return true;
    }

    // One framed packet, or false after timeoutMs.
    bool ReceivePacket(std::vector<uint8_t>& payload, int timeoutMs = host::kHappensWithinMs) {
        if (!Fill(4, timeoutMs)) return false;
        size_t length = (static_cast<size_t>(in[2]) << 8) | in[3];
        if (!Fill(4 + length, timeoutMs)) return false;
        payload.assign(in.begin() + 4, in.begin() + 4 + static_cast<long>(length));
        in.erase(in.begin(), in.begin() + 4 + static_cast<long>(length));
        return true;
    }
};

// A session message as raw bytes, built independently of the code under test.
inline std::vector<uint8_t> RawMessage(uint8_t kind, int32_t length, int32_t to, int32_t from,
                                       const std::string& payload = "") {
    std::vector<uint8_t> m = {'Q', 'X', 'N', 'T', kind};
    for (int32_t v : {length, to, from}) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) m.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

inline int32_t LeInt(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                                (static_cast<uint32_t>(b[at + 2]) << 16) |
                                (static_cast<uint32_t>(b[at + 3]) << 24));
}

// Runs body in a child process; the child exits with body's result.
inline pid_t RunChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        int code = body();
        _exit(code);
    }
    return pid;
}

// The child's exit code, or -1 when it did not end normally within timeoutMs.
inline int WaitChild(pid_t pid, int timeoutMs = host::kHappensWithinMs) {
    int status = 0;
    if (host::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs, 10))
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

}  // namespace nettest
