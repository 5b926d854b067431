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
    void RegisterResources() override;
};

}  // namespace kxwin
