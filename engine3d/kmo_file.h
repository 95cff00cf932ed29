// The binary object file: one mesh's frames in packed form, its colour table
// and texture coordinates, little-endian, headed by magic 13021975 and
// version 1.02. Files that do not start with the magic go to the text reader.
#pragma once

#include <cstdint>

class MeshObject;

constexpr uint32_t kKmoMagic = 13021975u;
constexpr double kKmoVersion = 1.02;

// Writes the mesh to a fresh file that replaces the old one only once it is
// complete. False when the file could not be written; the old file is then
// untouched.
bool WriteKmoFile(const MeshObject& mesh, const char* file);

// Empties the mesh, then fills it from a binary or text object file. False
// when the file cannot be opened (nothing logged) or cannot be read (the
// diagnostic log gets the reason and the file name; the mesh is empty).
bool ReadKmoFile(MeshObject& mesh, const char* file);
