// The connection object of Kxm59Window: the shared one with the family's parser, its own
// judgement of agent replies to commands (an error mark with "[" makes the reply empty and
// its text the error), an error code that a later success leaves standing, a password check
// that shows a failed connect at once, and a scan whose first step is fatal.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "window/session/subsystem_session.h"

namespace kxm59 {

class CSubsystemSession : public kxwin::CSubsystemSession {
public:
    using kxwin::CSubsystemSession::CSubsystemSession;

    [[nodiscard]] std::optional<std::string> ExecuteCommand(const std::string& command) override;

protected:
    std::unique_ptr<kxwin::CCliReplyParser> MakeParser() override;
    bool IsCommandRefusal(const std::string& reply) const override;
    void OnAgentConnectFailed(int result, const std::string& prefix) override;
};

}  // namespace kxm59
