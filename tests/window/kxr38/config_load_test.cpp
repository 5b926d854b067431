// A saved configuration loaded onto the KXR38 pair through the small agent: the units the
// pair lacks are recreated with the program's cache switches, upper case after V85 (as the
// program sends them; the agent passes commands on in lower case).
#include <gtest/gtest.h>

#include "platform/ui/effects.h"
#include "tests/support/test_support.h"
#include "tests/window/kxr38/program_fixture.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/ids/load_config_ids.h"
#include "window/ui/load_config_dlg.h"

namespace ui = platform::ui;

namespace {

class Kxr38ConfigLoad : public kxtest::Kxr38Program {
protected:
    // The built-in pair on `firmware` without remote copy (so that its units can go), D1
    // (write-back) and D2 (no write-back) with sizes of their own.
    void startOn(const std::string& firmware) {
        kxsim::Subsystem s = kxsim::defaultKxr38Subsystem();
        s.remoteCopySets.clear();
        s.associations.clear();
        for (kxsim::Controller& c : s.controllers) c.firmware = firmware;
        for (kxsim::Unit& u : s.units) {
            if (u.name == "D1") u.maxCached = "48", u.maxReadCached = "64", u.maxWriteCached = "128";
            if (u.name == "D2") u.maxCached = "40", u.maxReadCached = "96", u.maxWriteCached = "256";
        }
        pair = std::make_shared<kxsim::ControllerPair>(s);
        startAgent();
        ASSERT_TRUE(start({"-n", "localhost", "lab"})) << ui::Transcript::text();
    }
    // Saves the configuration, deletes D1 and D2 behind the program's back, and loads the
    // file without initialising: the sets and the other units are there and refused.
    void saveDeleteAndLoad() {
        const std::string path = kxtest::scratchFolder("cfg") + "/pair.cfg";
        user.file(path);
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_SAVE));
        for (const char* command : {"delete D1", "delete D2"})
            ASSERT_EQ(pair->execute(0, command).value_or("none").find("Error"), std::string::npos) << command;
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
        pair->clearCommands();
        user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
        user.dialog(kxwin::CLoadConfigDlg::kTemplateId).check(kxwin::load_config_ids::IDC_LOAD_ONLY).ok();
        user.file(path);
        for (int i = 0; i < 2; ++i) user.box(ui::IDNO, "Automatic controller restart will take place");
        user.box(ui::IDNO, "Controller restart is needed");
        for (const char* refusal : {"add st S1", "add mirrorset M1", "add raidset R1", "DISK40100 is already used",
                                    "add unit D3", "add unit D4", "add unit D5"})
            user.box(ui::IDOK, refusal);
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_LOAD));
    }
    // The unit commands of the load as the program sent them to the agent.
    std::vector<std::string> unitsAdded() {
        std::vector<std::string> adds;
        for (const std::string& r : agent.requests())
            for (const char* unit : {"200|lab|add unit D1 ", "200|lab|add unit D2 "})
                if (r.rfind(unit, 0) == 0) adds.push_back(r.substr(8));
        return adds;
    }
};

TEST_F(Kxr38ConfigLoad, AboveV85TheUnitsGetUpperCaseSwitchesWithTwoBlanksAfterTheKeyword) {
    ASSERT_NO_FATAL_FAILURE(startOn("V86P-0"));
    ASSERT_NO_FATAL_FAILURE(saveDeleteAndLoad());
    const auto adds = unitsAdded();
    ASSERT_EQ(adds.size(), 2u) << ui::Transcript::text();
    EXPECT_EQ(adds[0].rfind("add unit D1 S1 writeback_cache  MAX_READ_CACHED_TRANSFER_SIZE=64 "
                            "MAX_WRITE_CACHED_TRANSFER_SIZE=128 readahead_cache",
                            0),
              0u)
        << adds[0];
    EXPECT_EQ(adds[1].rfind("add unit D2 M1 nowriteback_cache  MAX_READ_CACHED_TRANSFER_SIZE=96 "
                            "MAX_WRITE_CACHED_TRANSFER_SIZE=256 ",
                            0),
              0u)
        << adds[1];
    const kxsim::Subsystem after = pair->snapshot();
    ASSERT_NE(after.findUnit("D1"), nullptr);
    ASSERT_NE(after.findUnit("D2"), nullptr);
    EXPECT_TRUE(after.findUnit("D1")->writeback);
    EXPECT_FALSE(after.findUnit("D2")->writeback);
    EXPECT_EQ(after.findUnit("D1")->maxReadCached, "64");
    EXPECT_EQ(after.findUnit("D1")->maxWriteCached, "128");
    EXPECT_EQ(after.findUnit("D2")->maxReadCached, "96");
    EXPECT_EQ(after.findUnit("D2")->maxWriteCached, "256");
}

TEST_F(Kxr38ConfigLoad, AtV85TheUnitsGetTheReferencesOneMaximum) {
    ASSERT_NO_FATAL_FAILURE(startOn("V85P-0"));
    ASSERT_NO_FATAL_FAILURE(saveDeleteAndLoad());
    const auto adds = unitsAdded();
    ASSERT_EQ(adds.size(), 2u) << ui::Transcript::text();
    EXPECT_EQ(adds[0].rfind("add unit D1 S1 writeback_cache max=48 readahead_cache", 0), 0u) << adds[0];
    EXPECT_EQ(adds[1].rfind("add unit D2 M1 nowriteback_cache max=40 ", 0), 0u) << adds[1];
    const kxsim::Subsystem after = pair->snapshot();
    ASSERT_NE(after.findUnit("D1"), nullptr);
    ASSERT_NE(after.findUnit("D2"), nullptr);
    EXPECT_EQ(after.findUnit("D1")->maxCached, "48");
    EXPECT_EQ(after.findUnit("D2")->maxCached, "40");
}

}  // namespace
