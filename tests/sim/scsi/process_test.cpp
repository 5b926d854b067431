// The emulated pair served on its socket by this process and driven through platform/scsi
// by a child process, as an agent or a window program in another process would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/scsi/controller_scsi_server.h"
#include "tests/sim/scsi/fake_backend.h"
#include "tests/sim/scsi/scsi_client.h"

using namespace sim::scsi;
using kxtest::describe;

namespace {

// Forks at construction, before this process starts any thread; the child waits for the
// emulator's port to appear in the SCSI device map, runs the script and hands back its
// transcript.
class ChildClient {
public:
    // The child writes its whole transcript in one go after the script returns, then exits; the
    // parent keeps only the pipe's read end. A ChildClient has to be built before the server
    // starts, because fork carries over just the calling thread.
    explicit ChildClient(std::function<void(std::ostream&)> script) {
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::ostringstream out;
            try {
                // After 60 seconds without a port the script runs all the same, so it has to cope
                // with a device that does not open.
                auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (platform::scsiPortNumbers().empty() && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                script(out);
            } catch (...) {
                out << "exception\n";
            }
            std::string s = out.str();
            [[maybe_unused]] ssize_t n = write(fds[1], s.data(), s.size());
            // _exit skips the exit handlers and stream flushes the child inherited from the test
            // program.
            _exit(0);
        }
        // The parent's copy of the write end must go, or read() in transcript() would never see
        // the end of the pipe.
        close(fds[1]);
        fd_ = fds[0];
    }
    // Reads until the child has exited and so closed the pipe, then reaps it. Waiting first could
    // hang: a transcript larger than the pipe's buffer blocks the child in write(). It closes fd_,
    // so call it once.
    std::string transcript() {
        std::string s;
        char b[4096];
        ssize_t n;
        while ((n = read(fd_, b, sizeof b)) > 0) s.append(b, static_cast<size_t>(n));
        close(fd_);
        int status = 0;
        waitpid(pid_, &status, 0);
        return s;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

std::unique_ptr<platform::ScsiDevice> open(const std::string& name) {
    return platform::openScsiDevice(name).device;
}

struct Served {
    // Builds the chain but does not start it, so that a test can inject faults before the waiting
    // child finds the port.
    explicit Served(int count, FrontOptions o = {}) {
        backend = std::make_shared<kxtest::FakeBackend>(count);
        front = std::make_shared<ControllerScsiFront>(backend, o);
        for (const auto& l : ControllerScsiFront::defaultLuns(count)) front->present(l);
        // The fault test takes ScsiUnit{0, 0, 1} away and expects the open of PhysicalDrive0 to
        // fail, so the scripts depend on this entry besides the default ones.
        front->present({0, {0, 0, 1}, false, 101});
        server = std::make_unique<ControllerScsiServer>(front);
    }
    std::shared_ptr<kxtest::FakeBackend> backend;
    std::shared_ptr<ControllerScsiFront> front;
    std::unique_ptr<ControllerScsiServer> server;
};

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> r;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) r.push_back(l);
    return r;
}

}  // namespace

TEST(ScsiAcrossProcesses, InquiryLockAndCliExchange) {
    // The script runs in the child, where a failed EXPECT would not reach this process's test
    // result; it reports through text that the parent compares.
    ChildClient child([](std::ostream& out) {
        auto d = open("BLN0:00:00:00");
        if (!d) {
            out << "no device\n";
            return;
        }
        auto q = kxtest::inquiry(*d);
        out << q.vendor() << "|" << q.product() << "|" << q.revision() << "|" << q.serial() << "\n";
        out << "tur " << describe(kxtest::testUnitReady(*d)) << "\n";
        auto disk = open("PhysicalDrive0");
        // The -1 makes both branches int, so the byte prints as a number, not as a character.
        out << "disk " << (disk ? kxtest::inquiry(*disk).data[247] : -1) << "\n";
        // Window program A takes the lock; B is refused until A gives it back.
        out << "A takes " << describe(kxtest::writeLock6(*d, true, 0x0A000001, 11, 0)) << "\n";
        out << "B takes " << describe(kxtest::writeLock6(*d, true, 0x0A000002, 22, 0)) << "\n";
        auto w = kxtest::windowCli(*d, "long\r");
        out << "window pieces " << w.pieces << " ok " << w.ok << "\n" << w.reply;
        out << "A refreshes " << describe(kxtest::writeLock6(*d, true, 0x0A000001, 11, 1)) << "\n";
        out << "A releases " << describe(kxtest::writeLock6(*d, false, 0x0A000001, 11, 0)) << "\n";
        out << "B takes " << describe(kxtest::writeLock6(*d, true, 0x0A000002, 22, 0)) << "\n";
        // The 8 characters go out padded to 14; the backend must still see "sho this" without the
        // blanks.
        auto a = kxtest::agentCli(*d, "sho this");
        out << "agent pieces " << a.pieces << "\n" << a.reply;
        out << "B releases " << describe(kxtest::writeLock6(*d, false, 0x0A000002, 22, 0)) << "\n";
    });
    Served s(2, FrontOptions{.pieceText = 200});
    ASSERT_EQ(s.server->start(), 0);
    EXPECT_EQ(s.server->commandLunName(0), "BLN0:00:00:00");
    // Returns only when the child has finished, so stop() cannot cut off a request of the script.
    std::string t = child.transcript();
    s.server->stop();

    std::string longReply = kxtest::FakeBackend::longReply();
    // The piece count rounds up: 400 characters at 200 a piece give 599 / 200 = 2, 401 give 600 /
    // 200 = 3.
    std::string expected = "QTV|KXR59     (C)QTV|V85P|ZG80100123\n"
                           "tur status 00\n"
                           "disk 1\n"
                           "A takes status 00\n"
                           "B takes refused 170\n"
                           "window pieces " + std::to_string((longReply.size() + 199) / 200) +
                           " ok 1\n" + longReply +
                           "A refreshes status 00\n"
                           "A releases status 00\n"
                           "B takes status 00\n"
                           "agent pieces 1\n"
                           "Controller:\r\n  KXR59 ZG80100123 Software V85P, Hardware E01\r\n"
                           "B releases status 00\n";
    EXPECT_EQ(t, expected);
    EXPECT_EQ(s.backend->commands(), (std::vector<std::string>{"0:long", "0:sho this"}));
    EXPECT_EQ(s.front->lockPage(0)[2] & 1, 0);
    // The map entry is gone with the server.
    EXPECT_TRUE(platform::scsiPortNumbers().empty());
}

TEST(ScsiAcrossProcesses, FirmwareLoadRestartsWithTheNewRevision) {
    platform::overrideSetting("KX_WAIT_SimControllerRestart", "300");
    ChildClient child([](std::ostream& out) {
        auto d = open("BLN0:00:00:00");
        if (!d) return;
        out << "before " << kxtest::inquiry(*d).revision() << "\n";
        auto image = makeFirmwareImage("V86P", 20000);
        // 20000 bytes in pieces of 8192 make three writes of 8192, 8192 and 3616, then the
        // activation; the backend must record one load of 20000.
        out << "load " << describe(kxtest::loadImage(*d, image, 8192)) << "\n";
        // Sent once, right after the activation: "refused 21" is expected only while the restart
        // is still going on, so the restart must outlast this step.
        out << "tur " << describe(kxtest::testUnitReady(*d)) << "\n";
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!kxtest::testUnitReady(*d).good() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        out << "after " << kxtest::inquiry(*d).revision() << "\n";
    });
    Served s(1);
    ASSERT_EQ(s.server->start(), 0);
    EXPECT_EQ(lines(child.transcript()),
              (std::vector<std::string>{"before V85P", "load status 00", "tur refused 21", "after V86P"}));
    EXPECT_EQ(s.backend->loaded(), (std::vector<std::size_t>{20000}));
}

TEST(ScsiAcrossProcesses, InjectedFaultsAsTheClientSeesThem) {
    ChildClient child([](std::ostream& out) {
        auto d = open("BLN0:00:00:00");
        if (!d) return;
        for (int i = 0; i < 6; ++i) out << describe(kxtest::testUnitReady(*d)) << "\n";
        auto a = kxtest::agentCli(*d, "long");
        out << "agent ok " << a.ok << " serial " << a.serialSeen << "\n";
        // Calls the platform directly because open() above drops systemError.
        out << "disk open " << platform::openScsiDevice("PhysicalDrive0").systemError << "\n";
    });
    // Pieces this small keep the long reply from ending in its first piece; agentCli returns ok at
    // the last piece before it compares serials, and the change would be missed.
    Served s(2, FrontOptions{.pieceText = 100});
    const std::uint8_t tur = platform::kOpTestUnitReady;
    // The five faults given this opcode are met one per TEST UNIT READY in the order injected,
    // which leaves the sixth call with status 00.
    s.front->injectFault({FaultKind::UnitAttention, 1, std::nullopt, tur});
    s.front->injectFault({FaultKind::Busy, 1, std::nullopt, tur});
    s.front->injectFault({FaultKind::ReservationConflict, 1, std::nullopt, tur});
    s.front->injectFault({FaultKind::PortRefuses, 1, std::nullopt, tur});
    s.front->injectFault({FaultKind::NotReady, 1, std::nullopt, tur});
    s.front->injectFault({FaultKind::SerialChanges, 1, std::nullopt, std::nullopt, 0, 1});
    s.front->injectFault({FaultKind::DeviceGone, -1, platform::ScsiUnit{0, 0, 1}});
    ASSERT_EQ(s.server->start(), 0);
    EXPECT_EQ(lines(child.transcript()),
              (std::vector<std::string>{"check 6/29/00", "status 08", "status 18", "refused 21",
                                        "check 2/04/01", "status 00", "agent ok 0 serial ZG80100456",
                                        "disk open 2"}));
}
