// The show-output parser on hand-written replies, and through the SCSI layer.
#include <gtest/gtest.h>

#include <algorithm>

#include "agent/ctlparse/ctl_parser.h"
#include "agent/scsi_win/scsi_layer.h"
#include "tests/agent/scsi_win/emulated_controllers.h"

using namespace agent;

namespace {
// Runs the parser on text alone, without a SCSI device, into a fresh record. With no device name
// there is nothing to match against the node names, and accessPort stays -1.
ControllerRecord parse(const std::string& reply, int type, const std::string& device = "") {
    ControllerRecord r;
    ParseControllerReply(reply, type, device, r);
    return r;
}
}  // namespace

// One whole reply as a terminal would show it: the echoed command first, CR LF line ends, the
// sections in order and the prompt last. The expected values carry no line ends or padding.
TEST(ControllerParser, FibreChannelPairThisController) {
    const char* reply =
        "sho this\r\n"
        "Controller:\r\n"
        "        KXR59 ZG80900583 Software V85G-0, Hardware E12\r\n"
        "        NODE_ID          = 5000-1FE1-0000-0D60\r\n"
        "        ALLOCATION_CLASS = 3\r\n"
        "        SCSI_VERSION     = SCSI-3\r\n"
        "        Configured for dual-redundancy with ZG80900601\r\n"
        "            In dual-redundant configuration\r\n"
        "        Device Port SCSI address 7\r\n"
        "        Time: 10-MAR-2001 10:24:00\r\n"
        "        Command Console LUN is lun 0 (IDENTIFIER = 99)\r\n"
        "Host PORT_1:\r\n"
        "        Reported PORT_ID = 5000-1FE1-0000-0D61\r\n"
        "        PORT_1_PROFILE   = PLDA\r\n"
        "        PORT_1_TOPOLOGY  = LOOP_HARD (loop up)\r\n"
        "        PORT_1_AL_PA     = 71 (71 negotiated)\r\n"
        "Host PORT_2:\r\n"
        "        Reported PORT_ID = 5000-1FE1-0000-0D62\r\n"
        "        PORT_2_TOPOLOGY  = FABRIC (fabric up)\r\n"
        "        Address          = 210413\r\n"
        "        REMOTE_COPY = SITEA\r\n"
        "Cache:\r\n"
        "        256 megabyte write cache, version 0012\r\n"
        "        SCSI address 4\r\n"
        "Battery:\r\n"
        "        FULLY CHARGED\r\n"
        "KXR59> \r\n";
    ControllerRecord r = parse(reply, 10);
    EXPECT_EQ(r.modelName, "KXR59");
    EXPECT_EQ(r.serialNumber, "ZG80900583");
    EXPECT_EQ(r.softwareRevision, "V85G-0");
    EXPECT_EQ(r.hardwareRevision, "E12");
    EXPECT_EQ(r.nodeId, "5000-1FE1-0000-0D60");
    EXPECT_EQ(r.allocationClass, 3);
    EXPECT_EQ(r.scsiAddress, 7);  // the cache section's "SCSI address" line is never matched
    EXPECT_EQ(r.timeText, "10-MAR-2001 10:24:00");
    // Compared whole, so a stray bit fails too. The cache and battery headings account for
    // kCtlOtherSection, and the Command Console LUN line, which names a lun but no target, adds no
    // bit.
    EXPECT_EQ(r.flags, kCtlDualRedundant | kCtlScsi3 | kCtlOtherSection | kCtlControllerParsed |
                           kCtlHostPortParsed);
    // The blank after the prompt in the reply is dropped.
    EXPECT_EQ(r.prompt, "KXR59>");
    EXPECT_EQ(r.hostPorts[0].systemId, "5000-1FE1-0000-0D61");
    EXPECT_EQ(r.hostPorts[0].profile, "PLDA");
    // The value ends at the first blank, so the loop state in parentheses is left out. In the same
    // way "71 (71 negotiated)" gives 71 below.
    EXPECT_EQ(r.hostPorts[0].topology, "LOOP_HARD");
    EXPECT_EQ(r.hostPorts[0].alpa, 71);
    EXPECT_EQ(r.hostPorts[1].topology, "FABRIC");
    // The "Address" line does not say which port it belongs to; the heading above it decides that.
    EXPECT_EQ(r.hostPorts[1].address, 210413);
    // One REMOTE_COPY line gives both the switch and the name.
    EXPECT_TRUE(r.hostPorts[1].remoteCopyOn);
    EXPECT_EQ(r.hostPorts[1].remoteCopy, "SITEA");
    EXPECT_EQ(r.accessPort, -1);
}

// Near misses stand beside the real lines: "Not configured for dual-redundancy" contains most of
// the wording that sets the bit, and "single-cluster" differs from "multi-cluster" in one word.
// Neither may set a bit.
TEST(ControllerParser, RedundancyLines) {
    struct Case { const char* line; std::uint32_t flags; } cases[] = {
        {"Configured for dual-redundancy with ZG1", kCtlDualRedundant},
        {"Configured for MULTIBUS_FAILOVER with ZG1", kCtlMultibusFailover},
        {"Not configured for dual-redundancy", 0},
        {"Configured for multi-cluster", kCtlCluster},
        {"Configured for single-cluster", 0},
    };
    for (const auto& c : cases) {
        // Each line follows a complete controller line, the place where the parser meets it in a
        // real reply.
        std::string reply = std::string("Controller:\n  KXM59 ZG1 Software V85, Hardware A\n  ") +
                            c.line + "\n";
        ControllerRecord r = parse(reply, 9);
        // The mask leaves out bits such as kCtlControllerParsed, which the surrounding reply sets
        // by itself.
        EXPECT_EQ(r.flags & (kCtlDualRedundant | kCtlMultibusFailover | kCtlCluster), c.flags)
            << c.line;
    }
}

// Covers two layouts of the same data: the first port has targets and preferred targets on one
// line, the second has them on two. A "Host port:" heading without a number means the first port.
TEST(ControllerParser, ScsiHostPortTargetsAndPreferredSets) {
    const char* reply =
        "Controller:\n"
        "        KXM59 (C) ORVANE ZG64100176 Software V87S-0, Hardware B02\n"
        "        Not configured for dual-redundancy\n"
        "        SCSI address 7\n"
        "        Brindell LUN is lun 0\n"
        "Host port:\n"
        "        SCSI target(s) (0, 1, 3), Preferred target(s) (1)\n"
        "        TRANSFER_RATE_REQUESTED = 20MHZ\n"
        "        Host Functionality Mode = A\n"
        "        Brindell LUN is target 3, lun 2\n"
        "Host PORT_2:\n"
        "        SCSI target(s) (4, 5)\n"
        "        Preferred target(s) (0, 1)\n"
        "        Allocation class 2\n";
    ControllerRecord r = parse(reply, 9);
    EXPECT_EQ(r.modelName, "KXM59");
    EXPECT_EQ(r.serialNumber, "ZG64100176");
    EXPECT_EQ(r.softwareRevision, "V87S-0");
    EXPECT_EQ(r.flags & kCtlDualRedundant, 0u);
    EXPECT_EQ(r.flags & kCtlCommandLun, 0u);  // no "target" in the controller's line
    const HostPortRecord& p0 = r.hostPorts[0];
    // Each target number is a bit position: (0, 1, 3) gives 1 + 2 + 8 = 11, and the preferred (1)
    // gives 2.
    EXPECT_EQ(p0.targets, 0b1011u);
    EXPECT_EQ(p0.preferred, 0b10u);
    // Only the digits of "20MHZ" count.
    EXPECT_EQ(p0.transferRate, 20);
    EXPECT_EQ(p0.hostFunctionalityMode, 'A');
    // Unlike the controller's line, this one names a target as well as a lun, so it counts as a
    // command LUN and gives both numbers.
    EXPECT_TRUE(p0.commandLun);
    EXPECT_EQ(p0.commandLunTarget, 3);
    EXPECT_EQ(p0.commandLunLun, 2);
    EXPECT_EQ(r.hostPorts[1].targets, 0b110000u);
    // Targets 4 and 5 give 16 + 32 = 48, while the preferred 0 and 1 give 3. The preferred set is
    // kept as written, even though it names no target of this port.
    EXPECT_EQ(r.hostPorts[1].preferred, 0b11u);
    // On a SCSI port the plain "Allocation class" line goes into the same field that "BRTP
    // allocation class" fills on a QL port.
    EXPECT_EQ(r.hostPorts[1].brtpAllocationClass, 2);
    EXPECT_TRUE(r.flags & kCtlHostPortParsed);
    EXPECT_FALSE(r.flags & kCtlOtherSection);
}

// Type 11 reads its host ports with the QL keywords. Several of them contain another keyword or
// its opposite, so matching on a loose substring would give wrong values here.
TEST(ControllerParser, QlPortsAndTheAccessPortOfKxb) {
    const char* reply =
        "Controller:\n"
        "        KXB59 ZG70000001 Software V71B-2, Hardware C01\n"
        "        Configured for dual-redundancy with ZG70000002\n"
        "        SCSI address 6\n"
        "Host PORT_1:\n"
        "        Node name: PORTA1, valid, checksum is 5, 7\n"
        "        System ID 4711\n"
        "        Path A is ON\n"
        "        Path B is OFF\n"
        "        BRTP allocation class 1\n"
        "        QVTP allocation class 2\n"
        "        QL_ARBITRATION = SYNCHRONOUS\n"
        "        MAXIMUM_HOSTS = 16\n"
        "        QL_4K_PACKET_CAPABILITY\n"
        "        NOREMOTE_DISK_COPY_DATA\n"
        "Host PORT_2:\n"
        "        Invalid node name:\n"
        "        QL_ARBITRATION = ASYNCHRONOUS\n";
    // Without its first character the device name is "PORTA1", the node name of the first port,
    // hence accessPort 0.
    ControllerRecord r = parse(reply, 11, "$PORTA1");
    const HostPortRecord& p = r.hostPorts[0];
    EXPECT_EQ(p.nodeName, "PORTA1");
    EXPECT_TRUE(p.nodeNameValid);
    // The two numbers after "checksum is" go into separate fields, in the order they are written.
    EXPECT_EQ(p.nodeNumber1, 5);
    EXPECT_EQ(p.nodeNumber2, 7);
    EXPECT_EQ(p.systemId, "4711");
    EXPECT_TRUE(p.pathA);
    EXPECT_FALSE(p.pathB);
    EXPECT_EQ(p.brtpAllocationClass, 1);
    EXPECT_EQ(p.qvtpAllocationClass, 2);
    EXPECT_TRUE(p.arbitration);
    EXPECT_EQ(p.maximumHosts, 16);
    EXPECT_TRUE(p.packet4k);
    // "NOREMOTE_DISK_COPY_DATA" contains the keyword that switches the option on, and must still
    // leave it off.
    EXPECT_FALSE(p.remoteDiskCopyData);
    EXPECT_FALSE(r.hostPorts[1].nodeNameValid);
    // "ASYNCHRONOUS" contains "SYNCHRONOUS", so the whole word has to decide.
    EXPECT_FALSE(r.hostPorts[1].arbitration);
    EXPECT_EQ(r.accessPort, 0);
}

// The model type selects the keyword table. Type 5 knows "Host path" but not "Path A", so the Path
// A line in the reply must leave pathA false.
TEST(ControllerParser, KxnPortUsesItsOwnTable) {
    const char* reply =
        "Controller:\n"
        "        KXN37 ZG50000009 Software V30, Hardware A01\n"
        "Host port:\n"
        "        Node name: NODE7, invalid, checksum is 1, 2\n"
        "        Host path is ON\n"
        "        Path A is ON\n"  // a QL keyword, not one of this table
        "        REMOTE_DISK_COPY_DATA\n";
    ControllerRecord r = parse(reply, 5, "XNODE7");
    EXPECT_EQ(r.hostPorts[0].nodeName, "NODE7");
    // "invalid" contains "valid" but must not count as it. The name is kept all the same, and the
    // access port below is still found by it.
    EXPECT_FALSE(r.hostPorts[0].nodeNameValid);
    EXPECT_TRUE(r.hostPorts[0].hostPath);
    EXPECT_FALSE(r.hostPorts[0].pathA);
    EXPECT_TRUE(r.hostPorts[0].remoteDiskCopyData);
    EXPECT_EQ(r.accessPort, 0);
}

TEST(ControllerParser, MissingSectionsAndOverlongLines) {
    // No host-port heading: both port records stay empty and bit 25 stays clear.
    ControllerRecord r = parse("Controller:\n  KXR38 ZG1 Software V85A, Hardware A\n", 12);
    EXPECT_EQ(r.hostPorts[0], HostPortRecord{});
    EXPECT_EQ(r.hostPorts[1], HostPortRecord{});
    EXPECT_FALSE(r.flags & kCtlHostPortParsed);
    EXPECT_TRUE(r.flags & kCtlControllerParsed);

    // Lines after "Cache:" never reach the controller keywords.
    r = parse("Cache:\n  Configured for dual-redundancy\n  KXR59 A B C Hardware D\n", 10);
    // Compared whole: kCtlControllerParsed must stay clear as well, since there was no
    // "Controller:" heading.
    EXPECT_EQ(r.flags, kCtlOtherSection);
    EXPECT_EQ(r.serialNumber, "");

    // A line far longer than a line may be, and words longer than their fields, stay bounded.
    std::string longWord(400, 'X');
    r = parse("Controller:\n  KXR59 " + longWord + " Software " + longWord + " Hardware E\n" +
                  "  NODE_ID = " + longWord + "\n" + longWord + "\n",
              10);
    // Words of 400 characters must be cut to their fields: at most 10 for the serial, 8 for the
    // revision and kCtlLineMax for a node id.
    EXPECT_LE(r.serialNumber.size(), 10u);
    EXPECT_LE(r.softwareRevision.size(), 8u);
    EXPECT_LE(r.nodeId.size(), kCtlLineMax);
    // The last line is taken as the prompt even without a ">", and is cut to 16 characters.
    EXPECT_EQ(r.prompt, std::string(16, 'X'));

    // Empty reply: everything zero.
    r = parse("", 10);
    EXPECT_EQ(r, ControllerRecord{});
}

// ---- through the SCSI layer -------------------------------------------------------------

TEST(ParseControllers, ReadsOtherOnlyForAPairAndClearsTheModelEachTime) {
    kxtest::EmulatedSubsystem sub(2);
    sub.backend->setReply("show this_controller full",
                          "Controller:\n  KXR59 ZG00000001 Software V85P-0, Hardware E01\n"
                          "  Configured for dual-redundancy with ZG00000002\n");
    sub.backend->setReply("show other_controller full",
                          "Controller:\n  KXR59 ZG00000002 Software V85P-0, Hardware E01\n");
    auto rec = kxtest::recordFor({sub.commandLun(0)});
    rec->modelType = 10;
    // An assertion that ends the test, because the parses below need the open device.
    ASSERT_NE(ScsiDevOpen(*rec), nullptr);
    ParseContext ctx;
    ctx.record = rec.get();
    EXPECT_EQ(ParseControllers(ctx), 1);
    EXPECT_EQ(ctx.model.controllers[0].serialNumber, "ZG00000001");
    EXPECT_EQ(ctx.model.controllers[1].serialNumber, "ZG00000002");
    EXPECT_EQ(ctx.model.controllers[0].softwareRevision, "V85P-0");

    sub.backend->setReply("show this_controller full",
                          "Controller:\n  KXR59 ZG00000001 Software V86A-0, Hardware E01\n"
                          "  Not configured for dual-redundancy\n");
    EXPECT_EQ(ParseControllers(ctx), 1);
    EXPECT_EQ(ctx.model.controllers[0].softwareRevision, "V86A-0");
    // The first parse filled this record. It must be empty now, or a former partner would outlive
    // the change to a single controller.
    EXPECT_EQ(ctx.model.controllers[1], ControllerRecord{});

    sub.backend->setReply("show this_controller full", "");
    // The result is 1 even when nothing could be read, so a caller has to look at the record or
    // its flags to see whether there is data.
    EXPECT_EQ(ParseControllers(ctx), 1);
    EXPECT_EQ(ctx.model.controllers[0], ControllerRecord{});
    auto commands = sub.front->cliCommands();
    // One per show command: the pair takes two, the single controller one and the empty reply one,
    // 2 + 1 + 1 = 4. The other controller was asked only in the first parse.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "clear_errors cli"), 4);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "show other_controller full"), 1);
}
