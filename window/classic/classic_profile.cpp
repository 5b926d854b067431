#include "window/classic/classic_profile.h"

#include "window/link/scsi_device.h"

namespace classic {

namespace {

using kxwin::ScanNeed;
using kxwin::ScanSection;
using kxwin::ScanWhen;

// Each command once, without a retry; a failed scan returns to the caller. Nothing else is
// asked: no release version, connections, remote copy sets or associations.
constexpr kxwin::ScanStep kScan[] = {
    {.command = "sho this", .section = ScanSection::ThisController, .status = "Acquiring CONTROLLER data",
     .need = ScanNeed::Required, .when = ScanWhen::Always, .mustHold = "Controller"},
    // A single controller answers it with an error; a missing reply is read as an empty one.
    {.command = "sho other", .section = ScanSection::OtherController, .need = ScanNeed::Lenient,
     .when = ScanWhen::Always},
    {.command = "sho device full", .section = ScanSection::Devices, .status = "Acquiring DEVICE data",
     .need = ScanNeed::Required, .when = ScanWhen::Always},
    {.command = "sho stor full", .section = ScanSection::StorageSets, .status = "Acquiring STORAGESET data",
     .need = ScanNeed::Required, .when = ScanWhen::Always},
    {.command = "sho unit full", .section = ScanSection::Units, .status = "Acquiring UNIT data",
     .need = ScanNeed::Required, .when = ScanWhen::Always},
};

// The SCSI Setup dialog lists the fixed drives itself (classic::ListFixedDrives); the
// device list of the later generation offers nothing here.
bool noListedDevice(const kxwin::ScsiDeviceEntry&) { return false; }

// The family's rule values.
constexpr kxwin::FamilyTraits kTraits{
    // A device delete whose last question was answered No ends without "Nothing selected to
    // Delete!"; Add Devices asks for the devices under the configuration lock, tries no
    // failed rescan again and gives the lock back before the repaint; a clicked device in a
    // mirrorset drop-highlights the mirrorset's users, one in another set is looked past that
    // set to the set that uses it; the list is laid out after a splitter drag as at any
    // size change.
    .view = {.quietAfterLastNo = true,
             .addsDevicesUnderLock = true,
             .repaintsAddedDevicesUnderLock = false,
             .addDevicesRescans = 0,
             .setsShownByTheirUsers = kxwin::DeviceCellSets::mirrorsets,
             .missingRecordEndsOnlyTheWalk = false,
             .listWidthCutAfterDrag = 21},
    // The whole name finds a device; a set of a type the generation does not know has its
    // state read; IsTopController looks only at the controllers the configuration counts;
    // "failsafe locked" shows as it stands.
    .lookup = {.untypedSetIsGood = false,
               .deviceNameCutAtPartition = false,
               .onlyCountedControllersPlaced = true,
               .showsFailsafeLockedAsItStands = true},
    // An entry without a type is not offered; one with one comma has an empty type.
    .detection = {.offersUntypedEntry = false, .typeNeedsClosingComma = true, .emptyListIsFailure = false},
    // A set "RECONSTRUCTING" reads so also when one unit is asked alone.
    .repaint = {.readsReconstructingAlone = true, .readsMemberReconstruct = true, .emptyChargeIcon = 8},
    .connection = {.scanTakesMutex = true, .successKeepsErrorCode = false},
    // A failed chunk-size change has put its units back and said so, and the other settings
    // still go; on a partitioned set every user is deleted (the last refusal ends the change)
    // and the set is initialised with its partitions standing. A RAID 0+1 apply cycles its
    // member mirrorsets every time. A loaded file's device partitions go back with "Load
    // configuration &only".
    .composer = {.chunksizeFailureEndsApply = false,
                 .destroysPartitionsForChunkChange = false,
                 .lastPartitionDeleteDecides = true,
                 .cyclesRaid10MembersOnEveryApply = true,
                 .devicePartitionReplay = kxwin::DevicePartitionReplay::withLoadOnly,
                 .restartSeconds = 100,
                 .mirroredCacheRestartSeconds = 200,
                 .mirroredCacheElsewhereWithDtSets = false},
    // Only a "dual" pair restarts the selected controller; Kxm59Window's repaint after it.
    .frame = {.restartsSelectedIn = kxwin::SelectedRestartModes::dualOnly,
              .restartRepaintTakesSelectedView = true,
              .failedScanReportNamesSubsystem = false},
    // The settings page takes a chunk size above 1; a refused modify access refills it; the
    // write-back box shows in the floating physical view too.
    .virtualDiskPage = {.minimumChunksize = 2,
                        .refillsWhenAccessRefused = true,
                        .hidesWritebackInFloatingPhysicalView = false},
    // The agent's configuration lock goes back when the load request fails and when the load
    // ends; a file that cannot be loaded, and a serial line, are told in the error box alone;
    // a reboot wait's limit counts from before its pause.
    .codeLoad = {.fileLineMax = 1023,
                 .agentRequests = kxwin::AgentLoadRequests{211, 212, "Software"},
                 .givesAgentLockBack = true,
                 .logsRefusals = false,
                 .judgesAgentWarnings = true,
                 .patchLineMax = 1022,
                 .rebootLimitCountsPause = true},
    .controllerSheet = {.singleJudgesUncheckedByOwnList = true},
    .wizard = {.targetsGiveWay = true},
};

}  // namespace

kxwin::ScanSeries classicScanSeries() { return kScan; }

kxwin::ScsiExchangeRules classicScsiExchange() {
    return {.controllerLock = false, .sameControllerCheck = false, .padCommand = false, .writeBufferPiece = 8192,
            .retriesEveryStatus = true, .inquiryDataLength = 266};
}

const kxwin::ProgramProfile& classicProfile() {
    static const kxwin::ProgramProfile profile{
        .progId = "QuillaneWindow.KXB.1",
        .typeName = "Quillane KXB Window",
        .serverClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A37E8510101}",
        .interfaceId = "{6F1A3C20-5B2E-4D7A-9C11-0A37E8510102}",
        .managerProgId = "Zelt.MGR.1",
        .appletModel = "KXB",
        // The subsystem types the program serves, which Detect Subsystems looks its entries' types up in.
        .appletModelText = "KXB15,KXB26,KXB37",
        .appTitle = "Tessaly",
        .untitledBoxTitle = "Applet",
        .defaultWindowClass = "CXOKXBTessalyClass",
        .windowClassPrefix = "KXB",
        .windowClassSuffix = "TESSALY",
        .connectionSwitches = false,
        .windowHelpFile = "brkxm.hlp",
        .generalHelpFile = "brivane.hlp",
        .glossaryFile = "brgloss.hlp",
        .helpTopicsFile = "brkxb.hlp",
        .statusDialogCaption = "Subsystem Connection Status",
        .changeViewDefaultRadio = "",
        .connectNetworkDefaultRadio = "",
        .aboutCaption = "About KXB Tessaly",
        .aboutLine = "Quillane KXB  Tessaly  V2.0",
        .aboutMenuText = "&About KXB-Series Controller Tessaly...",
        .frameWidth = 640,
        .frameHeight = 480,
        .exitShowsBox = false,
        .pageWarningsOwnedByPage = true,
        .waits = {.serialFirstText = {"SerialFirstText", 10000},
                  .serialNextText = {"SerialNextText", 10000},
                  .serialReplySeconds = 10,
                  .scanRetryPause = {"ScanRetryPause", 0}},
        .buffers = {.agentCommandReply = 30000,
                    .agentSmallReply = 30000,
                    .serialText = 100000,
                    .scsiReply = 100000,
                    .scsiDeviceNames = 1000},
        .listsScsiDevice = noListedDevice,
        .socketErrors = classicSocketErrors(),
        .agentCloseResetsConnection = false,
        .layouts = &classicLayouts(),
        .scanSeries = kScan,
        .fields = {.deviceName = "Device_Name_Start",
                   .setName = "Set_Name_Start",
                   .unitName = "Unit_Name_Start",
                   .unitUses = "Unit_UsedBy",
                   .unitUsedBy = {},
                   .batteryCharge = {},
                   .batteryWarning = {},
                   .unitCacheTransfer = "Unit_Cache_Transfer",
                   .unitReadCacheTransfer = {},
                   .unitWriteCacheTransfer = {}},
        .scsiExchange = classicScsiExchange(),
        .traits = kTraits,
    };
    return profile;
}

}  // namespace classic
