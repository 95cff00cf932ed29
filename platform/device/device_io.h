// The handheld's view of its hardware and operating system: device nodes,
// physical memory, register windows, shell commands, the menu hand-over and
// the clocks. The handheld code calls only these functions, never the C
// library directly, so that the same code runs over the simulated device
// here and over the real one. On this machine only the simulation exists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace device {

// A window of 16- and 32-bit memory-mapped registers.
class IoWindow {
 public:
  virtual ~IoWindow() = default;
  virtual uint16_t Read16(uint32_t offset) = 0;
  virtual void Write16(uint32_t offset, uint16_t value) = 0;
  virtual uint32_t Read32(uint32_t offset) = 0;
  virtual void Write32(uint32_t offset, uint32_t value) = 0;
};

// Device nodes ("/dev/GPIO", "/dev/mem", ...), with open(2)-style results:
// a descriptor >= 0, or -1 when the node is absent.
int Open(const char* path, int flags);
ssize_t Read(int fd, void* buffer, size_t size);
ssize_t Write(int fd, const void* buffer, size_t size);
int Ioctl(int fd, unsigned long request, void* argument);
int Close(int fd);

// Maps `length` bytes of physical RAM at `physical` through an open "/dev/mem"
// descriptor; nullptr when the range cannot be mapped.
void* MapMemory(int memFd, uint32_t physical, size_t length);
// Maps the register block at `physical`; nullptr for an unknown block.
IoWindow* MapRegisters(int memFd, uint32_t physical, size_t length);

// True when the absolute device path names an existing file or node
// ("/etc/open2x", "/dev/mmuhack", "/usr/gp2x/gp2xmenu").
bool Exists(const char* path);
// Where an absolute device path ("/mnt/sd/x", "/etc/pointercal") lives on
// this machine; used to open ordinary files the device keeps there. On the
// SD card ("/mnt/sd/...") a name is the existing entry that differs only in
// letter case, as on the card's FAT file system.
std::string HostPath(const char* devicePath);

// Runs a shell command of the device ("sync", "/sbin/modprobe mmuhack");
// answers its exit status.
int System(const char* command);
// Replaces the program by `path`, as execl(path, arg0, NULL); returns only
// when that fails, with -1.
int Exec(const char* path, const char* arg0);
// Flushes the file system (the "sync" the device needs before power-off).
void Sync();

// The clocks: time of day, the millisecond tick counter from program start,
// and a sleep. The simulation may run them on virtual time.
void TimeOfDay(long* seconds, long* microseconds);
uint32_t Ticks();
void SleepMicroseconds(long microseconds);

}  // namespace device
