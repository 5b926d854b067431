// Pages 4 and 5 of Kxm59Window's Add Virtual Disk wizard: the options page's run that the
// families built on it share, this family's options of the new storage set and unit with the
// host target and LUN, and the summary whose Finish writes the result.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/list_view.h"
#include "window/command/subsystem_helper.h"
#include "window/kxm59/ids/kxm_avd_confirm_ids.h"
#include "window/kxm59/kxm59_wizard.h"
#include "window/ui/applet_app.h"
#include "window/ui/main_frame.h"

namespace kxm59 {

namespace ui = platform::ui;
using kxwin::AvdRow;
using kxwin::Blocks;
using platform::iequals;

namespace {



// AvdOptionsOf picks a row by the level's number, so the rows stay in the order RAID 0, 1, 0+1,
// 3/5, JBOD. The five texts and the five switches follow the same order: strip, policy, read
// source, reconstruct, copy. RAID 3/5 thus starts with strip DEFAULT, BEST_PERFORMANCE and
// reconstruct NORMAL, with read source and copy blank and off.
constexpr AvdLevelOptions kLevelOptions[] = {
    {"DEFAULT", "", "", "", "", true, false, false, false, false},
    {"", "BEST_PERFORMANCE", "LEAST_BUSY", "", "NORMAL", false, true, true, false, true},
    {"DEFAULT", "BEST_PERFORMANCE", "LEAST_BUSY", "", "NORMAL", true, true, true, false, true},
    {"DEFAULT", "BEST_PERFORMANCE", "", "NORMAL", "", true, true, false, true, false},
    {"", "", "", "", "", false, false, false, false, false},
};

// Case is ignored and an empty text matches nothing, so a list without a selection fails.
bool oneOf(const std::string& text, std::initializer_list<const char*> values) {
    for (const char* v : values)
        if (iequals(text, v)) return true;
    return false;
}

}  // namespace

const AvdLevelOptions* AvdOptionsOf(int level) {
    return level >= kxwin::kRaid0 && level <= kxwin::kJbod ? &kLevelOptions[level] : nullptr;
}

std::string AvdUnitNameRefusal(bool valid, const std::string& name, const kxwin::CSubsystemModel* model) {
    if (!valid) return "Invalid Name has been entered for virtual disk.  Please enter a valid Name(i.e..D0-D4094.";
    if (model)
        for (const kxwin::CUnitRecord& u : model->units)
            if (iequals(u.Get("Unit_Name_Start"), name))
                return "Conflicting Name has been entered for virtual disk.  Please enter a Name that does not "
                       "conflict with existing units.";
    return {};
}

// The lambdas run in the order the switch lists them and the first text stays, so that order
// decides which refusal the user reads when several fields are wrong.
std::string AvdSetOptionsRefusal(int level, const std::string& copy, const std::string& readSource,
                                 const std::string& policy, const std::string& reconstruct, const std::string& strip) {
    std::string refusal;
    auto check = [&](bool passed, const char* text) {
        if (refusal.empty() && !passed) refusal = text;
    };
    auto copyCheck = [&] { check(oneOf(copy, {"NORMAL", "FAST"}), "Please select an entry for the Copy Speed edit box."); };
    auto readSourceCheck = [&] {
        check(oneOf(readSource, {"LEAST_BUSY", "ROUND_ROBIN"}), "Please select an entry for the Read Source edit box.");
    };
    auto policyCheck = [&] {
        check(oneOf(policy, {"NOPOLICY", "BEST_FIT", "BEST_PERFORMANCE"}),
              "Please select an entry for the Replacement Policy edit box.");
    };
    auto reconstructCheck = [&] {
        check(oneOf(reconstruct, {"NORMAL", "FAST"}), "Please select an entry for the Reconstruct Speed edit box.");
    };
    // The upper limit is the level's: 2048 passes for RAID 0 with 32768 and is refused for RAID
    // 3/5 with 1024. DEFAULT skips the number test. Returning early keeps an earlier refusal, as
    // the assignments here do not go through check.
    auto stripCheck = [&](int most) {
        if (!refusal.empty()) return;
        if (strip.empty()) {
            refusal = "Please make an entry into the Strip Size edit box.";
        } else if (!iequals(strip, "DEFAULT")) {
            if (!platform::numberWithin(strip, 16, most))
                refusal = "The strip size must be between 16 and " + std::to_string(most) + " inclusive.";
        }
    };
    switch (level) {
    case kxwin::kRaid0: stripCheck(32768); break;
    case kxwin::kRaid1: copyCheck(), readSourceCheck(), policyCheck(); break;
    case kxwin::kRaid10: copyCheck(), readSourceCheck(), policyCheck(), stripCheck(32768); break;
    case kxwin::kRaid35: reconstructCheck(), policyCheck(), stripCheck(1024); break;
    default: break;
    }
    return refusal;
}

// With entries of 1000 blocks, five give 5000 for RAID 0, 4000 for RAID 3/5, where one member's
// worth goes to parity, and 3000 for RAID 0+1 without a partition: five is rounded up to six,
// times 1000, halved. RAID 1 and JBOD offer 1000 whatever the count.
Blocks AvdFullCapacity(int level, int n, Blocks m, bool partitionChosen) {
    switch (level) {
    case kxwin::kRaid0: return n * m;
    // An odd count's last mirrorset holds one disk and still stripes a whole member: the set
    // holds n rounded up to even times m / 2, as the device page counted. Taking n x m / 2,
    // a request between the two would get the whole set instead of a partition of its size.
    case kxwin::kRaid10: return n == 2 || partitionChosen ? n * m : ((n + 1) / 2 * 2) * m / 2;
    case kxwin::kRaid35: return (n - 1) * m;
    default: return m;
    }
}

// ---------------------------------------------------------------- page 4: the families' run

namespace {

constexpr const char* kWritebackNeedsReadCache = "Writeback cache cannot be enabled when read cache is disabled.";

std::string onOff(int flag) { return flag ? "ON" : "OFF"; }

}  // namespace

// The handlers keep members current between exchanges. Maximum transfer, strip size and writeback
// are bound without a test, so a profile has to name them, while the read cache may be 0. They
// read m_profile, which lives as long as the page, not the constructor's argument.
CAvdFamilyOptions::CAvdFamilyOptions(const Profile& profile) : CAvdPage(profile.dialogId), m_profile(profile) {
    const Profile& p = m_profile;
    onNotify(p.maxTransfer, ui::EN_CHANGE, [this](ui::Notification&) { m_maxTransfer = itemText(m_profile.maxTransfer); });
    onNotify(p.stripSize, ui::EN_CHANGE, [this](ui::Notification&) {
        // A text ending in a punctuation character is refused and the edit emptied.
        const std::string text = itemText(m_profile.stripSize);
        m_stripSize = text;
        // Just the last character is looked at: "12." is refused at once, "12a" waits for Next.
        // The cast keeps std::ispunct defined for characters above 127. Emptying the edit may
        // raise this change again, and the empty text then ends it here.
        if (text.empty() || !std::ispunct(static_cast<unsigned char>(text.back()))) return;
        ui::messageBox(this, "Please enter INTEGER values or the word 'DEFAULT' only.",
                       "Add Virtual Disk Options - Strip Size", ui::MB_OK | ui::MB_ICONWARNING);
        m_stripSize.clear();
        setItemText(m_profile.stripSize, "");
    });
    onNotify(p.writeback, ui::BN_CLICKED,
             [this](ui::Notification&) { m_writeback = isDlgButtonChecked(m_profile.writeback); });
    if (p.readCache)
        onNotify(p.readCache, ui::BN_CLICKED,
                 [this](ui::Notification&) { m_readCache = isDlgButtonChecked(m_profile.readCache); });
}

// A partition is known by its channel text, whether free or unassigned, and a group by its target
// text. With no selection the answer is false and the page behaves as for a new set.
bool CAvdFamilyOptions::SpecialFirstEntry() const {
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    kxwin::CAvdSelectDevices* devices = s ? s->DevicesPage() : nullptr;
    if (!devices || devices->SelectedCount() == 0) return false;
    const AvdRow first = devices->SelectedRow(0);
    return iequals(first.channel, "(Partition)") || iequals(first.target, "(Available)");
}

bool CAvdFamilyOptions::TransportableJbodDevice() const {
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    kxwin::CAvdSelectDevices* devices = s ? s->DevicesPage() : nullptr;
    const kxwin::CSubsystemHelper* helper = Helper();
    const kxwin::CSubsystemModel* model = Model();
    if (Level() != kxwin::kJbod || !devices || devices->SelectedCount() == 0 || !helper || !model) return false;
    const int d = helper->FindDevice(*model, devices->SelectedRow(0).name);
    return d >= 0 && iequals(model->devices[static_cast<std::size_t>(d)].Get("Device_Transportable"), "enable");
}

// Changes the members alone; the caller brings them into the controls. A level outside the table
// changes nothing, m_defaultsLevel included.
void CAvdFamilyOptions::TakeLevelDefaults(bool keepCopySpeed) {
    const AvdLevelOptions* o = AvdOptionsOf(Level());
    if (!o) return;
    m_stripSize = o->strip;
    m_policy = o->policy;
    m_readSource = o->readSource;
    m_reconstruct = o->reconstruct;
    // The RAID 3/5 row has a blank copy speed, which would wipe the one the user had.
    if (!keepCopySpeed) m_copySpeed = o->copy;
    m_defaultsLevel = Level();
}

int CAvdFamilyOptions::OnCreate() {
    if (CAvdPage::OnCreate() == -1) return -1;
    // The family's values come first, so the level's defaults win where both set a member. For a
    // partition or group the defaults are not taken and m_defaultsLevel stays -1; a later
    // selection of plain devices then still gets them.
    TakeStartValues();
    if (!SpecialFirstEntry()) TakeLevelDefaults(false);
    return 0;
}

bool CAvdFamilyOptions::OnInitDialog() {
    const Profile& p = m_profile;
    const std::pair<int, std::vector<const char*>> lists[] = {
        {p.copySpeed, {"NORMAL", "FAST"}},
        {p.readSource, {"LEAST_BUSY", "ROUND_ROBIN"}},
        {p.reconstruct, {"NORMAL", "FAST"}},
        {p.policy, {"NOPOLICY", "BEST_FIT", "BEST_PERFORMANCE"}},
        {p.errorMode, {"Normal", "FailSafe"}},
    };
    // The items are added ahead of the base's OnInitDialog, so an exchange it runs finds the text
    // it has to select. Copy speed, read source, reconstruct and policy hold the very texts
    // AvdSetOptionsRefusal accepts; a new one belongs in both.
    for (const auto& [id, items] : lists)
        if (id)
            for (const char* item : items) combo(id).addString(item);
    if (p.accessId) {
        combo(p.accessId).addString("ALL");
        for (int id = 0; id <= 15; ++id) combo(p.accessId).addString(std::to_string(id));
    }
    FillOwnLists();
    CAvdPage::OnInitDialog();
    EnableOptionControls();
    return true;
}

bool CAvdFamilyOptions::OnSetActive() {
    PostButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return CAvdPage::OnSetActive();
}

void CAvdFamilyOptions::EnableOptionControls() {
    const Profile& p = m_profile;
    // Runs first because it may enable what the level's rules take away again at the end:
    // CAvdOptions enables writeback here and turns it off for a remote device in
    // EnableLevelControls.
    EnableOwnControls();
    if (SpecialFirstEntry()) {
        // The unit goes on an existing container, so the set's options and the save keyword are
        // out of reach. Texts and members stay as they are.
        for (int id : {p.copySpeed, p.readSource, p.reconstruct, p.policy, p.stripSize, p.saveConfiguration, p.errorMode})
            if (id) enableItem(id, false);
        return;
    }
    // Needed when the user goes back from a partition and chooses plain devices, as the branch
    // above had turned it off.
    enableItem(p.saveConfiguration, true);
    const int level = Level();
    const AvdLevelOptions* o = AvdOptionsOf(level);
    if (!o) return;
    // Under OnNewLevel a strip size of 256 typed for RAID 0 survives going back and forth, and
    // becomes DEFAULT when the level changes to RAID 3/5. The two other rules renew at each call
    // that gets this far.
    const bool renew = p.levelDefaults != LevelDefaults::OnNewLevel || m_defaultsLevel != level;
    if (renew) {
        TakeLevelDefaults(p.levelDefaults == LevelDefaults::EveryExchange && level == kxwin::kRaid35);
        // During an exchange the controls have been served before this point, so new defaults have
        // to be written into them here or the page would go on showing the old ones.
        for (const auto& [id, value] : {std::pair{p.stripSize, &m_stripSize}, {p.policy, &m_policy},
                                        {p.readSource, &m_readSource}, {p.reconstruct, &m_reconstruct},
                                        {p.copySpeed, &m_copySpeed}})
            setItemText(id, *value);
    }
    enableItem(p.stripSize, o->stripOn);
    enableItem(p.policy, o->policyOn);
    enableItem(p.readSource, o->readSourceOn);
    enableItem(p.reconstruct, o->reconstructOn);
    enableItem(p.copySpeed, o->copyOn);
    EnableLevelControls(level);
}

void CAvdFamilyOptions::DoDataExchange(ui::DataExchange& dx) {
    const Profile& p = m_profile;
    const std::pair<int, std::string*> texts[] = {{p.stripSize, &m_stripSize}, {p.maxTransfer, &m_maxTransfer}};
    for (const auto& [id, value] : texts) dx.text(id, *value);
    const std::pair<int, int*> switches[] = {{p.writeback, &m_writeback},
                                             {p.readahead, &m_readahead},
                                             {p.readCache, &m_readCache},
                                             {p.writeProtect, &m_writeProtect}};
    for (const auto& [id, value] : switches)
        if (id) dx.check(id, *value);
    const std::pair<int, std::string*> lists[] = {{p.errorMode, &m_errorMode},     {p.copySpeed, &m_copySpeed},
                                                  {p.readSource, &m_readSource},   {p.reconstruct, &m_reconstruct},
                                                  {p.policy, &m_policy}};
    for (const auto& [id, value] : lists)
        if (id) dx.comboText(id, *value);
    dx.check(p.saveConfiguration, m_saveConfiguration);
    if (p.accessId) dx.comboText(p.accessId, m_accessId);
    ExchangeOwn(dx);
    // A failed exchange stops here: no hand-on, no new defaults, and both flags keep their values.
    if (dx.failed()) return;
    if (m_handOn) {
        // Handing on replaces EnableOptionControls, which under the EveryExchange rules would put
        // defaults over the user's choices just as the page is left. It also precedes the refresh
        // below, which may move the LUN to the first free one.
        HandOn();
        m_handOn = 0;
    } else {
        EnableOptionControls();
    }
    if (m_refreshOwnControls) RefreshOwnControls();
    // The flag alternates: from its start value 1 the first exchange refreshes, the second does
    // not, the third does. An accepted Next sets it again, so the leaving exchange refreshes
    // whatever came before.
    m_refreshOwnControls = !m_refreshOwnControls;
}

// These texts are for showing. Finish takes the set options and switches from the options page's
// members again, while the unit's name can come from the family texts filled at the end.
void CAvdFamilyOptions::HandOn() {
    CAvdFamilyConfirm* confirm = m_confirm;
    if (!confirm) return;
    confirm->m_stripSize = m_stripSize;
    confirm->m_policy = m_policy;
    confirm->m_readSource = m_readSource;
    confirm->m_reconstruct = m_reconstruct;
    confirm->m_copySpeed = m_copySpeed;
    // A partition or an available group as first entry gets no save keyword.
    confirm->m_save = SpecialFirstEntry() ? "" : onOff(m_saveConfiguration);
    confirm->m_writeback = onOff(m_writeback);
    confirm->m_readahead = onOff(m_readahead);
    confirm->m_readCache = onOff(m_readCache);
    confirm->m_writeProtect = onOff(m_writeProtect);
    confirm->m_maxTransfer = TransferText();
    HandOnOwn(confirm->m_familyTexts);
}

bool CAvdFamilyOptions::Refused(const Refusal& refusal) {
    if (refusal.text.empty()) return false;
    ui::messageBox(this, refusal.text, m_profile.caption, ui::MB_OK | ui::MB_ICONWARNING);
    if (refusal.focus) gotoDlgCtrl(refusal.focus);
    if (refusal.selectText) edit(refusal.focus).setSel(0, -1);
    return true;
}

// The checks read the controls, not the members, because the exchange that fills the members
// follows an accepted Next. Their order is the order in which the user meets them: address, cached
// transfer, the family's transfers, caches, set options.
int CAvdFamilyOptions::OnWizardNext() {
    const Profile& p = m_profile;
    if (Refused(AddressRefusal())) return ui::kWizardStay;
    // Whole numbers only, here and for the strip size: the texts go into the commands as typed.
    if (!platform::numberWithin(itemText(p.maxTransfer), 1, 1024)) {
        Refused({"The Maximum Cached Transfer Size must be between 1 and 1024 inclusive."});
        return ui::kWizardStay;
    }
    if (Refused(TransferRefusal())) return ui::kWizardStay;
    if (p.writebackNeedsReadCache && isDlgButtonChecked(p.writeback) && !isDlgButtonChecked(p.readCache)) {
        Refused({kWritebackNeedsReadCache, p.writeback});
        return ui::kWizardStay;
    }
    // The set options are disabled for a partition or group and may be blank, so checking them
    // would block Next.
    if (!SpecialFirstEntry() &&
        Refused({AvdSetOptionsRefusal(Level(), itemText(p.copySpeed), itemText(p.readSource), itemText(p.policy),
                                      itemText(p.reconstruct), itemText(p.stripSize))}))
        return ui::kWizardStay;
    // The hand-on is just requested here; DoDataExchange does it once the members hold what the
    // controls show.
    m_handOn = 1;
    m_refreshOwnControls = 1;
    return ui::kWizardDefault;
}

namespace {

// The options page's choices; the unit name is the caller's.
AvdSetChoices choicesOf(const CAvdFamilyOptions& options, std::string unitName) {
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

}  // namespace

// ---------------------------------------------------------------- page 4: this family's

namespace {

// A free function because the result goes to the base class's constructor, before a member of the
// page exists.
CAvdFamilyOptions::Profile optionsProfile(bool readCachesAndErrorMode, CAvdFamilyOptions::LevelDefaults levelDefaults) {
    using O = CAvdOptions;
    CAvdFamilyOptions::Profile p = CAvdFamilyOptions::ProfileOf<O>(IDD_AVD_OPTIONS, levelDefaults);
    p.accessId = O::kAccessId;
    p.unitTakesAccessId = true;
    // Both rules hang on the same switch as the boxes: without a read cache box the writeback test
    // would ask for control 0. The four numbers below stay 0 then, and the shared code leaves
    // those controls out.
    p.writebackNeedsReadCache = p.unitTakesErrorMode = readCachesAndErrorMode;
    if (readCachesAndErrorMode) {
        p.readahead = O::kReadahead;
        p.readCache = O::kReadCache;
        p.writeProtect = O::kWriteProtect;
        p.errorMode = O::kErrorMode;
    }
    return p;
}

}  // namespace

CAvdOptions::CAvdOptions() : CAvdOptions(Controls{kFirstTarget, kTargets, true}) {}

CAvdOptions::CAvdOptions(const Controls& controls)
    : CAvdFamilyOptions(optionsProfile(controls.readCachesAndErrorMode, controls.levelDefaults)), m_controls(controls) {
    m_maxTransfer = "32";
    m_accessId = "ALL";
    m_writeback = m_readahead = m_readCache = 1;
    // A click rebuilds the LUN buttons for button k; m_target follows at the next exchange. k is
    // captured by value, since the loop variable is gone when a click arrives.
    for (int k = 0; k < m_controls.targets; ++k)
        onNotify(m_controls.firstTarget + k, ui::BN_CLICKED, [this, k](ui::Notification&) { UpdateLunButtons(k); });
}

bool CAvdOptions::AnyDtSupportSet() const {
    const kxwin::CSubsystemModel* model = Model();
    if (!model) return false;
    return std::any_of(model->storageSets.begin(), model->storageSets.end(),
                       [](const kxwin::CStorageSetRecord& s) { return iequals(s.Get("Set_Support"), "DT_SUPPORT"); });
}

bool CAvdOptions::RemoteDevice(const std::string& name) const {
    const kxwin::CSubsystemModel* model = Model();
    const kxwin::CSubsystemHelper* helper = Helper();
    if (!model || !helper) return false;
    const int d = helper->FindDevice(*model, name);
    return d >= 0 && model->devices[static_cast<std::size_t>(d)].Get("Device_Local_Remote") == "REMOTE";
}

void CAvdOptions::EnableOwnControls() {
    enableItem(kAccessId, true);
    enableItem(kWriteback, true);
}

void CAvdOptions::EnableLevelControls(int level) {
    if (OffersErrorMode()) enableItem(kErrorMode, level == kxwin::kRaid1 && AnyDtSupportSet());

    kxwin::CAddVirtualDiskSheet* s = Sheet();
    kxwin::CAvdSelectDevices* devices = s ? s->DevicesPage() : nullptr;
    if (!devices) return;
    // One remote member is enough for a mirror; for JBOD the first entry decides.
    bool remote = false;
    if (level == kxwin::kRaid1)
        for (int r = 0; r < devices->SelectedCount(); ++r) remote = remote || RemoteDevice(devices->SelectedRow(r).name);
    if (remote) {
        // A mirror reaching the remote site takes no replacement policy.
        m_policy = "NOPOLICY";
        setItemText(kPolicy, m_policy);
        enableItem(kPolicy, false);
    }
    if (level == kxwin::kJbod && devices->SelectedCount() > 0) remote = RemoteDevice(devices->SelectedRow(0).name);
    if (remote) {
        m_writeback = 0;
        checkDlgButton(kWriteback, 0);
        enableItem(kWriteback, false);
    }
}

// Merges two lists taken to be ascending, port 2 first on a tie, and stops at the page's number of
// buttons. Ports with 0, 2 and 1, 2 give 0, 1, 2, 2: an ID on both ports gets two buttons.
std::vector<std::string> CAvdOptions::TargetLabels(const kxwin::CControllerRecord& first) const {
    auto targets = [&](const char* count, const char* list) {
        std::vector<int> ids;
        // A negative count is raised to 0 before it becomes unsigned, where it would turn huge;
        // the list's length is the other bound.
        const std::size_t n = std::min<std::size_t>(std::max(0, platform::leadingNumberOrZero(first.Get(count))), first.ListLength(list));
        for (std::size_t i = 0; i < n; ++i) ids.push_back(platform::leadingNumberOrZero(first.Entry(list, i)));
        return ids;
    };
    const std::vector<int> port1 = targets("Controller_Scsi_Target_Num", "Controller_Scsi_Target");
    const std::vector<int> port2 = targets("Controller_Scsi_Target_Num2", "Controller_Scsi_Target2");
    std::vector<std::string> labels;
    std::size_t a = 0, b = 0;
    while (labels.size() < static_cast<std::size_t>(m_controls.targets) && (a < port1.size() || b < port2.size())) {
        if (b < port2.size() && (a >= port1.size() || port2[b] <= port1[a])) labels.push_back(std::to_string(port2[b++]));
        else labels.push_back(std::to_string(port1[a++]));
    }
    return labels;
}

// m_target is the number of a button, not a target ID; the ID is the button's caption. Captions
// are written first, then the button to check is settled: kept, forced by a partition's container
// or moved on.
void CAvdOptions::FillTargetButtons() {
    const kxwin::CSubsystemModel* model = Model();
    const kxwin::CControllerRecord* first = model ? model->ThisController() : nullptr;
    std::vector<std::string> labels = first ? TargetLabels(*first) : std::vector<std::string>{};
    if (labels.size() > static_cast<std::size_t>(m_controls.targets)) labels.resize(static_cast<std::size_t>(m_controls.targets));
    const int button0 = m_controls.firstTarget;
    for (int k = 0; k < m_controls.targets; ++k) {
        const bool labelled = static_cast<std::size_t>(k) < labels.size();
        setItemText(button0 + k, labelled ? labels[static_cast<std::size_t>(k)] : std::string());
        enableItem(button0 + k, labelled);
    }
    const int buttons = static_cast<int>(labels.size());
    if (buttons == 0) return;
    if (m_target < 0 || m_target >= buttons) m_target = 0;

    // A partition of an existing container goes on the target of its container's units.
    kxwin::CSubsystemHelper* helper = Helper();
    const std::string hostTarget = helper ? helper->PendingStorageSet().Get("Set_Type") : std::string();
    // Set_Type carries a host target when it is digits throughout, as RecordChoice puts it there.
    // A type name or an empty text forces nothing.
    const bool forced = !hostTarget.empty() && std::all_of(hostTarget.begin(), hostTarget.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    if (forced) {
        bool matched = false;
        for (int k = 0; k < buttons; ++k) {
            // The first button with the ID is taken; later ones, even with the same caption, are
            // disabled like the rest.
            if (!matched && iequals(labels[static_cast<std::size_t>(k)], hostTarget)) {
                matched = true;
                m_target = k;
                continue;
            }
            enableItem(button0 + k, false);
            checkDlgButton(button0 + k, 0);
        }
    } else if (model && kxwin::CAppletApp::RunningProfile().traits.wizard.targetsGiveWay) {
        // A target whose LUNs are nearly all taken gives way to the next one. The container's
        // own target never does: moving on would check a button just disabled and put the
        // partition's unit on another target than its container's; a full one offers no LUN
        // and Next says so.
        for (;;) {
            const int id = platform::leadingNumberOrZero(labels[static_cast<std::size_t>(m_target)]);
            int count = 0;
            for (const kxwin::CUnitRecord& u : model->units) {
                int lun = 0, target = 0;
                kxwin::CSubsystemHelper::SplitUnitNumber(u.Get("Unit_Name_Start"), lun, target);
                if (target == id) ++count;
            }
            // Seven of eight LUNs in use send the choice on. The last labelled button ends the
            // walk even when full, so m_target stays below the number of labels.
            if (count < 7 || m_target + 1 >= buttons) break;
            checkDlgButton(button0 + m_target, 0);
            ++m_target;
        }
    }
    for (int k = 0; k < m_controls.targets; ++k) checkDlgButton(button0 + k, k == m_target ? 1 : 0);
}

std::vector<std::pair<std::string, std::string>> CAvdOptions::CommunicationsLuns(
    const kxwin::CControllerRecord& first) const {
    if (!iequals(first.Get("Controller_Family"), "59")) return {};
    return {{first.Get("Controller_Virtual_Target"), first.Get("Controller_Virtual_Lun")},
            {first.Get("Controller_Virtual_Target2"), first.Get("Controller_Virtual_Lun2")}};
}

// Starts with eight free LUNs, takes away the reserved and used ones and checks the lowest left.
// With the communications LUN at 7 and units on 0 and 1, LUN 2 is checked and m_lun is 2.
void CAvdOptions::UpdateLunButtons(int targetButton) {
    bool marked[kLuns] = {};
    for (int l = 0; l < kLuns; ++l) {
        enableItem(kFirstLun + l, true);
        checkDlgButton(kFirstLun + l, 0);
    }
    if (targetButton < 0 || targetButton >= m_controls.targets) return;
    const std::string t = itemText(m_controls.firstTarget + targetButton);
    auto mark = [&](int lun, bool uncheck) {
        // A LUN outside 0 to 7 has no button and would write past the array.
        if (lun < 0 || lun >= kLuns) return;
        enableItem(kFirstLun + lun, false);
        if (uncheck) checkDlgButton(kFirstLun + lun, 0);
        marked[lun] = true;
    };
    const kxwin::CSubsystemModel* model = Model();
    const kxwin::CControllerRecord* first = model ? model->ThisController() : nullptr;
    const kxwin::CAppletApp* app = kxwin::CAppletApp::Get();
    // The lowest bit of the view flags leaves the communications LUNs open to units; without an
    // application object they count as fixed.
    const bool fixed = !app || (app->m_viewFlags & 1) == 0;
    // With a fixed communications LUN its address is not free for units.
    if (first && fixed)
        for (const auto& [target, lun] : CommunicationsLuns(*first))
            if (target == t && !iequals(lun, "disable")) mark(platform::leadingNumberOrZero(lun), false);
    if (model)
        for (const kxwin::CUnitRecord& u : model->units) {
            int lun = 0, target = 0;
            kxwin::CSubsystemHelper::SplitUnitNumber(u.Get("Unit_Name_Start"), lun, target);
            if (target == platform::leadingNumberOrZero(t)) mark(lun, true);
        }
    // When every LUN is marked nothing is checked and m_lun keeps its value, which is why
    // AddressRefusal asks the buttons.
    for (int l = 0; l < kLuns; ++l)
        if (!marked[l]) {
            checkDlgButton(kFirstLun + l, 1);
            m_lun = l;
            return;
        }
}

void CAvdOptions::ExchangeOwn(ui::DataExchange& dx) {
    // A radio exchange counts from the first button, so the LUN and target controls need
    // consecutive numbers.
    dx.radio(kFirstLun, m_lun);
    dx.radio(m_controls.firstTarget, m_target);
}

void CAvdOptions::RefreshOwnControls() {
    // The order counts: filling the targets settles m_target and the captions that the LUN buttons
    // are worked out from.
    FillTargetButtons();
    UpdateLunButtons(m_target);
}

CAvdFamilyOptions::Refusal CAvdOptions::AddressRefusal() {
    for (int l = 0; l < kLuns; ++l)
        if (isDlgButtonChecked(kFirstLun + l)) return {};
    return {"No LUNs available for this TARGET.  Please choose another TARGET/LUN combination."};
}

void CAvdOptions::HandOnOwn(AvdFamilyTexts& texts) {
    texts.accessId = m_accessId;
    texts.errorMode = m_errorMode;
    // Captions go out, not button numbers: the fourth button may stand for target 6. A negative
    // number gives an empty text.
    texts.target = m_target >= 0 ? itemText(m_controls.firstTarget + m_target) : std::string();
    texts.lun = m_lun >= 0 ? itemText(kFirstLun + m_lun) : std::string();
}

// ---------------------------------------------------------------- page 5: confirmation

CAvdFamilyConfirm::CAvdFamilyConfirm(int dialogId, const AvdConfirmControls& controls)
    : CAvdSummaryPage(dialogId), m_controls(controls) {}

void CAvdFamilyConfirm::FillMembers(bool atTop) {
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    kxwin::FillAvdMembers(listView(m_controls.memberList), s ? s->DevicesPage() : nullptr, atTop);
}

void CAvdFamilyConfirm::ShowOptionFields() {
    ShowOwnFields();
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    ShowAvdSetOptionFields(*this, m_controls.setOptions, Level(), s ? s->DevicesPage() : nullptr);
}

bool CAvdFamilyConfirm::OnInitDialog() {
    CAvdSummaryPage::OnInitDialog();
    ui::ListView& members = listView(m_controls.memberList);
    const std::pair<const char*, int> columns[] = {{"Name", 90}, {"Channel", 76}, {"Target ID", 76}, {"Capacity", 182}};
    for (int c = 0; c < 4; ++c) members.insertColumn(c, columns[c].first, columns[c].second);
    members.setMode(ui::ListView::Mode::Report);
    // Columns exist before rows, and m_initialized is set after both, so an exchange run by the
    // base's OnInitDialog does not fill a list without columns. ReversedWhenShownAgain still fills
    // in chosen order here and is reversed from the next exchange on.
    FillMembers(MembersOrder() == MemberOrder::Reversed);
    m_initialized = true;
    return true;
}

void CAvdFamilyConfirm::DoDataExchange(ui::DataExchange& dx) {
    const AvdConfirmControls& c = m_controls;
    // The rows of setOptions are read by position: 0 strip, 1 reconstruct, 2 policy, 3 copy speed,
    // 4 read source, with the value in column 0 and its label in column 1.
    const std::pair<int, std::string*> texts[] = {
        {c.level, &m_level},
        {c.capacity, &m_capacity},
        {c.memberCount, &m_members},
        {c.save, &m_save},
        {c.writeProtect, &m_writeProtect},
        {c.writeback, &m_writeback},
        {c.maxCached, &m_maxTransfer},
        {c.readCache, &m_readCache},
        {c.readahead, &m_readahead},
        {c.setOptions[0][0], &m_stripSize},
        {c.setOptions[1][0], &m_reconstruct},
        {c.setOptions[2][0], &m_policy},
        {c.setOptions[3][0], &m_copySpeed},
        {c.setOptions[4][0], &m_readSource},
    };
    // A family's page without one of these texts gives it no control.
    for (const auto& [id, text] : texts)
        if (id) dx.text(id, *text);
    ExchangeOwnTexts(dx);
    // The user may have gone back and chosen other entries, so the list is filled anew at an
    // exchange.
    if (m_initialized) FillMembers(MembersOrder() != MemberOrder::AsChosen);
    ShowOptionFields();
}

bool CAvdFamilyConfirm::OnSetActive() {
    PostButtons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    return CAvdSummaryPage::OnSetActive();
}

bool CAvdFamilyConfirm::OnWizardFinish() {
    kxwin::CAddVirtualDiskSheet* s = Sheet();
    kxwin::CSubsystemHelper* helper = Helper();
    kxwin::CAvdSelectDevices* devices = s ? s->DevicesPage() : nullptr;
    kxwin::CAvdCapacity* capacity = s ? s->CapacityPage() : nullptr;
    const CAvdFamilyOptions* options = m_options;
    // With a part missing the wizard still closes and the pending records stay as they are.
    if (!helper || !devices || !capacity || !options) return true;
    // Records are filled and the commands come after the wizard. The unit's own fields follow the
    // shared result, and SetOwnUnitOptions comes last, so a family can overrule what stands above
    // it.
    WriteAvdResult(*helper, *devices, Level(), capacity->m_chosenBlocks, choicesOf(*options, UnitName()),
                   MemberEntries(), *this);
    kxwin::CUnitRecord& unit = helper->PendingUnit();
    unit.Set("Unit_Cache_Transfer", options->m_maxTransfer);
    if (options->UnitTakesAccessId()) unit.Set("Unit_Access_Id", options->m_accessId);
    if (options->UnitTakesErrorMode()) unit.Set("Error_Mode", options->m_errorMode);
    options->SetOwnUnitOptions(unit);
    return true;
}

namespace {

// The initialisers go by position and have to keep the order of AvdConfirmControls. The lambda
// keeps the imported control names out of the rest of the file.
constexpr AvdConfirmControls kConfirmControls = [] {
    using namespace kxm_avd_confirm_ids;
    return AvdConfirmControls{IDC_RAID_LEVEL,
                              IDC_CAPACITY,
                              IDC_MEMBER_COUNT,
                              IDC_MEMBER_LIST,
                              IDC_SAVE_CONFIGURATION,
                              IDC_WRITE_PROTECT,
                              IDC_WRITEBACK,
                              IDC_MAX_CACHED,
                              IDC_READ_CACHE,
                              IDC_READAHEAD,
                              {{IDC_STRIP_SIZE, IDC_STRIP_SIZE_LABEL},
                               {IDC_RECONSTRUCTION_RATE, IDC_RECONSTRUCTION_RATE_LABEL},
                               {IDC_REPLACEMENT_POLICY, IDC_REPLACEMENT_POLICY_LABEL},
                               {IDC_COPY_SPEED, IDC_COPY_SPEED_LABEL},
                               {IDC_READ_SOURCE, IDC_READ_SOURCE_LABEL}}};
}();

}  // namespace

const AvdConfirmControls& AvdConfirmControlsOf131() { return kConfirmControls; }

CAvdConfirm::CAvdConfirm() : CAvdConfirm(kConfirmControls) {}

CAvdConfirm::CAvdConfirm(const AvdConfirmControls& controls) : CAvdFamilyConfirm(IDD_AVD_CONFIRM, controls) {}

void CAvdConfirm::ExchangeOwnTexts(ui::DataExchange& dx) {
    dx.text(kxm_avd_confirm_ids::IDC_ACCESS_ID, m_familyTexts.accessId);
    dx.text(kxm_avd_confirm_ids::IDC_TARGET_ID, m_familyTexts.target);
    dx.text(kxm_avd_confirm_ids::IDC_LUN, m_familyTexts.lun);
}

// Target 2 and LUN 3 give D203, target 10 and LUN 5 give D1005, target 0 and LUN 3 give D3. The
// single 0 in between is enough because the page's eight LUNs have one digit.
std::string CAvdConfirm::UnitName() const {
    const AvdFamilyTexts& t = m_familyTexts;
    return t.target == "0" ? "D" + t.lun : "D" + t.target + "0" + t.lun;
}

}  // namespace kxm59
