// Kxb59Window started in this process under the scripted user against the emulated KXB59
// pair (kxsim's built-in one unless a test changes it): stand-alone over the pair's
// maintenance port (a line of this process named COM1) or through the small agent, or by
// automation.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/settings.h"
#include "platform/registry/registry.h"
#include "platform/serial/virtual_serial_line.h"
#include "platform/ui/dialog.h"
#include "platform/viewctl/physical_view_control.h"
#include "sim/controller/serial_front.h"
#include "tests/window/session/emulated_subsystem.h"
#include "tests/window/ui/applet_fixture.h"
#include "tests/window/ui/serial_program.h"
#include "window/kxb59/kxb59_app.h"
#include "window/kxb59/kxb59_profile.h"
#include "window/ui/applet_doc.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/connect_network_dlg.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connect_serial_ids.h"
#include "window/ui/ids/connection_selection_ids.h"

namespace kxtest {

namespace ui = platform::ui;

// The program's profile, application, file and subsystem on one of the window tests' bases.
template <class Base>
class OnKxb59 : public Base {
protected:
    const kxwin::ProgramProfile& profile() const override { return kxb59::kxb59Profile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<kxb59::CKxb59App>(); }
    std::string programName() const override { return "Kxb59Window"; }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxb59Subsystem(); }
};

class Kxb59Program : public OnKxb59<WithSerialLine<kxtest::AppletTest>> {
protected:
    void SetUp() override {
        WithSerialLine::SetUp();
        setAppletText("KXB59");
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
    // Starts stand-alone through the Connect Network dialog to "lab" of the agent.
    void startNetwork() {
        startAgent();
        chooseNetworkConnection();
        ASSERT_TRUE(start({})) << ui::Transcript::text();
        mark = agent.requests().size();
    }
    // Starts as an OLE server, creates the document as the manager does, and hands it the
    // agent connection to "lab" with the view files.
    kxwin::CAppletDoc* openForAutomation(const std::string& viewFiles = "") {
        startEmbedded();
        kxwin::CAppletDoc* doc = openManagersDocument();
        if (doc)
            doc->SetupCommunications(2, "localhost", "lab", "Tessaly for localhost, lab", viewFiles, "9600", 0, 0, 0, 2);
        return doc;
    }
    // The program's applet value, which the Connect Network dialog matches model types in.
    void setAppletText(const std::string& text) { writeAppletValue("KXB59", text); }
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

    std::size_t mark = 0;
};

}  // namespace kxtest
