#include "window/kxn/kxn_app.h"

#include "window/kxn/kxn_command.h"
#include "window/kxn/kxn_profile.h"

namespace kxn {

std::unique_ptr<kxwin::CCliCommand> CKxnFrame::MakeComposer() { return std::make_unique<CHostPortCommands>(*this); }

// The generation's menus, with "&Toolbar" marked.
CKxnApp::CKxnApp()
    : CKxbApp(kxnProfile(), {.softwareUpdateItem = false, .olderServerMenus = true, .frameToolbarMarked = true}) {}

std::unique_ptr<kxwin::CMainFrame> CKxnApp::MakeMainFrame() { return std::make_unique<CKxnFrame>(); }

}  // namespace kxn
