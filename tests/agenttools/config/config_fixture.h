// What the tests of the configuration wizard share: an agent installation in the test's
// platform root, the files it holds, and torvel started on them.
#pragma once
#include <sys/stat.h>

#include <memory>
#include <string>

#include "platform/base/paths.h"
#include "tests/agent/agent_client.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/agent_process.h"

namespace kxtest {

inline std::string fileText(const std::string& path) {
    std::string t;
    platform::readFile(path, t);
    return t;
}

// Line 3 of torvel.cfg.
inline std::string storedPasswordLine(const AgentInstall& install) {
    const std::string t = fileText(install.config);
    std::size_t at = 0;
    for (int i = 0; i < 2 && at != std::string::npos; ++i) at = t.find('\n', at) + 1;
    return t.substr(at, t.find('\n', at) - at);
}

// torvel running on the installation's files, listening on its port.
inline std::unique_ptr<Child> startAgent(const AgentInstall& install) {
    auto agent = std::make_unique<Child>("agent/torvel/torvel", std::vector<std::string>{});
    if (!eventually([&] { return listening(install.port); })) return nullptr;
    return agent;
}

}  // namespace kxtest
