// The older generation's composer and software load through the real host agent: torvel in a
// process of its own serves kxsim's KXB37 pair (also a process); what the pair logged, and a
// rescan through the agent, show what they did.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/classic/classic_fixture.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "tests/window/session/code_load_files.h"
#include "tests/window/session/send_noting_session.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/classic/classic_code_load.h"
#include "window/classic/classic_config_file.h"
#include "window/classic/classic_command.h"
#include "window/classic/classic_tables.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/security_check_ids.h"

namespace {

namespace ui = platform::ui;
using Commands = std::vector<std::string>;
using NotingSession = kxtest::SendNotingSession<classic::CSubsystemSession>;

class ClassicThroughTorvel : public kxtest::ThroughTorvel {
protected:
    const kxwin::ProgramProfile& profile() const override { return classic::classicProfile(); }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxb37Subsystem(); }

    void start(const kxsim::Subsystem& subsystem, std::vector<std::string> args = {}) {
        agentModelType = 6;
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(subsystem, std::move(args)));
        ASSERT_NO_FATAL_FAILURE(startAgent());
    }
};

TEST_F(ClassicThroughTorvel, RaidZeroPlusOneOfFiveReachesThePair) {
    kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
    kxtest::emptied(s);
    ASSERT_NO_FATAL_FAILURE(start(s));
    auto session = std::make_unique<classic::CSubsystemSession>(classic::classicProfile(), kxwin::ConnectionType::Agent,
                                                                "127.0.0.1", "lab");
    ASSERT_EQ(session->ValidatePassword(kxtest::kPasskeyVectors[0].password, 2), 1) << session->GetErrorTextRaw();
    kxtest::ClassicFrame frame(std::move(session));
    ASSERT_TRUE(frame.link.Scan()) << torvel->output();
    std::size_t mark = received().size();

    kxtest::finishWizard(frame.helper, classic::classicLayouts(),
                         {"raid10", {"DISK10000", "DISK20000", "DISK30000", "DISK40000", "DISK50000"}, "S9"});
    classic::CHostPortCommands cli(frame);
    ASSERT_EQ(cli.AddStorageSet(frame.helper.PendingStorageSet(), "NOSAVE_CONFIGURATION", 1), 1);
    EXPECT_EQ(cli.AddUnit(frame.helper.PendingUnit(), "raid10"), 1);
    // The agent hands commands on in lower case.
    const std::string tail = " nopolicy copy=normal read_source=least_busy";
    EXPECT_EQ(changesSince(mark),
              (Commands{"add mirrorset mirr_0 disk10000 disk20000" + tail, "add mirrorset mirr_1 disk30000 disk40000" + tail,
                        "add mirrorset mirr_2 disk50000" + tail, "add stripeset s9 mirr_0 mirr_1 mirr_2",
                        "initialize s9 chunksize=128 nosave_configuration", "add unit d9 s9 writeback max=32",
                        "set d9 norun", "set d9 run"}));
    ASSERT_TRUE(frame.link.Scan());
    const int unit = frame.helper.FindUnit("D9");
    ASSERT_GE(unit, 0);
    EXPECT_EQ(frame.model().units[static_cast<std::size_t>(unit)].Get("Unit_UsedBy"), "S9");
    EXPECT_TRUE(user.done()) << user.pending();
}

// 4,097 bytes go as a piece of 4,096 and one of 1, then the marker; torvel types the patch into
// each controller's PTLD and restarts it, and the rescan shows the new software.
TEST_F(ClassicThroughTorvel, APatchReachesBothControllers) {
    shortenCodeLoadWaits();
    ASSERT_NO_FATAL_FAILURE(start(kxsim::defaultKxb37Subsystem(), {"--restart-delay", "0"}));
    kxwin::registerSharedResources(classic::classicProfile());
    classic::CCodeLoadDlg::RegisterResources();
    auto owned = std::make_unique<NotingSession>(classic::classicProfile(), kxwin::ConnectionType::Agent, "localhost",
                                                 "lab");
    NotingSession& session = *owned;
    ASSERT_EQ(session.ValidatePassword("", 1), 1) << session.GetErrorTextRaw();

    std::string patch = "V37B\n3\n";
    while (patch.size() + 65 + 2 <= 4'097) patch += std::string(64, 'A') + "\n";
    patch += std::string(4'097 - 2 - patch.size() - 1, 'B') + "\n0\n";
    ASSERT_EQ(patch.size(), 4'097u);
    std::string log;
    user.dialog(classic::CCodeLoadDlg::kTemplateId)
        .set(classic::code_load_ids::IDC_FILE, kxtest::codeLoadFile("C:fw.img", patch))
        .click(classic::code_load_ids::IDC_START_UPDATE)
        .then([&](ui::Dialog& d) { log = static_cast<classic::CCodeLoadDlg&>(d).GetLog(); })
        .cancel();
    user.box(ui::IDOK, "All I/O to the subsystem must be HALTED");
    user.dialog(kxwin::IDD_SECURITY_CHECK)
        .set(kxwin::security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password)
        .ok();
    EXPECT_EQ(classic::MakeCodeLoadDialog(session, nullptr)->DoModal(), ui::IDOK) << log << torvel->output();
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_NE(log.find("Update Controller Software was a SUCCESS."), std::string::npos) << log;
    ASSERT_GE(session.pieces.size(), 4u);
    EXPECT_EQ(session.pieces[0], "211|lab|fw.img:4096\n");
    // The second piece is the patch's last byte, its line feed.
    EXPECT_EQ(Commands(session.pieces.begin() + 1, session.pieces.begin() + 4), (Commands{"4096", "\n", "<EoM>\n"}));
    // The lock went back with the 212 already: the 202 after it shows nothing.
    for (const auto& box : kxtest::SessionUser::boxes()) EXPECT_EQ(box.text.find("Release"), std::string::npos) << box.text;
    expectLockFree();
    kxtest::ClassicFrame frame(std::move(owned));
    ASSERT_TRUE(frame.link.Scan());
    EXPECT_EQ(frame.model().ThisController()->Get("Controller_Firmware"), "V37B-3");
    EXPECT_EQ(frame.model().OtherController()->Get("Controller_Firmware"), "V37B-3");
}

// A file that is no configuration is refused whole: nothing reaches the pair and the lock the
// load took goes back.
TEST_F(ClassicThroughTorvel, AWrongFileSendsNothingAndGivesTheLockBack) {
    ASSERT_NO_FATAL_FAILURE(start(kxsim::defaultKxb37Subsystem()));
    auto session = std::make_unique<classic::CSubsystemSession>(classic::classicProfile(), kxwin::ConnectionType::Agent,
                                                                "127.0.0.1", "lab");
    ASSERT_EQ(session->ValidatePassword(kxtest::kPasskeyVectors[0].password, 2), 1) << session->GetErrorTextRaw();
    // The modify login the load asks for, answered with the agent's password.
    struct PasswordFrame : kxwin::CSessionFrame {
        std::optional<std::string> AskPassword() override { return std::string(kxtest::kPasskeyVectors[0].password); }
    } passwords;
    session->SetFrame(&passwords);
    kxtest::ClassicFrame frame(std::move(session));
    ASSERT_TRUE(frame.link.Scan()) << torvel->output();
    std::size_t mark = received().size();
    const std::string path = kxtest::scratchFolder("cfg") + "/notes.cfg";
    std::ofstream(path, std::ios::binary) << "Hello\r\nworld\r\n";
    user.file(path).box(ui::IDOK, "Wrong file type.");
    EXPECT_EQ(classic::CConfigurationCommands(frame, *frame.session).Load(false),
              classic::CConfigurationCommands::LoadEnd::NotStarted);
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(changesSince(mark), Commands{});
    expectLockFree();
}

}  // namespace
