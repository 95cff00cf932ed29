// Hosting, joining and the local address list, with the session reset all
// three begin with.
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "net/net_commands.h"
#include "net/net_message.h"
#include "net/net_thread.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"

namespace {

// Upper bound for the text ListLocalAddresses returns, checked in JoinAddressTexts.
constexpr size_t kAddressTextLimit = 4096;
// Room kept below kAddressTextLimit: the join stops once the text comes within this many bytes of
// the limit.
constexpr size_t kAddressHeadroom = 32;

// Closes each socket that is open and sets it to NL_INVALID, so a later call or a reset finds
// nothing left to close.
void CloseSockets(NetSession& s) {
    if (s.listenSocket != NL_INVALID) {
        nlClose(s.listenSocket);
        s.listenSocket = NL_INVALID;
    }
    if (s.connectionSocket != NL_INVALID) {
        nlClose(s.connectionSocket);
        s.connectionSocket = NL_INVALID;
    }
}

}  // namespace

NLushort SessionPort(const StrVal& text) {
    // An empty text reads as 0 and so gives the default port.
    double value = StrValLength(text) ? ParseNumber(StrValCStr(text)) : 0;
    // Written as a negated test so that a NaN from ParseNumber also falls back to 26000; zero and
    // negative values do too.
    if (!(value > 0)) return kNetDefaultPort;
    // Worked example: "70000" gives 70000 & 0xFFFF = 4464.
    return static_cast<NLushort>(DoubleToInt64(value) & 0xFFFF);
}

void ResetSession(NetSession& s) {
    // The thread is stopped before anything it works with is closed or freed.
    StopNetThread(s);
    CloseSockets(s);
    FreePeerList(s.localPeers);
    FreePeerList(s.registry);
    s.networkType = NL_IP;
    s.connectionType = NL_RELIABLE_PACKETS;
    s.nextPeerId = kNetFirstPeerId;
    // With no request peer, the next SendRequest registers a new hidden one before sending.
    s.requestPeerId = -1;
    // Shutting the library down and initialising it again starts each session afresh; the network
    // is selected only when the init succeeded.
    nlShutdown();
    if (nlInit()) nlSelectNetwork(s.networkType);
}

double HostSession(const StrVal& port) {
    NetSession* s = engine.netSession;
    if (s == nullptr) return 0;
    // The port is read before the reset.
    NLushort number = SessionPort(port);
    ResetSession(*s);
    s->listenSocket = nlOpen(number, s->connectionType);
    if (s->listenSocket == NL_INVALID) return 0;
    if (!nlListen(s->listenSocket)) {
        nlClose(s->listenSocket);
        s->listenSocket = NL_INVALID;
        return 0;
    }
    // The host also connects to its own listening port on the local address, so it reaches the
    // session through a connection socket as a joining program does.
    s->connectionSocket = nlOpen(0, s->connectionType);
    if (s->connectionSocket == NL_INVALID) return 0;
    NLaddress address{};
    nlGetLocalAddr(s->connectionSocket, &address);
    nlSetAddrPort(&address, number);
    if (!nlConnect(s->connectionSocket, &address)) {
        nlClose(s->connectionSocket);
        s->connectionSocket = NL_INVALID;
        return 0;
    }
    // 1 only when the listening socket, the self-connection and the thread all succeeded.
    return StartNetThread(*s) ? 1 : 0;
}

double JoinSession(const StrVal& serverAddress, const StrVal& port) {
    NetSession* s = engine.netSession;
    if (s == nullptr) return 0;
    NLushort number = SessionPort(port);
    ResetSession(*s);
    s->connectionSocket = nlOpen(0, s->connectionType);
    if (s->connectionSocket == NL_INVALID) return 0;
    NLaddress address{};
    // An empty server address joins a session on this machine.
    if (StrValLength(serverAddress) == 0) {
        nlGetLocalAddr(s->connectionSocket, &address);
    } else {
        nlGetAddrFromName(StrValCStr(serverAddress), &address);
    }
    nlSetAddrPort(&address, number);
    if (!nlConnect(s->connectionSocket, &address)) {
        nlClose(s->connectionSocket);
        s->connectionSocket = NL_INVALID;
        return 0;
    }
    // Joining succeeds only when the server answers the hello within the request wait; otherwise
    // the thread is stopped and both sockets closed.
    if (StartNetThread(*s)) {
        NetMessage hello = MakeMessage(kNetHelloRequest, 0, 0);
        if (SendRequest(*s, hello)) return 1;
    }
    StopNetThread(*s);
    CloseSockets(*s);
    return 0;
}

std::string JoinAddressTexts(const NLaddress* addresses, int count) {
    std::string text;
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        char one[NL_MAX_STRING_LENGTH];
        // An address that cannot be converted adds an empty piece but keeps its separator.
        std::string piece = nlAddrToString(&addresses[i], one) ? one : "";
        if (i + 1 < count) piece += "|";
        text += piece;
        total += piece.size();
        // The check comes after the append, so one piece can pass the headroom; the text stops
        // once it is longer than 4064 bytes.
        if (total + kAddressHeadroom > kAddressTextLimit) break;
    }
    return text;
}

StrVal ListLocalAddresses() {
    NetSession* s = engine.netSession;
    if (s == nullptr) return StrVal();
    ResetSession(*s);
    // A socket on the default port is held open while the local addresses are read.
    NLsocket probe = nlOpen(kNetDefaultPort, s->connectionType);
    if (probe == NL_INVALID) return StrVal();
    NLint count = 0;
    NLaddress* list = nlGetAllLocalAddr(&count);
    std::vector<NLaddress> addresses;
    // The list is copied before the probe closes; a null list or a count of 0 gives the empty
    // text.
    if (list) addresses.assign(list, list + count);
    nlClose(probe);
    if (addresses.empty()) return StrVal();
    return StrVal(JoinAddressTexts(addresses.data(), static_cast<int>(addresses.size())).c_str());
}
