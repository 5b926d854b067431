// Kxr38Window through the real host agent: torvel serves a kxsim process started with
// "--model KXR38", whose pair the agent's bus scan types as a KXR38 subsystem.
#include <gtest/gtest.h>

#include "platform/base/paths.h"
#include "tests/agenttools/scan_tools.h"
#include "tests/window/kxr38/program_fixture.h"
#include "tests/window/ui/torvel_fixture.h"

namespace ui = platform::ui;

namespace {

// The fixture needs no members of its own: OnKxr38 overrides the profile, application, program
// name and base subsystem on top of the torvel base.
class Kxr38ThroughTorvel : public kxtest::OnKxr38<kxtest::ThroughTorvel> {};

TEST_F(Kxr38ThroughTorvel, TheBusScanTypesThePairAndANamedStartScansItThroughTorvel) {
    // A fatal assertion inside a helper only leaves that helper, so this wrapper is what ends the
    // test here.
    ASSERT_NO_FATAL_FAILURE(startEmulator({"--model", "KXR38", "--fresh"}));
    const std::string folder = kxtest::scratchFolder("scan");
    const std::string data = platform::joinPath(folder, "scandata.tvl");
    const kxtest::ToolRun scan = kxtest::runTool("agenttools/bin/pelmore", {data}, folder);
    ASSERT_EQ(scan.exitCode, 0) << scan.output;
    std::string line;
    platform::readFile(data, line);
    // rfind with position 0 matches only at the start, so whatever follows "V86P|" is not checked.
    EXPECT_EQ(line.rfind("12|0|ZG91000412|ZG91000419|V86P|", 0), 0u) << line;

    // The same number that leads the scan's line above.
    agentModelType = 12;
    ASSERT_NO_FATAL_FAILURE(startAgent());
    // The list here keeps growing across calls, so commands sent before the start are counted and
    // skipped: with 3 already there, the comparison begins at all[3].
    const std::size_t from = received().size();
    ASSERT_TRUE(start({"-n", "localhost", "lab"})) << ui::Transcript::text() << torvel->output();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    const auto all = received();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(from), all.end()),
              kxtest::referenceScanCommands());
    const kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    ASSERT_NE(model.ThisController(), nullptr);
    EXPECT_EQ(model.ThisController()->Get("Controller_Serial_Number"), "ZG91000412");
    EXPECT_EQ(model.units.size(), kxsim::defaultKxr38Subsystem().units.size());
}

}  // namespace
