// Load on loopback: 32 participant processes each send 1000 texts to the
// host's players. Every text must arrive exactly once and in order per
// sender; the test prints the message rate and the delivery latency.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "net/net_commands.h"
#include "net/tests/net_test_util.h"
#include "runtime/engine_state.h"

namespace {

constexpr int kParticipants = 32;
constexpr int kMessages = 1000;
// The server reads one message per participant per 10 ms cycle, so a
// participant is paced just below that.
constexpr int kSendIntervalUs = 12000;

std::string Text(const StrVal& s) { return StrValCStr(s); }

// The host has eight players, so a stall of the reading test thread on a
// busy machine does not fill one player's queue and drop messages.
constexpr int kSinks = 8;

int Participant(int index, uint16_t port, int go, int done) {
    char c = 0;
    if (read(go, &c, 1) != 1) return 10;
    engine.netSession = CreateNetSession();
    if (JoinSession("", StrVal(std::to_string(port).c_str())) != 1) return 11;
    std::string id = Text(AddLocalPeer("load"));
    if (id == "-1") return 12;
    int64_t next = nettest::NowUs();
    for (int i = 0; i < kMessages; ++i) {
        while (nettest::NowUs() < next) std::this_thread::sleep_for(std::chrono::microseconds(500));
        next += kSendIntervalUs;
        std::string text = std::to_string(i) + " " + std::to_string(nettest::NowUs());
        // A refused write sent nothing, so trying again cannot duplicate.
        std::string sink = std::to_string(101 + index % kSinks);
        int tries = 0;
        while (SendTextMessage(StrVal(id.c_str()), StrVal(sink.c_str()), StrVal(text.c_str())) != 1) {
            if (++tries > 1000) return 14;  // the host is gone
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (read(done, &c, 1) != 1) return 13;
    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
    return 0;
}

TEST(NetLoad, ThirtyTwoParticipantsThousandMessagesEach) {
    uint16_t port = nettest::FreePort();
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kParticipants; ++i)
        children.push_back(nettest::RunChild([&] { return Participant(i, port, go[0], done[0]); }));

    // Whatever happens below, no participant outlives the test.
    struct Reaper {
        std::vector<pid_t>& children;
        ~Reaper() {
            for (pid_t child : children)
                if (child > 0) nettest::WaitChild(child, 0);
        }
    } reaper{children};

    engine.netSession = CreateNetSession();
    ASSERT_EQ(HostSession(StrVal(std::to_string(port).c_str())), 1);
    for (int i = 0; i < kSinks; ++i) ASSERT_EQ(Text(AddLocalPeer("sink")), std::to_string(101 + i));
    std::string start(kParticipants, 'g');
    ASSERT_EQ(write(go[1], start.data(), start.size()), static_cast<ssize_t>(start.size()));

    std::map<std::string, int> nextSeq;
    std::vector<int64_t> latencies;
    latencies.reserve(kParticipants * kMessages);
    int64_t first = 0, last = 0;
    int64_t deadline = nettest::NowMs() + 120000;
    bool inOrder = true;
    int sink = 0;
    while (latencies.size() < static_cast<size_t>(kParticipants * kMessages) && nettest::NowMs() < deadline) {
        sink = (sink + 1) % kSinks;
        std::string text = Text(ReceiveMessage(StrVal(std::to_string(101 + sink).c_str())));
        ASSERT_EQ(engine.netSession->droppedMessages, 0) << "the test fell behind its queues";
        if (text.empty() && nettest::NowMs() % 100 == 0) {
            // A participant that gave up early ends the test at once.
            for (pid_t& child : children) {
                int status = 0;
                if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                        << "participant ended early with " << WEXITSTATUS(status);
                    child = -child;
                }
            }
        }
        if (text.empty()) {
            if (sink == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        int64_t now = nettest::NowUs();
        int seq = 0;
        long long sent = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%d %lld", &seq, &sent), 2);
        std::string sender = Text(GetLastSender());
        if (seq != nextSeq[sender]) inOrder = false;
        nextSeq[sender] = seq + 1;
        latencies.push_back(now - sent);
        if (first == 0) first = sent;
        last = now;
    }
    ASSERT_TRUE(write(done[1], start.data(), start.size()) > 0);
    for (pid_t& child : children) {
        if (child > 0) {
            EXPECT_EQ(nettest::WaitChild(child), 0);
        }
        child = -child;
    }

    EXPECT_TRUE(inOrder);
    EXPECT_EQ(nextSeq.size(), static_cast<size_t>(kParticipants));
    for (const auto& entry : nextSeq) EXPECT_EQ(entry.second, kMessages) << entry.first;
    ASSERT_EQ(latencies.size(), static_cast<size_t>(kParticipants * kMessages));
    // Nothing more arrives: every message came exactly once.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < kSinks; ++i) EXPECT_EQ(Text(ReceiveMessage(StrVal(std::to_string(101 + i).c_str()))), "");
    EXPECT_EQ(engine.netSession->droppedMessages, 0);

    std::sort(latencies.begin(), latencies.end());
    double seconds = static_cast<double>(last - first) / 1e6;
    std::printf("[ NetLoad ] %d messages in %.2f s: %.0f messages/s; latency median %.1f ms, p99 %.1f ms, max %.1f ms\n",
                kParticipants * kMessages, seconds, kParticipants * kMessages / seconds,
                latencies[latencies.size() / 2] / 1000.0, latencies[latencies.size() * 99 / 100] / 1000.0,
                latencies.back() / 1000.0);
    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
}

}  // namespace
