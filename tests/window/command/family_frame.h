// The engine as a program's main frame holds it, for composer and look-up tests: the
// connection object, its link, the family's look-up object and composer, and a record of the
// "Subsystem Status" windows. Composer `void` keeps the engine's own.
#pragma once

#include <memory>
#include <type_traits>

#include "tests/window/command/status_record.h"
#include "window/command/command_context.h"
#include "window/command/session_link.h"

namespace kxtest {

template <const kxwin::ProgramProfile& (*ProfileOf)(), class Helper, class Composer = void>
class FamilyFrame : public kxwin::CCommandContext {
public:
    explicit FamilyFrame(std::unique_ptr<kxwin::CSubsystemSession> s) : session(std::move(s)), link(*session) {}

    kxwin::CCommandLink* GetLink() override { return &link; }
    kxwin::CSubsystemHelper& GetHelper() override { return helper; }
    kxwin::ConnectionType GetConnectionType() override { return session->GetType(); }
    const kxwin::ProgramProfile& Profile() override { return ProfileOf(); }
    std::unique_ptr<kxwin::CStatusDisplay> OpenStatusWindow() override {
        return std::make_unique<RecordingStatus>(status);
    }
    std::unique_ptr<kxwin::CCliCommand> MakeComposer() override {
        if constexpr (std::is_void_v<Composer>) return kxwin::CCommandContext::MakeComposer();
        else return std::make_unique<Composer>(*this);
    }

    kxwin::CSubsystemModel& model() { return session->GetModel(); }

    std::unique_ptr<kxwin::CSubsystemSession> session;
    kxwin::CSessionLink link;
    Helper helper{*this};
    StatusRecord status;
};

}  // namespace kxtest
