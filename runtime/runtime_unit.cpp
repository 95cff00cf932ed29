// Set-up and teardown of the runtime unit's globals. Set-up runs in the order
// DLL lists, line-slot file, file channels, settings table, command line;
// teardown runs in exactly the reverse order.
#include "runtime/runtime_unit.h"

#include "runtime/dll_calls.h"
#include "runtime/engine_state.h"
#include "runtime/file_channels.h"
#include "runtime/ini_commands.h"
#include "runtime/line_slot.h"

namespace {
bool finalised = false;
}  // namespace

void InitRuntimeUnit(bool start) {
    if (start) {
        finalised = false;
        ReleaseLoadedDlls();
        SlotFileReset();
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
    SlotFileSelect(nullptr);  // writes a changed slot file back
    ReleaseLoadedDlls();
}
