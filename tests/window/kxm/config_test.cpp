// KxmWindow's Storage > Controller Configuration from its menu commands against the emulated
// KXM48 pair over the serial line: Save writes the family's file, Open shows it in place of
// the subsystem until the next scan, and Load replays it through the family's commands.
#include "tests/window/kxm/program_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/support/test_support.h"
#include "tests/window/session/emptied_subsystem.h"
#include "window/classic/classic_load_config_dlg.h"
#include "window/ui/ids/applet_form_ids.h"

namespace ui = platform::ui;
using kxtest::KxmProgram;

namespace {

// Save, then Open: "Tessaly for FILE <path>", the file's configuration painted, the changing
// commands idle; Refresh brings the subsystem back.
TEST_F(KxmProgram, SaveAndOpenGoThroughTheFamilysFile) {
    startSerial();
    const std::string path = kxtest::scratchFolder("cfg") + "/pair.cfg";
    user.file(path);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_SAVE));
    ASSERT_TRUE(std::filesystem::exists(path));
    std::string first;
    std::getline(std::ifstream(path) >> std::ws, first);
    EXPECT_EQ(first.substr(0, first.find_last_not_of("\r\n") + 1), "Subsys_Controller_Num");
    // The file has what the pair had; the pair loses a virtual disk meanwhile.
    pair->with([](kxsim::Subsystem& s) {
        std::erase_if(s.units, [](const kxsim::Unit& u) { return u.name == "D3"; });
        return 0;
    });
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    EXPECT_EQ(view()->VirtualDiskList().itemCount(), 4);
    pair->clearCommands();

    user.file(path);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_OPEN));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(frame()->text(), "Tessaly for FILE " + path);
    EXPECT_TRUE(frame()->IsOffline());
    EXPECT_EQ(view()->VirtualDiskList().itemCount(), 5);
    selectDevice(5, 1);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_DELETE));
    EXPECT_TRUE(kxtest::commandTexts(*pair).empty());
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    EXPECT_FALSE(frame()->IsOffline());
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
    EXPECT_EQ(view()->VirtualDiskList().itemCount(), 4);
}

// Load asks the generation's choice first (Cancel sends nothing); the file then goes onto an
// emptied pair through the family's chain and composer, and the window is titled for its
// connection again with what the pair now holds.
TEST_F(KxmProgram, LoadReplaysTheFileOntoThePair) {
    startSerial();
    const std::string path = kxtest::scratchFolder("cfg") + "/pair.cfg";
    user.file(path);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_SAVE));
    user.dialog(classic::CLoadConfigDlg::kTemplateId).cancel();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_TRUE(kxtest::commandTexts(*pair).empty());

    pair->with([](kxsim::Subsystem& s) {
        s = kxtest::emptied(std::move(s));
        return 0;
    });
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    ASSERT_EQ(view()->VirtualDiskList().itemCount(), 0);
    pair->clearCommands();
    frame()->setText("elsewhere");
    user.dialog(classic::CLoadConfigDlg::kTemplateId).ok();
    user.file(path)
        .box(ui::IDNO, std::string(kxm::CCliCommand::kScsiIdQuestion))
        .box(ui::IDNO, std::string(kxm::CCliCommand::kMirroredQuestion))
        .box(ui::IDYES, std::string(kxm::CCliCommand::kAllChangesQuestion));
    // Loaded only, the devices' partitions are made again but not the sets': the units on
    // R1's partitions are refused.
    for (int i = 0; i < 2; ++i) user.box(ui::IDOK, "has no partition");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    const auto log = kxtest::commandTexts(*pair);
    EXPECT_NE(std::find(log.begin(), log.end(), "run config"), log.end());
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& c) { return c.rfind("add mirrorset MIRR_0 DISK10000 DISK20000", 0) == 0; }),
              log.end())
        << ::testing::PrintToString(log);
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
    EXPECT_FALSE(frame()->IsOffline());
    EXPECT_GT(view()->VirtualDiskList().itemCount(), 0);
}

}  // namespace
