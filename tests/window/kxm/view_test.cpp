// KxmWindow's repaint against the emulated KXM48 pair: the virtual-disk list's rules (units on
// pass-through and other devices, set states, a unit on a device the model lacks), the
// capacities, the cache battery's picture and the status word, the cabinet and grid views
// and Change View; what a click on a device highlights, the splitter and the list's menu.
#include "tests/window/kxm/program_fixture.h"

#include "window/ui/applet_globals.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/ids/change_view_ids.h"
#include "window/ui/view_updater.h"

namespace ui = platform::ui;
using kxtest::KxmProgram;

namespace {

int rowOf(ui::ListView& list, const std::string& name) {
    for (int r = 0; r < list.itemCount(); ++r)
        if (list.itemText(r, 0) == name) return r;
    return -1;
}

// A unit on a pass-through device gets no row and is not counted; a raidset reconstructing
// onto two members is initializing (and says so in the model afterwards), onto one it is
// reconstructing.
TEST_F(KxmProgram, TheVirtualDiskListLeavesOutPassThroughUnitsAndJudgesRaidsets) {
    struct Case {
        int reconstructing;
        const char* text;
        int image;
        const char* stateAfter;
    } cases[] = {
        // raidset type 4: image 4 + 6 x state code.
        {1, "Reconstructing", 4 + 6 * 2, "RECONSTRUCT"},
        {2, "Initializing", 4 + 6 * 4, "INITIALIZING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reconstructing);
        kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
        kxsim::Device pass;
        pass.name = "PASS10200";
        pass.port = 1;
        pass.target = 2;
        pass.blocks = 8377528;
        pass.initialized = true;
        s.devices.push_back(pass);
        s.sortDevices();
        kxsim::Unit onPass;
        onPass.name = "D20";
        onPass.uses = "PASS10200";
        s.units.push_back(onPass);
        kxsim::StorageSet& r1 = *s.findSet("R1");
        r1.state = "RECONSTRUCT";
        r1.memberStates = {"NORMAL", "NORMAL", "NORMAL"};
        for (int i = 0; i < c.reconstructing; ++i) r1.memberStates[static_cast<std::size_t>(i)] = "RECONSTRUCTING";
        usePair(s);
        startSerial();
        ui::ListView& list = view()->VirtualDiskList();
        EXPECT_EQ(view()->itemText(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_CAPTION), "Virtual disks (5):");
        EXPECT_EQ(view()->itemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION), "Devices (13):");
        EXPECT_EQ(list.itemCount(), 5);
        EXPECT_EQ(rowOf(list, "D20"), -1);
        const int d1 = rowOf(list, "D1");
        ASSERT_GE(d1, 0);
        EXPECT_EQ(list.itemText(d1, 1), c.text);
        EXPECT_EQ(list.itemText(d1, 3), "Striped Parity (RAID3/5)");
        EXPECT_EQ(list.itemImage(d1), c.image);
        for (const auto& set : frame()->m_session->GetModel().storageSets)
            if (set.Get("Set_Name_Start") == "R1") {
                EXPECT_EQ(set.Get("Set_State"), c.stateAfter);
            }
        app.reset();
        serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }
}

// A striped mirror set is judged by its member mirrorsets' states: a reduced member reduces
// it, one reconstructing onto a normalizing member makes it initializing, and a word the
// family does not give its members ("RECONSTRUCT") changes nothing.
TEST_F(KxmProgram, AStripedMirrorSetIsJudgedByItsMembers) {
    struct Case {
        const char* memberState;
        const char* memberOfMember;
        const char* text;
        int image;
    } cases[] = {
        // raid10 type 2: image 2 + 6 x state code.
        {"NORMAL", "NORMAL", "Good", 2},
        {"REDUCED", "NORMAL", "Reduced", 2 + 6 * 1},
        {"RECONSTRUCTING", "NORMAL", "Reconstructing", 2 + 6 * 2},
        {"RECONSTRUCTING", "NORMALIZING", "Initializing", 2 + 6 * 4},
        {"COPYING", "NORMAL", "Reconstructing", 2 + 6 * 2},
        {"INOPERATIVE", "NORMAL", "Failed", 2 + 6 * 3},
        {"RECONSTRUCT", "NORMAL", "Good", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.memberState) + "/" + c.memberOfMember);
        kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
        kxsim::StorageSet& m0 = *s.findSet("MIRR_0");
        m0.state = c.memberState;
        m0.memberStates = {"NORMAL", c.memberOfMember};
        usePair(s);
        startSerial();
        ui::ListView& list = view()->VirtualDiskList();
        const int d0 = rowOf(list, "D0");
        ASSERT_GE(d0, 0);
        EXPECT_EQ(list.itemText(d0, 1), c.text);
        EXPECT_EQ(list.itemText(d0, 3), "Striped Mirror Set (RAID0+1)");
        EXPECT_EQ(list.itemImage(d0), c.image);
        app.reset();
        serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }
}

// A unit whose device the model lacks is listed failed and the list goes on: the units after
// it are judged on their own, none takes the state or image of the one before.
TEST_F(KxmProgram, TheListGoesOnPastAUnitWhoseDeviceIsMissing) {
    startSerial();
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    std::erase_if(model.devices, [](const kxwin::CDeviceRecord& d) { return d.Get("Device_Name_Start") == "DISK50000"; });
    auto updater = frame()->MakeViewUpdater();
    updater->FillVirtualDiskList(&model);
    ui::ListView& list = view()->VirtualDiskList();
    ASSERT_EQ(list.itemCount(), 5);
    ASSERT_GE(rowOf(list, "D2"), 0);
    EXPECT_EQ(list.itemText(rowOf(list, "D2"), 1), "Failed");
    ASSERT_GE(rowOf(list, "D3"), 0);
    EXPECT_EQ(list.itemText(rowOf(list, "D3"), 1), "Good");
    EXPECT_EQ(list.itemImage(rowOf(list, "D3")), 5);
    EXPECT_EQ(list.itemText(rowOf(list, "D3"), 3), "Single Disk (JBOD)");
    EXPECT_EQ(updater->m_attention, 1);
    EXPECT_EQ(view()->itemText(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_CAPTION), "Virtual disks (5):");
}

TEST_F(KxmProgram, CapacitiesAreShownInDecimalSteps) {
    struct Case {
        const char* blocks;
        const char* text;
    } cases[] = {{"1953125", "1.00 GB"}, {"", "0.00 Bytes"}, {"1", "512.00 Bytes"}, {"2", "1.02 KB"}};
    startSerial();
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    ui::ListView& list = view()->VirtualDiskList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        model.units[0].Set("Unit_Size", c.blocks);
        frame()->MakeViewUpdater()->FillVirtualDiskList(&model);
        EXPECT_EQ(list.itemText(list.itemCount() - 1, 2), c.text);
    }
}

// "LOW" and "FAILED" batteries in either order, and a reduced set.
TEST_F(KxmProgram, TheCacheBatteryPictureAndTheStatusWord) {
    const BatteryCase cases[] = {
        {"GOOD", "GOOD", false, 3, "00000000000"},
        {"LOW", "GOOD", false, 7, "10001000000"},
        {"LOW", "FAILED", false, 8, "10001000000"},
        {"FAILED", "LOW", false, 8, "10001000000"},
        {"GOOD", "GOOD", true, 3, "10000000001"},
    };
    expectBatteryPictureAndStatusWord(cases);
}

// Over the serial line no status word is asked for and nothing is reported.
TEST_F(KxmProgram, NoStatusWordOverTheSerialLine) {
    runManager();
    startSerial();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
    for (const std::string& c : kxtest::commandTexts(*pair)) EXPECT_EQ(c.find("103"), std::string::npos) << c;
    EXPECT_TRUE(manager->calls().empty());
}

// "&Cabinet" and "&Grid" switch the picture, each checked while it shows.
TEST_F(KxmProgram, CabinetAndGridAreOfferedAndCheckedWhileShown) {
    startSerial();
    struct Step {
        int command;
        int cabinetCheck, gridCheck;
    } steps[] = {{kxwin::ID_VIEW_GRID, 0, 1}, {kxwin::ID_VIEW_CABINET, 1, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        ASSERT_TRUE(frame()->userCommand(s.command));
        const ui::CommandUpdate cabinet = frame()->queryCommand(kxwin::ID_VIEW_CABINET);
        const ui::CommandUpdate grid = frame()->queryCommand(kxwin::ID_VIEW_GRID);
        EXPECT_TRUE(cabinet.enabled());
        EXPECT_EQ(cabinet.checked(), s.cabinetCheck);
        EXPECT_EQ(grid.checked(), s.gridCheck);
        EXPECT_EQ(view()->PhysicalView()->viewFile(),
                  s.cabinetCheck ? app->m_physicalViewFile : app->m_gridViewFile);
    }
}

// Change View lists the program folder's view files under the program's own registration and
// repaints with the chosen default view.
TEST_F(KxmProgram, ChangeViewListsTheProgramsViewFilesAndRepaints) {
    kxtest::writeViewFile(programFolder + "/a.grd", "Alpha grid");
    startSerial();
    std::vector<std::string> names;
    user.dialog(kxwin::IDD_CHANGE_VIEW)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(kxwin::change_view_ids::IDC_GRID_VIEW);
            for (int i = 0; i < list.count(); ++i) names.push_back(list.itemText(i));
        })
        .expect(kxwin::change_view_ids::IDC_DEFAULT_PHYSICAL, "View Default")
        .select(kxwin::change_view_ids::IDC_GRID_VIEW, "Alpha")
        .check(kxwin::change_view_ids::IDC_DEFAULT_GRID)
        .ok();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CHANGE_VIEW));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(names, (std::vector<std::string>{"Grid", "Alpha grid", "<None>"}));
    EXPECT_EQ(app->m_gridViewFile, programFolder + "/a.grd");
    EXPECT_EQ(app->IsPhysicalViewSelected(), 0);
    EXPECT_EQ(view()->PhysicalView()->viewFile(), programFolder + "/a.grd");
    EXPECT_EQ(view()->PhysicalView()->cellState(platform::viewctl::deviceCell(0, 0)), 0x10000);
}

// A click on a device cell drop-highlights the rows of what uses it, by Kxm59Window's rule: a
// set other than a mirrorset, its users; a mirrorset in use, its user's users (a unit: the
// mirrorset's users); a mirrorset nothing uses says so; a spare highlights nothing.
TEST_F(KxmProgram, AClickedDeviceHighlightsTheRowsThatUseIt) {
    struct Case {
        const char* what;
        void (*change)(kxsim::Subsystem&);
        int port, target;
        std::vector<std::string> rows;
        const char* box;
    } cases[] = {
        {"a mirrorset in a stripeset", [](kxsim::Subsystem&) {}, 1, 0, {"D0"}, nullptr},
        {"a raidset's member", [](kxsim::Subsystem&) {}, 1, 1, {"D10", "D1"}, nullptr},
        {"a unit's own device", [](kxsim::Subsystem&) {}, 6, 0, {"D3"}, nullptr},
        {"a spare", [](kxsim::Subsystem&) {}, 4, 1, {}, nullptr},
        {"a mirrorset a unit uses",
         [](kxsim::Subsystem& s) {
             std::erase_if(s.sets, [](const kxsim::StorageSet& set) { return set.name == "S0"; });
             s.units[0].uses = "MIRR_0";
         },
         2, 0, {"D0"}, nullptr},
        {"a mirrorset nothing uses",
         [](kxsim::Subsystem& s) {
             std::erase_if(s.sets, [](const kxsim::StorageSet& set) { return set.name == "S0"; });
             std::erase_if(s.units, [](const kxsim::Unit& u) { return u.uses == "S0"; });
         },
         1, 0, {}, "No Virtual Disks associated with this device.\nHowever DISK10000 it is part of device group MIRR_0."},
        {"a raidset nothing uses",
         [](kxsim::Subsystem& s) {
             std::erase_if(s.units, [](const kxsim::Unit& u) { return u.uses == "R1"; });
             s.findSet("R1")->partitions.clear();
         },
         1, 1, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
        c.change(s);
        expectClickHighlights(s, c.port, c.target, c.rows, c.box);
    }
}

// The splitter: the list is one pixel narrower than the physical view, but as a drag ends;
// the bar is drawn grey three pixels above and below the split and white two pixels.
TEST_F(KxmProgram, TheSplitterIsDrawnAndDraggedAsTheProgramLaysItOut) {
    startSerial();
    kxwin::CAppletView& v = *view();
    auto listRect = [&v] { return v.findDescendant(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_LIST)->rect(); };
    v.move(ui::Rect::xywh(0, 0, 600, 500));
    EXPECT_EQ(listRect(), ui::Rect::xywh(10, 12, 579, 60));
    EXPECT_EQ(v.drawing(), "line 0,77-2000,77 grey\nline 0,83-2000,83 grey\n"
                           "line 0,78-2000,78 white\nline 0,82-2000,82 white\n");
    ASSERT_TRUE(v.userMouseDown({100, 81}));
    ASSERT_TRUE(v.userMouseMove({100, 200}));
    ASSERT_TRUE(v.userMouseUp({100, 200}));
    EXPECT_EQ(v.m_lowerSplitter, 200);
    EXPECT_EQ(listRect(), ui::Rect::xywh(10, 12, 580, 180));
    EXPECT_EQ(v.findDescendant(kxwin::applet_form_ids::IDC_PHYSICAL_VIEW)->rect(), ui::Rect::xywh(10, 217, 580, 275));
    v.move(ui::Rect::xywh(0, 0, 640, 500));
    EXPECT_EQ(listRect(), ui::Rect::xywh(10, 12, 619, 180));
}

// A right click in the list opens the menu of the row it remembers from its last selection,
// also where the click meets no row; before any row was taken it opens none.
TEST_F(KxmProgram, TheListsMenuIsTheRememberedRows) {
    startSerial();
    ui::ListView& list = view()->VirtualDiskList();
    ASSERT_TRUE(list.userRightClick(-1));
    EXPECT_TRUE(ui::Transcript::of(ui::EffectKind::ContextMenu).empty());
    ASSERT_TRUE(list.userClick(1));
    user.menu(0);
    ASSERT_TRUE(list.userRightClick(-1));
    EXPECT_TRUE(user.done()) << user.pending();
    const auto menus = ui::Transcript::of(ui::EffectKind::ContextMenu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_NE(menus[0].text.find("&Properties"), std::string::npos) << menus[0].text;
    EXPECT_EQ(view()->m_contextKind, kxwin::CAppletView::kContextVirtualDisk);
    EXPECT_EQ(view()->m_contextItem, 1);
}

}  // namespace
