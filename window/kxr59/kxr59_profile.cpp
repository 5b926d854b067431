/*
 * Holds the KXR59 program's behaviour as data: the scan commands, the rule values and the profile
 * that ties them together with layouts, error texts, waits and buffer sizes. The application
 * object passes the profile to the shared application code. It also serves as a base: kxr38Profile
 * copies it and overwrites some fields, so a change made here reaches the KXR38 program too,
 * unless that program sets the same field itself. Its traits are assigned from here outright, so a
 * rule value changed in kTraits changes in both programs.
 */
#include "window/kxr59/kxr59_profile.h"

namespace kxwin {

namespace {

// The rows depend on their order, because some conditions look at what earlier rows brought in.
// "sho other" goes out only if the first reply lacks the dual-redundancy text, and the remote copy
// rows look at a controller field. A row marked endsWhenSkipped closes the series when its
// condition fails: with Controller_Remote_Copy_Node at "none", the scan ends after "sho unit
// full", and "show remote full" is not sent although its own condition is Always. Likewise,
// associations are asked for only when remote copy sets were found. A new row that every
// controller needs must therefore stand before "clear_errors cli".
constexpr ScanStep kScan[] = {
    {.command = "sho this", .section = ScanSection::ThisController,
     .status = "Acquiring CONTROLLER data", .need = ScanNeed::Required, .when = ScanWhen::Always,
     .mustHold = "Controller", .retryOnce = true},
    // A missing reply is read like an empty one: the other side stays as parsed from it.
    {.command = "sho other", .section = ScanSection::OtherController, .need = ScanNeed::Lenient,
     .when = ScanWhen::FirstReplyLacks, .whenText = "Not configured for dual-redundancy"},
    {.command = "show release_version", .section = ScanSection::ReleaseVersion,
     .need = ScanNeed::Optional, .when = ScanWhen::Always},
    {.command = "sho connection full", .section = ScanSection::Connections,
     .status = "Acquiring HOST data", .need = ScanNeed::Required, .when = ScanWhen::Always},
    {.command = "sho device full", .section = ScanSection::Devices,
     .status = "Acquiring DEVICE data", .need = ScanNeed::Required, .when = ScanWhen::Always},
    {.command = "sho stor full", .section = ScanSection::StorageSets,
     .status = "Acquiring STORAGESET data", .need = ScanNeed::Required, .when = ScanWhen::Always},
    {.command = "sho unit full", .section = ScanSection::Units, .status = "Acquiring UNIT data",
     .need = ScanNeed::Required, .when = ScanWhen::Always},
    // Remote copy only on a controller that names a remote copy node.
    {.command = "clear_errors cli", .section = ScanSection::None,
     .status = "Acquiring REMOTE COPY data", .need = ScanNeed::Unjudged,
     .when = ScanWhen::ThisFieldIsNot, .whenField = "Controller_Remote_Copy_Node",
     .whenText = "none", .endsWhenSkipped = true},
    {.command = "show remote full", .section = ScanSection::RemoteCopySets,
     .need = ScanNeed::Required, .when = ScanWhen::Always},
    {.command = "show association full", .section = ScanSection::Associations,
     .status = "Acquiring ASSOCIATION data", .need = ScanNeed::Required,
     .when = ScanWhen::AnyRemoteCopySets, .endsWhenSkipped = true},
};

// The SCSI Setup dialog offers every device the host lists.
bool everyDevice(const ScsiDeviceEntry&) { return true; }

}  // namespace

// The reference program's rule values.
constexpr FamilyTraits kTraits{
    // Add Devices takes the configuration lock after the user's OK, gives it back before the
    // repaint and tries a failed rescan five times more.
    .view = {.quietAfterLastNo = false,
             .addsDevicesUnderLock = false,
             .repaintsAddedDevicesUnderLock = false,
             .addDevicesRescans = 5,
             .setsShownByTheirUsers = DeviceCellSets::allButMirrorsets,
             .missingRecordEndsOnlyTheWalk = false,
             .listWidthCutAfterDrag = 21},
    .lookup = {.untypedSetIsGood = true,
               .deviceNameCutAtPartition = true,
               .onlyCountedControllersPlaced = false,
               .showsFailsafeLockedAsItStands = false},
    .detection = {.offersUntypedEntry = true, .typeNeedsClosingComma = false, .emptyListIsFailure = false},
    .repaint = {.readsReconstructingAlone = false, .readsMemberReconstruct = true, .emptyChargeIcon = -1},
    .connection = {.scanTakesMutex = true, .successKeepsErrorCode = false},
    .composer = {.chunksizeFailureEndsApply = false,
                 .destroysPartitionsForChunkChange = true,
                 .lastPartitionDeleteDecides = false,
                 .cyclesRaid10MembersOnEveryApply = false,
                 .devicePartitionReplay = DevicePartitionReplay::withInitialize,
                 .restartSeconds = 200,
                 .mirroredCacheRestartSeconds = 200,
                 .mirroredCacheElsewhereWithDtSets = false},
    // A restart repaints with the view file the views hold.
    .frame = {.restartsSelectedIn = SelectedRestartModes::dualOrMultibus,
              .restartRepaintTakesSelectedView = false,
              .failedScanReportNamesSubsystem = true},
    .virtualDiskPage = {.minimumChunksize = 2,
                        .refillsWhenAccessRefused = false,
                        .hidesWritebackInFloatingPhysicalView = true},
    .codeLoad = {.fileLineMax = std::string::npos,
                 .agentRequests = AgentLoadRequests{211, 212, "Software"},
                 .givesAgentLockBack = false,
                 .logsRefusals = true,
                 .judgesAgentWarnings = true,
                 .patchLineMax = 1022,
                 .rebootLimitCountsPause = false},
    .controllerSheet = {.singleJudgesUncheckedByOwnList = true},
    .wizard = {.targetsGiveWay = true},
};

// Gives out the same table that the profile carries as scanSeries, so a row changed in kScan
// changes for users of either one. The table has static storage and lasts as long as the program.
ScanSeries kxr59ScanSeries() { return kScan; }

// Built on the first call rather than at program start, so it does not depend on the order in
// which the source files' static objects are set up; the layouts and the socket error texts are
// fetched in that same first call. Later calls return the same const object, and a program that
// needs other values has to work on a copy.
const ProgramProfile& kxr59Profile() {
    // Designated initializers must follow the order in which ProgramProfile declares its members,
    // so a new entry goes in its declared place and not at the end. A member left out takes its
    // default. The layouts are held by address and must outlive the profile. The first serial wait
    // of 300000 ms is five minutes, which KXR38 cuts to 120000, two minutes; the device name
    // buffer of 1028 is raised there to 65536.
    static const ProgramProfile profile{
        .progId = "QuillaneWindow.KXR59V85.1",
        .typeName = "Quillane KXR Window",
        .serverClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510001}",
        .interfaceId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510002}",
        .managerProgId = "Zelt.MGR.1",
        .appletModel = "KXR59V85",
        .appletModelText = "KXR59V",
        .appTitle = "Tessaly",
        .defaultWindowClass = "CXOKXRTessalyClass",
        .windowClassPrefix = "KXR",
        .windowClassSuffix = "TESSALY",
        .connectionSwitches = true,
        .windowHelpFile = "brkxa.hlp",
        .generalHelpFile = "brivane.hlp",
        .glossaryFile = "brgloss.hlp",
        .statusDialogCaption = "Subsystem Status",
        .changeViewDefaultRadio = "",
        .connectNetworkDefaultRadio = "View Default",
        .aboutCaption = "About KXR Tessaly",
        .aboutLine = "Quillane KXR59 Tessaly  V2.4.0.25",
        .aboutMenuText = "&About KXR Controller Tessaly...",
        .codeLoadTitle = "Controller Software Code Load/Patch",
        .codeLoadStatusLabel = "Code Load/Patch Status",
        .frameWidth = 640,
        .frameHeight = 550,
        .exitShowsBox = true,
        .waits = {.serialFirstText = {"SerialFirstText", 300000},
                  .serialNextText = {"SerialNextText", 7000},
                  .serialReplySeconds = 10,
                  .scanRetryPause = {"ScanRetryPause", 1000}},
        .buffers = {.agentCommandReply = 175000,
                    .agentSmallReply = 30000,
                    .serialText = 100000,
                    .scsiReply = 100000,
                    .scsiDeviceNames = 1028},
        .listsScsiDevice = everyDevice,
        .socketErrors = kxr59SocketErrors(),
        .agentCloseResetsConnection = true,
        .layouts = &kxr59Layouts(),
        .scanSeries = kScan,
        .fields = {.deviceName = "Device_Name_Start",
                   .setName = "Set_Name_Start",
                   .unitName = "Unit_Name_Start",
                   .unitUses = "Unit_Uses",
                   .unitUsedBy = "Unit_UsedBy",
                   .batteryCharge = "Controller_Battery_Charge",
                   .batteryWarning = "Controller_Battery_Warning",
                   .unitCacheTransfer = "Unit_Cache_Transfer",
                   .unitReadCacheTransfer = "Unit_Read_Cache_Transfer",
                   .unitWriteCacheTransfer = "Unit_Write_Cache_Transfer"},
        .traits = kTraits,
    };
    return profile;
}

}  // namespace kxwin
