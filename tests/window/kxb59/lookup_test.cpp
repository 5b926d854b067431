// Kxb59Window's look-up object over a model scanned from the emulated KXB59 pair: the
// pending wizard records in the family's layouts, the display words, the help file, the
// look-ups it shares with the KXM59 family on this model, and the names the profile maps.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "tests/support/test_support.h"
#include "tests/window/kxb59/kxb59_frame.h"

namespace {

using kxwin::CSubsystemModel;

// The serial scans run on the test clock.
class Kxb59Lookup : public kxtest::Kxb59Emulated {
protected:
    kxtest::ManualClockScope clock;
};

TEST_F(Kxb59Lookup, PendingRecordsAreOfTheFamilysLayouts) {
    makePair();
    auto frame = scannedFrame();
    kxwin::CUnitRecord& unit = frame->helper.PendingUnit();
    EXPECT_EQ(unit.FieldCount(), 25u);
    EXPECT_EQ(unit.Get("Unit_Status"), "good");
    EXPECT_TRUE(unit.Set("Port2_Unit_Access", "READ"));
    EXPECT_TRUE(unit.Set("Unit_Cache_Write_Transfer", "64"));
    kxwin::CStorageSetRecord& set = frame->helper.PendingStorageSet();
    EXPECT_EQ(set.FieldCount(), 15u);
    EXPECT_EQ(set.Get("Set_Status"), "good");
    EXPECT_EQ(set.Get("Set_UsedBy_Num"), "");
    EXPECT_EQ(set.Get("Set_Member_Num"), "");
    EXPECT_EQ(frame->helper.InitializeSwitches(), "");
}

TEST_F(Kxb59Lookup, DisplayWordsInAnyCase) {
    makePair();
    auto frame = scannedFrame();
    const struct {
        const char* keyword;
        const char* word;
    } cases[] = {
        {"OFFLINE", "Good"},         {"AVAILABLE", "Good"},     {"normal", "Good"},
        {"RAIDSET", "RAID3/5"},      {"raid10", "RAID0+1"},     {"No Volume Mounted", "Failed"},
        {"normalizing", "Reconstructing"}, {"COPYING", "Copying"}, {"jbod", "JBOD"},
        // Not in this program's table: shown as it is.
        {"failsafe locked", "failsafe locked"}, {"Mystery", "Mystery"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(frame->helper.DisplayState(c.keyword), c.word) << c.keyword;
}

// The help file is looked for along the search path; without it the path is the relative one.
TEST_F(Kxb59Lookup, HelpFileAlongTheSearchPathOrRelative) {
    makePair();
    auto frame = scannedFrame();
    std::string path;
    EXPECT_EQ(frame->helper.GetWindowHelpPath(path), 0);
    EXPECT_EQ(path, "..\\brkxb59.hlp");

    const std::string folder = kxtest::scratchFolder("help");
    std::ofstream(platform::joinPath(folder, "brkxb59.hlp")) << "help";
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    setenv("PATH", (folder + ":" + saved).c_str(), 1);
    const int length = frame->helper.GetWindowHelpPath(path);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(path, platform::joinPath(folder, "brkxb59.hlp"));
    EXPECT_EQ(length, static_cast<int>(path.size()));
}

// The look-ups the family shares with the KXM59 program, on the KXB59 model.
TEST_F(Kxb59Lookup, SharedLookUpsOnTheKxb59Model) {
    makePair();
    auto frame = scannedFrame();
    kxb59::CSubsystemHelper& h = frame->helper;
    EXPECT_EQ(h.FindUnit("D4094"), 2);
    EXPECT_EQ(h.FindUnit("d4094"), -1);
    int type = -7, state = -7;
    EXPECT_GE(h.GetUnitSet(frame->model(), h.FindUnit("D1"), type, state), 0);
    EXPECT_EQ(type, kxwin::kSetRaidset);
    // "NORMAL" has no state code: the caller's value stays.
    EXPECT_EQ(state, -7);
    type = state = -7;
    EXPECT_EQ(h.GetUnitSet(frame->model(), h.FindUnit("D4094"), type, state), -1);
    EXPECT_EQ(type, kxwin::kSetNone);
    EXPECT_EQ(h.FindDevice("DISK60100"), 11);
    EXPECT_EQ(h.FindDevice("DISK70000"), -1);
    EXPECT_EQ(h.FindDeviceOfPartition("D4094"), h.FindDevice("DISK50100"));
    EXPECT_EQ(h.FindSet("s0", type, state), h.FindSet("S0"));
    EXPECT_EQ(type, kxwin::kSetRaid10);
    // The top controller is the one at SCSI ID 7.
    EXPECT_EQ(h.IsTopController("this"), 0);
    EXPECT_EQ(h.IsTopController("OTHER"), 1);
    EXPECT_EQ(h.IsTopController("third"), -1);
}

// Every field name the profile maps for shared code is a field of the family's layouts.
TEST(Kxb59Profile, EveryMappedFieldNameIsInTheFamilysLayouts) {
    const kxwin::ProgramProfile& p = kxb59::kxb59Profile();
    std::string why;
    EXPECT_TRUE(kxwin::IsCompleteProfile(p, &why)) << why;
    const kxwin::ModelLayouts& l = *p.layouts;
    const kxwin::ProfileFieldNames& f = p.fields;
    const struct {
        std::string_view name;
        const kxwin::RecordLayout* layout;
    } mapped[] = {
        {f.deviceName, l.device},          {f.setName, l.storageSet},
        {f.unitName, l.unit},              {f.unitUses, l.unit},
        {f.batteryCharge, l.controller},   {f.batteryWarning, l.controller},
        {f.unitCacheTransfer, l.unit},     {f.unitReadCacheTransfer, l.unit},
        {f.unitWriteCacheTransfer, l.unit},
    };
    for (const auto& m : mapped) {
        ASSERT_NE(m.layout, nullptr);
        EXPECT_FALSE(m.name.empty());
        EXPECT_GE(m.layout->indexOf(m.name), 0) << m.name << " is not in the " << m.layout->kind() << " layout";
    }
    EXPECT_TRUE(f.unitUsedBy.empty());
    EXPECT_EQ(f.unitUses, "Unit_UsedBy");
    EXPECT_EQ(p.windowHelpFile, "brkxb59.hlp");
    EXPECT_EQ(l.hostConnection, nullptr);
    EXPECT_EQ(l.remoteCopySet, nullptr);
    EXPECT_EQ(l.association, nullptr);
}

}  // namespace
