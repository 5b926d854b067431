// Kxm59Window's Add Virtual Disk wizard: the reference RAID level page, the reference device
// and capacity pages with the family's filling, click, limits and capacity exchange, and the
// family's own options page (strip size, caches, policies, host access, target and LUN
// buttons, error mode) and confirmation page, whose Finish writes the look-up object's
// pending storage set, pending unit and save-configuration keyword. The options and
// confirmation pages' runs are the ones the families built on this one (Kxb59Window,
// KxbWindow, KxnWindow, KxmWindow) take with their own profile and steps.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "window/kxm59/ids/kxm_avd_options_ids.h"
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
// A unit name that is none (`valid` false) or that a unit of the model has (`name`, case
// ignored) refused in the families' one text; empty when the name passes.
std::string AvdUnitNameRefusal(bool valid, const std::string& name, const kxwin::CSubsystemModel* model);
// The capacity in blocks that `n` selected entries of at least `m` blocks offer; an odd RAID
// 0+1 selection gets a mirrorset of one unless a partition is chosen.
kxwin::Blocks AvdFullCapacity(int level, int n, kxwin::Blocks m, bool partitionChosen);

// Page 3 with the family's exchange: the capacity is fixed for an unassigned partition and an
// available group.
class CAvdCapacity : public kxwin::CAvdCapacity {
protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
};

class CAvdFamilyConfirm;

// What a family's options page hands on to its confirmation page beside the shared choices:
// the texts the family shows there (empty where it shows none).
struct AvdFamilyTexts {
    std::string unitName, accessId, errorMode, target, lun, port1Access, port2Access;
};

// Page 4 as the KXM59 family and those built on it run it: the level's defaults and the set
// options the level lets the user set (none for a partition or an available group as first
// entry), the exchange, the refusals of Next and the hand-on to the confirmation page. A
// family names its template's controls and caption and says its own steps in the hooks below.
class CAvdFamilyOptions : public kxwin::CAvdPage {
public:
    // When a new set gets the level's defaults.
    enum class LevelDefaults {
        // When the level is not the one they came from: the user's entries stay otherwise.
        OnNewLevel,
        // At every exchange but the one that leaves by Next; RAID 3/5 keeps the copy speed.
        EveryExchange,
        // At every exchange but the one that leaves by Next, each of the level's values.
        EveryExchangeEachValue,
    };
    // A family's page: its template, the caption of its refusals, its rules and its controls
    // (0 where the template lacks one or the family does not offer it).
    struct Profile {
        int dialogId = 0;
        const char* caption = "";
        LevelDefaults levelDefaults = LevelDefaults::OnNewLevel;
        // A checked writeback box needs a checked read cache box.
        bool writebackNeedsReadCache = false;
        // The new unit takes the page's host access ID, and its error mode.
        bool unitTakesAccessId = false;
        bool unitTakesErrorMode = false;
        int stripSize = 0, maxTransfer = 0, writeback = 0, readahead = 0, readCache = 0, writeProtect = 0,
            errorMode = 0, copySpeed = 0, readSource = 0, reconstruct = 0, policy = 0, saveConfiguration = 0,
            accessId = 0;
    };

    // The profile of a page class that names its caption and its controls as the families'
    // pages do (kCaption, kStripSize, kMaxTransfer, kWriteback, kCopySpeed, kReadSource,
    // kReconstruct, kPolicy, kSaveConfiguration); the switches, the error mode, the access ID
    // and the rules that go with them are the family's to add.
    template <class OptionsPage>
    static Profile ProfileOf(int dialogId, LevelDefaults levelDefaults) {
        using O = OptionsPage;
        return {.dialogId = dialogId,
                .caption = O::kCaption,
                .levelDefaults = levelDefaults,
                .stripSize = O::kStripSize,
                .maxTransfer = O::kMaxTransfer,
                .writeback = O::kWriteback,
                .copySpeed = O::kCopySpeed,
                .readSource = O::kReadSource,
                .reconstruct = O::kReconstruct,
                .policy = O::kPolicy,
                .saveConfiguration = O::kSaveConfiguration};
    }

    explicit CAvdFamilyOptions(const Profile& profile);

    // The confirmation page the choices are handed on to.
    void HandsOnTo(CAvdFamilyConfirm& confirm) { m_confirm = &confirm; }
    // The family's settings of the pending unit beyond the shared switches, the cached
    // transfer size and the host access ID and error mode its unit takes.
    virtual void SetOwnUnitOptions(kxwin::CUnitRecord&) const {}

    // Enables the controls the selection and the level allow and gives a new set the level's
    // defaults as the family's rule says.
    virtual void EnableOptionControls();
    // The page offers the error mode.
    bool OffersErrorMode() const { return m_profile.errorMode != 0; }
    bool UnitTakesAccessId() const { return m_profile.unitTakesAccessId; }
    bool UnitTakesErrorMode() const { return m_profile.unitTakesErrorMode; }

    std::string m_stripSize, m_maxTransfer, m_copySpeed, m_readSource, m_reconstruct, m_policy, m_accessId,
        m_errorMode;
    int m_writeback = 0, m_readahead = 0, m_readCache = 0, m_writeProtect = 0, m_saveConfiguration = 0;
    // Set by an accepted Next: the exchange that leaves the page hands the choices on.
    int m_handOn = 0;
    // Set at every other exchange that passed and by an accepted Next: the next exchange
    // that passes refreshes the family's own controls.
    int m_refreshOwnControls = 1;
    // The level whose defaults the members hold (-1: none yet).
    int m_defaultsLevel = -1;

protected:
    // Why Next stays: the box's text, the control that then takes the focus (0: none) and
    // whether that edit's text is selected; no text, no refusal.
    struct Refusal {
        std::string text;
        int focus = 0;
        bool selectText = false;
    };

    int OnCreate() override;
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnSetActive() override;
    int OnWizardNext() override;

    // The first selected entry is a partition or an available device group.
    bool SpecialFirstEntry() const;
    // The level is JBOD and its selected device is transportable.
    bool TransportableJbodDevice() const;

    // The family's values of a page that is made, ahead of the level's defaults.
    virtual void TakeStartValues() {}
    // The family's own list items, after the shared lists.
    virtual void FillOwnLists() {}
    // The family's own controls shown or enabled, ahead of the set options.
    virtual void EnableOwnControls() {}
    // The family's rules for a new set of the level, after the level's own.
    virtual void EnableLevelControls(int /*level*/) {}
    // The family's own controls in the exchange, after the shared ones.
    virtual void ExchangeOwn(platform::ui::DataExchange&) {}
    // The family's own controls refilled (see m_refreshOwnControls).
    virtual void RefreshOwnControls() {}
    // The family's checks of Next: the unit's address (checked first) and its own transfer
    // sizes (after the maximum cached transfer size).
    virtual Refusal AddressRefusal() { return {}; }
    virtual Refusal TransferRefusal() { return {}; }
    // The family's texts of its confirmation page.
    virtual void HandOnOwn(AvdFamilyTexts&) {}
    // The transfer size the confirmation page shows.
    virtual std::string TransferText() { return m_maxTransfer; }

    const Profile m_profile;

private:
    CAvdFamilyConfirm* m_confirm = nullptr;
    void TakeLevelDefaults(bool keepCopySpeed);
    void HandOn();
    // Shows the refusal's box; true when there is one.
    bool Refused(const Refusal& refusal);
};

// Page 4.
class CAvdOptions : public CAvdFamilyOptions {
public:
    // Controls of dialog 152, as its id header names them.
    static constexpr int kStripSize = kxm_avd_options_ids::IDC_STRIP_SIZE,
                         kMaxTransfer = kxm_avd_options_ids::IDC_MAX_TRANSFER,
                         kWriteback = kxm_avd_options_ids::IDC_WRITEBACK,
                         kReadahead = kxm_avd_options_ids::IDC_READAHEAD,
                         kReadCache = kxm_avd_options_ids::IDC_READ_CACHE,
                         kWriteProtect = kxm_avd_options_ids::IDC_WRITE_PROTECT,
                         kCopySpeed = kxm_avd_options_ids::IDC_COPY_SPEED,
                         kReadSource = kxm_avd_options_ids::IDC_READ_SOURCE,
                         kReconstruct = kxm_avd_options_ids::IDC_RECONSTRUCT,
                         kPolicy = kxm_avd_options_ids::IDC_POLICY,
                         kSaveConfiguration = kxm_avd_options_ids::IDC_SAVE_CONFIGURATION,
                         kAccessId = kxm_avd_options_ids::IDC_ACCESS_ID,
                         kErrorMode = kxm_avd_options_ids::IDC_ERROR_MODE,
                         kFirstLun = kxm_avd_options_ids::IDC_LUN_0,
                         kFirstTarget = kxm_avd_options_ids::IDC_TARGET_0;
    static constexpr int kLuns = 8, kTargets = 16;
    static constexpr const char* kCaption = "Add Virtual Disk Options";

    CAvdOptions();

    void FillTargetButtons();
    void UpdateLunButtons(int targetButton);

    int m_lun = 0, m_target = 0;

protected:
    // What a family's template of the page holds: its target buttons, and whether it offers
    // the readahead and read caches, write protect and the error mode.
    struct Controls {
        int firstTarget;
        int targets;
        bool readCachesAndErrorMode;
        CAvdFamilyOptions::LevelDefaults levelDefaults = CAvdFamilyOptions::LevelDefaults::OnNewLevel;
    };
    explicit CAvdOptions(const Controls& controls);

    // The target buttons' captions in order: the IDs of both host ports, merged.
    virtual std::vector<std::string> TargetLabels(const kxwin::CControllerRecord& thisController) const;
    // The target and LUN texts of the communications LUNs whose addresses units cannot
    // take: family "59"'s two.
    virtual std::vector<std::pair<std::string, std::string>> CommunicationsLuns(
        const kxwin::CControllerRecord& thisController) const;
    // The selected entry's device is at the remote site.
    virtual bool RemoteDevice(const std::string& name) const;

    // The access ID and the writeback switch always enabled.
    void EnableOwnControls() override;
    // The error mode for a mirror when a set supports disaster tolerance; a mirror or JBOD
    // device at the remote site takes no replacement policy or writeback.
    void EnableLevelControls(int level) override;
    void ExchangeOwn(platform::ui::DataExchange& dx) override;
    // The target and LUN buttons.
    void RefreshOwnControls() override;
    // A LUN must be chosen.
    Refusal AddressRefusal() override;
    // The access ID, error mode, target and LUN.
    void HandOnOwn(AvdFamilyTexts& texts) override;

    const Controls m_controls;

private:
    // 1 when a storage set of the model supports disaster tolerance.
    bool AnyDtSupportSet() const;
};

// What the user chose for the new set and unit, as the confirmation page hands it on.
struct AvdSetChoices : kxwin::AvdSetOptions {
    std::string unitName;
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

    // The options page whose choices Finish writes.
    void TakesFrom(const CAvdFamilyOptions& options) { m_options = &options; }

    void ShowOptionFields();
    // The capacity in blocks that `n` selected entries of at least `m` blocks give a new set
    // of the level at Finish: less asked for makes a partition.
    [[nodiscard]] virtual kxwin::Blocks FullCapacity(int level, int n, kxwin::Blocks m, bool partitionChosen) const {
        return AvdFullCapacity(level, n, m, partitionChosen);
    }

    std::string m_save, m_writeProtect, m_writeback, m_maxTransfer, m_readCache, m_readahead, m_policy, m_stripSize,
        m_reconstruct, m_readSource, m_copySpeed;
    AvdFamilyTexts m_familyTexts;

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
    // The new unit's name from the options page's entries or this page's own texts.
    virtual std::string UnitName() const = 0;
    // The fewest entries of the new set's member list.
    virtual int MemberEntries() const = 0;
    // The member list's order: as chosen; reversed (each row inserted at the top) from the
    // page's second showing on; or reversed at every showing.
    enum class MemberOrder { AsChosen, ReversedWhenShownAgain, Reversed };
    virtual MemberOrder MembersOrder() const { return MemberOrder::AsChosen; }

private:
    void FillMembers(bool atTop);
    const CAvdFamilyOptions* m_options = nullptr;
    AvdConfirmControls m_controls;
    bool m_initialized = false;
};

// The controls of this family's confirmation template.
const AvdConfirmControls& AvdConfirmControlsOf131();

// Page 5.
class CAvdConfirm : public CAvdFamilyConfirm {
public:
    CAvdConfirm();

protected:
    // A family's template of the page with the same texts of its own.
    explicit CAvdConfirm(const AvdConfirmControls& controls);

    void ExchangeOwnTexts(platform::ui::DataExchange& dx) override;
    // "D" and the LUN on target 0, else "D", the target, "0" and the LUN.
    std::string UnitName() const override;
    int MemberEntries() const override { return 48; }
};

// Shows the value and label of strip size, reconstruction rate, replacement policy, copy
// speed and read source (in this order in `fields`) as the level uses them; none for a
// partition or an available group.
void ShowAvdSetOptionFields(platform::ui::Window& page, const int (&fields)[5][2], int level,
                            const kxwin::CAvdSelectDevices* devices);
// Finish: the partition decision, the set's type, options and members (a list of at least
// `memberEntries`), a new set's name and the unit's switches and name in the look-up
// object's records.
void WriteAvdResult(kxwin::CSubsystemHelper& helper, const kxwin::CAvdSelectDevices& devices, int level,
                    const std::string& chosenBlocks, const AvdSetChoices& choices, int memberEntries,
                    const CAvdFamilyConfirm& confirm);

// The wizard "Add Virtual Disk" with the reference RAID level page, the given device page,
// this family's capacity page and the given last two pages, run modally; true after Finish.
bool RunAvdWizard(kxwin::CAvdSelectDevices& devices, CAvdFamilyOptions& options, CAvdFamilyConfirm& confirm);
// The wizard with a family's pages, made for the run.
template <class DevicesPage, class OptionsPage, class ConfirmPage>
bool RunAvdWizardOf() {
    DevicesPage devices;
    OptionsPage options;
    ConfirmPage confirm;
    return RunAvdWizard(devices, options, confirm);
}
// "&Add Virtual Disk..." of the look-up object: nothing while a file is viewed or without
// modify access; the configuration lock from before the wizard until after its result has
// been sent (Finish or not); the run's start records, as the family says; after Finish the
// set and unit under the status window (unless the result names no container: said, nothing
// sent), the program's end on a lost agent, the rescan and repaint.
enum class AvdRunStart {
    // Empty wizard records: what an earlier run chose (a device group, a partition) does not
    // decide this one.
    EmptyRecords,
    // The records as the last run left them, where a page does not write them again.
    LastResult,
};
void RunAddVirtualDisk(kxwin::CSubsystemHelper& helper, const std::function<bool()>& wizard, AvdRunStart start);
// Why a wizard's result cannot be sent: it names no container (all names of the new set's
// prefix were taken); empty when it can.
std::string AvdUnnamedSetRefusal(kxwin::CSubsystemHelper& helper);

// The dialog templates of the last two pages.
void RegisterWizardResources();

}  // namespace kxm59
