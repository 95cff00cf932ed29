// Registers the input, battery and identity parts of the simulated device
// for the current model: the F100 has buttons only, the F200 adds the touch
// screen and the battery device.
#include "platform/device/sim_control.h"
#include "platform/device/sim_id_bus.h"
#include "platform/device/sim_input.h"
#include "platform/device/sim_power.h"

namespace device::sim {

namespace {

const char* const kInputNodes[] = {"/dev/GPIO", "/dev/touchscreen/wm97xx", "/dev/batt", "/dev/mmsp2adc", "/dev/hda"};

}  // namespace

void InstallInputNodes() {
    RegisterDeviceFile("/dev/GPIO", [](int) { return OpenButtonNode(); });
    RegisterDeviceFile("/dev/touchscreen/wm97xx", [](int) {
        return CurrentModel() == Model::F200 ? OpenTouchNode() : std::unique_ptr<DeviceFile>();
    });
    RegisterDeviceFile("/dev/batt", [](int) {
        return CurrentModel() == Model::F200 ? OpenBatteryNode() : std::unique_ptr<DeviceFile>();
    });
    RegisterDeviceFile("/dev/mmsp2adc", [](int) { return OpenConverterNode(); });
    RegisterDeviceFile("/dev/hda", [](int) { return OpenDriveNode(); });
    // Registrations outlive simulation resets, so the rest is done once.
    static bool attached = false;
    if (attached) return;
    attached = true;
    AttachSystemRegisters(IdBusController::kFirstOffset, IdBusController::kEndOffset, &SimIdBus());
    AddPresentListener(ScriptPresented);
}

void RemoveInputNodes() {
    for (const char* path : kInputNodes) RemoveDeviceFile(path);
}

}  // namespace device::sim
