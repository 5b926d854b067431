#include "window/command/session_link.h"

#include "window/session/transport.h"

namespace kxwin {

void CSessionLink::ExecuteNoWait(const std::string& command) {
    CTransport* transport = m_session.GetTransport();
    if (!transport) return;
    // The controller restarts on this command: a missing answer is what is expected, and a
    // device that cannot be opened leaves nothing to send on.
    if (transport->OpenScsi(m_session.GetConnectionName()) < 0) return;
    std::string line = command;
    if (line.find('\r') == std::string::npos) line += '\r';
    transport->ExecuteNoWait(line);
    transport->Close();
}

}  // namespace kxwin
