// Page 2 of the Add Virtual Disk wizard: the storage the virtual disk is made of.
#include <algorithm>
#include <cstdio>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/app.h"
#include "platform/ui/effects.h"
#include "platform/ui/list_view.h"
#include "platform/viewctl/physical_view_control.h"
#include "window/command/cli_command.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/avd_select_devices_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::iequals;

namespace {

constexpr const char* kCaption = "Add Virtual Disk Select Devices";
// Shared by CanAddSelection, which refuses the click, and OnWizardNext, which checks the finished
// selection again.
constexpr const char* kOnlyOne =
    "You must select only 1 Free/Unassigned Partition, Available Device Group, or only available devices";

// What one level asks for: the sentence shown on the page, the largest number of rows with the
// warning for exceeding it, and the warning for an empty selection.
struct LevelRule {
    const char* rule;
    int maximum;
    const char* maximumText;
    const char* noneText;
};

// Indexed by level, so the order must follow the constants from kRaid0 to kJbod. Each maximum
// stands both as a number and inside its sentence; change the two together.
constexpr LevelRule kRules[] = {
    {"Select at least 2 devices or a partitioned device group to make a RAID 0 virtual disk.", 24,
     "Your selections must be 24 or less devices.",
     "You must make at least 2 device selections or 1 device group selection."},
    {"Select at least 1 devices to make RAID 1 virtual disk.", 6, "Your selections must be 6 or less devices.",
     "You must make at least 1 device selection or 1 device group selection."},
    {"Select at least 2 devices to make a RAID 0+1 virtual disk.", 24, "Your selections must be 24 or less devices.",
     "You must make at least 2 device selections or 1 device group selection."},
    {"Select at least 3 devices to make a RAID 3/5 virtual disk.", 14, "Your selections must be 14 or less devices.",
     "You must make at least 3 device selections or 1 device group selection."},
    {"Select only 1 device to make a JBOD virtual disk.", 1, "You must make only 1 device selection.",
     "You must make 1 device selection or 1 device group selection."},
};

// Callers read null in different ways: MaximumSelection then sets no limit, while OnWizardNext
// keeps the user on the page.
const LevelRule* ruleOf(int level) { return level >= kRaid0 && level <= kJbod ? &kRules[level] : nullptr; }

// The order is that of the fields of AvdRow. RowOf and InsertRow move texts by column index, so a
// column added or moved here must be changed in both.
const char* const kColumns[] = {"Name", "Channel", "Target ID", "Capacity", "Partitioned", "Host Target",
                                "Capacity (blocks)"};
// The last three columns have no width. They carry partition number, host target and block count
// along with the row, because the lists are where this page keeps its rows and reads them back
// from.
constexpr int kWidths[] = {90, 76, 76, 172, 0, 0, 0};
constexpr int kImageDevice = 3;

// Counts of the rows and records as the parsers keep them: a leading number, none reading as 0.
Blocks toBlocks(const std::string& text) { return platform::parseLeadingNumber<Blocks>(text).value_or(0); }

std::string blocksText(Blocks blocks) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(blocks));
    return text;
}

// Null if there is no main frame or the active view is of another type. Callers then skip the
// highlighting and the wizard works on without it.
platform::viewctl::PhysicalViewControl* physicalView() {
    CMainFrame* frame = CMainFrame::Get();
    auto* view = frame ? dynamic_cast<CAppletView*>(frame->GetActiveView()) : nullptr;
    return view ? view->PhysicalView() : nullptr;
}

}  // namespace

// A plain click on a row moves it to the other list. The handlers capture this, so they may run
// only while the page exists.
CAvdSelectDevices::CAvdSelectDevices() : CAvdPage(IDD_AVD_SELECT_DEVICES) {
    onNotify(kAvailableList, ui::NM_CLICK, [this](ui::Notification& n) {
        OnClickAvailableList();
        n.result = 0;
    });
    onNotify(kSelectedList, ui::NM_CLICK, [this](ui::Notification& n) {
        OnClickSelectedList();
        n.result = 0;
    });
}

// ---------------------------------------------------------------- building the page

std::string CAvdSelectDevices::ShowRaidLevelRule() {
    // Runs at set-up and at each exchange, so the sentence follows the level. An unknown level
    // leaves the old sentence standing, but the keyword is still returned.
    const int level = Level();
    const LevelRule* rule = ruleOf(level);
    if (rule) setItemText(avd_select_devices_ids::IDC_RULE, rule->rule);
    return AvdSetKeyword(level);
}

// Visits each port and target, so that cells marked before the wizard opened do not mix with those
// SelectCells marks for this selection.
void CAvdSelectDevices::ClearHighlighting() {
    if (auto* control = physicalView())
        for (int p = 0; p < platform::viewctl::kPorts; ++p)
            for (int t = 0; t < platform::viewctl::kTargets; ++t)
                control->setCellSelected(platform::viewctl::deviceCell(p, t), false);
}

// Must run before rows are added, since InsertRow writes into columns 1 to 6. The image lists are
// members of the applet view and are handed over by address; without that view the rows have no
// pictures.
void CAvdSelectDevices::SetUpLists() {
    ClearHighlighting();
    CMainFrame* frame = Frame();
    auto* view = frame ? dynamic_cast<CAppletView*>(frame->GetActiveView()) : nullptr;
    for (int id : {kSelectedList, kAvailableList}) {
        ui::ListView& list = listView(id);
        for (int c = 0; c < 7; ++c) list.insertColumn(c, kColumns[c], ColumnWidths()[static_cast<std::size_t>(c)]);
        list.setMode(ui::ListView::Mode::Report);
        if (view) {
            list.setImageList(&view->m_deviceSmall, ui::ListView::kSmallImages);
            list.setImageList(&view->m_deviceLarge, ui::ListView::kNormalImages);
        }
    }
}

std::span<const int, 7> CAvdSelectDevices::ColumnWidths() const { return kWidths; }

bool CAvdSelectDevices::OnInitDialog() {
    // The fresh set has to be in place before FillAvailableList puts its blank row into the
    // pending set; replacing it afterwards would lose that row.
    if (CSubsystemHelper* helper = Helper(); helper && Model())
        helper->ReplacePendingStorageSet(Model()->NewStorageSet());
    CAvdPage::OnInitDialog();
    SetUpLists();
    // Set only once the lists have columns. An exchange before this point reports 0 members and
    // does not refill anything.
    m_initialized = true;
    FillAvailableList(ShowRaidLevelRule());
    return true;
}

// No control is exchanged here; the call serves as the moment to bring the page in line with the
// level and to pass the member count to the summary page.
void CAvdSelectDevices::DoDataExchange(ui::DataExchange& dx) {
    const std::string keyword = ShowRaidLevelRule();
    // Refills only if the level changed after Back. Leaving with stripeset and returning with
    // raidset empties both lists; returning with stripeset keeps the selection. Both must be
    // emptied, as FillAvailableList adds rows without removing old ones.
    if (m_initialized && m_returnedToFirst && !iequals(keyword, m_returnKeyword)) {
        listView(kSelectedList).deleteAllItems();
        listView(kAvailableList).deleteAllItems();
        FillAvailableList(keyword);
        m_returnedToFirst = false;
    }
    if (CAddVirtualDiskSheet* s = Sheet())
        if (CAvdSummaryPage* summary = s->SummaryPage())
            summary->ShowMembers(std::to_string(m_initialized ? SelectedCount() : 0));
    (void)dx;
}

bool CAvdSelectDevices::OnSetActive() {
    PostButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return CAvdPage::OnSetActive();
}

int CAvdSelectDevices::OnWizardBack() {
    // Remembered for DoDataExchange, which compares it with the keyword found on return.
    m_returnKeyword = AvdSetKeyword(Level());
    m_returnedToFirst = true;
    PostButtons(ui::PSWIZB_NEXT);
    return ui::kWizardDefault;
}

// ---------------------------------------------------------------- rows

AvdRow CAvdSelectDevices::RowOf(const ui::ListView& list, int row) {
    // The row is rebuilt from its seven column texts alone, so anything a row must remember needs
    // a column of its own.
    return AvdRow{list.itemText(row, 0), list.itemText(row, 1), list.itemText(row, 2), list.itemText(row, 3),
                  list.itemText(row, 4), list.itemText(row, 5), list.itemText(row, 6)};
}

// The name is the item itself and the other six texts follow in columns 1 to 6, written at the
// index the list returned. Devices get their own picture, all other rows picture 0.
void CAvdSelectDevices::InsertRow(ui::ListView& list, int at, const AvdRow& row) {
    const int r = list.insertItem(at, row.name, row.IsDevice() ? kImageDevice : 0);
    const std::string* texts[] = {&row.channel, &row.target, &row.capacity, &row.partitioned, &row.hostTarget,
                                  &row.blocks};
    for (int c = 0; c < 6; ++c) list.setItemText(r, c + 1, *texts[c]);
}

void CAvdSelectDevices::AppendRow(ui::ListView& list, const AvdRow& row) { InsertRow(list, list.itemCount(), row); }

int CAvdSelectDevices::SelectedCount() const {
    auto* list = itemAs<ui::ListView>(kSelectedList);
    return list ? list->itemCount() : 0;
}

// An index outside the list gives a blank row and not an error, so callers may ask for row 0
// before they know whether anything is selected, as OnWizardNext does.
AvdRow CAvdSelectDevices::SelectedRow(int index) const {
    auto* list = itemAs<ui::ListView>(kSelectedList);
    return list && index >= 0 && index < list->itemCount() ? RowOf(*list, index) : AvdRow{};
}

AvdRow CAvdSelectDevices::GetSelectedAvailableText() const {
    auto* list = itemAs<ui::ListView>(kAvailableList);
    if (!list) return {};
    // Starting from -1 includes row 0 in the search. With several rows highlighted, the first one
    // is returned.
    const int row = list->nextItem(-1, ui::LVNI_SELECTED);
    return row >= 0 ? RowOf(*list, row) : AvdRow{};
}

void CAvdSelectDevices::SetCounts() {
    setItemText(avd_select_devices_ids::IDC_SELECTED_COUNT, std::to_string(listView(kSelectedList).itemCount()));
    setItemText(avd_select_devices_ids::IDC_AVAILABLE_COUNT, std::to_string(listView(kAvailableList).itemCount()));
}

// ---------------------------------------------------------------- the available storage

void CAvdSelectDevices::AddPartitionRows(const CFieldRecord& container, const std::string& prefix,
                                         const std::string& name, bool isSet, int limit) {
    ui::ListView& list = listView(kAvailableList);
    const std::string users = prefix + "UsedBy";
    // Takes the smaller of the entries present and the stated count, so neither a short list nor a
    // high count leads past the end. A negative count is raised to 0 before the cast, which would
    // otherwise turn it into a huge number.
    const std::size_t rows = std::min<std::size_t>(container.ListLength(users),
                                                   static_cast<std::size_t>(std::max(0, container.CountValue(container.GroupOf(prefix + "UsedBy_Num")))));
    // The host target of the container's partitions: that of its first unit.
    std::string hostTarget;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string& user = container.Entry(users, i);
        // The capital D is what tells a unit from the words "free" and "unassigned". In a set,
        // entries containing DV are passed over as well. If none is found, the host target stays
        // empty.
        if (user.find('D') == std::string::npos || (isSet && user.find("DV") != std::string::npos)) continue;
        int first = 0, second = 0;
        CSubsystemHelper::SplitUnitNumber(user, first, second);
        hostTarget = std::to_string(second);
        break;
    }
    std::string lastNumber;
    // Builds a row for each free or unassigned entry. Entries in use get no target text and are
    // dropped further down, but their numbers still count towards that of the next free space.
    for (std::size_t i = 0; i < rows; ++i) {
        const std::string& user = container.Entry(users, i);
        const std::string& number = container.Entry(prefix + "Partition_Num", i);
        const std::string& size = container.Entry(prefix + "Partition_Size", i);
        AvdRow row{name, "(Partition)", "", CViewUpdater::FormatCapacity(size), "", hostTarget, size};
        // Free space takes the number after the last one seen: behind partitions 1 and 2 it
        // becomes 3, and with none before it, 1. The limit applies to the position in the list, so
        // with a limit of 4 a free entry at index 4 is not offered.
        if (user == "free" && static_cast<int>(i) < limit) {
            row.target = "(Free Space)";
            row.partitioned = std::to_string(lastNumber.empty() ? 1 : platform::leadingNumberOrZero(lastNumber) + 1);
        } else if (user == "unassigned") {
            row.target = "(Unassigned)";
            row.partitioned = number;
        }
        // Updated after the free space has taken its number, and before the line that skips rows.
        // Moved below that line, it would miss the partitions in use.
        if (!number.empty()) lastNumber = number;
        if (row.target.empty() || toBlocks(size) == 0) continue;
        // Each row goes in at the top, so the entries appear in reverse order.
        InsertRow(list, 0, row);
    }
}

// Adds whole unused devices first, then unused groups of the level's type, then the parts of
// storage already in use. Each goes in at the top, so the parts end up uppermost. The lists must
// be empty beforehand if rows are not to appear twice.
void CAvdSelectDevices::FillAvailableList(const std::string& keyword) {
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    if (!model || !helper) return;
    ui::ListView& list = listView(kAvailableList);
    const ProfileFieldNames& f = helper->Profile().fields;
    const bool jbod = keyword == "JBOD";

    for (const CDeviceRecord& d : model->devices) {
        // A device is offered whole only if its name begins with D, nothing uses it and its status
        // is good.
        const std::string& name = d.Get(f.deviceName);
        if (name.empty() || name[0] != 'D' || d.Get("Device_UsedBy_Num") != "0" || d.Get("Device_Status") != "good")
            continue;
        InsertRow(list, 0,
                  AvdRow{name, d.Get("Device_Port"), d.Get("Device_Target"), CViewUpdater::FormatCapacity(d.Get("Device_Size")),
                         "FALSE", "", d.Get("Device_Size")});
    }
    // The type must match exactly, so a search for stripeset does not find concatstripeset; those
    // are added by a second call with their own label. Groups in use or without a size are left
    // out.
    auto groups = [&](const std::string& type, const char* kind) {
        for (const CStorageSetRecord& s : model->storageSets) {
            if (s.Get("Set_Type") != type || s.Get("Set_UsedBy_Num") != "0") continue;
            if (toBlocks(s.Get("Set_Size")) == 0) continue;
            InsertRow(list, 0,
                      AvdRow{s.Get(f.setName), "(Dev Group)", kind, CViewUpdater::FormatCapacity(s.Get("Set_Size")),
                             "FALSE", "", s.Get("Set_Size")});
        }
    };
    if (!jbod) groups(keyword, "(Available)");
    if (jbod || keyword == "stripeset" || keyword == "raidset") groups("concat" + keyword, "(Concatenated Set)");

    const std::string family = ThisControllerField("Controller_Family");
    // The number of leading entries in which free space is offered: 8 for these two families, 4
    // for the others.
    const int limit = family == "48" || family == "59" ? 8 : 4;

    CStorageSetRecord& pending = helper->PendingStorageSet();
    const int usedBy = pending.GroupOf("Set_UsedBy_Num");
    // Leaves exactly one blank row in the pending set. RecordChoice writes the partition number
    // into it, so a refill also drops the number of an earlier choice.
    pending.ClearRows(usedBy);
    pending.AppendRow(usedBy, {"", "", ""});

    // The counterpart of the tests above: storage with a use count of 0 is offered whole, storage
    // in use by its partitions. JBOD takes the partitions of single devices, the other levels
    // those of sets of their own type.
    if (!jbod) {
        for (const CStorageSetRecord& s : model->storageSets)
            if (s.Get("Set_Type") == keyword && platform::leadingNumberOrZero(s.Get("Set_UsedBy_Num")) > 0)
                AddPartitionRows(s, "Set_", s.Get(f.setName), true, limit);
    } else {
        for (const CDeviceRecord& d : model->devices)
            if (platform::leadingNumberOrZero(d.Get("Device_UsedBy_Num")) > 0) AddPartitionRows(d, "Device_", d.Get(f.deviceName), false, limit);
    }
    SetCounts();
}

// ---------------------------------------------------------------- moving rows

void CAvdSelectDevices::Warn(const std::string& text, const std::string& caption, unsigned icon) {
    // Without a caption of its own the box bears the application's title, as untitled boxes do.
    const ui::Application* app = ui::Application::current();
    const std::string title = !caption.empty() ? caption : app ? app->appName() : std::string();
    ui::messageBox(this, text, title, ui::MB_OK | icon);
}

// Runs before anything moves. The first row may be of any kind; from the second on, both the new
// row and those already chosen must be devices, because a group or partition has to stand alone.
bool CAvdSelectDevices::CanAddSelection() {
    ui::ListView& selected = listView(kSelectedList);
    const int n = selected.itemCount();
    if (n > 0) {
        bool single = !GetSelectedAvailableText().IsDevice();
        for (int r = 0; r < n && !single; ++r) single = !RowOf(selected, r).IsDevice();
        if (single) {
            Warn(kOnlyOne, {}, ui::MB_ICONWARNING);
            return false;
        }
    }
    const Maximum maximum = MaximumSelection(Level());
    // Counts the row about to be added. For RAID 1 with its maximum of 6, the sixth passes as 5 +
    // 1 and the seventh is refused. A level without a rule has no text and so no limit.
    if (maximum.text && n + 1 > maximum.count) {
        Warn(maximum.text, {}, ui::MB_ICONWARNING);
        return false;
    }
    return true;
}

CAvdSelectDevices::Maximum CAvdSelectDevices::MaximumSelection(int level) const {
    const LevelRule* rule = ruleOf(level);
    return rule ? Maximum{rule->maximum, rule->maximumText} : Maximum{0, nullptr};
}

// True lets the move go on, false stops it. Names that are not known devices, such as groups, need
// no preparation and pass. The row is taken by reference because initializing a device changes its
// size.
bool CAvdSelectDevices::PrepareDevice(AvdRow& row) {
    CSubsystemHelper* helper = Helper();
    CMainFrame* frame = Frame();
    CSubsystemModel* model = Model();
    if (!helper || !frame || !frame->m_session || !model) return true;
    CSubsystemSession& session = *frame->m_session;
    // Returns false itself, so a failed command can be reported and ended in one statement.
    auto failed = [&] {
        std::string error;
        session.GetErrorText(error);
        ui::messageBox(this, error, kCaption, ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    };
    int d = helper->FindDevice(row.name);
    if (d < 0) return true;
    // JBOD is exempt and takes a transportable device as it is.
    if (Level() != kJbod && iequals(model->devices[static_cast<std::size_t>(d)].Get("Device_Transportable"), "enable")) {
        if (ui::messageBox(this,
                           "Device is currently set TRANSPORTABLE. It cannot be used to create a Virtual Disk.\n Would "
                           "you like to set the device to disable transportability now?",
                           kCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
            return false;
        const std::optional<std::string> reply =
            session.ExecuteCommand(cli_text::ClearTransportableCommand(row.name));
        if (!reply || reply->empty()) return failed();
        // The model is updated by hand after the command, so that choosing the device again does
        // not bring up the same question.
        model->devices[static_cast<std::size_t>(d)].Set("Device_Transportable", "disable");
    }
    const std::string& size = model->devices[static_cast<std::size_t>(d)].Get("Device_Size");
    // The comparison relies on the exact wording FormatCapacity gives for zero; a change of that
    // format must be followed here.
    if (size.empty() || CViewUpdater::FormatCapacity(size) == "0.00 Bytes") {
        if (ui::messageBox(this,
                           row.name + " currently has no metadata. It cannot be used to create a Virtual Disk.\n Would "
                                      "you like to initialize the device now?",
                           kCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
            return false;
        const std::optional<std::string> reply =
            session.ExecuteCommand(cli_text::InitializeDeviceCommand(row.name));
        if (!reply || reply->empty()) return failed();
        // The size is known only after the devices are read again. That may replace the model's
        // records, so neither the index nor the size reference above is used after this call.
        return RereadDevices(row);
    }
    return true;
}

bool CAvdSelectDevices::RereadDevices(AvdRow& row) {
    CMainFrame* frame = Frame();
    CSubsystemHelper* helper = Helper();
    if (!frame || !frame->m_session || !helper) return false;
    CSubsystemSession& session = *frame->m_session;
    // Owned by this function, so the early return below closes the window too.
    std::unique_ptr<CStatusDisplay> status = frame->OpenStatusWindow();
    if (status) {
        status->SetTitle("Scanning...");
        status->SetStatus("Updating Device data");
    }
    // An empty answer would leave the model without devices: the click ends as for none.
    const std::optional<std::string> devices = session.ExecuteCommand(cli_text::ReadDevicesCommand());
    if (!devices || devices->empty()) return false;
    session.ParseDevices(*devices);
    status.reset();
    // The index is looked up afresh, since the records have just been parsed again. The new block
    // count goes into the row because MaximumBlocks later reads it from the selected list. A
    // device no longer found leaves the row as it was.
    const int d = helper->FindDevice(row.name);
    if (d >= 0) {
        row.blocks = Model()->devices[static_cast<std::size_t>(d)].Get("Device_Size");
        row.capacity = CViewUpdater::FormatCapacity(row.blocks);
    }
    return true;
}

// Leaves in the pending records what OnWizardFinish later reads. A plain device clears name and
// partition, and the empty name marks new storage. A partition enters container name, kind and
// number; a group enters its name and state.
void CAvdSelectDevices::RecordChoice(const AvdRow& row) {
    CSubsystemHelper* helper = Helper();
    if (!helper) return;
    CUnitRecord& unit = helper->PendingUnit();
    CStorageSetRecord& set = helper->PendingStorageSet();
    const int usedBy = set.GroupOf("Set_UsedBy_Num");
    if (set.Rows(usedBy) == 0) set.AppendRow(usedBy, {"", "", ""});
    const bool partition = row.IsPartition();
    unit.Set("Unit_Name_Start", partition ? row.name : "");
    unit.Set("Unit_Partition", partition ? row.target : "");
    set.SetCell(usedBy, 0, 1, partition ? row.partitioned : "");
    if (row.IsGroup()) {
        unit.Set("Unit_Name_Start", row.name);
        set.Set("Set_State", row.target);
    }
}

// Marks or clears the cells of a device, or of all disks below a set. A name is tried as a device
// first, then as a set, and one that is neither changes nothing.
void CAvdSelectDevices::SelectCells(const std::string& name, bool select) {
    auto* control = physicalView();
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    if (!control || !model || !helper) return;
    auto cellOf = [&](const std::string& device) {
        const int d = helper->FindDevice(*model, device);
        if (d < 0) return;
        const CDeviceRecord& dev = model->devices[static_cast<std::size_t>(d)];
        const int port = platform::leadingNumberOrZero(dev.Get("Device_Port"));
        const int target = platform::leadingNumberOrZero(dev.Get("Device_Target"));
        // Ports count from 1 in the records and from 0 in the view, so port 1 goes to index 0;
        // targets count from 0 in both. A port without a number reads as 0 and fails the test, so
        // no wrong cell is touched.
        if (port >= 1 && port <= platform::viewctl::kPorts && target >= 0 && target < platform::viewctl::kTargets)
            control->setCellSelected(platform::viewctl::deviceCell(port - 1, target), select);
    };
    if (helper->FindDevice(*model, name) >= 0) {
        cellOf(name);
        return;
    }
    const int s = helper->FindSet(name);
    if (s < 0) return;
    const CStorageSetRecord& set = model->storageSets[static_cast<std::size_t>(s)];
    const std::string& type = set.Get("Set_Type");
    // The members of these types are sets themselves, so their disks lie one level deeper. A
    // raid10 of two sets with two disks each marks four cells.
    const bool ofSets = type == "raid10" || type == "concatstripeset" || type == "concatraidset";
    for (const std::string& member : set.List("Set_Member")) {
        if (!ofSets) {
            cellOf(member);
            continue;
        }
        const int m = helper->FindSet(member);
        if (m < 0) continue;
        for (const std::string& disk : model->storageSets[static_cast<std::size_t>(m)].List("Set_Member")) cellOf(disk);
    }
}

void CAvdSelectDevices::MoveChosenRows() {
    ui::ListView& available = listView(kAvailableList);
    ui::ListView& selected = listView(kSelectedList);
    // The search starts from the top on each pass, because deleting a row shifts the indices of
    // those after it.
    for (int r = available.nextItem(-1, ui::LVNI_SELECTED); r >= 0; r = available.nextItem(-1, ui::LVNI_SELECTED)) {
        AvdRow row = RowOf(available, r);
        // Comes before the row is copied, since it can change the row's size. The loop must end
        // here: the refused row is still highlighted, and going on would find it again and ask
        // without end.
        if (!PrepareDevice(row)) break;
        AppendRow(selected, row);
        RecordChoice(row);
        available.deleteItem(r);
        SelectCells(row.name, true);
    }
    // Also after a row that stopped the move: the rows moved before it are in the other list,
    // and the labels count what the lists hold.
    SetCounts();
}

void CAvdSelectDevices::OnClickAvailableList() {
    if (!CanAddSelection()) return;
    MoveChosenRows();
    // A count of 1 means the first choice was just made, so the options get their defaults for it.
    // Devices added later leave the user's settings alone.
    if (listView(kSelectedList).itemCount() == 1 && m_options)
        if (CAddVirtualDiskSheet* s = Sheet()) m_options->SetDefaults(*s);
}

// The reverse of MoveChosenRows. A row returns to the end of the available list and not to its old
// place.
void CAvdSelectDevices::OnClickSelectedList() {
    ui::ListView& available = listView(kAvailableList);
    ui::ListView& selected = listView(kSelectedList);
    CSubsystemHelper* helper = Helper();
    for (int r = selected.nextItem(-1, ui::LVNI_SELECTED); r >= 0; r = selected.nextItem(-1, ui::LVNI_SELECTED)) {
        const AvdRow row = RowOf(selected, r);
        AppendRow(available, row);
        // Takes back what RecordChoice entered. With the name empty, OnWizardFinish treats the
        // storage as new again.
        if (helper && row.IsPartition()) {
            helper->PendingUnit().Set("Unit_Name_Start", "");
            helper->PendingUnit().Set("Unit_Partition", "");
        } else if (helper && row.IsGroup()) {
            helper->PendingUnit().Set("Unit_Name_Start", "");
            helper->PendingStorageSet().Set("Set_State", "");
        }
        SelectCells(row.name, false);
        selected.deleteItem(r);
    }
    SetCounts();
}

// ---------------------------------------------------------------- Next

Blocks CAvdSelectDevices::MaximumBlocks() const {
    // The smallest member sets the share each one gives. With devices of 100, 120 and 90 blocks,
    // RAID 0 yields 3 * 90 = 270.
    const int n = SelectedCount();
    if (n == 0) return 0;
    Blocks m = toBlocks(SelectedRow(0).blocks);
    for (int r = 1; r < n; ++r) m = std::min(m, toBlocks(SelectedRow(r).blocks));
    switch (Level()) {
    case kRaid0: return n * m;
    case kRaid10: return n == 2 ? 2 * m : m * ((n + 1) / 2);
    // Parity costs the space of one member: three devices whose smallest has 90 blocks give 2 * 90
    // = 180. An existing group or partition already states its usable size, so it counts
    // unreduced.
    case kRaid35: return SelectedRow(0).IsDevice() ? (n - 1) * m : m;
    default: return m;
    }
}

void CAvdSelectDevices::WriteCapacity(Blocks blocks) {
    CAddVirtualDiskSheet* s = Sheet();
    if (!s) return;
    if (CAvdCapacity* capacity = s->CapacityPage()) {
        // The chosen size starts out equal to the maximum. If the user leaves it so,
        // OnWizardFinish finds no difference between them and does not partition on account of
        // size.
        capacity->m_maximumBlocks = capacity->m_chosenBlocks = blocksText(blocks);
        capacity->m_capacityText = capacity->m_maximumText = CAvdCapacity::Megabytes(blocks);
    }
    if (CAvdSummaryPage* summary = s->SummaryPage()) summary->m_capacity = CViewUpdater::FormatCapacity(blocksText(blocks));
}

// The tests run in order and the first that applies gives the message. A single group or partition
// passes at each level; devices must reach the level's minimum. Without a rule for the level the
// page stays without a word.
int CAvdSelectDevices::OnWizardNext() {
    const int n = SelectedCount();
    const int level = Level();
    const LevelRule* rule = ruleOf(level);
    if (!rule) return ui::kWizardStay;
    const AvdRow first = SelectedRow(0);
    bool single = false;
    for (int r = 0; r < n && !single; ++r) single = !SelectedRow(r).IsDevice();
    const char* refusal = nullptr;
    if (n == 0) {
        if (level == kRaid1) {
            Warn(rule->noneText);
            return ui::kWizardStay;
        }
        refusal = rule->noneText;
    } else if (n == 1 && (level == kRaid0 || level == kRaid10) && first.IsDevice()) {
        refusal = "You must make at least 1 more device selection.";
    } else if (n == 1 && level == kRaid35 && first.IsDevice()) {
        refusal = "You must make at least 2 more device selections.";
    } else if (n >= 2 && single) {
        refusal = kOnlyOne;
    } else if (n == 2 && level == kRaid35) {
        refusal = "You must make at least 1 more device selection.";
    } else if (const Maximum maximum = MaximumSelection(level); n > maximum.count) {
        refusal = maximum.text;
    }
    if (refusal) {
        Warn(refusal, kCaption, ui::MB_ICONWARNING);
        return ui::kWizardStay;
    }
    // Written only for an accepted selection, so the capacity and summary pages get figures that
    // belong to it.
    WriteCapacity(MaximumBlocks());
    return ui::kWizardDefault;
}

}  // namespace kxwin
