#include "window/kxm59/kxm59_profile.h"

#include "window/kxr59/kxr59_profile.h"
#include "window/link/scsi_device.h"

namespace kxm59 {

namespace {

using kxwin::ScanNeed;
using kxwin::ScanSection;
using kxwin::ScanWhen;

// No retry, no connections, release or remote copy; a first reply without "Controller"
// ends the program.
constexpr kxwin::ScanStep kScan[] = {
    {.command = "sho this", .section = ScanSection::ThisController, .status = "Acquiring CONTROLLER data",
     .need = ScanNeed::Required, .when = ScanWhen::Always, .mustHold = "Controller", .fatal = true},
    // Asked on a single controller too; a missing reply is read as an empty one.
    {.command = "sho other", .section = ScanSection::OtherController, .need = ScanNeed::Lenient,
     .when = ScanWhen::Always},
    {.command = "sho device full", .section = ScanSection::Devices, .status = "Acquiring DEVICE data",
     .need = ScanNeed::Required, .when = ScanWhen::Always},
    {.command = "sho stor full", .section = ScanSection::StorageSets, .status = "Acquiring STORAGESET data",
     .need = ScanNeed::Required, .when = ScanWhen::Always},
    {.command = "sho unit full", .section = ScanSection::Units, .status = "Acquiring UNIT data",
     .need = ScanNeed::Required, .when = ScanWhen::Always},
};

// The SCSI Setup dialog offers only controllers whose inquiry text names the family.
bool kxmDevice(const kxwin::ScsiDeviceEntry& entry) {
    return (entry.vendor + entry.product + entry.revision).find("KXM") != std::string::npos;
}

// The family's rule values.
constexpr kxwin::FamilyTraits kTraits{
    // Add Devices asks for the devices under the configuration lock, tries no failed rescan
    // again and repaints before the lock goes back.
    .view = {.quietAfterLastNo = false,
             .addsDevicesUnderLock = true,
             .repaintsAddedDevicesUnderLock = true,
             .addDevicesRescans = 0,
             .setsShownByTheirUsers = kxwin::DeviceCellSets::allButMirrorsets,
             .missingRecordEndsOnlyTheWalk = false,
             .listWidthCutAfterDrag = 20},
    // IsTopController looks only at the controllers the configuration counts; "failsafe
    // locked" shows as it stands.
    .lookup = {.untypedSetIsGood = true,
               .deviceNameCutAtPartition = true,
               .onlyCountedControllersPlaced = true,
               .showsFailsafeLockedAsItStands = true},
    // An entry with one comma only has no type.
    .detection = {.offersUntypedEntry = true, .typeNeedsClosingComma = true, .emptyListIsFailure = false},
    // A controller without a charge text shows battery image 8.
    .repaint = {.readsReconstructingAlone = false, .readsMemberReconstruct = true, .emptyChargeIcon = 8},
    // A command that succeeds leaves the last failure's error code standing.
    .connection = {.scanTakesMutex = true, .successKeepsErrorCode = true},
    // A refused chunk-size change has been shown; the settings still go out. A pair with a
    // disaster-tolerant set has its mirrored cache set with another tool.
    .composer = {.chunksizeFailureEndsApply = false,
                 .destroysPartitionsForChunkChange = true,
                 .lastPartitionDeleteDecides = false,
                 .cyclesRaid10MembersOnEveryApply = false,
                 .devicePartitionReplay = kxwin::DevicePartitionReplay::withInitialize,
                 .restartSeconds = 130,
                 .mirroredCacheRestartSeconds = 90,
                 .mirroredCacheElsewhereWithDtSets = true},
    // The views repainted after a restart take the selected view's file again.
    .frame = {.restartsSelectedIn = kxwin::SelectedRestartModes::dualOrMultibus,
              .restartRepaintTakesSelectedView = true,
              .failedScanReportNamesSubsystem = false},
    .virtualDiskPage = {.minimumChunksize = 1,
                        .refillsWhenAccessRefused = false,
                        .hidesWritebackInFloatingPhysicalView = true},
    // The path is the file edit's first line, at most 1,023 characters of it; a file that
    // cannot be loaded, and a serial line, are told in the error box alone.
    .codeLoad = {.fileLineMax = 1023,
                 .agentRequests = kxwin::AgentLoadRequests{211, 212, "Software"},
                 .givesAgentLockBack = false,
                 .logsRefusals = false,
                 .judgesAgentWarnings = true,
                 .patchLineMax = 1022,
                 .rebootLimitCountsPause = false},
    .controllerSheet = {.singleJudgesUncheckedByOwnList = true},
    // A target whose LUNs are nearly all taken gives way to the next one.
    .wizard = {.targetsGiveWay = true},
};

}  // namespace

kxwin::ScanSeries kxm59ScanSeries() { return kScan; }

const kxwin::ProgramProfile& kxm59Profile() {
    static const kxwin::ProgramProfile profile{
        .progId = "QuillaneWindow.KXM59.2",
        .typeName = "QuillaneWindow KXM Applet",
        .serverClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510201}",
        .interfaceId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510202}",
        .managerProgId = "Zelt.MGR.1",
        .appletModel = "KXM59",
        .appletModelText = "KXM59",
        .appTitle = "Tessaly",
        .defaultWindowClass = "CXOKXMTessalyClass",
        .windowClassPrefix = "KXM",
        .windowClassSuffix = "TESSALY",
        .connectionSwitches = false,
        .windowHelpFile = "brkxw.hlp",
        .generalHelpFile = "brivane.hlp",
        .glossaryFile = "brgloss.hlp",
        .statusDialogCaption = "Subsystem Status",
        .changeViewDefaultRadio = "View Default",
        .connectNetworkDefaultRadio = "View Default",
        .connectNetworkSubsystemTyped = true,
        .aboutCaption = "About KXM59-Series Controller Tessaly",
        .aboutLine = "Quillane KXM59 Tessaly",
        .aboutMenuText = "&About KXM59-Series Controller Tessaly...",
        .codeLoadTitle = "Controller Software Code Load/Patch",
        .codeLoadStatusLabel = "Code Load/Patch Status",
        .frameWidth = 640,
        .frameHeight = 480,
        .exitShowsBox = false,
        .waits = {.serialFirstText = {"SerialFirstText", 50000},
                  .serialNextText = {"SerialNextText", 7000},
                  .serialReplySeconds = 10,
                  .scanRetryPause = {"ScanRetryPause", 1000}},
        .buffers = {.agentCommandReply = 75000,
                    .agentSmallReply = 30000,
                    .serialText = 100000,
                    .scsiReply = 100000,
                    .scsiDeviceNames = 65536},
        .listsScsiDevice = kxmDevice,
        .socketErrors = kxwin::kxr59SocketErrors(),
        .agentCloseResetsConnection = true,
        .layouts = &kxm59Layouts(),
        .scanSeries = kScan,
        .fields = {.deviceName = "Device_Name_Start",
                   .setName = "Set_Name_Start",
                   .unitName = "Unit_Name_Start",
                   .unitUses = "Unit_UsedBy",
                   .unitUsedBy = {},
                   .batteryCharge = "Controller_Cache_Battery_Charge_Percent",
                   .batteryWarning = "Controller_Cache_Battery_Warning",
                   .unitCacheTransfer = "Unit_Cache_Transfer",
                   .unitReadCacheTransfer = {},
                   .unitWriteCacheTransfer = {}},
        .traits = kTraits,
    };
    return profile;
}

}  // namespace kxm59
