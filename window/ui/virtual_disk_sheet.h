// The virtual disk property sheet, opened from a row of the virtual-disk list: General (what
// the model knows of the unit, and its host access), Remote Copy (only for the unit of a
// remote copy set, remote_copy_page.h), Settings (caches, transfer sizes, identifier,
// preferred path, and the set's chunk size and policies) and Membership (its devices).
//
// The sheet holds what the pages share: the unit's and its set's indexes, two change
// records that get only what the user changed, the composer that sends them, and the change
// mask that decides which page sends on OK or Apply: the General page when it is the only
// one that takes part, the Remote Copy page when the Settings page was never shown, else the
// Settings page.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/property_sheet.h"
#include "window/model/records.h"

namespace kxwin {

class CSubsystemSession;

class CCliCommand;
class CMainFrame;
class CSubsystemHelper;
class CSubsystemModel;

enum : int {
    IDD_VD_GENERAL = 8556,
    IDD_VD_MEMBER = 8604,
    IDD_VD_SETTINGS = 8326,
    IDD_VD_REMOTE_COPY = 341,
    // F1 anywhere in the sheet.
    kVirtualDiskHelpContext = 8556,
};

class CVirtualDisksheet : public platform::ui::PropertySheet {
public:
    // Bits of the change mask.
    enum : int { kGeneralShown = 1, kRemoteCopyChanged = 2, kSettingsShown = 4 };
    // The remote-copy state.
    enum : int { kNoRemoteCopyPage = 0, kRemoteCopyPageShown = 1, kRemoteCopySent = 2 };

    CVirtualDisksheet(int captionStringId, platform::ui::Window* parent, int firstPage);
    ~CVirtualDisksheet() override;

    // A negative index shows "Unknown Virtual Disk." and stores 0.
    void SetUnitIndex(int index);
    // After SetUnitIndex: stores the set, resolves a concatenated set and the snapshot flag.
    void SetSetIndex(int index);
    int GetUnitIndex() const { return m_unitIndex; }
    int GetSetIndex() const { return m_setIndex; }
    // A striped or parity concatenation is shown and edited as its first member set.
    void ResolveConcatenatedSet();
    void UpdateSnapshotFlag();
    // Fresh change records in place of those the pages wrote.
    void ResetRecords();
    // The set change record's type, and a raid10's members, from the model's set: the
    // composer addresses the member mirrorsets by them.
    void TakeSetType(const CStorageSetRecord& set);
    // Refills the pages whose bit of the change mask is set.
    void RefreshPages();

    // After a page sent something: rescan, repaint when a model came back, fresh records.
    void RescanAfterApply();
    // The unit and the set the sheet shows in the current model; null when gone.
    const CUnitRecord* Unit() const;
    const CStorageSetRecord* Set() const;

    std::unique_ptr<CCliCommand> m_command;
    int m_changeMask = 0;
    std::unique_ptr<CUnitRecord> m_unitRecord;
    std::unique_ptr<CStorageSetRecord> m_setRecord;
    int m_setIndex = -1;
    int m_unitIndex = 0;
    int m_snapshot = 0;
    int m_remoteCopyState = kNoRemoteCopyPage;
    // The unit's own set is a concatenation.
    int m_concatenated = 0;

    // The dialog templates of the sheet's pages and of the remote-copy dialogs.
    static void RegisterResources();

protected:
    bool OnHelpInfo() override;
};

// What the pages share: the sheet, the frame and its connection, the model.
class CVirtualDiskPage : public platform::ui::PropertyPage {
public:
    using PropertyPage::PropertyPage;

protected:
    CVirtualDisksheet* Sheet() const;
    CMainFrame* Frame() const;
    CSubsystemSession* Session() const;
    CSubsystemHelper* Helper() const;
    CSubsystemModel* Model() const;
    // Modify access granted (asks for the password when needed).
    [[nodiscard]] bool ModifyAccess() const;
    // A user's change marks the page modified unless the page fills itself or access is
    // refused.
    void MarkModified(int refreshing);
    // Hides and disables the sheet's Help button.
    void HideSheetHelp();
    // A chunk size other than `current`, the set's own, loses the data on the disk and on the
    // other partitions of its set: the user is asked in a box under `title` with `icon`. Yes
    // puts `chunk` in the sheet's set record; no shows `current` again in `control` under
    // `refreshing`, so that the page is not marked modified. False after no.
    bool AskChunksizeChange(const std::string& chunk, const std::string& current, int control, int& refreshing,
                            const char* title, unsigned icon);
};

class CVDGenralPage : public CVirtualDiskPage {
public:
    CVDGenralPage();

    void RefreshFromModel();
    void DisableHostAccess();

    int m_refreshing = 0;

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnApply() override;
    void OnOK() override;

private:
    void OnAll();
    void OnNone();
    void OnSelective();
    // Puts the host-access radio group back as the page last set it.
    void UndoRadio();
    void CheckHostRadio(int id);
    int m_hostRadio = 0;
};

class CVDSettingsPage : public CVirtualDiskPage {
public:
    CVDSettingsPage();

    void RefreshFromModel();
    // "Least Busy", "Round Robin", then (unless `devicesOff`) the set's members.
    static void FillReadSourceCombo(platform::ui::Window& page, int comboId, const CStorageSetRecord* set,
                                    int devicesOff);
    void DisableAll();

    // Exchanged with edit 1255.
    std::string m_chunksize;
    int m_refreshing = 0;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnApply() override;
    void OnOK() override;
    // Fills the cache-transfer boxes from the unit; the reference program fills those that
    // show at the firmware level (`separate`: the read and write maximums, else the one).
    virtual void FillTransferBoxes(const CUnitRecord& unit, bool separate);
    // The one maximum box, and the read and write maximum boxes.
    void FillMaxTransferBox(const CUnitRecord& unit);
    void FillReadWriteTransferBoxes(const CUnitRecord& unit);

private:
    // Separate read and write transfer sizes (firmware above V85).
    bool SeparateTransfers() const;
    bool Multibus() const;
    // The set whose policy, copy policy and read source the page shows: the set, or the
    // first member mirrorset of a raid10.
    const CStorageSetRecord* PolicySet() const;
    void OnIdentifier();
    void OnPreferredPath(int id);
    // Shows the refusal, focuses the control, resets the records: the apply's false.
    bool Refuse(const std::string& text, int focusId);
    void StorePreferredPath(CUnitRecord& record, const CUnitRecord& unit);
};

class CVDmemberPage : public CVirtualDiskPage {
public:
    CVDmemberPage();

    std::string m_caption;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    // A member of a set of sets that names no storage set at row `at`: false ends the list.
    virtual bool OnMissingMemberSet(int at, const std::string& name) { return false; }
    void AddRow(int at, const CDeviceRecord& device, int image, const std::string& state);
};

}  // namespace kxwin
