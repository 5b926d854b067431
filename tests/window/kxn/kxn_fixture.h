// KxnWindow's engine against kxsim's KXN37 pair: the older generation's connection object
// with the KXN profile over the maintenance port, a unit's drive letter and a small agent,
// the look-up object and the host-path composer as the main frame holds them; no test may
// reach for a field the generation's layouts lack.
#pragma once

#include <memory>
#include <string>

#include "sim/controller/render_kxn37.h"
#include "tests/window/classic/classic_fixture.h"
#include "window/kxn/kxn_command.h"
#include "window/kxn/kxn_profile.h"

namespace kxtest {

using KxnFrame = FamilyFrame<kxn::kxnProfile, classic::CSubsystemHelper, kxn::CHostPortCommands>;

class KxnEmulated : public ClassicEmulated {
protected:
    kxsim::Subsystem baseSubsystem() override { return kxsim::defaultKxn37Subsystem(); }
    std::unique_ptr<kxwin::CSubsystemSession> makeSession(kxwin::ConnectionType type, const std::string& name,
                                                          const std::string& text) override {
        return std::make_unique<classic::CSubsystemSession>(kxn::kxnProfile(), type, name, text);
    }
    // 0 the maintenance port, 1 a unit's drive letter, 2 the small agent.
    std::unique_ptr<kxwin::CSubsystemSession> sessionOf(int type) {
        return type == 1 ? driveLetterSession() : session(type);
    }
    std::unique_ptr<KxnFrame> scannedKxnFrame(int type = 0) {
        auto frame = std::make_unique<KxnFrame>(sessionOf(type));
        EXPECT_TRUE(frame->link.Scan()) << frame->session->GetErrorTextRaw();
        pair->clearCommands();
        return frame;
    }
};

}  // namespace kxtest
