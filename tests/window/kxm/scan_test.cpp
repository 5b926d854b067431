// KxmWindow's connection object against kxsim's one-port KXM family: a scan over the
// maintenance port, a "KXM" device of the SCSI device list and an agent sends the five show
// commands once each and fills one and the same model; the agent's replies are judged the
// older generation's way; a failed scan returns to its caller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "tests/support/test_support.h"
#include "tests/window/kxm/kxm_fixture.h"

namespace {

using kxwin::CSubsystemModel;
using Texts = std::vector<std::string>;

const Texts kSeries = {"sho this", "sho other", "sho device full", "sho stor full", "sho unit full"};

template <class Records>
const auto& named(const Records& records, const char* key, const std::string& name) {
    for (const auto& r : records)
        if (r.Get(key) == name) return r;
    ADD_FAILURE() << "nothing named " << name;
    return records.front();
}

// A group's rows as "a/b/c" texts.
Texts rows(const kxwin::CFieldRecord& r, std::string_view countKey) {
    Texts out;
    const int g = r.GroupOf(countKey);
    for (std::size_t i = 0; i < r.Rows(g); ++i) {
        std::string row;
        for (int l = 0; l < static_cast<int>(r.Layout().groups()[static_cast<std::size_t>(g)].width); ++l)
            row += (l ? "/" : "") + r.Cell(g, i, l);
        out.push_back(row);
    }
    return out;
}

class KxmScan : public kxtest::KxmEmulated {
protected:
    void TearDown() override {
        if (judging) judging->stop();
        KxmEmulated::TearDown();
    }
    // An agent whose replies to the named commands are given; every other command reaches
    // the pair.
    std::unique_ptr<kxwin::CSubsystemSession> agentAnswering(std::map<std::string, std::string> replies) {
        judging = std::make_unique<kxtest::FakeAgent>();
        judging->subsystems = {{"SUB1"}};
        judging->onCommand = [this, replies](const std::string&, const std::string& command) -> std::string {
            if (auto r = replies.find(command); r != replies.end()) return r->second;
            return pair->execute(0, command).value_or("");
        };
        judging->start();
        auto s = makeSession(kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
        EXPECT_EQ(s->ValidatePassword("", 1), 1);
        pair->clearCommands();
        return s;
    }
    Texts agentCommands() const {
        Texts sent;
        for (const std::string& r : judging->requests())
            if (r.rfind("200|", 0) == 0) sent.push_back(r.substr(r.find('|', 4) + 1));
        return sent;
    }
    std::unique_ptr<kxtest::FakeAgent> judging;
};

TEST_F(KxmScan, EveryTransportSendsTheFiveCommandsAndFillsOneModel) {
    kxtest::ManualClockScope clock;
    const struct {
        const char* model;
        const char* family;
        Texts targets, preferred, otherPreferred, functions;
    } families[] = {
        {"KXM48", "48", {"0", "1", "2", "3", "4", "5", "6", "7"}, {"0", "2", "4", "6"}, {"1", "3", "5", "7"},
         {"A", "B", "A", "B", "A", "B", "A", "B"}},
        // The older model's address line names no device port: the parser knows it as "26".
        {"KXM37", "26", {"0", "1", "2", "3"}, {"0", "2"}, {"1", "3"}, {"A", "B", "A", "B"}},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.model);
        model = f.model;
        makePair();
        std::vector<CSubsystemModel> models;
        for (int type : {0, 1, 2}) {
            SCOPED_TRACE(type);
            auto s = sessionOf(type);
            CSubsystemModel* scanned = s->Scan();
            ASSERT_NE(scanned, nullptr) << s->GetErrorTextRaw();
            EXPECT_EQ(kxtest::commandTexts(*pair), kSeries);
            models.push_back(*scanned);
        }
        EXPECT_TRUE(models[1] == models[0]) << "the SCSI device's scan differs from the serial one";
        EXPECT_TRUE(models[2] == models[0]) << "the agent's scan differs from the serial one";
        // The next family gets a maintenance port of its own; the agent serves the pair of the day.
        serial->stop();
        platform::detachVirtualSerialLine("COM9");
        serial.reset();

        const CSubsystemModel& m = models[0];
        EXPECT_EQ(m.controllerCount, 2);
        const kxwin::CControllerRecord& self = *m.ThisController();
        const kxwin::CControllerRecord& other = *m.OtherController();
        EXPECT_EQ(self.Get("Controller_Name_Start"), f.model);
        EXPECT_EQ(self.Get("Controller_Family"), f.family);
        EXPECT_EQ(self.Get("Controller_Scsi_Id"), "7");
        EXPECT_EQ(other.Get("Controller_Scsi_Id"), "6");
        EXPECT_EQ(self.Get("Controller_Redundancy"), "dual");
        EXPECT_EQ(self.Get("Controller_Scsi_Target_Num"), std::to_string(f.targets.size()));
        EXPECT_EQ(self.List("Controller_Scsi_Target"), f.targets);
        EXPECT_EQ(self.List("Controller_Pref_Target"), f.preferred);
        EXPECT_EQ(other.List("Controller_Pref_Target"), f.otherPreferred);
        EXPECT_EQ(self.Get("Controller_Host_Functionality_Num"), std::to_string(f.functions.size()));
        EXPECT_EQ(self.List("Controller_Host_Functionality"), f.functions);
        EXPECT_EQ(self.Get("Controller_Transfer_Rate"), "20");
        EXPECT_EQ(self.Get("Controller_Virtual_Target"), "0");
        EXPECT_EQ(self.Get("Controller_Virtual_Lun"), "0");
        EXPECT_EQ(self.Get("Controller_Allocation_Class"), "1");
        EXPECT_EQ(self.Get("Controller_Cache_Ups"), "enable");
        EXPECT_EQ(self.Get("Controller_Mirror_Cache"), "enable");
        EXPECT_EQ(self.Get("Controller_Mirror_Cache_State"), "GOOD");

        ASSERT_EQ(m.devices.size(), 12u);
        const auto& d5 = named(m.devices, "Device_Name_Start", "DISK50000");
        EXPECT_EQ(rows(d5, "Device_UsedBy_Num"), (Texts{"D2/1/2000000", "unassigned/2/2000000", "free//4377528"}));
        EXPECT_EQ(named(m.devices, "Device_Name_Start", "DISK60100").Get("Device_Transportable"), "enable");
        EXPECT_EQ(named(m.devices, "Device_Name_Start", "DISK50100").Get("Device_Transportable"), "disable");
        EXPECT_EQ(named(m.storageSets, "Set_Name_Start", "S0").Get("Set_Type"), "raid10");
        EXPECT_EQ(rows(named(m.storageSets, "Set_Name_Start", "R1"), "Set_UsedBy_Num"),
                  (Texts{"D1/1/4000000", "D10/2/4000000", "free//8755056"}));
        ASSERT_EQ(m.units.size(), 5u);
        for (const auto& u : m.units) EXPECT_EQ(u.Get("Unit_Access_Id"), "ALL") << u.Get("Unit_Name_Start");
        const auto& d0 = named(m.units, "Unit_Name_Start", "D0");
        EXPECT_EQ(d0.Get("Unit_UsedBy"), "S0");
        EXPECT_EQ(d0.Get("Unit_Run_State"), "enable");
        EXPECT_EQ(d0.Get("Unit_Write_Protect"), "disable");
        EXPECT_EQ(d0.Get("Unit_Read_Cache"), "enable");
        EXPECT_EQ(d0.Get("Unit_Writeback_Cache"), "enable");
        EXPECT_EQ(named(m.units, "Unit_Name_Start", "D10").Get("Unit_Partition_Number"), "2");
        EXPECT_EQ(named(m.units, "Unit_Name_Start", "D3").Get("Unit_Run_State"), "disable");
    }
}

// An agent's reply that reports a high temperature is a reply, whatever else it holds; one
// with "WARNING" alone is a refusal: emptied, its text the error. Each command starts with
// error code 0, a success after a failure included.
TEST_F(KxmScan, TheAgentsRepliesAreJudgedTheOlderGenerationsWay) {
    kxtest::ManualClockScope clock;
    makePair();
    const std::string hot = "Error 6000: High temperature in cabinet 1\r\n";
    const std::string warned = "WARNING: controller cache battery low\r\n";
    auto s = agentAnswering({{"show hot", hot}, {"show warned", warned}});
    EXPECT_EQ(s->ExecuteCommand("show hot").value_or("(none)"), hot + "<EoM>\n");
    EXPECT_EQ(s->GetErrorCode(), 0);
    EXPECT_EQ(s->ExecuteCommand("show warned").value_or("(none)"), "");
    std::string text;
    s->GetErrorText(text);
    EXPECT_EQ(text, "Command Execution Error: [" + warned + "]");
    EXPECT_NE(s->ExecuteCommand("sho this").value_or(""), "");
    EXPECT_EQ(s->GetErrorCode(), 0);
}

// "sho this" that names no controller ends the scan at once, without a second try and
// without ending the program; a missing "sho other" is read as an empty reply.
TEST_F(KxmScan, AFailedScanReturnsToItsCaller) {
    kxtest::ManualClockScope clock;
    makePair();
    const struct {
        const char* command;
        const char* reply;
        bool scanned;
        std::size_t sent;
    } cases[] = {{"sho this", "CLI> \r\n", false, 1}, {"sho other", "", true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        if (judging) judging->stop();
        auto s = agentAnswering({{c.command, c.reply}});
        CSubsystemModel* scanned = nullptr;
        EXPECT_EQ(kxtest::exitCodeOf([&] { scanned = s->Scan(); }), -1000);
        EXPECT_EQ(scanned != nullptr, c.scanned) << s->GetErrorTextRaw();
        EXPECT_FALSE(s->GetEnd());
        EXPECT_EQ(agentCommands(), Texts(kSeries.begin(), kSeries.begin() + static_cast<long>(c.sent)));
        if (c.scanned) {
            EXPECT_EQ(s->GetModel().OtherController()->Get("Controller_Scsi_Id"), "");
        }
    }
    EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
}

// The SCSI Setup list offers the family's controllers only.
TEST_F(KxmScan, TheScsiDeviceListOffersTheKxmControllers) {
    makePair();
    scsiConnection();
    auto kxr = std::make_shared<kxsim::ControllerPair>(kxsim::defaultKxr59Subsystem());
    auto front = kxsim::makePairScsiFront(kxr);
    const int kxrPort = platform::attachScsiPort(front->port(), {{{0, 0, 0}, true, false}}).port;
    std::vector<kxwin::ScsiDeviceEntry> all;
    kxwin::CScsiDevice().EnumerateDevices(all, kxm::kxmProfile().buffers.scsiDeviceNames);
    int kxm = 0, others = 0;
    for (const kxwin::ScsiDeviceEntry& e : all) {
        const bool listed = kxm::kxmProfile().listsScsiDevice(e);
        (listed ? kxm : others) += 1;
        EXPECT_EQ(listed, e.product.find("KXM48") != std::string::npos) << e.name;
    }
    EXPECT_GT(kxm, 0);
    EXPECT_GT(others, 0);
    platform::detachScsiPort(kxrPort);
}

}  // namespace
