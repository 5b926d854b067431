// KX_Service as it is used: a program of its own beside kxsim (--host-ports) and
// `kxkernel Kxxdisk`, installed and removed by its own command line, run in console mode and
// by the dispatcher, its entries read back from the application log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/utsname.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "diskservice/disk_service.h"
#include "platform/base/named_event.h"
#include "platform/base/paths.h"
#include "platform/eventlog/eventlog.h"
#include "platform/kernel/user_io.h"
#include "platform/registry/registry.h"
#include "platform/service/service.h"
#include "sim/controller/controller_pair.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"

namespace evt = platform::eventlog;
namespace svc = platform::service;

namespace {

// Relative to where the build puts its programs; builtProgram() turns it into the full path that
// the install test compares with the registry.
constexpr const char* kProgram = "diskservice/KX_Service";

std::vector<evt::EventEntry> serviceEntries() {
    std::vector<evt::EventEntry> r;
    // Reads the whole application log anew on each call, so entries written by another process
    // since the last call are picked up. Entries of other sources are skipped.
    for (auto& e : evt::readEvents(evt::Log::application))
        if (e.source == "KX_Service") r.push_back(e);
    return r;
}

// Waits (at most 15 s of real time, for another process) until an entry of KX_Service
// satisfies `match`.
std::optional<evt::EventEntry> awaitEntry(const std::function<bool(const evt::EventEntry&)>& match) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // The log is examined before the clock, so an entry that is already there is found at once. If
    // several match, the first in log order is returned; after the time is up the result is empty,
    // which callers assert on.
    do {
        for (auto& e : serviceEntries())
            if (match(e)) return e;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return std::nullopt;
}

// Little-endian: FDh FFh FFh FFh gives FFFFFFFDh. The top byte is made unsigned before the shift,
// because 80h or more shifted by 24 would not fit a signed int. The caller must make sure that at
// + 3 lies inside the data.
std::uint32_t word(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | std::uint32_t(d[at + 3]) << 24;
}

// The sense bytes of an entry's data, as its header places them.
std::vector<std::uint8_t> senseOf(const evt::EventEntry& e) {
    // The header is 72 bytes; its words at 4 and 8 are the start of the sense bytes and the
    // position just past them. The size is tested first because word() doesn't check it. A header
    // that points outside the data, or backwards, gives an empty result, which the matching
    // functions below simply pass over.
    if (e.data.size() < 72 || word(e.data, 8) > e.data.size() || word(e.data, 4) > word(e.data, 8)) return {};
    return {e.data.begin() + word(e.data, 4), e.data.begin() + word(e.data, 8)};
}

// True while the service has logged neither a failed device request nor an entry with event number
// 0. The console test asks after each stop, so that ending a waiting read isn't reported as an
// error.
bool noDeviceFailure() {
    for (auto& e : serviceEntries())
        if (e.eventId == diskservice::kEventDeviceControl || e.eventId == 0) return false;
    return true;
}

// The kernel host uses the ports that kxsim serves, so it is started second and, as the later
// member, destroyed first. Tests declare the chain before the service, which therefore goes before
// both.
struct Chain {
    std::unique_ptr<kxtest::ChildProgram> sim, kernel;
    // kxsim serving both host ports, with `unitAttention` UNIT ATTENTIONs waiting on each
    // controller, and the kernel host reading every disk through Kxxdisk.
    void start(int unitAttention) {
        // Set in this process because the child programs inherit the environment.
        setenv("KX_SCSI_SG", "off", 1);
        // This pair exists only to write a state file with the faults in it; kxsim loads that file
        // and does the emulation in its own process. Changing the local object after save() would
        // have no effect there.
        kxsim::ControllerPair pair;
        kxsim::Faults f;
        f.unitAttention = unitAttention;
        pair.setFaults(0, f);
        pair.setFaults(1, f);
        const std::string state = platform::joinPath(kxtest::scratchFolder("kxsim"), "pair.state");
        std::string error;
        ASSERT_TRUE(pair.save(state, &error)) << error;
        sim = std::make_unique<kxtest::ChildProgram>(
            "sim/kxsim/kxsim", std::vector<std::string>{"--host-ports", "--no-serial", "--no-save", "--state", state});
        // The kernel host is started only once kxsim reports that it is ready, or it could look
        // for the host ports before they are served. Callers wrap start() in
        // ASSERT_NO_FATAL_FAILURE, since a failed assertion here leaves only this function.
        ASSERT_TRUE(sim->waitFor("ready")) << sim->output();
        kernel = std::make_unique<kxtest::ChildProgram>("tools/kxkernel/kxkernel",
                                                        std::vector<std::string>{"--io-every", "20", "Kxxdisk"});
        ASSERT_TRUE(kernel->waitFor("ready")) << kernel->output();
    }
};

}  // namespace

TEST(KxService, InstallsAndRemovesItselfAndItsEventSource) {
    {
        // The tests vary both the case and the leading character of the switches (-INSTALL,
        // /install, -remove, -Remove), and all are accepted.
        kxtest::ChildProgram install(kProgram, {"-INSTALL"});
        EXPECT_EQ(install.end(0), 0);
        EXPECT_EQ(install.output(), "EventLog Message source install successfully\nService install successfully\n");
    }
    const std::string path = kxtest::builtProgram(kProgram);
    platform::registry::Key key;
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::localMachine,
                                            "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\KX_Service", key),
              0);
    std::string file;
    std::uint32_t types = 0;
    EXPECT_EQ(key.readString("EventMessageFile", file), 0);
    // Compares the files and not the text, so a different spelling of the same path passes.
    EXPECT_TRUE(std::filesystem::equivalent(file, path)) << file;
    EXPECT_EQ(key.readNumber("TypesSupported", types), 0);
    // 7 is error (1), warning (2) and information (4) together.
    EXPECT_EQ(types, 7u);
    auto record = svc::readServiceRecord("KX_Service");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->displayName, "Orvane KX_Service");
    EXPECT_EQ(record->startType, svc::StartType::automatic);
    {
        // The source again is overwritten; the service is there already.
        kxtest::ChildProgram again(kProgram, {"/install"});
        // One failing step is enough for exit code 1, even though the output shows that the event
        // source was written.
        EXPECT_EQ(again.end(0), 1) << "a step failed";
        EXPECT_EQ(again.output(),
                  "EventLog Message source install successfully\n"
                  "Unable to install Orvane KX_Service - The specified service already exists. (0x431)\n");
    }
    {
        kxtest::ChildProgram remove(kProgram, {"-remove"});
        EXPECT_EQ(remove.end(0), 0);
        EXPECT_EQ(remove.output(), "Service removed successfully\nEventLog Message source  removed successfully\n");
    }
    EXPECT_FALSE(svc::isServiceInstalled("KX_Service"));
    EXPECT_NE(platform::registry::Key::open(platform::registry::Root::localMachine,
                                            "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\KX_Service", key),
              0);
    {
        kxtest::ChildProgram remove(kProgram, {"-Remove"});
        // Both steps report their own failure, so a service that can't be removed doesn't keep the
        // program from trying the event source.
        EXPECT_EQ(remove.end(0), 1) << "nothing to remove";
        EXPECT_EQ(remove.output(),
                  "Unable to remove Orvane KX_Service - The specified service does not exist as an installed service. "
                  "(0x424)\nUnable to remove EventLog Message source KX_Service - The system cannot find the file "
                  "specified. (0x2)\n");
    }
}

TEST(KxService, WithoutTheKernelHostTheDispatchedServiceLogsEvent3AndStops) {
    // Without arguments the dispatcher starts ("install" without a dash is refused).
    kxtest::ChildProgram service(kProgram, {});
    EXPECT_EQ(service.end(0), 0);
    // The version text at the end depends on the machine, so the expected string borrows that tail
    // from the output itself and compares everything before it exactly. If the text were absent,
    // substr() would throw and the test would fail.
    EXPECT_EQ(service.output(),
              "KX_Service -install          to install the service\n"
              "KX_Service -remove           to remove the service\n"
              "KX_Service -debug <params>   to run as a console app for debugging\n"
              "\nStartServiceCtrlDispatcher being called.\n"
              "This may take several seconds.  Please wait.\n" +
                  service.output().substr(service.output().find("'Windows NT")));
    const auto entries = serviceEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].eventId, 3u);
    EXPECT_EQ(entries[0].type, evt::EventType::error);
    EXPECT_EQ(entries[0].text,
              "Error when opening the \\DosDevice\\kxmDiskService. Reason: The system cannot find the file specified.\r\n\r\n");
    std::vector<int> states;
    for (auto& s : svc::serviceStatusHistory("KX_Service")) states.push_back(s.state);
    // Three start-pending reports and then stopped: the service never claims to be running when
    // its device can't be opened.
    EXPECT_EQ(states, (std::vector<int>{svc::kStartPending, svc::kStartPending, svc::kStartPending, svc::kStopped}));
    svc::ServiceStatus last;
    ASSERT_EQ(svc::queryServiceStatus("KX_Service", last), 0);
    EXPECT_EQ(last.state, svc::kStopped);
}

// The named event stands for the driver's records: when the name is taken by something that
// is no event, the service logs event 5 and ends without writing a record.
TEST(KxService, WhenItsNamedEventCannotBeHadItLogsEvent5AndEnds) {
    Chain chain;
    ASSERT_NO_FATAL_FAILURE(chain.start(4));
    ASSERT_TRUE(platform::ensureFolder(platform::joinPath(platform::runtimeFolder(), "events")));
    // An ordinary file is put where the event keeps its folder. The folder above it must exist
    // first, and the unnamed stream closes at the end of the statement, so the file is complete
    // before the service starts.
    std::ofstream(platform::NamedEvent::folderFor(diskservice::kDiskEventName)) << "not an event";
    kxtest::ChildProgram service(kProgram, {"-debug"});
    // At the console it also says why it ended, and ends with a code that says so.
    EXPECT_EQ(service.end(0), 1);
    EXPECT_NE(service.output().find("KX_Service: Error when opening the event \\BaseNamedEvents\\KXMDiskEvent. Reason: "
                                    "The handle is invalid.\n"),
              std::string::npos)
        << service.output();
    const auto entries = serviceEntries();
    // Sense records may be waiting in the driver by now, so a count of one shows that none was
    // written before the service ended.
    ASSERT_EQ(entries.size(), 1u) << service.output();
    EXPECT_EQ(entries[0].eventId, 5u);
    EXPECT_EQ(entries[0].type, evt::EventType::error);
    EXPECT_EQ(entries[0].text,
              "Error when opening the event \\BaseNamedEvents\\KXMDiskEvent. Reason: The handle is invalid.\r\n\r\n");
}

TEST(KxService, ConsoleModeWritesEachSenseRecordAsEventOneAndStopsOnCtrlCAndCtrlBreak) {
    Chain chain;
    ASSERT_NO_FATAL_FAILURE(chain.start(4));
    kxtest::ChildProgram service(kProgram, {"-debug"});
    // The banner is complete when this text appears; waiting for it lets the next check compare
    // the start of the output without catching it half written.
    ASSERT_TRUE(service.waitFor("is the Operating System that is currently nRunning\n")) << service.output();
    EXPECT_EQ(service.output().rfind("Debugging Orvane KX_Service.\n'Windows NT ", 0), 0u) << service.output();

    // A UNIT ATTENTION of an emulated disk (ASC 29h): information.
    auto attention = awaitEntry([](const evt::EventEntry& e) { return e.eventId == 1 && senseOf(e).size() > 12; });
    ASSERT_TRUE(attention) << chain.kernel->output();
    EXPECT_EQ(attention->type, evt::EventType::information);
    EXPECT_EQ(attention->text, "KXMDisk error detected.\r\n");
    EXPECT_EQ(senseOf(*attention)[2] & 0x0F, 0x06);
    EXPECT_EQ(senseOf(*attention)[12], 0x29);
    // The first item: the system's version text.
    EXPECT_EQ(std::memcmp(&attention->data[72 + 4], "Windows NT ", 11), 0);

    // The driver's test record: four sense bytes 03h 00h 00h 00h, ASC 0: an error.
    {
        // A second handle, opened by this process while the service has its own. The record made
        // through it is read by the service, since the queue belongs to the driver and not to a
        // handle.
        auto device = kernel::UserHandle::open("\\\\.\\kxmDiskService");
        ASSERT_TRUE(device);
        ASSERT_EQ(device->deviceControl(0x80000008, nullptr, 0, nullptr, 0), kernel::kStatusSuccess);
    }
    auto test = awaitEntry([](const evt::EventEntry& e) {
        return e.eventId == 1 && senseOf(e) == std::vector<std::uint8_t>{3, 0, 0, 0};
    });
    ASSERT_TRUE(test);
    EXPECT_EQ(test->type, evt::EventType::error);
    const auto& d = test->data;
    EXPECT_EQ(word(d, 0), 0xFFFFFFFDu);
    // The data is padded to a multiple of 8 bytes.
    EXPECT_EQ(d.size() % 8, 0u);
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    // An item starts with 4 bytes, of which the last two are its length, low byte first; the first
    // item follows the 72-byte header, so its length is at 74. The next begins at the following
    // multiple of 4: a length of 21 ends at 72 + 4 + 21 = 97, and (97 + 3) / 4 * 4 = 100.
    const std::size_t osLength = d[74] | d[75] << 8;
    const std::size_t nameAt = (72 + 4 + osLength + 3) / 4 * 4;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[nameAt + 4])), u.nodename);
    // The service device has no identity: 20 zero bytes.
    const std::size_t productAt = (nameAt + 4 + (d[nameAt + 2] | d[nameAt + 3] << 8) + 3) / 4 * 4;
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(d[productAt + 4 + i], 0);
    // Sequence numbers rise by one per record.
    EXPECT_GT(word(d, 24), word(attention->data, 24));

    // SIGINT plays Ctrl+C here and SIGQUIT plays Ctrl+Break further down. Both must end in an
    // orderly stop with exit code 0.
    EXPECT_EQ(service.end(SIGINT), 0);
    EXPECT_NE(service.output().find("Stopping Orvane KX_Service.\n"), std::string::npos);
    EXPECT_TRUE(noDeviceFailure());

    // The same kernel host is still running, so this run also shows that the first one gave the
    // device back in a usable state.
    kxtest::ChildProgram again(kProgram, {"/DEBUG"});
    ASSERT_TRUE(again.waitFor("is the Operating System that is currently nRunning\n")) << again.output();
    EXPECT_EQ(again.end(SIGQUIT), 0);
    EXPECT_NE(again.output().find("Stopping Orvane KX_Service.\n"), std::string::npos);
    EXPECT_TRUE(noDeviceFailure());
}

TEST(KxService, DispatchedServiceRunsUntilRemovedAndReportsEveryStep) {
    Chain chain;
    // No unit attentions are set up, so the run should produce no sense records; the check for an
    // empty log at the end relies on this.
    ASSERT_NO_FATAL_FAILURE(chain.start(0));
    {
        kxtest::ChildProgram install(kProgram, {"-install"});
        ASSERT_EQ(install.end(0), 0);
    }
    kxtest::ChildProgram service(kProgram, {});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    svc::ServiceStatus status;
    // The query fails until the service has made its first report, and the state is looked at only
    // after a query that worked. On a timeout the loop just ends and the assertion below reports
    // it.
    while ((svc::queryServiceStatus("KX_Service", status) != 0 || status.state != svc::kRunning) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(status.state, svc::kRunning) << service.output();
    EXPECT_EQ(status.controlsAccepted, unsigned(svc::kAcceptStop));

    // "-remove" stops it with the stop control, waits while it is stop pending, deletes it.
    setenv("KX_WAIT_ServiceRemovePoll", "50", 1);
    {
        kxtest::ChildProgram remove(kProgram, {"-remove"});
        EXPECT_EQ(remove.end(0), 0);
        EXPECT_EQ(remove.output(), "Service removed successfully\nEventLog Message source  removed successfully\n");
    }
    // Nothing here signals the service: it ends by itself, with code 0, because of the stop
    // control sent by the other program.
    EXPECT_EQ(service.end(0), 0) << service.output();
    struct Step {
        int state;
        unsigned controls;
        int checkPoint;
    };
    // The check point counts the pending steps, 1 to 3 while starting and on to 4 while stopping,
    // and is 0 in the settled states. The stop control is accepted from running onwards, not
    // during the start.
    const std::vector<Step> expected = {{svc::kStartPending, 0, 1}, {svc::kStartPending, 0, 2},
                                        {svc::kStartPending, 0, 3}, {svc::kRunning, 1, 0},
                                        {svc::kStopPending, 1, 4},  {svc::kStopped, 1, 0}};
    const auto history = svc::serviceStatusHistory("KX_Service");
    // An assertion and not an expectation, because the loop indexes both lists by the expected
    // size.
    ASSERT_EQ(history.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(history[i].state, expected[i].state) << i;
        EXPECT_EQ(history[i].controlsAccepted, expected[i].controls) << i;
        EXPECT_EQ(history[i].checkPoint, expected[i].checkPoint) << i;
        EXPECT_EQ(history[i].win32ExitCode, 0) << i;
    }
    EXPECT_TRUE(serviceEntries().empty());
}
