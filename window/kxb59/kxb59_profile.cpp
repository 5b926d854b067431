#include "window/kxb59/kxb59_profile.h"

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
bool noScsiDevice(const ScsiDeviceEntry&) { return false; }

}  // namespace

kxwin::ScanSeries kxb59ScanSeries() { return kScan; }

const kxwin::ProgramProfile& kxb59Profile() {
    static const kxwin::ProgramProfile profile{
        .progId = "QuillaneWindow.KXB59.1",
        .typeName = "QuillaneWindow KXB59 Applet",
        .serverClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510301}",
        .interfaceId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510302}",
        .managerProgId = "Zelt.MGR.1",
        .appletModel = "KXB59",
        .appletModelText = "KXB59",
        .appTitle = "Tessaly",
        .defaultWindowClass = "CXOKXBTessalyClass",
        .windowClassPrefix = "KXB",
        .windowClassSuffix = "TESSALY",
        .connectionSwitches = false,
        .windowHelpFile = "brkxb59.hlp",
        .generalHelpFile = "brivane.hlp",
        .glossaryFile = "brgloss.hlp",
        .aboutCaption = "About KXB59-Series Controller Tessaly",
        .aboutLine = "Quillane KXB59 Tessaly",
        .aboutMenuText = "&About KXB59-Series Controller Tessaly...",
        .frameWidth = 640,
        .frameHeight = 480,
        .exitShowsBox = false,
        .waits = {.serialFirstText = {"SerialFirstText", 50000},
                  .serialNextText = {"SerialNextText", 7000},
                  .serialReplySeconds = 10,
                  .scanRetryPause = {"ScanRetryPause", 1000}},
        // Request 200 starts with 175,000 bytes, 201 with 30,000.
        .buffers = {.agentCommandReply = 175000,
                    .agentSmallReply = 30000,
                    .serialText = 100000,
                    .scsiReply = 100000,
                    .scsiDeviceNames = 65536},
        .listsScsiDevice = noScsiDevice,
        .socketErrors = kxb59SocketErrors(),
        .layouts = &kxb59Layouts(),
        .scanSeries = kScan,
        .fields = {.deviceName = "Device_Name_Start",
                   .setName = "Set_Name_Start",
                   .unitName = "Unit_Name_Start",
                   .unitUses = "Unit_UsedBy",
                   .unitUsedBy = {},
                   .batteryCharge = "Controller_Cache_Battery_Charge_Percent",
                   .batteryWarning = "Controller_Cache_Battery_Warning",
                   .unitCacheTransfer = "Unit_Cache_Transfer",
                   .unitReadCacheTransfer = "Unit_Cache_Read_Transfer",
                   .unitWriteCacheTransfer = "Unit_Cache_Write_Transfer"},
    };
    return profile;
}

}  // namespace kxb59
