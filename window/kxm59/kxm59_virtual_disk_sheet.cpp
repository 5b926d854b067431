/*
 * Fills the General and Settings pages of one virtual disk from the model's unit, set and device
 * records, and turns edits on Settings into a command. The sheet holds a unit index, a set index
 * and two change records that the pages share. RefreshFromModel copies model values into the
 * controls. On Settings, OnApply checks the input and puts the differences into the change
 * records, then OnOK sends them, rescans and refills the page. RunVirtualDiskSheet finds the unit
 * and its set before it adds the pages, and the dialog templates have to be registered before the
 * sheet is shown.
 */
#include "window/kxm59/kxm59_virtual_disk_sheet.h"

#include <limits>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/list_view.h"
#include "platform/ui/resources.h"
#include "window/command/cli_command.h"
#include "window/command/subsystem_helper.h"
#include "window/command/text_compare.h"
#include "window/kxm59/ids/kxm_vd_general_ids.h"
#include "window/kxm59/ids/kxm_vd_settings_ids.h"
#include "window/kxm59/kxm59_openers.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/vd_member_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxm59 {

namespace ui = platform::ui;
using kxwin::CStorageSetRecord;
using kxwin::CUnitRecord;
using platform::icontains;
using platform::iequals;
namespace vs = kxm_vd_settings_ids;

namespace {

// The family's rules of the settings page.
const kxwin::VirtualDiskPageTraits& Traits() { return kxwin::CAppletApp::RunningProfile().traits.virtualDiskPage; }

constexpr const char* kTitle = "Virtual Disk Settings";


using kxwin::text::blankFirstUnderscore;
using kxwin::text::underscoreFirstBlank;

// An empty value leaves the list's selection as it is. The search starts at the top (-1), so the
// access ID "1" meets the entry "1" before "10".
void selectPrefix(ui::ComboBox& combo, const std::string& value) {
    if (!value.empty()) combo.selectString(-1, value);
}

// Gives null for a null frame, so callers test one pointer instead of two.
const kxwin::CSubsystemHelper* helperOf(kxwin::CMainFrame* frame) { return frame ? &frame->GetHelper() : nullptr; }

}  // namespace

// ---------------------------------------------------------------- General

CVDGenralPage::CVDGenralPage() : CVirtualDiskPage(kxwin::IDD_VD_GENERAL) {}

bool CVDGenralPage::OnInitDialog() {
    CVirtualDiskPage::OnInitDialog();
    RefreshFromModel();
    return true;
}

bool CVDGenralPage::OnSetActive() {
    // Done at each activation of the page, not just once when the dialog is created.
    HideSheetHelp();
    return CVirtualDiskPage::OnSetActive();
}

// Every guard stands before m_refreshing is raised, so an early return cannot leave the flag set.
void CVDGenralPage::RefreshFromModel() {
    kxwin::CVirtualDisksheet* sheet = Sheet();
    kxwin::CSubsystemModel* model = Model();
    const kxwin::CSubsystemHelper* helper = helperOf(Frame());
    const CUnitRecord* unit = sheet ? sheet->Unit() : nullptr;
    if (!unit || !model || !helper) return;
    m_refreshing = 1;
    auto display = [&](const std::string& word) { return helper->DisplayState(word); };
    const int u = sheet->GetUnitIndex();
    int type = kxwin::kSetNone, state = kxwin::kStateGood;
    // The result is the set's index, negative when the unit sits straight on a device. The type
    // filled in here later picks the icon; the icon's state comes from the view updater instead.
    const int s = helper->GetUnitSet(*model, u, type, state);
    setItemText(kxm_vd_general_ids::IDC_CAPACITY, kxwin::CViewUpdater::FormatCapacity(unit->Get("Unit_Size")));
    setItemText(kxm_vd_general_ids::IDC_NAME, unit->Get("Unit_Name_Start"));
    const int bottom = helper->IsTopController(unit->Get("Unit_Preferred_Path"));
    // 1 stands for the bottom controller and 0 for the top one; a negative answer leaves the field
    // untouched.
    if (bottom >= 0) setItemText(kxm_vd_general_ids::IDC_CONTROLLER, bottom == 1 ? "Bottom" : "Top");
    // A negative device index leaves the Configuration field as it was, so both branches below can
    // pass their lookup result straight in.
    auto saved = [&](int d) {
        if (d >= 0)
            setItemText(kxm_vd_general_ids::IDC_CONFIGURATION,
                        iequals(model->devices[static_cast<std::size_t>(d)].Get("Device_Save_Config"), "enable")
                            ? "Saved"
                            : "Not saved");
    };
    // Without a set, the state and saved configuration come from the device named in Unit_UsedBy,
    // and the group reads "None". With a set, the state and group name come from the set's record,
    // and just the configuration still needs a device.
    if (s < 0) {
        const int d = helper->FindDevice(*model, unit->Get("Unit_UsedBy"));
        if (d >= 0)
            setItemText(kxm_vd_general_ids::IDC_STATE,
                        display(model->devices[static_cast<std::size_t>(d)].Get("Device_Status")));
        saved(d);
        setItemText(kxm_vd_general_ids::IDC_DEVICE_GROUP, "None");
    } else {
        const CStorageSetRecord& set = model->storageSets[static_cast<std::size_t>(s)];
        setItemText(kxm_vd_general_ids::IDC_STATE, display(set.Get("Set_State")));
        setItemText(kxm_vd_general_ids::IDC_DEVICE_GROUP, set.Get("Set_Name_Start"));
        saved(ConfigurationDevice(set));
    }
    if (Session()) setItemText(kxm_vd_general_ids::IDC_SYSTEM, Session()->GetSubsystemName());
    RefreshIdentity(*unit);
    // A unit without a set has no Set_Type to read, so the word "jbod" goes through the same
    // display conversion as the set types do.
    setItemText(kxm_vd_general_ids::IDC_RAID_LEVEL,
                s < 0 ? display("jbod") : display(model->storageSets[static_cast<std::size_t>(s)].Get("Set_Type")));
    // The updater is a temporary that lives until the end of this statement, long enough for the
    // state code to be worked out and passed on as a plain number.
    if (kxwin::CMainFrame* frame = Frame()) ShowIcon(type, frame->MakeViewUpdater()->GetVirtualDiskState(model, u));
    m_refreshing = 0;
}

// Looks the device up by the set's name, through the helper's partition search. With no frame
// there is no helper, and -1 makes the caller skip the field.
int CVDGenralPage::ConfigurationDevice(const CStorageSetRecord& set) const {
    const kxwin::CSubsystemHelper* helper = helperOf(Frame());
    return helper ? helper->FindDeviceOfPartition(set.Get("Set_Name_Start")) : -1;
}

void CVDGenralPage::RefreshIdentity(const CUnitRecord& unit) {
    int lun = 0, target = 0;
    kxwin::CSubsystemHelper::SplitUnitNumber(unit.Get("Unit_Name_Start"), lun, target);
    setItemText(kxm_vd_general_ids::IDC_LUN, std::to_string(lun));
    setItemText(kxm_vd_general_ids::IDC_TARGET_ID, std::to_string(target));
    setItemText(kxm_vd_general_ids::IDC_WWID, unit.Get("Unit_Lun_ID"));
}

void CVDGenralPage::ShowIcon(int type, int diskState) {
    kxwin::CMainFrame* frame = Frame();
    auto* view = frame ? dynamic_cast<kxwin::CAppletView*>(frame->GetActiveView()) : nullptr;
    // The picture list holds six pictures, one for each set type, for every state code. Type 2 in
    // state 1 gives 2 + 6 * 1 = picture 8. If the active view is not an applet view, the icon
    // stays as it is.
    if (view) label(kxm_vd_general_ids::IDC_ICON).setIcon(&view->m_virtualDiskLarge, type + 6 * diskState);
}

// ---------------------------------------------------------------- Settings

CVDSettingsPage::CVDSettingsPage() : CVirtualDiskPage(kxwin::IDD_VD_SETTINGS) {
    // The lambda reads m_refreshing when the notification arrives, not when it is registered.
    // MarkModified is thus told whether the change came during a refill or from the user.
    auto mark = [this](ui::Notification&) { MarkModified(m_refreshing); };
    for (int id : {vs::IDC_RECONSTRUCTION_RATE, vs::IDC_REPLACEMENT_POLICY, vs::IDC_COPY_POLICY, vs::IDC_READ_SOURCE,
                   vs::IDC_ACCESS_ID, vs::IDC_ERROR_MODE})
        onNotify(id, ui::CBN_SELCHANGE, mark);
    // Setting text in code can raise the same change notice as typing, which is why
    // RefreshFromModel keeps its flag up around the whole fill.
    for (int id : {vs::IDC_MAX_TRANSFER, vs::IDC_CHUNK_SIZE}) onNotify(id, ui::EN_CHANGE, mark);
    for (int id : {vs::IDC_WRITEBACK, vs::IDC_READAHEAD, vs::IDC_READ_CACHE, vs::IDC_WRITE_PROTECT})
        onNotify(id, ui::BN_CLICKED, mark);
}

bool CVDSettingsPage::OnInitDialog() {
    // The lists are filled before RefreshFromModel runs, because selectPrefix can select only
    // entries that are already there. The read source list is missing here: its entries depend on
    // the set, so the refresh fills it.
    for (const char* rate : {"Normal", "Fast"}) combo(vs::IDC_RECONSTRUCTION_RATE).addString(rate);
    for (const char* policy : {"Best Fit", "Best Performance", "None"})
        combo(vs::IDC_REPLACEMENT_POLICY).addString(policy);
    for (const char* copy : {"Normal", "Fast"}) combo(vs::IDC_COPY_POLICY).addString(copy);
    FillHostCombos();
    CVirtualDiskPage::OnInitDialog();
    RefreshFromModel();
    return true;
}

void CVDSettingsPage::FillHostCombos() {
    combo(vs::IDC_ACCESS_ID).addString("All");
    // Gives 17 entries in all: "All" and the IDs 0 to 15.
    for (int id = 0; id <= 15; ++id) combo(vs::IDC_ACCESS_ID).addString(std::to_string(id));
    for (const char* mode : {"Normal", "FailSafe"}) combo(vs::IDC_ERROR_MODE).addString(mode);
    // Four characters are enough for 1024, the largest value CheckTransfers accepts. The limit
    // does not replace that check, since 9999 also fits.
    edit(vs::IDC_MAX_TRANSFER).limitText(4);
}

void CVDSettingsPage::RefreshHostFields(const CUnitRecord& unit) {
    setItemText(vs::IDC_MAX_TRANSFER, unit.Get("Unit_Cache_Transfer"));
    selectPrefix(combo(vs::IDC_ACCESS_ID), unit.Get("Unit_Access_Id"));
    selectPrefix(combo(vs::IDC_ERROR_MODE), unit.Get("Error_Mode"));
    for (int id : {vs::IDC_ACCESS_ID, vs::IDC_ACCESS_ID_LABEL}) showItem(id, true);
    // An empty Error_Mode hides both the list and its caption. The access ID row above is shown
    // for every unit.
    for (int id : {vs::IDC_ERROR_MODE, vs::IDC_ERROR_MODE_LABEL}) showItem(id, !unit.Get("Error_Mode").empty());
}

// Both ends of the range are accepted: 1 and 1024 pass, while 0 and 1025 are refused. On refusal
// the focus goes back to the field.
bool CVDSettingsPage::CheckTransfers() {
    // Text that is no whole number ("32k") is refused with the range: read by its leading
    // digits it would pass and go to the controller as typed, to be refused there.
    if (!platform::numberWithin(itemText(vs::IDC_MAX_TRANSFER), 1, 1024))
        return Refuse("The maximum cached transfer value must be between 1 and 1024.", vs::IDC_MAX_TRANSFER);
    return true;
}

// Only differences go into the copy, and case does not count as one. A field left out of the copy
// is one the user did not change.
void CVDSettingsPage::TakeHostFields(const CUnitRecord& unit, CUnitRecord& copy) {
    if (!iequals(unit.Get("Unit_Cache_Transfer"), itemText(vs::IDC_MAX_TRANSFER)))
        copy.Set("Unit_Cache_Transfer", itemText(vs::IDC_MAX_TRANSFER));
    for (const auto& [id, field] :
         {std::pair{vs::IDC_ACCESS_ID, "Unit_Access_Id"}, {vs::IDC_ERROR_MODE, "Error_Mode"}}) {
        std::string value;
        // The value stays empty when the choice needs no change, and an empty value is not written
        // to the copy.
        kxwin::CSubsystemHelper::GetComboChange(unit.Get(field), combo(id), value);
        if (!value.empty()) copy.Set(field, value);
    }
}

// Either field is enough to hide the list. Here the whole text must match, whereas policyText in
// the refresh accepts NOPOLICY anywhere in the policy.
bool CVDSettingsPage::HidesPolicyOf(const CStorageSetRecord& source) const {
    return iequals(source.Get("Set_Support"), "DT_SUPPORT") || iequals(source.Get("Set_Policy"), "NOPOLICY");
}

// Sets other than raid10 are their own source. For a raid10 the first Set_Member entry is looked
// up by name, and an empty member list or an unknown name gives null. The result points into the
// model's records, so OnApply copies it before going on.
const CStorageSetRecord* CVDSettingsPage::SourceSet() const {
    kxwin::CVirtualDisksheet* sheet = Sheet();
    const CStorageSetRecord* set = sheet ? sheet->Set() : nullptr;
    if (!set || !iequals(set->Get("Set_Type"), "raid10")) return set;
    const kxwin::CSubsystemHelper* helper = helperOf(Frame());
    const int first = helper && set->ListLength("Set_Member") ? helper->FindSet(set->Entry("Set_Member", 0)) : -1;
    return first >= 0 ? &Model()->storageSets[static_cast<std::size_t>(first)] : nullptr;
}

void CVDSettingsPage::RefreshFromModel() {
    kxwin::CVirtualDisksheet* sheet = Sheet();
    const CUnitRecord* unit = sheet ? sheet->Unit() : nullptr;
    if (!unit) return;
    // Stays raised until the last control is filled, so that changes made by this fill can be told
    // from the user's.
    m_refreshing = 1;
    const CStorageSetRecord* set = sheet->Set();
    RefreshHostFields(*unit);
    if (set) setItemText(vs::IDC_CHUNK_SIZE, set->Get("Set_Chunksize"));
    for (const CacheBox& box : CacheBoxes()) button(box.id).setCheck(iequals(unit->Get(box.field), "enable") ? 1 : 0);
    RefreshGeometry(*unit);
    // The chunk size of a partitioned unit can be read but not edited.
    enableItem(vs::IDC_CHUNK_SIZE, !iequals(unit->Get("Unit_Partition"), "enable"));
    // Shows or hides the four policy rows, each list together with its caption. The arguments are
    // in the order copy, reconstruction, read source, replacement.
    auto rows = [this](bool copy, bool reconstruct, bool readSource, bool policy) {
        for (int id : {vs::IDC_COPY_POLICY, vs::IDC_COPY_POLICY_LABEL}) showItem(id, copy);
        for (int id : {vs::IDC_RECONSTRUCTION_RATE, vs::IDC_RECONSTRUCTION_RATE_LABEL}) showItem(id, reconstruct);
        for (int id : {vs::IDC_READ_SOURCE, vs::IDC_READ_SOURCE_LABEL}) showItem(id, readSource);
        for (int id : {vs::IDC_REPLACEMENT_POLICY, vs::IDC_REPLACEMENT_POLICY_LABEL}) showItem(id, policy);
    };
    // A unit without a set has no chunk size and none of the four policies. RefreshDeviceUnit
    // comes after the rows are hidden, so an override can still adjust what is shown.
    if (!set) {
        for (int id : {vs::IDC_CHUNK_SIZE, vs::IDC_CHUNK_SIZE_LABEL}) showItem(id, false);
        rows(false, false, false, false);
        RefreshDeviceUnit(*unit);
    } else {
        const std::string& type = set->Get("Set_Type");
        // A plain mirrorset shows no chunk size, while a raid10 does.
        for (int id : {vs::IDC_CHUNK_SIZE, vs::IDC_CHUNK_SIZE_LABEL})
            showItem(id, !iequals(type, "mirrorset"));
        // Turns the stored policy into the list's wording: "best_fit" becomes "best fit", and a
        // text containing NOPOLICY becomes "None". OnApply does the reverse.
        auto policyText = [](const CStorageSetRecord& s) {
            const std::string& policy = s.Get("Set_Policy");
            return icontains(policy, "NOPOLICY") ? std::string("None") : blankFirstUnderscore(policy);
        };
        if (iequals(type, "raidset")) {
            rows(false, true, false, true);
            selectPrefix(combo(vs::IDC_RECONSTRUCTION_RATE), set->Get("Set_Reconstruct"));
            selectPrefix(combo(vs::IDC_REPLACEMENT_POLICY), policyText(*set));
        } else if (iequals(type, "mirrorset") || iequals(type, "raid10")) {
            // The rate row stays hidden for both types. The rate selected next is therefore not
            // written back, because OnApply ignores lists that are not visible.
            rows(true, false, true, true);
            selectPrefix(combo(vs::IDC_RECONSTRUCTION_RATE), set->Get("Set_Reconstruct"));
            const CStorageSetRecord* source = SourceSet();
            // The last argument is 1 for a raid10, where the source is a member mirrorset rather
            // than the unit's own set. The list has to be filled before the read source is
            // selected below.
            kxwin::CVDSettingsPage::FillReadSourceCombo(*this, vs::IDC_READ_SOURCE, source,
                                                        iequals(type, "raid10") ? 1 : 0);
            // Null when a raid10's first member names no set. The policy lists then keep whatever
            // selection they had.
            if (source) {
                selectPrefix(combo(vs::IDC_COPY_POLICY), source->Get("Set_Copy"));
                selectPrefix(combo(vs::IDC_READ_SOURCE), blankFirstUnderscore(source->Get("Set_ReadSource")));
                selectPrefix(combo(vs::IDC_REPLACEMENT_POLICY), policyText(*source));
            }
        } else if (iequals(type, "stripeset")) {
            rows(false, false, false, false);
        }
        // Has to follow the branches above, since their rows() call would show the policy row
        // again.
        const CStorageSetRecord* source = SourceSet();
        if (source && HidesPolicyOf(*source))
            for (int id : {vs::IDC_REPLACEMENT_POLICY, vs::IDC_REPLACEMENT_POLICY_LABEL}) showItem(id, false);
    }
    if (HidesWriteback()) showItem(vs::IDC_WRITEBACK, false);
    m_refreshing = 0;
}

// Hides the box only if Unit_UsedBy names a device found in the model whose Device_Transportable
// is "enable". In all other cases the box is left as it stands.
void CVDSettingsPage::HideWritebackOnTransportableDevice(const CUnitRecord& unit) {
    kxwin::CMainFrame* frame = Frame();
    const kxwin::CSubsystemModel* model = Model();
    if (!frame || !model) return;
    const int d = frame->GetHelper().FindDevice(*model, unit.Get("Unit_UsedBy"));
    if (d >= 0 && iequals(model->devices[static_cast<std::size_t>(d)].Get("Device_Transportable"), "enable"))
        showItem(vs::IDC_WRITEBACK, false);
}

std::span<const CVDSettingsPage::CacheBox> CVDSettingsPage::CacheBoxes() const {
    // The array is static because the returned span only points at it. An override must likewise
    // return storage that outlives the call. RefreshFromModel and OnApply both walk this list, so
    // a new box needs one entry here and no other code for its value.
    static constexpr CacheBox boxes[] = {{vs::IDC_WRITEBACK, "Unit_Writeback_Cache"},
                                         {vs::IDC_READ_CACHE, "Unit_Read_Cache"},
                                         {vs::IDC_READAHEAD, "Unit_Readahead_Cache"},
                                         {vs::IDC_WRITE_PROTECT, "Unit_Write_Protect"}};
    return boxes;
}

void CVDSettingsPage::RefreshGeometry(const CUnitRecord& unit) {
    setItemText(vs::IDC_CYLINDERS, unit.Get("Unit_Num_Cyl"));
    setItemText(vs::IDC_HEADS, unit.Get("Unit_Num_Heads"));
    setItemText(vs::IDC_SECTORS, unit.Get("Unit_Num_Sectors_Track"));
}

bool CVDSettingsPage::HidesWriteback() const {
    const kxwin::CAppletApp* app = kxwin::CAppletApp::Get();
    // All three must hold: the family's trait, a running application, and a view flags value of
    // exactly 3.
    return Traits().hidesWritebackInFloatingPhysicalView && app && app->m_viewFlags == 3;
}

bool CVDSettingsPage::CheckCaches() {
    // Writeback needs the read cache. Writeback on with read cache off is refused; both on, both
    // off, or read cache alone pass.
    if (button(vs::IDC_WRITEBACK).checked() && !button(vs::IDC_READ_CACHE).checked())
        return Refuse("Writeback cache cannot be enabled when read cache is disabled.", vs::IDC_WRITEBACK);
    return true;
}

// Returns false so that a check can warn and fail in one statement. An edit field gets its text
// selected for retyping; another control, such as the writeback box, just gets the focus.
bool CVDSettingsPage::Refuse(const std::string& text, int focusId) {
    ui::messageBox(this, text, kTitle, ui::MB_OK | ui::MB_ICONWARNING);
    if (auto* field = dynamic_cast<ui::Edit*>(item(focusId))) kxwin::CSubsystemHelper::SelectAllAndFocus(*field);
    else gotoDlgCtrl(focusId);
    return false;
}

// Collects the page's changes in the sheet's two records; the command itself is sent by OnOK.
// Returning false after a refused check ends the apply before the changed fields are gathered.
bool CVDSettingsPage::OnApply() {
    kxwin::CVirtualDisksheet* sheet = Sheet();
    kxwin::CSubsystemModel* model = Model();
    const CUnitRecord* unitPtr = sheet ? sheet->Unit() : nullptr;
    if (!sheet || !model || !unitPtr) return CVirtualDiskPage::OnApply();
    // Unit, set and source set are copied by value. The comparisons below thus keep working on the
    // values read here, whatever happens to the model while a message box is open.
    const CUnitRecord unit = *unitPtr;
    const CStorageSetRecord* setPtr = sheet->Set();
    const std::optional<CStorageSetRecord> set = setPtr ? std::optional<CStorageSetRecord>(*setPtr) : std::nullopt;
    const CStorageSetRecord* sourcePtr = SourceSet();
    const std::optional<CStorageSetRecord> source =
        sourcePtr ? std::optional<CStorageSetRecord>(*sourcePtr) : std::nullopt;
    CStorageSetRecord& S = *sheet->m_setRecord;
    CUnitRecord& U = *sheet->m_unitRecord;
    if (set) sheet->TakeSetType(*set);
    if (!CheckTransfers()) return false;
    const std::string chunk = itemText(vs::IDC_CHUNK_SIZE);
    // Skipped for a unit without a set and for an empty field. The lower limit comes from the
    // family's traits, and the question is asked only if the text differs from the stored chunk
    // size.
    if (set && !chunk.empty()) {
        if (!platform::numberWithin(chunk, Traits().minimumChunksize.value, std::numeric_limits<int>::max()))
            return Refuse("The chunksize must be greater than 1.", vs::IDC_CHUNK_SIZE);
        if (!iequals(chunk, set->Get("Set_Chunksize")))
            (void)AskChunksizeChange(chunk, set->Get("Set_Chunksize"), vs::IDC_CHUNK_SIZE, m_refreshing, kTitle, 0);
    }
    if (!CheckCaches()) return false;
    // The names are written even when nothing else changed, since they tell which set and unit the
    // records are about. A unit without a set gets an empty set name.
    S.Set("Set_Name_Start", set ? set->Get("Set_Name_Start") : std::string());
    U.Set("Unit_Name_Start", unit.Get("Unit_Name_Start"));

    // Leaves the field out when the two texts differ only in case: a stored "NORMAL" against a
    // chosen "Normal" writes nothing.
    auto change = [](const std::string& current, const std::string& value, const char* field, kxwin::CFieldRecord& r) {
        if (!iequals(current, value)) r.Set(field, value);
    };
    TakeHostFields(unit, U);
    // Gives an empty text for a list that has no selection or is hidden. The refresh hides rows
    // that do not apply to the set's type, so their leftover selections never reach the records.
    auto chosen = [this](int id) {
        ui::ComboBox& list = combo(id);
        return list.curSel() >= 0 && list.isVisible() ? list.itemText(list.curSel()) : std::string();
    };
    if (set) {
        // The rate is compared with the unit's own set, unlike the three policies below, which are
        // compared with the source set.
        if (const std::string rate = chosen(vs::IDC_RECONSTRUCTION_RATE); !rate.empty())
            change(set->Get("Set_Reconstruct"), rate, "Set_Reconstruct", S);
        // A raid10's policies are its member mirrorsets'; a first member naming no set has none.
        if (source) {
            if (std::string policy = chosen(vs::IDC_REPLACEMENT_POLICY); !policy.empty()) {
                // Back to the stored wording before comparing: "None" becomes "nopolicy" and "Best
                // Fit" becomes "Best_Fit". Without this step an unchanged policy would look
                // changed.
                policy = iequals(policy, "None") ? "nopolicy" : underscoreFirstBlank(policy);
                change(source->Get("Set_Policy"), policy, "Set_Policy", S);
            }
            if (const std::string copy = chosen(vs::IDC_COPY_POLICY); !copy.empty())
                change(source->Get("Set_Copy"), copy, "Set_Copy", S);
            // The list shows read sources with a blank for the first underscore, so the underscore
            // is put back before the comparison.
            if (const std::string read = chosen(vs::IDC_READ_SOURCE); !read.empty())
                change(source->Get("Set_ReadSource"), underscoreFirstBlank(read), "Set_ReadSource", S);
        }
    }
    for (const CacheBox& box : CacheBoxes()) {
        std::string value;
        // As with the lists, an empty value means the box still agrees with the unit, and the
        // field is left out.
        kxwin::CSubsystemHelper::GetCheckChange(unit.Get(box.field), button(box.id), value);
        if (!value.empty()) U.Set(box.field, value);
    }
    return CVirtualDiskPage::OnApply();
}

// Sends what OnApply has gathered. It gives up without a message if the sheet, frame, session or
// command is absent.
void CVDSettingsPage::OnOK() {
    kxwin::CVirtualDisksheet* sheet = Sheet();
    kxwin::CMainFrame* frame = Frame();
    if (!sheet || !frame || !frame->m_session || !sheet->m_command) return;
    if (!ModifyAccess()) {
        // Where the family asks for it, the refill drops the user's edits and shows the model's
        // values again after access was refused.
        if (Traits().refillsWhenAccessRefused) RefreshFromModel();
        return;
    }
    auto updater = frame->MakeViewUpdater();
    // Only a result above 0 leads to a rescan and to emptied records, so that the same changes are
    // not sent twice. If the scan gives no model, the views are left alone but the records are
    // still emptied.
    if (sheet->m_command->ApplyVirtualDiskSettings(*sheet->m_setRecord, *sheet->m_unitRecord) > 0) {
        if (kxwin::CSubsystemModel* model = frame->m_session->Scan()) updater->UpdateViews(model);
        sheet->ResetRecords();
    }
    // Runs whatever the command's result was, so the page ends up showing the model's values and
    // not the user's input.
    RefreshFromModel();
}

// ---------------------------------------------------------------- Membership

bool CVDmemberPage::OnMissingMemberSet(int at, const std::string& name) {
    // The row has just the name and picture 0, as there is no set record to take a type or state
    // from.
    listView(kxwin::vd_member_ids::IDC_LIST).insertItem(at, name, 0);
    return true;
}

// ---------------------------------------------------------------- the sheet

std::unique_ptr<CVDGenralPage> CAppletHelper::MakeVdGeneralPage() { return std::make_unique<CVDGenralPage>(); }

// Returned as the base page type, which is all RunVirtualDiskSheet asks for, so an override may
// supply a different settings page.
std::unique_ptr<kxwin::CVirtualDiskPage> CAppletHelper::MakeVdSettingsPage() {
    return std::make_unique<CVDSettingsPage>();
}

// The pages are taken by reference and stay the caller's property. They have to live until DoModal
// returns.
void RunVirtualDiskSheet(const kxwin::CSubsystemHelper& helper, const std::string& unitName,
                         kxwin::CVirtualDiskPage& general, kxwin::CVirtualDiskPage& settings,
                         kxwin::CVirtualDiskPage& member) {
    CVirtualDisksheet sheet(kxwin::IDS_PROPERTIES_CAPTION, nullptr, 0);
    sheet.SetTitle("Virtual Disk " + unitName, ui::kPropTitle);
    const int unit = helper.FindUnit(unitName);
    // The index is handed over even when it is negative. The return below then comes before any
    // page is added or the sheet is shown.
    sheet.SetUnitIndex(unit);
    if (unit < 0) return;
    int type = kxwin::kSetNone, state = kxwin::kStateGood;
    // Only the returned set index matters here, and it may be negative for a unit straight on a
    // device. Type and state are required by the call but not used afterwards.
    sheet.SetSetIndex(helper.GetUnitSet(helper.CurrentModel(), unit, type, state));
    sheet.AddPage(&general);
    sheet.AddPage(&settings);
    sheet.AddPage(&member);
    // The sheet's pages send their changes themselves as they are applied.
    static_cast<void>(sheet.DoModal());
}

// The three pages live in this function, so they outlast the modal sheet and are destroyed once it
// has closed.
void CAppletHelper::ShowVirtualDiskProperties(const std::string& unitName) {
    std::unique_ptr<CVDGenralPage> general = MakeVdGeneralPage();
    std::unique_ptr<kxwin::CVirtualDiskPage> settings = MakeVdSettingsPage();
    CVDmemberPage member;
    RunVirtualDiskSheet(*this, unitName, *general, *settings, member);
}

// Registers the templates under the same two dialog IDs that the page constructors pass to their
// base. It has to run before either page is created as a dialog.
void RegisterVirtualDiskSheetResources() {
    using namespace kxm_vd_settings_ids;
    using namespace kxm_vd_general_ids;
    using ui::Rect;
    auto r = [](int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); };
    using kxwin::IDC_STATIC;
    {
        ui::DialogTemplate t(kxwin::IDD_VD_GENERAL, "General", r(0, 0, 250, 200));
        t.icon(IDC_ICON, r(7, 7, 20, 20));
        const std::pair<const char*, int> rows[] = {{"Name:", IDC_NAME},
                                                    {"State:", IDC_STATE},
                                                    {"World Wide LUN ID:", IDC_WWID},
                                                    {"RAID level:", IDC_RAID_LEVEL},
                                                    {"Capacity:", IDC_CAPACITY},
                                                    {"Device group:", IDC_DEVICE_GROUP},
                                                    {"System:", IDC_SYSTEM},
                                                    {"Controller:", IDC_CONTROLLER},
                                                    {"Target ID:", IDC_TARGET_ID},
                                                    {"LUN:", IDC_LUN},
                                                    {"Configuration:", IDC_CONFIGURATION}};
        int y = 7;
        for (const auto& [text, id] : rows) {
            // The captions share IDC_STATIC because no code addresses them. Each value label has
            // its own ID and starts empty until the refresh fills it.
            t.label(IDC_STATIC, text, r(35, y, 70, 8));
            t.label(id, "", r(110, y, 130, 8));
            // Eleven rows 14 units apart run from y = 7 to 7 + 10 * 14 = 147, inside the page
            // height of 200.
            y += 14;
        }
        ui::Resources::addDialog(std::move(t));
    }
    ui::DialogTemplate t(kxwin::IDD_VD_SETTINGS, "Settings", r(0, 0, 250, 220));
    t.checkBox(IDC_WRITEBACK, "Enable writeback cache", r(7, 7, 110, 10));
    t.checkBox(IDC_READAHEAD, "Enable readahead cache", r(7, 19, 110, 10));
    t.checkBox(IDC_READ_CACHE, "Enable read cache", r(7, 31, 110, 10));
    t.checkBox(IDC_WRITE_PROTECT, "Enable write protect", r(7, 43, 110, 10));
    t.label(IDC_STATIC, "Maximum cached transfer blocks:", r(7, 59, 110, 8));
    t.edit(IDC_MAX_TRANSFER, r(120, 57, 35, 12));
    t.label(IDC_CHUNK_SIZE_LABEL, "Chunk size (blocks):", r(7, 75, 110, 8));
    t.edit(IDC_CHUNK_SIZE, r(120, 73, 50, 12));
    // Here the captions have IDs of their own, because the refresh hides a caption together with
    // its list. Positions are fixed, so a hidden row leaves a gap.
    const std::tuple<int, const char*, int> combos[] = {
        {IDC_RECONSTRUCTION_RATE_LABEL, "Reconstruction rate:", IDC_RECONSTRUCTION_RATE},
        {IDC_REPLACEMENT_POLICY_LABEL, "Replacement policy:", IDC_REPLACEMENT_POLICY},
        {IDC_COPY_POLICY_LABEL, "Copy policy:", IDC_COPY_POLICY},
        {IDC_READ_SOURCE_LABEL, "Read source:", IDC_READ_SOURCE},
        {IDC_ACCESS_ID_LABEL, "Host initiator access ID:", IDC_ACCESS_ID},
        {IDC_ERROR_MODE_LABEL, "Error mode:", IDC_ERROR_MODE}};
    int y = 91;
    for (const auto& [labelId, text, id] : combos) {
        t.label(labelId, text, r(7, y, 110, 8));
        // The height of 60 includes the dropped-down list, which is why it may exceed the row
        // spacing of 16. The last of the six rows starts at 91 + 5 * 16 = 171.
        t.combo(id, r(120, y - 2, 100, 60));
        y += 16;
    }
    // The geometry stands in a second column at x = 130, clear of the check boxes, which end at 7
    // + 110 = 117.
    t.label(IDC_STATIC, "Heads:", r(130, 7, 50, 8));
    t.label(IDC_HEADS, "", r(185, 7, 50, 8));
    t.label(IDC_STATIC, "Cylinders:", r(130, 19, 50, 8));
    t.label(IDC_CYLINDERS, "", r(185, 19, 50, 8));
    t.label(IDC_STATIC, "Sectors/track:", r(130, 31, 50, 8));
    t.label(IDC_SECTORS, "", r(185, 31, 50, 8));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace kxm59
