// Pages 3 and 4 of the Add Virtual Disk wizard: the capacity, and the unit's name and
// options with the storage set's policies.
#include <cctype>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/effects.h"
#include "platform/ui/list_controls.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/applet_app.h"
#include "window/ui/ids/avd_capacity_ids.h"
#include "window/ui/ids/avd_options_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::iequals;

namespace {

// Runs two wizard steps that check the user's input and pass accepted values on to later pages.
// The capacity step turns typed megabytes into a block count, kept as text, and hands it to the
// summary page on Next. The options step starts from defaults for the chosen RAID level, replaced
// by an existing storage set's own policies when one is selected, so the level and device pages
// must be filled in first. Control handlers keep the members that its Next checks up to date. The
// copy to the confirmation page happens in the data exchange, and m_copyToConfirm decides whether
// it takes place.
constexpr const char* kCapacityCaption = "Add Virtual Disk Capacity";
constexpr const char* kOptionsCaption = "Add Virtual Disk Options";
// The smallest virtual disk: 1 MB in blocks.
constexpr Blocks kMinimumBlocks = 1953;

// A count of blocks as this page writes it; none reads as 0.
Blocks toBlocks(const std::string& text) { return platform::parseLeadingNumber<Blocks>(text).value_or(0); }
// The megabytes of the capacity edit; an unfinished fraction ("12.") counts as written.
std::optional<double> typedMegabytes(const std::string& text) {
    // The empty test comes first because back() on an empty string is undefined.
    return platform::parseDecimal(!text.empty() && text.back() == '.' ? text + "0" : text);
}

const char* onOff(int flag) { return flag ? "ON" : "OFF"; }

// Access radio buttons and the preferred path's.
enum : int {
    kAccessAll = avd_options_ids::IDC_ACCESS_ALL,
    kAccessNone = avd_options_ids::IDC_ACCESS_NONE,
    kAccessSelective = avd_options_ids::IDC_ACCESS_SELECTIVE
};
// kPathGroup is the box around the buttons, not a button, so it is used for hiding the group and
// left out of the loops that clear the other choices.
enum : int {
    kPathGroup = avd_options_ids::IDC_PATH_GROUP,
    kPathNone = avd_options_ids::IDC_PATH_NONE,
    kPathThis = avd_options_ids::IDC_PATH_THIS,
    kPathOther = avd_options_ids::IDC_PATH_OTHER
};

// The policy texts a RAID level starts with. An empty string marks a policy the level does not
// offer, and the same control is disabled in kPolicyEnabled.
struct PolicyDefaults {
    const char* strip;
    const char* policy;
    const char* readSource;
    const char* reconstruct;
    const char* copy;
};

// Indexed directly by level, so the rows must stay in the order of the level constants from kRaid0
// to kJbod. Each non-empty text for a combo box must also be one of the items OnInitDialog adds to
// it.
constexpr PolicyDefaults kDefaults[] = {
    {"DEFAULT", "", "", "", ""},
    {"", "BEST_PERFORMANCE", "LEAST_BUSY", "", "NORMAL"},
    {"DEFAULT", "BEST_PERFORMANCE", "LEAST_BUSY", "", "NORMAL"},
    {"DEFAULT", "BEST_PERFORMANCE", "", "NORMAL", ""},
    {"", "", "", "", ""},
};

// The policy controls, enabled by level for new storage.
constexpr int kPolicyControls[] = {avd_options_ids::IDC_COPY_SPEED, avd_options_ids::IDC_READ_SOURCE,
                                   avd_options_ids::IDC_RECONSTRUCTION_RATE, avd_options_ids::IDC_REPLACEMENT_POLICY,
                                   avd_options_ids::IDC_STRIP_SIZE};
// Rows are levels, as in kDefaults, but columns follow kPolicyControls, which is not the field
// order of PolicyDefaults. Row 0, for example, enables the last column alone, the strip size.
// Reordering kPolicyControls means reordering every row here.
constexpr bool kPolicyEnabled[5][5] = {
    {false, false, false, false, true},
    {true, true, false, true, false},
    {true, true, false, true, true},
    {false, false, true, true, true},
    {false, false, false, false, false},
};

}  // namespace

// ---------------------------------------------------------------- page 3: capacity

CAvdCapacity::CAvdCapacity() : CAvdPage(IDD_AVD_CAPACITY) {
    onNotify(avd_capacity_ids::IDC_CAPACITY, ui::EN_CHANGE, [this](ui::Notification&) { OnChangeCapacity(); });
}

// Counts 512-byte blocks in decimal megabytes and rounds to two decimals: 1953 blocks are 999936
// bytes and read "1.00". The text has no unit, because the dialog has its own "MB" label.
std::string CAvdCapacity::Megabytes(Blocks blocks) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f", static_cast<double>(blocks) * 512.0 / 1000000.0);
    return text;
}

// A failed base creation is passed up as -1 before the page's own text is prepared.
int CAvdCapacity::OnCreate() {
    if (CAvdPage::OnCreate() == -1) return -1;
    m_maximumText = Megabytes(toBlocks(m_maximumBlocks));
    return 0;
}

// Besides moving the texts, this brings the page up to date with the device selection, in both
// directions of the exchange.
void CAvdCapacity::DoDataExchange(ui::DataExchange& dx) {
    dx.text(avd_capacity_ids::IDC_RAID_LEVEL, m_levelText);
    dx.text(avd_capacity_ids::IDC_CAPACITY, m_capacityText);
    dx.text(avd_capacity_ids::IDC_MAXIMUM, m_maximumText);
    // The maximum can have changed since OnCreate, so its text is rebuilt from the block count. It
    // is written to the control directly because dx.text above has already run with the earlier
    // text.
    m_maximumText = Megabytes(toBlocks(m_maximumBlocks));
    setItemText(avd_capacity_ids::IDC_MAXIMUM, m_maximumText);
    AvdRow first;
    if (CAddVirtualDiskSheet* s = Sheet())
        if (CAvdSelectDevices* devices = s->DevicesPage()) first = devices->SelectedRow(0);
    // Storage that is unassigned or is a group takes its capacity as it stands, so the edit can't
    // be typed in. Without a sheet or device page, the default row decides.
    edit(avd_capacity_ids::IDC_CAPACITY).setReadOnly(first.target == "(Unassigned)" || first.IsGroup());
}

// Runs on each change of the edit, so it has to accept half-typed numbers such as "12." while
// rejecting letters at once. It keeps the typed text for the comparison with the maximum, and the
// block count for creating the unit.
void CAvdCapacity::OnChangeCapacity() {
    const std::string typed = edit(avd_capacity_ids::IDC_CAPACITY).text();
    if (typed.empty()) return;
    const char last = typed.back();
    const std::optional<double> megabytes = typedMegabytes(typed);
    // The cast matters: isdigit is undefined for a negative char, which a non-ASCII character can
    // be. The parse result is tested as well, since a valid last character says nothing about
    // those before it.
    if ((!std::isdigit(static_cast<unsigned char>(last)) && last != '.') || !megabytes) {
        ui::messageBox(this, "Please enter NUMERIC values only.", kCapacityCaption, ui::MB_OK | ui::MB_ICONWARNING);
        m_capacityText.clear();
        edit(avd_capacity_ids::IDC_CAPACITY).setText("");
        return;
    }
    m_capacityText = typed;
    if (typed == "0") return;
    char text[64];
    // Inverse of Megabytes, rounded to a whole block: "1" gives 1953.125 and so "1953", which is
    // exactly kMinimumBlocks and passes the check in OnWizardNext.
    std::snprintf(text, sizeof text, "%1.0f", *megabytes * 1000000.0 / 512.0);
    m_chosenBlocks = text;
}

int CAvdCapacity::OnWizardNext() {
    // The lower limit is checked in blocks, the upper one below in megabytes.
    if (toBlocks(m_chosenBlocks) < kMinimumBlocks) {
        ui::messageBox(this, "Capacity must be greater or equal to 1MB.", kCapacityCaption,
                       ui::MB_OK | ui::MB_ICONWARNING);
        return ui::kWizardStay;
    }
    // Both sides are megabytes as displayed, so typing the shown maximum is accepted even where
    // rounding raised it. With 10015 blocks the page shows "5.13", which converts back to 10020
    // blocks, five too many; the equality test further down then puts the exact 10015 back.
    if (typedMegabytes(m_maximumText).value_or(0) < typedMegabytes(m_capacityText).value_or(0)) {
        ui::messageBox(this, "Capacity cannot be greater than selected amount.", kCapacityCaption,
                       ui::MB_OK | ui::MB_ICONWARNING);
        // The typed text is not changed here, so Next is refused again until the user edits it.
        m_chosenBlocks = m_maximumBlocks;
        return ui::kWizardStay;
    }
    // The maximum as shown is rounded to two decimals; typed exactly, it means all of it.
    if (m_capacityText == m_maximumText) m_chosenBlocks = m_maximumBlocks;
    // Comes after the adjustment to the exact maximum, so the summary is formatted from the final
    // block count and not from the typed text.
    if (CAddVirtualDiskSheet* s = Sheet())
        if (CAvdSummaryPage* summary = s->SummaryPage()) summary->m_capacity = CViewUpdater::FormatCapacity(m_chosenBlocks);
    return ui::kWizardDefault;
}

// ---------------------------------------------------------------- page 4: options

CAvdReferenceOptions::CAvdReferenceOptions() : CAvdPage(IDD_AVD_OPTIONS) {
    // The inner handler outlives this lambda's call, yet its reference stays good: it refers to
    // the page's own field, not to the parameter. Text without a leading number is stored as 0.
    auto number = [this](int id, long& member) {
        onNotify(id, ui::EN_CHANGE, [this, id, &member](ui::Notification&) {
            member = platform::parseLeadingNumber<long>(edit(id).text()).value_or(0);
        });
    };
    number(avd_options_ids::IDC_MAX_CACHED, m_maxCached);
    number(avd_options_ids::IDC_MAX_READ_CACHED, m_maxReadCached);
    number(avd_options_ids::IDC_MAX_WRITE_CACHED, m_maxWriteCached);
    onNotify(avd_options_ids::IDC_NAME, ui::EN_CHANGE,
             [this](ui::Notification&) { m_name = edit(avd_options_ids::IDC_NAME).text(); });
    onNotify(avd_options_ids::IDC_STRIP_SIZE, ui::EN_CHANGE,
             [this](ui::Notification&) { m_stripSize = edit(avd_options_ids::IDC_STRIP_SIZE).text(); });
    // Copies the button state on each click, so the cache rule in OnWizardNext sees current
    // values. Write protection and saving the configuration take part in no such rule and are read
    // in the data exchange.
    auto flag = [this](int id, int& member) {
        onNotify(id, ui::BN_CLICKED, [this, id, &member](ui::Notification&) { member = isDlgButtonChecked(id); });
    };
    flag(avd_options_ids::IDC_WRITEBACK, m_writeback);
    flag(avd_options_ids::IDC_READ_CACHE, m_readCache);
    flag(avd_options_ids::IDC_READAHEAD, m_readahead);
    for (int id : {kAccessAll, kAccessNone, kAccessSelective})
        onNotify(id, ui::BN_CLICKED, [this, id](ui::Notification&) { OnAccess(id); });
    for (int id : {kPathNone, kPathThis, kPathOther})
        onNotify(id, ui::BN_CLICKED, [this, id](ui::Notification&) { OnPath(id); });
}

// True when the first selected row is a plain device, meaning a new storage set has to be built.
// An empty selection, or a missing sheet or page, counts as false. The count is tested before row
// 0 is read.
bool CAvdReferenceOptions::NewStorage() const {
    CAddVirtualDiskSheet* s = Sheet();
    CAvdSelectDevices* devices = s ? s->DevicesPage() : nullptr;
    return devices && devices->SelectedCount() > 0 && devices->SelectedRow(0).IsDevice();
}

// Resets the step in two layers: first the level's defaults, then, for existing storage, the
// values that storage already has. A level outside the table leaves the policy texts as they were.
void CAvdReferenceOptions::SetDefaults(CAddVirtualDiskSheet& sheet) {
    m_name.clear();
    m_writeback = m_readahead = m_readCache = 1;
    m_writeProtect = m_saveConfiguration = 0;
    m_maxCached = m_maxReadCached = m_maxWriteCached = 32;
    m_copyToConfirm = true;
    CAvdRaidLevel* first = sheet.RaidLevelPage();
    const int level = first ? first->m_level : -1;
    if (level >= kRaid0 && level <= kJbod) {
        const PolicyDefaults& d = kDefaults[level];
        m_stripSize = d.strip;
        m_policy = d.policy;
        m_readSource = d.readSource;
        m_reconstruct = d.reconstruct;
        m_copySpeed = d.copy;
    }
    CAvdSelectDevices* devices = sheet.DevicesPage();
    // Must follow the level defaults, since it overwrites them. The count test also guarantees
    // that TakeSetPolicies has a first row to look up.
    if (devices && devices->SelectedCount() > 0 && !devices->SelectedRow(0).IsDevice()) TakeSetPolicies(sheet);
}

// Reads the policies from the model's record of the selected set. It needs at least one selected
// row, which the caller checks. If the set isn't found, the level's defaults remain.
void CAvdReferenceOptions::TakeSetPolicies(CAddVirtualDiskSheet& sheet) {
    CSubsystemHelper* helper = Helper();
    CSubsystemModel* model = Model();
    CAvdSelectDevices* devices = sheet.DevicesPage();
    if (!helper || !model || !devices) return;
    int s = helper->FindSet(devices->SelectedRow(0).name);
    if (s < 0) return;
    const CStorageSetRecord* set = &model->storageSets[static_cast<std::size_t>(s)];
    m_stripSize = set->Get("Set_Chunksize");
    const std::string& type = set->Get("Set_Type");
    // For these composite types, the strip size has been taken from the outer set, but the other
    // policies are read from its first member. If that member can't be found, the strip size stays
    // replaced and the other four keep their defaults.
    if (type == "raid10" || type == "concatraidset" || type == "concatstripeset") {
        s = helper->FindSet(set->ListLength("Set_Member") ? set->Entry("Set_Member", 0) : std::string());
        if (s < 0) return;
        set = &model->storageSets[static_cast<std::size_t>(s)];
    }
    m_reconstruct = set->Get("Set_Reconstruct");
    m_readSource = set->Get("Set_ReadSource");
    m_copySpeed = set->Get("Set_Copy");
    m_policy = set->Get("Set_Policy");
}

// Fills the list before choosing the access, because OnAccess selects or deselects the entries
// present at that moment. The starting choice is None on a multibus subsystem and All otherwise.
void CAvdReferenceOptions::FillHostList(const CSubsystemModel& model) {
    ui::ListBox& hosts = listBox(avd_options_ids::IDC_ACCESS_LIST);
    hosts.resetContent();
    for (const CHostConnectionRecord& h : model.hostConnections) hosts.addString(h.Get("Host_Name"));
    const int id = Multibus() ? kAccessNone : kAccessAll;
    checkDlgButton(id, 1);
    // Called directly so that the list's selection and enabled state match the button just
    // checked.
    OnAccess(id);
}

// Clears the other two buttons and makes the host list agree with the choice. Selective leaves the
// selection alone, so going there from All starts with every host selected, and from None with no
// host selected.
void CAvdReferenceOptions::OnAccess(int id) {
    for (int other : {kAccessAll, kAccessNone, kAccessSelective})
        if (other != id) checkDlgButton(other, 0);
    ui::ListBox& hosts = listBox(avd_options_ids::IDC_ACCESS_LIST);
    if (id == kAccessSelective) {
        hosts.enable(true);
        return;
    }
    // Index -1 addresses all entries: they are selected for All and deselected for None.
    hosts.setSel(-1, id == kAccessAll);
    hosts.enable(false);
}

void CAvdReferenceOptions::OnPath(int id) {
    for (int other : {kPathNone, kPathThis, kPathOther})
        if (other != id) checkDlgButton(other, 0);
}

// A preferred path is offered on a multibus subsystem, starting at None. Otherwise the box and its
// buttons are hidden.
void CAvdReferenceOptions::InitPreferredPath() {
    if (Multibus()) {
        checkDlgButton(kPathNone, 1);
        checkDlgButton(kPathThis, 0);
        checkDlgButton(kPathOther, 0);
        return;
    }
    for (int id : {kPathGroup, kPathNone, kPathThis, kPathOther}) showItem(id, false);
}

// Fits the page to firmware and storage. It can run repeatedly: OnInitDialog calls it, and so does
// each exchange that is about to copy to the confirmation page.
void CAvdReferenceOptions::EnableOptionControls() {
    const bool separate = FirmwareAfterV85();
    // The single limit and the read limit occupy the same place in the dialog template, so exactly
    // one of the two sets may be visible.
    for (int id : {avd_options_ids::IDC_MAX_CACHED_LABEL, avd_options_ids::IDC_MAX_CACHED}) showItem(id, !separate);
    for (int id : {avd_options_ids::IDC_MAX_READ_CACHED_LABEL, avd_options_ids::IDC_MAX_WRITE_CACHED_LABEL,
                   avd_options_ids::IDC_MAX_READ_CACHED, avd_options_ids::IDC_MAX_WRITE_CACHED})
        showItem(id, separate);
    if (NewStorage()) {
        enableItem(avd_options_ids::IDC_SAVE_CONFIGURATION, true);
        const int level = Level();
        if (level < kRaid0 || level > kJbod) return;
        for (int c = 0; c < 5; ++c) enableItem(kPolicyControls[c], kPolicyEnabled[level][c]);
        // The comma operators keep all four calls under the if. RAID 0 has just a strip size, so
        // leftovers from another level are emptied before the exchange copies them to the
        // confirmation page.
        if (level == kRaid0) m_policy.clear(), m_readSource.clear(), m_reconstruct.clear(), m_copySpeed.clear();
        return;
    }
    // Existing storage already has its policies, so they are displayed but can't be changed here.
    for (int id : kPolicyControls) enableItem(id, false);
    enableItem(avd_options_ids::IDC_SAVE_CONFIGURATION, false);
}

// The combo items and default values are in place before the base class initialises the page. The
// host list, enabling and path choice follow, as they work on the controls themselves.
bool CAvdReferenceOptions::OnInitDialog() {
    static const struct {
        int id;
        std::vector<const char*> items;
    } kCombos[] = {{avd_options_ids::IDC_REPLACEMENT_POLICY, {"NOPOLICY", "BEST_FIT", "BEST_PERFORMANCE"}},
                   {avd_options_ids::IDC_RECONSTRUCTION_RATE, {"NORMAL", "FAST"}},
                   {avd_options_ids::IDC_READ_SOURCE, {"LEAST_BUSY", "ROUND_ROBIN"}},
                   {avd_options_ids::IDC_COPY_SPEED, {"NORMAL", "FAST"}}};
    for (const auto& c : kCombos)
        for (const char* item : c.items) combo(c.id).addString(item);
    if (CAddVirtualDiskSheet* s = Sheet()) SetDefaults(*s);
    CAvdPage::OnInitDialog();
    if (CSubsystemModel* model = Model()) FillHostList(*model);
    EnableOptionControls();
    InitPreferredPath();
    return true;
}

bool CAvdReferenceOptions::OnSetActive() {
    // This is step 4 of 5, so both directions are offered.
    PostButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return CAvdPage::OnSetActive();
}

// Moves all fields with their limits and, when saving succeeds, fills the confirmation page. The
// copy is made here because the values have then passed the limits.
void CAvdReferenceOptions::DoDataExchange(ui::DataExchange& dx) {
    dx.text(avd_options_ids::IDC_NAME, m_name);
    // Four characters are enough for the longest valid name, "D199".
    dx.maxChars(m_name, 4);
    dx.check(avd_options_ids::IDC_WRITEBACK, m_writeback);
    dx.check(avd_options_ids::IDC_READAHEAD, m_readahead);
    dx.check(avd_options_ids::IDC_READ_CACHE, m_readCache);
    dx.check(avd_options_ids::IDC_WRITE_PROTECT, m_writeProtect);
    dx.text(avd_options_ids::IDC_MAX_CACHED, m_maxCached);
    // The limits that are hidden for the current firmware are checked too; they pass because
    // SetDefaults gives each one 32.
    dx.minMax(m_maxCached, 1, 2048);
    dx.text(avd_options_ids::IDC_MAX_READ_CACHED, m_maxReadCached);
    dx.minMax(m_maxReadCached, 0, 2048);
    dx.text(avd_options_ids::IDC_MAX_WRITE_CACHED, m_maxWriteCached);
    dx.minMax(m_maxWriteCached, 0, 2048);
    dx.check(avd_options_ids::IDC_SAVE_CONFIGURATION, m_saveConfiguration);
    dx.comboText(avd_options_ids::IDC_REPLACEMENT_POLICY, m_policy);
    dx.text(avd_options_ids::IDC_STRIP_SIZE, m_stripSize);
    dx.comboText(avd_options_ids::IDC_RECONSTRUCTION_RATE, m_reconstruct);
    dx.comboText(avd_options_ids::IDC_READ_SOURCE, m_readSource);
    dx.comboText(avd_options_ids::IDC_COPY_SPEED, m_copySpeed);
    // Nothing is copied while loading the controls or after a failed limit. Back switches the copy
    // off, until SetDefaults or an accepted Next switches it on again.
    if (dx.failed() || !dx.saving() || !m_copyToConfirm) return;
    // Has to run before the copy below, because for new RAID 0 storage it clears policies that
    // must not reach the confirmation page.
    EnableOptionControls();
    CAvdReferenceConfirm* confirm = m_confirm;
    if (!confirm) return;
    char transfer[64];
    // With the defaults this gives "32/32" for separate read and write limits and "32" for the
    // single one. The limits above rule out negative numbers, so the casts keep the value.
    if (FirmwareAfterV85())
        std::snprintf(transfer, sizeof transfer, "%lu/%lu", static_cast<unsigned long>(m_maxReadCached),
                      static_cast<unsigned long>(m_maxWriteCached));
    else
        std::snprintf(transfer, sizeof transfer, "%lu", static_cast<unsigned long>(m_maxCached));
    confirm->m_stripSize = m_stripSize;
    confirm->m_maxTransfer = transfer;
    // Trimmed as in OnWizardNext, so the name handed on is the one that was checked.
    confirm->m_name = std::string(platform::trim(m_name));
    confirm->m_policy = m_policy;
    confirm->m_readSource = m_readSource;
    confirm->m_reconstruct = m_reconstruct;
    confirm->m_copySpeed = m_copySpeed;
    confirm->m_save = onOff(m_saveConfiguration);
    confirm->m_writeback = onOff(m_writeback);
    confirm->m_readahead = onOff(m_readahead);
    confirm->m_readCache = onOff(m_readCache);
    confirm->m_writeProtect = onOff(m_writeProtect);
}

int CAvdReferenceOptions::OnWizardBack() {
    // Going back abandons this step's input, so the exchange must not pass it to the confirmation
    // page.
    m_copyToConfirm = false;
    return ui::kWizardDefault;
}

void CAvdReferenceOptions::Refuse(const std::string& text) {
    ui::messageBox(this, text, kOptionsCaption, ui::MB_OK | ui::MB_ICONWARNING);
}

// Checks in two stages. A malformed name ends the first stage at once; the second then tests a
// well-formed name and the options against the subsystem and reports one problem.
int CAvdReferenceOptions::OnWizardNext() {
    static const std::string kValid = "  Please enter a valid Name (i.e.D0-D199).";
    const std::string name(platform::trim(m_name));
    const std::size_t length = name.size();
    const bool otherCharacter = name.find_first_not_of("0123456789Dd") != std::string::npos;
    const bool laterD = length > 1 && name.find_first_of("Dd", 1) != std::string::npos;
    // The length test is needed because substr(1) throws on an empty name. "D199" gives 199.
    const long number = length > 1 ? platform::parseLeadingNumber<long>(name.substr(1, 3)).value_or(0) : 0;
    const char* refusal = nullptr;
    std::string text;
    // The order of this chain matters: the length test makes name[0] and name[1] valid below, and
    // a space is reported as such before the general character test. "D0" passes, "D00" and "D05"
    // fail as leading zeros, and "D200" fails the range.
    if (length < 2 || name.find(' ') != std::string::npos)
        text = "Names can not be blank, have spaces, or lack a number." + kValid;
    else if (otherCharacter)
        text = "Invalid character in Name." + kValid;
    else if (name[0] != 'D' && name[0] != 'd')
        text = "The Name's first letter must be a 'D'." + kValid;
    else if (laterD)
        text = "Invalid character in Name." + kValid;
    else if (name[1] == '0' && (number > 0 || length > 2))
        text = "The Name can not have any leading 0s (zeros)." + kValid;
    else if (number < 0 || number > 199)
        text = "Invalid virtual disk Name. Please enter a valid Name (i.e.D0-D199).";
    if (!text.empty()) {
        Refuse(text);
        return ui::kWizardStay;
    }
    // Names are compared without regard to case, so "d5" conflicts with an existing "D5". The
    // profile supplies the field that holds a unit's name.
    if (CSubsystemModel* model = Model())
        for (const CUnitRecord& unit : model->units)
            if (iequals(unit.Get(Helper()->Profile().fields.unitName), name))
                refusal = "Conflicting Name has been entered for virtual disk.  Please enter a Name that does not "
                          "conflict with existing units.";
    // From here on, each check is skipped once a refusal is set, so the first problem found is the
    // one shown.
    if (!refusal && !m_readCache && (m_writeback || m_readahead))
        refusal = "Neither writeback nor readahead cache may be enabled when read cache is disabled.";
    const CAppletApp* app = CAppletApp::Get();
    const bool floating = app && (app->m_viewFlags & 1) != 0;
    const std::string virtualLun = ThisControllerField("Controller_Virtual_Lun");
    // Compares text, not numbers: "D7" conflicts with a virtual LUN of "7". This works because
    // leading zeros were refused above. The check is skipped when bit 0 of the application's view
    // flags is set.
    if (!refusal && !floating && !iequals(virtualLun, "disable") && name.substr(1, 3) == virtualLun)
        refusal = "The virtual disk name you have chosen assigns the unit to the same LUN address as the Brindell "
                  "LUN. Please choose another name.";
    if (!refusal) {
        const int level = Level();
        CAddVirtualDiskSheet* s = Sheet();
        CAvdSelectDevices* devices = s ? s->DevicesPage() : nullptr;
        const bool concatenated = devices && devices->SelectedRow(0).IsConcatenated();
        const bool isDefault = iequals(m_stripSize, "DEFAULT");
        // The permitted strip size depends on the level: up to 32768 for RAID 0 and 0+1, up to
        // 1024 for RAID 3/5. Other levels and concatenated storage are not checked, and "DEFAULT"
        // is accepted in any case.
        if (!concatenated && (level == kRaid0 || level == kRaid10) && !isDefault &&
            !platform::numberWithin(m_stripSize, 16L, 32768L))
            refusal = "The strip size must be either 'DEFAULT' or between 16 and 32768 inclusive.";
        else if (!concatenated && level == kRaid35 && !isDefault && !platform::numberWithin(m_stripSize, 16L, 1024L))
            refusal = "The strip size must be either 'DEFAULT' or between 16 and 1024 inclusive.";
    }
    if (refusal) {
        Refuse(refusal);
        return ui::kWizardStay;
    }
    // Set after the last check, so a refused Next never switches the copy on.
    m_copyToConfirm = true;
    return ui::kWizardDefault;
}

}  // namespace kxwin
