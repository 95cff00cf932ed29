// A hosted session under attack from raw participants: broken headers,
// oversize packets, forged senders and answers, floods of messages, players
// and connections, silent sockets and peers that stop reading. The host must
// stay up, serve honest peers promptly and lose nothing of theirs unreported.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <map>
#include <mutex>

#include "net/net_commands.h"
#include "net/net_thread.h"
#include "net/tests/net_test_util.h"
#include "runtime/engine_state.h"
#include "runtime/error_log.h"

using nettest::LeInt;
using nettest::RawMessage;
using nettest::RawPeer;

namespace {

std::string Text(const StrVal& s) { return StrValCStr(s); }

std::string PlayerRecord(const std::string& name, bool hidden = false) {
    std::string r(152, '\0');
    std::memset(&r[0], 0xFF, 8);
    r[8] = hidden ? 1 : 0;
    std::memcpy(&r[10], name.data(), std::min<size_t>(name.size(), 128));
    return r;
}

// Waits for the next packet of the given kind; false after timeoutMs.
bool ReceiveKind(RawPeer& peer, uint8_t kind, std::vector<uint8_t>& packet, int timeoutMs = host::kHappensWithinMs) {
    int64_t end = nettest::NowMs() + timeoutMs;
    while (nettest::NowMs() < end) {
        if (!peer.ReceivePacket(packet, static_cast<int>(std::max<int64_t>(1, end - nettest::NowMs())))) return false;
        if (packet.size() >= 17 && packet[4] == kind) return true;
    }
    return false;
}

// Announces a player and returns the id the server gives, or -1.
int32_t Announce(RawPeer& peer, const std::string& name, bool hidden = false) {
    if (!peer.SendPacket(RawMessage(1, 152, 0, 0, PlayerRecord(name, hidden)))) return -1;
    std::vector<uint8_t> answer;
    return ReceiveKind(peer, 2, answer) ? LeInt(answer, 9) : -1;
}

// Says hello in the name of a player of this connection, as a joining
// program does; the server keeps only connections that do.
bool Greet(RawPeer& peer, int32_t id) {
    std::vector<uint8_t> answer;
    return peer.SendPacket(RawMessage(104, 0, 0, id)) && ReceiveKind(peer, 104, answer);
}

// Joins as a participant with one player; its id, or -1.
int32_t Join(RawPeer& peer, uint16_t port, const std::string& name, bool hidden = false, bool narrow = false) {
    if (!peer.Connect(port, narrow)) return -1;
    int32_t id = Announce(peer, name, hidden);
    return id > 0 && Greet(peer, id) ? id : -1;
}

// True once the server has closed the peer's connection.
bool ClosedByServer(RawPeer& peer) {
    char c;
    return recv(peer.fd, &c, 1, MSG_DONTWAIT) == 0;
}

// Collects the diagnostic log's lines.
std::mutex logLock;
std::vector<std::string> logLines;
void CollectLog(const char* text) {
    std::lock_guard<std::mutex> lock(logLock);
    logLines.push_back(text);
}

class NetHostile : public ::testing::Test {
protected:
    void SetUp() override {
        engine.netSession = CreateNetSession();
        port = nettest::FreePort();
        ASSERT_EQ(HostSession(StrVal(std::to_string(port).c_str())), 1);
        ASSERT_EQ(Text(AddLocalPeer("host")), "101");
        ASSERT_EQ(Join(honest, port, "honest"), 102);
        ASSERT_EQ(Join(hostile, port, "hostile"), 103);
    }
    void TearDown() override {
        CloseNetSession(engine.netSession);
        engine.netSession = nullptr;
        SetNetHelloTimeoutMs(kNetHelloTimeoutMs);
        SetErrorLogSink(nullptr);
    }

    int32_t Dropped() {
        nlMutexLock(&engine.netSession->mutex);
        int32_t n = engine.netSession->droppedMessages;
        nlMutexUnlock(&engine.netSession->mutex);
        return n;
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

    ASSERT_TRUE(host::WaitUntil([&] { Drain(); return CountFrom("103:last") == 1; }));
    ASSERT_TRUE(host::WaitUntil([&] { Drain(); return CountFrom("102:") == 1; }));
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
    EXPECT_TRUE(host::WaitUntil([] { return CountPeers() == 2; }));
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
    ASSERT_TRUE(host::WaitUntil([&] { Drain(); return CountFrom("102:") == 50; }));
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
    EXPECT_TRUE(host::WaitUntil([&] { Drain(); return countClosed() >= 200 - kNetMaxConnections + 3; }));
    // 1 host player + 1 honest + 1 hostile + 16 more of the hostile at most.
    EXPECT_EQ(CountPeers(), 3 + kNetMaxPlayersPerConnection - 1);
    nlMutexLock(&engine.netSession->mutex);
    EXPECT_LE(engine.netSession->localPeers.head->queue.count, kNetQueueLimit);
    nlMutexUnlock(&engine.netSession->mutex);
}

TEST_F(NetHostile, APeerThatNeverReadsCannotStallTheServer) {
    // The honest peer sends long texts to the hostile player, which never
    // reads: the server's writes to it fill up and then fail.
    std::string text(1024, 'L');
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(honest.SendPacket(RawMessage(3, 1024, 103, 102, text)));
    // Meanwhile another participant is served promptly all along.
    RawPeer asker;
    ASSERT_EQ(Join(asker, port, "asker"), 104);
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
    ASSERT_TRUE(host::WaitUntil([] { return CountPeers() == 5; }));
    hostile.Close();
    EXPECT_TRUE(host::WaitUntil([] { return CountPeers() == 3; }));
}

TEST_F(NetHostile, SilentSocketsCannotLockNewcomersOut) {
    // Sockets that never speak fill the table beside the host's own
    // connection and the two participants.
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < kNetMaxConnections - 3; ++i) {
        silent.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(silent.back()->Connect(port));
    }
    // One more is accepted after them and closed at once, long before the
    // silent ones' time runs out.
    RawPeer newcomer;
    int64_t start = nettest::NowMs();
    ASSERT_TRUE(newcomer.Connect(port));
    ASSERT_TRUE(host::WaitUntil([&] { return ClosedByServer(newcomer); }, kNetHelloTimeoutMs - 1000));
    EXPECT_LT(nettest::NowMs() - start, kNetHelloTimeoutMs);
    // Once their time is up the silent sockets go; players that said hello stay.
    SetNetHelloTimeoutMs(300);
    EXPECT_TRUE(host::WaitUntil([&] {
        return std::all_of(silent.begin(), silent.end(),
                           [](const std::unique_ptr<RawPeer>& p) { return ClosedByServer(*p); });
    }));
    RawPeer late;
    EXPECT_EQ(Join(late, port, "late"), 104);
    EXPECT_EQ(CountPeers(), 4);
}

TEST_F(NetHostile, PeersThatStopReadingHoldNobodyUp) {
    // Sixteen participants with narrow connections stop reading; each sends
    // 100 long texts to everyone, so the server's writes to every one back up.
    constexpr int kPeers = 16;
    constexpr int kDeparting = 10;
    constexpr int kTexts = 100;
    std::vector<std::unique_ptr<RawPeer>> peers;
    std::vector<int32_t> ids;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(std::make_unique<RawPeer>());
        ids.push_back(Join(*peers.back(), port, "quiet" + std::to_string(i), false, true));
        ASSERT_EQ(ids.back(), 104 + i);
    }
    RawPeer asker;
    const int32_t askerId = Join(asker, port, "", true);
    ASSERT_EQ(askerId, 104 + kPeers);
    std::string text(1024, 'q');
    for (int t = 0; t < kTexts; ++t) {
        for (int i = 0; i < kPeers; ++i) ASSERT_TRUE(peers[i]->SendPacket(RawMessage(3, 1024, -1, ids[i], text)));
    }
    // The host's player reads along, so every copy has been written once
    // it has all of them.
    ASSERT_TRUE(host::WaitUntil([&] { Drain(); return received.size() >= kPeers * kTexts; }));

    // Ten leave without reading what waits for them. An honest participant's
    // requests meanwhile are answered as promptly as ever.
    for (int i = 0; i < kDeparting; ++i) shutdown(peers[i]->fd, SHUT_WR);
    int64_t slowest = 0;
    int32_t visible = 0;
    const int32_t remaining = 3 + kPeers - kDeparting;
    for (int round = 0; round < 40 && visible != remaining; ++round) {
        int64_t sent = nettest::NowMs();
        ASSERT_TRUE(asker.SendPacket(RawMessage(101, 0, 0, askerId)));
        std::vector<uint8_t> answer;
        ASSERT_TRUE(ReceiveKind(asker, 101, answer, 15000));
        slowest = std::max(slowest, nettest::NowMs() - sent);
        visible = LeInt(answer, 17);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(visible, remaining);
    std::printf("[ NetHostile ] slowest request while %d departed peers were closed: %lld ms\n", kDeparting,
                static_cast<long long>(slowest));
    EXPECT_LT(slowest, 2500);

    // The host leaves while the other six are still stuck.
    int64_t start = nettest::NowMs();
    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
    int64_t shutdownMs = nettest::NowMs() - start;
    std::printf("[ NetHostile ] host shutdown with %d stuck peers: %lld ms\n", kPeers - kDeparting,
                static_cast<long long>(shutdownMs));
    EXPECT_LT(shutdownMs, 2000);
}

TEST_F(NetHostile, AQueueHoldsThousandsAndReportsWhatItDrops) {
    {
        std::lock_guard<std::mutex> lock(logLock);
        logLines.clear();
    }
    SetErrorLogSink(CollectLog);
    // Forty participants send 100 texts each to the host's player, which
    // reads nothing until all have arrived: more than its queue holds.
    constexpr int kSenders = 40;
    constexpr int kEach = 100;
    constexpr int kTotal = kSenders * kEach;
    static_assert(kTotal > kNetQueueLimit && kNetQueueLimit > 3000, "the queue holds thousands, not all");
    std::vector<std::unique_ptr<RawPeer>> senders;
    std::vector<int32_t> ids;
    for (int i = 0; i < kSenders; ++i) {
        senders.push_back(std::make_unique<RawPeer>());
        ids.push_back(Join(*senders.back(), port, "s" + std::to_string(i)));
        ASSERT_GT(ids.back(), 0);
    }
    for (int n = 0; n < kEach; ++n) {
        std::string text = std::to_string(n);
        for (int i = 0; i < kSenders; ++i)
            ASSERT_TRUE(senders[i]->SendPacket(RawMessage(3, static_cast<int32_t>(text.size()), 101, ids[i], text)));
    }
    const int32_t overflow = kTotal - kNetQueueLimit;
    ASSERT_TRUE(host::WaitUntil([&] { return Dropped() >= overflow; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Dropped(), overflow);

    // The queue kept the oldest, each sender's in order with no gap.
    Drain();
    EXPECT_EQ(received.size(), static_cast<size_t>(kNetQueueLimit));
    std::map<std::string, int> next;
    for (const std::string& r : received) {
        size_t colon = r.find(':');
        std::string sender = r.substr(0, colon);
        EXPECT_EQ(std::stoi(r.substr(colon + 1)), next[sender]) << sender;
        next[sender] = std::stoi(r.substr(colon + 1)) + 1;
    }

    // Every drop is in the diagnostic log.
    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
    std::lock_guard<std::mutex> lock(logLock);
    int logged = 0;
    for (const std::string& line : logLines) {
        int n = 0, from = 0, to = 0, all = 0;
        if (std::sscanf(line.c_str(), "Network: a full queue dropped %d message(s), the last from %d to %d (%d in all)",
                        &n, &from, &to, &all) == 4) {
            logged += n;
            EXPECT_EQ(to, 101);
            EXPECT_EQ(all, logged);
        }
    }
    EXPECT_EQ(logged, overflow);
}

}  // namespace
