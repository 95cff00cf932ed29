// A hosted session under attack from a raw participant: broken headers,
// oversize packets, forged senders and answers, floods of messages, players
// and connections. The host must stay up and lose nothing of honest peers.
#include <gtest/gtest.h>

#include <fcntl.h>

#include "net/net_commands.h"
#include "net/net_thread.h"
#include "net/tests/net_test_util.h"
#include "runtime/engine_state.h"

using nettest::LeInt;
using nettest::RawMessage;
using nettest::RawPeer;

namespace {

std::string Text(const StrVal& s) { return StrValCStr(s); }

std::string PlayerRecord(const std::string& name) {
    std::string r(152, '\0');
    std::memset(&r[0], 0xFF, 8);
    std::memcpy(&r[10], name.data(), std::min<size_t>(name.size(), 128));
    return r;
}

// Announces a player and returns the id the server gives, or -1.
int32_t Announce(RawPeer& peer, const std::string& name) {
    if (!peer.SendPacket(RawMessage(1, 152, 0, 0, PlayerRecord(name)))) return -1;
    std::vector<uint8_t> answer;
    while (peer.ReceivePacket(answer, 3000)) {
        if (answer.size() >= 17 && answer[4] == 2) return LeInt(answer, 9);
    }
    return -1;
}

class NetHostile : public ::testing::Test {
protected:
    void SetUp() override {
        engine.netSession = CreateNetSession();
        port = nettest::FreePort();
        ASSERT_EQ(HostSession(StrVal(std::to_string(port).c_str())), 1);
        ASSERT_EQ(Text(AddLocalPeer("host")), "101");
        ASSERT_TRUE(honest.Connect(port));
        ASSERT_EQ(Announce(honest, "honest"), 102);
        ASSERT_TRUE(hostile.Connect(port));
        ASSERT_EQ(Announce(hostile, "hostile"), 103);
    }
    void TearDown() override {
        CloseNetSession(engine.netSession);
        engine.netSession = nullptr;
    }

    // Drains the host player's queue into received as "from:text".
    void Drain() {
        for (std::string t; !(t = Text(ReceiveMessage("101"))).empty();)
            received.push_back(Text(GetLastSender()) + ":" + t);
    }
    size_t CountFrom(const std::string& prefix) {
        return static_cast<size_t>(std::count_if(received.begin(), received.end(), [&](const std::string& r) {
            return r.compare(0, prefix.size(), prefix) == 0;
        }));
    }

    uint16_t port = 0;
    RawPeer honest, hostile;
    std::vector<std::string> received;
};

TEST_F(NetHostile, BrokenHeadersAndForgedSendersAreDropped) {
    std::vector<std::vector<uint8_t>> attacks = {
        RawMessage(3, 2, 101, 103, "ok"),                      // fine, a control
        {'Q', 'X', 'N', 'T', 3, 0, 0, 0, 0, 101, 0, 0, 0, 103, 0, 0},  // 16 bytes
        RawMessage(3, -5, 101, 103, "abc"),
        RawMessage(3, 1025, 101, 103, std::string(1025, 'x')),
        RawMessage(3, 0x7FFFFFFF, 101, 103, "abc"),
        RawMessage(3, 100, 101, 103, "short"),
        RawMessage(3, 4, 101, 102, "fake"),                   // in the honest peer's name
        RawMessage(3, 4, 101, 0, "srvr"),                     // in the server's name
        RawMessage(2, 0, 101, 0),                             // a forged id
        RawMessage(101, 4, 104, 0, std::string("\x63\0\0\0", 4)),  // a forged answer
        RawMessage(4, 0, 0, 102),                             // remove someone else
        RawMessage(4, 0, 0, 101),
        RawMessage(103, 0, 0, 103),                           // name request without an id
    };
    auto badTag = RawMessage(3, 2, 101, 103, "no");
    badTag[1] = 'Y';
    attacks.push_back(badTag);
    for (const auto& a : attacks) ASSERT_TRUE(hostile.SendPacket(a));
    // A packet larger than any message, well framed: dropped, socket lives.
    ASSERT_TRUE(hostile.SendPacket(std::vector<uint8_t>(5000, 'Q')));
    ASSERT_TRUE(hostile.SendPacket(RawMessage(3, 4, 101, 103, "last")));
    ASSERT_TRUE(honest.SendPacket(RawMessage(3, 5, 101, 102, "hello")));

    ASSERT_TRUE(nettest::WaitUntil([&] { Drain(); return CountFrom("103:last") == 1; }, 5000));
    ASSERT_TRUE(nettest::WaitUntil([&] { Drain(); return CountFrom("102:") == 1; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Drain();
    // Nothing forged got through, and each sender's order is kept.
    std::vector<std::string> fromHostile, fromHonest;
    for (const auto& r : received) (r[2] == '3' ? fromHostile : fromHonest).push_back(r);
    EXPECT_EQ(fromHostile, (std::vector<std::string>{"103:ok", "103:last"}));
    EXPECT_EQ(fromHonest, (std::vector<std::string>{"102:hello"}));
    // Nobody was removed, and the host's own answers are still its own.
    EXPECT_EQ(CountPeers(), 3);
    EXPECT_EQ(Text(GetPeerName("102")), "honest");

    // The hostile peer may remove its own player.
    ASSERT_TRUE(hostile.SendPacket(RawMessage(4, 0, 0, 103)));
    EXPECT_TRUE(nettest::WaitUntil([] { return CountPeers() == 2; }, 5000));
}

TEST_F(NetHostile, FloodsAreBoundedAndHonestPeersLoseNothing) {
    // Player flood: only 16 players per connection.
    for (int i = 0; i < 20; ++i) hostile.SendPacket(RawMessage(1, 152, 0, 0, PlayerRecord("p" + std::to_string(i))));
    // Message flood, as fast as the socket takes it.
    fcntl(hostile.fd, F_SETFL, O_NONBLOCK);
    int flood = 0;
    auto spam = RawPeer::Frame(RawMessage(3, 4, 101, 103, "spam"));
    while (flood < 5000 && send(hostile.fd, spam.data(), spam.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(spam.size()))
        ++flood;
    // Connection flood: 200 more connections.
    std::vector<std::unique_ptr<RawPeer>> crowd;
    for (int i = 0; i < 200; ++i) {
        crowd.push_back(std::make_unique<RawPeer>());
        crowd.back()->Connect(port);
    }
    // Meanwhile the honest peer sends 50 numbered texts.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(honest.SendPacket(RawMessage(3, static_cast<int32_t>(std::to_string(i).size()), 101, 102,
                                                 std::to_string(i))));
        Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(nettest::WaitUntil([&] { Drain(); return CountFrom("102:") == 50; }, 20000));
    std::vector<std::string> fromHonest;
    for (const auto& r : received)
        if (r.compare(0, 4, "102:") == 0) fromHonest.push_back(r.substr(4));
    for (int i = 0; i < 50; ++i) ASSERT_EQ(fromHonest[static_cast<size_t>(i)], std::to_string(i));

    // Most of the crowd is turned away: at most 64 connections are kept.
    // (The server accepts one connection per cycle.)
    std::vector<bool> closed(crowd.size(), false);
    auto countClosed = [&] {
        int n = 0;
        for (size_t i = 0; i < crowd.size(); ++i) {
            char c;
            if (!closed[i] && recv(crowd[i]->fd, &c, 1, MSG_DONTWAIT) == 0) closed[i] = true;
            n += closed[i] ? 1 : 0;
        }
        return n;
    };
    EXPECT_TRUE(nettest::WaitUntil([&] { Drain(); return countClosed() >= 200 - kNetMaxConnections + 3; }, 15000));
    // 1 host player + 1 honest + 1 hostile + 16 more of the hostile at most.
    EXPECT_EQ(CountPeers(), 3 + kNetMaxPlayersPerConnection - 1);
    EXPECT_LE(engine.netSession->localPeers.head->queue.count, kNetQueueLimit);
}

TEST_F(NetHostile, APeerThatNeverReadsCannotStallTheServer) {
    // The honest peer sends long texts to the hostile player, which never
    // reads: the server's writes to it fill up and then fail.
    std::string text(1024, 'L');
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(honest.SendPacket(RawMessage(3, 1024, 103, 102, text)));
    // Meanwhile another participant is served promptly all along.
    RawPeer asker;
    ASSERT_TRUE(asker.Connect(port));
    ASSERT_EQ(Announce(asker, "asker"), 104);
    int64_t end = nettest::NowMs() + 4500;
    int64_t slowest = 0;
    while (nettest::NowMs() < end) {
        int64_t start = nettest::NowMs();
        ASSERT_TRUE(asker.SendPacket(RawMessage(101, 0, 0, 104)));
        std::vector<uint8_t> answer;
        ASSERT_TRUE(asker.ReceivePacket(answer, 3000));
        EXPECT_EQ(LeInt(answer, 17), 4);
        slowest = std::max(slowest, nettest::NowMs() - start);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LT(slowest, 1000);
    // A disconnect removes every player of that connection.
    hostile.SendPacket(RawMessage(1, 152, 0, 0, PlayerRecord("second")));
    ASSERT_TRUE(nettest::WaitUntil([] { return CountPeers() == 5; }, 5000));
    hostile.Close();
    EXPECT_TRUE(nettest::WaitUntil([] { return CountPeers() == 3; }, 5000));
}

}  // namespace
