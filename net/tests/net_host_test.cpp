// One program hosting a session: players, texts, requests to the server,
// the port rule and the address list.
#include <gtest/gtest.h>

#include <cstdlib>

#include "net/net_commands.h"
#include "net/net_message.h"
#include "net/tests/net_test_util.h"
#include "runtime/engine_state.h"

namespace {

StrVal PortText(uint16_t port) { return StrVal(std::to_string(port).c_str()); }
std::string Text(const StrVal& s) { return StrValCStr(s); }

class NetHost : public ::testing::Test {
protected:
    void SetUp() override {
        engine.netSession = CreateNetSession();
        port = nettest::FreePort();
        ASSERT_EQ(HostSession(PortText(port)), 1);
    }
    void TearDown() override {
        CloseNetSession(engine.netSession);
        engine.netSession = nullptr;
    }

    // The next text for the player, once one has come.
    std::string AwaitMessage(const std::string& id) {
        std::string got;
        host::WaitUntil([&] { return !(got = Text(ReceiveMessage(StrVal(id.c_str())))).empty(); });
        return got;
    }

    uint16_t port = 0;
};

// The last sender belongs to the program and outlives sessions, so "0 before
// any message" holds only in a fresh program: the check runs in a new process
// of this test program that runs only this case.
TEST(NetLastSender, IsZeroBeforeAnyMessageOfTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(Text(GetLastSender()) == "0" ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(NetHost, PlayersTextsAndRequestsRoundTrip) {
    EXPECT_EQ(Text(AddLocalPeer("a")), "101");
    EXPECT_EQ(Text(AddLocalPeer("b")), "102");
    EXPECT_EQ(SendTextMessage("101", "102", "hi"), 1);
    EXPECT_EQ(AwaitMessage("102"), "hi");
    EXPECT_EQ(Text(GetLastSender()), "101");
    // Nothing for an unknown id or an empty queue; the last sender stays.
    EXPECT_EQ(Text(ReceiveMessage("555")), "");
    EXPECT_EQ(Text(ReceiveMessage("101")), "");
    EXPECT_EQ(Text(GetLastSender()), "101");

    // The request peer is hidden: it takes id 103 but is not counted.
    EXPECT_EQ(CountPeers(), 2);
    EXPECT_EQ(engine.netSession->requestPeerId, 103);
    EXPECT_EQ(Text(GetPeerName("101")), "a");
    EXPECT_EQ(Text(GetPeerIdByIndex(0)), "101");
    EXPECT_EQ(Text(GetPeerIdByIndex(1)), "102");
    EXPECT_EQ(Text(GetPeerIdByIndex(2)), "0");
    EXPECT_EQ(Text(GetPeerIdByIndex(-4)), "101");

    // To everyone: all visible players but the sender.
    EXPECT_EQ(Text(AddLocalPeer("c")), "104");
    EXPECT_EQ(SendTextMessage("102", "0", "all"), 1);
    EXPECT_EQ(AwaitMessage("101"), "all");
    EXPECT_EQ(AwaitMessage("104"), "all");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Text(ReceiveMessage("102")), "");

    // The host program may remove any player.
    EXPECT_EQ(RemovePeer("104"), 1);
    EXPECT_TRUE(host::WaitUntil([] { return CountPeers() == 2; }));
}

TEST_F(NetHost, LongNamesAndTextsAreCut) {
    std::string longName(300, 'n');
    EXPECT_EQ(Text(AddLocalPeer(StrVal(longName.c_str()))), "101");
    EXPECT_EQ(Text(GetPeerName("101")), std::string(127, 'n'));
    std::string longText(5000, 't');
    EXPECT_EQ(SendTextMessage("101", "101", StrVal(longText.c_str())), 1);
    EXPECT_EQ(AwaitMessage("101"), std::string(1024, 't'));
}

TEST_F(NetHost, RemovingANonIdChangesNothing) {
    // (That nothing goes on the wire is checked against a scripted server.)
    EXPECT_EQ(Text(AddLocalPeer("a")), "101");
    EXPECT_EQ(RemovePeer("-5"), 1);
    EXPECT_EQ(RemovePeer("abc"), 1);  // reads as 0: the server, not a player
    EXPECT_EQ(CountPeers(), 1);
}

TEST_F(NetHost, AnEmptyNameHasNoNameAnswer) {
    EXPECT_EQ(Text(AddLocalPeer("")), "101");
    EXPECT_EQ(Text(GetPeerName("101")), "NO_DATA");  // about 5 s: the server stays silent
}

TEST_F(NetHost, HostingAgainEndsTheFirstSession) {
    EXPECT_EQ(Text(AddLocalPeer("a")), "101");
    uint16_t second = nettest::FreePort();
    ASSERT_EQ(HostSession(PortText(second)), 1);
    EXPECT_EQ(engine.netSession->localPeers.count, 0);
    nettest::RawPeer old;
    EXPECT_FALSE(old.Connect(port));
    // Ids start again at 101 in the new session.
    EXPECT_EQ(Text(AddLocalPeer("b")), "101");
}

TEST(NetSessionPort, FollowsTheDefaultAndSixteenBitRule) {
    struct Case {
        const char* text;
        NLushort port;
    } cases[] = {{"0", 26000}, {"-5", 26000}, {"", 26000}, {"abc", 26000}, {"70000", 4464},
                 {"26001.9", 26001}, {"1e300", 0}, {"65536", 0}, {"80", 80}};  // out of range: the integer indefinite, low bits 0
    for (const Case& c : cases) EXPECT_EQ(SessionPort(StrVal(c.text)), c.port) << c.text;
}

TEST(NetAddressList, JoinsWithBarsAndStopsNearTheLimit) {
    NLaddress one[1] = {{0x0A000001u, 0, NL_TRUE}};
    EXPECT_EQ(JoinAddressTexts(one, 1), "10.0.0.1");
    std::vector<NLaddress> two = {{0x7F000001u, 0, NL_TRUE}, {0xC0A80102u, 0, NL_TRUE}};
    EXPECT_EQ(JoinAddressTexts(two.data(), 2), "127.0.0.1|192.168.1.2");
    // 400 addresses of 16 characters with "|": the text stops once the total
    // plus 32 passes 4096, the last address keeping its bar.
    std::vector<NLaddress> many(400, NLaddress{0xC0A8C8C8u, 0, NL_TRUE});
    std::string text = JoinAddressTexts(many.data(), 400);
    EXPECT_LE(text.size(), 4096u);
    EXPECT_GT(text.size() + 32, 4096u);
    EXPECT_EQ(text.back(), '|');
    EXPECT_EQ(JoinAddressTexts(nullptr, 0), "");
}

TEST(NetAddressList, ListsThisMachineAndEndsTheSession) {
    engine.netSession = CreateNetSession();
    StrVal list = ListLocalAddresses();
    // Port 26000 may be taken on a shared machine; then the text is empty.
    std::string text = Text(list);
    if (!text.empty()) {
        EXPECT_NE(text.find("127.0.0.1"), std::string::npos);
        EXPECT_NE(text.back(), '|');
    }
    CloseNetSession(engine.netSession);
    engine.netSession = nullptr;
}

TEST(NetNoSession, CommandsFailQuietly) {
    engine.netSession = nullptr;
    EXPECT_EQ(HostSession("1"), 0);
    EXPECT_EQ(Text(AddLocalPeer("a")), "-1");
    EXPECT_EQ(CountPeers(), 0);
    EXPECT_EQ(Text(GetPeerName("101")), "NO_DATA");
    EXPECT_EQ(Text(GetPeerIdByIndex(0)), "0");
    EXPECT_EQ(SendTextMessage("1", "2", "x"), 0);
    EXPECT_EQ(RemovePeer("101"), 1);
}

}  // namespace
