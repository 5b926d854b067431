/*
 * Makes the KXR59 application run as KXR38 by handing it another profile and overriding the
 * factories for the frame, the composer and the look-up object.
 */
#include "window/kxr38/kxr38_app.h"

#include "window/kxr38/kxr38_command.h"
#include "window/kxr38/kxr38_profile.h"
#include "window/kxr38/kxr38_settings_page.h"

namespace kxr38 {

std::unique_ptr<kxwin::CCliCommand> CKxr38Frame::MakeComposer() { return std::make_unique<CCliCommand>(*this); }

std::unique_ptr<kxwin::CSubsystemHelper> CKxr38Frame::MakeHelper() { return std::make_unique<CAppletHelper>(*this); }

// Uses the protected constructor of CKxr59App, which also registers that program's menus with this
// profile.
CKxr38App::CKxr38App() : CKxr59App(kxr38Profile()) {}

std::unique_ptr<kxwin::CMainFrame> CKxr38App::MakeMainFrame() { return std::make_unique<CKxr38Frame>(); }

}  // namespace kxr38
