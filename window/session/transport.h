// One transport channel of a connection: 0 the serial port, 1 the direct SCSI device, 2 TCP to
// the host agent. For the first two it opens, drives and closes the port or device; for the
// agent it is the client of the request protocol (connect, log in, requests 102, 103, 200,
// 201 and 202 read up to the end marker).
//
// Calling order on an agent channel: ConnectAgent, Authenticate, any number of requests, then
// Close or the destructor. On serial and SCSI channels: OpenSerial or OpenScsi, one Execute or
// ExecuteNoWait, Close. One thread uses a transport at a time; it takes no lock itself.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window/link/connection_type.h"
#include "window/link/named_wait.h"
#include "window/link/scsi_device.h"
#include "window/link/serial_port.h"
#include "window/link/tcp_socket.h"
#include "window/session/agent_message.h"

namespace kxwin {

// A variant's connection object may make a transport of its own kind (MakeTransport) that
// overrides the exchanges its family runs otherwise.
class CTransport {
public:
    // Result of an operation of another channel type.
    static constexpr int kWrongType = -10;

    // The pause after every agent request and after closing the agent connection.
    static constexpr LinkWait kRequestPause{"AgentRequestPause", 500};
    static constexpr LinkWait kClosePause{"AgentClosePause", 250};
    // Services and the fixed ports tried when the services file lacks them (settings
    // KX_AGENT_PORT and KX_GUI_PORT, for tests that cannot use the fixed ones).
    static constexpr const char* kAgentService = "vnagent";
    static constexpr const char* kGuiService = "vngui";
    static int AgentFallbackPort();
    static int GuiFallbackPort();

    explicit CTransport(ConnectionType type);
    virtual ~CTransport();  // an open agent connection is closed first
    CTransport(const CTransport&) = delete;
    CTransport& operator=(const CTransport&) = delete;

    ConnectionType GetType() const { return m_type; }

    // The waits of a serial reply and the starting sizes of the agent's reply buffers: the
    // link's own values until the connection object sets its program's.
    struct Limits {
        LinkWait serialFirstText = CSerialPort::kFirstTextWait;
        LinkWait serialNextText = CSerialPort::kNextTextWait;
        size_t agentCommandReply = AgentMessage::kCommandReplyBuffer;
        size_t agentSmallReply = AgentMessage::kSmallReplyBuffer;
        size_t serialText = CSerialPort::kTextBufferSize;
        size_t scsiReply = CScsiDevice::kReplyBufferSize;
        ScsiExchangeRules scsiRules;
        bool agentCloseResets = true;
    };
    void SetLimits(const Limits& limits) { m_limits = limits; }
    const Limits& GetLimits() const { return m_limits; }

    // 1 opened, -1 failed (the system error number becomes the error code), -10.
    [[nodiscard]] virtual int OpenSerial(SerialSettings settings);
    // A device name, or a port address "SCSIn: PTLptl" as the device list writes it (the port
    // is opened, the unit addressed and started): 1 opened, -1 failed (the device's error
    // text and code), -10.
    [[nodiscard]] virtual int OpenScsi(const std::string& name);
    // "client" (letter case ignored) connects to the agent on `host`; "server" listens on the
    // "vngui" service. The socket (positive), or the failure value (0 or negative), or -10.
    [[nodiscard]] int ConnectAgent(const std::string& host, const std::string& mode);
    // Closes the port or the agent connection (then pauses 250 ms). Always 0.
    virtual int Close();

    // Runs a command whose carriage return the caller has appended. Serial: the joined reply
    // (empty when the write failed or nothing came). SCSI: the reply over the diagnostic page
    // (empty on failure, the device's error copied). Agent: nothing.
    [[nodiscard]] virtual std::optional<std::string> Execute(const std::string& command);
    // For commands after which the controller may not answer in full: serial collects texts
    // until one reply wait passes without one. SCSI sends the command without reading a
    // reply and gives nothing. Agent: nothing.
    virtual std::optional<std::string> ExecuteNoWait(const std::string& command);

    // Agent requests; the reply as received, end marker included, or nothing on failure
    // (the error text and code say why). On another channel: a 500 ms pause and nothing.
    [[nodiscard]] virtual std::optional<std::string> SendAgentCommand(const std::string& command,
                                                const std::string& subsystem);
    [[nodiscard]] virtual std::optional<std::string> AgentStatus(const std::string& subsystem);
    [[nodiscard]] virtual std::optional<std::string> AgentLock(const std::string& subsystem);
    [[nodiscard]] virtual std::optional<std::string> AgentUnlock(const std::string& subsystem);
    // Request 102: one "name,model,product,firmware,device" text per subsystem. Another
    // channel shows "No Net Connection" (titled `boxTitle`) and gives nothing.
    [[nodiscard]] std::optional<std::vector<std::string>> ListSubsystems(const std::string& boxTitle);

    // Raw exchanges of the code load on the agent channel: sends exactly the bytes (false on
    // failure, the error set); receives one piece of at most `capacity` bytes into `piece`
    // (false when the peer closed or the receive failed, the error set).
    [[nodiscard]] virtual bool SendRaw(const std::string& bytes) { return send(bytes); }
    [[nodiscard]] bool ReceivePiece(std::string& piece, int capacity = 1024);

    // The login on a freshly connected agent channel: 0 accepted, -1 not. The password is
    // used only to make the passkey for level 2 and is not kept.
    [[nodiscard]] int Authenticate(const std::string& password, int level);

    int GetErrorText(std::string& text) const {
        text = m_errorText;
        return m_errorCode;
    }
    const std::string& GetErrorText() const { return m_errorText; }
    int GetErrorCode() const { return m_errorCode; }
    // Whether the last serial command's reply stayed away for the whole first wait.
    bool LastReplySilent() const { return m_lastReplySilent; }
    void SetError(const std::string& text, int code) {
        m_errorText = text;
        m_errorCode = code;
    }

    // The connected agent socket, 0 when not connected.
    int GetSocket() const { return m_socket; }
    CTcpSocket* GetTcpSocket() { return m_tcpSocket.get(); }
    CSerialPort* GetSerialPort() { return m_serialPort.get(); }
    CScsiDevice* GetScsiDevice() { return m_scsiDevice.get(); }
    int GetSerialReplyWait() const { return m_serialReplyWait; }

private:
    std::optional<std::string> request(int code, const std::string& subsystem,
                                       const std::string& argument, size_t initialSize);
    bool send(const std::string& text);
    void noteReplyPastBound();
    // The serial line's write, and the end of its reply: false / the error text when the
    // line failed or stayed silent for the first wait.
    bool writeSerial(const std::string& command);
    void noteSerialReplyEnd(const std::string& reply, platform::Millis firstWait);
    // Receives until the text holds the end marker: `initialSize` is the room the reply starts
    // with; it grows up to platform::replyBound(), past which the request fails.
    bool receiveReply(std::string& reply, size_t initialSize);
    static constexpr size_t kReceivePiece = 65536;
    // Receives 1,024-byte pieces until the text holds the end marker after other text.
    bool receiveMessage(std::string& message);
    bool receiveFailed(long result);
    void dropCarriedLineFeed(std::string& reply);
    void noteReplyEnd(const std::string& reply);

    std::unique_ptr<CTcpSocket> m_tcpSocket;
    std::unique_ptr<CSerialPort> m_serialPort;
    std::unique_ptr<CScsiDevice> m_scsiDevice;
    ConnectionType m_type;
    std::string m_errorText;
    int m_errorCode = 0;
    int m_serialReplyWait = 10;
    std::string m_serialPortName;  // as the user named it, for the error texts
    bool m_lastReplySilent = false;
    Limits m_limits;
    int m_socket = 0;
    // The last reply ended right at its end marker: the agent's line feed behind it is
    // still on its way and must not start the next reply.
    bool m_lineFeedPending = false;
};

}  // namespace kxwin
