// The subsystem monitor: one thread per monitored subsystem polls its controller (mode
// pages, two show commands, remote copy sets, every access device), keeps the record's
// status and cabinet texts current, rewrites the subsystem's status file and, when a value
// changed, writes two warnings and sends a change notice to every client that asked for
// one, over TCP and as SNMP traps.
#pragma once
#include <string>

#include "agent/vn_agent/agent.h"
#include "agent/vn_monitor/monitor_analysis.h"
#include "platform/base/clock.h"

namespace agent {

// The one-second sleep of the wait between polls ("KX_WAIT_AGENT_MONITOR_SLEEP").
constexpr platform::Millis kMonitorSleepMs = 1000;
platform::Millis monitorSleep();
// How long a poll waits for the subsystem that a client, a command or a code load keeps
// ("KX_WAIT_AGENT_MONITOR_LOCK"); a poll that could not have it in time leaves the status not
// known.
constexpr platform::Millis kMonitorLockWaitMs = 60'000;
platform::Millis monitorLockWait();

// The thread body; never returns.
void MonitorSubsys(SubsystemRecord& record);
// One poll: reads under the subsystem lock, analyses, writes texts, file and notices; a poll
// that could not have the lock in time writes the status as not known (all '9').
void MonitorPoll(SubsystemRecord& record, MonitorState& state);
// The wait after a poll: sleeps one second at a time until the interval has passed
// (interval 300: 301 sleeps) or a forced poll is asked for (interval 0: only that).
void MonitorWait(SubsystemRecord& record, MonitorState& state);
// Sends notice N to each client that asked for notices (kind 1 or 3 over TCP, 2 or 3 as
// SNMP traps).
void NotifyClients(const std::string& notice);

// Installs the monitor thread and the SNMP trap set-up as the agent's hooks.
void UseMonitor(AgentHooks& hooks);

}  // namespace agent
