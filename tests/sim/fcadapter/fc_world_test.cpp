// The world file of the emulated adapter: what it reads, and the line it names when it
// cannot read one.
#include <gtest/gtest.h>

#include "sim/fcadapter/fc_world.h"

namespace {

TEST(FcWorld, ReadsTopologyAddressesPortsAndTheirLuns) {
    std::string error;
    // The text mixes whole-line and trailing comments with settings and ports; addresses and names
    // are hexadecimal without a prefix.
    const auto w = fcsim::parseWorld(
        "# a fabric\n"
        "topology fabric\n"
        "own-address 010100\n"
        "gid-reject 9 7\n"
        "port 010200 wwpn 2100000000000042 wwnn 2000000000000042 luns 3 blocks 64 vendor ACME product BOX\n"
        "port 010300 initiator   # an initiator only\n",
        error);
    ASSERT_TRUE(w) << error;
    EXPECT_TRUE(w->fabric);
    EXPECT_EQ(w->ownAddress, 0x010100u);
    ASSERT_TRUE(w->gidReject);
    EXPECT_EQ(w->gidReject->second, 7);
    ASSERT_EQ(w->ports.size(), 2u);
    EXPECT_EQ(w->ports[0].portName, 0x2100000000000042ull);
    EXPECT_EQ(w->ports[0].luns.size(), 3u);
    // The last of the three LUNs is looked at, to show that "blocks 64" reaches beyond the first.
    EXPECT_EQ(w->ports[0].luns[2].blocks, 64u);
    EXPECT_EQ(w->ports[0].vendor, "ACME");
    EXPECT_FALSE(w->ports[1].target);
    // With no wwpn given, the port's address fills the low digits of a fixed pattern:
    // 0x2100000000000000 + 0x010300 = 0x2100000000010300.
    EXPECT_EQ(w->ports[1].portName, 0x2100000000010300ull) << "a name made from the address";
}

TEST(FcWorld, NamesTheLineItCannotRead) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"topology ring\n", "line 1: cannot read \"topology\""},
        {"port E8\nport E8\n", "line 2: address taken twice"},
        {"port E8 luns 0\n", "line 1: luns is 1 to 255"},
        {"port E8 wwpn\n", "line 1: wwpn needs a value"},
        {"\nport XY\n", "line 2: port needs a hexadecimal address"},
        {"port E8 colour red\n", "line 1: unknown port field colour"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(fcsim::parseWorld(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(FcWorld, TheBuiltInWorldIsALoopWithTwoDisks) {
    const auto w = fcsim::defaultWorld();
    EXPECT_FALSE(w.fabric);
    ASSERT_EQ(w.ports.size(), 2u);
    // Both must be targets, since a port can also be an initiator only.
    EXPECT_TRUE(w.ports[0].target && w.ports[1].target);
}

}  // namespace
