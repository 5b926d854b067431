// Kxb59Window's engine as its main frame holds it, for tests against the emulated KXB59 pair
// (kxsim's KXB59 family): the family's connection object over a transport, its look-up
// object, and the missing-field hook, which records every field a record was asked for that
// its layout does not have.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/window/command/family_frame.h"
#include "tests/window/command/status_record.h"
#include "tests/window/session/emulated_subsystem.h"
#include "window/command/session_link.h"
#include "window/kxb59/kxb59_command.h"
#include "window/kxb59/kxb59_helper.h"
#include "window/kxb59/kxb59_profile.h"
#include "window/kxb59/kxb59_session.h"

namespace kxtest {

// Records every reach for a field or list a layout does not have while it lives.
class MissingFields {
public:
    MissingFields() { previous_ = kxwin::CFieldRecord::SetMissingFieldHandler(&record); }
    ~MissingFields() { kxwin::CFieldRecord::SetMissingFieldHandler(previous_); }
    static std::vector<std::string>& seen() {
        static std::vector<std::string> s;
        return s;
    }

private:
    static void record(std::string_view kind, std::string_view key) {
        seen().push_back(std::string(kind) + ": " + std::string(key));
    }
    kxwin::CFieldRecord::MissingFieldHandler previous_;
};

using Kxb59Frame = FamilyFrame<kxb59::kxb59Profile, kxb59::CSubsystemHelper, kxb59::CCliCommand>;

// The emulated KXB59 pair (kxsim's built-in one unless a test changes it) and Kxb59Window's
// connection objects to it; no test may reach for a field its layouts lack.
class Kxb59Emulated : public EmulatedSubsystem {
protected:
    void SetUp() override {
        EmulatedSubsystem::SetUp();
        MissingFields::seen().clear();
    }
    void TearDown() override {
        EXPECT_TRUE(MissingFields::seen().empty()) << MissingFields::seen().front();
        EmulatedSubsystem::TearDown();
    }
    kxsim::Subsystem baseSubsystem() override { return kxsim::defaultKxb59Subsystem(); }
    std::unique_ptr<kxwin::CSubsystemSession> makeSession(kxwin::ConnectionType type, const std::string& name,
                                                   const std::string& text) override {
        return std::make_unique<kxb59::CSubsystemSession>(kxb59::kxb59Profile(), type, name, text);
    }
    // A frame over the given transport (0 serial, 2 agent) with a scanned model.
    std::unique_ptr<Kxb59Frame> scannedFrame(int type = 0) {
        auto frame = std::make_unique<Kxb59Frame>(session(type));
        EXPECT_TRUE(frame->link.Scan()) << frame->session->GetErrorTextRaw();
        pair->clearCommands();
        return frame;
    }
    MissingFields missing;
};

}  // namespace kxtest
