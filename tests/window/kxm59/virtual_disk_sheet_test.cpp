// Kxm59Window's virtual disk sheet over direct SCSI against the emulated KXM59 pair: the
// Settings page's refusals, the chunk-size question, a raid10's settings per member
// mirrorset and the error mode shown only when the unit has one.
#include "tests/window/kxm59/program_fixture.h"
#include "window/kxm59/kxm59_virtual_disk_sheet.h"

namespace ui = platform::ui;
using Texts = std::vector<std::string>;
using P = kxm59::CVDSettingsPage;

namespace {

class Kxm59VirtualDiskSheet : public kxtest::Kxm59Program {
protected:
    ui::ScriptedUser::Step& settingsOf(const std::string& unit) {
        return user.dialog("Properties for Virtual Disk " + unit).page(1);
    }
    void open(const std::string& unit) {
        frame()->GetHelper().ShowVirtualDiskProperties(unit);
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
};

// D2 is a partition of the raidset R1.
TEST_F(Kxm59VirtualDiskSheet, TheSettingsPageRefusesWhatTheControllerWouldNotTakeAndSendsTheRest) {
    startScsi();
    const std::string range = "The maximum cached transfer value must be between 1 and 1024.";
    struct Case {
        std::string what;
        std::function<void(ui::ScriptedUser::Step&)> edit;
        std::string refusal;
        Texts sent;
    };
    const std::vector<Case> cases = {
        {"0", [](auto& s) { s.set(P::kMaxTransfer, "0"); }, range, {}},
        {"1025", [](auto& s) { s.set(P::kMaxTransfer, "1025"); }, range, {}},
        {"empty", [](auto& s) { s.set(P::kMaxTransfer, ""); }, range, {}},
        {"writeback without read cache", [](auto& s) { s.check(P::kWriteback).uncheck(P::kReadCache); },
         "Writeback cache cannot be enabled when read cache is disabled.", {}},
        {"1", [](auto& s) { s.set(P::kMaxTransfer, "1"); }, "", {"set D2 maximum_cached_transfer=1"}},
        {"1024", [](auto& s) { s.set(P::kMaxTransfer, "1024"); }, "", {"set D2 maximum_cached_transfer=1024"}},
    };
    for (const Case& c : cases) {
        auto& step = settingsOf("D2");
        c.edit(step);
        step.ok();
        if (!c.refusal.empty()) {
            user.box(ui::IDOK, c.refusal);
            step.cancel();
        }
        open("D2");
        if (!c.refusal.empty()) {
            EXPECT_EQ(ui::Transcript::lastBox()->title, "Virtual Disk Settings") << c.what;
        }
        EXPECT_EQ(changesSent(), c.sent) << c.what;
        pair->clearCommands();
    }
    EXPECT_EQ(pair->snapshot().findUnit("D2")->maxCached, "1024");
}

// D0 sits on the raid10 S0 over the mirrorsets MIRR_0 and MIRR_1.
TEST_F(Kxm59VirtualDiskSheet, AChunkSizeAnsweredNoStaysAndTheRaid10sSettingsGoToEachMirrorset) {
    startScsi();
    // A unit whose reply named no error mode.
    const int d0 = frame()->GetHelper().FindUnit("D0");
    ASSERT_GE(d0, 0);
    frame()->m_session->GetModel().units[static_cast<std::size_t>(d0)].Set("Error_Mode", "");
    settingsOf("D0")
        .then([](ui::Dialog& d) {
            EXPECT_FALSE(d.findControl(P::kErrorMode)->isVisible());
            EXPECT_FALSE(d.findControl(P::kErrorModeLabel)->isVisible());
            ui::ComboBox& source = d.combo(P::kReadSource);
            ASSERT_EQ(source.count(), 2);
            EXPECT_EQ(source.itemText(0), "Least Busy");
        })
        .set(P::kChunksize, "1")
        .set(P::kMaxTransfer, "64")
        .select(P::kCopy, "Fast")
        .select(P::kReadSource, "Round Robin")
        .ok();
    user.box(ui::IDNO, "Warning:  If you change chunksize you will lose any data on your virtual disk!");
    open("D0");
    const Texts sent = changesSent();
    for (const std::string& expected : {"set D0 maximum_cached_transfer=64", "set MIRR_0 copy=Fast", "set MIRR_1 copy=Fast",
                                        "set MIRR_0 read_source=Round_Robin", "set MIRR_1 read_source=Round_Robin"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), expected), sent.end()) << expected << "\n"
                                                                             << ::testing::PrintToString(sent);
    for (const std::string& c : sent) EXPECT_EQ(c.find("chunksize"), std::string::npos) << c;
    EXPECT_EQ(pair->snapshot().findSet("MIRR_1")->copy, "FAST");

    // D1 has an error mode: its list is shown.
    settingsOf("D1")
        .then([](ui::Dialog& d) { EXPECT_TRUE(d.findControl(P::kErrorMode)->isVisible()); })
        .cancel();
    open("D1");
}

}  // namespace
