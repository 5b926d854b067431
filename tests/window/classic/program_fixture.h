// KxbWindow started in this process under the scripted user against the emulated KXB37 pair
// (kxsim's built-in one unless a test changes it): stand-alone over the pair's maintenance
// port (a line of this process named COM1), over direct SCSI through the drive letter of a
// unit the pair presents, or through the small agent; or by automation.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/registry/registry.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/serial/virtual_serial_line.h"
#include "platform/ui/dialog.h"
#include "platform/viewctl/physical_view_control.h"
#include "sim/controller/render_kxb37.h"
#include "sim/controller/serial_front.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/window/session/emulated_subsystem.h"
#include "tests/window/ui/applet_fixture.h"
#include "window/classic/classic_app.h"
#include "window/classic/classic_profile.h"
#include "window/ui/applet_doc.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/connect_network_dlg.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connect_serial_ids.h"
#include "window/ui/ids/connection_selection_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace kxtest {

namespace ui = platform::ui;

class KxbProgram : public AppletTest {
protected:
    const kxwin::ProgramProfile& profile() const override { return classic::classicProfile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<classic::CKxbApp>(); }
    std::string programName() const override { return "KxbWindow"; }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxb37Subsystem(); }

    void SetUp() override {
        AppletTest::SetUp();
        // The serial reply is complete well within this; the reader starts without its pause.
        platform::overrideSetting("KX_WAIT_SerialNextText", "300");
        platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
        setAppletText("KXB15,KXB26,KXB37");
        agent.subsystems[0].model = "KXB37";
    }
    void TearDown() override {
        AppletTest::TearDown();
        if (serial) serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }

    // The pair's first controller on COM1.
    void attachSerial() {
        serial = std::make_unique<kxsim::SerialFront>(pair, 0);
        ASSERT_TRUE(platform::attachVirtualSerialLine("COM1", serial->startVirtual()));
    }
    // Starts stand-alone over COM1 at 9600.
    void startSerial() {
        attachSerial();
        user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SERIAL).ok();
        user.dialog(kxwin::IDD_CONNECT_SERIAL)
            .expect(kxwin::connect_serial_ids::IDC_PORT, "COM1")
            .expect(kxwin::connect_serial_ids::IDC_BAUD, "9600")
            .ok();
        ASSERT_TRUE(start({})) << ui::Transcript::text();
        pair->clearCommands();
    }
    // Starts stand-alone through Connect Network to "lab" of the small agent.
    void startNetwork() {
        startAgent();
        user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
        user.dialog(kxwin::IDD_CONNECT_NETWORK)
            .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
            .click(kxwin::connect_network_ids::IDC_DETECT)
            .ok();
        ASSERT_TRUE(start({})) << ui::Transcript::text();
        mark = agent.requests().size();
        pair->clearCommands();
    }
    void givePassword() {
        user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    }
    // The drive map holds C: (a fixed disk of no port), D: (a CD-ROM); the unit D0 the pair
    // presents takes the next letter, E:. Its name.
    std::string attachDriveLetter() {
        platform::overrideSetting("KX_SCSI_SG", "off");
        EXPECT_TRUE(platform::writeFileAtomic(platform::scsiDeviceMapPath(),
                                              "name C: 900:0:0:0\nname D: 900:0:1:0 cdrom\n"));
        front = kxsim::makePairScsiFront(pair);
        front->present({0, {0, 0, 1}, false, 0});
        auto reg = platform::attachScsiPort(front->port(), {{{0, 0, 1}, false, true}});
        scsiPort = reg.port;
        EXPECT_EQ(reg.names.size(), 1u);
        return reg.names.empty() ? std::string() : reg.names[0].name;
    }
    // Starts as an OLE server, creates the document as the manager does, and hands it a
    // connection.
    kxwin::CAppletDoc* openForAutomation(long type, const std::string& name, const std::string& subsystem,
                                         const std::string& title, const std::string& viewFiles = "",
                                         long viewFlags = 2) {
        EXPECT_TRUE(start({"-Embedding"})) << exitCode << ui::Transcript::text();
        ui::DocTemplate* t = app->docTemplate(0);
        EXPECT_NE(t->OpenDocumentFile(false), nullptr);
        auto* doc = dynamic_cast<kxwin::CAppletDoc*>(t->document());
        if (doc) doc->SetupCommunications(type, name, subsystem, title, viewFiles, "9600", 0, 0, 0, viewFlags);
        return doc;
    }
    // The program's applet value, in which the Connect Network dialog looks for model types.
    void setAppletText(const std::string& text) {
        using namespace platform::registry;
        Key key;
        ASSERT_EQ(Key::create(Root::localMachine, std::string(kxwin::CConnectNetworkDlg::kAppletsKey) + "\\KXB", key),
                  kRegistryOk);
        ASSERT_EQ(key.writeString("KXB", text), kRegistryOk);
    }
    kxwin::CAppletView* view() { return dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView()); }
    void selectCell(std::int32_t cell) { view()->PhysicalView()->setCellSelected(cell, true); }
    void selectDevice(int port, int target) { selectCell(platform::viewctl::deviceCell(port - 1, target)); }
    // The commands the pair received besides the scans' show commands.
    std::vector<std::string> changesSent() {
        std::vector<std::string> out;
        for (const std::string& c : kxtest::commandTexts(*pair))
            if (c.rfind("sho ", 0) != 0) out.push_back(c);
        return out;
    }
    int scans() {
        const auto all = kxtest::commandTexts(*pair);
        return static_cast<int>(std::count(all.begin(), all.end(), "sho this"));
    }
    // The agent requests since the start, scans and status words left out.
    std::vector<std::string> sent() {
        const auto all = agent.requests();
        std::vector<std::string> r;
        for (auto i = mark; i < all.size(); ++i)
            if (all[i].rfind("200|lab|sho", 0) != 0 && all[i].rfind("103|", 0) != 0) r.push_back(all[i]);
        return r;
    }

    std::unique_ptr<kxsim::SerialFront> serial;
    std::size_t mark = 0;
};

}  // namespace kxtest
