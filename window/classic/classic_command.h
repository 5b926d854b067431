// The older generation's command composers. CCliCommand is the replaying composer with what the
// KXB37/KXB26 controllers take otherwise: the Add Virtual Disk run's set, initialize and unit
// commands (write-back keyword and one cached transfer size, ACCESS_ID for family "48", the
// unit cycled through norun and run unless a partition was made), deletions that report each
// refusal and go on, the virtual-disk apply in the generation's order, the controller chain
// with its SCSI-ID question, preferred-ID pause and 100-second restarts.
// CHostPortCommands adds the QL host ports, the allocation classes and the maximum hosts and
// is the one composer the program makes.
//
// A reply holding a controller error ("Error nnnn:") is a refusal on every transport, also
// over the serial line, where the connection object passes such replies on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "window/classic/classic_replay.h"
#include "window/classic/classic_tables.h"

namespace classic {

class CCliCommand : public CReplayCommand {
public:
    static constexpr std::string_view kTitleDeleteSet = "delete set";
    static constexpr std::string_view kRestartQuestionEnd =
        " take effect.  Are you sure you wish to restart your controller?";
    static constexpr std::string_view kScsiIdQuestion = "WARNING: Controller restart is needed for SCSI ID changes to";
    static constexpr std::string_view kAllChangesQuestion =
        "WARNING: Controller restart is needed for all your changes to";
    static constexpr std::string_view kMirroredQuestion =
        "WARNING: Controller restart is needed for mirrored changes to";

    using CReplayCommand::CReplayCommand;

    // ------------------------------------------------------------ virtual disks
    int AddStorageSet(kxwin::CStorageSetRecord& set, const std::string& initializeSwitches,
                      int initialize) override;
    int AddUnit(kxwin::CUnitRecord& unit, const std::string& setType) override;
    // The chunk size, the reconstruct rate, the writeback cache, the set's policies, the
    // transfer size and the access IDs.
    std::span<const DiskSetting> DiskSettings() const override;
    int SendDiskSetting(DiskSetting setting, const kxwin::CStorageSetRecord& set,
                        const kxwin::CUnitRecord& unit) override;
    int SetCopySpeed(const std::string& set, const std::string& value) override;
    int SetPolicy(const std::string& set, const std::string& value) override;
    virtual int SetWritebackCache(const std::string& unit, const std::string& value);
    // Any answer to the default's resend will do.
    int InitializeChunksize(const std::string& set, const std::string& chunksize) override {
        return InitializeChunksizeOrDefault(set, chunksize, ResendJudged::Answered);
    }

    // ------------------------------------------------------------ controller and devices
    // The chain in its order: autospare, SCSI target IDs (and their restart question), host
    // function, cache UPS, preferred IDs, time, flush timer, cache policy, transfer rate,
    // mirrored cache, then the final restart question. "No" to it gives -1 with every
    // command applied.
    int ApplyControllerSettings(const ControllerRecords& records, const std::string& autospare,
                                ConnectionChanges* changes) override;
    virtual int SetScsiTargetIds(const kxwin::CControllerRecord& self);
    virtual int SetHostFunction(const kxwin::CControllerRecord& self);
    virtual int SetPreferredIds(const kxwin::CControllerRecord& self);
    // The chain's step after the preferred IDs: the host port's allocation class, which the
    // generation's KXB controllers do not take here (0).
    virtual int SetPortAllocationClass(const kxwin::CControllerRecord&) { return 0; }
    virtual int SetTransferRate(const kxwin::CControllerRecord& self);
    // Family "48" only; "No" empties the record's "Controller_Mirror_Cache".
    virtual int SetMirroredCache(kxwin::CControllerRecord& self);
    int RestartOther() override;
    int RestartThis() override;

    // A unit put back from the model: refused, it gives 0 without a box.
    int AddUnitFromRecord(const kxwin::CUnitRecord& unit) override;

protected:
    // A refused command shows the connection's error text (the controller's refusal) under
    // the operation's title, whatever the judgement of the newer programs would show.
    int JudgeStrictReply(const std::optional<std::string>& reply, std::string_view command,
                         std::string_view title) override;
    std::string_view RestoreSetTitle() const override { return kTitleVirtualDiskSettings; }
    std::string_view ControllerCommandTitle() const override { return kTitleControllerSettings; }
    std::string_view InitNoDestroyTitle() const override;
    std::string_view DeviceSettingsTitle() const override { return kTitleControllerSettings; }
    std::string WizardPolicyPart(const std::string& policy) const override;
    std::string MirrorsetMembers(const kxwin::CStorageSetRecord& set, std::size_t k, std::size_t n) const override;
    std::string BuildWizardSetCommand(const kxwin::CStorageSetRecord& set) const override;
    std::string BuildAddUnitCommand(const kxwin::CUnitRecord& unit, const std::string& setType,
                                    bool& hostListFollows) const override;
    std::string BuildUnitCommandFromRecord(const kxwin::CUnitRecord& unit) const override;
    bool InitializeNewSet(SetCreation& run) override;
    bool CreatePartition(SetCreation& run) override;
    bool SendDeleteStep(const std::string& command) override;
    // A unit of a chunk-size change goes back, or on its re-made partition, with the add
    // command of a saved unit, which carries all the generation's unit keeps; its access id
    // follows the subsystem's own family.
    void PutUnitBack(const kxwin::CUnitRecord& unit, const std::string& containerType) override;
    int ReAddPartitionUnit(const kxwin::CUnitRecord& unit, const std::string& containerType) override;

    // The subsystem's controller family.
    std::string Family() const;
    // "(a,b)" of the non-empty entries below the count, or nothing (shown) when none is.
    std::optional<std::string> IdList(const kxwin::CControllerRecord& self, std::string_view count,
                                      std::string_view list, std::string_view what);
    // The pair is dual-redundant: the record's redundancy, or the model's when the record
    // leaves it empty (a sheet's record holds only what changed).
    bool IsDual(const kxwin::CControllerRecord* self) const;
    // The restart of the chains: the other controller first when `dual`, then this one
    // while a restart is still needed. -1 when one failed.
    int RestartControllers(bool dual, bool& changed);
    bool AskRestart(std::string_view first) const;
    // The mirrored-cache command once the user agreed: sent and judged as every setting.
    virtual int SendMirroredCacheChange(const std::string& command) { return SendSetting(command); }

    int m_partitionCreated = 0;
};

// The composer of the program: the shared chain above plus the host ports of both
// controllers. Records: slot 0 this controller, slot 1 the other (may be null).
class CHostPortCommands : public CCliCommand {
public:
    using CCliCommand::CCliCommand;

    // The setters (RunSetters: autospare, cache UPS, time, maximum hosts, BRTP and QVTP
    // classes, paths A and B, node name, cache policy, flush timer, arbitration, 4K packets,
    // maximum nodes, controller id), then the restart question. No leaves the changes applied
    // (0 or 1); Yes restarts the other controller of a dual pair, then this one.
    int ApplyControllerSettings(const ControllerRecords& records, const std::string& autospare,
                                ConnectionChanges* changes) override;
    virtual int SetMaximumHosts(const kxwin::CControllerRecord& self);
    virtual int SetBrtpAllocationClass(const kxwin::CControllerRecord& self);
    virtual int SetQvtpAllocationClass(const kxwin::CControllerRecord& self);
    virtual int SetScsNodeName(const ControllerRecords& records);
    virtual int SetControllerId(const ControllerRecords& records);
    virtual int SetMaxNodes(const ControllerRecords& records);
    virtual int SetPathA(const ControllerRecords& records);
    virtual int SetPathB(const ControllerRecords& records);
    virtual int Set4kPacketCapability(const ControllerRecords& records);
    virtual int SetArbitration(const ControllerRecords& records);

protected:
    // Whether one setter's result lets the chain go on (not -1); a 1 marks a change.
    struct ChainRun {
        bool changed = false;
        bool operator()(int result) {
            if (result == 1) changed = true;
            return result != -1;
        }
    };
    // The setters of the chain in the program's order, each judged by `run`; false when one
    // failed, which ends the chain there.
    virtual bool RunSetters(const ControllerRecords& records, const std::string& autospare, ChainRun& run);

    // One setting of both controllers: its key, the keyword of "enable" and of anything else
    // (one keyword followed by the value when `valued`), the other controller's keyword when
    // it differs, and whether an acceptance needs a restart.
    struct PairSetting {
        std::string_view key;
        std::string_view on, off;
        bool valued;
        bool restart;
        std::string_view otherOn = {};
    };
    int SetPair(const ControllerRecords& records, const PairSetting& setting);
    // A setting of this controller given to both ("set other" only on a dual pair).
    int SetBoth(const kxwin::CControllerRecord& self, std::string_view key, std::string_view keyword);
};

}  // namespace classic
