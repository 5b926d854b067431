// Kxr38Window started in this process under the scripted user against an emulated KXR38
// pair (kxsim's built-in one unless a test changes it): over the pair's maintenance port (a
// line of this process named COM1), over direct SCSI, through the small agent, or through
// torvel serving a kxsim process.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "platform/serial/virtual_serial_line.h"
#include "sim/controller/serial_front.h"
#include "tests/window/session/emulated_subsystem.h"
#include "tests/window/ui/applet_fixture.h"
#include "tests/window/ui/serial_program.h"
#include "window/kxr38/kxr38_app.h"
#include "window/kxr38/kxr38_profile.h"
#include "window/kxr59/kxr59_profile.h"

namespace kxtest {

// The program's profile, application, file and subsystem on one of the window tests' bases.
template <class Base>
class OnKxr38 : public Base {
protected:
    const kxwin::ProgramProfile& profile() const override { return kxr38::kxr38Profile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<kxr38::CKxr38App>(); }
    std::string programName() const override { return "Kxr38Window"; }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxr38Subsystem(); }
};

// The show commands of a scan of the reference program, in its order.
inline std::vector<std::string> referenceScanCommands() {
    std::vector<std::string> commands;
    for (const kxwin::ScanStep& step : kxwin::kxr59ScanSeries()) commands.emplace_back(step.command);
    return commands;
}

class Kxr38Program : public OnKxr38<WithSerialLine<AppletTest>> {
protected:
    // The pair's commands since the last call.
    std::vector<std::string> received() {
        std::vector<std::string> texts = commandTexts(*pair);
        pair->clearCommands();
        return texts;
    }
};

}  // namespace kxtest
