// NetThreadMain: one cycle every 10 ms. Every message the host reads is
// tagged with its socket: only the host's own connection may hand this
// program ids and answers, and only accepted sockets are served, each for
// the players registered on it.
#include "net/net_thread.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "net/net_message.h"
#include "runtime/error_log.h"

namespace {

constexpr int kPollMax = 100;
constexpr int kCycleMs = 10;
constexpr int kStopPollMs = 50;
// Messages taken from the server connection per cycle; the rest wait in the
// socket for the next cycle, so a flood cannot grow the inbox without end.
constexpr int kConnectionReadsPerCycle = 256;
// Connections taken from the listening socket per cycle, so that none waits
// there behind a full table: those beyond the cap are closed at once.
constexpr int kAcceptsPerCycle = 256;
constexpr int kDropReportMs = 1000;

std::atomic<int> helloTimeoutMs{kNetHelloTimeoutMs};

using Clock = std::chrono::steady_clock;

struct Connection {
    NLsocket socket;
    int players;
    bool own;      // the hosting program's own connection to itself
    bool greeted;  // its hello was answered (the own connection needs none)
    Clock::time_point accepted;
};

struct NetThread {
    NetSession* session = nullptr;
    NLint group = NL_INVALID;
    std::vector<Connection> connections;
    NetMessage work{};
    // Queue drops already written to the diagnostic log, and when.
    int32_t reportedDrops = 0;
    Clock::time_point lastDropReport{};
    int32_t lastDropFrom = 0;
    int32_t lastDropTo = 0;
};

void Lock(NetSession& s) { nlMutexLock(&s.mutex); }
void Unlock(NetSession& s) { nlMutexUnlock(&s.mutex); }

Connection* FindConnection(NetThread& t, NLsocket socket) {
    for (Connection& c : t.connections) {
        if (c.socket == socket) return &c;
    }
    return nullptr;
}

NetPeer* FindRegistered(NetSession& s, int32_t id) {
    for (NetPeer* p = s.registry.head; p; p = p->next) {
        if (p->id == id) return p;
    }
    return nullptr;
}

void RemoveRegistered(NetThread& t, NetPeer* peer) {
    if (Connection* c = FindConnection(t, peer->socket)) --c->players;
    UnlinkPeer(t.session->registry, peer);
    FreePeer(peer);
}

// Whether the host's own program is on the other end of an accepted socket.
bool IsOwnConnection(NetSession& s, NLsocket accepted) {
    NLaddress remote{}, local{};
    if (!nlGetRemoteAddr(accepted, &remote) || !nlGetLocalAddr(s.connectionSocket, &local))
        return false;
    return remote.host == local.host && remote.port == local.port;
}

void DropConnection(NetThread& t, NLsocket socket) {
    nlGroupDeleteSocket(t.group, socket);
    nlClose(socket);
    // Every player of a participant that is gone leaves with it.
    NetPeer* p = t.session->registry.head;
    while (p) {
        NetPeer* next = p->next;
        if (p->socket == socket) {
            UnlinkPeer(t.session->registry, p);
            FreePeer(p);
        }
        p = next;
    }
    for (size_t i = 0; i < t.connections.size(); ++i) {
        if (t.connections[i].socket == socket) {
            t.connections.erase(t.connections.begin() + static_cast<long>(i));
            break;
        }
    }
}

// What a participant may send: announces, removals of its own players (the
// host's own connection may remove anyone), and everything else only in the
// name of a player registered on the same socket.
bool SenderAllowed(NetThread& t, const Connection& c, const NetMessage& m) {
    if (m.header.kind == kNetAnnounce) return true;
    NetPeer* sender = FindRegistered(*t.session, m.header.from);
    bool ownPlayer = sender != nullptr && sender->socket == c.socket;
    if (m.header.kind == kNetRemove) return ownPlayer || (c.own && sender != nullptr);
    return ownPlayer;
}

// Participants that have not said hello in time go, so that sockets which
// never speak cannot hold the table.
void DropSilentConnections(NetThread& t) {
    Clock::time_point deadline = Clock::now() - std::chrono::milliseconds(helloTimeoutMs.load());
    std::vector<NLsocket> silent;
    for (const Connection& c : t.connections) {
        if (!c.greeted && c.accepted < deadline) silent.push_back(c.socket);
    }
    for (NLsocket socket : silent) DropConnection(t, socket);
}

void AppendInbox(NetSession& s, const NetMessage& m, NLsocket source) {
    NetQueuedMessage* entry = new NetQueuedMessage();
    entry->message = m;
    entry->source = source;
    AppendMessage(s.inbox, entry);
}

// Step 2: free discarded local peers, announce new ones.
void AnnounceLocalPeers(NetThread& t) {
    NetSession& s = *t.session;
    Lock(s);
    NetPeer* peer = s.localPeers.head;
    while (peer) {
        NetPeer* next = peer->next;
        if (peer->id == kPeerDiscarded) {
            UnlinkPeer(s.localPeers, peer);
            FreePeer(peer);
        } else if (peer->id == kPeerNew) {
            uint8_t record[kNetPlayerRecordSize];
            std::memset(record, 0, sizeof record);
            const int32_t minusOne = -1;
            std::memcpy(record, &minusOne, 4);
            std::memcpy(record + 4, &minusOne, 4);
            record[8] = peer->hidden;
            std::memcpy(record + 10, peer->name, kNetMaxName + 1);
            t.work = MakeMessage(kNetAnnounce, 0, -1);
            SetPayload(t.work, record, kNetPlayerRecordSize);
            Unlock(s);
            WriteMessage(s.connectionSocket, t.work);
            Lock(s);
            // Only this thread frees peers, so peer is still valid; a command
            // that gave it up meanwhile keeps its -2.
            if (peer->id == kPeerNew) peer->id = kPeerAnnounced;
            next = peer->next;
        }
        peer = next;
    }
    Unlock(s);
}

// Step 3.
void ReadConnection(NetThread& t) {
    NetSession& s = *t.session;
    for (int i = 0; i < kConnectionReadsPerCycle; ++i) {
        if (!ReadMessage(s.connectionSocket, t.work)) break;
        AppendInbox(s, t.work, s.connectionSocket);
    }
}

// Step 4; false when the session has ended.
bool ReadParticipants(NetThread& t) {
    NetSession& s = *t.session;
    for (int i = 0; i < kAcceptsPerCycle; ++i) {
        NLsocket accepted = nlAcceptConnection(s.listenSocket);
        if (accepted == NL_INVALID) {
            NLenum error = nlGetError();
            if (error == NL_SYSTEM_ERROR || error == NL_NOT_LISTEN) {
                Lock(s);
                s.stopFlag = 1;
                Unlock(s);
                return false;
            }
            break;
        }
        if (static_cast<int>(t.connections.size()) >= kNetMaxConnections ||
            !nlGroupAddSocket(t.group, accepted)) {
            nlClose(accepted);
            continue;
        }
        bool own = IsOwnConnection(s, accepted);
        t.connections.push_back(Connection{accepted, 0, own, own, Clock::now()});
    }
    DropSilentConnections(t);
    NLsocket ready[kPollMax];
    NLint count = nlPollGroup(t.group, NL_READ_STATUS, ready, kPollMax, 0);
    for (NLint i = 0; i < count; ++i) {
        Connection* c = FindConnection(t, ready[i]);
        if (c == nullptr) continue;
        int result = 0;
        if (ReadMessage(ready[i], t.work, &result)) {
            if (SenderAllowed(t, *c, t.work)) AppendInbox(s, t.work, ready[i]);
        } else if (result < 0 && nlGetError() != NL_BUFFER_SIZE) {
            // Closed, reset or out of step: the participant is gone. (An
            // oversize packet was dropped and the socket goes on.)
            DropConnection(t, ready[i]);
        }
    }
    return true;
}

void NoteDrop(NetThread& t, const NetMessage& m) {
    t.lastDropFrom = m.header.from;
    t.lastDropTo = m.header.to;
}

// Writes queue drops to the diagnostic log, at most once a second (always
// when final), without the mutex held.
void ReportDrops(NetThread& t, bool final) {
    NetSession& s = *t.session;
    Lock(s);
    int32_t dropped = s.droppedMessages;
    Unlock(s);
    if (dropped == t.reportedDrops) return;
    Clock::time_point now = Clock::now();
    if (!final && t.reportedDrops != 0 && now - t.lastDropReport < std::chrono::milliseconds(kDropReportMs))
        return;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Network: a full queue dropped %d message(s), the last from %d to %d (%d in all)",
                  static_cast<int>(dropped - t.reportedDrops), static_cast<int>(t.lastDropFrom),
                  static_cast<int>(t.lastDropTo), static_cast<int>(dropped));
    AppendErrorLog(line);
    t.reportedDrops = dropped;
    t.lastDropReport = now;
}

// Step 5: texts for this program's players.
void DeliverLocal(NetThread& t) {
    NetSession& s = *t.session;
    Lock(s);
    NetQueuedMessage* entry = s.inbox.head;
    while (entry) {
        NetQueuedMessage* next = entry->next;
        const NetMessage& m = entry->message;
        if (m.header.kind == kNetText) {
            bool taken = false;
            for (NetPeer* p = s.localPeers.head; p; p = p->next) {
                if (p->id != m.header.to) continue;
                if (!QueueCopy(s, p->queue, m, entry->source)) NoteDrop(t, m);
                if (m.header.to != -1) {
                    taken = true;
                    break;
                }
            }
            if (taken) {
                UnlinkMessage(s.inbox, entry);
                delete entry;
            }
        }
        entry = next;
    }
    Unlock(s);
}

void Answer(NetSession& s, NetMessage& answer, int32_t requester) {
    NetPeer* p = FindRegistered(s, requester);
    if (p) WriteMessage(p->socket, answer);
}

void Register(NetThread& t, const NetMessage& m, NLsocket source) {
    NetSession& s = *t.session;
    Connection* c = FindConnection(t, source);
    if (c == nullptr || m.header.length < kNetPlayerRecordNeeded) return;
    if (c->players >= kNetMaxPlayersPerConnection || s.nextPeerId == INT32_MAX) return;
    char name[kNetMaxName + 1];
    std::memcpy(name, m.payload + 10, kNetMaxName);
    name[kNetMaxName] = 0;
    int32_t id = s.nextPeerId++;
    AppendPeer(s.registry, NewPeer(source, id, m.payload[8] != 0 ? 1 : 0, name));
    ++c->players;
    NetMessage answer = MakeMessage(kNetIdAssignment, id, 0);
    WriteMessage(source, answer);
}

// Step 6: the server's work on what participants sent.
void Serve(NetThread& t) {
    NetSession& s = *t.session;
    for (NetQueuedMessage* entry = s.inbox.head; entry; entry = entry->next) {
        if (entry->source == s.connectionSocket) continue;  // never serve our own input
        NetMessage& m = entry->message;
        const int32_t from = m.header.from;
        switch (m.header.kind) {
        case kNetText:
            if (m.header.to == -1) {
                for (NetPeer* p = s.registry.head; p; p = p->next) {
                    if (p->hidden || p->id == from) continue;
                    NetMessage copy = m;
                    copy.header.to = p->id;
                    WriteMessage(p->socket, copy);
                }
            } else if (NetPeer* p = FindRegistered(s, m.header.to)) {
                WriteMessage(p->socket, m);
            }
            break;
        case kNetAnnounce:
            if (m.header.to == 0) Register(t, m, entry->source);
            break;
        case kNetRemove:
            if (m.header.to != 0) break;
            for (NetPeer* p = s.registry.head; p;) {
                NetPeer* next = p->next;
                if (p->id == from) RemoveRegistered(t, p);
                p = next;
            }
            break;
        case kNetCountRequest:
        case kNetIdByIndexRequest:
        case kNetNameRequest:
        case kNetHelloRequest: {
            if (m.header.to != 0) break;
            NetMessage answer = MakeMessage(m.header.kind, from, 0);
            int32_t value = 0;
            if (m.header.kind == kNetCountRequest) {
                int32_t count = 0;
                for (NetPeer* p = s.registry.head; p; p = p->next) count += p->hidden ? 0 : 1;
                SetPayloadInt(answer, count);
            } else if (m.header.kind == kNetIdByIndexRequest) {
                if (!PayloadInt(m, &value)) break;
                int32_t index = value < 0 ? 0 : value;
                int32_t id = 0;
                for (NetPeer* p = s.registry.head; p; p = p->next) {
                    if (p->hidden) continue;
                    if (index-- == 0) {
                        id = p->id;
                        break;
                    }
                }
                SetPayloadInt(answer, id);
            } else if (m.header.kind == kNetNameRequest) {
                if (!PayloadInt(m, &value)) break;
                NetPeer* p = FindRegistered(s, value);
                if (p == nullptr || p->name[0] == 0) break;
                SetPayload(answer, p->name, static_cast<int>(std::strlen(p->name)));
            } else {
                SetPayloadInt(answer, 1);
                if (Connection* c = FindConnection(t, entry->source)) c->greeted = true;
            }
            Answer(s, answer, from);
            break;
        }
        default:
            break;
        }
    }
}

// Step 7: ids and answers the server sent this program.
void TakeAnswers(NetThread& t) {
    NetSession& s = *t.session;
    Lock(s);
    NetQueuedMessage* entry = s.inbox.head;
    while (entry) {
        NetQueuedMessage* next = entry->next;
        const NetMessage& m = entry->message;
        if (entry->source == s.connectionSocket && m.header.from == 0) {
            if (m.header.kind == kNetIdAssignment) {
                for (NetPeer* p = s.localPeers.head; p; p = p->next) {
                    if (p->id == kPeerAnnounced) {
                        if (m.header.to > 0) p->id = m.header.to;
                        break;
                    }
                }
            } else if (m.header.kind >= 100) {
                if (!QueueCopy(s, s.replyQueue, m, entry->source)) NoteDrop(t, m);
            }
        }
        entry = next;
    }
    Unlock(s);
    // Step 8: nothing survives in the inbox.
    FreeMessageQueue(s.inbox);
}

bool StopRequested(NetSession& s) {
    Lock(s);
    bool stop = s.stopFlag != 0;
    Unlock(s);
    return stop;
}

}  // namespace

void* NetThreadMain(void* data) {
    NetThread t;
    t.session = static_cast<NetSession*>(data);
    NetSession& s = *t.session;
    t.group = nlGroupCreate();
    bool hosting = s.listenSocket != NL_INVALID;
    while (!StopRequested(s)) {
        AnnounceLocalPeers(t);
        ReadConnection(t);
        if (hosting && (t.group == NL_INVALID || !ReadParticipants(t))) {
            FreeMessageQueue(s.inbox);
            break;
        }
        DeliverLocal(t);
        if (hosting) Serve(t);
        TakeAnswers(t);
        ReportDrops(t, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(kCycleMs));
    }
    ReportDrops(t, true);
    // The accepted sockets and the group are the thread's own; the listening
    // and connection sockets stay for the reset or shutdown to close.
    for (const Connection& c : t.connections) nlClose(c.socket);
    if (t.group != NL_INVALID) nlGroupDestroy(t.group);
    Lock(s);
    s.runningFlag = 0;
    s.stopFlag = 1;
    Unlock(s);
    return nullptr;
}

void SetNetHelloTimeoutMs(int ms) { helloTimeoutMs = ms; }

bool StartNetThread(NetSession& session) {
    Lock(session);
    session.stopFlag = 0;
    session.runningFlag = 1;
    Unlock(session);
    session.thread = nlThreadCreate(NetThreadMain, &session, NL_TRUE);
    if (session.thread == static_cast<NLthreadID>(NL_INVALID)) {
        Lock(session);
        session.stopFlag = 1;
        session.runningFlag = 0;
        Unlock(session);
        return false;
    }
    return true;
}

void StopNetThread(NetSession& session) {
    Lock(session);
    session.stopFlag = 1;
    Unlock(session);
    for (;;) {
        Lock(session);
        bool running = session.runningFlag != 0;
        Unlock(session);
        if (!running) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
    }
    if (session.thread != static_cast<NLthreadID>(NL_INVALID)) {
        nlThreadJoin(session.thread, nullptr);
        session.thread = static_cast<NLthreadID>(NL_INVALID);
    }
}
