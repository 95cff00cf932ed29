// Set-up and teardown of the runtime unit's globals. Set-up runs in the order
// DLL lists, line-slot file, file channels, settings table, command line;
// teardown runs in exactly the reverse order.
#include "runtime/runtime_unit.h"

#include "runtime/engine_state.h"
#include "runtime/file_channels.h"
#include "runtime/ini_commands.h"

namespace {
bool finalised = false;
}  // namespace

void InitRuntimeUnit(bool start) {
    if (start) {
        finalised = false;
        // (The loaded-DLL lists and the line-slot file are set up here, first,
        // by their owners' set-up steps once they exist.)
        CloseAllFileChannels();
        IniFile& settings = GlobalIniFile();
        IniFileClear(settings);
        settings.sections.SetGrowth(128, 512);
        engine.commandLine = StrVal();
        return;
    }
    if (finalised) return;
    finalised = true;
    engine.commandLine = StrVal();
    IniFile& settings = GlobalIniFile();
    IniFileSave(settings);
    IniFileClear(settings);
    CloseAllFileChannels();
    // (The line-slot file's write-back and the release of loaded DLLs follow
    // here, last, once they exist.)
}
