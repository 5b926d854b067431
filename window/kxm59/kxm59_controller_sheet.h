// Kxm59Window's controller sheet: General, Host Port 1, Host Port 2, Cache and Communications
// LUN, always all five. The pages write what the user changed into the sheet's two edit
// records; the page with the highest number the user has opened (the last-visited number)
// hands them to the composer at OK or Apply, once, so every page opened has written its part
// before anything is sent.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "window/kxm59/kxm59_helper.h"
#include "window/ui/controller_sheet.h"

namespace kxm59 {

enum : int {
    IDD_KXM_GENERAL = 113,
    IDD_KXM_CACHE = 115,
    IDD_KXM_HOST_PORT_1 = 170,
    IDD_KXM_COMM_LUN = 172,
    IDD_KXM_HOST_PORT_2 = 325,
};

// The page numbers of the apply protocol.
enum : int { kPageGeneral = 1, kPageHostPort1 = 2, kPageHostPort2 = 3, kPageCache = 4, kPageCommLun = 5 };

// The dialog templates of the five pages (in place of the reference program's).
void registerControllerSheetResources();

class controllerSheet : public kxwin::controllerSheet {
public:
    explicit controllerSheet(platform::ui::Window* parent = nullptr);

    // Raised by each page as it becomes active; it only grows during a run.
    int m_lastVisited = 0;
    void Visit(int pageNumber);
    // The page at position last-visited - 1 refills itself from the model.
    void RefreshPages() override;
};

// What the five pages share: their number in the apply protocol.
class CKxmControllerPage : public kxwin::CControllerPage {
public:
    CKxmControllerPage(int templateId, int pageNumber);
    int PageNumber() const { return m_pageNumber; }

protected:
    bool OnSetActive() override;
    controllerSheet* KxmSheet() const;
    kxm59::CSubsystemHelper* KxmHelper() const;
    // This page sends when it is the last-visited one; `failureCounts` as the sheet's row.
    void ApplyIfLastVisited(bool failureCounts);

private:
    int m_pageNumber;
};

class CGenralPage : public CKxmControllerPage {
public:
    CGenralPage();
    void RefreshFromModel() override;

    std::string m_nodeId;
    std::string m_allocationClass;
    std::string m_time;
    std::string m_date;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnApply() override;
    void OnOK() override;

    // A row of both controllers' identity: the record field and its two texts.
    struct IdentityRow {
        const char* field;
        int first, second;
    };
    // The family's identity rows on its dialog.
    virtual std::span<const IdentityRow> IdentityRows() const;
    // The time and date as typed before anything is written; false after a refusal (shown).
    virtual bool CheckTimeAndDate();
    // What the family's page shows beside the identity rows, the time and the autospare box:
    // here the redundancy as the controller names it, the node ID and the allocation class.
    virtual void RefreshFamilyFields(const kxwin::CControllerRecord& first);
    // Judges the family's own fields once the time and date passed; false after a refusal
    // (shown). Nothing is written before every field passed.
    virtual bool CheckFamilyFields(const kxwin::CControllerRecord& first);
    // Writes the family's changed fields into this controller's edit record.
    virtual void TakeFamilyFields(const kxwin::CControllerRecord& first, kxwin::CControllerRecord& record);
    bool Refuse(int id, const std::string& text, const std::string& title);
};

// The controls and record fields of one host port's page.
struct HostPortPageIds {
    int dialog;
    int pageNumber;
    int firstTarget;      // 16 target-ID lists
    int firstMode;        // 16 host-function lists
    int firstRadio1;      // controller 1's preferred radios; controller 2's follow 16 later
    int rate;             // transfer-rate combo
    int controller2Labels[2];
    const char* targetNum;
    const char* targets;
    const char* functionNum;
    const char* functions;
    const char* prefNum;
    const char* prefs;
    const char* rateField;
    // The page's rows (each row's second radio follows `rows` after the first) and its
    // caution icon.
    int rows = 16;
    int cautionIcon = kxm_host_port_ids::IDC_CAUTION_ICON;
};
extern const HostPortPageIds kHostPort1Ids;
extern const HostPortPageIds kHostPort2Ids;

class C48HostportPage : public CKxmControllerPage {
public:
    static constexpr int kRows = 16;
    static constexpr int kModeRowsWithEF = 12;

    C48HostportPage() : C48HostportPage(kHostPort1Ids) {}
    void RefreshFromModel() override;
    // Refills a target-ID list as it is opened: the empty entry, the IDs no row holds and the
    // list's own ID on top.
    void OnTargetIdDropDown(int listId);
    void OnTargetIdChanged(int row);

protected:
    explicit C48HostportPage(const HostPortPageIds& ids);
    bool OnInitDialog() override;
    bool OnApply() override;
    void OnOK() override;
    // The host-function choices of a row.
    virtual std::vector<std::string> ModeChoices(int row) const;
    // How many target IDs a row may take (0 up to this, less one).
    virtual int TargetIdCount() const { return m_ids.rows; }
    // Fills the target rows, their radios and the host-function rows from the model.
    virtual void FillTargetRows();
    bool Single() const;
    // The selected text of a list, empty without a selection.
    std::string Selected(int id);

    const HostPortPageIds& m_ids;

private:
    void OnSelChangeTargetId(int row);
};

class C59HostportPage2 : public C48HostportPage {
public:
    C59HostportPage2() : C48HostportPage(kHostPort2Ids) {}
};

class CControllerCache : public kxwin::CControllerCache {
public:
    // The controls the page's handlers and apply read besides the flush timers; no mirrored
    // box where it is 0.
    struct Controls {
        int batteryCheck, mirrored, policy, cautionIcon;
    };

    CControllerCache();
    void RefreshFromModel() override;
    void OnClickBatteryCheck();

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnApply() override;
    void OnOK() override;

    // A family's cache page on its own dialog and controls.
    CControllerCache(int templateId, const Controls& controls);

private:
    bool CheckTimer(int id, const std::string& text);
    controllerSheet* KxmSheet() const;

    Controls m_controls;
};

class CControllerSettings : public kxwin::CControllerSettings {
public:
    void RefreshFromModel() override;

protected:
    bool OnSetActive() override;
    void OnOK() override;
};

}  // namespace kxm59
