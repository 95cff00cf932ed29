// The engine's network library: the part of the HawkNL 1.7 interface that the
// sessions and the HTTP download use, over POSIX sockets, poll and pthreads.
// Names, constants and the packet framing follow HawkNL so peers interoperate.
#pragma once

#include <cstdint>

typedef int32_t NLint;
typedef uint8_t NLboolean;
typedef uint8_t NLubyte;
typedef uint16_t NLushort;
typedef int32_t NLenum;
typedef int32_t NLsocket;
typedef int32_t NLthreadID;
typedef char NLchar;

#define NL_TRUE 1
#define NL_FALSE 0
#define NL_INVALID (-1)

// Network drivers (only IP exists here).
#define NL_IP 0x0003

// Connection types: a plain TCP stream, and TCP carrying whole packets.
#define NL_RELIABLE 0x0010
#define NL_RELIABLE_PACKETS 0x0012

// nlEnable / nlDisable / nlGetBoolean
#define NL_BLOCKING_IO 0x0040
#define NL_SOCKET_STATS 0x0041

// nlPollGroup
#define NL_READ_STATUS 0x0050

#define NL_MAX_PACKET_LENGTH 16384
#define NL_MAX_STRING_LENGTH 256

// Error codes (nlGetError).
#define NL_NO_ERROR 0x0000
#define NL_NO_NETWORK 0x0100
#define NL_OUT_OF_MEMORY 0x0101
#define NL_INVALID_ENUM 0x0102
#define NL_INVALID_SOCKET 0x0103
#define NL_INVALID_PORT 0x0104
#define NL_INVALID_TYPE 0x0105
#define NL_SYSTEM_ERROR 0x0106
#define NL_SOCK_DISCONNECT 0x0107
#define NL_NOT_LISTEN 0x0108
#define NL_CON_REFUSED 0x0109
#define NL_NO_PENDING 0x010a
#define NL_BAD_ADDR 0x010b
#define NL_MESSAGE_END 0x010c
#define NL_NULL_POINTER 0x010d
#define NL_INVALID_GROUP 0x010e
#define NL_OUT_OF_GROUPS 0x010f
#define NL_OUT_OF_GROUP_SOCKETS 0x0110
#define NL_BUFFER_SIZE 0x0111
#define NL_PACKET_SIZE 0x0112
#define NL_WRONG_TYPE 0x0113
#define NL_CON_PENDING 0x0114
#define NL_SELECT_NET_ERROR 0x0115
#define NL_PACKET_SYNC 0x0116
#define NL_TLS_ERROR 0x0117
#define NL_MUTEX_RECURSION 0x0118
#define NL_MUTEX_OWNER 0x0119

// An IPv4 address with its port, both in host byte order.
struct NLaddress {
    uint32_t host;
    uint16_t port;
    NLboolean valid;
};

// A mutex handle; nlMutexInit creates what it points to.
struct NlMutexObject;
typedef NlMutexObject* NLmutex;

typedef void* (*NLThreadFunc)(void* data);

// Library start and end. Initialisations are counted; only the last
// nlShutdown closes the sockets, and a shutdown at count 0 does nothing.
NLboolean nlInit();
void nlShutdown();
NLboolean nlSelectNetwork(NLenum network);
NLboolean nlEnable(NLenum name);
NLboolean nlDisable(NLenum name);
NLboolean nlGetBoolean(NLenum name);
// The last error of the calling thread; successful calls leave it as it was.
NLenum nlGetError();

// Sockets. The blocking flag in force at nlOpen or accept time stays with the
// socket. Packet sockets deliver one nlWrite as one nlRead.
NLsocket nlOpen(NLushort port, NLenum type);
NLboolean nlListen(NLsocket socket);
NLsocket nlAcceptConnection(NLsocket socket);
NLboolean nlConnect(NLsocket socket, const NLaddress* address);
// Never waits: packets the kernel has not taken yet are dropped.
NLboolean nlClose(NLsocket socket);
NLint nlRead(NLsocket socket, void* buffer, NLint nbytes);
NLint nlWrite(NLsocket socket, const void* buffer, NLint nbytes);

// Addresses.
NLboolean nlGetLocalAddr(NLsocket socket, NLaddress* address);
NLboolean nlGetRemoteAddr(NLsocket socket, NLaddress* address);
NLaddress* nlGetAllLocalAddr(NLint* count);
NLboolean nlGetAddrFromName(const NLchar* name, NLaddress* address);
NLboolean nlSetAddrPort(NLaddress* address, NLushort port);
NLchar* nlAddrToString(const NLaddress* address, NLchar* text);

// Socket groups, polled for sockets with a whole packet (or an end) waiting.
NLint nlGroupCreate();
NLboolean nlGroupDestroy(NLint group);
NLboolean nlGroupAddSocket(NLint group, NLsocket socket);
NLboolean nlGroupDeleteSocket(NLint group, NLsocket socket);
NLint nlPollGroup(NLint group, NLenum name, NLsocket* sockets, NLint number, NLint timeout);

// Threads and mutexes. Mutexes work without nlInit and are not recursive.
NLthreadID nlThreadCreate(NLThreadFunc func, void* data, NLboolean joinable);
NLboolean nlThreadJoin(NLthreadID threadID, void** status);
NLboolean nlMutexInit(NLmutex* mutex);
NLboolean nlMutexLock(NLmutex* mutex);
NLboolean nlMutexUnlock(NLmutex* mutex);
NLboolean nlMutexDestroy(NLmutex* mutex);
