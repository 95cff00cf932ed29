// The network thread of a running session: it reads every socket, announces
// and frees local peers, hands ids and answers to the commands, and in the
// hosting program serves the session. Started and stopped only through here.
#pragma once

#include "net/net_session.h"

// Connections and players per connection the server keeps at most; a
// connection beyond the cap is closed as soon as it is accepted.
constexpr int kNetMaxConnections = 64;
constexpr int kNetMaxPlayersPerConnection = 16;
// Time a participant has from its connection to its hello before the server
// closes it (5 s), so silent sockets cannot fill the table. Tests shorten it
// before hosting.
constexpr int kNetHelloTimeoutMs = 5000;
void SetNetHelloTimeoutMs(int ms);

// Marks the thread running before it exists, so a stop cannot be lost to the
// thread's start; false (and nothing running) when it cannot be created.
bool StartNetThread(NetSession& session);
// Sets the stop flag, polls the running flag every 50 ms, then joins.
void StopNetThread(NetSession& session);

void* NetThreadMain(void* session);
