// The terminal user reads the script format from a stream: dialogs, boxes, menus and commands
// for the main window when the program is idle.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/terminal_user.h"
#include "platform/ui/window.h"
#include "tests/support/test_support.h"

namespace ui = platform::ui;

TEST(TerminalUser, DrivesADialogABoxAndAMenuFromItsInput) {
    std::istringstream in(
        "dialog 132\n"
        "click 1011\n"
        "ok\n"
        "box yes\n"
        "menu 32786\n");
    std::ostringstream out;
    ui::TerminalUser user(in, out);
    ui::setUser(&user);
    ui::DialogTemplate t(132, "Connection Selection");
    t.radio(1011, "S&erial", {}, ui::kGroup).radio(1012, "&SCSI").radio(1013, "&Network (TCP/IP)")
        .defaultButton(ui::IDOK, "OK").button(ui::IDCANCEL, "Cancel");
    ui::Dialog d(t);
    EXPECT_EQ(d.DoModal(), ui::IDOK);
    EXPECT_EQ(ui::messageBox(nullptr, "Restart?", "Controller Restart", ui::MB_YESNO), ui::IDYES);
    ui::Menu m;
    m.item(32785, "&Locate").item(32786, "&Properties");
    ui::Window owner;
    int chosen = 0;
    owner.onCommand(32786, [&] { chosen = 32786; });
    EXPECT_EQ(m.trackPopup(&owner, {10, 10}), 32786);
    EXPECT_EQ(chosen, 32786);
    // At the end of its input the user goes quiet: the next dialog is cancelled.
    ui::Dialog again(t);
    EXPECT_EQ(again.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(user.atEnd());
    EXPECT_NE(out.str().find("== dialog 132 \"Connection Selection\""), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Restart?"), std::string::npos);
    ui::setUser(nullptr);
}

TEST(TerminalUser, ReportsWhatItCannotDoAndGoesOn) {
    std::istringstream in("click 4711\nset 1008 srv1\nok\n");
    std::ostringstream out;
    ui::TerminalUser user(in, out);
    ui::setUser(&user);
    ui::Dialog d(ui::DialogTemplate(138, "Connect").edit(1008).defaultButton(ui::IDOK, "OK"));
    EXPECT_EQ(d.DoModal(), ui::IDOK);
    EXPECT_NE(out.str().find("cannot: no control 4711 in dialog 138 \"Connect\""), std::string::npos) << out.str();
    ui::setUser(nullptr);
}

namespace {

// What a run of the terminal user ended in: the program's exit code (none when the user let
// the program go on) and what it said.
struct Ending {
    std::optional<int> code;
    std::string said;
};

enum class Up { Dialog, Box, Menu };

Ending runWith(ui::TerminalUser::Mode mode, const std::string& input, Up up) {
    std::istringstream in(input);
    std::ostringstream out;
    ui::TerminalUser user(in, out, mode);
    ui::setUser(&user);
    Ending e;
    const int code = kxtest::exitCodeOf([&] {
        if (up == Up::Dialog) {
            ui::Dialog d(ui::DialogTemplate(138, "Connect").edit(1008).defaultButton(ui::IDOK, "OK"));
            // The test reads how the program ended, not the dialog's answer.
            static_cast<void>(d.DoModal());
        } else if (up == Up::Box) {
            ui::messageBox(nullptr, "Error scanning subsystem.", "Tessaly", ui::MB_OK | ui::MB_ICONERROR);
        } else {
            ui::Menu m;
            m.item(32785, "&Locate");
            ui::Window owner;
            m.trackPopup(&owner, {1, 1});
        }
    });
    if (code != -1000) e.code = code;
    e.said = out.str();
    ui::setUser(nullptr);
    ui::MessageQueue::instance().clearQuit();
    return e;
}

struct EndCase {
    const char* name;
    ui::TerminalUser::Mode mode;
    const char* input;
    Up up;
    std::optional<int> code;
    const char* says;
};

using Mode = ui::TerminalUser::Mode;

const EndCase kEndCases[] = {
    // The input ends while something waits: a person's and a script's program ends; a user
    // made in code goes quiet.
    {"ScriptEndsInABox", Mode::Script, "", Up::Box, ui::kExitScriptEnded,
     "(the input ended while the box \"Tessaly\" waits for an answer: the program ends, exit code 3)"},
    {"PersonEndsInADialog", Mode::Person, "", Up::Dialog, ui::kExitScriptEnded,
     "(the input ended while dialog 138 \"Connect\" waits"},
    {"ScriptEndsInAMenu", Mode::Script, "", Up::Menu, ui::kExitScriptEnded, "(the input ended while a menu waits"},
    {"QuietGoesQuietInABox", Mode::Quiet, "", Up::Box, std::nullopt, "(end of input)"},
    {"QuitInABox", Mode::Script, "picture\nquit\n", Up::Box, ui::kExitScriptEnded,
     "(quit while the box \"Tessaly\" waits for an answer"},
    // A line that finds nothing to act on ends a script, not a person's run.
    {"ScriptLineWithoutControl", Mode::Script, "click 4711\nok\n", Up::Dialog, ui::kExitScriptLineFailed,
     "(the script cannot go on at line 1"},
    {"PersonLineWithoutControl", Mode::Person, "click 4711\nok\n", Up::Dialog, std::nullopt,
     "cannot: no control 4711 in dialog 138 \"Connect\""},
    {"ScriptAnswerNoButton", Mode::Script, "yes\n", Up::Box, ui::kExitScriptLineFailed,
     "cannot: the box \"Tessaly\" has no button \"yes\""},
    {"ScriptOtherDialog", Mode::Script, "dialog 999\n", Up::Dialog, ui::kExitScriptLineFailed,
     "cannot: line 1 \"dialog 999\" does not match dialog 138"},
    {"ScriptCommandNotInMenu", Mode::Script, "menu 4711\n", Up::Menu, ui::kExitScriptLineFailed,
     "cannot: no such command in the menu: 4711"},
    {"ScriptBadLine", Mode::Script, "set 1008 \"open\n", Up::Dialog, ui::kExitScriptLineFailed,
     "(the script cannot go on at line 1"},
};

class TerminalEnd : public ::testing::TestWithParam<EndCase> {};

}  // namespace

TEST_P(TerminalEnd, EndsTheProgramOrGoesOnAsItsInputSays) {
    const EndCase& c = GetParam();
    const Ending e = runWith(c.mode, c.input, c.up);
    EXPECT_EQ(e.code, c.code) << e.said;
    EXPECT_NE(e.said.find(c.says), std::string::npos) << e.said;
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalEnd, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });
