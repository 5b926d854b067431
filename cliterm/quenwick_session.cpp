#include "cliterm/quenwick_session.h"

#include "cliterm/quenwick_parser.h"

namespace quenwick {

namespace {
constexpr const char* kExecError = "Command Execution Error:";
}  // namespace

std::unique_ptr<kxwin::CCliReplyParser> CSubsystemSession::MakeParser() {
    return std::make_unique<CCliReplyParser>(*GetProfile().layouts);
}

bool CSubsystemSession::IsCommandRefusal(const std::string& reply) const { return IsRefusal(reply); }

bool CSubsystemSession::refused(const std::string& command, bool typed) {
    const char* why = nullptr;
    if (typed && command.find_first_of("\r\n") != std::string::npos)
        why = "Command not sent: it holds a carriage return or line feed";
    // A "|" would shift the fields of the agent's request: the controller would run something
    // else than what was typed.
    else if (GetType() == kxwin::ConnectionType::Agent && command.find('|') != std::string::npos)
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
