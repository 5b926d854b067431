// Kxm59Window's Add Virtual Disk wizard: the reference RAID level page, the reference device
// and capacity pages with the family's filling, click, limits and capacity exchange, and the
// family's own options page (strip size, caches, policies, host access, target and LUN
// buttons, error mode) and confirmation page, whose Finish writes the look-up object's
// pending storage set, pending unit and save-configuration keyword.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/kxm59/ids/kxm_avd_confirm_ids.h"
#include "window/ui/add_virtual_disk_sheet.h"

namespace kxm59 {

// Dialogs of the family's last two pages.
enum : int { IDD_AVD_OPTIONS = 152, IDD_AVD_CONFIRM = 131 };

// Page 2 with the family's rules: every good unused device, the unused groups and the
// partitions of the level's sets (or of the devices for JBOD), the devices prepared on the
// spot, up to 48 entries for RAID 0+1.
class CAvdSelectDevices : public kxwin::CAvdSelectDevices {
public:
    void FillAvailableList(const std::string& keyword) override;
    void OnClickAvailableList() override;

protected:
    // How a family walks the containers' partitions.
    struct PartitionRules {
        // A free space's number becomes the running number too.
        bool freeSpaceTakesItsNumber = false;
        // A device's users named "DV..." are no units either (a set's never are).
        bool deviceSkipsDv = false;
        // Free space is offered in the first this many entries of a container.
        int freeSpaceSlots = 8;
        // The running number starts again with each container.
        bool numberPerContainer = false;
        // The capacity text of a size the lists leave out (case ignored).
        const char* emptyCapacity = "0.00 KB";
    };
    virtual PartitionRules Rules() const { return {}; }
    // A device that nothing uses and that is good.
    virtual bool OffersDevice(const kxwin::CDeviceRecord& device) const;
    Maximum MaximumSelection(int level) const override;
    // Clears TRANSPORTABLE and gives a device without metadata its metadata when the user
    // agrees; a refused command leaves the entry where it is.
    bool PrepareDevice(kxwin::AvdRow& row) override;
    // A partition's host target goes where the options page reads it.
    void RecordChoice(const kxwin::AvdRow& row) override;

private:
    // The free spaces and unassigned partitions of one container; `number` runs on from one
    // container to the next.
    void AddPartitions(const kxwin::CFieldRecord& container, const std::string& prefix, bool isSet,
                       std::string& number);
};

// The set options of a level: its defaults and which of them the user may set.
struct AvdLevelOptions {
    const char* strip;
    const char* policy;
    const char* readSource;
    const char* reconstruct;
    const char* copy;
    bool stripOn, policyOn, readSourceOn, reconstructOn, copyOn;
};
// Null outside RAID 0 to JBOD.
const AvdLevelOptions* AvdOptionsOf(int level);
// The first refusal of the set options a new set of the level is given, empty when they pass.
std::string AvdSetOptionsRefusal(int level, const std::string& copy, const std::string& readSource,
                                 const std::string& policy, const std::string& reconstruct, const std::string& strip);
// The refusals the families' options pages share, each empty when the entry passes: a unit
// name that is none (`valid` false) or that a unit of the model has (`name`, case ignored); a
// maximum cached transfer size outside 1 to 1024; writeback cache without read cache.
std::string AvdUnitNameRefusal(bool valid, const std::string& name, const kxwin::CSubsystemModel* model);
std::string AvdMaxTransferRefusal(const std::string& size);
inline constexpr const char* kAvdWritebackNeedsReadCache =
    "Writeback cache cannot be enabled when read cache is disabled.";
// For an options page whose set options are named as the families' pages name them (members
// m_stripSize, m_policy, m_readSource, m_reconstruct, m_copySpeed; controls kStripSize ...):
// the level's defaults into the members, the copy speed kept when asked.
template <class OptionsPage>
void AssignAvdLevelDefaults(OptionsPage& page, const AvdLevelOptions& o, bool keepCopySpeed) {
    page.m_stripSize = o.strip;
    page.m_policy = o.policy;
    page.m_readSource = o.readSource;
    page.m_reconstruct = o.reconstruct;
    if (!keepCopySpeed) page.m_copySpeed = o.copy;
}
// The members shown in their controls; the switches the level takes enabled, the others not.
template <class OptionsPage>
void ShowAvdLevelOptions(OptionsPage& page, const AvdLevelOptions& o) {
    const std::pair<int, const std::string*> values[] = {{OptionsPage::kStripSize, &page.m_stripSize},
                                                         {OptionsPage::kPolicy, &page.m_policy},
                                                         {OptionsPage::kReadSource, &page.m_readSource},
                                                         {OptionsPage::kReconstruct, &page.m_reconstruct},
                                                         {OptionsPage::kCopySpeed, &page.m_copySpeed}};
    for (const auto& [id, value] : values) page.setItemText(id, *value);
    page.enableItem(OptionsPage::kStripSize, o.stripOn);
    page.enableItem(OptionsPage::kPolicy, o.policyOn);
    page.enableItem(OptionsPage::kReadSource, o.readSourceOn);
    page.enableItem(OptionsPage::kReconstruct, o.reconstructOn);
    page.enableItem(OptionsPage::kCopySpeed, o.copyOn);
}
// The items of the copy speed, read source, reconstruction rate and replacement policy lists.
void FillAvdOptionLists(platform::ui::Window& page, int copySpeed, int readSource, int reconstruct, int policy);
// The strip size edit's text into `stripSize`; a text ending in a punctuation character is
// refused with its box and the edit emptied.
void TakeStripSizeEntry(platform::ui::Window& page, int editId, std::string& stripSize);
// The capacity in blocks that `n` selected entries of at least `m` blocks offer; an odd RAID
// 0+1 selection gets a mirrorset of one unless a partition is chosen.
kxwin::Blocks AvdFullCapacity(int level, int n, kxwin::Blocks m, bool partitionChosen);
// The name prefix of a new set of the level ("DvGrpS" ...; empty for JBOD).
const char* AvdGroupPrefix(int level);

// Page 3 with the family's exchange: the capacity is fixed for an unassigned partition and an
// available group.
class CAvdCapacity : public kxwin::CAvdCapacity {
protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
};

// Page 4.
class CAvdOptions : public kxwin::CAvdPage {
public:
    // Controls of dialog 152.
    static constexpr int kStripSize = kxm_avd_confirm_ids::IDC_READ_CACHE, kMaxTransfer = 1055,
                         kWriteback = kxm_avd_confirm_ids::IDC_WRITEBACK,
                         kReadahead = kxm_avd_confirm_ids::IDC_STRIP_SIZE,
                         kReadCache = kxm_avd_confirm_ids::IDC_REPLACEMENT_POLICY,
                         kWriteProtect = kxm_avd_confirm_ids::IDC_COPY_SPEED, kCopySpeed = 1050, kReadSource = 1051,
                         kReconstruct = 1049, kPolicy = 1048, kSaveConfiguration = kxm_avd_confirm_ids::IDC_MAX_CACHED,
                         kAccessId = 1054, kErrorMode = kxm_avd_confirm_ids::IDC_TARGET_ID, kFirstLun = 1105,
                         kFirstTarget = 1321;
    static constexpr int kLuns = 8, kTargets = 16;

    CAvdOptions();

    virtual void EnableOptionControls();
    // The page offers the error mode (and the read caches and write protect).
    bool OffersErrorMode() const { return m_controls.readCachesAndErrorMode; }
    void FillTargetButtons();
    void UpdateLunButtons(int targetButton);

    std::string m_stripSize, m_maxTransfer = "32", m_copySpeed, m_readSource, m_reconstruct, m_policy,
        m_accessId = "ALL", m_errorMode;
    int m_writeback = 1, m_readahead = 1, m_readCache = 1, m_writeProtect = 0, m_saveConfiguration = 0;
    int m_lun = 0, m_target = 0;
    int m_handOn = 0, m_refreshButtons = 1;
    // The level whose defaults the members hold (-1: none yet).
    int m_defaultsLevel = -1;

protected:
    // What a family's template of the page holds: its target buttons, and whether it offers
    // the readahead and read caches, write protect and the error mode.
    struct Controls {
        int firstTarget;
        int targets;
        bool readCachesAndErrorMode;
    };
    explicit CAvdOptions(const Controls& controls);

    int OnCreate() override;
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnSetActive() override;
    int OnWizardNext() override;

    // A target whose LUNs are nearly all taken gives way to the next one.
    virtual bool TargetsGiveWay() const { return true; }
    // The target buttons' captions in order: the IDs of both host ports, merged.
    virtual std::vector<std::string> TargetLabels(const kxwin::CControllerRecord& thisController) const;
    // The target and LUN texts of the communications LUNs whose addresses units cannot
    // take: family "59"'s two.
    virtual std::vector<std::pair<std::string, std::string>> CommunicationsLuns(
        const kxwin::CControllerRecord& thisController) const;
    // The selected entry's device is at the remote site.
    virtual bool RemoteDevice(const std::string& name) const;
    // The first selected entry is a partition or an available device group.
    bool SpecialFirstEntry() const;

    const Controls m_controls;

private:
    void AssignDefaults();
    void HandOn();
    void OnStripSizeChange();
    bool Refuse(const std::string& text);
    // 1 when a storage set of the model supports disaster tolerance.
    bool AnyDtSupportSet() const;
};

// What the user chose for the new set and unit, as the confirmation page hands it on.
struct AvdSetChoices {
    std::string policy, reconstruct, strip, readSource, copy, unitName;
    int saveConfiguration = 0, writeback = 0, readahead = 0, readCache = 0, writeProtect = 0;
};

// The controls that every family's confirmation page holds, each template with its own numbers
// (0 where a template lacks the text).
struct AvdConfirmControls {
    int level, capacity, memberCount, memberList, save, writeProtect, writeback, maxCached, readCache, readahead;
    // Value and label of strip size, reconstruction rate, replacement policy, copy speed and
    // read source, in this order.
    int setOptions[5][2];
};

// Page 5 as the KXM59 family and those built on it show it: the member list, the set options
// the level uses and the switches, and a Finish that writes the look-up object's pending set
// and unit. A family adds its own texts, fields and unit settings through the steps below.
class CAvdFamilyConfirm : public kxwin::CAvdSummaryPage {
public:
    CAvdFamilyConfirm(int dialogId, const AvdConfirmControls& controls);

    void ShowOptionFields();

    std::string m_save, m_writeProtect, m_writeback, m_maxTransfer, m_readCache, m_readahead, m_policy, m_stripSize,
        m_reconstruct, m_readSource, m_copySpeed;

protected:
    int LevelControl() const override { return m_controls.level; }
    int MembersControl() const override { return m_controls.memberCount; }
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnSetActive() override;
    bool OnWizardFinish() override;

    // The family's own texts beside the shared ones.
    virtual void ExchangeOwnTexts(platform::ui::DataExchange&) {}
    // The family's own fields shown or hidden by the controller's settings.
    virtual void ShowOwnFields() {}
    // The choices of the options page; none when the page is missing.
    virtual std::optional<AvdSetChoices> Choices() const = 0;
    // The fewest entries of the new set's member list.
    virtual int MemberEntries() const = 0;
    // The options page's settings of the pending unit beyond the shared switches.
    virtual void SetUnitOptions(kxwin::CUnitRecord& unit) const = 0;

private:
    void FillMembers();
    AvdConfirmControls m_controls;
    bool m_initialized = false;
};

// The controls of this family's confirmation template.
const AvdConfirmControls& AvdConfirmControlsOf131();

// Page 5.
class CAvdConfirm : public CAvdFamilyConfirm {
public:
    CAvdConfirm();

    std::string m_accessId, m_target, m_lun, m_errorMode;

protected:
    // A family's template of the page with the same texts of its own.
    explicit CAvdConfirm(const AvdConfirmControls& controls);

    void ExchangeOwnTexts(platform::ui::DataExchange& dx) override;
    std::optional<AvdSetChoices> Choices() const override;
    int MemberEntries() const override { return 48; }
    void SetUnitOptions(kxwin::CUnitRecord& unit) const override;
};

// The choices of an options page that names its members as this family's page does; the
// unit name is the caller's.
template <class OptionsPage>
AvdSetChoices AvdChoicesOf(const OptionsPage& options, std::string unitName) {
    AvdSetChoices choices;
    choices.policy = options.m_policy;
    choices.reconstruct = options.m_reconstruct;
    choices.strip = options.m_stripSize;
    choices.readSource = options.m_readSource;
    choices.copy = options.m_copySpeed;
    choices.unitName = std::move(unitName);
    choices.saveConfiguration = options.m_saveConfiguration;
    choices.writeback = options.m_writeback;
    choices.readahead = options.m_readahead;
    choices.readCache = options.m_readCache;
    choices.writeProtect = options.m_writeProtect;
    return choices;
}
// The options page's set options and switches as the confirmation page shows them; a
// partition or an available group as first entry gets no save keyword.
template <class OptionsPage>
void HandOnAvdChoices(const OptionsPage& options, bool specialFirstEntry, CAvdFamilyConfirm& confirm) {
    const auto onOff = [](int flag) { return std::string(flag ? "ON" : "OFF"); };
    confirm.m_stripSize = options.m_stripSize;
    confirm.m_policy = options.m_policy;
    confirm.m_readSource = options.m_readSource;
    confirm.m_reconstruct = options.m_reconstruct;
    confirm.m_copySpeed = options.m_copySpeed;
    confirm.m_save = specialFirstEntry ? "" : onOff(options.m_saveConfiguration);
    confirm.m_writeback = onOff(options.m_writeback);
    confirm.m_readahead = onOff(options.m_readahead);
    confirm.m_readCache = onOff(options.m_readCache);
    confirm.m_writeProtect = onOff(options.m_writeProtect);
}
// The confirmation page's member list from the selected rows.
void FillAvdMembers(platform::ui::ListView& members, const kxwin::CAvdSelectDevices* devices);
// Shows the value and label of strip size, reconstruction rate, replacement policy, copy
// speed and read source (in this order in `fields`) as the level uses them; none for a
// partition or an available group.
void ShowAvdSetOptionFields(platform::ui::Window& page, const int (&fields)[5][2], int level,
                            const kxwin::CAvdSelectDevices* devices);
// Finish: the partition decision, the set's type, options and members (a list of at least
// `memberEntries`), a new set's name and the unit's switches and name in the look-up
// object's records.
void WriteAvdResult(kxwin::CSubsystemHelper& helper, const kxwin::CAvdSelectDevices& devices, int level,
                    const std::string& chosenBlocks, const AvdSetChoices& choices, int memberEntries);

// The wizard "Add Virtual Disk" with the reference RAID level page, the given device page,
// this family's capacity page and the given last two pages, run modally; true after Finish.
bool RunAvdWizard(kxwin::CAvdSelectDevices& devices, kxwin::CAvdPage& options, kxwin::CAvdSummaryPage& confirm);
// "&Add Virtual Disk..." of the look-up object: nothing while a file is viewed or without
// modify access; the configuration lock from before the wizard until after its result has
// been sent (Finish or not); each run from empty wizard records; after Finish the set and
// unit under the status window (unless the result names no container: said, nothing sent),
// the program's end on a lost agent, the rescan and repaint.
void RunAddVirtualDisk(kxwin::CSubsystemHelper& helper, const std::function<bool()>& wizard);
// Why a wizard's result cannot be sent: it names no container (all names of the new set's
// prefix were taken); empty when it can.
std::string AvdUnnamedSetRefusal(kxwin::CSubsystemHelper& helper);

// The dialog templates of the last two pages.
void RegisterWizardResources();

}  // namespace kxm59
