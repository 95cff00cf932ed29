// Shared state of the network library: the per-thread error, the init count
// and flags, and the socket table. Only the library's own files include this.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/nl/nl.h"

namespace nl {

// Frame of a packet on the wire: 'N' 'L', then the length as big-endian u16.
constexpr int kFrameHeader = 4;
// Bytes a packet socket may hold for a peer that does not read before
// nlWrite refuses further packets.
constexpr size_t kOutQueueLimit = 64 * 1024;

void SetError(NLenum error);

enum class SocketState { Idle, Connecting, Connected, Listening, Broken };

struct Socket {
    ~Socket();

    int fd = -1;
    NLenum type = NL_RELIABLE_PACKETS;
    bool blocking = false;
    // Guarded by stateLock: connection progress and a sticky error.
    std::mutex stateLock;
    SocketState state = SocketState::Idle;
    NLenum brokenError = NL_NO_ERROR;
    // Reads and writes are serialised separately, so one thread can read while
    // another writes.
    std::mutex readLock;
    std::vector<uint8_t> in;   // received bytes not yet handed out (packet mode)
    bool peerClosed = false;   // EOF seen; reported once the buffer is empty
    NLenum readError = NL_NO_ERROR;
    std::mutex writeLock;
    std::vector<uint8_t> out;  // whole frames not yet accepted by the kernel
};

using SocketRef = std::shared_ptr<Socket>;

// The socket table. Handles are never below 0 and stay below the group ids.
NLsocket AddSocket(const SocketRef& s);
// Looks a handle up; null (and NL_INVALID_SOCKET) when it is not open.
SocketRef FindSocket(NLsocket socket);
// Takes a handle out of the table; the descriptor closes with its last user.
SocketRef TakeSocket(NLsocket socket);
bool LibraryReady();  // initialised and a network selected
bool BlockingFlag();

// Packet sockets: true when a whole packet, an end or an error is waiting.
// pull: first take what the kernel holds, without blocking. Caller holds
// readLock.
bool PacketReady(Socket& s, bool pull);
// Sends queued frames without blocking. Caller holds writeLock.
void FlushOut(Socket& s);
// Finishes a non-blocking connect when it has completed; false while pending
// or when it failed (then the socket is broken).
bool CheckConnected(Socket& s);

// Called by the last nlShutdown: groups and the address list go away.
void ResetGroups();
void ResetAddresses();

}  // namespace nl
