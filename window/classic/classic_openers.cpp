#include "window/classic/classic_openers.h"

#include "platform/base/ascii_text.h"
#include "window/classic/classic_cache_pages.h"
#include "window/classic/classic_hostport_pages.h"
#include "window/ui/applet_resources.h"

namespace classic {

namespace ui = platform::ui;

std::unique_ptr<kxwin::CControllerPage> CAppletHelper::MakeHostPortPage() { return std::make_unique<CBHostportPage>(); }

std::unique_ptr<kxwin::CControllerPage> CAppletHelper::MakeCachePage() { return std::make_unique<CNcontrollerCache>(); }

void CAppletHelper::ShowControllerProperties() {
    controllerSheet sheet(kxwin::IDS_PROPERTIES_CAPTION, nullptr, 0);
    sheet.SetTitle("Controller", ui::kPropTitle);
    CGenralPage general;
    const std::unique_ptr<kxwin::CControllerPage> hostPort = MakeHostPortPage();
    const std::unique_ptr<kxwin::CControllerPage> cache = MakeCachePage();
    CControllerSettings commLun;
    sheet.AddPage(&general);
    sheet.AddPage(hostPort.get());
    sheet.AddPage(cache.get());
    const kxwin::CControllerRecord* self = CurrentModel().ThisController();
    if (self && platform::iequals(self->Get("Controller_Family"), "48")) sheet.AddPage(&commLun);
    (void)sheet.DoModal();
}

}  // namespace classic
