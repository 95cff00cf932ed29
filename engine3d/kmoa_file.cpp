// Reading the text object file and turning it into a packed mesh. Counts are
// held to what the rest of the file could hold and indices to their lists, so
// a damaged file is refused rather than read out of bounds.
#include "engine3d/kmoa_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine3d/mesh.h"
#include "engine3d/mesh_limits.h"
#include "runtime/convert.h"
#include "runtime/file_system_access.h"

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// After a "#": continue just after the next line feed within 512 bytes; when
// none comes in time the rest of the line is read as ordinary text.
void SkipComment(KmoaInput& input) {
    const size_t window = input.size - input.at < 512 ? input.size - input.at : 512;
    for (size_t i = 0; i < window; ++i) {
        if (input.data[input.at + i] == '\n') {
            input.at += i + 1;
            return;
        }
    }
    input.at += window;
}

float ToSingle(double value) {
    if (value > FLT_MAX) return INFINITY;
    if (value < -FLT_MAX) return -INFINITY;
    return static_cast<float>(value);
}

int32_t ToInteger(float value) { return DoubleToInt(static_cast<double>(value)); }

bool ReadWholeFile(const char* file, std::string& bytes) {
    const int fd = OpenExistingForRead(file);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && info.st_size <= kMaxKmoaFileBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        ok = bytes.empty() || ReadFully(fd, &bytes[0], bytes.size());
    }
    CloseFile(fd);
    return ok;
}

// A count that promises more entries than bytes remain cannot come from a
// real file; each entry takes at least one byte of text.
bool ReadCount(KmoaDocument& document, KmoaInput& input, int32_t* count) {
    const int32_t value = ToInteger(ReadKmoaToken(document, input));
    *count = value < 0 ? 0 : value;
    return static_cast<size_t>(*count) <= input.size - input.at;
}

// Each polygon becomes a fan marker and its corners in every frame.
int64_t PositionsPerFrame(const KmoaDocument& document) {
    int64_t positions = 0;
    for (const KmoaPolygon& polygon : document.polygons) positions += 1 + static_cast<int64_t>(polygon.vertexIndices.size());
    return positions;
}

// Every frame counts at least one position, so a file of countless empty
// frames is refused too.
bool WithinSizeLimit(const KmoaDocument& document, int64_t frameCount) {
    return std::max<int64_t>(PositionsPerFrame(document), 1) * frameCount <= kMaxObjectPositions;
}

}  // namespace

float ReadKmoaToken(KmoaDocument& document, KmoaInput& input) {
    document.token.clear();
    bool inToken = false;
    while (input.at < input.size) {
        const char c = input.data[input.at];
        if (c == '#') {
            ++input.at;
            SkipComment(input);
            if (inToken) break;
            continue;
        }
        if (IsSeparator(c)) {
            ++input.at;
            if (inToken) break;
            continue;
        }
        inToken = true;
        if (document.token.size() < kKmoaTokenLimit) document.token.push_back(c);
        ++input.at;
    }
    if (!inToken) return 0.0f;
    return ToSingle(std::atof(document.token.c_str()));
}

bool ReadKmoaFile(KmoaDocument& document, const char* file) {
    document.polygons.clear();
    document.uvPairs.clear();
    document.frames.clear();
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) return false;
    KmoaInput input{bytes.data(), bytes.size(), 0};

    ReadKmoaToken(document, input);
    if (document.token != "KMOA") return false;
    const float version = ReadKmoaToken(document, input);
    if (version > 1.1f || std::isnan(version)) return false;
    const bool withNormals = version >= 1.1f;

    // Once the input has ended every further token reads 0: the frame count
    // then is 0, so an unfinished list of pairs, polygons or corners is cut
    // short (no frame would use the rest), and the rest of a frame's vertices
    // are zeros, filled at once.
    auto ended = [&input] { return input.at == input.size; };
    int32_t count = 0;
    if (!ReadCount(document, input, &count)) return false;
    document.uvPairs.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count && !ended(); ++i) {
        KmoaUv pair;
        pair.u = ReadKmoaToken(document, input);
        pair.v = ReadKmoaToken(document, input);
        document.uvPairs.push_back(pair);
    }
    if (!ReadCount(document, input, &count)) return false;
    for (int32_t p = 0; p < count && !ended(); ++p) {
        KmoaPolygon polygon;
        polygon.red = ToInteger(ReadKmoaToken(document, input));
        polygon.green = ToInteger(ReadKmoaToken(document, input));
        polygon.blue = ToInteger(ReadKmoaToken(document, input));
        int32_t corners = 0;
        if (!ReadCount(document, input, &corners)) return false;
        for (int32_t c = 0; c < corners && !ended(); ++c) {
            polygon.vertexIndices.push_back(ToInteger(ReadKmoaToken(document, input)));
            polygon.uvIndices.push_back(ToInteger(ReadKmoaToken(document, input)));
        }
        document.polygons.push_back(std::move(polygon));
    }
    // A frame keeps only the vertices that corners name: a longer frame
    // passes the index check and converts exactly as its first ones do.
    size_t named = 0;
    for (const KmoaPolygon& polygon : document.polygons) {
        for (int32_t vertex : polygon.vertexIndices) {
            if (vertex >= 0 && static_cast<size_t>(vertex) + 1 > named) named = static_cast<size_t>(vertex) + 1;
        }
    }
    if (!ReadCount(document, input, &count) || !WithinSizeLimit(document, count)) return false;
    for (int32_t f = 0; f < count; ++f) {
        int32_t vertexCount = 0;
        if (!ReadCount(document, input, &vertexCount)) return false;
        const size_t kept = static_cast<size_t>(vertexCount) < named ? static_cast<size_t>(vertexCount) : named;
        std::vector<KmoaVertex> frame;
        frame.reserve(kept);
        for (int32_t i = 0; i < vertexCount; ++i) {
            if (ended()) {
                frame.resize(kept);
                break;
            }
            KmoaVertex vertex;
            vertex.x = ReadKmoaToken(document, input);
            vertex.y = ReadKmoaToken(document, input);
            vertex.z = ReadKmoaToken(document, input);
            if (withNormals) {
                vertex.nx = ReadKmoaToken(document, input);
                vertex.ny = ReadKmoaToken(document, input);
                vertex.nz = ReadKmoaToken(document, input);
            }
            if (frame.size() < kept) frame.push_back(vertex);
        }
        document.frames.push_back(std::move(frame));
    }
    return true;
}

namespace {

// Every corner must name a vertex of every frame and, when the file has
// pairs, one of its pairs. A vertex number names a vertex of every frame
// exactly when it names one of the shortest frame, so each corner is checked
// once.
bool IndicesWithinLists(const KmoaDocument& document) {
    const bool anyFrame = !document.frames.empty();
    size_t shortestFrame = anyFrame ? document.frames[0].size() : 0;
    for (const std::vector<KmoaVertex>& frame : document.frames) {
        if (frame.size() < shortestFrame) shortestFrame = frame.size();
    }
    for (const KmoaPolygon& polygon : document.polygons) {
        for (size_t c = 0; c < polygon.vertexIndices.size(); ++c) {
            const int32_t vertex = polygon.vertexIndices[c];
            const int32_t uv = polygon.uvIndices[c];
            if (!document.uvPairs.empty() && (uv < 0 || static_cast<size_t>(uv) >= document.uvPairs.size())) {
                return false;
            }
            if (anyFrame && (vertex < 0 || static_cast<size_t>(vertex) >= shortestFrame)) return false;
        }
    }
    return true;
}

}  // namespace

bool ReadKmoaObject(MeshObject& mesh, const char* file) {
    KmoaDocument document;
    if (!ReadKmoaFile(document, file) || !IndicesWithinLists(document)) return false;
    mesh.Clear(true);
    // Room for every frame at once: growing step by step would copy all the
    // frames gathered so far again and again.
    mesh.frames.Reserve(static_cast<int32_t>(document.frames.size()));
    // Within the size limit, which the reading held.
    const int32_t positions = static_cast<int32_t>(PositionsPerFrame(document));
    for (const std::vector<KmoaVertex>& vertices : document.frames) {
        // Each frame gets exactly its own room, so many tiny frames cost in
        // proportion to what they hold.
        MeshFrame frame;
        frame.buildVertices.ReserveExactly(positions);
        for (const KmoaPolygon& polygon : document.polygons) {
            MeshVertex marker;
            marker.colour = kFanMarker;
            marker.red = marker.green = marker.blue = 1.0f;
            frame.buildVertices.Append(marker);
            const uint32_t red = static_cast<uint32_t>(polygon.red) & 0xFF;
            const uint32_t green = static_cast<uint32_t>(polygon.green) & 0xFF;
            const uint32_t blue = static_cast<uint32_t>(polygon.blue) & 0xFF;
            for (size_t c = 0; c < polygon.vertexIndices.size(); ++c) {
                const KmoaVertex& source = vertices[static_cast<size_t>(polygon.vertexIndices[c])];
                MeshVertex corner;
                corner.position[0] = source.x;
                corner.position[1] = source.y;
                corner.position[2] = source.z;
                corner.normal[0] = source.nx;
                corner.normal[1] = source.ny;
                corner.normal[2] = source.nz;
                if (!document.uvPairs.empty()) {
                    const KmoaUv& pair = document.uvPairs[static_cast<size_t>(polygon.uvIndices[c])];
                    corner.u = pair.u;
                    corner.v = pair.v;
                }
                corner.colour = red | green << 8 | blue << 16;
                corner.red = static_cast<float>(red) / 255.0f;
                corner.green = static_cast<float>(green) / 255.0f;
                corner.blue = static_cast<float>(blue) / 255.0f;
                frame.buildVertices.Append(corner);
            }
        }
        mesh.frames.Append(std::move(frame));
    }
    mesh.PackBuildVertices();
    // The build vertices were scratch for packing: a loaded frame keeps only
    // its packed form.
    for (int32_t f = 0; f < mesh.frames.Count(); ++f) mesh.frames[f].buildVertices.Clear();
    if (!MeshDataWithinLimits(mesh)) {
        mesh.Clear(true);
        return false;
    }
    return true;
}
