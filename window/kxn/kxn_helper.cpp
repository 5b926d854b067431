/*
 * Puts the older generation's host path page into the controller sheet by overriding one factory
 * method.
 */
#include "window/kxn/kxn_helper.h"

#include "window/classic/classic_hostport_pages.h"

namespace kxn {

std::unique_ptr<kxwin::CControllerPage> CSubsystemHelper::MakeHostPortPage() {
    return std::make_unique<classic::CNHostportPage>();
}

}  // namespace kxn
