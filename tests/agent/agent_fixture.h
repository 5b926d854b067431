// A temporary installation of the agent for tests: the install folder with its etc and
// data folders, torvel.cfg, client.ini and storage.ini, and a services file naming the
// agent's port.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/paths.h"
#include "tests/support/test_support.h"

namespace kxtest {

struct AgentInstall {
    std::string install;   // install folder (torvel.cfg line 2)
    std::string config;    // torvel.cfg, in the platform root
    std::string services;  // services file
    int port = 0;          // "vnagent"

    std::string etc(const std::string& name) const {
        return platform::joinPath(platform::joinPath(install, "etc"), name);
    }
    std::string data(const std::string& name) const {
        return platform::joinPath(platform::joinPath(install, "data"), name);
    }
};

inline constexpr const char* kStorageRow =
    "sub1|300|30|10|0|ZG12345678|ZG87654321|V85P|BLN2:00:01:00|BLN2:00:00:00|1|BLN2:00:01:00|\n";

// Writes a valid installation (anew each time); the services file is named by
// KX_SERVICES_FILE.
inline AgentInstall makeAgentInstall(bool withVnagent = true) {
    AgentInstall a;
    std::error_code ec;
    std::filesystem::remove_all(platform::joinPath(root(), "scratch/install"), ec);
    a.install = scratchFolder("install");
    platform::ensureFolder(platform::joinPath(a.install, "etc"));
    platform::ensureFolder(platform::joinPath(a.install, "data"));
    a.config = platform::joinPath(root(), "torvel.cfg");
    EXPECT_TRUE(platform::writeFileAtomic(a.config,
                              "Agent configuration\n" + a.install + "\nQUOXTAIL\nTest Maker\n1.3.6.1.4.1.36\n",
                              0600));
    EXPECT_TRUE(platform::writeFileAtomic(a.etc("client.ini"), "# clients\nlocalhost|0|2\n"));
    EXPECT_TRUE(platform::writeFileAtomic(a.etc("storage.ini"), kStorageRow));
    a.port = freeTcpPort();
    a.services = platform::joinPath(root(), "services.txt");
    std::string services = "# test services\nvngui\t" + std::to_string(freeTcpPort()) + "/tcp\n";
    if (withVnagent) services += "vnagent\t" + std::to_string(a.port) + "/tcp\n";
    EXPECT_TRUE(platform::writeFileAtomic(a.services, services));
    setenv("KX_SERVICES_FILE", a.services.c_str(), 1);
    return a;
}

}  // namespace kxtest
