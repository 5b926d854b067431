// KxmWindow's reply parser where it reads otherwise than the older generation's: the host
// port's allocation class, a device's backup flag between "Size:" and "Partitions:", and
// units whose run switches stand on their own line or whose LUN ID starts at the colon's
// column of "Switches:". Each case is read by both parsers, so that what differs shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/kxb59/kxb59_frame.h"
#include "window/classic/classic_parser.h"
#include "window/classic/classic_tables.h"
#include "window/kxm/kxm_parser.h"

namespace {

std::string reply(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return text + "KXM48> ";
}

class KxmParser : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_TRUE(kxtest::MissingFields::seen().empty()) << kxtest::MissingFields::seen().front();
        kxtest::MissingFields::seen().clear();
    }
    // The this controller of the given family, read by both parsers.
    void controllerOfFamily(const char* address) {
        const std::string text = reply({"Controller:", "        KXM48 ZG80400031 Software V48Z-1, Hardware B02",
                                        "        Configured for dual-redundancy with ZG80400038",
                                        "            In dual-redundant configuration", address});
        kxm.ParseShowController("this", text);
        older.ParseShowController("this", text);
    }
    kxtest::MissingFields missing;
    kxm::CCliReplyParser kxm{classic::classicLayouts()};
    classic::CCliReplyParser older{classic::classicLayouts()};
};

TEST_F(KxmParser, TheHostPortsAllocationClass) {
    const std::string text = reply({"Controller:", "        KXM48 ZG80400031 Software V48Z-1, Hardware B02",
                                    "Host port:", "        SCSI target(s) (0, 1, 2), Preferred target(s) (0, 2)",
                                    "        BRTP allocation class 9", "        Allocation class 3"});
    EXPECT_EQ(kxm.ParseShowController("this", text).Get("Controller_Allocation_Class"), "3");
    EXPECT_EQ(older.ParseShowController("this", text).Get("Controller_Allocation_Class"), "");
}

TEST_F(KxmParser, TheBackupFlagBeforeThePartitions) {
    const struct {
        const char* name;
        std::vector<std::string> afterSize;
        const char* kxmFlag;
        const char* olderFlag;
    } cases[] = {
        {"the phrase, then another line", {"Configuration being backed up on this container", "Configured"},
         "enable", "disable"},
        {"no phrase", {"Configured"}, "", "disable"},
        {"a partition line without the phrase", {"Configuration being backed up on this container", "Partitions:",
          "  1   2000000   0   2000000   (free)   ."}, "disable", "disable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = {"Name          Type      Port Targ  Lun   Used by",
                                          "DISK10000     disk      1    0     0", "        Switches:",
                                          "          NOTRANSPORTABLE", "        Size: 8377528 blocks"};
        lines.insert(lines.end(), c.afterSize.begin(), c.afterSize.end());
        EXPECT_EQ(kxm.ParseShowDevice(reply(lines)).at(0).Get("Device_Save_Config"), c.kxmFlag);
        EXPECT_EQ(older.ParseShowDevice(reply(lines)).at(0).Get("Device_Save_Config"), c.olderFlag);
    }
}

// Of the values read between two marks only the device's transfer rate needs both: a size
// or chunk size line without its "blocks" runs to the line's end, where the older
// generation's leaves the value; a set's line without "=" empties its value.
TEST_F(KxmParser, OnlyTheTransferRateNeedsBothItsMarks) {
    const std::vector<std::string> device = {"Name          Type      Port Targ  Lun   Used by",
                                             "DISK10000     disk      1    0     0", "        Switches:",
                                             "          TRANSFER_RATE_REQUESTED = 20", "        Size: 8377528"};
    const std::vector<std::string> set = {"Name          Storageset       Uses       Used by",
                                          "R1            raidset          DISK10100", "        Switches:",
                                          "          POLICY (for replacement) = BEST_PERFORMANCE",
                                          "          POLICY (for replacement)", "          CHUNKSIZE = 128",
                                          "        State:", "          NORMAL"};
    const struct {
        const char* key;
        const char* kxmValue;
        const char* olderValue;
    } cases[] = {
        {"Device_Transfer", "", ""},
        {"Device_Size", "8377528", ""},
        {"Set_Chunksize", "128", ""},
        {"Set_Policy", "", "BEST_PERFORMANCE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const bool isDevice = std::string_view(c.key).starts_with("Device");
        const auto value = [&](classic::CCliReplyParser& p) {
            return isDevice ? p.ParseShowDevice(reply(device)).at(0).Get(c.key)
                            : p.ParseShowStorage(reply(set)).at(0).Get(c.key);
        };
        EXPECT_EQ(value(kxm), c.kxmValue);
        EXPECT_EQ(value(older), c.olderValue);
    }
}

TEST_F(KxmParser, UnitSwitchesOnTheirOwnLine) {
    controllerOfFamily("        Device Port SCSI address 7");
    // The run switches are the last switch line before "State:".
    const std::string text = reply({"    LUN      Uses", "  D1       DISK10000", "        Switches:",
                                    "          WRITEBACK_CACHE", "          NORUN  WRITE_PROTECT  NOREAD_CACHE",
                                    "        State:", "          AVAILABLE"});
    const auto& mine = kxm.ParseShowUnit(text).at(0);
    EXPECT_EQ(mine.Get("Unit_Run_State"), "disable");
    EXPECT_EQ(mine.Get("Unit_Write_Protect"), "enable");
    EXPECT_EQ(mine.Get("Unit_Read_Cache"), "disable");
    EXPECT_EQ(older.ParseShowUnit(text).at(0).Get("Unit_Run_State"), "");
}

TEST_F(KxmParser, TheLunIdOfFamily59StartsAtTheColonOfSwitches) {
    controllerOfFamily("        Device Port SCSI address 7");
    kxm.Model().ThisController()->Set("Controller_Family", "59");
    older.Model().ThisController()->Set("Controller_Family", "59");
    const std::string text = reply({"    LUN      Uses", "  D2       R1       (partition)",
                                    "        LUN ID: 6000-1FE1:0000-0D60", "        Switches:",
                                    "          RUN  NOWRITE_PROTECT  READ_CACHE"});
    const auto& mine = kxm.ParseShowUnit(text).at(0);
    EXPECT_EQ(mine.Get("Unit_Name_Start"), "D2");
    EXPECT_EQ(mine.Get("Unit_Partition"), "enable");
    EXPECT_EQ(mine.Get("Unit_Lun_ID"), "6000-1FE1:0000-0D60");
    EXPECT_EQ(older.ParseShowUnit(text).at(0).Get("Unit_Lun_ID"), "0000-0D60");
}

}  // namespace

// The eleventh empty line in a row ends the reply (the older generation reads on to the
// twelfth); a CR LF line end counts as two lines, so the gaps here are of bare line feeds.
TEST_F(KxmParser, TheEleventhEmptyLineEndsTheReply) {
    const struct {
        int emptyLines;
        const char* kxmDevice;
        const char* olderDevice;
    } cases[] = {{10, "DISK10000", "DISK10000"}, {11, "", "DISK10000"}, {12, "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emptyLines);
        const std::string text = "Name          Type                       Port Targ  Lun          Used by\n" +
                                 std::string(static_cast<std::size_t>(c.emptyLines), '\n') +
                                 "DISK10000     disk                        1    0    0\nKXM48> ";
        const auto& kxmDevices = kxm.ParseShowDevice(text);
        const auto& olderDevices = older.ParseShowDevice(text);
        EXPECT_EQ(kxmDevices.empty() ? "" : kxmDevices[0].Get("Device_Name_Start"), std::string(c.kxmDevice));
        EXPECT_EQ(olderDevices.empty() ? "" : olderDevices[0].Get("Device_Name_Start"), std::string(c.olderDevice));
    }
}
