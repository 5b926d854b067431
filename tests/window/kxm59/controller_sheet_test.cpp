// Kxm59Window's controller sheet against kxsim's KXM59 family over direct SCSI, on the test
// clock: what its pages refuse, which page sends, the commands the pair received and the
// rescanned model.
#include <gtest/gtest.h>

#include "platform/ui/effects.h"
#include "platform/ui/property_sheet.h"
#include "tests/window/kxm59/program_fixture.h"
#include "window/kxm59/ids/kxm_cache_ids.h"
#include "window/kxm59/ids/kxm_general_ids.h"
#include "window/kxm59/ids/kxm_host_port_ids.h"
#include "window/kxm59/kxm59_controller_sheet.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kSheet = "Properties for Controller";
constexpr const char* kRestart = "WARNING: Controller restart is needed for all your changes";

class Kxm59ControllerSheet : public kxtest::Kxm59Program {
protected:
    // Wrap each call in ASSERT_NO_FATAL_FAILURE: a failed ASSERT here returns from this helper
    // alone, and the test body would otherwise go on without a scanned model. The pair is built
    // from s before startScsi, so the count compared at the end is that of the subsystem the test
    // asked for.
    void startWith(const kxsim::Subsystem& s) {
        pair = std::make_shared<kxsim::ControllerPair>(s);
        ASSERT_NO_FATAL_FAILURE(startScsi());
        ASSERT_EQ(frame()->m_session->GetModel().controllerCount, s.controllerCount());
    }
    // Queue the script for the sheet and its message boxes on user before calling this. The sheet
    // has run and closed by the time it returns, so the commands and the model can be checked
    // right after.
    void open() { frame()->GetHelper().ShowControllerProperties(); }
    // What a change sent since the last call: neither show commands nor the clearing of errors.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start, so this is a prefix test: "set this
        // ..." and "restart other" are kept, anything beginning with "sho" is dropped.
        for (const std::string& c : kxtest::commandTexts(*pair))
            if (c.rfind("sho", 0) != 0 && c.rfind("clear_errors", 0) != 0) out.push_back(c);
        // Clearing makes each call report only newer commands. A test that checks the list more
        // than once must keep the returned vector.
        pair->clearCommands();
        return out;
    }
    // The pointer is dereferenced unchecked, so startWith must have scanned a controller first.
    const kxwin::CControllerRecord& self() { return *frame()->m_session->GetModel().ThisController(); }
    // A cast to a reference throws std::bad_cast when the dialog is another sheet, so a wrong
    // dialog cannot pass unnoticed as a null pointer would.
    static kxm59::controllerSheet& sheetOf(ui::Dialog& d) { return dynamic_cast<kxm59::controllerSheet&>(d); }
};

// The order matters: the tests compare whole vectors, so the other controller's restart has to
// come before this one's.
std::vector<std::string> restarts() { return {"restart other", "restart this"}; }

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Kxm59ControllerSheet, OneModeChangeSendsEveryRowsTargetAndFunctionThenRestarts) {
    ASSERT_NO_FATAL_FAILURE(startWith(kxsim::defaultKxm59Subsystem()));
    user.dialog(kSheet)
        .page(1)
        .expect(kxm59::kxm_host_port_ids::IDC_P1_MODE_FIRST, "A")
        .expect(kxm59::kxm_host_port_ids::IDC_P1_MODE_FIRST + 4, "B")
        .expect(kxm59::kxm_host_port_ids::IDC_P1_TARGET_FIRST, "0")
        .expect(kxm59::kxm_host_port_ids::IDC_P1_TARGET_FIRST + 15, "15")
        .then([](ui::Dialog& d) {
            // Controller 1 prefers 0 to 7, controller 2 the rest.
            EXPECT_EQ(d.button(kxm59::kxm_host_port_ids::IDC_P1_PREFERRED_FIRST).checked(), 1);
            // The buttons are laid out by target ID within a column, and the second controller's
            // column starts 16 further on. Offset 8 is thus target 8 for controller 1, and 16 + 8
            // is the same target for controller 2.
            EXPECT_EQ(d.button(kxm59::kxm_host_port_ids::IDC_P1_PREFERRED_FIRST + 8).checked(), 0);
            EXPECT_EQ(d.button(kxm59::kxm_host_port_ids::IDC_P1_PREFERRED_FIRST + 16 + 8).checked(), 1);
            EXPECT_TRUE(d.findControl(kxm59::kxm_host_port_ids::IDC_P1_CONTROLLER2_LABEL_1)->isVisible());
        })
        .select(kxm59::kxm_host_port_ids::IDC_P1_MODE_FIRST, "C")
        .ok();
    user.box(ui::IDYES, kRestart);
    open();
    // The ID list is expected although no target changed: one new mode sends the port's whole
    // target and function setup.
    std::vector<std::string> expected = {"set this PORT_1_ID=(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)"};
    // Target 0 carries the newly chosen C, target 4 keeps the B the page showed on opening, and
    // the others keep A. For t = 4 the line is "set this host_function=(4,B)".
    for (int t = 0; t < 16; ++t)
        expected.push_back("set this host_function=(" + std::to_string(t) + "," + (t == 0 ? "C" : t == 4 ? "B" : "A") + ")");
    EXPECT_EQ(sent(), concat(expected, restarts()));
    const kxwin::CControllerRecord& c = self();
    ASSERT_EQ(c.ListLength("Controller_Host_Functionality"), 16u);
    EXPECT_EQ(c.Entry("Controller_Host_Functionality", 0), "C");
    EXPECT_EQ(c.Entry("Controller_Host_Functionality", 1), "A");
}

TEST_F(Kxm59ControllerSheet, OnlyATransferRateChangeSendsOnlyTheRateAndBothPortPagesApplyOnceFromPage2) {
    ASSERT_NO_FATAL_FAILURE(startWith(kxsim::defaultKxm59Subsystem()));
    // Both pages changed: the changes of both go in one apply (one restart), from page 2.
    user.dialog(kSheet)
        .page(1)
        .expect(3, "20 MHz")
        .select(3, "10 MHz")
        .page(2)
        .expect(kxm59::kxm_host_port_ids::IDC_P2_RATE, "10 MHz")
        .select(kxm59::kxm_host_port_ids::IDC_P2_RATE, "20 MHz")
        .then([](ui::Dialog& d) { EXPECT_EQ(sheetOf(d).m_lastVisited, kxm59::kPageHostPort2); })
        .ok();
    user.box(ui::IDYES, kRestart);
    open();
    // The rate goes to both controllers, port 1 before port 2, with no ID or host_function command
    // among them. The list's "10 MHz" is sent as the bare number 10, and the space before "=" is
    // part of the text compared.
    EXPECT_EQ(sent(), concat({"set this PORT_1_TRANSFER_RATE_REQUESTED =10", "set other PORT_1_TRANSFER_RATE_REQUESTED =10",
                              "set this PORT_2_TRANSFER_RATE_REQUESTED =20", "set other PORT_2_TRANSFER_RATE_REQUESTED =20"},
                             restarts()));
    EXPECT_EQ(self().Get("Controller_Transfer_Rate"), "10");
    EXPECT_EQ(self().Get("Controller_Transfer_Rate2"), "20");
}

TEST_F(Kxm59ControllerSheet, GeneralRefusesEachBadValueAndLeavesTheRecordEmptyThenGoodValuesReachThePair) {
    ASSERT_NO_FATAL_FAILURE(startWith(kxsim::defaultKxm59Subsystem()));
    // A wrong date or time puts the focus on the time.
    struct Case {
        int field;
        const char* value;
        const char* restore;
        const char* refusal;
        int focus;
    };
    // Each value misses its format or range narrowly: a one-digit day, a time without seconds, one
    // above the upper limit, digits followed by letters, and a node ID whose checksum lacks its
    // last character.
    const Case cases[] = {
        {kxm59::kxm_general_ids::IDC_DATE, "3-MAR-1998", "dd-mmm-yyyy",
         "Time or Date fields improperly formatted:", kxm59::kxm_general_ids::IDC_TIME},
        {kxm59::kxm_general_ids::IDC_TIME, "10:24", "hh:mm:ss",
         "Time or Date fields improperly formatted:", kxm59::kxm_general_ids::IDC_TIME},
        {kxm59::kxm_general_ids::IDC_ALLOCATION_CLASS, "65536", "65535",
         "The allocation class value must be between 0 and 65535.", kxm59::kxm_general_ids::IDC_ALLOCATION_CLASS},
        {kxm59::kxm_general_ids::IDC_ALLOCATION_CLASS, "12abc", "65535",
         "The allocation class value must be between 0 and 65535.", kxm59::kxm_general_ids::IDC_ALLOCATION_CLASS},
        {kxm59::kxm_general_ids::IDC_NODE_ID, "5000-1FE1-0000-0D00-1", "5000-1FE1-0000-0D00-1C",
         "The node id value must be XXXX-XXXX-XXXX-XXXX(HEX) checksum.", kxm59::kxm_general_ids::IDC_NODE_ID},
    };
    auto& sheet = user.dialog(kSheet)
                      .expect(kxm59::kxm_general_ids::IDC_DATE, "dd-mmm-yyyy")
                      .expect(kxm59::kxm_general_ids::IDC_TIME, "hh:mm:ss");
    for (const Case& c : cases) {
        // The steps run later, inside open(), when the loop variable is gone, so the case is
        // captured by value. A refused OK leaves the sheet open, which lets the next steps inspect
        // it.
        sheet.set(c.field, c.value).ok().then([c](ui::Dialog& d) {
            EXPECT_TRUE(d.edit(c.focus).hasFocus()) << c.value;
            // Nothing of a refused page is kept for a later apply.
            const kxwin::CControllerRecord& r = sheetOf(d).ThisRecord();
            // The three fields are checked in every case, so a good value beside the bad one must
            // not be kept either: when the node ID is refused, the allocation class already stands
            // at a valid 65535.
            for (const char* field : {"Controller_Time", "Controller_ALLOCATION_CLASS", "Controller_NODE_ID"})
                EXPECT_EQ(r.Get(field), "") << c.value << " " << field;
        });
        // Putting the field back leaves one bad value at a time, so each refusal belongs to its
        // own case. After the last case the page is acceptable and the final OK goes through.
        sheet.set(c.field, c.restore);
        user.box(ui::IDOK, c.refusal);
    }
    sheet.ok();
    user.box(ui::IDYES, kRestart);
    open();
    // The date and time are back at their placeholder texts, which are accepted and send no
    // command.
    EXPECT_EQ(sent(), concat({"set this allocation_class =65535", "set this node_id =5000-1FE1-0000-0D00-1C"}, restarts()));
    EXPECT_EQ(self().Get("Controller_ALLOCATION_CLASS"), "65535");
    EXPECT_EQ(self().Get("Controller_NODE_ID"), "5000-1FE1-0000-0D00-1C");
}

TEST_F(Kxm59ControllerSheet, CacheRefusesTimersOutOfRangeAndSendsAnAcceptedOne) {
    ASSERT_NO_FATAL_FAILURE(startWith(kxsim::defaultKxm59Subsystem()));
    auto& sheet = user.dialog(kSheet).page(3);
    // One below the lower limit, one above the upper, no number at all, and a number with trailing
    // text.
    for (const char* bad : {"0", "65536", "abc", "30s"}) {
        sheet.set(kxm59::kxm_cache_ids::IDC_FLUSH_TIMER_1, bad).ok().then([](ui::Dialog& d) {
            EXPECT_TRUE(d.edit(kxm59::kxm_cache_ids::IDC_FLUSH_TIMER_1).hasFocus());
        });
        user.box(ui::IDOK, "The cache flush timer value must be between 1 and 65535.");
    }
    // 65535 is the highest value accepted. No restart question is queued, as a timer change sends
    // its one command without a restart.
    sheet.set(kxm59::kxm_cache_ids::IDC_FLUSH_TIMER_1, "65535").ok();
    open();
    EXPECT_EQ(sent(), (std::vector<std::string>{"set this cache_flush_timer=65535"}));
    EXPECT_EQ(self().Get("Controller_Cache_Timer"), "65535");
}

TEST_F(Kxm59ControllerSheet, OnASingleControllerTheSecondColumnIsHiddenAndNotChecked) {
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    // The redundancy has to be set before startWith, which builds the pair from s.
    s.redundancy = kxsim::Redundancy::Single;
    ASSERT_NO_FATAL_FAILURE(startWith(s));
    user.dialog(kSheet)
        .then([](ui::Dialog& d) { EXPECT_FALSE(d.findControl(kxm59::kxm_general_ids::IDC_HEADING_2)->isVisible()); })
        .page(1)
        .then([](ui::Dialog& d) {
            EXPECT_FALSE(d.findControl(kxm59::kxm_host_port_ids::IDC_P1_CONTROLLER2_LABEL_1)->isVisible());
            EXPECT_FALSE(d.findControl(kxm59::kxm_host_port_ids::IDC_P1_PREFERRED_FIRST + 16)->isVisible());
            EXPECT_TRUE(d.findControl(kxm59::kxm_host_port_ids::IDC_P1_PREFERRED_FIRST)->isVisible());
        })
        .page(3)
        .then([](ui::Dialog& d) {
            for (int id : {kxm59::kxm_cache_ids::IDC_FLUSH_TIMER_2, kxm59::kxm_cache_ids::IDC_HEADING_2,
                           kxm59::kxm_cache_ids::IDC_UNFLUSHED_2, kxm59::kxm_cache_ids::IDC_MIRRORED})
                EXPECT_FALSE(d.findControl(id)->isVisible()) << id;
            // The second size is checked for empty text, unlike the controls above, which are
            // checked for being hidden.
            EXPECT_EQ(d.findControl(kxm59::kxm_cache_ids::IDC_CACHE_SIZE_2)->text(), "");
        })
        .set(kxm59::kxm_cache_ids::IDC_FLUSH_TIMER_1, "30")
        .ok();
    open();
    // The sheet was accepted with only the first timer set and no refusal queued, so the hidden
    // second timer did not hold it back.
    EXPECT_EQ(sent(), (std::vector<std::string>{"set this cache_flush_timer=30"}));
}

TEST_F(Kxm59ControllerSheet, AHostPortPageWithEveryRowEmptiedIsRefusedAndNothingIsSent) {
    // Without units and communications LUN no target ID is reserved: every row can be emptied.
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    s.units.clear();
    for (kxsim::Controller& c : s.controllers) c.commandLun = false;
    ASSERT_NO_FATAL_FAILURE(startWith(s));
    auto& sheet = user.dialog(kSheet).page(2);
    // Port 2 starts with IDs 0 to 3 in its first four rows, so emptying these four leaves the port
    // without a target.
    for (int row = 0; row < 4; ++row) sheet.select(kxm59::kxm_host_port_ids::IDC_P2_TARGET_FIRST + row, "");
    sheet.then([](ui::Dialog& d) {
             EXPECT_FALSE(d.findControl(kxm59::kxm_host_port_ids::IDC_P2_PREFERRED_FIRST)->isVisible());
             EXPECT_FALSE(d.findControl(kxm59::kxm_host_port_ids::IDC_P2_MODE_FIRST)->isEnabled());
         })
        .ok();
    user.box(ui::IDOK, "Host port 2 has no target ID.");
    // The refused OK keeps the sheet open, so it has to be cancelled before open() can return.
    sheet.cancel();
    open();
    EXPECT_TRUE(sent().empty());
}

TEST_F(Kxm59ControllerSheet, OpeningATargetListOffersOnlyTheIdsNoOtherRowHolds) {
    ASSERT_NO_FATAL_FAILURE(startWith(kxsim::defaultKxm59Subsystem()));
    user.dialog(kSheet)
        .page(2)
        .select(kxm59::kxm_host_port_ids::IDC_P2_TARGET_FIRST + 4, "")
        .then([](ui::Dialog& d) {
            EXPECT_TRUE(d.combo(kxm59::kxm_host_port_ids::IDC_P2_TARGET_FIRST + 4).userSelectText(""));
            ui::ComboBox& list = d.combo(kxm59::kxm_host_port_ids::IDC_P2_TARGET_FIRST + 4);
            std::vector<std::string> items;
            for (int i = 0; i < list.count(); ++i) items.push_back(list.itemText(i));
            // The first four rows hold 0 to 3, so the fifth is offered the blank entry and 4 to
            // 15, 13 items in all.
            std::vector<std::string> expected = {""};
            for (int t = 4; t < 16; ++t) expected.push_back(std::to_string(t));
            EXPECT_EQ(items, expected);
        })
        .select(kxm59::kxm_host_port_ids::IDC_P2_TARGET_FIRST + 4, "9")
        .then([](ui::Dialog& d) {
            // Choosing an ID brings the row to life: its preferred button appears with the ID as
            // its text, and its mode list can be used.
            EXPECT_TRUE(d.findControl(kxm59::kxm_host_port_ids::IDC_P2_PREFERRED_FIRST + 4)->isVisible());
            EXPECT_EQ(d.findControl(kxm59::kxm_host_port_ids::IDC_P2_PREFERRED_FIRST + 4)->text(), "9");
            EXPECT_TRUE(d.findControl(kxm59::kxm_host_port_ids::IDC_P2_MODE_FIRST + 4)->isEnabled());
        })
        .select(kxm59::kxm_host_port_ids::IDC_P2_MODE_FIRST + 4, "D")
        .click(kxm59::kxm_host_port_ids::IDC_P2_PREFERRED_FIRST + 4)
        .ok();
    user.box(ui::IDYES, kRestart);
    open();
    const auto commands = sent();
    // Stops here if nothing was sent, since commands[0] must not be read from an empty vector.
    ASSERT_GE(commands.size(), 1u);
    EXPECT_EQ(commands[0], "set this PORT_2_ID=(0,1,2,3,9)");
    EXPECT_NE(std::find(commands.begin(), commands.end(), "set this host_function=(9,D)"), commands.end());
    // The click adds 9 to the IDs controller 1 already preferred on this port, 0 and 1. This
    // command and the function are searched for by text, since their place among the others is not
    // checked.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "set this PORT_2_PREFERRED_ID =(0,1,9)"), commands.end());
    const kxwin::CControllerRecord& c = self();
    EXPECT_EQ(c.List("Controller_Scsi_Target2"), (std::vector<std::string>{"0", "1", "2", "3", "9"}));
}

}  // namespace
