// A connection object of any program whose transport notes what the code load sends: requests
// as they are, pieces of the file by their size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "window/session/transport.h"

namespace kxtest {

template <class Session>
class SendNotingSession : public Session {
public:
    using Session::Session;
    std::vector<std::string> pieces;

protected:
    std::unique_ptr<kxwin::CTransport> MakeTransport() override {
        struct Noting : kxwin::CTransport {
            Noting(kxwin::ConnectionType type, std::vector<std::string>& seen) : kxwin::CTransport(type), seen(seen) {}
            bool SendRaw(const std::string& bytes) override {
                const bool request = bytes.size() <= 16 || bytes.rfind("211|", 0) == 0;
                seen.push_back(request ? bytes : std::to_string(bytes.size()));
                return kxwin::CTransport::SendRaw(bytes);
            }
            std::vector<std::string>& seen;
        };
        auto transport = std::make_unique<Noting>(this->GetType(), pieces);
        transport->SetLimits(Session::MakeTransport()->GetLimits());
        return transport;
    }
};

}  // namespace kxtest
