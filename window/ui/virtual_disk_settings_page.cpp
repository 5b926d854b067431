// The Settings page of the virtual disk sheet: the unit's caches, write protection,
// identifier, cached transfer sizes and preferred path, and its set's chunk size,
// reconstruction rate, replacement policy, copy policy and read source. Once shown, it is
// the page that sends the changes of every page.
#include <optional>

#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "window/command/cli_command.h"
#include "window/command/subsystem_helper.h"
#include "window/command/text_compare.h"
#include "window/ui/ids/vd_settings_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/virtual_disk_sheet.h"

namespace kxwin {

namespace ui = platform::ui;
namespace vs = vd_settings_ids;
using platform::icontains;
using platform::iequals;
using text::usableCount;

namespace {

// Moves a unit's settings from the model to the controls and back. OnInitDialog fills the fixed
// lists, then RefreshFromModel shows the rows that suit the set type and loads their values.
// OnApply checks the controls and writes the names and the changed values into the set and unit
// records that the sheet shares between its pages; OnOK hands those records to the command object
// and has the subsystem rescanned. OnApply therefore has to come before OnOK, and a refusal in it
// resets the records. The m_refreshing flag separates the page's own filling of controls from the
// user's edits.
constexpr const char* kTitle = "Virtual Disk Settings";

using text::blankFirstUnderscore;
using text::underscoreFirstBlank;

// A control that does not exist counts as not shown. OnApply asks this before it reads a policy
// list, because RefreshFromModel hides the lists that do not apply to the set type.
bool shown(ui::Window& page, int id) {
    ui::Window* control = page.item(id);
    return control && control->isVisible();
}

// Selects the first entry the value begins, case ignored; an empty value selects nothing.
void selectPrefix(ui::ComboBox& combo, const std::string& value) {
    // For findString, -1 means a search from the first entry; for setCurSel it means no selection.
    combo.setCurSel(value.empty() ? -1 : combo.findString(-1, value));
}

}  // namespace

CVDSettingsPage::CVDSettingsPage() : CVirtualDiskPage(IDD_VD_SETTINGS) {
    // The flag is read when a notification arrives, not when the handler is made, so MarkModified
    // learns whether the change came during a refresh.
    auto mark = [this](ui::Notification&) { MarkModified(m_refreshing); };
    for (int id : {vs::IDC_MAX_CACHED, vs::IDC_CHUNK_SIZE, vs::IDC_IDENTIFIER, vs::IDC_MAX_READ_CACHED,
                   vs::IDC_MAX_WRITE_CACHED})
        onNotify(id, ui::EN_CHANGE, mark);
    for (int id : {vs::IDC_RECONSTRUCTION_RATE, vs::IDC_REPLACEMENT_POLICY, vs::IDC_COPY_POLICY, vs::IDC_READ_SOURCE,
                   vs::IDC_ACCESS_ID})
        onNotify(id, ui::CBN_SELCHANGE, mark);
    for (int id : {vs::IDC_WRITEBACK, vs::IDC_READAHEAD, vs::IDC_READ_CACHE, vs::IDC_WRITE_PROTECT})
        onNotify(id, ui::BN_CLICKED, mark);
    // This box has a handler of its own because a click also fills or empties the identifier field
    // and enables or disables it.
    onClicked(vs::IDC_IDENTIFIER_ENABLE, &CVDSettingsPage::OnIdentifier);
    // The ID is captured by value, since the loop variable is long gone when a click arrives.
    for (int id : {vs::IDC_PATH_NONE, vs::IDC_PATH_THIS, vs::IDC_PATH_OTHER})
        onNotify(id, ui::BN_CLICKED, [this, id](ui::Notification&) { OnPreferredPath(id); });
}

// Only the chunk size goes through the exchange. OnApply reads the member and not the box, so it
// sees the text of the last exchange; the other fields are read from their controls.
void CVDSettingsPage::DoDataExchange(ui::DataExchange& dx) { dx.text(vs::IDC_CHUNK_SIZE, m_chunksize); }

bool CVDSettingsPage::OnInitDialog() {
    for (const char* rate : {"Normal", "Fast"}) combo(vs::IDC_RECONSTRUCTION_RATE).addString(rate);
    // OnApply derives the stored word from the entry's text, "Best Fit" becoming "Best_Fit" and
    // "None" becoming "nopolicy", so a changed text here changes what is stored.
    for (const char* policy : {"Best Fit", "Best Performance", "None"})
        combo(vs::IDC_REPLACEMENT_POLICY).addString(policy);
    for (const char* copy : {"Normal", "Fast"}) combo(vs::IDC_COPY_POLICY).addString(copy);
    combo(vs::IDC_ACCESS_ID).addString("All");
    for (int id = 0; id <= 15; ++id) combo(vs::IDC_ACCESS_ID).addString(std::to_string(id));
    CVirtualDiskPage::OnInitDialog();
    // The lists must be filled by now, since the refresh selects among existing entries. The read
    // source list is the exception: its entries depend on the set, so the refresh fills it itself.
    RefreshFromModel();
    // This has to follow the refresh, which would otherwise enable the identifier and chunk size
    // boxes again.
    if (Sheet() && Sheet()->m_snapshot == 1) DisableAll();
    return true;
}

// This only greys the controls; OnApply and OnOK test m_snapshot for themselves and do not depend
// on it.
void CVDSettingsPage::DisableAll() {
    for (int id : {vs::IDC_MAX_CACHED,
                   vs::IDC_CHUNK_SIZE,
                   vs::IDC_IDENTIFIER,
                   vs::IDC_MAX_READ_CACHED,
                   vs::IDC_MAX_WRITE_CACHED,
                   vs::IDC_WRITEBACK,
                   vs::IDC_READAHEAD,
                   vs::IDC_READ_CACHE,
                   vs::IDC_WRITE_PROTECT,
                   vs::IDC_IDENTIFIER_ENABLE,
                   vs::IDC_RECONSTRUCTION_RATE,
                   vs::IDC_REPLACEMENT_POLICY,
                   vs::IDC_COPY_POLICY,
                   vs::IDC_READ_SOURCE,
                   vs::IDC_ACCESS_ID,
                   vs::IDC_PATH_NONE,
                   vs::IDC_PATH_THIS,
                   vs::IDC_PATH_OTHER,
                   vs::IDC_HEADS,
                   vs::IDC_CYLINDERS,
                   vs::IDC_SECTORS})
        enableItem(id, false);
}

// Chooses between one transfer size and separate read and write sizes by the first controller's
// firmware. Without a model or a controller it is false, which means the single box.
// RefreshFromModel and OnApply both ask it, so the boxes shown are the ones that are read.
bool CVDSettingsPage::SeparateTransfers() const {
    const CSubsystemModel* model = Model();
    const CControllerRecord* first = model ? model->ThisController() : nullptr;
    return first && text::firmwareAfterV85(first->Get("Controller_Firmware"));
}

// False without a model or controller record; the path buttons are then hidden and OnApply stores
// no path.
bool CVDSettingsPage::Multibus() const {
    const CSubsystemModel* model = Model();
    const CControllerRecord* first = model ? model->ThisController() : nullptr;
    return first && iequals(first->Get("Controller_Redundancy"), "multibus");
}

// Finds the set whose policies the page shows. Most types use the unit's own set, but for a raid10
// it is the first member set, looked up by name. The result is null when there is no set, no
// helper, no member or no set of that name. It points into the model, so it must not be kept
// across anything that can change the model; OnApply copies it at once.
const CStorageSetRecord* CVDSettingsPage::PolicySet() const {
    CVirtualDisksheet* sheet = Sheet();
    const CStorageSetRecord* set = sheet ? sheet->Set() : nullptr;
    if (!set || !iequals(set->Get("Set_Type"), "raid10")) return set;
    CSubsystemHelper* helper = Helper();
    const int first = helper && usableCount(*set, "Set_Member_Num") ? helper->FindSet(set->Entry("Set_Member", 0)) : -1;
    return first >= 0 ? &Model()->storageSets[static_cast<std::size_t>(first)] : nullptr;
}

// Both words are inserted at position 0, so the later one comes first: a set of two members gives
// "Least Busy", "Round Robin", then the two member names. A nonzero `devicesOff` or a null set
// leaves just the two words.
void CVDSettingsPage::FillReadSourceCombo(ui::Window& page, int comboId, const CStorageSetRecord* set, int devicesOff) {
    ui::ComboBox& list = page.combo(comboId);
    list.resetContent();
    list.insertString(0, "Round Robin");
    list.insertString(0, "Least Busy");
    if (devicesOff || !set) return;
    for (std::size_t i = 0; i < usableCount(*set, "Set_Member_Num"); ++i) list.addString(set->Entry("Set_Member", i));
}

void CVDSettingsPage::FillTransferBoxes(const CUnitRecord& unit, bool separate) {
    if (separate) FillReadWriteTransferBoxes(unit);
    else FillMaxTransferBox(unit);
}

void CVDSettingsPage::FillMaxTransferBox(const CUnitRecord& unit) {
    setItemText(vs::IDC_MAX_CACHED, unit.Get("Unit_Cache_Transfer"));
}

void CVDSettingsPage::FillReadWriteTransferBoxes(const CUnitRecord& unit) {
    setItemText(vs::IDC_MAX_READ_CACHED, unit.Get("Unit_Read_Cache_Transfer"));
    setItemText(vs::IDC_MAX_WRITE_CACHED, unit.Get("Unit_Write_Cache_Transfer"));
}

void CVDSettingsPage::RefreshFromModel() {
    CVirtualDisksheet* sheet = Sheet();
    const CUnitRecord* unitPtr = sheet ? sheet->Unit() : nullptr;
    // Leaving here, before the flag is raised, keeps the previous contents and cannot leave
    // m_refreshing set.
    if (!unitPtr) return;
    const CUnitRecord& unit = *unitPtr;
    const CStorageSetRecord* set = sheet->Set();
    const std::string type = set ? set->Get("Set_Type") : std::string();
    // Setting text below can raise the same change notifications as typing. The flag stays up
    // until the end of the method, so a return added in between would make later edits look like
    // part of a refresh.
    m_refreshing = 1;

    const bool separate = SeparateTransfers();
    for (int id : {vs::IDC_MAX_CACHED_LABEL, vs::IDC_MAX_CACHED}) showItem(id, !separate);
    for (int id : {vs::IDC_MAX_READ_CACHED_LABEL, vs::IDC_MAX_READ_CACHED, vs::IDC_MAX_WRITE_CACHED_LABEL,
                   vs::IDC_MAX_WRITE_CACHED})
        showItem(id, separate);
    FillTransferBoxes(unit, separate);
    // For a unit without a set, or on a concatJBOD, the box and m_chunksize are left alone. An
    // empty m_chunksize makes OnApply skip the chunk size step.
    if (set && type != "concatJBOD") {
        m_chunksize = set->Get("Set_Chunksize");
        setItemText(vs::IDC_CHUNK_SIZE, m_chunksize);
    }
    button(vs::IDC_WRITEBACK).setCheck(iequals(unit.Get("Unit_Writeback_Cache"), "enable") ? 1 : 0);
    button(vs::IDC_WRITE_PROTECT).setCheck(iequals(unit.Get("Unit_Write_Protect"), "enable") ? 1 : 0);
    button(vs::IDC_READ_CACHE).setCheck(iequals(unit.Get("Unit_Read_Cache"), "enable") ? 1 : 0);
    button(vs::IDC_READAHEAD).setCheck(iequals(unit.Get("Unit_Readahead_Cache"), "enable") ? 1 : 0);
    const std::string& identifier = unit.Get("Identifier");
    // "NONE" is the model's word for no identifier: the box is then unchecked and the field
    // disabled. Any other text counts as an identifier.
    const bool noIdentifier = iequals(identifier, "NONE");
    button(vs::IDC_IDENTIFIER_ENABLE).setCheck(noIdentifier ? 0 : 1);
    enableItem(vs::IDC_IDENTIFIER, !noIdentifier);
    if (!noIdentifier) setItemText(vs::IDC_IDENTIFIER, identifier);
    setItemText(vs::IDC_CYLINDERS, unit.Get("Unit_Num_Cyl"));
    setItemText(vs::IDC_HEADS, unit.Get("Unit_Num_Heads"));
    setItemText(vs::IDC_SECTORS, unit.Get("Unit_Num_Sectors_Track"));
    // The chunk size belongs to the whole set, so it cannot be edited from a unit that is a
    // partition of it.
    enableItem(vs::IDC_CHUNK_SIZE, !iequals(unit.Get("Unit_Partition"), "enable"));
    // A raid10 keeps the chunk size row, while a plain mirrorset does not have one.
    const bool chunkRow = set && !iequals(type, "concatJBOD") && !iequals(type, "mirrorset");
    for (int id : {vs::IDC_CHUNK_SIZE, vs::IDC_CHUNK_SIZE_LABEL}) showItem(id, chunkRow);

    // Each list is shown or hidden together with its label. OnApply relies on this visibility to
    // decide which lists to read.
    auto rows = [this](bool reconstruct, bool policy, bool copy, bool readSource) {
        for (int id : {vs::IDC_RECONSTRUCTION_RATE, vs::IDC_RECONSTRUCTION_RATE_LABEL}) showItem(id, reconstruct);
        for (int id : {vs::IDC_REPLACEMENT_POLICY, vs::IDC_REPLACEMENT_POLICY_LABEL}) showItem(id, policy);
        for (int id : {vs::IDC_COPY_POLICY, vs::IDC_COPY_POLICY_LABEL}) showItem(id, copy);
        for (int id : {vs::IDC_READ_SOURCE, vs::IDC_READ_SOURCE_LABEL}) showItem(id, readSource);
    };
    const bool mirror = iequals(type, "mirrorset") || iequals(type, "raid10");
    if (!set || iequals(type, "concatJBOD") || iequals(type, "stripeset") || iequals(type, "concatstripeset"))
        rows(false, false, false, false);
    else if (iequals(type, "raidset") || iequals(type, "concatraidset"))
        rows(true, true, false, false);
    else if (mirror)
        rows(false, true, true, true);
    if (set) {
        // The reconstruction rate comes from the unit's own set, whereas the policies below come
        // from PolicySet, which for a raid10 is a member set.
        selectPrefix(combo(vs::IDC_RECONSTRUCTION_RATE), set->Get("Set_Reconstruct"));
        const CStorageSetRecord* policySet = PolicySet();
        if (mirror) {
            // For a raid10 the policy set is just its first member, so the devices of that one
            // mirror are left out of the choice.
            FillReadSourceCombo(*this, vs::IDC_READ_SOURCE, policySet, iequals(type, "raid10") ? 1 : 0);
            if (policySet) {
                selectPrefix(combo(vs::IDC_COPY_POLICY), policySet->Get("Set_Copy"));
                // The model joins words with an underscore where the entries have a blank, so the
                // value is converted before the search; OnApply converts it back.
                selectPrefix(combo(vs::IDC_READ_SOURCE), blankFirstUnderscore(policySet->Get("Set_ReadSource")));
            }
        }
        if (policySet) {
            const std::string& policy = policySet->Get("Set_Policy");
            // No entry begins with "NOPOLICY", so that value is mapped to the entry "None" by
            // hand.
            selectPrefix(combo(vs::IDC_REPLACEMENT_POLICY),
                         icontains(policy, "NOPOLICY") ? std::string("None") : blankFirstUnderscore(policy));
        }
    }

    if (Multibus()) {
        const std::string& path = unit.Get("Unit_Preferred_Path");
        // A path other than these three words gives 0, which matches no button, so all three are
        // cleared.
        const int id = path == "none"    ? vs::IDC_PATH_NONE
                       : path == "this"  ? vs::IDC_PATH_THIS
                       : path == "other" ? vs::IDC_PATH_OTHER
                                         : 0;
        for (int radio : {vs::IDC_PATH_NONE, vs::IDC_PATH_THIS, vs::IDC_PATH_OTHER})
            button(radio).setCheck(radio == id ? 1 : 0);
    } else {
        for (int id : {vs::IDC_PATH_NONE, vs::IDC_PATH_THIS, vs::IDC_PATH_OTHER, vs::IDC_PATH_GROUP})
            showItem(id, false);
    }
    m_refreshing = 0;
}

// Checking the box brings back the model's identifier, or "0" when the model has none, so the
// field starts with a number in the accepted range. Unchecking empties the field, and OnApply then
// goes by the check mark alone and stores "NONE" if the unit had an identifier.
void CVDSettingsPage::OnIdentifier() {
    MarkModified(m_refreshing);
    CVirtualDisksheet* sheet = Sheet();
    const CUnitRecord* unit = sheet ? sheet->Unit() : nullptr;
    if (button(vs::IDC_IDENTIFIER_ENABLE).checked()) {
        const std::string identifier = unit ? unit->Get("Identifier") : std::string();
        setItemText(vs::IDC_IDENTIFIER, iequals(identifier, "none") ? std::string("0") : identifier);
        enableItem(vs::IDC_IDENTIFIER, true);
    } else {
        setItemText(vs::IDC_IDENTIFIER, "");
        enableItem(vs::IDC_IDENTIFIER, false);
    }
}

// Sets all three marks explicitly, so exactly the clicked one is on. StorePreferredPath reads
// these marks.
void CVDSettingsPage::OnPreferredPath(int id) {
    for (int radio : {vs::IDC_PATH_NONE, vs::IDC_PATH_THIS, vs::IDC_PATH_OTHER})
        button(radio).setCheck(radio == id ? 1 : 0);
    MarkModified(m_refreshing);
}

bool CVDSettingsPage::OnSetActive() {
    // OnOK sends nothing unless this bit is set. The bit is added with |= so that other bits in
    // the mask survive.
    if (CVirtualDisksheet* s = Sheet()) s->m_changeMask |= CVirtualDisksheet::kSettingsShown;
    HideSheetHelp();
    return CVirtualDiskPage::OnSetActive();
}

// Returns false in every case, so OnApply can return its result directly. The box is skipped for
// an empty message, which the range checks pass. ResetRecords is called because the steps before
// the refusal may already have written to the shared records.
bool CVDSettingsPage::Refuse(const std::string& message, int focusId) {
    CVirtualDisksheet* sheet = Sheet();
    // The user sees the refusal on this page whichever page was in front.
    // A page in front that will not be left keeps its own refusal in view; this box shows anyway.
    if (sheet && sheet->activePage() != this) static_cast<void>(sheet->SetActivePage(sheet->pageIndex(this)));
    if (!message.empty()) ui::messageBox(this, message, kTitle, ui::MB_OK | ui::MB_ICONWARNING);
    // An edit box gets its text selected, ready for retyping; a check box, or an ID without a
    // control, goes through gotoDlgCtrl.
    if (auto* edit = dynamic_cast<ui::Edit*>(item(focusId))) CSubsystemHelper::SelectAllAndFocus(*edit);
    else gotoDlgCtrl(focusId);
    if (sheet) sheet->ResetRecords();
    return false;
}

// Stores the checked path only if it differs from the unit's, and an empty string otherwise. With
// "this" in the model, checking Other stores "other", while leaving This checked falls through to
// the empty string.
void CVDSettingsPage::StorePreferredPath(CUnitRecord& record, const CUnitRecord& unit) {
    const std::string& path = unit.Get("Unit_Preferred_Path");
    if (button(vs::IDC_PATH_THIS).checked() && path != "this") record.Set("Unit_Preferred_Path", "this");
    else if (button(vs::IDC_PATH_OTHER).checked() && path != "other") record.Set("Unit_Preferred_Path", "other");
    else if (button(vs::IDC_PATH_NONE).checked() && path != "none") record.Set("Unit_Preferred_Path", "none");
    else record.Set("Unit_Preferred_Path", "");
}

bool CVDSettingsPage::OnApply() {
    CVirtualDisksheet* sheet = Sheet();
    CSubsystemHelper* helper = Helper();
    const CUnitRecord* unitPtr = sheet ? sheet->Unit() : nullptr;
    // Without a unit, or on a snapshot, there is nothing to compare, so the base class answers and
    // the records stay untouched.
    if (!sheet || !helper || !unitPtr || sheet->m_snapshot == 1) return CVirtualDiskPage::OnApply();
    // Copies: a refusal's box may let the model change under the page.
    const CUnitRecord unit = *unitPtr;
    const CStorageSetRecord* setPtr = sheet->Set();
    std::optional<CStorageSetRecord> set;
    if (setPtr) set = *setPtr;
    const CStorageSetRecord* policySet = PolicySet();
    std::optional<CStorageSetRecord> policyCopy;
    if (policySet) policyCopy = *policySet;
    // These are references to the sheet's own records, so every Set below is what OnOK later
    // sends.
    CStorageSetRecord& S = *sheet->m_setRecord;
    CUnitRecord& U = *sheet->m_unitRecord;
    const std::string type = set ? set->Get("Set_Type") : std::string();

    // 1. The set's type, and a raid10's members.
    if (set) sheet->TakeSetType(*set);
    // 2. The chunk size: a change loses the data, so it is asked for.
    if (!m_chunksize.empty()) {
        // Text that yields no number counts as 0 and is refused like 0 and 1; the smallest size
        // accepted is 2.
        if (text::typedNumber(m_chunksize).value_or(0) <= 1)
            return Refuse("The chunksize must be greater than 1.", vs::IDC_CHUNK_SIZE);
        // Without a set the current size is empty. If the user declines the change, m_chunksize
        // goes back to this value and OnApply carries on; that is not a refusal.
        const std::string current = set ? set->Get("Set_Chunksize") : std::string();
        if (!iequals(m_chunksize, current) &&
            !AskChunksizeChange(m_chunksize, current, vs::IDC_CHUNK_SIZE, m_refreshing, kTitle, ui::MB_ICONWARNING))
            m_chunksize = current;
    }
    // 3. Names.
    S.Set("Set_Name_Start", set && type != "concatJBOD" ? set->Get("Set_Name_Start") : std::string());
    // The unit's name is stored whether or not anything changed, unlike the settings below. The
    // set's name is left empty for a unit without a set or on a concatJBOD.
    U.Set("Unit_Name_Start", unit.Get("Unit_Name_Start"));
    // 4. Transfer sizes.
    struct Transfer {
        const char* label;
        int id;
        double minimum;
        const char* field;
    };
    // The lower bound differs: 0 passes for the separate read and write sizes, but the single size
    // has to be at least 1. The upper bound is 2048 for both.
    const std::vector<Transfer> transfers =
        SeparateTransfers()
            ? std::vector<Transfer>{
                  {"Max read transfer cache", vs::IDC_MAX_READ_CACHED, 0, "Unit_Read_Cache_Transfer"},
                  {"Max write transfer cache", vs::IDC_MAX_WRITE_CACHED, 0, "Unit_Write_Cache_Transfer"}}
            : std::vector<Transfer>{{"Max transfer cache", vs::IDC_MAX_CACHED, 1, "Unit_Cache_Transfer"}};
    for (const Transfer& t : transfers) {
        std::string value = itemText(t.id);
        if (!helper->ValidateRange(t.label, value, t.minimum, 2048)) return Refuse("", t.id);
        // The comparison is with the copy taken at the start, so an untouched field adds nothing
        // to the record.
        if (!iequals(value, unit.Get(t.field))) U.Set(t.field, value);
    }
    // 5. The set's policies; a list the page does not show is not the user's change.
    if (set && type != "concatJBOD") {
        std::string change;
        if (shown(*this, vs::IDC_RECONSTRUCTION_RATE)) {
            CSubsystemHelper::GetComboChange(set->Get("Set_Reconstruct"), combo(vs::IDC_RECONSTRUCTION_RATE), change);
            if (!change.empty()) S.Set("Set_Reconstruct", change);
        }
        // For a raid10 this is the first member set's policy, the same one the refresh displayed,
        // so an untouched list compares equal.
        const std::string modelPolicy = policyCopy ? policyCopy->Get("Set_Policy") : std::string();
        if (ui::ComboBox& policy = combo(vs::IDC_REPLACEMENT_POLICY);
            shown(*this, vs::IDC_REPLACEMENT_POLICY) && policy.curSel() >= 0) {
            // "Best Fit" becomes "Best_Fit", and as case is ignored, a model value of "BEST_FIT"
            // counts as unchanged.
            std::string value = underscoreFirstBlank(policy.itemText(policy.curSel()));
            if (iequals(value, "none")) value = "nopolicy";
            if (!iequals(value, modelPolicy)) S.Set("Set_Policy", value);
        }
        if (shown(*this, vs::IDC_COPY_POLICY)) {
            // Emptied first, so that a reconstruction rate left from the step above cannot be
            // taken for a copy policy.
            change.clear();
            CSubsystemHelper::GetComboChange(policyCopy ? policyCopy->Get("Set_Copy") : std::string(),
                                             combo(vs::IDC_COPY_POLICY), change);
            if (!change.empty()) S.Set("Set_Copy", change);
        }
        if (ui::ComboBox& source = combo(vs::IDC_READ_SOURCE);
            shown(*this, vs::IDC_READ_SOURCE) && source.curSel() >= 0) {
            const std::string value = underscoreFirstBlank(source.itemText(source.curSel()));
            // Without a policy set the comparison is with an empty string, so any selected source
            // counts as a change.
            if (!iequals(value, policyCopy ? policyCopy->Get("Set_ReadSource") : std::string()))
                S.Set("Set_ReadSource", value);
        }
    }
    // 6. The unit's switches.
    const std::pair<int, const char*> switches[] = {{vs::IDC_WRITEBACK, "Unit_Writeback_Cache"},
                                                    {vs::IDC_READAHEAD, "Unit_Readahead_Cache"},
                                                    {vs::IDC_WRITE_PROTECT, "Unit_Write_Protect"},
                                                    {vs::IDC_READ_CACHE, "Unit_Read_Cache"}};
    for (const auto& [id, field] : switches) {
        std::string change;
        CSubsystemHelper::GetCheckChange(unit.Get(field), button(id), change);
        // An empty `change` means the check box still agrees with the model, and the field is left
        // out.
        if (!change.empty()) U.Set(field, change);
    }
    // 7. The identifier.
    const std::string& identifier = unit.Get("Identifier");
    // The check mark decides, not the field's text. "NONE" is stored only when the unit has an
    // identifier to remove.
    if (!button(vs::IDC_IDENTIFIER_ENABLE).checked()) {
        if (!iequals(identifier, "NONE")) U.Set("Identifier", "NONE");
    } else {
        std::string value = itemText(vs::IDC_IDENTIFIER);
        if (!helper->ValidateRange("Identifier number", value, 0, 32767)) return Refuse("", vs::IDC_IDENTIFIER);
        if (!iequals(value, identifier)) U.Set("Identifier", value);
    }
    // 8. No writeback or readahead without the read cache.
    if ((button(vs::IDC_WRITEBACK).checked() || button(vs::IDC_READAHEAD).checked()) &&
        !button(vs::IDC_READ_CACHE).checked())
        return Refuse("Writeback cache and/or readahead cache cannot be enabled when read cache is disabled.",
                      vs::IDC_WRITEBACK);
    // 9. The preferred path is a setting of a multibus pair only.
    if (Multibus()) StorePreferredPath(U, unit);
    // Reached only when no step has refused; the base class then gives the final answer.
    return CVirtualDiskPage::OnApply();
}

// Sends what OnApply collected. The access check comes last in the condition, so it is asked only
// when there is a sheet that is no snapshot and has a command object.
void CVDSettingsPage::OnOK() {
    CVirtualDisksheet* sheet = Sheet();
    if (!sheet || sheet->m_snapshot == 1 || !sheet->m_command || !ModifyAccess()) return;
    if (sheet->m_changeMask & CVirtualDisksheet::kSettingsShown) {
        const int sent = sheet->m_command->ApplyVirtualDiskSettings(*sheet->m_setRecord, *sheet->m_unitRecord);
        // A positive result means settings were sent. The rescan is also needed when the remote
        // copy page has sent something of its own, even if this call sent nothing or failed.
        if (sent > 0 || sheet->m_remoteCopyState == CVirtualDisksheet::kRemoteCopySent) {
            sheet->RescanAfterApply();
            // Taking the state back from "sent" keeps the next OnOK from rescanning for the same
            // remote copy change. A sheet without that page keeps its state.
            if (sheet->m_remoteCopyState != CVirtualDisksheet::kNoRemoteCopyPage)
                sheet->m_remoteCopyState = CVirtualDisksheet::kRemoteCopyPageShown;
        } else if (sent < 0) {
            // After a failure the records are reset, so the values that failed are not carried
            // into the next attempt.
            sheet->ResetRecords();
        }
        // Runs after success, failure or nothing sent, so the pages show the model's values again
        // in each case.
        sheet->RefreshPages();
    }
}

}  // namespace kxwin
