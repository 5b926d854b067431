// The built Kxr59Window as other programs meet it: created by a client through its class
// factory (a server process of its own), driven by automation, reporting to a test manager
// program in the test process.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/settings.h"
#include "platform/ole/recording_object.h"
#include "platform/ole/registration.h"
#include "platform/ole/remote.h"
#include "platform/ole/running_objects.h"
#include "sim/controller/controller_pair.h"
#include "tests/support/test_support.h"
#include "tests/window/session/fake_agent.h"
#include "window/kxr59/kxr59_profile.h"

namespace ole = platform::ole;

namespace {

// Waits for the process to end: true once it has, false if it still runs after a bound that
// only a hung program reaches.
bool awaitEnd(pid_t pid) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, 60'000);
    ::close(fd);
    return r == 1;
}

class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override {
        agent.subsystems = {{"lab"}};
        agent.subsystems[0].statusWord = "10000001000";
        agent.onCommand = [this](const std::string&, const std::string& command) {
            return pair.execute(0, command).value_or("");
        };
        agent.start();
        // This thread waits for the manager's calls without pumping: they run where they come
        // in, even after an earlier test's program made its message loop run them.
        ole::setCallExecutor(nullptr);
        // What the program started by the class factory needs of this test's settings.
        setenv("KX_SERVICES_FILE", platform::setting("KX_SERVICES_FILE", "").c_str(), 1);
        setenv("KX_WAIT_AgentRequestPause", "0", 1);
        setenv("KX_WAIT_AgentClosePause", "0", 1);

        const kxwin::ProgramProfile& p = kxwin::kxr59Profile();
        ole::ServerRegistration server;
        server.progId = p.progId;
        server.clsid = p.serverClassId;
        server.typeName = p.typeName;
        server.programPath = kxtest::builtProgram("window/kxr59/Kxr59Window");
        ASSERT_EQ(ole::registerServer(server), 0);
        programFolder = server.programPath.substr(0, server.programPath.rfind('/'));

        ole::ServerRegistration mgr;
        mgr.progId = "Zelt.MGR.1";
        mgr.clsid = "{5A3C0001-0000-4000-8000-000000000001}";
        mgr.typeName = "Manager";
        mgr.programPath = "/nonexistent/manager";
        mgr.inPlace = false;
        ASSERT_EQ(ole::registerServer(mgr), 0);
        ASSERT_EQ(ole::RunningObjectTable::registerActive(mgr.clsid, manager, managerCookie), ole::S_OK);
    }
    void TearDown() override {
        for (pid_t pid : kxtest::programsOfThisRoot("Kxr59Window")) kill(pid, SIGTERM);
        ole::RunningObjectTable::revokeActive(managerCookie);
        agent.stop();
    }
    // Creates the program's object as the manager does: a new server process.
    ole::DispatchDriver create() {
        std::shared_ptr<ole::Dispatch> object;
        EXPECT_EQ(ole::createInstanceByProgId(kxwin::kxr59Profile().progId, object), ole::S_OK);
        if (auto* remote = dynamic_cast<ole::RemoteDispatch*>(object.get())) serverPid = remote->serverPid();
        return ole::DispatchDriver(object);
    }

    kxsim::ControllerPair pair;
    kxtest::FakeAgent agent;
    std::shared_ptr<ole::RecordingObject> manager = std::make_shared<ole::RecordingObject>();
    unsigned managerCookie = 0;
    pid_t serverPid = 0;
    std::string programFolder;
};

TEST_F(ProgramProcess, AutomationConnectsScansAndReportsToTheManager) {
    ole::DispatchDriver program = create();
    ASSERT_TRUE(program.isAttached());
    EXPECT_GT(serverPid, 0);
    auto r = program.call(1, {ole::Variant(2), ole::Variant("localhost"), ole::Variant("lab"),
                              ole::Variant("Tessaly for localhost, lab"), ole::Variant(""), ole::Variant("9600"),
                              ole::Variant(0), ole::Variant(0), ole::Variant(0), ole::Variant(2)});
    ASSERT_TRUE(r.ok()) << r.result;
    EXPECT_TRUE(r.value.asBool());

    ASSERT_TRUE(manager->waitForCalls(3, 30000)) << manager->transcript();
    const std::string physical = programFolder + "/Physical.def";
    EXPECT_EQ(manager->transcript(), "2(\"localhost\", \"lab\", \"" + physical + ",\")\n"
                                     "2(\"localhost\", \"lab\", \"" + physical + "," + programFolder + "/Grid.def\")\n"
                                     "1(\"localhost\", \"lab\", \"10000001000\")\n");

    // A rescan asked for by the manager reports again.
    ASSERT_TRUE(program.call(2, {ole::Variant("10000001000")}).ok());
    EXPECT_TRUE(manager->waitForCalls(4, 30000)) << manager->transcript();
}

TEST_F(ProgramProcess, AFailedFirstScanReportsTheFailureWordAndTheProgramEnds) {
    agent.onCommand = [](const std::string&, const std::string&) { return std::string(); };
    ole::DispatchDriver program = create();
    ASSERT_TRUE(program.isAttached());
    ASSERT_TRUE(program.call(1, {ole::Variant(2), ole::Variant("localhost"), ole::Variant("lab"),
                                 ole::Variant("Tessaly for localhost, lab"), ole::Variant("p.phy,g.grd"),
                                 ole::Variant("9600"), ole::Variant(0), ole::Variant(0), ole::Variant(0),
                                 ole::Variant(0)})
                    .ok());
    ASSERT_TRUE(manager->waitForCalls(3, 30000)) << manager->transcript();
    EXPECT_EQ(manager->calls()[2].describe(), "1(\"localhost\", \"lab\", \"10000001000\")");
    // The program ends by itself.
    EXPECT_TRUE(awaitEnd(serverPid));
    serverPid = 0;
}

}  // namespace
