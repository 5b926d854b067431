// Quenwick started in this process under the scripted user against the emulated KXB37 pair
// (unless a test changes it): stand-alone over the pair's maintenance port (a line of this
// process named COM1), a unit's drive letter or the small agent, or by automation.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cliterm/quenwick_app.h"
#include "cliterm/quenwick_frame.h"
#include "cliterm/quenwick_ids.h"
#include "cliterm/quenwick_profile.h"
#include "cliterm/quenwick_session.h"
#include "cliterm/quenwick_view.h"
#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/serial/virtual_serial_line.h"
#include "platform/ui/controls.h"
#include "sim/controller/render_kxb37.h"
#include "sim/controller/serial_front.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/window/session/emulated_subsystem.h"
#include "tests/window/ui/applet_fixture.h"
#include "tests/window/ui/serial_program.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connect_serial_ids.h"
#include "window/ui/ids/connection_selection_ids.h"
#include "window/ui/ids/scsi_setup_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace kxtest {

namespace ui = platform::ui;

// The program's profile, application, file and subsystem on one of the window tests' bases.
template <class Base>
class OnQuenwick : public Base {
protected:
    const kxwin::ProgramProfile& profile() const override { return quenwick::quenwickProfile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<quenwick::CAppletApp>(); }
    std::string programName() const override { return "Quenwick"; }
};

class QuenwickProgram : public OnQuenwick<WithSerialLine<AppletTest>> {
protected:
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxb37Subsystem(); }
    void SetUp() override {
        WithSerialLine::SetUp();
        platform::overrideSetting("KX_WAIT_AgentRequestPause", "5");
        platform::overrideSetting("KX_WAIT_AgentClosePause", "5");
        platform::overrideSetting("KX_SCSI_SG", "off");
    }
    // Starts stand-alone over COM1 at 9600.
    void startSerial() {
        attachSerial();
        user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SERIAL).ok();
        user.dialog(quenwick::IDD_CONNECT_SERIAL)
            .expect(kxwin::connect_serial_ids::IDC_PORT, "COM1")
            .expect(kxwin::connect_serial_ids::IDC_BAUD, "9600")
            .ok();
        ASSERT_TRUE(start({})) << ui::Transcript::text();
        pair->clearCommands();
    }
    // The first unit of the pair as drive "C:".
    std::string attachDrive() {
        auto scsi = kxsim::makePairScsiFront(pair);
        scsi->present({0, {0, 0, 1}, false, 0});
        auto reg = platform::attachScsiPort(scsi->port(), {{{0, 0, 1}, false, true}});
        scsiPort = reg.port;
        front = scsi;
        return reg.names.empty() ? std::string() : reg.names[0].name;
    }
    // Starts stand-alone over the drive letter chosen in SCSI Setup.
    void startDrive() {
        drive = attachDrive();
        user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SCSI).ok();
        user.box(ui::IDOK, "Warning : Assure that an agent is not running");
        user.dialog(quenwick::IDD_SCSI_SETUP).ok();
        ASSERT_TRUE(start({})) << ui::Transcript::text();
        pair->clearCommands();
    }
    // Starts stand-alone through Connect Network to "lab" of the small agent.
    void startNetwork() {
        startAgent();
        chooseNetworkConnection();
        ASSERT_TRUE(start({})) << ui::Transcript::text();
        pair->clearCommands();
        mark = agent.requests().size();
        givePassword();
    }
    // The password the first command through the agent asks for.
    void givePassword() {
        user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    }
    // Starts as an OLE server with its document made as the manager makes it.
    kxwin::CAppletDoc* openForAutomation() {
        startEmbedded();
        return openManagersDocument();
    }

    quenwick::CMainFrame* qframe() const { return quenwick::CMainFrame::Get(); }
    quenwick::CAppletView* view() const { return qframe() ? qframe()->View() : nullptr; }
    // The user types the command and presses Enter.
    void enter(const std::string& command) {
        ui::Edit& line = view()->edit(quenwick::applet_form_ids::IDC_COMMAND);
        line.setText("");
        if (!command.empty()) {
            auto typed = line.userType(command);
            ASSERT_TRUE(typed) << typed.error;
        }
        auto pressed = qframe()->userKey("Enter");
        ASSERT_TRUE(pressed) << pressed.error;
    }
    std::string commandLine() const { return view()->itemText(quenwick::applet_form_ids::IDC_COMMAND); }
    std::string transcriptShown() const { return view()->itemText(quenwick::applet_form_ids::IDC_TRANSCRIPT); }
    // The agent requests since the start.
    std::vector<std::string> sent() {
        const auto all = agent.requests();
        return {all.begin() + static_cast<long>(std::min(mark, all.size())), all.end()};
    }

    std::string drive;
    std::size_t mark = 0;
};

}  // namespace kxtest
