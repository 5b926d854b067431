// The main view's configuration changes: Add devices, the delete dispatcher (virtual disks,
// devices, members of the failed set), Make and Remove Spare, Remove Member and the deletion
// of associations. Each runs under the shared rules: the offline guard, modify access, the
// configuration lock (given back on every way out), the cell walk, the rescan and repaint.
#include <cstdio>

#include "platform/base/ascii_text.h"
#include "platform/base/clock.h"
#include "platform/ui/effects.h"
#include "window/command/cli_command.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_view.h"
#include "window/ui/delete_virtual_disk_dlg.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {

// The pause between the rescans after "run config".
constexpr platform::Millis kAddDevicesRescanPause = 1000;

// The pattern must hold exactly one %s, which takes the name. The result is cut to 511 characters,
// because snprintf stops at the buffer's end and still terminates the text. DeleteDevices builds
// commands with it as well as questions, so a pattern's text can go to the controller as it
// stands.
std::string format(const char* pattern, const std::string& name) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, name.c_str());
    return text;
}

// The agent or controller gave a reply with some text in it (the composer's own rule for an
// answered command reads the text as well).
bool repliedWithText(const std::optional<std::string>& reply) { return reply && !reply->empty(); }

// The field that holds a device's name differs by profile, so the key comes from the profile's
// field names. The result is a reference; the callers here copy it into a string of their own
// before they send commands or rescan.
const std::string& deviceName(const ProfileFieldNames& fields, const CDeviceRecord& device) {
    return device.Get(fields.deviceName);
}

// The length is tested first so that entry 0 is not read from an empty list. A device without
// users gives an empty string, which matches neither "failedset" nor a user's name.
std::string firstUserOf(const CDeviceRecord& device) {
    return device.ListLength("Device_UsedBy") ? device.Entry("Device_UsedBy", 0) : std::string();
}

}  // namespace

// ---------------------------------------------------------------- Add devices

void CAppletView::OnAddDevices() {
    // The family decides whether the configuration lock is held while the user plugs in the
    // devices or is taken after OK. The second emplace runs when the first did not, so the lock is
    // taken once either way. Cancel and a refused lock both return, and the scope gives back
    // whatever was held.
    CSubsystemSession* session = Session();
    if (Offline() || !session || !ModifyAccess()) return;
    LockScope lock;
    if (Traits().addsDevicesUnderLock) {
        lock.emplace(*session);
        if (!*lock) return;
    }
    if (ui::messageBox(this,
                       "Please insert the new devices into your system,\nthen press OK to have the controller scan "
                       "for these devices",
                       "Add Devices", ui::MB_OKCANCEL | ui::MB_ICONINFORMATION) != ui::IDOK)
        return;
    if (!lock) {
        lock.emplace(*session);
        if (!*lock) return;
    }
    std::string error;
    // A missing reply and an empty one both count as failure here, so the session's error text is
    // shown and no rescan follows.
    if (!repliedWithText(session->ExecuteCommand(cli_text::RunConfigCommand()))) {
        session->GetErrorText(error);
        ui::messageBox(this, error, "Error - Add Devices", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    CSubsystemModel* model = Rescan();
    // The first scan runs at once, and this loop repeats it while it fails. With addDevicesRescans
    // at 3, there are at most four scans with three pauses of 1000 ms between them. The pause
    // blocks this thread.
    for (int i = 0; i < Traits().addDevicesRescans && !model; ++i) {
        platform::sleepMs(kAddDevicesRescanPause);
        model = Rescan();
    }
    // The names are collected as copies before the first initialize command goes out, so that step
    // does not depend on the device records staying in place.
    std::vector<std::string> blank;
    for (const CDeviceRecord& d : session->GetModel().devices)
        if (IsUnknownDevice(d)) blank.push_back(deviceName(session->GetProfile().fields, d));
    if (!InitializeNewDevices(*session, blank)) return;
    // With the trait unset the lock goes back before the repaint. Otherwise it is held until the
    // function returns. When every scan failed, model is null and the displays are left as they
    // were.
    if (!Traits().repaintsAddedDevicesUnderLock) lock.reset();
    if (model) Repaint(model);
}

const ViewTraits& CAppletView::Traits() { return CAppletApp::RunningProfile().traits.view; }

// An empty size field marks a device that has still to be initialized. Overrides can use another
// test, since OnAddDevices relies on this answer alone.
bool CAppletView::IsUnknownDevice(const CDeviceRecord& device) const { return device.Get("Device_Size").empty(); }

// Stops at the first device that fails, so the names after it get no command. With an empty list
// it returns true and Add Devices goes on to its repaint.
bool CAppletView::InitializeNewDevices(CSubsystemSession& session, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (!SendInitialize(session, name)) return false;
    return true;
}

bool CAppletView::SendInitialize(CSubsystemSession& session, const std::string& device) {
    if (repliedWithText(session.ExecuteCommand(cli_text::InitializeDeviceCommand(device)))) return true;
    std::string error;
    session.GetErrorText(error);
    ui::messageBox(this, error, "Initialize Error", ui::MB_OK | ui::MB_ICONWARNING);
    return false;
}

// ---------------------------------------------------------------- Delete

void CAppletView::OnDeleteVirtualDisks() {
    // DeleteSelection picks its branch by the selected rows. Without this test, the virtual-disk
    // command with no row selected would go on to delete the devices selected in the picture.
    if (VirtualDiskList().selectedCount() == 0) {
        ui::messageBox(this, "No Virtual Disks selected to Delete!", "Delete Virtual Disk",
                       ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    DeleteSelection();
}

void CAppletView::OnDeleteDevices() {
    // The reverse test: a selected row would send DeleteSelection to the virtual disks, so the
    // device command refuses while any row is selected.
    if (VirtualDiskList().selectedCount() != 0) {
        ui::messageBox(this, "No devices selected to Delete!", "Delete devices", ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    DeleteSelection();
}

void CAppletView::DeleteSelection() {
    CMainFrame* frame = Frame();
    // The order matters: ModifyAccess comes last, so it is not asked when the view is offline or
    // has no frame or session. The composer and the session used below depend on these tests.
    if (Offline() || !frame || !Session() || !ModifyAccess()) return;
    LockScope lock(std::in_place, *Session());
    if (!*lock) return;
    std::unique_ptr<CCliCommand> command = frame->MakeComposer();
    const std::vector<int> rows = SelectedVirtualDiskRows();
    // The lock is handed over by reference so that the branch can give it back before it repaints.
    // If the branch returns early, this function's scope releases it.
    if (!rows.empty()) DeleteVirtualDisks(*command, rows, lock);
    else DeleteDevices(lock);
}

void CAppletView::DeleteVirtualDisks(CCliCommand& command, const std::vector<int>& rows, LockScope& lock) {
    CSubsystemHelper& helper = *Helper();
    enum { kYes, kNo, kSkip, kCancel, kBoth, kRemoteCopySet };
    // The value 2 means that nothing has been deleted yet. The commands below overwrite it, and
    // while it is still 2 after the walk no rescan is made.
    int last = 2;
    CDeleteVirtualDiskDlg dialog(this);
    // The rows are walked from the last to the first, and the unit is looked up again by name for
    // each row, so no unit index is carried over from one deletion to the next.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const std::string name = UnitNameOfRow(*row);
        const int unitIndex = helper.FindUnit(name);
        if (unitIndex < 0) return;
        const CUnitRecord& unit = helper.CurrentModel().units[static_cast<std::size_t>(unitIndex)];
        const std::string& current = unit.Get(keys::kCurrentSnapshot);
        int answer = kSkip;
        // A unit that is neither used nor being snapshotted gets a plain question. The other cases
        // are tried after this one, so a unit that is free in both fields does not reach the
        // remote copy dialog.
        if (platform::iequals(unit.Get(helper.Profile().fields.unitUsedBy), "disable") && current == "disable") {
            const int box = ui::messageBox(this, format("Deleting Virtual Disk %s, continue?", name),
                                           "Delete Virtual Disk", ui::MB_YESNOCANCEL | ui::MB_ICONINFORMATION);
            answer = box == ui::IDYES ? kYes : box == ui::IDNO ? kNo : kCancel;
        } else if (helper.IsRemoteCopySetUnit(unitIndex)) {
            dialog.m_unitName = name;
            // One dialog object serves the whole walk, so the unit name is set before each
            // showing. Any result other than its three named ones, such as closing it, counts as
            // Cancel.
            const int result = dialog.DoModal();
            answer = result == CDeleteVirtualDiskDlg::kDeleteRemoteCopySet ? kRemoteCopySet
                     : result == CDeleteVirtualDiskDlg::kDeleteBoth        ? kBoth
                     : result == CDeleteVirtualDiskDlg::kSkip              ? kSkip
                                                                           : kCancel;
        } else {
            // The first reason that applies is the one shown: a remote copy target that is also
            // being snapshotted is reported as a target. The answer stays kSkip, so the unit is
            // left alone and the walk goes on.
            const char* why = helper.IsRemoteCopyTarget(unitIndex)  ? "Unit %s is a Remote Copy Set Target and cannot be deleted"
                              : current != "disable"                ? "Unit %s is being snapshotted at this time and cannot be deleted"
                              : helper.IsAssociationMember(unitIndex) ? "Unit %s is an Association Log and cannot be deleted"
                                                                    : nullptr;
            if (why)
                ui::messageBox(this, format(why, name), "Delete Virtual Disk", ui::MB_OK | ui::MB_ICONINFORMATION);
        }
        switch (answer) {
        case kYes:
            last = command.DeleteVirtualDisk(name);
            break;
        case kBoth:
            CCliCommand::DeleteRemoteCopySet(*Frame(), unitIndex);
            last = command.DeleteVirtualDisk(name);
            break;
        case kRemoteCopySet:
            if (CCliCommand::DeleteRemoteCopySet(*Frame(), unitIndex) == 1) last = 0;
            break;
        case kCancel:
            return;
        default:
            break;
        }
    }
    // The rescan runs while the lock is still held, and the repaint after it is released. When
    // nothing was sent, model is null and Repaint draws the current model again.
    CSubsystemModel* model = last != 2 ? Rescan() : nullptr;
    lock.reset();
    Repaint(model);
}

void CAppletView::DeleteDevices(LockScope& lock) {
    CSubsystemSession& session = *Session();
    CSubsystemHelper& helper = *Helper();
    bool nothingSent = true;
    bool lastNo = false;
    int handled = 0;
    int last = 2;
    // A Yes/No question of the walk; remembers whether it was declined.
    auto yes = [&](const std::string& text, unsigned icon) {
        // lastNo reflects the latest question alone, so a later Yes clears an earlier No. The
        // closing message below depends on this.
        lastNo = ui::messageBox(this, text, "Delete Device", ui::MB_YESNO | icon) != ui::IDYES;
        return !lastNo;
    };
    // A delete whose reply is missing or empty: the connection's error, and the command ends.
    // The program stays: ending it without a word on one lost reply would look like a crash
    // and drop the connection the user still has.
    auto send = [&](const std::string& command) {
        if (repliedWithText(session.ExecuteCommand(command))) return true;
        std::string error;
        session.GetErrorText(error);
        ui::messageBox(this, error, "Delete Device", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    };
    for (const auto& [p, t] : TakenCells()) {
        // TakenCells gives port indexes from 0, while the look-up counts ports from 1: the pair
        // (0, 3) is searched as port 1, target 3. The other walks over the cells add the same 1.
        const int d = helper.FindDeviceByPortTarget(p + 1, t);
        if (d < 0) {
            // Leaving the loop still reaches the closing message, the unlock and the repaint.
            // Returning skips all three, and the caller's scope gives the lock back.
            if (Traits().missingRecordEndsOnlyTheWalk) break;
            return;
        }
        const CDeviceRecord& device = helper.CurrentModel().devices[static_cast<std::size_t>(d)];
        const std::string name = deviceName(helper.Profile().fields, device);
        // The user count is kept as text, so it is compared with "0" and not with a number.
        if (device.Get("Device_UsedBy_Num") == "0") {
            if (!yes(format("Deleting device %s, continue?", name), ui::MB_ICONWARNING)) continue;
            if (!send("Delete " + name)) return;
            nothingSent = false;
            ++handled;
            last = 1;
        } else if (platform::iequals(firstUserOf(device), "failedset")) {
            // A failed-set member takes two commands with a question for each. The delete is
            // offered after the removal went through, so the user can take the device out of the
            // set and still keep it.
            if (yes(format("Remove device %s from FAILEDset?", name), 0)) {
                if (!send(format("Delete failedset %s", name))) return;
                nothingSent = false;
                if (yes(format("Delete device %s, continue?", name), 0)) {
                    if (!send(format("Delete %s", name))) return;
                }
            }
            ++handled;
            last = 1;
        } else {
            ui::messageBox(this, name + " is part of another configuration.", "Device Delete",
                           ui::MB_OK | ui::MB_ICONWARNING);
            ++handled;
            last = 2;
        }
    }
    // For example, one free device answered with No leaves nothingSent and lastNo both true. A
    // family with quietAfterLastNo then shows no box, and the others report that nothing was
    // selected.
    if (nothingSent && !(lastNo && Traits().quietAfterLastNo))
        ui::messageBox(this, "Nothing selected to Delete!", "Delete", ui::MB_OK | ui::MB_ICONWARNING);
    lock.reset();
    CSubsystemModel* model = handled >= 1 && last != 2 ? Rescan() : nullptr;
    Repaint(model);
}

// ---------------------------------------------------------------- spares

void CAppletView::SpareSelected(bool make) {
    CMainFrame* frame = Frame();
    CSubsystemSession* session = Session();
    CSubsystemHelper* helper = Helper();
    if (Offline() || !frame || !session || !helper) return;
    std::unique_ptr<CCliCommand> command = frame->MakeComposer();
    if (!ModifyAccess()) return;
    LockScope lock(std::in_place, *session);
    if (!*lock) return;
    int counted = 0;
    bool anySuccess = false;
    for (const auto& [p, t] : TakenCells()) {
        // Counted before the look-up, so a selected cell without a record does not bring up the
        // message that no devices were selected.
        ++counted;
        const int d = helper->FindDeviceByPortTarget(p + 1, t);
        // The walk ends there; what went through before is still shown after the rescan.
        if (d < 0) break;
        const std::string name = deviceName(helper->Profile().fields, helper->CurrentModel().devices[static_cast<std::size_t>(d)]);
        // The composer's -1 stands for failure here. Any other result makes the rescan worthwhile,
        // even if a later device fails.
        const int result = make ? command->MakeSpare(name) : command->RemoveSpare(name);
        // Each device that went through counts, not only the last one.
        if (result != -1) anySuccess = true;
    }
    lock.reset();
    if (anySuccess) Repaint(Rescan());
    if (counted == 0) ReportNoSpareCandidates(make);
}

void CAppletView::ReportNoSpareCandidates(bool make) {
    if (make)
        ui::messageBox(this, "No Devices selected to Make Spare!", "Make Spare", ui::MB_OK | ui::MB_ICONWARNING);
    else
        ui::messageBox(this, "No Devices selected to Remove Spare!", "Remove Spare", ui::MB_OK | ui::MB_ICONWARNING);
}

void CAppletView::SpareContext(bool make) {
    CMainFrame* frame = Frame();
    CSubsystemHelper* helper = Helper();
    if (Offline() || !frame || !helper) return;
    std::unique_ptr<CCliCommand> command = frame->MakeComposer();
    if (!ModifyAccess()) return;
    if (m_contextKind == kContextDevice) {
        // The port of the context menu is already the model's port, so no 1 is added here as in
        // the walks over the selected cells.
        const int d = helper->FindDeviceByPortTarget(m_contextPort, m_contextItem);
        if (d >= 0) {
            const std::string name = deviceName(helper->Profile().fields, helper->CurrentModel().devices[static_cast<std::size_t>(d)]);
            if ((make ? command->MakeSpare(name) : command->RemoveSpare(name)) == -1) return;
        }
    }
    Repaint(Rescan());
}

// ---------------------------------------------------------------- Remove Member

void CAppletView::OnRemoveMember() {
    CSubsystemSession* session = Session();
    CSubsystemHelper* helper = Helper();
    if (Offline() || !session || !helper || !ModifyAccess()) return;
    LockScope lock(std::in_place, *session);
    if (!*lock) return;
    // The loop passes over devices that cannot be removed or that the user declines, but it ends
    // with the first removal sent. With three members selected and Yes to the second, the third is
    // not asked about.
    for (const auto& [p, t] : TakenCells()) {
        const CSubsystemModel& model = helper->CurrentModel();
        const int d = helper->FindDeviceByPortTarget(p + 1, t);
        if (d < 0) return;
        const CDeviceRecord& device = model.devices[static_cast<std::size_t>(d)];
        const std::string name = deviceName(helper->Profile().fields, device);
        if (device.Get("Device_UsedBy_Num") == "0") {
            ui::messageBox(this, name + " is not a member of any virtual disk.", "Remove Member",
                           ui::MB_OK | ui::MB_ICONWARNING);
            return;
        }
        int type = kSetNone, state = kStateGood;
        // FindSet fills in type and state as well as returning the index. The index is tested
        // first, because a negative one must not reach storageSets.
        const int set = helper->FindSet(firstUserOf(device), type, state);
        if (set < 0 || !AllowsMemberRemoval(model.storageSets[static_cast<std::size_t>(set)], type, state)) {
            ui::messageBox(this, name + " cannot be removed.", "Remove Member", ui::MB_OK | ui::MB_ICONWARNING);
            continue;
        }
        const int answer = ui::messageBox(this, format("Removing member %s, continue?", name), "Remove Member",
                                          ui::MB_YESNOCANCEL | ui::MB_ICONINFORMATION);
        if (answer == ui::IDNO) continue;
        if (answer != ui::IDYES) {
            // Cancel sends nothing, so the lock is given back and the current model is drawn again
            // without a rescan.
            lock.reset();
            Repaint();
            return;
        }
        const std::string command = cli_text::RemoveMemberCommand(
            model.storageSets[static_cast<std::size_t>(set)].Get(helper->Profile().fields.setName), name);
        // The command text already holds its own copies of the set and device names. The lock is
        // released before the result is looked at, so the rescan after a success runs without it.
        const bool good = SendMemberRemoval(*session, command, name);
        lock.reset();
        if (good) Repaint(Rescan());
        return;
    }
}

// This base rule needs a set in the good state and one of the five types listed. A reconstructing
// or failed set is refused whatever its type. The record itself is not read here and is there for
// overrides.
bool CAppletView::AllowsMemberRemoval(const CStorageSetRecord&, int type, int state) const {
    return state == kStateGood && (type == kSetMirrorset || type == kSetRaid10 || type == kSetRaidset ||
                                   type == kSetConcatStripeset || type == kSetConcatRaidset);
}

bool CAppletView::SendMemberRemoval(CSubsystemSession& session, const std::string& command, const std::string&) {
    return Helper()->CheckCommandReply(session.ExecuteCommand(command), command, "Reduce Member") == 1;
}

// ---------------------------------------------------------------- associations

void CAppletView::OnDeleteAssociations() {
    if (AssociationList().selectedCount() == 0) {
        ui::messageBox(this, "No Associations selected to Delete!", "Delete Associations",
                       ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    DeleteAssociations();
}

int CAppletView::SendAssociationCommand(const std::string& command, const std::string& title) {
    CMainFrame* frame = Frame();
    CSubsystemSession* session = Session();
    if (!frame || !session || !Helper()) return 0;
    // The connection type is read once, so the lock request and the release below follow the same
    // decision. Other connection types send the command without this lock.
    const bool agent = frame->m_connectionType == ConnectionType::Agent;
    // The lock's outcome does not stop the command (a refusal has shown its box).
    if (agent) (void)session->ObtainAgentConfigLock();
    const int result = Helper()->CheckCommandReply(session->ExecuteCommand(command), command, title);
    if (agent) session->ReleaseAgentConfigLock();
    return result;
}

void CAppletView::DeleteAssociations() {
    // A configuration file shown offline is not the subsystem: nothing is sent for it.
    if (Offline() || !Model() || !ModifyAccess()) return;
    ui::ListView& list = AssociationList();
    int answer = 0;
    bool deleted = false;
    // Rows are not removed during the walk, because the refresh waits until its end, so the row
    // numbers stay valid. Cancel stops the walk, while No goes on to the next selected row.
    for (int row = 0; row < list.itemCount() && answer != ui::IDCANCEL; ++row) {
        if (!list.itemState(row, ui::LVIS_SELECTED)) continue;
        const std::string name = list.itemText(row, 0);
        CSubsystemModel* model = Model();
        // The text in the first column is the key into the model's associations. A row whose name
        // the model does not hold is passed over without a message.
        auto found = model->associations.find(name);
        if (found == model->associations.end()) continue;
        if (found->second.Get("Assoc_Log") != "disable") {
            ui::messageBox(this, format("Association %s has a log and cannot be deleted.", name),
                           "Delete Association", ui::MB_OK);
            continue;
        }
        answer = ui::messageBox(this, format("Do you wish to delete Association %s ?", name),
                                "Delete Association Verification", ui::MB_YESNOCANCEL);
        if (answer == ui::IDYES && SendAssociationCommand("Delete " + name, "Deleting Associations") == 1)
            deleted = true;
    }
    // One successful delete is enough for a refresh, even if the user cancelled later. If none
    // succeeded, the displays stay as they are.
    if (deleted) Refresh();
}

}  // namespace kxwin
