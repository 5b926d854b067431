// The state of an emulated controller pair and the one subsystem it holds: controllers,
// physical devices, storage sets, units, host connections, remote copy sets and
// associations, plus the faults a test can inject. Plain data; ControllerPair guards it and
// the CLI changes it. Controllers are kept in fixed slots 0 and 1; "this" and "other" are
// only words of a reply, relative to the controller a command arrived at.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/clock.h"

namespace kxsim {

using Blocks = std::int64_t;

enum class Redundancy { Single, Dual, Multibus };
const char* redundancyName(Redundancy r);  // "single", "dual", "multibus"
[[nodiscard]] bool parseRedundancy(const std::string& text, Redundancy& out);

// What a test can make a controller do wrong. The serial front reads silent, cutShort and
// neverReturns; the SCSI front reads the rest. They live here so both fronts see them.
struct Faults {
    bool silent = false;               // takes commands but never answers
    bool cutShort = false;             // answers only the first half of each reply
    int unitAttention = 0;             // the next N SCSI commands end in UNIT ATTENTION
    bool busy = false;                 // SCSI commands end in BUSY
    bool reservationConflict = false;  // SCSI commands end in RESERVATION CONFLICT
    bool notReady = false;             // the port refuses requests (not ready)
    bool accessDeviceGone = false;     // the command LUN has disappeared from the bus
    bool goneWhileDown = false;        // ... with its unit LUNs, while this controller is down (restarting)
    bool serialFlips = false;          // inquiry serial differs between reply pieces
    bool neverReturns = false;         // a restart of this controller never comes back
    bool noLockPage = false;           // mode page 0x20 is not offered
    std::string refusedCommand;        // a CLI command beginning with this (case ignored)
                                       // is refused with an error, nothing changed
    // Multipath disks behind this controller:
    std::string diskSense;             // answer CHECK CONDITION with these sense bytes (hex)
    int diskSenseOpcode = -1;          // ... only to this operation code (-1: every command
                                       // but INQUIRY and REQUEST SENSE)
    int diskShortTransfer = 0;         // move at most this many bytes of a read (0: all)
};

// One host port. Fibre Channel fields for the KXR family; targets, node names and the
// rest for the SCSI, QL and single-path host ports of the older families.
struct HostPort {
    std::string portId;
    std::string profile = "PLDA";
    std::string topology = "FABRIC";  // FABRIC, LOOP_HARD, LOOP_SOFT, OFFLINE
    std::string topologyState = "fabric up";
    std::string address = "210013";   // fabric address
    std::string alpa = "71";          // loop address requested
    std::string alpaState = "negotiated";
    std::vector<int> targets;
    std::vector<int> preferredTargets;
    std::string transferRate = "20";  // MHz, or ASYNCHRONOUS
    std::string hostFunctionMode = "A";
    // Per target (in the order of `targets`): its host function mode; a missing or empty
    // entry is the port's mode.
    std::vector<std::string> hostFunctions;
    std::string nodeName;
    bool nodeNameValid = true;
    std::string systemId;
    bool pathA = true, pathB = true, hostPath = true;
    int brtpAllocationClass = 0, qvtpAllocationClass = 0;
    bool arbitration = true;
    int maximumHosts = 32, maximumNodes = 64;
    int qlNode = 0;                   // the port's node number on its QL bus (KXN: its KLDB node)
    bool packet4k = false;
    bool remoteDiskCopyData = false;
};

enum class RunState { Running, Restarting, ShutDown, Dead };

struct Controller {
    std::string model = "KXR59";
    std::string vendorId = "ORVANE";  // INQUIRY vendor identification
    std::string productId;            // INQUIRY product identification; empty: the model
    bool copyrightLine = false;       // identity line carries "(C) vendor"
    std::string serial;
    std::string firmware = "V86P-0";
    std::string hardware = "E01";
    std::string prompt;               // empty: the model name
    int scsiAddress = 7;
    std::string time = "NOT SET";
    std::string nodeId;
    int allocationClass = 0;
    std::string scsiVersion = "SCSI-3";
    bool commandLun = true;           // the communications (Brindell) LUN
    int commandLunNumber = 0;
    int commandLunTarget = 0;
    std::string commandLunIdentifier = "99";  // empty: NOIDENTIFIER
    HostPort ports[2];
    std::string remoteCopyNode;       // empty: NOREMOTE_COPY
    int cacheMegabytes = 512;
    std::string cacheType = "write";
    std::string cacheVersion = "0012";
    std::string cacheState = "GOOD";
    std::string cacheBattery = "GOOD";
    bool unflushedData = false;
    std::string cacheFlushTimer = "DEFAULT";  // DEFAULT or seconds
    std::string cachePolicy;
    bool mirroredCache = true;
    std::string mirrorState = "GOOD";
    std::string mirrorBattery = "GOOD";
    std::string batteryCharge = "FULLY CHARGED";  // or "MORE THAN 50% CHARGED", "BATTERY BAD"
    std::string batteryExpires = "WARNING: UNKNOWN EXPIRATION DATE!";
    std::string ups = "NOUPS";        // NOUPS, NODE_ONLY, DATACENTER_WIDE
    std::string extra;                // free "key=value;" settings of other families
    bool multiCluster = false;        // QL families: the pair serves more than one cluster
    // QL families: "set this nopref" gave this controller's host paths, its command LUN
    // among them, to the other controller of the pair until "pref=" takes them back.
    bool pathsHandedOver = false;
    // Life.
    RunState state = RunState::Running;
    platform::Millis upAt = 0;        // Restarting: when it runs again
    std::string pendingFirmware;      // written by WRITE BUFFER, runs after the restart
    int patchLevel = 0;               // patches entered, active after the next restart
    Faults faults;

    std::string release() const;     // "V86P" from "V86P-0"
    const std::string& promptText() const { return prompt.empty() ? model : prompt; }
    [[nodiscard]] bool running() const { return state == RunState::Running; }
};

struct Partition {
    int number = 0;
    Blocks blocks = 0;
    Blocks start = 0;
};

struct Device {
    std::string name;                 // DISKpttll
    std::string type = "disk";        // disk, tape, cdrom, loader
    int port = 1, target = 0, lun = 0;
    std::string vendor = "ORVANE";
    std::string product = "BF01863644";
    std::string revision = "3B05";
    Blocks blocks = 35556389;
    bool transportable = false;
    std::string transferRate = "20";  // MHz or ASYNCHRONOUS
    bool misconfigured = false;
    bool failed = false;
    bool remote = false;              // a disk of a remote site: no stripesets
    bool configured = true;           // false: in its slot but not added yet ("run config")
    bool initialized = true;          // an initialised container shows its size
    bool saveConfig = false;
    std::vector<Partition> partitions;
};

struct StorageSet {
    std::string name;
    std::string type;                 // stripeset mirrorset raidset spareset failedset concatset
    std::vector<std::string> members;
    std::vector<std::string> memberStates;
    std::string chunksize = "256";    // blocks, or DEFAULT
    std::string policy = "BEST_PERFORMANCE";  // or NOPOLICY
    std::string reconstruct = "NORMAL";
    std::string copy = "NORMAL";
    std::string readSource = "LEAST_BUSY";
    bool autospare = false;           // failedset
    bool dtSupport = false;           // disaster tolerance (DT_SUPPORT)
    std::string state = "NORMAL";     // NORMAL, REDUCED, RECONSTRUCTING, INOPERATIVE
    bool run = true;
    bool initialized = false;
    bool saveConfig = false;
    std::vector<Partition> partitions;
};

struct Unit {
    std::string name;                 // D1
    std::string uses;                 // storage set or device
    int partition = 0;                // 0: the whole container
    bool run = true;
    bool writeProtect = false;
    bool readCache = true;
    bool readahead = true;
    bool writeback = false;
    std::string maxCached = "32";
    std::string maxReadCached = "32";
    std::string maxWriteCached = "32";
    std::string accessId;
    std::string tapeFormat;
    std::string identifier;           // empty: NOIDENTIFIER
    // ALL, None, or connection names (host IDs 0 to 15 on SCSI host ports) separated by blanks.
    std::string access = "ALL";
    std::string errorMode = "NORMAL"; // NORMAL or FAILSAFE
    // QL host ports: FULL, READ or NONE for each controller slot and host port, at
    // [slot * 2 + port - 1].
    std::string portAccess[4] = {"FULL", "FULL", "FULL", "FULL"};
    int preferredPath = -1;           // -1 none, else the controller slot
    int onlineTo = 0;                 // the controller slot the unit is online to
    std::string lunId;
    std::string snapshotOf;           // the unit this unit is a snapshot of
    bool writeHistoryLog = false;
    bool hostBusy = false;            // a host holds it online: it cannot be deleted
    std::string usedBy;               // a remote copy set of another site using it
};

struct HostConnection {
    std::string name;
    std::string operatingSystem = "WINNT";
    int controller = 0;               // slot of the controller whose port it logged in on
    int port = 1;
    std::string address;
    bool online = true;
    int unitOffset = 0;
    std::string hostId;
    std::string adapterId;
};

struct RemoteCopyTarget {
    std::string name;                 // NODE\Dn
    std::string state = "NORMAL";     // NORMAL, COPYING, SUSPENDED, NORMALIZING
};

struct RemoteCopySet {
    std::string name;
    std::string unit;
    std::string operationMode = "SYNCHRONOUS";
    std::string errorMode = "NORMAL";
    std::string failoverMode = "MANUAL";
    int outstandingIos = 20;
    std::string lunId;
    std::vector<RemoteCopyTarget> targets;
};

struct Association {
    std::string name;
    std::vector<std::string> members;  // remote copy sets
    bool failAll = false;
    bool orderAll = false;
    std::string logUnit;               // empty: NOLOG_UNIT
};

struct Subsystem {
    std::string name = "KXSIM";
    Redundancy redundancy = Redundancy::Dual;
    Controller controllers[2];
    std::vector<Device> devices;       // port and target order
    std::vector<StorageSet> sets;      // the spareset and failedset are always there
    std::vector<Unit> units;
    std::vector<HostConnection> connections;
    std::vector<RemoteCopySet> remoteCopySets;
    std::vector<Association> associations;
    platform::Millis restartDelayMs = 60000;
    int nextLunSerial = 1;             // numbers the LUN IDs of new units
    // A classic cabinet monitor reports through page 0x3D (the agent then reads the other
    // controller's state there); without one the page shows no cabinet.
    bool classicCabinet = false;
    // The one-port KXM units print their size behind their geometry; true turns that round.
    bool unitSizeBeforeGeometry = false;
    // A KXM59 pair whose two controllers run different software says so in its controller
    // block ("Controllers misconfigured") until both run the same again.
    bool mixedSoftwareMisconfigured = false;

    [[nodiscard]] int controllerCount() const { return redundancy == Redundancy::Single ? 1 : 2; }
    [[nodiscard]] bool dual() const { return redundancy != Redundancy::Single; }

    // Look-ups by name, letter case ignored; nullptr when missing. Devices that are not
    // configured are not found.
    Device* findDevice(const std::string& name);
    const Device* findDevice(const std::string& name) const;
    StorageSet* findSet(const std::string& name);
    const StorageSet* findSet(const std::string& name) const;
    Unit* findUnit(const std::string& name);
    const Unit* findUnit(const std::string& name) const;
    HostConnection* findConnection(const std::string& name);
    RemoteCopySet* findRemoteCopySet(const std::string& name);
    const RemoteCopySet* findRemoteCopySet(const std::string& name) const;
    Association* findAssociation(const std::string& name);
    StorageSet& spareset();
    StorageSet& failedset();
    // Any configured item of that name: device, set, unit, connection, RC set, association.
    [[nodiscard]] bool nameInUse(const std::string& name) const;

    // Capacity of a container (configured device or storage set), in blocks; 0 if unknown.
    Blocks containerBlocks(const std::string& name) const;
    // Blocks a unit sees: its partition or its whole container.
    Blocks unitBlocks(const Unit& u) const;
    const std::vector<Partition>* partitionsOf(const std::string& container) const;
    std::vector<Partition>* partitionsOf(const std::string& container);
    // What uses a device or set, in reply order: the set it belongs to (SPARESET and
    // FAILEDSET by name), a concatset or striped mirror over it, and the units on it.
    std::vector<std::string> usersOf(const std::string& name) const;
    // The unit on a container's partition, or nullptr.
    const Unit* unitOnPartition(const std::string& container, int number) const;
    // Units whose storage is this container or lies on it through sets.
    std::vector<std::string> unitsOver(const std::string& container) const;
    // The set a device or set is a member of (spareset and failedset included), or nullptr.
    const StorageSet* setHolding(const std::string& member) const;
    // A remote copy set using the unit, or nullptr; the association naming a RC set.
    const RemoteCopySet* remoteCopySetOfUnit(const std::string& unit) const;
    const Association* associationOf(const std::string& rcSet) const;
    const Association* associationLoggingTo(const std::string& unit) const;
    // The unit whose snapshot this unit currently is, reversed: the current snapshot of u.
    const Unit* currentSnapshotOf(const std::string& unit) const;

    // Keeps the device list in port, target, LUN order.
    void sortDevices();
};

// Name compare without letter case.
[[nodiscard]] bool sameName(std::string_view a, std::string_view b);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

// An initialised set of that type over the members, every member NORMAL.
StorageSet makeSet(const std::string& name, const std::string& type, std::vector<std::string> members);

// The built-in subsystem: a dual-redundant KXR59 pair with twelve disks on six ports, a
// stripeset, a mirrorset, a raidset with two partitions, a JBOD unit, a spare, four units,
// two host connections and remote copy configured with one remote copy set in an
// association.
Subsystem defaultKxr59Subsystem();

// The built-in KXM59 subsystem: a dual-redundant pair whose first host port answers to 16
// target IDs, with per-target host functions, local and remote disks, partitions, a striped
// mirror set (RAID 0+1), a disaster-tolerant mirror set and units with access paths and
// error modes.
Subsystem defaultKxm59Subsystem();
// The built-in KXB59 subsystem: a dual-redundant pair with two QL host ports each (node
// names, QL nodes, paths, allocation classes), an optical device, partitions and units
// with per-port access and their own read and write cached transfer sizes.
Subsystem defaultKxb59Subsystem();
// The built-in KXR38 subsystem: the KXR59 one with a KXR38 pair (model, serials and node
// id), so that its inquiry data and "sho this" name KXR38.
Subsystem defaultKxr38Subsystem();
// A built-in subsystem by model family ("KXR59", "KXM59", "KXB59", "KXR38", "KXB37", "KXM48",
// "KXM37" or "KXN37", letter case ignored); false for another name.
[[nodiscard]] bool builtInSubsystem(const std::string& model, Subsystem& out);

}  // namespace kxsim
