// Every seed of the fuzz corpus (the fixtures) goes once through the fuzzers' entry points.
#include <gtest/gtest.h>

#include "window/kxr59/kxr59_tables.h"
#include "tests/window/model/model_test_support.h"
#include "window/model/fuzz/fuzz_entries.h"

namespace {

TEST(FuzzSeeds, EverySeedPassesItsOperationsChecks) {
    int seeds = 0;
    for (const auto& op : kxwin::fuzz::operations()) {
        const auto files = kxtest::fixturesOf(op.name);
        EXPECT_FALSE(files.empty()) << "no seeds for " << op.name;
        for (const auto& [file, text] : files) {
            // checkReply answers with an empty string when the reply passes, so a failing seed
            // prints the answer next to its operation and file name.
            EXPECT_EQ(kxwin::fuzz::checkReply(op, text), "") << op.name << "/" << file;
            EXPECT_EQ(kxwin::fuzz::runOne(op.name, reinterpret_cast<const unsigned char*>(text.data()),
                                          text.size()),
                      0);
            ++seeds;
        }
    }
    // Guards the loops themselves: with an empty operation list no check would run and the test
    // would still pass.
    EXPECT_GE(seeds, 16);
}

TEST(FuzzSeeds, TheModelCheckFindsABrokenCount) {
    kxwin::CCliReplyParser p{kxwin::kxr59Layouts()};
    p.ParseShowDevice(kxtest::fixture("sho_device", "dual"));
    EXPECT_EQ(kxwin::fuzz::checkModel(p.Model()), "");
    // Works on a copy, so the parser's own model stays whole and the second half can start from it
    // again.
    kxwin::CSubsystemModel broken = p.Model();
    broken.devices[0].Set("Device_UsedBy_Num", "3");
    EXPECT_NE(kxwin::fuzz::checkModel(broken), "");
    broken = p.Model();
    kxwin::CRemoteCopySetRecord rc{*kxwin::kxr59Layouts().remoteCopySet};
    // The target goes in first and the count is overwritten afterwards, so the record claims 0
    // targets while it holds 1.
    rc.SetTargets({{{"", "N\\D1"}, {"", "NORMAL"}}});
    rc.Set("RC_Target_Num", "0");
    broken.remoteCopySets.push_back(rc);
    EXPECT_NE(kxwin::fuzz::checkModel(broken), "");
}

}  // namespace
