/*
 * Checks how a product identification string is turned into a model type, and that the table's
 * types and the type names agree.
 */
#include <gtest/gtest.h>

#include "agent/scan/model_table.h"

using namespace agent;

TEST(ModelTable, ProductIdentificationGivesTheFirstMatchingRowsType) {
    // A product name is also found inside a longer string, as in "HSX KXR59 (C)", but case counts
    // and a shortened name such as "ARVELINE 900" gives -1.
    struct Case { const char* product; int type; } cases[] = {
        {"KXR59", 10},          {"HSX KXR59 (C)", 10}, {"TW2479          ", 10},
        {"KXM19", -1},          {"KXB15", 3},           {"KXN37", 5},
        {"ARVELINE 9000", 4},   {"ARVELINE 900", -1},   {"KXR39", 12},
        {"KXM69", 9},           {"TLVW-S", 8},          {"kxr59", -1},
        {"", -1},               {"PF9171", 10},         {"KXB59", 11},
    };
    for (const auto& c : cases) EXPECT_EQ(GetControllerType(c.product), c.type) << c.product;
}

TEST(ModelTable, TypeNamesCoverTheThirteenIndexes) {
    EXPECT_EQ(ModelTypeName(0), "KXM17");
    EXPECT_EQ(ModelTypeName(1), "KXM19");
    EXPECT_EQ(ModelTypeName(10), "KXR59");
    EXPECT_EQ(ModelTypeName(12), "KXR38");
    EXPECT_EQ(ModelTypeName(-1), "");
    // 13 is the first index past the names, so both ends of the range are covered.
    EXPECT_EQ(ModelTypeName(13), "");
    // Every row's type has a name and no row gives index 1.
    for (int i = 0; i < kModelTableRows; ++i) {
        EXPECT_FALSE(ModelTypeName(ModelTable()[i].type).empty());
        EXPECT_NE(ModelTable()[i].type, 1);
    }
}
