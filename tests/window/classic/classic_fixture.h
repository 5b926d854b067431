// The older generation's connection objects against the emulated KXB37 pair (kxsim's KXB37
// family) over the maintenance port, a unit's drive letter and a small agent; no test may
// reach for a field the generation's layouts lack.
#pragma once

#include <memory>
#include <string>

#include "sim/controller/render_kxb37.h"
#include "tests/window/kxb59/kxb59_frame.h"
#include "tests/window/session/emulated_subsystem.h"
#include "window/classic/classic_profile.h"
#include "window/classic/classic_session.h"

namespace kxtest {

class ClassicEmulated : public EmulatedSubsystem {
protected:
    void SetUp() override {
        EmulatedSubsystem::SetUp();
        MissingFields::seen().clear();
    }
    void TearDown() override {
        EXPECT_TRUE(MissingFields::seen().empty()) << MissingFields::seen().front();
        EmulatedSubsystem::TearDown();
    }
    kxsim::Subsystem baseSubsystem() override { return kxsim::defaultKxb37Subsystem(); }
    std::unique_ptr<CSubsystemSession> makeSession(ConnectionType type, const std::string& name,
                                                   const std::string& text) override {
        return std::make_unique<classic::CSubsystemSession>(classic::classicProfile(), type, name, text);
    }
    // A connection over the drive letter of a unit the pair presents (the shared fixture's
    // SCSI connection goes through a command LUN).
    std::unique_ptr<CSubsystemSession> driveLetterSession() {
        if (scsiPort >= 0) platform::detachScsiPort(scsiPort);
        auto front = kxsim::makePairScsiFront(pair);
        front->present({0, {0, 0, 1}, false, 0});
        auto reg = platform::attachScsiPort(front->port(), {{{0, 0, 1}, false, true}});
        scsiPort = reg.port;
        scsiFront = front;
        EXPECT_EQ(reg.names.size(), 1u);
        auto s = makeSession(ConnectionType::Scsi, reg.names.empty() ? "" : reg.names[0].name, "");
        pair->clearCommands();
        return s;
    }
    MissingFields missing;
};

}  // namespace kxtest
