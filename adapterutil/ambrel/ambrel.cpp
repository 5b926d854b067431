#include "adapterutil/ambrel/ambrel.h"

#include <cstdio>

#include "fcminiport/adapter/adapter_settings.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "platform/base/system_text.h"
#include "platform/setup/device_setup.h"
#include "platform/ui/resources.h"

namespace ambrel {

namespace {

std::string hardwareId(std::uint16_t device, std::uint16_t subsystemVendor) {
    char text[64];
    std::snprintf(text, sizeof text, "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X", fcadapter::adapterVendorId(), device, device,
                  subsystemVendor);
    return text;
}

// The system's words for a known number; a number it has none for in hexadecimal, as the
// installation library's numbers are read (0xE000020B) and as setup/calls.log records them.
std::string setupErrorLine(std::uint32_t error) {
    if (error <= 0xFFFF && platform::systemErrorText(static_cast<int>(error)))
        return platform::systemErrorLine(static_cast<int>(error));
    char text[32];
    std::snprintf(text, sizeof text, "error 0x%08X", error);
    const std::string words = platform::setup::setupErrorText(error);
    return words.empty() ? text : words + " (" + text + ")";
}

void addTemplate() {
    if (platform::ui::Resources::dialog(kNoticeTemplate)) return;
    platform::ui::Resources::addDialog(
        platform::ui::DialogTemplate(kNoticeTemplate, "").label(kNoticeText, kNoticeTextValue));
}

}  // namespace

std::array<std::string, 4> HardwareIds() {
    const std::uint16_t maker = fcadapter::adapterVendorId(), system = fcadapter::systemVendorId();
    return {hardwareId(0xF700, maker), hardwareId(0xF800, maker), hardwareId(0xF700, system), hardwareId(0xF800, system)};
}

std::string PackagePath() {
    std::string dir = platform::systemDirectory();
    if (dir.size() > kMaxSystemDirectory) dir.resize(kMaxSystemDirectory);
    return dir + "\\oemsetup.inf";
}

UpdateNoticeDlg::UpdateNoticeDlg() : Dialog((addTemplate(), kNoticeTemplate)) {}

bool UpdateNoticeDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // Every id is tried; what one answers does not stop the others.
    const std::string package = PackagePath();
    std::string reasons;
    bool installed = false;
    for (const auto& id : HardwareIds()) {
        bool reboot = false;
        const std::uint32_t rc = platform::setup::updateDriverForPlugAndPlayDevices(
            this, id, package, platform::setup::kInstallFlagForce, &reboot);
        installed = installed || rc == 0;
        // An id of an adapter kind that is not present is the usual case, not a failure.
        if (rc != 0 && rc != platform::setup::kErrorNoSuchDevice) {
            reasons += "  " + id + ": " + setupErrorLine(rc) + "\n";
            if (const std::string why = platform::setup::lastPackageRefusal(); !why.empty())
                reasons += "    " + why + "\n";
        }
    }
    if (!installed) {
        failure_ = "Ambrel: the driver package " + package + " was not installed:\n" +
                   (reasons.empty() ? "  no adapter with any of its hardware ids is present (devices/hardware.map)\n"
                                    : reasons);
    }
    platform::sleepMs(kNoticeDelayMs);
    shownAt_ = platform::clock().now();
    return true;
}

AmbrelApp::AmbrelApp() : Application("Ambrel") {}

bool AmbrelApp::InitInstance() {
    platform::ProgramOptions options;
    options.program = "Ambrel";
    options.usage = "Usage: Ambrel\n"
                    "Installs <system directory>\\oemsetup.inf for the Fibre Channel adapters present and\n"
                    "ends. It takes no arguments. Exit codes: 0 installed, 1 not installed (the reason\n"
                    "on standard error, every call in setup/calls.log), 2 a command line it does not take.\n";
    if (!takeCommandLine(options)) return false;
    notice_ = std::make_unique<UpdateNoticeDlg>();
    if (!notice_->Create(nullptr)) {
        // The installation runs as the notice is made: without it nothing was tried.
        notice_.reset();
        std::fputs("Ambrel: the notice could not be shown; nothing was installed\n", stderr);
        setExitCode(1);
    }
    // The notice is no main window: the program ends once started.
    return false;
}

int AmbrelApp::ExitInstance() {
    if (!notice_) return Application::ExitInstance();
    const std::string failure = notice_->failure();
    notice_->DestroyWindow();
    notice_.reset();
    if (failure.empty()) return 0;
    std::fputs(failure.c_str(), stderr);
    return 1;
}

}  // namespace ambrel
