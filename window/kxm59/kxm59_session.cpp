#include "window/kxm59/kxm59_session.h"

#include "window/kxm59/kxm59_parser.h"

namespace kxm59 {

namespace {
bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
}  // namespace

std::unique_ptr<kxwin::CCliReplyParser> CSubsystemSession::MakeParser() {
    return std::make_unique<CCliReplyParser>(*GetProfile().layouts);
}

std::optional<std::string> CSubsystemSession::ExecuteCommand(const std::string& command) {
    const int before = GetErrorCode();
    std::optional<std::string> reply = kxwin::CSubsystemSession::ExecuteCommand(command);
    // Only a failure sets the code where a success leaves the last failure's code standing.
    if (GetProfile().traits.connection.successKeepsErrorCode && reply && !reply->empty())
        SetLastError(GetErrorTextRaw(), before);
    return reply;
}

bool CSubsystemSession::IsCommandRefusal(const std::string& reply) const {
    return (holds(reply, "Error") || holds(reply, "Unauthorized") || holds(reply, "WARNING")) && holds(reply, "[");
}

void CSubsystemSession::OnAgentConnectFailed(int result, const std::string&) {
    // Shown at once; the last error stays what it was.
    ShowAgentConnectFailure(result);
}

}  // namespace kxm59
