// POSIX file access of the picture readers.
#include "media/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host.h"

bool OpenPictureFile(PictureFile& file, const char* name) {
    // Any handle still open is closed first, so a reused PictureFile never keeps an old file, and
    // a failed open leaves it closed.
    ClosePictureFile(file);
    if (name == nullptr || name[0] == 0 || std::strlen(name) > kMaxPictureNameLength) return false;
    const std::string path = host::NativePath(name);
    const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) return false;
    struct stat st{};
    // Anything that is not a regular file, such as a folder, is refused, and its handle is closed
    // before failing.
    if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(handle);
        return false;
    }
    file.handle = handle;
    file.size = st.st_size;
    file.bytesRead = 0;
    return true;
}

bool ReadPictureBytes(PictureFile& file, void* buffer, size_t count) {
    if (file.handle < 0) return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = read(file.handle, out + done, count - done);
        // An interrupted read is retried; a read of 0 bytes means the file ended before count
        // bytes, which fails without counting anything.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    file.bytesRead += static_cast<int64_t>(done);
    return true;
}

int64_t PictureBytesLeft(const PictureFile& file) {
    // Never negative, even when more was read than the size taken at open.
    return file.size > file.bytesRead ? file.size - file.bytesRead : 0;
}

void ClosePictureFile(PictureFile& file) {
    if (file.handle >= 0) close(file.handle);
    file.handle = -1;
    file.size = 0;
    file.bytesRead = 0;
}
