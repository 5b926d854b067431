// The bus scan of a host whose buses hold emulated controller pairs, and its rows in
// storage.ini through the agent's start-up reader.
#include <gtest/gtest.h>

#include <cstdio>

#include "agent/scan/model_table.h"
#include "agent/scan/pelmore.h"
#include "agent/vn_agent/agent.h"
#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/agent/agent_fixture.h"

using namespace agent;

namespace {

// One emulated subsystem on a SCSI port of this process: each controller's command LUN,
// and one unit LUN per controller seen by the host as a physical drive.
struct HostPort {
    // The LUNs are presented and their name requests collected before the port is attached, so the
    // port appears with its drives in place. Requests are made in controller order, which is why
    // drive(c) can index reg.names by controller.
    explicit HostPort(kxsim::Subsystem s) {
        pair = std::make_shared<kxsim::ControllerPair>(std::move(s));
        front = kxsim::makePairScsiFront(pair);
        std::vector<platform::ScsiNameRequest> names;
        for (int c = 0; c < pair->snapshot().controllerCount(); ++c) {
            // Each unit sits at LUN 1 of target c, with unit number 101 for controller 0 and 102
            // for controller 1.
            front->present({c, {0, c, 1}, false, 101 + c});
            names.push_back({{0, c, 1}, true, false});
        }
        reg = platform::attachScsiPort(front->port(), names);
    }
    ~HostPort() { platform::detachScsiPort(reg.port); }
    std::string commandLun(int c) const {
        char n[32];
        // Port 2 and controller 1 give BLN2:00:01:00; the last field is LUN 0, apart from the unit
        // at LUN 1.
        std::snprintf(n, sizeof n, "BLN%d:00:%02d:00", reg.port, c);
        return n;
    }
    std::string drive(int c) const { return reg.names[static_cast<std::size_t>(c)].name; }
    std::string serial(int c) { return pair->snapshot().controllers[c].serial; }

    std::shared_ptr<kxsim::ControllerPair> pair;
    std::shared_ptr<sim::scsi::ControllerScsiFront> front;
    platform::ScsiPortRegistration reg;
};

kxsim::Subsystem singleKxm59() {
    // Starts from the default pair and turns it into a single controller, so just the fields that
    // tell the two subsystems apart are set here.
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    kxsim::Controller& c = s.controllers[0];
    c.model = "KXM59";
    c.serial = "ZG64100176";
    c.firmware = "V87S-0";
    return s;
}

class EmulatedHost : public ::testing::Test {
protected:
    void SetUp() override {
        platform::overrideSetting("KX_SCSI_SG", "off");
        // The pair is attached before the single controller, and the tests expect the scan to
        // report them in that order.
        dual = std::make_unique<HostPort>(kxsim::defaultKxr59Subsystem());
        single = std::make_unique<HostPort>(singleKxm59());
        install = kxtest::makeAgentInstall();
        ASSERT_EQ(GetConfig(), 0);
        UseScsiScan(agentHooks());
    }
    std::string storage() {
        std::string t;
        platform::readFile(install.etc("storage.ini"), t);
        return t;
    }
    std::string dualRow(const std::string& head) {
        // The count of 3 covers the devices listed after it: the second command LUN and both
        // drives. The first command LUN fills the two fields before the count and is not counted.
        return head + "|10|0|" + dual->serial(0) + "|" + dual->serial(1) + "|V86P|" +
               dual->commandLun(0) + "|" + dual->commandLun(0) + "|3|" + dual->commandLun(1) +
               "|" + dual->drive(0) + "|" + dual->drive(1) + "|\n";
    }
    std::string singleRow(const std::string& head) {
        // Without a partner the second serial is N/A and the drive is the one device counted.
        return head + "|9|0|ZG64100176|N/A|V87S|" + single->commandLun(0) + "|" +
               single->commandLun(0) + "|1|" + single->drive(0) + "|\n";
    }

    std::unique_ptr<HostPort> dual, single;
    kxtest::AgentInstall install;
};

}  // namespace

TEST_F(EmulatedHost, ScanFindsThePairAndTheSingleController) {
    SubsystemList found = Pelmore();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(ModelTypeName(found[0]->modelType), "KXR59");
    EXPECT_EQ(found[0]->productId, "KXR59");
    EXPECT_EQ(found[0]->thisSerial, dual->serial(0));
    EXPECT_EQ(found[0]->otherSerial, dual->serial(1));
    EXPECT_EQ(ModelTypeName(found[1]->modelType), "KXM59");
    EXPECT_EQ(found[1]->otherSerial, "N/A");
}

TEST_F(EmulatedHost, AFirstScanWritesOneRowPerSubsystemAndARescanKeepsThem) {
    // With no storage.ini the reader has to scan, and names and default values are made up for the
    // rows.
    std::remove(install.etc("storage.ini").c_str());
    ASSERT_EQ(GetStgParms(), 2);
    EXPECT_EQ(storage(), dualRow("subsys1|300|30") + singleRow("subsys2|300|30"));
    const auto& list = agentState().subsystems;
    EXPECT_EQ(list[0]->productId, "KXR59");
    EXPECT_EQ(list[0]->releasePrefix, "V86");
    EXPECT_EQ(list[1]->productId, "KXM59");
    EXPECT_EQ(list[1]->releasePrefix, "V87");
    // The release was read under the controller lock, and the lock was given back.
    EXPECT_EQ(dual->front->lockPage(0)[2] & 1, 0);

    // The user names the subsystems; a forced rescan keeps the rows and their names.
    EXPECT_TRUE(platform::writeFileAtomic(install.etc("storage.ini"),
                              dualRow("lab|120|30") + singleRow("tape room|600|30")));
    // Forces a scan although storage.ini already has rows.
    agentState().scanMode = 's';
    ASSERT_EQ(GetStgParms(), 2);
    EXPECT_EQ(storage(), dualRow("lab|120|30") + singleRow("tape room|600|30"));
    EXPECT_EQ(agentState().subsystems[1]->name, "tape room");
}

TEST_F(EmulatedHost, ARescanAddsANewSubsystemAfterTheKnownOnes) {
    EXPECT_TRUE(platform::writeFileAtomic(install.etc("storage.ini"), singleRow("tape room|600|30")));
    agentState().scanMode = 's';
    ASSERT_EQ(GetStgParms(), 2);
    // Rows come out in scan order, so the new pair stands before the row that was already in the
    // file. Its third field is 0, where a first scan writes 30.
    EXPECT_EQ(storage(), dualRow("subsys1|300|0") + singleRow("tape room|600|30"));
}
