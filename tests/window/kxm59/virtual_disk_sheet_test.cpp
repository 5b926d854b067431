// Kxm59Window's virtual disk sheet over direct SCSI against the emulated KXM59 pair: the
// Settings page's refusals, the chunk-size question, a raid10's settings per member
// mirrorset and the error mode shown only when the unit has one.
#include "platform/ui/list_view.h"
#include "tests/window/kxm59/program_fixture.h"
#include "window/kxm59/ids/kxm_vd_general_ids.h"
#include "window/kxm59/ids/kxm_vd_settings_ids.h"
#include "window/ui/ids/vd_member_ids.h"

namespace ui = platform::ui;
using Texts = std::vector<std::string>;
namespace vs = kxm59::kxm_vd_settings_ids;

namespace {

// Each test queues the user's script first and opens the sheet afterwards. The steps run while
// ShowVirtualDiskProperties is at work, so anything scripted after that call comes too late for
// it.
class Kxm59VirtualDiskSheet : public kxtest::Kxm59Program {
protected:
    // Page numbers count from zero: the sheet opens on its general page, 1 is Settings and 2 lists
    // the members. The step is returned by reference so that a test can go on adding edits, checks
    // and the closing button.
    ui::ScriptedUser::Step& settingsOf(const std::string& unit) {
        return user.dialog("Properties for Virtual Disk " + unit).page(1);
    }
    // A step or box still waiting after the call fails the test, and the message names it together
    // with the transcript. A question that was expected but not asked is therefore caught here.
    void open(const std::string& unit) {
        frame()->GetHelper().ShowVirtualDiskProperties(unit);
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
};

// D2 is a partition of the raidset R1.
TEST_F(Kxm59VirtualDiskSheet, TheSettingsPageRefusesWhatTheControllerWouldNotTakeAndSendsTheRest) {
    startScsi();
    const std::string range = "The maximum cached transfer value must be between 1 and 1024.";
    // One edit of the Settings page and its outcome. An empty refusal means OK is accepted and the
    // sheet closes; otherwise it is the text of the box, and sent stays empty.
    struct Case {
        std::string what;
        std::function<void(ui::ScriptedUser::Step&)> edit;
        std::string refusal;
        Texts sent;
    };
    // The numbers stand on both sides of the limits: 0 and 1025 are refused, 1 and 1024 are sent.
    // "32k" is refused although 32 is in range, so the whole text has to be a number.
    const std::vector<Case> cases = {
        {"0", [](auto& s) { s.set(vs::IDC_MAX_TRANSFER, "0"); }, range, {}},
        {"1025", [](auto& s) { s.set(vs::IDC_MAX_TRANSFER, "1025"); }, range, {}},
        {"empty", [](auto& s) { s.set(vs::IDC_MAX_TRANSFER, ""); }, range, {}},
        {"32k", [](auto& s) { s.set(vs::IDC_MAX_TRANSFER, "32k"); }, range, {}},
        {"writeback without read cache", [](auto& s) { s.check(vs::IDC_WRITEBACK).uncheck(vs::IDC_READ_CACHE); },
         "Writeback cache cannot be enabled when read cache is disabled.", {}},
        {"1", [](auto& s) { s.set(vs::IDC_MAX_TRANSFER, "1"); }, "", {"set D2 maximum_cached_transfer=1"}},
        {"1024", [](auto& s) { s.set(vs::IDC_MAX_TRANSFER, "1024"); }, "", {"set D2 maximum_cached_transfer=1024"}},
    };
    // The cases share one session and one emulated pair, so an accepted value stays set for those
    // after it. The 1024 case has to remain last for the check after the loop.
    for (const Case& c : cases) {
        auto& step = settingsOf("D2");
        c.edit(step);
        step.ok();
        // A refused OK leaves the sheet open, so the script needs an answer for the box and then a
        // Cancel on the same step. That step is used again after user.box has queued its entry, so
        // the reference must still be valid then.
        if (!c.refusal.empty()) {
            user.box(ui::IDOK, c.refusal);
            step.cancel();
        }
        open("D2");
        // An accepted case raises no box of its own, so the title is looked at only after a
        // refusal.
        if (!c.refusal.empty()) {
            EXPECT_EQ(ui::Transcript::lastBox()->title, "Virtual Disk Settings") << c.what;
        }
        EXPECT_EQ(changesSent(), c.sent) << c.what;
        // Empties the log between cases; otherwise the command of the case "1" could still be
        // found when "1024" is compared with its single expected command.
        pair->clearCommands();
    }
    // Reads the emulator's own state, not the log: the last accepted command really changed the
    // unit.
    EXPECT_EQ(pair->snapshot().findUnit("D2")->maxCached, "1024");
}

// D0 sits on the raid10 S0 over the mirrorsets MIRR_0 and MIRR_1.
TEST_F(Kxm59VirtualDiskSheet, AChunkSizeAnsweredNoStaysAndTheRaid10sSettingsGoToEachMirrorset) {
    startScsi();
    // A unit whose reply named no error mode.
    const int d0 = frame()->GetHelper().FindUnit("D0");
    // The index is cast to an unsigned type below, where a negative one would turn into a huge
    // position.
    ASSERT_GE(d0, 0);
    // Only the program's model is blanked, after the scan and before the sheet opens; the emulated
    // unit itself is left as it was.
    frame()->m_session->GetModel().units[static_cast<std::size_t>(d0)].Set("Error_Mode", "");
    settingsOf("D0")
        .then([](ui::Dialog& d) {
            EXPECT_FALSE(d.findControl(vs::IDC_ERROR_MODE)->isVisible());
            EXPECT_FALSE(d.findControl(vs::IDC_ERROR_MODE_LABEL)->isVisible());
            ui::ComboBox& source = d.combo(vs::IDC_READ_SOURCE);
            // Guards the itemText call below. ASSERT returns from this lambda only, not from the
            // test.
            ASSERT_EQ(source.count(), 2);
            EXPECT_EQ(source.itemText(0), "Least Busy");
        })
        .set(vs::IDC_CHUNK_SIZE, "1")
        .set(vs::IDC_MAX_TRANSFER, "64")
        .then([](ui::Dialog& d) {
            // Shown from the first member mirrorset.
            EXPECT_EQ(d.itemText(vs::IDC_REPLACEMENT_POLICY), "Best Performance");
            EXPECT_EQ(d.itemText(vs::IDC_COPY_POLICY), "Normal");
        })
        .select(vs::IDC_REPLACEMENT_POLICY, "Best Fit")
        .select(vs::IDC_COPY_POLICY, "Fast")
        .select(vs::IDC_READ_SOURCE, "Round Robin")
        .ok();
    // Asked once OK is pressed. No drops the chunk size alone; the other edits of the same sheet
    // are still sent.
    user.box(ui::IDNO, "Warning:  If you change chunksize you will lose any data on your virtual disk!");
    open("D0");
    const Texts sent = changesSent();
    // Looks for each command anywhere in the log, so their order is left open. One choice in a
    // list becomes one command per mirrorset, and the blank in "Best Fit" or "Round Robin" is sent
    // as an underscore.
    for (const char* expected : {"set D0 maximum_cached_transfer=64", "set MIRR_0 copy=Fast", "set MIRR_1 copy=Fast",
                                        "set MIRR_0 policy=Best_Fit", "set MIRR_1 policy=Best_Fit",
                                        "set MIRR_0 read_source=Round_Robin", "set MIRR_1 read_source=Round_Robin"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), expected), sent.end()) << expected << "\n"
                                                                             << ::testing::PrintToString(sent);
    // The counterpart of the No above: a chunk size of 1 was typed, yet no command may mention it.
    for (const std::string& c : sent) EXPECT_EQ(c.find("chunksize"), std::string::npos) << c;
    // The second mirrorset is the telling one, since the page showed the settings of the first.
    // The emulator keeps the value in capitals.
    EXPECT_EQ(pair->snapshot().findSet("MIRR_1")->copy, "FAST");

    // D1 has an error mode: its list is shown.
    settingsOf("D1")
        .then([](ui::Dialog& d) { EXPECT_TRUE(d.findControl(vs::IDC_ERROR_MODE)->isVisible()); })
        .cancel();
    open("D1");
}

// A raid10 member that names no storage set: listed by its name, its settings neither shown
// nor sent, the rest of the sheet as usual.
TEST_F(Kxm59VirtualDiskSheet, ARaid10MemberNamingNoSetIsListedByNameAndLeftOutOfTheSettings) {
    startScsi();
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    const int s0 = frame()->GetHelper().FindSet("S0");
    ASSERT_GE(s0, 0);
    kxwin::CStorageSetRecord& set = model.storageSets[static_cast<std::size_t>(s0)];
    // Overwrites the first member's cell, so that member 0 of S0 names a set the model does not
    // have while the second member stays intact.
    set.SetCell(set.GroupOf("Set_Member_Num"), 0, 0, "GHOST");
    user.dialog("Properties for Virtual Disk D0")
        .page(2)
        .then([](ui::Dialog& d) {
            ui::ListView& list = d.listView(kxwin::vd_member_ids::IDC_LIST);
            Texts rows;
            for (int r = 0; r < list.itemCount(); ++r) rows.push_back(list.itemText(r, 0));
            // A member that names a set is replaced by that set's disks, here two rows; the
            // unknown one keeps a single row under its own name.
            EXPECT_EQ(rows, (Texts{"GHOST", "DISK40000", "DISK30000"})) << d.picture();
        })
        .page(1)
        .then([](ui::Dialog& d) {
            // The lists take their selection from the first member mirrorset. That one cannot be
            // found now, so nothing is selected.
            EXPECT_EQ(d.combo(vs::IDC_REPLACEMENT_POLICY).curSel(), -1);
            EXPECT_EQ(d.combo(vs::IDC_COPY_POLICY).curSel(), -1);
        })
        .select(vs::IDC_COPY_POLICY, "Fast")
        .set(vs::IDC_MAX_TRANSFER, "64")
        .ok();
    frame()->GetHelper().ShowVirtualDiskProperties("D0");
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    // The whole list is compared: the copy policy chosen above goes to no set, not even to the
    // intact second mirrorset, while the unit's own setting is sent.
    EXPECT_EQ(changesSent(), Texts{"set D0 maximum_cached_transfer=64"});
}

// D101 sits on partition 1 of the disk DISK50100.
TEST_F(Kxm59VirtualDiskSheet, AUnitOnADeviceShowsNoGroupJbodNoSetControlsAndOneMember) {
    startScsi();
    user.dialog("Properties for Virtual Disk D101")
        .expect(kxm59::kxm_vd_general_ids::IDC_NAME, "D101")
        .expect(kxm59::kxm_vd_general_ids::IDC_DEVICE_GROUP, "None")
        .expect(kxm59::kxm_vd_general_ids::IDC_RAID_LEVEL, "JBOD")
        .expect(kxm59::kxm_vd_general_ids::IDC_TARGET_ID, "1")
        .expect(kxm59::kxm_vd_general_ids::IDC_LUN, "1")
        .page(1)
        .then([](ui::Dialog& d) {
            // These settings belong to a storage set or its layout, and a unit directly on a disk
            // has none. The access ID is the unit's own and stays visible.
            for (int id : {vs::IDC_CHUNK_SIZE, vs::IDC_RECONSTRUCTION_RATE, vs::IDC_REPLACEMENT_POLICY,
                           vs::IDC_COPY_POLICY, vs::IDC_READ_SOURCE})
                EXPECT_FALSE(d.findControl(id)->isVisible()) << id;
            EXPECT_TRUE(d.findControl(vs::IDC_ACCESS_ID)->isVisible());
        })
        .page(2)
        .expect(kxwin::vd_member_ids::IDC_CAPTION, "Member Devices (1):")
        .then([](ui::Dialog& d) { EXPECT_EQ(d.listView(kxwin::vd_member_ids::IDC_LIST).itemText(0, 0), "DISK50100"); })
        .cancel();
    frame()->GetHelper().ShowVirtualDiskProperties("D101");
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    // A name the model does not have opens nothing.
    user.box(ui::IDOK, "Unknown Virtual Disk.");
    frame()->GetHelper().ShowVirtualDiskProperties("D999");
    EXPECT_TRUE(user.done()) << user.pending();
    // Covers both calls: neither the cancelled sheet nor the unknown name may send a change.
    EXPECT_TRUE(changesSent().empty());
}

}  // namespace
