// The agent's process-wide state, its start-up (AgentMain) and the readers of its files.
//
// Modules that later issues add plug in through AgentHooks, set by torvel's main before
// the service starts: the bus scan and identity read of the SCSI layer, the monitor thread,
// and the admission and serving of a client connection.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "protocol/agent/agent_protocol.h"
#include "agent/vn_agent/agent_files.h"
#include "agent/vn_agent/records.h"
#include "platform/base/sync.h"

namespace agent {

constexpr int kAgentVersionMajor = 2;
constexpr const char* kAgentVersionMinor = "3.2";
constexpr int kAgentBuild = 85;
constexpr const char* kEndMarker = kxproto::kEndMarkerLine.data();
constexpr const char* kDataUnavailable = "Data unavailable";
constexpr int kScanDefaultInterval = 300;
constexpr int kNewFileReservedNumber = 30;

// Process exit codes; each names the start-up step that failed.
enum AgentExitCode {
    kExitOk = 0,
    kExitNoMemory = -1,
    kExitConfig = 1,         // torvel.cfg
    kExitClients = 2,        // client.ini
    kExitStorage = 3,        // storage.ini unreadable or empty
    kExitSysInfo = 4,        // sysinfo.tvl
    kExitLocks = 5,          // a lock or a monitor thread
    kExitListenerThread = 6,
    kExitHostAddress = 7,    // the local host's address (also the SNMP set-up)
    kExitServiceStart = 8,   // the service could not start (its status could not be recorded)
    kExitListener = 10,      // no "vnagent" service entry, or the listener ended
};

struct AgentState {
    // Options, set once by main before the service starts.
    std::atomic<bool> failover{true};  // also turned off by a storage.ini row with count < 1
    char scanMode = 'n';               // 'n' normal, 's' force a scan, 'S' never scan
    std::string programPath;

    std::string endMarker;  // "<EoM>\n", set first thing by AgentMain
    AgentConfig config;     // torvel.cfg
    std::vector<std::uint8_t> enterpriseId;
    ClientList clients;        // client.ini, in file order
    SubsystemList subsystems;  // in list order
    HostIdentity host;         // for sysinfo.tvl and reply 101
    std::array<std::uint8_t, 4> hostAddress{};  // getHostId

    // Process-wide locks: host and service look-ups, drawing login challenges, and every use
    // of a shared tokeniser. Never nested with each other.
    platform::CriticalSection lookupLock, challengeLock, tokeniserLock;

    // Signalled by a stop control (SIGTERM, SIGINT); the service entry waits on it.
    platform::Event terminateEvent{true, false};
    // Open while the start-up may go on; a pause control closes it until continue.
    platform::Event startupRun{true, true};
};

AgentState& agentState();

struct AgentHooks {
    // Process set-up before the service starts: the SCSI pass-through lock, and the SNMP
    // trap template (non-zero: the agent ends with exit code 7).
    std::function<void()> ScsiInitLock;
    std::function<int()> TrapInit;
    // Bus scan: the subsystems found, in the order their first device was found, each with
    // model type, cabinet type, serials, firmware, command LUN device and device list.
    std::function<SubsystemList()> Pelmore;
    // Reads a listed subsystem's product identification and release prefix (start-up).
    std::function<void(SubsystemRecord&)> ReadIdentity;
    // Body of the monitor thread of one subsystem; never returns.
    std::function<void(SubsystemRecord&)> MonitorSubsys;
    // Admits and serves one accepted connection (called on the listener thread, which
    // waits for it to return before accepting the next). Owns the socket from then on.
    std::function<void(int socket, const std::string& peerName, const std::string& address)>
        ServeConnection;
    // Called by the listener about once a second while it waits for connections.
    std::function<void()> ListenerIdle;
    // Called once when the service stops, before it reports itself stopped: what is still
    // pending (the per-host summaries) is written.
    std::function<void()> AgentStopping;
};

AgentHooks& agentHooks();

// Where the files are: torvel.cfg (setting KX_TORVEL_CONFIG, else the platform root's
// torvel.cfg when there is one, else beside the program), and the install folder's etc and
// data folders.
std::string configFilePath();
// The places configFilePath() looks at, in that order (the setting alone when it is set).
std::vector<std::string> configFileCandidates();
std::string etcFilePath(const std::string& name);
std::string dataFilePath(const std::string& name);

// Rewrites the status file "<install>/data/<name>.tvl" of a subsystem. A name that cannot
// be a file name (a path separator, "..", a control character) is reported and skipped.
// 0 written, -1 not.
int WriteStatusFile(const std::string& subsystemName, const std::string& text);

// The readers, called once each by AgentMain in this order.
[[nodiscard]] int GetConfig();                    // 0, or -1
[[nodiscard]] int GetClientData();                // 0 (also for no clients), -1 no file, -2 malformed
[[nodiscard]] int GetStgParms();                  // subsystem count, -1 failure, 0 none
[[nodiscard]] int GetSysInfo(int subsystemCount);  // 0, or -1

// This host's IPv4 address (first address of the local host name); ends the process with
// exit code 7 when the name cannot be looked up.
std::array<std::uint8_t, 4> getHostId();

// Prints a line and writes it to the event log as INFORMATION.
void announce(const std::string& line);

// The start-up thread's body: reads the files, starts the monitors and the listener,
// returns 0; ends the process with the step's exit code on a failure.
int AgentMain();

}  // namespace agent
