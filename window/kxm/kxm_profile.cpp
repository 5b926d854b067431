#include "window/kxm/kxm_profile.h"

#include "window/classic/classic_profile.h"
#include "window/kxm59/kxm59_profile.h"

namespace kxm {

const kxwin::ProgramProfile& kxmProfile() {
    static const kxwin::ProgramProfile profile = [] {
        // KxmWindow runs the older generation's engine over Kxm59Window's transports: each value
        // is the program's own, or KxbWindow's (`kxbProfile`) or Kxm59Window's
        // (`transports`) by name.
        const kxwin::ProgramProfile& kxbProfile = classic::classicProfile();
        const kxwin::ProgramProfile& transports = kxm59::kxm59Profile();
        // The family's rule values likewise.
        const kxwin::FamilyTraits& kxb = kxbProfile.traits;
        const kxwin::FamilyTraits& kxm59 = transports.traits;
        return kxwin::ProgramProfile{
            .progId = "QuillaneWindow.KXM.3",
            .typeName = "Quillane KXM Window",
            .serverClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A48E8510301}",
            .interfaceId = "{6F1A3C20-5B2E-4D7A-9C11-0A48E8510302}",
            .managerProgId = kxbProfile.managerProgId,
            .appletModel = "KXM",
            // The subsystem types the program serves, which Detect Subsystems looks its entries'
            // types up in.
            .appletModelText = "KXM37,KXM48",
            .appTitle = kxbProfile.appTitle,
            .untitledBoxTitle = kxbProfile.untitledBoxTitle,
            .defaultWindowClass = "CXOKXMTessalyClass",
            .windowClassPrefix = "KXM",
            .windowClassSuffix = kxbProfile.windowClassSuffix,
            .connectionSwitches = kxbProfile.connectionSwitches,
            .windowHelpFile = kxbProfile.windowHelpFile,
            .generalHelpFile = kxbProfile.generalHelpFile,
            .glossaryFile = kxbProfile.glossaryFile,
            // Help Topics opens the window help file itself ("brkxm.hlp" in the install folder).
            .helpTopicsFile = {},
            .statusDialogCaption = "Subsystem Status",
            .changeViewDefaultRadio = "View Default",
            .connectNetworkDefaultRadio = "View Default",
            .connectNetworkSubsystemTyped = kxbProfile.connectNetworkSubsystemTyped,
            .aboutCaption = "About KXM-Series Controller Tessaly",
            .aboutLine = "Quillane KXM Tessaly",
            .aboutMenuText = "&About KXM-Series Controller Tessaly...",
            .codeLoadTitle = transports.codeLoadTitle,
            .codeLoadStatusLabel = transports.codeLoadStatusLabel,
            .frameWidth = kxbProfile.frameWidth,
            .frameHeight = kxbProfile.frameHeight,
            .exitShowsBox = kxbProfile.exitShowsBox,
            // The property sheets change the pair without the agent's configuration lock.
            .controllerSheetTakesConfigLock = false,
            .pageWarningsOwnedByPage = kxbProfile.pageWarningsOwnedByPage,
            .waits = {.serialFirstText = transports.waits.serialFirstText,
                      .serialNextText = transports.waits.serialNextText,
                      .serialReplySeconds = kxbProfile.waits.serialReplySeconds,
                      .scanRetryPause = kxbProfile.waits.scanRetryPause},
            .buffers = {.agentCommandReply = transports.buffers.agentCommandReply,
                        .agentSmallReply = kxbProfile.buffers.agentSmallReply,
                        .serialText = kxbProfile.buffers.serialText,
                        .scsiReply = kxbProfile.buffers.scsiReply,
                        .scsiDeviceNames = transports.buffers.scsiDeviceNames},
            .listsScsiDevice = transports.listsScsiDevice,
            .socketErrors = transports.socketErrors,
            .agentCloseResetsConnection = transports.agentCloseResetsConnection,
            .layouts = kxbProfile.layouts,
            .scanSeries = kxbProfile.scanSeries,
            .fields = kxbProfile.fields,
            // The SCSI exchange of Kxm59Window's link: the controller lock and its checks.
            .scsiExchange = transports.scsiExchange,
            .configOpenFailure = kxbProfile.configOpenFailure,
            .traits = {
                // "Nothing selected to Delete!" whenever no device delete went through; the added
                // devices repainted before the lock goes back; a row or cell the model lacks ends
                // only a delete's walk.
                .view = {.quietAfterLastNo = kxm59.view.quietAfterLastNo,
                         .addsDevicesUnderLock = kxb.view.addsDevicesUnderLock,
                         .repaintsAddedDevicesUnderLock = kxm59.view.repaintsAddedDevicesUnderLock,
                         .addDevicesRescans = kxb.view.addDevicesRescans,
                         .setsShownByTheirUsers = kxm59.view.setsShownByTheirUsers,
                         .missingRecordEndsOnlyTheWalk = true,
                         .listWidthCutAfterDrag = kxm59.view.listWidthCutAfterDrag},
                // Which controller sits on top is read from every record of that side, also the
                // one a single controller's "sho other" leaves.
                .lookup = {.untypedSetIsGood = kxb.lookup.untypedSetIsGood,
                           .deviceNameCutAtPartition = kxb.lookup.deviceNameCutAtPartition,
                           .onlyCountedControllersPlaced = false,
                           .showsFailsafeLockedAsItStands = kxb.lookup.showsFailsafeLockedAsItStands},
                // An agent that lists no subsystem is reported ("no subsystems found on host").
                .detection = {.offersUntypedEntry = kxm59.detection.offersUntypedEntry,
                              .typeNeedsClosingComma = kxm59.detection.typeNeedsClosingComma,
                              .emptyListIsFailure = true},
                // The member mirrorsets of a striped mirror set reconstruct as "RECONSTRUCTING" or
                // "COPYING" only.
                .repaint = {.readsReconstructingAlone = kxb.repaint.readsReconstructingAlone,
                            .readsMemberReconstruct = false,
                            .emptyChargeIcon = kxb.repaint.emptyChargeIcon},
                // Every command starts afresh with error code 0.
                .connection = {.scanTakesMutex = kxm59.connection.scanTakesMutex, .successKeepsErrorCode = false},
                // A restart counts down 200 seconds, a mirrored-cache change Kxm59Window's.
                .composer = {.chunksizeFailureEndsApply = kxb.composer.chunksizeFailureEndsApply,
                             .destroysPartitionsForChunkChange = kxb.composer.destroysPartitionsForChunkChange,
                             .lastPartitionDeleteDecides = kxb.composer.lastPartitionDeleteDecides,
                             .cyclesRaid10MembersOnEveryApply = kxb.composer.cyclesRaid10MembersOnEveryApply,
                             .devicePartitionReplay = kxb.composer.devicePartitionReplay,
                             .restartSeconds = 200,
                             .mirroredCacheRestartSeconds = kxm59.composer.mirroredCacheRestartSeconds,
                             .mirroredCacheElsewhereWithDtSets = kxb.composer.mirroredCacheElsewhereWithDtSets},
                .frame = kxm59.frame,
                // The settings page takes Kxm59Window's least chunk size.
                .virtualDiskPage = {.minimumChunksize = kxm59.virtualDiskPage.minimumChunksize,
                                    .refillsWhenAccessRefused = kxb.virtualDiskPage.refillsWhenAccessRefused,
                                    .hidesWritebackInFloatingPhysicalView =
                                        kxb.virtualDiskPage.hidesWritebackInFloatingPhysicalView},
                // Kxm59Window's load, with a patch line of up to 1,023 characters and KxbWindow's
                // reboot wait.
                .codeLoad = {.fileLineMax = kxm59.codeLoad.fileLineMax,
                             .agentRequests = kxm59.codeLoad.agentRequests,
                             .givesAgentLockBack = kxm59.codeLoad.givesAgentLockBack,
                             .logsRefusals = kxm59.codeLoad.logsRefusals,
                             .judgesAgentWarnings = kxm59.codeLoad.judgesAgentWarnings,
                             .patchLineMax = 1023,
                             .rebootLimitCountsPause = kxb.codeLoad.rebootLimitCountsPause},
                // An unchecked row is judged by the other controller's list, on a single one too.
                .controllerSheet = {.singleJudgesUncheckedByOwnList = false},
                // The options page's targets never give way; the user picks another.
                .wizard = {.targetsGiveWay = false},
            },
        };
    }();
    return profile;
}

}  // namespace kxm
