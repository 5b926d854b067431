/*
 * Shows one physical device in a property sheet: a General page where transfer rate and
 * transportable flag can be changed, a list of the virtual disks that use the device, and its
 * vendor, product and revision. The sheet keeps the device's index in the model, from which the
 * pages look the record up anew, and a change record. General's OnApply collects differences into
 * that record and its OnOK sends it, so the collecting must come first. After a successful send
 * the subsystem is rescanned and the device is found again by name. The index must be set before
 * the pages are shown.
 */
#include "window/ui/device_sheet.h"

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/effects.h"
#include "window/command/cli_command.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_helper.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/pd_general_ids.h"
#include "window/ui/ids/pd_member_ids.h"
#include "window/ui/ids/pd_support_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::iequals;

namespace {

constexpr const char* kUnknownDevice = "Unknown device.";

// A record of the running application's device layout.
CDeviceRecord freshRecord() { return CDeviceRecord(*CAppletApp::RunningProfile().layouts->device); }

// The pages borrow their images from the active view. The result is null without a main frame or
// when another kind of view is active, and the callers then go on without images.
CAppletView* appletView() {
    CMainFrame* frame = CMainFrame::Get();
    return frame ? dynamic_cast<CAppletView*>(frame->GetActiveView()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the sheet

CDeviceSheet::CDeviceSheet(int captionStringId, ui::Window* parent, int firstPage)
    : PropertySheet(captionStringId, parent, firstPage),
      m_record(std::make_unique<CDeviceRecord>(freshRecord())) {
    if (CMainFrame* frame = CMainFrame::Get()) m_command = frame->MakeComposer();
}

CDeviceSheet::~CDeviceSheet() = default;

// Only negative indices are turned away here; the upper bound is checked in Device(). As 0 is
// stored after a refusal, a caller cannot tell the failure from GetDeviceIndex() and has to test
// the index it passed, as RunDeviceSheet does.
void CDeviceSheet::SetDeviceIndex(int index) {
    if (index < 0) {
        ui::messageBox(nullptr, kUnknownDevice, "Physical Device Properties", ui::MB_OK | ui::MB_ICONWARNING);
        m_deviceIndex = 0;
        return;
    }
    m_deviceIndex = index;
}

// OnApply only adds fields to the record, so without a new one a change already sent would go out
// again with the next apply.
void CDeviceSheet::ResetRecord() { m_record = std::make_unique<CDeviceRecord>(freshRecord()); }

// The same help topic opens whichever page is up.
bool CDeviceSheet::OnHelpInfo() {
    openWindowHelp(IDD_PD_GENERAL);
    return true;
}

// ---------------------------------------------------------------- what the pages share

CDeviceSheet* CDevicePage::Sheet() const { return dynamic_cast<CDeviceSheet*>(sheet()); }
CMainFrame* CDevicePage::Frame() const { return CMainFrame::Get(); }
CSubsystemModel* CDevicePage::Model() const {
    CMainFrame* frame = Frame();
    return frame && frame->m_session ? &frame->m_session->GetModel() : nullptr;
}
// Looks the record up at each call, because a rescan can change the model under an open sheet. The
// result points into the model's vector, so fetch it again after a scan instead of keeping it.
// Null when there is no session or sheet or the index is out of range: with 12 devices, 0 to 11
// are valid. A non-null result also proves that Frame(), Model() and Sheet() are non-null, which
// the callers rely on.
const CDeviceRecord* CDevicePage::Device() const {
    CSubsystemModel* model = Model();
    CDeviceSheet* sheet = Sheet();
    if (!model || !sheet) return nullptr;
    const int i = sheet->GetDeviceIndex();
    if (i < 0 || static_cast<std::size_t>(i) >= model->devices.size()) return nullptr;
    return &model->devices[static_cast<std::size_t>(i)];
}

// ---------------------------------------------------------------- General

CPDgenralPage::CPDgenralPage() : CDevicePage(IDD_PD_GENERAL) {
    onNotify(pd_general_ids::IDC_TRANSFER_RATE, ui::CBN_SELCHANGE, [this](ui::Notification&) { OnChange(); });
    onNotify(pd_general_ids::IDC_TRANSPORTABLE, ui::BN_CLICKED, [this](ui::Notification&) { OnChange(); });
}

// Fills the members that DoDataExchange passes to the controls. m_name has a second use: OnOK
// finds the device by it after a rescan.
int CPDgenralPage::OnCreate() {
    const int result = CDevicePage::OnCreate();
    const CDeviceRecord* device = Device();
    CMainFrame* frame = Frame();
    if (frame && frame->m_session) m_system = frame->m_session->GetSubsystemName();
    if (device) {
        m_name = device->Get(frame->Profile().fields.deviceName);
        m_channel = device->Get("Device_Port");
        m_target = device->Get("Device_Target");
    }
    return result;
}

void CPDgenralPage::DoDataExchange(ui::DataExchange& dx) {
    dx.text(pd_general_ids::IDC_NAME, m_name);
    dx.text(pd_general_ids::IDC_SYSTEM, m_system);
    dx.text(pd_general_ids::IDC_TARGET, m_target);
    dx.text(pd_general_ids::IDC_CHANNEL, m_channel);
}

bool CPDgenralPage::OnInitDialog() {
    // These texts are also parsed: OnApply cuts the number off before " MHz" and compares with
    // "asynchronous", and SelectTransferRate searches them for the model's rate. A new line has to
    // keep this form.
    for (const char* line : {"20 MHz", "10 MHz", "5 MHz", "asynchronous"})
        combo(pd_general_ids::IDC_TRANSFER_RATE).addString(line);
    CDevicePage::OnInitDialog();
    RefreshFromModel();
    return true;
}

void CPDgenralPage::RefreshFromModel() {
    // While this is set OnChange returns at once, so that notifications raised by filling the
    // controls neither mark the page modified nor ask for modify access.
    m_refreshing = 1;
    const CDeviceRecord* device = Device();
    CMainFrame* frame = Frame();
    if (device && frame) {
        ShowState(*device, frame->MakeViewUpdater()->GetDeviceState(Model(), Sheet()->GetDeviceIndex()));
        button(pd_general_ids::IDC_TRANSPORTABLE)
            .setCheck(iequals(device->Get("Device_Transportable"), "enable") ? 1 : 0);
        // The flag can be changed only on a device nothing uses. The count is compared as text, so
        // an empty count disables the box too.
        CSubsystemHelper::EnableDlgItem(*this, pd_general_ids::IDC_TRANSPORTABLE,
                                        device->Get("Device_UsedBy_Num") == "0");
        SelectTransferRate(*device);
        setItemText(pd_general_ids::IDC_CAPACITY, CViewUpdater::FormatCapacity(device->Get("Device_Size")));
        ShowOwnFields(*device);
    }
    m_refreshing = 0;
}

// The state code decides first; the record's own status word is displayed only for codes not
// listed. `image` is a position in the view's m_deviceLarge list, so the numbers must follow that
// list's order: kDeviceCopying gives "Reconstructing" with image 2.
void CPDgenralPage::ShowState(const CDeviceRecord& device, int stateCode) {
    std::string text;
    int image = 0;
    switch (stateCode) {
    case kDeviceFailed:
        text = CSubsystemHelper::GetDisplayState("bad");
        image = 1;
        break;
    case kDeviceUnused:
        text = "Available";
        image = 3;
        break;
    case kDeviceCopying:
        text = "Reconstructing";
        image = 2;
        break;
    case kDeviceSpare:
        text = "Spare";
        image = 4;
        break;
    default:
        text = CSubsystemHelper::GetDisplayState(device.Get("Device_Status"));
        break;
    }
    setItemText(pd_general_ids::IDC_STATE, text);
    if (CAppletView* view = appletView()) label(pd_general_ids::IDC_ICON).setIcon(&view->m_deviceLarge, image);
}

// The model's rate is matched against the start of the lines, so "10" selects "10 MHz". With
// nothing selected, OnApply leaves the rate out of the change record.
void CPDgenralPage::SelectTransferRate(const CDeviceRecord& device) {
    ui::ComboBox& rate = combo(pd_general_ids::IDC_TRANSFER_RATE);
    const std::string& transfer = device.Get("Device_Transfer");
    // An empty rate would match the first line and be sent by the next apply.
    rate.setCurSel(transfer.empty() ? -1 : rate.findString(-1, transfer));
}

void CPDgenralPage::OnChange() {
    if (m_refreshing) return;
    CMainFrame* frame = Frame();
    // A result of 0 means modify access was granted; with any other result the page is not marked
    // modified.
    if (frame && frame->m_session && frame->m_session->EnsureModifyAccess() == 0) SetModified(true);
}

bool CPDgenralPage::OnSetActive() {
    if (CDeviceSheet* sheet = Sheet()) {
        sheet->showItem(ui::IDHELP, false);
        sheet->enableItem(ui::IDHELP, false);
    }
    return CDevicePage::OnSetActive();
}

// Compares the controls with the model and records only what differs. The name is the exception:
// it is set even when nothing has changed.
bool CPDgenralPage::OnApply() {
    CDeviceSheet* sheet = Sheet();
    const CDeviceRecord* device = Device();
    if (sheet && device) {
        CDeviceRecord& record = sheet->ChangeRecord();
        const std::string_view nameField = Frame()->Profile().fields.deviceName;
        record.Set(nameField, device->Get(nameField));
        ui::ComboBox& rate = combo(pd_general_ids::IDC_TRANSFER_RATE);
        const std::string& current = device->Get("Device_Transfer");
        if (rate.curSel() >= 0) {
            const std::string line = rate.itemText(rate.curSel());
            if (iequals(line, "asynchronous")) {
                if (!iequals(current, "asynchronous")) record.Set("Device_Transfer", "asynchronous");
            } else if (const std::size_t mhz = line.find(" MHz"); mhz != std::string::npos) {
                // For "20 MHz" the blank is found at position 2 and `number` is "20". If the model
                // holds "20" nothing is recorded; if it holds "10" the record gets "20MHZ",
                // without the blank.
                const std::string number = line.substr(0, mhz);
                if (!iequals(number, current)) record.Set("Device_Transfer", number + "MHZ");
            }
        }
        std::string transportable;
        // `transportable` left empty means there is no change to record.
        CSubsystemHelper::GetCheckChange(device->Get("Device_Transportable"), button(pd_general_ids::IDC_TRANSPORTABLE),
                                         transportable);
        if (!transportable.empty()) record.Set("Device_Transportable", transportable);
    }
    return CDevicePage::OnApply();
}

// Sends the record that OnApply filled. Only a positive result leads to a rescan, repainted views
// and a new change record.
void CPDgenralPage::OnOK() {
    CDeviceSheet* sheet = Sheet();
    CMainFrame* frame = Frame();
    if (!sheet || !frame || !frame->m_session) return;
    auto updater = frame->MakeViewUpdater();
    if (sheet->Command().ApplyDeviceSettings(sheet->ChangeRecord()) > 0) {
        if (CSubsystemModel* model = frame->m_session->Scan()) updater->UpdateViews(model);
        sheet->ResetRecord();
    }
    // The scan may have moved the device to another place in the model, so its index is looked up
    // again by name. This and the refresh also run when nothing was sent, which puts the controls
    // back to the model's values.
    sheet->SetDeviceIndex(frame->GetHelper().FindDevice(m_name));
    RefreshFromModel();
    CDevicePage::OnOK();
}

// ---------------------------------------------------------------- Membership

CPDmemberPage::CPDmemberPage() : CDevicePage(IDD_PD_MEMBER) {
    // Result 0 lets the list go on with its default handling of the click.
    onNotify(pd_member_ids::IDC_LIST, ui::NM_CLICK, [](ui::Notification& n) { n.result = 0; });
}

void CPDmemberPage::DoDataExchange(ui::DataExchange& dx) { dx.text(pd_member_ids::IDC_CAPTION, m_caption); }

// Fills the other two columns at the position insertItem returned, not the one asked for; a
// negative position means no row was made.
void CPDmemberPage::AddRow(const std::string& name, const std::string& state, const std::string& level, int image) {
    ui::ListView& list = listView(pd_member_ids::IDC_LIST);
    const int at = list.insertItem(list.itemCount(), name, image);
    if (at < 0) return;
    list.setItemText(at, 1, state);
    list.setItemText(at, 2, level);
}

bool CPDmemberPage::OnInitDialog() {
    // Keeps the template's caption in the exchanged member, so that the paths below that find
    // nothing to report show it unchanged instead of an empty text.
    m_caption = itemText(pd_member_ids::IDC_CAPTION);
    ui::ListView& list = listView(pd_member_ids::IDC_LIST);
    if (CAppletView* view = appletView()) {
        list.setImageList(&view->m_virtualDiskSmall, ui::ListView::kSmallImages);
        list.setImageList(&view->m_virtualDiskLarge, ui::ListView::kNormalImages);
    }
    for (const char* heading : {"Name", "State", "Raid Level"}) list.insertColumn(list.columnCount(), heading, 96);

    const CDeviceRecord* device = Device();
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Frame() ? &Frame()->GetHelper() : nullptr;
    // Every way out goes through here, so the base class initializes last, when m_caption already
    // holds its final text.
    auto finish = [&] {
        CDevicePage::OnInitDialog();
        return true;
    };
    if (!device || !model || !helper) return finish();
    const std::vector<std::string> users = device->List("Device_UsedBy");
    const std::string first = users.empty() ? std::string() : users[0];
    // A device in the failed set or the spare set has an entry in its user list, but that entry is
    // no virtual disk.
    if (users.empty() || iequals(first, "failedset") || iequals(first, "spareset")) {
        m_caption = "Not a member of any Virtual Disk:";
        return finish();
    }
    const auto& names = helper->Profile().fields;
    auto displayOf = [](const std::string& word) { return CSubsystemHelper::GetDisplayState(word); };
    // Null means that no unit has this name, which the code below keeps apart from a unit whose
    // state is empty.
    auto unitState = [&](const std::string& unit) {
        const int u = helper->FindUnit(unit);
        return u >= 0 ? &model->units[static_cast<std::size_t>(u)].Get("Unit_State") : nullptr;
    };
    int type = kSetNone, status = kStateGood;
    const int s = helper->FindSet(first, type, status);
    // The first user is not a storage set, so the device is used by units directly, and each user
    // becomes a "jbod" row. A count that is missing or below 1 ends here with the caption
    // unchanged.
    if (s < 0) {
        const std::string& count = device->Get("Device_UsedBy_Num");
        if (platform::parseLeadingNumber<int>(count).value_or(0) < 1) return finish();
        for (const std::string& user : users) {
            const std::string* state = unitState(user);
            AddRow(user, state ? *state : "UNKNOWN", "jbod", RowImage(kSetNone, kStateGood));
        }
        m_caption = "Member of (" + count + ") Virtual Disks:";
        return finish();
    }
    const CStorageSetRecord& set = model->storageSets[static_cast<std::size_t>(s)];
    const int setImage = RowImage(type, status);
    // Counts only rows that stand for a unit. The row of a set without users and the "free" and
    // "unassigned" rows are listed but not counted.
    int counted = 0;
    if (set.Get("Set_UsedBy_Num") == "0") {
        AddRow(set.Get(names.setName), displayOf(set.Get("Set_State")), displayOf(set.Get("Set_Type")), setImage);
    } else {
        const std::vector<std::string> setUsers = set.List("Set_UsedBy");
        for (const std::string& entry : setUsers) {
            const std::string* state = unitState(entry);
            if (!state && (entry == "free" || entry == "unassigned")) {
                AddRow(entry, "", displayOf(set.Get("Set_Type")), setImage);
                continue;
            }
            int parentType = kSetNone, parentStatus = kStateGood;
            const int p = helper->FindSet(setUsers.empty() ? std::string() : setUsers[0], parentType, parentStatus);
            // Without a parent set the entry itself must be a unit; an entry that is neither is
            // left out.
            if (p < 0) {
                if (!state) continue;
                AddRow(entry, displayOf(*state), displayOf(set.Get("Set_Type")), setImage);
                ++counted;
                continue;
            }
            // The device's set is itself part of a larger set, so the row shows the unit on that
            // parent, with the parent's type and image. Only one level is climbed: if the parent's
            // first user is not a unit, no row is added.
            const CStorageSetRecord& parent = model->storageSets[static_cast<std::size_t>(p)];
            const std::string parentUser = parent.ListLength("Set_UsedBy") ? parent.Entry("Set_UsedBy", 0) : "";
            const std::string* parentUnitState = unitState(parentUser);
            if (!parentUnitState) continue;
            AddRow(parentUser, displayOf(*parentUnitState), displayOf(parent.Get("Set_Type")),
                   RowImage(parentType, parentStatus));
            ++counted;
        }
    }
    // A set used by units D1 and D2 with a "free" entry gives three rows and "Member of (2)
    // Virtual Disks:".
    m_caption = "Member of (" + std::to_string(counted) + ") Virtual Disks:";
    return finish();
}

// ---------------------------------------------------------------- Support Information

CPDsupportPage::CPDsupportPage() : CDevicePage(IDD_PD_SUPPORT) {}

int CPDsupportPage::OnCreate() {
    const int result = CDevicePage::OnCreate();
    if (const CDeviceRecord* device = Device()) {
        CSubsystemHelper::SplitDeviceInformation(device->Get("Device_Information"), m_vendor, m_product, m_revision);
        // In this case the information text is a message and not a product description, so the
        // pieces cut from it are replaced together.
        if (m_vendor == "Misconfigured:") m_vendor = m_product = m_revision = "UNKNOWN";
    }
    return result;
}

void CPDsupportPage::DoDataExchange(ui::DataExchange& dx) {
    dx.text(pd_support_ids::IDC_VENDOR, m_vendor);
    dx.text(pd_support_ids::IDC_PRODUCT, m_product);
    dx.text(pd_support_ids::IDC_REVISION, m_revision);
    dx.text(pd_support_ids::IDC_SERIAL_NUMBER, m_serialNumber);
    dx.text(pd_support_ids::IDC_HARDWARE_REVISION, m_hardwareRevision);
    dx.text(pd_support_ids::IDC_HIDDEN, m_hidden);
}

// ---------------------------------------------------------------- the opener

void RunDeviceSheet(const CSubsystemHelper& helper, int port, int target, CPDgenralPage& general,
                    CPDmemberPage& member, CPDsupportPage& support) {
    // The pages belong to the caller and must live until the modal run ends.
    CDeviceSheet sheet(IDS_PROPERTIES_CAPTION, nullptr, 0);
    const int index = helper.FindDeviceByPortTarget(port, target);
    sheet.SetDeviceIndex(index);
    // Tests the local index, because the sheet has already shown its warning and now holds 0,
    // which would open the first device.
    if (index < 0) return;
    sheet.SetTitle("Physical Device " +
                       helper.CurrentModel().devices[static_cast<std::size_t>(index)].Get(helper.Profile().fields.deviceName),
                   ui::kPropTitle);
    sheet.AddPage(&general);
    sheet.AddPage(&member);
    sheet.AddPage(&support);
    // The sheet's pages send their changes themselves as they are applied.
    static_cast<void>(sheet.DoModal());
}

// The pages are locals that outlast the modal sheet, so each opening starts with new ones.
void CAppletHelper::ShowDeviceProperties(int port, int target) {
    CPDgenralPage general;
    CPDmemberPage member;
    CPDsupportPage support;
    RunDeviceSheet(*this, port, target, general, member, support);
}

}  // namespace kxwin
