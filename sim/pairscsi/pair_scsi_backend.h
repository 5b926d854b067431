// The emulated controller pair behind the SCSI front: run states, inquiry identity, CLI,
// status pages and firmware load taken from the pair's state, and the pair's injected
// faults turned into what a SCSI request meets.
#pragma once
#include <memory>

#include "sim/controller/controller_pair.h"
#include "sim/scsi/controller_backend.h"
#include "sim/scsi/controller_scsi_front.h"

namespace kxsim {

class PairScsiBackend : public sim::scsi::ControllerBackend {
public:
    explicit PairScsiBackend(std::shared_ptr<ControllerPair> pair);

    // The faults that the front handles itself (a serial number that changes between reply
    // pieces, a missing lock page) reach it through this.
    void attach(std::weak_ptr<sim::scsi::ControllerScsiFront> front);

    [[nodiscard]] int controllerCount() override;
    sim::scsi::RunState runState(int controller) override;
    sim::scsi::ControllerIdentity identity(int controller) override;
    std::string runCli(int controller, std::string_view command) override;
    [[nodiscard]] std::optional<std::string> cliReply(int controller, std::string_view command) override;
    [[nodiscard]] std::optional<platform::ScsiResult> scsiFault(int controller, std::uint8_t opcode) override;
    std::optional<std::vector<std::uint8_t>> statusPage(int controller,
                                                        std::uint8_t pageCode) override;
    [[nodiscard]] bool loadFirmware(int controller, const std::vector<std::uint8_t>& image) override;
    [[nodiscard]] bool commandLunGone(int controller) override;
    [[nodiscard]] bool unitLunsGone(int controller) override;
    // A controller of a pair after "set this nopref": of the SCSI-host-port families while its
    // ports prefer no target, of the QL families until "pref=".
    [[nodiscard]] bool pathsHandedOver(int controller) override;

    const std::shared_ptr<ControllerPair>& pair() const { return pair_; }

private:
    void syncFront(int controller, const Faults& f);

    std::shared_ptr<ControllerPair> pair_;
    std::weak_ptr<sim::scsi::ControllerScsiFront> front_;
};

// A SCSI front on the pair, with the backend attached and the usual LUNs presented.
std::shared_ptr<sim::scsi::ControllerScsiFront> makePairScsiFront(
    std::shared_ptr<ControllerPair> pair, sim::scsi::FrontOptions options = {});

}  // namespace kxsim
