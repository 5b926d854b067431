/*
 * Fills two hooks of the inherited connection: a parser built on the profile's layouts, which must
 * be set, and the classic session's refusal test.
 */
#include "window/kxm/kxm_session.h"

#include "window/classic/classic_session.h"
#include "window/kxm/kxm_parser.h"

namespace kxm {

std::unique_ptr<kxwin::CCliReplyParser> CSubsystemSession::MakeParser() {
    return std::make_unique<CCliReplyParser>(*GetProfile().layouts);
}

bool CSubsystemSession::IsCommandRefusal(const std::string& reply) const {
    return classic::CSubsystemSession::IsRefusalOfCommand(reply);
}

}  // namespace kxm
