// The decoder thread and its ring. One mutex guards the ring and the
// requests; it is held only to copy frames in or out, never while the stream
// reads or seeks, so the audio thread never waits on a file. Every seek bumps
// a generation: frames decoded for an older one are dropped.
#include "media/desktop/stream_feeder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/error_log.h"

namespace {
constexpr uint32_t kDecodeFrames = 1024;  // decoded per step, about 46 ms
}  // namespace

struct StreamFeeder::Shared {
    std::mutex mutex;
    std::condition_variable wake;   // the decoder: a request, room, a gap to log, or quit
    std::condition_variable ready;  // a waiting reader: frames, the end, or a seek carried out
    std::unique_ptr<SoundStream> stream;  // used by the decoder thread only
    std::vector<int16_t> ring;
    uint32_t capacity = 0;  // frames
    uint32_t head = 0;      // frame index of the oldest frame in the ring
    uint32_t count = 0;     // frames in the ring
    uint32_t readFrame = 0;  // the stream frame the next Read starts at
    uint32_t skip = 0;       // frames played as silence that the decoder still has to drop
    uint64_t generation = 0;  // bumped by every seek
    uint64_t served = 0;      // the generation the ring's frames belong to
    uint32_t requestFrame = 0;
    bool atEnd = false;  // the decoder reached the end of the sound
    bool started = false;  // frames came since the start or the last seek
    bool quit = false;
    bool gapSeen = false;
    bool gapToLog = false;
    std::atomic<uint32_t> frames{0};

    bool Served() const { return served == generation; }

    void Push(const int16_t* in, uint32_t n) {
        for (uint32_t done = 0; done < n;) {
            const uint32_t at = (head + count) % capacity;
            const uint32_t run = std::min(n - done, capacity - at);
            std::copy_n(in + static_cast<size_t>(done) * 2, run * 2, ring.data() + static_cast<size_t>(at) * 2);
            count += run;
            done += run;
        }
    }

    void Pop(int16_t* out, uint32_t n) {
        for (uint32_t done = 0; done < n;) {
            const uint32_t run = std::min(n - done, capacity - head);
            std::copy_n(ring.data() + static_cast<size_t>(head) * 2, run * 2, out + static_cast<size_t>(done) * 2);
            head = (head + run) % capacity;
            count -= run;
            done += run;
        }
    }
};

namespace {

void Decode(std::shared_ptr<StreamFeeder::Shared> shared) {
    StreamFeeder::Shared& s = *shared;
    std::vector<int16_t> block(kDecodeFrames * 2);
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&] {
            return s.quit || s.gapToLog || !s.Served() || (!s.atEnd && s.capacity - s.count >= kDecodeFrames);
        });
        if (s.gapToLog) {
            s.gapToLog = false;
            lock.unlock();
            AppendErrorLog("Sound stream decoded too slowly: silence played in its gaps");
            lock.lock();
            continue;
        }
        if (s.quit) break;
        const uint64_t generation = s.generation;
        if (!s.Served()) {
            const uint32_t target = s.requestFrame;
            lock.unlock();
            const bool found = s.stream->Seek(target);
            const uint32_t frames = s.stream->Frames();
            lock.lock();
            s.frames = frames;
            if (generation != s.generation) continue;  // asked elsewhere meanwhile
            s.served = generation;
            s.atEnd = !found;
            s.ready.notify_all();
            continue;
        }
        lock.unlock();
        const int got = std::max(s.stream->Read(block.data(), static_cast<int>(kDecodeFrames)), 0);
        const uint32_t frames = s.stream->Frames();
        lock.lock();
        s.frames = frames;
        if (generation != s.generation) continue;  // sought meanwhile: these frames are stale
        const uint32_t dropped = std::min(s.skip, static_cast<uint32_t>(got));
        s.skip -= dropped;
        s.Push(block.data() + static_cast<size_t>(dropped) * 2, static_cast<uint32_t>(got) - dropped);
        s.started = true;
        if (static_cast<uint32_t>(got) < kDecodeFrames) s.atEnd = true;
        s.ready.notify_all();
    }
    // The stream goes with the last owner of the shared state: here, unless
    // the feeder is still being destroyed.
}

}  // namespace

StreamFeeder::StreamFeeder(std::unique_ptr<SoundStream> stream, uint32_t ringFrames)
    : shared(std::make_shared<Shared>()) {
    Shared& s = *shared;
    s.capacity = std::max(ringFrames, 2 * kDecodeFrames);
    s.ring.assign(static_cast<size_t>(s.capacity) * 2, 0);
    s.readFrame = stream->Tell();
    s.frames = stream->Frames();
    s.stream = std::move(stream);
    try {
        std::thread(Decode, shared).detach();
    } catch (const std::system_error&) {
        s.atEnd = true;  // no thread, no sound: it reads as ended
    }
}

StreamFeeder::~StreamFeeder() {
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->quit = true;
    shared->wake.notify_all();
}

void StreamFeeder::Seek(uint32_t frame) {
    Shared& s = *shared;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (frame == s.readFrame) return;
    ++s.generation;
    s.requestFrame = frame;
    s.readFrame = frame;
    s.head = 0;
    s.count = 0;
    s.skip = 0;
    s.atEnd = false;
    s.started = false;
    s.wake.notify_all();
}

int StreamFeeder::Read(int16_t* out, int frames, bool wait, bool* ended) {
    Shared& s = *shared;
    *ended = false;
    if (frames <= 0) return 0;
    const uint32_t wanted = static_cast<uint32_t>(frames);
    std::unique_lock<std::mutex> lock(s.mutex);
    if (wait) s.ready.wait(lock, [&] { return s.Served() && (s.count >= wanted || s.atEnd); });
    if (!s.Served() || (!s.started && !s.atEnd)) {
        std::fill_n(out, static_cast<size_t>(wanted) * 2, 0);
        return 0;  // the seek or the start is not decoded yet
    }
    const uint32_t run = std::min(s.count, wanted);
    s.Pop(out, run);
    s.readFrame += run;
    if (run > 0) s.wake.notify_all();  // room for the decoder
    if (run == wanted) return frames;
    if (s.atEnd) {
        *ended = true;
        return static_cast<int>(run);
    }
    // The decoder is behind: silence for the rest, which it skips later.
    std::fill_n(out + static_cast<size_t>(run) * 2, static_cast<size_t>(wanted - run) * 2, 0);
    s.skip += wanted - run;
    s.readFrame += wanted - run;
    if (!s.gapSeen) {
        s.gapSeen = true;
        s.gapToLog = true;
        s.wake.notify_all();
    }
    return frames;
}

uint32_t StreamFeeder::Frames() const { return shared->frames; }
