// Software rasterizer speed at 320x240 RGB565 with a 16-bit depth buffer,
// against Mesa (OSMesa) with llvmpipe on one thread and with softpipe, on the
// same triangles: small (8 and 32 px), 200 px and full-screen. swr is timed
// through the whole path (vertex processor: transform, clip test,
// projection, culling, then the rasterizer), one triangle per draw call as
// the front end sends them and 32 per call, and through the raster stage
// alone. Mesa runs in child processes that answer one round of a case at a
// time, so Mesa and swr rounds alternate case by case and machine load
// falls on both alike; best and median over the rounds are printed, and
// the ratios from the medians. Then instructions per pixel of the affine
// path from callgrind when valgrind is there.
//   ./bench_swr_vs_mesa [ROUNDS]        all figures (ROUNDS at least 5, default 7)
//   ./bench_swr_vs_mesa --swr           swr figures only
//   ./bench_swr_vs_mesa --mesa-rounds   answer "case index" lines with seconds (driver from the environment)
//   ./bench_swr_vs_mesa --probe N PATH [PASSES]  one swr case (PATH raster or full), for callgrind
//                                    and perf; with PASSES > 1 it prints its best and median pass
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// One timed round through the vertex processor: a warm-up pass, then the
// case's repeats timed together; seconds per pass. With w2 the matrix is
// twice the identity: every vertex comes with w = 2.0, the projection takes
// its reciprocal, and the pixels are the same.
double SwrFullRoundSeconds(const BenchCase& c, int perCall, bool w2 = false) {
  SwrTarget target;
  if (w2) {
    for (int i : {0, 5, 10, 15}) target.data.matrix[i] = 2 * swr::kFixedOne;
  }
  FullPath path(c);
  path.Bind(target, c);
  DrawPassFull(target, path.indices, perCall);
  target.Clear();
  auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < c.repeats; ++pass) DrawPassFull(target, path.indices, perCall);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / c.repeats;
}

// The same straight into the rasterizer with window-space vertices.
double SwrRasterRoundSeconds(const BenchCase& c, bool perspective) {
  SwrTarget target;
  target.rasterizer.perspectiveCorrect = perspective ? 1 : 0;
  swr::SetShaderVariant(target.rasterizer, GroupOf(c), c.depthTest);
  std::vector<swr::RasterVertex> vertices = RasterVertices(c, perspective);
  DrawPass(target, vertices);
  target.Clear();
  auto start = std::chrono::steady_clock::now();
  for (int pass = 0; pass < c.repeats; ++pass) DrawPass(target, vertices);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / c.repeats;
}

// A child process of this program under --mesa-rounds with its driver set
// in the environment: it answers each case index written to it with the
// seconds per pass of one round.
class MesaRounds {
 public:
  MesaRounds(const char* self, const char* driver, const char* threads) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0) return;
    if (pipe(fromChild) != 0) {
      close(toChild[0]);
      close(toChild[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      setenv("GALLIUM_DRIVER", driver, 1);
      if (threads != nullptr) setenv("LP_NUM_THREADS", threads, 1);
      execl(self, self, "--mesa-rounds", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    requests_ = fdopen(toChild[1], "w");
    answers_ = fdopen(fromChild[0], "r");
  }
  ~MesaRounds() {
    if (requests_ != nullptr) std::fclose(requests_);  // the child ends at end of input
    if (answers_ != nullptr) std::fclose(answers_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // Seconds per pass of one round of case i, negative when the child failed.
  double Round(size_t i) {
    if (requests_ == nullptr || answers_ == nullptr) return -1;
    std::fprintf(requests_, "%zu\n", i);
    std::fflush(requests_);
    double seconds = -1;
    if (std::fscanf(answers_, "%lf", &seconds) != 1) return -1;
    return seconds;
  }

 private:
  pid_t pid_ = -1;
  FILE* requests_ = nullptr;
  FILE* answers_ = nullptr;
};

// Rounds of one measured quantity.
struct Samples {
  std::vector<double> seconds;
  void Add(double s) {
    if (s > 0) seconds.push_back(s);
  }
  double Best() const { return seconds.empty() ? -1 : *std::min_element(seconds.begin(), seconds.end()); }
  double Median() const {
    if (seconds.empty()) return -1;
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
};

void PrintLoad(const char* when) {
  double load[3] = {};
  if (getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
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
  if (argc >= 2 && std::strcmp(argv[1], "--mesa-rounds") == 0) {
    std::vector<uint16_t> texture = MakeTexture();
    size_t i = 0;
    while (std::scanf("%zu", &i) == 1) {
      double seconds = i < cases.size() ? MesaRoundSecondsPerPass(cases[i], texture) : -1;
      std::printf("%.9f\n", seconds);
      std::fflush(stdout);
    }
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--probe") == 0) {
    const BenchCase& c = cases.at(size_t(std::atoi(argv[2])));
    const int passes = argc >= 5 ? std::max(1, std::atoi(argv[4])) : 1;
    const bool full = argc >= 4 && std::strcmp(argv[3], "full") == 0;
    SwrTarget target;
    target.Clear();
    FullPath path(c);
    std::vector<swr::RasterVertex> vertices = RasterVertices(c, false);
    if (full) {
      path.Bind(target, c);
    } else {
      swr::SetShaderVariant(target.rasterizer, GroupOf(c), c.depthTest);
    }
    Samples timed;
    for (int pass = 0; pass < passes; ++pass) {
      auto start = std::chrono::steady_clock::now();
      if (full) {
        DrawPassFull(target, path.indices, 1);
      } else {
        DrawPass(target, vertices);
      }
      timed.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (passes > 1) {
      double triangles = double(c.vertices.size() / 3);
      std::printf("%s %s: best %.1f median %.1f ns per triangle over %d passes\n", c.name.c_str(),
                  full ? "full" : "raster", timed.Best() / triangles * 1e9, timed.Median() / triangles * 1e9, passes);
    }
    return 0;
  }

  if (argc >= 2 && std::strcmp(argv[1], "--swr") == 0) {
    for (const BenchCase& c : cases) {
      double triangles = double(c.vertices.size() / 3);
      Samples raster, full;
      for (int round = 0; round < 5; ++round) {
        raster.Add(SwrRasterRoundSeconds(c, false));
        full.Add(SwrFullRoundSeconds(c, 1));
      }
      std::printf("%-18s raster %8.2f Mtri/s %8.1f Mpix/s | full path %8.2f Mtri/s %8.1f Mpix/s (medians)\n",
                  c.name.c_str(), triangles / raster.Median() / 1e6, c.pixels / raster.Median() / 1e6,
                  triangles / full.Median() / 1e6, c.pixels / full.Median() / 1e6);
    }
    return 0;
  }
  const int rounds = argc >= 2 ? std::max(5, std::atoi(argv[1])) : 7;
  const char* self = "/proc/self/exe";
  char path[4096] = {};
  ssize_t length = readlink(self, path, sizeof path - 1);
  std::string selfPath = length > 0 ? std::string(path, size_t(length)) : std::string(argv[0]);
  std::printf("Software rasterizer vs Mesa, %dx%d RGB565, 16-bit depth, %d interleaved rounds\n", kWidth, kHeight,
              rounds);
  std::printf("(swr full: clip-space FixedVertex buffer through VertexProcessor::DrawIndexedTriangles, one\n"
              " triangle per call as the front end draws, affine path; 32/call: 32 triangles per call;\n"
              " raster: window-space triangles straight into IRasterizer::DrawTriangle;\n"
              " Mesa: one glDrawArrays per pass from a vertex buffer, identity matrices, llvmpipe with\n"
              " LP_NUM_THREADS=1; a round is one warm-up pass and the case's passes timed together;\n"
              " ratio: Mesa median time / swr full-path median time, and best / best)\n");
  PrintLoad("before");

  std::vector<Samples> full(cases.size()), batch(cases.size()), raster(cases.size()), llvm(cases.size()),
      soft(cases.size());
  {
    // The Mesa children end with this block, before the callgrind runs.
    MesaRounds llvmpipe(selfPath.c_str(), "llvmpipe", "1");
    MesaRounds softpipe(selfPath.c_str(), "softpipe", nullptr);
    for (int round = 0; round < rounds; ++round) {
      for (size_t i = 0; i < cases.size(); ++i) {
        // Alternate which side runs first so a drift in load favours neither.
        if (round % 2 == 0) llvm[i].Add(llvmpipe.Round(i));
        full[i].Add(SwrFullRoundSeconds(cases[i], 1));
        if (round % 2 == 1) llvm[i].Add(llvmpipe.Round(i));
        batch[i].Add(SwrFullRoundSeconds(cases[i], 32));
        raster[i].Add(SwrRasterRoundSeconds(cases[i], false));
        // softpipe is far slower and only for scale: five rounds are plenty.
        if (round < 5) soft[i].Add(softpipe.Round(i));
      }
    }
  }
  PrintLoad("after ");

  std::printf("\n%-16s %10s %10s %8s %9s %9s | %10s %10s %8s %7s %7s | %8s %7s\n", "case", "full Mtri", "(best)",
              "Mpix/s", "32/call", "raster", "llvm Mtri", "(best)", "Mpix/s", "ratio", "(best)", "soft Mpix", "ratio");
  bool smallTarget = true, fullTarget = true;
  std::string misses;
  for (size_t i = 0; i < cases.size(); ++i) {
    const BenchCase& c = cases[i];
    double triangles = double(c.vertices.size() / 3);
    auto tri = [&](double seconds) { return seconds > 0 ? triangles / seconds / 1e6 : 0.0; };
    auto pix = [&](double seconds) { return seconds > 0 ? c.pixels / seconds / 1e6 : 0.0; };
    double ratio = llvm[i].Median() > 0 ? llvm[i].Median() / full[i].Median() : 0;
    double ratioBest = llvm[i].Best() > 0 ? llvm[i].Best() / full[i].Best() : 0;
    double softRatio = soft[i].Median() > 0 ? soft[i].Median() / full[i].Median() : 0;
    std::printf("%-16s %10.2f %10.2f %8.1f %9.2f %9.2f | %10.2f %10.2f %8.1f %6.2fx %6.2fx | %8.1f %6.2fx\n",
                c.name.c_str(), tri(full[i].Median()), tri(full[i].Best()), pix(full[i].Median()),
                tri(batch[i].Median()), tri(raster[i].Median()), tri(llvm[i].Median()), tri(llvm[i].Best()),
                pix(llvm[i].Median()), ratio, ratioBest, pix(soft[i].Median()), softRatio);
    bool small = c.name.rfind("8px", 0) == 0;
    bool screen = c.name.rfind("fullscreen", 0) == 0;
    if ((small && ratio < 2.0) || (screen && ratio < 1.0)) misses += " " + c.name;
    smallTarget = smallTarget && !(small && ratio < 2.0);
    fullTarget = fullTarget && !(screen && ratio < 1.0);
  }
  std::printf("\ntargets on the median ratios: 8px cases >= 2.0x llvmpipe: %s; full-screen cases >= 1.0x: %s%s%s\n",
              smallTarget ? "met" : "missed", fullTarget ? "met" : "missed", misses.empty() ? "" : "; missed by",
              misses.c_str());

  std::printf("\nFull path with w = 2.0 at every vertex (the projection's reciprocal taken, same pixels;\n"
              "the table above has w = 1.0, as orthographic and 2D drawing do), ratio to the llvmpipe median:\n");
  for (size_t i = 0; i < cases.size(); ++i) {
    const BenchCase& c = cases[i];
    if (c.name.rfind("fullscreen", 0) == 0) continue;
    Samples w2;
    for (int round = 0; round < 5; ++round) w2.Add(SwrFullRoundSeconds(c, 1, true));
    double ratio = llvm[i].Median() > 0 ? llvm[i].Median() / w2.Median() : 0;
    std::printf("%-18s %10.2f Mtri/s %6.2fx\n", c.name.c_str(), double(c.vertices.size() / 3) / w2.Median() / 1e6,
                ratio);
  }

  std::printf("\nPerspective path (flag set, w varying across each triangle):\n");
  for (const BenchCase& c : cases) {
    if (!c.textured) continue;
    Samples perspective;
    for (int round = 0; round < 5; ++round) perspective.Add(SwrRasterRoundSeconds(c, true));
    double seconds = perspective.Median();
    std::printf("%-18s %10.2f %10.1f\n", c.name.c_str(), double(c.vertices.size() / 3) / seconds / 1e6,
                c.pixels / seconds / 1e6);
  }

  std::printf("\ncallgrind instructions per pixel, affine path (raster: inside DrawTriangle, set-up\n"
              "included; full: inside DrawIndexedTriangles, vertex stage included):\n");
  for (size_t i = 0; i < cases.size(); ++i) {
    const BenchCase& c = cases[i];
    if (!c.textured && !c.colored) continue;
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
