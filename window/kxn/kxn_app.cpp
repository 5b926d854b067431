#include "window/kxn/kxn_app.h"

#include "window/kxn/kxn_command.h"
#include "window/kxn/kxn_helper.h"
#include "window/kxn/kxn_profile.h"

namespace kxn {

std::unique_ptr<kxwin::CCliCommand> CKxnFrame::MakeComposer() { return std::make_unique<CHostPortCommands>(*this); }

std::unique_ptr<kxwin::CSubsystemHelper> CKxnFrame::MakeHelper() { return std::make_unique<CSubsystemHelper>(*this); }

// The generation's menus with "&Toolbar" marked. The options page's template enables the host
// access ID; the page's own rule (family "48") still decides.
CKxnApp::CKxnApp()
    : CKxbApp(kxnProfile(), {.softwareUpdateItem = false, .olderServerMenus = true, .frameToolbarMarked = true},
              {.accessIdEnabled = true}) {}

std::unique_ptr<kxwin::CMainFrame> CKxnApp::MakeMainFrame() { return std::make_unique<CKxnFrame>(); }

}  // namespace kxn
