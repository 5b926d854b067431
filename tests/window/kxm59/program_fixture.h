// Kxm59Window started in this process under the scripted user against the emulated KXM59
// pair (kxsim's built-in one unless a test changes it), stand-alone or by automation.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/registry/registry.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/viewctl/physical_view_control.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/window/session/emulated_subsystem.h"
#include "tests/window/ui/applet_fixture.h"
#include "window/kxm59/kxm59_app.h"
#include "window/kxm59/kxm59_command.h"
#include "window/kxm59/kxm59_profile.h"
#include "window/ui/applet_doc.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/connect_network_dlg.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connection_selection_ids.h"
#include "window/ui/view_updater.h"

namespace kxtest {

namespace ui = platform::ui;

class Kxm59Program : public kxtest::AppletTest {
protected:
    const kxwin::ProgramProfile& profile() const override { return kxm59::kxm59Profile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<kxm59::CKxm59App>(); }
    std::string programName() const override { return "Kxm59Window"; }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxm59Subsystem(); }

    // Starts as an OLE server, creates the document as the manager does, and hands it the
    // agent connection to "lab".
    kxwin::CAppletDoc* openForAutomation() {
        startEmbedded();
        EXPECT_EQ(frame(), nullptr);
        kxwin::CAppletDoc* doc = openManagersDocument();
        if (doc) doc->SetupCommunications(2, "localhost", "lab", "Tessaly for localhost, lab", "", "9600", 0, 0, 0, 2);
        return doc;
    }
    // The program's applet value, which the Connect Network dialog matches model types in.
    void setAppletText(const std::string& text) { writeAppletValue("KXM59", text); }
    // Starts stand-alone over direct SCSI to the pair's first controller.
    void startScsi() {
        attachScsi();
        user.dialog(kxwin::IDD_CONNECTION_SELECTION).click(kxwin::connection_selection_ids::IDC_SCSI).ok();
        user.box(ui::IDOK, "Warning : Assure");
        user.dialog(kxwin::IDD_SCSI_SETUP).ok();
        ASSERT_TRUE(start({})) << ui::Transcript::text();
        pair->clearCommands();
    }
    // The built-in pair with one more device, free.
    void useSubsystemWithDevice(const std::string& name, int port, int target) {
        kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
        kxsim::Device extra;
        extra.name = name;
        extra.port = port;
        extra.target = target;
        s.devices.push_back(extra);
        pair = std::make_shared<kxsim::ControllerPair>(s);
    }
    // The same with a command LUN device, which the controller lists as a disk line naming
    // "BLN".
    void startScsiWithCommandLun() {
        useSubsystemWithDevice("BLN61500", 6, 15);
        startScsi();
    }
    void selectCell(std::int32_t cell) {
        auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(view, nullptr);
        view->PhysicalView()->setCellSelected(cell, true);
    }
    // The commands the pair received besides the scans' show commands.
    std::vector<std::string> changesSent() {
        std::vector<std::string> out;
        for (const std::string& c : kxtest::commandTexts(*pair))
            if (c.rfind("sho ", 0) != 0) out.push_back(c);
        return out;
    }
    std::vector<std::string> listed(ui::Dialog& d) {
        std::vector<std::string> names;
        ui::ComboBox& list = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
        for (int i = 0; i < list.count(); ++i) names.push_back(list.itemText(i).substr(0, list.itemText(i).find(',')));
        return names;
    }
};

// Starts stand-alone through the Connect Network dialog to "lab" of the agent, and the names
// of the devices that nothing uses.
class Kxm59ProgramOnTheAgent : public Kxm59Program {
protected:
    void startNetwork() {
        // A second free device beside the built-in pair's one.
        useSubsystemWithDevice("DISK61400", 6, 14);
        startAgent();
        chooseNetworkConnection();
        ASSERT_TRUE(start({})) << ui::Transcript::text();
        view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(view, nullptr);
        for (const kxwin::CDeviceRecord& d : frame()->m_session->GetModel().devices)
            if (d.Get("Device_UsedBy_Num") == "0") freeDevices.push_back(&d);
        mark = agent.requests().size();
    }
    void selectDevice(const kxwin::CDeviceRecord& d) {
        view->PhysicalView()->setCellSelected(
            platform::viewctl::deviceCell(std::stoi(d.Get("Device_Port")) - 1, std::stoi(d.Get("Device_Target"))), true);
    }
    // The requests since the start, scans left out.
    std::vector<std::string> sent() {
        const auto all = agent.requests();
        std::vector<std::string> r;
        for (auto i = mark; i < all.size(); ++i)
            if (all[i].rfind("200|lab|sho", 0) != 0 && all[i] != "200|lab|clear_errors cli" && all[i].rfind("103|", 0) != 0)
                r.push_back(all[i]);
        return r;
    }
    int scans() {
        const auto all = agent.requests();
        return static_cast<int>(std::count(all.begin() + static_cast<long>(mark), all.end(), "200|lab|sho this"));
    }
    kxwin::CAppletView* view = nullptr;
    std::vector<const kxwin::CDeviceRecord*> freeDevices;
    std::size_t mark = 0;
};

}  // namespace kxtest
