// The window program's command composer: turns one change of the user's (a new virtual disk,
// a spare, a deletion, controller, device and virtual-disk settings, a configuration loaded
// from a file) into the controller's CLI commands, sends each through the connection object,
// judges the reply and reports a failure in a message box titled after the operation.
//
// Results, unless an operation says otherwise: 1 sent and accepted, 0 nothing to send, -1
// refused or failed (already shown to the user).
//
// Replies are judged one of four ways:
//   strict     CSubsystemHelper::CheckCommandReply passes it (present, not empty, no "Error"
//              or "error"); that check shows its own box.
//   answered   present, not empty and holding no error text of the controller ("Error nnnn:"
//              or a line beginning with "Error"); otherwise a warning box with the error.
//   tolerant   as answered, but no box when the error is the tolerated one.
//   unjudged   the reply is dropped.
// Strict and answered take their verdicts from the one judge (reply_judge.h), each by its rule.
//
// A value that holds a carriage return, a line feed or "|" would change the command (or the
// agent request that carries it), so every operation refuses such input with a warning box
// before it sends anything.
//
// Variant programs derive from this class: every operation is virtual, and so are the steps
// they share (sending and judging, the restart manner, the countdown, the questions, the
// mirrorset names and the builders of the long commands), so a variant overrides the command
// or step that differs and keeps the rest.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/clock.h"
#include "window/command/command_context.h"
#include "window/command/subsystem_helper.h"
#include "window/model/records.h"
#include "window/model/subsystem_model.h"

namespace platform::ui {
class Window;
}

namespace kxwin {

// The texts of the commands that views and pages send and judge by their own rules, and that
// the composer's operations send too: a view needs no composer to know them.
namespace cli_text {
std::string RunConfigCommand();                                                  // "run config"
std::string ReadDevicesCommand();                                                // "sho device full"
std::string InitializeDeviceCommand(const std::string& device);                  // "initialize <device>"
std::string ClearTransportableCommand(const std::string& device);                // "set <device> NOTRANSPORTABLE"
std::string RemoveMemberCommand(const std::string& set, const std::string& member);  // "set <set> remove=<member>"
}  // namespace cli_text

class CCliCommand {
public:
    // Box titles of the operations.
    static constexpr std::string_view kTitleAddVirtualDisk = "Add Virtual Disk";
    static constexpr std::string_view kTitleAddUnit = "Add Unit";
    static constexpr std::string_view kTitleMakeSpare = "Make Spare";
    static constexpr std::string_view kTitleRemoveSpare = "Remove Spare";
    static constexpr std::string_view kTitleAddDevices = "Add Devices";
    static constexpr std::string_view kTitleDeleteUnit = "Delete Unit";
    static constexpr std::string_view kTitleDeleteVirtualDisk = "Delete Virtual Disk";
    static constexpr std::string_view kTitleDeleteRemoteCopySet = "Delete Remote Copy Set";
    static constexpr std::string_view kTitleConfigureController = "Configure Controller";
    static constexpr std::string_view kTitleControllerSettings = "Controller Settings";
    static constexpr std::string_view kTitleDeviceSettings = "Controller settings";
    static constexpr std::string_view kTitleSetMirroredCache = "Set Mirrored Cache";
    static constexpr std::string_view kTitleVirtualDiskSettings = "Virtual Disk Settings";
    static constexpr std::string_view kTitleAddSet = "Virtual Disk Settings -- Add Set";
    static constexpr std::string_view kTitleInitStorage = "Init Storage";
    static constexpr std::string_view kTitleWriteProtect = "Configure Write Protect";
    static constexpr std::string_view kTitleCaches = "cache configuration";
    static constexpr std::string_view kTitleHostAccess = "Host Access";
    static constexpr std::string_view kTitlePreferredPath = "Set Virtual Disk Proberties";
    static constexpr std::string_view kTitleModifyVirtualDisk = "Modify Virtual Disk";
    static constexpr std::string_view kChunksizeReset = "Chunksize initialization error, reset to default.";

    // Countdowns after a restart, in seconds (a family states its own in its traits), and the
    // length of one step.
    static constexpr int kRemoteCopyRestartSeconds = 130;
    static platform::Millis CountdownStepMs();

    // The error numbers a deletion expects while other partitions remain.
    static constexpr std::string_view kToleratedInitialize = "Error 9260:";
    static constexpr std::string_view kToleratedDeleteSet = "Error 9070:";

    explicit CCliCommand(CCommandContext& frame);
    virtual ~CCliCommand();
    CCliCommand(const CCliCommand&) = delete;
    CCliCommand& operator=(const CCliCommand&) = delete;

    int RestartNeeded() const { return m_restartNeeded; }
    int OverallResult() const { return m_overallResult; }

    // ------------------------------------------------------------ virtual disks, spares
    // The first half of the Add Virtual Disk run: 1 done, 0 failed. Writes the container's
    // name into the set's "Set_Name_Start" and a partition suffix into the pending unit.
    virtual int AddStorageSet(CStorageSetRecord& set, const std::string& initializeSwitches,
                              int initialize);
    // The second half: 1 done, 0 failed.
    virtual int AddUnit(CUnitRecord& unit, const std::string& setType);
    // One command of the wizard's device page, judged like the composer's own: 1 accepted;
    // otherwise the connection's or the controller's error is shown under `title`, in a box
    // owned by `owner` (none: no owner), and 0.
    int SendDevicePreparation(const std::string& command, std::string_view title,
                              platform::ui::Window* owner = nullptr) {
        m_warningOwner = owner;
        const int result = SendAnswered(command, title);
        m_warningOwner = nullptr;
        return result == 1 ? 1 : 0;
    }
    virtual int MakeSpare(const std::string& device);
    virtual int RemoveSpare(const std::string& device);
    virtual int RunConfig();
    // A loaded file's devices: "run config", then each device's settings and, with the load
    // choice that replays them, its partitions. -1 when "run config" failed (nothing more is
    // loaded).
    virtual int RestoreDevices(const CSubsystemModel& fileModel, int initialize);
    // 0 (or 1 when a partitioned unit's device is not found), 2 after deleting a
    // partitioned unit and rescanning, -1 on a failure.
    virtual int DeleteVirtualDisk(const std::string& unit);
    // Needs no instance. 1 deleted, 0 not (no set uses the unit, or refused).
    static int DeleteRemoteCopySet(CCommandContext& frame, int unitIndex);

    // ------------------------------------------------------------ controller and devices
    // Slot 0 the controller the connection goes through, slot 1 the other (may be null).
    using ControllerRecords = std::array<CControllerRecord*, 2>;
    // Changed host connections: "Host_Name" the (new) name or "delete", "Old_Host_Name"
    // the name the controller knows.
    using ConnectionChanges = std::vector<CHostConnectionRecord>;

    virtual int ApplyControllerSettings(const ControllerRecords& records,
                                        const std::string& autospare,
                                        ConnectionChanges* changes);
    virtual int SetControllerParameters(const ControllerRecords& records,
                                        const std::string& autospare,
                                        ConnectionChanges* changes);
    virtual int RunControllerCommand(const std::string& command);
    virtual int SetAutospare(const std::string& value);
    virtual int ApplyConnectionChanges(ConnectionChanges* changes);
    virtual int RenameConnection(const std::string& oldName, const std::string& newName);
    virtual int DeleteConnection(const std::string& oldName);
    virtual int SetConnectionOperatingSystem(const std::string& name, const std::string& os);
    virtual int SetConnectionUnitOffset(const std::string& name, const std::string& offset);
    virtual int ApplyMirroredCacheAndRemoteCopy(CControllerRecord& thisController);
    virtual void AskRestartControllers(const CControllerRecord& thisController);
    virtual int RestartOther();
    virtual int RestartThis();
    virtual int RestartBoth();
    virtual int ApplyDeviceSettings(const CDeviceRecord& device);
    // Setters the families' controller chains share: 0 nothing to send, 1 accepted, -1
    // refused (shown). The cache UPS of both controllers (the other's only when this one
    // changed), the time ("NOT SET" is no time), the cache policy and both flush timers.
    virtual int SetCacheUps(const CControllerRecord& self, const CControllerRecord* other);
    virtual int SetControllerTime(const std::string& time);
    virtual int SetCachePolicy(const CControllerRecord& self);
    virtual int SetCacheFlushTimer(const CControllerRecord& self, const CControllerRecord* other);
    virtual int SetDeviceTransferRate(const std::string& device, const std::string& rate);
    virtual int SetDeviceTransportable(const std::string& device, const std::string& value);

    // ------------------------------------------------------------ saved configurations
    virtual void RestoreStorageSets(CSubsystemModel& fileModel, int initialize);
    virtual int RestoreStorageSet(const CStorageSetRecord& set, const std::string& saveConfiguration,
                                  int initialize);
    // 0 for a set no add command makes (a concatenation, a type the builder does not name):
    // such a set, like a refused one, is not initialised or partitioned.
    virtual int AddStorageSetFromRecord(const CStorageSetRecord& set);
    virtual int InitStorageSet(const std::string& set, const std::string& saveConfiguration);
    virtual int InitStorageSetNoDestroy(const std::string& set,
                                        const std::string& saveConfiguration);
    virtual int CreateSetPartitions(const CStorageSetRecord& set);
    virtual int CreateDevicePartitions(const CDeviceRecord& device);
    virtual int AddSparesFromSet(const CStorageSetRecord& spareSet);
    virtual void RestoreUnits(CSubsystemModel& fileModel);
    virtual int AddUnitFromFileRecord(const CUnitRecord& unit, const std::string& containerType);

    // ------------------------------------------------------------ virtual disk settings
    virtual int ApplyVirtualDiskSettings(const CStorageSetRecord& set, const CUnitRecord& unit);
    virtual int SetCopySpeed(const std::string& set, const std::string& value);
    virtual int SetPolicy(const std::string& set, const std::string& value);
    virtual int SetReconstruct(const std::string& set, const std::string& value);
    virtual int SetReadSource(const std::string& set, const std::string& value);
    virtual int SetMaximumCachedTransfer(const std::string& unit, const std::string& value);
    virtual int SetMaxReadCachedTransferSize(const std::string& unit, const std::string& value);
    virtual int SetMaxWriteCachedTransferSize(const std::string& unit, const std::string& value);
    virtual int SetAccessId(const std::string& unit, const std::string& value);
    virtual int SetWriteProtect(const std::string& unit, const std::string& value);
    virtual int SetUnitIdentifier(const std::string& unit, const std::string& value);
    virtual int SetPreferredPath(const std::string& unit, const std::string& value);
    virtual int SetUnitCaches(const std::string& unit, const std::string& writeback,
                              const std::string& readCache, const std::string& readahead);
    virtual int InitializeChunksize(const std::string& set, const std::string& chunksize);
    // The chunk-size change of the families whose controller names a chunk size the set
    // cannot take ("Error 1020:"): that one is put back to the default after a warning, the
    // resend judged as the family says; any other refusal is shown and ends the change.
    // Under "Modify Virtual Disk".
    enum class ResendJudged { Strictly, Answered };
    int InitializeChunksizeOrDefault(const std::string& set, const std::string& chunksize, ResendJudged resend);
    virtual int DeleteUnit(const std::string& unit);
    virtual int AddUnitFromRecord(const CUnitRecord& unit);
    virtual int CycleRunState(const std::string& name);
    virtual int SetHostAccess(const std::string& newAccess, const std::string& unit);

    // ------------------------------------------------------------ input safety
    // The first value of the records (fields and list entries) that holds CR, LF or "|":
    // its field key and value; nothing when all may be sent. A caller that loads a whole
    // file model checks it before the first operation.
    struct UnsafeValue {
        std::string key;
        std::string value;
    };
    static std::optional<UnsafeValue> FindUnsafeValue(const CFieldRecord& record);
    static std::optional<UnsafeValue> FindUnsafeValue(const CSubsystemModel& model);
    // Shows the refusal of an unsafe value (warning box with the operation's title).
    static void ShowUnsafeValue(const UnsafeValue& value, std::string_view title);
    // The composer's guard on a command it sends (command_line_guard.h, the composed rule):
    // true when refused, after the box that shows `shown`.
    [[nodiscard]] static bool RefusesCommand(std::string_view command, const UnsafeValue& shown,
                                             std::string_view title);

protected:
    // ------------------------------------------------------------ shared steps
    CCommandContext& Frame() const { return m_frame; }
    CSubsystemHelper& Helper() const { return m_frame.GetHelper(); }
    CSubsystemModel& Model() const { return Helper().CurrentModel(); }
    CCommandLink* Link() const { return m_frame.GetLink(); }

    // Sends one command through the connection object. A command that holds CR, LF or "|"
    // anywhere is refused here as the last guard (box titled `title`, nothing sent); the
    // judgements read that refusal (m_commandRefused) instead of checking again.
    [[nodiscard]] virtual std::optional<std::string> Execute(const std::string& command, std::string_view title);
    // The four judgements. Strict and answered give 1 or the failure value given; tolerant
    // gives 1 accepted, 0 tolerated failure, -1 failure shown.
    [[nodiscard]] virtual int SendStrict(const std::string& command, std::string_view title, int failure = 0);
    // The strict judgement of a reply already received: 1 accepted, else 0 after its box. A
    // program that reports a refusal otherwise (the connection's error text) overrides it.
    virtual int JudgeStrictReply(const std::optional<std::string>& reply, std::string_view command,
                                 std::string_view title);
    virtual int SendAnswered(const std::string& command, std::string_view title);
    virtual int SendTolerant(const std::string& command, std::string_view title,
                             std::string_view tolerated);
    virtual void SendUnjudged(const std::string& command);
    // The "answered" judgement of a reply already received (as SendTolerant), and the same
    // without a box.
    int JudgeReply(const std::optional<std::string>& reply, std::string_view title,
                   std::string_view tolerated = {});
    bool Accepted(const std::optional<std::string>& reply) const;
    // The restart manner: direct SCSI sends without reading an answer; the other
    // connections run the command and give the reply.
    virtual std::optional<std::string> SendRestartCommand(const std::string& command);
    // The controller's refusal of "restart other" in its reply (none on direct SCSI, where
    // nothing is read): the text to show, or nothing when the other controller restarts.
    virtual std::optional<std::string> RestartOtherRefusal(const std::optional<std::string>& reply) const;
    // "Waiting N seconds..." from `seconds` down to 0 in the "Subsystem Status" window.
    virtual void Countdown(int seconds, const std::string& status);
    // A controller reply that carries an error of the controller's (reply_judge.h, the
    // controller's forms); JudgeReply and Accepted judge by the same rule.
    bool HasErrorText(std::string_view reply) const;
    // Boxes without owner window.
    virtual void ShowWarning(const std::string& text, std::string_view title) const;
    virtual bool AskYesNo(const std::string& text, std::string_view title) const;
    // Refuses unsafe inputs (box titled `title`); true when all may be sent.
    // A restored set (RestoreStorageSet) is checked and refused under this title; once its add
    // was accepted, PrepareRestoredSet initialises and partitions it as the program does. A
    // refused set never reaches that step.
    virtual std::string_view RestoreSetTitle() const { return kTitleAddSet; }
    // The titles of a refused controller command (RunControllerCommand) and of a refused
    // InitStorageSetNoDestroy.
    virtual std::string_view ControllerCommandTitle() const { return kTitleConfigureController; }
    virtual std::string_view InitNoDestroyTitle() const { return kTitleInitStorage; }
    virtual int PrepareRestoredSet(const CStorageSetRecord& set, const std::string& saveConfiguration,
                                   int initialize);
    bool Sendable(std::initializer_list<std::string_view> values, std::string_view title) const;
    bool Sendable(const CFieldRecord& record, std::string_view title) const;

    // A controller setter's one command sent under "Controller Settings": 1 or -1.
    int SendSetting(const std::string& command);
    // The start of a controller apply: the flags reset and the records and autospare text
    // judged sendable (false: refused, shown).
    bool BeginControllerApply(const ControllerRecords& records, const std::string& autospare);
    // The pause after a preferred-ID change, a named wait on the platform clock.
    virtual void PreferredIdPause();

    // The countdowns after a controller restart and after a mirrored-cache change.
    int RestartSeconds() const { return Traits().restartSeconds; }
    int MirroredCacheRestartSeconds() const { return Traits().mirroredCacheRestartSeconds; }
    // The names of the fields the family names otherwise (the profile's map).
    const ProfileFieldNames& Fields() const { return m_frame.Profile().fields; }
    const ComposerTraits& Traits() const { return m_frame.Profile().traits.composer; }
    // A field by a mapped name; empty when the family has no such field.
    static const std::string& MappedValue(const CFieldRecord& record, std::string_view key);

    // The newer firmware forms of the transfer switches (after V85).
    virtual bool FirmwareAfterV85() const;
    // The first "mirr_<n>" that names no storage set, counting on from `counter`.
    virtual std::string NextMirrorsetName(int& counter) const;
    // The wizard's storage-set command (no command for a raid10: its mirrorsets are made in
    // AddStorageSet), the members joined, and the policy part.
    virtual std::string MembersText(const CStorageSetRecord& set) const;
    virtual std::string WizardPolicyPart(const std::string& policy) const;
    virtual std::string BuildWizardSetCommand(const CStorageSetRecord& set) const;
    virtual std::string BuildAddUnitCommand(const CUnitRecord& unit, const std::string& setType,
                                            bool& hostListFollows) const;
    virtual std::string BuildSetCommandFromRecord(const CStorageSetRecord& set) const;
    virtual std::string BuildUnitCommandFromFileRecord(const CUnitRecord& unit,
                                                       const std::string& containerType) const;
    // The cache part of that command (left out for a transportable JBOD's device): the
    // write-back keyword and the one maximum up to V85, the read and write maximums after it.
    virtual std::string FileUnitCacheSwitches(const CUnitRecord& unit) const;
    // " writeback_cache max=<n>" or " nowriteback_cache max=<n>": the write-back switch
    // ("enable", case ignored) and the one cached transfer size of a unit made again.
    static std::string WritebackAndMax(const CUnitRecord& unit);
    virtual std::string BuildUnitCommandFromRecord(const CUnitRecord& unit) const;
    virtual std::string BuildSetThisCommand(const CControllerRecord& thisController);
    // Makes the mirrorsets of a new raid10; their names joined, each followed by a blank, or
    // nothing after a refusal (shown).
    virtual std::optional<std::string> MakeRaid10Mirrorsets(const CStorageSetRecord& set);
    // The members of mirrorset k of n: a pair (each followed by a blank) when n is above 2,
    // else the one device.
    virtual std::string MirrorsetMembers(const CStorageSetRecord& set, std::size_t k, std::size_t n) const;

    // One run of AddStorageSet as its steps see it.
    struct SetCreation {
        CStorageSetRecord& set;
        CUnitRecord& pending;           // the wizard's unit
        std::string type;               // "Set_Type"
        std::string partition;          // the first "Set_Partition_Num" entry
        std::string partitionSize;      // the first "Set_Partition_Size" entry
        std::string initializeSwitches; // "SAVE_CONFIGURATION" or "NOSAVE_CONFIGURATION"
        std::string name;               // the container's name once it is known
        bool available = false;         // an existing available set was chosen
        bool unassigned = false;        // an existing free partition was chosen
        bool freeSpace = false;         // free space ("-n") of an existing set was chosen
        bool jbod = false;
        bool striped = false;           // raidset, stripeset or raid10
        // The run makes a new container (not an existing set, partition or free partition).
        bool NewContainer() const;
    };
    // The steps of AddStorageSet; false ends it with 0 (a failure already shown). The set
    // command (making a raid10's mirrorsets), sending it, initialising the new container, and
    // creating the partition with reading its number back into the pending unit.
    virtual bool ComposeSetCommand(SetCreation& run, std::string& command);
    [[nodiscard]] virtual bool SendSetCommand(SetCreation& run, const std::string& command);
    virtual bool InitializeNewSet(SetCreation& run);
    // "initialize <name>" with the chunk size of a striped set and the wizard's switches.
    static std::string InitializeCommand(const SetCreation& run);
    virtual bool CreatePartition(SetCreation& run);
    // After CreatePartition: false (shown) when the pending unit did not get the new
    // partition's number (`before` its container text before the look-up); without it the
    // unit would be made on the whole container.
    bool NewPartitionFound(const SetCreation& run, const std::string& before) const;
    // One command of DeleteVirtualDisk that is judged; false ends the deletion with -1.
    [[nodiscard]] virtual bool SendDeleteStep(const std::string& command);
    // The title of the device setters' failures.
    virtual std::string_view DeviceSettingsTitle() const { return kTitleDeviceSettings; }

    // The steps of a chunk-size change (see ApplyVirtualDiskSettings): the change, a unit
    // added again on its re-made partition or on its whole set, and a unit put back as it
    // was after a refusal.
    virtual int ChangeChunksize(const CStorageSetRecord& set, const CUnitRecord& unit);
    virtual int ReAddPartitionUnit(const CUnitRecord& unit, const std::string& containerType);
    virtual int ReAddWholeUnit(const CUnitRecord& unit) { return AddUnitFromRecord(unit); }
    virtual void PutUnitBack(const CUnitRecord& unit, const std::string& containerType);
    // The set's policy, copy speed and read source (a raid10's go to its member mirrorsets,
    // each cycled through norun and run); `changed` is set when one was sent.
    virtual int ApplySetPolicies(const CStorageSetRecord& set, bool& changed);
    // ApplyVirtualDiskSettings sends a family's settings of a virtual disk in the family's
    // order, each named for what it sets; one that the edit records leave empty sends
    // nothing. A failed setting (-1, shown) ends the apply; a failed chunk-size change only
    // when the family says so.
    enum class DiskSetting {
        Chunksize,    // ChangeChunksize
        Reconstruct,  // the set's reconstruct rate
        SetPolicies,  // ApplySetPolicies: replacement policy, copy speed and read source
        UnitCaches,   // writeback, read and read-ahead caches in one command
        PreferredPath,
        WriteProtect,
        UnitIdentifier,
        CachedTransfer,  // the maximum cached transfer size
        ReadCachedTransfer,
        WriteCachedTransfer,
        AccessId,
        HostAccess,
        // Sent by the setters of the families that list them.
        WritebackCache,
        ReadaheadCache,
        AccessPath,
        PortAccess,
        ErrorMode,
    };
    // The reference's: the chunk size, the reconstruct rate, the caches, preferred path, write
    // protection and identifier, the set's policies, the three transfer sizes, the access ID,
    // the reconstruct rate again and the host access.
    virtual std::span<const DiskSetting> DiskSettings() const;
    // One setting sent: 1, 0 when there was nothing to send, -1 failed (shown). The engine
    // sends those it has setters for; a family sends those it adds.
    virtual int SendDiskSetting(DiskSetting setting, const CStorageSetRecord& set, const CUnitRecord& unit);
    // What RestoreUnits hands AddUnitFromFileRecord besides the unit: the container's type.
    virtual std::string RecreatedUnitArgument(const CSubsystemModel& fileModel,
                                              const std::string& containerType) const {
        return containerType;
    }

    int m_restartNeeded = 0;
    bool m_commandRefused = false;  // the last Execute refused its command
    platform::ui::Window* m_warningOwner = nullptr;  // the owner of the warnings being shown
    int m_overallResult = 0;

private:
    // The partitions a set or a device lists ("create_partition" each); `kind` begins its
    // keys ("Set", "Device").
    int CreatePartitionsOf(const CFieldRecord& record, std::string_view kind);

    CCommandContext& m_frame;
};

}  // namespace kxwin
