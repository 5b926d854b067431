// The SCSI face of an emulated controller pair: the LUNs its controllers present on a
// host port, answering INQUIRY, TEST UNIT READY, START STOP UNIT, MODE SENSE/SELECT (6
// and 10) with the lock page 0x20 and the status pages, SEND DIAGNOSTIC / RECEIVE
// DIAGNOSTIC RESULTS on page 0x80 carrying the CLI piece by piece, and WRITE BUFFER mode 5
// (pieces collected by offset, activated by a zero-length write). Faults can be injected.
//
// A LUN presented by a controller that is restarting or down is answered by the other
// controller of a dual pair when that one runs (it has taken over the host paths), else
// the port refuses the request with 21 (not ready). Lock page, pending CLI reply and the
// firmware being written belong to the controller that answers and are cleared when it
// restarts.
#pragma once
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/scsi/scsi_layouts.h"
#include "platform/base/system_error.h"
#include "platform/scsi/scsi_virtual_port.h"
#include "sim/scsi/controller_backend.h"

namespace sim::scsi {

struct PresentedLun {
    int controller = 0;          // the controller whose host port presents it
    platform::ScsiUnit at;       // its place on the emulated port
    bool commandLun = true;      // the controller's command LUN (array controller device)
    int unitNumber = -1;         // a unit LUN (disk): its unit number, as in D101 -> 101
};

enum class LockRefusal {
    PortRefuses,          // the request fails in the port with FrontOptions::lockRefusalError
    ReservationConflict,  // status RESERVATION CONFLICT
};

// How long a controller keeps a lock that its owner no longer writes before another
// initiator may take it over; wait setting "SimScsiLockHold".
constexpr platform::Millis kScsiLockHoldMs = 60'000;

struct FrontOptions {
    std::size_t pieceText = 240;   // reply text bytes per page 0x80 piece (also cut to the
                                   // allocation length of the RECEIVE DIAGNOSTIC RESULTS)
    std::uint8_t piecePause = 0;   // pause byte of a piece with text, in 100 ms
    std::uint8_t emptyPause = 1;   // pause byte of an empty piece while the reply is not ready
    platform::Millis replyDelay = 0;  // the controller works this long before the reply
    bool offerLockPage = true;     // false: MODE SENSE of page 0x20 is ILLEGAL REQUEST 18/00
    LockRefusal lockRefusal = LockRefusal::PortRefuses;
    int lockRefusalError = platform::kErrorBusy;
};

enum class FaultKind {
    UnitAttention,        // CHECK CONDITION, UNIT ATTENTION 29/00
    Busy,                 // status BUSY
    ReservationConflict,  // status RESERVATION CONFLICT
    PortRefuses,          // the port refuses with `systemError` (21 not ready by default)
    NotReady,             // CHECK CONDITION, NOT READY 04/01
    DeviceGone,           // the LUN disappears (count is not used) until faults are cleared
    SerialChanges,        // INQUIRY reports another serial number once `afterPieces` reply
                          // pieces of the current CLI reply have been read
    CliSilent,            // CLI replies never become ready (empty pieces forever)
};

struct ScsiFault {
    FaultKind kind = FaultKind::UnitAttention;
    int count = 1;                          // requests it hits; -1 until cleared
    std::optional<platform::ScsiUnit> lun;  // only this LUN; none: every LUN
    std::optional<std::uint8_t> opcode;     // only this operation code
    int systemError = platform::kErrorNotReady;
    int afterPieces = 1;
};

class ControllerScsiFront : public std::enable_shared_from_this<ControllerScsiFront> {
public:
    explicit ControllerScsiFront(std::shared_ptr<ControllerBackend> backend,
                                 FrontOptions options = {});

    // The usual presentation: each controller's command LUN at path 0, target = controller
    // number, LUN 0.
    static std::vector<PresentedLun> defaultLuns(int controllerCount);

    // Adds a LUN to the front's port.
    void present(const PresentedLun& lun);
    const std::vector<PresentedLun>& luns() const { return luns_; }
    std::shared_ptr<platform::ScsiVirtualPort> port() const { return port_; }

    void setOptions(const FrontOptions& options);
    FrontOptions options() const;
    void injectFault(const ScsiFault& fault);
    void clearFaults();

    // The lock page 0x20 of a controller as MODE SENSE shows it (page code on).
    std::vector<std::uint8_t> lockPage(int controller) const;
    // The CLI commands received over page 0x80, in order, as given to the backend.
    std::vector<std::string> cliCommands() const;

    // One request on a presented LUN (what the port's units call).
    platform::ScsiResult execute(const PresentedLun& lun, const platform::ScsiRequest& r);
    std::vector<std::uint8_t> inquiryData(const PresentedLun& lun, int answering);
    [[nodiscard]] bool isPresent(const PresentedLun& lun) const;

private:
    struct Controller {
        std::array<std::uint8_t, platform::kLockPageBytes> lock{};
        platform::Millis lockWritten = 0;
        bool cliActive = false;
        std::string reply;
        std::size_t replyOffset = 0;
        std::size_t lastPiece = 0;  // text bytes of the piece last handed out
        bool pieceServed = false;
        platform::Millis readyAt = 0;
        int piecesServed = 0;
        std::vector<std::uint8_t> firmware;
        std::vector<std::uint8_t> patch;
        bool wasAway = false;
    };

    [[nodiscard]] int route(int presentedBy);
    void resetController(int c);
    void noteControllersAway();
    [[nodiscard]] std::optional<platform::ScsiResult> applyFaults(const PresentedLun& lun, std::uint8_t op);
    platform::ScsiResult inquiry(const PresentedLun& lun, int a, const platform::ScsiRequest& r);
    platform::ScsiResult modeSense(int a, const platform::ScsiRequest& r);
    platform::ScsiResult modeSelect(int a, const platform::ScsiRequest& r);
    platform::ScsiResult sendDiagnostic(int a, const platform::ScsiRequest& r);
    platform::ScsiResult receiveDiagnostic(int a, const platform::ScsiRequest& r);
    platform::ScsiResult writeBuffer(int a, const platform::ScsiRequest& r);

    std::shared_ptr<ControllerBackend> backend_;
    std::shared_ptr<platform::ScsiVirtualPort> port_;
    std::vector<PresentedLun> luns_;
    // Recursive, so that a backend may call back into the front (to inject a fault from a
    // command of its own, say) while it serves a request.
    mutable std::recursive_mutex m_;
    FrontOptions options_;
    std::vector<ScsiFault> faults_;
    std::array<Controller, 2> ctl_;
    std::vector<std::string> cliLog_;
};

}  // namespace sim::scsi
