// Kxm59Window's connection object against the emulated KXM59 pair (kxsim's KXM59 family):
// the scan over the maintenance port, direct SCSI and an agent, the model it gives, the
// emulator's KXM59 command forms seen again in a rescan, and the connection object's own rules.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/serial/virtual_serial_line.h"
#include "tests/support/test_support.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "window/kxm59/kxm59_profile.h"
#include "window/kxm59/kxm59_session.h"
#include "window/link/scsi_device.h"

namespace {

using kxwin::CSubsystemModel;

// Compared with == against the commands the pair received, so order and count matter as much as
// the texts: an extra, missing or swapped command fails the test.
const std::vector<std::string> kSeries = {"sho this", "sho other", "sho device full", "sho stor full",
                                          "sho unit full"};

// Joins the entries of a list field with commas, so one string comparison covers both values and
// order. The separator depends on whether anything has been written yet, so a leading empty entry
// leaves no trace, while a later one leaves its comma: "1", "2", "" becomes "1,2,".
std::string list(const kxwin::CFieldRecord& r, const char* key) {
    std::string out;
    for (const std::string& e : r.List(key)) out += (out.empty() ? "" : ",") + e;
    return out;
}

// Linear search for the first record whose field equals the name, or nullptr if there is none. The
// element type must be CFieldRecord or derive from it for the return to compile.
template <class Records>
const kxwin::CFieldRecord* named(const Records& records, const char* key, const std::string& name) {
    // Iterates by reference, so the returned pointer refers to the element inside the model's own
    // container. It is valid only as long as that model lives.
    for (const auto& r : records)
        if (r.Get(key) == name) return &r;
    return nullptr;
}

class Kxm59Scan : public kxtest::Kxm59Emulated {
protected:
    // A fresh scan over direct SCSI.
    const CSubsystemModel& rescan() {
        // The new session is built before the assignment destroys the previous one. That
        // destruction also ends the life of the model the last rescan() returned, so a test must
        // finish with one result before asking for the next.
        scanner = session(1);
        const CSubsystemModel* m = scanner->Scan();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        // A failed scan is therefore reported here, and the caller still goes on to check whatever
        // the model holds.
        EXPECT_NE(m, nullptr) << scanner->GetErrorTextRaw();
        return scanner->GetModel();
    }
    // Kept in the fixture because rescan() returns a reference into this session's model; a local
    // session would leave that reference dangling.
    std::unique_ptr<kxwin::CSubsystemSession> scanner;
};

// What the emulated pair holds, as the KXM59 model shows it.
void expectDefaultModel(const CSubsystemModel& m) {
    // Guards the two dereferences below. ASSERT leaves only this helper, so the calling test
    // carries on with its next statement.
    ASSERT_EQ(m.controllerCount, 2);
    const kxwin::CControllerRecord& self = *m.ThisController();
    const kxwin::CControllerRecord& other = *m.OtherController();
    EXPECT_EQ(self.Get("Controller_Family"), "59");
    EXPECT_EQ(self.Get("Controller_Serial_Number"), "ZG80200290");
    EXPECT_EQ(other.Get("Controller_Serial_Number"), "ZG80200287");
    EXPECT_EQ(self.Get("Controller_Scsi_Id"), "7");
    EXPECT_EQ(other.Get("Controller_Scsi_Id"), "6");
    EXPECT_EQ(self.Get("Controller_Scsi_Target_Num"), "16");
    EXPECT_EQ(list(self, "Controller_Scsi_Target"), "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15");
    // The preferred targets split the sixteen between the controllers: 0 to 7 here, 8 to 15 on the
    // other.
    EXPECT_EQ(list(self, "Controller_Pref_Target"), "0,1,2,3,4,5,6,7");
    EXPECT_EQ(list(other, "Controller_Pref_Target"), "8,9,10,11,12,13,14,15");
    EXPECT_EQ(self.Get("Controller_Host_Functionality_Num"), "16");
    // Entry() counts from zero. As the target list starts at 0 without gaps, index 4 is also
    // target 4.
    EXPECT_EQ(self.Entry("Controller_Host_Functionality", 4), "B");
    // Fields ending in 2 belong to the second port, which the PORT_2 commands further down change.
    // It starts with four targets, against sixteen on the first port.
    EXPECT_EQ(list(self, "Controller_Scsi_Target2"), "0,1,2,3");
    EXPECT_EQ(list(self, "Controller_Host_Functionality2"), "A,A,C,A");
    EXPECT_EQ(list(other, "Controller_Pref_Target2"), "2,3");
    EXPECT_EQ(self.Get("Controller_Transfer_Rate2"), "10");
    EXPECT_EQ(self.Get("Controller_Virtual_Target"), "0");
    EXPECT_EQ(self.Get("Controller_Cache_Size"), "256");
    EXPECT_EQ(self.Get("Controller_Cache_Policy"), "A");
    EXPECT_EQ(self.Get("Controller_Mirror_Cache"), "enable");
    EXPECT_EQ(self.Get("Controller_Cache_Battery"), "GOOD");
    EXPECT_EQ(self.Get("Controller_Cache_Battery_Charge_Percent"), "FULLY CHARGED");
    EXPECT_EQ(self.Get("Controller_Cache_Battery_Expires"), "12-JUN-2027");
    EXPECT_EQ(self.Get("Controller_Cache_Ups"), "disable");

    EXPECT_EQ(m.devices.size(), 12u);
    const auto* remote = named(m.devices, "Device_Name_Start", "DISK60000");
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->Get("Device_Local_Remote"), "REMOTE");
    const auto* partitioned = named(m.devices, "Device_Name_Start", "DISK50100");
    ASSERT_NE(partitioned, nullptr);
    EXPECT_EQ(partitioned->Get("Device_Local_Remote"), "LOCAL");
    // The two lists run in parallel: partition 1 is used by D101, partition 2 is unassigned, and
    // the free space has no number, which gives the trailing comma in "1,2,". D101's own record
    // below must agree with this by showing partition number 1.
    EXPECT_EQ(list(*partitioned, "Device_UsedBy"), "D101,unassigned,free");
    EXPECT_EQ(list(*partitioned, "Device_Partition_Num"), "1,2,");

    const auto* raid10 = named(m.storageSets, "Set_Name_Start", "S0");
    ASSERT_NE(raid10, nullptr);
    EXPECT_EQ(raid10->Get("Set_Type"), "raid10");
    EXPECT_EQ(list(*raid10, "Set_Member"), "MIRR_0,MIRR_1");
    const auto* dt = named(m.storageSets, "Set_Name_Start", "M2");
    ASSERT_NE(dt, nullptr);
    EXPECT_EQ(dt->Get("Set_Support"), "DT_SUPPORT");
    EXPECT_EQ(named(m.storageSets, "Set_Name_Start", "MIRR_0")->Get("Set_Support"), "NODT_SUPPORT");

    ASSERT_EQ(m.units.size(), 4u);
    const auto* d1 = named(m.units, "Unit_Name_Start", "D1");
    ASSERT_NE(d1, nullptr);
    EXPECT_EQ(d1->Get("Unit_UsedBy"), "M2");
    EXPECT_EQ(d1->Get("Error_Mode"), "failsafe");
    EXPECT_EQ(d1->Get("Unit_Access_Id"), "3");
    EXPECT_EQ(d1->Get("Unit_Preferred_Path"), "other");
    // Only the first four characters are compared. An empty ID fails the comparison without
    // throwing, since substr(0, 4) of an empty string is an empty string.
    EXPECT_EQ(d1->Get("Unit_Lun_ID").substr(0, 4), "6000");
    const auto* d0 = named(m.units, "Unit_Name_Start", "D0");
    EXPECT_EQ(d0->Get("Error_Mode"), "normal");
    EXPECT_EQ(d0->Get("Unit_Access_Id"), "ALL");
    EXPECT_EQ(d0->Get("Unit_Writeback_Cache"), "enable");
    const auto* d101 = named(m.units, "Unit_Name_Start", "D101");
    EXPECT_EQ(d101->Get("Unit_Partition"), "enable");
    EXPECT_EQ(d101->Get("Unit_Partition_Number"), "1");
    EXPECT_EQ(d101->Get("Unit_Lun_ID"), "NOT YET KNOWN");
}

TEST_F(Kxm59Scan, TheThreeTransportsSendTheFiveShowCommandsAndGiveOneModel) {
    kxtest::ManualClockScope clock;
    makePair();
    // Copies are needed because each session, and the model its Scan() points to, is gone at the
    // end of its loop pass, while the comparisons come after the loop.
    std::unique_ptr<CSubsystemModel> models[3];
    // The types are 0 for serial, 1 for direct SCSI and 2 for the agent.
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE(type);
        auto s = session(type);
        CSubsystemModel* model = s->Scan();
        ASSERT_NE(model, nullptr) << s->GetErrorTextRaw();
        // One pair serves all three passes, so this holds only if its command record contains
        // nothing but the current scan's commands at this point.
        EXPECT_EQ(kxtest::commandTexts(*pair), kSeries);
        models[type] = std::make_unique<CSubsystemModel>(*model);
    }
    // The serial model is the yardstick: its fields are checked one by one, then the other two are
    // compared with it as a whole. All three pointers are set here, since a failed scan would have
    // left the test inside the loop.
    expectDefaultModel(*models[0]);
    EXPECT_TRUE(*models[1] == *models[0]) << "direct SCSI differs from serial";
    EXPECT_TRUE(*models[2] == *models[0]) << "agent differs from serial";
}

TEST_F(Kxm59Scan, ASingleControllerIsAskedForTheOtherToo) {
    makePair([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Single; });
    auto s = session(1);
    ASSERT_NE(s->Scan(), nullptr) << s->GetErrorTextRaw();
    // The series is the same as for a full pair, "sho other" included; the single controller shows
    // only in the count.
    EXPECT_EQ(kxtest::commandTexts(*pair), kSeries);
    EXPECT_EQ(s->GetModel().controllerCount, 1);
}

// Each KXM59 command form changes the emulated pair; a rescan shows the change.
TEST_F(Kxm59Scan, EachNewCommandFormShowsInTheRescannedModel) {
    makePair();
    // The cases run in order on one pair and their changes add up, so a case may rely on an
    // earlier one. Moving, removing or inserting a case can alter what later checks see.
    struct Case {
        const char* command;
        std::function<void(const CSubsystemModel&)> check;
    } cases[] = {
        {"set this PORT_2_ID=(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)",
         [](const CSubsystemModel& m) {
             // The second port grows from four targets to sixteen.
             EXPECT_EQ(m.ThisController()->Get("Controller_Scsi_Target_Num2"), "16");
             // The targets that were there keep their host functions.
             EXPECT_EQ(m.ThisController()->Entry("Controller_Host_Functionality2", 2), "C");
         }},
        {"set this host_function=(5,B)",
         [](const CSubsystemModel& m) {
             EXPECT_EQ(m.ThisController()->Entry("Controller_Host_Functionality", 5), "B");
             // A target number without a port applies to both ports. Index 5 exists on the second
             // port only because the first case gave it sixteen targets; with the default four
             // this check would have no entry to read.
             EXPECT_EQ(m.ThisController()->Entry("Controller_Host_Functionality2", 5), "B");
         }},
        {"set this host_function=C",
         [](const CSubsystemModel& m) {
             // Without a target number the function goes to every target, overwriting the B that
             // the previous case set on target 5.
             EXPECT_EQ(list(*m.ThisController(), "Controller_Host_Functionality"), "C,C,C,C,C,C,C,C,C,C,C,C,C,C,C,C");
         }},
        {"set this PORT_1_PREFERRED_ID = (0,1)",
         [](const CSubsystemModel& m) { EXPECT_EQ(list(*m.ThisController(), "Controller_Pref_Target"), "0,1"); }},
        {"set this NOPORT_2_PREFERRED_ID",
         [](const CSubsystemModel& m) { EXPECT_EQ(m.ThisController()->Get("Controller_Pref_Target_Num2"), "0"); }},
        {"set this PORT_1_TRANSFER_RATE_REQUESTED =5",
         [](const CSubsystemModel& m) { EXPECT_EQ(m.ThisController()->Get("Controller_Transfer_Rate"), "5"); }},
        {"set this node_id =5000-1FE1-0000-0E00",
         [](const CSubsystemModel& m) {
             EXPECT_EQ(m.ThisController()->Get("Controller_NODE_ID"), "5000-1FE1-0000-0E00");
         }},
        {"set this allocation_class =3",
         [](const CSubsystemModel& m) { EXPECT_EQ(m.ThisController()->Get("Controller_ALLOCATION_CLASS"), "3"); }},
        {"set this cache_ups",
         [](const CSubsystemModel& m) { EXPECT_EQ(m.ThisController()->Get("Controller_Cache_Ups"), "enable"); }},
        {"set D1 ERROR_MODE=NORMAL",
         [](const CSubsystemModel& m) {
             EXPECT_EQ(named(m.units, "Unit_Name_Start", "D1")->Get("Error_Mode"), "normal");
         }},
        {"set D0 DISABLE_ACCESS_PATH=ALL ENABLE_ACCESS_PATH=(4,5)",
         [](const CSubsystemModel& m) {
             // D0 starts with access ALL. Disabling all and enabling 4 and 5 in one command leaves
             // just those two, held as one string separated by a space, not as a list field.
             EXPECT_EQ(named(m.units, "Unit_Name_Start", "D0")->Get("Unit_Access_Id"), "4 5");
         }},
        {"Set DISK10100 REMOTE",
         [](const CSubsystemModel& m) {
             EXPECT_EQ(named(m.devices, "Device_Name_Start", "DISK10100")->Get("Device_Local_Remote"), "REMOTE");
         }},
        {"Set DISK60000 LOCAL",
         [](const CSubsystemModel& m) {
             EXPECT_EQ(named(m.devices, "Device_Name_Start", "DISK60000")->Get("Device_Local_Remote"), "LOCAL");
         }},
        {"set M2 NODT_SUPPORT",
         [](const CSubsystemModel& m) {
             EXPECT_EQ(named(m.storageSets, "Set_Name_Start", "M2")->Get("Set_Support"), "NODT_SUPPORT");
         }},
        {"set R1 DT_SUPPORT",
         [](const CSubsystemModel& m) {
             EXPECT_EQ(named(m.storageSets, "Set_Name_Start", "R1")->Get("Set_Support"), "DT_SUPPORT");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The command goes straight to the emulated pair and bypasses the session, so the model
        // can learn of the change only through the rescan. A missing reply becomes an empty string
        // and passes the error check; the case's own check then decides.
        const std::string reply = pair->execute(0, c.command).value_or("");
        EXPECT_EQ(reply.find("Error"), std::string::npos) << reply;
        c.check(rescan());
    }
    // The forms' refusals: a 17th ID, a remote disk in a stripeset.
    EXPECT_NE(pair->execute(0, "set this PORT_1_ID=(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)")->find("Error"),
              std::string::npos);
    EXPECT_NE(pair->execute(0, "add stripeset S7 DISK60100 DISK50100")->find("Error 9520:"), std::string::npos);
    // A value outside the known modes is refused too, while NORMAL was accepted for D1 above.
    EXPECT_NE(pair->execute(0, "set D0 ERROR_MODE=SOMETIMES")->find("Error"), std::string::npos);
}

// The agent's replies holding an error mark and "[" are refusals; a later success keeps the
// code of the last failure.
TEST_F(Kxm59Scan, AgentRepliesWithAnErrorMarkBecomeTheErrorText) {
    makePair();
    agent.subsystems = {{"SUB1"}};
    // Canned replies stand in for the pair. "refused" has both an error mark and "[", whereas
    // "warned" has no bracket and so must come through as an ordinary reply.
    agent.onCommand = [](const std::string&, const std::string& command) -> std::string {
        if (command == "refused") return "Error 2020: No such item [D9]";
        if (command == "warned") return "WARNING: battery low";
        return "done";
    };
    agentStarted = true;
    agent.start();
    kxm59::CSubsystemSession s(kxm59::kxm59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
    ASSERT_EQ(s.ValidatePassword(agent.password, 2), 1);
    EXPECT_EQ(s.GetTransport()->GetLimits().agentCommandReply, 75000u);

    auto reply = s.ExecuteCommand("refused");
    // The optional holds a value because the exchange itself worked; the refusal shows as an empty
    // reply, with the agent's text moved into the error text. A failed exchange gives no value at
    // all, as in the serial test below.
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "");
    std::string text;
    // The result is 0 although a text is delivered, so 0 does not mean that there is nothing to
    // report.
    EXPECT_EQ(s.GetErrorText(text), 0);
    EXPECT_EQ(text, "Command Execution Error: [Error 2020: No such item [D9]]");

    reply = s.ExecuteCommand("warned");
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->find("WARNING: battery low"), std::string::npos);
    EXPECT_EQ(s.GetErrorText(text), 0);
    // The successful command did not clear the earlier refusal, so the error text alone cannot
    // tell whether the latest command worked.
    EXPECT_EQ(text, "Command Execution Error: [Error 2020: No such item [D9]]");
}

TEST_F(Kxm59Scan, ALaterSuccessKeepsTheCodeOfTheLastFailure) {
    kxtest::ManualClockScope clock;
    makePair();
    kxm59::CSubsystemSession s(kxm59::kxm59Profile(), kxwin::ConnectionType::Serial, "COM9", "9600");
    // The session is created before the serial connection exists, so this command returns no value
    // and sets the error code that the rest of the test follows.
    EXPECT_FALSE(s.ExecuteCommand("sho this"));  // no port yet
    const int code = s.GetErrorCode();
    EXPECT_NE(code, 0);
    serialConnection();
    // The same session object now succeeds, so an earlier failure to reach the port must not stop
    // it from trying again on the next command.
    auto reply = s.ExecuteCommand("sho this");
    ASSERT_TRUE(reply);
    EXPECT_NE(reply->find("Controller:"), std::string::npos);
    // Success has to be judged by the reply, since the code still describes the first command.
    EXPECT_EQ(s.GetErrorCode(), code);
}

// The first text of a serial reply is awaited 50 s (the reference program waits 300 s); a
// line that stays silent gives an empty reply.
TEST(Kxm59Serial, TheFirstSerialWaitIsFiftySeconds) {
    kxtest::ManualClockScope clock;
    platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
    platform::overrideSetting("KX_WAIT_SerialNextText", "500");
    auto line = platform::VirtualSerialLine::create();
    // Nothing answers at the other end of this line, so the command below runs into the full wait
    // for a first text.
    ASSERT_TRUE(platform::attachVirtualSerialLine("COM7", line));
    kxm59::CSubsystemSession s(kxm59::kxm59Profile(), kxwin::ConnectionType::Serial, "COM7", "9600");
    const platform::Millis t0 = clock.clock().now();
    // The "?" separates the two outcomes: a request that gave no value would yield "?", so only a
    // reply that is present and empty passes.
    EXPECT_EQ(s.ExecuteCommand("sho this").value_or("?"), "");
    // Measured on the manual clock, and only as a lower bound, because other waits may add to it.
    // The exact limit is checked on the next line.
    EXPECT_GE(clock.clock().now() - t0, 50000);
    EXPECT_EQ(s.GetTransport()->GetLimits().serialFirstText.ms(), 50000);
    // This test uses no fixture, so it removes its line and setting overrides itself; otherwise
    // they would carry over into later tests.
    platform::detachVirtualSerialLine("COM7");
    platform::clearSettingOverrides();
}

// "sho this" that ran but names no controller ends the program after its box; a missing
// device reply only fails the scan.
TEST_F(Kxm59Scan, ScanFailures) {
    makePair();
    std::string deviceReply = "x";
    agent.subsystems = {{"SUB1"}};
    // The device reply is captured by reference so that it can be changed after the handler is
    // installed. Other commands go to the real pair, which lets the scan succeed up to its third
    // command.
    agent.onCommand = [&](const std::string&, const std::string& command) -> std::string {
        if (command == "sho device full") return deviceReply;
        return pair->execute(0, command).value_or("");
    };
    agentStarted = true;
    agent.start();
    {
        // A reply past the bound of replies: the request fails, the connection stays.
        platform::overrideSetting(platform::kReplyBoundSetting, "100000");
        // 180000 characters against a bound of 100000, so this one reply is too long while the
        // short ones before it pass.
        deviceReply = std::string(180000, 'x');
        kxm59::CSubsystemSession s(kxm59::kxm59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
        ASSERT_EQ(s.ValidatePassword("", 1), 1);
        // Empties the record so that the comparison below sees the scan's commands alone.
        pair->clearCommands();
        EXPECT_EQ(s.Scan(), nullptr);
        // "sho device full" is absent because the handler answered it without passing it to the
        // pair. That "sho stor full" and "sho unit full" are absent too shows that the scan
        // stopped at the failed reply.
        EXPECT_EQ(kxtest::commandTexts(*pair), (std::vector<std::string>{"sho this", "sho other"}));
        EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
        EXPECT_EQ(s.GetModel().controllerCount, 2);  // what was read stays
    }
    {
        // Every command now gets a reply that arrives intact but names no controller, which is the
        // fatal case and not a failed request.
        agent.onCommand = [](const std::string&, const std::string&) { return std::string("Unknown command"); };
        kxm59::CSubsystemSession s(kxm59::kxm59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
        ASSERT_EQ(s.ValidatePassword("", 1), 1);
        EXPECT_EQ(s.Scan(), nullptr);
        // The session only records how it ended, with the kind, text and title for the box. It
        // shows no box itself, as the empty list below confirms.
        EXPECT_EQ(s.GetEnd().kind, kxwin::SessionEnd::kFatalScan);
        EXPECT_EQ(s.GetEnd().text, "Error scanning subsystem. Tessaly will now terminate.");
        EXPECT_EQ(s.GetEnd().title, "Tessaly");
        EXPECT_TRUE(kxtest::SessionUser::boxes().empty());
        // The connection's mutex is free again.
        kxwin::CNamedMutex other(kxwin::CNamedMutex::NameForConnection("127.0.0.1"));
        // The session is still alive here, so the lock has to be given up when the scan fails and
        // not only when the session is destroyed.
        EXPECT_TRUE(other.TryLock());
        other.Unlock();
    }
}

// A password check that cannot reach the agent shows the socket error at once and keeps the
// last error.
TEST_F(Kxm59Scan, APasswordCheckWithoutAnAgentShowsTheSocketError) {
    // The agent's service names a port where nothing listens.
    const std::string services = kxtest::scratchFolder("services") + "/services";
    EXPECT_TRUE(platform::writeFileAtomic(services, "vnagent 1/tcp\n"));
    // Must be in place before the password check, which is when the connection to the agent is
    // attempted.
    platform::overrideSetting("KX_SERVICES_FILE", services);
    kxm59::CSubsystemSession s(kxm59::kxm59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
    // The expected box and its answer are registered before the call that raises it. 10061 is the
    // Winsock code for a refused connection.
    user.box(platform::ui::IDOK, "TCP Error: 10061");
    EXPECT_EQ(s.ValidatePassword("secret", 2), 0);
    // The failed check leaves the access level at 1 instead of raising it to the requested 2.
    EXPECT_EQ(s.GetAccessLevel(), 1);
    // The socket error appears only in the box; the session's own error text and code stay as they
    // were.
    EXPECT_EQ(s.GetErrorTextRaw(), "");
    EXPECT_EQ(s.GetErrorCode(), 0);
    const auto boxes = kxtest::SessionUser::boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "An Error Occurred");
}

// The SCSI Setup list: only devices whose inquiry names the family.
TEST_F(Kxm59Scan, TheScsiDeviceListOffersOnlyKxmControllers) {
    makePair();
    scsiConnection();
    // A second pair from another family gets its own SCSI port, so that the list contains
    // something the filter has to reject.
    auto kxr = std::make_shared<kxsim::ControllerPair>(kxsim::defaultKxr59Subsystem());
    auto front = kxsim::makePairScsiFront(kxr);
    const int kxrPort = platform::attachScsiPort(front->port(), {{{0, 0, 0}, true, false}}).port;
    std::vector<kxwin::ScsiDeviceEntry> all;
    kxwin::CScsiDevice().EnumerateDevices(all, kxm59::kxm59Profile().buffers.scsiDeviceNames);
    int kxm = 0, others = 0;
    // The conditional picks which of the two counters is incremented.
    for (const kxwin::ScsiDeviceEntry& e : all) (kxm59::kxm59Profile().listsScsiDevice(e) ? kxm : others) += 1;
    for (const kxwin::ScsiDeviceEntry& e : all)
        EXPECT_EQ(kxm59::kxm59Profile().listsScsiDevice(e), e.product.find("KXM59") != std::string::npos) << e.name;
    // Without both kinds present, the comparison in the loop above could pass without testing one
    // side of the filter.
    EXPECT_GT(kxm, 0);
    EXPECT_GT(others, 0);
    platform::detachScsiPort(kxrPort);
}

}  // namespace
