// Kxm59Window's virtual disk sheet: General, Settings and Membership, no Remote Copy page. The
// sheet is the reference one with the set index stored as given; General and Settings are the
// family's pages on the reference page base (target, LUN and controller of the unit; error
// mode, host access ID and the raid10's member mirrorsets), Membership is the reference page
// that lists a raid10 member naming no storage set by its name.
#pragma once

#include <span>
#include <string>

#include "window/ui/virtual_disk_sheet.h"

namespace kxm59 {

class CVirtualDisksheet : public kxwin::CVirtualDisksheet {
public:
    using kxwin::CVirtualDisksheet::CVirtualDisksheet;
    // The family's units have no snapshots and its sets no concatenations.
    void SetSetIndex(int index) { m_setIndex = index; }
};

class CVDGenralPage : public kxwin::CVirtualDiskPage {
public:
    CVDGenralPage();
    virtual void RefreshFromModel();
    int m_refreshing = 0;

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    // The fill's steps: what names the unit besides its name (target ID, LUN, world wide LUN
    // ID), and the icon of the set's type code and the unit's state code.
    virtual void RefreshIdentity(const kxwin::CUnitRecord& unit);
    virtual void ShowIcon(int type, int diskState);
    // The device whose saved configuration the Configuration field of a unit on the set
    // reads: the one whose users hold the set; -1 for none.
    virtual int ConfigurationDevice(const kxwin::CStorageSetRecord& set) const;
};

class CVDSettingsPage : public kxwin::CVirtualDiskPage {
public:
    CVDSettingsPage();
    void RefreshFromModel();
    int m_refreshing = 0;

protected:
    bool OnInitDialog() override;
    bool OnApply() override;
    void OnOK() override;
    // The family's host-side fields: their lists, their values from the unit, the check of
    // the transfer sizes (false after a refusal) and their changes into the unit copy.
    virtual void FillHostCombos();
    virtual void RefreshHostFields(const kxwin::CUnitRecord& unit);
    virtual bool CheckTransfers();
    virtual void TakeHostFields(const kxwin::CUnitRecord& unit, kxwin::CUnitRecord& copy);
    // A unit straight on a device.
    virtual void RefreshDeviceUnit(const kxwin::CUnitRecord&) {}
    // A family's step for such a unit: a device that moves between subsystems keeps its own
    // cache setting, so the write-back box is hidden.
    void HideWritebackOnTransportableDevice(const kxwin::CUnitRecord& unit);
    // The policy list is hidden for a set of this policy or support.
    virtual bool HidesPolicyOf(const kxwin::CStorageSetRecord& source) const;
    // The unit's switch boxes and their fields, filled and compared alike.
    struct CacheBox {
        int id;
        const char* field;
    };
    virtual std::span<const CacheBox> CacheBoxes() const;
    // The unit's cylinders, heads and sectors per track.
    virtual void RefreshGeometry(const kxwin::CUnitRecord& unit);
    // The write-back box is hidden whatever the unit (both view flags set, where the family
    // hides it then).
    bool HidesWriteback() const;
    // The cache switches' check before anything is written (false after a refusal).
    virtual bool CheckCaches();
    bool Refuse(const std::string& text, int focusId);

private:
    // The set whose policy, copy speed and read source the page shows: the set, or a raid10's
    // first member mirrorset (null when that names no storage set).
    const kxwin::CStorageSetRecord* SourceSet() const;
};

class CVDmemberPage : public kxwin::CVDmemberPage {
protected:
    bool OnMissingMemberSet(int at, const std::string& name) override;
};

// The sheet of the unit of that name with the three pages: "Unknown Virtual Disk." and no
// sheet when the model has no such unit.
void RunVirtualDiskSheet(const kxwin::CSubsystemHelper& helper, const std::string& unitName,
                         kxwin::CVirtualDiskPage& general, kxwin::CVirtualDiskPage& settings,
                         kxwin::CVirtualDiskPage& member);

void RegisterVirtualDiskSheetResources();

}  // namespace kxm59
