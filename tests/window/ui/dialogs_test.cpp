// The connection dialogs, the Security Check dialog and the small dialogs, run by the
// scripted user.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/settings.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_queue.h"
#include "tests/window/ui/applet_fixture.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/connect_network_dlg.h"
#include "window/ui/connection_dialogs.h"
#include "window/ui/ids/change_view_ids.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connect_serial_ids.h"
#include "window/ui/ids/connection_selection_ids.h"
#include "window/ui/ids/scsi_setup_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/security_check_dlg.h"
#include "window/ui/small_dialogs.h"

namespace ui = platform::ui;
using namespace kxwin;

namespace {

// The dialogs on their own: the application object exists, no window does.
class Dialogs : public kxtest::AppletTest {
protected:
    // The base SetUp runs first because programPath comes from the fixture and is copied into the
    // application object here. The dialogs under test read and write that object, so it has to
    // exist before any of them is opened.
    void SetUp() override {
        AppletTest::SetUp();
        app = std::make_unique<kxwin::CKxr59App>();
        app->m_programPath = programPath;
    }
    // Keeps just the help calls out of everything recorded so far. The record runs through the
    // whole test, so a size of 1 means one help request in all blocks up to that point.
    std::vector<ui::Effect> helps() const { return ui::Transcript::of(ui::EffectKind::Help); }
};

// Each block scripts the user before it calls DoModal, since DoModal returns only once the dialog
// has been closed and leaves no later moment to act.
TEST_F(Dialogs, ConnectionSelectionOpensOnNetworkAndGivesTheChoice) {
    {
        user.dialog(IDD_CONNECTION_SELECTION)
            .expect(connection_selection_ids::IDC_NETWORK, "checked")
            .expect(connection_selection_ids::IDC_SERIAL, "unchecked")
            .ok();
        CConnectionSelectionDlg d;
        // The type stays at -1 until OK stores a choice. Network then gives 2 although the user
        // touched nothing, because it is the preselected button.
        EXPECT_EQ(d.m_connectionType, -1);
        EXPECT_EQ(d.DoModal(), ui::IDOK);
        EXPECT_EQ(d.m_connectionType, 2);
    }
    {
        // Help comes between the choice and OK, which shows that asking for help neither closes
        // the dialog nor loses the SCSI choice, stored as 1.
        user.dialog(IDD_CONNECTION_SELECTION).click(connection_selection_ids::IDC_SCSI).help().ok();
        CConnectionSelectionDlg d;
        EXPECT_EQ(d.DoModal(), ui::IDOK);
        EXPECT_EQ(d.m_connectionType, 1);
        ASSERT_EQ(helps().size(), 1u);
        EXPECT_EQ(helps()[0].a, static_cast<int>(ui::HELP_CONTEXT));
        EXPECT_EQ(helps()[0].b, 132);
        // The part after ">" is the WinHelp way of naming the window that shows the topic. The
        // path before the file name depends on the program folder, so only the end is searched
        // for.
        EXPECT_NE(helps()[0].file.find("brivane.hlp>proc"), std::string::npos);
    }
    {
        user.dialog(IDD_CONNECTION_SELECTION).click(connection_selection_ids::IDC_SERIAL).cancel();
        CConnectionSelectionDlg d;
        EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
    }
}

TEST_F(Dialogs, ConnectSerialShowsTheRememberedPortAndAKnownSpeed) {
    // The port is a zero-based index, so 2 shows as COM3. The speed 1200 is deliberately one the
    // dialog does not offer: it shows 9600 instead, and OK writes 9600 back over the remembered
    // 1200.
    app->m_serialPortIndex = 2;
    app->m_serialSpeed = "1200";
    user.dialog(IDD_CONNECT_SERIAL)
        .expect(connect_serial_ids::IDC_PORT, "COM3")
        .expect(connect_serial_ids::IDC_BAUD, "9600")
        .expect(connect_serial_ids::IDC_DEFAULT_GRID, "checked")
        .expect(connect_serial_ids::IDC_PHYSICAL_VIEW, "Cabinet")
        .ok();
    CConnectSerialDlg d;
    ASSERT_EQ(d.DoModal(), ui::IDOK);
    EXPECT_EQ(d.m_portText, "COM3");
    EXPECT_EQ(d.m_baudText, "9600");
    EXPECT_EQ(d.m_physicalViewText, "Cabinet");
    EXPECT_EQ(app->m_serialPortIndex, 2);
    EXPECT_EQ(app->m_serialSpeed, "9600");
    // The grid is the default view, hence 0, yet OK stores the files of both views. The default
    // only decides which view is selected, not which files are kept.
    EXPECT_EQ(app->IsPhysicalViewSelected(), 0);
    EXPECT_EQ(app->m_physicalViewFile, programFolder + "/Physical.def");
    EXPECT_EQ(app->m_gridViewFile, programFolder + "/Grid.def");
}

TEST_F(Dialogs, ConnectSerialStoresTheChoices) {
    user.dialog(IDD_CONNECT_SERIAL)
        .select(connect_serial_ids::IDC_PORT, "COM2")
        .select(connect_serial_ids::IDC_BAUD, "19200")
        .click(connect_serial_ids::IDC_DEFAULT_PHYSICAL)
        .select(connect_serial_ids::IDC_GRID_VIEW, "<None>")
        .ok();
    CConnectSerialDlg d;
    ASSERT_EQ(d.DoModal(), ui::IDOK);
    EXPECT_EQ(d.m_portText, "COM2");
    EXPECT_EQ(d.m_baudText, "19200");
    EXPECT_EQ(app->m_serialPortIndex, 1);
    EXPECT_EQ(app->m_serialSpeed, "19200");
    EXPECT_EQ(app->IsPhysicalViewSelected(), 1);
    // "<None>" is a list entry and not a file name; it is stored as an empty path. COM2 likewise
    // becomes index 1 above.
    EXPECT_EQ(app->m_gridViewFile, "");
}

TEST_F(Dialogs, ConnectSerialCancelEndsTheProgram) {
    user.dialog(IDD_CONNECT_SERIAL).cancel();
    CConnectSerialDlg d;
    // Cancelling here ends the program instead of returning IDCANCEL, so the call is wrapped to
    // catch the exit and compare its code with 0.
    EXPECT_EQ(kxtest::exitCodeOf([&] { d.DoModal(); }), 0);
}

TEST_F(Dialogs, ScsiSetupWarnsFirstThenListsTheDevices) {
    const std::vector<std::string> drives = attachScsi();
    ASSERT_EQ(drives.size(), 2u);
    // The warning box is expected before the dialog's own script starts, because it appears ahead
    // of the device list.
    user.box(ui::IDOK, "Warning : Assure that an agent is not running on this system to assure proper operation of "
                       "direct SCSI connection.");
    std::string firstLine;
    user.dialog(IDD_SCSI_SETUP)
        .then([&](ui::Dialog& dlg) {
            ui::ComboBox& devices = dlg.combo(scsi_setup_ids::IDC_DEVICE);
            // Two attached drives yield four entries. A failing ASSERT in this lambda leaves only
            // the lambda, and the scripted steps after it would still run.
            ASSERT_EQ(devices.count(), 4);
            EXPECT_EQ(devices.curSel(), 0);
            firstLine = devices.itemText(0);
            // rfind with position 0 matches only at the start, so this is a prefix test. The rest
            // of the line is left open, and the line itself is printed on failure.
            EXPECT_EQ(firstLine.rfind(drives[0] + " ORVANE   KXR59            ", 0), 0u) << firstLine;
        })
        .pick(scsi_setup_ids::IDC_DEVICE, 3)
        .check(scsi_setup_ids::IDC_DEFAULT_PHYSICAL)
        .ok();
    CScsiSetupDlg d;
    ASSERT_EQ(d.DoModal(), ui::IDOK);
    // Index 3 is the last of the four entries. The device name is the part of the chosen line
    // before the vendor: with port 5 it would be "SCSI5: PTL010", and the line would go on with "
    // ORVANE".
    EXPECT_EQ(d.m_deviceName, "SCSI" + std::to_string(scsiPort) + ": PTL010");
    EXPECT_EQ(d.m_deviceText.rfind(d.m_deviceName + " ORVANE", 0), 0u);
    EXPECT_EQ(boxes()[0].title, "SCSI Setup");
    EXPECT_EQ(boxes()[0].style, ui::MB_OK | ui::MB_ICONWARNING);
    EXPECT_EQ(app->IsPhysicalViewSelected(), 1);
}

TEST_F(Dialogs, ScsiSetupWithoutDevicesStillWarnsAndGivesNothing) {
    // With this setting off no device is found. The warning still comes first, and OK is accepted
    // on an empty list, leaving both strings empty.
    platform::overrideSetting("KX_SCSI_SG", "off");
    user.box(ui::IDOK, "Warning : Assure");
    user.dialog(IDD_SCSI_SETUP).expect(scsi_setup_ids::IDC_DEVICE, "").ok();
    CScsiSetupDlg d;
    ASSERT_EQ(d.DoModal(), ui::IDOK);
    EXPECT_EQ(d.m_deviceText, "");
    EXPECT_EQ(d.m_deviceName, "");
}

TEST_F(Dialogs, SecurityCheckTakesSixteenCharactersAtMost) {
    {
        // Twenty-six letters are typed and the first sixteen, a to p, are kept; the excess is cut
        // off without an error.
        user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "abcdefghijklmnopqrstuvwxyz").ok();
        CSecurityCheckDlg d;
        ASSERT_EQ(d.DoModal(), ui::IDOK);
        EXPECT_EQ(d.GetPassword(), "abcdefghijklmnop");
    }
    {
        // An empty password is a valid answer: OK still closes the dialog and the result is an
        // empty string.
        user.dialog(IDD_SECURITY_CHECK).ok();
        CSecurityCheckDlg d;
        ASSERT_EQ(d.DoModal(), ui::IDOK);
        EXPECT_EQ(d.GetPassword(), "");
    }
    {
        user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "secret").help().cancel();
        CSecurityCheckDlg d;
        EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
        ASSERT_EQ(helps().size(), 1u);
        EXPECT_EQ(helps()[0].b, 139);
    }
}

TEST_F(Dialogs, ChangeViewCancelChangesNothingAndOkSetsTheViewAndFiles) {
    // The view file must be in the program folder before the dialog opens, so that "Rack" is there
    // to be selected. The list shows the view's name, while the application stores the file's
    // path.
    kxtest::writeViewFile(programFolder + "/Rack.phy", "Rack");
    {
        user.dialog(IDD_CHANGE_VIEW)
            .click(change_view_ids::IDC_DEFAULT_PHYSICAL)
            .select(change_view_ids::IDC_PHYSICAL_VIEW, "Rack")
            .cancel();
        CChangeViewDlg d;
        EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
        EXPECT_EQ(app->IsPhysicalViewSelected(), 0);
        EXPECT_EQ(app->m_physicalViewFile, "");
    }
    {
        // The second dialog starts from the grid and "Cabinet" again, which proves that the
        // cancelled choices were not remembered anywhere.
        user.dialog(IDD_CHANGE_VIEW)
            .expect(change_view_ids::IDC_DEFAULT_GRID, "checked")
            .expect(change_view_ids::IDC_PHYSICAL_VIEW, "Cabinet")
            .click(change_view_ids::IDC_DEFAULT_PHYSICAL)
            .select(change_view_ids::IDC_PHYSICAL_VIEW, "Rack")
            .ok();
        CChangeViewDlg d;
        EXPECT_EQ(d.DoModal(), ui::IDOK);
        EXPECT_EQ(app->IsPhysicalViewSelected(), 1);
        EXPECT_EQ(app->m_physicalViewFile, programFolder + "/Rack.phy");
        // The grid file was never touched in the dialog, but OK stores it along with the physical
        // one, replacing the empty path.
        EXPECT_EQ(app->m_gridViewFile, programFolder + "/Grid.def");
    }
}

TEST_F(Dialogs, AboutShowsTheProgramLine) {
    user.dialog(100).then([](ui::Dialog& d) {
        EXPECT_EQ(d.text(), "About KXR Tessaly");
        // The picture records drawn text in quotes, so the escaped quotes make the whole line
        // match, including its two spaces before the version.
        EXPECT_NE(d.picture().find("\"Quillane KXR59 Tessaly  V2.4.0.25\""), std::string::npos);
    }).ok();
    app->OnAppAbout();
}

// ---- the network dialog ----

class NetworkDialog : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        // Only "two" is given a model here; the others keep the agent's default, which the
        // registry value "KXR59V" does not admit. That leaves one match out of three.
        agent.subsystems = {{"one"}, {"two"}, {"three"}};
        agent.subsystems[1].model = "KXR59V85";
        writeAppletValue("KXR59V");
    }
    // Writes the value that detection filters models by; a later call replaces the earlier data. A
    // failing ASSERT returns only from this helper, but when SetUp called it, gtest then skips the
    // test body.
    void writeAppletValue(const std::string& data) {
        platform::registry::Key key;
        ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::localMachine,
                                                  "SOFTWARE\\Halvorin\\Brindell\\Applets\\KXR59V85", key),
                  0);
        EXPECT_EQ(key.writeString("KXR59V85", data), 0);
    }
};

TEST_F(NetworkDialog, DetectionOffersOnlyTheSubsystemsOfThisProgram) {
    agent.start();
    user.dialog(IDD_CONNECT_NETWORK)
        .expect(1, "disabled")
        .expect(connect_network_ids::IDC_DEFAULT_PHYSICAL, "View Default")
        .set(connect_network_ids::IDC_HOST, "localhost")
        .click(connect_network_ids::IDC_DETECT)
        .then([](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(connect_network_ids::IDC_SUBSYSTEM);
            ASSERT_EQ(list.count(), 1);
            EXPECT_EQ(list.itemText(0).rfind("two,KXR59V85,", 0), 0u);
            EXPECT_EQ(list.curSel(), 0);
            EXPECT_EQ(d.combo(connect_network_ids::IDC_PHYSICAL_VIEW).count(), 2);  // Physical.def and "<None>"
        })
        .expect(1, "enabled")
        .set(connect_network_ids::IDC_HOST, "localhos")
        .expect(1, "disabled")
        .set(connect_network_ids::IDC_HOST, "localhost")
        .click(connect_network_ids::IDC_DETECT)
        .ok();
    CConnectNetworkDlg d;
    ASSERT_EQ(d.DoModal(), ui::IDOK);
    EXPECT_EQ(d.m_host, "localhost");
    EXPECT_EQ(d.m_subsystem.rfind("two,KXR59V85,", 0), 0u);
    EXPECT_EQ(app->m_physicalViewFile, programFolder + "/Physical.def");
    // Each detection used a connection of its own at level 0, and closed it.
    EXPECT_EQ(agent.loginAnswers(), (std::vector<std::string>{"0     ", "0     "}));
    // The agent may notice the closing of a connection later than the dialog returns, so the check
    // waits for it.
    EXPECT_TRUE(agent.waitForClosedConnections(2));
}

TEST_F(NetworkDialog, AnEmptyValueAdmitsEverySubsystem) {
    agent.start();
    // Replaces the value written by SetUp. With an empty filter, "one" and "three" are offered
    // too, giving 3.
    writeAppletValue("");
    user.dialog(IDD_CONNECT_NETWORK)
        .set(connect_network_ids::IDC_HOST, "localhost")
        .click(connect_network_ids::IDC_DETECT)
        .then([](ui::Dialog& d) { EXPECT_EQ(d.combo(connect_network_ids::IDC_SUBSYSTEM).count(), 3); })
        .cancel();
    CConnectNetworkDlg d;
    EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
}

TEST_F(NetworkDialog, NoAgentOnTheHostIsSaidAndConnectStaysDisabled) {
    const std::string services = kxtest::scratchFolder("etc") + "/services";
    // The agent is not started, and the service name is pointed at a port where nothing listens.
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // dialog needs it.
    std::ofstream(services) << "vnagent " << kxtest::freeTcpPort() << "/tcp\n";
    platform::overrideSetting("KX_SERVICES_FILE", services);
    user.dialog(IDD_CONNECT_NETWORK)
        .set(connect_network_ids::IDC_HOST, "localhost")
        .click(connect_network_ids::IDC_DETECT)
        .expect(1, "disabled")
        .cancel();
    user.box(ui::IDOK, "No Agent running on specified host.");
    CConnectNetworkDlg d;
    EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Network Connection Error");
    EXPECT_EQ(boxes()[0].style, ui::MB_OK | ui::MB_ICONWARNING);
}

// An empty host goes to the connection first; no host has an empty name.
TEST_F(NetworkDialog, AnEmptyHostCannotBeLocated) {
    // The agent runs so that its absence cannot be the cause of the error; the zero connections
    // below show that it was never reached.
    agent.start();
    user.dialog(IDD_CONNECT_NETWORK).click(connect_network_ids::IDC_DETECT).expect(1, "disabled").cancel();
    user.box(ui::IDOK, "Cannot locate host.  Please verify name and try again.");
    CConnectNetworkDlg d;
    EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(boxes()[0].title, "Network Connection Error");
    EXPECT_EQ(agent.connections(), 0);
}

TEST_F(NetworkDialog, AHostThatIsNotAClientIsRefused) {
    agent.listed = false;
    agent.start();
    user.dialog(IDD_CONNECT_NETWORK)
        .set(connect_network_ids::IDC_HOST, "localhost")
        .click(connect_network_ids::IDC_DETECT)
        .cancel();
    // Only the beginning of the message is given, because a detail in brackets follows it.
    user.box(ui::IDOK, "Cannot establish communication with 'localhost'. [");
    CConnectNetworkDlg d;
    EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
}

TEST_F(NetworkDialog, WithoutTheAppletKeyNothingIsOffered) {
    agent.start();
    platform::registry::Key key;
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::localMachine,
                                            "SOFTWARE\\Halvorin\\Brindell\\Applets", key),
              0);
    // Removes the key that SetUp wrote. The agent is running and listed, so the missing key is the
    // only obstacle left.
    EXPECT_EQ(key.deleteSubkeyTree("KXR59V85"), 0);
    user.dialog(IDD_CONNECT_NETWORK)
        .set(connect_network_ids::IDC_HOST, "localhost")
        .click(connect_network_ids::IDC_DETECT)
        .expect(1, "disabled")
        .cancel();
    user.box(ui::IDOK, "Registry does not contain key: \n\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorin\\Brindell\\Applets.");
    CConnectNetworkDlg d;
    EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(boxes()[0].title, "Registry Error");
    EXPECT_EQ(boxes()[0].style, ui::MB_OK | ui::MB_ICONERROR);
}

TEST_F(NetworkDialog, ASecondDetectionReplacesTheList) {
    agent.start();
    kxtest::FakeAgent other;
    user.dialog(IDD_CONNECT_NETWORK)
        .set(connect_network_ids::IDC_HOST, "localhost")
        .click(connect_network_ids::IDC_DETECT)
        .then([&](ui::Dialog&) {
            // The agent's list is swapped between the two clicks, while no detection is running.
            // The new entries start with the default model, so both need one that "KXR59V" admits.
            agent.subsystems = {{"four"}, {"five"}};
            agent.subsystems[0].model = "KXR59V86";
            agent.subsystems[1].model = "KXR59V90";
        })
        .click(connect_network_ids::IDC_DETECT)
        .then([](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(connect_network_ids::IDC_SUBSYSTEM);
            // The first detection had offered "two". A count of 2 and not 3 shows that the list
            // was cleared before it was filled again, and the view list below has not grown
            // either.
            ASSERT_EQ(list.count(), 2);
            EXPECT_EQ(list.itemText(0).rfind("four,", 0), 0u);
            EXPECT_EQ(list.itemText(1).rfind("five,", 0), 0u);
            EXPECT_EQ(d.combo(connect_network_ids::IDC_PHYSICAL_VIEW).count(), 2);
        })
        .cancel();
    CConnectNetworkDlg d;
    EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
}

}  // namespace
