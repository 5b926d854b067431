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

class Kxr38Program : public OnKxr38<AppletTest> {
protected:
    void SetUp() override {
        AppletTest::SetUp();
        // The reader starts without its pause (a pause there would wait for someone else to
        // move the test clock); the serial reply is complete well within the next-text wait.
        platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
        platform::overrideSetting("KX_WAIT_SerialNextText", "300");
    }
    void TearDown() override {
        AppletTest::TearDown();
        if (serial) serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }
    // The pair's first controller on COM1.
    void attachSerial(kxsim::SerialFrontOptions options = {}) {
        serial = std::make_unique<kxsim::SerialFront>(pair, 0, options);
        ASSERT_TRUE(platform::attachVirtualSerialLine("COM1", serial->startVirtual()));
    }
    // The pair's commands since the last call.
    std::vector<std::string> received() {
        std::vector<std::string> texts = commandTexts(*pair);
        pair->clearCommands();
        return texts;
    }

    std::unique_ptr<kxsim::SerialFront> serial;
};

}  // namespace kxtest
