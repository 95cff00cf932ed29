// The HTTP download against a small server on 127.0.0.1 run by the test:
// the request bytes, bodies, error statuses, cut and stalled transfers, a
// large file, refused texts, and a session left undisturbed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "net/http_download.h"
#include "net/net_commands.h"
#include "net/tests/net_test_util.h"
#include "platform/host.h"
#include "runtime/engine_state.h"

namespace {

// Serves one connection: reads the request up to its blank line, then sends
// the canned response in pieces, optionally stalling before closing.
class TinyHttpServer {
public:
    explicit TinyHttpServer(std::string response, int stallMs = 0, int acceptWaitMs = host::kHappensWithinMs)
        : response_(std::move(response)), stallMs_(stallMs), acceptWaitMs_(acceptWaitMs) {
        listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        socklen_t len = sizeof sa;
        getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        listen(listenFd_, 4);
        thread_ = std::thread([this] { Serve(); });
    }
    // Setting stop_ first makes a Serve that is still waiting to accept, or still stalling, return
    // within about 20 ms. Only then is the thread joined and the listening socket closed.
    ~TinyHttpServer() {
        stop_ = true;
        thread_.join();
        close(listenFd_);
    }
    // Joining first means request_ is complete and no longer being written by Serve. A fresh empty
    // thread takes the old one's place, so the destructor still has a joinable thread to join;
    // join on a non-joinable std::thread throws.
    std::string Request() {
        thread_.join();
        thread_ = std::thread([] {});
        return request_;
    }
    uint16_t port = 0;

private:
    // Each server handles a single connection, so each call to Get needs its own TinyHttpServer.
    void Serve() {
        pollfd p{listenFd_, POLLIN, 0};
        int64_t end = nettest::NowMs() + acceptWaitMs_;
        // The loop polls in 20 ms slices until a connection is pending, stop_ is set or the accept
        // deadline passes.
        while (!stop_ && nettest::NowMs() < end && poll(&p, 1, 20) <= 0) {}
        // Returning here leaves request_ empty, which is how a test sees that no request reached
        // the server.
        if (stop_ || nettest::NowMs() >= end) return;
        int fd = accept(listenFd_, nullptr, nullptr);
        // The request is read one byte at a time, so reading stops right after the blank line, or
        // earlier if the client closes, and nothing past the header is consumed.
        char c = 0;
        while (request_.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1) request_ += c;
        // Several sends, so the header's end and the body fall in various reads.
        for (size_t at = 0; at < response_.size();) {
            // The piece sizes vary with the offset. At at=0 a single byte is sent; at at=1 it is
            // 1+7919=7920 bytes; at at=7921 it is 1+(62726399 % 70000)=6400 bytes. Each piece is
            // capped at what is left.
            size_t n = std::min<size_t>(response_.size() - at, 1 + (at * 7919) % 70000);
            ssize_t r = send(fd, response_.data() + at, n, MSG_NOSIGNAL);
            // A failed send, usually a client that has already closed, ends the response early.
            if (r <= 0) break;
            at += static_cast<size_t>(r);
        }
        // After the whole response the connection is held open for stallMs_, checked every 5 ms
        // against stop_. With no Content-Length, the client has to rely on its idle time-out here.
        int64_t stallEnd = nettest::NowMs() + stallMs_;
        while (!stop_ && nettest::NowMs() < stallEnd) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        close(fd);
    }

    std::string response_;
    int stallMs_;
    int acceptWaitMs_;
    int listenFd_ = -1;
    // The flag is atomic because the test thread writes it while Serve reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Only the serving thread writes this string; others read it through Request, after the join.
    std::string request_;
};

// Binary mode keeps \r and \0 bytes as they are, so the comparisons are byte for byte.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Each process gets its own target name. It is prefilled with "old", so a failed download shows up
// as an unchanged file.
class NetHttp : public ::testing::Test {
protected:
    void SetUp() override {
        target = host::TempFolder() + "net_http_" + std::to_string(getpid()) + ".bin";
        WriteFile(target, "old");
    }
    void TearDown() override { unlink(target.c_str()); }

    // Returns what HttpGetToFile returns: 1 on success and 0 on failure in every case these tests
    // check.
    double Get(uint16_t port, const char* path = "/a.txt", const char* hostText = "127.0.0.1") {
        return HttpGetToFile(hostText, path, port, StrVal(target.c_str()));
    }
    std::string target;
};

TEST_F(NetHttp, SendsTheExactRequestAndSavesTheBody) {
    TinyHttpServer server("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(Get(server.port), 1);
    // Request joins the serving thread, so the whole request line and headers are here.
    EXPECT_EQ(server.Request(), "GET /a.txt HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Quenbry game\r\n\r\n");
    EXPECT_EQ(ReadFile(target), "hello");
}

TEST_F(NetHttp, BodiesWithAndWithoutLength) {
    // In each case, result is the expected return value and file is the target's expected content
    // afterwards; "old" means the file was left untouched.
    struct Case {
        const char* what;
        std::string response;
        double result;
        std::string file;
    } cases[] = {
        {"no length, LF header", "HTTP/1.0 200 OK\nServer: x\n\nbody\r\n\r\nmore", 1, "body\r\n\r\nmore"},
        {"no length, CRLF header", "HTTP/1.1 204 No Content\r\n\r\n", 1, ""},
        {"binary body", std::string("HTTP/1.0 200 OK\r\n\r\n\0\n\n\r\xff", 24), 1, std::string("\0\n\n\r\xff", 5)},
        {"404", "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", 0, "old"},
        {"500", "HTTP/1.0 500 Oops\r\n\r\nerror page", 0, "old"},
        {"cut body", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nonly this", 0, "old"},
        {"no blank line", "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n", 0, "old"},
        {"not HTTP", "hello there\r\n\r\nbody", 0, "old"},
        {"bad length", "HTTP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\nbody", 0, "old"},
        {"extra after length", "HTTP/1.0 200 OK\r\ncontent-length:  3\r\n\r\nabcdef", 1, "abc"},
    };
    // The target is reset before each case, because an earlier success would have overwritten it.
    // In "binary body", the explicit length 24 is the 19-byte header plus the 5 body bytes; it is
    // needed because the body holds a \0. In "extra after length", a lowercase header name with
    // two spaces still gives 3, so only "abc" of the six bytes sent is saved.
    for (const Case& c : cases) {
        WriteFile(target, "old");
        TinyHttpServer server(c.response);
        EXPECT_EQ(Get(server.port), c.result) << c.what;
        EXPECT_EQ(ReadFile(target), c.file) << c.what;
    }
}

TEST_F(NetHttp, AStalledServerEndsTheDownloadAfterTheIdleTime) {
    // The server sends a partial body, then holds the connection for 5000 ms. A failure in under
    // 2500 ms therefore comes from the 300 ms idle limit, not from the close.
    SetHttpIdleTimeoutMs(300);
    TinyHttpServer server("HTTP/1.0 200 OK\r\n\r\npartial", 5000);
    int64_t start = nettest::NowMs();
    EXPECT_EQ(Get(server.port), 0);
    EXPECT_LT(nettest::NowMs() - start, 2500);
    EXPECT_EQ(ReadFile(target), "old");
    // The setting is process-wide, so it is put back to 30000 to keep later tests off the short
    // limit.
    SetHttpIdleTimeoutMs(30000);
}

TEST_F(NetHttp, RefusesTextsThatWouldChangeTheRequest) {
    // A 1500 ms accept wait lets Serve give up on its own when none of the refused calls connects,
    // so Request below can return.
    TinyHttpServer server("HTTP/1.0 200 OK\r\n\r\nx", 0, 1500);
    EXPECT_EQ(Get(server.port, "/a\r\nX-Evil: 1"), 0);
    EXPECT_EQ(Get(server.port, "/a", "127.0.0.1\r\nX: y"), 0);
    EXPECT_EQ(Get(server.port, "/a", "127.0.0.1 x"), 0);
    EXPECT_EQ(Get(server.port, std::string(4100, 'p').c_str()), 0);
    EXPECT_EQ(Get(0), 0);  // no default port: 0 stays 0 and fails
    EXPECT_EQ(ReadFile(target), "old");
    // An empty target name is refused as well, without any connection.
    EXPECT_EQ(HttpGetToFile("127.0.0.1", "/a", server.port, StrVal("")), 0);
    // The server saw no request at all from those.
    EXPECT_EQ(server.Request(), "");
}

TEST_F(NetHttp, TheFileKeepsItsModeAndANewOneFollowsTheUmask) {
    struct Case {
        const char* what;
        bool exists;
        mode_t oldMode;
        mode_t mask;
        mode_t expected;
    } cases[] = {
        {"private file", true, 0600, 022, 0600},
        {"group-writable file", true, 0664, 077, 0664},
        {"setuid file", true, 04755, 022, 0755},
        {"setgid sticky file", true, 03775, 022, 0775},
        {"new file, umask 022", false, 0, 022, 0644},
        {"new file, umask 077", false, 0, 077, 0600},
    };
    // The saved umask is restored after the loop, so later tests run with the process's own mask.
    mode_t saved = umask(022);
    for (const Case& c : cases) {
        // Removing the file before each case lets the new-file cases start with no file.
        unlink(target.c_str());
        if (c.exists) {
            WriteFile(target, "old");
            ASSERT_EQ(chmod(target.c_str(), c.oldMode), 0);
        }
        // The mask is set after chmod, so it can only affect a file the download creates. The
        // cases show that an existing file keeps its permission bits even under mask 077, and
        // loses setuid, setgid and sticky: 04755 becomes 0755. A new file gets 0666 with the mask
        // cleared: 022 gives 0644 and 077 gives 0600.
        umask(c.mask);
        TinyHttpServer server("HTTP/1.0 200 OK\r\n\r\nnew");
        EXPECT_EQ(Get(server.port), 1) << c.what;
        EXPECT_EQ(ReadFile(target), "new") << c.what;
        struct stat st{};
        ASSERT_EQ(stat(target.c_str(), &st), 0) << c.what;
        // The 07777 mask drops the file-type bits before the comparison.
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.what;
    }
    umask(saved);
}

TEST(NetHttpHeader, EndsAtTheSecondLineEndWhateverTheReads) {
    struct Case {
        std::vector<std::string> reads;
        std::vector<int> headerBytes;
    } cases[] = {
        {{"A\r\n\r\nbody"}, {5}},
        {{"A\n\nbody"}, {3}},
        {{"A\r\n\r\n", "body"}, {5, 0}},  // the blank line ends exactly at a read's end
        {{"A\r\n", "\r\nbo", "dy"}, {3, 2, 0}},
        {{"A\n\r\r\nB"}, {5}},
        {{"A\nx\n", "y"}, {4, 1}},
    };
    for (const Case& c : cases) {
        // One scanner per case carries its state across reads. ScanHeader returns how many bytes
        // of that read belong to the header: 3 then 2 when the blank line straddles two reads, and
        // 0 once the header has ended. "A\n\r\r\nB" gives 5, so stray \r bytes before a line feed
        // still leave the line blank. "A\nx\n" then "y" gives 4 then 1, because "x" keeps the
        // header open.
        HttpHeaderScanner s;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            const std::string& r = c.reads[i];
            EXPECT_EQ(ScanHeader(s, reinterpret_cast<const uint8_t*>(r.data()), static_cast<int>(r.size())),
                      c.headerBytes[i])
                << c.reads[0] << " read " << i;
        }
    }
    EXPECT_EQ(HttpStatus("HTTP/1.0 200 OK\r\n"), 200);
    // A status line cut short yields 0.
    EXPECT_EQ(HttpStatus("HTTP/1.0 2"), 0);
    // -1 means no Content-Length header was found, and -2 means a value too large to hold.
    EXPECT_EQ(HttpContentLength("HTTP/1.0 200 OK\r\nX: 1\r\n\r\n"), -1);
    EXPECT_EQ(HttpContentLength("HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n"), -2);
}

TEST_F(NetHttp, EightMebibytesArriveByteExact) {
    std::string body(8 * 1024 * 1024, '\0');
    // A fixed seed for the xorshift steps makes every run produce the same 8 MiB body.
    uint32_t x = 2463534242u;
    for (char& c : body) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    // The Content-Length here is 8388608.
    TinyHttpServer server("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    int64_t start = nettest::NowUs();
    EXPECT_EQ(Get(server.port), 1);
    double seconds = (nettest::NowUs() - start) / 1e6;
    // EXPECT_TRUE on == avoids printing two 8 MiB strings when the test fails.
    EXPECT_TRUE(ReadFile(target) == body);
    // Throughput is only printed; no time limit is asserted.
    std::printf("[ NetHttp ] 8 MiB in %.3f s: %.1f MiB/s\n", seconds, 8.0 / seconds);
}

TEST(NetHttpSession, ADownloadLeavesARunningSessionAsItWas) {
    // A hosted session with one local peer (id 101) is running while the two downloads, one
    // success and one 404, take place.
    engine.netSession = CreateNetSession();
    ASSERT_EQ(HostSession(StrVal(std::to_string(nettest::FreePort()).c_str())), 1);
    EXPECT_EQ(std::string(StrValCStr(AddLocalPeer("a"))), "101");
    std::string target = host::TempFolder() + "net_http_s_" + std::to_string(getpid());
    {
        TinyHttpServer server("HTTP/1.0 200 OK\r\n\r\nx");
        EXPECT_EQ(HttpGetToFile("127.0.0.1", "/", server.port, StrVal(target.c_str())), 1);
    }
    {
        TinyHttpServer server("HTTP/1.0 404 No\r\n\r\n");
        EXPECT_EQ(HttpGetToFile("127.0.0.1", "/", server.port, StrVal(target.c_str())), 0);
    }
    unlink(target.c_str());
    // The library's blocking flag is still off after both downloads.
    EXPECT_FALSE(nlGetBoolean(NL_BLOCKING_IO));
    // The session still runs, and a newcomer's socket is accepted non-blocking:
    // the server keeps serving while that newcomer sends half a packet.
    nettest::RawPeer half;
    int port = 0;
    {
        NLaddress a{};
        // The session listens on a port chosen from FreePort, so the actual port is read back from
        // its socket.
        nlGetLocalAddr(engine.netSession->listenSocket, &a);
        port = a.port;
    }
    ASSERT_TRUE(half.Connect(static_cast<uint16_t>(port)));
    // The frame declares a 40-byte length but delivers only one byte, leaving this newcomer
    // half-sent.
    half.SendBytes({'N', 'L', 0, 40, 'Q'});
    // Getting the next id, 102, shows the session was not stuck on the half packet. The count of 2
    // shows the newcomer was not added as a peer.
    EXPECT_EQ(std::string(StrValCStr(AddLocalPeer("b"))), "102");
    EXPECT_EQ(CountPeers(), 2);
    // Closing the session and clearing engine.netSession lets the next test start with no session.
    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
}

}  // namespace
