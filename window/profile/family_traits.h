// A family's rule values: where the programs that share the engine differ only in a value,
// the shared step reads it here. Every value is `Stated`: it has no default, so each
// program's profile states the whole record (window/*/*_profile.cpp), naming another
// family's value where it takes that family's rule, and the engine holds no family's rule
// as a default of its own.
#pragma once

#include <cstddef>

namespace kxwin {

// A value a profile must state: it cannot be left out of the record's initializer.
template <class T>
struct Stated {
    T value;
    constexpr Stated(T v) : value(v) {}  // NOLINT: stated as the plain value
    constexpr operator T() const { return value; }  // NOLINT: read as the plain value
};

// Which storage sets a clicked device's rows come from at once (the rows of the set's users;
// with a look past the set to its parent's units when none matched, for sets other than
// mirrorsets). A set of the other kinds shows the box when nothing uses it, and is otherwise
// looked past to the set that uses it.
enum class DeviceCellSets { allButMirrorsets, mirrorsets };

// The main view (window/ui/applet_view*.cpp).
struct ViewTraits {
    // Whether a device delete whose last question was answered No keeps "Nothing selected to
    // Delete!" back (the user has just declined; nothing was missing from the selection).
    Stated<bool> quietAfterLastNo;
    // Add Devices: whether the configuration lock is taken before the user is asked to insert
    // the devices (else after) and kept until the views are repainted (else given back
    // before), and how often a failed rescan after "run config" is tried again.
    Stated<bool> addsDevicesUnderLock;
    Stated<bool> repaintsAddedDevicesUnderLock;
    Stated<int> addDevicesRescans;
    Stated<DeviceCellSets> setsShownByTheirUsers;
    // Whether a selected row or cell whose record the model lacks ends only the delete's walk
    // (what follows the walk still runs: the message, the rescan and the repaint) or the whole
    // command.
    Stated<bool> missingRecordEndsOnlyTheWalk;
    // How much narrower than the view the list is laid out when a splitter drag ends (at every
    // other layout 21), by the one-splitter layout of the KXM59 family's view.
    Stated<int> listWidthCutAfterDrag;
};

// The look-ups (window/command/subsystem_helper.cpp).
struct LookupTraits {
    // Whether a set whose type leaves the code at "none" is taken as good without its state
    // being read (else its state is read as any set's).
    Stated<bool> untypedSetIsGood;
    // Whether FindDevice looks a name up without a "partition" suffix (else whole).
    Stated<bool> deviceNameCutAtPartition;
    // Whether IsTopController looks only at the controllers the configuration counts (else at
    // every record of the side).
    Stated<bool> onlyCountedControllersPlaced;
    // Whether "failsafe locked" shows as it stands, not by the display table.
    Stated<bool> showsFailsafeLockedAsItStands;
};

// The Connect Network dialog's detection (window/ui/connect_network_dlg.cpp).
struct DetectionTraits {
    // Whether an entry without a model type (no comma) is offered.
    Stated<bool> offersUntypedEntry;
    // Whether the model type of an entry with one comma only is empty (else it is the rest
    // of the entry).
    Stated<bool> typeNeedsClosingComma;
    // Whether an agent that lists no subsystem is reported as a failed detection (the list
    // stays as it was) rather than offering nothing.
    Stated<bool> emptyListIsFailure;
};

// The repaint (window/ui/view_updater.cpp).
struct RepaintTraits {
    // Whether a set "RECONSTRUCTING" reads as the list reads it also when one unit's state is
    // asked alone (else it reads as good there).
    Stated<bool> readsReconstructingAlone;
    // Whether a member set of a striped mirror set in state "RECONSTRUCT" reads as one
    // reconstructing (else it changes nothing).
    Stated<bool> readsMemberReconstruct;
    // The battery pane's image for a controller without a charge text while no warning was
    // met; -1: the pane keeps its image.
    Stated<int> emptyChargeIcon;
};

// The connection object (window/session/subsystem_session.cpp).
struct ConnectionTraits {
    // Whether a scan, and each parse of a reply, hold the connection mutex (else it is held
    // only around the agent exchanges).
    Stated<bool> scanTakesMutex;
    // Whether a command that succeeds leaves the last failure's error code standing (else
    // every command starts afresh with code 0), read by the KXM59 family's connection object.
    Stated<bool> successKeepsErrorCode;
};

// The Virtual Disk settings page of the KXM59 family's sheet (window/kxm59/kxm59_virtual_disk_sheet.cpp).
struct VirtualDiskPageTraits {
    // The least chunk size taken (the reference page takes more than 1).
    Stated<int> minimumChunksize;
    // Whether an apply whose modify access is refused refills the page from the model (the
    // user's entries are dropped) rather than leaving them as they stand.
    Stated<bool> refillsWhenAccessRefused;
    // Whether the write-back box is hidden whatever the unit while both view flags are set
    // (the floating and the physical view).
    Stated<bool> hidesWritebackInFloatingPhysicalView;
};

// Which load choice of a configuration file replays the file's device partitions (the sets'
// partitions come with the initialize choice).
enum class DevicePartitionReplay { withInitialize, withLoadOnly };

// The composer (window/command/cli_command*.cpp).
struct ComposerTraits {
    // A chunk-size change (ApplyVirtualDiskSettings): whether its failure ends the apply
    // (else the other settings still go), whether a partitioned set's partitions are
    // destroyed before the set is initialised (else they stand, and the controller may refuse
    // the initialise), and whether each user of a partitioned set is deleted with only the
    // last delete deciding (else a failed delete stops the change at once).
    Stated<bool> chunksizeFailureEndsApply;
    Stated<bool> destroysPartitionsForChunkChange;
    Stated<bool> lastPartitionDeleteDecides;
    // Whether a RAID 0+1 apply cycles its member mirrorsets also when none of their values
    // changed (else only with a changed policy, copy or read source): a norun on every apply
    // takes a live virtual disk's mirrorsets down for a change of its write protection alone.
    Stated<bool> cyclesRaid10MembersOnEveryApply;
    Stated<DevicePartitionReplay> devicePartitionReplay;
    // The countdowns after a controller restart and after a mirrored-cache change.
    Stated<int> restartSeconds;
    Stated<int> mirroredCacheRestartSeconds;
    // Whether a pair that holds a disaster-tolerant storage set has its mirrored cache set with
    // another tool (a notice instead of the change), read by the KXM59 family's composer.
    Stated<bool> mirroredCacheElsewhereWithDtSets;
};

// Which failover modes of a pair "&Restart " restarts the selected controller in, without the
// configuration lock (in the others "restart this" goes under the lock).
enum class SelectedRestartModes { dualOrMultibus, dualOnly };

// The main frame's commands (window/ui/frame_commands.cpp).
struct FrameTraits {
    Stated<SelectedRestartModes> restartsSelectedIn;
    // Whether the rescan after a restart repaints the views with the selected view's
    // definition file given to them again (the picture reads it anew and takes a fresh
    // palette); else they are repainted with the file they hold.
    Stated<bool> restartRepaintTakesSelectedView;
    // Whether the manager's status report after a failed scan under automation names the
    // frame's connection and subsystem (else it names neither) (window/ui/main_frame.cpp).
    Stated<bool> failedScanReportNamesSubsystem;
};

// The requests of the agent's software load (the file's announcement and transfer, then the
// load) and the word that names the file in the transcript's first line.
struct AgentLoadRequests {
    int transfer;
    int load;
    const char* fileWord;
};

// The software load (window/ui/code_load_dlg.cpp, window/kxm59/kxm59_code_load.cpp).
struct CodeLoadTraits {
    // How much of the file edit names the file: its first line, at most this many characters;
    // std::string::npos takes the whole text.
    Stated<std::size_t> fileLineMax;
    Stated<AgentLoadRequests> agentRequests;
    // Whether the configuration lock the agent takes with the announcement is given back: at
    // once when the load request fails, and again when the load ends, however it ended once
    // the password was given. The agent frees the lock itself after the load request, so its
    // refusal of the give-back is no fault and shows no box.
    Stated<bool> givesAgentLockBack;
    // Whether a load refused before it began (the image file, a serial line) is also told in
    // the status log (else in the error box alone).
    Stated<bool> logsRefusals;
    // Whether the agent's replies are also judged by its warnings: "ERROR" in the reply to
    // the announcement names an agent too old to load, and "WARNING" in the load's reply
    // fails it. A family that goes by the words of success and error alone ends the load on a
    // whole reply holding neither, since nothing more comes.
    Stated<bool> judgesAgentWarnings;
    // The most characters of a patch file's line, its line end included, that go out as one
    // command over direct SCSI; a patch with a longer line is refused before anything is sent.
    Stated<std::size_t> patchLineMax;
    // Whether a reboot wait's limit counts from before the pause ahead of its first poll
    // (else from after it), read by the KXM59 family's load.
    Stated<bool> rebootLimitCountsPause;
};

// The controller sheet's host port pages of the KXM59 family (window/kxm59/kxm59_hostport_pages.cpp).
struct ControllerSheetTraits {
    // Whether on a single controller an unchecked row is no preference change when this
    // controller does not prefer its ID (by the rule of a pair it would be one, the partner's
    // list being empty), else it is judged by the other controller's list there too.
    Stated<bool> singleJudgesUncheckedByOwnList;
};

// The Add Virtual Disk wizard of the KXM59 family (window/kxm59/kxm59_wizard_options.cpp).
struct WizardTraits {
    // Whether the options page's target whose LUNs are nearly all taken gives way to the next
    // one (else the user picks another).
    Stated<bool> targetsGiveWay;
};

struct FamilyTraits {
    ViewTraits view;
    LookupTraits lookup;
    DetectionTraits detection;
    RepaintTraits repaint;
    ConnectionTraits connection;
    ComposerTraits composer;
    FrameTraits frame;
    VirtualDiskPageTraits virtualDiskPage;
    CodeLoadTraits codeLoad;
    ControllerSheetTraits controllerSheet;
    WizardTraits wizard;
};

}  // namespace kxwin
