// The bus scan over emulated controllers on this process's SCSI ports, and its rows in
// storage.ini through the agent's start-up reader.
#include <gtest/gtest.h>

#include "agent/scan/model_table.h"
#include "agent/scan/pelmore.h"
#include "agent/scsi_win/scsi_layer.h"
#include "agent/vn_agent/agent.h"
#include "platform/base/settings.h"
#include "tests/agent/agent_fixture.h"
#include "tests/agent/scsi_win/emulated_controllers.h"

using namespace agent;
using kxtest::EmulatedSubsystem;

namespace {

// A host with a dual KXR59 pair (one unit LUN per controller) and a single KXM59 (one unit
// LUN), each on a port of its own.
class ScannedHost : public ::testing::Test {
protected:
    void SetUp() override {
        platform::overrideSetting("KX_SCSI_SG", "off");
        pair = std::make_unique<EmulatedSubsystem>(2, 1);
        pair->backend->setReply("show release_version", "Release V85P-0 of 12-MAR-2001\n");
        single = std::make_unique<EmulatedSubsystem>(1, 1);
        single->backend->setIdentity(0, {"ORVANE", "KXM59", "V87S", "ZG00000011", ""});
        single->backend->setCabinet(1, 1);
        single->backend->setReply("show release_version", "Release V87S\n");
    }
    std::string drive(EmulatedSubsystem& s, int i) { return s.registration.names[i].name; }

    std::unique_ptr<EmulatedSubsystem> pair, single;
};

}  // namespace

TEST_F(ScannedHost, DeviceListHoldsCommandLunsThenPhysicalDrives) {
    auto list = ScsiGetDeviceList();
    std::vector<std::string> names;
    for (const auto& n : list) names.push_back(n.name);
    EXPECT_EQ(names, (std::vector<std::string>{pair->commandLun(0), pair->commandLun(1),
                                               single->commandLun(0), drive(*pair, 0),
                                               drive(*pair, 1), drive(*single, 0)}));
    EXPECT_EQ(list[1].port, pair->registration.port);
    EXPECT_EQ(list[1].target, 1);
}

TEST_F(ScannedHost, ScanGroupsDevicesByControllerPair) {
    // A controller of an unknown model and one of a foreign vendor are passed over.
    EmulatedSubsystem unknown(1), foreign(1);
    unknown.backend->setIdentity(0, {"QTV", "KXM19", "V10", "ZG00000021", ""});
    foreign.backend->setIdentity(0, {"ORVANEX", "KXR59", "V85P", "ZG00000031", ""});

    SubsystemList found = Pelmore();
    ASSERT_EQ(found.size(), 2u);
    const SubsystemRecord& a = *found[0];
    EXPECT_EQ(a.modelType, 10);
    EXPECT_EQ(ModelTypeName(a.modelType), "KXR59");
    EXPECT_EQ(a.thisSerial, "ZG00000001");
    EXPECT_EQ(a.otherSerial, "ZG00000002");
    EXPECT_EQ(a.productId, "KXR59");
    EXPECT_EQ(a.firmware, "V85P");
    EXPECT_EQ(a.cabinetMonitorType, 0);
    EXPECT_EQ(a.blnDevice, pair->commandLun(0));
    std::vector<std::string> devices;
    for (const auto& d : a.devices) devices.push_back(d.name);
    EXPECT_EQ(devices, (std::vector<std::string>{pair->commandLun(1), drive(*pair, 0),
                                                 drive(*pair, 1)}));
    EXPECT_EQ(a.deviceCount, 3);
    EXPECT_EQ(a.openDevice, nullptr);
    EXPECT_TRUE(a.name.empty());

    const SubsystemRecord& b = *found[1];
    EXPECT_EQ(b.modelType, 9);
    EXPECT_EQ(b.thisSerial, "ZG00000011");
    EXPECT_EQ(b.otherSerial, "N/A");
    EXPECT_EQ(b.cabinetMonitorType, 2);
    EXPECT_EQ(b.blnDevice, single->commandLun(0));
    ASSERT_EQ(b.devices.size(), 1u);
    EXPECT_EQ(b.devices[0].name, drive(*single, 0));
}

TEST(Scan, EachSubsystemKeepsItsFirstCommandLunAndLosesNone) {
    platform::overrideSetting("KX_SCSI_SG", "off");
    // Subsystem A's two command LUNs reach the host through ports on either side of
    // subsystem B's: x of A, then B, then y of A.
    auto state = std::make_shared<kxtest::CannedController>(2);
    EmulatedSubsystem x(state, {{0, {0, 0, 0}, true, -1}});
    EmulatedSubsystem b(1);
    b.backend->setIdentity(0, {"VTR", "TW2479", "V90A", "ZG00000041", ""});
    EmulatedSubsystem y(state, {{1, {0, 1, 0}, true, -1}});

    SubsystemList found = Pelmore();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->blnDevice, x.commandLun(0));
    ASSERT_EQ(found[0]->devices.size(), 1u);
    EXPECT_EQ(found[0]->devices[0].name, y.commandLun(1));
    EXPECT_EQ(found[1]->modelType, 10);  // TW2479
    EXPECT_EQ(found[1]->blnDevice, b.commandLun(0));
}

TEST(Scan, NothingToFind) {
    platform::overrideSetting("KX_SCSI_SG", "off");
    EXPECT_TRUE(Pelmore().empty());
    EXPECT_EQ(ReleasePrefix("Release V85P-0\n"), "V85");
    EXPECT_EQ(ReleasePrefix("x\nRelease:   AB\n"), "AB");
    EXPECT_EQ(ReleasePrefix("no release here"), "");
}

// ---- storage.ini through the agent's start-up reader --------------------------------------

class ScanIntoStorage : public ScannedHost {
protected:
    void SetUp() override {
        ScannedHost::SetUp();
        install = kxtest::makeAgentInstall();
        ASSERT_EQ(GetConfig(), 0);
        UseScsiScan(agentHooks());
    }
    std::string storage() {
        std::string t;
        platform::readFile(install.etc("storage.ini"), t);
        return t;
    }
    std::string pairRow(const std::string& head) {
        return head + "|10|0|ZG00000001|ZG00000002|V85P|" + pair->commandLun(0) + "|" +
               pair->commandLun(0) + "|3|" + pair->commandLun(1) + "|" + drive(*pair, 0) + "|" +
               drive(*pair, 1) + "|\n";
    }
    std::string singleRow(const std::string& head) {
        return head + "|9|2|ZG00000011|N/A|V87S|" + single->commandLun(0) + "|" +
               single->commandLun(0) + "|1|" + drive(*single, 0) + "|\n";
    }
    kxtest::AgentInstall install;
};

TEST_F(ScanIntoStorage, AHostWithoutSubsystemListGetsOneRowPerSubsystem) {
    std::remove(install.etc("storage.ini").c_str());
    ASSERT_EQ(GetStgParms(), 2);
    EXPECT_EQ(storage(), pairRow("subsys1|300|30") + singleRow("subsys2|300|30"));
    auto& list = agentState().subsystems;
    EXPECT_EQ(list[0]->productId, "KXR59");
    EXPECT_EQ(list[0]->releasePrefix, "V85");
    EXPECT_EQ(list[1]->productId, "KXM59");
    EXPECT_EQ(list[1]->releasePrefix, "V87");
    EXPECT_EQ(list[0]->currentDevice, pair->commandLun(0));
    // The release was read under the controller lock, which is free again.
    EXPECT_EQ(pair->front->lockPage(0)[2] & 1, 0);
}

TEST_F(ScanIntoStorage, ARescanKeepsRowsAndTheirNames) {
    EXPECT_TRUE(platform::writeFileAtomic(
        install.etc("storage.ini"),
        "# lab subsystems\n"
        "lab|120|7|10|0|ZG00000002|ZG00000001|V85A|BLN9:00:00:00|BLN9:00:00:00|1|BLN9:00:00:00|\n"
        "gone|300|30|4|0|ZG00000099|N/A|V30|BLN8:00:00:00|none|1|BLN8:00:00:00|\n"));
    agentState().scanMode = 's';
    ASSERT_EQ(GetStgParms(), 2);
    // Rows of the file whose controller was not found are kept disabled, after the comments.
    EXPECT_EQ(storage(), pairRow("lab|120|7") + singleRow("subsys1|300|0") +
                             "# lab subsystems\n#gone|300|30|4|0|ZG00000099|N/A|V30|BLN8:00:00:00|none|1|"
                             "BLN8:00:00:00|\n");

    // A second scan finds the same controllers: nothing changes.
    const std::string before = storage();
    ASSERT_EQ(GetStgParms(), 2);
    EXPECT_EQ(storage(), before);
}
