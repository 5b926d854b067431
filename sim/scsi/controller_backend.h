// What the SCSI front of the emulated controller pair needs from the pair's state: the
// controllers' run states, their inquiry identity, their CLI, the mode pages that report
// status, and the firmware load. The state model implements this; the front
// (ControllerScsiFront) turns SCSI requests into these calls.
//
// Controllers are numbered 0 and 1 (1 only in a dual-redundant pair); "this" for a CLI
// command is the controller the command is given to. Every function may be called from
// several threads (one per client connection); implementations lock what they share.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scsi/scsi_types.h"

namespace sim::scsi {

enum class RunState {
    Running,     // answers
    Restarting,  // not ready until it has started again (restart, firmware load)
    Down,        // shut down or failed: stays away until restarted by hand
};

// What INQUIRY shows of a controller (texts are cut or blank-padded to their field).
struct ControllerIdentity {
    std::string vendor = "QTV";  // bytes 8-15
    std::string product;         // bytes 16-31, e.g. "KXR59" (matched by the model table)
    std::string revision;        // bytes 32-35: the firmware revision
    std::string serial;          // bytes 36-45: this controller's serial number
    std::string otherSerial;     // bytes 46-55: the other controller's, blank when single
};

class ControllerBackend {
public:
    virtual ~ControllerBackend() = default;

    // 1 for a single controller, 2 for a dual-redundant pair.
    [[nodiscard]] virtual int controllerCount() = 0;
    virtual RunState runState(int controller) = 0;
    virtual ControllerIdentity identity(int controller) = 0;

    // Runs one CLI command on the controller, as typed at its terminal but without the line
    // end, and returns the whole reply text (which may be empty).
    virtual std::string runCli(int controller, std::string_view command) = 0;

    // As runCli, but nullopt when nothing ever comes back (a silent controller): the front
    // then answers every RECEIVE DIAGNOSTIC RESULTS with an empty piece that is not the last.
    // The default runs runCli.
    [[nodiscard]] virtual std::optional<std::string> cliReply(int controller, std::string_view command) {
        return runCli(controller, command);
    }

    // A SCSI-level fault the state model wants the request to meet (UNIT ATTENTION, BUSY,
    // the port refusing, ...), asked before each request that the controller answers;
    // nullopt: none. The front's own injected faults (ControllerScsiFront::injectFault) come
    // after these.
    [[nodiscard]] virtual std::optional<platform::ScsiResult> scsiFault(int controller, std::uint8_t opcode) {
        return std::nullopt;
    }

    // A status mode page of the controller: from its page code byte on (page code, page
    // length, then the page's bytes), i.e. the bytes from position 16 of the MODE SENSE(10)
    // data with its header and block descriptor. Pages the agent reads: 0x29, 0x2A, 0x2B,
    // 0x2C, 0x3A, 0x3B, 0x3C, 0x3D (status_pages.h builds them). nullopt: no such page.
    virtual std::optional<std::vector<std::uint8_t>> statusPage(int controller,
                                                                std::uint8_t pageCode) = 0;

    // True while the controller's command LUN has gone from the bus (it comes back when
    // this turns false again); the second, while the unit LUNs it presents have gone too.
    [[nodiscard]] virtual bool commandLunGone(int controller) { return false; }
    [[nodiscard]] virtual bool unitLunsGone(int controller) { return false; }

    // True while the controller, though running, has handed its host paths to its partner
    // (it prefers no target): requests presented by it reach the partner when that runs.
    [[nodiscard]] virtual bool pathsHandedOver(int controller) { return false; }

    // A complete image written with WRITE BUFFER and activated. false: the image is refused
    // (the load fails with CHECK CONDITION). true: the controller goes Restarting and comes
    // back after its restart delay with the image's revision (firmwareRevisionOf).
    [[nodiscard]] virtual bool loadFirmware(int controller, const std::vector<std::uint8_t>& image) = 0;
};

// The revision an emulator firmware image carries: the text after the first "REVISION="
// (letters, digits, "-" and ".", at most 8). nullopt: not an image of this emulator.
[[nodiscard]] std::optional<std::string> firmwareRevisionOf(const std::vector<std::uint8_t>& image);
// An image of `size` bytes (at least the header) that carries the revision.
std::vector<std::uint8_t> makeFirmwareImage(std::string_view revision, std::size_t size);

}  // namespace sim::scsi
