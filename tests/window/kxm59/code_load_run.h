// Kxm59Window's "Controller Software Code Load/Patch" as the user runs it from the main
// frame's command, for the programs that show it: the file, Start Update, the transcript as
// the load ends, Close.
#pragma once

#include <string>

#include "tests/support/ui_test_user.h"
#include "window/kxm59/kxm59_code_load.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/code_load_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/security_check_dlg.h"

namespace kxtest {

// The dialog's part of a run: the file, Start Update, the transcript into `log`, Close; then
// the confirmation.
inline void scriptCodeLoad(TestUser& user, const std::string& path, std::string& log) {
    namespace ui = platform::ui;
    using kxm59::CCodeLoadDlg;
    user.dialog(CCodeLoadDlg::kTemplateId)
        .set(kxwin::code_load_ids::IDC_FILE, path)
        .click(kxwin::code_load_ids::IDC_START_UPDATE)
        .then([&log](ui::Dialog& d) { log = static_cast<CCodeLoadDlg&>(d).GetLog(); })
        .cancel();
    user.box(ui::IDOK, "All I/O to the subsystem must be HALTED");
}

// The transcript; `password` answers the Security Check of an agent load when given.
inline std::string runCodeLoad(TestUser& user, kxwin::CMainFrame* frame, const std::string& path,
                               const std::string& password = {}) {
    std::string log;
    scriptCodeLoad(user, path, log);
    if (!password.empty())
        user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, password).ok();
    EXPECT_TRUE(frame->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    return log;
}

// A load refused before it begins: the box that tells why (its text as shown) after the
// confirmation; the transcript.
inline std::string runRefusedCodeLoad(TestUser& user, kxwin::CMainFrame* frame, const std::string& path,
                                      const std::string& refusal) {
    namespace ui = platform::ui;
    std::string log;
    scriptCodeLoad(user, path, log);
    user.box(ui::IDOK, refusal);
    EXPECT_TRUE(frame->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(ui::Transcript::lastBox()->text, refusal);
    return log;
}

}  // namespace kxtest
