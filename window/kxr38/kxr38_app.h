// Kxr38Window's application object and main frame: Kxr59Window's with the KXR38 profile, the
// program's command composer and its look-up object (for the virtual disk Settings page).
#pragma once

#include <memory>

#include "window/kxr59/kxr59_app.h"
#include "window/ui/main_frame.h"

namespace kxr38 {

class CKxr38Frame : public kxwin::CMainFrame {
public:
    std::unique_ptr<kxwin::CCliCommand> MakeComposer() override;

protected:
    std::unique_ptr<kxwin::CSubsystemHelper> MakeHelper() override;
};

class CKxr38App : public kxwin::CKxr59App {
public:
    CKxr38App();

protected:
    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override;
};

}  // namespace kxr38
