// The request splitter and the access rules of the CLI request.
#include <gtest/gtest.h>

#include "agent/vn_request/vn_request.h"

using agent::CliCommandAllowed;
using agent::RequestCode;
using agent::SplitRequest;

// Fields are numbered after the empty ones are dropped, so a missing subsystem is not kept as a
// gap: "200||sho this" yields "sho this" as the subsystem and no argument. Anything after the
// third field is lost, while line ends inside a field stay.
TEST(RequestSplit, EmptyFieldsAreNoFieldsAndExtraFieldsAreIgnored) {
    struct Case {
        const char* request;
        // Not optional like the other two: the empty request gives an empty code.
        const char* code;
        const char* subsystem;  // nullptr: none
        const char* argument;
    } cases[] = {
        {"102||", "102", nullptr, nullptr},
        {"200|sub1|sho this", "200", "sub1", "sho this"},
        {"200||sho this", "200", "sho this", nullptr},
        {"||200|sub1|set this|and more", "200", "sub1", "set this"},
        {"200|sub1|sho this|\nset this", "200", "sub1", "sho this"},
        {"200|sub1\r\n|x", "200", "sub1\r\n", "x"},
        {"", "", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        auto f = SplitRequest(c.request);
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.subsystem.has_value(), c.subsystem != nullptr);
        // A failed EXPECT lets the test run on, so both sides are checked before the empty
        // optional could be dereferenced.
        if (c.subsystem && f.subsystem) {
            EXPECT_EQ(*f.subsystem, c.subsystem);
        }
        EXPECT_EQ(f.argument.has_value(), c.argument != nullptr);
        if (c.argument && f.argument) {
            EXPECT_EQ(*f.argument, c.argument);
        }
    }
}

TEST(RequestSplit, CodeCountsItsLeadingDigitsOnly) {
    EXPECT_EQ(RequestCode("102"), 102);
    EXPECT_EQ(RequestCode("200abc"), 200);
    EXPECT_EQ(RequestCode("abc"), -1);
    EXPECT_EQ(RequestCode(" 102"), -1);
    EXPECT_EQ(RequestCode(""), -1);
    // Twenty digits overflow an int; the result must stay above 299 rather than wrap to a small or
    // negative code.
    EXPECT_GT(RequestCode("99999999999999999999"), 299);
}

TEST(RequestSplit, ViewLevelRunsOnlyShowClearAndLocate) {
    EXPECT_TRUE(CliCommandAllowed(1, "sho this"));
    EXPECT_TRUE(CliCommandAllowed(1, "clear cli"));
    EXPECT_TRUE(CliCommandAllowed(1, "locate disk10000"));
    EXPECT_FALSE(CliCommandAllowed(1, "set this id=(1)"));
    // At level 1 a command must match an allowed word, so an empty one is refused.
    EXPECT_FALSE(CliCommandAllowed(1, ""));
    EXPECT_FALSE(CliCommandAllowed(0, "sho this"));
    EXPECT_TRUE(CliCommandAllowed(2, "set this id=(1)"));
    EXPECT_TRUE(CliCommandAllowed(3, "add spare disk10000"));
}
