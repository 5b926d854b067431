/*
 * Runs commands on one subsystem over a serial line, SCSI or the host agent, and feeds the replies
 * to one parser whose model the callers read. Serial and SCSI are opened and closed around each
 * command, while ValidatePassword sets up the agent connection and its access level. Failures are
 * left in m_errorText and m_errorCode for GetErrorText. A socket error during an agent exchange,
 * or a fatal scan step, ends the session; from then on commands, agent lock requests, status
 * requests and scans return nothing and only see to it that the frame has been told.
 */
#include "window/session/subsystem_session.h"

#include <cstdlib>
#include <mutex>

#include "platform/base/clock.h"
#include "platform/ui/effects.h"
#include "platform/ui/user.h"
#include "window/link/command_line_guard.h"
#include "window/session/error_message.h"
#include "window/session/status_dlg.h"
#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"

namespace kxwin {

namespace {
constexpr const char* kExecError = "Command Execution Error:";
// Codes from here up are treated as socket errors, which end the session when an exchange with the
// agent fails with one; smaller codes leave it running.
constexpr int kFirstSocketError = 10000;

bool holds(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Overwrites a secret before its memory goes back.
void wipe(std::string& s) {
    // The volatile pointer keeps the compiler from dropping these writes as stores to memory
    // nobody reads again.
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// The connection mutex for a scope; given back on every way out, the program's end included.
class MutexHold {
public:
    explicit MutexHold(CLockable& m) : m_(m) { m_.Lock(); }
    ~MutexHold() { m_.Unlock(); }
    // A copy would unlock the same mutex a second time.
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

private:
    CLockable& m_;
};
}  // namespace

// `text` depends on the type: the baud rate for serial, the subsystem name for the agent. An agent
// session starts with view access and has to earn more through ValidatePassword; the other types
// start with modify access.
CSubsystemSession::CSubsystemSession(const kxwin::ProgramProfile& profile, ConnectionType type,
                                     const std::string& connectionName, const std::string& text,
                                     int replyWait, int parity, int dataBits, int stopBits)
    : m_profile(profile),
      m_connectionName(connectionName),
      m_type(type),
      m_accessLevel(type == ConnectionType::Agent ? kView : kModify),
      m_replyWait(replyWait),
      m_parity(parity),
      m_dataBits(dataBits),
      m_stopBits(stopBits),
      m_lastModifyValidation(0) {  // long past: never recent
    // A text that is not a number gives a rate of 0 rather than a failed construction.
    if (type == ConnectionType::Serial) m_baudRate = platform::parseNumber<int>(text).value_or(0);
    if (type == ConnectionType::Agent) m_subsystemName = text;
    // The name comes from the connection, not from this object, so sessions on the same connection
    // name take turns.
    m_mutex = std::make_unique<CNamedMutex>(CNamedMutex::NameForConnection(connectionName));
}

CSubsystemSession::~CSubsystemSession() = default;

std::unique_ptr<kxwin::CCliReplyParser> CSubsystemSession::MakeParser() {
    return std::make_unique<kxwin::CCliReplyParser>(*m_profile.layouts);
}

std::unique_ptr<CTransport> CSubsystemSession::MakeTransport() {
    auto transport = std::make_unique<CTransport>(m_type);
    const kxwin::ProgramProfile& p = m_profile;
    transport->SetLimits({p.waits.serialFirstText, p.waits.serialNextText, p.buffers.agentCommandReply,
                          p.buffers.agentSmallReply, p.buffers.serialText, p.buffers.scsiReply,
                          p.scsiExchange, p.agentCloseResetsConnection});
    return transport;
}

// Made at first use and then kept, so all replies go into the same model. The warning handler
// captures `this`, so the parser must not outlive the session.
kxwin::CCliReplyParser& CSubsystemSession::GetParser() {
    if (!m_parser) {
        m_parser = MakeParser();
        m_parser->SetWarningHandler([this](const std::string& text) { ShowParserWarning(text); });
    }
    return *m_parser;
}

CTransport& CSubsystemSession::transport() {
    if (!m_transport) m_transport = MakeTransport();
    return *m_transport;
}

void CSubsystemSession::ShowParserWarning(const std::string& text) {
    platform::ui::messageBox(nullptr, text, m_profile.appTitle, platform::ui::MB_ICONWARNING);
}

// No command reply counts as a refusal here, so ExecuteCommand passes agent replies on as they
// are; the word search in IsRefusal serves the lock and status requests.
bool CSubsystemSession::IsCommandRefusal(const std::string&) const { return false; }

void CSubsystemSession::OnAgentConnectFailed(int, const std::string& prefix) {
    m_errorText = prefix + " [" + transport().GetErrorText() + "]";
}

void CSubsystemSession::ShowAgentConnectFailure(int result) {
    // A result from 10000 up is itself the socket error number; for a smaller one the transport is
    // asked for its code.
    const int code = result >= kFirstSocketError ? result : transport().GetErrorCode();
    std::string text = kxwin::SocketErrorText(m_profile.socketErrors, code, m_connectionName);
    if (text.empty()) text = "TCP Error: " + std::to_string(code);
    CErrorMessage(text, code, 2);
}

bool CSubsystemSession::IsRefusal(const std::string& reply) const {
    // The words may stand anywhere, but case matters: "WARNING" is a refusal, "Warning" is not.
    return holds(reply, "Error") || holds(reply, "Unauthorized") || holds(reply, "WARNING");
}

void CSubsystemSession::setTransportError(const char* prefix) {
    m_errorText = std::string(prefix) + " [" + transport().GetErrorText() + "]";
    m_errorCode = transport().GetErrorCode();
}

void CSubsystemSession::copyTransportError() {
    m_errorText = transport().GetErrorText();
    m_errorCode = transport().GetErrorCode();
}

// Builds its text from m_errorCode, so copyTransportError has to run first.
void CSubsystemSession::lostCommunication() {
    SessionEnd end;
    end.kind = SessionEnd::kLostAgent;
    end.title = "Lost Communication with Agent";
    end.text = kxwin::SocketErrorText(m_profile.socketErrors, m_errorCode, m_connectionName) +
               "\n\n\nThe " + m_profile.appTitle + " for " + m_connectionName + " / " +
               m_subsystemName + ", WILL NOW TERMINATE!!!";
    end.beep = true;
    endSession(std::move(end));
}

void CSubsystemSession::endSession(SessionEnd end) {
    // The first end wins: a fatal scan that follows a lost agent does not replace the reason
    // already noted.
    if (ended()) return;
    m_end = std::move(end);
    // While ConfigLock's destructor releases the lock, the end is only noted; the next call that
    // finds the session ended delivers it.
    if (!m_releasingAtScopeEnd) DeliverEnd();
}

void CSubsystemSession::DeliverEnd() {
    if (!ended() || m_endReported) return;
    // Set before the frame is called, so a command the frame issues from SessionEnded cannot
    // report the end again.
    m_endReported = true;
    if (m_frame) m_frame->SessionEnded(m_end);
}

bool CSubsystemSession::openLine() {
    if (m_type == ConnectionType::Serial) {
        SerialSettings settings;
        settings.portName = m_connectionName;
        settings.baudRate = m_baudRate;
        settings.parity = 0;
        settings.dataBits = 8;
        settings.stopBits = 0;
        settings.replyWait = 10;
        if (transport().OpenSerial(settings) == 1) return true;
        // The error is copied before Close, so the text kept is that of the failed open.
        setTransportError("Serial Port Open Error:");
        transport().Close();
        return false;
    }
    if (transport().OpenScsi(m_connectionName) == 1) return true;
    setTransportError("SCSI Device Open Error:");
    return false;
}

// Two kinds of failure come back: nothing when the command was not sent or the exchange failed,
// and an empty text when there was an answer without usable content. Both leave an error text, so
// callers must test for both, as Locate does.
std::optional<std::string> CSubsystemSession::ExecuteCommand(const std::string& command) {
    if (ended()) {
        DeliverEnd();
        return std::nullopt;
    }
    // The refusal below sets only a text; without this reset it would be reported with the code of
    // an earlier failure.
    m_errorCode = 0;
    platform::ui::WaitCursor wait;
    // A second line would reach the controller as a command of its own. Checked here for
    // every connection, in the connection's words; the agent request refuses a "|" itself.
    if (FindLineFaults(command, line_rules::kControllerLine)) {
        m_errorText = std::string(kExecError) +
                      " [Command not sent: it holds a carriage return or line feed before its end]";
        return std::nullopt;
    }
    std::optional<std::string> reply;
    if (m_type == ConnectionType::Serial || m_type == ConnectionType::Scsi) {
        if (!openLine()) return std::nullopt;
        std::string line = command;
        // A carriage return found here can only be at the end, since one further inside was
        // refused above. "show units" goes out as "show units\r".
        if (line.find('\r') == std::string::npos) line += '\r';
        reply = transport().Execute(line);
        transport().Close();
    } else if (m_type == ConnectionType::Agent) {
        {
            // Held for the exchange alone: the error handling below may call into the frame, and
            // other users of the connection should not wait for that.
            MutexHold hold(*m_mutex);
            reply = transport().SendAgentCommand(command, m_subsystemName);
        }
        if (!reply) {
            copyTransportError();
            if (m_errorCode >= kFirstSocketError) lostCommunication();
            return std::nullopt;
        }
        if (IsCommandRefusal(*reply)) {
            // The refusal is stored as the transport's error, so the common line at the end finds
            // it there and reports it like any other failure.
            transport().SetError(*reply, 0);
            reply->clear();
        }
    }
    if (!reply || reply->empty()) setTransportError(kExecError);
    return reply;
}

std::optional<std::string> CSubsystemSession::lockRequest(bool obtain) {
    // Counts as a granted lock in LockGranted, so callers need not treat serial and SCSI
    // separately.
    if (m_type != ConnectionType::Agent) return std::string(kLocksNotNeeded);
    if (ended()) {
        DeliverEnd();
        return std::nullopt;
    }
    platform::ui::WaitCursor wait;
    // Without the connection mutex: a 201 may wait at the agent for another client's 202.
    auto reply = obtain ? transport().AgentLock(m_subsystemName)
                        : transport().AgentUnlock(m_subsystemName);
    if (!reply) {
        copyTransportError();
        if (m_errorCode >= kFirstSocketError) lostCommunication();
        return std::nullopt;
    }
    if (IsRefusal(*reply)) {
        transport().SetError(*reply, 0);
        reply->clear();
    }
    if (reply->empty()) {
        m_errorText = std::string(kExecError) + " [" + transport().GetErrorText() +
                      (obtain ? ": Subsystem currently locked by another client]" : "]");
        m_errorCode = transport().GetErrorCode();
        // A refusal is stored as the agent sent it, so an end marker in it is taken out before the
        // user sees the text.
        m_errorText = StripEndMarker(m_errorText);
        platform::ui::messageBox(nullptr, m_errorText,
                              obtain ? "Cannot Obtain Agent Configuraton Lock"
                                     : "Cannot Release Agent Configuraton Lock",
                              platform::ui::MB_ICONWARNING);
    }
    return reply;
}

std::optional<std::string> CSubsystemSession::ObtainAgentConfigLock() { return lockRequest(true); }

std::optional<std::string> CSubsystemSession::ReleaseAgentConfigLock() {
    return lockRequest(false);
}

bool CSubsystemSession::LockGranted(const std::optional<std::string>& reply) {
    // Searching backwards from position 0 tests the beginning only. "<EoM>" at the start grants
    // the lock; "Error<EoM>" does not, although it holds the marker.
    return reply && (reply->rfind(kLocksNotNeeded, 0) == 0 ||
                     reply->rfind(AgentMessage::kEndMarker, 0) == 0);
}

// A refused or failed request leaves m_held false, and the destructor then releases nothing.
CSubsystemSession::ConfigLock::ConfigLock(CSubsystemSession& session)
    : m_session(session), m_held(LockGranted(session.ObtainAgentConfigLock())) {}

CSubsystemSession::ConfigLock::~ConfigLock() {
    // A program that has lost the agent is ending; the agent frees the lock with the
    // connection.
    if (!m_held || m_session.ended()) return;
    // The release can itself lose the agent. With this flag set the end is recorded without
    // calling the frame from inside a destructor.
    m_session.m_releasingAtScopeEnd = true;
    (void)m_session.ReleaseAgentConfigLock();
    m_session.m_releasingAtScopeEnd = false;
}

// Returns 1 when the agent accepts the password and 0 otherwise. The old connection and its access
// level are given up first, so a failed attempt leaves neither behind.
int CSubsystemSession::ValidatePassword(const std::string& password, int level) {
    // Failure changes the error text only; the code goes back to what it was before the attempt.
    const int keepCode = m_errorCode;
    transport().Close();
    m_accessLevel = kView;
    const std::string prefix = "Password Validation Error to Agent: " + m_connectionName + " :";
    int socket = transport().ConnectAgent(m_connectionName, "client");
    // Only 1 to 9999 is a socket: 0 and below is a failure, and 10000 and up is a socket error
    // number.
    if (socket <= 0 || socket >= kFirstSocketError) {
        m_errorCode = keepCode;
        OnAgentConnectFailed(socket, prefix);
        return 0;
    }
    // Success is 0 here, unlike the open calls, where it is 1.
    if (transport().Authenticate(password, level) == 0) {
        m_accessLevel = level;
        return 1;
    }
    transport().Close();
    m_errorText = prefix + " [" + transport().GetErrorText() + "]";
    m_errorCode = keepCode;
    return 0;
}

int CSubsystemSession::Disconnect() {
    transport().Close();
    m_accessLevel = kView;
    return 1;
}

// Returns 0 when changes are allowed and -1 when not, the other way round from ValidatePassword's
// 1 and 0.
int CSubsystemSession::EnsureModifyAccess() {
    // A file shown for viewing grants nothing: a load from it changes the live subsystem.
    if (m_type != ConnectionType::Agent) return 0;
    if (m_accessLevel == kModify) {
        // Counted in whole minutes from the last accepted password, so 119 seconds are 1 minute.
        // Using the access does not extend it.
        const std::time_t minutes = (platform::wallTime() - m_lastModifyValidation) / 60;
        if (minutes >= kModifyWindowMinutes) m_accessLevel = kView;
        if (m_accessLevel == kModify) return 0;
    }
    // Without a frame there is nobody to ask, which ends like a cancelled question. The connection
    // stays open in both cases.
    std::optional<std::string> password = m_frame ? m_frame->AskPassword() : std::nullopt;
    if (!password) return -1;
    const int accepted = ValidatePassword(*password, kModify);
    // Done before the result is looked at, so this copy is overwritten on success and on failure
    // alike.
    wipe(*password);
    if (accepted) {
        m_lastModifyValidation = platform::wallTime();
        return 0;
    }
    CErrorMessage(m_errorText, m_errorCode, 2);
    // The failed attempt closed the connection. Logging in again at view level with an empty
    // password lets the program go on reading.
    if (!ValidatePassword("", kView)) CErrorMessage(m_errorText, m_errorCode, 2);
    return -1;
}

std::optional<std::string> CSubsystemSession::GetSubsystemStatus(const std::string&) {
    if (ended()) {
        DeliverEnd();
        return std::nullopt;
    }
    platform::ui::WaitCursor wait;
    std::optional<std::string> reply;
    {
        MutexHold hold(*m_mutex);
        // Always this connection's own subsystem, whatever the caller names.
        reply = transport().AgentStatus(m_subsystemName);
    }
    if (!reply) {
        copyTransportError();
        if (m_errorCode >= kFirstSocketError) lostCommunication();
        return std::nullopt;
    }
    // Unlike lockRequest, this shows no box: the caller gets an empty text and finds the reason
    // through GetErrorText.
    if (IsRefusal(*reply)) {
        transport().SetError(*reply, 0);
        reply->clear();
    }
    if (reply->empty()) setTransportError(kExecError);
    return reply;
}

// Returns 1 when the device was located and the signal stopped, 0 without a device name, and -1 as
// soon as a step fails, after showing its error.
int CSubsystemSession::Locate(const std::string& device) {
    if (device.empty()) return 0;
    auto step = [&](const std::string& command) {
        auto reply = ExecuteCommand(command);
        if (reply && !reply->empty()) return true;
        std::string text;
        GetErrorText(text);
        platform::ui::messageBox(nullptr, text, "Locate", platform::ui::MB_ICONWARNING);
        return false;
    };
    // Ends a locate still running from before, so that only the device asked for is signalled.
    if (!step("locate cancel")) return -1;
    if (!step("locate " + device)) return -1;
    // The box holds the function here; the cancel below goes out once the user has answered.
    platform::ui::messageBox(nullptr, "Press OK to stop locating " + device + ".", "Locate",
                          platform::ui::MB_ICONINFORMATION);
    if (!step("locate cancel")) return -1;
    return 1;
}

// Runs one parser call, under the connection mutex if the profile asks for it. The result refers
// to the session's own model, so later replies change what the caller sees.
template <class F>
kxwin::CSubsystemModel& CSubsystemSession::parseLocked(F&& parse) {
    std::optional<MutexHold> hold;
    if (m_profile.traits.connection.scanTakesMutex) hold.emplace(*m_mutex);
    parse(GetParser());
    return GetParser().Model();
}

// Like the Parse methods that follow, this sends nothing: the caller brings a reply it already
// has.
kxwin::CSubsystemModel& CSubsystemSession::ParseController(const std::string& reply,
                                                          const std::string& side) {
    return parseLocked([&](kxwin::CCliReplyParser& p) { p.ParseShowController(side, reply); });
}

kxwin::CSubsystemModel& CSubsystemSession::ParseConnections(const std::string& reply) {
    return parseLocked([&](kxwin::CCliReplyParser& p) { p.ParseShowConnection(reply); });
}

kxwin::CSubsystemModel& CSubsystemSession::ParseReleaseVersion(const std::string& reply) {
    return parseLocked([&](kxwin::CCliReplyParser& p) { p.ParseReleaseVersion(reply); });
}

kxwin::CSubsystemModel& CSubsystemSession::ParseDevices(const std::string& reply) {
    return parseLocked([&](kxwin::CCliReplyParser& p) { p.ParseShowDevice(reply); });
}

kxwin::CSubsystemModel& CSubsystemSession::ParseStoragesets(const std::string& reply) {
    return parseLocked([&](kxwin::CCliReplyParser& p) { p.ParseShowStorage(reply); });
}

kxwin::CSubsystemModel& CSubsystemSession::ParseUnits(const std::string& reply) {
    return parseLocked([&](kxwin::CCliReplyParser& p) { p.ParseShowUnit(reply); });
}

kxwin::CSubsystemModel& CSubsystemSession::ParseRemoteCopySets(const std::string& reply) {
    return parseLocked([&](kxwin::CCliReplyParser& p) { p.ParseShowRemote(reply); });
}

kxwin::CSubsystemModel& CSubsystemSession::ParseAssociations(const std::string& reply) {
    return parseLocked([&](kxwin::CCliReplyParser& p) { p.ParseShowAssociation(reply); });
}

// The scan's steps run through this connection: each command as ExecuteCommand runs it,
// each reply parsed under the connection mutex, the step's text in the status window.
class CSubsystemSession::ScanTarget : public kxwin::CScanTarget {
public:
    // Keeps references to both, so it must not outlive the scan that creates it.
    ScanTarget(CSubsystemSession& session, CStatusDlg& status)
        : m_session(session), m_status(status) {}
    std::optional<std::string> Execute(const std::string& command) override {
        return m_session.ExecuteCommand(command);
    }
    void Parse(kxwin::ScanSection section, const std::string& reply) override {
        m_session.ParseScanReply(section, reply);
    }
    const kxwin::CSubsystemModel& Model() const override { return m_session.GetModel(); }
    void ShowStatus(std::string_view text) override { m_status.SetStatus(std::string(text)); }
    void RetryPause() override { platform::sleepMs(m_session.m_profile.waits.scanRetryPause.ms()); }
    // Each failed step overwrites the flag, so it tells of the last failure reported.
    void StepFailed(const kxwin::ScanStep& step) override { fatal = step.fatal; }
    bool fatal = false;

private:
    CSubsystemSession& m_session;
    CStatusDlg& m_status;
};

void CSubsystemSession::ParseScanReply(kxwin::ScanSection section, const std::string& reply) {
    parseLocked([&](kxwin::CCliReplyParser& p) { kxwin::ParseScanSection(p, section, reply); });
}

kxwin::CSubsystemModel* CSubsystemSession::Scan() {
    if (ended()) {
        DeliverEnd();
        return nullptr;
    }
    if (m_frame) m_frame->ClearOffline();
    bool fatal = false;
    {
        // This block closes the status window and then frees the mutex, in reverse order of
        // declaration, before endSession may call the frame.
        std::optional<MutexHold> hold;
        // ExecuteCommand and parseLocked lock the same mutex during the series, so it has to let
        // its owner lock it again.
        if (m_profile.traits.connection.scanTakesMutex) hold.emplace(*m_mutex);
        CStatusDlg status;
        status.SetTitle("Scanning...");
        ScanTarget target(*this, status);
        if (kxwin::RunScanSeries(GetScanSeries(), target)) return &GetModel();
        // Copied out because the target is gone when the block ends.
        fatal = target.fatal;
    }
    if (fatal) endSession(FatalScanEnd());
    return nullptr;
}

SessionEnd CSubsystemSession::FatalScanEnd() const {
    SessionEnd end;
    end.kind = SessionEnd::kFatalScan;
    end.title = m_profile.appTitle;
    end.text = "Error scanning subsystem. " + m_profile.appTitle + " will now terminate.";
    return end;
}

int CSubsystemSession::GetErrorText(std::string& text) {
    // The stored text is cleaned too, not just the caller's copy.
    m_errorText = StripEndMarker(m_errorText);
    text = m_errorText;
    return m_errorCode;
}

std::string CSubsystemSession::StripEndMarker(const std::string& text) {
    const size_t at = text.find(AgentMessage::kEndMarker);
    if (at == std::string::npos) return text;
    // Skips the marker and the one character after it, normally the line feed: "[Error<EoM>\n]"
    // has the marker at 6, so the text resumes at 12 and gives "[Error]". With the marker at the
    // very end, `after` lies beyond the text, where substr would throw; hence the test below.
    const size_t after = at + AgentMessage::kEndMarker.size() + 1;
    return text.substr(0, at) + (after < text.size() ? text.substr(after) : std::string());
}

}  // namespace kxwin
