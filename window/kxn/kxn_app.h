// KxnWindow's application object and main frame: KxbWindow's with the KXN profile, its
// menus ("&Toolbar" of the stand-alone menu marked from the start) and the host-path
// composer.
#pragma once

#include <memory>

#include "window/classic/classic_app.h"

namespace kxn {

class CKxnFrame : public classic::CKxbFrame {
public:
    std::unique_ptr<kxwin::CCliCommand> MakeComposer() override;
};

class CKxnApp : public classic::CKxbApp {
public:
    CKxnApp();

protected:
    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override;
};

}  // namespace kxn
