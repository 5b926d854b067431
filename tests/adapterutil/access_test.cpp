// The adapter access layer against kxkernel running ORVVLNQA with emulated adapters as a
// process, and against ports whose miniport answers only part of the interface.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <thread>

#include "adapterutil/adapter_access.h"
#include "adapterutil/mailbox_commands.h"
#include "fcminiport/adapter/adapter_settings.h"
#include "platform/registry/registry.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/scsi/scsi_socket.h"
#include "platform/scsi/scsi_virtual_port.h"
#include "tests/adapterutil/partial_port.h"
#include "tests/support/attached_port.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"

namespace {

using namespace qnutil;

void fastStart() {
    setenv("KX_SCSI_SG", "off", 1);
    platform::registry::Key params;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::localMachine,
                                              "System\\CurrentControlSet\\Services\\ORVVLNQA\\Parameters\\Device",
                                              params),
              0);
    ASSERT_EQ(params.writeString("DriverParameter", "InitialDelay=0;"), 0);
}

// Ports of the device map that are no adapter's, served from this process.
struct HeldPort {
    std::unique_ptr<platform::ScsiSocketServer> server;
    int port = -1;
};
HeldPort holdPort(int serial) {
    HeldPort h;
    h.server = std::make_unique<platform::ScsiSocketServer>(std::make_shared<platform::ScsiVirtualPort>());
    const std::string path = kxtest::root() + "/held" + std::to_string(serial) + ".scsi";
    EXPECT_EQ(h.server->start(path), 0);
    auto reg = platform::registerScsiSocketPort(path);
    EXPECT_TRUE(reg);
    if (reg) h.port = reg->port;
    return h;
}

std::uint32_t adapterState(int n) {
    Snapshot snap{};
    if (GetSnapshot(AdapterHandle(n), snap) != 0) return 0xFFFFFFFF;
    return wordAt(snap.data(), 8);
}

TEST(AdapterAccess, AdaptersOnPorts1And3BecomeNumbers0And1AndCloseReinitialisesThemAfterATakeDown) {
    fastStart();
    // Ports 0 to 3 taken, then 1 and 3 given back: the adapters get them.
    HeldPort held[4] = {holdPort(0), holdPort(1), holdPort(2), holdPort(3)};
    ASSERT_EQ(held[3].port, 3);
    for (int i : {1, 3}) {
        platform::unregisterScsiPort(held[i].port);
        held[i].server->stop();
    }
    kxtest::ChildProgram k("tools/kxkernel/kxkernel", {"--adapters", "2", "--option", "fc.device-ids=F800"});
    ASSERT_TRUE(k.waitFor("ready")) << k.output();

    // The first port number is set once per process, by the first port that answers.
    const int first = FirstPortNumber();
    AdapterInfoTable infos{};
    ASSERT_EQ(EnumerateAdapters(infos), 2) << k.output();
    EXPECT_EQ(FirstPortNumber(), first == -1 ? 1 : first);
    EXPECT_EQ(infos[0].pciId, 0xF800u << 16 | fcadapter::adapterVendorId());
    EXPECT_EQ(infos[1].pciId, 0xF800u << 16 | fcadapter::adapterVendorId());
    EXPECT_NE(infos[0].slimBase, 0u);
    EXPECT_NE(infos[0].registerBase, 0u);
    EXPECT_EQ(infos[2], AdapterInfo{});
    EXPECT_EQ(AdapterHandle(0)->port(), 1);
    EXPECT_EQ(AdapterHandle(1)->port(), 3);
    std::string revision;
    ASSERT_EQ(GetDriverRevision(AdapterHandle(1), revision), 0);
    EXPECT_EQ(revision.substr(0, 14), "QN2/3/4000/450");

    // The driver flags 40 of its 44 parameters as offered to the user.
    std::array<std::uint8_t, kParamListBytes> all{}, offered{};
    ASSERT_EQ(ReturnExtendedRegValues(all, AdapterHandle(0), true), 0);
    ASSERT_EQ(ReturnExtendedRegValues(offered, AdapterHandle(0), false), 0);
    ASSERT_EQ(wordAt(all.data(), 0), 44u);
    ASSERT_EQ(wordAt(offered.data(), 0), 40u);
    std::size_t packed = 0;
    for (std::size_t i = 0; i < 44; ++i) {
        const std::uint8_t* e = all.data() + 4 + kParamEntryBytes * i;
        if ((e[32] | e[33] << 8) == 0) continue;
        EXPECT_EQ(std::memcmp(e, offered.data() + 4 + kParamEntryBytes * packed++, kParamEntryBytes), 0) << i;
    }
    EXPECT_EQ(packed, 40u);

    // A parameter changed through the driver, read back by its summary.
    ASSERT_EQ(SetDriverParams("QueueDepth=77;", AdapterHandle(0)), 0);
    bool found = false;
    for (std::uint32_t i = 0; i < 44 && !found; ++i) {
        std::array<std::uint8_t, kParamSummaryBytes> summary{};
        putWordAt(summary.data(), 0, i);
        ASSERT_EQ(GetParamSummary(AdapterHandle(0), summary), 0);
        EXPECT_EQ(wordAt(summary.data(), 4), 44u);
        const std::uint8_t* e = summary.data() + 8 + 32 * i;
        if (std::string(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 16)) != "QueueDepth") continue;
        found = true;
        EXPECT_EQ(wordAt(e, 28), 77u);
    }
    EXPECT_TRUE(found);
    std::uint8_t pci[4] = {};
    ASSERT_EQ(ReadPciCfg(1, pci, 0, 4), 0);
    EXPECT_EQ(wordAt(pci, 0), infos[1].pciId);
    EXPECT_EQ(ReadPciCfg(1, pci, 266, 4), -1) << "past the snapshot";

    // One echo pass: thirteen requests with the same record, the last reply kept.
    std::array<std::uint8_t, kEchoRecordBytes> echo{};
    putWordAt(echo.data(), 0, 1);
    ASSERT_EQ(RunEchoPass(echo, AdapterHandle(0)), 0);
    EXPECT_EQ(wordAt(echo.data(), 4), 1u) << "echoes done";

    // A command the firmware refuses: its status, and the mailbox as it was sent.
    Mailbox mb{};
    mb[1] = 0x7E;
    putWordAt(mb.data(), 4, 0x12345678);
    const Mailbox sent = mb;
    EXPECT_EQ(IssueMbox(0, mb, 8, 8), 0x0100);
    EXPECT_EQ(mb, sent);

    ASSERT_EQ(adapterState(0), 1u);
    EXPECT_EQ(SetAdapterState(0, 2), 0);
    EXPECT_EQ(SetAdapterState(0, 0), 2);
    EXPECT_EQ(adapterState(0), 5u) << "taken down";
    CloseAdapters();
    EXPECT_EQ(AdapterHandle(0), nullptr);
    // Opened anew: both adapters were re-initialised and come back ready.
    ASSERT_EQ(EnumerateAdapters(infos), 2);
    for (int n = 0; n < 2; ++n) {
        std::uint32_t state = 0;
        for (int i = 0; i < 500 && (state = adapterState(n)) != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(state, 1u) << n;
    }
    CloseAdapters();
    EXPECT_EQ(k.end(SIGTERM), 0) << k.output();
}

TEST(AdapterAccess, AFailedSnapshotLeavesTheAdapterCountedWithItsInfoAtZero) {
    setenv("KX_SCSI_SG", "off", 1);
    auto none = std::make_shared<kxtest::PartialPort>(std::nullopt);
    kxtest::attachScsiPort(none);
    AdapterInfoTable infos{};
    infos[0].pciId = 7;
    ASSERT_EQ(EnumerateAdapters(infos), 1);
    EXPECT_EQ(infos[0], AdapterInfo{});
    EXPECT_EQ(AdapterInfoOf(0), AdapterInfo{});
    // Its type comes from adapter memory, which its mailbox does not reach.
    EXPECT_EQ(GetAdapterType(0), kErrUnknownType);
    EXPECT_EQ(LastMailboxError().command, 0x17);
    EXPECT_EQ(LastMailboxError().status, 0xFFFF);
    std::uint8_t pci[4] = {1, 2, 3, 4};
    EXPECT_EQ(ReadPciCfg(0, pci, 0, 4), -1);
    CloseAdapters();
}

TEST(AdapterAccess, NoPortAnsweringGivesNoAdapter) {
    setenv("KX_SCSI_SG", "off", 1);
    kxtest::attachScsiPort(std::make_shared<platform::ScsiVirtualPort>());
    // A port that does not answer leaves the first port number as it was.
    const int first = FirstPortNumber();
    AdapterInfoTable infos{};
    EXPECT_EQ(EnumerateAdapters(infos), 0);
    EXPECT_EQ(FirstPortNumber(), first);
    Mailbox mb{};
    EXPECT_EQ(IssueMbox(0, mb, 8, 8), -1);
    std::uint32_t v = 0;
    EXPECT_EQ(ReadCtlReg(0, v, 8), -1);
}

}  // namespace
