/*
 * Shows the properties of one virtual disk and sends the user's changes to the subsystem. The
 * sheet keeps a unit index and a set index into the session's current model, plus two blank
 * records that collect changes. Pages fill their controls from the model, note in a shared mask
 * that they were shown, and write into those records when applied. The General page sends the
 * records itself only if no other page was shown. After a successful send the model is scanned
 * again, the unit is found by name and the records start blank.
 */
#include "window/ui/virtual_disk_sheet.h"

#include <algorithm>

#include "platform/base/ascii_text.h"
#include "platform/ui/effects.h"
#include "window/command/cli_command.h"
#include "window/command/subsystem_helper.h"
#include "window/command/text_compare.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_helper.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/vd_general_ids.h"
#include "window/ui/ids/vd_member_ids.h"
#include "window/ui/applet_app.h"
#include "window/ui/main_frame.h"
#include "window/ui/remote_copy_page.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::iequals;
using text::contains;
using text::toInt;
using text::usableCount;

namespace {

constexpr const char* kUnknownVirtualDisk = "Unknown Virtual Disk.";

// Whether a unit's host access list (its words) names the host: a whole word, so that a
// host whose name lies within a longer one ("!NEWCON0" in "!NEWCON01") is not taken for it.
bool namesHost(const std::vector<std::string>& accessWords, const std::string& host) {
    // The comparison is exact, including case, unlike the iequals tests used for the words "ALL"
    // and "None".
    return std::find(accessWords.begin(), accessWords.end(), host) != accessWords.end();
}

// Null when there is no main frame or when the active view is of another class; callers then go
// without icons and image lists.
CAppletView* appletView() {
    CMainFrame* frame = CMainFrame::Get();
    return frame ? dynamic_cast<CAppletView*>(frame->GetActiveView()) : nullptr;
}

// Null without a main frame or a session. The model is looked up anew on each call, and the sheet
// holds indices instead of record pointers, so a scan in between does not leave it with a stale
// pointer.
CSubsystemModel* currentModel() {
    CMainFrame* frame = CMainFrame::Get();
    return frame && frame->m_session ? &frame->m_session->GetModel() : nullptr;
}

// The records of the running application's layouts.
std::unique_ptr<CUnitRecord> freshUnitRecord() {
    // Each call builds a new record, so nothing set for an earlier apply can be carried into the
    // next one.
    return std::make_unique<CUnitRecord>(*CAppletApp::RunningProfile().layouts->unit);
}

// The set record the pages write into: only "Set_Status" holds a value, no list holds rows.
std::unique_ptr<CStorageSetRecord> freshSetRecord() {
    auto record = std::make_unique<CStorageSetRecord>(*CAppletApp::RunningProfile().layouts->storageSet);
    // Blanking comes first; run after the Set call below, it would wipe the status as well.
    for (std::size_t i = 0; i < record->FieldCount(); ++i) record->SetValue(i, "");
    record->Set("Set_Status", "good");
    return record;
}

}  // namespace

// ---------------------------------------------------------------- the sheet

CVirtualDisksheet::CVirtualDisksheet(int captionStringId, ui::Window* parent, int firstPage)
    : PropertySheet(captionStringId, parent, firstPage),
      m_unitRecord(freshUnitRecord()),
      m_setRecord(freshSetRecord()) {
    // Without a main frame there is no composer, and OnOK of the General page tests for that
    // before it sends.
    if (CMainFrame* frame = CMainFrame::Get()) m_command = frame->MakeComposer();
}

CVirtualDisksheet::~CVirtualDisksheet() = default;

// A negative index, which is what a failed lookup gives, brings up a warning and leaves the sheet
// on unit 0. The caller must therefore test the index itself and stop, or the sheet would show a
// unit nobody asked for.
void CVirtualDisksheet::SetUnitIndex(int index) {
    if (index < 0) {
        ui::messageBox(nullptr, kUnknownVirtualDisk, "Virtual Disk Properties", ui::MB_OK | ui::MB_ICONWARNING);
        m_unitIndex = 0;
        return;
    }
    m_unitIndex = index;
}

// Call this after the unit index is set, because the snapshot flag is read from the current unit.
// The index kept may differ from the one passed in: a concatenation is replaced by its first
// member set. A negative index stands for a unit without a set.
void CVirtualDisksheet::SetSetIndex(int index) {
    m_setIndex = index;
    ResolveConcatenatedSet();
    UpdateSnapshotFlag();
}

// Moves the sheet from a concatenated set to the set that is its first member. If the
// concatenation is at index 4 and its first member at index 1, m_setIndex goes from 4 to 1 and
// m_concatenated records that this was a concatenation. An index outside the model changes
// nothing.
void CVirtualDisksheet::ResolveConcatenatedSet() {
    CSubsystemModel* model = currentModel();
    CMainFrame* frame = CMainFrame::Get();
    if (!model || !frame || m_setIndex < 0 || static_cast<std::size_t>(m_setIndex) >= model->storageSets.size())
        return;
    const CStorageSetRecord& set = model->storageSets[static_cast<std::size_t>(m_setIndex)];
    const std::string& type = set.Get("Set_Type");
    if (!contains(type, "concat")) return;
    m_concatenated = 1;
    // The members of a concatJBOD are devices, as the Membership page also treats them, so there
    // is no member set to move to. The count is tested before entry 0 is read.
    if (type == "concatJBOD" || usableCount(set, "Set_Member_Num") == 0) return;
    // A first member that is not in the model leaves the concatenation itself.
    const int first = frame->GetHelper().FindSet(set.Entry("Set_Member", 0));
    if (first >= 0) m_setIndex = first;
}

// No unit means 0. A value of 1 makes the General page disable its host access controls and leave
// host access out of an apply.
void CVirtualDisksheet::UpdateSnapshotFlag() {
    const CUnitRecord* unit = Unit();
    m_snapshot = unit && unit->Get(keys::kSnapshotSource) != "disable" ? 1 : 0;
}

// Both records are replaced as a pair, so references taken into the old ones are invalid
// afterwards.
void CVirtualDisksheet::ResetRecords() {
    m_unitRecord = freshUnitRecord();
    m_setRecord = freshSetRecord();
}

// Puts the set's type into the change record. For raid10 it adds the member count and one row per
// member with its state; for other types the member list is left as it was.
void CVirtualDisksheet::TakeSetType(const CStorageSetRecord& set) {
    CStorageSetRecord& S = *m_setRecord;
    const std::string& type = set.Get("Set_Type");
    S.Set("Set_Type", type);
    if (!iequals(type, "raid10")) return;
    S.Set("Set_Member_Num", set.Get("Set_Member_Num"));
    const int group = S.GroupOf("Set_Member_Num");
    // Old rows go first, so a second call for the same set does not list its members twice.
    S.ClearRows(group);
    for (std::size_t i = 0; i < set.ListLength("Set_Member"); ++i)
        S.AppendRow(group, {set.Entry("Set_Member", i), set.Entry("Set_Member_State", i)});
}

// Refills the pages whose bits are in the change mask. A page that was never opened has no
// controls to write to, so the lambda gives null for it and it is skipped; it fills itself when it
// is created.
void CVirtualDisksheet::RefreshPages() {
    auto created = [this](int index) {
        ui::PropertyPage* p = page(index);
        return p && p->isCreated() ? p : nullptr;
    };
    if (m_changeMask & kGeneralShown)
        if (auto* general = dynamic_cast<CVDGenralPage*>(created(0))) general->RefreshFromModel();
    // The remote copy page is added second and only for some units. With four pages it is at 1 and
    // the settings page at 2; with three pages the settings page is at 1. A change in the order of
    // AddPage calls must be matched here.
    const int settingsAt = pageCount() == 4 ? 2 : 1;
    if (pageCount() == 4 && (m_changeMask & kRemoteCopyChanged))
        if (auto* remote = dynamic_cast<CVDRemoteCopyPage*>(created(1))) remote->RefreshFromModel();
    if (m_changeMask & kSettingsShown)
        if (auto* settings = dynamic_cast<CVDSettingsPage*>(created(settingsAt))) settings->RefreshFromModel();
}

// Brings the model and the views up to date after changes were sent, then keeps the sheet on the
// same unit by name. If the scan yields no model, the views and indices stay as they are.
void CVirtualDisksheet::RescanAfterApply() {
    CMainFrame* frame = CMainFrame::Get();
    if (frame && frame->m_session) {
        const CUnitRecord* unit = Unit();
        // Taken by value before the scan, since the unit record belongs to the model that the scan
        // may refresh.
        const std::string name = unit ? unit->Get("Unit_Name_Start") : std::string();
        auto updater = frame->MakeViewUpdater();
        if (CSubsystemModel* model = frame->m_session->Scan()) {
            updater->UpdateViews(model);
            // A unit deleted and added again (a new chunk size) comes back at another place:
            // the sheet goes on with it, not with the unit that took its place.
            CSubsystemHelper& helper = frame->GetHelper();
            if (const int u = name.empty() ? -1 : helper.FindUnit(name); u >= 0 && u != m_unitIndex) {
                // The unit index must change before SetSetIndex runs, which reads the unit for the
                // snapshot flag. If the unit moved from place 3 to place 7, u is 7 and its set is
                // looked up again for that place. A name that is no longer found leaves the index
                // alone.
                m_unitIndex = u;
                int type = kSetNone, state = kStateGood;
                SetSetIndex(helper.GetUnitSet(*model, u, type, state));
            }
        }
    }
    // Runs even when the scan failed: the changes have been sent, and keeping them would send them
    // again with the next apply.
    ResetRecords();
}

// The pointer leads into the model and should not be kept across a scan. Null when there is no
// model or the index lies beyond its units.
const CUnitRecord* CVirtualDisksheet::Unit() const {
    CSubsystemModel* model = currentModel();
    if (!model || m_unitIndex < 0 || static_cast<std::size_t>(m_unitIndex) >= model->units.size()) return nullptr;
    return &model->units[static_cast<std::size_t>(m_unitIndex)];
}

// For a concatenation this can be the first member set, not the set the unit is built on. The
// General and Membership pages need the latter and ask GetUnitSet for it.
const CStorageSetRecord* CVirtualDisksheet::Set() const {
    CSubsystemModel* model = currentModel();
    if (!model || m_setIndex < 0 || static_cast<std::size_t>(m_setIndex) >= model->storageSets.size())
        return nullptr;
    return &model->storageSets[static_cast<std::size_t>(m_setIndex)];
}

bool CVirtualDisksheet::OnHelpInfo() {
    openWindowHelp(kVirtualDiskHelpContext);
    return true;
}

// ---------------------------------------------------------------- what the pages share

CVirtualDisksheet* CVirtualDiskPage::Sheet() const { return dynamic_cast<CVirtualDisksheet*>(sheet()); }
CMainFrame* CVirtualDiskPage::Frame() const { return CMainFrame::Get(); }
CSubsystemSession* CVirtualDiskPage::Session() const {
    CMainFrame* frame = Frame();
    return frame ? frame->m_session.get() : nullptr;
}
CSubsystemHelper* CVirtualDiskPage::Helper() const { return Frame() ? &Frame()->GetHelper() : nullptr; }
CSubsystemModel* CVirtualDiskPage::Model() const { return currentModel(); }

// EnsureModifyAccess reports success as 0; having no session counts as refused.
bool CVirtualDiskPage::ModifyAccess() const {
    CSubsystemSession* session = Session();
    return session && session->EnsureModifyAccess() == 0;
}

// The flag is tested first, so filling the controls from the model neither marks the page nor asks
// for modify access.
void CVirtualDiskPage::MarkModified(int refreshing) {
    if (!refreshing && ModifyAccess()) SetModified(true);
}

// On yes, the new size goes into the set record and waits there for the apply. On no, the control
// gets its current value back. The refreshing flag is the calling page's own, passed by reference,
// and is raised around that write so the page's handlers don't take it for an edit by the user.
bool CVirtualDiskPage::AskChunksizeChange(const std::string& chunk, const std::string& current, int control,
                                          int& refreshing, const char* title, unsigned icon) {
    if (ui::messageBox(this,
                       "Warning:  If you change chunksize you will lose any data on your virtual disk!  If this disk "
                       "is a partition you will lose data on similar disks!  Do you want to continue?",
                       title, ui::MB_YESNO | icon) == ui::IDYES) {
        if (CVirtualDisksheet* sheet = Sheet()) sheet->m_setRecord->Set("Set_Chunksize", chunk);
        return true;
    }
    refreshing = 1;
    setItemText(control, current);
    refreshing = 0;
    return false;
}

void CVirtualDiskPage::HideSheetHelp() {
    if (CVirtualDisksheet* s = Sheet()) {
        s->showItem(ui::IDHELP, false);
        s->enableItem(ui::IDHELP, false);
    }
}

// ---------------------------------------------------------------- General

namespace {
constexpr int kHostList = vd_general_ids::IDC_ACCESS_LIST;
constexpr int kAll = vd_general_ids::IDC_ACCESS_ALL, kNone = vd_general_ids::IDC_ACCESS_NONE,
              kSelective = vd_general_ids::IDC_ACCESS_SELECTIVE;
}  // namespace

// Selecting hosts in the list only marks the page; the three radio handlers also change the list.
// All four look at m_refreshing to tell a fill from a click.
CVDGenralPage::CVDGenralPage() : CVirtualDiskPage(IDD_VD_GENERAL) {
    onClicked(kAll, &CVDGenralPage::OnAll);
    onClicked(kNone, &CVDGenralPage::OnNone);
    onClicked(kSelective, &CVDGenralPage::OnSelective);
    onNotify(kHostList, ui::LBN_SELCHANGE, [this](ui::Notification&) { MarkModified(m_refreshing); });
}

bool CVDGenralPage::OnInitDialog() {
    CVirtualDiskPage::OnInitDialog();
    RefreshFromModel();
    // Must follow the fill, which enables the host list again when access is selective.
    if (Sheet() && Sheet()->m_snapshot == 1) DisableHostAccess();
    return true;
}

void CVDGenralPage::DisableHostAccess() {
    for (int id : {kHostList, kAll, kNone, kSelective}) enableItem(id, false);
}

// Also records the choice in m_hostRadio, the state UndoRadio goes back to, so call it only for a
// choice that has been accepted.
void CVDGenralPage::CheckHostRadio(int id) {
    checkRadioButton(kAll, kSelective, id);
    for (int other : {kAll, kNone, kSelective}) button(other).setCheck(other == id ? 1 : 0);
    m_hostRadio = id;
}

// A click has already moved the mark by the time modify access is refused; this moves it back to
// the last accepted button.
void CVDGenralPage::UndoRadio() {
    for (int id : {kAll, kNone, kSelective}) button(id).setCheck(id == m_hostRadio ? 1 : 0);
}

// Fills the page from the unit, its set or device, and the controller. If the unit or model is
// gone, it returns before touching a control, so the old values remain. It can be called again at
// any time, as after a rescan.
void CVDGenralPage::RefreshFromModel() {
    CVirtualDisksheet* sheet = Sheet();
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    CMainFrame* frame = Frame();
    const CUnitRecord* unit = sheet ? sheet->Unit() : nullptr;
    if (!unit || !model || !helper || !frame) return;
    m_refreshing = 1;
    const int unitIndex = sheet->GetUnitIndex();
    int type = kSetNone, state = kStateGood;
    // Asks for the unit's own set, not the sheet's set index, which may have been moved to a
    // member. The type found here also picks the icon further down.
    const int setIndex = helper->GetUnitSet(*model, unitIndex, type, state);
    const CStorageSetRecord* set =
        setIndex >= 0 ? &model->storageSets[static_cast<std::size_t>(setIndex)] : nullptr;
    const std::string& name = unit->Get("Unit_Name_Start");

    setItemText(vd_general_ids::IDC_CAPACITY, CViewUpdater::FormatCapacity(unit->Get("Unit_Size")));
    // The port follows from the number after the first letter: "D7" gives 7 and port 1, "D101"
    // gives 101 and port 2. The min keeps substr from throwing on an empty name.
    const int port = toInt(std::string_view(name).substr(std::min<std::size_t>(1, name.size())));
    setItemText(vd_general_ids::IDC_HOST_PORT, port >= 0 && port <= 99 ? "1" : "2");

    // Host access.
    ui::ListBox& hosts = listBox(kHostList);
    hosts.resetContent();
    const std::string& access = unit->Get("Host_Access");
    const std::vector<std::string> words = text::wordsOf(access);
    for (const CHostConnectionRecord& h : model->hostConnections) {
        const std::string& host = h.Get("Host_Name");
        const int at = hosts.addString(host);
        // This selection is what OnApply later compares with the same access words, so both places
        // have to judge a host the same way.
        hosts.setSel(at, iequals(access, "ALL") || namesHost(words, host));
    }
    // With no connections known there is nothing to choose from, so None is shown whatever the
    // unit's access says. This test has to come before the one for "ALL".
    if (model->hostConnections.empty() || iequals(access, "None")) {
        CheckHostRadio(kNone);
        enableItem(kHostList, false);
    } else if (iequals(access, "ALL")) {
        CheckHostRadio(kAll);
        enableItem(kHostList, false);
    } else {
        CheckHostRadio(kSelective);
        enableItem(kHostList, true);
    }

    setItemText(vd_general_ids::IDC_NAME, name);
    // For a unit of a remote copy set this state takes precedence over the state of the device or
    // set below it.
    const bool failsafe = helper->IsRemoteCopySetUnit(unitIndex) && unit->Get("Unit_State") == "failsafe locked";
    if (!set) {
        // A unit without a set lies directly on a device, which Unit_Uses names. If that device is
        // not found, state and configuration keep their present text.
        const int d = helper->FindDevice(unit->Get("Unit_Uses"));
        if (d >= 0) {
            const CDeviceRecord& device = model->devices[static_cast<std::size_t>(d)];
            setItemText(vd_general_ids::IDC_STATE,
                        failsafe ? "failsafe locked" : CSubsystemHelper::GetDisplayState(device.Get("Device_Status")));
            setItemText(vd_general_ids::IDC_CONFIGURATION,
                        iequals(device.Get("Device_Save_Config"), "enable") ? "Saved" : "Not saved");
        }
        setItemText(vd_general_ids::IDC_DEVICE_GROUP, "None");
    } else {
        setItemText(vd_general_ids::IDC_STATE,
                    failsafe ? "failsafe locked" : CSubsystemHelper::GetDisplayState(set->Get("Set_State")));
        setItemText(vd_general_ids::IDC_DEVICE_GROUP, set->Get("Set_Name_Start"));
        const int d = helper->FindDeviceOfPartition(set->Get("Set_Name_Start"));
        if (d >= 0)
            setItemText(vd_general_ids::IDC_CONFIGURATION,
                        iequals(model->devices[static_cast<std::size_t>(d)].Get("Device_Save_Config"), "enable")
                            ? "Saved"
                            : "Not saved");
    }
    if (frame->m_session) setItemText(vd_general_ids::IDC_SYSTEM, frame->m_session->GetSubsystemName());

    const CControllerRecord* first = model->ThisController();
    if (first && iequals(first->Get("Controller_Family"), "59")) {
        for (int id : {vd_general_ids::IDC_LUN, vd_general_ids::IDC_LUN_LABEL, vd_general_ids::IDC_CONTROLLER,
                       vd_general_ids::IDC_CONTROLLER_LABEL})
            showItem(id, false);
    } else {
        int lun = 0, second = 0;
        CSubsystemHelper::SplitUnitNumber(name, lun, second);
        setItemText(vd_general_ids::IDC_LUN, std::to_string(lun));
    }
    setItemText(vd_general_ids::IDC_RAID_LEVEL,
                CSubsystemHelper::GetDisplayState(set ? set->Get("Set_Type") : std::string("jbod")));
    setItemText(vd_general_ids::IDC_WWID, unit->Get("Unit_Lun_ID"));

    if (CAppletView* view = appletView()) {
        const int diskState = frame->MakeViewUpdater()->GetVirtualDiskState(model, unitIndex);
        // The image list is taken in blocks of six, one block per disk state, with the set type as
        // the place in the block. State 2 with type 3 gives 12 + 3 = 15; type 8 folds to 2, so
        // state 0 gives image 2. A negative state uses the first block.
        const int image = 6 * std::max(diskState, 0) + (type > 5 ? type - 6 : type);
        label(vd_general_ids::IDC_ICON).setIcon(&view->m_virtualDiskLarge, image);
    }
    m_refreshing = 0;

    const std::string& usedBy = unit->Get("Unit_UsedBy");
    const bool used = usedBy != "disable";
    showItem(vd_general_ids::IDC_USED_BY_LABEL, used);
    showItem(vd_general_ids::IDC_USED_BY, used);
    if (used) {
        setItemText(vd_general_ids::IDC_USED_BY_LABEL, "Used by: ");
        setItemText(vd_general_ids::IDC_USED_BY,
                    usedBy + (helper->IsRemoteCopySetUnit(unitIndex) ? " as an initiator." : " as a target."));
    }
    const std::string& current = unit->Get(keys::kCurrentSnapshot);
    const std::string& source = unit->Get(keys::kSnapshotSource);
    // The note has room for one relation, so a unit that has a current snapshot shows that one
    // even if a source is recorded too. Both "disable" and an empty value mean there is none.
    if (current != "disable" && !current.empty())
        setItemText(vd_general_ids::IDC_NOTE, "Current snapshot of this unit on unit " + current);
    else if (source != "disable" && !source.empty())
        setItemText(vd_general_ids::IDC_NOTE, "This unit is a snapshot of unit " + source);
    else
        setItemText(vd_general_ids::IDC_NOTE, "");
}

// Selects all hosts and locks the list. The selection itself matters, because OnApply reads the
// list and not the radio buttons, and it does so although the list is disabled.
void CVDGenralPage::OnAll() {
    ui::ListBox& hosts = listBox(kHostList);
    if (m_refreshing) {
        CheckHostRadio(kAll);
        return;
    }
    // If every host is selected already, access would not change, so the page is not marked and
    // modify access is not requested.
    if (hosts.selCount() == hosts.count()) return;
    if (!ModifyAccess()) {
        UndoRadio();
        return;
    }
    SetModified(true);
    CheckHostRadio(kAll);
    for (int i = 0; i < hosts.count(); ++i) hosts.setSel(i, true);
    enableItem(kHostList, false);
}

// The counterpart of OnAll: an empty selection is what OnApply turns into "None".
void CVDGenralPage::OnNone() {
    ui::ListBox& hosts = listBox(kHostList);
    if (m_refreshing) {
        CheckHostRadio(kNone);
        return;
    }
    if (hosts.selCount() == 0) return;
    if (!ModifyAccess()) {
        UndoRadio();
        return;
    }
    SetModified(true);
    CheckHostRadio(kNone);
    for (int i = 0; i < hosts.count(); ++i) hosts.setSel(i, false);
    enableItem(kHostList, false);
}

// Only unlocks the list and does not mark the page, as the selection is still the same; the first
// change in the list marks it. During a fill it does nothing, since the fill sets the button and
// the list itself.
void CVDGenralPage::OnSelective() {
    if (m_refreshing) return;
    if (!ModifyAccess()) {
        UndoRadio();
        return;
    }
    CheckHostRadio(kSelective);
    enableItem(kHostList, true);
}

bool CVDGenralPage::OnSetActive() {
    // The bit is added to those of pages shown earlier, and OnOK compares the whole mask to see
    // whether this page is the only one.
    if (CVirtualDisksheet* s = Sheet()) s->m_changeMask |= CVirtualDisksheet::kGeneralShown;
    HideSheetHelp();
    return CVirtualDiskPage::OnSetActive();
}

// Compares the list with the unit's present access and writes to the unit record only if they
// differ. With access to HOST1 and both HOST1 and HOST2 selected, the record gets the two names
// separated by five spaces. Snapshots are passed over, as their controls are disabled.
bool CVDGenralPage::OnApply() {
    CVirtualDisksheet* sheet = Sheet();
    const CUnitRecord* unit = sheet ? sheet->Unit() : nullptr;
    if (sheet && unit && sheet->m_snapshot != 1) {
        const std::string& current = unit->Get("Host_Access");
        const bool all = iequals(current, "ALL");
        const bool none = iequals(current, "None");
        ui::ListBox& hosts = listBox(kHostList);
        // Judged as the fill selects: granting a host whose name lies within a listed one is
        // a change, not one it already has.
        const std::vector<std::string> words = text::wordsOf(current);
        std::string granted;
        bool changed = false;
        for (int i = 0; i < hosts.count(); ++i) {
            const std::string host = hosts.itemText(i);
            if (!hosts.isSelected(i)) {
                // A host left unselected is a change if it had access before, either by its own
                // name or through "ALL".
                if ((!none && namesHost(words, host)) || all) changed = true;
                continue;
            }
            if (!granted.empty()) granted += "     ";
            granted += host;
            if (!all && !namesHost(words, host)) changed = true;
        }
        if (changed) {
            // An empty list would not say that access is withdrawn, so the word "None" is written.
            // Selecting every host writes all their names, not "ALL".
            sheet->m_unitRecord->Set("Host_Access", granted.empty() ? "None" : granted);
            // The name tells which unit the change is for. It is set only along with a change, so
            // an unchanged page leaves the record blank.
            sheet->m_unitRecord->Set("Unit_Name_Start", unit->Get("Unit_Name_Start"));
        }
    }
    return CVirtualDiskPage::OnApply();
}

// Sends the collected records when this is the only page shown. Nothing is sent for a snapshot,
// without a composer or without modify access.
void CVDGenralPage::OnOK() {
    CVirtualDisksheet* sheet = Sheet();
    if (!sheet || sheet->m_snapshot == 1 || !sheet->m_command || !ModifyAccess()) return;
    // Another page sends (and refreshes this one after it): the controls keep the user's
    // choice for an apply that a later page refuses.
    if (sheet->m_changeMask != CVirtualDisksheet::kGeneralShown) return;
    // A positive result means changes were sent, a negative one that they were refused; with zero
    // there is nothing to rescan or discard. In all three cases the page is then filled from the
    // model again, so it shows what is really in force.
    const int sent = sheet->m_command->ApplyVirtualDiskSettings(*sheet->m_setRecord, *sheet->m_unitRecord);
    if (sent > 0) sheet->RescanAfterApply();
    // A refused apply leaves no stale change behind for the next one.
    else if (sent < 0) sheet->ResetRecords();
    RefreshFromModel();
}

// ---------------------------------------------------------------- Membership

CVDmemberPage::CVDmemberPage() : CVirtualDiskPage(IDD_VD_MEMBER) {}

void CVDmemberPage::DoDataExchange(ui::DataExchange& dx) { dx.text(vd_member_ids::IDC_CAPTION, m_caption); }

// The cells must follow the column order set up in OnInitDialog: name, state, channel, target,
// capacity. They are written to the row that insertItem returns, and a negative row means that
// nothing was inserted.
void CVDmemberPage::AddRow(int at, const CDeviceRecord& device, int image, const std::string& state) {
    ui::ListView& list = listView(vd_member_ids::IDC_LIST);
    const int row = list.insertItem(at, device.Get("Device_Name_Start"), image);
    if (row < 0) return;
    list.setItemText(row, 1, state);
    list.setItemText(row, 2, device.Get("Device_Port"));
    list.setItemText(row, 3, device.Get("Device_Target"));
    list.setItemText(row, 4, CViewUpdater::FormatCapacity(device.Get("Device_Size")));
}

bool CVDmemberPage::OnInitDialog() {
    ui::ListView& list = listView(vd_member_ids::IDC_LIST);
    if (CAppletView* view = appletView()) {
        list.setImageList(&view->m_deviceSmall, ui::ListView::kSmallImages);
        list.setImageList(&view->m_deviceLarge, ui::ListView::kNormalImages);
    }
    const std::pair<const char*, int> columns[] = {
        {"Name", 90}, {"State", 72}, {"Channel", 56}, {"Target", 56}, {"Capacity", 120}};
    for (const auto& [heading, width] : columns) list.insertColumn(list.columnCount(), heading, width);
    // Starts from the dialog's own text, so the caption is kept when one of the early exits below
    // is taken.
    m_caption = itemText(vd_member_ids::IDC_CAPTION);

    // Every way out goes through here, so the base class runs last and finds m_caption with its
    // final text.
    auto finish = [this] {
        CVirtualDiskPage::OnInitDialog();
        return true;
    };
    CVirtualDisksheet* sheet = Sheet();
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    CMainFrame* frame = Frame();
    const CUnitRecord* unit = sheet ? sheet->Unit() : nullptr;
    if (!unit || !model || !helper || !frame) return finish();
    auto updater = frame->MakeViewUpdater();
    // Maps a device's state to its place in the image lists; states not named here share image 0
    // with normal devices.
    auto imageOf = [&](int deviceIndex) {
        switch (updater->GetDeviceState(model, deviceIndex)) {
        case kDeviceFailed: return 1;
        case kDeviceUnused: return 3;
        case kDeviceCopying: return 2;
        case kDeviceSpare: return 4;
        default: return 0;
        }
    };
    int type = kSetNone, state = kStateGood;
    const int s = helper->GetUnitSet(*model, sheet->GetUnitIndex(), type, state);
    // A unit without a set has exactly one device, so a single row is the whole membership.
    if (s < 0) {
        const int d = helper->FindDevice(unit->Get(helper->Profile().fields.unitUses));
        if (d < 0) return finish();
        const CDeviceRecord& device = model->devices[static_cast<std::size_t>(d)];
        AddRow(0, device, imageOf(d), CSubsystemHelper::GetDisplayState(device.Get("Device_Status")));
        m_caption = "Member Devices (1):";
        return finish();
    }
    const CStorageSetRecord set = model->storageSets[static_cast<std::size_t>(s)];
    const std::string& setType = set.Get("Set_Type");
    const std::size_t members = usableCount(set, "Set_Member_Num");
    m_caption = "Member Devices (" + set.Get("Set_Member_Num") + "):";
    // The members of these types are sets themselves, which takes a second lookup to reach the
    // devices. Other types, concatJBOD among them, list devices directly.
    const bool ofSets = setType == "raid10" || setType == "concatstripeset" || setType == "concatraidset";
    const bool rebuilding = set.Get("Set_State") == "RECONSTRUCT" || set.Get("Set_State") == "RECONSTRUCTING";
    int rows = 0;
    for (std::size_t i = 0; i < members; ++i) {
        const std::string member = set.Entry("Set_Member", i);
        if (!ofSets) {
            const int d = helper->FindDevice(member);
            if (d < 0) break;
            const CDeviceRecord& device = model->devices[static_cast<std::size_t>(d)];
            // During a rebuild the set's own word for each member is shown in place of the
            // device's status.
            const std::string& word = rebuilding ? set.Entry("Set_Member_State", i) : device.Get("Device_Status");
            AddRow(static_cast<int>(i), device, imageOf(d), CSubsystemHelper::GetDisplayState(word));
            continue;
        }
        const int m = helper->FindSet(member);
        if (m < 0) {
            // The hook decides about a member set that the model lacks: true goes on with the next
            // member, false ends the list with the rows added so far.
            if (OnMissingMemberSet(static_cast<int>(i), member)) continue;
            break;
        }
        const CStorageSetRecord& memberSet = model->storageSets[static_cast<std::size_t>(m)];
        const std::size_t devices = usableCount(memberSet, "Set_Member_Num");
        bool missing = false;
        for (std::size_t j = 0; j < devices; ++j) {
            const int d = helper->FindDevice(memberSet.Entry("Set_Member", j));
            if (d < 0) {
                missing = true;
                break;
            }
            const CDeviceRecord& device = model->devices[static_cast<std::size_t>(d)];
            const std::string& status = device.Get("Device_Status");
            int image = imageOf(d);
            // For these three words the status decides the image over the device state, so the
            // picture agrees with the text in the State column. Any other status keeps the image
            // from imageOf.
            if (iequals(status, "good")) image = 0;
            else if (iequals(status, "bad")) image = 1;
            else if (iequals(status, "reconstruct")) image = 2;
            AddRow(static_cast<int>(i), device, image, CSubsystemHelper::GetDisplayState(status));
            // Counts devices, not member sets. A raid10 of two sets with two devices each starts
            // with "(2)" from the record and ends with "(4)".
            m_caption = "Member Devices (" + std::to_string(++rows) + "):";
        }
        // The break above leaves only the inner loop; this one ends the outer loop too, so no
        // later member sets are listed after a device that is not in the model.
        if (missing) break;
    }
    return finish();
}

// ---------------------------------------------------------------- the opener

std::unique_ptr<CVDSettingsPage> CAppletHelper::MakeVdSettingsPage() { return std::make_unique<CVDSettingsPage>(); }

// Opens the sheet for a named unit and returns when the user closes it. The unit index has to be
// set before the set index, and both before the pages are shown.
void CAppletHelper::ShowVirtualDiskProperties(const std::string& unitName) {
    CVirtualDisksheet sheet(IDS_PROPERTIES_CAPTION, nullptr, 0);
    sheet.SetTitle("Virtual Disk " + unitName, ui::kPropTitle);
    const int unit = FindUnit(unitName);
    sheet.SetUnitIndex(unit);
    // SetUnitIndex has already told the user that the unit is unknown, and the sheet now stands on
    // unit 0, so it must not be opened.
    if (unit < 0) return;
    int type = kSetNone, state = kStateGood;
    sheet.SetSetIndex(GetUnitSet(CurrentModel(), unit, type, state));
    // The sheet is given plain addresses, so the pages have to live until DoModal returns, which
    // they do as locals of this method.
    CVDGenralPage general;
    CVDRemoteCopyPage remoteCopy;
    const std::unique_ptr<CVDSettingsPage> settings = MakeVdSettingsPage();
    CVDmemberPage member;
    sheet.AddPage(&general);
    const CUnitRecord& record = CurrentModel().units[static_cast<std::size_t>(unit)];
    // Only a unit in use that belongs to a remote copy set gets this page. It must be added
    // second, because RefreshPages works out the page positions from the count.
    if (record.Get("Unit_UsedBy") != "disable" && IsRemoteCopySetUnit(unit)) sheet.AddPage(&remoteCopy);
    sheet.AddPage(settings.get());
    sheet.AddPage(&member);
    // The sheet's pages send their changes themselves as they are applied.
    static_cast<void>(sheet.DoModal());
}

}  // namespace kxwin
