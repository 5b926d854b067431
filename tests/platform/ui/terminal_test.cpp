// The terminal user reads the script format from a stream: dialogs, boxes, menus and commands
// for the main window when the program is idle.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/terminal_user.h"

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
