/*
 * Fits the shared connection object to the older generation through its overridable steps: the
 * parser that reads replies, the test for a refused command, and the boxes for warnings and failed
 * connects.
 */
#include "window/classic/classic_session.h"

#include "platform/ui/effects.h"
#include "window/classic/classic_parser.h"

namespace classic {

void CSubsystemSession::ShowParserWarning(const std::string& text) {
    platform::ui::messageBox(nullptr, text, kxwin::ApplicationTitle(GetProfile()), platform::ui::MB_ICONWARNING);
}

std::unique_ptr<kxwin::CCliReplyParser> CSubsystemSession::MakeParser() {
    // The parser takes a reference, so the profile must have its layouts set.
    return std::make_unique<CCliReplyParser>(*GetProfile().layouts);
}

bool CSubsystemSession::IsRefusalOfCommand(const std::string& reply) {
    // Example: "WARNING" together with "High temperature" is no refusal.
    auto holds = [&](const char* part) { return reply.find(part) != std::string::npos; };
    // A temperature report is a warning about the cabinet, not a refusal of the command.
    return (holds("Error") || holds("Unauthorized") || holds("WARNING")) && !holds("High temperature");
}

bool CSubsystemSession::IsCommandRefusal(const std::string& reply) const { return IsRefusalOfCommand(reply); }

void CSubsystemSession::OnAgentConnectFailed(int result, const std::string&) {
    ShowAgentConnectFailure(result);
}

}  // namespace classic
