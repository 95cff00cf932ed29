// Player and message commands: adding and removing players, texts, and the
// requests to the server. They poll the thread's results every 20 ms, at
// most 250 times, with the session mutex held only while looking.
#include <chrono>
#include <cstring>
#include <thread>

#include "net/net_commands.h"
#include "net/net_message.h"
#include "runtime/convert.h"
#include "runtime/engine_state.h"

namespace {

// 250 polls of 20 ms: a request or an id wait gives up after about 5 seconds.
constexpr int kWaitPolls = 250;
constexpr int kWaitPollMs = 20;

// The from id of the last message ReceiveMessage took, shared by all local players; 0 until one is
// taken.
int32_t lastSender = 0;

void Sleep20() { std::this_thread::sleep_for(std::chrono::milliseconds(kWaitPollMs)); }

// An empty text reads as id 0.
int32_t IdFromText(const StrVal& text) { return DoubleToInt(StrValLength(text) ? ParseNumber(StrValCStr(text)) : 0); }

// Appends a local peer; the network thread announces it in its next cycle.
void AppendLocalPeer(NetSession& s, uint8_t hidden, const char* name) {
    // The new peer starts with socket -1 and id kPeerNew; the list is changed only under the
    // mutex, which the network thread also takes.
    nlMutexLock(&s.mutex);
    AppendPeer(s.localPeers, NewPeer(-1, kPeerNew, hidden, name));
    nlMutexUnlock(&s.mutex);
}

// Waits for the id of the peer just appended; gives it up (-2) after the wait.
int32_t WaitForId(NetSession& s) {
    // Only the tail is read: it is the peer just appended unless another append came in between.
    // Any negative id means none has been given yet.
    for (int poll = 0; poll < kWaitPolls; ++poll) {
        nlMutexLock(&s.mutex);
        int32_t id = s.localPeers.tail ? s.localPeers.tail->id : -1;
        nlMutexUnlock(&s.mutex);
        if (id >= 0) return id;
        Sleep20();
    }
    nlMutexLock(&s.mutex);
    // After the wait the tail is marked kPeerDiscarded and the caller gets -1.
    if (s.localPeers.tail) s.localPeers.tail->id = kPeerDiscarded;
    nlMutexUnlock(&s.mutex);
    return -1;
}

}  // namespace

bool SendRequest(NetSession& s, NetMessage& message) {
    // The first request registers a hidden, unnamed local peer; its id is the sender of every
    // later request.
    if (s.requestPeerId < 0) {
        AppendLocalPeer(s, 1, "");
        int32_t id = WaitForId(s);
        if (id < 0) return false;
        s.requestPeerId = id;
    }
    message.header.from = s.requestPeerId;
    message.header.to = 0;
    nlMutexLock(&s.mutex);
    // Emptying the reply queue before writing keeps an answer that arrived late for an earlier
    // request from being taken as this one's.
    FreeMessageQueue(s.replyQueue);
    nlMutexUnlock(&s.mutex);
    // The result of the write is not consulted; a lost request shows only as no answer within the
    // wait.
    WriteMessage(s.connectionSocket, message);
    for (int poll = 0; poll < kWaitPolls; ++poll) {
        nlMutexLock(&s.mutex);
        NetQueuedMessage* answer = s.replyQueue.head;
        if (answer) {
            // The answer replaces the caller's message, so callers read the result from the same
            // record they sent.
            message = answer->message;
            UnlinkMessage(s.replyQueue, answer);
            delete answer;
        }
        nlMutexUnlock(&s.mutex);
        if (answer) return true;
        Sleep20();
    }
    return false;
}

StrVal AddLocalPeer(const StrVal& name) {
    NetSession* s = engine.netSession;
    // The id comes back as a number: -1 without a session or when none arrived in time.
    if (s == nullptr) return StrVal(-1.0);
    AppendLocalPeer(*s, 0, StrValCStr(name));
    return StrVal(static_cast<double>(WaitForId(*s)));
}

double RemovePeer(const StrVal& id) {
    NetSession* s = engine.netSession;
    int32_t peer = IdFromText(id);
    // A negative id or a missing session sends nothing.
    if (s == nullptr || peer < 0) return 1;
    NetMessage message = MakeMessage(kNetRemove, 0, peer);
    WriteMessage(s->connectionSocket, message);
    return 1;
}

double SendTextMessage(const StrVal& from, const StrVal& to, const StrVal& text) {
    NetSession* s = engine.netSession;
    if (s == nullptr) return 0;
    int32_t receiver = IdFromText(to);
    // A to of 0 goes out as -1.
    NetMessage message = MakeMessage(kNetText, receiver == 0 ? -1 : receiver, IdFromText(from));
    // A text longer than a payload is cut to 1024 characters.
    SetPayload(message, StrValCStr(text), StrValLength(text));
    return WriteMessage(s->connectionSocket, message) ? 1 : 0;
}

StrVal ReceiveMessage(const StrVal& id) {
    NetSession* s = engine.netSession;
    if (s == nullptr) return StrVal();
    int32_t peerId = IdFromText(id);
    NetQueuedMessage* taken = nullptr;
    nlMutexLock(&s->mutex);
    // Only the first local peer with that id is looked at, and only its oldest message is taken.
    for (NetPeer* p = s->localPeers.head; p; p = p->next) {
        if (p->id != peerId) continue;
        taken = p->queue.head;
        if (taken) UnlinkMessage(p->queue, taken);
        break;
    }
    nlMutexUnlock(&s->mutex);
    // Once unlinked, the entry is reachable only from here, so it is read and freed after the
    // mutex is released.
    if (taken == nullptr) return StrVal();
    lastSender = taken->message.header.from;
    // The payload is read as a C string: a zero byte inside the text ends it there.
    StrVal text(reinterpret_cast<const char*>(taken->message.payload));
    delete taken;
    return text;
}

StrVal GetLastSender() { return StrVal(static_cast<int>(lastSender)); }

double CountPeers() {
    NetSession* s = engine.netSession;
    if (s == nullptr) return 0;
    NetMessage message = MakeMessage(kNetCountRequest, 0, 0);
    int32_t count = 0;
    // An answer without its number counts as none.
    if (!SendRequest(*s, message) || !PayloadInt(message, &count)) return 0;
    return count;
}

StrVal GetPeerIdByIndex(double index) {
    NetSession* s = engine.netSession;
    int32_t id = 0;
    if (s != nullptr) {
        NetMessage message = MakeMessage(kNetIdByIndexRequest, 0, 0);
        // The index is sent as an i32 after DoubleToInt.
        SetPayloadInt(message, DoubleToInt(index));
        // A failed request or a payload without its number both give id 0.
        if (!SendRequest(*s, message) || !PayloadInt(message, &id)) id = 0;
    }
    return StrVal(static_cast<double>(id));
}

StrVal GetPeerName(const StrVal& id) {
    NetSession* s = engine.netSession;
    if (s == nullptr) return StrVal("NO_DATA");
    NetMessage message = MakeMessage(kNetNameRequest, 0, 0);
    SetPayloadInt(message, IdFromText(id));
    if (!SendRequest(*s, message)) return StrVal("NO_DATA");
    // NO_DATA means only a missing session or no answer; an empty payload in the answer gives the
    // empty text.
    return StrVal(reinterpret_cast<const char*>(message.payload));
}
