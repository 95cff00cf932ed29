// Software rasterizer speed at 320x240 RGB565 with a 16-bit depth buffer,
// against Mesa (OSMesa) with llvmpipe on one thread and with softpipe, on the
// same triangles: small (8 and 32 px), 200 px and full-screen. swr is timed
// through the whole path (vertex processor: transform, clip test,
// projection, culling, then the rasterizer), one triangle per draw call as
// the front end sends them and 32 per call, and through the raster stage
// alone. Prints triangles and pixels per second and the ratios, then
// instructions per pixel of the affine textured path from callgrind when
// valgrind is there.
//   ./bench_swr_vs_mesa                 all figures
//   ./bench_swr_vs_mesa --swr           swr figures only
//   ./bench_swr_vs_mesa --mesa          Mesa figures only (driver from the environment)
//   ./bench_swr_vs_mesa --probe N PATH  one swr case (PATH raster or full), for callgrind
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/swr/mesa_reference.h"
#include "bench/swr/scene.h"
#include "swr/process_vertices.h"
#include "swr/projection.h"
#include "swr/rasterizer.h"

using namespace swrbench;

namespace {

struct SwrTarget {
  std::vector<uint16_t> color = std::vector<uint16_t>(size_t(kWidth) * kHeight);
  std::vector<uint16_t> depth = std::vector<uint16_t>(size_t(kWidth) * kHeight);
  std::vector<uint16_t> texture = MakeTexture();
  swr::SoftGLRasterData data;
  swr::RasterizerSubdivAffine rasterizer{data};
  swr::VertexProcessor processor{&rasterizer, data};

  SwrTarget() {
    data.colorBuffer = color.data();
    data.depthBuffer = depth.data();
    data.pitch = kWidth;
    data.height = kHeight;
    data.texturePixels = texture.data();
    data.textureWidth = kTextureSize;
    data.textureHeight = kTextureSize;
    data.colorKey = kColorKey;
    data.keyEnable = 1;
    rasterizer.SetClipRect(0, 0, kWidth, kHeight);
    rasterizer.perspectiveCorrect = 0;  // the handheld's road
    // Coordinates come in clip space, as for Mesa: identity matrix.
    swr::BuildIdentityMatrix(data.matrix);
    processor.SetViewportTransform(0, 0, kWidth, kHeight);
    processor.SetCullWinding(0);
  }

  void Clear() {
    std::fill(color.begin(), color.end(), 0);
    std::fill(depth.begin(), depth.end(), 0xFFFF);
  }
};

// Window-space raster vertices of a case in the variant's varying order.
std::vector<swr::RasterVertex> RasterVertices(const BenchCase& c, bool perspective) {
  std::vector<swr::RasterVertex> out(c.vertices.size());
  for (size_t i = 0; i < c.vertices.size(); ++i) {
    const BenchVertex& v = c.vertices[i];
    swr::RasterVertex& r = out[i];
    r.x = int32_t(std::lround(v.x * 16));
    r.y = int32_t(std::lround(v.y * 16));
    r.z = int32_t(uint32_t(double(v.z) * 4294967295.0));
    // On the perspective path give the corners different w so the
    // reciprocals do real work.
    r.w = perspective ? int32_t(65536 * (1.0 + v.z)) : 65536;
    int slot = 0;
    if (c.textured) {
      r.varying[slot++] = int32_t(v.u * 65536);
      r.varying[slot++] = int32_t(v.v * 65536);
    }
    if (c.colored) {
      r.varying[slot++] = int32_t(v.r * 65536);
      r.varying[slot++] = int32_t(v.g * 65536);
      r.varying[slot++] = int32_t(v.b * 65536);
    }
  }
  return out;
}

// The front end's vertex buffer of a case: clip-space 16.16 vertices, the
// same coordinates the Mesa reference is given.
std::vector<swr::FixedVertex> FixedVertices(const BenchCase& c) {
  std::vector<swr::FixedVertex> out(c.vertices.size());
  auto fixed = [](double value) { return int32_t(std::lround(value * 65536.0)); };
  for (size_t i = 0; i < c.vertices.size(); ++i) {
    const BenchVertex& v = c.vertices[i];
    swr::FixedVertex& f = out[i];
    f.x = fixed(v.x / (kWidth / 2.0) - 1.0);
    f.y = fixed(1.0 - v.y / (kHeight / 2.0));
    f.z = fixed(2.0 * v.z - 1.0);
    f.r = fixed(v.r);
    f.g = fixed(v.g);
    f.b = fixed(v.b);
    f.u = fixed(v.u);
    f.v = fixed(v.v);
  }
  return out;
}

swr::VaryingGroup GroupOf(const BenchCase& c) {
  return swr::ChooseVaryingGroup(c.textured, true, c.colored, false, false);
}

// Draws every triangle of the case once through the rasterizer interface.
void DrawPass(SwrTarget& target, const std::vector<swr::RasterVertex>& vertices) {
  swr::IRasterizer& rasterizer = target.rasterizer;
  for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
    rasterizer.DrawTriangle(&vertices[i], &vertices[i + 1], &vertices[i + 2]);
  }
}

// Draws every triangle of the case through the vertex processor, perCall
// triangles per DrawIndexedTriangles (the front end sends one).
void DrawPassFull(SwrTarget& target, const std::vector<int32_t>& indices, int perCall) {
  const int32_t count = int32_t(indices.size());
  const int32_t step = 3 * perCall;
  for (int32_t i = 0; i + 2 < count; i += step) {
    int32_t n = std::min(step, count - i);
    target.processor.DrawIndexedTriangles(n - n % 3, indices.data() + i);
  }
}

struct FullPath {
  std::vector<swr::FixedVertex> vertices;
  std::vector<int32_t> indices;
  explicit FullPath(const BenchCase& c) : vertices(FixedVertices(c)), indices(c.vertices.size()) {
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = int32_t(i);
  }
  void Bind(SwrTarget& target, const BenchCase& c) {
    target.processor.SetAttribStream(0, sizeof(swr::FixedVertex), vertices.data());
    swr::SetShaderVariant(target.processor, GroupOf(c));
    swr::SetShaderVariant(target.rasterizer, GroupOf(c), c.depthTest);
  }
};

double SwrFullSecondsPerPass(const BenchCase& c, int perCall) {
  SwrTarget target;
  FullPath path(c);
  path.Bind(target, c);
  double best = 1e30;
  for (int run = 0; run < 4; ++run) {
    target.Clear();
    auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < c.repeats; ++pass) DrawPassFull(target, path.indices, perCall);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run > 0) best = std::min(best, seconds / c.repeats);
  }
  return best;
}

double SwrSecondsPerPass(const BenchCase& c, bool perspective) {
  SwrTarget target;
  target.rasterizer.perspectiveCorrect = perspective ? 1 : 0;
  swr::SetShaderVariant(target.rasterizer, GroupOf(c), c.depthTest);
  std::vector<swr::RasterVertex> vertices = RasterVertices(c, perspective);
  double best = 1e30;
  for (int run = 0; run < 4; ++run) {
    target.Clear();
    auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < c.repeats; ++pass) DrawPass(target, vertices);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run > 0) best = std::min(best, seconds / c.repeats);
  }
  return best;
}

// Runs this program with --mesa under the given environment and reads
// "name<TAB>seconds" lines back.
std::map<std::string, double> MesaFigures(const char* self, const char* driver, const char* threads) {
  std::map<std::string, double> figures;
  int fds[2];
  if (pipe(fds) != 0) return figures;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    setenv("GALLIUM_DRIVER", driver, 1);
    if (threads != nullptr) setenv("LP_NUM_THREADS", threads, 1);
    execl(self, self, "--mesa", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string text;
  char chunk[4096];
  ssize_t n = 0;
  while ((n = read(fds[0], chunk, sizeof chunk)) > 0) text.append(chunk, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos) figures[line.substr(0, tab)] = std::atof(line.c_str() + tab + 1);
  }
  return figures;
}

// Instructions per pixel of one case's triangles, counted by callgrind
// inside the rasterizer's DrawTriangle (raster stage) or the vertex
// processor's DrawIndexedTriangles (whole path); negative when valgrind is
// missing.
double CallgrindInstructionsPerPixel(const char* self, int caseIndex, double pixels, bool full) {
  std::string out = "/tmp/swr_bench_callgrind." + std::to_string(getpid());
  std::string function = full ? "*VertexProcessor::DrawIndexedTriangles*" : "*RasterizerSubdivAffine::DrawTriangle*";
  std::string command = "valgrind --tool=callgrind --callgrind-out-file=" + out +
                        " --collect-atstart=no '--toggle-collect=" + function + "' " + self + " --probe " +
                        std::to_string(caseIndex) + (full ? " full" : " raster") + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  std::ifstream file(out);
  std::string line;
  double instructions = -1;
  while (std::getline(file, line)) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) instructions = std::atof(line.c_str() + 8);
  }
  std::remove(out.c_str());
  return instructions < 0 ? -1 : instructions / pixels;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<BenchCase> cases = MakeCases();
  if (argc >= 2 && std::strcmp(argv[1], "--mesa") == 0) {
    std::vector<uint16_t> texture = MakeTexture();
    for (const BenchCase& c : cases) std::printf("%s\t%.9f\n", c.name.c_str(), MesaSecondsPerPass(c, texture));
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--probe") == 0) {
    const BenchCase& c = cases.at(size_t(std::atoi(argv[2])));
    SwrTarget target;
    if (argc >= 4 && std::strcmp(argv[3], "full") == 0) {
      FullPath path(c);
      path.Bind(target, c);
      DrawPassFull(target, path.indices, 1);
    } else {
      swr::SetShaderVariant(target.rasterizer, GroupOf(c), c.depthTest);
      DrawPass(target, RasterVertices(c, false));
    }
    return 0;
  }

  if (argc >= 2 && std::strcmp(argv[1], "--swr") == 0) {
    for (const BenchCase& c : cases) {
      double triangles = double(c.vertices.size() / 3);
      double raster = SwrSecondsPerPass(c, false);
      double full = SwrFullSecondsPerPass(c, 1);
      std::printf("%-18s raster %8.2f Mtri/s %8.1f Mpix/s | full path %8.2f Mtri/s %8.1f Mpix/s\n", c.name.c_str(),
                  triangles / raster / 1e6, c.pixels / raster / 1e6, triangles / full / 1e6, c.pixels / full / 1e6);
    }
    return 0;
  }
  const char* self = "/proc/self/exe";
  char path[4096] = {};
  ssize_t length = readlink(self, path, sizeof path - 1);
  std::string selfPath = length > 0 ? std::string(path, size_t(length)) : std::string(argv[0]);
  std::printf("Software rasterizer vs Mesa, %dx%d RGB565, 16-bit depth\n", kWidth, kHeight);
  std::printf("(swr full: clip-space FixedVertex buffer through VertexProcessor::DrawIndexedTriangles, one\n"
              " triangle per call as the front end draws, affine path; 32/call: 32 triangles per call;\n"
              " raster: window-space triangles straight into IRasterizer::DrawTriangle;\n"
              " Mesa: one glDrawArrays per pass from a vertex buffer, identity matrices;\n"
              " ratios: Mesa time / swr full-path time)\n\n");
  std::map<std::string, double> llvm = MesaFigures(selfPath.c_str(), "llvmpipe", "0");
  std::map<std::string, double> soft = MesaFigures(selfPath.c_str(), "softpipe", nullptr);

  std::printf("%-16s %9s %8s %9s %9s | %9s %8s %7s | %9s %8s %7s\n", "case", "full Mtri", "Mpix/s", "32/call",
              "raster", "llvm Mtri", "Mpix/s", "ratio", "soft Mtri", "Mpix/s", "ratio");
  for (const BenchCase& c : cases) {
    double triangles = double(c.vertices.size() / 3);
    double fullSeconds = SwrFullSecondsPerPass(c, 1);
    double batchSeconds = SwrFullSecondsPerPass(c, 32);
    double rasterSeconds = SwrSecondsPerPass(c, false);
    auto column = [&](std::map<std::string, double>& figures, double& tri, double& pix, double& ratio) {
      auto it = figures.find(c.name);
      double seconds = it == figures.end() ? -1 : it->second;
      tri = seconds > 0 ? triangles / seconds / 1e6 : 0;
      pix = seconds > 0 ? c.pixels / seconds / 1e6 : 0;
      ratio = seconds > 0 ? seconds / fullSeconds : 0;
    };
    double lt = 0, lp = 0, lr = 0, st = 0, sp = 0, sr = 0;
    column(llvm, lt, lp, lr);
    column(soft, st, sp, sr);
    std::printf("%-16s %9.2f %8.1f %9.2f %9.2f | %9.2f %8.1f %6.2fx | %9.2f %8.1f %6.2fx\n", c.name.c_str(),
                triangles / fullSeconds / 1e6, c.pixels / fullSeconds / 1e6, triangles / batchSeconds / 1e6,
                triangles / rasterSeconds / 1e6, lt, lp, lr, st, sp, sr);
  }

  std::printf("\nPerspective path (flag set, w varying across each triangle):\n");
  for (const BenchCase& c : cases) {
    if (!c.textured) continue;
    double seconds = SwrSecondsPerPass(c, true);
    std::printf("%-18s %10.2f %10.1f\n", c.name.c_str(), double(c.vertices.size() / 3) / seconds / 1e6,
                c.pixels / seconds / 1e6);
  }

  std::printf("\ncallgrind instructions per pixel, affine path (raster: inside DrawTriangle, set-up\n"
              "included; full: inside DrawIndexedTriangles, vertex stage included):\n");
  for (size_t i = 0; i < cases.size(); ++i) {
    const BenchCase& c = cases[i];
    if (!c.textured) continue;
    double raster = CallgrindInstructionsPerPixel(selfPath.c_str(), int(i), c.pixels, false);
    double full = CallgrindInstructionsPerPixel(selfPath.c_str(), int(i), c.pixels, true);
    if (raster < 0 || full < 0) {
      std::printf("%-18s valgrind not available\n", c.name.c_str());
    } else {
      std::printf("%-18s raster %8.1f   full %8.1f instructions per pixel\n", c.name.c_str(), raster, full);
    }
  }
  return 0;
}
