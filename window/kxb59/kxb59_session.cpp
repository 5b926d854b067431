#include "window/kxb59/kxb59_session.h"

#include "window/kxb59/kxb59_parser.h"

namespace kxb59 {

namespace {

constexpr const char* kNoScsi = "This program has no direct SCSI connection";

// The channel of a connection that never opens a SCSI device.
class CSerialOrAgentTransport : public kxwin::CTransport {
public:
    using kxwin::CTransport::CTransport;
    int OpenScsi(const std::string&) override {
        SetError(kNoScsi, 0);
        return kWrongType;
    }
};

}  // namespace

std::unique_ptr<kxwin::CCliReplyParser> CSubsystemSession::MakeParser() {
    return std::make_unique<CCliReplyParser>(*GetProfile().layouts);
}

std::unique_ptr<kxwin::CTransport> CSubsystemSession::MakeTransport() {
    auto shared = kxm59::CSubsystemSession::MakeTransport();
    auto transport = std::make_unique<CSerialOrAgentTransport>(GetType());
    transport->SetLimits(shared->GetLimits());
    return transport;
}

std::optional<std::string> CSubsystemSession::ExecuteCommand(const std::string& command) {
    if (GetType() != kxwin::ConnectionType::Scsi) return kxm59::CSubsystemSession::ExecuteCommand(command);
    // Nothing is sent; the error says why, with the code of the last failure.
    SetLastError(std::string("Command Execution Error: [") + kNoScsi + "]", GetErrorCode());
    return std::nullopt;
}

}  // namespace kxb59
