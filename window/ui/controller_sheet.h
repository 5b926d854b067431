// The controller property sheet: General, Host Ports, Cache, Communications LUN (families
// "48" and "59" only), Connections and Battery. The pages fill themselves from the model and
// write the user's changes into the sheet's edit records; at OK or Apply one page, chosen by
// the pages the user has shown, hands every collected change to the composer, and the
// subsystem is rescanned.
//
// Each page sets its bit in the sheet's visited-page bits when it becomes active. With V
// those bits without the Communications LUN's: General applies when V is 1, Host Ports when
// its bit is set and V is at most 3, Cache when its bit is set and V is at most 7,
// Connections whenever its bit is set. So the last shown page sends the changes of all.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/property_sheet.h"
#include "window/command/cli_command.h"
#include "window/model/records.h"

namespace kxwin {

class CSubsystemSession;

class CMainFrame;
class CSubsystemHelper;
class CSubsystemModel;
class CControllerPage;

enum : int {
    IDD_CONTROLLER_GENERAL = 113,
    IDD_CONTROLLER_CACHE = 115,
    IDD_CONTROLLER_HOST_PORTS = 170,
    IDD_CONTROLLER_COMM_LUN = 172,
    IDD_CONTROLLER_BATTERY = 332,
    IDD_CONTROLLER_CONNECTIONS = 334,
};

// Visited-page bits.
enum : unsigned {
    kVisitedGeneral = 1,
    kVisitedHostPorts = 2,
    kVisitedCache = 4,
    kVisitedCommLun = 8,
    kVisitedConnections = 16,
};

// The dialog templates of the six pages.
void registerControllerSheetResources();

class controllerSheet : public platform::ui::PropertySheet {
public:
    // The two edit records: slot 0 this controller, slot 1 the other.
    struct EditRecords {
        CControllerRecord thisController;
        CControllerRecord otherController;
    };

    controllerSheet(int captionStringId, platform::ui::Window* parent, int firstPage);
    ~controllerSheet() override;

    // This controller's family and redundancy copied from the model for the composer.
    void SeedFromModel();
    // Fresh edit records and host-change table, no visited pages; the pending autospare
    // change stays. The records are seeded from the model again: without this controller's
    // family a later apply of the same run would drop a mirrored cache change. A family whose
    // page flags live for the whole run keeps them.
    virtual void ResetRecords();
    // Each page whose bit is set refreshes itself (Battery never); a family's sheet may pick
    // the pages by its own rule.
    virtual void RefreshPages();

    unsigned m_visitedPages = 0;
    std::string m_pendingAutospare;
    EditRecords& Records() { return *m_records; }
    CControllerRecord& ThisRecord() { return m_records->thisController; }
    CControllerRecord& OtherRecord() { return m_records->otherController; }
    // Entry i stands for the model's host connection i; the table grows with the model.
    CHostConnectionRecord& HostChange(std::size_t i);
    CCliCommand::ConnectionChanges& HostChanges() { return m_hostChanges; }
    CCliCommand* Command() { return m_command.get(); }

    // The visited-page bits without the Communications LUN's.
    unsigned AppliedPages() const { return m_visitedPages & ~static_cast<unsigned>(kVisitedCommLun); }
    // The composer's chain an apply runs; empty for its ApplyControllerSettings.
    using ApplyChain = std::function<int(CCliCommand&, const CCliCommand::ControllerRecords&, const std::string&,
                                         CCliCommand::ConnectionChanges*)>;
    // Hands the records (and, from the Connections page, the host-change table) to the
    // composer under the agent's configuration lock: 1, 0 or -1 as the composer answers.
    [[nodiscard]] int ApplyChanges(bool withHostChanges, const ApplyChain& chain = {});

    // What the applying page does around the composer.
    struct ApplyRow {
        bool withHostChanges = false;
        // A failed change counts as sent too (a rescan shows what did go through).
        bool failureCounts = false;
        bool resetOnSuccess = true;
        bool refreshPages = false;
        bool resetAfter = false;
        // A failed apply leaves the pages as the user typed them.
        bool refreshOnFailure = true;
        ApplyChain chain;
    };
    // The composer; when it sent the changes, the pending autospare change is emptied and
    // the subsystem rescanned (`reload` runs after the scan, before the views are repainted);
    // then the pages are refreshed and the records reset as the row says. The composer's
    // result (0 without a main frame).
    int ApplyFromPage(const ApplyRow& row, const std::function<void()>& reload = {});

protected:
    bool OnInitDialog() override;
    bool OnHelpInfo() override;
    void OnOK() override;
    bool OnNotify(platform::ui::Notification& n) override;

private:
    // The page that is up when the user presses OK or Apply counts as shown, so a second
    // change on the same page after an apply is sent too.
    void MarkActivePageShown();
    CControllerPage* PageWithBit(unsigned bit) const;

    std::unique_ptr<CCliCommand> m_command;
    std::unique_ptr<EditRecords> m_records;
    CCliCommand::ConnectionChanges m_hostChanges;
};

// What the pages share: the sheet, the model's two controllers, the filling flag and the
// modify-access step of a user's change.
class CControllerPage : public platform::ui::PropertyPage {
public:
    CControllerPage(int templateId, unsigned visitedBit);
    unsigned VisitedBit() const { return m_visitedBit; }
    virtual void RefreshFromModel() = 0;
    // The sheet sent the changes of an apply pass.
    virtual void OnChangesSent() {}

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;

    controllerSheet* Sheet() const;
    CMainFrame* Frame() const;
    CSubsystemSession* Session() const;
    CSubsystemHelper* Helper() const;
    CSubsystemModel* Model() const;
    // Controller 1 (the model's first record) and 2; an empty record when the model lacks it.
    const CControllerRecord& First() const;
    const CControllerRecord& Second() const;
    bool HasSecond() const;
    // Controller 1 is not "single" and not "bad": the second column is shown.
    bool PairShown() const;
    // "Top controller:" and "Bottom controller:" on the two column headings.
    void SetHeadings(int firstId, int secondId);
    // A user's change marks the page modified once modify access is granted.
    void MarkModified();
    // A click on a switch whose clearing is dangerous: as a change, and with modify access a
    // warning box when the box is now clear.
    void OnSwitchClicked(int id, const std::string& warningWhenCleared, const std::string& title);
    // A family's page may stand for another bit of the sheet's page flags.
    void SetVisitedBit(unsigned bit) { m_visitedBit = bit; }
    // Sets a control's text and the member exchanged with it.
    void Show(int id, std::string& member, const std::string& value);
    void Refuse(int id, const std::string& text, const std::string& title, int selStart = 0, int selEnd = -1);

    // Notifications the page's own filling causes do not count.
    class Filling {
    public:
        explicit Filling(int& flag) : m_flag(flag), m_was(flag) { m_flag = 1; }
        ~Filling() { m_flag = m_was; }
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;

    private:
        int& m_flag;
        int m_was;
    };
    int m_filling = 0;

private:
    unsigned m_visitedBit;
    CControllerRecord m_none;
};

class CGenralPage : public CControllerPage {
public:
    CGenralPage();
    void RefreshFromModel() override;
    void OnChangesSent() override;
    // 1 to go on, 0 to refuse.
    [[nodiscard]] int ApplyRemoteCopyNode();
    [[nodiscard]] int CanDisableRemoteCopy() const;

    std::string m_time;
    std::string m_date;
    std::string m_allocationClass;
    std::string m_lunAlias = "none";
    std::string m_remoteCopyNode = "none";

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnApply() override;
    void OnOK() override;

private:
    void OnLunAliasClicked();
    void OnRemoteCopyClicked();
    [[nodiscard]] bool CheckTimeAndDate();
    std::string m_shownDate;
    std::string m_shownTime;
};

class C48HostportPage : public CControllerPage {
public:
    C48HostportPage();
    void RefreshFromModel() override;
    void ShowRemoteCopyNode();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // One controller's two ports into a column's fields.
    void FillColumn(const CControllerRecord& c, const int (&ids)[10], bool port2Addresses);
};

class CControllerCache : public CControllerPage {
public:
    CControllerCache() : CControllerCache(IDD_CONTROLLER_CACHE) {}
    // A family's cache page on its own dialog.
    explicit CControllerCache(int templateId);
    void RefreshFromModel() override;

    std::string m_version1;
    std::string m_version2;
    std::string m_timer1;
    std::string m_timer2;

protected:
    int OnCreate() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnApply() override;
    void OnOK() override;

private:
    void OnUpsSelChange();
    [[nodiscard]] bool CheckTimer(int id, const std::string& text);
};

class CControllerSettings : public CControllerPage {
public:
    CControllerSettings();
    void RefreshFromModel() override;

protected:
    bool OnInitDialog() override;
    bool OnApply() override;
    void OnOK() override {}
};

class KXRConnectPage : public CControllerPage {
public:
    static constexpr int kRows = 8;
    static constexpr int kNameChars = 9;
    enum Field { kName = 0, kUnitOffset = 1, kOperatingSystem = 2 };

    KXRConnectPage();
    void LoadFromModel();
    void RefreshFromModel() override;
    void FillRow(std::size_t connection);
    void ClearRow(int row);
    void FillOsChoices(platform::ui::ComboBox& list);
    void LockOsChoice(platform::ui::ComboBox& list, const std::string& value);
    void UpdatePageButtons();
    void FocusRowField(std::size_t connection, Field field);

    std::string m_names[kRows];

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnApply() override;
    void OnOK() override;

private:
    void OnNext();
    void OnPrevious();
    void OnNameChanged(int row);
    void OnOsChanged(int row);
    void OnUnitOffsetChanged(int row);
    // The working entry shown in the row, or null for a cleared row.
    CHostConnectionRecord* RowEntry(int row);
    bool RowEditable(const CHostConnectionRecord& entry) const;
    bool RemoteCopyConnection(const CHostConnectionRecord& entry) const;
    [[nodiscard]] bool CheckConnection(std::size_t i);
    std::size_t ConnectionCount() const;

    int m_page = 0;
    int m_pageCount = 1;
    std::vector<CHostConnectionRecord> m_working;
};

class CKXRBatteryPage : public CControllerPage {
public:
    CKXRBatteryPage();
    void RefreshFromModel() override;

protected:
    bool OnInitDialog() override;
};

}  // namespace kxwin
