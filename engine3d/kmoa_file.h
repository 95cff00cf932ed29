// The text object file: "KMOA", a version up to 1.1, texture-coordinate
// pairs, coloured polygons by vertex number, and one vertex list per frame.
// There is no writer; such objects are saved as binary object files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class MeshObject;

// Tokens keep at most this many characters; the rest of a longer token is
// read and dropped.
constexpr size_t kKmoaTokenLimit = 1023;
// Text object files above this size are refused unread.
constexpr int64_t kMaxKmoaFileBytes = 64 << 20;

struct KmoaPolygon {
    int32_t red = 0, green = 0, blue = 0;
    std::vector<int32_t> vertexIndices;
    std::vector<int32_t> uvIndices;
};

struct KmoaVertex {
    float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0;
};

struct KmoaUv {
    float u = 0, v = 0;
};

// The parsed file, kept while one file is read and converted.
struct KmoaDocument {
    std::string token;  // text of the last token read
    std::vector<KmoaPolygon> polygons;
    std::vector<KmoaUv> uvPairs;
    std::vector<std::vector<KmoaVertex>> frames;
};

// The file's bytes with a read position, as the tokenizer sees them.
struct KmoaInput {
    const char* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

// The value of the next token as atof reads its start, in single precision;
// 0 when the input holds no further token.
float ReadKmoaToken(KmoaDocument& document, KmoaInput& input);

// Fills the document from a file; a frame keeps only as many vertices as the
// corners name, and lists that the file ends in before any frame are cut
// short. False when the file cannot be opened, the head is not "KMOA", the
// version is above 1.1, a count promises more entries than the rest of the
// file could hold, or the frames would hold more positions than an object may
// (each frame counting at least one).
bool ReadKmoaFile(KmoaDocument& document, const char* file);

// Reads a text object file into the mesh: each polygon a fan coloured flat,
// every frame packed. False (mesh empty) when the file is refused or an index
// lies outside its list.
bool ReadKmoaObject(MeshObject& mesh, const char* file);
