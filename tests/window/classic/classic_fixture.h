// The older generation's connection objects against the emulated KXB37 pair (kxsim's KXB37
// family) over the maintenance port, a unit's drive letter and a small agent; no test may
// reach for a field the generation's layouts lack.
#pragma once

#include <memory>
#include <string>

#include "sim/controller/render_kxb37.h"
#include "tests/window/kxb59/kxb59_frame.h"
#include "tests/window/command/family_frame.h"
#include "tests/window/command/status_record.h"
#include "tests/window/session/emulated_subsystem.h"
#include "window/classic/classic_helper.h"
#include "window/classic/classic_profile.h"
#include "window/classic/classic_session.h"

namespace kxtest {

// The engine as the generation's main frame holds it: its connection object and look-up
// object.
using ClassicFrame = FamilyFrame<classic::classicProfile, classic::CSubsystemHelper>;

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
    std::unique_ptr<kxwin::CSubsystemSession> makeSession(kxwin::ConnectionType type, const std::string& name,
                                                   const std::string& text) override {
        return std::make_unique<classic::CSubsystemSession>(classic::classicProfile(), type, name, text);
    }
    // A connection over the drive letter of a unit the pair presents (the shared fixture's
    // SCSI connection goes through a command LUN).
    std::unique_ptr<kxwin::CSubsystemSession> driveLetterSession() {
        if (scsiPort >= 0) platform::detachScsiPort(scsiPort);
        auto front = kxsim::makePairScsiFront(pair);
        front->present({0, {0, 0, 1}, false, 0});
        auto reg = platform::attachScsiPort(front->port(), {{{0, 0, 1}, false, true}});
        scsiPort = reg.port;
        scsiFront = front;
        EXPECT_EQ(reg.names.size(), 1u);
        auto s = makeSession(kxwin::ConnectionType::Scsi, reg.names.empty() ? "" : reg.names[0].name, "");
        pair->clearCommands();
        return s;
    }
    std::unique_ptr<ClassicFrame> scannedFrame() {
        auto frame = std::make_unique<ClassicFrame>(session(0));
        EXPECT_TRUE(frame->link.Scan()) << frame->session->GetErrorTextRaw();
        pair->clearCommands();
        return frame;
    }
    MissingFields missing;
};

}  // namespace kxtest
