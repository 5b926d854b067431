// The older generation's connection object against the emulated KXB37 pair: one scan over
// the maintenance port, a unit's drive letter and an agent sends the five show commands
// once each and fills one and the same model.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/classic/classic_fixture.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "window/classic/classic_fixed_drives.h"
#include "window/classic/classic_tables.h"

namespace {

using kxwin::CSubsystemModel;

const std::vector<std::string> kSeries = {"sho this", "sho other", "sho device full", "sho stor full",
                                          "sho unit full"};

class ClassicScan : public kxtest::ClassicEmulated {
protected:
    void TearDown() override {
        if (passing) passing->stop();
        ClassicEmulated::TearDown();
    }
    // An agent that passes commands to the pair but fails one command with a reply past the
    // bound of replies (the request fails, the connection stays).
    std::unique_ptr<kxwin::CSubsystemSession> agentFailing(const std::string& failed) {
        platform::overrideSetting(platform::kReplyBoundSetting, "100000");
        return agentAnswering([failed](const std::string& command, std::string reply) {
            return command == failed ? std::string(180000, 'x') : reply;
        });
    }
    // An agent that passes commands to the pair and hands back what `answer` makes of the
    // pair's reply.
    using Answer = std::function<std::string(const std::string& command, std::string reply)>;
    std::unique_ptr<kxwin::CSubsystemSession> agentAnswering(Answer answer) {
        passing = std::make_unique<kxtest::FakeAgent>();
        passing->subsystems = {{"SUB1"}};
        passing->onCommand = [this, answer](const std::string&, const std::string& command) -> std::string {
            return answer(command, pair->execute(0, command).value_or(""));
        };
        passing->start();
        auto s = makeSession(kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
        EXPECT_EQ(s->ValidatePassword("", 1), 1);
        pair->clearCommands();
        return s;
    }
    std::unique_ptr<kxtest::FakeAgent> passing;
};

const kxwin::CStorageSetRecord& setNamed(const CSubsystemModel& m, const std::string& name) {
    for (const auto& s : m.storageSets)
        if (s.Get("Set_Name_Start") == name) return s;
    ADD_FAILURE() << "no set " << name;
    return m.storageSets.front();
}

const kxwin::CUnitRecord& unitNamed(const CSubsystemModel& m, const std::string& name) {
    for (const auto& u : m.units)
        if (u.Get("Unit_Name_Start") == name) return u;
    ADD_FAILURE() << "no unit " << name;
    return m.units.front();
}

// Rows of a record's group as "a/b/c" texts.
std::vector<std::string> rows(const kxwin::CFieldRecord& r, std::string_view countKey) {
    std::vector<std::string> out;
    const int g = r.GroupOf(countKey);
    for (std::size_t i = 0; i < r.Rows(g); ++i) {
        std::string row;
        for (int l = 0; l < static_cast<int>(r.Layout().groups()[static_cast<std::size_t>(g)].width); ++l)
            row += (l ? "/" : "") + r.Cell(g, i, l);
        out.push_back(row);
    }
    return out;
}

TEST_F(ClassicScan, SerialDriveLetterAndAgentGiveTheSameWholeModel) {
    kxtest::ManualClockScope clock;
    makePair();
    std::vector<CSubsystemModel> models;
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        auto s = type == 1 ? driveLetterSession() : session(type);
        CSubsystemModel* model = s->Scan();
        ASSERT_NE(model, nullptr) << s->GetErrorTextRaw();
        EXPECT_EQ(kxtest::commandTexts(*pair), kSeries);
        models.push_back(*model);
    }
    EXPECT_TRUE(models[1] == models[0]) << "the drive letter's scan differs from the serial one";
    EXPECT_TRUE(models[2] == models[0]) << "the agent's scan differs from the serial one";

    const CSubsystemModel& m = models[0];
    EXPECT_EQ(m.controllerCount, 2);
    const kxwin::CControllerRecord& self = *m.ThisController();
    EXPECT_EQ(self.Get("Controller_Family"), "26");
    EXPECT_EQ(self.Get("Controller_Name_Start"), "KXB37");
    EXPECT_EQ(self.Get("Controller_Firmware"), "V37B-2");
    EXPECT_EQ(self.Get("Controller_Scsi_Id"), "7");
    EXPECT_EQ(self.Get("Controller_Redundancy"), "dual");
    EXPECT_EQ(self.Get("Controller_String"), "In dual-redundant configuration. ");
    EXPECT_EQ(self.Get("Controller_Prompt"), "KXB37");
    EXPECT_EQ(m.OtherController()->Get("Controller_Scsi_Id"), "6");
    EXPECT_EQ(m.OtherController()->Get("Controller_Status"), "good");
    // Ten target IDs: eight kept; the preferred ones of each side.
    EXPECT_EQ(self.Get("Controller_Scsi_Target_Num"), "8");
    EXPECT_EQ(self.List("Controller_Scsi_Target"), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(self.List("Controller_Pref_Target"), (std::vector<std::string>{"0", "2", "4", "6", "8"}));
    EXPECT_EQ(m.OtherController()->List("Controller_Pref_Target"), (std::vector<std::string>{"1", "3", "5", "7", "9"}));
    EXPECT_EQ(self.Get("Controller_Transfer_Rate"), "20");
    EXPECT_EQ(self.Get("Controller_Virtual_Target"), "0");
    // The QL values in the pairs without a name.
    namespace shared = kxwin::keys;
    const std::pair<std::string_view, const char*> ql[] = {
        {shared::kNodeNameWord1, "KXBC1"},     {shared::kNodeNameWord5, "5"},
        {shared::kNodeNameWord5Again, "5"},    {shared::kNodeNameWord6, "32"},
        {shared::kSystemId, "4001"},           {shared::kBrtpAllocationClass, "2"},
        {shared::kQvtpAllocationClass, "1"},   {shared::kMaximumHosts, "16"},
        {classic::keys::kPathA, "enable"},     {classic::keys::kPathB, "disable"},
        {classic::keys::kQl4kPacket, "enable"}, {classic::keys::kQlArbitration, "enable"},
    };
    for (const auto& [key, value] : ql) EXPECT_EQ(self.Get(key), value) << key;
    EXPECT_EQ(m.OtherController()->Get(shared::kNodeNameWord1), "KXBC2");
    // Cache and mirrored cache.
    EXPECT_EQ(self.Get("Controller_Cache_Size"), "64");
    EXPECT_EQ(self.Get("Controller_Cache_Type"), "write");
    EXPECT_EQ(self.Get("Controller_Cache_State"), "GOOD");
    EXPECT_EQ(self.Get("Controller_Cache_Data"), "No");
    EXPECT_EQ(self.Get("Controller_Cache_Timer"), "10");
    EXPECT_EQ(self.Get("Controller_Cache_Ups"), "enable");
    EXPECT_EQ(self.Get("Controller_Mirror_Cache"), "enable");
    EXPECT_EQ(self.Get("Controller_Mirror_Cache_Battery"), "GOOD");

    // Devices: an assigned, an unassigned and a free partition.
    ASSERT_EQ(m.devices.size(), 12u);
    const kxwin::CDeviceRecord* d5 = nullptr;
    for (const auto& d : m.devices)
        if (d.Get("Device_Name_Start") == "DISK50000") d5 = &d;
    ASSERT_NE(d5, nullptr);
    EXPECT_EQ(d5->Get("Device_UsedBy_Num"), "3");
    EXPECT_EQ(rows(*d5, "Device_UsedBy_Num"),
              (std::vector<std::string>{"D2/1/2000000", "unassigned/2/2000000", "free//4377528"}));
    // Storage sets: the striped mirror sets are RAID 0+1; D1 and D10 keep their own partitions.
    EXPECT_EQ(m.storageSets.size(), 6u);
    EXPECT_EQ(setNamed(m, "S0").Get("Set_Type"), "raid10");
    EXPECT_EQ(setNamed(m, "MIRR_0").Get("Set_Type"), "mirrorset");
    const auto& r1 = setNamed(m, "R1");
    EXPECT_EQ(rows(r1, "Set_UsedBy_Num"),
              (std::vector<std::string>{"D1/1/4000000", "D10/2/4000000", "free//8755056"}));
    EXPECT_EQ(rows(r1, "Set_Member_Num"),
              (std::vector<std::string>{"DISK10100/NORMAL", "DISK20100/NORMAL", "DISK30100/NORMAL"}));
    EXPECT_EQ(setNamed(m, "FAILEDSET").Get("Set_Member_Num"), "0");
    EXPECT_EQ(rows(setNamed(m, "FAILEDSET"), "Set_Member_Num").size(), 0u);
    // Plain units.
    ASSERT_EQ(m.units.size(), 5u);
    const auto& d0 = unitNamed(m, "D0");
    EXPECT_EQ(d0.Get("Unit_UsedBy"), "S0");
    EXPECT_EQ(d0.Get("Unit_Partition"), "disable");
    EXPECT_EQ(d0.Get("Unit_Writeback_Cache"), "enable");
    EXPECT_EQ(d0.Get("Unit_State"), "online");
    EXPECT_EQ(d0.Get("Unit_Preferred_Path"), "this");
    EXPECT_EQ(d0.Get("Unit_Lun_ID"), "");
    EXPECT_NE(d0.Get("Unit_Size"), "");
    EXPECT_EQ(unitNamed(m, "D10").Get("Unit_Partition_Number"), "2");
    EXPECT_EQ(unitNamed(m, "D10").Get("Unit_Preferred_Path"), "other");
    const auto& d3 = unitNamed(m, "D3");
    EXPECT_EQ(d3.Get("Unit_State"), "available");
    EXPECT_EQ(d3.Get("Unit_Run_State"), "disable");
    for (const char* key : {"Unit_Num_Heads", "Unit_Num_Cyl", "Unit_Num_Sectors_Track"})
        EXPECT_EQ(d3.Get(key), "NOT YET KNOWN") << key;
}

// "sho other" without any reply is read as an empty one and the scan goes on; a "sho this"
// without a reply fails the scan at once, without a second try, and returns to its caller.
TEST_F(ClassicScan, AMissingReplyOfTheOtherControllerIsNoFailure) {
    kxtest::ManualClockScope clock;
    makePair();
    const struct {
        const char* failed;
        bool scanned;
        std::size_t sent;  // commands the agent received
    } cases[] = {{"sho other", true, 5}, {"sho this", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failed);
        if (passing) passing->stop();
        auto s = agentFailing(c.failed);
        CSubsystemModel* model = nullptr;
        EXPECT_EQ(kxtest::exitCodeOf([&] { model = s->Scan(); }), -1000);
        EXPECT_EQ(model != nullptr, c.scanned) << s->GetErrorTextRaw();
        std::vector<std::string> sent;
        for (const std::string& r : passing->requests())
            if (r.rfind("200|", 0) == 0) sent.push_back(r.substr(r.find('|', 4) + 1));
        EXPECT_EQ(sent, std::vector<std::string>(kSeries.begin(), kSeries.begin() + static_cast<long>(c.sent)));
        if (c.scanned) {
            EXPECT_EQ(s->GetModel().OtherController()->Get("Controller_Object"), "other");
            EXPECT_EQ(s->GetModel().OtherController()->Get("Controller_Scsi_Id"), "");
            EXPECT_EQ(s->GetModel().units.size(), 5u);
        }
        EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
    }
}

// A device's or storage set's switch line without its second mark, or a set's valued switch
// without its "=", leaves the value as it was (empty in a fresh record): the pair's replies
// through an agent that changes the first occurrence of one text of one reply.
TEST_F(ClassicScan, ASwitchLineWithoutItsMarksLeavesTheValue) {
    kxtest::ManualClockScope clock;
    makePair();
    const std::string device = "sho device full", sets = "sho stor full";
    const struct Case {
        const char* name;
        const std::string& command;
        const char* from;  // empty: the reply as the pair gives it
        const char* to;
        const char* record;
        const char* key;
        const char* value;
    } cases[] = {
        {"size as given", device, "", "", "DISK10000", "Device_Size", "8377528"},
        {"size without blocks", device, "Size: 8377528 blocks", "Size: 8377528", "DISK10000", "Device_Size", ""},
        {"transfer as given", device, "", "", "DISK10000", "Device_Transfer", "20"},
        {"transfer without MHZ", device, "= 20MHZ (synchronous 20.00 MHZ negotiated)", "= 20", "DISK10000",
         "Device_Transfer", ""},
        {"chunk size as given", sets, "", "", "S0", "Set_Chunksize", "256"},
        {"chunk size without block", sets, "CHUNKSIZE = 256 blocks", "CHUNKSIZE = 256", "S0", "Set_Chunksize", ""},
        {"members present as given", sets, "", "", "MIRR_0", "Set_Members_Present", "2"},
        {"members present without member", sets, "MEMBERSHIP = 2, 2 members present", "MEMBERSHIP = 2, 2",
         "MIRR_0", "Set_Members_Present", ""},
        {"policy line without equals", sets, "          COPY (priority)",
         "          POLICY (for replacement)\r\n          COPY (priority)", "MIRR_0", "Set_Policy",
         "BEST_PERFORMANCE"},
        {"copy line without equals", sets, "          READ_SOURCE", "          COPY (priority)\r\n          READ_SOURCE",
         "MIRR_0", "Set_Copy", "NORMAL"},
        {"read source line without equals", sets, "          MEMBERSHIP",
         "          READ_SOURCE\r\n          MEMBERSHIP", "MIRR_0", "Set_ReadSource", "LEAST_BUSY"},
        {"reconstruct line without equals", sets, "RECONSTRUCT (priority) = NORMAL",
         "RECONSTRUCT (priority) = NORMAL\r\n          RECONSTRUCT (priority)", "R1", "Set_Reconstruct", "NORMAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (passing) passing->stop();
        std::atomic<bool> changed{false};  // set on the agent's thread
        auto s = agentAnswering([&](const std::string& command, std::string reply) {
            const std::size_t at = *c.from ? reply.find(c.from) : std::string::npos;
            if (command == c.command && at != std::string::npos) {
                reply.replace(at, std::string_view(c.from).size(), c.to);
                changed = true;
            }
            return reply;
        });
        CSubsystemModel* model = s->Scan();
        ASSERT_NE(model, nullptr) << s->GetErrorTextRaw();
        EXPECT_EQ(changed, *c.from != '\0') << "the pair's reply no longer holds the text";
        const kxwin::CFieldRecord* record = nullptr;
        for (const auto& d : model->devices)
            if (d.Get("Device_Name_Start") == c.record) record = &d;
        for (const auto& set : model->storageSets)
            if (set.Get("Set_Name_Start") == c.record) record = &set;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Get(c.key), c.value);
    }
}

// A name that a set's further line lists with a comma glued to it is the name itself, so
// that the partition line naming the unit still finds it.
TEST_F(ClassicScan, ANameListedWithACommaIsTheNameItself) {
    kxtest::ManualClockScope clock;
    makePair();
    auto s = agentAnswering([](const std::string& command, std::string reply) {
        const std::size_t at = reply.find("D10\r\n");
        if (command == "sho stor full" && at != std::string::npos) reply.insert(at + 3, ",");
        return reply;
    });
    CSubsystemModel* model = s->Scan();
    ASSERT_NE(model, nullptr) << s->GetErrorTextRaw();
    EXPECT_EQ(rows(setNamed(*model, "R1"), "Set_UsedBy_Num"),
              (std::vector<std::string>{"D1/1/4000000", "D10/2/4000000", "free//8755056"}));
}

// SCSI Setup lists the fixed drives in letter order, answering or not; a drive the map names
// another type is left out.
TEST_F(ClassicScan, SetupListsEveryFixedDrive) {
    makePair();
    ASSERT_TRUE(platform::writeFileAtomic(platform::scsiDeviceMapPath(),
                                          "name C: 900:0:0:0\nname D: 900:0:1:0 cdrom\nname F: 900:0:2:0 fixed\n"));
    auto s = driveLetterSession();  // the unit presented by the pair takes the next free letter
    EXPECT_EQ(s->GetConnectionName(), "E:");
    const std::vector<std::string> entries = classic::ListFixedDrives();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "C:   ");
    EXPECT_EQ(entries[1].substr(0, 5), "E:   ");
    EXPECT_EQ(entries[1].size(), 5u + 21u);
    EXPECT_NE(entries[1].find_first_not_of(' ', 5), std::string::npos) << entries[1];
    EXPECT_EQ(entries[2], "F:   ");
    // The types the map gave are written back with the next registration.
    auto other = platform::registerScsiSocketPort(platform::joinPath(kxtest::scratchFolder("map"), "none.sock"));
    ASSERT_TRUE(other);
    platform::unregisterScsiPort(other->port);
    std::string map;
    ASSERT_TRUE(platform::readFile(platform::scsiDeviceMapPath(), map));
    EXPECT_NE(map.find("name D: 900:0:1:0 cdrom\n"), std::string::npos) << map;
}

}  // namespace
