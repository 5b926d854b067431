/*
 * Tests the SCSI layer from names down to transport. A name is resolved, by its form or through
 * the device map file, to a port and perhaps a unit; opening it gives a handle whose requests go
 * to a virtual port in this process, over a Unix socket to a server, or into an SG_IO header. Fake
 * units put their own name in the inquiry data, so the vendor field shows which unit answered. The
 * map is shared between processes, and tests that expect port 0 need it empty at the start.
 */
#include <gtest/gtest.h>
#include <scsi/sg.h>
#include <sys/prctl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <filesystem>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/base/system_error.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/scsi/scsi_sg.h"
#include "platform/scsi/scsi_socket.h"
#include "platform/scsi/scsi_virtual_port.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// Answers INQUIRY with its name and everything else GOOD; counts what it ran.
class EchoUnit : public ScsiVirtualUnit {
public:
    // The name goes into the eight-byte vendor field, so anything beyond eight characters is cut.
    explicit EchoUnit(std::string name) : name_(std::move(name)) {}
    // Counts and records the request before choosing an answer, so runs shows even a refused
    // command as having arrived. Opcode 0x03 gets a check condition to give the tests some sense
    // data; other commands report all their outgoing data as moved.
    ScsiResult execute(const ScsiRequest& r) override {
        ++runs;
        lastCdb.assign(r.cdb.begin(), r.cdb.begin() + r.cdbLength);
        lastOut.assign(r.dataOut.begin(), r.dataOut.end());
        if (r.cdb[0] == kOpInquiry) {
            auto d = listedInquiry();
            // Copies no more than the caller's buffer takes and reports that number. With a
            // 96-byte buffer it is 36, and the rest of the buffer is left untouched.
            std::size_t n = std::min(d.size(), r.dataIn.size());
            std::copy_n(d.begin(), n, r.dataIn.begin());
            return ScsiResult::goodWith(n);
        }
        if (r.cdb[0] == 0x03) return ScsiResult::check(kSenseIllegalRequest, 0x20, 0);
        return ScsiResult::goodWith(r.dataOut.size());
    }
    std::vector<std::uint8_t> listedInquiry() override {
        // Filling with spaces first pads a short name, as inquiry text fields require.
        std::vector<std::uint8_t> d(36, ' ');
        d[0] = 0x0C;
        std::memcpy(&d[8], name_.data(), std::min<std::size_t>(name_.size(), 8));
        return d;
    }
    int runs = 0;
    std::vector<std::uint8_t> lastCdb, lastOut;

private:
    std::string name_;
};

// Hands back the first unit so a test can look at what it recorded; the second belongs to the port
// alone. They differ in bus, target and unit number, so an address with mixed-up parts finds
// neither.
std::shared_ptr<ScsiVirtualPort> twoUnitPort(std::shared_ptr<EchoUnit>& a) {
    auto port = std::make_shared<ScsiVirtualPort>();
    a = std::make_shared<EchoUnit>("UNITA");
    port->addUnit({0, 3, 0}, a);
    port->addUnit({1, 4, 2}, std::make_shared<EchoUnit>("UNITB"));
    return port;
}

// Returns the vendor text of whichever unit answers. A failure comes back as text with the error
// number, so a failed comparison prints the cause.
std::string inquiryVendor(ScsiDevice& d) {
    std::vector<std::uint8_t> b(96, 0);
    ScsiResult r = d.execute(ScsiRequest::in({kOpInquiry, 0, 0, 0, 96, 0}, b));
    return r.good() ? scsiTextField(b, 8, 8) : "failed " + std::to_string(r.systemError);
}

}  // namespace

TEST(ScsiNames, PlatformNamesResolveToPortsAndUnits) {
    // A port name may carry the device prefix and may drop its colon, and case does not matter.
    // The four-part form is port, bus, target and unit number in decimal: bln0:01:12:07 is port 0,
    // bus 1, target 12, unit 7.
    struct Case {
        const char* name;
        int port;
        std::optional<ScsiUnit> unit;
    } cases[] = {
        {"Scsi2:", 2, std::nullopt},
        {"\\\\.\\SCSI12:", 12, std::nullopt},
        {"scsi3", 3, std::nullopt},
        {"BLN3:00:05:01", 3, ScsiUnit{0, 5, 1}},
        {"bln0:01:12:07", 0, ScsiUnit{1, 12, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = resolveScsiName(c.name);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->port, c.port);
        EXPECT_EQ(t->unit, c.unit);
    }
    // Refused are a missing or non-numeric port number, three parts instead of four, and a colon
    // at the end. The last three names could be known only through the map, which has no entry for
    // them.
    for (const char* bad : {"", "Scsi", "ScsiX:", "BLN3:00:05", "BLN3:00:05:01:", "PhysicalDrive1",
                            "Z:", "COM1"})
        EXPECT_FALSE(resolveScsiName(bad)) << bad;
    // A device node's path is passed through as it is and needs no map entry.
    EXPECT_EQ(resolveScsiName("/dev/sg3")->sgPath, "/dev/sg3");
}

TEST(ScsiNames, MapEntriesThatCouldNeverReachTheirUnitAreSkipped) {
    // Found by fuzzing: names listed by the map that opening reads as something else, and
    // addresses out of every unit's range.
    setenv("KX_SCSI_SG", "off", 1);
    ASSERT_TRUE(writeFileAtomic(scsiDeviceMapPath(),
                                "name PhysicalDrive0 0:0:5:1\n"
                                "name \\\\.\\PhysicalDrive1 0:0:5:1\n"
                                "name /dev/sg9 0:0:5:1\n"
                                "name Scsi7 0:0:5:1\n"
                                "name bln1 0:0:5:1\n"
                                "name PhysicalDrive2 -1:0:5:1\n"
                                "name PhysicalDrive3 0:0:256:1\n"
                                "name PhysicalDrive4 0:0:5:-2\n"
                                "name E: 999:255:255:255\n"));
    // Two of nine entries remain. Four of the others have names that opening reads by their form,
    // so the map would never be asked; three have a negative port, target 256 or a negative unit
    // number.
    EXPECT_EQ(scsiDeviceNames(), (std::vector<std::string>{"PhysicalDrive0", "E:"}));
    EXPECT_EQ(lookupScsiName("PhysicalDrive2"), std::nullopt);
    auto e = resolveScsiName("e:");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->port, 999);
    // The remaining drive letter sits at the upper end of the ranges: 255 is accepted where 256
    // was not.
    EXPECT_EQ(e->unit, (ScsiUnit{255, 255, 255}));
}

TEST(ScsiDevice, RequestsAreCheckedBeforeTheyReachTheDevice) {
    std::shared_ptr<EchoUnit> a;
    // Attaching picks the port number, so the names used below are built from it. The returned
    // handle is bound to the first unit.
    auto reg = attachScsiPort(twoUnitPort(a));
    auto d = openScsiDevice("BLN" + std::to_string(reg.port) + ":00:03:00").device;
    ASSERT_TRUE(d);
    // One buffer is a single byte over the limit and the other exactly at it, so both sides of the
    // boundary are tried.
    std::vector<std::uint8_t> big(kScsiMaxTransfer + 1), ok(kScsiMaxTransfer);
    ScsiRequest r = ScsiRequest::none({0, 0, 0, 0, 0, 0, 0, 0});  // 8 bytes: no such CDB
    EXPECT_EQ(d->execute(r).systemError, kErrorInvalidParameter);
    EXPECT_EQ(d->execute(ScsiRequest::out({0x3B, 5, 0, 0, 0, 0, 1, 0, 1, 0}, big)).systemError,
              kErrorInvalidParameter);
    ScsiResult good = d->execute(ScsiRequest::out({0x3B, 5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, ok));
    EXPECT_TRUE(good.good());
    EXPECT_EQ(good.bytesMoved, kScsiMaxTransfer);
    EXPECT_EQ(a->lastCdb.size(), 12u);
    // Of three requests only the valid one reached the unit. The bad CDB length and the oversized
    // transfer were refused on the caller's side.
    EXPECT_EQ(a->runs, 1);
    detachScsiPort(reg.port);
    // The name still has a valid form, but no port answers to it after the detach, so opening
    // reports it as not found.
    EXPECT_EQ(openScsiDevice("Scsi" + std::to_string(reg.port)).systemError, kErrorFileNotFound);
}

TEST(ScsiSocket, AnotherProcessReachesTheUnitsThroughTheMap) {
    std::shared_ptr<EchoUnit> a;
    // The child becomes the server and this process the client, so they meet only through the map
    // and the socket, as separate programs would.
    pid_t child = fork();
    if (child == 0) {
        // The server lives in this child, which ends with the test at the latest.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        auto port = twoUnitPort(a);
        ScsiSocketServer server(port);
        std::string path = joinPath(runtimeFolder(), "echo.scsi");
        if (server.start(path) != 0) _exit(1);
        // Registering comes after the server has started: the parent connects as soon as it sees
        // the map entry. The two flags ask for a PhysicalDrive name and a drive letter, as the
        // parent's list of names shows.
        if (!registerScsiSocketPort(path, {{{1, 4, 2}, true, true}})) _exit(2);
        sleep(30);
        _exit(0);
    }
    // Polls for up to 2000 times 5 ms, about ten seconds, until the child has registered. If it
    // never does, the next check fails instead of the test hanging.
    for (int i = 0; i < 2000 && scsiPortNumbers().empty(); ++i) usleep(5000);
    ASSERT_EQ(scsiPortNumbers(), std::vector<int>{0});
    EXPECT_EQ(scsiDeviceNames(), (std::vector<std::string>{"Scsi0:", "PhysicalDrive0", "C:"}));

    auto port = openScsiDevice("Scsi0:").device;
    ASSERT_TRUE(port);
    // A handle to the port, unlike one to a unit, lists the units grouped by bus. The second group
    // is bus 1, whose data was fetched across the socket.
    auto inq = port->inquiryData();
    ASSERT_EQ(inq.systemError, 0);
    ASSERT_EQ(inq.buses.size(), 2u);
    EXPECT_EQ(inq.buses[1].bus, 1);
    EXPECT_EQ(inq.buses[1].units[0].unit, (ScsiUnit{1, 4, 2}));
    EXPECT_EQ(scsiTextField(inq.buses[1].units[0].inquiry, 8, 8), "UNITB");
    ScsiRequest r = ScsiRequest::none({0, 0, 0, 0, 0, 0});
    // A port handle has no unit of its own, so the request must say which one it is for.
    r.unit = {1, 4, 2};
    EXPECT_TRUE(port->execute(r).good());

    auto disk = openScsiDevice("PhysicalDrive0").device;
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->address(), (ScsiAddress{0, 1, 4, 2}));
    EXPECT_EQ(inquiryVendor(*disk), "UNITB");
    // The reverse also holds: a handle bound to one unit cannot list the port.
    EXPECT_EQ(disk->inquiryData().systemError, kErrorInvalidFunction);
    std::vector<std::uint8_t> sense(4);
    ScsiRequest rs = ScsiRequest::in({0x03, 0, 0, 0, 4, 0}, sense);
    // The caller sets how much sense data it takes, and exactly 14 bytes come back. That is enough
    // for the additional sense code, which fixed-format sense keeps in byte 12.
    rs.senseLength = 14;
    ScsiResult check = disk->execute(rs);
    EXPECT_TRUE(check.checkCondition());
    EXPECT_EQ(check.sense.size(), 14u);
    EXPECT_EQ(check.asc(), 0x20);
    // The port exists but has no unit at target 9, and this is reported at the open, not at the
    // first request.
    EXPECT_EQ(openScsiUnit("Scsi0:", 0, 9, 0).systemError, kErrorFileNotFound);

    // The emulator goes away: open handles fail, the map entry is dropped at the next
    // registration and its names with it.
    kill(child, SIGKILL);
    // Waiting for the child makes sure its sockets are closed before the checks below rely on
    // that.
    waitpid(child, nullptr, 0);
    // A handle opened earlier reports a lost device, while a new open by name reports nothing
    // found, although the map still lists the name.
    EXPECT_EQ(disk->execute(r).systemError, kErrorDeviceNotConnected);
    EXPECT_EQ(openScsiDevice("PhysicalDrive0").systemError, kErrorFileNotFound);
    auto port2 = std::make_shared<ScsiVirtualPort>();
    ScsiSocketServer server2(port2);
    std::string path2 = joinPath(runtimeFolder(), "echo2.scsi");
    ASSERT_EQ(server2.start(path2), 0);
    auto reg = registerScsiSocketPort(path2, {{{0, 0, 0}, true, false}});
    ASSERT_TRUE(reg);
    // Number 0 is free again because registering dropped the entry whose server no longer answers.
    // Otherwise the new port would have become number 1.
    EXPECT_EQ(reg->port, 0);
    EXPECT_EQ(reg->names[0].name, "PhysicalDrive0");
    // The letter flag was false this time, so no C: appears.
    EXPECT_EQ(scsiDeviceNames(), (std::vector<std::string>{"Scsi0:", "PhysicalDrive0"}));
    // The first server's withdrawal, come late, leaves the number to the one that holds it now.
    EXPECT_TRUE(unregisterScsiPort(0, joinPath(runtimeFolder(), "echo.scsi")));
    EXPECT_EQ(scsiDeviceNames(), (std::vector<std::string>{"Scsi0:", "PhysicalDrive0"}));
    // With the path of the present holder the entry does go, so a withdrawal is matched by number
    // and path together.
    EXPECT_TRUE(unregisterScsiPort(0, path2));
    EXPECT_TRUE(scsiPortNumbers().empty());
}

// Opens look names up in the map as last read; a map rewritten in place, at the same size
// and within the same second, is still seen at the next open.
TEST(ScsiSocket, AMapRewrittenInPlaceIsSeenAtTheNextOpen) {
    std::shared_ptr<EchoUnit> a;
    ScsiSocketServer server(twoUnitPort(a));
    const std::string path = joinPath(runtimeFolder(), "inplace.scsi");
    ASSERT_EQ(server.start(path), 0);
    const std::string map = scsiDeviceMapPath();
    // Both addresses used below have seven characters, so the two maps are equally long and file
    // size cannot reveal the change.
    auto entries = [&](const char* unit) {
        return "port 0 socket " + path + "\nname PhysicalDrive0 " + unit + "\n";
    };
    ASSERT_TRUE(rewriteFile(map, entries("0:0:3:0")));
    auto first = openScsiDevice("PhysicalDrive0").device;
    ASSERT_TRUE(first);
    EXPECT_EQ(inquiryVendor(*first), "UNITA");
    ASSERT_TRUE(rewriteFile(map, entries("0:1:4:2")));
    auto second = openScsiDevice("PhysicalDrive0").device;
    ASSERT_TRUE(second);
    // The same name now leads to the other unit. The first handle is still open and does not
    // influence the lookup.
    EXPECT_EQ(second->address(), (ScsiAddress{0, 1, 4, 2}));
    EXPECT_EQ(inquiryVendor(*second), "UNITB");
    // The server goes away with the connections kept from these handles: none of them is
    // taken for an open, which finds nothing there.
    first.reset();
    // The handles are closed before the server stops, so their connections may be waiting for
    // reuse when it goes.
    second.reset();
    server.stop();
    EXPECT_EQ(openScsiDevice("PhysicalDrive0").systemError, kErrorFileNotFound);
    // Gone from the map: the name stands for nothing any more.
    ASSERT_TRUE(rewriteFile(map, "# SCSI device map\n"));
    EXPECT_EQ(openScsiDevice("PhysicalDrive0").systemError, kErrorFileNotFound);
    EXPECT_TRUE(scsiPortNumbers().empty());
}

// A port whose open handles are counted: what the server holds open for its clients.
class CountingPort : public ScsiPortBackend {
public:
    explicit CountingPort(std::shared_ptr<ScsiVirtualPort> port) : port_(std::move(port)) {}
    // A successful open is wrapped so that the handle's lifetime can be counted; a failed one
    // passes through with its error unchanged.
    ScsiOpenResult open(int port, const std::optional<ScsiUnit>& unit) override {
        ScsiOpenResult r = port_->open(port, unit);
        if (r) r.device = std::make_unique<Counted>(std::move(r.device), live);
        return r;
    }
    // The server's threads change the count while the test polls it, hence atomic. Wrapped handles
    // keep a reference to it, so the port must outlive them.
    std::atomic<int> live{0};

private:
    class Counted : public ScsiDevice {
    public:
        // The base class is initialised before the members, so port() and address() are read while
        // d still owns the device. After the move into d_ it would be null.
        Counted(std::unique_ptr<ScsiDevice> d, std::atomic<int>& live)
            : ScsiDevice(d->port(), d->address()), d_(std::move(d)), live_(live) {
            ++live_;
        }
        ~Counted() override { --live_; }
        ScsiPortInquiry inquiryData() override { return d_->inquiryData(); }

    protected:
        ScsiResult run(const ScsiUnit& unit, const ScsiRequest& r) override {
            // The unit arrives beside the request and the request is const, so a copy carries the
            // unit on to the wrapped device.
            ScsiRequest q = r;
            q.unit = unit;
            return d_->execute(q);
        }

    private:
        std::unique_ptr<ScsiDevice> d_;
        std::atomic<int>& live_;
    };
    std::shared_ptr<ScsiVirtualPort> port_;
};

// A closed handle's connection is kept for the next open: the server closes its device at
// once, each open is the server's own answer for the unit asked, and a refused open ends the
// kept connection as it ends a new one.
TEST(ScsiSocket, AKeptConnectionServesTheNextOpenAsANewOneWould) {
    std::shared_ptr<EchoUnit> a;
    auto port = std::make_shared<CountingPort>(twoUnitPort(a));
    ScsiSocketServer server(port);
    const std::string path = joinPath(runtimeFolder(), "kept.scsi");
    ASSERT_EQ(server.start(path), 0);
    ScsiSocketBackend backend(path, true);
    // The first round starts with no earlier connection, while later rounds can reuse one.
    // Switching between two units shows that a reused connection does not go on serving the unit
    // it had before.
    for (int round = 0; round < 3; ++round) {
        auto d = backend.open(0, ScsiUnit{0, 3, 0}).device;
        ASSERT_TRUE(d);
        EXPECT_EQ(inquiryVendor(*d), "UNITA");
        d.reset();
        // The close travels on the connection: the server's thread takes it in its own time.
        for (int i = 0; i < 2500 && port->live != 0; ++i) usleep(2000);
        // Zero within five seconds means the server let go of its device although the connection
        // may still be open.
        EXPECT_EQ(port->live, 0) << "round " << round;
        auto b = backend.open(0, ScsiUnit{1, 4, 2}).device;
        ASSERT_TRUE(b);
        EXPECT_EQ(b->address(), (ScsiAddress{0, 1, 4, 2}));
        EXPECT_EQ(inquiryVendor(*b), "UNITB");
        // Only the handle b is open now; a device left from the earlier handle would make this 2.
        EXPECT_EQ(port->live, 1);
    }
    // No unit has this address. The open after it must still succeed, so a refusal may not leave a
    // broken connection to be reused.
    EXPECT_EQ(backend.open(0, ScsiUnit{0, 9, 9}).systemError, kErrorFileNotFound);
    auto again = backend.open(0, ScsiUnit{0, 3, 0}).device;
    ASSERT_TRUE(again);
    EXPECT_EQ(inquiryVendor(*again), "UNITA");
    // A server started anew on the socket: the connections kept from the old one are dropped.
    again.reset();
    server.stop();
    // The backend outlives both servers and may still hold a connection to the first. Reusing it
    // without noticing its end would make the next open fail.
    ScsiSocketServer next(twoUnitPort(a));
    ASSERT_EQ(next.start(path), 0);
    auto fresh = backend.open(0, ScsiUnit{0, 3, 0}).device;
    ASSERT_TRUE(fresh);
    EXPECT_EQ(inquiryVendor(*fresh), "UNITA");
    fresh.reset();
    next.stop();
    // With no server left, neither a kept connection nor a new one can serve the open.
    EXPECT_EQ(backend.open(0, ScsiUnit{0, 3, 0}).systemError, kErrorFileNotFound);
}

TEST(ScsiSocket, AServerThatStopsEndsItsConnections) {
    std::shared_ptr<EchoUnit> a;
    auto server = std::make_unique<ScsiSocketServer>(twoUnitPort(a));
    std::string path = joinPath(runtimeFolder(), "stop.scsi");
    ASSERT_EQ(server->start(path), 0);
    ScsiSocketBackend backend(path);
    // The caller supplies the port number and the handle reports it back; the same server would
    // serve any other number.
    auto d = backend.open(5, ScsiUnit{0, 3, 0});
    ASSERT_TRUE(d.device);
    EXPECT_EQ(d.device->port(), 5);
    EXPECT_EQ(inquiryVendor(*d.device), "UNITA");
    EXPECT_EQ(backend.open(5, ScsiUnit{0, 9, 9}).systemError, kErrorFileNotFound);
    server->stop();
    // The handle was open when the server stopped, so its request fails as a lost device instead
    // of waiting for a reply.
    EXPECT_EQ(d.device->execute(ScsiRequest::none({0, 0, 0, 0, 0, 0})).systemError,
              kErrorDeviceNotConnected);
    EXPECT_EQ(backend.open(5, std::nullopt).systemError, kErrorFileNotFound);
    EXPECT_FALSE(scsiSocketAnswers(path));
}

// A connection that ended closed its descriptor; the number is free for anything else the
// process opens, and stopping the server must leave that alone.
TEST(ScsiSocket, StoppingLeavesDescriptorsOfEndedConnectionsAlone) {
    std::shared_ptr<EchoUnit> a;
    ScsiSocketServer server(twoUnitPort(a));
    std::string path = joinPath(runtimeFolder(), "ended.scsi");
    ASSERT_EQ(server.start(path), 0);
    // dup returns the lowest free descriptor. Closing it at once makes that number the one the
    // next opened descriptor will get, here the client's socket.
    int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    ScsiSocketBackend backend(path);
    {
        auto d = backend.open(0, ScsiUnit{0, 3, 0});
        ASSERT_TRUE(d.device);
        EXPECT_EQ(inquiryVendor(*d.device), "UNITA");
    }
    // The client had `lowest`, the server's side of it the next number; wait until the
    // server has closed that one too.
    const int serverSide = lowest + 1;
    int first = -1, second = -1;
    // Takes the two lowest free numbers on each pass. They match the expected pair only once
    // client and server have both closed their ends; otherwise both are given back and tried
    // again, for about five seconds.
    for (int i = 0; i < 500; ++i) {
        first = ::dup(0);
        second = ::dup(0);
        if (first == lowest && second == serverSide) break;
        ::close(first);
        ::close(second);
        // Resetting to -1 makes a wait that ran out fail the check below, since the numbers last
        // seen are no longer held.
        first = second = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(second, serverSide);
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // dup2 puts one end of the new pair on the number the server used, replacing the duplicate
    // held there in one step, so no other thread can take the number in between.
    ASSERT_EQ(::dup2(pair[0], serverSide), serverSide);
    ::close(pair[0]);
    ::close(first);
    server.stop();
    // Sending works only if the stop neither closed nor shut down this descriptor. MSG_NOSIGNAL
    // turns a failure into a return value instead of a signal that would end the test.
    EXPECT_EQ(::send(serverSide, "x", 1, MSG_NOSIGNAL), 1);
    char c = 0;
    EXPECT_EQ(::recv(pair[1], &c, 1, 0), 1);
    ::close(serverSide);
    ::close(pair[1]);
}

// SG_IO: what goes into the header and how the answer is read, with a fake ioctl.
TEST(ScsiGeneric, RequestsAndAnswersMapOntoSgIo) {
    sg_io_hdr_t seen{};
    std::vector<std::uint8_t> seenCdb;
    // Builds a fake ioctl for one answer. The answer's values are captured by copy because the
    // function outlives this call, while seen and seenCdb are captured by reference so the test
    // can inspect the header afterwards.
    auto answer = [&](int status, int host, int driver, int resid, std::vector<std::uint8_t> sense,
                      int result = 0, int err = 0) {
        return [&, status, host, driver, resid, sense, result, err](int, sg_io_hdr* h) {
            seen = *h;
            // The header holds only a pointer to the CDB, so its bytes are copied while the call
            // is running.
            seenCdb.assign(h->cmdp, h->cmdp + h->cmd_len);
            // A failing ioctl sets errno and returns before any answer field is filled in, so the
            // caller has errno alone to go by.
            if (result < 0) {
                errno = err;
                return -1;
            }
            // Marks the buffer only for a transfer from the device; in the other direction it
            // holds the caller's data.
            if (h->dxfer_direction == SG_DXFER_FROM_DEV && h->dxfer_len >= 2) {
                static_cast<std::uint8_t*>(h->dxferp)[0] = 0xAB;
                static_cast<std::uint8_t*>(h->dxferp)[1] = 0xCD;
            }
            h->status = static_cast<unsigned char>(status);
            h->masked_status = static_cast<unsigned char>(status >> 1);
            h->host_status = static_cast<unsigned short>(host);
            h->driver_status = static_cast<unsigned short>(driver);
            h->resid = resid;
            if (!sense.empty())
                std::memcpy(h->sbp, sense.data(), std::min<std::size_t>(sense.size(), h->mx_sb_len));
            // Reports the length actually stored, which is never more than the room the header
            // offered.
            h->sb_len_wr = static_cast<unsigned char>(std::min<std::size_t>(sense.size(), h->mx_sb_len));
            return 0;
        };
    };

    std::vector<std::uint8_t> buf(272, 0);
    // CDB bytes 3 and 4 are 0x01 and 0x10, that is 272, the size of the buffer.
    ScsiRequest recv = ScsiRequest::in({0x1C, 0, 0, 0x01, 0x10, 0}, buf);
    recv.timeout = 10'000;
    ScsiResult r = runSgRequest(3, recv, answer(0, 0, 0, 200, {}));
    EXPECT_EQ(seen.interface_id, 'S');
    EXPECT_EQ(seen.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(seen.dxfer_len, 272u);
    EXPECT_EQ(seen.timeout, 10'000u);
    // No sense length was set on this request, so the header offers 255 bytes; the next request
    // sets 18 and gets exactly that.
    EXPECT_EQ(seen.mx_sb_len, 255);
    EXPECT_EQ(seenCdb, (std::vector<std::uint8_t>{0x1C, 0, 0, 1, 0x10, 0}));
    EXPECT_TRUE(r.good());
    // The driver reports what was not transferred: 272 asked for less 200 left over makes 72 bytes
    // moved.
    EXPECT_EQ(r.bytesMoved, 72u);
    EXPECT_EQ(buf[0], 0xAB);

    std::vector<std::uint8_t> page = {0x80, 0, 0, 8, 2, 0, 's', 'h', 'o', ' ', 'x', ' '};
    ScsiRequest send = ScsiRequest::out({0x1D, 0x10, 0, 0, 12, 0}, page);
    send.senseLength = 18;
    auto ua = makeSense(kSenseUnitAttention, 0x29, 0);
    // The driver status is not zero here, but together with a check condition it only announces
    // sense data. The result must be the unit's answer and not a system error.
    r = runSgRequest(3, send, answer(kScsiCheckCondition, 0, 0x08, 0, ua));
    EXPECT_EQ(seen.dxfer_direction, SG_DXFER_TO_DEV);
    EXPECT_EQ(seen.dxfer_len, 12u);
    EXPECT_EQ(seen.mx_sb_len, 18);
    EXPECT_TRUE(r.checkCondition());
    EXPECT_EQ(r.senseByte(2), 6);
    EXPECT_EQ(r.asc(), 0x29);
    EXPECT_EQ(r.sense.size(), 18u);

    ScsiRequest tur = ScsiRequest::none({0, 0, 0, 0, 0, 0});
    r = runSgRequest(3, tur, answer(kScsiBusy, 0, 0, 0, {}));
    EXPECT_EQ(seen.dxfer_direction, SG_DXFER_NONE);
    EXPECT_EQ(r.status, kScsiBusy);
    // Busy is a status the unit itself gave, so it is passed on as such and does not count as a
    // refusal by the system.
    EXPECT_FALSE(r.refused());

    struct Refusal {
        int host, driver, result, err, expected;
    } refusals[] = {
        {0x01, 0, 0, 0, kErrorDeviceNotConnected},  // no connect
        {0x03, 0, 0, 0, kErrorSemTimeout},          // command timed out in the host
        {0x02, 0, 0, 0, kErrorBusy},
        {0x07, 0, 0, 0, kErrorIoDevice},
        {0, 0x06, 0, 0, kErrorSemTimeout},          // driver time-out
        {0, 0, -1, EACCES, kErrorAccessDenied},     // the call itself fails
        {0, 0, -1, ENODEV, kErrorFileNotFound},
    };
    for (const auto& f : refusals) {
        // The SCSI status is 0 in every case, so a result that looked at it alone would call these
        // requests good. Host status, driver status and errno each have to be examined.
        r = runSgRequest(3, tur, answer(0, f.host, f.driver, 0, {}, f.result, f.err));
        EXPECT_EQ(r.systemError, f.expected) << f.host << " " << f.driver << " " << f.err;
    }
}

TEST(ScsiGeneric, UnitsAndTheirAddressesComeFromSysfs) {
    namespace fs = std::filesystem;
    fs::path root = kxtest::scratchFolder("sys");
    // Builds one unit as sysfs shows it: a folder named after its address with the attribute
    // files, and a class entry whose device link leads there. A driver entry in the folder marks
    // the unit as claimed.
    auto device = [&](const std::string& sg, const std::string& htcl, bool driver,
                      const std::string& vendor) {
        fs::path dev = root / "devices" / htcl;
        fs::create_directories(dev);
        EXPECT_TRUE(writeFileAtomic((dev / "type").string(), "12\n"));
        EXPECT_TRUE(writeFileAtomic((dev / "vendor").string(), vendor + "\n"));
        EXPECT_TRUE(writeFileAtomic((dev / "model").string(), "KXR59\n"));
        EXPECT_TRUE(writeFileAtomic((dev / "rev").string(), "V85P\n"));
        if (driver) fs::create_directories(dev / "driver");
        fs::create_directories(root / "class" / sg);
        fs::create_symlink(dev, root / "class" / sg / "device");
    };
    device("sg1", "2:0:5:1", true, "QTV");
    device("sg0", "2:0:5:0", false, "ORVANE");
    device("sg7", "0:0:0:0", true, "ATA");
    auto units = listScsiGenericUnits((root / "class").string(), "/devx");
    ASSERT_EQ(units.size(), 3u);
    // The order follows the address and not the sg number: 0:0:0:0, then 2:0:5:0 and 2:0:5:1,
    // which gives sg7, sg0, sg1.
    EXPECT_EQ(units[0].devicePath, "/devx/sg7");
    EXPECT_EQ(units[1].host, 2);
    EXPECT_EQ(units[1].id, 5);
    EXPECT_EQ(units[1].lun, 0);
    EXPECT_FALSE(units[1].claimed);
    EXPECT_TRUE(units[2].claimed);
    // The inquiry data is put together from the attribute files: the type is read as a decimal
    // number, the vendor goes to byte 8 and the model to byte 16.
    EXPECT_EQ(units[1].inquiry[0], 12);
    EXPECT_EQ(scsiTextField(units[1].inquiry, 8, 8), "ORVANE");
    EXPECT_EQ(scsiTextField(units[1].inquiry, 16, 16), "KXR59");

    // A port handle of the host lists its units by bus.
    SgPortBackend host(2, {units[1], units[2]});
    auto port = host.open(4, std::nullopt);
    ASSERT_TRUE(port.device);
    // The list comes from what was read in sysfs, since no device node exists to be asked. The 4
    // passed to open is the port's number, which need not equal the host number 2.
    auto inq = port.device->inquiryData();
    ASSERT_EQ(inq.buses.size(), 1u);
    EXPECT_EQ(inq.buses[0].units.size(), 2u);
    EXPECT_EQ(host.open(4, ScsiUnit{0, 5, 0}).systemError, kErrorFileNotFound);  // no /devx
}

// Requests over the socket wait on the real clock: moving a test's manual clock does not
// end them, the request's own time-out (and a grace) does.
TEST(ScsiSocket, RepliesAreAwaitedInRealTime) {
    // Takes 200 ms of real time for each request, then answers as its base class does.
    class SlowUnit : public EchoUnit {
    public:
        SlowUnit() : EchoUnit("SLOW") {}
        ScsiResult execute(const ScsiRequest& r) override {
            usleep(200'000);
            return EchoUnit::execute(r);
        }
    };
    auto port = std::make_shared<ScsiVirtualPort>();
    port->addUnit({0, 0, 0}, std::make_shared<SlowUnit>());
    ScsiSocketServer server(port);
    std::string path = joinPath(runtimeFolder(), "slow.scsi");
    ASSERT_EQ(server.start(path), 0);
    ScsiSocketBackend backend(path);
    auto d = backend.open(0, ScsiUnit{0, 0, 0}).device;
    ASSERT_TRUE(d);

    kxtest::ManualClockScope clock;
    std::atomic<bool> done{false};
    // Moves the manual clock on by 60,000 about once a millisecond. A wait measured on that clock
    // would run out long before the unit's 200 ms are over.
    std::thread mover([&] {
        while (!done) {
            clock.clock().advance(60'000);
            usleep(1000);
        }
    });
    ScsiRequest tur = ScsiRequest::none({0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(d->execute(tur).good());
    // The thread uses the clock object, so it has to be stopped and joined before that goes out of
    // scope.
    done = true;
    mover.join();

    // With no grace left, the request's own 50 ms decide, well short of the 200 ms the unit needs.
    overrideSetting("KX_WAIT_ScsiSocketGrace", "0");
    tur.timeout = 50;
    EXPECT_EQ(d->execute(tur).systemError, kErrorSemTimeout);
    // A time-out also gives up the connection. Its reply is still on the way and could otherwise
    // be taken for the answer to this second request.
    EXPECT_EQ(d->execute(tur).systemError, kErrorDeviceNotConnected);
}

// A client that asks and asks but takes no reply: once the replies fill the connection, the
// server gives up on it within its wait instead of blocking its thread for ever, and the
// client sees the connection closed.
TEST(ScsiSocket, AClientThatTakesNoReplyLosesItsConnection) {
    // Shortens the server's wait for a client to take its replies, so the test ends quickly.
    overrideSetting("KX_WAIT_ScsiSocketReplyTaken", "100");
    std::shared_ptr<EchoUnit> a;
    ScsiSocketServer server(twoUnitPort(a));
    const std::string path = joinPath(runtimeFolder(), "greedy.scsi");
    ASSERT_EQ(server.start(path), 0);
    // A bare socket is used because the client has to leave its replies unread.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The port itself is opened; then inquiries, each a frame of its type alone.
    const std::uint8_t open[] = {5, 0, 0, 0, 1, 0, 0, 0, 0};
    ASSERT_EQ(::send(fd, open, sizeof open, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof open));
    // A frame is a four-byte length, low byte first, then that many bytes beginning with the type.
    // Here one byte follows, type 3; the opening frame has length 5, type 1 and four bytes more.
    const std::uint8_t inquiry[] = {1, 0, 0, 0, 3};
    bool closed = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sends without blocking: once the server stops reading, a blocking send could hang and the
    // loop would never get to check for the close. Ten seconds bound the whole attempt.
    while (!closed && std::chrono::steady_clock::now() < end) {
        ::send(fd, inquiry, sizeof inquiry, MSG_NOSIGNAL | MSG_DONTWAIT);
        // POLLRDHUP reports the server's close although unread replies are still queued. Waiting
        // for readable data would succeed at once because of those replies.
        pollfd p{fd, POLLRDHUP, 0};
        closed = ::poll(&p, 1, 1) > 0 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
    }
    EXPECT_TRUE(closed);
    ::close(fd);
    // The server goes on serving everyone else.
    ScsiSocketBackend backend(path);
    // A well-behaved client gets its answer afterwards, so only the one connection was given up.
    auto d = backend.open(0, ScsiUnit{0, 3, 0});
    ASSERT_TRUE(d.device);
    EXPECT_EQ(inquiryVendor(*d.device), "UNITA");
}
