// Software rasterizer speed at 320x240 RGB565 with a 16-bit depth buffer,
// against Mesa (OSMesa) with llvmpipe on one thread and with softpipe, on the
// same triangles: small (8 and 32 px), 200 px and full-screen. Prints
// triangles and pixels per second and the ratios, then instructions per
// pixel of the affine textured path from callgrind when valgrind is there.
//   ./bench_swr_vs_mesa            all figures
//   ./bench_swr_vs_mesa --swr      swr figures only
//   ./bench_swr_vs_mesa --mesa     Mesa figures only (driver from the environment)
//   ./bench_swr_vs_mesa --probe N  one swr case, for callgrind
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
#include "swr/rasterizer.h"

using namespace swrbench;

namespace {

struct SwrTarget {
  std::vector<uint16_t> color = std::vector<uint16_t>(size_t(kWidth) * kHeight);
  std::vector<uint16_t> depth = std::vector<uint16_t>(size_t(kWidth) * kHeight);
  std::vector<uint16_t> texture = MakeTexture();
  swr::SoftGLRasterData data;
  swr::RasterizerSubdivAffine rasterizer{data};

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
// inside the rasterizer's DrawTriangle; negative when valgrind is missing.
double CallgrindInstructionsPerPixel(const char* self, int caseIndex, double pixels) {
  std::string out = "/tmp/swr_bench_callgrind." + std::to_string(getpid());
  std::string command = "valgrind --tool=callgrind --callgrind-out-file=" + out +
                        " --collect-atstart=no '--toggle-collect=*RasterizerSubdivAffine::DrawTriangle*' " +
                        self + " --probe " + std::to_string(caseIndex) + " >/dev/null 2>&1";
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
    swr::SetShaderVariant(target.rasterizer, GroupOf(c), c.depthTest);
    DrawPass(target, RasterVertices(c, false));
    return 0;
  }

  if (argc >= 2 && std::strcmp(argv[1], "--swr") == 0) {
    for (const BenchCase& c : cases) {
      double seconds = SwrSecondsPerPass(c, false);
      std::printf("%-18s %10.2f Mtri/s %10.1f Mpix/s\n", c.name.c_str(), double(c.vertices.size() / 3) / seconds / 1e6,
                  c.pixels / seconds / 1e6);
    }
    return 0;
  }
  const char* self = "/proc/self/exe";
  char path[4096] = {};
  ssize_t length = readlink(self, path, sizeof path - 1);
  std::string selfPath = length > 0 ? std::string(path, size_t(length)) : std::string(argv[0]);
  std::printf("Software rasterizer vs Mesa, %dx%d RGB565, 16-bit depth; raster stage only\n", kWidth, kHeight);
  std::printf("(swr: window-space triangles through IRasterizer::DrawTriangle, affine path;\n"
              " Mesa: one glDrawArrays per pass from a vertex buffer, identity matrices)\n\n");
  std::map<std::string, double> llvm = MesaFigures(selfPath.c_str(), "llvmpipe", "0");
  std::map<std::string, double> soft = MesaFigures(selfPath.c_str(), "softpipe", nullptr);

  std::printf("%-18s %10s %10s | %10s %10s %7s | %10s %10s %7s\n", "case", "swr Mtri/s", "Mpix/s", "llvm Mtri",
              "Mpix/s", "ratio", "soft Mtri", "Mpix/s", "ratio");
  for (const BenchCase& c : cases) {
    double triangles = double(c.vertices.size() / 3);
    double swrSeconds = SwrSecondsPerPass(c, false);
    auto column = [&](std::map<std::string, double>& figures, double& tri, double& pix, double& ratio) {
      auto it = figures.find(c.name);
      double seconds = it == figures.end() ? -1 : it->second;
      tri = seconds > 0 ? triangles / seconds / 1e6 : 0;
      pix = seconds > 0 ? c.pixels / seconds / 1e6 : 0;
      ratio = seconds > 0 ? seconds / swrSeconds : 0;
    };
    double lt = 0, lp = 0, lr = 0, st = 0, sp = 0, sr = 0;
    column(llvm, lt, lp, lr);
    column(soft, st, sp, sr);
    std::printf("%-18s %10.2f %10.1f | %10.2f %10.1f %6.2fx | %10.2f %10.1f %6.2fx\n", c.name.c_str(),
                triangles / swrSeconds / 1e6, c.pixels / swrSeconds / 1e6, lt, lp, lr, st, sp, sr);
  }

  std::printf("\nPerspective path (flag set, w varying across each triangle):\n");
  for (const BenchCase& c : cases) {
    if (!c.textured) continue;
    double seconds = SwrSecondsPerPass(c, true);
    std::printf("%-18s %10.2f %10.1f\n", c.name.c_str(), double(c.vertices.size() / 3) / seconds / 1e6,
                c.pixels / seconds / 1e6);
  }

  std::printf("\ncallgrind instructions per pixel inside DrawTriangle, affine path:\n");
  for (size_t i = 0; i < cases.size(); ++i) {
    const BenchCase& c = cases[i];
    if (!c.textured) continue;
    double perPixel = CallgrindInstructionsPerPixel(selfPath.c_str(), int(i), c.pixels);
    if (perPixel < 0) {
      std::printf("%-18s valgrind not available\n", c.name.c_str());
    } else {
      std::printf("%-18s %8.1f instructions per pixel (set-up included)\n", c.name.c_str(), perPixel);
    }
  }
  return 0;
}
