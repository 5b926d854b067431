// KxnWindow's look-up object: KxbWindow's, whose controller sheet "Controller" holds General,
// the KLDB host path page CNHostportPage (dialog 108) in the second place, the cache page
// CNcontrollerCache (112) and, for the family "48", the Communications LUN. The sheet's page
// refresh reloads the host path page for its bit 2.
#pragma once

#include <memory>

#include "window/classic/classic_openers.h"

namespace kxn {

class CSubsystemHelper : public classic::CAppletHelper {
public:
    using classic::CAppletHelper::CAppletHelper;

protected:
    std::unique_ptr<kxwin::CControllerPage> MakeHostPortPage() override;
};

}  // namespace kxn
