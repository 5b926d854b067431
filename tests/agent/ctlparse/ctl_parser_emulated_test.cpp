// The show-output parser on emulated controllers of each host-port family, with the
// replies read over SCSI as the code load reads them.
#include <gtest/gtest.h>

#include <cstdio>

#include "agent/ctlparse/ctl_parser.h"
#include "agent/scan/model_table.h"
#include "agent/scsi_win/scsi_layer.h"
#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/support/test_support.h"

using namespace agent;

namespace {

// Puts a subsystem on a SCSI port of its own for as long as the object lives. The pair holds the
// state, the front serves it as SCSI, and the port number from the attach goes into the device
// names that parse() opens. Two of these can be alive together, because each names its devices by
// its own port.
struct Emulated {
    explicit Emulated(kxsim::Subsystem s) {
        pair = std::make_shared<kxsim::ControllerPair>(std::move(s));
        front = kxsim::makePairScsiFront(pair);
        reg = platform::attachScsiPort(front->port(), {});
    }
    // The body runs before the members are destroyed, so the port is detached while the front it
    // was attached with still exists.
    ~Emulated() { platform::detachScsiPort(reg.port); }

    // Parses both controllers through the command LUN of `slot`, as the code load does.
    ControllerModel parse(int modelType, const std::string& accessDevice = "", int slot = 0) {
        // Port 2 and slot 1 give "BLN2:00:01:00", the command LUN of the second controller.
        char name[32];
        std::snprintf(name, sizeof name, "BLN%d:00:%02d:00", reg.port, slot);
        SubsystemRecord rec;
        rec.currentDevice = name;
        rec.modelType = modelType;
        EXPECT_NE(ScsiDevOpen(rec), nullptr);
        // Replaced only after the open: a name such as "!NODEB" is there for matching against node
        // names, while the open needs the BLN name.
        if (!accessDevice.empty()) rec.currentDevice = accessDevice;  // names the access port
        ParseContext ctx;
        ctx.record = &rec;
        EXPECT_EQ(ParseControllers(ctx), 1);
        ScsiDevClose(rec);
        return ctx.model;
    }

    std::shared_ptr<kxsim::ControllerPair> pair;
    std::shared_ptr<sim::scsi::ControllerScsiFront> front;
    platform::ScsiPortRegistration reg;
};

// Both controllers get the same model but different firmware, "V87S-0" and "V87S-1", so a test can
// tell whose reply ended up in which record.
kxsim::Subsystem family(const std::string& model, kxsim::Redundancy redundancy) {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.redundancy = redundancy;
    for (int i = 0; i < 2; ++i) {
        kxsim::Controller& c = s.controllers[i];
        c.model = model;
        c.firmware = i == 0 ? "V87S-0" : "V87S-1";
    }
    return s;
}

class ParserOnEmulator : public ::testing::Test {
protected:
    // Set here because SetUp runs before the test body, and so before an Emulated attaches its
    // port.
    void SetUp() override { platform::overrideSetting("KX_SCSI_SG", "off"); }
};

}  // namespace

TEST_F(ParserOnEmulator, FibreChannelPairThroughEitherController) {
    Emulated e(kxsim::defaultKxr59Subsystem());
    const kxsim::Subsystem s = e.pair->snapshot();
    // The first record is the controller that was asked, not controller 0. Through slot 1 the
    // record at index 0 must hold the serial of controllers[1], and the record at index 1 that of
    // controllers[1 - 1].
    for (int slot = 0; slot < 2; ++slot) {
        ControllerModel m = e.parse(10, "", slot);
        const ControllerRecord& self = m.controllers[0];
        const ControllerRecord& other = m.controllers[1];
        EXPECT_EQ(self.modelName, "KXR59");
        EXPECT_EQ(self.serialNumber, s.controllers[slot].serial);
        EXPECT_EQ(other.serialNumber, s.controllers[1 - slot].serial);
        EXPECT_EQ(self.softwareRevision, "V86P-0");
        // Masking with both bits checks in one comparison that the dual bit is set and the
        // multibus bit is clear.
        EXPECT_EQ(self.flags & (kCtlDualRedundant | kCtlMultibusFailover), kCtlDualRedundant);
        EXPECT_TRUE(self.flags & kCtlControllerParsed);
        EXPECT_TRUE(self.flags & kCtlHostPortParsed);
        EXPECT_TRUE(self.flags & kCtlScsi3);
        EXPECT_EQ(self.hostPorts[0].systemId, s.controllers[slot].ports[0].portId);
        EXPECT_EQ(self.hostPorts[1].topology, s.controllers[slot].ports[1].topology);
        // The record holds a number and the emulator a text, so the number is turned back into
        // digits to compare them.
        EXPECT_EQ(std::to_string(self.hostPorts[0].address), s.controllers[slot].ports[0].address);
        EXPECT_TRUE(self.hostPorts[1].remoteCopyOn);
        EXPECT_EQ(self.prompt, "KXR59>");
    }
}

TEST_F(ParserOnEmulator, MultibusFailoverPairIsReadWhole) {
    Emulated e(family("KXR38", kxsim::Redundancy::Multibus));
    ControllerModel m = e.parse(12);
    EXPECT_EQ(m.controllers[0].modelName, "KXR38");
    EXPECT_TRUE(m.controllers[0].flags & kCtlMultibusFailover);
    EXPECT_FALSE(m.controllers[0].flags & kCtlDualRedundant);
    // The second controller is read for a multibus pair too, although the dual-redundancy bit is
    // clear. Its own revision shows that the record is not a copy of the first.
    EXPECT_EQ(m.controllers[1].softwareRevision, "V87S-1");
}

TEST_F(ParserOnEmulator, ScsiHostPortOfASingleController) {
    kxsim::Subsystem s = family("KXM59", kxsim::Redundancy::Single);
    s.controllers[0].ports[0].targets = {0, 1, 3};
    s.controllers[0].ports[0].preferredTargets = {0, 1};
    s.controllers[0].ports[0].transferRate = "10";
    // The model, serial and revision checks below must hold with this variant of the controller's
    // text as well.
    s.controllers[0].copyrightLine = true;
    Emulated e(s);
    ControllerModel m = e.parse(GetControllerType("KXM59"));
    const ControllerRecord& c = m.controllers[0];
    EXPECT_EQ(c.modelName, "KXM59");
    EXPECT_EQ(c.serialNumber, s.controllers[0].serial);
    EXPECT_EQ(c.softwareRevision, "V87S-0");
    EXPECT_EQ(c.flags & (kCtlDualRedundant | kCtlMultibusFailover), 0u);
    // Targets become bits: 0, 1 and 3 give 1 + 2 + 8 = 0b1011, and the preferred 0 and 1 give
    // 0b11.
    EXPECT_EQ(c.hostPorts[0].targets, 0b1011u);
    EXPECT_EQ(c.hostPorts[0].preferred, 0b11u);
    EXPECT_EQ(c.hostPorts[0].transferRate, 10);
    EXPECT_TRUE(c.hostPorts[0].commandLun);
    // A single controller: the other record is never read.
    EXPECT_EQ(m.controllers[1], ControllerRecord{});
}

TEST_F(ParserOnEmulator, QlAndSinglePathHostPorts) {
    kxsim::Subsystem ql = family("KXB59", kxsim::Redundancy::Dual);
    ql.controllers[0].ports[0].nodeName = "NODEA";
    // The ports get different node names so that an access device can match only one of them.
    ql.controllers[0].ports[1].nodeName = "NODEB";
    ql.controllers[0].ports[1].pathB = false;
    ql.controllers[0].ports[1].qvtpAllocationClass = 4;
    Emulated e(ql);
    // The node name follows one leading character. "NODEB" is the name of the second port, so
    // accessPort becomes 1.
    ControllerModel m = e.parse(GetControllerType("KXB59"), "!NODEB");
    const ControllerRecord& c = m.controllers[0];
    EXPECT_EQ(c.modelName, "KXB59");
    EXPECT_TRUE(c.flags & kCtlDualRedundant);
    EXPECT_EQ(c.hostPorts[0].nodeName, "NODEA");
    EXPECT_TRUE(c.hostPorts[0].nodeNameValid);
    EXPECT_TRUE(c.hostPorts[1].pathA);
    EXPECT_FALSE(c.hostPorts[1].pathB);
    EXPECT_EQ(c.hostPorts[1].qvtpAllocationClass, 4);
    EXPECT_EQ(c.accessPort, 1);
    EXPECT_EQ(m.controllers[1].serialNumber, ql.controllers[1].serial);

    // A single-path model, attached while the first emulator is still on its port. Here the
    // leading character is a letter, and "HOSTX" must still match port 0.
    kxsim::Subsystem kxn = family("KXN37", kxsim::Redundancy::Single);
    kxn.controllers[0].ports[0].nodeName = "HOSTX";
    kxn.controllers[0].ports[0].hostPath = false;
    kxn.controllers[0].ports[0].maximumHosts = 8;
    Emulated n(kxn);
    m = n.parse(GetControllerType("KXN37"), "xHOSTX");
    EXPECT_EQ(m.controllers[0].modelName, "KXN37");
    EXPECT_EQ(m.controllers[0].hostPorts[0].nodeName, "HOSTX");
    EXPECT_FALSE(m.controllers[0].hostPorts[0].hostPath);
    EXPECT_EQ(m.controllers[0].hostPorts[0].maximumHosts, 8);
    EXPECT_EQ(m.controllers[0].accessPort, 0);
}
