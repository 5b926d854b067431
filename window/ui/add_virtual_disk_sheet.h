// The Add Virtual Disk wizard: a sheet in wizard mode with five pages (RAID level, device
// selection, capacity, options, confirmation). The pages reach each other's members through
// the page indexes below, but for the options page, whose class is each family's own: the run
// pairs it with the pages it hands on to or is read by. The wizard sends nothing but the two
// device preparations of the device selection page; at Finish the confirmation page writes
// the pending storage set, the pending unit and the initialize switches into the main frame's
// look-up object, from which CAppletHelper::AddVirtualDisk composes the commands.
//
// Block counts are 64-bit throughout: a selection of several large disks passes 2^31 blocks.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/ui/property_sheet.h"
#include "window/model/records.h"
#include "window/ui/ids/avd_confirm_ids.h"
#include "window/ui/ids/avd_select_devices_ids.h"

namespace platform::ui {
class ListView;
}

namespace kxwin {

class CMainFrame;
class CSubsystemHelper;
class CSubsystemModel;
class CAvdRaidLevel;
class CAvdSelectDevices;
class CAvdCapacity;
class CAvdReferenceOptions;
class CAvdReferenceConfirm;
class CAvdSummaryPage;

using Blocks = std::int64_t;

// Dialog numbers and help contexts of the pages.
enum : int {
    IDD_AVD_RAID_LEVEL = 136,
    IDD_AVD_SELECT_DEVICES = 157,
    IDD_AVD_WIZ_MODE = 165,
    IDD_AVD_CAPACITY = 2039,
    IDD_AVD_CONFIRM = 9007,
    IDD_AVD_OPTIONS = 9008,
    kHelpAvdOptions = 152,
    kHelpAvdConfirm = 131,
};

// RAID levels: the radio button order of the first page.
enum AvdLevel : int { kRaid0 = 0, kRaid1 = 1, kRaid10 = 2, kRaid35 = 3, kJbod = 4 };

// The page indexes by which the pages find each other.
enum : int { kPageRaidLevel = 0, kPageSelectDevices = 1, kPageCapacity = 2, kPageOptions = 3, kPageConfirm = 4 };

// The set type keyword of a level ("stripeset" ... "JBOD"); empty outside 0 to 4.
std::string AvdSetKeyword(int level);
// The name prefix of a new set of the level ("DvGrpS" ...); empty for JBOD and outside 0 to 4.
const char* AvdGroupPrefix(int level);

// The set options a confirmation page's Finish writes into the new set.
struct AvdSetOptions {
    std::string policy, reconstruct, strip, readSource, copy;
};
// Finish: the new set's type, options and members (every selected one, in a list of at
// least `memberRows` entries) in the look-up object's pending set.
void WriteAvdSet(CSubsystemHelper& helper, const std::string& type, const AvdSetOptions& options,
                 const CAvdSelectDevices& devices, int memberRows);
// A confirmation page's member list from the selected rows; `atTop`: each row goes in as the
// first.
void FillAvdMembers(platform::ui::ListView& members, const CAvdSelectDevices* devices, bool atTop = false);
// Finish of a new container: a JBOD set and its unit take the device's name, a new set of
// another level and its unit the first name of the level's prefix that no set has. An
// available group keeps the names its row gave.
void NameNewAvdSet(CSubsystemHelper& helper, int level, const CAvdSelectDevices& devices);

class CAddVirtualDiskSheet : public platform::ui::PropertySheet {
public:
    explicit CAddVirtualDiskSheet(std::string title, platform::ui::Window* parent = nullptr);

    CAvdRaidLevel* RaidLevelPage() const;
    CAvdSelectDevices* DevicesPage() const;
    CAvdCapacity* CapacityPage() const;
    // The last page as the others hand it their texts, whichever program's page it is.
    CAvdSummaryPage* SummaryPage() const;

    // The help context of a page index (136 for any other index).
    static int HelpContext(int pageIndex);
    // The pages' dialog templates.
    static void RegisterResources();

protected:
    bool OnHelpInfo() override;
};

// What every page of the wizard reaches.
class CAvdPage : public platform::ui::PropertyPage {
public:
    using PropertyPage::PropertyPage;
    // The help context of a page that names its own; 0 leaves it to the page's position.
    virtual int OwnHelpContext() const { return 0; }

protected:
    CAddVirtualDiskSheet* Sheet() const;
    // Posts PSM_SETWIZBUTTONS to the sheet.
    void PostButtons(unsigned flags);
    CMainFrame* Frame() const;
    CSubsystemHelper* Helper() const;
    // The current model, or null without a connection.
    CSubsystemModel* Model() const;
    // This controller's field, or empty.
    std::string ThisControllerField(const char* field) const;
    // This controller's firmware cut to three characters sorts after "V85" (case ignored).
    bool FirmwareAfterV85() const;
    bool Multibus() const;
    // The level chosen on the first page (-1 before its first exchange).
    int Level() const;
};

// The confirmation page as the earlier pages see it: the level, capacity and member-count
// texts they hand on. Each program's confirmation page shows them in its own controls.
class CAvdSummaryPage : public CAvdPage {
public:
    using CAvdPage::CAvdPage;

    std::string m_level, m_capacity, m_members;

    // Keep the text and show it at once when the page is up.
    void ShowLevel(std::string text);
    void ShowMembers(std::string text);

protected:
    virtual int LevelControl() const = 0;
    virtual int MembersControl() const = 0;
};

// Page 1: the RAID level.
class CAvdRaidLevel : public CAvdPage {
public:
    CAvdRaidLevel();

    // Bound to the radio group that begins with 1009.
    int m_level = -1;
    std::string m_description;

    static const char* LevelText(int level);
    static const char* Description(int level);

protected:
    int OnCreate() override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnLevelClicked(int level);
};

// One row of the device lists, by its seven columns.
struct AvdRow {
    std::string name, channel, target, capacity, partitioned, hostTarget, blocks;
    bool IsPartition() const { return channel == "(Partition)"; }
    bool IsAvailableGroup() const { return target == "(Available)"; }
    bool IsConcatenated() const { return target == "(Concatenated Set)"; }
    bool IsGroup() const { return IsAvailableGroup() || IsConcatenated(); }
    bool IsDevice() const { return !IsPartition() && !IsGroup(); }
};

// Page 2: the storage the virtual disk is made of. A program varies the filling, the click
// in the available list and the largest selections through the virtual members.
class CAvdSelectDevices : public CAvdPage {
public:
    CAvdSelectDevices();

    static constexpr int kSelectedList = avd_select_devices_ids::IDC_SELECTED_LIST;
    static constexpr int kAvailableList = avd_select_devices_ids::IDC_AVAILABLE_LIST;

    // The reference options page, which takes the level's defaults when a first device is chosen.
    void GivesDefaultsTo(CAvdReferenceOptions& options) { m_options = &options; }

    // The set type keyword of the level, shown with its rule.
    std::string ShowRaidLevelRule();
    virtual void FillAvailableList(const std::string& keyword);
    // Before a click in the available list moves anything: false after a refusal box.
    [[nodiscard]] bool CanAddSelection();
    virtual void OnClickAvailableList();
    virtual void OnClickSelectedList();

    // The selected list's rows in order (the later pages read them).
    int SelectedCount() const;
    AvdRow SelectedRow(int index) const;
    // The largest capacity the selection allows, in blocks.
    Blocks MaximumBlocks() const;

    std::string m_returnKeyword;
    bool m_returnedToFirst = false;
    bool m_initialized = false;

protected:
    // The most entries a level takes, and the refusal past them.
    struct Maximum {
        int count;
        const char* text;
    };
    virtual Maximum MaximumSelection(int level) const;
    // The widths of the seven columns of both lists.
    virtual std::span<const int, 7> ColumnWidths() const;

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnSetActive() override;
    int OnWizardBack() override;
    int OnWizardNext() override;

    static AvdRow RowOf(const platform::ui::ListView& list, int row);
    void InsertRow(platform::ui::ListView& list, int at, const AvdRow& row);
    void AppendRow(platform::ui::ListView& list, const AvdRow& row);
    void SelectCells(const std::string& name, bool select);
    void SetCounts();
    // Without a caption the application's title; no icon unless given.
    void Warn(const std::string& text, const std::string& caption = {}, unsigned icon = 0);
    // The capacity page's and the summary's capacity from the full block count.
    void WriteCapacity(Blocks blocks);
    // Deselects every device cell of the physical view.
    void ClearHighlighting();
    // Deselects every device cell of the physical view, puts the seven columns into both
    // lists with the view's device images.
    void SetUpLists();
    // Moves the rows selected in the available list to the selected list, each prepared and
    // recorded in the wizard's result, and shows them in the physical view.
    void MoveChosenRows();
    // Prepares a device row (transportability, metadata); false ends the click.
    [[nodiscard]] virtual bool PrepareDevice(AvdRow& row);
    // After a device was initialized: reads the devices again (a status window shows it) and
    // gives the row the device's new size; false when no list came.
    [[nodiscard]] bool RereadDevices(AvdRow& row);
    // The chosen partition or device group in the wizard's result.
    virtual void RecordChoice(const AvdRow& row);

private:
    AvdRow GetSelectedAvailableText() const;
    void AddPartitionRows(const CFieldRecord& container, const std::string& prefix, const std::string& name,
                          bool isSet, int limit);
    CAvdReferenceOptions* m_options = nullptr;
};

// Page 3: the capacity.
class CAvdCapacity : public CAvdPage {
public:
    CAvdCapacity();

    // Written by page 2 on its Next.
    std::string m_chosenBlocks;
    std::string m_maximumBlocks;
    // The edit's text (megabytes) and the maximum in megabytes.
    std::string m_capacityText;
    std::string m_maximumText;
    std::string m_levelText;

    // "%0.2f" of blocks × 512 / 1,000,000.
    static std::string Megabytes(Blocks blocks);

protected:
    int OnCreate() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    int OnWizardNext() override;

private:
    void OnChangeCapacity();
};

// Page 4 of the reference program: name, caches, transfer limits, host access, preferred
// path and set policies.
class CAvdReferenceOptions : public CAvdPage {
public:
    CAvdReferenceOptions();

    // The confirmation page the choices are handed on to.
    void HandsOnTo(CAvdReferenceConfirm& confirm) { m_confirm = &confirm; }
    void SetDefaults(CAddVirtualDiskSheet& sheet);
    void TakeSetPolicies(CAddVirtualDiskSheet& sheet);
    void FillHostList(const CSubsystemModel& model);
    void EnableOptionControls();
    void InitPreferredPath();

    bool m_copyToConfirm = true;
    std::string m_stripSize, m_policy, m_reconstruct, m_readSource, m_copySpeed, m_name;
    int m_writeback = 1, m_readahead = 1, m_readCache = 1, m_writeProtect = 0, m_saveConfiguration = 0;
    long m_maxCached = 32, m_maxReadCached = 32, m_maxWriteCached = 32;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;

private:
    void OnAccess(int id);
    void OnPath(int id);
    // The first selected row of page 2 is a device row (new storage).
    bool NewStorage() const;
    void Refuse(const std::string& text);
    CAvdReferenceConfirm* m_confirm = nullptr;
};

// Page 5 of the reference program: what will be created; Finish writes the wizard's result.
class CAvdReferenceConfirm : public CAvdSummaryPage {
public:
    CAvdReferenceConfirm();

    // The options page whose choices the page shows and Finish writes.
    void TakesFrom(CAvdReferenceOptions& options) { m_options = &options; }
    void ShowOptionFields();
    void ShowHostAccess();
    void ShowPreferredPath();
    void WriteHostAccess();

    // The display texts by control.
    std::string m_save, m_maxTransfer, m_name, m_writeback, m_readahead, m_readCache, m_writeProtect, m_policy,
        m_readSource, m_stripSize, m_copySpeed, m_reconstruct;

protected:
    int LevelControl() const override { return avd_confirm_ids::IDC_RAID_LEVEL; }
    int MembersControl() const override { return avd_confirm_ids::IDC_MEMBER_COUNT; }
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnSetActive() override;
    bool OnWizardFinish() override;

private:
    void FillMembers(bool reversed);
    CAvdReferenceOptions* m_options = nullptr;
    bool m_initialized = false;
};

// The mode page that the run builds and never adds.
class CAvdWizMode : public platform::ui::PropertyPage {
public:
    CAvdWizMode();
    std::string m_subsystem;

protected:
    bool OnInitDialog() override;
};

}  // namespace kxwin
