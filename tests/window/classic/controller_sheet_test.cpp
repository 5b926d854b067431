// KxbWindow's controller sheet in the program over the pair's maintenance port against the
// emulated KXB37 pair (and a family "48" pair): which page sends which chain, what the pages
// refuse, what a failed apply leaves, and what the pair holds afterwards, read back from the
// commands it received.
#include <algorithm>

#include "platform/ui/property_sheet.h"
#include "platform/viewctl/physical_view_control.h"
#include "tests/support/test_support.h"
#include "tests/window/classic/program_fixture.h"
#include "window/classic/classic_cache_pages.h"
#include "window/classic/classic_command.h"
#include "window/classic/classic_hostport_pages.h"
#include "window/classic/ids/bhostport_ids.h"
#include "window/classic/ids/cache_ids.h"
#include "window/classic/ids/comm_lun_ids.h"
#include "window/classic/ids/general_ids.h"
#include "window/classic/ids/hostport48_ids.h"
#include "window/classic/ids/nhostport_ids.h"
#include "window/classic/ids/ncache_ids.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_resources.h"

namespace ui = platform::ui;
using Texts = std::vector<std::string>;
namespace general = classic::general_ids;
namespace ql = classic::bhostport_ids;
namespace ncache = classic::ncache_ids;

namespace {

constexpr const char* kSheet = "Properties for Controller";
const std::string kAllQuestion(classic::CCliCommand::kAllChangesQuestion);

class KxbControllerSheet : public kxtest::KxbProgram {
protected:
    // The pair with its controllers' clocks set and `change` made, reached over COM1.
    void startWith(const std::function<void(kxsim::Subsystem&)>& change = {}) {
        kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
        for (kxsim::Controller& c : s.controllers) c.time = "17-DEC-2026 10:24:00";
        if (change) change(s);
        pair = std::make_shared<kxsim::ControllerPair>(s);
        startSerial();
    }
    void open() {
        frame()->GetHelper().ShowControllerProperties();
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    static classic::controllerSheet& sheetOf(ui::Dialog& d) { return dynamic_cast<classic::controllerSheet&>(d); }
    kxwin::CSubsystemModel& model() { return frame()->m_session->GetModel(); }
};

// Properties on a controller cell opens "Controller": General, Host Port and Cache, and the
// Communications LUN page for the family "48" alone.
TEST_F(KxbControllerSheet, PropertiesOnTheControllerCellOpensTheFamilysPages) {
    const struct {
        const char* model;
        Texts pages;
    } cases[] = {{"KXB37", {"General", "Host Port", "Cache"}},
                 {"KXB48", {"General", "Host Port", "Cache", "Communications LUN"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        startWith([&](kxsim::Subsystem& s) {
            for (kxsim::Controller& k : s.controllers) k.model = c.model;
        });
        Texts pages;
        user.menu(kxwin::ID_CONTEXT_PROPERTIES);
        user.dialog(kSheet)
            .then([&](ui::Dialog& d) {
                auto& sheet = dynamic_cast<ui::PropertySheet&>(d);
                for (int i = 0; i < sheet.pageCount(); ++i) pages.push_back(sheet.page(i)->caption());
                EXPECT_EQ(d.itemText(general::IDC_SERIAL_NUMBER_1), "ZG71200012");
                EXPECT_EQ(d.itemText(general::IDC_SERIAL_NUMBER_2), "ZG71200019");
                EXPECT_EQ(d.itemText(general::IDC_CONFIGURED_FOR), "dual");
                EXPECT_EQ(d.itemText(general::IDC_TIME), "10:24:00");
                EXPECT_EQ(d.itemText(general::IDC_DATE), "17-DEC-2026");
                EXPECT_FALSE(d.findControl(general::IDC_AUTOSPARE)->isVisible());
            })
            .page(1)
            .then([](ui::Dialog& d) {
                EXPECT_EQ(d.itemText(ql::IDC_NODE_NAME_1), "KXBC1");
                EXPECT_EQ(d.itemText(ql::IDC_NODE_NAME_2), "KXBC2");
                EXPECT_EQ(d.itemText(ql::IDC_QL_NODE_1), "5");
                EXPECT_EQ(d.itemText(ql::IDC_QL_NODE_2), "6");
                EXPECT_EQ(d.combo(ql::IDC_MAX_NODES_1).text(), "32");
                EXPECT_EQ(d.itemText(ql::IDC_BRTP), "2");
                EXPECT_EQ(d.itemText(ql::IDC_QVTP), "1");
                EXPECT_EQ(d.button(ql::IDC_PATH_B_1).checked(), 0);
                EXPECT_EQ(d.button(ql::IDC_PACKET_4K_1).checked(), 1);
            })
            .page(2)
            .then([](ui::Dialog& d) { EXPECT_TRUE(d.findControl(ncache::IDC_POLICY)->isVisible()); })
            .cancel();
        auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->PhysicalView()->userRightClick(platform::viewctl::kControllerCell1));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(pages, c.pages);
        EXPECT_TRUE(changesSent().empty());
        app.reset();
        serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }
}

// The General page alone sends the controller chain: a time of 9:15 goes with the model's date
// and ":00". The successful apply starts fresh records, so the next Apply, with the host port
// page shown and touched but nothing changed, sends nothing.
TEST_F(KxbControllerSheet, GeneralAloneSendsItsTimeOnceWithTheModelsDate) {
    startWith();
    user.dialog(kSheet)
        .set(general::IDC_TIME, "9:15")
        .apply()
        .then([](ui::Dialog& d) {
            EXPECT_EQ(sheetOf(d).PageFlags(), classic::kPageGeneral);
            EXPECT_EQ(sheetOf(d).ThisRecord().Get("Controller_Time"), "");
            // The fresh records still name the family for the composer.
            EXPECT_EQ(sheetOf(d).ThisRecord().Get("Controller_Family"), "26");
        })
        .page(1)
        .uncheck(ql::IDC_PATH_A_1)
        .check(ql::IDC_PATH_A_1)
        .apply()
        .ok();
    user.box(ui::IDOK, std::string(classic::CHostportPage::kPathWarning));
    open();
    EXPECT_EQ(changesSent(), Texts{"set this time=17-DEC-2026:9:15:00"});
    EXPECT_EQ(scans(), 1);
    EXPECT_EQ(pair->snapshot().controllers[0].time, "17-DEC-2026 9:15:00");
}

// The General page judges no time: what a command line cannot carry is refused by the
// composer, which sends nothing; the sheet stays open on the typed time.
TEST_F(KxbControllerSheet, ATimeACommandLineCannotCarryIsRefusedByTheComposer) {
    startWith();
    user.dialog(kSheet)
        .set(general::IDC_TIME, "9:15|restart this")
        .ok()
        .then([](ui::Dialog& d) { EXPECT_EQ(d.itemText(general::IDC_TIME), "9:15|restart this"); })
        .cancel();
    user.box(ui::IDOK);
    open();
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(scans(), 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find("9:15|restart this"), std::string::npos) << boxes()[0].text;
}

// With the General and Host Port pages shown, only the host-port chain runs: it carries the
// General page's time as well; "No" to its restart question leaves the changes applied.
TEST_F(KxbControllerSheet, GeneralWithHostPortSendsOnlyTheHostPortChain) {
    startWith();
    user.dialog(kSheet).set(general::IDC_TIME, "10:30:00").page(1).set(ql::IDC_QL_NODE_1, "9").ok();
    user.box(ui::IDNO, kAllQuestion);
    open();
    EXPECT_EQ(changesSent(), (Texts{"set this time=17-DEC-2026:10:30:00", "set this id=9"}));
    EXPECT_EQ(scans(), 1);
    const kxsim::Subsystem after = pair->snapshot();
    EXPECT_EQ(after.controllers[0].ports[0].qlNode, 9);
    EXPECT_EQ(model().ThisController()->Get(kxwin::keys::kNodeNameWord5Again), "9");
}

// An allocation class that is not a whole number from 0 to 255 is refused on the page with
// the focus on its edit, the edit as typed and nothing sent; BRTP is judged first. 255 then
// goes to both controllers.
TEST_F(KxbControllerSheet, AllocationClassesOutsideTheirRangeAreRefused) {
    startWith();
    auto& sheet = user.dialog(kSheet).page(1).set(ql::IDC_QVTP, "300");
    for (const char* typed : {"256", "12abc", "abc", "-1"}) {
        sheet.set(ql::IDC_BRTP, typed).ok();
        sheet.then([typed](ui::Dialog& d) {
            EXPECT_TRUE(d.edit(ql::IDC_BRTP).hasFocus()) << typed;
            EXPECT_EQ(d.itemText(ql::IDC_BRTP), typed);
            EXPECT_EQ(sheetOf(d).ThisRecord().Get(kxwin::keys::kBrtpAllocationClass), "") << typed;
        });
        user.box(ui::IDOK, "The BRTP allocation class value must be between 0 and 255.");
    }
    sheet.set(ql::IDC_BRTP, "255").ok();
    user.box(ui::IDOK, "The QVTP allocation class value must be between 0 and 255.");
    sheet.set(ql::IDC_QVTP, "0").ok();
    user.box(ui::IDNO, kAllQuestion);
    open();
    EXPECT_EQ(changesSent(), (Texts{"set this brtp_allocation_class=255", "set other brtp_allocation_class=255",
                                    "set this qvtp_allocation_class=0", "set other qvtp_allocation_class=0"}));
    EXPECT_EQ(pair->snapshot().controllers[1].ports[0].brtpAllocationClass, 255);
}

// A host-port or cache command the controller refuses fails the apply: the refusal is shown,
// the sheet stays open with the page as typed and the change kept, nothing is rescanned;
// Cancel then leaves.
TEST_F(KxbControllerSheet, ARefusedCommandKeepsThePageAsTyped) {
    const struct {
        const char* refused;
        int page, id;
        std::string_view key;
        const char* sent;
    } cases[] = {{"set this qvtp", 1, ql::IDC_QVTP, kxwin::keys::kQvtpAllocationClass, "set this qvtp_allocation_class=7"},
                 {"set this cache_flush", 2, ncache::IDC_FLUSH_TIMER_1, "Controller_Cache_Timer",
                  "set this cache_flush_timer=7"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        startWith([&](kxsim::Subsystem& s) { s.controllers[0].faults.refusedCommand = c.refused; });
        user.dialog(kSheet)
            .page(c.page)
            .set(c.id, "7")
            .ok()
            .then([&](ui::Dialog& d) {
                EXPECT_EQ(d.itemText(c.id), "7");
                EXPECT_EQ(sheetOf(d).ThisRecord().Get(c.key), "7");
                EXPECT_TRUE(sheetOf(d).applyEnabled());
            })
            .cancel();
        user.box(ui::IDOK, std::string("Command refused: ") + c.sent);
        open();
        EXPECT_EQ(changesSent(), Texts{c.sent});
        EXPECT_EQ(scans(), 0);
        app.reset();
        serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }
}

// A single controller: the second column's switches, list and node entry and its headings
// hide on the Host Port and Cache pages; the other controller's node name stays (empty).
TEST_F(KxbControllerSheet, ASingleControllerHidesTheSecondColumn) {
    startWith([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Single; });
    user.dialog(kSheet)
        .then([](ui::Dialog& d) {
            EXPECT_FALSE(d.findControl(general::IDC_HEADING_2)->isVisible());
            EXPECT_EQ(d.itemText(general::IDC_SERIAL_NUMBER_2), "");
        })
        .page(1)
        .then([](ui::Dialog& d) {
            for (int id : {ql::IDC_HEADING_2, ql::IDC_PATH_A_2, ql::IDC_PATH_B_2, ql::IDC_PACKET_4K_2,
                           ql::IDC_ARBITRATION_2, ql::IDC_MAX_NODES_2, ql::IDC_QL_NODE_2, ql::IDC_QL_SPIN_2})
                EXPECT_FALSE(d.findControl(id)->isVisible()) << id;
            EXPECT_TRUE(d.findControl(ql::IDC_NODE_NAME_2)->isVisible());
            EXPECT_EQ(d.itemText(ql::IDC_NODE_NAME_2), "");
        })
        .page(2)
        .then([](ui::Dialog& d) {
            for (int id : {ncache::IDC_HEADING_2, ncache::IDC_FLUSH_TIMER_2, ncache::IDC_UNFLUSHED_2})
                EXPECT_FALSE(d.findControl(id)->isVisible()) << id;
        })
        .cancel();
    open();
}

// This controller allows 16 nodes and 12 hosts, the other 8 and 5: the spin runs from 1 to 7,
// the edit shows this controller's 12, and an apply that changed nothing sends nothing.
TEST_F(KxbControllerSheet, MaximumHostsShowsThisControllersValue) {
    startWith([](kxsim::Subsystem& s) {
        s.controllers[0].ports[0].maximumNodes = 16;
        s.controllers[0].ports[0].maximumHosts = 12;
        s.controllers[1].ports[0].maximumNodes = 8;
        s.controllers[1].ports[0].maximumHosts = 5;
    });
    user.dialog(kSheet)
        .page(1)
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(ql::IDC_MAX_HOSTS), "12");
            EXPECT_EQ(d.spin(ql::IDC_MAX_HOSTS_SPIN).lower(), 1);
            EXPECT_EQ(d.spin(ql::IDC_MAX_HOSTS_SPIN).upper(), 7);
        })
        .uncheck(ql::IDC_PACKET_4K_1)
        .check(ql::IDC_PACKET_4K_1)
        .ok();
    open();
    EXPECT_TRUE(changesSent().empty());
}

// Flush timers outside 1 to 65535 are refused on the Cache page; the cache page, shown last,
// sends with the host-port chain what the General page changed too.
TEST_F(KxbControllerSheet, TheCachePageJudgesItsTimersAndSendsEveryShownPage) {
    startWith();
    auto& sheet = user.dialog(kSheet).set(general::IDC_DATE, "18-DEC-2026").page(2);
    for (const char* refused : {"0", "65536", "ten"}) {
        sheet.set(ncache::IDC_FLUSH_TIMER_1, refused).ok();
        user.box(ui::IDOK, "The cache flush timer value must be between 1 and 65535.");
    }
    sheet.set(ncache::IDC_FLUSH_TIMER_1, "65535").ok();
    open();
    EXPECT_EQ(changesSent(), (Texts{"set this time=18-DEC-2026:10:24:00", "set this cache_flush_timer=65535"}));
    EXPECT_EQ(pair->snapshot().controllers[0].cacheFlushTimer, "65535");
}

// A refused entry's box belongs to the page that refuses it: the host port page's allocation
// class and the cache page's flush timer.
TEST_F(KxbControllerSheet, ARefusalBoxIsOwnedByItsPage) {
    const struct {
        int page, id;
        const char* caption;
        const char* text;
    } cases[] = {{1, ql::IDC_BRTP, "Host Port", "The BRTP allocation class value must be between 0 and 255."},
                 {2, ncache::IDC_FLUSH_TIMER_1, "Cache", "The cache flush timer value must be between 1 and 65535."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        startWith();
        ui::Transcript::clear();
        user.dialog(kSheet).page(c.page).set(c.id, "70000").ok().cancel();
        user.box(ui::IDOK, c.text);
        open();
        const std::optional<ui::Effect> box = ui::Transcript::lastBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text, c.text);
        EXPECT_EQ(box->owner, c.caption);
        EXPECT_NE(box->ownerId, 0);
        EXPECT_TRUE(changesSent().empty());
        app.reset();
        serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }
}

// Clearing a path warns before the page counts as changed; setting the battery switch does not
// warn and stops the cache UPS of both controllers.
TEST_F(KxbControllerSheet, PathAndBatteryWarnings) {
    startWith();
    user.dialog(kSheet)
        .page(1)
        .uncheck(ql::IDC_PATH_A_2)
        .page(2)
        .then([](ui::Dialog& d) { EXPECT_EQ(d.button(ncache::IDC_BATTERY_CHECK).checked(), 0); })
        .check(ncache::IDC_BATTERY_CHECK)
        .ok();
    user.box(ui::IDOK, std::string(classic::CHostportPage::kPathWarning));
    user.box(ui::IDNO, kAllQuestion);
    open();
    EXPECT_EQ(changesSent(), (Texts{"set this nocache_ups", "set other nocache_ups", "set other nopath_A"}));
    const kxsim::Subsystem after = pair->snapshot();
    EXPECT_FALSE(after.controllers[1].ports[0].pathA);
    EXPECT_EQ(after.controllers[0].ups, "NOUPS");
    const auto shown = boxes();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const ui::Effect& b) { return b.text.find("battery checking") != std::string::npos; }),
              0);
}

}  // namespace

namespace {

// The generation's other pages in a sheet as the programs built on these classes make it,
// against a family "48" pair.
class KxbPagesOfOtherPrograms : public KxbControllerSheet {
protected:
    void startFamily48(const std::function<void(kxsim::Subsystem&)>& change = {}) {
        startWith([&](kxsim::Subsystem& s) {
            makeFamily48(s);
            for (kxsim::Controller& k : s.controllers) k.mirroredCache = false;
            if (change) change(s);
        });
    }
    // Runs a "Controller" sheet of these pages, in this order.
    void run(std::initializer_list<ui::PropertyPage*> pages) {
        classic::controllerSheet sheet(kxwin::IDS_PROPERTIES_CAPTION, nullptr, 0);
        sheet.SetTitle("Controller", ui::kPropTitle);
        for (ui::PropertyPage* p : pages) sheet.AddPage(p);
        (void)sheet.DoModal();
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
};

// A successful apply of the General page leaves fresh records that still name the family
// "48", so a mirrored-cache change made afterwards goes out with the Communications LUN
// page's controller chain (the cache page's host-port chain has nothing to send).
TEST_F(KxbPagesOfOtherPrograms, AMirroredCacheChangeAfterASuccessfulApplyIsSent) {
    startFamily48();
    user.dialog(kSheet)
        .set(general::IDC_TIME, "10:30")
        .apply()
        .page(2)
        .then([](ui::Dialog& d) {
            EXPECT_TRUE(d.findControl(classic::cache_ids::IDC_MIRRORED)->isVisible());
            EXPECT_FALSE(d.findControl(classic::cache_ids::IDC_POLICY)->isVisible());
        })
        .check(classic::cache_ids::IDC_MIRRORED)
        .page(3)
        .ok();
    user.box(ui::IDYES, std::string(classic::CCliCommand::kMirroredQuestion));
    classic::CGenralPage general;
    classic::CBHostportPage hostPort;
    classic::CControllerCache cache;
    classic::CControllerSettings commLun;
    run({&general, &hostPort, &cache, &commLun});
    EXPECT_EQ(changesSent(), (Texts{"set this time=17-DEC-2026:10:30:00", "set this mirrored_cache"}));
    EXPECT_TRUE(pair->snapshot().controllers[0].mirroredCache);
}

// The SCSI host port's transfer rate goes out with the Communications LUN page's controller
// chain; "No" to its restart question fails the apply: nothing is rescanned, the sheet stays
// open and the change stays in the records.
TEST_F(KxbPagesOfOtherPrograms, NoToTheLastRestartQuestionKeepsTheRecords) {
    startFamily48();
    user.dialog(kSheet)
        .page(1)
        .then([](ui::Dialog& d) {
            EXPECT_TRUE(d.findControl(classic::hostport48_ids::IDC_TARGET_FIRST + 7)->isVisible());
            EXPECT_EQ(d.combo(classic::hostport48_ids::IDC_TARGET_FIRST + 1).text(), "1");
        })
        .select(classic::hostport48_ids::IDC_RATE, "10 MHz")
        .page(2)
        .then([](ui::Dialog& d) { EXPECT_EQ(d.itemText(classic::comm_lun_ids::IDC_STATE), "Zelt virtual lun enabled."); })
        .ok()
        .then([](ui::Dialog& d) { EXPECT_EQ(sheetOf(d).ThisRecord().Get("Controller_Transfer_Rate"), "10"); })
        .cancel();
    user.box(ui::IDNO, kAllQuestion);
    classic::CGenralPage general;
    classic::C48HostportPage hostPort;
    classic::CControllerSettings commLun;
    run({&general, &hostPort, &commLun});
    EXPECT_EQ(changesSent(),
              (Texts{"set this transfer_rate_requested=10", "set other transfer_rate_requested=10"}));
    EXPECT_EQ(scans(), 0);
}

// The KLDB host path page: its node spins run from 0 to 7 and maximum hosts from 1 to 4;
// clearing the host path warns (setting it does not); the host-port chain sends the
// allocation class and has no command for the KLDB values.
TEST_F(KxbPagesOfOtherPrograms, TheKldbHostPathPage) {
    namespace kldb = classic::nhostport_ids;
    startWith();
    user.dialog(kSheet)
        .page(1)
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.spin(kldb::IDC_KLDB_SPIN_1).upper(), 7);
            EXPECT_EQ(d.spin(kldb::IDC_MAX_HOSTS_SPIN).lower(), 1);
            EXPECT_EQ(d.spin(kldb::IDC_MAX_HOSTS_SPIN).upper(), 4);
            EXPECT_EQ(d.itemText(kldb::IDC_NODE_NAME_2), "KXBC2");
            EXPECT_EQ(d.itemText(kldb::IDC_BRTP), "2");
        })
        .set(kldb::IDC_KLDB_NODE_1, "3")
        .check(kldb::IDC_HOST_PATH_2)
        .uncheck(kldb::IDC_HOST_PATH_2)
        .set(kldb::IDC_BRTP, "256")
        .ok()
        .set(kldb::IDC_BRTP, "4")
        .ok();
    user.box(ui::IDOK, std::string(classic::CHostportPage::kPathWarning));
    user.box(ui::IDOK, "The BRTP allocation class value must be between 0 and 255.");
    user.box(ui::IDNO, kAllQuestion);
    classic::CGenralPage general;
    classic::CNHostportPage hostPort;
    classic::CNcontrollerCache cache;
    run({&general, &hostPort, &cache});
    EXPECT_EQ(changesSent(), (Texts{"set this brtp_allocation_class=4", "set other brtp_allocation_class=4"}));
}

}  // namespace

namespace {

// The Communications LUN page of a family "48" pair: an enabled LUN shows its address and
// lets the mode be chosen, which the application keeps (the page sends nothing for it), also
// when the cache page's apply ran before this page's; a disabled one greys the mode out. F1
// on every page opens topic 113 of the window's help.
TEST_F(KxbControllerSheet, CommunicationsLunPageAndHelp) {
    namespace lun = classic::comm_lun_ids;
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        startWith([&](kxsim::Subsystem& s) {
            makeFamily48(s);
            for (kxsim::Controller& k : s.controllers) k.commandLun = enabled;
        });
        ui::Transcript::clear();
        auto& sheet = user.dialog(kSheet);
        for (int page = 0; page < 4; ++page) sheet.page(page).help();
        sheet.then([&](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(lun::IDC_STATE), enabled ? "Zelt virtual lun enabled." : "Zelt virtual lun disabled.");
            EXPECT_EQ(d.findControl(lun::IDC_FLOATING)->isEnabled(), enabled);
            EXPECT_EQ(d.itemText(lun::IDC_LUN).empty(), !enabled);
            EXPECT_TRUE(d.findControl(lun::IDC_TARGET_LABEL)->isVisible());
        });
        if (enabled) sheet.check(lun::IDC_FLOATING).ok();
        else sheet.cancel();
        open();
        const auto help = ui::Transcript::of(ui::EffectKind::Help);
        EXPECT_EQ(help.size(), 4u);
        for (const auto& h : help) EXPECT_EQ(h.b, 113);
        EXPECT_TRUE(changesSent().empty());
        EXPECT_EQ(kxwin::CAppletApp::Get()->m_viewFlags & 1, enabled ? 1 : 0);
        app.reset();
        serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }
}

}  // namespace
