// KxmWindow's engine against kxsim's one-port KXM family (KXM48 by default, KXM37 where a
// test says so): its connection object over the maintenance port, a "KXM" device of the
// SCSI device list and a small agent, its look-up object and composer as the main frame
// holds them; no test may reach for a field the generation's layouts lack.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/controller/render_kxm48.h"
#include "tests/window/command/family_frame.h"
#include "tests/window/command/status_record.h"
#include "tests/window/kxb59/kxb59_frame.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "tests/window/session/emulated_subsystem.h"
#include "window/classic/classic_helper.h"
#include "window/command/session_link.h"
#include "window/kxm/kxm_command.h"
#include "window/kxm/kxm_profile.h"
#include "window/kxm/kxm_session.h"
#include "window/link/scsi_device.h"

namespace kxtest {

using KxmFrame = FamilyFrame<kxm::kxmProfile, classic::CSubsystemHelper, kxm::CCliCommand>;

class KxmEmulated : public EmulatedSubsystem {
protected:
    void SetUp() override {
        EmulatedSubsystem::SetUp();
        MissingFields::seen().clear();
    }
    void TearDown() override {
        EXPECT_TRUE(MissingFields::seen().empty()) << MissingFields::seen().front();
        EmulatedSubsystem::TearDown();
    }
    kxsim::Subsystem baseSubsystem() override { return kxsim::defaultKxm48Subsystem(model); }
    std::unique_ptr<kxwin::CSubsystemSession> makeSession(kxwin::ConnectionType type, const std::string& name,
                                                   const std::string& text) override {
        return std::make_unique<kxm::CSubsystemSession>(kxm::kxmProfile(), type, name, text);
    }
    // A connection over the first device of the SCSI device list that the program offers.
    std::unique_ptr<kxwin::CSubsystemSession> listedScsiSession() {
        scsiConnection();
        std::vector<kxwin::ScsiDeviceEntry> all;
        kxwin::CScsiDevice().EnumerateDevices(all, kxm::kxmProfile().buffers.scsiDeviceNames);
        std::string name;
        for (const kxwin::ScsiDeviceEntry& e : all)
            if (name.empty() && kxm::kxmProfile().listsScsiDevice(e)) name = e.name;
        EXPECT_FALSE(name.empty()) << "no KXM device in the list";
        auto s = makeSession(kxwin::ConnectionType::Scsi, name, "");
        pair->clearCommands();
        return s;
    }
    std::unique_ptr<kxwin::CSubsystemSession> sessionOf(int type) { return type == 1 ? listedScsiSession() : session(type); }
    std::unique_ptr<KxmFrame> scannedFrame(int type = 0) {
        auto frame = std::make_unique<KxmFrame>(sessionOf(type));
        EXPECT_TRUE(frame->link.Scan()) << frame->session->GetErrorTextRaw();
        pair->clearCommands();
        return frame;
    }

    std::string model = "KXM48";
    MissingFields missing;
};

}  // namespace kxtest
