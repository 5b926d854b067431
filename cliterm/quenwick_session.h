// Quenwick's connection object: the older generation's, with the terminal's differences. An
// agent reply holding "Error", "Unauthorized" or "WARNING" is refused whatever else it says
// (no temperature exemption); the configuration lock is never asked for; the named mutex is
// held around the agent exchanges only, never around a scan or a parse; a command holding a
// "|" is refused unsent on an agent connection, with the reason as the command's error; and the
// status text of the last firmware update stays with the connection for the next opening of
// the update dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "window/classic/classic_session.h"

namespace quenwick {

class CSubsystemSession : public classic::CSubsystemSession {
public:
    using classic::CSubsystemSession::CSubsystemSession;

    [[nodiscard]] std::optional<std::string> ExecuteCommand(const std::string& command) override;

    const std::string& GetFirmwareStatus() const { return GetCodeLoadTranscript(); }
    void SetFirmwareStatus(std::string text) { SetCodeLoadTranscript(std::move(text)); }

    // A command as the user typed it: one that holds a line end anywhere (it would reach the
    // controller as two commands, or end early) is refused unsent like a "|" on an agent
    // connection, with the reason as the last error.
    [[nodiscard]] std::optional<std::string> ExecuteTyped(const std::string& command);

protected:
    std::unique_ptr<kxwin::CCliReplyParser> MakeParser() override;
    bool IsCommandRefusal(const std::string& reply) const override;

private:
    // Refuses the command with its reason when it cannot travel as one command.
    bool refused(const std::string& command, bool typed);
};

}  // namespace quenwick
