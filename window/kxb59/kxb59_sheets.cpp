// Kxb59Window's device and virtual disk pages.
#include "window/kxb59/kxb59_sheets.h"

#include <tuple>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/resources.h"
#include "window/command/subsystem_helper.h"
#include "window/kxb59/ids/kxb_vd_general_ids.h"
#include "window/kxb59/ids/kxb_vd_settings_ids.h"
#include "window/kxb59/kxb59_command.h"
#include "window/kxm59/ids/kxm_pd_general_ids.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/pd_general_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxb59 {

// The inherited page writes its state first; the three codes below then replace its text with this
// family's words. Any other code keeps what the inherited page showed, so the inherited call has
// to come first.
void CPDgenralPage::ShowState(const kxwin::CDeviceRecord& device, int stateCode) {
    kxm59::CPDgenralPage::ShowState(device, stateCode);
    switch (stateCode) {
    case kxwin::kDeviceUnused: setItemText(kxwin::pd_general_ids::IDC_STATE, "Available"); break;
    case kxwin::kDeviceCopying: setItemText(kxwin::pd_general_ids::IDC_STATE, "Reconstructing"); break;
    case kxwin::kDeviceSpare: setItemText(kxwin::pd_general_ids::IDC_STATE, "Spare"); break;
    default: break;
    }
}

// Hidden at every fill, whether or not the model has the device: the family has no attachment.
void CPDgenralPage::RefreshFromModel() {
    // The hiding comes after the inherited fill so that it has the last word on both controls,
    // whatever that fill did with them.
    kxm59::CPDgenralPage::RefreshFromModel();
    for (int id : {kxm59::kxm_pd_general_ids::IDC_LOCAL_REMOTE, kxm59::kxm_pd_general_ids::IDC_LOCAL_REMOTE_LABEL}) {
        showItem(id, false);
        enableItem(id, false);
    }
}

// Goes straight to the shared kxwin page and passes over the KXM59 override level, unlike the two
// methods above, which build on the KXM59 page.
bool CPDgenralPage::OnApply() { return kxwin::CPDgenralPage::OnApply(); }

// ---------------------------------------------------------------- virtual disk General

void CVDGenralPage::RefreshFromModel() {
    // The inherited fill runs first because the lines below overwrite or hide part of what it may
    // have written. Without a sheet, a unit or a frame its result stands unchanged.
    kxm59::CVDGenralPage::RefreshFromModel();
    kxwin::CVirtualDisksheet* sheet = Sheet();
    kxwin::CMainFrame* frame = Frame();
    const kxwin::CUnitRecord* unit = sheet ? sheet->Unit() : nullptr;
    if (!unit || !frame) return;
    // Raised only after the early return, so that a missing unit or frame cannot leave the flag
    // set; it must go back to 0 once the last control is written.
    m_refreshing = 1;
    setItemText(kxb_vd_general_ids::IDC_UNIT_NAME, unit->Get("Unit_Name_Start"));
    for (int id : {kxb_vd_general_ids::IDC_LUN_LABEL, kxb_vd_general_ids::IDC_LUN, kxb_vd_general_ids::IDC_WWID_LABEL,
                   kxb_vd_general_ids::IDC_WWID}) {
        showItem(id, false);
        enableItem(id, false);
    }
    // A negative answer means that the preferred path matches neither controller as the helper
    // sees it. Zero or more leaves the controller text of the inherited fill in place.
    if (frame->GetHelper().IsTopController(unit->Get("Unit_Preferred_Path")) < 0) setItemText(kxb_vd_general_ids::IDC_CONTROLLER, "No Preferred");
    m_refreshing = 0;
}

// ---------------------------------------------------------------- virtual disk Settings

namespace vs = kxb_vd_settings_ids;

namespace {
constexpr const char* kAccessModes[] = {"None", "Read", "Full"};
}  // namespace

CVDSettingsPage::CVDSettingsPage() {
    // The lambda reads m_refreshing when a notification arrives, not when the page is built, so
    // MarkModified can tell a fill by the program from an edit by the user.
    auto mark = [this](platform::ui::Notification&) { MarkModified(m_refreshing); };
    onNotify(vs::IDC_PORT2_ACCESS, platform::ui::CBN_SELCHANGE, mark);
    for (int id : {vs::IDC_MAX_READ_TRANSFER, vs::IDC_MAX_WRITE_TRANSFER}) onNotify(id, platform::ui::EN_CHANGE, mark);
}

// Decides between one transfer size and separate read and write sizes. Filling, checking and
// taking over the fields each ask it afresh, and they must agree on the answer. The firmware is
// compared as text, an equal version already counts as separate, and without a model or first
// controller the answer is the single size.
bool CVDSettingsPage::SeparateTransfers() const {
    const kxwin::CSubsystemModel* model = Model();
    const kxwin::CControllerRecord* first = model ? model->ThisController() : nullptr;
    return first &&
           platform::icompare(first->Get("Controller_Firmware"), CCliCommand::kSeparateTransferFirmware) >= 0;
}

void CVDSettingsPage::FillHostCombos() {
    // Strings are appended to whatever the lists hold, so a second call on the same controls would
    // offer every mode twice.
    for (int id : {vs::IDC_PORT1_ACCESS, vs::IDC_PORT2_ACCESS})
        for (const char* mode : kAccessModes) combo(id).addString(mode);
    // Four characters are enough for the largest accepted size, 2048, but also admit 9999, so the
    // range still has to be checked on apply.
    for (int id : {vs::IDC_MAX_TRANSFER, vs::IDC_MAX_READ_TRANSFER, vs::IDC_MAX_WRITE_TRANSFER}) edit(id).limitText(4);
}

void CVDSettingsPage::RefreshHostFields(const kxwin::CUnitRecord& unit) {
    const bool separate = SeparateTransfers();
    // The single size and the read size occupy the same place in the dialog, so exactly one of the
    // two sets may be visible.
    for (int id : {vs::IDC_MAX_TRANSFER_LABEL, vs::IDC_MAX_TRANSFER}) showItem(id, !separate);
    for (int id : {vs::IDC_MAX_READ_TRANSFER_LABEL, vs::IDC_MAX_READ_TRANSFER, vs::IDC_MAX_WRITE_TRANSFER_LABEL,
                   vs::IDC_MAX_WRITE_TRANSFER})
        showItem(id, separate);
    if (separate) {
        setItemText(vs::IDC_MAX_READ_TRANSFER, unit.Get("Unit_Cache_Read_Transfer"));
        setItemText(vs::IDC_MAX_WRITE_TRANSFER, unit.Get("Unit_Cache_Write_Transfer"));
    } else {
        setItemText(vs::IDC_MAX_TRANSFER, unit.Get("Unit_Cache_Transfer"));
    }
    for (const auto& [id, field] :
         {std::pair{vs::IDC_PORT1_ACCESS, "Port1_Unit_Access"}, {vs::IDC_PORT2_ACCESS, "Port2_Unit_Access"}}) {
        platform::ui::ComboBox& list = combo(id);
        // An empty access value is caught before the search, and a value matching no entry gives a
        // negative result; both leave the list without a selection instead of showing a stale one.
        if (unit.Get(field).empty() || list.selectString(-1, unit.Get(field)) < 0) list.setCurSel(-1);
    }
    const kxwin::CSubsystemModel* model = Model();
    const kxwin::CControllerRecord* first = model ? model->ThisController() : nullptr;
    // The port lists are filled above even when they stay hidden here, so TakeHostFields compares
    // them with the unit's own values. A missing controller counts as no cluster.
    const bool cluster = first && platform::iequals(first->Get("Controller_Cluster"), "enable");
    for (int id : {vs::IDC_PORT1_ACCESS, vs::IDC_PORT1_ACCESS_LABEL, vs::IDC_PORT2_ACCESS, vs::IDC_PORT2_ACCESS_LABEL})
        showItem(id, cluster);
}

bool CVDSettingsPage::CheckTransfers() {
    if (!SeparateTransfers()) return kxm59::CVDSettingsPage::CheckTransfers();
    for (const auto& [id, what] :
         {std::pair{vs::IDC_MAX_READ_TRANSFER, "read"}, {vs::IDC_MAX_WRITE_TRANSFER, "write"}}) {
        // The read size is checked before the write size and the first bad one ends the check,
        // with its control's id handed to Refuse. For example, 2049 passes the four-character
        // limit but is refused here.
        if (!platform::numberWithin(itemText(id), 0, 2048))
            return Refuse(std::string("The maximum ") + what + " cached transfer value must be between 0 and 2048.", id);
    }
    return true;
}

void CVDSettingsPage::TakeHostFields(const kxwin::CUnitRecord& unit, kxwin::CUnitRecord& copy) {
    // Only a text that differs from the unit's, ignoring case, goes into the copy; an untouched
    // field leaves the copy's value alone.
    auto change = [&](const char* field, int id) {
        if (!platform::iequals(unit.Get(field), itemText(id))) copy.Set(field, itemText(id));
    };
    // Must read the same set of controls that RefreshHostFields filled. The hidden set is not
    // filled there, so taking it would put unrelated text into the copy.
    if (SeparateTransfers()) {
        change("Unit_Cache_Read_Transfer", vs::IDC_MAX_READ_TRANSFER);
        change("Unit_Cache_Write_Transfer", vs::IDC_MAX_WRITE_TRANSFER);
    } else {
        change("Unit_Cache_Transfer", vs::IDC_MAX_TRANSFER);
    }
    for (const auto& [id, field] :
         {std::pair{vs::IDC_PORT1_ACCESS, "Port1_Unit_Access"}, {vs::IDC_PORT2_ACCESS, "Port2_Unit_Access"}}) {
        std::string value;
        kxwin::CSubsystemHelper::GetComboChange(unit.Get(field), combo(id), value);
        // An empty result stands for no change, so it never overwrites the access already in the
        // copy.
        if (!value.empty()) copy.Set(field, value);
    }
}

void CVDSettingsPage::RefreshDeviceUnit(const kxwin::CUnitRecord& unit) { HideWritebackOnTransportableDevice(unit); }

void RegisterSheetResources() {
    using namespace kxb_vd_settings_ids;
    using namespace kxb_vd_general_ids;
    namespace ui = platform::ui;
    using ui::Rect;
    auto r = [](int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); };
    {
        // The unit's name is its BRTP unit name; no LUN or world wide LUN ID is shown.
        ui::DialogTemplate t(kxwin::IDD_VD_GENERAL, "General", r(0, 0, 250, 200));
        t.icon(IDC_ICON, r(7, 7, 20, 20));
        // Each row is label id, label text, value id. Labels the page hides need ids of their own;
        // the others share IDC_STATIC because no code here addresses them.
        const std::tuple<int, const char*, int> rows[] = {
            {kxwin::IDC_STATIC, "Name:", IDC_NAME},
            {kxwin::IDC_STATIC, "State:", IDC_STATE},
            {IDC_WWID_LABEL, "World Wide LUN ID:", IDC_WWID},
            {kxwin::IDC_STATIC, "RAID level:", IDC_RAID_LEVEL},
            {kxwin::IDC_STATIC, "Capacity:", IDC_CAPACITY},
            {kxwin::IDC_STATIC, "Device group:", IDC_DEVICE_GROUP},
            {kxwin::IDC_STATIC, "System:", IDC_SYSTEM},
            {kxwin::IDC_STATIC, "Controller:", IDC_CONTROLLER},
            {IDC_UNIT_NAME_LABEL, "BRTP Unit Name:", IDC_UNIT_NAME},
            {IDC_LUN_LABEL, "LUN:", IDC_LUN},
            {kxwin::IDC_STATIC, "Configuration:", IDC_CONFIGURATION}};
        // Eleven rows, 14 units apart, run from 7 to 147. Positions are fixed, so the hidden LUN
        // rows leave gaps rather than moving the others up.
        int y = 7;
        for (const auto& [labelId, text, id] : rows) {
            t.label(labelId, text, r(35, y, 70, 8));
            t.label(id, "", r(110, y, 130, 8));
            y += 14;
        }
        ui::Resources::addDialog(std::move(t));
    }
    ui::DialogTemplate t(kxwin::IDD_VD_SETTINGS, "Settings", r(0, 0, 250, 240));
    t.checkBox(IDC_WRITEBACK, "Enable writeback cache", r(7, 7, 110, 10));
    t.checkBox(IDC_READAHEAD, "Enable readahead cache", r(7, 19, 110, 10));
    t.checkBox(IDC_READ_CACHE, "Enable read cache", r(7, 31, 110, 10));
    t.checkBox(IDC_WRITE_PROTECT, "Enable write protect", r(7, 43, 110, 10));
    t.label(IDC_MAX_TRANSFER_LABEL, "&Maximum cached transfer blocks:", r(7, 59, 110, 8));
    t.edit(IDC_MAX_TRANSFER, r(120, 57, 35, 12));
    // Placed exactly over the single transfer size above; RefreshHostFields shows one or the
    // other.
    t.label(IDC_MAX_READ_TRANSFER_LABEL, "Max &Read cached transfer blocks:", r(7, 59, 110, 8));
    t.edit(IDC_MAX_READ_TRANSFER, r(120, 57, 35, 12));
    t.label(IDC_MAX_WRITE_TRANSFER_LABEL, "&Max &Write cached transfer blocks:", r(7, 73, 110, 8));
    t.edit(IDC_MAX_WRITE_TRANSFER, r(120, 71, 35, 12));
    t.label(IDC_CHUNK_SIZE_LABEL, "Chunk size (blocks):", r(7, 89, 110, 8));
    t.edit(IDC_CHUNK_SIZE, r(120, 87, 50, 12));
    const std::tuple<int, const char*, int> combos[] = {
        {IDC_RECONSTRUCTION_RATE_LABEL, "Reconstruction rate:", IDC_RECONSTRUCTION_RATE},
        {IDC_REPLACEMENT_POLICY_LABEL, "Replacement policy:", IDC_REPLACEMENT_POLICY},
        {IDC_COPY_POLICY_LABEL, "Copy policy:", IDC_COPY_POLICY},
        {IDC_READ_SOURCE_LABEL, "Read source:", IDC_READ_SOURCE},
        {IDC_PORT1_ACCESS_LABEL, "Host Port 1 access", IDC_PORT1_ACCESS},
        {IDC_PORT2_ACCESS_LABEL, "Host Port 2 access", IDC_PORT2_ACCESS}};
    // Six rows, 16 units apart, run from 105 to 185. The port access rows come last, at 169 and
    // 185, so hiding them without a cluster leaves no gap between the others.
    int y = 105;
    for (const auto& [labelId, text, id] : combos) {
        t.label(labelId, text, r(7, y, 110, 8));
        t.combo(id, r(120, y - 2, 100, 60));
        y += 16;
    }
    // The geometry stands in a right-hand column from 130, clear of the check boxes, which end at
    // 117, and shares the heights of the first three.
    t.label(kxwin::IDC_STATIC, "Heads:", r(130, 7, 50, 8));
    t.label(IDC_HEADS, "", r(185, 7, 50, 8));
    t.label(kxwin::IDC_STATIC, "Cylinders:", r(130, 19, 50, 8));
    t.label(IDC_CYLINDERS, "", r(185, 19, 50, 8));
    t.label(kxwin::IDC_STATIC, "Sectors/track:", r(130, 31, 50, 8));
    t.label(IDC_SECTORS, "", r(185, 31, 50, 8));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace kxb59
