// Where SCSI ports come from: ports attached in this process (tests, an emulator running
// in the program itself), ports in the SCSI device map under the platform root (an
// emulator in another process, reached through its Unix socket), and the Linux SCSI
// generic devices of this machine. Names such as "PhysicalDrive3" and "E:" are given out
// to units when their port is attached or registered.
//
// The SCSI device map, "<root>/devices/scsi.map", one entry a line:
//   port <N> socket <path of the Unix socket>
//   name <NAME> <N>:<path>:<target>:<lun> [<drive type>]
// with blank lines and "#" comments skipped. Port numbers are unique among attached, mapped
// and real ports; real ports take the numbers the others leave free, lowest first, so the
// numbers stay dense from 0.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/scsi/scsi_device.h"

namespace platform {

// What a drive letter stands for, numbered as the system's drive types. A drive letter of
// the map is a fixed disk unless its line names another type ("removable", "remote",
// "cdrom", "ramdisk").
enum class DriveType : int { Unknown = 0, NoRoot = 1, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

// A unit that should get names: a physical drive number and/or a drive letter.
struct ScsiNameRequest {
    ScsiUnit unit;
    bool physicalDrive = false;
    bool driveLetter = false;
    DriveType driveType = DriveType::Fixed;
};

struct ScsiNamedUnit {
    std::string name;  // "PhysicalDrive3", "E:"
    ScsiAddress address;
    DriveType driveType = DriveType::Fixed;  // of a drive letter
};

// One logical drive of the system: its root ("E:\") and its type.
struct LogicalDrive {
    std::string root;
    DriveType type = DriveType::Fixed;
};

struct ScsiPortRegistration {
    int port = -1;
    std::vector<ScsiNamedUnit> names;
};

std::string scsiDeviceMapPath();

// Attaches a backend as a port of this process only.
ScsiPortRegistration attachScsiPort(std::shared_ptr<ScsiPortBackend> backend,
                                    const std::vector<ScsiNameRequest>& names = {});
void detachScsiPort(int port);

// Enters a port served on a Unix socket into the SCSI device map, for every process of
// this platform root. Entries of ports whose socket no longer answers are dropped first.
// nullopt when the map cannot be written.
std::optional<ScsiPortRegistration> registerScsiSocketPort(
    const std::string& socketPath, const std::vector<ScsiNameRequest>& names = {});
// With `socketPath`, only while the port's entry still names that socket: an entry that
// another server has taken since (this one's socket having stopped answering) stays.
bool unregisterScsiPort(int port, const std::string& socketPath = {});

// The backend of a port number, or nullptr.
std::shared_ptr<ScsiPortBackend> scsiPortBackend(int port);
// All port numbers, ascending.
std::vector<int> scsiPortNumbers();
// The DOS-style device names of the system: "Scsi<N>:" for each port, then every
// "PhysicalDrive<n>" and "X:" name, as a program lists them to find devices.
std::vector<std::string> scsiDeviceNames();
// The drive letters of the system in letter order, each with its type.
std::vector<LogicalDrive> logicalDrives();
// The unit a "PhysicalDriveN" or "X:" name stands for.
std::optional<ScsiAddress> lookupScsiName(const std::string& name);

// Whether Linux SCSI generic devices take part: setting KX_SCSI_SG "off" turns them off
// (default "auto": when /dev/sg* exist).
bool scsiGenericEnabled();

}  // namespace platform
