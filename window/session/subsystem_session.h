// The connection of a window program to one storage subsystem, over a serial line (type 0),
// direct SCSI (type 1) or the host agent (type 2). It runs one CLI command at a time, takes
// and gives back the agent's configuration lock, checks the agent password and keeps the
// access level, reads the subsystem status word, blinks a device's locate light and scans the
// subsystem into the field model. The last error's text and code stay for the caller.
//
// All operations run on the user-interface thread. Across the programs of one host the
// traffic of one connection name is serialised by the named mutex "zelt kx_controller
// <connection name>": it is held around requests 200 and 103, around each parse and for a
// whole scan.
#pragma once
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "window/link/named_mutex.h"
#include "window/model/cli_reply_parser.h"
#include "window/model/scan_series.h"
#include "window/profile/program_profile.h"
#include "window/session/transport.h"

namespace kxwin {

// Why a connection can serve no more: the program must end. The connection reports it with
// the box the user is to see; the application shows the box and ends the program.
struct SessionEnd {
    enum Kind : int { kNone, kLostAgent, kFatalScan };
    Kind kind = kNone;
    std::string title;
    std::string text;
    bool beep = false;  // the error beep goes before the box
    explicit operator bool() const { return kind != kNone; }
};

// What the connection object needs of the main frame.
class CSessionFrame {
public:
    virtual ~CSessionFrame() = default;
    // The frame shows a configuration file opened for viewing instead of the live subsystem.
    virtual bool IsOffline() const { return false; }
    virtual void ClearOffline() {}
    // The "Security Check" dialog: the password entered, or nothing for Cancel.
    virtual std::optional<std::string> AskPassword() = 0;
    // The connection has come to its end (once per connection): the application shows the
    // box and ends the program. If it returns, the connection refuses every further request.
    virtual void SessionEnded(const SessionEnd& end) {}
};

// A variant program derives from this class and overrides what its family does otherwise:
// the parser (and with it the model), the transport, the scan's command series and how a
// reply of its section is parsed, and the judgement of a refusal. The profile gives the
// texts, waits and layouts.
class CSubsystemSession {
public:
    enum Level : int { kView = 1, kModify = 2 };
    // A modify login counts for this long; then the password is asked again.
    static constexpr std::time_t kModifyWindowMinutes = 60;
    static constexpr const char* kLocksNotNeeded = "Locks Not Needed";

    // type 0: `text` is the baud rate ("9600"), the numbers reply wait, parity, data bits and
    // stop bits (kept; commands use the fixed line settings). type 1: `text` unused. type 2:
    // `text` is the subsystem name as the agent knows it.
    // The profile must outlive the session.
    CSubsystemSession(const kxwin::ProgramProfile& profile, ConnectionType type,
                      const std::string& connectionName, const std::string& text,
                      int replyWait = 10, int parity = 0, int dataBits = 8, int stopBits = 0);
    virtual ~CSubsystemSession();
    CSubsystemSession(const CSubsystemSession&) = delete;
    CSubsystemSession& operator=(const CSubsystemSession&) = delete;

    // The main frame's services (not owned); none: never offline, every password prompt
    // cancelled.
    void SetFrame(CSessionFrame* frame) { m_frame = frame; }

    // The reply text (agent replies keep their end marker), or nothing; an empty reply means
    // no answer came. A command holding a line end before its end is refused unsent.
    [[nodiscard]] virtual std::optional<std::string> ExecuteCommand(const std::string& command);

    // Requests 201 and 202: the agent's reply (the end marker alone when granted),
    // "Locks Not Needed" on serial and direct SCSI, an empty text when refused (after a
    // warning box), or nothing when the request failed.
    [[nodiscard]] std::optional<std::string> ObtainAgentConfigLock();
    std::optional<std::string> ReleaseAgentConfigLock();
    // Whether a reply of ObtainAgentConfigLock means the lock is held.
    [[nodiscard]] static bool LockGranted(const std::optional<std::string>& reply);

    // Holds the configuration lock for a scope and gives it back on every way out.
    class ConfigLock {
    public:
        explicit ConfigLock(CSubsystemSession& session);
        // A loss of the agent met while releasing is reported to the frame by the next
        // request, or by the frame when it asks (DeliverEnd).
        ~ConfigLock();
        ConfigLock(const ConfigLock&) = delete;
        ConfigLock& operator=(const ConfigLock&) = delete;
        bool Held() const { return m_held; }
        explicit operator bool() const { return m_held; }

    private:
        CSubsystemSession& m_session;
        bool m_held;
    };

    // A fresh login at `level` (1 view, 2 modify): 1 accepted, 0 refused or failed.
    [[nodiscard]] virtual int ValidatePassword(const std::string& password, int level);
    int Disconnect();
    // Before every change: 0 may proceed, -1 refused or cancelled.
    [[nodiscard]] int EnsureModifyAccess();

    // The status word and end marker; empty after a refusal; nothing on failure.
    [[nodiscard]] std::optional<std::string> GetSubsystemStatus(const std::string& subsystem);
    // 1 done, 0 empty name, -1 failed (shown).
    int Locate(const std::string& device);
    // Rebuilds the model from the controller; null when the scan failed (the model keeps
    // what was read before the failure).
    [[nodiscard]] kxwin::CSubsystemModel* Scan();

    kxwin::CSubsystemModel& ParseController(const std::string& reply, const std::string& side);
    kxwin::CSubsystemModel& ParseConnections(const std::string& reply);
    kxwin::CSubsystemModel& ParseReleaseVersion(const std::string& reply);
    kxwin::CSubsystemModel& ParseDevices(const std::string& reply);
    kxwin::CSubsystemModel& ParseStoragesets(const std::string& reply);
    kxwin::CSubsystemModel& ParseUnits(const std::string& reply);
    kxwin::CSubsystemModel& ParseRemoteCopySets(const std::string& reply);
    kxwin::CSubsystemModel& ParseAssociations(const std::string& reply);

    // The end this connection came to, if any. After an end every request fails at once.
    const SessionEnd& GetEnd() const { return m_end; }
    // Reports an end that was met where the frame could not be told (while a configuration
    // lock was given back at the end of its scope); nothing when there is none or it was
    // reported.
    void DeliverEnd();

    // The last error code; `text` gets the last error text without an end marker.
    int GetErrorText(std::string& text);
    const std::string& GetErrorTextRaw() const { return m_errorText; }
    int GetErrorCode() const { return m_errorCode; }
    // The text without its first end marker and the one character behind it.
    static std::string StripEndMarker(const std::string& text);

    CTransport* GetTransport() { return &transport(); }
    kxwin::CSubsystemModel& GetModel() { return GetParser().Model(); }
    kxwin::CCliReplyParser& GetParser();
    const kxwin::ProgramProfile& GetProfile() const { return m_profile; }

    ConnectionType GetType() const { return m_type; }
    int GetAccessLevel() const { return m_accessLevel; }
    const std::string& GetConnectionName() const { return m_connectionName; }
    const std::string& GetSubsystemName() const { return m_subsystemName; }
    // The transcript of the last controller software load through this connection.
    const std::string& GetCodeLoadTranscript() const { return m_codeLoadTranscript; }
    void SetCodeLoadTranscript(std::string text) { m_codeLoadTranscript = std::move(text); }
    int GetBaudRate() const { return m_baudRate; }
    std::time_t GetLastModifyValidation() const { return m_lastModifyValidation; }
    CNamedMutex& GetMutex() { return *m_mutex; }

protected:
    // What a variant makes or judges otherwise. The parser and the transport are made on
    // first use (not in the constructor), so the variant's own kinds are made.
    virtual std::unique_ptr<kxwin::CCliReplyParser> MakeParser();
    virtual std::unique_ptr<CTransport> MakeTransport();
    // The show commands of a scan; the profile's series by default.
    virtual kxwin::ScanSeries GetScanSeries() const { return m_profile.scanSeries; }
    // Parses one scan reply into its section (under the connection mutex when scans take it).
    virtual void ParseScanReply(kxwin::ScanSection section, const std::string& reply);
    // Whether an agent reply to a lock or status request is a refusal.
    virtual bool IsRefusal(const std::string& reply) const;
    // Shows a warning of the parser (warning icon, the program's title).
    virtual void ShowParserWarning(const std::string& text);
    // Whether an agent reply to a CLI command is a refusal: it is then emptied and its text
    // becomes the transport's error text with code 0. None is, by default.
    virtual bool IsCommandRefusal(const std::string& reply) const;
    // The password check could not reach the agent (`result` is ConnectAgent's); the error
    // text becomes `prefix` with the transport's text by default.
    virtual void OnAgentConnectFailed(int result, const std::string& prefix);
    // A step of the scan marked fatal failed (the connection mutex is free again): the end
    // with its box (the error icon; the program then ends with exit code 0).
    virtual SessionEnd FatalScanEnd() const;
    // The way of the families that show a failed connect at once: the socket error text for
    // the number and the host in an error report (beep and "An Error Occurred"); the last
    // error stays what it was.
    void ShowAgentConnectFailure(int result);
    void SetLastError(const std::string& text, int code) {
        m_errorText = text;
        m_errorCode = code;
    }

private:
    CTransport& transport();
    class ScanTarget;
    // "prefix [transport text]" with the transport's code.
    void setTransportError(const char* prefix);
    void copyTransportError();
    void lostCommunication();
    // Records the end and tells the frame, unless a lock is being given back at scope end.
    void endSession(SessionEnd end);
    // A failed request after the end: nothing is sent.
    bool ended() const { return static_cast<bool>(m_end); }
    std::optional<std::string> lockRequest(bool obtain);
    // Opens the serial port or SCSI device for one command; false with the error set.
    bool openLine();
    template <class F>
    kxwin::CSubsystemModel& parseLocked(F&& parse);

    const kxwin::ProgramProfile& m_profile;
    std::string m_connectionName;
    std::string m_subsystemName;
    std::string m_codeLoadTranscript;
    ConnectionType m_type;
    int m_accessLevel;
    std::unique_ptr<CTransport> m_transport;
    std::unique_ptr<kxwin::CCliReplyParser> m_parser;
    int m_baudRate = 9600;
    int m_replyWait, m_parity, m_dataBits, m_stopBits;
    std::string m_errorText;
    int m_errorCode = 0;
    std::unique_ptr<CNamedMutex> m_mutex;
    std::time_t m_lastModifyValidation;
    CSessionFrame* m_frame = nullptr;
    SessionEnd m_end;
    bool m_endReported = false;
    bool m_releasingAtScopeEnd = false;
};

}  // namespace kxwin
