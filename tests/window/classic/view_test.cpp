// KxbWindow's repaint against the emulated KXB37 pair: the controller cells of the families,
// the virtual-disk list's rules (units on other devices, the states of a set, a unit on a
// missing device), the capacities and the cache battery's picture and status word.
#include "tests/window/classic/program_fixture.h"

#include "window/ui/applet_globals.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/ids/change_view_ids.h"
#include "window/ui/ids/legend_ids.h"
#include "window/ui/view_updater.h"

namespace ui = platform::ui;
using kxtest::KxbProgram;

namespace {

constexpr std::int32_t kFirstCell = 0x50001;
constexpr std::int32_t kSecondCell = 0x50002;

// The first controller good, the second failed, so that each shows where it stands.
TEST_F(KxbProgram, ControllerCellsFollowTheFamilyAndTheScsiId) {
    struct Case {
        const char* family;
        const char* redundancy;
        const char* firstId;
        std::int32_t firstCellState, secondCellState;
    } cases[] = {
        {"26", "dual", "7", 0x50002, 0x50000},
        {"26", "dual", "6", 0x50000, 0x50002},
        {"48", "dual", "7", 0x50000, 0x50002},
        {"48", "dual", "6", 0x50002, 0x50000},
        // A single controller: the first cell, the second for the family "48", the other empty.
        {"26", "single", "7", 0x50000, 0x50001},
        {"48", "single", "7", 0x50001, 0x50000},
    };
    startSerial();
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.redundancy + " " + c.firstId);
        kxwin::CControllerRecord& self = *model.controllers[0];
        kxwin::CControllerRecord& other = *model.controllers[1];
        for (kxwin::CControllerRecord* r : {&self, &other}) {
            r->Set("Controller_Family", c.family);
            r->Set("Controller_Redundancy", c.redundancy);
        }
        self.Set("Controller_Scsi_Id", c.firstId);
        other.Set("Controller_Scsi_Id", std::string(c.firstId) == "7" ? "6" : "7");
        other.Set("Controller_Status", "bad");
        frame()->MakeViewUpdater()->FillPhysicalView(&model);
        EXPECT_EQ(view()->PhysicalView()->cellState(kFirstCell), c.firstCellState);
        EXPECT_EQ(view()->PhysicalView()->cellState(kSecondCell), c.secondCellState);
    }
}

// A unit on a tape is not listed; a mirrorset reconstructing onto a normalizing member is
// initializing (and the model says so afterwards); a unit whose device the model lacks is
// listed failed and the units after it are judged on their own.
TEST_F(KxbProgram, TheVirtualDiskListFollowsTheSetStates) {
    kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
    kxsim::Device tape;
    tape.name = "TAPE100";
    tape.type = "tape";
    tape.product = "TZ89";
    tape.port = 1;
    tape.target = 2;
    s.devices.push_back(tape);
    s.sortDevices();
    kxsim::Unit onTape;
    onTape.name = "D20";
    onTape.uses = "TAPE100";
    s.units.push_back(onTape);
    kxsim::StorageSet& mirror = *s.findSet("MIRR_0");
    mirror.state = "RECONSTRUCTING";
    mirror.memberStates = {"NORMAL", "NORMALIZING"};
    pair = std::make_shared<kxsim::ControllerPair>(s);
    startSerial();
    kxwin::CAppletView* v = view();
    ui::ListView& list = v->VirtualDiskList();
    EXPECT_EQ(v->itemText(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_CAPTION), "Virtual disks (5):");
    EXPECT_EQ(v->itemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION), "Devices (13):");
    ASSERT_EQ(list.itemCount(), 5);
    for (int row = 0; row < list.itemCount(); ++row) EXPECT_NE(list.itemText(row, 0), "D20");
    // The rows stand in the reverse order of the model: D0 (on the stripeset of the
    // mirrorsets) last.
    ASSERT_EQ(list.itemText(4, 0), "D0");

    // The mirrorset itself, as a unit's container.
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    for (auto& unit : model.units)
        if (unit.Get("Unit_Name_Start") == "D1") unit.Set("Unit_UsedBy", "MIRR_0");
    // D2's device is gone from the model; D3 after it is still judged as good.
    std::erase_if(model.devices, [](const kxwin::CDeviceRecord& d) { return d.Get("Device_Name_Start") == "DISK50000"; });
    auto updater = frame()->MakeViewUpdater();
    updater->FillVirtualDiskList(&model);
    // The list's fill counts the devices too.
    EXPECT_EQ(v->itemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION), "Devices (12):");
    auto row = [&](const std::string& name) {
        for (int r = 0; r < list.itemCount(); ++r)
            if (list.itemText(r, 0) == name) return r;
        return -1;
    };
    ASSERT_GE(row("D1"), 0);
    EXPECT_EQ(list.itemText(row("D1"), 1), "Initializing");
    EXPECT_EQ(list.itemImage(row("D1")), 25);
    for (const auto& set : model.storageSets) {
        if (set.Get("Set_Name_Start") == "MIRR_0") {
            EXPECT_EQ(set.Get("Set_State"), "INITIALIZING");
        }
    }
    ASSERT_GE(row("D2"), 0);
    EXPECT_EQ(list.itemText(row("D2"), 1), "Failed");
    ASSERT_GE(row("D3"), 0);
    EXPECT_EQ(list.itemText(row("D3"), 1), "Good");
    EXPECT_EQ(list.itemImage(row("D3")), 5);
    EXPECT_EQ(updater->m_attention, 1);
}

// A click on a device cell drop-highlights the rows of what uses it: a mirrorset's own users;
// a set of another kind is looked past to its first user (a unit, so the set's users); a
// raidset that no unit uses says so; a spare and a mirrorset in a stripeset highlight nothing.
TEST_F(KxbProgram, AClickedDeviceHighlightsTheRowsThatUseIt) {
    struct Case {
        const char* what;
        void (*change)(kxsim::Subsystem&);
        int port, target;
        std::vector<std::string> rows;
        const char* box;
    } cases[] = {
        {"a raidset's member", [](kxsim::Subsystem&) {}, 1, 1, {"D10", "D1"}, nullptr},
        {"a unit's own device", [](kxsim::Subsystem&) {}, 6, 0, {"D3"}, nullptr},
        {"a spare", [](kxsim::Subsystem&) {}, 4, 1, {}, nullptr},
        {"a mirrorset in a stripeset", [](kxsim::Subsystem&) {}, 1, 0, {}, nullptr},
        {"a mirrorset a unit uses",
         [](kxsim::Subsystem& s) {
             std::erase_if(s.sets, [](const kxsim::StorageSet& set) { return set.name == "S0"; });
             s.units[0].uses = "MIRR_0";
         },
         2, 0, {"D0"}, nullptr},
        {"a raidset no unit uses",
         [](kxsim::Subsystem& s) {
             std::erase_if(s.units, [](const kxsim::Unit& u) { return u.uses == "R1"; });
             s.findSet("R1")->partitions.clear();
         },
         1, 1, {}, "No Virtual Disks associated with this device.\nHowever DISK10100 it is part of device group R1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
        c.change(s);
        expectClickHighlights(s, c.port, c.target, c.rows, c.box);
    }
}

TEST_F(KxbProgram, CapacitiesAreShownInDecimalSteps) {
    struct Case {
        const char* blocks;
        const char* text;
    } cases[] = {{"1953125", "1.00 GB"}, {"0", "0.00 Bytes"}, {"2050", "1.05 MB"}};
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

// The cache battery's picture and the status word reported to the manager come from each
// controller's "Battery is" line.
TEST_F(KxbProgram, TheCacheBatteryPictureAndTheStatusWord) {
    const BatteryCase cases[] = {
        {"GOOD", "GOOD", false, 3, "00000000000"},
        {"LOW", "GOOD", false, 7, "10001000000"},
        {"low", "FAILED", false, 8, "10001000000"},
        {"FAILED", "LOW", false, 8, "10001000000"},
    };
    expectBatteryPictureAndStatusWord(cases);
}

}  // namespace

namespace {

// Change View lists the program folder's view files under the program's own registration
// (the defaults at the top, "<None>" last) and repaints with the chosen default view.
TEST_F(KxbProgram, ChangeViewListsTheProgramsViewFilesAndRepaints) {
    kxtest::writeViewFile(programFolder + "/a.phy", "Alpha cabinet");
    startSerial();
    std::vector<std::string> names;
    user.dialog(kxwin::IDD_CHANGE_VIEW)
        .then([&](ui::Dialog& d) {
            ui::ComboBox& list = d.combo(kxwin::change_view_ids::IDC_PHYSICAL_VIEW);
            for (int i = 0; i < list.count(); ++i) names.push_back(list.itemText(i));
        })
        .select(kxwin::change_view_ids::IDC_PHYSICAL_VIEW, "Alpha")
        .check(kxwin::change_view_ids::IDC_DEFAULT_PHYSICAL)
        .ok();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CHANGE_VIEW));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(names, (std::vector<std::string>{"Cabinet", "Alpha cabinet", "<None>"}));
    EXPECT_EQ(app->m_physicalViewFile, programFolder + "/a.phy");
    EXPECT_EQ(app->IsPhysicalViewSelected(), 1);
    EXPECT_EQ(frame()->m_viewFiles, programFolder + "/a.phy");
    EXPECT_EQ(view()->PhysicalView()->cellState(platform::viewctl::deviceCell(0, 0)), 0x10000);
}

// "&Cabinet" is never offered: the program draws no cabinet view of its own.
TEST_F(KxbProgram, CabinetIsDisabled) {
    startSerial();
    ui::CommandUpdate update(kxwin::ID_VIEW_CABINET);
    EXPECT_TRUE(frame()->routeCommand(kxwin::ID_VIEW_CABINET, &update));
    EXPECT_FALSE(update.enabled());
}

}  // namespace

namespace {

// Whether the Legend, opened now, shows the temperature's group.
bool legendShowsTemperature(kxwin::CMainFrame& frame, kxwin::CAppletView& view) {
    EXPECT_TRUE(frame.userCommand(kxwin::ID_VIEW_LEGEND));
    ui::Window* caption = view.m_legend.item(kxwin::legend_ids::IDC_TEMPERATURE_CAPTION);
    ui::Window* good = view.m_legend.item(kxwin::legend_ids::IDC_TEMPERATURE_GOOD_TEXT);
    EXPECT_NE(caption, nullptr);
    EXPECT_NE(good, nullptr);
    EXPECT_TRUE(view.m_legend.item(kxwin::legend_ids::IDC_BATTERY_GOOD)->isVisible());
    return caption && good && caption->isVisible() && good->isVisible();
}

TEST_F(KxbProgram, TheLegendHidesTheTemperatureBelowTheFamily48) {
    startSerial();
    EXPECT_FALSE(legendShowsTemperature(*frame(), *view()));
}

TEST_F(KxbProgram, TheLegendShowsTheTemperatureFromTheFamily48On) {
    agent.onCommand = [this](const std::string&, const std::string& command) {
        std::string reply = pair->execute(0, command).value_or("");
        if (const auto at = reply.find("SCSI address"); at != std::string::npos) reply.insert(at, "Device Port ");
        return reply;
    };
    startNetwork();
    EXPECT_TRUE(legendShowsTemperature(*frame(), *view()));
}

}  // namespace
