/*
 * Lays out the main view around one splitter and carries out the user's changes to virtual disks,
 * new devices and set members. The changes share a pattern: ask or send first, judge the outcome,
 * and rescan only if something may have changed on the subsystem. A flag that is up only while a
 * mouse release is handled lets the layout tell the end of a splitter drag from any other resize.
 */
#include "window/kxm59/kxm59_view.h"

#include "platform/ui/effects.h"
#include "platform/ui/menu.h"
#include "window/command/cli_command.h"
#include "window/command/reply_judge.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/applet_form_ids.h"

namespace kxm59 {

namespace ui = platform::ui;

namespace {
// Marks that no delete command went out. It must differ from whatever DeleteVirtualDisk returns,
// or the rescan after a deletion would be left out.
constexpr int kNothingSent = 2;
// The splitter starts this far from the top of the view.
constexpr int kFirstSplit = 80;
}  // namespace

CKxm59View::CKxm59View() { m_lowerSplitter = kFirstSplit; }

void CKxm59View::RecalcLayout(int w, int h) {
    // This comes before the size check, so the association controls are hidden even while the view
    // has no area.
    for (int id : {kxwin::applet_form_ids::IDC_ASSOCIATION_LIST, kxwin::applet_form_ids::IDC_ASSOCIATION_CAPTION})
        if (ui::Window* control = findDescendant(id)) control->show(false);
    if (w <= 0 || h <= 0) return;
    const int split = m_lowerSplitter;
    auto place = [this](int id, int x, int y, int cw, int ch) {
        if (ui::Window* control = findDescendant(id)) control->move(ui::Rect::xywh(x, y, cw, ch), true);
    };
    // With a width of 400, a height of 300 and the split at 80, the usual cut of 21 makes the list
    // 379 wide and 60 high. The physical view then starts at y 97 and is 195 high.
    const int cut = m_dragEnding ? Traits().listWidthCutAfterDrag.value : kListWidthCut;
    place(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_LIST, 10, 12, w - cut, split - 20);
    place(kxwin::applet_form_ids::IDC_PHYSICAL_VIEW, 10, split + 17, w - 20, h - split - 25);
    place(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_CAPTION, 10, 0, w - 20, 13);
    place(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION, 10, split + 4, w - 20, 13);
}

void CKxm59View::OnLButtonUp(ui::Point p) {
    // The drag state is read before the shared handler runs, since that handler deals with the
    // release. The flag is taken down afterwards so that later layouts use the usual cut.
    m_dragEnding = m_draggingLower != 0;
    kxwin::CAppletView::OnLButtonUp(p);
    m_dragEnding = false;
}

void CKxm59View::TrimVirtualDiskMenu(ui::Menu& menu, int) {
    for (int id : {kxwin::ID_MOVE_INITIATOR, kxwin::ID_CREATE_SNAPSHOT, kxwin::ID_EXPAND}) menu.removeCommand(id);
}

void CKxm59View::DeleteVirtualDisks(kxwin::CCliCommand& command, const std::vector<int>& rows, LockScope& lock) {
    kxwin::CSubsystemHelper& helper = *Helper();
    int result = kNothingSent;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const std::string name = UnitNameOfRow(*row);
        // The unit is looked up again by name for each row. If it is gone, the profile decides:
        // either the walk ends and the steps after the loop still run, or the method returns with
        // no repaint and leaves the lock as it is.
        if (helper.FindUnit(name) < 0) {
            if (Traits().missingRecordEndsOnlyTheWalk) break;
            return;
        }
        const int answer = ui::messageBox(this, "Deleting Virtual Disk " + name + ", continue?", "Delete Virtual Disk",
                                          ui::MB_YESNOCANCEL | ui::MB_ICONINFORMATION);
        // Cancel does not undo deletions already sent, so the code after the loop still rescans
        // for those.
        if (answer == ui::IDCANCEL) break;
        if (answer == ui::IDYES) result = command.DeleteVirtualDisk(name);
    }
    // The lock is given up before the rescan starts. If nothing was sent, the view is repainted
    // with a null model instead.
    lock.reset();
    Repaint(result != kNothingSent ? Rescan() : nullptr);
}

bool CKxm59View::InitializeNewDevices(kxwin::CSubsystemSession& session, const std::vector<std::string>& names) {
    int initialized = 0;
    for (const std::string& name : names) {
        if (ui::messageBox(this,
                           "Detected an unknown device " + name +
                               ".  Performing an Initialize will destroy data on this device.  Continue?",
                           "Error - Add Devices", ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
            continue;
        // A device the user declines is passed over and does not count as a failure, but a failed
        // send ends the run at once with false.
        if (!SendInitialize(session, name)) return false;
        ++initialized;
    }
    if (initialized > 0) Rescan();
    return true;
}

bool CKxm59View::SendMemberRemoval(kxwin::CSubsystemSession& session, const std::string& command, const std::string& device) {
    const std::optional<std::string> reply = session.ExecuteCommand(command);
    // A controller that refuses answers with its error text ("Error" anywhere): that is no
    // removal either.
    static constexpr kxwin::ReplyErrorRule kRemovalRefused{{"Error"}, false};
    // Everything but an accepted reply leads to the message and to false, so the caller can stop
    // there.
    if (kxwin::JudgeCommandReply(reply, kRemovalRefused) == kxwin::ReplyVerdict::kAccepted) return true;
    ui::messageBox(this, device + " cannot be removed.", "Remove Member", ui::MB_OK | ui::MB_ICONWARNING);
    return false;
}

}  // namespace kxm59
