// torvel serving a kxsim process that holds a subsystem, as subsystem "lab": the window
// programs' connection objects reach it over TCP like the programs do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "sim/controller/state_file.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/agent_process.h"
#include "tests/window/session/session_user.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/session/subsystem_session.h"

namespace kxtest {

class AgentOverEmulator {
public:
    // `emulatorArgs` go to kxsim behind its state file (such as "--log" and a path).
    void start(const kxsim::Subsystem& subsystem, const std::string& name,
               const std::vector<std::string>& emulatorArgs = {}) {
        platform::overrideSetting("KX_SCSI_SG", "off");
        setenv("KX_SCSI_SG", "off", 1);
        platform::overrideSetting("KX_WAIT_SerialNextText", "300");
        platform::overrideSetting("KX_WAIT_SerialReaderStart", "20");
        platform::overrideSetting("KX_WAIT_AgentRequestPause", "5");
        platform::overrideSetting("KX_WAIT_AgentClosePause", "5");
        const std::string state = platform::joinPath(kxtest::scratchFolder(name), "pair.state");
        ASSERT_TRUE(kxsim::saveStateFile(subsystem, state));
        install = kxtest::makeAgentInstall();
        if (!storedPassword.empty()) {
            EXPECT_TRUE(platform::writeFileAtomic(install.config,
                                                  "Agent configuration\n" + install.install + "\n" + storedPassword +
                                                      "\nTest Maker\n1.3.6.1.4.1.36\n",
                                                  0600));
        }
        EXPECT_TRUE(platform::writeFileAtomic(install.etc("client.ini"), clientIni));
        std::vector<std::string> args = {"--state", state};
        args.insert(args.end(), emulatorArgs.begin(), emulatorArgs.end());
        emulator = std::make_unique<kxtest::Emulator>(args);
        ASSERT_TRUE(emulator->ready) << emulator->child->output();
        ASSERT_EQ(emulator->commandLuns.size(), 2u);
        std::string row = "lab|300|30|10|0|" + subsystem.controllers[0].serial + "|" + subsystem.controllers[1].serial +
                          "|" + subsystem.controllers[0].release() + "|" + emulator->commandLuns[0] + "|" +
                          emulator->commandLuns[0] + "|" + std::to_string(1 + emulator->drives.size()) + "|" +
                          emulator->commandLuns[1] + "|";
        for (const auto& d : emulator->drives) row += d + "|";
        EXPECT_TRUE(platform::writeFileAtomic(install.etc("storage.ini"), row + "\n"));
        agent = std::make_unique<kxtest::Child>("agent/torvel/torvel", std::vector<std::string>{});
        ASSERT_TRUE(kxtest::eventually([&] { return kxtest::listening(install.port); })) << agent->output();
    }
    // The scan of "lab" through the agent by a connection object of the reference program,
    // or the one given.
    void scan(std::unique_ptr<kxwin::CSubsystemModel>& out, kxwin::CSubsystemSession* session = nullptr) {
        kxwin::CSubsystemSession reference(kxwin::kxr59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "lab");
        kxwin::CSubsystemSession& s = session ? *session : reference;
        ASSERT_EQ(s.ValidatePassword("", 1), 1) << s.GetErrorTextRaw();
        kxwin::CSubsystemModel* model = s.Scan();
        ASSERT_NE(model, nullptr) << s.GetErrorTextRaw() << agent->output();
        out = std::make_unique<kxwin::CSubsystemModel>(*model);
    }
    // The lines kxsim's command log (its "--log" file) holds once torvel's first poll of the
    // pair ("sho this", "sho other") reached it; 0 when it never did.
    static std::size_t linesAfterFirstPoll(const std::string& log) {
        std::string text;
        if (!kxtest::eventually([&] {
                text.clear();
                platform::readFile(log, text);
                return text.find(" sho other\n") != std::string::npos;
            }))
            return 0;
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    // The commands of the log from line `from` on, without the "clear_errors cli" the agent
    // sends ahead of a client's command.
    static std::vector<std::string> loggedCommands(const std::string& log, std::size_t from) {
        std::string text;
        platform::readFile(log, text);
        std::istringstream in(text);
        std::vector<std::string> sent;
        std::string slot, front, line;
        for (std::size_t i = 0; in >> slot >> front && std::getline(in, line); ++i)
            if (i >= from && line.substr(1) != "clear_errors cli") sent.push_back(line.substr(1));
        return sent;
    }
    void stop() {
        EXPECT_EQ(agent->stop(), 0);
        EXPECT_EQ(emulator->child->stop(), 0);
    }

    kxtest::SessionUser user;
    // The client hosts torvel admits; this one up to view access unless a test changes it.
    std::string clientIni = "localhost|0|1\n";
    // The stored form of torvel's password (torvel.cfg); empty: the installation's placeholder.
    std::string storedPassword;
    kxtest::AgentInstall install;
    std::unique_ptr<kxtest::Emulator> emulator;
    std::unique_ptr<kxtest::Child> agent;
};

}  // namespace kxtest
