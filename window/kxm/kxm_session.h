// KxmWindow's connection object: Kxm59Window's (its transports with the SCSI lock, the
// "KXM" device list and the password check that shows a failed connect at once) with the
// older generation's parser and judgement of an agent's reply (a reported high temperature
// is no refusal), an error code that every command starts afresh with, and a scan whose
// failure returns to the caller.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "window/kxm59/kxm59_session.h"

namespace kxm {

class CSubsystemSession : public kxm59::CSubsystemSession {
public:
    using kxm59::CSubsystemSession::CSubsystemSession;

protected:
    std::unique_ptr<kxwin::CCliReplyParser> MakeParser() override;
    bool IsCommandRefusal(const std::string& reply) const override;
};

}  // namespace kxm
