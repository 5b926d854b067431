#include <gtest/gtest.h>

#include "agent/winserv/winserv.h"

namespace agent {
namespace {

TEST(AgentOptions, CommandLineWords) {
    using A = AgentOptions::Action;
    struct Case {
        std::vector<std::string> args;
        A action;
        bool failover;
        char scan;
    } cases[] = {
        {{}, A::Run, true, 'n'},          {{"-INSTALL"}, A::Install, true, 'n'},
        {{"/install"}, A::Install, true, 'n'}, {{"-Remove"}, A::Remove, true, 'n'},
        {{"/help"}, A::Help, true, 'n'},  {{"-x"}, A::Run, true, 'n'},
        {{"-Fs"}, A::Run, false, 's'},    {{"-sS"}, A::Run, true, 's'},
        {{"-S"}, A::Run, true, 'S'},      {{"-xF"}, A::Run, false, 'n'},
    };
    for (const auto& c : cases) {
        auto o = parseAgentOptions(c.args);
        EXPECT_EQ(o.action, c.action) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(o.failover, c.failover) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(o.scanMode, c.scan) << (c.args.empty() ? "" : c.args[0]);
    }
    EXPECT_EQ(agentHelpText().substr(0, 47), "Torvel -install          to install the service");
}

// What the agent does not take ends it with its usage before it starts anything; a letter
// other than F, s and S would otherwise have run the agent (a "--bogus" forced a bus scan).
TEST(AgentOptions, RefusedCommandLines) {
    const struct {
        std::vector<std::string> args;
        std::string why;
    } cases[] = {
        {{}, ""},
        {{"-Fs"}, ""},
        {{"/REMOVE"}, ""},
        {{"--help"}, ""},
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"-xF"}, "unknown option -xF"},
        {{"-"}, "unknown option -"},
        {{"install"}, "unknown option install"},
        {{"-s", "extra"}, "unexpected argument extra"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusedAgentArguments(c.args), c.why) << (c.args.empty() ? "" : c.args[0]);
}

}  // namespace
}  // namespace agent
