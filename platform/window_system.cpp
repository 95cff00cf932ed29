// Holds the installed window system.
#include "platform/window_system.h"

#include <cstdlib>

namespace platform {
namespace {
WindowSystem* installed = nullptr;
}

WindowSystem& Windows() {
    if (!installed) std::abort();  // a program installs its back-end before start-up
    return *installed;
}

void SetWindowSystem(WindowSystem* system) { installed = system; }
bool HasWindowSystem() { return installed != nullptr; }

}  // namespace platform
