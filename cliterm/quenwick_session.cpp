#include "cliterm/quenwick_session.h"

#include "cliterm/quenwick_parser.h"
#include "window/link/command_line_guard.h"

namespace quenwick {

namespace {
constexpr const char* kExecError = "Command Execution Error:";
}  // namespace

std::unique_ptr<kxwin::CCliReplyParser> CSubsystemSession::MakeParser() {
    return std::make_unique<CCliReplyParser>(*GetProfile().layouts);
}

bool CSubsystemSession::IsCommandRefusal(const std::string& reply) const { return IsRefusal(reply); }

bool CSubsystemSession::refused(const std::string& command, bool typed) {
    // A typed line has its terminator added: a line end anywhere in it is the user's. A
    // composed command keeps a final line end, and one inside it is the connection's to refuse.
    // A "|" would shift the fields of the agent's request: the controller would run something
    // else than what was typed.
    const kxwin::LineFaults faults = kxwin::FindLineFaults(
        command, {typed ? kxwin::LineEnds::kRefused : kxwin::LineEnds::kFinalAllowed,
                  GetType() == kxwin::ConnectionType::Agent});
    const char* why = nullptr;
    if (typed && faults.lineEnd)
        why = "Command not sent: it holds a carriage return or line feed";
    else if (faults.bar)
        why = "Command not sent: the agent takes no \"|\" in a command";
    if (why == nullptr) return false;
    SetLastError(std::string(kExecError) + " [" + why + "]", 0);
    return true;
}

std::optional<std::string> CSubsystemSession::ExecuteTyped(const std::string& command) {
    if (refused(command, true)) return std::nullopt;
    return classic::CSubsystemSession::ExecuteCommand(command);
}

std::optional<std::string> CSubsystemSession::ExecuteCommand(const std::string& command) {
    if (refused(command, false)) return std::nullopt;
    return classic::CSubsystemSession::ExecuteCommand(command);
}

}  // namespace quenwick
