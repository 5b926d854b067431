// KxbWindow's virtual disk pages on Kxm59Window's sheet: the General page names the unit in
// its "BRTP Unit Name:" field and shows no LUN; the Settings page has the one cached transfer
// size, the host access ID (family "48" only), write-back as the unit's one cache switch, a
// chunk size of 2 and up and every policy shown as the set has it; an apply refused modify
// access refills the page. The Membership page is the
// reference one.
#pragma once

#include "window/kxm59/kxm59_virtual_disk_sheet.h"

namespace classic {

class CVDGenralPage : public kxm59::CVDGenralPage {
protected:
    void RefreshIdentity(const kxwin::CUnitRecord& unit) override;
    // A unit whose state cannot be judged (-1) shows no picture.
    void ShowIcon(int type, int diskState) override;
};

class CVDSettingsPage : public kxm59::CVDSettingsPage {
protected:
    void FillHostCombos() override;
    void RefreshHostFields(const kxwin::CUnitRecord& unit) override;
    void TakeHostFields(const kxwin::CUnitRecord& unit, kxwin::CUnitRecord& copy) override;
    bool HidesPolicyOf(const kxwin::CStorageSetRecord&) const override { return false; }
    std::span<const CacheBox> CacheBoxes() const override;
    void RefreshGeometry(const kxwin::CUnitRecord&) override {}
    bool CheckCaches() override { return true; }

    // The host access ID box shows for the controller family "48" only.
    bool ShowsAccessId() const;
};

// How the virtual disk General template names the unit beside its name: KxbWindow's by its
// BRTP unit name (no LUN), a program whose units are addressed by target and LUN by both.
struct VdIdentityFields {
    const char* firstCaption = "BRTP Unit Name:";
    bool showsLun = false;
};

// The templates of the device General page and the virtual disk General and Settings pages
// (they replace Kxm59Window's).
void RegisterSheetResources(const VdIdentityFields& identity = {});

}  // namespace classic
