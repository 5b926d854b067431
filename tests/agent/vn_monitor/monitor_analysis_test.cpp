// The monitor's rules on page bytes and reply texts: disks, cabinets, batteries, remote copy
// sets, the status and report digits and the notice text.
#include <gtest/gtest.h>

#include "agent/vn_monitor/monitor_analysis.h"
#include "sim/controller/controller_pair.h"

namespace agent {
namespace {

// One poll's analysis of the pages in `st` and its finish, as the monitor runs them.
std::string poll(MonitorState& st, int modelType, int cabinetType) {
    AnalyseDisks(st, modelType);
    AnalyseCabinet(st, cabinetType);
    FinishStatus(st, false);
    const std::string notice = NoticeText("host", "sub1", ReportDigits(st), "KXM59", st.texts);
    return notice;
}
void endPoll(MonitorState& st) {
    EndPoll(st);
    st.firstPoll = false;
}
void setDisk(MonitorState& st, int port, int target, std::uint8_t state) {
    st.pages.p2A[18 + static_cast<std::size_t>(target) * 15 + static_cast<std::size_t>(port - 1)] = state;
}

TEST(MonitorDisks, AFailedDiskGivesDiskOvrlAndItsEntryFromTheSecondPollOn) {
    struct Case {
        int modelType;
        const char* entry;
    };
    for (const Case c : {Case{9, "disk20300"}, Case{4, "disk230"}}) {
        MonitorState st;
        setDisk(st, 2, 3, 3);  // failed already at the first poll: no change yet
        EXPECT_EQ(poll(st, c.modelType, 0), "host sub1 10000000000 KXM59");
        endPoll(st);
        setDisk(st, 2, 3, 0);
        EXPECT_EQ(poll(st, c.modelType, 0), std::string("host sub1 01000000000 KXM59 disks(") + c.entry + ":1)");
        endPoll(st);
        setDisk(st, 2, 3, 0x73);  // high states count by their low four bits
        EXPECT_EQ(poll(st, c.modelType, 0), std::string("host sub1 12000000000 KXM59 disks(") + c.entry + ":2)");
        EXPECT_EQ(StatusText(st.values), "11000000000");
        endPoll(st);
        setDisk(st, 2, 3, 5);  // an unknown state counts as good
        EXPECT_EQ(poll(st, c.modelType, 0), std::string("host sub1 01000000000 KXM59 disks(") + c.entry + ":1)");
    }
}

TEST(MonitorCabinet, WithoutACabinetOthrIsByte53And4AndPowerFollowsPage3C) {
    MonitorState st;
    st.pages.p2C[53] = '4';  // 0x34: bit 2 set
    EXPECT_EQ(poll(st, 10, 0), "host sub1 10000000500 KXM59");
    EXPECT_EQ(StatusText(st.values), "10000000400");
    endPoll(st);
    st.pages.p2C[53] = '1';
    st.pages.p3C[18] = 2;
    EXPECT_EQ(poll(st, 10, 0), "host sub1 10220000100 KXM59");
    endPoll(st);
    // Type 0 while the page shows a cabinet: read as a subsystem without one.
    st.pages.p3D[18] = 0x03;
    EXPECT_EQ(poll(st, 10, 0), "host sub1 10000000000 KXM59");
}

TEST(MonitorCabinet, ClassicCabinetBitsAfterTheFirstPoll) {
    MonitorState st;
    st.pages.p3D[18] = 0x01 | 0x02;  // other controller down at the first poll: no change
    EXPECT_EQ(poll(st, 10, 1), "host sub1 10000000000 KXM59");
    EXPECT_EQ(StatusText(st.values), "10000000100");
    endPoll(st);
    st.pages.p3D[18] = 0x01;
    EXPECT_EQ(poll(st, 10, 1), "host sub1 00000000100 KXM59");
    endPoll(st);
    st.pages.p3D[18] = 0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x20;
    EXPECT_EQ(poll(st, 10, 1), "host sub1 10220200220 KXM59");
    EXPECT_EQ(StatusText(st.values), "10110100110");
}

TEST(MonitorCabinet, SmartCabinetTextsAndCharacters) {
    MonitorState st;
    auto block = [&](int cabinet, int byte) -> std::uint8_t& {
        return st.pages.p3D[static_cast<std::size_t>(23 + 36 * cabinet + byte)];
    };
    st.pages.p3D[18] = 0x01;
    block(1, 0) = 0x01;      // cabinet 1 present
    block(1, 13) = 0xFF;     // all fans run
    block(1, 16) = 0x03;     // both blowers run
    block(1, 15) = 0x03;     // supplies 1 and 2 good
    block(1, 17) = 0x03;     // of two installed
    poll(st, 10, 2);
    endPoll(st);
    block(1, 12) = 0x80;     // sensor 1 over temperature
    block(1, 13) = 0xFE;     // fan 1 stopped
    block(1, 15) = 0x01;     // supply 2 failed
    EXPECT_EQ(poll(st, 10, 2), "host sub1 10220200000 KXM59 pwr(1:2:2) fans(1:1:2) temp(1:sensor1:2)");
    // An item that did not change keeps its character while others of its group changed.
    EXPECT_EQ(st.fanText, "9999999999, 2111111111, 9999999999, 9999999999");
    EXPECT_EQ(st.powerText, "99999999, 12333333, 99999999, 99999999");
    EXPECT_EQ(st.tempText, "999, 200, 999, 999");
}

TEST(MonitorBattery, StatesLabelsAndTexts) {
    struct Case {
        const char* reply;
        char state;
    };
    const Case cases[] = {
        {"Battery:\n NOUPS\n FULLY CHARGED\n", 'G'},
        {"Battery:\n MORE THAN 50% CHARGED", 'L'},
        {"Battery:\n BATTERY BAD\n DANGER: REPLACE", 'F'},
        {"Battery:\n NOUPS\n", 'U'},
        {"Battery is LOW", 'L'},
        {"Battery FAILED then GOOD", 'G'},
        {"Battery unheard of", 'U'},
        {"no word for it", 'x'},  // kept
    };
    for (const Case& c : cases) EXPECT_EQ(BatteryState(c.reply, 'x'), c.state) << c.reply;
    EXPECT_EQ(BatteryLabel("Device Port SCSI address 7\n"), '7');
    EXPECT_EQ(BatteryLabel("no label"), '?');
}

TEST(MonitorBattery, BothLowInTheEmulatorsRepliesGiveOneBattText) {
    kxsim::ControllerPair pair;
    pair.with([](kxsim::Subsystem& s) {
        for (auto& c : s.controllers) c.batteryCharge = "LESS THAN 50% CHARGED";
    });
    MonitorState st;
    AnalyseBattery(st, *pair.execute(0, "sho this"), *pair.execute(0, "sho other"));
    FinishStatus(st, false);
    EXPECT_EQ(NoticeText("host", "sub1", ReportDigits(st), "KXR59", st.texts),
              "host sub1 10002000000 KXR59 batt(7:low 6:low)");
    EndPoll(st);
    // A poll without both replies leaves the states and BATT as they are.
    FinishStatus(st, false);
    EXPECT_EQ(ReportDigits(st), "10000000000");
}

TEST(MonitorRemoteCopy, SetsOfTheEmulatorsReplyAndTheirChanges) {
    kxsim::ControllerPair pair;
    const auto sets = ParseRemoteCopySets(*pair.execute(0, "sho remote full"));
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].name, "RC1");
    EXPECT_EQ(sets[0].state, 0);
    EXPECT_TRUE(ParseRemoteCopySets("No REMOTE_COPY_SETS\r\n").empty());

    MonitorState st;
    CompareRemoteCopySets(st, sets);
    pair.with([](kxsim::Subsystem& s) { s.remoteCopySets[0].targets[0].state = "SUSPENDED"; });
    CompareRemoteCopySets(st, ParseRemoteCopySets(*pair.execute(0, "sho remote full")));
    AddRemoteCopyChanges(st);
    FinishStatus(st, false);
    EXPECT_EQ(NoticeText("host", "sub1", ReportDigits(st), "KXR59", st.texts),
              "host sub1 10000000002 KXR59 luns(RcD001:1)");
}

TEST(MonitorStatus, CommAndTheLunTextLimit) {
    MonitorState st;
    EXPECT_TRUE(FinishStatus(st, true));
    EXPECT_EQ(ReportDigits(st), "10000002000");
    EndPoll(st);
    EXPECT_FALSE(FinishStatus(st, true));
    EXPECT_EQ(ReportDigits(st), "10000000000");
    EndPoll(st);
    EXPECT_FALSE(FinishStatus(st, false));
    EXPECT_EQ(ReportDigits(st), "00000001000");
    EXPECT_EQ(LabelledDigits("12000000000"),
              "OVRL=1DISK=2POWR=0 FAN=0BATT=0TEMP=0THIS=0COMM=0OTHR=0 EXT=0 LUN=0");

    for (int i = 0; i < 40; ++i) AddLunItem(st, "PhysicalDrive" + std::to_string(i) + ":4 ");
    const std::string luns = NoticeText("", "", "", "", st.texts);
    EXPECT_LT(luns.size() - 5, static_cast<std::size_t>(kLunTextLimit));
    EXPECT_GT(luns.size(), 200u);
}

}  // namespace
}  // namespace agent
