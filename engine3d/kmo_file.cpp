// Reading and writing the binary object file. Every count in a file is checked
// against the bytes that remain before anything is reserved for it, and the
// finished mesh against the limits of the expansion, so a damaged or hostile
// file ends in "# read error" instead of a huge allocation or a stray read.
#include "engine3d/kmo_file.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/kmoa_file.h"
#include "engine3d/mesh.h"
#include "engine3d/mesh_limits.h"
#include "runtime/error_log.h"
#include "runtime/file_system_access.h"

namespace {

// A file read front to back, knowing how many bytes remain. It reads in
// chunks: a file of many small records costs few system calls.
struct KmoReader {
    // Refill asks for at most this many bytes at a time, and fewer when less of the file remains
    // unread.
    static constexpr size_t kChunk = 64 * 1024;

    int fd = -1;
    // Bytes of the file not yet taken by Take, counting those already read ahead into chunk; it
    // starts at the file size and drops to 0 on any failed take, so every later read fails too.
    int64_t left = 0;
    std::vector<uint8_t> chunk;  // bytes read ahead; chunk[at..] not yet taken
    size_t at = 0;

    // A request larger than what is left is refused before anything is copied, so a huge size from
    // a damaged count never loops or reads past the end.
    bool Take(void* data, size_t size) {
        if (static_cast<int64_t>(size) > left) {
            left = 0;
            return false;
        }
        uint8_t* out = static_cast<uint8_t*>(data);
        while (size > 0) {
            if (at == chunk.size() && !Refill()) {
                left = 0;
                return false;
            }
            // Copies the smaller of what is still wanted and what the chunk holds: with 10 bytes
            // wanted and 4 buffered, it copies 4, refills, then copies 6.
            const size_t part = size < chunk.size() - at ? size : chunk.size() - at;
            std::memcpy(out, chunk.data() + at, part);
            at += part;
            out += part;
            size -= part;
            left -= static_cast<int64_t>(part);
        }
        return true;
    }
    // Take calls this only when the chunk is drained, so unread equals left. With 100000 bytes
    // left it reads 65536, then 34464. With none left it returns false.
    bool Refill() {
        const int64_t unread = left - static_cast<int64_t>(chunk.size() - at);
        const size_t size = unread < static_cast<int64_t>(kChunk) ? static_cast<size_t>(unread) : kChunk;
        chunk.resize(size);
        at = 0;
        return size > 0 && ReadFully(fd, chunk.data(), size);
    }
    // Little-endian: the bytes 01 02 03 04 give 0x04030201, the order AppendWord writes.
    bool Word(uint32_t* value) {
        uint8_t b[4];
        if (!Take(b, 4)) return false;
        *value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        return true;
    }
    bool Float(float* value) {
        uint32_t bits = 0;
        if (!Word(&bits)) return false;
        std::memcpy(value, &bits, 4);
        return true;
    }
    // A count read from the file; negative counts hold nothing.
    bool Count(int32_t* value) {
        uint32_t bits = 0;
        if (!Word(&bits)) return false;
        // A stored word such as 0xFFFFFFFF reads as -1 and is then clamped to 0.
        const int32_t count = static_cast<int32_t>(bits);
        *value = count < 0 ? 0 : count;
        return true;
    }
};

// kVersion adds a version line to the log before the read error; kRoom logs "# malloc error"
// instead of "# read error".
enum class KmoFailure { kNone, kRead, kVersion, kRoom };

void AppendWord(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendFloat(std::string& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    AppendWord(out, bits);
}

// Reads everything after the magic in the order the writer puts it down: version, three counts,
// colours, pairs, frames. An early return can leave the mesh partly filled, and ReadKmoFile then
// clears it.
KmoFailure ReadBinaryBody(MeshObject& mesh, KmoReader& in) {
    uint8_t versionBytes[8];
    if (!in.Take(versionBytes, 8)) return KmoFailure::kVersion;
    uint64_t versionBits = 0;
    // Byte 7 is the most significant; the bits are taken as a double and compared exactly, which
    // matches because the writer stores the bit pattern of the same constant.
    for (int i = 7; i >= 0; --i) versionBits = versionBits << 8 | versionBytes[i];
    double version = 0;
    std::memcpy(&version, &versionBits, 8);
    if (version != kKmoVersion) return KmoFailure::kVersion;

    int32_t frameCount = 0, colourCount = 0, uvCount = 0;
    if (!in.Count(&frameCount) || !in.Count(&colourCount) || !in.Count(&uvCount)) return KmoFailure::kRead;
    // The product is worked out in 64 bits so a count near 2^31 cannot overflow, and a count that
    // the remaining bytes cannot hold is refused before any room is reserved.
    if (int64_t{colourCount} * 4 > in.left) return KmoFailure::kRead;
    mesh.colours.SetGrowth(1, 1);
    mesh.colours.Reserve(colourCount);
    for (int32_t i = 0; i < colourCount; ++i) {
        uint32_t colour = 0;
        if (!in.Word(&colour)) return KmoFailure::kRead;
        mesh.colours.Append(colour);
    }
    // Each pair is two 4-byte floats.
    if (int64_t{uvCount} * 8 > in.left) return KmoFailure::kRead;
    mesh.uCoords.SetGrowth(1, 1);
    mesh.vCoords.SetGrowth(1, 1);
    mesh.uCoords.Reserve(uvCount);
    mesh.vCoords.Reserve(uvCount);
    for (int32_t i = 0; i < uvCount; ++i) {
        float u = 0, v = 0;
        if (!in.Float(&u) || !in.Float(&v)) return KmoFailure::kRead;
        mesh.uCoords.Append(u);
        mesh.vCoords.Append(v);
    }
    // 28 bytes is the least a frame occupies: its 4-byte vertex count plus six 4-byte floats.
    if (int64_t{frameCount} * 28 > in.left) return KmoFailure::kRead;
    // Each frame counts at least one position toward the limit below.
    if (frameCount > kMaxObjectPositions) return KmoFailure::kRoom;
    mesh.frames.SetGrowth(1, 1);
    mesh.frames.Reserve(frameCount);
    int64_t positions = 0;
    std::vector<uint8_t> records;
    for (int32_t f = 0; f < frameCount; ++f) {
        MeshFrame frame;
        int32_t vertexCount = 0;
        if (!in.Count(&vertexCount)) return KmoFailure::kRead;
        // The three offsets come first, then the three scales, each in x, y, z order.
        for (float* field : {&frame.offset[0], &frame.offset[1], &frame.offset[2], &frame.scale[0],
                             &frame.scale[1], &frame.scale[2]}) {
            if (!in.Float(field)) return KmoFailure::kRead;
        }
        // Each vertex is a 5-byte record: x, y, z, normal index, colour index.
        if (int64_t{vertexCount} * 5 > in.left) return KmoFailure::kRead;
        // Every frame counts at least one position, so countless empty
        // frames are refused too.
        positions += vertexCount > 0 ? vertexCount : 1;
        if (positions > kMaxObjectPositions) return KmoFailure::kRoom;
        // A frame's records are taken in one call, and the buffer is reused across frames.
        records.resize(static_cast<size_t>(vertexCount) * 5);
        if (!in.Take(records.data(), records.size())) return KmoFailure::kRead;
        frame.packedVertices.SetGrowth(1, 1);
        frame.packedVertices.ReserveExactly(vertexCount);
        for (int32_t i = 0; i < vertexCount; ++i) {
            const uint8_t* r = &records[static_cast<size_t>(i) * 5];
            PackedMeshVertex packed;
            packed.x = r[0];
            packed.y = r[1];
            packed.z = r[2];
            packed.normalIndex = r[3];
            packed.colourIndex = r[4];
            frame.packedVertices.Append(packed);
        }
        mesh.frames.Append(std::move(frame));
    }
    // A mesh that passes every count check but breaks the expansion limits is reported as a read
    // error, not as kRoom.
    if (!MeshDataWithinLimits(mesh)) return KmoFailure::kRead;
    mesh.normalsValid = 1;
    return KmoFailure::kNone;
}

}  // namespace

// Builds the whole file in memory with the same layout ReadBinaryBody expects, then writes it in
// one go.
bool WriteKmoFile(const MeshObject& mesh, const char* file) {
    std::string out;
    AppendWord(out, kKmoMagic);
    uint64_t versionBits = 0;
    const double version = kKmoVersion;
    std::memcpy(&versionBits, &version, 8);
    // The low half goes first, so the reader's byte-7-first assembly rebuilds the same double.
    AppendWord(out, static_cast<uint32_t>(versionBits));
    AppendWord(out, static_cast<uint32_t>(versionBits >> 32));
    AppendWord(out, static_cast<uint32_t>(mesh.frames.Count()));
    AppendWord(out, static_cast<uint32_t>(mesh.colours.Count()));
    const int32_t uvCount = mesh.uCoords.Count();
    AppendWord(out, static_cast<uint32_t>(uvCount));
    for (int32_t i = 0; i < mesh.colours.Count(); ++i) AppendWord(out, mesh.colours[i]);
    for (int32_t i = 0; i < uvCount; ++i) {
        AppendFloat(out, mesh.uCoords[i]);
        // The pair count comes from the u list alone; where the v list is shorter, 0 is written
        // for the missing v values.
        AppendFloat(out, i < mesh.vCoords.Count() ? mesh.vCoords[i] : 0.0f);
    }
    for (int32_t f = 0; f < mesh.frames.Count(); ++f) {
        const MeshFrame& frame = mesh.frames[f];
        AppendWord(out, static_cast<uint32_t>(frame.packedVertices.Count()));
        for (int a = 0; a < 3; ++a) AppendFloat(out, frame.offset[a]);
        for (int a = 0; a < 3; ++a) AppendFloat(out, frame.scale[a]);
        for (int32_t i = 0; i < frame.packedVertices.Count(); ++i) {
            const PackedMeshVertex& p = frame.packedVertices[i];
            const char record[5] = {static_cast<char>(p.x), static_cast<char>(p.y), static_cast<char>(p.z),
                                    static_cast<char>(p.normalIndex), static_cast<char>(p.colourIndex)};
            out.append(record, 5);
        }
    }
    // An empty host path writes nothing and gives false.
    const std::string path = HostPathForCreate(file);
    return !path.empty() && ReplaceFileContents(path, out);
}

bool ReadKmoFile(MeshObject& mesh, const char* file) {
    mesh.Clear(true);
    KmoReader in;
    in.fd = OpenExistingForRead(file);
    if (in.fd < 0) return false;
    struct stat info {};
    // If fstat fails, left stays 0, so reading the magic fails and the file goes to the text
    // reader.
    in.left = fstat(in.fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;

    uint32_t magic = 0;
    KmoFailure failure = KmoFailure::kNone;
    // A file shorter than four bytes or without the magic is closed and handed to the text reader,
    // which opens it again by name; if that also fails, it is logged as a read error.
    if (!in.Word(&magic) || magic != kKmoMagic) {
        CloseFile(in.fd);
        if (ReadKmoaObject(mesh, file)) return true;
        failure = KmoFailure::kRead;
    } else {
        failure = ReadBinaryBody(mesh, in);
        CloseFile(in.fd);
        if (failure == KmoFailure::kNone) return true;
    }
    if (failure == KmoFailure::kVersion) AppendErrorLog("Wrong .kmo version.");
    AppendErrorLog(failure == KmoFailure::kRoom ? "# malloc error" : "# read error");
    AppendErrorLog(file);
    mesh.Clear(true);
    return false;
}
