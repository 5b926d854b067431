/*
 * Carries one connection's commands and replies over the single channel its type selects. Agent
 * requests pass through request(), which builds the message, sends it and reads the reply up to
 * the end marker; the login and the subsystem list use the same send but read with receiveMessage.
 * Serial and SCSI commands go straight to their device object. A successful call does not clear
 * the stored error text and code, so these mean something only after a failure. The agent
 * exchanges also share the socket number and a flag for a line feed still due from the previous
 * reply.
 */
#include "window/session/transport.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "protocol/password/vn_passwd.h"
#include "platform/base/settings.h"
#include "platform/base/system_text.h"
#include "platform/serial/serial_port.h"
#include "platform/net/net.h"
#include "platform/ui/effects.h"
#include "platform/base/ascii_text.h"

namespace kxwin {

namespace net = platform::net;

namespace {
using platform::iequals;

// Overwrites a secret before its memory goes back.
void wipe(std::string& s) {
    // Writing through a volatile pointer keeps the compiler from dropping the stores as useless
    // just before the string is cleared.
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}
}  // namespace

int CTransport::AgentFallbackPort() {
    return static_cast<int>(platform::settingNumber("KX_AGENT_PORT", 4999));
}

int CTransport::GuiFallbackPort() {
    return static_cast<int>(platform::settingNumber("KX_GUI_PORT", 4998));
}

// One device object exists per transport and the other pointers stay null, so a method must check
// the type, or for the agent the socket, before it uses one.
CTransport::CTransport(ConnectionType type) : m_type(type) {
    switch (type) {
        case ConnectionType::Serial: m_serialPort = std::make_unique<CSerialPort>(); break;
        case ConnectionType::Scsi: m_scsiDevice = std::make_unique<CScsiDevice>(); break;
        case ConnectionType::Agent: m_tcpSocket = std::make_unique<CTcpSocket>(); break;
        default: break;
    }
}

// Inside a destructor the virtual call reaches this class's Close, even when a derived transport
// overrides it.
CTransport::~CTransport() {
    if (m_type == ConnectionType::Agent && m_socket != 0) Close();
}

int CTransport::OpenSerial(SerialSettings settings) {
    if (m_type != ConnectionType::Serial) return kWrongType;
    // The wait is kept for ExecuteNoWait and the port name for the texts of later write failures
    // and silent lines; both are stored even if the open then fails.
    m_serialReplyWait = settings.replyWait;
    m_serialPortName = settings.portName;
    m_serialPort->Configure(settings);
    m_serialPort->SetTextBufferSize(m_limits.serialText);
    int err = m_serialPort->Open();
    if (err != 0) {
        // The text names the port and the system's reason: left as it was, the box's
        // brackets would show an earlier failure's text, or nothing at all.
        m_errorCode = err;
        m_errorText = platform::describeSerialPort(settings.portName) + ": " + platform::systemErrorLine(err);
        return -1;
    }
    return 1;
}

int CTransport::OpenScsi(const std::string& name) {
    if (m_type != ConnectionType::Scsi) return kWrongType;
    m_scsiDevice->SetReplyStartSize(m_limits.scsiReply);
    m_scsiDevice->SetExchangeRules(m_limits.scsiRules);
    int result;
    // "SCSI2: PTL130" is split at "PTL": the part before it loses its trailing blanks and becomes
    // the port "SCSI2:", and the three digits become path 1, target 3 and LUN 0. A name without
    // "PTL" goes to the device unchanged.
    const size_t ptl = name.find("PTL");
    if (ptl == std::string::npos) {
        result = m_scsiDevice->Open(name);
    } else {
        std::string port = name.substr(0, ptl);
        while (!port.empty() && port.back() == ' ') port.pop_back();
        int address[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            // One character is read per number, so each lies between 0 and 9, and text after the
            // third digit is ignored.
            const size_t at = ptl + 3 + static_cast<size_t>(i);
            // A name cut short after "PTL" is refused, not read past its end.
            if (at >= name.size() || !std::isdigit(static_cast<unsigned char>(name[at]))) {
                m_errorText = "SCSI Open Error: no path, target and LUN after PTL";
                m_errorCode = 0;
                return -1;
            }
            address[i] = name[at] - '0';
        }
        result = m_scsiDevice->OpenByAddress("\\\\.\\" + port, address[0], address[1], address[2]);
        // A unit that does not start answers the first command with its error.
        if (result == 0) static_cast<void>(m_scsiDevice->StartUnit());
    }
    if (result != 0) {
        m_errorText = m_scsiDevice->GetErrorText();
        m_errorCode = m_scsiDevice->GetErrorCode();
        return -1;
    }
    return 1;
}

int CTransport::ConnectAgent(const std::string& host, const std::string& mode) {
    if (m_type != ConnectionType::Agent) return kWrongType;
    // Any mode other than "server" counts as client. A client connect first closes the connection
    // it replaces, as m_socket can hold only one.
    const bool client = !iequals(mode, "server");
    if (client && m_socket != 0) Close();

    int result = client ? m_tcpSocket->ConnectByService(host, kAgentService)
                        : m_tcpSocket->CreateByService(kGuiService, "tcp");
    if (result > 0) {
        m_socket = result;
        // A new stream carries nothing over from the old one; a flag left set would strip a
        // genuine line feed from the start of its first message.
        m_lineFeedPending = false;
        return result;
    }
    m_errorText = m_tcpSocket->GetErrorText();
    m_errorCode = net::lastSocketError();
    // A missing service entry is recognised by the function name in the error text. Other failures
    // return at once with their own text and code, and the fixed port is not tried.
    if (m_errorText.find("servbyname()") == std::string::npos) return result;

    // The services file lacks the entry: the agent's well-known port.
    const std::string firstText = m_errorText;
    const int firstCode = m_errorCode;
    int port = client ? AgentFallbackPort() : GuiFallbackPort();
    int second = client ? m_tcpSocket->ConnectByPort(host, port)
                        : m_tcpSocket->CreateByPort(port, "tcp");
    if (second > 0) {
        m_socket = second;
        m_lineFeedPending = false;
        return second;
    }
    // When the fixed port fails too, the stored error goes back to that of the service lookup,
    // while the return value is that of the second attempt.
    m_errorText = firstText;
    m_errorCode = firstCode;
    return second;
}

int CTransport::Close() {
    switch (m_type) {
        case ConnectionType::Serial: m_serialPort->Close(); break;
        case ConnectionType::Scsi:
            if (m_scsiDevice->IsOpen()) m_scsiDevice->Close();
            break;
        case ConnectionType::Agent:
            if (m_socket != 0) m_tcpSocket->Close(m_socket);
            // Zero marks the channel as unconnected: later sends and receives fail without
            // touching the socket, and the destructor does not close it a second time.
            m_socket = 0;
            m_lineFeedPending = false;
            platform::sleepMs(kClosePause.ms());
            break;
        default: break;
    }
    return 0;
}

std::optional<std::string> CTransport::Execute(const std::string& command) {
    if (m_type == ConnectionType::Serial) {
        // The empty text stands for a failed write, whose error writeSerial has set; nothing at
        // all is returned only for the agent channel.
        if (!writeSerial(command)) return std::string();
        const platform::Millis wait = m_limits.serialFirstText.ms();
        std::string reply = m_serialPort->ReadReply(wait, m_limits.serialNextText.ms());
        // The first wait is passed on because it is the one that ran out when no text came.
        noteSerialReplyEnd(reply, wait);
        return reply;
    }
    if (m_type == ConnectionType::Scsi) {
        std::string reply = m_scsiDevice->ExecCli(command);
        if (reply.empty()) {
            m_errorText = m_scsiDevice->GetErrorText();
            m_errorCode = m_scsiDevice->GetErrorCode();
        }
        return reply;
    }
    return std::nullopt;
}

std::optional<std::string> CTransport::ExecuteNoWait(const std::string& command) {
    if (m_type == ConnectionType::Serial) {
        if (!writeSerial(command)) return std::string();
        // The reply wait is in seconds and is turned into milliseconds, so 10 gives 10000 unless
        // the setting "SerialReplyWait" replaces it. The same wait serves for the first text and
        // for each gap after it.
        const platform::Millis wait =
            platform::waitSetting("SerialReplyWait", platform::Millis{m_serialReplyWait} * 1000);
        std::string reply = m_serialPort->ReadReply(wait, wait);
        noteSerialReplyEnd(reply, wait);
        return reply;
    }
    if (m_type == ConnectionType::Scsi) m_scsiDevice->SendCli(command);
    return std::nullopt;
}

// The four agent requests differ only in message code, argument and starting buffer size. That
// size is just the room reserved at first and does not limit the reply.
std::optional<std::string> CTransport::SendAgentCommand(const std::string& command,
                                                        const std::string& subsystem) {
    return request(AgentMessage::kCliCommand, subsystem, command, m_limits.agentCommandReply);
}

std::optional<std::string> CTransport::AgentStatus(const std::string& subsystem) {
    return request(AgentMessage::kStatusWord, subsystem, "", m_limits.agentSmallReply);
}

std::optional<std::string> CTransport::AgentLock(const std::string& subsystem) {
    return request(AgentMessage::kObtainLock, subsystem, "", m_limits.agentSmallReply);
}

std::optional<std::string> CTransport::AgentUnlock(const std::string& subsystem) {
    return request(AgentMessage::kReleaseLock, subsystem, "", m_limits.agentSmallReply);
}

std::optional<std::string> CTransport::request(int code, const std::string& subsystem,
                                               const std::string& argument, size_t initialSize) {
    if (m_type != ConnectionType::Agent) {
        platform::sleepMs(kRequestPause.ms());
        return std::nullopt;
    }
    std::string why;
    // A request that cannot be built fails here with its reason as the error text, before any byte
    // is sent, so the connection stays in step.
    auto text = AgentMessage::Request(code, subsystem, argument, &why);
    if (!text) {
        SetError(why, 0);
        return std::nullopt;
    }
    if (!send(*text)) return std::nullopt;
    std::string reply;
    if (!receiveReply(reply, initialSize)) return std::nullopt;
    // The pause follows a completed exchange; a request that failed to build, send or receive
    // returns without it.
    platform::sleepMs(kRequestPause.ms());
    return reply;
}

bool CTransport::writeSerial(const std::string& command) {
    // Cleared before the write, so that a failed write is not taken for a line that stayed silent
    // after an earlier command.
    m_lastReplySilent = false;
    const int err = m_serialPort->Write(command);
    if (err == 0) return true;
    // Named like an open failure, for the same reason.
    m_errorCode = err;
    m_errorText = m_serialPortName + ": " + platform::systemErrorLine(err);
    return false;
}

// Sorts the end of a serial reply into three cases: past the size bound, some text, or silence.
// Only silence sets the flag, and a reply with text leaves the stored error as it was.
void CTransport::noteSerialReplyEnd(const std::string& reply, platform::Millis firstWait) {
    m_lastReplySilent = false;
    if (m_serialPort->ReplyPassedBound()) {
        noteReplyPastBound();
        return;
    }
    if (!reply.empty()) return;
    m_lastReplySilent = true;
    // A line that stayed silent: the error box's brackets say which line and for how long.
    const std::string wait = firstWait % 1000 == 0 ? std::to_string(firstWait / 1000) + " s"
                                                   : std::to_string(firstWait) + " ms";
    // Whole seconds are shown as such: 10000 gives "10 s", while 1500 gives "1500 ms".
    SetError(m_serialPortName + ": no reply within " + wait, 0);
}

void CTransport::noteReplyPastBound() {
    SetError("Reply longer than " + std::to_string(platform::replyBound()) + " bytes", 0);
}

bool CTransport::send(const std::string& text) {
    // The value stays -1 when there is no socket, so both kinds of failure leave by the same
    // branch and take their code from the last socket error.
    int sent = -1;
    if (m_socket > 0) {
        sent = m_tcpSocket->Write(m_socket, text.data(), static_cast<int>(text.size()));
    } else {
        // Not connected: what a send on no socket at all reports.
        net::setLastSocketError(net::kErrNotSocket);
    }
    if (sent < 0) {
        SetError("Socket send error", net::lastSocketError());
        return false;
    }
    return true;
}

// Turns a failed read into the stored error and returns false, so that callers can return its
// result directly. A negative result keeps the socket's own code. Zero means the peer closed,
// which sets no socket error, so the code is chosen here. A missing socket overrides both.
bool CTransport::receiveFailed(long result) {
    int code = net::lastSocketError();
    // A peer that closes in the middle of a reply has dropped the connection, where the
    // program counts it so.
    if (result == 0) code = m_limits.agentCloseResets ? net::kErrConnectionReset : 0;
    if (m_socket <= 0) code = net::kErrNotSocket;
    SetError("Socket receive error", code);
    m_lineFeedPending = false;
    return false;
}

// Called after each piece is appended, but the first text to arrive clears the flag, so at most
// the very first byte of a reply is dropped: "\nabc" becomes "abc". If the line feed came alone,
// the reply is empty again and the caller reads on.
void CTransport::dropCarriedLineFeed(std::string& reply) {
    if (!m_lineFeedPending || reply.empty()) return;
    m_lineFeedPending = false;
    if (reply.front() == '\n') reply.erase(0, 1);
}

void CTransport::noteReplyEnd(const std::string& reply) {
    const auto& m = AgentMessage::kEndMarker;
    // If anything follows the marker, its line feed has already been received and none is due. The
    // size test comes first because the subtraction would wrap on a shorter text.
    m_lineFeedPending = reply.size() >= m.size() && reply.compare(reply.size() - m.size(), m.size(), m) == 0;
}

bool CTransport::receiveReply(std::string& reply, size_t initialSize) {
    const size_t bound = platform::replyBound();
    reply.reserve(std::min(initialSize, bound));
    std::vector<char> buffer(kReceivePiece);
    if (m_socket <= 0) return receiveFailed(-1);
    // The end marker is looked for only in what is new (and the few bytes before it that
    // can hold its start), so that a long reply is not searched again for every piece.
    const size_t markerRoom = AgentMessage::kEndMarker.size();
    size_t searchedTo = 0;
    bool complete = false;
    while (!complete) {
        int n = m_tcpSocket->Read(m_socket, buffer.data(), static_cast<int>(buffer.size()));
        if (n <= 0) return receiveFailed(n);
        reply.append(buffer.data(), static_cast<size_t>(n));
        dropCarriedLineFeed(reply);
        // Stepping back by the marker's length finds a marker split across two pieces. With a
        // marker of 5 bytes and 100 bytes already searched, for example, the search resumes at
        // byte 95.
        const size_t from = searchedTo > markerRoom ? searchedTo - markerRoom : 0;
        complete = AgentMessage::HoldsEndMarker(std::string_view(reply).substr(from));
        searchedTo = reply.size();
        // The bound is tested after the marker, so a complete reply that is too long is refused as
        // well. The flag then remains true and the loop below does not wait for a marker that has
        // already come.
        if (reply.size() > bound) break;
    }
    if (reply.size() <= bound) {
        noteReplyEnd(reply);
        return true;
    }
    // The reply passes the bound: the command fails, never with a cut reply. Its rest is
    // read and dropped up to the end marker, so that the next request does not take it for
    // its own reply.
    std::string tail = reply.substr(reply.size() - std::min<size_t>(reply.size(), markerRoom));
    reply.clear();
    char piece[AgentMessage::kPieceBuffer];
    // The flag is needed beside the test of the tail, because a line feed behind the marker pushes
    // the marker's first byte out of the short tail. A close or failed read just ends the loop,
    // and the error reported is still that of the overlong reply.
    while (!complete && !AgentMessage::HoldsEndMarker(tail)) {
        int n = m_tcpSocket->Read(m_socket, piece, sizeof piece);
        if (n <= 0) break;
        tail.append(piece, static_cast<size_t>(n));
        // While no marker is found, just enough bytes are kept to complete a split one, so memory
        // stays small however long the rest is. Once it is found the tail is left whole, for
        // noteReplyEnd to see whether anything follows it.
        if (!AgentMessage::HoldsEndMarker(tail) && tail.size() > markerRoom)
            tail.erase(0, tail.size() - markerRoom);
    }
    noteReplyEnd(tail);
    SetError("Socket receive error", 0);
    return false;
}

// Hands over bytes as they come, without looking for an end marker or dropping a line feed that is
// due. The capacity must be positive: a negative one would turn into a huge buffer size.
bool CTransport::ReceivePiece(std::string& piece, int capacity) {
    piece.clear();
    if (m_socket <= 0) return receiveFailed(-1);
    std::vector<char> buffer(static_cast<size_t>(capacity));
    const int n = m_tcpSocket->Read(m_socket, buffer.data(), capacity);
    if (n <= 0) return receiveFailed(n);
    piece.assign(buffer.data(), static_cast<size_t>(n));
    return true;
}

// Unlike receiveReply, this does not stop at a marker with no text before it but reads on. Pieces
// are appended, so the caller must pass an empty string, and a failed read can leave part of a
// message in it.
bool CTransport::receiveMessage(std::string& message) {
    if (m_socket <= 0) return receiveFailed(-1);
    char piece[AgentMessage::kPieceBuffer];
    const size_t bound = platform::replyBound();
    for (;;) {
        int n = m_tcpSocket->Read(m_socket, piece, sizeof piece);
        if (n <= 0) return receiveFailed(n);
        message.append(piece, static_cast<size_t>(n));
        dropCarriedLineFeed(message);
        if (AgentMessage::HoldsEndMarkerAfterText(message)) {
            noteReplyEnd(message);
            return true;
        }
        // Tested after the marker, so a message completed by the very piece that crosses the bound
        // is still accepted.
        if (message.size() > bound) {
            // A peer that never ends its message: the exchange fails before memory does.
            message.clear();
            SetError("Socket receive error", 0);
            m_lineFeedPending = false;
            return false;
        }
    }
}

std::optional<std::vector<std::string>> CTransport::ListSubsystems(const std::string& boxTitle) {
    if (m_type != ConnectionType::Agent) {
        platform::ui::messageBox(nullptr, "No Net Connection", boxTitle, platform::ui::MB_ICONWARNING);
        return std::nullopt;
    }
    std::string why;
    auto text = AgentMessage::Request(AgentMessage::kListSubsystems, "", "", &why);
    if (!send(*text)) return std::nullopt;
    std::string reply;
    // Read as a message, so a bare end marker is not taken for an empty list.
    if (!receiveMessage(reply)) return std::nullopt;
    return AgentMessage::ParseSubsystemList(reply);
}

// The agent speaks first: its greeting gives the access level it grants and the challenge, the
// answer carries the wanted level and the passkey, and a verdict follows. Each step needs the one
// before, so this must run before any request on a new connection.
int CTransport::Authenticate(const std::string& password, int level) {
    if (m_type != ConnectionType::Agent) return -1;
    std::string greeting;
    if (!receiveMessage(greeting)) return -1;

    int granted = 0;
    unsigned challenge = 0;
    if (!AgentMessage::ParseGreeting(greeting, granted, challenge)) {
        SetError(greeting.find("Unauthorized") != std::string::npos
                     ? "Unauthorized client, connection refused"
                     : "Socket message is incorrect type",
                 0);
        return -1;
    }
    // A grant above the wanted level is enough, but a grant of 1 when level 2 is wanted ends the
    // login before the password is used.
    if (granted < level) {
        SetError("Incorrect access level", 0);
        return -1;
    }

    std::string passkey;
    // A view login sends an empty passkey, so its password plays no part.
    if (level >= 2) {
        std::string stored = kxpass::storedForm(password);
        passkey = kxpass::passkey(stored, challenge);
        wipe(stored);
    }
    std::string answer = AgentMessage::LoginAnswer(level, passkey);
    wipe(passkey);
    // The outcome is kept in a variable so that the answer, which holds the passkey, is
    // overwritten whether or not the send succeeded.
    const bool sent = send(answer);
    wipe(answer);
    if (!sent) return -1;

    std::string verdict;
    if (!receiveMessage(verdict)) return -1;
    // The verdict is judged by this one word, looked for from the second character on; a verdict
    // without it counts as acceptance.
    if (verdict.find("failed", 1) != std::string::npos) {
        // The agent follows a refusal with a second message before it closes.
        std::string more;
        // Its result does not matter, since the login has failed already. The error is set
        // afterwards because a failed read here would replace it with a receive error.
        receiveMessage(more);
        SetError("Unauthorized client, connection refused", 0);
        return -1;
    }
    return 0;
}

}  // namespace kxwin
