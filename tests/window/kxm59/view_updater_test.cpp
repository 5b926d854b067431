// Kxm59Window's repaint: the status word the agent gives, the battery texts of both
// controllers and a degraded virtual disk make the status panes' images and the word reported
// to the manager program; the command LUN's kind and cell.
#include "tests/window/kxm59/program_fixture.h"
#include "window/kxm59/kxm59_view_updater.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/ids/change_view_ids.h"

namespace ui = platform::ui;

namespace {

struct StatusCase {
    const char* name;
    std::string word;
    std::string charge[2];
    std::string expires[2];
    bool degraded;
    std::array<int, 4> panes;
    std::string reported;
};

std::ostream& operator<<(std::ostream& out, const StatusCase& c) { return out << c.name; }

class Kxm59StatusWord : public kxtest::Kxm59Program, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Kxm59StatusWord, PaneImagesAndTheReportedWord) {
    const StatusCase& c = GetParam();
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    for (int i = 0; i < 2; ++i) {
        s.controllers[i].batteryCharge = c.charge[i];
        if (!c.expires[i].empty()) s.controllers[i].batteryExpires = c.expires[i];
    }
    // M2 carries D1: a reduced mirrorset makes a degraded virtual disk.
    if (c.degraded) s.findSet("M2")->state = "REDUCED";
    pair = std::make_shared<kxsim::ControllerPair>(s);
    startAgent();
    agent.subsystems[0].statusWord = c.word;
    runManager();
    ASSERT_NE(openForAutomation(), nullptr);
    pump();
    ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
    EXPECT_EQ((std::array<int, 4>{kxwin::g_statusIcons[0], kxwin::g_statusIcons[1], kxwin::g_statusIcons[2],
                                  kxwin::g_statusIcons[3]}),
              c.panes);
    // The frame's status bar draws each pane's image from its list of nine bitmaps.
    const ui::StatusBar* bar = frame()->statusBar();
    ASSERT_NE(bar, nullptr);
    constexpr int kBitmaps[] = {200, 203, 207, 225, 201, 205, 209, 227, 228};
    for (int pane = 1; pane <= 4; ++pane)
        EXPECT_NE(bar->paneContent(pane).find("(bitmap " + std::to_string(kBitmaps[c.panes[pane - 1]]) + ")"),
                  std::string::npos)
            << pane << ": " << bar->paneContent(pane);
    const auto calls = manager->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().describe(), "1(\"localhost\", \"lab\", \"" + c.reported + "\")");
}

const std::string kFull = "FULLY CHARGED";

INSTANTIATE_TEST_SUITE_P(
    Table, Kxm59StatusWord,
    ::testing::Values(
        StatusCase{"AllWell", "00101100000", {kFull, kFull}, {}, false, {4, 1, 6, 3}, "00101100000"},
        StatusCase{"LessThan", "00101100000", {"LESS THAN 50% CHARGED", kFull}, {}, false, {4, 1, 6, 7}, "10101100000"},
        StatusCase{"LessThanAndDegraded", "00101100000", {"LESS THAN 50% CHARGED", kFull}, {}, true, {4, 1, 6, 7},
                   "10101100001"},
        // A degraded disk rebuilds the word from the agent's: the battery mark goes.
        StatusCase{"DegradedDropsTheBatteryMark", "00000000000", {"MORE THAN 50% CHARGED", kFull}, {}, true,
                   {0, 1, 2, 7}, "10000000001"},
        StatusCase{"Danger", "01010010000", {"BATTERY BAD", kFull}, {}, false, {0, 5, 2, 8}, "11011010000"},
        // A danger after a warning still wins.
        StatusCase{"WarningThenDanger", "00000000000", {"MORE THAN 50% CHARGED", "BATTERY BAD"}, {}, false,
                   {0, 1, 2, 8}, "10001000000"},
        // A full charge is the first case that applies: its expiry warning is not looked at.
        StatusCase{"FullWithAnExpiryWarning", "00000000000", {kFull, kFull}, {"WARNING: UNKNOWN EXPIRATION DATE!", ""},
                   false, {0, 1, 2, 3}, "00000000000"},
        StatusCase{"ExpiryWarning", "00000000000", {"", kFull}, {"WARNING: UNKNOWN EXPIRATION DATE!", ""}, false,
                   {0, 1, 2, 7}, "10001000000"},
        // No charge text on the second controller after a full first one.
        StatusCase{"NoChargeText", "00000000000", {kFull, ""}, {}, false, {0, 1, 2, 8}, "00000000000"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

class Kxm59Cells : public kxtest::Kxm59Program {};

// The command LUN: its own kind, the disk numbering of its cell with the controller's
// picture, and the devices label counting it alone; the other kinds by their type.
TEST_F(Kxm59Cells, TheCommandLunHasTheControllerKindAndItsCellTheControllerPicture) {
    startScsiWithCommandLun();
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    int blnIndex = -1;
    for (std::size_t i = 0; i < model.devices.size(); ++i)
        if (model.devices[i].Get("Device_Type") == "BLN") blnIndex = static_cast<int>(i);
    ASSERT_GE(blnIndex, 0);
    ASSERT_GE(model.devices.size(), 4u);
    // The controller names the command LUN without a place; give it one, and other types to
    // three disks.
    kxwin::CDeviceRecord& lun = model.devices[static_cast<std::size_t>(blnIndex)];
    lun.Set("Device_Port", "6");
    lun.Set("Device_Target", "15");
    const int others[3] = {blnIndex == 0 ? 1 : 0, blnIndex == 1 ? 2 : 1, blnIndex == 2 ? 3 : 2};
    const char* types[3] = {"tape", "cdrom", "loader"};
    for (int k = 0; k < 3; ++k) model.devices[static_cast<std::size_t>(others[k])].Set("Device_Type", types[k]);

    kxm59::CViewUpdater updater;
    EXPECT_EQ(updater.GetDeviceKind(&model, blnIndex), 0x50000);
    EXPECT_EQ(updater.GetDeviceKind(&model, others[0]), 0x20000);
    EXPECT_EQ(updater.GetDeviceKind(&model, others[1]), 0x30000);
    EXPECT_EQ(updater.GetDeviceKind(&model, others[2]), -1);
    for (std::size_t i = 0; i < model.devices.size(); ++i)
        if (model.devices[i].Get("Device_Type") == "disk") {
            EXPECT_EQ(updater.GetDeviceKind(&model, static_cast<int>(i)), 0x10000);
        }

    updater.FillPhysicalView(&model);
    auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    platform::viewctl::PhysicalViewControl& cells = *view->PhysicalView();
    EXPECT_EQ(cells.cellState(platform::viewctl::deviceCell(5, 15)), 0x50000);
    auto cellOf = [&](int index, int kind) {
        const kxwin::CDeviceRecord& d = model.devices[static_cast<std::size_t>(index)];
        return platform::viewctl::deviceCell(std::stoi(d.Get("Device_Port")) - 1, std::stoi(d.Get("Device_Target")), kind);
    };
    EXPECT_EQ(cells.cellState(cellOf(others[0], 2)) >> 16, 1);
    EXPECT_EQ(cells.cellState(cellOf(others[1], 3)) >> 16, 1);
    // A type of no kind leaves its slot empty.
    EXPECT_EQ(cells.cellState(cellOf(others[2], 1)), 0x10001);
    EXPECT_EQ(view->itemText(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION), "Devices (1):");
}

}  // namespace

namespace {

// Change View and the view flags of a program the manager started.
class Kxm59Views : public kxtest::Kxm59Program {
protected:
    void startForManager() {
        kxtest::writeViewFile(programFolder + "/Rack.phy", "Rack");
        startAgent();
        runManager();
        ASSERT_NE(openForAutomation(), nullptr);
        pump();
        ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
        before = manager->calls().size();
    }
    // The manager's calls since the start.
    std::vector<std::string> reports() {
        std::vector<std::string> out;
        const auto calls = manager->calls();
        for (std::size_t i = before; i < calls.size(); ++i) out.push_back(calls[i].describe());
        return out;
    }
    std::string rack() const { return programFolder + "/Rack.phy"; }
    std::string grid() const { return programFolder + "/Grid.def"; }
    std::size_t before = 0;
};

// "View Default" with a new physical file shows it at once; the manager hears the flags, then
// both file names once per file setting.
TEST_F(Kxm59Views, ChangeViewShowsTheNewPhysicalFileAtOnceAndReportsFlagsThenBothFiles) {
    startForManager();
    user.dialog(kxwin::IDD_CHANGE_VIEW)
        .expect(kxwin::change_view_ids::IDC_DEFAULT_PHYSICAL, "checked")
        .expect(kxwin::change_view_ids::IDC_DEFAULT_PHYSICAL, "View Default")
        .select(kxwin::change_view_ids::IDC_PHYSICAL_VIEW, "Rack")
        .ok();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CHANGE_VIEW));
    EXPECT_TRUE(user.done()) << user.pending();
    const std::string files = "\"" + rack() + "," + grid() + "\")";
    EXPECT_EQ(reports(), (std::vector<std::string>{"3(\"localhost\", \"lab\", long 2)", "2(\"localhost\", \"lab\", " + files,
                                                   "2(\"localhost\", \"lab\", " + files}));
    EXPECT_EQ(frame()->m_viewFiles, rack());
}

TEST_F(Kxm59Views, ChangeViewToTheGridKeepsThePhysicalChoiceButShowsTheGrid) {
    startForManager();
    user.dialog(kxwin::IDD_CHANGE_VIEW)
        .click(kxwin::change_view_ids::IDC_DEFAULT_GRID)
        .select(kxwin::change_view_ids::IDC_PHYSICAL_VIEW, "Rack")
        .ok();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CHANGE_VIEW));
    EXPECT_EQ(app->m_physicalViewFile, rack());
    EXPECT_EQ(app->IsPhysicalViewSelected(), 0);
    EXPECT_EQ(frame()->m_viewFiles, grid());
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().front(), "3(\"localhost\", \"lab\", long 0)");
    // Cancel changes nothing.
    user.dialog(kxwin::IDD_CHANGE_VIEW).click(kxwin::change_view_ids::IDC_DEFAULT_PHYSICAL).cancel();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CHANGE_VIEW));
    EXPECT_EQ(app->IsPhysicalViewSelected(), 0);
    EXPECT_EQ(frame()->m_viewFiles, grid());
}

// A command LUN under the manager: the grid view is selected and reported, then the first two
// flag bits are set; the grid file is shown.
TEST_F(Kxm59Views, ACommandLunShowsTheGridReportsItAndSetsTheFirstTwoFlags) {
    useSubsystemWithDevice("BLN61500", 6, 15);
    startAgent();
    runManager();
    ASSERT_NE(openForAutomation(), nullptr);
    pump();
    ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
    std::vector<std::string> calls;
    for (const auto& c : manager->calls()) calls.push_back(c.describe());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "3(\"localhost\", \"lab\", long 0)"), calls.end())
        << ::testing::PrintToString(calls);
    EXPECT_EQ(app->m_viewFlags & 3, 3);
    EXPECT_EQ(frame()->m_viewFiles, grid());
    EXPECT_EQ(frame()->menu()->find(kxwin::ID_CHANGE_VIEW), nullptr);
}

}  // namespace
