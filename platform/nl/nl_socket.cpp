// Sockets over POSIX TCP: open, listen, accept, connect, close, and reads and
// writes in both modes. Packet sockets frame each nlWrite as 'N' 'L' + u16
// big-endian length + bytes; writes are all or nothing, never block, and a
// peer that stops reading makes them fail once its bounded queue is full.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/nl/nl_internal.h"

namespace nl {

void RemoveFromGroups(NLsocket socket);

Socket::~Socket() {
    if (fd >= 0) ::close(fd);
}

namespace {

NLenum ErrnoToError(int err) {
    switch (err) {
    case ECONNRESET:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EPIPE:
    case ENOTCONN:
        return NL_SOCK_DISCONNECT;
    case ECONNREFUSED:
        return NL_CON_REFUSED;
    default:
        return NL_SYSTEM_ERROR;
    }
}

void SetBroken(Socket& s, NLenum error) {
    std::lock_guard<std::mutex> lock(s.stateLock);
    s.state = SocketState::Broken;
    if (s.brokenError == NL_NO_ERROR) s.brokenError = error;
}

SocketState StateOf(Socket& s, NLenum* error) {
    std::lock_guard<std::mutex> lock(s.stateLock);
    if (error) *error = s.brokenError;
    return s.state;
}

void SetOptions(int fd) {
    int one = 1;
    // Messages are small and latency matters more than packing them.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in ToSockaddr(uint32_t host, uint16_t port) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(host);
    sa.sin_port = htons(port);
    return sa;
}

// Length of the whole frame at the front of s.in, 0 while incomplete. A bad
// frame breaks the socket: the stream cannot be resynchronised.
size_t CompleteFrame(Socket& s) {
    if (s.in.size() >= 2 && (s.in[0] != 'N' || s.in[1] != 'L')) {
        SetBroken(s, NL_PACKET_SYNC);
        s.in.clear();
        return 0;
    }
    if (s.in.size() < static_cast<size_t>(kFrameHeader)) return 0;
    size_t length = (static_cast<size_t>(s.in[2]) << 8) | s.in[3];
    if (length > NL_MAX_PACKET_LENGTH) {
        SetBroken(s, NL_PACKET_SYNC);
        s.in.clear();
        return 0;
    }
    size_t frame = kFrameHeader + length;
    return s.in.size() >= frame ? frame : 0;
}

// Moves what the kernel holds into s.in. wait: block until something comes.
void Pull(Socket& s, bool wait) {
    uint8_t chunk[NL_MAX_PACKET_LENGTH + kFrameHeader];
    ssize_t r = recv(s.fd, chunk, sizeof chunk, wait ? 0 : MSG_DONTWAIT);
    if (r > 0) {
        s.in.insert(s.in.end(), chunk, chunk + r);
    } else if (r == 0) {
        s.peerClosed = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        SetBroken(s, ErrnoToError(errno));
    }
}

// Throws away what the peer sent and nobody will read, so that closing the
// descriptor ends the connection with FIN rather than RST (an RST can make
// the peer lose what we wrote last).
void DiscardUnread(int fd) {
    uint8_t chunk[4096];
    for (int i = 0; i < 256; ++i) {
        ssize_t r = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (r <= 0) break;
    }
}

}  // namespace

// 1 connected, 0 still connecting, -1 failed (error set).
int ConnectProgress(Socket& s) {
    std::lock_guard<std::mutex> lock(s.stateLock);
    if (s.state == SocketState::Connected) return 1;
    if (s.state == SocketState::Connecting) {
        pollfd p{s.fd, POLLOUT, 0};
        if (poll(&p, 1, 0) <= 0) {
            SetError(NL_CON_PENDING);
            return 0;
        }
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == 0) {
            s.state = SocketState::Connected;
            return 1;
        }
        s.state = SocketState::Broken;
        s.brokenError = ErrnoToError(err);
    }
    if (s.state == SocketState::Broken) {
        SetError(s.brokenError);
    } else {
        SetError(NL_INVALID_SOCKET);  // never connected, or listening
    }
    return -1;
}

bool CheckConnected(Socket& s) { return ConnectProgress(s) == 1; }

bool PacketReady(Socket& s, bool pull) {
    int progress = ConnectProgress(s);
    if (progress == 0) return false;
    if (progress < 0) return true;  // a read reports the failure
    if (CompleteFrame(s) > 0 || s.peerClosed) return true;
    if (StateOf(s, nullptr) == SocketState::Broken) return true;
    if (!pull) return false;
    Pull(s, false);
    return CompleteFrame(s) > 0 || s.peerClosed || StateOf(s, nullptr) == SocketState::Broken;
}

void FlushOut(Socket& s) {
    if (s.out.empty() || StateOf(s, nullptr) != SocketState::Connected) return;
    size_t sent = 0;
    while (sent < s.out.size()) {
        ssize_t r = send(s.fd, s.out.data() + sent, s.out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            sent += static_cast<size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                SetBroken(s, ErrnoToError(errno));
                s.out.clear();
                return;
            }
            break;
        }
    }
    s.out.erase(s.out.begin(), s.out.begin() + static_cast<long>(sent));
}

}  // namespace nl

using namespace nl;

NLsocket nlOpen(NLushort port, NLenum type) {
    if (!LibraryReady()) return NL_INVALID;
    if (type != NL_RELIABLE && type != NL_RELIABLE_PACKETS) {
        SetError(NL_INVALID_TYPE);
        return NL_INVALID;
    }
    bool blocking = BlockingFlag();
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) {
        SetError(NL_SYSTEM_ERROR);
        return NL_INVALID;
    }
    SetOptions(fd);
    if (port != 0) {
        // A restarted host must get its port back while old connections
        // linger in TIME_WAIT; this does not allow two listeners.
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa = ToSockaddr(INADDR_ANY, port);
        if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            ::close(fd);
            SetError(NL_SYSTEM_ERROR);
            return NL_INVALID;
        }
    }
    auto s = std::make_shared<Socket>();
    s->fd = fd;
    s->type = type;
    s->blocking = blocking;
    NLsocket id = AddSocket(s);
    if (id == NL_INVALID) SetError(NL_OUT_OF_MEMORY);
    return id;
}

NLboolean nlListen(NLsocket socket) {
    SocketRef s = FindSocket(socket);
    if (!s) return NL_FALSE;
    std::lock_guard<std::mutex> lock(s->stateLock);
    if (s->state != SocketState::Idle) {
        SetError(NL_SYSTEM_ERROR);
        return NL_FALSE;
    }
    if (listen(s->fd, SOMAXCONN) != 0) {
        SetError(NL_SYSTEM_ERROR);
        return NL_FALSE;
    }
    s->state = SocketState::Listening;
    return NL_TRUE;
}

NLsocket nlAcceptConnection(NLsocket socket) {
    SocketRef s = FindSocket(socket);
    if (!s) return NL_INVALID;
    if (StateOf(*s, nullptr) != SocketState::Listening) {
        SetError(NL_NOT_LISTEN);
        return NL_INVALID;
    }
    bool blocking = BlockingFlag();
    int fd = accept4(s->fd, nullptr, nullptr, SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK));
    if (fd < 0) {
        switch (errno) {
        // Nobody waiting, or a passing shortage: the listener itself is fine,
        // so a peer cannot end a hosted session by exhausting descriptors.
        case EAGAIN:
#if EAGAIN != EWOULDBLOCK
        case EWOULDBLOCK:
#endif
        case ECONNABORTED:
        case EINTR:
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
        case EPROTO:
        case EPERM:
            SetError(NL_NO_PENDING);
            break;
        default:
            SetError(NL_SYSTEM_ERROR);
        }
        return NL_INVALID;
    }
    SetOptions(fd);
    auto n = std::make_shared<Socket>();
    n->fd = fd;
    n->type = s->type;
    n->blocking = blocking;
    n->state = SocketState::Connected;
    NLsocket id = AddSocket(n);
    if (id == NL_INVALID) SetError(NL_OUT_OF_MEMORY);
    return id;
}

NLboolean nlConnect(NLsocket socket, const NLaddress* address) {
    if (address == nullptr) {
        SetError(NL_NULL_POINTER);
        return NL_FALSE;
    }
    SocketRef s = FindSocket(socket);
    if (!s) return NL_FALSE;
    if (!address->valid) {
        SetError(NL_BAD_ADDR);
        return NL_FALSE;
    }
    std::lock_guard<std::mutex> lock(s->stateLock);
    if (s->state != SocketState::Idle) {
        SetError(NL_SYSTEM_ERROR);
        return NL_FALSE;
    }
    sockaddr_in sa = ToSockaddr(address->host, address->port);
    int r = 0;
    do {
        r = connect(s->fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } while (r != 0 && errno == EINTR && s->blocking);
    if (r == 0) {
        s->state = SocketState::Connected;
        return NL_TRUE;
    }
    if (errno == EINPROGRESS || errno == EINTR) {
        // A refusal that is known already (a port on this machine where
        // nothing listens) fails the connect now rather than at a later read.
        pollfd p{s->fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        if (poll(&p, 1, 0) == 1 && getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err != 0) {
            SetError(ErrnoToError(err));
            return NL_FALSE;
        }
        s->state = SocketState::Connecting;
        return NL_TRUE;
    }
    SetError(ErrnoToError(errno));
    return NL_FALSE;
}

NLboolean nlClose(NLsocket socket) {
    SocketRef s = TakeSocket(socket);
    if (!s) return NL_FALSE;
    RemoveFromGroups(socket);
    {
        // What the kernel takes now still leaves; the rest is dropped rather
        // than waited for, so a peer that stopped reading holds nobody up.
        std::lock_guard<std::mutex> lock(s->writeLock);
        FlushOut(*s);
        s->out.clear();
    }
    SocketState state = StateOf(*s, nullptr);
    if (state == SocketState::Connected) {
        shutdown(s->fd, SHUT_WR);
        DiscardUnread(s->fd);
    } else if (state == SocketState::Listening) {
        shutdown(s->fd, SHUT_RDWR);  // wakes a thread blocked in accept
    }
    return NL_TRUE;
}

NLint nlRead(NLsocket socket, void* buffer, NLint nbytes) {
    if (buffer == nullptr || nbytes <= 0) {
        SetError(NL_NULL_POINTER);
        return NL_INVALID;
    }
    SocketRef s = FindSocket(socket);
    if (!s) return NL_INVALID;
    std::lock_guard<std::mutex> lock(s->readLock);
    int progress = ConnectProgress(*s);
    if (progress == 0) return 0;
    // A broken connection still hands out the packets that arrived before.
    if (progress < 0 && StateOf(*s, nullptr) != SocketState::Broken) return NL_INVALID;
    if (s->writeLock.try_lock()) {
        FlushOut(*s);
        s->writeLock.unlock();
    }
    if (s->type == NL_RELIABLE) {
        for (;;) {
            ssize_t r = recv(s->fd, buffer, static_cast<size_t>(nbytes), 0);
            if (r > 0) return static_cast<NLint>(r);
            if (r == 0) {
                SetError(NL_MESSAGE_END);
                return NL_INVALID;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
            SetError(ErrnoToError(errno));
            return NL_INVALID;
        }
    }
    for (;;) {
        size_t frame = CompleteFrame(*s);
        if (frame > 0) {
            NLint length = static_cast<NLint>(frame - kFrameHeader);
            if (length > nbytes) {
                // Too big for the caller: drop it so the socket does not stick.
                s->in.erase(s->in.begin(), s->in.begin() + static_cast<long>(frame));
                SetError(NL_BUFFER_SIZE);
                return NL_INVALID;
            }
            std::memcpy(buffer, s->in.data() + kFrameHeader, static_cast<size_t>(length));
            s->in.erase(s->in.begin(), s->in.begin() + static_cast<long>(frame));
            if (length == 0) continue;  // an empty packet carries nothing
            return length;
        }
        NLenum broken = NL_NO_ERROR;
        if (StateOf(*s, &broken) == SocketState::Broken) {
            SetError(broken);
            return NL_INVALID;
        }
        if (s->peerClosed) {
            SetError(NL_MESSAGE_END);
            return NL_INVALID;
        }
        size_t before = s->in.size();
        Pull(*s, s->blocking);
        if (!s->blocking && s->in.size() == before && !s->peerClosed &&
            StateOf(*s, nullptr) != SocketState::Broken) {
            return 0;
        }
    }
}

NLint nlWrite(NLsocket socket, const void* buffer, NLint nbytes) {
    if (buffer == nullptr || nbytes <= 0) {
        SetError(NL_NULL_POINTER);
        return NL_INVALID;
    }
    SocketRef s = FindSocket(socket);
    if (!s) return NL_INVALID;
    std::lock_guard<std::mutex> lock(s->writeLock);
    if (s->type == NL_RELIABLE) {
        int progress = ConnectProgress(*s);
        if (progress <= 0) return NL_INVALID;
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        NLint done = 0;
        while (done < nbytes) {
            ssize_t r = send(s->fd, bytes + done, static_cast<size_t>(nbytes - done), MSG_NOSIGNAL);
            if (r > 0) {
                done += static_cast<NLint>(r);
            } else if (r < 0 && errno == EINTR) {
                continue;
            } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return done;
            } else {
                if (done > 0) return done;
                SetError(r == 0 ? NL_SOCK_DISCONNECT : ErrnoToError(errno));
                return NL_INVALID;
            }
        }
        return done;
    }
    if (nbytes > NL_MAX_PACKET_LENGTH) {
        SetError(NL_PACKET_SIZE);
        return NL_INVALID;
    }
    int progress = ConnectProgress(*s);
    if (progress < 0) return NL_INVALID;
    if (progress == 1) FlushOut(*s);
    NLenum broken = NL_NO_ERROR;
    if (StateOf(*s, &broken) == SocketState::Broken) {
        SetError(broken);
        return NL_INVALID;
    }
    size_t frameSize = kFrameHeader + static_cast<size_t>(nbytes);
    if (s->out.size() + frameSize > kOutQueueLimit) {
        SetError(NL_BUFFER_SIZE);
        return NL_INVALID;
    }
    uint8_t frame[NL_MAX_PACKET_LENGTH + kFrameHeader];
    frame[0] = 'N';
    frame[1] = 'L';
    frame[2] = static_cast<uint8_t>(nbytes >> 8);
    frame[3] = static_cast<uint8_t>(nbytes & 0xFF);
    std::memcpy(frame + kFrameHeader, buffer, static_cast<size_t>(nbytes));
    size_t sent = 0;
    if (progress == 1 && s->out.empty()) {
        while (sent < frameSize) {
            ssize_t r = send(s->fd, frame + sent, frameSize - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (r > 0) {
                sent += static_cast<size_t>(r);
            } else if (r < 0 && errno == EINTR) {
                continue;
            } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                SetBroken(*s, r == 0 ? NL_SOCK_DISCONNECT : ErrnoToError(errno));
                if (sent == 0) {
                    SetError(r == 0 ? NL_SOCK_DISCONNECT : ErrnoToError(errno));
                    return NL_INVALID;
                }
                return nbytes;  // part left: the connection is gone anyway
            }
        }
    }
    // The rest waits, whole, for the next call that can send it.
    s->out.insert(s->out.end(), frame + sent, frame + frameSize);
    return nbytes;
}
