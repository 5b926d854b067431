// The connection object of the older generation: the shared one with the generation's
// parser, its judgement of an agent's reply to a command ("Error", "Unauthorized" or
// "WARNING", exact case, unless it reports "High temperature"), and a password check whose
// failed connect is shown at once, leaving the last error as it was. Lock and status replies
// are judged the shared way (no exemption); the transport is the shared one with the
// profile's waits, buffers and SCSI exchange rules.
#pragma once

#include <memory>
#include <string>

#include "window/session/subsystem_session.h"

namespace classic {

class CSubsystemSession : public kxwin::CSubsystemSession {
public:
    using kxwin::CSubsystemSession::CSubsystemSession;

    // The generation's judgement of an agent's reply to a CLI command, also for programs
    // that keep it on another family's connection object.
    static bool IsRefusalOfCommand(const std::string& reply);

protected:
    std::unique_ptr<kxwin::CCliReplyParser> MakeParser() override;
    bool IsCommandRefusal(const std::string& reply) const override;
    void OnAgentConnectFailed(int result, const std::string& prefix) override;
    // The parser's warning under the application's title.
    void ShowParserWarning(const std::string& text) override;
};

}  // namespace classic
