// The network library on loopback: packet framing whatever TCP splits or
// joins, errors, groups, init counting, blocking per socket, and writes to a
// peer that does not read.
#include <gtest/gtest.h>

#include <signal.h>

#include "net/tests/net_test_util.h"
#include "platform/nl/nl.h"

using nettest::RawPeer;

namespace {

class NetLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(nlInit());
        ASSERT_TRUE(nlSelectNetwork(NL_IP));
    }
    void TearDown() override { nlShutdown(); }

    // A listening packet socket on a free port; returns the port.
    uint16_t Listen(NLenum type = NL_RELIABLE_PACKETS) {
        uint16_t port = nettest::FreePort();
        listener = nlOpen(port, type);
        EXPECT_NE(listener, NL_INVALID);
        EXPECT_TRUE(nlListen(listener));
        return port;
    }

    // The next connection, once one has come.
    NLsocket AwaitConnection() {
        NLsocket s = NL_INVALID;
        host::WaitUntil([&] { return (s = nlAcceptConnection(listener)) != NL_INVALID; });
        return s;
    }

    // The first read that answers something other than "nothing yet".
    NLint AwaitRead(NLsocket s, void* buffer, NLint n) {
        NLint r = 0;
        host::WaitUntil([&] { return (r = nlRead(s, buffer, n)) != 0; });
        return r;
    }

    NLsocket listener = NL_INVALID;
};

TEST_F(NetLibrary, PacketsArriveWholeWhateverTheStreamSplitsOrJoins) {
    uint16_t port = Listen();
    RawPeer raw;
    ASSERT_TRUE(raw.Connect(port));
    NLsocket s = AwaitConnection();
    ASSERT_NE(s, NL_INVALID);

    // Three packets in one send come back as three reads.
    std::vector<uint8_t> joined;
    for (std::string text : {"one", "two!", "three"}) {
        auto f = RawPeer::Frame(std::vector<uint8_t>(text.begin(), text.end()));
        joined.insert(joined.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(raw.SendBytes(joined));
    char buffer[64];
    for (std::string text : {"one", "two!", "three"}) {
        NLint r = AwaitRead(s, buffer, sizeof buffer);
        ASSERT_EQ(r, static_cast<NLint>(text.size()));
        EXPECT_EQ(std::string(buffer, r), text);
    }
    // One packet sent in five pieces comes back as one read, and not before
    // its last byte is there.
    auto f = RawPeer::Frame(std::vector<uint8_t>(300, 'x'));
    size_t piece = f.size() / 5 + 1;
    for (size_t at = 0; at < f.size(); at += piece) {
        EXPECT_EQ(nlRead(s, buffer, 1), 0);
        ASSERT_TRUE(raw.SendBytes(std::vector<uint8_t>(f.begin() + at, f.begin() + std::min(f.size(), at + piece))));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<char> big(400);
    EXPECT_EQ(AwaitRead(s, big.data(), 400), 300);
}

TEST_F(NetLibrary, WritesOnePacketAsNLAndBigEndianLength) {
    uint16_t port = Listen();
    RawPeer raw;
    ASSERT_TRUE(raw.Connect(port));
    NLsocket s = AwaitConnection();
    ASSERT_NE(s, NL_INVALID);
    std::vector<uint8_t> payload(0x123, 7);
    EXPECT_EQ(nlWrite(s, payload.data(), 0x123), 0x123);
    ASSERT_TRUE(raw.Fill(4 + 0x123));
    EXPECT_EQ(raw.in[0], 'N');
    EXPECT_EQ(raw.in[1], 'L');
    EXPECT_EQ(raw.in[2], 0x01);
    EXPECT_EQ(raw.in[3], 0x23);
    EXPECT_EQ(raw.in.size(), 4u + 0x123);
    // Over the packet limit: refused whole.
    std::vector<uint8_t> huge(NL_MAX_PACKET_LENGTH + 1);
    EXPECT_EQ(nlWrite(s, huge.data(), static_cast<NLint>(huge.size())), NL_INVALID);
    EXPECT_EQ(nlGetError(), NL_PACKET_SIZE);
}

TEST_F(NetLibrary, ReportsEndsAndErrors) {
    uint16_t port = Listen();
    // Nobody waiting.
    EXPECT_EQ(nlAcceptConnection(listener), NL_INVALID);
    EXPECT_EQ(nlGetError(), NL_NO_PENDING);
    // Accept on a socket that does not listen.
    NLsocket plain = nlOpen(0, NL_RELIABLE_PACKETS);
    EXPECT_EQ(nlAcceptConnection(plain), NL_INVALID);
    EXPECT_EQ(nlGetError(), NL_NOT_LISTEN);

    RawPeer raw;
    ASSERT_TRUE(raw.Connect(port));
    NLsocket s = AwaitConnection();
    ASSERT_NE(s, NL_INVALID);
    // A packet larger than the caller's buffer is dropped, and the next one
    // still arrives.
    ASSERT_TRUE(raw.SendPacket(std::vector<uint8_t>(100, 1)));
    ASSERT_TRUE(raw.SendPacket({'o', 'k'}));
    char buffer[16];
    EXPECT_EQ(AwaitRead(s, buffer, 16), NL_INVALID);
    EXPECT_EQ(nlGetError(), NL_BUFFER_SIZE);
    EXPECT_EQ(AwaitRead(s, buffer, 16), 2);
    // Packets sent before the close are delivered, then the end.
    ASSERT_TRUE(raw.SendPacket({'z'}));
    raw.Close();
    EXPECT_EQ(AwaitRead(s, buffer, 16), 1);
    EXPECT_EQ(AwaitRead(s, buffer, 16), NL_INVALID);
    EXPECT_EQ(nlGetError(), NL_MESSAGE_END);

    // A stream that is not "NL" framing breaks the socket for good.
    RawPeer bad;
    ASSERT_TRUE(bad.Connect(port));
    NLsocket t = AwaitConnection();
    ASSERT_TRUE(bad.SendBytes({'G', 'E', 'T', ' '}));
    EXPECT_EQ(AwaitRead(t, buffer, 16), NL_INVALID);
    EXPECT_EQ(nlGetError(), NL_PACKET_SYNC);
    EXPECT_EQ(nlRead(t, buffer, 16), NL_INVALID);

    EXPECT_EQ(nlRead(9999, buffer, 16), NL_INVALID);
    EXPECT_EQ(nlGetError(), NL_INVALID_SOCKET);

    // A port where nothing listens refuses the connect itself.
    NLsocket refused = nlOpen(0, NL_RELIABLE_PACKETS);
    NLaddress nobody{};
    ASSERT_TRUE(nlGetAddrFromName("127.0.0.1", &nobody));
    nlSetAddrPort(&nobody, nettest::FreePort());
    EXPECT_FALSE(nlConnect(refused, &nobody));
    EXPECT_EQ(nlGetError(), NL_CON_REFUSED);
}

TEST_F(NetLibrary, PollListsOnlySocketsWithAWholePacket) {
    uint16_t port = Listen();
    RawPeer a, b, c;
    ASSERT_TRUE(a.Connect(port));
    ASSERT_TRUE(b.Connect(port));
    ASSERT_TRUE(c.Connect(port));
    NLint group = nlGroupCreate();
    ASSERT_NE(group, NL_INVALID);
    EXPECT_GT(group, 200000);
    std::vector<NLsocket> accepted;
    for (int i = 0; i < 3; ++i) {
        NLsocket s = AwaitConnection();
        ASSERT_NE(s, NL_INVALID);
        accepted.push_back(s);
        ASSERT_TRUE(nlGroupAddSocket(group, s));
    }
    NLsocket ready[8];
    EXPECT_EQ(nlPollGroup(group, NL_READ_STATUS, ready, 8, 0), 0);
    ASSERT_TRUE(a.SendBytes({'N', 'L', 0, 5, 'h'}));  // half a packet
    ASSERT_TRUE(b.SendPacket({'x'}));
    c.Close();  // an end is worth reading too
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    NLint n = nlPollGroup(group, NL_READ_STATUS, ready, 8, 200);
    std::vector<NLsocket> got(ready, ready + std::max(n, 0));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<NLsocket>{accepted[1], accepted[2]}));
    // A time-out waits for the packet to complete.
    std::thread finish([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        a.SendBytes({'e', 'l', 'l', 'o'});
    });
    ASSERT_TRUE(nlGroupDeleteSocket(group, accepted[1]));
    ASSERT_TRUE(nlGroupDeleteSocket(group, accepted[2]));
    n = nlPollGroup(group, NL_READ_STATUS, ready, 8, 2000);
    finish.join();
    ASSERT_EQ(n, 1);
    EXPECT_EQ(ready[0], accepted[0]);
    // More ready than asked for: the first come now, the rest next time.
    ASSERT_TRUE(nlGroupAddSocket(group, accepted[1]));
    ASSERT_TRUE(b.SendPacket({'y'}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    NLsocket one[1];
    ASSERT_EQ(nlPollGroup(group, NL_READ_STATUS, one, 1, 0), 1);
    NLsocket first = one[0];
    ASSERT_EQ(nlPollGroup(group, NL_READ_STATUS, one, 1, 0), 1);
    EXPECT_NE(one[0], first);
}

TEST_F(NetLibrary, InitIsCountedAndShutdownStopsAtZero) {
    // Fixture holds one init. A nested pair leaves sockets open.
    NLsocket s = nlOpen(0, NL_RELIABLE_PACKETS);
    ASSERT_NE(s, NL_INVALID);
    ASSERT_TRUE(nlInit());
    EXPECT_FALSE(nlSelectNetwork(NL_IP));
    EXPECT_EQ(nlGetError(), NL_SELECT_NET_ERROR);
    nlShutdown();
    NLaddress a{};
    EXPECT_TRUE(nlGetLocalAddr(s, &a));
    // The last shutdown closes everything; extra shutdowns do nothing.
    nlShutdown();
    EXPECT_FALSE(nlGetLocalAddr(s, &a));
    nlShutdown();
    nlShutdown();
    ASSERT_TRUE(nlInit());
    ASSERT_TRUE(nlSelectNetwork(NL_IP));
    EXPECT_NE(nlOpen(0, NL_RELIABLE_PACKETS), NL_INVALID);
}

TEST_F(NetLibrary, BlockingIsFixedPerSocketWhenOpened) {
    uint16_t port = Listen(NL_RELIABLE);
    nlEnable(NL_BLOCKING_IO);
    EXPECT_TRUE(nlGetBoolean(NL_BLOCKING_IO));
    NLsocket blocking = nlOpen(0, NL_RELIABLE);
    nlDisable(NL_BLOCKING_IO);
    NLsocket nonBlocking = nlOpen(0, NL_RELIABLE);
    NLaddress to{};
    ASSERT_TRUE(nlGetAddrFromName("127.0.0.1", &to));
    nlSetAddrPort(&to, port);
    ASSERT_TRUE(nlConnect(blocking, &to));  // a blocking connect completes here
    NLsocket server = AwaitConnection();
    ASSERT_NE(server, NL_INVALID);
    ASSERT_TRUE(nlConnect(nonBlocking, &to));
    char buffer[8];
    host::WaitUntil([&] { return nlRead(nonBlocking, buffer, 8) == 0; });
    EXPECT_EQ(nlRead(nonBlocking, buffer, 8), 0);  // nothing there: no wait
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        nlWrite(server, "hey", 3);
    });
    int64_t start = nettest::NowMs();
    EXPECT_EQ(nlRead(blocking, buffer, 8), 3);  // waits for the bytes
    EXPECT_GE(nettest::NowMs() - start, 50);
    later.join();
}

TEST_F(NetLibrary, APeerThatDoesNotReadMakesWritesFailNotHang) {
    signal(SIGPIPE, SIG_DFL);  // a write to a closed peer must not raise it
    uint16_t port = Listen();
    RawPeer raw;
    ASSERT_TRUE(raw.Connect(port));
    NLsocket s = AwaitConnection();
    ASSERT_NE(s, NL_INVALID);
    std::vector<uint8_t> packet(16000, 1);
    int64_t start = nettest::NowMs();
    int written = 0;
    while (nlWrite(s, packet.data(), 16000) == 16000 && written < 100000) ++written;
    EXPECT_LT(written, 100000);
    EXPECT_EQ(nlGetError(), NL_BUFFER_SIZE);
    EXPECT_LT(nettest::NowMs() - start, 5000);
    // The peer leaves with all that unread: writes fail, the process lives.
    raw.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    NLint r = 0;
    for (int i = 0; i < 100 && r != NL_INVALID; ++i) r = nlWrite(s, packet.data(), 100);
    EXPECT_EQ(r, NL_INVALID);
    EXPECT_TRUE(nlClose(s));
}

TEST_F(NetLibrary, AddressesAndTheirTexts) {
    NLaddress a{};
    ASSERT_TRUE(nlGetAddrFromName("127.0.0.1:8080", &a));
    char text[NL_MAX_STRING_LENGTH];
    EXPECT_STREQ(nlAddrToString(&a, text), "127.0.0.1:8080");
    nlSetAddrPort(&a, 0);
    EXPECT_STREQ(nlAddrToString(&a, text), "127.0.0.1");
    ASSERT_TRUE(nlGetAddrFromName("localhost", &a));
    EXPECT_STREQ(nlAddrToString(&a, text), "127.0.0.1");
    NLsocket unbound = nlOpen(0, NL_RELIABLE_PACKETS);
    ASSERT_TRUE(nlGetLocalAddr(unbound, &a));
    EXPECT_STREQ(nlAddrToString(&a, text), "127.0.0.1");
    NLint count = 0;
    NLaddress* all = nlGetAllLocalAddr(&count);
    ASSERT_NE(all, nullptr);
    EXPECT_GE(count, 1);
    EXPECT_EQ(all[0].port, 0);
}

TEST(NetLibraryThreads, MutexesNeedNoInitAndThreadsJoin) {
    NLmutex m = nullptr;
    ASSERT_TRUE(nlMutexInit(&m));
    static int ran = 0;
    NLthreadID id = nlThreadCreate(
        [](void* p) -> void* {
            NLmutex* mutex = static_cast<NLmutex*>(p);
            nlMutexLock(mutex);
            ran = 1;
            nlMutexUnlock(mutex);
            return nullptr;
        },
        &m, NL_TRUE);
    ASSERT_NE(id, static_cast<NLthreadID>(NL_INVALID));
    EXPECT_TRUE(nlThreadJoin(id, nullptr));
    ASSERT_TRUE(nlMutexLock(&m));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(nlMutexUnlock(&m));
    EXPECT_TRUE(nlMutexDestroy(&m));
    EXPECT_EQ(m, nullptr);
}

// Taking a mutex twice and releasing another thread's are the misuses the
// thread checker exists to report; under it they are left to it.
TEST(NetLibraryThreads, MutexesRefuseRecursionAndStrangers) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread checker reports these misuses itself";
#endif
    NLmutex m = nullptr;
    ASSERT_TRUE(nlMutexInit(&m));
    ASSERT_TRUE(nlMutexLock(&m));
    EXPECT_FALSE(nlMutexLock(&m));
    EXPECT_EQ(nlGetError(), NL_MUTEX_RECURSION);
    std::thread other([&] {
        EXPECT_FALSE(nlMutexUnlock(&m));
        EXPECT_EQ(nlGetError(), NL_MUTEX_OWNER);
    });
    other.join();
    EXPECT_TRUE(nlMutexUnlock(&m));
    EXPECT_TRUE(nlMutexDestroy(&m));
}

}  // namespace
