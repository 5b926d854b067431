/*
 * Expands a unit or creates a snapshot of it by turning list box picks into controller commands.
 * The shared base class loads the source unit, keeps an entry behind each list row, and moves rows
 * between the available and selected lists while holding the selection to one kind. Each derived
 * dialog decides when the picks suffice, prepares storage from them and then sends the commands
 * that use it. LoadSource has to run before DoModal, because both dialogs read the source as they
 * initialise.
 */
#include "window/ui/unit_storage_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/base/number_text.h"
#include "platform/ui/effects.h"
#include "platform/ui/resources.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/applet_app.h"
#include "window/ui/ids/create_snapshot_ids.h"
#include "window/ui/ids/expand_unit_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/remote_copy_dialogs.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
namespace expand_ids = expand_unit_ids;
namespace snap_ids = create_snapshot_ids;

namespace {

// True only when a frame and a session exist and EnsureModifyAccess returns 0, its value for
// access granted.
bool modifyAccess() {
    CMainFrame* frame = CMainFrame::Get();
    return frame && frame->m_session && frame->m_session->EnsureModifyAccess() == 0;
}

// The pattern must take the text first and the number second, as in "%s is %.2f GB"; another order
// would be undefined behaviour. Results longer than 511 characters are cut off.
std::string format(const char* pattern, const std::string& text, double number) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, text.c_str(), number);
    return buffer;
}

std::string gigabytes(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f GB", value);
    return buffer;
}

// The number after the first character of a unit name (its leading digits).
int unitNumber(const std::string& name) { return name.size() > 1 ? platform::parseLeadingNumber<int>(std::string_view(name).substr(1)).value_or(0) : 0; }

ui::Rect r(int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); }

}  // namespace

// ---------------------------------------------------------------- shared

CUnitStorageDlg::CUnitStorageDlg(int templateId, ui::Window* parent, const char* commandTitle, int availableId,
                                 int selectedId, const char* mixedKinds)
    : Dialog(templateId, parent),
      m_commandTitle(commandTitle),
      m_availableId(availableId),
      m_selectedId(selectedId),
      m_mixedKinds(mixedKinds) {
    // Without a frame or session m_model is not set here, which is why the methods reading it test
    // it for null.
    CMainFrame* frame = CMainFrame::Get();
    if (frame && frame->m_session) m_model = &frame->m_session->GetModel();
}

// A result of 0, also given when there is no main frame, keeps runOnCurrentUnit from opening the
// dialog.
int CUnitStorageDlg::LoadSource(std::string unitName) {
    CMainFrame* frame = CMainFrame::Get();
    return frame ? m_source.Load(*frame, unitName) : 0;
}

// Stores the entry first and then hangs the address of the stored copy on the row. Entries must
// therefore keep their place in m_entries for as long as a row in a list box refers to them.
void CUnitStorageDlg::AddEntry(ui::ListBox& list, const std::string& text, SourceMemberEntry entry) {
    m_entries.push_back(std::move(entry));
    const std::intptr_t data = reinterpret_cast<std::intptr_t>(&m_entries.back());
    // A sorted list puts the row where its text belongs, so the data has to go to the returned
    // index and not to the end.
    const int at = list.addString(text);
    if (at >= 0) list.setItemData(at, data);
}

// Null for an index outside the list, including the negative one that curSel gives when no row is
// selected, so callers can pass curSel directly.
const SourceMemberEntry* CUnitStorageDlg::EntryOf(const ui::ListBox& list, int index) {
    if (index < 0 || index >= list.count()) return nullptr;
    return reinterpret_cast<const SourceMemberEntry*>(list.itemData(index));
}

// The first pick fixes the kind of the whole selection, -1 meaning none yet. Later picks must
// match it: after a disk, a stripeset brings up the dialog's m_mixedKinds message and 0.
// UpdateControls sets the kind back to -1 once the selected list is empty.
int CUnitStorageDlg::CanAddSelection() {
    const SourceMemberEntry* entry = EntryOf(Available(), Available().curSel());
    if (!entry) return 0;
    if (m_selectionKind == -1) {
        m_selectionKind = entry->kind;
        return 1;
    }
    if (entry->kind == m_selectionKind) return 1;
    ui::messageBox(this, m_mixedKinds, CAppletApp::RunningProfile().appTitle, ui::MB_OK);
    return 0;
}

// Moves the row's text and its entry address together; the entry itself stays in m_entries, so
// EntryOf works on either list afterwards. False means the kind did not fit or modify access was
// refused, and the callers then leave the controls alone.
bool CUnitStorageDlg::MoveSelection(bool toSelected) {
    if (toSelected && !CanAddSelection()) return false;
    if (!modifyAccess()) return false;
    ui::ListBox& from = toSelected ? Available() : Selected();
    ui::ListBox& to = toSelected ? Selected() : Available();
    std::string text;
    std::intptr_t data = 0;
    CSubsystemHelper::TakeSelectedListItem(text, from, &data);
    if (!text.empty()) CSubsystemHelper::AddListItem(text, to, &data);
    return true;
}

// Passes on the result of the command, where 1 means accepted. m_changed records that at least one
// command got through, which tells the expand dialog's OnOK that the model is out of date even if
// a later step is refused.
int CUnitStorageDlg::RunCommand(const std::string& command) {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return 0;
    const int accepted = SendConfigurationCommand(*frame, command, m_commandTitle);
    if (accepted == 1) m_changed = 1;
    return accepted;
}

// Tries prefix0, prefix1 and so on against the known sets. With 3 sets it tests 13 names, 0 to 12,
// more than those sets can occupy, so one is found. The name after the last one tested, here
// prefix13, is the fallback, also used without a frame.
std::string CUnitStorageDlg::FreeSetName(const std::string& prefix) const {
    CMainFrame* frame = CMainFrame::Get();
    const int sets = m_model ? static_cast<int>(m_model->storageSets.size()) : 0;
    for (int n = 0; frame && n < sets + 10; ++n) {
        const std::string name = prefix + std::to_string(n);
        if (frame->GetHelper().FindSet(name) < 0) return name;
    }
    return prefix + std::to_string(sets + 10);
}

// Takes over the model the rescan returns, so that later list fills and name searches see the new
// state. A null result leaves the current pointer in place.
void CUnitStorageDlg::Rescan() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return;
    if (CSubsystemModel* model = frame->RescanAndRepaint()) m_model = model;
}

// Sends two commands in a fixed order, such as "add stripeset DVGRPS0 DISK1 DISK2 " and then "init
// DVGRPS0", since a set must exist before it can be initialised. If the first is refused the
// second is not sent. The result is 1 only when both were accepted.
int CUnitStorageDlg::CreateSet(const std::string& type, const std::string& name) {
    std::string command = "add " + type + " " + name + " ";
    for (int i = 0; i < Selected().count(); ++i)
        if (const SourceMemberEntry* e = EntryOf(Selected(), i)) command += e->name + " ";
    if (RunCommand(command) != 1) return 0;
    return RunCommand("init " + name);
}

// ---------------------------------------------------------------- Expand unit

CExpandUnitDlg::CExpandUnitDlg(ui::Window* parent)
    : CUnitStorageDlg(IDD_EXPAND_UNIT, parent, "Expand Unit", expand_ids::IDC_AVAILABLE, expand_ids::IDC_SELECTED,
                      "You must select either devices or a set, but not both.") {
    onClicked(expand_ids::IDC_ADD, [this] {
        if (MoveSelection(true)) UpdateControls();
    });
    onClicked(expand_ids::IDC_REMOVE, [this] {
        if (MoveSelection(false)) UpdateControls();
    });
}

// Lays out the templates of both dialogs in this file, so Create Snapshot depends on this call as
// much as Expand does.
void CExpandUnitDlg::RegisterResources() {
    {
        ui::DialogTemplate t(IDD_EXPAND_UNIT, "Expand unit", r(0, 0, 330, 200));
        t.label(expand_ids::IDC_INFO, "Expand Info", r(7, 7, 316, 24));
        t.label(IDC_STATIC, "Available devices", r(7, 36, 130, 8));
        t.listBox(expand_ids::IDC_AVAILABLE, r(7, 46, 130, 80), ui::kSorted);
        t.button(expand_ids::IDC_ADD, ">>", r(145, 60, 40, 14));
        t.button(expand_ids::IDC_REMOVE, "<<", r(145, 80, 40, 14));
        t.label(IDC_STATIC, "Selected devices", r(193, 36, 130, 8));
        t.listBox(expand_ids::IDC_SELECTED, r(193, 46, 130, 80), ui::kSorted);
        t.label(IDC_STATIC, "Current devices", r(7, 130, 130, 8));
        t.listBox(expand_ids::IDC_CURRENT, r(7, 140, 130, 40), ui::kSorted | ui::kDisabled);
        t.defaultButton(ui::IDOK, "OK", r(213, 180, 50, 14), ui::kGroup);
        t.button(ui::IDCANCEL, "Cancel", r(273, 180, 50, 14));
        ui::Resources::addDialog(std::move(t));
    }
    {
        ui::DialogTemplate t(IDD_CREATE_SNAPSHOT, "Create Snapshot", r(0, 0, 330, 210));
        t.label(snap_ids::IDC_INFO, "Information Line", r(7, 7, 316, 24));
        t.radio(snap_ids::IDC_JBOD, "JBOD", r(7, 34, 60, 10), ui::kGroup);
        t.radio(snap_ids::IDC_STRIPESET, "Stripeset", r(70, 34, 60, 10));
        t.label(IDC_STATIC, "Available devices", r(7, 48, 130, 8));
        t.listBox(snap_ids::IDC_AVAILABLE, r(7, 58, 130, 80), ui::kSorted);
        t.button(snap_ids::IDC_ADD, ">>", r(145, 72, 40, 14));
        t.button(snap_ids::IDC_REMOVE, "<<", r(145, 92, 40, 14));
        t.label(IDC_STATIC, "Selected devices", r(193, 48, 130, 8));
        t.listBox(snap_ids::IDC_SELECTED, r(193, 58, 130, 80), ui::kSorted);
        t.groupBox(IDC_STATIC, "Temporary LUN Information", r(7, 144, 160, 30));
        t.label(IDC_STATIC, "LUN id:", r(12, 157, 30, 8));
        t.edit(snap_ids::IDC_LUN, r(45, 155, 40, 12));
        t.defaultButton(ui::IDOK, "OK", r(213, 190, 50, 14), ui::kGroup);
        t.button(ui::IDCANCEL, "Cancel", r(273, 190, 50, 14));
        ui::Resources::addDialog(std::move(t));
    }
}

bool CExpandUnitDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    for (int id : {expand_ids::IDC_SELECTED, expand_ids::IDC_AVAILABLE, expand_ids::IDC_ADD}) enableItem(id, true);
    // Nothing is selected yet, so there is nothing to remove or confirm; UpdateControls enables
    // both buttons as the picks allow.
    for (int id : {expand_ids::IDC_REMOVE, static_cast<int>(ui::IDOK)}) enableItem(id, false);
    Selected().resetContent();
    FillAvailableList();
    FillCurrentList();
    setText("Expand unit " + m_source.GetName());
    setItemText(expand_ids::IDC_INFO, InfoText());
    return true;
}

// Offers what may extend the source: unused disks in good state and, for a stripeset or raidset
// source, unused sets of that same type. A JBOD source gets disks only.
void CExpandUnitDlg::FillAvailableList() {
    ui::ListBox& list = Available();
    list.resetContent();
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || !m_model) return;
    const int type = m_source.m_setType;
    if (type != kSetNone) {
        const char* wanted = type == kSetStripeset ? "stripeset" : "raidset";
        for (std::size_t i = 0; i < m_model->storageSets.size(); ++i) {
            const CStorageSetRecord& set = m_model->storageSets[i];
            if (set.Get("Set_Type") != wanted || set.Get("Set_UsedBy_Num") != "0") continue;
            // A set's entry carries the source's set type as its kind, which is what IsComplete
            // and IsFull compare with m_source.m_setType to recognise an existing set.
            SourceMemberEntry e{set.Get("Set_Name_Start"), frame->GetHelper().GetSetCapacity(static_cast<int>(i)), type,
                                set.Get("Set_Status")};
            AddEntry(list, e.name + "\t" + gigabytes(e.capacity) + "\t" + e.status, e);
        }
    }
    for (const CDeviceRecord& device : m_model->devices) {
        if (device.Get("Device_UsedBy_Num") != "0" || device.Get("Device_Status") != "good") continue;
        SourceMemberEntry e{device.Get("Device_Name_Start"), CSubsystemHelper::BlocksToGigabytes(device.Get("Device_Size")),
                            SourceMemberEntry::kDevice, device.Get("Device_Status")};
        AddEntry(list, e.name + "\t" + gigabytes(e.capacity) + "\t" + e.status, e);
    }
    if (list.count() > 0) list.setCurSel(0);
}

// Lists the source's present members. The list is disabled and serves for display, but IsFull also
// counts its rows towards the member limit.
void CExpandUnitDlg::FillCurrentList() {
    ui::ListBox& list = listBox(expand_ids::IDC_CURRENT);
    list.resetContent();
    for (const SourceMemberEntry& m : m_source.m_members)
        AddEntry(list, m.name + "\t" + gigabytes(m.capacity) + "\t" + m.status, m);
}

// Decides whether OK is allowed. A JBOD source needs one disk, a stripeset source two disks and a
// raidset source three; one existing set of the source's type also suffices. Two disks for a
// raidset source therefore leave OK disabled. Other set types never complete.
bool CExpandUnitDlg::IsComplete() {
    const int n = Selected().count();
    const int type = m_source.m_setType;
    if (type == kSetNone) return n >= 1;
    if (type == kSetStripeset && m_selectionKind == SourceMemberEntry::kDevice) return n >= 2;
    if (type == kSetRaidset && m_selectionKind == SourceMemberEntry::kDevice) return n >= 3;
    if ((type == kSetStripeset || type == kSetRaidset) && m_selectionKind == type) return n >= 1;
    return false;
}

// Decides whether Add is disabled. For a JBOD source or an existing set the limit is one, so a
// single pick both completes and fills the selection. With disks, the current members count too: 6
// current and 4 selected are weighed as 10 against kMostMembers. A raidset source has the further
// limit kMostRaidsetMembers on the new disks alone.
bool CExpandUnitDlg::IsFull() {
    const int n = Selected().count();
    const int c = listBox(expand_ids::IDC_CURRENT).count();
    const int type = m_source.m_setType;
    if (type == kSetNone) return n >= 1;
    if (type == kSetStripeset && m_selectionKind == SourceMemberEntry::kDevice) return n + c >= kMostMembers || n >= kMostMembers;
    if (type == kSetRaidset && m_selectionKind == SourceMemberEntry::kDevice)
        return n + c >= kMostMembers || n >= kMostRaidsetMembers;
    if ((type == kSetStripeset || type == kSetRaidset) && m_selectionKind == type) return n >= 1;
    return false;
}

// Tests run from the most specific state to the most general: the full selection has to be checked
// before the plain disk case, which would otherwise hide it. The last text of the set cases covers
// a selection without a kind.
std::string CExpandUnitDlg::InfoText() {
    const int kind = m_selectionKind;
    switch (m_source.m_setType) {
    case kSetStripeset:
        if (kind == kSetStripeset && IsComplete())
            return "You have chosen an existing stripe set.  This is the maximum selection you may make.";
        if (kind == SourceMemberEntry::kDevice && IsFull())
            return "You are chosing individual disks.  This is the maximum you may have.";
        if (kind == SourceMemberEntry::kDevice)
            return "You must choose at least 2 disks to expand a unit based upon a stripeset";
        return "You are expanding a unit based upon a stripe set.  You must choose at least 2 disks or an existing "
               "stripeset (if one exists).";
    case kSetRaidset:
        if (kind == kSetRaidset && IsComplete())
            return "You have chosen an existing raid set.  This is the maximum selection you may make.";
        if (kind == SourceMemberEntry::kDevice && IsFull())
            return "You are chosing individual disks.  This is the maximum you may have.";
        if (kind == SourceMemberEntry::kDevice)
            return "You must choose at least 3 disks to expand a unit based upon a raidset";
        return "You are expanding a unit based upon a raid set.  You must choose at least 3 disks or an existing "
               "raidset (if one exists).";
    case kSetNone:
        if (IsFull()) return "You have selected a single device. This is the maximum number of devices you may add.";
        return "You are expanding a unit based upon a JBOD.  You may choose exactly one disk";
    default:
        return {};
    }
}

void CExpandUnitDlg::UpdateControls() {
    enableItem(ui::IDOK, IsComplete());
    enableItem(expand_ids::IDC_ADD, !IsFull());
    enableItem(expand_ids::IDC_REMOVE, Selected().count() > 0);
    setItemText(expand_ids::IDC_INFO, InfoText());
    // An emptied selection frees the kind, so the next pick may be a set after disks or the
    // reverse.
    if (Selected().count() == 0) m_selectionKind = -1;
}

// Readies the storage to be added and leaves its name in m_newStorage for ConcatenateStorage.
// Returns 1 only if every command it sent was accepted.
int CExpandUnitDlg::PrepareStorage() {
    ui::ListBox& selected = Selected();
    if (selected.count() == 0) return 0;
    // A single disk for a JBOD source, or an existing set, is used under its own name and only
    // initialised. It is taken from the selected row, so without one the result is 0 and nothing
    // is sent.
    if (m_source.m_setType == kSetNone || m_selectionKind != SourceMemberEntry::kDevice) {
        const SourceMemberEntry* e = EntryOf(selected, selected.curSel());
        if (!e) return 0;
        m_newStorage = e->name;
        return RunCommand("init " + m_newStorage);
    }
    const bool stripeset = m_source.m_setType == kSetStripeset;
    // Separate disks are first bound into a new set of the source's type, for example DVGRPS0 for
    // a stripeset or DVGRPR0 for a raidset.
    m_newStorage = FreeSetName(std::string("DVGRP") + (stripeset ? "S" : "R"));
    return CreateSet(stripeset ? "stripeset" : "raidset", m_newStorage);
}

// Puts the source's storage into a new concatset and then appends the prepared storage: "add
// concatset DVGRPC0 S1", then "set DVGRPC0 add = DVGRPS0". The append names the concatset, so it
// is sent only if the first command was accepted. PrepareStorage must have filled m_newStorage
// before.
int CExpandUnitDlg::ConcatenateStorage() {
    m_concatset = FreeSetName("DVGRPC");
    if (RunCommand("add concatset " + m_concatset + " " + m_source.GetStorageName()) != 1) return 0;
    return RunCommand("set " + m_concatset + " add = " + m_newStorage);
}

void CExpandUnitDlg::OnOK() {
    if (ui::messageBox(this, "Do you wish to proceed expanding this unit?  The the selected devices will be added",
                       "Expand Unit", ui::MB_OKCANCEL) != ui::IDOK)
        return;
    const int concatenated = PrepareStorage() == 1 ? ConcatenateStorage() : 0;
    // Rescans even when a step was refused, since earlier commands may already have altered the
    // subsystem. The flag is cleared so that a second try starts afresh, and the dialog stays open
    // unless the concatenation went through.
    if (m_changed) {
        Rescan();
        m_changed = 0;
    }
    if (concatenated == 1) EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- Create Snapshot

CCreateSnapshotDlg::CCreateSnapshotDlg(ui::Window* parent)
    : CUnitStorageDlg(IDD_CREATE_SNAPSHOT, parent, "Add Snapshot", snap_ids::IDC_AVAILABLE, snap_ids::IDC_SELECTED,
                      "You must select either devices or sets, but not both.") {
    onClicked(snap_ids::IDC_ADD, [this] {
        if (!MoveSelection(true)) return;
        // The capacity is worked out before UpdateControls, which bases the OK, Add and Remove
        // buttons on it.
        m_selectedCapacity = ComputeSelectedCapacity();
        UpdateControls();
    });
    onClicked(snap_ids::IDC_REMOVE, [this] {
        if (!MoveSelection(false)) return;
        m_selectedCapacity = ComputeSelectedCapacity();
        UpdateControls();
    });
    onNotify(snap_ids::IDC_LUN, ui::EN_CHANGE, [this](ui::Notification&) {
        if (!modifyAccess()) return;
        m_lun = itemText(snap_ids::IDC_LUN);
        UpdateControls();
    });
    // In this dialog level 5 stands for JBOD and level 0 for a stripeset.
    onClicked(snap_ids::IDC_JBOD, [this] { OnLevel(5); });
    onClicked(snap_ids::IDC_STRIPESET, [this] { OnLevel(0); });
}

void CCreateSnapshotDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.text(snap_ids::IDC_LUN, m_lun);
    // Four characters are enough for the highest unit name CheckSamePort allows, D199.
    dx.maxChars(m_lun, 4);
}

bool CCreateSnapshotDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return true;
    CSubsystemHelper& helper = frame->GetHelper();
    const double c = m_source.m_capacity;
    // Picks the starting level by what is free. A JBOD source of 9 GB starts as JBOD if one free
    // disk of that size exists, otherwise as a stripeset. Other sources prefer a stripeset,
    // provided free disks or an unused stripeset can hold the capacity, and fall back to JBOD.
    if (m_source.m_setType == kSetNone)
        m_raidLevel = helper.HasFreeDeviceOfSize(c) ? 5 : 0;
    else
        m_raidLevel = helper.HasFreeDevicesTotalling(c) || helper.HasUnusedStripesetOfSize(c) ? 0 : 5;
    Refresh();
    // Returns false because Refresh has already put the focus in the LUN field.
    return false;
}

// Clears the other radio button and starts the selection again, because the two levels offer
// different rows.
void CCreateSnapshotDlg::OnLevel(int level) {
    if (!modifyAccess()) return;
    button(level == 5 ? snap_ids::IDC_STRIPESET : snap_ids::IDC_JBOD).setCheck(0);
    m_raidLevel = level;
    Refresh();
}

// Rebuilds the dialog for the current level and drops earlier picks. The capacity is reset
// together with the selected list, as the two must agree when UpdateControls runs at the end and
// settles the buttons set provisionally here.
void CCreateSnapshotDlg::Refresh() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return;
    CSubsystemHelper& helper = frame->GetHelper();
    const double c = m_source.m_capacity;
    m_selectedCapacity = 0;
    Selected().resetContent();
    enableItem(snap_ids::IDC_JBOD, helper.HasFreeDeviceOfSize(c) != 0);
    enableItem(snap_ids::IDC_STRIPESET, helper.HasFreeDevicesTotalling(c) || helper.HasUnusedStripesetOfSize(c));
    for (int id :
         {snap_ids::IDC_INFO, snap_ids::IDC_SELECTED, snap_ids::IDC_AVAILABLE, snap_ids::IDC_LUN, snap_ids::IDC_ADD})
        enableItem(id, true);
    for (int id : {snap_ids::IDC_REMOVE, static_cast<int>(ui::IDOK)}) enableItem(id, false);
    setText("Create Snapshot for unit " + m_source.GetName());
    FillAvailableList();
    CSubsystemHelper::SelectAllAndFocus(edit(snap_ids::IDC_LUN));
    setItemText(snap_ids::IDC_INFO, InfoText());
    UpdateControls();
}

// Stripesets appear only at level 0, and only if unused and at least as large as the source,
// because one of them has to hold the whole snapshot.
void CCreateSnapshotDlg::FillAvailableList() {
    ui::ListBox& list = Available();
    list.resetContent();
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || !m_model) return;
    const double c = m_source.m_capacity;
    if (m_raidLevel == 0) {
        for (std::size_t i = 0; i < m_model->storageSets.size(); ++i) {
            const CStorageSetRecord& set = m_model->storageSets[i];
            if (set.Get("Set_Type") != "stripeset" || set.Get("Set_UsedBy_Num") != "0") continue;
            const double capacity = frame->GetHelper().GetSetCapacity(static_cast<int>(i));
            if (capacity < c) continue;
            SourceMemberEntry e{set.Get("Set_Name_Start"), capacity, SourceMemberEntry::kUnusedStripeset, ""};
            AddEntry(list, e.name + "\t\t" + gigabytes(capacity), e);
        }
    }
    for (const CDeviceRecord& device : m_model->devices) {
        if (device.Get("Device_UsedBy_Num") != "0" || device.Get("Device_Status") != "good") continue;
        const double capacity = CSubsystemHelper::BlocksToGigabytes(device.Get("Device_Size"));
        // A JBOD snapshot rests on one disk, so smaller disks are left out. For a stripeset they
        // stay listed, since several disks add up: for a 20 GB source a 12 GB disk is offered at
        // level 0 but not at level 5.
        if (m_raidLevel == 5 && capacity < c) continue;
        SourceMemberEntry e{device.Get("Device_Name_Start"), capacity, SourceMemberEntry::kDevice, ""};
        AddEntry(list, e.name + "\t" + CViewUpdater::FormatCapacity(device.Get("Device_Size")), e);
    }
    if (list.count() > 0) list.setCurSel(0);
}

// The selection must hold the source's capacity, and a new stripeset also needs two disks. For a
// 20 GB source, one 36 GB disk at level 0 fails on the count, while two of 12 GB pass with 24.
int CCreateSnapshotDlg::IsSelectionSufficient() {
    if (m_source.m_capacity > m_selectedCapacity) return 0;
    if (m_selectionKind == SourceMemberEntry::kDevice && m_raidLevel == 0 && Selected().count() < 2) return 0;
    return 1;
}

// Counts each member at the size of the smallest, as striping uses the same amount of every disk:
// 9 GB and 18 GB give 2 * 9 = 18, not 27. For a single disk or set this is its own capacity. The
// starting value -1 means no entry has been seen yet.
double CCreateSnapshotDlg::ComputeSelectedCapacity() {
    ui::ListBox& selected = Selected();
    if (selected.count() == 0) return 0;
    double smallest = -1;
    for (int i = 0; i < selected.count(); ++i)
        if (const SourceMemberEntry* e = EntryOf(selected, i))
            smallest = smallest < 0 ? e->capacity : std::min(smallest, e->capacity);
    return std::max(smallest, 0.0) * selected.count();
}

std::string CCreateSnapshotDlg::InfoText() {
    const std::string& unit = m_source.GetName();
    const double c = m_source.m_capacity;
    if (m_raidLevel == 5) {
        if (IsSelectionSufficient()) return "You have reached your selection limit of 1.";
        return format("Unit %s is %.2f GB.  You may choose exactly one disk", unit, c);
    }
    if (m_selectionKind == -1)
        return format("Unit %s is %.2f GB.  You must select a minimum of two disks with at least this capacity. "
                      "\nOr select an existing stripset if available ",
                      unit, c);
    // An existing stripeset was listed only if large enough, so this text needs no capacity check.
    if (m_selectionKind == SourceMemberEntry::kUnusedStripeset)
        return "You have selected an existing stripeset.\nThis satisfies the capacity requirement for the snapshot.";
    if (IsSelectionSufficient())
        return format("You have selected a capacity of %s%.2f GB. ", "", m_selectedCapacity) +
               " This satisfies the capacity requirement for the snapshot.";
    return format("Unit %s is %.2f GB.  You must select a minimum of two disks with at least this capacity. ", unit, c);
}

// OK needs both a LUN and enough capacity, while Add closes as soon as the capacity is reached;
// that keeps a JBOD selection to one disk and an existing stripeset to one set.
void CCreateSnapshotDlg::UpdateControls() {
    button(snap_ids::IDC_JBOD).setCheck(m_raidLevel == 5 ? 1 : 0);
    button(snap_ids::IDC_STRIPESET).setCheck(m_raidLevel == 5 ? 0 : 1);
    const bool sufficient = IsSelectionSufficient() != 0;
    enableItem(ui::IDOK, !m_lun.empty() && sufficient);
    enableItem(snap_ids::IDC_ADD, !sufficient);
    enableItem(snap_ids::IDC_REMOVE, m_selectedCapacity > 0);
    setItemText(snap_ids::IDC_INFO, InfoText());
    if (Selected().count() == 0) m_selectionKind = -1;
}

// Compares only which side of 100 the two unit numbers fall on: D5 with D42 passes, D5 with D105
// is refused with a message. A name without digits after its first letter counts as 0 and so as
// the lower range.
int CCreateSnapshotDlg::CheckSamePort() {
    const bool unitLow = unitNumber(m_source.GetName()) < 100;
    const bool lunLow = unitNumber(m_lun) < 100;
    if (unitLow == lunLow) return 1;
    ui::messageBox(this,
                   "Both the LUN being snapshotted and the LUN becoming the snapshot must be \n"
                   "on the same port.  That is, both LUN Id's must either be D0 to D99 or both must be D100 to D199",
                   CAppletApp::RunningProfile().appTitle, ui::MB_OK);
    return 0;
}

// Leaves in m_storage the name the snapshot command will use. A JBOD disk or an existing stripeset
// is initialised under its own name; several disks are first bound into a new set such as DVGRPT0,
// again with one "add" and one "init".
int CCreateSnapshotDlg::PrepareStorage() {
    ui::ListBox& selected = Selected();
    if (selected.count() == 0) return 0;
    if (m_raidLevel == 5 || m_selectionKind != SourceMemberEntry::kDevice) {
        const SourceMemberEntry* e = EntryOf(selected, selected.curSel());
        if (!e) return 0;
        m_storage = e->name;
        return RunCommand("init " + m_storage);
    }
    m_storage = FreeSetName("DVGRPT");
    return CreateSet("st", m_storage);
}

void CCreateSnapshotDlg::OnOK() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return;
    CSubsystemHelper& helper = frame->GetHelper();
    // All checks of the LUN come before PrepareStorage, because that step already sends commands
    // that initialise disks or create a set.
    if (!helper.ValidateLunName(m_lun)) return;
    if (!CheckSamePort()) return;
    if (helper.IsLunIdNameUsed(m_lun) != 0) return;
    if (PrepareStorage() != 1) return;
    const int added = RunCommand("add snapshot_unit " + m_lun + " " + m_storage + " " + m_source.GetName());
    // Runs whether or not the snapshot was accepted, as the storage prepared for it has already
    // changed the subsystem. The dialog closes only on success.
    Rescan();
    if (added == 1) EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- the main view's commands

namespace {

// The current virtual-disk row's text, or empty.
std::string currentRowText(CAppletView& view) {
    ui::ListView& list = view.VirtualDiskList();
    const int row = view.m_currentVirtualDisk;
    return row >= 0 && row < list.itemCount() ? list.itemText(row, 0) : std::string();
}

// Opens dialog D for the current row once modify access is granted. An empty row text, a missing
// frame or session, or refused access ends it silently here. The source is loaded before DoModal,
// as the dialog's title and lists are built from it.
template <class D>
void runOnCurrentUnit(CAppletView& view) {
    const std::string text = currentRowText(view);
    CMainFrame* frame = CMainFrame::Get();
    if (text.empty() || !frame || !frame->m_session || frame->m_session->EnsureModifyAccess() != 0) return;
    D dialog(nullptr);
    // The dialog sends its commands itself and shows the controller's refusals.
    if (dialog.LoadSource(text)) static_cast<void>(dialog.DoModal());
}

}  // namespace

// Offline the model is a configuration file, not the subsystem: a snapshot or expansion
// worked out from it must not reach the live controller.
void CAppletView::OnCreateSnapshot() {
    if (!Offline()) runOnCurrentUnit<CCreateSnapshotDlg>(*this);
}

void CAppletView::OnExpand() {
    if (!Offline()) runOnCurrentUnit<CExpandUnitDlg>(*this);
}

}  // namespace kxwin
