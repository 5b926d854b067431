// KxmWindow's property sheets against the emulated KXM48 and KXM37 pairs over the pair's
// maintenance port, opened as the main view opens them: the controller sheet's pages and
// which page sends, the allocation class, the host port's modes, rates and target IDs, the
// device and virtual disk pages; what they send is read back from the commands the pair
// received and what it holds afterwards.
#include "tests/window/kxm/program_fixture.h"

#include <functional>

#include "platform/ui/list_controls.h"
#include "platform/ui/list_view.h"
#include "platform/ui/property_sheet.h"
#include "platform/viewctl/physical_view_control.h"
#include "window/classic/classic_command.h"
#include "window/classic/ids/cache_ids.h"
#include "window/classic/ids/hostport48_ids.h"
#include "window/classic/ids/vd_settings_ids.h"
#include "window/kxm/ids/kxm_general_ids.h"
#include "window/kxm/ids/kxm_vd_general_ids.h"
#include "window/kxm/kxm_sheets.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/pd_general_ids.h"

namespace ui = platform::ui;
using Texts = std::vector<std::string>;
using Step = ui::ScriptedUser::Step;

namespace {

namespace general = kxm::general_ids;
namespace hp = classic::hostport48_ids;
namespace pd = kxwin::pd_general_ids;
namespace vs = classic::vd_settings_ids;
namespace vg = kxm::vd_general_ids;

constexpr const char* kSheet = "Properties for Controller";
const std::string kAllQuestion(classic::CCliCommand::kAllChangesQuestion);

class KxmSheets : public kxtest::KxmProgram {
protected:
    // The pair of that model after `change`, reached over COM1.
    void startWith(const std::string& model = "KXM48", const std::function<void(kxsim::Subsystem&)>& change = {}) {
        kxsim::Subsystem s = kxsim::defaultKxm48Subsystem(model);
        for (kxsim::Controller& c : s.controllers) c.time = "17-DEC-2026 10:24:00";
        if (change) change(s);
        usePair(s);
        startSerial();
    }
    static void setFirmware(kxsim::Subsystem& s, const std::string& firmware) {
        for (kxsim::Controller& c : s.controllers) c.firmware = firmware;
    }
    void openController() {
        frame()->GetHelper().ShowControllerProperties();
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    void openVirtualDisk(const std::string& unit) {
        ui::ListView& list = view()->VirtualDiskList();
        for (int row = 0; row < list.itemCount(); ++row)
            if (list.itemText(row, 0) == unit) {
                ASSERT_TRUE(list.userDoubleClick(row));
                EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
                return;
            }
        FAIL() << unit << " has no row";
    }
    static Texts items(ui::Dialog& d, int id) {
        Texts out;
        ui::ComboBox& list = d.combo(id);
        for (int i = 0; i < list.count(); ++i) out.push_back(list.itemText(i));
        return out;
    }
    static kxm::C48HostportPage& hostPort(ui::Dialog& d) {
        return dynamic_cast<kxm::C48HostportPage&>(*dynamic_cast<ui::PropertySheet&>(d).page(1));
    }
    static classic::controllerSheet& sheetOf(ui::Dialog& d) { return dynamic_cast<classic::controllerSheet&>(d); }
    kxwin::CSubsystemModel& model() { return frame()->m_session->GetModel(); }
};

// ---------------------------------------------------------------- controller sheet

// Properties on the controller cell: the family "48" has four pages and its allocation class
// on General, the 37 three and none; the 37's host port never offers "20 MHz", "E" or "F",
// and a target list of the 37 offers only the free IDs up to 7, the 48's up to 15.
TEST_F(KxmSheets, PagesRatesModesAndTargetIdsByFamily) {
    const struct {
        const char* model;
        Texts pages;
        bool allocationClass;
        Texts rates;
        int row;
        Texts freeIds;
    } cases[] = {{"KXM48",
                  {"General", "Host Port", "Cache", "Communications LUN"},
                  true,
                  {"20 MHz", "10 MHz", "5 MHz"},
                  0,
                  {"0", "", "8", "9", "10", "11", "12", "13", "14", "15"}},
                 {"KXM37", {"General", "Host Port", "Cache"}, false, {"10 MHz", "5 MHz"}, 3, {"3", "", "4", "5", "6", "7"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        startWith(c.model, [](kxsim::Subsystem& s) {
            setFirmware(s, "V72M-0");
            for (kxsim::Controller& k : s.controllers) k.ports[0].transferRate = "10";
        });
        Texts pages;
        user.menu(kxwin::ID_CONTEXT_PROPERTIES);
        user.dialog(kSheet)
            .then([&](ui::Dialog& d) {
                auto& sheet = dynamic_cast<ui::PropertySheet&>(d);
                for (int i = 0; i < sheet.pageCount(); ++i) pages.push_back(sheet.page(i)->caption());
                EXPECT_EQ(d.findControl(general::IDC_ALLOCATION_CLASS)->isVisible(), c.allocationClass);
                EXPECT_EQ(d.findControl(general::IDC_ALLOCATION_CLASS_LABEL)->isVisible(), c.allocationClass);
                if (c.allocationClass) {
                    EXPECT_EQ(d.itemText(general::IDC_ALLOCATION_CLASS), "1");
                }
            })
            .page(1)
            .then([&](ui::Dialog& d) {
                EXPECT_EQ(items(d, hp::IDC_RATE), c.rates);
                EXPECT_EQ(d.combo(hp::IDC_RATE).text(), "10 MHz");
                const Texts modes = c.allocationClass ? Texts{"A", "B", "C", "D", "E", "F"} : Texts{"A", "B", "C", "D"};
                for (int row = 0; row < 8; ++row) EXPECT_EQ(items(d, hp::IDC_MODE_FIRST + row), modes) << row;
                hostPort(d).OnTargetIdDropDown(hp::IDC_TARGET_FIRST + c.row);
                EXPECT_EQ(items(d, hp::IDC_TARGET_FIRST + c.row), c.freeIds);
            })
            .page(2)
            .then([&](ui::Dialog& d) {
                // The family 48 mirrors its caches in place of a cache policy.
                EXPECT_EQ(d.findControl(classic::cache_ids::IDC_MIRRORED)->isVisible(), c.allocationClass);
                EXPECT_EQ(d.findControl(classic::cache_ids::IDC_POLICY)->isVisible(), !c.allocationClass);
            })
            .cancel();
        auto* v = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->PhysicalView()->userRightClick(platform::viewctl::kControllerCell1));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(pages, c.pages);
        EXPECT_TRUE(changesSent().empty());
        endProgram();
    }
}

// "E" comes with the family 48's software V71M, "F" with V72M (the texts compared byte by
// byte); the mode the model holds stays chosen.
TEST_F(KxmSheets, ModesEAndFFollowTheSoftwareLevel) {
    const struct {
        const char* firmware;
        Texts modes;
    } cases[] = {{"V48Z-1", {"A", "B", "C", "D"}},
                 {"V71M-0", {"A", "B", "C", "D", "E"}},
                 {"V72M-0", {"A", "B", "C", "D", "E", "F"}},
                 {"V8", {"A", "B", "C", "D", "E", "F"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware);
        startWith("KXM48", [&](kxsim::Subsystem& s) { setFirmware(s, c.firmware); });
        user.dialog(kSheet)
            .page(1)
            .then([&](ui::Dialog& d) {
                EXPECT_EQ(items(d, hp::IDC_MODE_FIRST + 3), c.modes);
                EXPECT_EQ(d.combo(hp::IDC_MODE_FIRST + 3).text(), "B");
            })
            .cancel();
        openController();
        endProgram();
    }
}

// The allocation class of the family 48: 4294967296, letters and -1 are refused on the page
// with nothing sent; 4294967295 passes the page (the pair, which takes up to 255, refuses
// it and the sheet keeps it); 0 goes out alone, without a restart question, and OK after it
// sends nothing more.
TEST_F(KxmSheets, AllocationClassIsAnUnsignedNumber) {
    startWith();
    auto& sheet = user.dialog(kSheet);
    for (const char* refused : {"4294967296", "class", "-1", "12abc"}) {
        sheet.set(general::IDC_ALLOCATION_CLASS, refused).apply().then([](ui::Dialog& d) {
            EXPECT_TRUE(d.edit(general::IDC_ALLOCATION_CLASS).hasFocus());
            EXPECT_EQ(sheetOf(d).ThisRecord().Get("Controller_Allocation_Class"), "");
        });
        user.box(ui::IDOK, kxm::CGenralPage::kAllocationClassRange);
    }
    sheet.set(general::IDC_ALLOCATION_CLASS, "4294967295").apply().then([](ui::Dialog& d) {
        EXPECT_EQ(sheetOf(d).ThisRecord().Get("Controller_Allocation_Class"), "4294967295");
    });
    user.box(ui::IDOK, "ALLOCATION_CLASS");
    sheet.set(general::IDC_ALLOCATION_CLASS, "0")
        .apply()
        .then([](ui::Dialog& d) { EXPECT_FALSE(sheetOf(d).applyEnabled()); })
        .ok();
    openController();
    EXPECT_EQ(changesSent(), (Texts{"set this allocation_class=4294967295", "set this allocation_class=0"}));
    EXPECT_EQ(pair->snapshot().controllers[0].allocationClass, 0);
    EXPECT_EQ(model().ThisController()->Get("Controller_Allocation_Class"), "0");
    EXPECT_EQ(scans(), 1);
}

// The General page offers the failedset's autospare: ticking it sends the failedset's switch.
TEST_F(KxmSheets, TheGeneralPageSetsTheAutospare) {
    startWith("KXM37");
    user.dialog(kSheet)
        .then([](ui::Dialog& d) {
            EXPECT_TRUE(d.findControl(general::IDC_AUTOSPARE)->isVisible());
            EXPECT_EQ(d.button(general::IDC_AUTOSPARE).checked(), 0);
        })
        .check(general::IDC_AUTOSPARE)
        .ok();
    openController();
    EXPECT_EQ(changesSent(), Texts{"set failedset autospare"});
    EXPECT_TRUE(pair->snapshot().findSet("FAILEDSET")->autospare);
}

// A V70M release of the family 48 hides the allocation class and never judges it.
TEST_F(KxmSheets, AV70MReleaseHidesTheAllocationClass) {
    startWith("KXM48", [](kxsim::Subsystem& s) { setFirmware(s, "V70M-2"); });
    user.dialog(kSheet)
        .then([](ui::Dialog& d) { EXPECT_FALSE(d.findControl(general::IDC_ALLOCATION_CLASS)->isVisible()); })
        .set(general::IDC_TIME, "9:15")
        .ok();
    openController();
    EXPECT_EQ(changesSent(), Texts{"set this time=17-DEC-2026:9:15:00"});
}

// General and Host Port shown: only the host port page sends, the General page's time with
// it. One changed mode resends all eight slots' IDs and modes. "No" to the last restart
// question fails the apply: the sheet stays open with the records kept.
TEST_F(KxmSheets, OneChangedModeResendsEverySlotFromTheHostPortPage) {
    startWith();
    user.dialog(kSheet)
        .set(general::IDC_TIME, "10:30:00")
        .page(1)
        .select(hp::IDC_MODE_FIRST + 2, "C")
        .ok()
        .then([](ui::Dialog& d) {
            EXPECT_EQ(sheetOf(d).ThisRecord().Get("Controller_Scsi_Target_Num"), "8");
            EXPECT_EQ(sheetOf(d).ThisRecord().Get("Controller_Time"), "17-DEC-2026:10:30:00");
        })
        .cancel();
    user.box(ui::IDNO, "SCSI ID changes");
    user.box(ui::IDNO, kAllQuestion);
    openController();
    EXPECT_EQ(changesSent(), (Texts{"set this id=(0,1,2,3,4,5,6,7)", "set this host_function=(0,A)",
                                    "set this host_function=(1,B)", "set this host_function=(2,C)",
                                    "set this host_function=(3,B)", "set this host_function=(4,A)",
                                    "set this host_function=(5,B)", "set this host_function=(6,A)",
                                    "set this host_function=(7,B)", "set this time=17-DEC-2026:10:30:00"}));
    EXPECT_EQ(pair->snapshot().controllers[0].ports[0].hostFunctions[2], "C");
    EXPECT_EQ(scans(), 0);
}

// A single controller: the second row of preferred IDs is hidden, and every ID whose radio
// is set ends in this controller's list.
TEST_F(KxmSheets, ASingleControllerPrefersEveryCheckedId) {
    startWith("KXM48", [](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Single; });
    ASSERT_EQ(model().ThisController()->Get("Controller_Redundancy"), "single");
    user.dialog(kSheet)
        .page(1)
        .then([](ui::Dialog& d) {
            EXPECT_FALSE(d.findControl(hp::IDC_ROW_2)->isVisible());
            for (int row = 0; row < 8; ++row) EXPECT_FALSE(d.findControl(hp::IDC_PREFERRED_OTHER_FIRST + row)->isVisible());
        })
        .check(hp::IDC_PREFERRED_FIRST + 1)
        .ok();
    openController();
    EXPECT_EQ(changesSent(), Texts{"set this preferred_id=(0,1,2,4,6)"});
}

// OK on the Host Port page after a mode chosen again as it was: a row this controller does
// not prefer is judged by the other controller's list, a single controller's too, so one
// whose other record prefers none of them sends its preferred IDs again; a pair that prefers
// them sends nothing.
TEST_F(KxmSheets, UncheckedRowsAreJudgedByTheOtherControllersList) {
    const struct {
        kxsim::Redundancy redundancy;
        bool otherPrefersNone;
        Texts sent;
    } cases[] = {{kxsim::Redundancy::Single, true, {"set this preferred_id=(0,2,4,6)"}},
                 {kxsim::Redundancy::Dual, false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.redundancy));
        startWith("KXM48", [&](kxsim::Subsystem& s) {
            s.redundancy = c.redundancy;
            if (c.otherPrefersNone) s.controllers[1].ports[0].preferredTargets.clear();
        });
        user.dialog(kSheet).page(1).select(hp::IDC_MODE_FIRST + 2, "A").ok();
        openController();
        EXPECT_EQ(changesSent(), c.sent);
        endProgram();
    }
}

// Kept beyond the page's rule: a port left without any target ID would go out as
// "set this id=)", which no controller takes; the page refuses it and nothing is sent.
TEST_F(KxmSheets, AHostPortWithoutTargetIdsIsRefusedOnThePage) {
    // No unit holds a target, so that every target ID can be taken away.
    startWith("KXM48", [](kxsim::Subsystem& s) { s.units.clear(); });
    Step& page = user.dialog(kSheet).page(1);
    for (int row = 0; row < 8; ++row) page.select(hp::IDC_TARGET_FIRST + row, "");
    page.ok();
    user.box(ui::IDOK, "Host port 1 has no target ID. Choose at least one target ID for the port.");
    page.cancel();
    openController();
    EXPECT_EQ(changesSent(), Texts{});
}

// A cache change the pair refuses fails the apply: the records keep it, nothing is rescanned
// and the sheet stays open on the user's value.
TEST_F(KxmSheets, ARefusedCacheChangeIsAFailure) {
    startWith("KXM48", [](kxsim::Subsystem& s) { s.controllers[0].faults.refusedCommand = "set this cache_flush"; });
    user.dialog(kSheet)
        .page(2)
        .set(classic::cache_ids::IDC_FLUSH_TIMER_1, "30")
        .ok()
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(classic::cache_ids::IDC_FLUSH_TIMER_1), "30");
            EXPECT_EQ(sheetOf(d).ThisRecord().Get("Controller_Cache_Timer"), "30");
        })
        .cancel();
    user.box(ui::IDOK, "Command refused");
    openController();
    EXPECT_EQ(changesSent(), Texts{"set this cache_flush_timer=30"});
    EXPECT_EQ(scans(), 0);
}

// Through the agent the controller and virtual disk sheets send their changes without the
// configuration lock (no 201 or 202 around them); the first change asks for the password.
TEST_F(KxmSheets, ThroughTheAgentTheSheetsTakeNoLock) {
    startNetwork();
    user.dialog(kSheet).set(general::IDC_ALLOCATION_CLASS, "7").ok();
    givePassword();
    openController();
    user.dialog("Properties for Virtual Disk D0").page(1).set(vs::IDC_MAX_TRANSFER, "1024").ok();
    openVirtualDisk("D0");
    // D0 is a RAID 0+1: the apply cycles its member mirrorsets first.
    EXPECT_EQ(sent(), (Texts{"200|lab|set this allocation_class=7", "200|lab|set MIRR_0 norun", "200|lab|set MIRR_0 run",
                             "200|lab|set MIRR_1 norun", "200|lab|set MIRR_1 run",
                             "200|lab|set D0 maximum_cached_transfer=1024"}));
    EXPECT_EQ(pair->snapshot().controllers[0].allocationClass, 7);
}

// ---------------------------------------------------------------- device and virtual disks

// "10 MHz" on a device of the 48 goes out with its unit; the 37 offers no "20 MHz".
TEST_F(KxmSheets, DeviceTransferRate) {
    for (const char* family : {"KXM48", "KXM37"}) {
        SCOPED_TRACE(family);
        startWith(family);
        const bool fast = std::string(family) == "KXM48";
        user.menu(kxwin::ID_CONTEXT_PROPERTIES);
        user.dialog("Properties for Physical Device DISK50100")
            .then([&](ui::Dialog& d) {
                const Texts rates = fast ? Texts{"20 MHz", "10 MHz", "5 MHz", "asynchronous"}
                                         : Texts{"10 MHz", "5 MHz", "asynchronous"};
                EXPECT_EQ(items(d, pd::IDC_TRANSFER_RATE), rates);
            })
            .select(pd::IDC_TRANSFER_RATE, "10 MHz")
            .ok();
        ASSERT_TRUE(view()->PhysicalView()->userRightClick(platform::viewctl::deviceCell(4, 1)));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(changesSent(), Texts{"Set DISK50100 transfer_rate_requested=10MHZ"});
        EXPECT_EQ(pair->snapshot().findDevice("DISK50100")->transferRate, "10");
        endProgram();
    }
}

// The General page names the target ID and LUN by the unit's name.
TEST_F(KxmSheets, VirtualDiskGeneralShowsTargetAndLun) {
    startWith();
    for (auto [unit, target, lun] : {std::tuple{"D0", "0", "0"}, {"D10", "1", "0"}, {"D3", "0", "3"}}) {
        SCOPED_TRACE(unit);
        user.dialog(std::string("Properties for Virtual Disk ") + unit)
            .then([&](ui::Dialog& d) {
                EXPECT_EQ(d.itemText(vg::IDC_TARGET_ID), target);
                EXPECT_EQ(d.itemText(vg::IDC_LUN), lun);
                EXPECT_TRUE(d.findControl(vg::IDC_LUN)->isVisible());
            })
            .cancel();
        openVirtualDisk(unit);
    }
}

// General's Controller field by the unit's preferred path: "Top" when that side is not on
// top, "Bottom" when it is; a single controller's "other" side is still a record (empty
// address, so not on top), and a unit without a preferred path leaves the field as it is.
TEST_F(KxmSheets, VirtualDiskGeneralNamesThePreferredControllersPosition) {
    const struct {
        kxsim::Redundancy redundancy;
        int preferredSlot;
        int scsiId;
        const char* shown;
    } cases[] = {{kxsim::Redundancy::Single, 1, 7, "Top"},
                 {kxsim::Redundancy::Dual, 0, 7, "Top"},
                 {kxsim::Redundancy::Dual, 0, 6, "Bottom"},
                 {kxsim::Redundancy::Dual, -1, 6, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.redundancy)) + " " + std::to_string(c.preferredSlot) + " " +
                     std::to_string(c.scsiId));
        startWith("KXM48", [&](kxsim::Subsystem& s) {
            s.redundancy = c.redundancy;
            s.controllers[0].scsiAddress = c.scsiId;
            s.findUnit("D0")->preferredPath = c.preferredSlot;
        });
        user.dialog("Properties for Virtual Disk D0")
            .then([&](ui::Dialog& d) { EXPECT_EQ(d.itemText(vg::IDC_CONTROLLER), c.shown); })
            .cancel();
        openVirtualDisk("D0");
        endProgram();
    }
}

// D0 sits on S0, a stripeset of the mirrorsets MIRR_0 and MIRR_1: General's Configuration
// reads the saved configuration of the device that MIRR_0, the first member set, is on.
TEST_F(KxmSheets, ARaid10sConfigurationIsThatOfItsFirstMirrorsetsDevice) {
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved);
        startWith("KXM48", [&](kxsim::Subsystem& s) {
            const std::string device = s.findSet("MIRR_0")->members.at(0);
            s.findDevice(device)->saveConfig = saved;
        });
        user.dialog("Properties for Virtual Disk D0")
            .then([&](ui::Dialog& d) { EXPECT_EQ(d.itemText(vg::IDC_CONFIGURATION), saved ? "Saved" : "Not saved"); })
            .cancel();
        openVirtualDisk("D0");
        endProgram();
    }
}

// D0 sits on S0, a stripeset of the mirrorsets MIRR_0 and MIRR_1 (RAID 0+1): its Settings
// page shows the copy policy, read source and replacement policy of MIRR_0, the read
// sources without member devices, and no reconstruction rate.
TEST_F(KxmSheets, ARaid10ShowsItsFirstMirrorsetsPolicies) {
    startWith("KXM48", [](kxsim::Subsystem& s) {
        kxsim::StorageSet* first = s.findSet("MIRR_0");
        first->copy = "FAST";
        first->readSource = "ROUND_ROBIN";
        first->policy = "BEST_FIT";
    });
    user.dialog("Properties for Virtual Disk D0")
        .page(1)
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.combo(vs::IDC_COPY_POLICY).text(), "Fast");
            EXPECT_EQ(d.combo(vs::IDC_READ_SOURCE).text(), "Round Robin");
            EXPECT_EQ(items(d, vs::IDC_READ_SOURCE), (Texts{"Least Busy", "Round Robin"}));
            EXPECT_EQ(d.combo(vs::IDC_REPLACEMENT_POLICY).text(), "Best Fit");
            EXPECT_FALSE(d.findControl(vs::IDC_RECONSTRUCTION_RATE)->isVisible());
            EXPECT_TRUE(d.findControl(vs::IDC_ACCESS_ID)->isVisible());
        })
        .cancel();
    openVirtualDisk("D0");
}

// The Settings page: 0 and 1025 cached blocks are refused, a chunk size of 0 too, 1 is taken;
// the write-back box is hidden for a unit on a transportable device.
TEST_F(KxmSheets, VirtualDiskSettingsLimitsAndTheWritebackBox) {
    startWith("KXM48", [](kxsim::Subsystem& s) { s.findDevice("DISK60000")->transportable = true; });
    for (const char* refused : {"0", "1025"}) {
        user.dialog("Properties for Virtual Disk D0").page(1).set(vs::IDC_MAX_TRANSFER, refused).ok().cancel();
        user.box(ui::IDOK, "The maximum cached transfer value must be between 1 and 1024.");
        openVirtualDisk("D0");
    }
    user.dialog("Properties for Virtual Disk D0").page(1).set(vs::IDC_CHUNK_SIZE, "0").ok().cancel();
    user.box(ui::IDOK, "The chunksize must be greater than 1.");
    openVirtualDisk("D0");
    EXPECT_EQ(changesSent(), Texts{});
    user.dialog("Properties for Virtual Disk D0")
        .page(1)
        .set(vs::IDC_MAX_TRANSFER, "1024")
        .set(vs::IDC_CHUNK_SIZE, "1")
        .ok();
    user.box(ui::IDNO, "If you change chunksize");
    openVirtualDisk("D0");
    EXPECT_EQ(changesSent(), (Texts{"set MIRR_0 norun", "set MIRR_0 run", "set MIRR_1 norun", "set MIRR_1 run",
                                    "set D0 maximum_cached_transfer=1024"}));
    EXPECT_EQ(pair->snapshot().findUnit("D0")->maxCached, "1024");
    for (auto [unit, writeback] : {std::pair{"D3", false}, {"D2", true}}) {
        SCOPED_TRACE(unit);
        user.dialog(std::string("Properties for Virtual Disk ") + unit)
            .page(1)
            .then([&](ui::Dialog& d) { EXPECT_EQ(d.findControl(vs::IDC_WRITEBACK)->isVisible(), writeback); })
            .cancel();
        openVirtualDisk(unit);
    }
}

}  // namespace
