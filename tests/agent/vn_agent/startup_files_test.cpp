// The start-up readers over files in a temporary installation, with a stand-in bus scan.
#include <gtest/gtest.h>

#include "agent/vn_agent/agent.h"
#include "platform/eventlog/eventlog.h"
#include "tests/agent/agent_fixture.h"

namespace agent {
namespace {

// Builds what a scan reports for one controller. Name and current device stay unset, for
// GetStgParms to fill in. The access device gets an "x" at its end so that a written row shows
// which field each text came from.
std::unique_ptr<SubsystemRecord> foundSubsystem(const std::string& thisSerial,
                                                const std::string& device) {
    auto r = std::make_unique<SubsystemRecord>();
    r->modelType = 10;
    r->thisSerial = thisSerial;
    r->otherSerial = "N/A";
    r->firmware = "V85P";
    r->blnDevice = device;
    r->devices.push_back(AccessDeviceNode{device + "x"});
    r->deviceCount = 1;
    return r;
}

// Gives each test its own temporary installation with a loaded configuration. The tests write
// storage.ini or client.ini, choose a scan mode and the scan's finds, then call the reader and
// check its return value, the agent's state and the file it leaves behind.
class StartupFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The agent's state lives as long as the process: start each test from a fresh one.
        agentHooks() = AgentHooks{};
        agentState().scanMode = 'n';
        agentState().failover = true;
        agentState().subsystems.clear();
        // The installation has to exist before GetConfig runs; the folder check then proves that
        // the configuration came from it and not from a real one.
        install_ = kxtest::makeAgentInstall();
        ASSERT_EQ(GetConfig(), 0);
        EXPECT_EQ(agentState().config.installFolder, install_.install);
    }
    void storage(const std::string& text) {
        EXPECT_TRUE(platform::writeFileAtomic(install_.etc("storage.ini"), text));
    }
    std::string storageText() {
        std::string t;
        platform::readFile(install_.etc("storage.ini"), t);
        return t;
    }
    // The finds are captured by value because the hook runs after this call has returned. Each
    // scan builds new records, as the list it returns owns them.
    void scanFinds(std::vector<std::pair<std::string, std::string>> finds) {
        agentHooks().Pelmore = [finds] {
            SubsystemList l;
            for (const auto& [serial, device] : finds) l.push_back(foundSubsystem(serial, device));
            return l;
        };
    }
    kxtest::AgentInstall install_;
};

TEST_F(StartupFiles, PlainReadDropsTypesMinusOneAndOne) {
    // Five rows, two survivors: "#off" is disabled, "one" and "minus" are dropped for their types,
    // and the fixture's row and "two" stay. An interval of -1 does not drop a row.
    storage(std::string(kxtest::kStorageRow) +
            "#off|300|30|10|0|ZG00000001|N/A|V85P|d|none|1|d|\n"
            "one|300|30|1|0|ZG00000002|N/A|V85P|d|none|1|d|\n"
            "minus|300|30|-1|0|ZG00000003|N/A|V85P|d|none|1|d|\n"
            "two|-1|30|4|2|ZG00000004|N/A|V85P|d|none|0|\n");
    EXPECT_EQ(GetStgParms(), 2);
    auto& list = agentState().subsystems;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name, "sub1");
    EXPECT_EQ(list[0]->texts.status(), "99999999999");
    EXPECT_EQ(list[0]->productId, "Data unavailable");
    EXPECT_EQ(list[1]->texts.fan(), "9999999999, 9999999999, 9999999999, 9999999999");
    EXPECT_TRUE(list[1]->cabinets[3]);
    EXPECT_FALSE(agentState().failover);  // the count-0 row turns failover off
}

TEST_F(StartupFiles, EmptyOrBrokenListsFail) {
    // 0 means the file was read but left no subsystem, whether it was empty or its rows were all
    // dropped. -1 means a malformed row, or no file and nothing to replace it.
    storage("");
    EXPECT_EQ(GetStgParms(), 0);
    storage("one|300|30|1|0|ZG00000002|N/A|V85P|d|none|1|d|\n");
    EXPECT_EQ(GetStgParms(), 0);
    storage("bad|300|30|10|0|short|N/A|V85P|d|none|1|d|\n");
    EXPECT_EQ(GetStgParms(), -1);
    std::remove(install_.etc("storage.ini").c_str());
    agentState().scanMode = 'S';
    EXPECT_EQ(GetStgParms(), -1);
    agentState().scanMode = 'n';
    EXPECT_EQ(GetStgParms(), -1);  // no file, and no controller found by the scan
}

TEST_F(StartupFiles, ForcedScanMergesByControllerSerial) {
    // Traced by serial: "lab" is matched through its second serial and keeps its name, interval
    // and reserved number. "gone" matches nothing and gets disabled. "#off" is matched but stays
    // off, and its controller is not added again as new. ZGEEEEEEEE is in no row, so it becomes
    // "subsys1".
    storage("! a comment line\n"
            "lab|60|7|10|0|ZGAAAAAAAA|ZGBBBBBBBB|V85P|old|none|1|old|\n"
            "gone|60|7|10|0|ZGCCCCCCCC|N/A|V85P|old|none|1|old|\n"
            "#off|300|30|10|0|ZGDDDDDDDD|N/A|V85P|old|none|1|old|\n"
            "\n");
    scanFinds({{"ZGBBBBBBBB", "BLN1:00:00:00"}, {"ZGDDDDDDDD", "BLN1:00:02:00"},
               {"ZGEEEEEEEE", "BLN1:00:03:00"}});
    // With 's' the scan runs although storage.ini exists.
    agentState().scanMode = 's';
    EXPECT_EQ(GetStgParms(), 2);
    auto& list = agentState().subsystems;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name, "lab");
    EXPECT_EQ(list[0]->monitorInterval, 60);
    EXPECT_EQ(list[0]->currentDevice, "BLN1:00:00:00");
    EXPECT_EQ(list[1]->name, "subsys1");
    EXPECT_EQ(list[1]->monitorInterval, 300);
    // Active rows come first, then comments, then disabled rows; the blank line is dropped. "lab"
    // now carries the serial that was found, with its other serial reset to N/A.
    EXPECT_EQ(storageText(),
              "lab|60|7|10|0|ZGBBBBBBBB|N/A|V85P|BLN1:00:00:00|BLN1:00:00:00|1|BLN1:00:00:00x|\n"
              "subsys1|300|0|10|0|ZGEEEEEEEE|N/A|V85P|BLN1:00:03:00|BLN1:00:03:00|1|BLN1:00:03:00x|\n"
              "! a comment line\n"
              "#gone|60|7|10|0|ZGCCCCCCCC|N/A|V85P|old|none|1|old|\n"
              "#off|300|30|10|0|ZGDDDDDDDD|N/A|V85P|old|none|1|old|\n");
}

// A forced scan reads only name, interval, reserved number and serials of a row: one broken
// elsewhere (a device count without its devices) is merged or kept disabled, not refused.
TEST_F(StartupFiles, AForcedScanMergesARowBrokenOnlyInTheFieldsItRewrites) {
    storage("lab|60|7|10|0|ZGAAAAAAAA|N/A|V85P|old|none|3|old|\n"
            "gone|60|7|10|0|ZGCCCCCCCC|N/A||old|\n");
    scanFinds({{"ZGAAAAAAAA", "BLN1:00:00:00"}});
    agentState().scanMode = 's';
    EXPECT_EQ(GetStgParms(), 1);
    // The device count of 3 becomes 1, taken from the scan, while "gone" is kept as it stood,
    // short fields included, behind a '#'.
    EXPECT_EQ(storageText(),
              "lab|60|7|10|0|ZGAAAAAAAA|N/A|V85P|BLN1:00:00:00|BLN1:00:00:00|1|BLN1:00:00:00x|\n"
              "#gone|60|7|10|0|ZGCCCCCCCC|N/A||old|\n");
    // A serial of the wrong form still fails: the row cannot be matched.
    storage("bad|60|7|10|0|short|N/A|V85P|old|none|1|old|\n");
    EXPECT_EQ(GetStgParms(), -1);
}

TEST_F(StartupFiles, ANewlyFoundSubsystemNeverTakesANameTheFileAlreadyUses) {
    // Names of disabled rows count as used too. With subsys1 active and subsys2 disabled, the new
    // controller becomes subsys3; otherwise the file would hold two rows of one name.
    storage("subsys1|300|30|10|0|ZGAAAAAAAA|N/A|V85P|old|none|1|old|\n"
            "#subsys2|300|30|10|0|ZGCCCCCCCC|N/A|V85P|old|none|1|old|\n");
    scanFinds({{"ZGAAAAAAAA", "BLN1:00:00:00"}, {"ZGBBBBBBBB", "BLN1:00:01:00"}});
    agentState().scanMode = 's';
    EXPECT_EQ(GetStgParms(), 2);
    auto& list = agentState().subsystems;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->name, "subsys1");
    EXPECT_EQ(list[0]->thisSerial, "ZGAAAAAAAA");
    EXPECT_EQ(list[1]->name, "subsys3");
    EXPECT_EQ(list[1]->thisSerial, "ZGBBBBBBBB");
}

TEST_F(StartupFiles, AnActiveRowKeepsItsControllerWhereverADisabledRowForItStands) {
    // Both rows name the same controller and the disabled one stands first. If the first match
    // won, "#old" would claim the controller and "lab" would be disabled.
    storage("#old|300|30|10|0|ZGAAAAAAAA|N/A|V85P|old|none|1|old|\n"
            "lab|60|7|10|0|ZGAAAAAAAA|N/A|V85P|old|none|1|old|\n");
    scanFinds({{"ZGAAAAAAAA", "BLN1:00:00:00"}});
    agentState().scanMode = 's';
    EXPECT_EQ(GetStgParms(), 1);
    auto& list = agentState().subsystems;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->name, "lab");
    EXPECT_EQ(list[0]->monitorInterval, 60);
    EXPECT_EQ(storageText(),
              "lab|60|7|10|0|ZGAAAAAAAA|N/A|V85P|BLN1:00:00:00|BLN1:00:00:00|1|BLN1:00:00:00x|\n"
              "#old|300|30|10|0|ZGAAAAAAAA|N/A|V85P|old|none|1|old|\n");
}

TEST_F(StartupFiles, HandAddedRowsAreListedUntilAScanFillsThemIn) {
    // These rows have no serial to match, so the scan finds them by device name. "lab" shares
    // BLN3:00:00:00 with the found controller and gets its serial; "spare" matches nothing, yet
    // stays active where a row with a serial would be disabled.
    storage("lab|300|30|99|0|unknown|unknown|unknown|BLN3:00:00:00|none|1|BLN3:00:00:00|\n"
            "spare|300|30|99|0|unknown|unknown|unknown|Scsi9|none|1|Scsi9|\n");
    EXPECT_EQ(GetStgParms(), 2);
    EXPECT_TRUE(agentState().subsystems[0]->handAdded);

    scanFinds({{"ZGFFFFFFFF", "BLN3:00:00:00"}});
    agentState().scanMode = 's';
    EXPECT_EQ(GetStgParms(), 2);
    auto& list = agentState().subsystems;
    EXPECT_EQ(list[0]->name, "lab");
    EXPECT_FALSE(list[0]->handAdded);
    EXPECT_EQ(list[0]->thisSerial, "ZGFFFFFFFF");
    EXPECT_EQ(list[1]->name, "spare");
    EXPECT_TRUE(list[1]->handAdded);
}

TEST_F(StartupFiles, AScanThatFindsNothingKeepsTheList) {
    storage(kxtest::kStorageRow);
    scanFinds({});
    agentState().scanMode = 's';
    EXPECT_EQ(GetStgParms(), 1);
    // Without this rule an empty scan would disable each row that has a serial, so the file must
    // stay unchanged to the last character.
    EXPECT_EQ(storageText(), kxtest::kStorageRow);
}

TEST_F(StartupFiles, NoFileWritesTheFoundSubsystems) {
    std::remove(install_.etc("storage.ini").c_str());
    // The mode is still 'n' here: a missing file is enough to start the scan. The row gets 30 as
    // its reserved number, where one added by a forced scan gets 0.
    scanFinds({{"ZGAAAAAAAA", "BLN0:00:00:00"}});
    EXPECT_EQ(GetStgParms(), 1);
    EXPECT_EQ(storageText(),
              "subsys1|300|30|10|0|ZGAAAAAAAA|N/A|V85P|BLN0:00:00:00|BLN0:00:00:00|1|BLN0:00:00:00x|\n");
}

TEST_F(StartupFiles, ClientListRules) {
    EXPECT_TRUE(platform::writeFileAtomic(install_.etc("client.ini"), "# none\n"));
    EXPECT_EQ(GetClientData(), 0);
    auto events = platform::eventlog::readEvents(platform::eventlog::Log::application);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().text, "INFORMATION:  - No clients are configured (GetClientData())");
    // One malformed line fails the whole list, although hostA's line is good.
    EXPECT_TRUE(platform::writeFileAtomic(install_.etc("client.ini"), "hostA|1|2\nhostB|x|2\n"));
    EXPECT_EQ(GetClientData(), -2);
    std::remove(install_.etc("client.ini").c_str());
    EXPECT_EQ(GetClientData(), -1);
}

TEST_F(StartupFiles, StatusFilesOnlyUnderSafeNames) {
    EXPECT_EQ(WriteStatusFile("sub1", "0 \n"), 0);
    std::string t;
    ASSERT_TRUE(platform::readFile(install_.data("sub1.tvl"), t));
    EXPECT_EQ(t, "0 \n");
    // Joined to the data folder, this name would lead out of it, so the call must fail before
    // writing. The checks below look for both traces: a changed client.ini and a new client.tvl.
    EXPECT_EQ(WriteStatusFile("../etc/client", "x"), -1);
    std::string clients;
    platform::readFile(install_.etc("client.ini"), clients);
    EXPECT_NE(clients, "x");
    EXPECT_FALSE(platform::fileExists(install_.etc("client.tvl")));
    auto events = platform::eventlog::readEvents(platform::eventlog::Log::application);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().text,
              "WARNING: Unable to write status file - subsystem name \"../etc/client\" cannot be a "
              "file name (VN_MONITOR: MonitorSubsys)");
}

TEST_F(StartupFiles, ConfigFailures) {
    // All five lines are there, but the 0 in "1.0.3" stands in front of a dot. The next text stops
    // after three lines, and last the file is gone; each gives the same -1.
    EXPECT_TRUE(platform::writeFileAtomic(install_.config, "a\n/x\nQUOXTAIL\nMaker\n1.0.3\n"));
    EXPECT_EQ(GetConfig(), -1);
    EXPECT_TRUE(platform::writeFileAtomic(install_.config, "a\n/x\nQUOXTAIL\n"));
    EXPECT_EQ(GetConfig(), -1);
    std::remove(install_.config.c_str());
    EXPECT_EQ(GetConfig(), -1);
}

}  // namespace
}  // namespace agent
