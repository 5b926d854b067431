// The program's own command line: "-n hostname subsysname" and "-s devicename", and the
// boxes of everything else.
#include <gtest/gtest.h>

#include "platform/ui/effects.h"
#include "tests/support/ui_test_user.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/ui/cmd_line_param.h"

using kxwin::CCmdLineParam;
namespace ui = platform::ui;

namespace {

// Checks how CCmdLineParam turns a command line into an operation with its names, or into a
// warning box, using one table of lines and outcomes. For each row the single test clears the
// transcript, scripts the answer to a box if one is expected, parses the line and compares. The
// operation and names of a row are compared when its result is 0, the box whenever the row has
// one.
struct Case {
    const char* line;
    int result;
    const char* operation;
    const char* host;
    const char* subsystem;
    const char* device;
    const char* box;  // text of the warning box, or nullptr
};

// The switch is taken in either case, while names keep theirs: "-N Srv1 lab" gives operation n and
// host Srv1. "-s" is stored as operation d. Runs of blanks count as one, and words after the last
// expected name are dropped, so "SCSI2: PTL000" leaves "SCSI2:".
const Case kCases[] = {
    {"", 0, "", "", "", "", nullptr},
    {"-Embedding", 0, "", "", "", "", nullptr},
    {"/Automation -Embedding", 0, "", "", "", "", nullptr},
    {"-n srv1 lab", 0, "n", "srv1", "lab", "", nullptr},
    {"-N Srv1 lab", 0, "n", "Srv1", "lab", "", nullptr},
    {"-n srv1   lab extra words", 0, "n", "srv1", "lab", "", nullptr},
    // A switch where a name belongs is refused, the cause in a second line.
    {"-n -s lab", -1, "", "", "", "", "ERROR - Please enter parameters as follows: -n hostname subsysname\n-s is a switch, not a name"},
    {"-s PhysicalDrive3", 0, "d", "", "", "PhysicalDrive3", nullptr},
    {"-S SCSI2: PTL000", 0, "d", "", "", "SCSI2:", nullptr},
    {"-n srv1", -1, "n", "", "", "", "ERROR - Please enter parameters as follows: -n hostname subsysname"},
    {"-n", -1, "", "", "", "", "ERROR - Please enter parameters as follows: -n hostname subsysname or -s devicename"},
    {"-s", -1, "", "", "", "", "ERROR - Please enter parameters as follows: -n hostname subsysname or -s devicename"},
    {"-n   ", -1, "", "", "", "", "ERROR - Please enter parameters as follows: -n hostname subsysname or -s devicename"},
    {"-x y", -1, "", "", "", "", "ERROR - Unknow command line operation: -x"},
};

TEST(CommandLine, ParsesTheTwoOptionsAndRefusesTheRestWithItsBox) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // The transcript is shared by all rows; without this a box from an earlier row would spoil
        // the check that none was shown.
        ui::Transcript::clear();
        kxtest::TestUser user;
        if (c.box) user.box(ui::IDOK, c.box);
        CCmdLineParam p(kxwin::kxr59Profile());
        EXPECT_EQ(p.Parse(c.line), c.result);
        if (c.result == 0) {
            EXPECT_EQ(p.m_operation, c.operation);
            EXPECT_EQ(p.GetHost(), c.host);
            EXPECT_EQ(p.GetSubsystem(), c.subsystem);
            EXPECT_EQ(p.GetDevice(), c.device);
        }
        if (c.box) {
            auto box = ui::Transcript::lastBox();
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text, c.box);
            EXPECT_EQ(box->title, "Tessaly");
            EXPECT_EQ(box->style, ui::MB_OK | ui::MB_ICONWARNING);
            EXPECT_EQ(box->ownerId, 0);
        } else {
            EXPECT_TRUE(ui::Transcript::boxes().empty());
        }
    }
}

}  // namespace
