// Threads and mutexes over pthreads. Mutexes need no nlInit (the engine makes
// the session's mutex at start-up) and are error-checking: taking one twice
// on a thread or releasing another thread's fails instead of deadlocking.
#include <pthread.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/nl/nl_internal.h"

// Heap object behind an NLmutex handle: nlMutexInit allocates it and stores its address in the
// caller's handle, and nlMutexDestroy deletes it and nulls the handle.
struct NlMutexObject {
    pthread_mutex_t mutex;
};

namespace {

// Guards both joinableThreads and nextThreadId, which are shared by every creating and joining
// thread.
std::mutex threadLock;
std::map<NLthreadID, pthread_t> joinableThreads;
// IDs start at 1 and go up by one for each thread that starts, detached or joinable; detached
// threads get an ID but no map entry, so joining one fails.
NLthreadID nextThreadId = 1;

}  // namespace

using namespace nl;

NLthreadID nlThreadCreate(NLThreadFunc func, void* data, NLboolean joinable) {
    if (func == nullptr) {
        SetError(NL_NULL_POINTER);
        return static_cast<NLthreadID>(NL_INVALID);
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, joinable ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int r = pthread_create(&thread, &attr, func, data);
    pthread_attr_destroy(&attr);
    if (r != 0) {
        SetError(NL_SYSTEM_ERROR);
        return static_cast<NLthreadID>(NL_INVALID);
    }
    // The ID is handed out only after pthread_create succeeds, so the new thread may already be
    // running before its ID is recorded.
    std::lock_guard<std::mutex> lock(threadLock);
    NLthreadID id = nextThreadId++;
    if (joinable) joinableThreads[id] = thread;
    return id;
}

// The entry is taken out under the lock and the join happens outside it, so a long join does not
// hold up creates, and a second join of the same ID fails with NL_INVALID_ENUM instead of joining
// twice.
NLboolean nlThreadJoin(NLthreadID threadID, void** status) {
    pthread_t thread;
    {
        std::lock_guard<std::mutex> lock(threadLock);
        auto it = joinableThreads.find(threadID);
        if (it == joinableThreads.end()) {
            SetError(NL_INVALID_ENUM);
            return NL_FALSE;
        }
        thread = it->second;
        joinableThreads.erase(it);
    }
    if (pthread_join(thread, status) != 0) {
        SetError(NL_SYSTEM_ERROR);
        return NL_FALSE;
    }
    return NL_TRUE;
}

NLboolean nlMutexInit(NLmutex* mutex) {
    if (mutex == nullptr) {
        SetError(NL_NULL_POINTER);
        return NL_FALSE;
    }
    NlMutexObject* object = new NlMutexObject;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Error-checking type: a second lock by the owner returns EDEADLK and an unlock by another
    // thread returns EPERM, which nlMutexLock and nlMutexUnlock map to their own errors.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    int r = pthread_mutex_init(&object->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    // On failure the object is freed and the handle nulled, so later calls on it report
    // NL_NULL_POINTER.
    if (r != 0) {
        delete object;
        *mutex = nullptr;
        SetError(NL_SYSTEM_ERROR);
        return NL_FALSE;
    }
    *mutex = object;
    return NL_TRUE;
}

NLboolean nlMutexLock(NLmutex* mutex) {
    if (mutex == nullptr || *mutex == nullptr) {
        SetError(NL_NULL_POINTER);
        return NL_FALSE;
    }
    int r = pthread_mutex_lock(&(*mutex)->mutex);
    if (r == EDEADLK) {
        SetError(NL_MUTEX_RECURSION);
        return NL_FALSE;
    }
    if (r != 0) {
        SetError(NL_SYSTEM_ERROR);
        return NL_FALSE;
    }
    return NL_TRUE;
}

NLboolean nlMutexUnlock(NLmutex* mutex) {
    if (mutex == nullptr || *mutex == nullptr) {
        SetError(NL_NULL_POINTER);
        return NL_FALSE;
    }
    int r = pthread_mutex_unlock(&(*mutex)->mutex);
    if (r == EPERM) {
        SetError(NL_MUTEX_OWNER);
        return NL_FALSE;
    }
    if (r != 0) {
        SetError(NL_SYSTEM_ERROR);
        return NL_FALSE;
    }
    return NL_TRUE;
}

NLboolean nlMutexDestroy(NLmutex* mutex) {
    if (mutex == nullptr || *mutex == nullptr) {
        SetError(NL_NULL_POINTER);
        return NL_FALSE;
    }
    // The destroy result is not checked; the object is deleted and the handle nulled either way,
    // so a second destroy reports NL_NULL_POINTER.
    pthread_mutex_destroy(&(*mutex)->mutex);
    delete *mutex;
    *mutex = nullptr;
    return NL_TRUE;
}
