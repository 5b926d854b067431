/*
 * Shows the properties of one physical device and lists the virtual disks it belongs to. The
 * general page adds a local/remote site and this family's state icons to the shared page, and
 * writes a changed site into the sheet's change record before the shared apply sends it. The
 * membership page only reads: it follows the device's used-by names through storage sets to units
 * and builds its rows once, at setup. ShowDeviceProperties owns the pages while the sheet runs,
 * and the general page's dialog template has to be registered before that.
 */
#include "window/kxm59/kxm59_device_sheet.h"

#include <cstdlib>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/resources.h"
#include "window/command/subsystem_helper.h"
#include "window/kxm59/ids/kxm_pd_general_ids.h"
#include "window/kxm59/kxm59_openers.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/pd_member_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxm59 {

namespace ui = platform::ui;
namespace ids = kxm_pd_general_ids;
using platform::iequals;

namespace {

// Null when there is no main frame or its active view is of another kind; the pages then show
// their texts without images.
kxwin::CAppletView* appletView() {
    kxwin::CMainFrame* frame = kxwin::CMainFrame::Get();
    return frame ? dynamic_cast<kxwin::CAppletView*>(frame->GetActiveView()) : nullptr;
}

// The controller's command LUN among the devices.
bool commandLun(const kxwin::CDeviceRecord& d) { return d.Get("Device_Type").find("BLN") != std::string::npos; }

}  // namespace

// ---------------------------------------------------------------- General

CPDgenralPage::CPDgenralPage() {
    onNotify(ids::IDC_LOCAL_REMOTE, ui::CBN_SELCHANGE, [this](ui::Notification&) { OnChange(); });
}

// The two lines go in before the shared setup, so the list can be searched by the time
// ShowOwnFields selects the device's site.
bool CPDgenralPage::OnInitDialog() {
    for (const char* line : {"LOCAL", "REMOTE"}) combo(ids::IDC_LOCAL_REMOTE).addString(line);
    return kxwin::CPDgenralPage::OnInitDialog();
}

// The state code chooses the icon, while the text comes from the device's own status word. Without
// an applet view the text is still set and the icon left alone.
void CPDgenralPage::ShowState(const kxwin::CDeviceRecord& device, int stateCode) {
    kxwin::CMainFrame* frame = Frame();
    if (!frame) return;
    const kxwin::CSubsystemHelper& helper = frame->GetHelper();
    const std::string status = helper.DisplayState(device.Get("Device_Status"));
    kxwin::CAppletView* view = appletView();
    auto show = [&](const std::string& text, ui::ImageList* images, int image) {
        setItemText(ids::IDC_STATE, text);
        if (view) label(ids::IDC_ICON).setIcon(images, image);
    };
    ui::ImageList* devices = view ? &view->m_deviceLarge : nullptr;
    switch (stateCode) {
    // A command LUN in normal state takes its icon from the view's miscellaneous images, other
    // devices from the device images.
    case kxwin::kDeviceNormal:
        if (commandLun(device)) show(status, view ? &view->m_miscLarge : nullptr, 10);
        else show(status, devices, 0);
        break;
    // A failed device shows the display word for "bad" whatever its status field says.
    case kxwin::kDeviceFailed: show(helper.DisplayState("bad"), devices, 1); break;
    case kxwin::kDeviceUnused: show(status, devices, 3); break;
    case kxwin::kDeviceCopying: show(status, devices, 2); break;
    case kxwin::kDeviceSpare: show(status, devices, 4); break;
    // A code not listed above leaves both text and icon as they were.
    default: break;
    }
}

// The site list and its label appear only when the field is exactly LOCAL or REMOTE. For a command
// LUN the capacity is blanked together with its label, so no heading stands without a value.
void CPDgenralPage::ShowOwnFields(const kxwin::CDeviceRecord& device) {
    const std::string& site = device.Get("Device_Local_Remote");
    const bool known = site == "LOCAL" || site == "REMOTE";
    for (int id : {ids::IDC_LOCAL_REMOTE, ids::IDC_LOCAL_REMOTE_LABEL})
        kxwin::CSubsystemHelper::ShowDlgItem(*this, id, known);
    // An empty value would match the first line and be sent by the next apply.
    ui::ComboBox& list = combo(ids::IDC_LOCAL_REMOTE);
    list.setCurSel(site.empty() ? -1 : list.findString(-1, site));
    if (commandLun(device)) {
        setItemText(ids::IDC_CAPACITY, "");
        setItemText(ids::IDC_CAPACITY_LABEL, "");
    }
}

bool CPDgenralPage::OnApply() {
    kxwin::CDeviceSheet* sheet = Sheet();
    const kxwin::CDeviceRecord* device = Device();
    if (sheet && device) {
        ui::ComboBox& site = combo(ids::IDC_LOCAL_REMOTE);
        // No selection means the device reported no site or one not in the list, and nothing is
        // written. A choice equal to the device's own value is left out as well.
        if (site.curSel() >= 0) {
            const std::string text = site.itemText(site.curSel());
            if (!iequals(text, device->Get("Device_Local_Remote")))
                sheet->ChangeRecord().Set("Device_Local_Remote", text);
        }
    }
    // The name, the transfer rate and transportability, then the apply that sends them.
    return kxwin::CPDgenralPage::OnApply();
}

// ---------------------------------------------------------------- Membership

bool CPDmemberPage::OnInitDialog() {
    // The dialog's own caption is kept as the starting text and stays if the setup ends early, for
    // example without a device.
    m_caption = itemText(kxwin::pd_member_ids::IDC_CAPTION);
    ui::ListView& list = listView(kxwin::pd_member_ids::IDC_LIST);
    if (kxwin::CAppletView* view = appletView()) {
        list.setImageList(&view->m_virtualDiskSmall, ui::ListView::kSmallImages);
        list.setImageList(&view->m_virtualDiskLarge, ui::ListView::kNormalImages);
    }
    for (const char* heading : {"Name", "State", "Raid Level"}) list.insertColumn(list.columnCount(), heading, 96);
    // Every way out goes through here, so the shared setup runs once and finds the rows and the
    // caption already in place.
    auto finish = [this] {
        kxwin::CDevicePage::OnInitDialog();
        return true;
    };
    const kxwin::CDeviceRecord* device = Device();
    kxwin::CSubsystemModel* model = Model();
    kxwin::CMainFrame* frame = Frame();
    if (!device || !model || !frame) return finish();
    const kxwin::CSubsystemHelper& helper = frame->GetHelper();
    auto display = [&](const std::string& word) { return helper.DisplayState(word); };
    // Null when the name is not a unit, which is how the code below tells units from sets and
    // words such as "free".
    auto unitOf = [&](const std::string& name) -> const kxwin::CUnitRecord* {
        const int u = helper.FindUnit(name);
        return u >= 0 ? &model->units[static_cast<std::size_t>(u)] : nullptr;
    };
    auto setOf = [&](const std::string& name, int& type, int& state) -> const kxwin::CStorageSetRecord* {
        // Type and state are reset before each lookup, so a set found earlier cannot lend its icon
        // to the next name.
        type = kxwin::kSetNone;
        state = kxwin::kStateGood;
        const int s = helper.FindSet(name, type, state);
        return s >= 0 ? &model->storageSets[static_cast<std::size_t>(s)] : nullptr;
    };
    const std::vector<std::string> users = device->List("Device_UsedBy");
    // A device in the failed set or spare set has a user in its record but belongs to no virtual
    // disk, so it is treated like an unused one.
    if (users.empty() || iequals(users[0], "failedset") || iequals(users[0], "spareset")) {
        m_caption = "Not a member of any Virtual Disk:";
        return finish();
    }
    int type = kxwin::kSetNone, state = kxwin::kStateGood;
    // The first user decides the path: if it is a storage set, the rows come from that set's
    // users, otherwise the users are taken as units.
    const kxwin::CStorageSetRecord* set = setOf(users[0], type, state);
    if (!set) {
        // Units straight on the device.
        const std::string& count = device->Get("Device_UsedBy_Num");
        // A count that is missing, not a number or below 1 ends the setup with no rows and the
        // dialog's own caption.
        if (platform::parseLeadingNumber<int>(count).value_or(0) < 1) return finish();
        // The rows the used-by list holds, whatever its count claims.
        for (const std::string& user : users) {
            const kxwin::CUnitRecord* unit = unitOf(user);
            const bool bln = unit && unit->Get("Unit_UsedBy").find("BLN") != std::string::npos;
            // A name that is no known unit still gets a row, marked UNKNOWN. The last argument
            // picks the image, with five places for each state: type 2 in state 1 gives 2 + 5 * 1
            // = 7.
            AddRow(user, unit ? "" : "UNKNOWN", bln ? "BLN" : "jbod", type + 5 * state);
        }
        m_caption = "Member of (" + count + ") Virtual Disks:";
        return finish();
    }
    const std::string& setType = set->Get("Set_Type");
    // A set that nothing uses is listed under its own name and state, and the caption counts 0
    // because the row is not a virtual disk.
    if (set->Get("Set_UsedBy_Num") == "0") {
        AddRow(set->Get("Set_Name_Start"), display(set->Get("Set_State")), display(setType), type + 5 * state);
        m_caption = "Member of (0) Virtual Disks:";
        return finish();
    }
    const std::vector<std::string> setUsers = set->List("Set_UsedBy");
    // A count above the list's length reads no further than the list.
    const int rows = std::min(platform::parseLeadingNumber<int>(set->Get("Set_UsedBy_Num")).value_or(0), static_cast<int>(setUsers.size()));
    // Counts only the rows that stand for units. A set with the users "free" and one known unit
    // gets two rows and a caption of (1).
    int counted = 0;
    for (int j = 0; j < rows; ++j) {
        const std::string& user = setUsers[static_cast<std::size_t>(j)];
        const kxwin::CUnitRecord* unit = unitOf(user);
        if (!unit && (user == "free" || user == "unassigned")) AddRow(user, "", display(setType), type + 5 * state);
        int parentType = kxwin::kSetNone, parentState = kxwin::kStateGood;
        const kxwin::CStorageSetRecord* parent =
            setType == "mirrorset" ? setOf(setUsers[0], parentType, parentState) : nullptr;
        if (parent) {
            // A mirrorset of a raid10: the raid10's unit.
            const std::vector<std::string> parentUsers = parent->List("Set_UsedBy");
            const kxwin::CUnitRecord* top = parentUsers.empty() ? nullptr : unitOf(parentUsers[0]);
            // If the upper set has no user, or its first user is not a unit, this entry gets
            // neither a row nor a count.
            if (!top) continue;
            // The row takes its level and image from the upper set, since that is the set the unit
            // is built on.
            AddRow(parentUsers[0], display(top->Get("Unit_State")), display(parent->Get("Set_Type")),
                   parentType + 5 * parentState);
            ++counted;
        } else if (unit) {
            AddRow(user, display(unit->Get("Unit_State")), display(setType), type + 5 * state);
            ++counted;
        }
    }
    m_caption = "Member of (" + std::to_string(counted) + ") Virtual Disks:";
    return finish();
}

// ---------------------------------------------------------------- the sheet

std::unique_ptr<kxwin::CPDgenralPage> CAppletHelper::MakeDeviceGeneralPage() { return std::make_unique<CPDgenralPage>(); }

// The general page comes from MakeDeviceGeneralPage and the other two are locals; all three are
// passed by reference, so they must live until RunDeviceSheet returns.
void CAppletHelper::ShowDeviceProperties(int port, int target) {
    std::unique_ptr<kxwin::CPDgenralPage> general = MakeDeviceGeneralPage();
    CPDmemberPage member;
    kxwin::CPDsupportPage support;
    kxwin::RunDeviceSheet(*this, port, target, *general, member, support);
}

// Registers the template under the shared page's dialog ID, so the control IDs used here must be
// those the page classes read.
void RegisterDeviceSheetResources() {
    using namespace kxm_pd_general_ids;
    using ui::Rect;
    auto r = [](int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); };
    ui::DialogTemplate t(kxwin::IDD_PD_GENERAL, "General", r(0, 0, 250, 180));
    t.icon(IDC_ICON, r(7, 7, 20, 20));
    t.label(kxwin::IDC_STATIC, "Name:", r(35, 7, 50, 8));
    t.edit(IDC_NAME, r(90, 5, 150, 12), ui::kReadOnly);
    t.label(kxwin::IDC_STATIC, "System:", r(35, 22, 50, 8));
    t.edit(IDC_SYSTEM, r(90, 20, 150, 12), ui::kReadOnly);
    t.label(kxwin::IDC_STATIC, "Channel:", r(35, 37, 50, 8));
    t.edit(IDC_CHANNEL, r(90, 35, 40, 12), ui::kReadOnly);
    t.label(kxwin::IDC_STATIC, "Target ID:", r(140, 37, 50, 8));
    t.edit(IDC_TARGET, r(195, 35, 40, 12), ui::kReadOnly);
    t.label(kxwin::IDC_STATIC, "State:", r(35, 52, 50, 8));
    t.label(IDC_STATE, "", r(90, 52, 150, 8));
    // This label has an ID of its own because ShowOwnFields blanks it for a command LUN; the
    // Local/Remote label has one so that it can be hidden. Labels that never change share
    // IDC_STATIC.
    t.label(IDC_CAPACITY_LABEL, "Total capacity:", r(35, 67, 50, 8));
    t.label(IDC_CAPACITY, "", r(90, 67, 150, 8));
    t.label(kxwin::IDC_STATIC, "Transfer Rate:", r(35, 85, 50, 8));
    t.combo(IDC_TRANSFER_RATE, r(90, 83, 100, 60));
    t.label(IDC_LOCAL_REMOTE_LABEL, "Local/Remote:", r(35, 103, 50, 8));
    t.combo(IDC_LOCAL_REMOTE, r(90, 101, 100, 60));
    t.checkBox(IDC_TRANSPORTABLE, "Transportability enabled", r(35, 121, 150, 10));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace kxm59
