// The bus scan: finds the controllers on the host's SCSI buses and groups their access
// devices into one subsystem per controller pair, and reads a listed subsystem's identity
// at start-up.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "agent/vn_agent/agent.h"
#include "agent/vn_agent/records.h"

namespace agent {

// Every candidate access device of the host is opened and asked for its identity; the
// recognised controllers of the accepted vendors become subsystems, in the order their
// first device was found: model type, cabinet monitor type, both serials ("N/A" when the
// controller gave none), product identification, firmware revision, command LUN device and
// the other access devices. Names, intervals and reserved numbers are left for the
// storage-list reader; the records are closed. Empty when nothing was found.
SubsystemList Pelmore();

// What the scan met besides its finds, for the tools that must tell "nothing recognised"
// from "nothing to look at" and from exhausted memory.
struct ScanOutcome {
    int candidates = 0;  // the host's candidate access devices
    bool outOfMemory = false;
};
SubsystemList Pelmore(ScanOutcome& outcome);

// The identity a controller gives in its INQUIRY data.
struct ControllerInquiry {
    std::string vendor, product, revision, serial;
    bool commandLun = false;  // the unit is the controller's command LUN
    int type = -1;            // GetControllerType of the product
};
ControllerInquiry ParseControllerInquiry(const std::uint8_t* inquiry);

// Both serials from mode page 0x2C of the open device, each "N/A" when the page gives none;
// false (and both "N/A") when the page cannot be read.
[[nodiscard]] bool ReadControllerSerials(SubsystemRecord& record, std::string& thisSerial,
                                         std::string& otherSerial);

// Cabinet monitor type from mode page 0x3D of the open device; 0 when it cannot be read.
[[nodiscard]] int ReadCabinetMonitorType(SubsystemRecord& record);

// The vendors whose controllers the scan keeps (INQUIRY bytes 8-15, trailing blanks cut).
[[nodiscard]] bool IsAcceptedVendor(std::string_view vendor);

// Cabinet monitor type from mode page 0x3D: 0 none, 1 classic, 2 smart.
[[nodiscard]] int CabinetMonitorType(const std::uint8_t* page3D);

// Start-up read of a listed subsystem: its product identification ("Data unavailable"
// when the device cannot be opened or does not answer) and its release prefix from
// "show release_version" (empty when there is none).
void ReadSubsystemIdentity(SubsystemRecord& record);

// Plugs the SCSI layer's lock set-up, the bus scan and the identity read into the agent's
// start-up.
void UseScsiScan(AgentHooks& hooks);

// The first three characters of the word after "Release" in a release-version reply.
std::string ReleasePrefix(std::string_view reply);

}  // namespace agent
