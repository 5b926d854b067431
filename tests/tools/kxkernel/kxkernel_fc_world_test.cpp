// kxkernel --fc-world as a process: the emulated adapters' Fibre Channel world read from a
// file, the targets ORVVLNQA discovered reported by bus and target id, and their data read
// from the test process through the adapter's "\\.\ScsiN:" port.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/registry/registry.h"
#include "platform/scsi/scsi_device.h"
#include "platform/scsi/scsi_registry.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"

namespace {

namespace reg = platform::registry;

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is returned and a child process opens it. A file already there under
// that name is replaced.
std::string writeWorld(const std::string& name, const std::string& text) {
    const std::string path = kxtest::root() + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// Must run before the child starts: the child gets the environment as it is at its launch, and the
// driver parameter has to be in the registry by then. It returns void because the ASSERT macros
// need that.
void fastStart() {
    setenv("KX_SCSI_SG", "off", 1);
    reg::Key params;
    ASSERT_EQ(reg::Key::create(reg::Root::localMachine,
                               "System\\CurrentControlSet\\Services\\ORVVLNQA\\Parameters\\Device", params),
              0);
    ASSERT_EQ(params.writeString("DriverParameter", "InitialDelay=0;"), 0);
}

TEST(KxkernelFcWorld, ALoopFromAWorldFileIsDiscoveredAndItsTargetsAnswerThroughThePort) {
    fastStart();
    const auto world = writeWorld("loop.world",
                                  "# two disks on a loop whose map is empty\n"
                                  "topology loop\nown-address 01\nloop-map empty\n"
                                  "port E8 wwpn 21000020370A0001 luns 2\n"
                                  "port E4 wwpn 21000020370A0002 vendor ACME\n");
    kxtest::ChildProgram k("tools/kxkernel/kxkernel", {"--adapters", "1", "--fc-world", world});
    // The port numbers mean something only after this wait, since it is the child that registers
    // the adapter.
    ASSERT_TRUE(k.waitFor("ready")) << k.output();
    const auto ports = platform::scsiPortNumbers();
    // One adapter must give exactly one port; the assertion also guards the ports[0] used from
    // here on.
    ASSERT_EQ(ports.size(), 1u) << k.output();
    const std::string port = "Scsi" + std::to_string(ports[0]) + ":";
    // On the loop E8 and E4 become targets 1 and 2, the positions these addresses have in the
    // FC-AL address table, while the fabric test's targets count from 0.
    EXPECT_NE(k.output().find(port + " bus 1 target 1: port 0000E8, port name 21000020370A0001"), std::string::npos)
        << k.output();
    EXPECT_NE(k.output().find(port + " bus 1 target 2: port 0000E4"), std::string::npos) << k.output();

    auto dev = platform::openScsiDevice("\\\\.\\" + port);
    ASSERT_TRUE(dev.device) << dev.systemError;
    std::vector<std::uint8_t> inquiry(36);
    // A six-byte INQUIRY whose allocation length, 36, equals the buffer's size.
    auto r = platform::ScsiRequest::in({0x12, 0, 0, 0, 36, 0}, inquiry);
    // Bus 1, target 2, LUN 0 is port E4, the one given a vendor; the vendor field starts at byte 8
    // of the reply.
    r.unit = {1, 2, 0};
    ASSERT_TRUE(dev.device->execute(r).good());
    EXPECT_EQ(std::string(inquiry.begin() + 8, inquiry.begin() + 12), "ACME");
    std::vector<std::uint8_t> block(512);
    // READ(10): bytes 2 to 5 hold block address 3, bytes 7 and 8 a length of one block, which
    // fills the 512 bytes.
    auto read = platform::ScsiRequest::in({0x28, 0, 0, 0, 0, 3, 0, 0, 1, 0}, block);
    read.cdbLength = 10;
    // LUN 1 exists because "luns 2" gives port E8 LUNs 0 and 1.
    read.unit = {1, 1, 1};
    ASSERT_TRUE(dev.device->execute(read).good());
    // The block's own text names port, LUN and block, so these 35 characters prove that the read
    // reached the right place on all three counts.
    EXPECT_EQ(std::string(block.begin(), block.begin() + 35), "port 21000020370A0001 lun 1 block 3");

    EXPECT_EQ(k.end(SIGTERM), 0) << k.output();
}

TEST(KxkernelFcWorld, AFabricWorldAndABadWorldFile) {
    fastStart();
    const auto world = writeWorld("fabric.world",
                                  "topology fabric\nown-address 010100\nport 010200\nport 010300\n");
    kxtest::ChildProgram k("tools/kxkernel/kxkernel", {"--adapters", "1", "--fc-world", world, "--once"});
    // With --once the program ends by itself, so no SIGTERM is passed here.
    EXPECT_EQ(k.end(0), 0) << k.output();
    EXPECT_NE(k.output().find("bus 1 target 0: port 010200"), std::string::npos) << k.output();
    EXPECT_NE(k.output().find("bus 1 target 1: port 010300"), std::string::npos) << k.output();

    const auto bad = writeWorld("bad.world", "topology loop\nport E8 luns many\n");
    kxtest::ChildProgram b("tools/kxkernel/kxkernel", {"--adapters", "1", "--fc-world", bad, "--once"});
    EXPECT_EQ(b.end(0), 2);
    EXPECT_NE(b.output().find("bad.world: line 2: luns is 1 to 255"), std::string::npos) << b.output();
}

}  // namespace

namespace {

// IOCTL_SCSI_MINIPORT from this process to the miniport in kxkernel.
TEST(KxkernelFcWorld, TheControlInterfaceAnswersThroughThePortFromAnotherProcess) {
    fastStart();
    kxtest::ChildProgram k("tools/kxkernel/kxkernel", {"--adapters", "1"});
    ASSERT_TRUE(k.waitFor("ready")) << k.output();
    const auto ports = platform::scsiPortNumbers();
    ASSERT_EQ(ports.size(), 1u);
    auto dev = platform::openScsiDevice("\\\\.\\Scsi" + std::to_string(ports[0]) + ":");
    ASSERT_TRUE(dev.device) << dev.systemError;
    // Builds an SRB_IO_CONTROL: a 28-byte header, then the data area that takes the reply. Header
    // length goes at byte 0, the signature at 4 and the control code at 16; the other header
    // fields stay zero. The signature must supply eight bytes, hence the written-out NULs.
    const auto request = [](std::uint32_t code, std::size_t dataBytes, const char* signature = "QN2000\0\0") {
        std::vector<std::uint8_t> b(28 + dataBytes, 0);
        b[0] = 28;
        std::memcpy(b.data() + 4, signature, 8);
        // Lowest byte first: 0x80000003 is stored as 03 00 00 80 in bytes 16 to 19.
        for (int i = 0; i < 4; ++i) b[16 + i] = static_cast<std::uint8_t>(code >> (8 * i));
        return b;
    };
    auto revision = request(0x80000003, 80);
    ASSERT_EQ(dev.device->miniportControl(revision), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(revision.data() + 28), 14), "QN2/3/4000/450");
    // Same code and size as the request that succeeded, so the result 1 can come only from the
    // signature.
    auto wrong = request(0x80000003, 80, "QN1000\0\0");
    EXPECT_EQ(dev.device->miniportControl(wrong), 1);
    auto state = request(0x80000100, 488);
    ASSERT_EQ(dev.device->miniportControl(state), 0);
    EXPECT_EQ(state[28 + 4], 48) << "discovery state";
    // A little-endian word: 0x00 then 0xF8 gives 0xF800. The shift binds tighter than the OR, so
    // no inner parentheses are needed.
    EXPECT_EQ(state[28 + 202] | state[28 + 203] << 8, 0xF800) << "the PCI header's device id";
    EXPECT_EQ(k.end(SIGTERM), 0) << k.output();
}

}  // namespace
