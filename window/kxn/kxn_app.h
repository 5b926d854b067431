// KxnWindow's application object and main frame: KxbWindow's with the KXN profile, its
// menus ("&Toolbar" of the stand-alone menu marked from the start), the wizard's options page
// with its host access ID list enabled, the host-path composer and the look-up object of the
// KLDB host path page.
#pragma once

#include <memory>

#include "window/classic/classic_app.h"

namespace kxn {

class CKxnFrame : public classic::CKxbFrame {
public:
    std::unique_ptr<kxwin::CCliCommand> MakeComposer() override;

protected:
    std::unique_ptr<kxwin::CSubsystemHelper> MakeHelper() override;
};

class CKxnApp : public classic::CKxbApp {
public:
    CKxnApp();

protected:
    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override;
};

}  // namespace kxn
