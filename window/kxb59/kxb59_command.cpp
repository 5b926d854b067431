// Kxb59Window's composer: the Add Virtual Disk run's partition and unit steps, the firmware
// gate, deletions that stop at an online unit, and the device apply.
#include "window/kxb59/kxb59_command.h"

#include "window/command/text_compare.h"

namespace kxb59 {

using namespace kxwin::text;
using kxwin::CControllerRecord;
using kxwin::CUnitRecord;

bool CCliCommand::IsDual(const CControllerRecord* self) const {
    if (self && !self->Get("Controller_Redundancy").empty())
        return iequals(self->Get("Controller_Redundancy"), "dual");
    const CControllerRecord* c = Model().ThisController();
    return c && iequals(c->Get("Controller_Redundancy"), "dual");
}

bool CCliCommand::FirmwareAfterV85() const {
    const CControllerRecord* c = Model().ThisController();
    return c && icompare(c->Get("Controller_Firmware"), kSeparateTransferFirmware) >= 0;
}

// ---------------------------------------------------------------- the Add Virtual Disk run

bool CCliCommand::CreatePartition(SetCreation& run) {
    const std::string before = run.pending.Get("Unit_Name_Start");
    return kxm59::CCliCommand::CreatePartition(run) && NewPartitionFound(run, before);
}

std::string CCliCommand::PortAccessSwitches(const CUnitRecord& unit, bool withOther) {
    auto access = [](const std::string& value) -> std::string {
        for (const char* mode : {"READ", "FULL", "NONE"})
            if (iequals(value, mode)) return mode;
        return {};
    };
    const std::string port1 = access(unit.Get("Port1_Unit_Access"));
    const std::string port2 = access(unit.Get("Port2_Unit_Access"));
    std::string out;
    for (const char* side : {"this", "other"}) {
        if (side[0] == 'o' && !withOther) break;
        if (!port1.empty()) out += std::string(" ") + side + "_port_1_access=" + port1;
        if (!port2.empty()) out += std::string(" ") + side + "_port_2_access=" + port2;
    }
    return out;
}

std::string CCliCommand::BuildWizardUnitCommand(const CUnitRecord& unit, const std::string&) const {
    const std::string& on = unit.Get("Unit_Name_Start");
    std::string command = "add unit " + unit.Get("Unit_UsedBy") + " " + on + " ";
    const std::string writeback =
        iequals(unit.Get("Unit_Writeback_Cache"), "WRITEBACK") ? " writeback_cache" : " nowriteback_cache";
    const kxwin::CSubsystemModel& model = Model();
    const int disk = contains(on, "DVGRP") || contains(on, "DvGrp") || contains(on, "partition")
                         ? -1
                         : Helper().FindDevice(model, on);
    // A transportable disk keeps the controller's choice; a storage set always gets the
    // user's (a set whose name is no device is not taken for a disk).
    if (disk < 0 || iequals(model.devices[static_cast<std::size_t>(disk)].Get("Device_Transportable"), "disable"))
        command += writeback;
    command += iequals(unit.Get("Unit_Readahead_Cache"), "READAHEAD") ? " readahead_cache" : " noreadahead_cache";
    command += iequals(unit.Get("Unit_Read_Cache"), "READCACHE") ? " read_cache" : " noread_cache";
    command += iequals(unit.Get("Unit_Write_Protect"), "WRITEPROTECT") ? " write_protect" : " nowrite_protect";
    if (FirmwareAfterV85())
        command += " max_read_cached_transfer_size=" + unit.Get("Unit_Cache_Read_Transfer") +
                   " max_write_cached_transfer_size=" + unit.Get("Unit_Cache_Write_Transfer");
    else
        command += " max=" + unit.Get("Unit_Cache_Transfer");
    return command + PortAccessSwitches(unit, IsDual());
}

// ---------------------------------------------------------------- deletion, devices

bool CCliCommand::SendDeleteStep(const std::string& command) {
    std::optional<std::string> reply = Execute(command, kTitleDeleteVirtualDisk);
    if (reply && contains(*reply, "Error 9130:")) {
        // A host holds the unit: nothing more is taken away.
        ShowWarning(std::string(kOnlineUnit), kTitleDeleteVirtualDisk);
        return false;
    }
    // Any other refusal is shown and the deletion goes on.
    JudgeReply(reply, kTitleDeleteVirtualDisk);
    return true;
}

int CCliCommand::ApplyDeviceSettings(const kxwin::CDeviceRecord& device) {
    // Transfer rate and transportable switch only: the family's disks are all local.
    return kxwin::CCliCommand::ApplyDeviceSettings(device);
}

int CCliCommand::AddDisk(const kxwin::CDeviceRecord& device) {
    if (!Sendable(device, kTitleControllerSettings)) return -1;
    return SendSetting("Add Disk " + device.Get("Device_Name_Start") + " " + device.Get("Device_Port") + " " +
                       device.Get("Device_Target") + " " + device.Get("Device_Lun"));
}

int CCliCommand::RestoreDevices(const kxwin::CSubsystemModel& fileModel, int initialize) {
    for (const kxwin::CDeviceRecord& device : fileModel.devices) {
        if (AddDisk(device) == 1) ApplyDeviceSettings(device);
        if (initialize) CreateDevicePartitions(device);
    }
    return 0;
}

}  // namespace kxb59
