// The connection object of Kxb59Window: the KXM59 family's one with the KXB59 parser, over a
// serial line or the host agent only (a direct-SCSI connection is never made), and a scan
// whose failure returns to the caller instead of ending the program.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "window/kxm59/kxm59_session.h"

namespace kxb59 {

class CSubsystemSession : public kxm59::CSubsystemSession {
public:
    using kxm59::CSubsystemSession::CSubsystemSession;

    [[nodiscard]] std::optional<std::string> ExecuteCommand(const std::string& command) override;

protected:
    std::unique_ptr<kxwin::CCliReplyParser> MakeParser() override;
    std::unique_ptr<kxwin::CTransport> MakeTransport() override;
};

}  // namespace kxb59
