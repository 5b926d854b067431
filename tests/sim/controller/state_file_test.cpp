/*
 * Saves a controller pair changed by commands to a state file, loads it into a fresh subsystem and
 * builds a second pair from that. The two must agree as state text, in their replies and in their
 * injected faults. Then feeds the parser text it cannot read: it must name what is wrong and leave
 * the subsystem it was given as it was.
 */
#include <gtest/gtest.h>

#include "platform/base/paths.h"
#include "sim/controller/controller_pair.h"
#include "sim/controller/state_file.h"
#include "tests/support/test_support.h"

using namespace kxsim;

TEST(StateFile, RoundTripsTheSubsystemAfterChanges) {
    ControllerPair pair;
    // The order matters: S9 is made from two disks, then initialized, then partitioned, and only
    // then can unit D9 take its partition 1.
    for (const char* cmd : {"add spare DISK20100", "add stripeset S9 DISK50100 DISK60100",
                            "initialize S9 chunksize=128", "create_partition S9 blocks=5000000",
                            "add unit D9 S9 partition=1 writeback_cache", "set this cache_flush_timer=30",
                            "set D2 preferred_path=other_controller identifier=42"}) {
        auto r = pair.execute(0, cmd);
        ASSERT_TRUE(r.has_value());
        // A refused command would leave its change out of the state, and the comparison below
        // would then pass without having tested it.
        ASSERT_EQ(r->find("Error"), std::string::npos) << cmd << ": " << *r;
    }
    Faults f;
    f.busy = true;
    f.unitAttention = 2;
    pair.setFaults(1, f);
    const std::string path = kxtest::scratchFolder("state") + "/pair.state";
    std::string error;
    ASSERT_TRUE(pair.save(path, &error)) << error;

    Subsystem loaded;
    ASSERT_TRUE(loadStateFile(path, loaded, &error)) << error;
    EXPECT_EQ(stateText(loaded), stateText(pair.snapshot()));
    // The loaded pair answers as the saved one did.
    ControllerPair again(loaded);
    for (const char* cmd : {"sho this", "sho other", "sho device full", "sho stor full", "sho unit full",
                            "sho connection full", "show remote full", "show association full"})
        EXPECT_EQ(again.execute(0, cmd), pair.execute(0, cmd)) << cmd;
    // The second pair was built from the loaded subsystem alone, so the faults set on slot 1 must
    // have travelled through the file with it.
    EXPECT_TRUE(again.faults(1).busy);
    EXPECT_EQ(again.faults(1).unitAttention, 2);
}

TEST(StateFile, BadInputIsRefusedWithItsLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[subsystem]\nredundancy = triple\n", "line 2: bad value for redundancy"},
        {"[device]\nname = DISK10000\nblocks = lots\n", "line 3: bad value for blocks"},
        {"[unit]\nname = D1\ncolour = red\n", "line 3: unknown key colour"},
        {"[gizmo]\n", "line 1: unknown record [gizmo]"},
        {"[controller]\nmodel = KXR59\n", "line 2: a controller record starts with its slot"},
        {"name = X\n", "line 1: key outside a record"},
        {"[set]\nname = S1\ntype = stripeset\nmembers = A B\nmember_states = NORMAL\n",
         "member_states must match members"},
        {"[device]\nname = DISK1\npartition = 1 -5 0\n", "line 3: bad value for partition"},
    };
    for (const auto& c : cases) {
        // Starts from a filled subsystem, so that records read before the bad line would show up
        // as a difference in the state text.
        Subsystem s = defaultKxr59Subsystem();
        const std::string before = stateText(s);
        std::string error;
        EXPECT_FALSE(parseStateText(c.text, s, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(stateText(s), before);
    }
    std::string error;
    Subsystem s;
    EXPECT_FALSE(loadStateFile(kxtest::root() + "/missing.state", s, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}
