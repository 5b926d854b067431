// Kxm59Window's main view as the user meets it over direct SCSI: no association list, its
// context menu of a virtual disk, the deletion of virtual disks one question each, and
// Remove Member's rules.
#include "tests/window/kxm59/program_fixture.h"
#include "window/kxm59/kxm59_view.h"
#include "window/ui/ids/applet_form_ids.h"

namespace ui = platform::ui;
using platform::viewctl::deviceCell;

namespace {

class Kxm59MainView : public kxtest::Kxm59Program {
protected:
    // A stripeset over the free DISK60100 beside the built-in sets.
    void startWithStripeset() {
        kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
        s.sets.push_back(kxsim::makeSet("S9", "stripeset", {"DISK60100"}));
        pair = std::make_shared<kxsim::ControllerPair>(s);
        startScsi();
        view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(view, nullptr);
    }
    ui::ListView& disks() { return view->VirtualDiskList(); }
    void selectRow(const std::string& name) {
        const int row = disks().findItem(name);
        ASSERT_GE(row, 0) << name;
        disks().setItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    }
    int scans() {
        const auto c = kxtest::commandTexts(*pair);
        return static_cast<int>(std::count(c.begin(), c.end(), "sho this"));
    }
    bool unitExists(const std::string& name) {
        const auto shown = pair->execute(0, "sho units").value_or("");
        return shown.find(name + " ") != std::string::npos || shown.find(name + "\r") != std::string::npos;
    }
    kxwin::CAppletView* view = nullptr;
};

TEST_F(Kxm59MainView, TheViewIsTheFamilysOwnWithoutAssociationListAndItsDiskMenuHasLocateAndProperties) {
    startWithStripeset();
    EXPECT_NE(dynamic_cast<kxm59::CKxm59View*>(view), nullptr);
    ASSERT_NE(view->findDescendant(kxwin::applet_form_ids::IDC_ASSOCIATION_LIST), nullptr);
    EXPECT_FALSE(view->findDescendant(kxwin::applet_form_ids::IDC_ASSOCIATION_LIST)->isVisible());
    user.menu(0);
    ASSERT_TRUE(disks().userRightClick(disks().findItem("D1")));
    const auto menus = ui::Transcript::of(ui::EffectKind::ContextMenu);
    ASSERT_EQ(menus.size(), 1u);
    for (const char* gone : {"Spare", "&Move Initiator", "&Create Snapshot", "&Expand"})
        EXPECT_EQ(menus[0].text.find(gone), std::string::npos) << menus[0].text;
    for (const char* kept : {"&Locate", "&Properties"}) EXPECT_NE(menus[0].text.find(kept), std::string::npos) << menus[0].text;
}

// Two rows: the higher one is asked first (each row is put in at the top, so D1 stands below
// D2); Cancel after one Yes still rescans.
TEST_F(Kxm59MainView, DeletingVirtualDisksAsksForTheHigherRowFirstAndCancelAfterAYesRescans) {
    startWithStripeset();
    ASSERT_GT(disks().findItem("D1"), disks().findItem("D2"));
    selectRow("D1");
    selectRow("D2");
    user.box(ui::IDYES, "Deleting Virtual Disk D1, continue?");
    user.box(ui::IDCANCEL, "Deleting Virtual Disk D2, continue?");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIRTUAL_DISK_DELETE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    const auto sent = changesSent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "delete D1"), sent.end()) << ::testing::PrintToString(sent);
    EXPECT_EQ(std::find(sent.begin(), sent.end(), "delete D2"), sent.end()) << ::testing::PrintToString(sent);
    EXPECT_FALSE(unitExists("D1"));
    EXPECT_TRUE(unitExists("D2"));
    EXPECT_EQ(scans(), 1);
    EXPECT_EQ(disks().findItem("D1"), -1);
    EXPECT_EQ(boxes().back().title, "Delete Virtual Disk");
}

TEST_F(Kxm59MainView, CancelBeforeAnyYesSendsNothingAndDoesNotRescan) {
    startWithStripeset();
    selectRow("D0");
    selectRow("D1");
    user.box(ui::IDNO, "Deleting Virtual Disk D0, continue?");
    user.box(ui::IDCANCEL, "Deleting Virtual Disk D1, continue?");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIRTUAL_DISK_DELETE));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(scans(), 0);
    EXPECT_NE(disks().findItem("D0"), -1);
}

// A stripeset member cannot leave and the walk goes on; a good mirrorset's member is asked
// for and removed, one per command.
TEST_F(Kxm59MainView, RemoveMemberRefusesAStripesetMemberAndRemovesAGoodMirrorsetsMember) {
    startWithStripeset();
    view->PhysicalView()->setCellSelected(deviceCell(0, 0), true);  // DISK10000 in mirrorset MIRR_0
    view->PhysicalView()->setCellSelected(deviceCell(5, 1), true);  // DISK60100 in stripeset S9
    // The walk goes port by port: the mirrorset's member comes first and is declined, so
    // that the stripeset's is reached.
    user.box(ui::IDNO, "Removing member DISK10000, continue?");
    user.box(ui::IDOK, "DISK60100 cannot be removed.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_MEMBER));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(boxes().back().title, "Remove Member");

    user.box(ui::IDYES, "Removing member DISK10000, continue?");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_MEMBER));
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"set MIRR_0 remove=DISK10000"}));
    EXPECT_EQ(scans(), 1);
    EXPECT_TRUE(user.done()) << user.pending();
}

// A removal the controller refuses (it takes members out of mirrorsets only) names the
// device, and nothing is rescanned.
TEST_F(Kxm59MainView, ARefusedRemovalNamesTheDeviceAndDoesNotRescan) {
    startWithStripeset();
    view->PhysicalView()->setCellSelected(deviceCell(0, 1), true);  // DISK10100 in raidset R1
    user.box(ui::IDYES, "Removing member DISK10100, continue?");
    user.box(ui::IDOK, "DISK10100 cannot be removed.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_MEMBER));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"set R1 remove=DISK10100"}));
    EXPECT_EQ(scans(), 0);
    EXPECT_EQ(boxes().back().title, "Remove Member");
}

// A device slot with the controller's picture (the command LUN) opens the device's sheet, on a
// double click and from its menu, which offers only Properties.
TEST_F(Kxm59MainView, TheCommandLunsSlotOpensTheDeviceSheet) {
    startScsiWithCommandLun();
    view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    // The controller lists its command LUN without a place; give it one.
    for (kxwin::CDeviceRecord& d : model.devices) {
        if (d.Get("Device_Type") != "BLN") continue;
        d.Set("Device_Name_Start", "BLN61500");
        d.Set("Device_Port", "6");
        d.Set("Device_Target", "15");
    }
    frame()->MakeViewUpdater()->FillPhysicalView(&model);
    const std::int32_t slot = deviceCell(5, 15);
    ASSERT_EQ(view->PhysicalView()->cellState(slot), 0x50000);

    user.dialog("Properties for Physical Device BLN61500").cancel();
    EXPECT_TRUE(view->PhysicalView()->fireCellEvent(platform::viewctl::kCellDoubleClicked, slot));
    user.menu(kxwin::ID_CONTEXT_PROPERTIES);
    user.dialog("Properties for Physical Device BLN61500").cancel();
    ASSERT_TRUE(view->PhysicalView()->userRightClick(slot));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    const auto menus = ui::Transcript::of(ui::EffectKind::ContextMenu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_NE(menus[0].text.find("&Properties"), std::string::npos) << menus[0].text;
    EXPECT_EQ(menus[0].text.find("Spare"), std::string::npos) << menus[0].text;
    EXPECT_EQ(menus[0].text.find("&Locate"), std::string::npos) << menus[0].text;
}

// A device that "run config" finds without a size is initialized only after the user agreed,
// and then the subsystem is scanned again.
TEST_F(Kxm59MainView, AddDevicesAsksBeforeInitializingAnUnknownDevice) {
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    kxsim::Device fresh;
    fresh.name = "DISK61400";
    fresh.port = 6;
    fresh.target = 14;
    fresh.configured = false;
    fresh.initialized = false;
    s.devices.push_back(fresh);
    pair = std::make_shared<kxsim::ControllerPair>(s);
    startScsi();
    const std::string question = "Detected an unknown device DISK61400.  Performing an Initialize will destroy data";
    user.box(ui::IDOK, "Please insert the new devices");
    user.box(ui::IDNO, question);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_ADD));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"run config"}));
    EXPECT_EQ(scans(), 1);

    pair->clearCommands();
    user.box(ui::IDOK, "Please insert the new devices");
    user.box(ui::IDYES, question);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_DEVICE_ADD));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (std::vector<std::string>{"run config", "initialize DISK61400"}));
    EXPECT_EQ(scans(), 2);
    EXPECT_EQ(boxes().back().title, "Error - Add Devices");
}

TEST_F(Kxm59MainView, MakeAndRemoveSpareWithoutASelectedDeviceSayNothing) {
    startWithStripeset();
    const auto shown = boxes().size();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_MAKE_SPARE));
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_REMOVE_SPARE));
    EXPECT_EQ(boxes().size(), shown);
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(scans(), 0);
}

// One splitter, 80 pixels down at first: the list above it, the physical view below; a bar
// released too high stops at 35, one released too low 35 above the bottom; right after a drag
// the list is as wide as the other controls.
TEST_F(Kxm59MainView, TheLayoutFollowsTheOneSplitter) {
    startWithStripeset();
    view->move(ui::Rect::xywh(0, 0, 600, 500));
    EXPECT_FALSE(view->findDescendant(kxwin::applet_form_ids::IDC_ASSOCIATION_LIST)->isVisible());
    EXPECT_EQ(view->findDescendant(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_LIST)->rect(),
              ui::Rect::xywh(10, 12, 579, 60));
    EXPECT_EQ(view->findDescendant(kxwin::applet_form_ids::IDC_PHYSICAL_VIEW)->rect(),
              ui::Rect::xywh(10, 97, 580, 395));
    EXPECT_EQ(view->findDescendant(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_CAPTION)->rect(),
              ui::Rect::xywh(10, 0, 580, 13));
    EXPECT_EQ(view->findDescendant(kxwin::applet_form_ids::IDC_PHYSICAL_CAPTION)->rect(),
              ui::Rect::xywh(10, 84, 580, 13));

    ASSERT_TRUE(view->userMouseDown({100, 83}));
    EXPECT_EQ(ui::Window::cursor(), ui::Cursor::SizeNorthSouth);
    ASSERT_TRUE(view->userMouseMove({100, 10}));
    ASSERT_TRUE(view->userMouseUp({100, 10}));
    EXPECT_EQ(view->m_lowerSplitter, 35);
    EXPECT_EQ(view->findDescendant(kxwin::applet_form_ids::IDC_PHYSICAL_VIEW)->rect(),
              ui::Rect::xywh(10, 52, 580, 440));
    ASSERT_TRUE(view->userMouseDown({100, 35}));
    ASSERT_TRUE(view->userMouseUp({100, 490}));
    EXPECT_EQ(view->m_lowerSplitter, 465);
    EXPECT_EQ(view->findDescendant(kxwin::applet_form_ids::IDC_VIRTUAL_DISK_LIST)->rect(),
              ui::Rect::xywh(10, 12, 580, 445));
}

}  // namespace
