// The session records: messages, peers, their lists and the NetSession the
// engine keeps one of, with its creation at start-up and its end at shutdown.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/nl/nl.h"

constexpr int kNetHeaderSize = 17;
constexpr int kNetMaxPayload = 1024;
constexpr int kNetMaxName = 127;       // characters; the field holds one more
constexpr int32_t kNetFirstPeerId = 101;

enum NetMessageKind : uint8_t {
    kNetAnnounce = 1,
    kNetIdAssignment = 2,
    kNetText = 3,
    kNetRemove = 4,
    kNetCountRequest = 101,
    kNetIdByIndexRequest = 102,
    kNetNameRequest = 103,
    kNetHelloRequest = 104,
};

// A local peer's id field holds its state until it has an id.
enum NetPeerState : int32_t {
    kPeerNew = -1,        // created, not yet announced
    kPeerDiscarded = -2,  // to be freed by the network thread
    kPeerAnnounced = -3,  // waiting for its id
};

// The 17 header bytes, decoded. On the wire they are written field by field:
// tag, u8 kind, then i32 length, to and from, little-endian, no padding.
struct NetMessageHeader {
    char tag[4];
    uint8_t kind;
    int32_t length;
    int32_t to;
    int32_t from;
};

// One message record: the header and room for the payload plus a terminator.
struct NetMessage {
    NetMessageHeader header;
    uint8_t payload[kNetMaxPayload + 1];
};

struct NetQueuedMessage {
    NetQueuedMessage* prev;
    NetQueuedMessage* next;
    NetMessage message;
    NLsocket source;  // the socket it was read from (host: who may send what)
};

// A queue (a player's texts, or the answers) holds at most this much memory;
// a reader that falls behind for seconds still loses nothing.
constexpr size_t kNetQueueBytes = 4 * 1024 * 1024;
constexpr int kNetQueueLimit = static_cast<int>(kNetQueueBytes / sizeof(NetQueuedMessage));

struct MessageQueue {
    NetQueuedMessage* head;
    NetQueuedMessage* tail;
    int32_t count;
};

struct NetPeer {
    NetPeer* prev;
    NetPeer* next;
    NLsocket socket;  // -1 for a local peer; the accepted socket in the registry
    int32_t id;       // id, or a NetPeerState
    uint8_t hidden;   // 1 for a request peer
    char name[kNetMaxName + 1];
    MessageQueue queue;
};

struct PeerList {
    NetPeer* head;
    NetPeer* tail;
    int32_t count;
};

struct NetSession {
    int32_t nextPeerId;
    int32_t requestPeerId;
    NLsocket listenSocket;
    NLsocket connectionSocket;
    PeerList localPeers;
    PeerList registry;
    int32_t networkType;
    int32_t connectionType;
    uint8_t stopFlag;
    uint8_t runningFlag;
    NLmutex mutex;
    MessageQueue inbox;
    MessageQueue replyQueue;
    NLthreadID thread;        // the running network thread, joined when it stops
    int32_t droppedMessages;  // dropped because a queue was full; under the mutex
};

// Start-up's creation: empty lists, sockets -1, next id 101, no request peer,
// stop flag 1, running flag 0 and a new mutex. Does not start the library.
NetSession* CreateNetSession();
// Shutdown's end of the session: removal messages for this program's
// announced peers, the thread stopped, sockets closed, the library shut down,
// everything freed. Null does nothing; the caller clears its pointer.
void CloseNetSession(NetSession* session);

// List operations. Entries are appended at the tail and taken from anywhere.
void AppendPeer(PeerList& list, NetPeer* peer);
void UnlinkPeer(PeerList& list, NetPeer* peer);
NetPeer* NewPeer(NLsocket socket, int32_t id, uint8_t hidden, const char* name);
void FreePeer(NetPeer* peer);  // with its queue
void FreePeerList(PeerList& list);
void AppendMessage(MessageQueue& queue, NetQueuedMessage* entry);
void UnlinkMessage(MessageQueue& queue, NetQueuedMessage* entry);
void FreeMessageQueue(MessageQueue& queue);
// Appends a copy of message unless the queue holds kNetQueueLimit already;
// false (and the session's drop count grows) when it was dropped. The caller
// holds the mutex and reports the drop to the diagnostic log.
bool QueueCopy(NetSession& session, MessageQueue& queue, const NetMessage& message, NLsocket source);
