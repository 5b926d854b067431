#include "window/classic/classic_session.h"

#include "window/classic/classic_parser.h"

namespace classic {

std::unique_ptr<kxwin::CCliReplyParser> CSubsystemSession::MakeParser() {
    return std::make_unique<CCliReplyParser>(*GetProfile().layouts);
}

bool CSubsystemSession::IsCommandRefusal(const std::string& reply) const {
    // A temperature report is a warning about the cabinet, not a refusal of the command.
    return IsRefusal(reply) && reply.find("High temperature") == std::string::npos;
}

void CSubsystemSession::OnAgentConnectFailed(int result, const std::string&) {
    ShowAgentConnectFailure(result);
}

}  // namespace classic
