// Reads "show this_controller full" / "show other_controller full" replies into a small
// controller model: serial numbers, software revision, redundancy and the host ports'
// settings. The code load uses it to know what it loads and how to move the host paths.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "agent/vn_agent/records.h"

namespace agent {

// Controller record flag bits.
enum : std::uint32_t {
    kCtlOtherSection = 1u << 0,    // a section other than Controller and the host ports
    kCtlDualRedundant = 1u << 1,
    kCtlCluster = 1u << 2,
    kCtlMultibusFailover = 1u << 3,
    kCtlScsi3 = 1u << 4,
    kCtlCommandLun = 1u << 6,
    kCtlControllerParsed = 1u << 24,
    kCtlHostPortParsed = 1u << 25,
};

struct HostPortRecord {
    std::string nodeName;
    bool nodeNameValid = false;
    int nodeNumber1 = 0, nodeNumber2 = 0;  // the two numbers of the node-name line
    std::string systemId;                  // "System ID" or "Reported PORT_ID"
    bool pathA = false, pathB = false, hostPath = false;
    int brtpAllocationClass = 0, qvtpAllocationClass = 0;
    bool arbitration = false;
    int maximumHosts = 0;
    bool packet4k = false;
    bool remoteDiskCopyData = false;
    std::uint32_t targets = 0;    // bit n: target n
    std::uint32_t preferred = 0;  // bit n: preferred target n
    int transferRate = 0;
    char hostFunctionalityMode = 0;
    bool commandLun = false;
    int commandLunTarget = 0, commandLunLun = 0;
    std::string profile, topology, remoteCopy;
    bool remoteCopyOn = false;
    int address = 0;
    int alpa = 0;
    std::string alpaState;

    bool operator==(const HostPortRecord&) const = default;
};

struct ControllerRecord {
    std::string modelName;         // up to 16 characters
    std::string serialNumber;      // up to 10
    std::string softwareRevision;  // up to 8, cut at a comma
    std::string hardwareRevision;
    int scsiAddress = 0;
    std::string timeText;
    std::string nodeId;
    int allocationClass = 0;
    std::uint32_t flags = 0;
    std::string prompt;  // up to 16 characters
    HostPortRecord hostPorts[2];
    int accessPort = -1;  // KXB and KXN: the port the access device names; -1 none

    bool operator==(const ControllerRecord&) const = default;
};

struct ControllerModel {
    ControllerRecord controllers[2];  // this, other
};

// Which host-port keywords apply: by model type of the recognised-model table.
enum class HostPortTable { FibreChannel, QL, KXN, SCSI };
HostPortTable HostPortTableFor(int modelType);

// Longest line taken from a reply; the rest of a longer line is dropped.
constexpr std::size_t kCtlLineMax = 132;

// Parses one show-controller reply into `record` (which the caller has cleared).
// `accessDevice` is the subsystem's current access device (KXB and KXN access port).
void ParseControllerReply(std::string_view reply, int modelType, std::string_view accessDevice,
                          ControllerRecord& record);

// What one parse works on: the reply of the last show command and the subsystem whose
// device is open (its model type picks the host-port keywords, its current access device
// names the access port). The caller holds the subsystem lock.
struct ParseContext {
    SubsystemRecord* record = nullptr;
    std::string text;
    ControllerModel model;
};

// Runs "clear_errors cli" and then the command on the subsystem's open device, and makes
// the reply the context's text; 0 when there is no reply, else 1.
[[nodiscard]] int RunShowCommand(ParseContext& context, std::string_view command);
// Clears the model and reads "show this_controller full" into its first record, and
// "show other_controller full" into the second when the first is dual-redundant or in
// multiple-bus failover. Returns 1.
int ParseControllers(ParseContext& context);

}  // namespace agent
