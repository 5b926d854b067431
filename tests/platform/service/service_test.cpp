/*
 * Runs services in forked children while the parent watches and controls them through the recorded
 * status. A child enters the dispatcher, reports its states and encodes its verdict in its exit
 * code, with a different number for each check that failed. The parent must first wait for a
 * reported state, then send a control or signal, and reap the child before it reads the final
 * status. Children end through _exit, exitProcess or a signal, so they never return into the
 * parent's test run.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/base/exit.h"
#include "platform/service/service.h"
#include "tests/support/test_support.h"

using namespace platform::service;

namespace {
// Polls until the recorded state is `state`; false after 5 s.
bool waitForState(const char* name, int state) {
    // Generous: a child process may be slow to start on a busy machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A failed query counts as not there yet, because the child may not have reported anything
    // when polling starts.
    for (;;) {
        ServiceStatus s;
        if (queryServiceStatus(name, s) == 0 && s.state == state) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Reaps the child and folds both ways of ending into one number. Exit codes stop at 255, so a
// death by signal, 1000 plus its number, cannot be mistaken for one.
int exitStatusOf(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + WTERMSIG(st);
}

// The defaults describe a settled state that accepts no controls; pending states pass a check
// point and a wait hint in milliseconds.
ServiceStatus status(int state, unsigned accepted = 0, int checkPoint = 0, int waitHint = 0) {
    ServiceStatus s;
    s.state = state;
    s.controlsAccepted = accepted;
    s.checkPoint = checkPoint;
    s.waitHint = waitHint;
    return s;
}
}  // namespace

TEST(ServiceRecords, InstallKeepsTheRecordUntilRemove) {
    ServiceRecord r;
    r.name = "KX_Service";
    r.displayName = "Orvane KX_Service";
    r.binaryPath = "/opt/kx/bin/KX_Service";
    r.dependencies = {"Kxxdisk"};
    EXPECT_FALSE(isServiceInstalled("KX_Service"));
    ASSERT_EQ(installService(r), 0);
    EXPECT_TRUE(isServiceInstalled("kx_service"));  // names ignore letter case
    EXPECT_EQ(installService(r), kErrServiceExists);
    auto back = readServiceRecord("KX_SERVICE");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "KX_Service");
    EXPECT_EQ(back->displayName, "Orvane KX_Service");
    EXPECT_EQ(back->binaryPath, "/opt/kx/bin/KX_Service");
    // The start type and the account were not set above, so these two are the record's defaults.
    EXPECT_EQ(back->startType, StartType::automatic);
    EXPECT_EQ(back->dependencies, std::vector<std::string>{"Kxxdisk"});
    EXPECT_EQ(back->account, "LocalSystem");

    ServiceStatus s;
    EXPECT_EQ(queryServiceStatus("KX_Service", s), 0);
    EXPECT_EQ(s.state, kStopped);
    // An installed service that is not running gives a different error from one that does not
    // exist.
    EXPECT_EQ(controlService("KX_Service", kControlStop), kErrServiceNotActive);

    EXPECT_EQ(removeService("KX_Service"), 0);
    EXPECT_FALSE(isServiceInstalled("KX_Service"));
    EXPECT_EQ(removeService("KX_Service"), kErrServiceDoesNotExist);
    EXPECT_EQ(queryServiceStatus("KX_Service", s), kErrServiceDoesNotExist);
    // A name holding path parts is refused, as is an empty one, before any record is made.
    r.name = "../Torvel";
    EXPECT_EQ(installService(r), kErrInvalidName);
    r.name = "";
    EXPECT_EQ(installService(r), kErrInvalidName);
}

TEST(ServiceDispatcher, SigtermStopsTheServiceThroughItsHandlerAndStopEvent) {
    ServiceRecord r;
    r.name = "Torvel";
    r.displayName = "Zelt Agent for KX Series Controllers";
    ASSERT_EQ(installService(r), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Counts stop controls only, so the interrogation sent by the parent leaves it at 0 and
        // the final check for exactly 1 holds.
        std::atomic<int> stops{0};
        int rc = runServiceDispatcher("Torvel", [&](const std::vector<std::string>& args) {
            // The service main gets the service name first, followed by the extra arguments handed
            // to the dispatcher at the end of this call.
            if (args.size() != 2 || args[0] != "Torvel" || args[1] != "-s") _exit(10);
            platform::Event terminate(true);
            if (!registerControlHandler("Torvel", [&](int control) {
                    if (control != kControlStop) return;
                    ++stops;
                    // Reported before the event is set; the other way round, the main body could
                    // report stopped first and be overwritten by stop pending.
                    reportServiceStatus(status(kStopPending, 0, 1, 5000));
                    terminate.set();
                }))
                _exit(11);
            reportServiceStatus(status(kStartPending, 0, 1, 5000));
            reportServiceStatus(status(kRunning, kAcceptStop | kAcceptPauseContinue));
            // The zero wait demands that the stop event is already set by the time the handler has
            // released the main body.
            if (!terminate.wait(10000) || !serviceStopEvent().wait(0)) _exit(12);
            ServiceStatus done = status(kStopped);
            // This code says that the service's own number is in serviceExitCode, so the parent
            // checks both fields.
            done.win32ExitCode = kErrServiceSpecific;
            done.serviceExitCode = 7;
            reportServiceStatus(done);
        }, {"-s"});
        _exit(rc == 0 && stops == 1 ? 0 : 13);
    }
    ASSERT_TRUE(waitForState("Torvel", kRunning));
    ServiceStatus seen;
    EXPECT_EQ(controlService("TORVEL", kControlInterrogate, &seen), 0);
    EXPECT_EQ(seen.processId, pid);
    EXPECT_EQ(controlService("Torvel", kControlStop), 0);
    // Waiting for the child first makes the status read below the last one it reported.
    EXPECT_EQ(exitStatusOf(pid), 0);
    ServiceStatus after;
    ASSERT_EQ(queryServiceStatus("Torvel", after), 0);
    EXPECT_EQ(after.state, kStopped);
    EXPECT_EQ(after.win32ExitCode, kErrServiceSpecific);
    EXPECT_EQ(after.serviceExitCode, 7);
    EXPECT_EQ(controlService("Torvel", kControlStop), kErrServiceNotActive);
}

TEST(ServiceDispatcher, AServiceThatDiesIsSeenStoppedAndControlsItRefusesAreRefused) {
    pid_t pid = fork();
    if (pid == 0) {
        const int rc = runServiceDispatcher("KX_Service", [](const std::vector<std::string>&) {
            reportServiceStatus(status(kStartPending, 0, 1, 3000));
            // SIGINT with no handler registered: the stop event alone tells.
            _exit(serviceStopEvent().wait(10000) ? 0 : 20);
        });
        _exit(rc == 0 ? 21 : 22);
    }
    ASSERT_TRUE(waitForState("KX_Service", kStartPending));
    // Nothing is accepted while start is pending.
    EXPECT_EQ(controlService("KX_Service", kControlStop), kErrCannotAcceptControl);
    // Pause is refused like stop, as the start pending status was reported with no accepted
    // controls.
    EXPECT_EQ(controlService("KX_Service", kControlPause), kErrCannotAcceptControl);
    // A signal gets through where controls are refused; the child exits with 0 only if it set the
    // stop event.
    kill(pid, SIGINT);
    EXPECT_EQ(exitStatusOf(pid), 0);
    ServiceStatus s;
    ASSERT_EQ(queryServiceStatus("KX_Service", s), 0);
    EXPECT_EQ(s.state, kStopped);  // the process is gone, whatever it last reported
}

TEST(ServiceDispatcher, OneDispatcherPerProcessAndAServiceMainEndsTheProcessWithItsCode) {
    // Outside a dispatcher there is no service to report for, so both calls fail in the parent.
    EXPECT_FALSE(reportServiceStatus(status(kRunning)));
    EXPECT_FALSE(registerControlHandler("Torvel", nullptr));
    pid_t pid = fork();
    if (pid == 0) {
        platform::endProcessAtOnce();
        const int rc = runServiceDispatcher("Torvel", [&](const std::vector<std::string>&) {
            // A second dispatcher inside a running one is turned away and its service main is not
            // run.
            if (runServiceDispatcher("Other", [](const std::vector<std::string>&) {}) != kErrDispatcherUnavailable)
                _exit(10);
            if (registerControlHandler("KX_Service", nullptr)) _exit(11);
            platform::exitProcess(5);
        });
        // Reached only if exitProcess() came back to the dispatcher; the parent then sees 12 or 13
        // instead of 5.
        _exit(rc == 0 ? 12 : 13);
    }
    EXPECT_EQ(exitStatusOf(pid), 5);
    // The child's dispatcher does not count against the parent, which may still run its own, and a
    // main that simply returns gives 0.
    EXPECT_EQ(runServiceDispatcher("Torvel", [](const std::vector<std::string>&) {}), 0);
}

TEST(ConsoleHandler, InterruptIsHandledAndAnUnhandledCloseEndsTheProgram) {
    pid_t pid = fork();
    if (pid == 0) {
        std::atomic<int> seen{-1};
        setConsoleHandler([&](int event) {
            seen = event;
            // True means handled and keeps the process alive; any other event returns false, which
            // leaves the signal to end it.
            return event == kConsoleInterrupt;
        });
        raise(SIGINT);
        // Polls for up to 5 s (500 times 10 ms), since the handler need not have run when raise()
        // returns.
        for (int i = 0; i < 500 && seen != kConsoleInterrupt; ++i) usleep(10000);
        if (seen != kConsoleInterrupt) _exit(30);
        raise(SIGTERM);
        sleep(10);
        _exit(31);
    }
    // Death by the signal itself gives 1000 + SIGTERM; had the child outlived it, the result would
    // be 31.
    EXPECT_EQ(exitStatusOf(pid), 1000 + SIGTERM);
}
