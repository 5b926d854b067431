// The command composers of Kxb59Window. CCliCommand is the KXM59 family's composer with what
// a KXB59 pair takes otherwise: units on QL host ports with per-port access switches and the
// firmware gate between one cached transfer size and separate read and write sizes; the
// eight-step controller chain with multi-cluster, the mirrored-cache change and the
// 200-second restarts that a refused rundown stops; the virtual-disk edits with per-port
// access; deletions that stop at an online unit; units made again from records.
// CHostPortCommands adds the settings of both QL host ports of both controllers and is the
// one apply step of the controller sheet: host ports, then the controller chain on a second
// composer, then the restart question.
#pragma once

#include <string>
#include <string_view>

#include "window/kxm59/kxm59_command.h"

namespace kxb59 {

class CCliCommand : public kxm59::CCliCommand {
public:
    static constexpr std::string_view kTitleRestartController = "Restart Controller";
    static constexpr std::string_view kShutdownError = "Shutdown Error: Unable to rundown online units";
    static constexpr std::string_view kOnlineUnit = "Cannot delete ONLINE unit";
    // The first firmware that takes separate read and write cached transfer sizes.
    static constexpr std::string_view kSeparateTransferFirmware = "V85B-0";

    using kxm59::CCliCommand::CCliCommand;

    // ------------------------------------------------------------ controller
    // Autospare, cache UPS, time, multi-cluster, flush timer, node ID, transfer rates and
    // mirrored cache; the first -1 ends it. 1 when something was sent and a restart is
    // needed, else 0. Asks no restart question (CHostPortCommands does).
    int ApplyControllerSettings(const ControllerRecords& records, const std::string& autospare,
                                ConnectionChanges* changes) override;
    virtual int SetMultiCluster(const kxwin::CControllerRecord& self);
    // 1 changed and restarted, 0 nothing done or declined, -1 failed after the restart.
    virtual int SetMirroredCache(kxwin::CControllerRecord& self) { return ApplyMirroredCache(self); }
    int RestartOther() override;
    int RestartThis() override;
    int ApplyDeviceSettings(const kxwin::CDeviceRecord& device) override;
    // Makes a disk known to the controller: 1, or -1 after a refusal (shown).
    virtual int AddDisk(const kxwin::CDeviceRecord& device);
    // No "run config": each device is added, and only an added one gets its settings; its
    // partitions are made again when initializing, added or not.
    int RestoreDevices(const kxwin::CSubsystemModel& fileModel, int initialize) override;

    // ------------------------------------------------------------ virtual disks
    virtual int SetUnitPortAccess(const std::string& unit, const std::string& port1, const std::string& port2);
    // A unit of the model added again on its whole set, with both controllers' port access.
    // 1, or 0 when no answer came or the controller refused (shown).
    virtual int RecreateUnit(const kxwin::CUnitRecord& unit);
    // A unit added as its record describes it (partition and this controller's port
    // access): 1, or -1 after a refusal (shown).
    int AddUnitFromRecord(const kxwin::CUnitRecord& unit) override;
    int AddUnitFromFileRecord(const kxwin::CUnitRecord& unit, const std::string& family) override;

    // Any answer to the default's resend will do.
    int InitializeChunksize(const std::string& set, const std::string& chunksize) override {
        return InitializeChunksizeOrDefault(set, chunksize, ResendJudged::Answered);
    }

protected:
    // Initialised and partitioned only with the initialize choice.
    int PrepareRestoredSet(const kxwin::CStorageSetRecord& set, const std::string& saveConfiguration,
                           int initialize) override;
    bool FirmwareAfterV85() const override;
    bool CreatePartition(SetCreation& run) override;
    std::string BuildWizardUnitCommand(const kxwin::CUnitRecord& unit, const std::string& setType) const override;
    bool SendDeleteStep(const std::string& command) override;
    // Kxm59Window's settings with the ports' access in place of the access path and the read
    // and write transfer sizes in place of the error mode.
    std::span<const DiskSetting> DiskSettings() const override;
    int SendDiskSetting(DiskSetting setting, const kxwin::CStorageSetRecord& set,
                        const kxwin::CUnitRecord& unit) override;
    int ReAddPartitionUnit(const kxwin::CUnitRecord& unit, const std::string& containerType) override;
    int ReAddWholeUnit(const kxwin::CUnitRecord& unit) override { return RecreateUnit(unit); }
    void PutUnitBack(const kxwin::CUnitRecord& unit, const std::string& containerType) override;

    // The pair is dual-redundant: the record's redundancy, or the model's when the record
    // leaves it empty (a sheet's edit record holds only what changed).
    bool IsDual(const kxwin::CControllerRecord* self = nullptr) const;
    // The per-port access switches of an "add unit" (" this_port_1_access=READ" ...), with
    // the other controller's when `withOther`.
    static std::string PortAccessSwitches(const kxwin::CUnitRecord& unit, bool withOther);
    // "restart this" or "restart other", the countdown and "clear_errors cli".
    int Restart(std::string_view side, const std::string& status);
};

// The QL host-port settings of both ports of both controllers, and the controller sheet's
// apply. Records: slot 0 this controller, slot 1 the other (may be null).
class CHostPortCommands : public CCliCommand {
public:
    static constexpr std::string_view kMaxNodesError = "Max Nodes must be greater than Max Hosts";
    static constexpr std::string_view kMaxHostsError = "Max Hosts must be from 1 to Max Nodes - 1";

    using CCliCommand::CCliCommand;

    // The ten host-port setters in order, then the controller chain on a second composer,
    // then the restart question. -1 when a host-port command or a restart failed, 1 when a
    // controller was restarted or a host-port setting was sent, else 0; a failed controller
    // chain has shown its own box and changes none of these.
    int ApplyControllerSettings(const ControllerRecords& records, const std::string& autospare,
                                ConnectionChanges* changes) override;
    virtual int SetMaximumHosts(const kxwin::CControllerRecord& self);
    virtual int SetBrtpAllocationClass(const ControllerRecords& records);
    virtual int SetQvtpAllocationClass(const ControllerRecords& records);
    virtual int SetPathA(const ControllerRecords& records);
    virtual int SetPathB(const ControllerRecords& records);
    virtual int SetScsNodeName(const ControllerRecords& records);
    virtual int SetRemoteDiskCopyData(const ControllerRecords& records);
    virtual int SetQl4kPacketCapability(const ControllerRecords& records);
    virtual int SetMaxNodes(const ControllerRecords& records);
    virtual int SetPortId(const ControllerRecords& records);

protected:
    // One setting of the four ports.
    struct PortSetting {
        std::string_view port1Key, port2Key;
        std::string_view keyword;       // "max_nodes=", "path_A" ...
        bool portMajor;                 // this 1, other 1, this 2, other 2 (else this 1, this 2, ...)
        bool isSwitch;                  // "enable" sends the keyword, anything else "no" + it
        bool restart;                   // a success needs a controller restart
        std::string_view otherKeyword;  // the other controller's keyword when it differs
    };
    int SetPortValues(const ControllerRecords& records, const PortSetting& setting);
    // One host-port command: 1 done, -1 failed (shown). A reply with `limitError` shows
    // `limitText` and counts as done, with 2.
    int SendPortCommand(const std::string& command, std::string_view limitError = {},
                        std::string_view limitText = {});
};

}  // namespace kxb59
