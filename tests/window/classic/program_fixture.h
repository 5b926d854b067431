// KxbWindow started in this process under the scripted user against the emulated KXB37 pair
// (kxsim's built-in one unless a test changes it), with Kxb59Window's ways in (stand-alone
// over the pair's maintenance port as COM1 or through the small agent) and its own: direct
// SCSI through the drive letter of a unit the pair presents, and automation with any
// connection.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/controller/render_kxb37.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/support/test_support.h"
#include "tests/window/kxb59/program_fixture.h"
#include "window/classic/classic_app.h"
#include "window/classic/classic_profile.h"
#include "window/ui/applet_globals.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace kxtest {

// The program's profile, application, file and subsystem on one of the window tests' bases.
template <class Base>
class OnKxb : public Base {
protected:
    const kxwin::ProgramProfile& profile() const override { return classic::classicProfile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<classic::CKxbApp>(); }
    std::string programName() const override { return "KxbWindow"; }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxb37Subsystem(); }
};

class KxbProgram : public OnKxb<Kxb59Program> {
protected:

    void SetUp() override {
        Kxb59Program::SetUp();
        agent.subsystems[0].model = "KXB37";
    }

    // The pair's controllers made the family "48" model, whose address line names the device
    // port.
    static void makeFamily48(kxsim::Subsystem& s) {
        for (kxsim::Controller& c : s.controllers) c.model = "KXB48";
    }

    void givePassword() {
        user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    }
    // The drive map holds C: (a fixed disk of no port) and D: (a CD-ROM); the unit D0 the
    // pair presents takes the next letter, E:. Its name.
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
    // Started as the manager starts it over the drive letter of the unit the pair presents;
    // the scan's commands are forgotten.
    void startDriveLetter() {
        const std::string drive = attachDriveLetter();
        runManager();
        ASSERT_NE(automate(1, drive, "", "Tessaly for " + drive + ", Direct SCSI"), nullptr);
        pump();
        ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
        pair->clearCommands();
    }
    // Ends the program and frees COM1, for the next start in the same test.
    void endProgram() {
        app.reset();
        if (serial) serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }
    // ---- checks KxmWindow's tests share: the two programs run the same frame, main view and
    // repaint, each over its own pair (whose free DISK50100 sits at port 5, target 1, in both)
    // Over the serial line to a pair of that subsystem, a click on the device cell of (port,
    // target) drop-highlights these rows (in list order) and shows no box but `box` (when
    // given), titled "Tessaly"; the program ends after.
    void expectClickHighlights(const kxsim::Subsystem& subsystem, int port, int target,
                               const std::vector<std::string>& rows, const char* box) {
        namespace ui = platform::ui;
        pair = std::make_shared<kxsim::ControllerPair>(subsystem);
        ui::Transcript::clear();
        startSerial();
        if (box) user.box(ui::IDOK, box);
        ASSERT_TRUE(view()->PhysicalView()->userClick(platform::viewctl::deviceCell(port - 1, target)));
        EXPECT_TRUE(view()->PhysicalView()->cellSelected(platform::viewctl::deviceCell(port - 1, target)));
        ui::ListView& list = view()->VirtualDiskList();
        std::vector<std::string> highlighted;
        for (int r = 0; r < list.itemCount(); ++r)
            if (list.itemState(r, ui::LVIS_DROPHILITED)) highlighted.push_back(list.itemText(r, 0));
        EXPECT_EQ(highlighted, rows);
        EXPECT_TRUE(user.done()) << user.pending();
        const auto shown = boxes();
        EXPECT_EQ(shown.size(), box ? 1u : 0u) << ui::Transcript::text();
        if (box && !shown.empty()) EXPECT_EQ(shown[0].title, "Tessaly");
        endProgram();
    }
    // A free device whose "Delete" brings back no reply shows the error; the lock goes back
    // and the program goes on with its connection (the pair's devices all counted again).
    void expectRefusedFreeDeviceDeleteLeavesTheProgramRunning(const std::string& devicesLabel) {
        namespace ui = platform::ui;
        startNetwork();
        agent.onCommand = [this](const std::string&, const std::string& command) {
            // The agent hands commands on in lower case; the connection object gives back no
            // reply for a refusal.
            return command.rfind("delete ", 0) == 0 ? "Error: [" + command + "] refused\r\n"
                                                    : pair->execute(0, command).value_or("");
        };
        selectDevice(5, 1);
        givePassword();
        user.box(ui::IDYES, "Deleting device DISK50100, continue?");
        user.box(ui::IDOK, "refused");
        EXPECT_EQ(exitCodeOf([&] { EXPECT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_DELETE)); }), -1000);
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(boxes().back().title, "Delete Device");
        const auto r = sent();
        ASSERT_GE(r.size(), 3u) << ::testing::PrintToString(r);
        EXPECT_EQ(r.front(), "201|lab|");
        EXPECT_EQ(r[1], "200|lab|Delete DISK50100");
        EXPECT_EQ(r.back(), "202|lab|");
        ASSERT_NE(frame()->m_session, nullptr);
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
        EXPECT_EQ(view()->itemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION), devicesLabel);
    }

    // View files handed over are taken as they are: no registry is read for them (the
    // program's class registration is removed first).
    void expectViewFilesHandedOverReadNoRegistry() {
        namespace ui = platform::ui;
        using namespace platform::registry;
        Key classes;
        ASSERT_EQ(Key::open(Root::classesRoot, "", classes), kRegistryOk);
        ASSERT_EQ(classes.deleteSubkeyTree(this->profile().progId), kRegistryOk);
        startAgent();
        runManager();
        ASSERT_NE(automate(2, "localhost", "lab", "Tessaly for localhost, lab", "a.phy,b.grd"), nullptr);
        pump();
        EXPECT_EQ(app->m_physicalViewFile, "a.phy");
        EXPECT_EQ(app->m_gridViewFile, "b.grd");
        ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
        EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
    }

    // The status word reaches the manager without its end marker; a word shorter than the
    // places the status bar reads is no fault.
    void expectStatusWordsReportedAsTheyStand(std::span<const char* const> words) {
        namespace ui = platform::ui;
        startAgent();
        runManager();
        for (const char* word : words) {
            SCOPED_TRACE(word);
            agent.subsystems[0].statusWord = word;
            ASSERT_NE(automate(2, "localhost", "lab", "Tessaly for localhost, lab"), nullptr);
            pump();
            ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
            const auto calls = manager->calls();
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.back().describe(), std::string("1(\"localhost\", \"lab\", \"") + word + "\")");
            app.reset();
        }
    }

    // The cache battery's picture and the status word reported to the manager come from each
    // controller's battery line; a unit in trouble (R1 reduced) marks the word too.
    struct BatteryCase {
        const char* first;
        const char* second;
        bool reducedSet;
        int icon;
        const char* word;
    };
    void expectBatteryPictureAndStatusWord(std::span<const BatteryCase> cases) {
        namespace ui = platform::ui;
        agent.subsystems[0].statusWord = "00000000000";
        startAgent();
        runManager();
        for (const BatteryCase& c : cases) {
            SCOPED_TRACE(std::string(c.first) + " " + c.second);
            kxsim::Subsystem s = baseSubsystem();
            s.controllers[0].cacheBattery = c.first;
            s.controllers[1].cacheBattery = c.second;
            if (c.reducedSet) s.findSet("R1")->state = "REDUCED";
            pair = std::make_shared<kxsim::ControllerPair>(s);
            kxwin::g_statusIcons[3] = -1;
            ASSERT_NE(automate(2, "localhost", "lab", "Tessaly for localhost, lab"), nullptr);
            pump();
            ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
            EXPECT_EQ(kxwin::g_statusIcons[3], c.icon);
            const auto calls = manager->calls();
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.back().describe(), std::string("1(\"localhost\", \"lab\", \"") + c.word + "\")");
            app.reset();
        }
    }

    // Starts as an OLE server, creates the document as the manager does, and hands it a
    // connection.
    kxwin::CAppletDoc* automate(long type, const std::string& name, const std::string& subsystem,
                                const std::string& title, const std::string& viewFiles = "") {
        startEmbedded();
        kxwin::CAppletDoc* doc = openManagersDocument();
        if (doc) doc->SetupCommunications(type, name, subsystem, title, viewFiles, "9600", 0, 0, 0, 2);
        return doc;
    }
};

}  // namespace kxtest
