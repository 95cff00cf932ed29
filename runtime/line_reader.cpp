// The engine's line reader over a POSIX descriptor.
#include "runtime/line_reader.h"

#include <unistd.h>

#include <cerrno>

namespace {

long ReadPiece(int fd, char* into) {
    for (;;) {
        ssize_t n = read(fd, into, kLinePiece);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

}  // namespace

bool ReadEngineLine(int fd, char* line, int* length, uint32_t* consumed) {
    int total = 0;
    int lineEnd = kLineLimit;
    uint32_t moved = kLineLimit;
    bool endedByFeed = false;
    while (total < kLineLimit) {
        long n = ReadPiece(fd, line + total);
        if (n <= 0) {
            // The file ended: what was read so far is the last line.
            if (total == 0) {
                line[0] = 0;
                *length = 0;
                *consumed = 0;
                return false;
            }
            lineEnd = total;
            moved = static_cast<uint32_t>(total);
            break;
        }
        int feed = -1;
        for (int i = 0; i < n; ++i) {
            if (line[total + i] == '\n') {
                feed = total + i;
                break;
            }
        }
        // A short read ends the line as if a line feed followed the bytes.
        if (feed < 0 && n < kLinePiece) feed = total + static_cast<int>(n);
        if (feed >= 0) {
            int readSoFar = total + static_cast<int>(n);
            lseek(fd, static_cast<off_t>(feed + 1 - readSoFar), SEEK_CUR);
            lineEnd = feed;
            moved = static_cast<uint32_t>(feed + 1);
            endedByFeed = true;
            break;
        }
        total += static_cast<int>(n);
    }
    if (endedByFeed && lineEnd > 0 && line[lineEnd - 1] == '\r') --lineEnd;
    line[lineEnd] = 0;
    *length = lineEnd;
    *consumed = moved;
    return true;
}
