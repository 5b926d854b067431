// torvel, the host agent.
#include "agent/scan/pelmore.h"
#include "agent/vn_monitor/monitor.h"
#include "agent/vn_request/vn_request.h"
#include "agent/winserv/winserv.h"
#include "platform/base/exit.h"

int main(int argc, char** argv) {
    // Any thread may end the agent (a failed start-up step, a lost listener); the process
    // ends at once rather than running static destructors under the other threads.
    platform::endProcessAtOnce();
    agent::UseScsiScan(agent::agentHooks());
    agent::UseRequestProtocol(agent::agentHooks());
    agent::UseMonitor(agent::agentHooks());
    agent::torvelMain(argc, argv);
}
