// A program joining a server that the test plays by hand: the join's exact
// packets, the removals sent at shutdown, and joins that find no server.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "net/net_commands.h"
#include "net/tests/net_test_util.h"
#include "runtime/engine_state.h"

using nettest::LeInt;
using nettest::RawMessage;

namespace {

// A minimal server: gives ids from 101, answers hello, records every packet.
class ScriptedServer {
public:
    // Unlike TinyHttpServer, this server binds a port taken from FreePort, and it waits for its
    // single connection with no deadline, stopping only when stop is set.
    ScriptedServer() {
        port = nettest::FreePort();
        listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(port);
        bind(listenFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        listen(listenFd, 4);
        thread = std::thread([this] { Run(); });
    }
    ~ScriptedServer() {
        stop = true;
        thread.join();
        close(listenFd);
    }

    // Returns a copy taken under the mutex, so tests can read while Run keeps appending.
    std::vector<std::vector<uint8_t>> Packets() {
        std::lock_guard<std::mutex> lock(mutex);
        return packets;
    }

    uint16_t port = 0;

private:
    void Run() {
        pollfd p{listenFd, POLLIN, 0};
        while (!stop && poll(&p, 1, 20) <= 0) {}
        if (stop) return;
        nettest::RawPeer peer;
        peer.fd = accept(listenFd, nullptr, nullptr);
        int32_t nextId = 101;
        while (!stop) {
            std::vector<uint8_t> packet;
            // Run waits 20 ms per attempt. A false result just means nothing came yet, and the
            // loop checks stop again.
            if (!peer.ReceivePacket(packet, 20)) continue;
            {
                std::lock_guard<std::mutex> lock(mutex);
                packets.push_back(packet);
            }
            // Packets shorter than 17 bytes are recorded but never answered, because the kind and
            // id fields would be missing.
            if (packet.size() < 17) continue;
            uint8_t kind = packet[4];
            // Each announce (kind 1) gets a kind-2 reply carrying the next id, so the first peer
            // gets 101 and the next gets 102.
            if (kind == 1) peer.SendPacket(RawMessage(2, 0, nextId++, 0));
            // A hello (kind 104) is answered with a kind-104 packet carrying the int read at byte
            // 13 and a four-byte payload.
            if (kind == 104) peer.SendPacket(RawMessage(104, 4, LeInt(packet, 13), 0, std::string("\1\0\0\0", 4)));
        }
    }

    int listenFd = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
    // Guards packets only, which Run writes and the test thread reads through Packets.
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> packets;
};

std::string Text(const StrVal& s) { return StrValCStr(s); }

TEST(NetJoin, SpeaksTheProtocolAndSaysGoodbyeForEveryPlayer) {
    ScriptedServer server;
    engine.netSession = CreateNetSession();
    // By the time the join returns, the server has recorded exactly the announce and the hello.
    ASSERT_EQ(JoinSession("127.0.0.1", StrVal(std::to_string(server.port).c_str())), 1);
    auto packets = server.Packets();
    ASSERT_EQ(packets.size(), 2u);
    // The request peer's announce: hidden, empty name, socket and id -1.
    const auto& announce = packets[0];
    // The announce is a 17-byte header plus a 152-byte payload. The payload length is at byte 5,
    // the socket and id at bytes 17 and 21, the hidden flag at byte 25, and the name starts at
    // byte 27.
    ASSERT_EQ(announce.size(), 17u + 152u);
    EXPECT_EQ(announce[4], 1);
    EXPECT_EQ(LeInt(announce, 5), 152);
    EXPECT_EQ(LeInt(announce, 9), 0);
    EXPECT_EQ(LeInt(announce, 17), -1);
    EXPECT_EQ(LeInt(announce, 21), -1);
    EXPECT_EQ(announce[25], 1);
    EXPECT_EQ(announce[27], 0);
    // Then hello from the request peer 101, byte for byte.
    EXPECT_EQ(packets[1], RawMessage(104, 0, 0, 101));

    EXPECT_EQ(Text(AddLocalPeer("pat")), "102");
    // The third recorded packet is "pat"'s announce, with its name at byte 27.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(server.Packets()[2].data() + 27)), "pat");
    size_t before = server.Packets().size();
    // Removing a peer id that does not exist still returns 1, but after 150 ms no packet has
    // appeared.
    EXPECT_EQ(RemovePeer("-5"), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(server.Packets().size(), before);  // nothing on the wire

    // A peer still waiting for its id gets no removal at shutdown.
    nlMutexLock(&engine.netSession->mutex);
    // The id is -1 to model a peer whose id has not arrived yet.
    AppendPeer(engine.netSession->localPeers, NewPeer(-1, kPeerAnnounced, 0, "late"));
    nlMutexUnlock(&engine.netSession->mutex);
    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
    // The test waits for the two removals, then waits 100 ms more so that a third, unexpected
    // packet would also be caught. Removals come for 101 and then 102, and none for "late".
    ASSERT_TRUE(host::WaitUntil([&] { return server.Packets().size() >= before + 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    packets = server.Packets();
    ASSERT_EQ(packets.size(), before + 2);
    EXPECT_EQ(packets[before], RawMessage(4, 0, 0, 101));
    EXPECT_EQ(packets[before + 1], RawMessage(4, 0, 0, 102));
}

TEST(NetJoin, FindingNoServerFailsAndLeavesNothingRunning) {
    engine.netSession = CreateNetSession();
    uint16_t closedPort = nettest::FreePort();
    int64_t start = nettest::NowMs();
    // The empty host name and a port with no listener make the join fail.
    EXPECT_EQ(JoinSession("", StrVal(std::to_string(closedPort).c_str())), 0);
    // A refusal fails the join at once, not after the wait for an id.
    int64_t took = nettest::NowMs() - start;
    std::printf("[ NetJoin ] a refused join took %lld ms\n", static_cast<long long>(took));
    EXPECT_LT(took, 2000);
    // After the failed join the session is back to not running and holds no connection socket.
    EXPECT_EQ(engine.netSession->runningFlag, 0);
    EXPECT_EQ(engine.netSession->connectionSocket, NL_INVALID);
    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
}

TEST(NetJoin, StartAndStopCannotRace) {
    engine.netSession = CreateNetSession();
    // Each of the 100 rounds hosts on a fresh port and resets at once. After every reset,
    // runningFlag must be 0 and stopFlag 1.
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(HostSession(StrVal(std::to_string(nettest::FreePort()).c_str())), 1);
        ResetSession(*engine.netSession);
        ASSERT_EQ(engine.netSession->runningFlag, 0);
        ASSERT_EQ(engine.netSession->stopFlag, 1);
    }
    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
}

}  // namespace
