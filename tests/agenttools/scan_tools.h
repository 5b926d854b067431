// What the tests of the agent's console tools share: a tool run to its end with its output,
// and controller emulators running as processes of their own on this test's platform root.
#pragma once
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "sim/controller/state_file.h"
#include "tests/agent/agent_process.h"
#include "tests/support/test_support.h"

namespace kxtest {

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and error
};

// Runs a program of this tree in `folder` and waits for its end.
inline ToolRun runTool(const std::string& relative, std::vector<std::string> args,
                       const std::string& folder) {
    Child child(relative, std::move(args), folder);
    ToolRun r;
    r.exitCode = child.wait();
    r.output = child.output();
    return r;
}

// A single controller of the model, with every unit on it.
inline kxsim::Subsystem singleController(const std::string& model, const std::string& serial) {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    s.controllers[0].model = model;
    s.controllers[0].serial = serial;
    s.controllers[0].firmware = "V87S-0";
    for (auto& u : s.units) u.onlineTo = 0;
    return s;
}

// kxsim serving the subsystem, started from a state file of its own.
inline std::unique_ptr<Emulator> startEmulator(const kxsim::Subsystem& s, const std::string& name) {
    const std::string state = platform::joinPath(scratchFolder("kxsim"), name + ".state");
    if (!kxsim::saveStateFile(s, state)) return nullptr;
    return std::make_unique<Emulator>(std::vector<std::string>{"--state", state});
}

}  // namespace kxtest
