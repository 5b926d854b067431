// Quenwick's connection objects against the emulated pairs (kxsim's KXB37 family, or its
// KXR59 pair) over the maintenance port, a unit's drive letter and a small agent.
#pragma once

#include <memory>
#include <string>

#include "cliterm/quenwick_profile.h"
#include "cliterm/quenwick_session.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/controller/render_kxb37.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/support/test_support.h"
#include "tests/window/session/emulated_subsystem.h"

namespace kxtest {

class QuenwickEmulated : public EmulatedSubsystem {
protected:
    kxsim::Subsystem baseSubsystem() override { return later ? kxsim::defaultKxr59Subsystem() : kxsim::defaultKxb37Subsystem(); }
    std::unique_ptr<kxwin::CSubsystemSession> makeSession(kxwin::ConnectionType type, const std::string& name,
                                                          const std::string& text) override {
        return std::make_unique<quenwick::CSubsystemSession>(quenwick::quenwickProfile(), type, name, text);
    }
    // A connection over the drive letter of the first unit the pair presents.
    std::string driveLetter() {
        if (scsiPort >= 0) platform::detachScsiPort(scsiPort);
        auto front = kxsim::makePairScsiFront(pair);
        front->present({0, {0, 0, 1}, false, 0});
        auto reg = platform::attachScsiPort(front->port(), {{{0, 0, 1}, false, true}});
        scsiPort = reg.port;
        scsiFront = front;
        EXPECT_EQ(reg.names.size(), 1u);
        return reg.names.empty() ? std::string() : reg.names[0].name;
    }
    // The connection of `type` (0 serial, 1 a drive letter, 2 the agent logged in at view
    // level) to the pair, whose command log starts empty.
    std::unique_ptr<quenwick::CSubsystemSession> connect(int type) {
        std::unique_ptr<kxwin::CSubsystemSession> s;
        if (type == 1) s = makeSession(kxwin::ConnectionType::Scsi, driveLetter(), "");
        else s = session(type);
        pair->clearCommands();
        return std::unique_ptr<quenwick::CSubsystemSession>(static_cast<quenwick::CSubsystemSession*>(s.release()));
    }

    // The KXR59 pair in place of the KXB37 family.
    bool later = false;
    // The serial line's silences pass on it without waiting.
    ManualClockScope clock;
};

}  // namespace kxtest
