/*
 * Repaints the main window from a subsystem model: the device picture, the virtual-disk and
 * association lists with their captions, and the status icons. UpdateViews runs the steps in an
 * order that matters, because filling the virtual-disk list sets m_attention and the status report
 * then reads it. The frame, its active view and the helper are looked up afresh at each use, and a
 * step that lacks one of them gives up quietly. The running profile supplies field names and the
 * rules that differ between programs. Working out a unit's state can also rewrite the Set_State
 * text in the model.
 */
#include "window/ui/view_updater.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/viewctl/physical_view_control.h"
#include "window/profile/program_profile.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/manager_dispatch.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::iequals;
using platform::viewctl::PhysicalViewControl;
using platform::viewctl::deviceCell;

namespace {


// The first storage set of the model with that name, case ignored.
int findSetIn(const CSubsystemModel& model, std::string_view setNameField, const std::string& name) {
    for (std::size_t i = 0; i < model.storageSets.size(); ++i)
        if (iequals(model.storageSets[i].Get(setNameField), name)) return static_cast<int>(i);
    return -1;
}

// Just the first user decides how a device is drawn; a device without users gives the empty text.
std::string firstUser(const CDeviceRecord& device) {
    return device.ListLength("Device_UsedBy") > 0 ? device.Entry("Device_UsedBy", 0) : std::string();
}

// Compares with case and walks the state list itself, which may be shorter than the member list.
int countMembersIn(const CStorageSetRecord& set, std::string_view state) {
    int n = 0;
    for (std::size_t i = 0; i < set.ListLength("Set_Member_State"); ++i)
        if (set.Entry("Set_Member_State", i) == state) ++n;
    return n;
}

CSubsystemHelper* helper() {
    CMainFrame* frame = CMainFrame::Get();
    return frame ? &frame->GetHelper() : nullptr;
}

// The state of a controller record: 0 good, 1 none shown, 2 failed.
int controllerState(const CControllerRecord* c) {
    if (!c) return 1;
    const std::string& status = c->Get("Controller_Status");
    if (status == "bad") return 2;
    // A controller that reports good but has no SCSI ID counts as failed.
    if (status == "good") return c->Get("Controller_Scsi_Id").empty() ? 2 : 0;
    return 1;
}

}  // namespace

// The result is a reference, so there is nothing to return without a frame; unlike the other
// lookups here, this one ends the program.
const ProgramProfile& CViewUpdater::Profile() const {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) {
        std::fputs("a view updater used without the main frame that made it\n", stderr);
        std::abort();
    }
    return frame->Profile();
}

PhysicalViewControl* CViewUpdater::PhysicalView() {
    CMainFrame* frame = CMainFrame::Get();
    ui::View* view = frame ? frame->GetActiveView() : nullptr;
    return view ? dynamic_cast<PhysicalViewControl*>(view->findDescendant(applet_form_ids::IDC_PHYSICAL_VIEW))
                : nullptr;
}

CAppletView* CViewUpdater::AppletView() {
    CMainFrame* frame = CMainFrame::Get();
    return frame ? dynamic_cast<CAppletView*>(frame->GetActiveView()) : nullptr;
}

void CViewUpdater::SetViewFile(const std::string& file) {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return;
    // The name is kept in the frame even when no picture control exists yet, because
    // FillPhysicalView draws devices only while it is not empty.
    frame->m_viewFiles = file;
    if (auto* control = PhysicalView()) control->setViewFile(file);
    if (!file.empty()) UpdatePalette();
}

void CViewUpdater::UpdatePalette() {
    CMainFrame* frame = CMainFrame::Get();
    auto* control = PhysicalView();
    if (!frame || !control) return;
    frame->m_palette.reset();
    auto palette = std::make_unique<ui::Palette>();
    const std::vector<std::uint8_t> logical = control->palette();
    palette->create(std::vector<unsigned char>(logical.begin(), logical.end()));
    frame->m_palette = std::move(palette);
}

void CViewUpdater::UpdateViews(CSubsystemModel* model) {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return;
    frame->BeginWaitCursor();
    // Each fill clears its own part before it looks at the model, so a null model empties the
    // picture and the lists.
    FillPhysicalView(model);
    FillVirtualDiskList(model);
    FillAssociationList(model);
    ReportSubsystemStatus();
    frame->EndWaitCursor();
    if (ui::View* view = frame->GetActiveView()) view->updateWindow();
    frame->invalidate(true);
}

// ---------------------------------------------------------------- the picture

void CViewUpdater::ClearPhysicalView() {
    PhysicalViewControl* control = PhysicalView();
    if (!control) return;
    for (int p = 0; p < platform::viewctl::kPorts; ++p)
        for (int t = 0; t < platform::viewctl::kTargets; ++t) control->setCellState(deviceCell(p, t), 0x10001);
    // The upper part 0x50000 marks a controller and the low 1 is controllerState's "none shown".
    control->setCellState(platform::viewctl::kControllerCell1, 0x50001);
    control->setCellState(platform::viewctl::kControllerCell2, 0x50001);
}

std::int32_t CViewUpdater::GetDeviceKind(CSubsystemModel* model, int deviceIndex) {
    if (!model || deviceIndex < 0 || static_cast<std::size_t>(deviceIndex) >= model->devices.size()) return -1;
    const std::string& type = model->devices[static_cast<std::size_t>(deviceIndex)].Get("Device_Type");
    // The kind sits above the low 16 bits, which leaves those free for the port and target of a
    // cell number. Callers must test for -1 before combining it.
    if (type == "disk") return 0x10000;
    if (type == "tape") return 0x20000;
    if (type == "cdrom") return 0x30000;
    return -1;
}

void CViewUpdater::FillPhysicalView(CSubsystemModel* model) {
    ClearPhysicalView();
    CMainFrame* frame = CMainFrame::Get();
    PhysicalViewControl* control = PhysicalView();
    // The picture has been cleared by now, so leaving here shows it empty rather than with the
    // devices of an earlier model.
    if (!frame || !control || !model || frame->m_viewFiles.empty()) return;
    for (std::size_t i = 0; i < model->devices.size(); ++i) {
        const CDeviceRecord& d = model->devices[i];
        const std::int32_t kind = DeviceCellKind(model, static_cast<int>(i));
        // Ports count from 1 in the record and from 0 in the picture. A port text without a number
        // reads as 0, becomes -1 and is skipped below.
        const int port = platform::leadingNumberOrZero(d.Get("Device_Port")) - 1;
        const int target = platform::leadingNumberOrZero(d.Get("Device_Target"));
        // An unknown type names no cell.
        if (kind < 0 || port < 0 || port >= platform::viewctl::kPorts || target < 0 ||
            target >= platform::viewctl::kTargets)
            continue;
        // A disk on port 2, target 3 has port index 1 and so addresses cell 0x10000 | 0x100 | 3 =
        // 0x10103.
        control->setCellState(kind | (port << 8) | target, DeviceCellState(model, static_cast<int>(i)));
    }

    const CControllerRecord* self = model->ThisController();
    const CControllerRecord* other = model->controllerCount > 1 ? model->OtherController() : nullptr;
    int s0 = controllerState(self);
    // With a single controller in the model the second one is drawn as "none shown", whatever its
    // record holds.
    int s1 = model->controllerCount > 1 ? controllerState(other) : 1;
    const bool swapped = SwapsControllerCells(self);
    // The cell of a SCSI ID (0: none).
    auto cellOf = [&](const std::string& id) {
        if (id == "7") return swapped ? 1 : 2;
        if (id == "6") return swapped ? 2 : 1;
        return 0;
    };
    // Gives a copy, and the empty text for a missing record, so the redundancy tests below need no
    // null checks.
    auto field = [](const CControllerRecord* c, const char* name) { return c ? c->Get(name) : std::string(); };
    const std::string selfRedundancy = field(self, "Controller_Redundancy");
    // The second record is asked for even when the model counts one controller, since its
    // redundancy and ID can still settle the placement.
    const std::string otherRedundancy = field(other ? other : model->OtherController(), "Controller_Redundancy");
    const std::string otherId = field(other ? other : model->OtherController(), "Controller_Scsi_Id");
    auto dualOrMultibus = [](const std::string& r) { return r == "dual" || r == "multibus"; };
    int selfCell = 0, otherCell = 0;
    // The first rule that matches places both controllers. A lone controller takes the cell of ID
    // 6, which is 1, or 2 when swapped; 3 minus a cell gives its partner, so 1 and 2 change
    // places.
    if (selfRedundancy == "single") {
        s1 = 1;
        selfCell = cellOf("6");
        otherCell = selfCell ? 3 - selfCell : 0;
    } else if (otherRedundancy == "single") {
        // Here the other controller is the lone one: this one is drawn as "none shown" and just
        // takes the cell left over.
        s0 = 1;
        otherCell = cellOf(PlacementId(otherId, true));
        selfCell = otherCell ? 3 - otherCell : 0;
    } else if (dualOrMultibus(selfRedundancy)) {
        selfCell = cellOf(field(self, "Controller_Scsi_Id"));
        otherCell = selfCell ? 3 - selfCell : 0;
    } else if (dualOrMultibus(otherRedundancy)) {
        // Reached when this controller's own redundancy settles nothing, so the other one's ID
        // places both.
        otherCell = cellOf(otherId);
        selfCell = otherCell ? 3 - otherCell : 0;
    }
    // Cell 0 means that no ID or redundancy gave a place; both cells then keep the state set by
    // ClearPhysicalView.
    if (selfCell) control->setCellState(0x50000 | selfCell, 0x50000 | s0);
    if (otherCell) control->setCellState(0x50000 | otherCell, 0x50000 | s1);
    UpdatePalette();
}

std::int32_t CViewUpdater::DeviceCellKind(CSubsystemModel* model, int deviceIndex) {
    return GetDeviceKind(model, deviceIndex);
}

std::int32_t CViewUpdater::DeviceCellState(CSubsystemModel* model, int deviceIndex) {
    // The upper part is the same for disk, tape and CD-ROM; the cell number is what carries the
    // kind.
    return 0x10000 | GetDeviceState(model, deviceIndex);
}

int CViewUpdater::GetDeviceState(CSubsystemModel* model, int deviceIndex) {
    if (!model || deviceIndex < 0 || static_cast<std::size_t>(deviceIndex) >= model->devices.size())
        return kDeviceNormal;
    const CDeviceRecord& d = model->devices[static_cast<std::size_t>(deviceIndex)];
    // The tests run from strongest to weakest: the device's own bad status wins over its use, and
    // the two special set names are tried before the model's sets, where they need not appear.
    if (d.Get("Device_Status") == "bad") return kDeviceFailed;
    if (d.Get("Device_UsedBy_Num") == "0") return kDeviceUnused;
    const std::string user = firstUser(d);
    if (iequals(user, "SPARESET")) return kDeviceSpare;
    if (iequals(user, "FAILEDSET")) return kDeviceFailed;
    if (findSetIn(*model, Profile().fields.setName, user) < 0) return kDeviceNormal;
    const std::string& name = d.Get(Profile().fields.deviceName);
    for (const CStorageSetRecord& set : model->storageSets) {
        if (!iequals(set.Get(Profile().fields.setName), user)) continue;
        for (std::size_t m = 0; m < set.ListLength("Set_Member"); ++m) {
            if (set.Entry("Set_Member", m) != name) continue;
            // A member without an entry in the state list gets the empty text, which counts as
            // normal below.
            const std::string state = m < set.ListLength("Set_Member_State") ? set.Entry("Set_Member_State", m) : "";
            if (state == "NORMAL" || state == "NORMALIZING" || state.empty()) return kDeviceNormal;
            if (state == "COPYING") return kDeviceCopying;
            // One rebuilding member is shown as copying, several as normal. With NORMAL,
            // RECONSTRUCTING, NORMAL the count is 1 and the device is copying; with three times
            // RECONSTRUCTING it is 3 and each member is drawn normal. UnitState draws a similar
            // line when it tells rebuilding from initialising.
            if (state == "RECONSTRUCTING")
                return countMembersIn(set, "RECONSTRUCTING") == 1 ? kDeviceCopying : kDeviceNormal;
        }
    }
    return kDeviceNormal;
}

int CViewUpdater::SelectVirtualDiskMembers(const std::string& unitName, CSubsystemModel* model, int deselectFirst) {
    PhysicalViewControl* control = PhysicalView();
    if (!control) return 1;
    // Any other value keeps the present selection, so the members of several units can be gathered
    // by repeated calls.
    if (deselectFirst == 1)
        for (int p = 0; p < platform::viewctl::kPorts; ++p)
            for (int t = 0; t < platform::viewctl::kTargets; ++t) control->setCellSelected(deviceCell(p, t), false);
    CSubsystemHelper* h = helper();
    if (!model || !h) return 1;
    const int unitIndex = h->FindUnit(unitName);
    // FindUnit is not given the model, so its index is checked against this model before use.
    if (unitIndex < 0 || static_cast<std::size_t>(unitIndex) >= model->units.size()) return 1;
    // A name that matches no device is passed over, which lets the callers below hand in member
    // names unchecked.
    auto select = [&](const std::string& deviceName) {
        const int d = h->FindDevice(*model, deviceName);
        if (d < 0) return;
        const CDeviceRecord& dev = model->devices[static_cast<std::size_t>(d)];
        const int port = platform::leadingNumberOrZero(dev.Get("Device_Port")) - 1;
        const int target = platform::leadingNumberOrZero(dev.Get("Device_Target"));
        if (port >= 0 && target >= 0) control->setCellSelected(deviceCell(port, target), true);
    };
    auto selectMembersOfSet = [&](const std::string& setName) {
        const int s = findSetIn(*model, Profile().fields.setName, setName);
        if (s < 0) return;
        for (const std::string& m : model->storageSets[static_cast<std::size_t>(s)].List("Set_Member")) select(m);
    };
    const std::string& uses = model->units[static_cast<std::size_t>(unitIndex)].Get(Profile().fields.unitUses);
    int type = kSetNone, state = kStateGood;
    const int setIndex = h->GetUnitSet(*model, unitIndex, type, state);
    // Without a storage set the unit sits directly on the device that its uses field names.
    if (setIndex < 0) {
        select(uses);
        return 1;
    }
    const CStorageSetRecord& set = model->storageSets[static_cast<std::size_t>(setIndex)];
    const std::string& setType = set.Get("Set_Type");
    // The members of a raid10 are themselves sets, so the devices are one level further down.
    if (setType == "raid10") {
        for (const std::string& member : set.List("Set_Member")) selectMembersOfSet(member);
    } else if (setType.find("concat") != std::string::npos) {
        for (const std::string& member : set.List("Set_Member")) {
            // In this one concatenation type the members are devices; in the others they are sets.
            if (setType == "concatJBOD") select(member);
            else selectMembersOfSet(member);
        }
    } else {
        // For the remaining set types membership is read from the devices' user lists, not from
        // the set's member list. The break stops after the first match, since one is enough to
        // select the device.
        for (std::size_t i = 0; i < model->devices.size(); ++i) {
            const CDeviceRecord& d = model->devices[i];
            for (const std::string& user : d.List("Device_UsedBy"))
                if (user == uses) {
                    select(d.Get(Profile().fields.deviceName));
                    break;
                }
        }
    }
    return 1;
}

// ---------------------------------------------------------------- the lists

int CViewUpdater::UnitState(CSubsystemModel& model, int unitIndex, bool listRules, int& problems, int& type) {
    // Gives the unit's state, or -1 when it has no set and its device is not in the model. The
    // caller must pass a valid index. problems is added to and not reset, so one counter can run
    // over many units; it may rise by more than one for a single unit, so test it just for being
    // above zero.
    CSubsystemHelper* h = helper();
    type = kSetNone;
    if (!h) return kDiskGood;
    CUnitRecord& unit = model.units[static_cast<std::size_t>(unitIndex)];
    int setState = kStateGood;
    const int setIndex = h->GetUnitSet(model, unitIndex, type, setState);
    if (setIndex < 0) {
        type = kSetNone;
        const int d = h->FindDevice(model, unit.Get(Profile().fields.unitUses));
        if (d < 0) return -1;
        if (model.devices[static_cast<std::size_t>(d)].Get("Device_Status") == "bad") {
            ++problems;
            return kDiskFailed;
        }
        return kDiskGood;
    }
    CStorageSetRecord& set = model.storageSets[static_cast<std::size_t>(setIndex)];
    const std::string setType = set.Get("Set_Type");
    const bool concat = iequals(setType, "concatstripeset") || iequals(setType, "concatraidset");
    // A set built of other sets is judged by the states of its members; its own Set_State is not
    // read on this path.
    if (iequals(setType, "raid10") || concat) {
        int state = kDiskGood;
        int normalizing = 0;
        const int members = platform::leadingNumberOrZero(set.Get("Set_Member_Num"));
        // Both the stated member number and the list length bound the loop, as the two texts can
        // disagree. A number that cannot be read counts as 0 and leaves the unit good.
        for (int m = 0; m < members && static_cast<std::size_t>(m) < set.ListLength("Set_Member"); ++m) {
            const int ms =
                findSetIn(model, Profile().fields.setName, set.Entry("Set_Member", static_cast<std::size_t>(m)));
            if (ms < 0) continue;
            const CStorageSetRecord& member = model.storageSets[static_cast<std::size_t>(ms)];
            const std::string& memberState = member.Get("Set_State");
            if (iequals(memberState, "NORMAL")) continue;
            if (iequals(memberState, "REDUCED")) {
                // REDUCED counts only while nothing else has been found, so it does not replace a
                // state set by an earlier member.
                if (state == kDiskGood) {
                    state = kDiskReduced;
                    ++problems;
                }
            } else if (iequals(memberState, "RECONSTRUCTING") ||
                       (iequals(memberState, "RECONSTRUCT") && Profile().traits.repaint.readsMemberReconstruct) ||
                       iequals(memberState, "COPYING")) {
                // The count runs on over the members. In a raid10 whose first rebuilding member
                // has one NORMALIZING disk and whose second has none, the sum is 1 both times, so
                // the unit is initialising and no problem is added. In the reverse order the first
                // gives 0, which adds a problem, before the second turns the state to
                // initialising.
                normalizing += countMembersIn(member, "NORMALIZING");
                if (normalizing < 1) {
                    state = concat ? kDiskInitializing : kDiskReconstructing;
                    ++problems;
                } else {
                    state = kDiskInitializing;
                    // This changes the model, not just the answer, so later readers of the set's
                    // record see INITIALIZING too.
                    set.Set("Set_State", "INITIALIZING");
                }
            } else if (iequals(memberState, "INOPERATIVE")) {
                if (state < kDiskFailed) {
                    state = kDiskFailed;
                    ++problems;
                }
            }
        }
        return state;
    }
    const std::string setStateText = set.Get("Set_State");
    if (setStateText == "NORMAL") return kDiskGood;
    if (setStateText == "INITIALIZING") return kDiskInitializing;
    if (setStateText == "INOPERATIVE") {
        ++problems;
        return kDiskFailed;
    }
    if (setStateText == "RECONSTRUCT") {
        // Several members rebuilding at once mean that the raidset is being initialised. With two
        // the count is 2 and no problem is added; with one it is a real reconstruction and counts
        // as a problem. The new text makes a repeated call return at the INITIALIZING test above
        // with the same answer.
        if ((setType == "raidset" || setType == "concatraidset") && countMembersIn(set, "RECONSTRUCTING") > 1) {
            set.Set("Set_State", "INITIALIZING");
            return kDiskInitializing;
        }
        ++problems;
        return kDiskReconstructing;
    }
    // The virtual-disk list reads this text under every profile, a single query only where the
    // profile asks for it. Otherwise it falls through to good, as does any text not tested here.
    if (setStateText == "RECONSTRUCTING" && (listRules || Profile().traits.repaint.readsReconstructingAlone)) {
        if (setType == "mirrorset" && countMembersIn(set, "NORMALIZING") >= 1) {
            set.Set("Set_State", "INITIALIZING");
            return kDiskInitializing;
        }
        ++problems;
        return kDiskReconstructing;
    }
    if (setStateText == "REDUCED") {
        ++problems;
        return kDiskReduced;
    }
    return kDiskGood;
}

int CViewUpdater::GetVirtualDiskState(CSubsystemModel* model, int unitIndex) {
    if (!model || unitIndex < 0 || static_cast<std::size_t>(unitIndex) >= model->units.size()) return -1;
    // The problem count is dropped, so asking about one unit leaves m_attention alone. The result
    // -1 stands for a bad index as well as for a device that is not in the model.
    int problems = 0, type = kSetNone;
    return UnitState(*model, unitIndex, false, problems, type);
}

void CViewUpdater::ClearVirtualDiskList() {
    if (CAppletView* view = AppletView()) view->VirtualDiskList().deleteAllItems();
}

void CViewUpdater::ClearAssociationList() {
    if (CAppletView* view = AppletView()) view->AssociationList().deleteAllItems();
}

void CViewUpdater::FillVirtualDiskList(CSubsystemModel* model) {
    ClearVirtualDiskList();
    CAppletView* view = AppletView();
    CSubsystemHelper* h = helper();
    if (!view || !h || !model) return;
    // Starts from all units and is lowered for each one left out, so the caption matches the lines
    // shown.
    int count = static_cast<int>(model->units.size());
    int problems = 0;
    for (std::size_t i = 0; i < model->units.size(); ++i) {
        const int index = static_cast<int>(i);
        const CUnitRecord& unit = model->units[i];
        const std::string& uses = unit.Get(Profile().fields.unitUses);
        const std::string& usedBy = unit.Get(Profile().fields.unitUsedBy);
        // Searching backwards from position 0 tests for a beginning: "TAPE1" matches, "XTAPE" does
        // not. Members of an association are left out too.
        if (uses.rfind("TAPE", 0) == 0 || usedBy.rfind("CD", 0) == 0 || h->IsAssociationMember(index)) {
            --count;
            continue;
        }
        int type = kSetNone;
        int state = UnitState(*model, index, true, problems, type);
        if (state < 0) {
            // Its device is not in the model: listed as failed, and the fill goes on.
            state = kDiskFailed;
            type = kSetNone;
            ++problems;
        }
        const std::string& snapshot = unit.Get(keys::kSnapshotSource);
        std::string name = unit.Get(Profile().fields.unitName);
        // At most one prefix is added and the order of the tests decides which: a remote copy set
        // unit that is also a snapshot shows "Rc", not "s".
        if (usedBy != "disable" || snapshot != "disable") {
            const bool rcUnit = h->IsRemoteCopySetUnit(index) != 0;
            if (rcUnit) name = "Rc" + name;
            else if (h->IsRemoteCopyTarget(index)) name = "t" + name;
            else if (snapshot != "disable") name = "s" + name;
            // Alters the shown state alone; the problem count was settled by UnitState above.
            if (rcUnit && unit.Get("Unit_State") == "failsafe locked") state = kDiskFailed;
        }
        // The images lie in groups of six, one group for each state, and types above 5 share those
        // of the type six lower. Type 7 in state 2 gives base 1 and image 1 + 6 * 2 = 13.
        const int base = type > 5 ? type - 6 : type;
        view->AddVirtualDiskItem(0, base + 6 * state, 0, name, FormatCapacity(unit.Get("Unit_Size")), type, state);
    }
    // Stored for ReportSubsystemStatus. The early return above leaves the value of the previous
    // fill in place.
    m_attention = problems > 0 ? 1 : 0;
    view->VirtualDiskList().arrange();
    char text[64];
    std::snprintf(text, sizeof text, "Virtual disks (%i):", count);
    view->setItemText(applet_form_ids::IDC_VIRTUAL_DISK_CAPTION, text);
    std::snprintf(text, sizeof text, "Devices (%i):", static_cast<int>(model->devices.size()));
    view->setItemText(applet_form_ids::IDC_PHYSICAL_CAPTION, text);
}

void CViewUpdater::FillAssociationList(CSubsystemModel* model) {
    ClearAssociationList();
    CAppletView* view = AppletView();
    // Without a model the list stays empty, but the caption and the layout keep their former look.
    if (!view || !model) return;
    for (const auto& [name, association] : model->associations) view->AddAssociationItem(0, 0, 0, name, 0);
    view->AssociationList().arrange();
    char text[64];
    std::snprintf(text, sizeof text, "Associations (%i):", static_cast<int>(model->associations.size()));
    view->setItemText(applet_form_ids::IDC_ASSOCIATION_CAPTION, text);
    // The association list shows only while there are associations.
    view->RecalcLayout(view->clientRect().width(), view->clientRect().height());
}

// ---------------------------------------------------------------- the status

void CViewUpdater::ReportSubsystemStatus() {
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || frame->m_connectionType != ConnectionType::Agent || !frame->m_session) return;
    CSubsystemSession& session = *frame->m_session;
    // The batteries are read from the session's own model, not from the one that UpdateViews was
    // given.
    CSubsystemModel& model = session.GetModel();
    const std::string host = session.GetConnectionName();
    const std::string subsystem = session.GetSubsystemName();
    const std::optional<std::string> reply = session.GetSubsystemStatus(subsystem);
    // A failed request gives an empty word: the first three icons then stay as they are, while the
    // batteries are still judged.
    const std::string word = reply ? CSubsystemSession::StripEndMarker(*reply) : std::string();

    ShowStatusWordIcons(word);

    // The word with its battery mark: "1", positions 1 to 3, "1", the last six characters.
    auto marked = [&] {
        // For "0123456789" the middle is "123" and the tail "456789", so the mark gives
        // "11231456789". The size test matters because substr throws when the start lies beyond
        // the end of an empty word.
        const std::string middle = word.size() > 1 ? word.substr(1, 3) : std::string();
        const std::string tail = word.size() >= 6 ? word.substr(word.size() - 6) : word;
        return "1" + middle + "1" + tail;
    };
    std::string report = word;
    int severity = 0;
    // severity lets the worse battery win in either order. After a failed one it is 2, so a good
    // or low second battery changes neither icon nor report; after a low one, a failed battery
    // still replaces both.
    for (const CControllerRecord* c : {model.ThisController(), model.OtherController()}) {
        if (!c) continue;
        switch (BatteryVerdict(*c)) {
        case kBatteryGood:
            if (severity == 0) g_statusIcons[3] = 3;
            break;
        case kBatteryLow:
            if (severity <= 1) {
                g_statusIcons[3] = 7;
                report = marked();
                severity = 1;
            }
            break;
        case kBatteryFailed:
            g_statusIcons[3] = 8;
            report = marked();
            severity = 2;
            break;
        case kBatteryUnknown:
            // A negative icon in the profile means that the battery icon is left as it was.
            if (const int icon = Profile().traits.repaint.emptyChargeIcon; severity == 0 && icon >= 0) g_statusIcons[3] = icon;
            break;
        default:
            break;
        }
    }
    // Problem units take precedence over the battery mark: the report is built anew from the word,
    // with its characters 1 to 9 between two "1"s.
    if (m_attention == 1) report = "1" + (word.size() > 1 ? word.substr(1, 9) : std::string()) + "1";

    CAppletApp* app = CAppletApp::Get();
    // The report goes to the manager only if the application was started by OLE; otherwise the
    // icons alone carry the status.
    if (app && app->m_startedByOle) {
        CManagerDispatch manager(Profile());
        if (manager.Acquire(nullptr, CManagerDispatch::kAcquireFailedText, ui::MB_ICONWARNING))
            manager.ReportStatus(host, subsystem, report);
    }
    frame->RedrawFrame();
}

int CViewUpdater::BatteryVerdict(const CControllerRecord& c) const {
    const std::string& charge = c.Get(Profile().fields.batteryCharge);
    const std::string& warning = c.Get(Profile().fields.batteryWarning);
    // A full charge settles the matter before any warning text is looked at. This comparison
    // ignores case, while the searches below need capitals.
    if (iequals(charge, "FULLY CHARGED")) return kBatteryGood;
    if (charge.find("MORE THAN") != std::string::npos || charge.find("LESS THAN") != std::string::npos ||
        warning.find("WARNING") != std::string::npos)
        return kBatteryLow;
    if (warning.rfind("DANGER", 0) == 0) return kBatteryFailed;
    // An empty charge may get the profile's icon; any other unrecognised text changes nothing in
    // the status report.
    return charge.empty() ? kBatteryUnknown : kBatteryOther;
}

bool CViewUpdater::SwapsControllerCells(const CControllerRecord* self) const {
    return self && self->Get("Controller_Family") == "59";
}

void CViewUpdater::ShowStatusWordIcons(const std::string& word) {
    // Positions past the end read as NUL, which matches neither digit, so a short word leaves the
    // icons concerned unchanged. For each slot '0' picks the slot's own number and '1' that number
    // plus 4. Position 4 is not read, and slot 3 belongs to the battery.
    auto at = [&](std::size_t i) { return i < word.size() ? word[i] : '\0'; };
    if (at(2) == '0') g_statusIcons[0] = 0;
    else if (at(2) == '1') g_statusIcons[0] = 4;
    if (at(3) == '0') g_statusIcons[1] = 1;
    else if (at(3) == '1') g_statusIcons[1] = 5;
    if (at(5) == '0') g_statusIcons[2] = 2;
    else if (at(5) == '1') g_statusIcons[2] = 6;
}

std::string CViewUpdater::FormatCapacity(const std::string& blocks) {
    // Read wider than 32 bits: a unit of more than 2^31 blocks (1.10 TB) would otherwise show
    // a wrapped or clamped size.
    const long long count = platform::parseLeadingNumber<long long>(blocks).value_or(0);
    // A block is 512 bytes and the units step by 1000, not 1024: 2097152 blocks are 1073741824
    // bytes, which three steps turn into "1.07 GB". Text without a number shows as "0.00 Bytes".
    double value = static_cast<double>(count) * 512.0;
    int steps = 0;
    while (value >= 1000.0) {
        value *= 0.001;
        ++steps;
    }
    static const char* const kUnits[] = {"Bytes", "KB", "MB", "GB", "TB"};
    char text[64];
    // The test keeps the index inside the five unit names; a value needing more than four steps
    // gets "UK" in their place.
    std::snprintf(text, sizeof text, "%0.2f %s", value, steps <= 4 ? kUnits[steps] : "UK");
    return text;
}

}  // namespace kxwin
