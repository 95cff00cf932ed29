// Socket groups and nlPollGroup: which members can be read now. A packet
// socket counts only with a whole packet (or its end) waiting, so one read
// never stalls on half a packet. poll(2), not select: no descriptor limit.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <vector>

#include "platform/nl/nl_internal.h"

namespace nl {
namespace {

// Socket handles stay below 200000, so a group id never equals a socket handle. Ids only grow and
// are never reused, not even after ResetGroups.
constexpr NLint kFirstGroupId = 200001;  // above every socket handle

struct Group {
    std::vector<NLsocket> members;
    // Advanced by nlPollGroup only when more sockets were ready than the caller's array could
    // hold.
    size_t start = 0;  // rotates so that a busy first member cannot starve the rest
};

std::mutex groupLock;
std::map<NLint, Group> groups;
NLint nextGroupId = kFirstGroupId;

}  // namespace

// Called by nlClose, so a closed handle leaves every group and is not polled again.
void RemoveFromGroups(NLsocket socket) {
    std::lock_guard<std::mutex> lock(groupLock);
    for (auto& entry : groups) {
        auto& m = entry.second.members;
        m.erase(std::remove(m.begin(), m.end(), socket), m.end());
    }
}

void ResetGroups() {
    std::lock_guard<std::mutex> lock(groupLock);
    groups.clear();
}

}  // namespace nl

using namespace nl;

NLint nlGroupCreate() {
    if (!LibraryReady()) return NL_INVALID;
    std::lock_guard<std::mutex> lock(groupLock);
    NLint id = nextGroupId++;
    groups[id] = Group{};
    return id;
}

NLboolean nlGroupDestroy(NLint group) {
    std::lock_guard<std::mutex> lock(groupLock);
    if (groups.erase(group) == 0) {
        SetError(NL_INVALID_GROUP);
        return NL_FALSE;
    }
    return NL_TRUE;
}

// The socket must be open. Adding it twice keeps one entry.
NLboolean nlGroupAddSocket(NLint group, NLsocket socket) {
    if (!FindSocket(socket)) return NL_FALSE;
    std::lock_guard<std::mutex> lock(groupLock);
    auto it = groups.find(group);
    if (it == groups.end()) {
        SetError(NL_INVALID_GROUP);
        return NL_FALSE;
    }
    auto& m = it->second.members;
    if (std::find(m.begin(), m.end(), socket) == m.end()) m.push_back(socket);
    return NL_TRUE;
}

// Removing a socket that is not a member still succeeds.
NLboolean nlGroupDeleteSocket(NLint group, NLsocket socket) {
    std::lock_guard<std::mutex> lock(groupLock);
    auto it = groups.find(group);
    if (it == groups.end()) {
        SetError(NL_INVALID_GROUP);
        return NL_FALSE;
    }
    auto& m = it->second.members;
    m.erase(std::remove(m.begin(), m.end(), socket), m.end());
    return NL_TRUE;
}

// Members are copied under groupLock and rotated by start. Polling then runs without the lock, so
// other group calls do not wait. The result is the number of handles written, which is 0 when the
// timeout passes.
NLint nlPollGroup(NLint group, NLenum name, NLsocket* sockets, NLint number, NLint timeout) {
    if (sockets == nullptr || number <= 0) {
        SetError(NL_NULL_POINTER);
        return NL_INVALID;
    }
    if (name != NL_READ_STATUS) {
        SetError(NL_INVALID_ENUM);
        return NL_INVALID;
    }
    std::vector<NLsocket> members;
    size_t start = 0;
    {
        std::lock_guard<std::mutex> lock(groupLock);
        auto it = groups.find(group);
        if (it == groups.end()) {
            SetError(NL_INVALID_GROUP);
            return NL_INVALID;
        }
        members = it->second.members;
        // The modulo keeps start in range after members were removed: start 5 with 3 members gives
        // 2.
        start = members.empty() ? 0 : it->second.start % members.size();
    }
    // For example, members [a, b, c] with start 1 become [b, c, a], so b is offered first.
    std::rotate(members.begin(), members.begin() + static_cast<long>(start), members.end());
    std::vector<SocketRef> refs;
    refs.reserve(members.size());
    for (NLsocket m : members) refs.push_back(FindSocket(m));

    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout, 0));
    std::vector<pollfd> fds(members.size());
    // A handle closed since the copy has a null ref and fd -1, which poll skips with revents 0.
    for (size_t i = 0; i < members.size(); ++i) fds[i] = pollfd{refs[i] ? refs[i]->fd : -1, POLLIN, 0};
    NLint count = 0;
    bool more = false;
    for (;;) {
        if (poll(fds.data(), fds.size(), 0) < 0 && errno != EINTR) {
            SetError(NL_SYSTEM_ERROR);
            return NL_INVALID;
        }
        for (size_t i = 0; i < members.size(); ++i) {
            Socket* s = refs[i].get();
            if (!s) continue;
            // Any revents counts, including a hangup or an error, so a plain socket's end is
            // reported and the next read shows it.
            bool readable = fds[i].revents != 0;
            bool ready = readable;
            // readLock keeps this pull from racing an nlRead. writeLock is only tried, so a writer
            // in progress is never waited for.
            if (s->type == NL_RELIABLE_PACKETS) {
                std::lock_guard<std::mutex> readGuard(s->readLock);
                if (s->writeLock.try_lock()) {
                    FlushOut(*s);
                    s->writeLock.unlock();
                }
                ready = PacketReady(*s, readable);
            }
            if (!ready) continue;
            // Ready sockets beyond number are not returned; more records them so the rotation
            // moves on.
            if (count < number) {
                sockets[count++] = members[i];
            } else {
                more = true;
            }
        }
        if (count > 0 || timeout == 0) break;
        int waitMs = -1;
        if (timeout > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The time left is measured each round, since a wake-up may bring only part of a
            // packet and the loop must sleep again.
            if (left.count() <= 0) break;
            waitMs = static_cast<int>(left.count());
        }
        // Sleep until a member has new bytes (maybe still half a packet).
        if (poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR) {
            SetError(NL_SYSTEM_ERROR);
            return NL_INVALID;
        }
    }
    // Worked case: 5 ready with number 2 gives count 2, so start grows by 2 and the next poll
    // begins with the third member.
    if (more) {
        std::lock_guard<std::mutex> lock(groupLock);
        auto it = groups.find(group);
        if (it != groups.end()) it->second.start += static_cast<size_t>(count);
    }
    return count;
}
