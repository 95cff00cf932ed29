// Shell commands and the program hand-over of the simulated handheld. Shell
// commands are recorded and never run; an exec starts only a stand-in file
// inside the simulation's root, nothing else on this machine.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/device/sim_internal.h"

namespace device::sim {
namespace {

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX] = {};
  if (!realpath(path.c_str(), resolved)) return std::string();
  return resolved;
}

// True when the resolved file lies inside the resolved root folder.
bool InsideRoot(const std::string& resolvedFile) {
  std::string root = RealPath(SimRoot());
  if (root.empty() || resolvedFile.size() <= root.size() + 1) return false;
  return resolvedFile.compare(0, root.size(), root) == 0 && resolvedFile[root.size()] == '/';
}

}  // namespace

void LinkShell() {}

const std::vector<std::string>& ShellLog() { return State().shellLog; }
const std::vector<ExecRecord>& ExecLog() { return State().execLog; }

}  // namespace device::sim

namespace device {

int System(const char* command) {
  sim::State().shellLog.push_back(command ? command : "");
  return 0;
}

void Sync() { System("sync"); }

int Exec(const char* path, const char* arg0) {
  sim::SimState& state = sim::State();
  sim::ExecRecord record;
  record.path = path ? path : "";
  record.arg0 = arg0 ? arg0 : "";
  // Absolute device paths live under the root; relative ones are relative
  // to the current folder, as execl takes them.
  record.hostPath = !record.path.empty() && record.path[0] == '/' ? HostPath(path) : record.path;
  std::string resolved = record.path.empty() ? std::string() : sim::RealPath(record.hostPath);
  struct stat info = {};
  bool allowed = !resolved.empty() && sim::InsideRoot(resolved) && stat(resolved.c_str(), &info) == 0 &&
                 S_ISREG(info.st_mode) && access(resolved.c_str(), X_OK) == 0;
  record.started = allowed;
  state.execLog.push_back(record);
  if (!allowed) {
    errno = ENOENT;
    return -1;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  execl(resolved.c_str(), record.arg0.c_str(), static_cast<char*>(nullptr));
  state.execLog.back().started = false;
  return -1;
}

}  // namespace device
