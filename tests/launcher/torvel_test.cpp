// KXRApplet as it is used: a process of its own asking torvel (a process serving a kxsim
// process) for the subsystem's type, then starting, or for a container embedding, the built
// window program, which scans the pair through torvel.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "launcher/kxrapplet_app.h"
#include "platform/base/paths.h"
#include "platform/net/net.h"
#include "platform/ole/client_item.h"
#include "platform/ole/registration.h"
#include "platform/ole/remote.h"
#include "platform/ole/running_objects.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxr38/kxr38_profile.h"
#include "window/kxr59/kxr59_profile.h"

namespace {

namespace ole = platform::ole;

std::vector<std::string> referenceScan() {
    std::vector<std::string> commands;
    for (const kxwin::ScanStep& step : kxwin::kxr59ScanSeries()) commands.emplace_back(step.command);
    return commands;
}

class LauncherThroughTorvel : public kxtest::ThroughTorvel {
protected:
    void SetUp() override {
        ThroughTorvel::SetUp();
        // What the window programs the launcher starts need of this test's settings.
        setenv("KX_WAIT_AgentRequestPause", "0", 1);
        setenv("KX_WAIT_AgentClosePause", "0", 1);
        script("");
    }
    void TearDown() override {
        for (const char* program : {"Kxr59Window", "Kxr38Window", "KXRApplet"})
            for (int pid : kxtest::programsOfThisRoot(program)) kill(pid, SIGTERM);
        ThroughTorvel::TearDown();
    }
    // The window programs' registrations: the one of the type given is the built program, the
    // other names none, so that a start of the wrong one fails.
    void registerPrograms(const std::string& type) {
        for (const kxwin::ProgramProfile* p : {&kxwin::kxr59Profile(), &kxr38::kxr38Profile()}) {
            const bool chosen = p->appletModel == type;
            const std::string built = p == &kxwin::kxr59Profile() ? "window/kxr59/Kxr59Window" : "window/kxr38/Kxr38Window";
            ASSERT_EQ(ole::registerServer({p->progId, p->serverClassId, p->typeName,
                                           chosen ? kxtest::builtProgram(built) : "/nonexistent/program"}),
                      0);
        }
    }
    // What the programs started from here answer to their boxes and prompts (KX_UI_SCRIPT).
    void script(const std::string& lines) {
        const std::string path = platform::joinPath(kxtest::scratchFolder("script"), "user.txt");
        ASSERT_TRUE(platform::writeFileAtomic(path, lines));
        setenv("KX_UI_SCRIPT", path.c_str(), 1);
    }
    // The launcher started with `args`: its exit code, its output (and its programs') in
    // `output`.
    int launch(const std::vector<std::string>& args, std::string& output) {
        kxtest::Child launcher("launcher/KXRApplet", args);
        const int code = launcher.waitAtMost(std::chrono::seconds(60));
        output = launcher.output();
        return code;
    }
    // Waits until the program has scanned the pair once from `from` on, and has ended.
    void expectScanAndEnd(std::size_t from, const char* program, const std::string& why) {
        const auto series = referenceScan();
        EXPECT_TRUE(kxtest::eventually([&] { return received().size() >= from + series.size(); })) << why;
        const auto all = received();
        ASSERT_GE(all.size(), from);
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(from), all.end()), series) << why;
        EXPECT_TRUE(kxtest::eventually([&] { return kxtest::programsOfThisRoot(program).empty(); })) << why;
    }
};

TEST_F(LauncherThroughTorvel, AV85PairsNameStartsKxr59WindowWhichScansItThroughTorvel) {
    const std::optional<std::string> local = platform::net::localHostName();
    ASSERT_TRUE(local);
    const std::string hosts = platform::joinPath(kxtest::scratchFolder("hosts"), "hosts");
    ASSERT_TRUE(platform::writeFileAtomic(hosts, "127.0.0.1 localhost " + *local + "\n"));
    setenv("KX_HOSTS_FILE", hosts.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(startEmulator({"--fresh", "--firmware", "V85P-0"}));
    ASSERT_NO_FATAL_FAILURE(startAgent());
    registerPrograms("KXR59V85");
    const std::vector<std::string> launches[] = {{"-n", "localhost", "lab"}, {"lab", "-n", "localhost"}, {"lab"}};
    for (const auto& args : launches) {
        const std::size_t from = received().size();
        std::string output;
        EXPECT_EQ(launch(args, output), kxrapplet::kExitDone) << args[0] << "\n" << output << torvel->output();
        EXPECT_EQ(output.find("== box"), std::string::npos) << output;
        expectScanAndEnd(from, "Kxr59Window", args[0] + "\n" + output);
    }
    unsetenv("KX_HOSTS_FILE");
}

TEST_F(LauncherThroughTorvel, AKxr38PairsNameStartsKxr38Window) {
    ASSERT_NO_FATAL_FAILURE(startEmulator({"--model", "KXR38", "--fresh"}));
    agentModelType = 12;
    ASSERT_NO_FATAL_FAILURE(startAgent());
    registerPrograms("KXR38");
    const std::size_t from = received().size();
    std::string output;
    EXPECT_EQ(launch({"-n", "localhost", "lab"}, output), kxrapplet::kExitDone) << output;
    expectScanAndEnd(from, "Kxr38Window", output);
}

// A later release's pair, and a launcher host without the agent's service entry.
TEST_F(LauncherThroughTorvel, AV86PairOrNoServiceEntryIsNotLocated) {
    ASSERT_NO_FATAL_FAILURE(startEmulator({"--fresh"}));
    ASSERT_NO_FATAL_FAILURE(startAgent());
    registerPrograms("KXR59V85");
    script("ok\n");
    const std::string services = platform::joinPath(kxtest::scratchFolder("services"), "services");
    ASSERT_TRUE(platform::writeFileAtomic(services, "vngui\t" + std::to_string(kxtest::freeTcpPort()) + "/tcp\n"));
    const std::string agentServices = install.services;
    for (const std::string& file : {agentServices, services}) {
        setenv("KX_SERVICES_FILE", file.c_str(), 1);
        std::string output;
        EXPECT_EQ(launch({"-n", "localhost", "lab"}, output), kxrapplet::kExitError) << file << "\n" << output;
        EXPECT_NE(output.find("== box \"KXRApplet\""), std::string::npos) << output;
        EXPECT_NE(output.find("Could not locate subsystem \n"), std::string::npos) << output;
        EXPECT_TRUE(kxtest::programsOfThisRoot("Kxr59Window").empty());
    }
    setenv("KX_SERVICES_FILE", agentServices.c_str(), 1);
}

// A test container embeds the launcher; the launcher embeds Kxr59Window, hidden, and hands it
// the connection through torvel; showing the launcher shows the program, and the program's end
// ends the launcher.
TEST_F(LauncherThroughTorvel, UnderAutomationTheLauncherEmbedsKxr59WindowAndEndsWithIt) {
    ASSERT_NO_FATAL_FAILURE(startEmulator({"--fresh", "--firmware", "V85P-0"}));
    ASSERT_NO_FATAL_FAILURE(startAgent());
    registerPrograms("KXR59V85");
    runManager();
    // The launcher runs for the container already: the registration names no program, so
    // creation reaches that one.
    ASSERT_EQ(ole::registerServer({kxrapplet::kLauncherProgId, kxrapplet::kLauncherClassId, "KXRApp Document",
                                   "/nonexistent/launcher"}),
              0);
    kxtest::Child launcher("launcher/KXRApplet", {"-Embedding"});
    std::shared_ptr<ole::Dispatch> object;
    ASSERT_TRUE(kxtest::eventually([&] {
        return !ole::failed(ole::createInstanceByProgId(kxrapplet::kLauncherProgId, object));
    })) << launcher.output();
    auto* remote = dynamic_cast<ole::RemoteDispatch*>(object.get());
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->serverPid(), launcher.pid());

    const std::size_t from = received().size();
    // Asked for a serial connection: the program still goes through the agent.
    const auto r = ole::DispatchDriver(object).call(
        1, {ole::Variant(0), ole::Variant("localhost"), ole::Variant("lab"), ole::Variant("Tessaly for localhost, lab"),
            ole::Variant(""), ole::Variant("9600"), ole::Variant(0), ole::Variant(0), ole::Variant(0), ole::Variant(2)});
    ASSERT_TRUE(r.ok()) << r.result << launcher.output();
    EXPECT_TRUE(r.value.asBool()) << launcher.output();
    const std::vector<int> programs = kxtest::programsOfThisRoot("Kxr59Window");
    ASSERT_EQ(programs.size(), 1u);

    // Its reports reach the manager: the last one the subsystem's status, as the agent gives it.
    ASSERT_TRUE(manager->waitForCalls(3, 30000)) << manager->transcript() << launcher.output();
    const auto calls = manager->calls();
    EXPECT_EQ(calls[2].dispid, 1);
    ASSERT_EQ(calls[2].args.size(), 3u);
    EXPECT_EQ(calls[2].args[0].text(), "localhost");
    EXPECT_EQ(calls[2].args[1].text(), "lab");
    const auto series = referenceScan();
    EXPECT_TRUE(kxtest::eventually([&] { return received().size() >= from + series.size(); }));
    const auto all = received();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(from), all.end()), series);

    // Shown by its container, the launcher opens its item (the program's document takes the
    // verb as every server document does).
    EXPECT_EQ(remote->DoVerb(ole::OLEIVERB_SHOW), ole::S_OK);

    kill(programs[0], SIGTERM);
    EXPECT_EQ(launcher.waitAtMost(std::chrono::seconds(30)), kxrapplet::kExitDone) << launcher.output();
}

}  // namespace
