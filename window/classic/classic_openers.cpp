/*
 * Builds the property sheets for controllers, devices and virtual disks and runs them. Each opener
 * first obtains its pages from virtual factory steps, so a derived helper can swap a page without
 * repeating the opener, then hands them to a sheet that runs modally or to a shared function that
 * runs one. Pages no factory makes are plain locals of the opener.
 */
#include "window/classic/classic_openers.h"

#include "platform/base/ascii_text.h"
#include "window/classic/classic_cache_pages.h"
#include "window/classic/classic_device_sheet.h"
#include "window/classic/classic_hostport_pages.h"
#include "window/classic/classic_virtual_disk_sheet.h"
#include "window/ui/applet_resources.h"

namespace classic {

namespace ui = platform::ui;

std::unique_ptr<kxwin::CControllerPage> CAppletHelper::MakeGeneralPage() { return std::make_unique<CGenralPage>(); }

std::unique_ptr<kxwin::CControllerPage> CAppletHelper::MakeHostPortPage() { return std::make_unique<CBHostportPage>(); }

std::unique_ptr<kxwin::CControllerPage> CAppletHelper::MakeCachePage() { return std::make_unique<CNcontrollerCache>(); }

// The sheet is given bare pointers while this function owns the pages, so they have to stay alive
// until DoModal returns. The order of the AddPage calls is the order of the tabs.
void CAppletHelper::ShowControllerProperties() {
    controllerSheet sheet(kxwin::IDS_PROPERTIES_CAPTION, nullptr, 0);
    sheet.SetTitle("Controller", ui::kPropTitle);
    const std::unique_ptr<kxwin::CControllerPage> general = MakeGeneralPage();
    const std::unique_ptr<kxwin::CControllerPage> hostPort = MakeHostPortPage();
    const std::unique_ptr<kxwin::CControllerPage> cache = MakeCachePage();
    CControllerSettings commLun;
    sheet.AddPage(general.get());
    sheet.AddPage(hostPort.get());
    sheet.AddPage(cache.get());
    // The model may hold no record for this controller; the sheet then keeps to its three common
    // pages.
    const kxwin::CControllerRecord* self = CurrentModel().ThisController();
    if (self && platform::iequals(self->Get("Controller_Family"), "48")) sheet.AddPage(&commLun);
    (void)sheet.DoModal();
}

std::unique_ptr<kxwin::CPDgenralPage> CAppletHelper::MakeDeviceGeneralPage() {
    return std::make_unique<CPDgenralPage>();
}

std::unique_ptr<kxwin::CPDmemberPage> CAppletHelper::MakeDeviceMemberPage() {
    return std::make_unique<CPDmemberPage>();
}

std::unique_ptr<kxwin::CVirtualDiskPage> CAppletHelper::MakeVdGeneralPage() {
    return std::make_unique<CVDGenralPage>();
}

std::unique_ptr<kxwin::CVirtualDiskPage> CAppletHelper::MakeVdSettingsPage() {
    return std::make_unique<CVDSettingsPage>();
}

void CAppletHelper::ShowDeviceProperties(int port, int target) {
    const std::unique_ptr<kxwin::CPDgenralPage> general = MakeDeviceGeneralPage();
    const std::unique_ptr<kxwin::CPDmemberPage> member = MakeDeviceMemberPage();
    // Made directly and not by a factory step, so a derived helper cannot replace this page alone.
    kxwin::CPDsupportPage support;
    kxwin::RunDeviceSheet(*this, port, target, *general, *member, support);
}

void CAppletHelper::ShowVirtualDiskProperties(const std::string& unitName) {
    const std::unique_ptr<kxwin::CVirtualDiskPage> general = MakeVdGeneralPage();
    const std::unique_ptr<kxwin::CVirtualDiskPage> settings = MakeVdSettingsPage();
    kxwin::CVDmemberPage member;
    kxm59::RunVirtualDiskSheet(*this, unitName, *general, *settings, member);
}

}  // namespace classic
