// Kxr59Window's application object: the shared application with the program's profile and
// resources.
#pragma once

#include "window/kxr59/kxr59_profile.h"
#include "window/ui/applet_app.h"

namespace kxwin {

class CKxr59App : public CAppletApp {
public:
    CKxr59App();

protected:
    // A program built on this one: its own profile, these menus.
    explicit CKxr59App(const ProgramProfile& profile);
    void RegisterResources() override;
};

}  // namespace kxwin
