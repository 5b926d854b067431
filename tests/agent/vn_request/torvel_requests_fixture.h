// torvel serving an emulated controller pair (kxsim) to clients on loopback, for the tests of
// its request protocol.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/eventlog/eventlog.h"
#include "tests/agent/agent_client.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/agent_process.h"
#include "tests/protocol/password/passkey_vectors.h"

namespace kxtest {

inline bool logged(const std::string& part) {
    for (const auto& e : platform::eventlog::readEvents(platform::eventlog::Log::application))
        if (e.source == "torvel" && e.text.find(part) != std::string::npos) return true;
    return false;
}

// How many of torvel's events hold `part`.
inline int events(const std::string& part) {
    int n = 0;
    for (const auto& e : platform::eventlog::readEvents(platform::eventlog::Log::application))
        n += e.source == "torvel" && e.text.find(part) != std::string::npos;
    return n;
}

// Names looked up in a hosts file of these lines (KX_HOSTS_FILE); its path.
inline std::string useHostsFile(const std::string& lines) {
    const std::string path = platform::joinPath(scratchFolder("hosts"), "hosts");
    EXPECT_TRUE(platform::writeFileAtomic(path, lines));
    setenv("KX_HOSTS_FILE", path.c_str(), 1);
    return path;
}

inline const PasskeyVector& kVector = kPasskeyVectors[2];  // "Secret12"

// An emulated controller pair listed in storage.ini as "sub1", and torvel serving it.
class TorvelRequests : public ::testing::Test {
protected:
    void start(const std::string& clients, std::vector<std::string> agentArgs = {},
               std::vector<std::string> emulatorArgs = {}) {
        prepare(clients, std::move(emulatorArgs));
        if (HasFatalFailure()) return;
        launch(std::move(agentArgs));
    }
    // torvel on the installation as prepared (and perhaps changed since).
    void launch(std::vector<std::string> agentArgs = {}) {
        agent_ = std::make_unique<Child>("agent/torvel/torvel", agentArgs);
        ASSERT_TRUE(eventually([&] { return listening(install_.port); }))
            << agent_->output();
    }
    // The installation with the client list, and the emulated pair as sub1 in storage.ini.
    void prepare(const std::string& clients, std::vector<std::string> emulatorArgs = {}) {
        setenv("KX_SCSI_SG", "off", 1);
        install_ = makeAgentInstall();
        EXPECT_TRUE(platform::writeFileAtomic(install_.config,
                                  "Agent configuration\n" + install_.install + "\n" + kVector.stored +
                                      "\nTest Maker\n1.3.6.1.4.1.36\n",
                                  0600));
        EXPECT_TRUE(platform::writeFileAtomic(install_.etc("client.ini"), clients));
        std::string rows;
        for (int k = 1; k <= subsystemCount_; ++k) {
            std::vector<std::string> args = emulatorArgs;
            args.insert(args.begin(), {"--fresh", "--state",
                                       platform::joinPath(scratchFolder("kxsim"), "pair" + std::to_string(k) + ".state")});
            auto emulator = std::make_unique<Emulator>(args);
            ASSERT_TRUE(emulator->ready) << emulator->child->output();
            ASSERT_EQ(emulator->commandLuns.size(), 2u);
            // Not monitored by default (interval -1): the status stays as it is at start for
            // the requests.
            rows += "sub" + std::to_string(k) + "|" + std::to_string(monitorInterval_) +
                    "|30|10|0|ZG80900183|ZG80900190|V86P|" + deviceFields(*emulator);
            (k == 1 ? emulator_ : more_.emplace_back()) = std::move(emulator);
        }
        EXPECT_TRUE(platform::writeFileAtomic(install_.etc("storage.ini"), rows));
    }
    // A connection logged in at `level` (level 2 with the right password).
    std::unique_ptr<Client> connect(int level) {
        auto c = std::make_unique<Client>(install_.port);
        EXPECT_TRUE(c->connected());
        auto r = c->login(level, kVector.password);
        EXPECT_TRUE(r && r->find("Validation successful") != std::string::npos) << r.value_or("none");
        return c;
    }
    void TearDown() override {
        if (agent_) agent_->stop();
        if (emulator_) emulator_->child->stop();
        for (auto& e : more_) e->child->stop();
    }

    AgentInstall install_;
    int monitorInterval_ = -1;  // storage.ini's poll interval of the subsystems (seconds)
    int subsystemCount_ = 1;    // sub1, sub2, ...: an emulated pair each
    std::unique_ptr<Emulator> emulator_;  // sub1's
    std::vector<std::unique_ptr<Emulator>> more_;  // sub2's, ...
    std::unique_ptr<Child> agent_;
};

}  // namespace kxtest
