// Pages 2 and 3 of Kxm59Window's Add Virtual Disk wizard: the storage offered and chosen, and
// the capacity.
#include <cstdlib>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/effects.h"
#include "platform/ui/list_view.h"
#include "window/command/subsystem_helper.h"
#include "window/kxm59/kxm59_command.h"
#include "window/kxm59/kxm59_wizard.h"
#include "window/ui/ids/avd_capacity_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxm59 {

namespace ui = platform::ui;
using kxwin::AvdRow;
using kxwin::CViewUpdater;
using platform::iequals;

namespace {

constexpr const char* kCaption = "Add Virtual Disk Select Devices";


// A size the lists leave out.
bool emptySize(const std::string& blocks, const char* emptyCapacity) {
    // The test is made on the text the list would show, not on the block count, so a family whose
    // empty sizes format differently changes its rule's text and leaves this alone.
    return iequals(CViewUpdater::FormatCapacity(blocks), emptyCapacity);
}

}  // namespace

// ---------------------------------------------------------------- the available storage

void CAvdSelectDevices::AddPartitions(const kxwin::CFieldRecord& container, const std::string& prefix, bool isSet,
                                      std::string& running) {
    // Called for one container after another from FillAvailableList with the same running number.
    // Two passes over the users: the first finds the host target the rows carry, the second
    // numbers and offers the entries.
    ui::ListView& list = listView(kAvailableList);
    const PartitionRules rules = Rules();
    if (rules.numberPerContainer) running.clear();
    const std::string users = prefix + "UsedBy";
    // The smaller of the stated count and the list's length bounds both loops, so a count larger
    // than the stored entries reads nothing past them, and a text without a number gives no rows.
    const int count = std::min(platform::leadingNumberOrZero(container.Get(prefix + "UsedBy_Num")), static_cast<int>(container.ListLength(users)));
    const std::string& name = container.Get(prefix + "Name_Start");
    // The container's units share one host target: that of the first unit among its users.
    std::string hostTarget;
    // The capital D is looked for case-sensitively, so "free" and "unassigned" are passed over.
    // Without a unit the host target stays empty, and the options page then forces no target.
    for (int i = 0; i < count; ++i) {
        const std::string& user = container.Entry(users, static_cast<std::size_t>(i));
        if (user.find('D') == std::string::npos ||
            ((isSet || rules.deviceSkipsDv) && user.find("DV") != std::string::npos))
            continue;
        int lun = 0, target = 0;
        kxwin::CSubsystemHelper::SplitUnitNumber(user, lun, target);
        hostTarget = std::to_string(target);
        break;
    }
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::string& user = container.Entry(users, at);
        const std::string partition = container.Entry(prefix + "Partition_Num", at);
        const std::string size = container.Entry(prefix + "Partition_Size", at);
        // Entries in use advance the number as well, though they are skipped below. After
        // partitions 1 and 2 a free space without a number is offered as 3; a second one right
        // behind it gets 3 again, or 4 where freeSpaceTakesItsNumber is set.
        if (!partition.empty()) running = partition;
        AvdRow row{name, "(Partition)", "", CViewUpdater::FormatCapacity(size), "", hostTarget, size};
        // Free space past the family's partition slots is not offered.
        if (user == "free" && i < rules.freeSpaceSlots) {
            row.target = "(Free Space)";
            row.partitioned = std::to_string(platform::leadingNumberOrZero(running) + 1);
            if (rules.freeSpaceTakesItsNumber) running = row.partitioned;
        } else if (user == "unassigned") {
            row.target = "(Unassigned)";
            row.partitioned = partition;
        } else {
            continue;
        }
        // Left out last, so an empty partition still counts in the numbering of those behind it.
        if (!emptySize(size, rules.emptyCapacity)) InsertRow(list, 0, row);
    }
}

bool CAvdSelectDevices::OffersDevice(const kxwin::CDeviceRecord& d) const {
    // Both are exact text comparisons: a device whose user count is empty is not offered. The size
    // is not asked about, which lets a device without metadata into the list for PrepareDevice to
    // deal with.
    return d.Get("Device_UsedBy_Num") == "0" && d.Get("Device_Status") == "good";
}

void CAvdSelectDevices::FillAvailableList(const std::string& keyword) {
    kxwin::CSubsystemModel* model = Model();
    kxwin::CSubsystemHelper* helper = Helper();
    if (!model || !helper) return;
    ui::ListView& list = listView(kAvailableList);
    const bool jbod = keyword == "JBOD";
    const char* emptyCapacity = Rules().emptyCapacity;

    for (const kxwin::CDeviceRecord& d : model->devices) {
        if (!OffersDevice(d)) continue;
        // The fifth value, FALSE, marks a whole device; RecordChoice tells partitions from the
        // rest by it.
        InsertRow(list, 0,
                  AvdRow{d.Get("Device_Name_Start"), d.Get("Device_Port"), d.Get("Device_Target"),
                         CViewUpdater::FormatCapacity(d.Get("Device_Size")), "FALSE", "", d.Get("Device_Size")});
    }
    if (!jbod)
        for (const kxwin::CStorageSetRecord& s : model->storageSets) {
            if (s.Get("Set_Type") != keyword || s.Get("Set_UsedBy_Num") != "0" || emptySize(s.Get("Set_Size"), emptyCapacity))
                continue;
            InsertRow(list, 0,
                      AvdRow{s.Get("Set_Name_Start"), "(Dev Group)", "(Available)",
                             CViewUpdater::FormatCapacity(s.Get("Set_Size")), "FALSE", "", s.Get("Set_Size")});
        }

    // Starts the pending set's users again with one blank row: the partition number of an earlier
    // selection goes, and RecordChoice finds the row whose cell it writes.
    kxwin::CStorageSetRecord& pending = helper->PendingStorageSet();
    const int usedBy = pending.GroupOf("Set_UsedBy_Num");
    pending.ClearRows(usedBy);
    pending.AppendRow(usedBy, {"", "", ""});

    std::string running;
    if (!jbod) {
        for (const kxwin::CStorageSetRecord& s : model->storageSets)
            if (s.Get("Set_Type") == keyword) AddPartitions(s, "Set_", true, running);
    } else {
        for (const kxwin::CDeviceRecord& d : model->devices) AddPartitions(d, "Device_", false, running);
    }
    SetCounts();
}

// ---------------------------------------------------------------- choosing

bool CAvdSelectDevices::PrepareDevice(AvdRow& row) {
    // True lets the entry be chosen, false leaves it where it is. Names that are no device, such
    // as a storage set's, need no preparation and pass.
    kxwin::CSubsystemHelper* helper = Helper();
    kxwin::CMainFrame* frame = Frame();
    kxwin::CSubsystemModel* model = Model();
    if (!helper || !frame || !frame->m_session || !model) return true;
    int d = helper->FindDevice(row.name);
    if (d < 0) return true;
    // A refused command has shown its error; the model keeps the device as it was.
    ui::Window* owner = frame->Profile().pageWarningsOwnedByPage ? this : nullptr;
    auto send = [&](const std::string& command) {
        std::unique_ptr<kxwin::CCliCommand> composer = frame->MakeComposer();
        return composer && composer->SendDevicePreparation(command, kCaption, owner) == 1;
    };
    auto ask = [this](const std::string& question) {
        return ui::messageBox(this, question, kCaption, ui::MB_YESNO) == ui::IDYES;
    };
    kxwin::CDeviceRecord* device = &model->devices[static_cast<std::size_t>(d)];
    if (Level() != kxwin::kJbod && iequals(device->Get("Device_Transportable"), "enable")) {
        if (!ask("Device is currently set TRANSPORTABLE. It cannot be used to create a Virtual Disk.\n Would you like "
                 "to set the device to disable transportability now?"))
            return false;
        if (!send("set " + row.name + " NOTRANSPORTABLE")) return false;
        // The model is changed by hand, as the devices may not be read again on this path;
        // otherwise the same question would return at the next choice of the device.
        device->Set("Device_Transportable", "disable");
    }
    // The empty text tested here is in bytes, unlike the lists' default. The size refers into the
    // model's device, so it is used before the devices are read again.
    const std::string& size = device->Get("Device_Size");
    if (!size.empty() && !iequals(CViewUpdater::FormatCapacity(size), "0.00 Bytes")) return true;
    if (!ask(row.name + " currently has no metadata. It cannot be used to create a Virtual Disk.\n Would you like to "
                        "initialize the device now?"))
        return false;
    if (!send("initialize " + row.name)) return false;
    return RereadDevices(row);
}

void CAvdSelectDevices::RecordChoice(const AvdRow& row) {
    kxwin::CSubsystemHelper* helper = Helper();
    if (!helper) return;
    kxwin::CUnitRecord& unit = helper->PendingUnit();
    kxwin::CStorageSetRecord& set = helper->PendingStorageSet();
    const int usedBy = set.GroupOf("Set_UsedBy_Num");
    if (set.Rows(usedBy) == 0) set.AppendRow(usedBy, {"", "", ""});
    // Whatever is not a partition writes blanks, so the fields of a partition chosen before do not
    // stay. A partition numbered 3 whose units are on target 2 puts "3" into the users' cell and
    // "2" into Set_Type.
    const bool partition = row.partitioned != "FALSE";
    unit.Set("Unit_Name_Start", partition ? row.name : "");
    unit.Set("Unit_Partition", partition ? row.target : "");
    set.SetCell(usedBy, 0, 1, partition ? row.partitioned : "");
    // The options page reads the partition's host target here until Finish writes the type.
    set.Set("Set_Type", partition ? row.hostTarget : "");
    // A group counts as no partition, so its name was blanked just above and has to be set after
    // that.
    if (row.target == "(Available)") {
        unit.Set("Unit_Name_Start", row.name);
        set.Set("Set_State", "(Available)");
    }
}

void CAvdSelectDevices::OnClickAvailableList() { MoveChosenRows(); }

kxwin::CAvdSelectDevices::Maximum CAvdSelectDevices::MaximumSelection(int level) const {
    if (level == kxwin::kRaid10) return {48, "Your selections must be 48 or less devices."};
    return kxwin::CAvdSelectDevices::MaximumSelection(level);
}

// ---------------------------------------------------------------- page 3

void CAvdCapacity::DoDataExchange(ui::DataExchange& dx) {
    kxwin::CAvdCapacity::DoDataExchange(dx);
    // Without a sheet or device page the row stays blank and the edit writable. A free space stays
    // writable too, since its new partition may take less than the space holds.
    AvdRow first;
    if (kxwin::CAddVirtualDiskSheet* s = Sheet())
        if (kxwin::CAvdSelectDevices* devices = s->DevicesPage()) first = devices->SelectedRow(0);
    edit(kxwin::avd_capacity_ids::IDC_CAPACITY)
        .setReadOnly(first.target == "(Unassigned)" || first.target == "(Available)");
}

}  // namespace kxm59
