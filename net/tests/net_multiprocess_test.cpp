// A hosting program and two joining programs, each its own process, on
// loopback: players, texts both ways, requests, and leaving.
#include <gtest/gtest.h>

#include "net/net_commands.h"
#include "net/tests/net_test_util.h"
#include "runtime/engine_state.h"

namespace {

std::string Text(const StrVal& s) { return StrValCStr(s); }

// Line-based control pipe between the test and a child.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    void Send(const std::string& line) {
        std::string l = line + "\n";
        ssize_t r = write(fds[1], l.data(), l.size());
        (void)r;
    }
    std::string Receive(int timeoutMs = host::kHappensWithinMs) {
        std::string line;
        int64_t end = nettest::NowMs() + timeoutMs;
        while (nettest::NowMs() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char c = 0;
            if (read(fds[0], &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return "timeout";
    }
};

// The next text for the player, once one has come.
std::string AwaitMessage(const std::string& id) {
    std::string got;
    host::WaitUntil([&] { return !(got = Text(ReceiveMessage(StrVal(id.c_str())))).empty(); });
    return got;
}

// A joining program: joins, adds its player, answers the host's text,
// reports what it sees, and leaves when told.
int Participant(uint16_t port, const std::string& name, Pipe& toChild, Pipe& toTest) {
    if (toChild.Receive() != "join") return 10;
    engine.netSession = CreateNetSession();
    if (JoinSession("", StrVal(std::to_string(port).c_str())) != 1) return 11;
    std::string id = Text(AddLocalPeer(StrVal(name.c_str())));
    toTest.Send(id);
    std::string text = AwaitMessage(id);
    std::string sender = Text(GetLastSender());
    SendTextMessage(StrVal(id.c_str()), StrVal(sender.c_str()), StrVal(("re:" + text).c_str()));
    toTest.Send(text + "/" + sender);
    if (toChild.Receive() != "count") return 12;
    toTest.Send(std::to_string(static_cast<int>(CountPeers())));
    if (toChild.Receive() != "leave") return 13;
    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
    return 0;
}

TEST(NetMultiProcess, HostAndTwoParticipantsTalkAndLeave) {
    uint16_t port = nettest::FreePort();
    Pipe toA, fromA, toB, fromB;
    // The children are forked before this process starts any thread.
    pid_t a = nettest::RunChild([&] { return Participant(port, "alice", toA, fromA); });
    pid_t b = nettest::RunChild([&] { return Participant(port, "bob", toB, fromB); });

    engine.netSession = CreateNetSession();
    ASSERT_EQ(HostSession(StrVal(std::to_string(port).c_str())), 1);
    ASSERT_EQ(Text(AddLocalPeer("host")), "101");
    // One after the other, so the ids are known: each joiner's request peer
    // is announced before its player.
    toA.Send("join");
    ASSERT_EQ(fromA.Receive(), "103");
    toB.Send("join");
    ASSERT_EQ(fromB.Receive(), "105");

    EXPECT_EQ(CountPeers(), 3);
    EXPECT_EQ(Text(GetPeerName("103")), "alice");
    EXPECT_EQ(Text(GetPeerName("105")), "bob");
    EXPECT_EQ(Text(GetPeerIdByIndex(2)), "105");

    // Host to everyone, both answer the host.
    EXPECT_EQ(SendTextMessage("101", "0", "ping"), 1);
    EXPECT_EQ(fromA.Receive(), "ping/101");
    EXPECT_EQ(fromB.Receive(), "ping/101");
    std::vector<std::string> answers;
    for (int i = 0; i < 2; ++i) {
        std::string text = AwaitMessage("101");
        answers.push_back(text + "/" + Text(GetLastSender()));
    }
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string>{"re:ping/103", "re:ping/105"}));

    // Participants count every visible player too.
    toA.Send("count");
    EXPECT_EQ(fromA.Receive(), "3");
    toB.Send("count");
    EXPECT_EQ(fromB.Receive(), "3");

    // Leaving removes a participant's players from the session.
    toA.Send("leave");
    EXPECT_EQ(nettest::WaitChild(a), 0);
    EXPECT_TRUE(host::WaitUntil([] { return CountPeers() == 2; }));
    EXPECT_EQ(Text(GetPeerIdByIndex(1)), "105");
    toB.Send("leave");
    EXPECT_EQ(nettest::WaitChild(b), 0);
    EXPECT_TRUE(host::WaitUntil([] { return CountPeers() == 1; }));
    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
}

}  // namespace
