// The preference text a pair gets back after its load, and how a client's file name is echoed.
#include <gtest/gtest.h>

#include "agent/codeload/code_load.h"

namespace {

TEST(PreferenceText, PortsWithoutPreferredTargetsAddNothing) {
    struct Case {
        int type;
        std::uint32_t port0, port1;
        const char* text;
    } cases[] = {
        {9, 0b011, 0b100, "port_1_pref=0,1 port_2_pref=2"},
        {9, 0, 0b100, "port_2_pref=2"},
        {9, 0b1, 0, "port_1_pref=0"},
        {9, 0, 0, ""},
        {11, 0b101, 0b10, "pref=0,2"},
        {11, 0, 0b10, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(agent::PreferenceText(c.type, c.port0, c.port1), c.text) << c.type << " " << c.port0;
}

TEST(EchoedFileName, ControlCharactersAndPercentAreEscaped) {
    EXPECT_EQ(agent::EchoedFileName("fw.img"), "fw.img");
    EXPECT_EQ(agent::EchoedFileName("a\nb%s"), "a\\x0ab\\x25s");
}

}  // namespace
