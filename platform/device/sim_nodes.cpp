// Device nodes and paths of the simulated handheld: the node registry, the
// descriptors, "/dev/mem" with its memory and register mappings, and the
// mapping of absolute device paths into the simulation's root folder (on the
// SD card without regard to letter case, as its FAT file system has it).
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "platform/device/sim_internal.h"

namespace device::sim {
namespace {

// A file under the simulation's root that stands for a node nobody
// registered ("/dev/mmuhack" as a flag file, for instance).
class HostFileNode : public DeviceFile {
 public:
  explicit HostFileNode(int fd) : fd_(fd) {}
  ~HostFileNode() override { close(fd_); }
  ssize_t Read(void* buffer, size_t size) override { return read(fd_, buffer, size); }
  ssize_t Write(const void* buffer, size_t size) override { return write(fd_, buffer, size); }
  int Ioctl(unsigned long request, void* argument) override { return ioctl(fd_, request, argument); }

 private:
  int fd_;
};

// "/dev/mem" itself: only mapped, never read.
class MemoryNode : public DeviceFile {
 public:
  ssize_t Read(void*, size_t) override { return -1; }
};

bool SameIgnoringAsciiCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && b[i] == 0;
}

// The entry of folder that a FAT file system would take for name: the
// exact spelling when it exists, else the first that differs only in case,
// else name itself (a new entry).
std::string CardEntry(const std::string& folder, const std::string& name) {
  struct stat info = {};
  if (lstat((folder + "/" + name).c_str(), &info) == 0) return name;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return name;
  std::string found = name;
  while (const dirent* entry = readdir(dir)) {
    if (SameIgnoringAsciiCase(name, entry->d_name)) {
      found = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

OpenNode* FindNode(int fd) {
  auto& nodes = State().openNodes;
  auto it = nodes.find(fd);
  return it == nodes.end() ? nullptr : &it->second;
}

bool IsMemoryDescriptor(int fd) {
  OpenNode* node = FindNode(fd);
  return node && node->isMemory;
}

}  // namespace

void LinkDeviceNodes() {}

void RegisterDeviceFile(const std::string& devicePath, DeviceFileOpener opener) {
  State().openers[devicePath] = std::move(opener);
}

void RemoveDeviceFile(const std::string& devicePath) { State().openers.erase(devicePath); }

}  // namespace device::sim

namespace device {

std::string HostPath(const char* devicePath) {
  std::string path = devicePath ? devicePath : "";
  if (path.empty() || path[0] != '/') return path;
  // Lexically resolve "." and ".." so that no device path leaves the root.
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  // The SD card is a FAT file system: below its mount point a name finds
  // the entry that differs only in letter case, and creating it reuses that.
  const bool onCard = parts.size() > 2 && parts[0] == "mnt" && parts[1] == "sd";
  std::string host = sim::SimRoot();
  for (size_t i = 0; i < parts.size(); ++i) host += "/" + (onCard && i >= 2 ? sim::CardEntry(host, parts[i]) : parts[i]);
  if (path.back() == '/' && !parts.empty()) host += "/";
  return host;
}

bool Exists(const char* path) {
  if (!path) return false;
  sim::SimState& state = sim::State();
  std::string name = path;
  if (name == "/dev/mem") return true;
  auto opener = state.openers.find(name);
  if (opener != state.openers.end()) return opener->second(O_RDONLY) != nullptr;
  struct stat info = {};
  return stat(HostPath(path).c_str(), &info) == 0;
}

int Open(const char* path, int flags) {
  if (!path) return -1;
  sim::SimState& state = sim::State();
  std::string name = path;
  sim::OpenNode node;
  node.path = name;
  if (name == "/dev/mem") {
    node.file = std::make_unique<sim::MemoryNode>();
    node.isMemory = true;
  } else if (auto opener = state.openers.find(name); opener != state.openers.end()) {
    node.file = opener->second(flags);
  } else if (name[0] == '/') {
    int fd = open(HostPath(path).c_str(), flags | O_CLOEXEC);
    if (fd >= 0) node.file = std::make_unique<sim::HostFileNode>(fd);
  }
  if (!node.file) {
    errno = ENOENT;
    return -1;
  }
  int fd = state.nextFd++;
  state.openNodes[fd] = std::move(node);
  return fd;
}

ssize_t Read(int fd, void* buffer, size_t size) {
  sim::OpenNode* node = sim::FindNode(fd);
  if (!node) return -1;
  return node->file->Read(buffer, size);
}

ssize_t Write(int fd, const void* buffer, size_t size) {
  sim::OpenNode* node = sim::FindNode(fd);
  if (!node) return -1;
  return node->file->Write(buffer, size);
}

int Ioctl(int fd, unsigned long request, void* argument) {
  sim::OpenNode* node = sim::FindNode(fd);
  if (!node) return -1;
  return node->file->Ioctl(request, argument);
}

int Close(int fd) {
  return sim::State().openNodes.erase(fd) == 1 ? 0 : -1;
}

void* MapMemory(int memFd, uint32_t physical, size_t length) {
  sim::SimState& state = sim::State();
  // Only whole pages of RAM can be mapped, as with the kernel's /dev/mem.
  if (!sim::IsMemoryDescriptor(memFd) || length == 0 || physical % 4096 != 0) return nullptr;
  if (!sim::PhysicalRange(physical, length)) return nullptr;
  void* view = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, state.memFd,
                    static_cast<off_t>(physical - sim::kPhysicalBase));
  return view == MAP_FAILED ? nullptr : view;
}

IoWindow* MapRegisters(int memFd, uint32_t physical, size_t length) {
  if (!sim::IsMemoryDescriptor(memFd) || length == 0) return nullptr;
  if (physical == sim::kSystemRegistersBase && length <= sim::kSystemRegistersSize) {
    return &sim::SystemRegisterWindow();
  }
  if (physical == sim::kBlitterBase && length <= sim::kBlitterSize) return &sim::BlitterWindow();
  return nullptr;
}

}  // namespace device
