// Addresses: this machine's, a peer's, a name's, and their text form.
// IPv4 only, as the sessions and the download use it.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/nl/nl_internal.h"

namespace nl {
namespace {

// addressLock serialises every refill and reset of localAddresses, so two threads calling
// nlGetAllLocalAddr cannot interleave their clear and push_back steps.
std::mutex addressLock;
std::vector<NLaddress> localAddresses;  // owned until the next call or shutdown

// Shared by nlGetLocalAddr and nlGetRemoteAddr: getsockname or getpeername fills a sockaddr_in,
// then the port and host are turned from network to host byte order. On any failure, *address is
// left untouched. An unknown handle keeps the NL_INVALID_SOCKET that FindSocket set.
bool AddressOf(NLsocket socket, NLaddress* address, bool remote) {
    if (address == nullptr) {
        SetError(NL_NULL_POINTER);
        return false;
    }
    SocketRef s = FindSocket(socket);
    if (!s) return false;
    sockaddr_in sa;
    socklen_t len = sizeof sa;
    int r = remote ? getpeername(s->fd, reinterpret_cast<sockaddr*>(&sa), &len)
                   : getsockname(s->fd, reinterpret_cast<sockaddr*>(&sa), &len);
    // Non-IPv4 results are rejected too, since only sockaddr_in is decoded below.
    if (r != 0 || sa.sin_family != AF_INET) {
        SetError(NL_SYSTEM_ERROR);
        return false;
    }
    address->host = ntohl(sa.sin_addr.s_addr);
    address->port = ntohs(sa.sin_port);
    address->valid = NL_TRUE;
    return true;
}

// "a.b.c.d" or "a.b.c.d:port"; false when the text is not that form.
bool ParseDotted(const std::string& text, NLaddress* address) {
    std::string hostPart = text;
    uint16_t port = 0;
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        hostPart = text.substr(0, colon);
        std::string portText = text.substr(colon + 1);
        if (portText.empty() || portText.size() > 5 ||
            portText.find_first_not_of("0123456789") != std::string::npos)
            return false;
        // Five digits at most, so strtol cannot overflow; the range check below catches 65536 to
        // 99999.
        long value = std::strtol(portText.c_str(), nullptr, 10);
        if (value > 65535) return false;
        port = static_cast<uint16_t>(value);
    }
    in_addr in;
    // Names are not IPv4 literals, so they return false here with *address unwritten, and the
    // caller falls back to the resolver.
    if (inet_pton(AF_INET, hostPart.c_str(), &in) != 1) return false;
    address->host = ntohl(in.s_addr);
    address->port = port;
    address->valid = NL_TRUE;
    return true;
}

}  // namespace

// Run by the last nlShutdown; shrink_to_fit frees the storage as well as the entries.
void ResetAddresses() {
    std::lock_guard<std::mutex> lock(addressLock);
    localAddresses.clear();
    localAddresses.shrink_to_fit();
}

}  // namespace nl

using namespace nl;

NLboolean nlGetLocalAddr(NLsocket socket, NLaddress* address) {
    if (!AddressOf(socket, address, false)) return NL_FALSE;
    // An unbound socket has no address of its own yet: name this machine.
    if (address->host == INADDR_ANY) address->host = INADDR_LOOPBACK;
    return NL_TRUE;
}

NLboolean nlGetRemoteAddr(NLsocket socket, NLaddress* address) {
    return AddressOf(socket, address, true) ? NL_TRUE : NL_FALSE;
}

NLaddress* nlGetAllLocalAddr(NLint* count) {
    if (count == nullptr) {
        SetError(NL_NULL_POINTER);
        return nullptr;
    }
    *count = 0;
    if (!LibraryReady()) return nullptr;
    std::lock_guard<std::mutex> lock(addressLock);
    // Each call replaces the previous list.
    localAddresses.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
            if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
            if ((entry->ifa_flags & IFF_UP) == 0) continue;
            const sockaddr_in* sa = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            NLaddress a{ntohl(sa->sin_addr.s_addr), 0, NL_TRUE};
            localAddresses.push_back(a);
        }
        freeifaddrs(list);
    }
    if (localAddresses.empty()) localAddresses.push_back(NLaddress{INADDR_LOOPBACK, 0, NL_TRUE});
    *count = static_cast<NLint>(localAddresses.size());
    return localAddresses.data();
}

// The address is preset to invalid, so every failure leaves valid false. Dotted text is tried
// first. Otherwise a trailing ":port" is split at the last colon, so "server:8080" resolves
// "server" with port 8080. When the suffix is not a valid port, the whole text goes to the
// resolver.
NLboolean nlGetAddrFromName(const NLchar* name, NLaddress* address) {
    if (name == nullptr || address == nullptr) {
        SetError(NL_NULL_POINTER);
        return NL_FALSE;
    }
    address->host = INADDR_NONE;
    address->port = 0;
    address->valid = NL_FALSE;
    std::string text(name);
    if (ParseDotted(text, address)) return NL_TRUE;
    std::string hostPart = text;
    uint16_t port = 0;
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        std::string portText = text.substr(colon + 1);
        if (!portText.empty() && portText.size() <= 5 &&
            portText.find_first_not_of("0123456789") == std::string::npos) {
            long value = std::strtol(portText.c_str(), nullptr, 10);
            if (value <= 65535) {
                port = static_cast<uint16_t>(value);
                hostPart = text.substr(0, colon);
            }
        }
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // An empty host, as in ":80", fails without a lookup. getaddrinfo may block while the name
    // resolves, and only its first IPv4 result is used.
    if (hostPart.empty() || getaddrinfo(hostPart.c_str(), nullptr, &hints, &result) != 0 ||
        result == nullptr) {
        SetError(NL_SYSTEM_ERROR);
        return NL_FALSE;
    }
    const sockaddr_in* sa = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    address->host = ntohl(sa->sin_addr.s_addr);
    address->port = port;
    address->valid = NL_TRUE;
    freeaddrinfo(result);
    return NL_TRUE;
}

// Only the port changes; valid is neither checked nor set.
NLboolean nlSetAddrPort(NLaddress* address, NLushort port) {
    if (address == nullptr) {
        SetError(NL_NULL_POINTER);
        return NL_FALSE;
    }
    address->port = port;
    return NL_TRUE;
}

NLchar* nlAddrToString(const NLaddress* address, NLchar* text) {
    if (address == nullptr || text == nullptr) {
        SetError(NL_NULL_POINTER);
        return nullptr;
    }
    uint32_t h = address->host;
    if (address->port == 0) {
        std::snprintf(text, NL_MAX_STRING_LENGTH, "%u.%u.%u.%u", (h >> 24) & 255, (h >> 16) & 255,
                      (h >> 8) & 255, h & 255);
    } else {
        std::snprintf(text, NL_MAX_STRING_LENGTH, "%u.%u.%u.%u:%u", (h >> 24) & 255,
                      (h >> 16) & 255, (h >> 8) & 255, h & 255, address->port);
    }
    return text;
}
