// Library start and end, the per-thread error, the global flags and the
// socket table. The init count never goes below 0, so a stray nlShutdown
// cannot tear down a session that another user still runs.
#include <unordered_map>

#include "platform/nl/nl_internal.h"

namespace nl {
namespace {

// Each thread sees only the errors of its own calls.
thread_local NLenum lastError = NL_NO_ERROR;

std::mutex stateMutex;  // guards everything below
// Counts nlInit calls not yet matched by an nlShutdown.
int initCount = 0;
bool networkSelected = false;
bool blockingIo = false;
bool socketStats = false;
// The table holds shared_ptrs, so a Socket removed by TakeSocket or shutdown lives on while any
// caller still holds a SocketRef.
std::unordered_map<NLsocket, SocketRef> socketTable;
NLsocket nextSocketId = 0;
constexpr NLsocket kSocketIdLimit = 200000;  // group ids start above this

}  // namespace

// Only failures call this, so a success never clears an older error.
void SetError(NLenum error) { lastError = error; }

bool LibraryReady() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (initCount == 0) {
        SetError(NL_NO_NETWORK);
        return false;
    }
    if (!networkSelected) {
        SetError(NL_NO_NETWORK);
        return false;
    }
    return true;
}

bool BlockingFlag() {
    std::lock_guard<std::mutex> lock(stateMutex);
    return blockingIo;
}

// Worked case: with nextSocketId at 199999, the handle is 199999 and the next try starts at 0. If
// all 200000 ids are live, NL_INVALID is returned and the callers report NL_OUT_OF_MEMORY.
NLsocket AddSocket(const SocketRef& s) {
    std::lock_guard<std::mutex> lock(stateMutex);
    // Handles count up and wrap, skipping live ones, so a closed handle is
    // not handed out again soon.
    for (NLsocket tries = 0; tries < kSocketIdLimit; ++tries) {
        NLsocket id = nextSocketId;
        nextSocketId = (nextSocketId + 1) % kSocketIdLimit;
        if (socketTable.count(id) == 0) {
            socketTable[id] = s;
            return id;
        }
    }
    return NL_INVALID;
}

// Returns a shared copy, so the caller can use the socket after stateMutex is released.
SocketRef FindSocket(NLsocket socket) {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = socketTable.find(socket);
    if (it == socketTable.end()) {
        SetError(NL_INVALID_SOCKET);
        return nullptr;
    }
    return it->second;
}

SocketRef TakeSocket(NLsocket socket) {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = socketTable.find(socket);
    if (it == socketTable.end()) {
        SetError(NL_INVALID_SOCKET);
        return nullptr;
    }
    SocketRef s = it->second;
    socketTable.erase(it);
    return s;
}

}  // namespace nl

using namespace nl;

// Only the first nlInit, at count 0, resets the flags, the table and the network selection. Flags
// set before it are therefore lost, and nlSelectNetwork is needed again after a full shutdown.
NLboolean nlInit() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (initCount == 0) {
        networkSelected = false;
        blockingIo = false;
        socketStats = false;
        socketTable.clear();
    }
    ++initCount;
    return NL_TRUE;
}

// The table is swapped out under stateMutex and then flushed without it. Each flush takes
// writeLock, so an nlWrite in progress finishes first. Frames the kernel will not take are dropped
// with the map. Descriptors close when their last SocketRef goes.
void nlShutdown() {
    std::unordered_map<NLsocket, SocketRef> closing;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        if (initCount == 0) return;
        if (--initCount > 0) return;
        networkSelected = false;
        closing.swap(socketTable);
    }
    for (auto& entry : closing) {
        std::lock_guard<std::mutex> writeGuard(entry.second->writeLock);
        FlushOut(*entry.second);
    }
    closing.clear();
    ResetGroups();
    ResetAddresses();
}

// Only NL_IP is accepted. A second selection before the last nlShutdown fails with
// NL_SELECT_NET_ERROR.
NLboolean nlSelectNetwork(NLenum network) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (initCount == 0) {
        SetError(NL_NO_NETWORK);
        return NL_FALSE;
    }
    if (network != NL_IP) {
        SetError(NL_INVALID_ENUM);
        return NL_FALSE;
    }
    if (networkSelected) {
        SetError(NL_SELECT_NET_ERROR);
        return NL_FALSE;
    }
    networkSelected = true;
    return NL_TRUE;
}

static NLboolean SetFlag(NLenum name, bool value) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (name == NL_BLOCKING_IO) {
        blockingIo = value;
    } else if (name == NL_SOCKET_STATS) {
        socketStats = value;  // kept for nlGetBoolean; nothing reads statistics
    } else {
        SetError(NL_INVALID_ENUM);
        return NL_FALSE;
    }
    return NL_TRUE;
}

NLboolean nlEnable(NLenum name) { return SetFlag(name, true); }
NLboolean nlDisable(NLenum name) { return SetFlag(name, false); }

// An unknown name also returns NL_FALSE, so only nlGetError tells it apart from a cleared flag.
NLboolean nlGetBoolean(NLenum name) {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (name == NL_BLOCKING_IO) return blockingIo ? NL_TRUE : NL_FALSE;
    if (name == NL_SOCKET_STATS) return socketStats ? NL_TRUE : NL_FALSE;
    SetError(NL_INVALID_ENUM);
    return NL_FALSE;
}

NLenum nlGetError() { return lastError; }
