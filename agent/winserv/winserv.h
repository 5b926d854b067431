// torvel's service frame: the command line, the service dispatcher, the service entry with
// its start-pending steps, the control handler, install and remove. On this system the
// service runs in the foreground; SIGTERM and SIGINT are the stop control.
#pragma once
#include <string>
#include <vector>

namespace agent {

constexpr const char* kServiceName = "Torvel";
constexpr const char* kServiceDisplayName = "Zelt Agent for KX Series Controllers";

// What the command line asks for.
struct AgentOptions {
    enum class Action { Run, Install, Remove, Help } action = Action::Run;
    bool failover = true;
    char scanMode = 'n';
};
// The first argument: "-install", "-remove", "-help" (or with '/', letter case ignored);
// otherwise the letters F, s and S anywhere in it.
AgentOptions parseAgentOptions(const std::vector<std::string>& args);
// Why the command line is refused (an unknown option, letters other than F, s and S, a
// second argument), empty when it is taken.
std::string refusedAgentArguments(const std::vector<std::string>& args);
// The six lines of "-help".
std::string agentHelpText();

// Process entry; ends the process with its exit code.
[[noreturn]] void torvelMain(int argc, char** argv);

[[nodiscard]] int AgentThreadStart();
[[nodiscard]] int ServiceDispatch();
void ServiceMain(const std::vector<std::string>& args);
void ServiceCtrlHandler(int control);
bool ServiceReportStatus(int state, int win32ExitCode, int serviceExitCode, int checkPoint,
                         int waitHint);
void ServiceInstall();
void ServiceRemove();
// "%s (0x%x)": the text of a service error number and the number.
std::string ServiceErrorText(int error);

}  // namespace agent
