/*
 * Answers the SCSI front's questions by reading the pair's state inside `pair_->with` and copying
 * the result out. The front owns this backend through a shared pointer and the backend points back
 * weakly, so neither keeps the other alive. Faults reach a request in two ways: `scsiFault`
 * returns the answer itself, while `cliReply` and `syncFront` change the front's own fault list or
 * options. `makePairScsiFront` does the wiring, and until `attach` has run the second way does
 * nothing.
 */
#include "sim/pairscsi/pair_scsi_backend.h"

#include "platform/base/system_error.h"
#include "sim/controller/render.h"
#include "sim/scsi/status_pages.h"

namespace kxsim {

PairScsiBackend::PairScsiBackend(std::shared_ptr<ControllerPair> pair) : pair_(std::move(pair)) {}

void PairScsiBackend::attach(std::weak_ptr<sim::scsi::ControllerScsiFront> front) {
    front_ = std::move(front);
}

int PairScsiBackend::controllerCount() {
    return pair_->with([](Subsystem& s) { return s.controllerCount(); });
}

sim::scsi::RunState PairScsiBackend::runState(int controller) {
    switch (pair_->state(controller)) {
        case RunState::Running: return sim::scsi::RunState::Running;
        case RunState::Restarting: return sim::scsi::RunState::Restarting;
        case RunState::ShutDown:
        case RunState::Dead: break;
    }
    return sim::scsi::RunState::Down;
}

// The product text falls back to the model when no product id is set. On a single controller
// `otherSerial` stays empty, which the front shows as blanks. The controller number must be 0 or
// 1, as the partner is found by `1 - controller`.
sim::scsi::ControllerIdentity PairScsiBackend::identity(int controller) {
    return pair_->with([&](Subsystem& s) {
        const Controller& c = s.controllers[controller];
        sim::scsi::ControllerIdentity id;
        id.vendor = c.vendorId;
        id.product = c.productId.empty() ? c.model : c.productId;
        id.revision = c.firmware;
        id.serial = c.serial;
        if (s.dual()) id.otherSerial = s.controllers[1 - controller].serial;
        return id;
    });
}

// Folds "no reply" into an empty text; `cliReply` keeps the two apart.
std::string PairScsiBackend::runCli(int controller, std::string_view command) {
    return pair_->execute(controller, std::string(command), "scsi").value_or(std::string());
}

std::optional<std::string> PairScsiBackend::cliReply(int controller, std::string_view command) {
    const Faults f = pair_->faults(controller);
    if (f.serialFlips)
        if (auto front = front_.lock()) {
            // Queued before the command runs. With one piece required and a count of one, the
            // first INQUIRY after a reply piece has been served shows a different serial, and the
            // next one shows the real serial again.
            sim::scsi::ScsiFault flip;
            flip.kind = sim::scsi::FaultKind::SerialChanges;
            flip.count = 1;
            flip.afterPieces = 1;
            front->injectFault(flip);
        }
    std::optional<std::string> reply = pair_->execute(controller, std::string(command), "scsi");
    // No reply from a controller that still runs is a silent one; a controller that went
    // down with the command (a restart) ends its reply empty.
    if (!reply && !pair_->running(controller)) return std::string();
    // An empty optional gets this far only while the controller runs; the front then never marks
    // the reply as ready.
    return reply;
}

// The option is the opposite of the fault, so equal values mean they are out of step: offered and
// `noLockPage` both true switches the page off, both false switches it on. An `offerLockPage` of
// false given to the front therefore lasts only until a request arrives without the fault. The
// front calls this with its mutex held and `options()` locks it again, so that mutex has to be
// re-entrant.
void PairScsiBackend::syncFront(int controller, const Faults& f) {
    auto front = front_.lock();
    if (!front) return;
    sim::scsi::FrontOptions o = front->options();
    if (o.offerLockPage == f.noLockPage) {
        o.offerLockPage = !f.noLockPage;
        front->setOptions(o);
    }
}

bool PairScsiBackend::commandLunGone(int controller) {
    const Faults f = pair_->faults(controller);
    return f.accessDeviceGone || (f.goneWhileDown && !pair_->running(controller));
}

// `accessDeviceGone` plays no part here: it takes away the command LUN alone.
bool PairScsiBackend::unitLunsGone(int controller) {
    return pair_->faults(controller).goneWhileDown && !pair_->running(controller);
}

std::optional<platform::ScsiResult> PairScsiBackend::scsiFault(int controller, std::uint8_t opcode) {
    const Faults f = pair_->faults(controller);
    // Comes before the checks because MODE SENSE and MODE SELECT read the option later in this
    // same request.
    syncFront(controller, f);
    if (f.accessDeviceGone) return platform::ScsiResult::refusedWith(platform::kErrorDeviceNotConnected);
    if (f.notReady) return platform::ScsiResult::refusedWith(platform::kErrorNotReady);
    // Asked only once the two port refusals are ruled out, so a request that never reaches the
    // controller does not take the unit attention.
    if (pair_->takeUnitAttention(controller))
        return platform::ScsiResult::check(platform::kSenseUnitAttention, platform::kAscPowerOnReset, 0);
    if (f.busy) return platform::ScsiResult::withStatus(platform::kScsiBusy);
    if (f.reservationConflict) return platform::ScsiResult::withStatus(platform::kScsiReservationConflict);
    (void)opcode;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> PairScsiBackend::statusPage(int controller,
                                                                     std::uint8_t pageCode) {
    return pair_->with([&](Subsystem& s) -> std::optional<std::vector<std::uint8_t>> {
        const Controller& c = s.controllers[controller];
        // Read only behind `s.dual()` in the cases below.
        const Controller& o = s.controllers[1 - controller];
        switch (pageCode) {
            case 0x2A: {
                // Disk slots: 0 good, 1 a spare, 3 failed.
                std::array<std::array<std::uint8_t, 16>, 6> states{};
                const StorageSet* spares = s.findSet("SPARESET");
                const StorageSet* failed = s.findSet("FAILEDSET");
                auto in = [](const StorageSet* set, const std::string& name) {
                    if (!set) return false;
                    for (const auto& m : set->members)
                        if (sameName(m, name)) return true;
                    return false;
                };
                for (const auto& d : s.devices) {
                    // The table has 6 rows of 16, so a device outside ports 1-6 or targets 0-15 is
                    // skipped rather than indexed. Port 3, target 8 lands in `states[2][8]`.
                    if (d.port < 1 || d.port > 6 || d.target < 0 || d.target > 15 || !d.configured) continue;
                    std::uint8_t state = 0;
                    // Failure is tested first, so a failed disk that is still listed as a spare
                    // shows 3, not 1.
                    if (d.failed || d.misconfigured || in(failed, d.name)) state = 3;
                    else if (in(spares, d.name)) state = 1;
                    states[d.port - 1][d.target] = state;
                }
                return sim::scsi::diskStatePage(states);
            }
            case 0x2C:
                // The serials as they are: the monitor reads the other controller's state from
                // the cabinet page, not from a changed serial.
                return sim::scsi::controllerSerialPage(c.serial, s.dual() ? o.serial : std::string());
            case 0x3D:
                if (s.classicCabinet) return sim::scsi::classicCabinetPage(s.dual() && !o.running());
                return sim::scsi::statusPageTemplate(pageCode);
            case 0x2B: return sim::scsi::accessStatePage(0);
            default: return sim::scsi::statusPageTemplate(pageCode);
        }
    });
}

bool PairScsiBackend::pathsHandedOver(int controller) {
    return pair_->with([&](Subsystem& s) {
        const Controller& c = s.controllers[controller];
        if (!s.dual()) return false;
        if (hostPortKindOf(c.model) == HostPortKind::QL) return c.pathsHandedOver;
        if (hostPortKindOf(c.model) != HostPortKind::Scsi) return false;
        // One port with a preferred target is enough to keep the paths; a controller with no ports
        // listed counts as having handed them over.
        for (const HostPort& p : c.ports)
            if (!p.preferredTargets.empty()) return false;
        return true;
    });
}

bool PairScsiBackend::loadFirmware(int controller, const std::vector<std::uint8_t>& image) {
    // An image without a readable revision is refused before the pair is touched.
    const std::optional<std::string> revision = sim::scsi::firmwareRevisionOf(image);
    if (!revision) return false;
    return pair_->loadFirmware(controller, *revision);
}

std::shared_ptr<sim::scsi::ControllerScsiFront> makePairScsiFront(std::shared_ptr<ControllerPair> pair,
                                                                 sim::scsi::FrontOptions options) {
    auto backend = std::make_shared<PairScsiBackend>(pair);
    const int count = backend->controllerCount();
    // The front must be held by a shared pointer before `present` runs, because `present` gives
    // each LUN a weak pointer taken from it.
    auto front = std::make_shared<sim::scsi::ControllerScsiFront>(backend, options);
    backend->attach(front);
    for (const auto& lun : sim::scsi::ControllerScsiFront::defaultLuns(count)) front->present(lun);
    return front;
}

}  // namespace kxsim
