// The command composer of Kxm59Window: the shared composer with the family's controller apply
// (its twelve setters of two SCSI host ports, cache and identity, the restart question and
// the 130-second restarts), the mirrored-cache change with its DT notice and 90-second
// countdown, the device apply with local or remote disks, the storage-set, unit and delete
// steps of the Add Virtual Disk run, and the virtual-disk settings and unit re-creation.
//
// A reply is accepted when it is there, not empty and holds no controller error ("Error
// nnnn:" or a line that starts with "Error"); a refusal shows the connection's error text or
// the controller's in a warning box titled for the operation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "window/command/cli_command.h"

namespace kxm59 {

class CCliCommand : public kxwin::CCliCommand {
public:
    static constexpr std::string_view kTitleCreateVirtualDisk = "Create Virtual Disk";
    static constexpr std::string_view kRestartQuestion =
        "WARNING: Controller restart is needed for all your changes to take effect.  "
        "Are you sure you wish to restart your controller?";
    static constexpr std::string_view kMirroredCacheQuestion =
        "WARNING: Controller restart is needed for mirrored changes to take effect.  "
        "Are you sure you wish to restart your controller?";
    static constexpr std::string_view kDtNotice =
        "In the KXM59 you will need to use a Quenwick to set the mirrored cashe settings.  "
        "NOTE: In an KXM59 DT system the controllers are automatically rebooted and if you're on "
        "a backend controller you will loose communication with the controller.";

    using kxwin::CCliCommand::CCliCommand;

    // ------------------------------------------------------------ controller and devices
    // The setters are virtual: a family derived from this one (and its host-port commands)
    // replaces the ones its controllers take otherwise.
    // The twelve setters in order; the first -1 ends the apply. 1 when something changed (and
    // the restart, when asked for, was answered Yes and ran), 0 when nothing did, -1.
    int ApplyControllerSettings(const ControllerRecords& records, const std::string& autospare,
                                ConnectionChanges* changes) override;
    int SetAutospare(const std::string& value) override;
    virtual int SetPortTargetIds(const kxwin::CControllerRecord& self);
    virtual int SetHostFunction(const kxwin::CControllerRecord& self);
    virtual int SetPreferredIds(const kxwin::CControllerRecord& self);
    virtual int SetAllocationClass(const kxwin::CControllerRecord& self);
    virtual int SetNodeId(const kxwin::CControllerRecord& self);
    virtual int SetPortTransferRate(const kxwin::CControllerRecord& self);
    // Family "59" only; may empty the record's "Controller_Mirror_Cache".
    virtual int ApplyMirroredCache(kxwin::CControllerRecord& self);
    int ApplyMirroredCacheAndRemoteCopy(kxwin::CControllerRecord& self) override { return ApplyMirroredCache(self); }
    // 1 when a storage set of the current model is disaster tolerant.
    virtual int HasDtSupportSet() const;
    int RestartOther() override;
    int RestartThis() override;
    int ApplyDeviceSettings(const kxwin::CDeviceRecord& device) override;
    virtual int SetDeviceLocalRemote(const std::string& device, const std::string& value);

    // ------------------------------------------------------------ virtual disks
    int AddStorageSet(kxwin::CStorageSetRecord& set, const std::string& initializeSwitches,
                      int initialize) override;
    // The set's members (for the writeback rule of a mirrorset) are the wizard's pending set's.
    int AddUnit(kxwin::CUnitRecord& unit, const std::string& setType) override;

    // ------------------------------------------------------------ virtual disk settings
    // The chunk size, the reconstruct rate, the write and read caches, read-ahead, write
    // protection, the set's policies, the transfer size, the access path, the reconstruct
    // rate again and the error mode.
    std::span<const DiskSetting> DiskSettings() const override;
    int SendDiskSetting(DiskSetting setting, const kxwin::CStorageSetRecord& set,
                        const kxwin::CUnitRecord& unit) override;
    int SetCopySpeed(const std::string& set, const std::string& value) override;
    int SetPolicy(const std::string& set, const std::string& value) override;
    int SetWriteProtect(const std::string& unit, const std::string& value) override;
    virtual int SetReadaheadCache(const std::string& unit, const std::string& value);
    virtual int SetAccessPath(const std::string& unit, const std::string& accessIds);
    virtual int SetErrorMode(const std::string& unit, const std::string& mode);
    // Writeback and read cache in one command (the read-ahead cache has its own setter); -1
    // shows the reply in the program's box.
    int SetUnitCaches(const std::string& unit, const std::string& writeback, const std::string& readCache,
                      const std::string& readahead) override;
    // The default's resend must be accepted.
    int InitializeChunksize(const std::string& set, const std::string& chunksize) override {
        return InitializeChunksizeOrDefault(set, chunksize, ResendJudged::Strictly);
    }
    int AddUnitFromRecord(const kxwin::CUnitRecord& unit) override;
    int AddStorageSetFromRecord(const kxwin::CStorageSetRecord& set) override;
    int InitStorageSetNoDestroy(const std::string& set, const std::string& saveConfiguration) override;
    // The second argument is the controller family of the configuration the unit comes from
    // (RestoreUnits passes the file's, a chunk-size change the subsystem's).
    int AddUnitFromFileRecord(const kxwin::CUnitRecord& unit, const std::string& family) override;

protected:
    std::string_view RestoreSetTitle() const override { return kTitleVirtualDiskSettings; }
    // Initialised and partitioned; a set kept as it is gets "init ... nodestroy" when it is a
    // raid10 or partitioned.
    int PrepareRestoredSet(const kxwin::CStorageSetRecord& set, const std::string& saveConfiguration,
                           int initialize) override;
    // Accepted: a reply without a controller error; a refusal shows the error text.
    int SendStrict(const std::string& command, std::string_view title, int failure = 0) override;
    std::string_view DeviceSettingsTitle() const override { return kTitleControllerSettings; }
    std::string WizardPolicyPart(const std::string& policy) const override;
    std::string BuildWizardSetCommand(const kxwin::CStorageSetRecord& set) const override;
    bool SendSetCommand(SetCreation& run, const std::string& command) override;
    bool InitializeNewSet(SetCreation& run) override;
    bool CreatePartition(SetCreation& run) override;
    bool SendDeleteStep(const std::string& command) override;
    std::string BuildSetCommandFromRecord(const kxwin::CStorageSetRecord& set) const override;
    int ReAddPartitionUnit(const kxwin::CUnitRecord& unit, const std::string& containerType) override;
    void PutUnitBack(const kxwin::CUnitRecord& unit, const std::string& containerType) override;
    std::string RecreatedUnitArgument(const kxwin::CSubsystemModel& fileModel,
                                      const std::string& containerType) const override;

    // The "add unit" switches of the wizard's unit.
    virtual std::string BuildWizardUnitCommand(const kxwin::CUnitRecord& unit, const std::string& setType) const;
    // A re-created unit's command ends with its error mode when it has one.
    static std::string WithErrorMode(std::string command, const kxwin::CUnitRecord& unit);
    // The subsystem's controller family ("Controller_Family" of its first controller).
    std::string Family() const;
    // " name" when the value is "enable" (case ignored), else " noname".
    static std::string OnOff(const std::string& value, const char* name);
    // Shows the refusal of a host port whose target count is set without any ID.
    bool RefusesEmptyTargetPort(const kxwin::CControllerRecord& self) const;

    int m_partitionCreated = 0;
};

}  // namespace kxm59
