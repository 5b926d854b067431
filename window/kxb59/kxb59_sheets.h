// Kxb59Window's device and virtual disk pages: Kxm59Window's with what this family lacks or
// adds (no local/remote attachment of a disk).
#pragma once

#include "window/kxm59/kxm59_device_sheet.h"
#include "window/kxm59/kxm59_virtual_disk_sheet.h"

namespace kxb59 {

// The KXM59 General page whose local/remote controls never show and whose apply writes no
// attachment: the family's disks are all local.
class CPDgenralPage : public kxm59::CPDgenralPage {
public:
    void RefreshFromModel() override;

protected:
    bool OnApply() override;
    // A free, reconstructing or spare disk is named by what it is, not by its status.
    void ShowState(const kxwin::CDeviceRecord& device, int stateCode) override;
};

// The KXM59 General page with the unit's name in the "BRTP Unit Name:" field, no target, LUN
// or world wide LUN ID, and "No Preferred" for a unit no controller prefers.
class CVDGenralPage : public kxm59::CVDGenralPage {
public:
    void RefreshFromModel() override;
};

// The KXM59 Settings page with this family's host side: the unit's access through each QL
// host port (shown with the cluster setting), one cached transfer size below firmware
// "V85B-0" and separate read and write sizes from it on; no access ID, no error mode.
class CVDSettingsPage : public kxm59::CVDSettingsPage {
public:
    CVDSettingsPage();

protected:
    void FillHostCombos() override;
    void RefreshHostFields(const kxwin::CUnitRecord& unit) override;
    bool CheckTransfers() override;
    void TakeHostFields(const kxwin::CUnitRecord& unit, kxwin::CUnitRecord& copy) override;
    // A transportable disk keeps the controller's cache choice.
    void RefreshDeviceUnit(const kxwin::CUnitRecord& unit) override;
    bool HidesPolicyOf(const kxwin::CStorageSetRecord&) const override { return false; }

private:
    bool SeparateTransfers() const;
};

// The Settings page's dialog of this family (it replaces Kxm59Window's).
void RegisterSheetResources();

}  // namespace kxb59
