/*
 * Brings the agent up in a fixed order and then leaves the work to threads. Configuration, client
 * list, storage list and system information are read one after the other, because the later
 * readers find their files through the install folder that the first one stores. A step that fails
 * ends the process with an exit code. After that, subsystems that can be polled get a monitor
 * thread, and the client listener starts last, once the records are complete. What the steps learn
 * is kept in one process-wide state object that the threads go on using.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "agent/vn_agent/agent.h"
#include "agent/vn_socket/vn_socket.h"
#include "agent/vn_tcp/vn_tcp.h"
#include "agent/vn_thread/vn_thread.h"
#include "agent/vn_win/vn_win.h"
#include "platform/base/exit.h"
#include "platform/net/net.h"

namespace agent {

namespace {

void print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// A pause control holds the start-up between its steps.
void step() { agentState().startupRun.wait(); }

[[noreturn]] void failStartup(const char* text, int code) {
    print(text);
    // The event log has the cause; the person at the console gets it too.
    if (const std::string cause = LastFailureReport(); !cause.empty()) print("Cause: " + cause + "\n");
    platform::exitProcess(code);
}

}  // namespace

// Never deleted, so a thread still running while the process exits does not find the state
// destroyed.
AgentState& agentState() {
    static AgentState* state = new AgentState;  // lives until the process ends
    return *state;
}

// A hook may be left unset: start-up tests it before the call and otherwise goes on without that
// work.
AgentHooks& agentHooks() {
    static AgentHooks* hooks = new AgentHooks;
    return *hooks;
}

void announce(const std::string& line) {
    EventInfo(line);
    print(line + "\n");
}

// The lookup runs under lookupLock, which is released before the result is examined. With several
// addresses the first is used; with none the process ends here, so callers need no error check.
std::array<std::uint8_t, 4> getHostId() {
    std::optional<platform::net::HostEntry> entry;
    {
        std::lock_guard g(agentState().lookupLock);
        if (auto name = platform::net::localHostName()) entry = platform::net::lookUpHostByName(*name);
    }
    if (!entry || entry->addresses.empty()) {
        ReportMessage("WARNING", "Socket error",
                      "gethostbyname(): " + socketErrorText(platform::net::lastSocketError()),
                      "VN_AGENT: getHostId");
        platform::exitProcess(kExitHostAddress);
    }
    return entry->addresses.front().bytes;
}

int AgentMain() {
    AgentState& a = agentState();
    a.endMarker = kEndMarker;

    char banner[64];
    std::snprintf(banner, sizeof banner, "Agent Version: %d.%s (Build %d)", kAgentVersionMajor,
                  kAgentVersionMinor, kAgentBuild);
    announce(banner);

    const auto slash = a.programPath.find_last_of('/');
    if (slash != std::string::npos && chdir(a.programPath.substr(0, slash + 1).c_str()) != 0) {
        // The files are found by full path; a folder that cannot be entered changes nothing.
    }

    step();
    // Cleared before each reader, so that a cause printed by failStartup belongs to the step that
    // failed and not to an earlier one.
    ForgetFailureReport();
    if (GetConfig() != 0) failStartup("\nError getting configuration information. Exiting...\n", kExitConfig);
    step();
    ForgetFailureReport();
    if (GetClientData() < 0) failStartup("\nError getting client information. Exiting...\n", kExitClients);
    step();
    ForgetFailureReport();
    int count;
    try {
        count = GetStgParms();
    } catch (const std::bad_alloc&) {
        ReportMessage("CRITICAL", "Memory allocation error", std::strerror(ENOMEM),
                      "VN_CONFIG: GeStgParms");
        count = -1;
    }
    if (count < 0) failStartup("\nError getting storage information. Exiting...\n", kExitStorage);
    if (count == 0) failStartup("\nNo subsystems found in 'storage.ini'. Exiting...\n", kExitStorage);
    step();
    ForgetFailureReport();
    if (GetSysInfo(count) != 0) failStartup("\nError getting system information. Exiting...\n", kExitSysInfo);

    step();
    setSocketLookupLock(&a.lookupLock);
    a.hostAddress = getHostId();
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());

    for (auto& rp : a.subsystems) {
        step();
        SubsystemRecord& r = *rp;
        r.controllerLock = ControllerLockArea{};
        // Bytes 0 to 3 take the address in network order, bytes 4 to 7 the process id in the
        // machine's own order: id 258 is stored as 02 01 00 00 on a little-endian host. This is
        // done before the checks below, so unmonitored records get an identity too.
        std::memcpy(r.controllerLock.identity.data(), a.hostAddress.data(), 4);
        std::memcpy(r.controllerLock.identity.data() + 4, &pid, 4);
        if (r.monitorInterval < 0) continue;
        if (r.handAdded) {
            announce("Main>> subsystem \"" + r.name +
                     "\" has no controller identity yet; it is not monitored until a bus scan "
                     "finds it.");
            continue;
        }
        if (r.firmware.size() >= 2 && r.firmware[0] == 'V' && r.firmware[1] < '0') {
            announce("Main>> the firmware version of this controller");
            announce("       (" + r.firmware + ") is below the required level for");
            announce("       this application. Hence, fault monitoring");
            announce("       for subsystem \"" + r.name + "\" has been disabled!!");
            continue;
        }
        if (!agentHooks().MonitorSubsys) continue;
        auto monitor = agentHooks().MonitorSubsys;
        // The thread keeps a reference to the record, not a copy. It stays valid because the list
        // holds its records by pointer, so a record must not be removed while its monitor runs.
        if (vnthread_create([monitor, &r] { monitor(r); }) != 0) {
            std::fprintf(stderr, "vnthread_create(): Unable to create Monitor thread.: %s\n",
                         std::strerror(errno));
            platform::exitProcess(kExitLocks);
        }
    }

    step();
    if (vnthread_create([] { ClientConnect(); }) != 0) {
        std::fprintf(stderr, "vnthread_create(): Unable to create TCP thread.: %s\n",
                     std::strerror(errno));
        platform::exitProcess(kExitListenerThread);
    }
    return 0;
}

}  // namespace agent
