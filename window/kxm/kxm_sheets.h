// KxmWindow's property sheets: the older generation's controller, device and virtual disk
// sheets (window/classic) with what the one-port KXM controllers show otherwise.
//
// Controller sheet "Controller": General with the failedset's autospare and this
// controller's allocation class (family "48" unless its software is a V70M release; 0 to
// 4294967295), the SCSI host port (modes "E"
// from software V71M and "F" from V72M on the family "48" alone, no "20 MHz" below it), the
// cache page with the mirrored cache and, for the family "48", the Communications LUN.
// Device sheet: the generation's. Virtual disk sheet: General names the unit's target ID and
// LUN; Settings takes a chunk size of 1 and up and hides the write-back box of a unit on a
// device that moves between subsystems.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "window/classic/classic_controller_sheet.h"
#include "window/classic/classic_hostport_pages.h"
#include "window/classic/classic_virtual_disk_sheet.h"
#include "window/kxm/kxm_helper.h"

namespace kxm {

class CGenralPage : public classic::CGenralPage {
public:
    static constexpr const char* kAllocationClassRange =
        "The allocation class value must be between 0 and 4294967295.";

    CGenralPage();

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void RefreshFamilyFields(const kxwin::CControllerRecord& first) override;
    bool CheckFamilyFields(const kxwin::CControllerRecord& first) override;
    void TakeFamilyFields(const kxwin::CControllerRecord& first, kxwin::CControllerRecord& record) override;

private:
    // The family "48" sets its allocation class unless its software is a V70M release.
    static bool TakesAllocationClass(const kxwin::CControllerRecord& first);
};

class C48HostportPage : public classic::C48HostportPage {
public:
    void RefreshFromModel() override;

protected:
    std::vector<std::string> ModeChoices(int row) const override;
};

class CVDGenralPage : public classic::CVDGenralPage {
protected:
    void RefreshIdentity(const kxwin::CUnitRecord& unit) override;
    // A RAID 0+1's configuration is saved on the devices of its first member mirrorset.
    int ConfigurationDevice(const kxwin::CStorageSetRecord& set) const override;
};

class CVDSettingsPage : public classic::CVDSettingsPage {
protected:
    void RefreshDeviceUnit(const kxwin::CUnitRecord& unit) override;
};

// The look-up object of the main frame: the family's, with these sheets' pages.
class CAppletHelper : public CSubsystemHelper {
public:
    using CSubsystemHelper::CSubsystemHelper;

    std::unique_ptr<kxwin::CVirtualDiskPage> MakeVdGeneralPage() override;
    std::unique_ptr<kxwin::CVirtualDiskPage> MakeVdSettingsPage() override;

protected:
    std::unique_ptr<kxwin::CControllerPage> MakeGeneralPage() override;
    std::unique_ptr<kxwin::CControllerPage> MakeHostPortPage() override;
    std::unique_ptr<kxwin::CControllerPage> MakeCachePage() override;
};

// The templates of the sheets' pages (in place of Kxm59Window's).
void RegisterSheetResources();

}  // namespace kxm
