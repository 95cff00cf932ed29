/*
 * Checks a NetSession's life: the values CreateNetSession starts with, that closing a session
 * which never used the network leaves the nl library's start-up count balanced, and that
 * CloseNetSession frees the peers and queued messages it holds. Each test creates and closes its
 * own session.
 */
#include <gtest/gtest.h>

#include "net/net_session.h"
#include "platform/nl/nl.h"

namespace {

TEST(NetSessionLife, StartsWithTheStartUpValues) {
    NetSession* s = CreateNetSession();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nextPeerId, 101);
    EXPECT_EQ(s->requestPeerId, -1);
    EXPECT_EQ(s->listenSocket, -1);
    EXPECT_EQ(s->connectionSocket, -1);
    EXPECT_EQ(s->localPeers.count, 0);
    EXPECT_EQ(s->localPeers.head, nullptr);
    EXPECT_EQ(s->registry.count, 0);
    EXPECT_EQ(s->inbox.count, 0);
    EXPECT_EQ(s->replyQueue.count, 0);
    EXPECT_EQ(s->stopFlag, 1);
    EXPECT_EQ(s->runningFlag, 0);
    ASSERT_NE(s->mutex, nullptr);
    // Locking and unlocking show the mutex is a working one, not just a non-null handle.
    EXPECT_TRUE(nlMutexLock(&s->mutex));
    EXPECT_TRUE(nlMutexUnlock(&s->mutex));
    CloseNetSession(s);
}

TEST(NetSessionLife, CloseWithoutAnyNetworkUseDoesNotUnbalanceTheLibrary) {
    CloseNetSession(nullptr);
    CloseNetSession(CreateNetSession());
    // The library was never started: that shutdown must not count below zero,
    // so one init and one shutdown still bring it up and down.
    ASSERT_TRUE(nlInit());
    ASSERT_TRUE(nlSelectNetwork(NL_IP));
    NLsocket s = nlOpen(0, NL_RELIABLE_PACKETS);
    EXPECT_NE(s, NL_INVALID);
    nlShutdown();
    // Once the single shutdown has run, opening must fail with NL_NO_NETWORK, so the library is
    // really down again.
    EXPECT_EQ(nlOpen(0, NL_RELIABLE_PACKETS), NL_INVALID);
    EXPECT_EQ(nlGetError(), NL_NO_NETWORK);
}

TEST(NetSessionLife, ClosingFreesQueuedMessagesAndPeers) {
    NetSession* s = CreateNetSession();
    NetPeer* local = NewPeer(-1, -1, 0, "a");
    AppendPeer(s->localPeers, local);
    NetMessage m{};
    // Three copies make the peer's queue hold several nodes, so freeing must walk the whole list.
    for (int i = 0; i < 3; ++i) QueueCopy(*s, local->queue, m, -1);
    AppendPeer(s->registry, NewPeer(5, 101, 0, "b"));
    QueueCopy(*s, s->inbox, m, -1);
    QueueCopy(*s, s->replyQueue, m, -1);
    CloseNetSession(s);  // the sanitizer build reports anything left behind
}

}  // namespace
