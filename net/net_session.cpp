// The NetSession's life at engine level and the list operations every part
// of the network code uses.
#include "net/net_session.h"

#include <cstring>
#include <vector>

#include "net/net_message.h"
#include "net/net_thread.h"

// Appends at the tail and clears next, so links left from an earlier list are not carried over;
// the peer must not already be in this list.
void AppendPeer(PeerList& list, NetPeer* peer) {
    peer->next = nullptr;
    peer->prev = list.tail;
    if (list.tail) {
        list.tail->next = peer;
    } else {
        list.head = peer;
    }
    list.tail = peer;
    ++list.count;
}

// The peer must belong to this list, or the head, tail or count go wrong; its links are cleared so
// it can be appended again.
void UnlinkPeer(PeerList& list, NetPeer* peer) {
    if (peer->prev) {
        peer->prev->next = peer->next;
    } else {
        list.head = peer->next;
    }
    if (peer->next) {
        peer->next->prev = peer->prev;
    } else {
        list.tail = peer->prev;
    }
    peer->prev = peer->next = nullptr;
    --list.count;
}

NetPeer* NewPeer(NLsocket socket, int32_t id, uint8_t hidden, const char* name) {
    NetPeer* peer = new NetPeer();
    peer->socket = socket;
    peer->id = id;
    peer->hidden = hidden;
    // Names are cut to what the field holds.
    std::strncpy(peer->name, name ? name : "", kNetMaxName);
    peer->name[kNetMaxName] = 0;
    return peer;
}

void FreePeer(NetPeer* peer) {
    // The peer's queued messages are freed with it.
    FreeMessageQueue(peer->queue);
    delete peer;
}

void FreePeerList(PeerList& list) {
    // Always unlinks the head, so the list ends empty and count returns to 0.
    while (list.head) {
        NetPeer* peer = list.head;
        UnlinkPeer(list, peer);
        FreePeer(peer);
    }
}

// Same tail append as AppendPeer, for message entries.
void AppendMessage(MessageQueue& queue, NetQueuedMessage* entry) {
    entry->next = nullptr;
    entry->prev = queue.tail;
    if (queue.tail) {
        queue.tail->next = entry;
    } else {
        queue.head = entry;
    }
    queue.tail = entry;
    ++queue.count;
}

// Same unlink as UnlinkPeer; the entry must be in this queue.
void UnlinkMessage(MessageQueue& queue, NetQueuedMessage* entry) {
    if (entry->prev) {
        entry->prev->next = entry->next;
    } else {
        queue.head = entry->next;
    }
    if (entry->next) {
        entry->next->prev = entry->prev;
    } else {
        queue.tail = entry->prev;
    }
    entry->prev = entry->next = nullptr;
    --queue.count;
}

void FreeMessageQueue(MessageQueue& queue) {
    while (queue.head) {
        NetQueuedMessage* entry = queue.head;
        UnlinkMessage(queue, entry);
        delete entry;
    }
}

// The message is stored by value. A full queue (kNetQueueLimit entries) refuses it: false, and the
// session's dropped count goes up by one.
bool QueueCopy(NetSession& session, MessageQueue& queue, const NetMessage& message, NLsocket source) {
    // A peer that never reads its messages must not grow memory without end.
    if (queue.count >= kNetQueueLimit) {
        ++session.droppedMessages;
        return false;
    }
    NetQueuedMessage* entry = new NetQueuedMessage();
    entry->message = message;
    entry->source = source;
    AppendMessage(queue, entry);
    return true;
}

NetSession* CreateNetSession() {
    NetSession* session = new NetSession();
    session->nextPeerId = kNetFirstPeerId;
    session->requestPeerId = -1;
    session->listenSocket = NL_INVALID;
    session->connectionSocket = NL_INVALID;
    session->localPeers = PeerList{nullptr, nullptr, 0};
    session->registry = PeerList{nullptr, nullptr, 0};
    session->networkType = NL_IP;
    session->connectionType = NL_RELIABLE_PACKETS;
    // A fresh session is stopped and has no thread running.
    session->stopFlag = 1;
    session->runningFlag = 0;
    // The handle is cleared before nlMutexInit fills it in.
    session->mutex = nullptr;
    nlMutexInit(&session->mutex);
    session->inbox = MessageQueue{nullptr, nullptr, 0};
    session->replyQueue = MessageQueue{nullptr, nullptr, 0};
    session->thread = static_cast<NLthreadID>(NL_INVALID);
    session->droppedMessages = 0;
    return session;
}

void CloseNetSession(NetSession* session) {
    if (session == nullptr) return;
    // Tell the server that this program's players leave. The ids are taken
    // under the mutex; the writes happen without it.
    std::vector<int32_t> leaving;
    nlMutexLock(&session->mutex);
    for (NetPeer* peer = session->localPeers.head; peer; peer = peer->next) {
        if (peer->id >= 0) leaving.push_back(peer->id);
    }
    nlMutexUnlock(&session->mutex);
    for (int32_t id : leaving) {
        NetMessage remove = MakeMessage(kNetRemove, 0, id);
        WriteMessage(session->connectionSocket, remove);
    }
    // The remove messages go out while the connection socket is still open; the thread is then
    // stopped before sockets, library and mutex are released.
    StopNetThread(*session);
    if (session->listenSocket != NL_INVALID) {
        nlClose(session->listenSocket);
        session->listenSocket = NL_INVALID;
    }
    if (session->connectionSocket != NL_INVALID) {
        nlClose(session->connectionSocket);
        session->connectionSocket = NL_INVALID;
    }
    nlShutdown();
    // The mutex is destroyed only once the thread is stopped; the queues and lists freed after it
    // are reached by nothing else by then.
    nlMutexDestroy(&session->mutex);
    FreeMessageQueue(session->replyQueue);
    FreeMessageQueue(session->inbox);
    FreePeerList(session->registry);
    FreePeerList(session->localPeers);
    delete session;
}
