#include "window/kxb59/kxb59_profile.h"

#include "window/kxm59/kxm59_profile.h"
#include "window/link/scsi_device.h"

namespace kxb59 {

namespace {

using kxwin::ScanNeed;
using kxwin::ScanSection;
using kxwin::ScanWhen;

// A "sho this" that brings nothing is asked once more after a pause; a failed scan returns
// to its caller (nothing here ends the program).
constexpr kxwin::ScanStep kScan[] = {
    {.command = "sho this", .section = ScanSection::ThisController, .status = "Acquiring CONTROLLER data",
     .need = ScanNeed::Required, .when = ScanWhen::Always, .mustHold = "Controller", .retryOnce = true},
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

// The program has no direct-SCSI connection: its SCSI Setup list offers nothing.
bool noScsiDevice(const kxwin::ScsiDeviceEntry&) { return false; }

}  // namespace

kxwin::ScanSeries kxb59ScanSeries() { return kScan; }

// The family's program is Kxm59Window's with its own names, a larger first reply buffer,
// its own socket texts and layouts, no direct-SCSI controllers and read/write transfer sizes.
const kxwin::ProgramProfile& kxb59Profile() {
    static const kxwin::ProgramProfile profile = [] {
        kxwin::ProgramProfile p = kxm59::kxm59Profile();
        p.progId = "QuillaneWindow.KXB59.1";
        p.typeName = "QuillaneWindow KXB59 Applet";
        p.serverClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510301}";
        p.interfaceId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510302}";
        p.appletModel = "KXB59";
        p.appletModelText = "KXB59";
        p.defaultWindowClass = "CXOKXBTessalyClass";
        p.windowClassPrefix = "KXB";
        p.windowHelpFile = "brkxb59.hlp";
        p.aboutCaption = "About KXB59-Series Controller Tessaly";
        p.aboutLine = "Quillane KXB59 Tessaly";
        p.aboutMenuText = "&About KXB59-Series Controller Tessaly...";
        p.codeLoadTitle = "Controller Software Code Load";
        p.codeLoadStatusLabel = "Code Load Status";
        p.changeViewDefaultRadio = "";
        // Request 200 starts with 175,000 bytes.
        p.buffers.agentCommandReply = 175000;
        p.listsScsiDevice = noScsiDevice;
        p.socketErrors = kxb59SocketErrors();
        p.layouts = &kxb59Layouts();
        p.scanSeries = kScan;
        // The family's rule values: Kxm59Window's by name where it runs that family's part as it
        // stands.
        const kxwin::FamilyTraits& kxm59 = kxm59::kxm59Profile().traits;
        p.traits = {
            // A device delete whose last question was answered No ends without "Nothing selected
            // to Delete!"; Add Devices as Kxm59Window's.
            .view = {.quietAfterLastNo = true,
                     .addsDevicesUnderLock = kxm59.view.addsDevicesUnderLock,
                     .repaintsAddedDevicesUnderLock = kxm59.view.repaintsAddedDevicesUnderLock,
                     .addDevicesRescans = kxm59.view.addDevicesRescans,
                     .setsShownByTheirUsers = kxm59.view.setsShownByTheirUsers,
                     .missingRecordEndsOnlyTheWalk = kxm59.view.missingRecordEndsOnlyTheWalk,
                     .listWidthCutAfterDrag = kxm59.view.listWidthCutAfterDrag},
            .lookup = kxm59.lookup,
            .detection = kxm59.detection,
            .repaint = kxm59.repaint,
            .connection = kxm59.connection,
            // Every user of a partitioned set is deleted and the last delete decides; the
            // restarts count down 200 seconds; the mirrored cache is changed here whatever the
            // sets.
            .composer = {.chunksizeFailureEndsApply = kxm59.composer.chunksizeFailureEndsApply,
                         .destroysPartitionsForChunkChange = kxm59.composer.destroysPartitionsForChunkChange,
                         .lastPartitionDeleteDecides = true,
                         .cyclesRaid10MembersOnEveryApply = kxm59.composer.cyclesRaid10MembersOnEveryApply,
                         .devicePartitionReplay = kxm59.composer.devicePartitionReplay,
                         .restartSeconds = 200,
                         .mirroredCacheRestartSeconds = 200,
                         .mirroredCacheElsewhereWithDtSets = false},
            // Only a "dual" pair restarts the selected controller; Kxm59Window's repaint after it.
            .frame = {.restartsSelectedIn = kxwin::SelectedRestartModes::dualOnly,
                      .restartRepaintTakesSelectedView = kxm59.frame.restartRepaintTakesSelectedView,
                      .failedScanReportNamesSubsystem = kxm59.frame.failedScanReportNamesSubsystem},
            .virtualDiskPage = kxm59.virtualDiskPage,
            .codeLoad = kxm59.codeLoad,
            .controllerSheet = kxm59.controllerSheet,
            .wizard = kxm59.wizard,
        };
        p.fields.unitReadCacheTransfer = "Unit_Cache_Read_Transfer";
        p.fields.unitWriteCacheTransfer = "Unit_Cache_Write_Transfer";
        p.configOpenFailure = {.beforePath = "Unable to open file ", .beforeCause = ". Casue:", .title = "Open Config File"};
        return p;
    }();
    return profile;
}

}  // namespace kxb59
