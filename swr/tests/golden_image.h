// Golden frames of the rasterizer: a CRC-32 of an RGB565 buffer, and a PNG
// copy written for a person to look at (into $SPOTWEN_ARTIFACT_DIR, else
// "artifacts" in the test's working directory).
#pragma once

#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace swr {

inline uint32_t BufferCrc(const std::vector<uint16_t>& pixels) {
  std::vector<unsigned char> bytes;
  bytes.reserve(pixels.size() * 2);
  for (uint16_t p : pixels) {
    bytes.push_back(static_cast<unsigned char>(p & 0xff));
    bytes.push_back(static_cast<unsigned char>(p >> 8));
  }
  return static_cast<uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

inline std::string ArtifactPath(const std::string& name) {
  const char* dir = std::getenv("SPOTWEN_ARTIFACT_DIR");
  std::string folder = dir != nullptr && *dir != 0 ? dir : "artifacts";
  mkdir(folder.c_str(), 0755);
  return folder + "/" + name;
}

// Writes an RGB565 buffer as an 8-bit RGB PNG; false on any failure.
inline bool WriteRgb565Png(const std::string& path, const std::vector<uint16_t>& pixels, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint16_t p = pixels[size_t(y) * width + x];
      row[x * 3 + 0] = png_byte(((p >> 11) & 31) * 255 / 31);
      row[x * 3 + 1] = png_byte(((p >> 5) & 63) * 255 / 63);
      row[x * 3 + 2] = png_byte((p & 31) * 255 / 31);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace swr
