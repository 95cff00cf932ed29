// The BASIC-facing network commands. They work on the engine's NetSession
// and report failure only through their results ("-1", 0, "0", "NO_DATA" or
// the empty text); without a session they fail the same way.
#pragma once

#include <string>

#include "net/net_session.h"
#include "runtime/strval.h"

// Sessions.
double HostSession(const StrVal& port);
double JoinSession(const StrVal& serverAddress, const StrVal& port);
StrVal ListLocalAddresses();

// Players and messages.
StrVal AddLocalPeer(const StrVal& name);
double RemovePeer(const StrVal& id);
double SendTextMessage(const StrVal& from, const StrVal& to, const StrVal& text);
StrVal ReceiveMessage(const StrVal& id);
StrVal GetLastSender();
double CountPeers();
StrVal GetPeerIdByIndex(double index);
StrVal GetPeerName(const StrVal& id);

// Pieces the commands share, also used directly by tests.
constexpr NLushort kNetDefaultPort = 26000;
// Not above 0 gives 26000; otherwise truncated and cut to 16 bits.
NLushort SessionPort(const StrVal& text);
// Stops the thread, closes the sockets, frees the players, restarts the library.
void ResetSession(NetSession& session);
// Sends a request from this program's request peer and waits for the answer.
bool SendRequest(NetSession& session, NetMessage& message);
// The address texts joined by "|", stopping once the text nears 4096 bytes.
std::string JoinAddressTexts(const NLaddress* addresses, int count);
