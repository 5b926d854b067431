// The main view over the emulated subsystem (D1 on stripeset S1 with remote copy set RC1 in
// association AS1, D2 on mirrorset M1, D3 and D4 on raidset R1, D5 on DISK30100, one spare):
// what a scan paints, what a click selects and highlights, and the changes the user makes
// from the view, through the agent to the emulated controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/ui/list_view.h"
#include "platform/ui/property_sheet.h"
#include "platform/viewctl/physical_view_control.h"
#include "tests/window/ui/applet_fixture.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/delete_virtual_disk_dlg.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/ids/avd_capacity_ids.h"
#include "window/ui/ids/delete_virtual_disk_ids.h"
#include "window/ui/ids/pd_general_ids.h"
#include "window/ui/ids/pd_member_ids.h"
#include "window/ui/ids/pd_support_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/view_updater.h"

namespace ui = platform::ui;
using namespace kxwin;
using platform::viewctl::deviceCell;

namespace {

// Drives the main view with commands, clicks and keys, and compares three things: the requests the
// agent received, the cells and rows painted, and the boxes and dialogs shown. A test starts the
// program with startNamed, which sets the view, the picture and the request mark, then queues the
// user's answers before the command that will ask for them. sent() yields the changes made since
// its last call, while scansSince counts rescans from a position the test took itself. Several
// tests skip the controller: they alter the session's model in memory and repaint through a view
// updater.
class MainView : public kxtest::AppletTest {
protected:
    void startNamed() {
        // A test may start the program more than once, as the remote copy set test does in its
        // loop; the agent is started the first time and then kept.
        if (!agentStarted) startAgent();
        agentStarted = true;
        ASSERT_TRUE(start({"-n", "localhost", "lab"}));
        ASSERT_NE(frame(), nullptr);
        view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(view, nullptr);
        picture = view->PhysicalView();
        ASSERT_NE(picture, nullptr);
        // Taken last, so the login and first scan of the start do not show up in the first sent().
        mark = agent.requests().size();
    }
    // The password for modify access, asked once before the first change.
    void grantModify() { user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "test").ok(); }
    ui::ListView& disks() { return view->VirtualDiskList(); }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        for (int row = 0; row < disks().itemCount(); ++row) names.push_back(disks().itemText(row, 0));
        return names;
    }
    // The requests since the start (or the last call), scans left out.
    std::vector<std::string> sent() {
        // The mark is an index into the agent's full history, which outlives a restart of the
        // program, so it stays meaningful when the history is fetched anew.
        const auto all = agent.requests();
        std::vector<std::string> r;
        for (auto i = mark; i < all.size(); ++i) {
            // The first test is on a prefix and drops every "sho..." request, "show" included; the
            // error clearing must match exactly. What is left for a change is its commands between
            // "201|lab|", which takes the lock, and "202|lab|", which gives it back.
            if (all[i].rfind("200|lab|sho", 0) == 0 || all[i] == "200|lab|clear_errors cli" || all[i].rfind("103|", 0) == 0)
                continue;
            r.push_back(all[i]);
        }
        // Moving the mark makes the call consuming: a second call with nothing new in between
        // returns an empty list, and a bare sent() discards what came before.
        mark = all.size();
        return r;
    }
    // One scan is counted by its one "sho this" request. The mark is neither read nor moved, so
    // this can be called before or after sent(); the starting position must be taken just before
    // the command under test.
    int scansSince(std::size_t from) {
        const auto all = agent.requests();
        return static_cast<int>(std::count(all.begin() + static_cast<long>(from), all.end(), "200|lab|sho this"));
    }
    // Ports count from zero here although device names count from one: DISK20100 is port 2, target
    // 1, and so deviceCell(1, 1).
    bool selected(int port, int target) { return picture->cellSelected(deviceCell(port, target)); }

    // Both pointers are borrowed from the running app's frame and must be fetched again after the
    // app is reset, which startNamed does.
    CAppletView* view = nullptr;
    platform::viewctl::PhysicalViewControl* picture = nullptr;
    std::size_t mark = 0;
    bool agentStarted = false;
};

TEST_F(MainView, AScanPaintsEveryUnitDeviceAndControllerWithTheCaptions) {
    startNamed();
    ASSERT_EQ(disks().itemCount(), 5);
    // The row order matters beyond this test, since others address rows by number: 0 is D5, 1 is
    // D4, 2 is D3, 3 is D2 and 4 is RcD1. The prefix on the last marks D1 as the initiator of a
    // remote copy set; it goes when that set is deleted.
    const char* rows[][4] = {{"D5", "Good", "18.20 GB", "Single Disk (JBOD)"},
                             {"D4", "Good", "10.24 GB", "Striped Parity (RAID3/5)"},
                             {"D3", "Good", "10.24 GB", "Striped Parity (RAID3/5)"},
                             {"D2", "Good", "18.20 GB", "Mirroring (RAID1)"},
                             {"RcD1", "Good", "36.41 GB", "Striping (RAID0)"}};
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 4; ++col) EXPECT_EQ(disks().itemText(row, col), rows[row][col]) << row << "," << col;
    // The image index starts from the kind of unit: 0 for a stripeset, 1 for a mirrorset, 4 for a
    // raidset, 5 for a single disk. States other than good add a multiple of six, as later tests
    // show.
    EXPECT_EQ(disks().itemImage(0), 5);
    EXPECT_EQ(disks().itemImage(4), 0);
    EXPECT_EQ(view->itemText(applet_form_ids::IDC_VIRTUAL_DISK_CAPTION), "Virtual disks (5):");
    EXPECT_EQ(view->itemText(applet_form_ids::IDC_PHYSICAL_CAPTION), "Devices (14):");
    EXPECT_EQ(view->itemText(applet_form_ids::IDC_ASSOCIATION_CAPTION), "Associations (1):");
    EXPECT_EQ(view->AssociationList().itemText(0, 0), "AS1");

    // The upper part of a cell state tells a device (0x1) from a controller (0x5), the low digit
    // its condition. For devices 0 is a member in use, 1 an empty slot, 2 failed, 3 unused and 5 a
    // spare.
    EXPECT_EQ(picture->cellState(deviceCell(0, 0)), 0x10000);  // DISK10000 in S1
    EXPECT_EQ(picture->cellState(deviceCell(3, 1)), 0x10005);  // DISK40100, the spare
    EXPECT_EQ(picture->cellState(deviceCell(1, 1)), 0x10003);  // DISK20100, unused
    EXPECT_EQ(picture->cellState(deviceCell(0, 3)), 0x10001);  // no device
    EXPECT_EQ(picture->cellState(platform::viewctl::kControllerCell1), 0x50000);
    EXPECT_EQ(picture->cellState(platform::viewctl::kControllerCell2), 0x50000);
}

TEST_F(MainView, AFailedOtherControllerAndAFailedDeviceArePainted) {
    startNamed();
    // A reference to the live model, so the changes below reach the next fill without any scan;
    // the emulated pair itself stays healthy.
    CSubsystemModel& model = frame()->m_session->GetModel();
    model.OtherController()->Set("Controller_Status", "bad");
    for (CDeviceRecord& d : model.devices)
        if (d.Get("Device_Name_Start") == "DISK60100") d.Set("Device_Status", "bad");
    frame()->MakeViewUpdater()->FillPhysicalView(&model);
    // This controller (ID 7 of a family-59 pair) sits in cell 1; the other in cell 2.
    EXPECT_EQ(picture->cellState(platform::viewctl::kControllerCell1), 0x50000);
    EXPECT_EQ(picture->cellState(platform::viewctl::kControllerCell2), 0x50002);
    EXPECT_EQ(picture->cellState(deviceCell(5, 1)), 0x10002);
}

TEST_F(MainView, AUnitWhoseDeviceIsMissingIsListedAsFailedAndTheFillGoesOn) {
    startNamed();
    CSubsystemModel& model = frame()->m_session->GetModel();
    // D5 lies on DISK30100; without that device the unit is listed failed, the others too.
    model.devices.erase(std::remove_if(model.devices.begin(), model.devices.end(),
                                       [](const CDeviceRecord& d) { return d.Get("Device_Name_Start") == "DISK30100"; }),
                        model.devices.end());
    // Kept in a variable because the attention flag is read from the same updater after the fill.
    auto updater = frame()->MakeViewUpdater();
    updater->FillVirtualDiskList(&model);
    ASSERT_EQ(disks().itemCount(), 5);
    EXPECT_EQ(disks().itemText(0, 0), "D5");
    EXPECT_EQ(disks().itemText(0, 1), "Failed");
    EXPECT_EQ(disks().itemText(0, 3), "Single Disk (JBOD)");
    // The single disk's base image 5 is moved on by 18 for the failed state, which gives 23.
    EXPECT_EQ(disks().itemImage(0), 5 + 18);
    EXPECT_EQ(updater->m_attention, 1);
    EXPECT_EQ(view->itemText(applet_form_ids::IDC_VIRTUAL_DISK_CAPTION), "Virtual disks (5):");
    // The disk list fill refreshes this caption too: it drops from 14 to 13 although
    // FillPhysicalView is not called here.
    EXPECT_EQ(view->itemText(applet_form_ids::IDC_PHYSICAL_CAPTION), "Devices (13):");
}

TEST(FormatCapacity, CountsOfBlocksInStepsOfAThousand) {
    // Each block is 512 bytes and units step by 1000, not 1024: 2 blocks are 1024 bytes, shown as
    // 1.02 KB, and 16777216 blocks are 8589934592 bytes, shown as 8.59 GB. Empty or non-numeric
    // text counts as zero. Counts above 32 bits must work, and a value past the terabytes gets the
    // unit "UK".
    const std::pair<const char*, const char*> table[] = {
        {"", "0.00 Bytes"},      {"x", "0.00 Bytes"},          {"0", "0.00 Bytes"},
        {"2", "1.02 KB"},        {"16777216", "8.59 GB"},      {"2147483647", "1.10 TB"},
        {"8589934592", "4.40 TB"}, {"10000000000000", "5.12 UK"}};
    for (const auto& [blocks, text] : table) EXPECT_EQ(CViewUpdater::FormatCapacity(blocks), text) << blocks;
}

TEST_F(MainView, MakeSpareOverTwoFreeCellsSendsBothUnderOneLockAndRescansOnce) {
    startNamed();
    grantModify();
    picture->setCellSelected(deviceCell(1, 1), true);  // DISK20100
    picture->setCellSelected(deviceCell(4, 1), true);  // DISK50100
    const auto from = agent.requests().size();
    ASSERT_TRUE(frame()->doCommand(ID_MAKE_SPARE));
    // The list is compared whole, so it also proves that the lock is taken once for both devices,
    // that they go in port order and that the lock is given back last.
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "200|lab|add spare DISK20100", "200|lab|add spare DISK50100",
                                                "202|lab|"}));
    EXPECT_EQ(scansSince(from), 1);
    EXPECT_EQ(picture->cellState(deviceCell(1, 1)), 0x10005);
    EXPECT_EQ(picture->cellState(deviceCell(4, 1)), 0x10005);
}

TEST_F(MainView, MakeSpareWithoutASelectedCellSaysSoAndSendsNothing) {
    startNamed();
    grantModify();
    user.box(ui::IDOK, "No Devices selected to Make Spare!");
    EXPECT_TRUE(frame()->doCommand(ID_MAKE_SPARE));
    // The selection is looked at only after the lock is taken, so even an empty selection costs a
    // lock and its release, and the password has to be granted first.
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "202|lab|"}));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Make Spare");
}

TEST_F(MainView, MakeSpareRescansWhenAnEarlierDeviceWentThroughAndTheLastFailed) {
    startNamed();
    grantModify();
    picture->setCellSelected(deviceCell(1, 1), true);  // DISK20100, free
    // The free device comes first in cell order, so its change has already reached the controller
    // when this one is refused. The refusal must not suppress the rescan, or DISK20100 would still
    // be painted as unused.
    picture->setCellSelected(deviceCell(5, 0), true);  // DISK60000, in R1
    user.box(ui::IDOK, "DISK60000 is already used in a configuration.");
    const auto from = agent.requests().size();
    EXPECT_TRUE(frame()->doCommand(ID_MAKE_SPARE));
    EXPECT_EQ(scansSince(from), 1);
    EXPECT_EQ(picture->cellState(deviceCell(1, 1)), 0x10005);
}

TEST_F(MainView, DeleteVisitsTheSelectedRowsLastFirstAndCancelEndsWithoutARescan) {
    startNamed();
    grantModify();
    // Rows 0, 2 and 3 are asked about from the end: D2 gets No and is passed over, D3 gets Cancel
    // and ends the run, so no question for D5 is queued. Nothing was deleted, hence a lock and
    // release without a scan.
    for (int row : {0, 2, 3}) disks().setItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);  // D5, D3, D2
    user.box(ui::IDNO, "Deleting Virtual Disk D2, continue?");
    user.box(ui::IDCANCEL, "Deleting Virtual Disk D3, continue?");
    const auto from = agent.requests().size();
    ASSERT_TRUE(frame()->doCommand(ID_VIRTUAL_DISK_DELETE));
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "202|lab|"}));
    EXPECT_EQ(scansSince(from), 0);

    // Row -1 addresses all rows; state 0 under the selected mask clears the selection while
    // leaving other state bits alone.
    disks().setItemState(-1, 0, ui::LVIS_SELECTED);
    for (int row : {0, 2}) disks().setItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);  // D5, D3
    user.box(ui::IDNO, "Deleting Virtual Disk D3, continue?");
    user.box(ui::IDYES, "Deleting Virtual Disk D5, continue?");
    EXPECT_TRUE(frame()->doCommand(ID_VIRTUAL_DISK_DELETE));
    const auto requests = sent();
    // Searched for instead of comparing the whole list, so other requests around the deletion are
    // allowed; the release must still be the last.
    EXPECT_NE(std::find(requests.begin(), requests.end(), "200|lab|Delete D5"), requests.end());
    EXPECT_EQ(requests.back(), "202|lab|");
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"D4", "D3", "D2", "RcD1"}));
}

TEST_F(MainView, TheInitiatorOfARemoteCopySetIsAskedAboutInDialog339) {
    struct Case {
        int answer;
        std::vector<std::string> rows;
        bool rescan;
    };
    // Deleting only the remote copy set leaves the unit, which then loses its prefix and shows as
    // D1; deleting both removes the row. Skip and Cancel leave everything as it was and must not
    // cause a rescan.
    const Case cases[] = {
        {CDeleteVirtualDiskDlg::kDeleteRemoteCopySet, {"D5", "D4", "D3", "D2", "D1"}, true},
        {CDeleteVirtualDiskDlg::kDeleteBoth, {"D5", "D4", "D3", "D2"}, true},
        {CDeleteVirtualDiskDlg::kSkip, {"D5", "D4", "D3", "D2", "RcD1"}, false},
        {ui::IDCANCEL, {"D5", "D4", "D3", "D2", "RcD1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // An earlier answer may have deleted RC1 or D1, so each round gets a new pair. It is
        // prepared before the program starts, because the first scan has to see the set without
        // its association.
        pair = std::make_shared<kxsim::ControllerPair>();
        // The association goes first: a remote copy set in one cannot be deleted.
        pair->execute(0, "set AS1 remove=RC1");
        pair->execute(0, "delete AS1");
        ui::Transcript::clear();
        startNamed();
        grantModify();
        disks().setItemState(4, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
        user.dialog(IDD_DELETE_VIRTUAL_DISK)
            .then([](ui::Dialog& d) {
                // Enter deletes only the remote copy set.
                auto* only = dynamic_cast<ui::Button*>(d.item(delete_virtual_disk_ids::IDC_DELETE_REMOTE_COPY_SET));
                ASSERT_NE(only, nullptr);
                EXPECT_EQ(only->kind(), ui::Button::Kind::DefaultPush);
            })
            .expect(delete_virtual_disk_ids::IDC_MESSAGE,
                    "D1 is an initiator of a remote copy Set. Do you wish to delete both the virtual disk and the "
                    "remote copy set Or do you want to delete only the remote copy set?")
            .click(c.answer);
        const auto from = agent.requests().size();
        ASSERT_TRUE(frame()->doCommand(ID_VIRTUAL_DISK_DELETE));
        EXPECT_EQ(scansSince(from), c.rescan ? 1 : 0);
        EXPECT_EQ(rowNames(), c.rows);
        // The emulator is asked directly, so the check does not depend on what the view painted.
        // RC1 must survive exactly for Skip and Cancel.
        const auto remoteCopySets = pair->execute(0, "show remote_copy_sets").value_or("");
        EXPECT_EQ(remoteCopySets.find("RC1") != std::string::npos,
                  c.answer == CDeleteVirtualDiskDlg::kSkip || c.answer == ui::IDCANCEL)
            << remoteCopySets;
        // The app is closed and destroyed inside the loop so the next round can start another.
        // From here until startNamed runs again, view and picture point at nothing usable.
        app->ExitInstance();
        app.reset();
    }
}

TEST_F(MainView, ClicksSelectAndHighlightWhatBelongsTogether) {
    // Created before the start so the first scan already knows it. M9 has no unit, which is the
    // case the last click needs.
    pair->execute(0, "add mirrorset M9 DISK20100 DISK50100");
    startNamed();
    // A stripeset member: its unit's row and the unit's association.
    ASSERT_TRUE(picture->userClick(deviceCell(0, 0)));
    // The clicked cell is selected, while the rows that belong to it only get the drop highlight.
    // That difference matters, because commands such as delete act on selected rows.
    EXPECT_TRUE(selected(0, 0));
    EXPECT_TRUE(disks().itemState(4, ui::LVIS_DROPHILITED));
    EXPECT_FALSE(disks().itemState(3, ui::LVIS_DROPHILITED));
    EXPECT_TRUE(view->AssociationList().itemState(0, ui::LVIS_DROPHILITED));

    // D2's row selects the cells of M1 and nothing else.
    ASSERT_TRUE(disks().userClick(3));
    // D2 lies on M1, whose members DISK30000 and DISK40000 are these two cells. The row click also
    // drops the cell selection and row highlight left by the previous click.
    EXPECT_TRUE(selected(2, 0));
    EXPECT_TRUE(selected(3, 0));
    EXPECT_FALSE(selected(0, 0));
    EXPECT_FALSE(disks().itemState(4, ui::LVIS_DROPHILITED));

    // A mirrorset that no unit uses.
    user.box(ui::IDOK, "No Virtual Disks associated with this device.\nHowever DISK20100 it is part of device group M9.");
    ASSERT_TRUE(picture->userClick(deviceCell(1, 1)));
    // Even when the click ends in a message, the earlier selection of M1's cells is gone.
    EXPECT_FALSE(selected(2, 0));
}

TEST_F(MainView, TheContextMenusAreTrimmedPerDisplay) {
    startNamed();
    // A choice of 0 closes the menu without a command. One is queued per menu expected; the empty
    // slot gets none.
    user.menu(0);
    ASSERT_TRUE(disks().userRightClick(4));
    user.menu(0);
    ASSERT_TRUE(picture->userRightClick(deviceCell(0, 0)));
    user.menu(0);
    ASSERT_TRUE(picture->userRightClick(platform::viewctl::kControllerCell1));
    ASSERT_TRUE(picture->userRightClick(deviceCell(0, 3)));  // an empty slot: no menu
    const auto menus = ui::Transcript::of(ui::EffectKind::ContextMenu);
    ASSERT_EQ(menus.size(), 3u);
    // The menus are in the order of the clicks. The disk row's offers no spare commands and no
    // Expand, the device's no Move Initiator, and the controller's has Properties but no Locate.
    EXPECT_EQ(menus[0].text.find("Spare"), std::string::npos) << menus[0].text;
    EXPECT_NE(menus[0].text.find("&Move Initiator"), std::string::npos) << menus[0].text;
    EXPECT_EQ(menus[0].text.find("&Expand"), std::string::npos) << menus[0].text;
    EXPECT_NE(menus[1].text.find("Make &Spare"), std::string::npos) << menus[1].text;
    EXPECT_EQ(menus[1].text.find("&Move Initiator"), std::string::npos) << menus[1].text;
    EXPECT_NE(menus[2].text.find("&Properties"), std::string::npos) << menus[2].text;
    EXPECT_EQ(menus[2].text.find("&Locate"), std::string::npos) << menus[2].text;
}

TEST_F(MainView, RemoveMemberTakesAMirrorsetMemberAndRefusesAStripesetMember) {
    startNamed();
    grantModify();
    // The stripeset member is met first and refused with a message, yet the command goes on to the
    // mirrorset member; a single set command is therefore expected between lock and release.
    picture->setCellSelected(deviceCell(0, 0), true);  // DISK10000 in stripeset S1
    picture->setCellSelected(deviceCell(2, 0), true);  // DISK30000 in mirrorset M1
    user.box(ui::IDOK, "DISK10000 cannot be removed.");
    user.box(ui::IDYES, "Removing member DISK30000, continue?");
    const auto from = agent.requests().size();
    EXPECT_TRUE(frame()->doCommand(ID_REMOVE_MEMBER));
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "200|lab|set M1 remove=DISK30000", "202|lab|"}));
    EXPECT_EQ(scansSince(from), 1);
    // The removed member is painted as unused and not as an empty slot: it has left M1 but is
    // still a configured device.
    EXPECT_EQ(picture->cellState(deviceCell(2, 0)), 0x10003);
}

TEST_F(MainView, TheDeviceSheetChangesTheTransferRateAndShowsMembershipAndSupport) {
    startNamed();
    // The whole conversation with the sheet is queued here and plays in this order once
    // ShowDeviceProperties opens it. The apply step has to follow the selection, since the change
    // is what enables the button.
    user.dialog("Properties for Physical Device DISK30000")
        .expect(pd_general_ids::IDC_NAME, "DISK30000")
        .expect(pd_general_ids::IDC_CHANNEL, "3")
        .expect(pd_general_ids::IDC_TARGET, "0")
        .expect(pd_general_ids::IDC_STATE, "Good")
        .expect(pd_general_ids::IDC_TRANSPORTABLE, "disabled")
        .select(pd_general_ids::IDC_TRANSFER_RATE, "10 MHz")
        .then([](ui::Dialog& d) {
            auto& sheet = dynamic_cast<ui::PropertySheet&>(d);
            EXPECT_TRUE(sheet.applyEnabled());
        })
        .apply()
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.combo(pd_general_ids::IDC_TRANSFER_RATE)
                          .itemText(d.combo(pd_general_ids::IDC_TRANSFER_RATE).curSel()),
                      "10 MHz");
        })
        .page(1)
        .expect(pd_member_ids::IDC_CAPTION, "Member of (1) Virtual Disks:")
        .then([](ui::Dialog& d) {
            ui::ListView& list = d.listView(pd_member_ids::IDC_LIST);
            ASSERT_EQ(list.itemCount(), 1);
            EXPECT_EQ(list.itemText(0, 0), "D2");
            EXPECT_EQ(list.itemText(0, 2), "RAID1");
        })
        .page(2)
        .expect(pd_support_ids::IDC_VENDOR, "ORVANE")
        .expect(pd_support_ids::IDC_PRODUCT, "BF01863004")
        .ok();
    grantModify();
    const auto from = agent.requests().size();
    // This call takes the port as the device name has it, counted from one: (3, 0) is DISK30000,
    // whose cell is deviceCell(2, 0).
    frame()->GetHelper().ShowDeviceProperties(3, 0);
    const auto requests = sent();
    EXPECT_NE(std::find(requests.begin(), requests.end(), "200|lab|Set DISK30000 transfer_rate_requested=10MHZ"),
              requests.end());
    // At least one scan is required, not exactly one, as the sheet is left with OK after Apply has
    // already been used.
    EXPECT_GE(scansSince(from), 1);
    const auto shown = pair->execute(0, "show DISK30000 full").value_or("");
    EXPECT_NE(shown.find("TRANSFER_RATE_REQUESTED = 10MHZ"), std::string::npos) << shown;

    user.box(ui::IDOK, "Unknown device.");
    frame()->GetHelper().ShowDeviceProperties(1, 15);
    EXPECT_EQ(boxes().back().title, "Physical Device Properties");
}

TEST_F(MainView, ADeviceDeleteWhoseReplyIsLostShowsTheErrorAndTheProgramGoesOn) {
    const auto drives = attachScsi();
    ASSERT_FALSE(drives.empty());
    // This test connects through a drive and not the agent, so startNamed is not used: view and
    // picture are set by hand, and the request list has no part in it. No password is queued
    // either.
    ASSERT_TRUE(start({"-s", drives[0]}));
    view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    picture = view->PhysicalView();
    picture->setCellSelected(deviceCell(1, 1), true);  // DISK20100, unused
    kxsim::Faults faults = pair->faults(0);
    faults.busy = true;
    // Set after the start, so the first scan succeeds and the failure strikes the delete command
    // alone. The faults are read, changed and written back to keep the other settings.
    pair->setFaults(0, faults);
    user.box(ui::IDYES, "Deleting device DISK20100, continue?");
    // Queued without a text, as the wording of the error is left open; the test checks below only
    // that the title is right and the text not empty.
    user.box(ui::IDOK);
    EXPECT_TRUE(frame()->doCommand(ID_DEVICE_DELETE));
    // The failure leaves this code behind although the program does not end: the frame is still
    // there, and once the fault is lifted a refresh succeeds and shows the device still unused.
    EXPECT_EQ(exitCode, -1000);
    ASSERT_NE(frame(), nullptr);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[1].title, "Delete Device");
    EXPECT_FALSE(boxes()[1].text.empty());
    faults.busy = false;
    pair->setFaults(0, faults);
    EXPECT_EQ(view->Refresh(), 1);
    EXPECT_EQ(picture->cellState(deviceCell(1, 1)), 0x10003);
}

TEST_F(MainView, ControllersArePlacedByFamilyRedundancyAndScsiId) {
    startNamed();
    struct Case {
        const char* family;
        const char* selfRedundancy;
        const char* selfId;
        const char* otherStatus;
        int count;
        int cell1;
        int cell2;
    };
    // For a dual pair of family 59 the ID decides: 7 goes to cell 1 and 6 to cell 2, so with this
    // controller at 6 a bad other one shows in cell 1. A single one of that family takes cell 2
    // and one of family 48 cell 1. The low digit is 0 for good, 1 for empty and 2 for failed.
    const Case cases[] = {
        {"59", "single", "7", "good", 1, 0x50001, 0x50000},  // this in cell 2, cell 1 empty
        {"48", "single", "7", "good", 1, 0x50000, 0x50001},  // this in cell 1
        {"59", "dual", "6", "good", 2, 0x50000, 0x50000},
        {"59", "dual", "6", "bad", 2, 0x50002, 0x50000},     // the other in cell 1, failed
        {"59", "dual", "", "good", 2, 0x50001, 0x50001},     // no ID: both left empty
    };
    CSubsystemModel& model = frame()->m_session->GetModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + c.selfRedundancy + " " + c.selfId + " " + c.otherStatus);
        CControllerRecord& self = *model.ThisController();
        CControllerRecord& other = *model.OtherController();
        self.Set("Controller_Family", c.family);
        self.Set("Controller_Redundancy", c.selfRedundancy);
        self.Set("Controller_Scsi_Id", c.selfId);
        other.Set("Controller_Redundancy", c.selfRedundancy);
        // The other controller gets the opposite ID. In the last case it receives 6 and is still
        // left out, because this controller has none.
        other.Set("Controller_Scsi_Id", std::string(c.selfId) == "6" ? "7" : "6");
        other.Set("Controller_Status", c.otherStatus);
        model.controllerCount = c.count;
        frame()->MakeViewUpdater()->FillPhysicalView(&model);
        EXPECT_EQ(picture->cellState(platform::viewctl::kControllerCell1), c.cell1);
        EXPECT_EQ(picture->cellState(platform::viewctl::kControllerCell2), c.cell2);
    }
    // A controller that says good but has no SCSI ID paints as failed.
    model.ThisController()->Set("Controller_Scsi_Id", "");
    // The family is still 59 from the last case, so a single controller belongs in cell 2. There a
    // missing ID shows as failed, while in a dual pair it leaves both cells empty.
    model.ThisController()->Set("Controller_Redundancy", "single");
    frame()->MakeViewUpdater()->FillPhysicalView(&model);
    EXPECT_EQ(picture->cellState(platform::viewctl::kControllerCell2), 0x50002);
}

TEST_F(MainView, TheLayoutFollowsTheSplittersAndTheAssociations) {
    startNamed();
    view->move(ui::Rect::xywh(0, 0, 600, 500));
    // The splitters start at 82 and 180. Lists begin 10 from the left and are 21 narrower than the
    // view, so 600 gives 579. Each ends a little above the edge below it: this one at 12 + 64 =
    // 76, six above the upper splitter.
    EXPECT_EQ(view->findDescendant(applet_form_ids::IDC_ASSOCIATION_LIST)->rect(),
              ui::Rect::xywh(10, 12, 579, 82 - 18));
    EXPECT_EQ(view->findDescendant(applet_form_ids::IDC_VIRTUAL_DISK_LIST)->rect(),
              ui::Rect::xywh(10, 82 + 22, 579, 180 - 82 - 25));
    EXPECT_EQ(view->findDescendant(applet_form_ids::IDC_PHYSICAL_VIEW)->rect(),
              ui::Rect::xywh(10, 198, 579, 500 - 180 - 24));
    EXPECT_EQ(view->findDescendant(applet_form_ids::IDC_PHYSICAL_CAPTION)->rect(), ui::Rect::xywh(10, 184, 554, 13));

    // Dragging the lower splitter to within 30 pixels of the upper one puts it 35 below it.
    ASSERT_TRUE(view->userMouseDown({100, 181}));
    EXPECT_EQ(ui::Window::cursor(), ui::Cursor::SizeNorthSouth);
    ASSERT_TRUE(view->userMouseMove({100, 100}));
    ASSERT_TRUE(view->userMouseUp({100, 100}));
    EXPECT_EQ(view->m_lowerSplitter, 82 + 35);
    EXPECT_EQ(ui::Window::cursor(), ui::Cursor::Arrow);
    // The upper one dropped too close to the lower one stops 35 above it.
    ASSERT_TRUE(view->userMouseDown({100, 80}));
    // Released without a move in between, so the release position alone decides. 110 is only 7
    // above the lower splitter at 117, which puts the upper one at 117 - 35 = 82.
    ASSERT_TRUE(view->userMouseUp({100, 110}));
    EXPECT_EQ(view->m_upperSplitter, 117 - 35);

    // Without associations the list and its label are hidden and the disks start at the top.
    frame()->m_session->GetModel().associations.clear();
    // Emptying the model moves nothing by itself, so the layout is asked for explicitly. The disk
    // list now runs from 12 down to 111, six above the lower splitter at 117.
    view->RecalcLayout(600, 500);
    EXPECT_FALSE(view->findDescendant(applet_form_ids::IDC_ASSOCIATION_LIST)->isVisible());
    EXPECT_FALSE(view->findDescendant(applet_form_ids::IDC_ASSOCIATION_CAPTION)->isVisible());
    EXPECT_EQ(view->findDescendant(applet_form_ids::IDC_VIRTUAL_DISK_LIST)->rect(),
              ui::Rect::xywh(10, 12, 579, 117 - 18));
}

TEST_F(MainView, ViewModesAndPicturesKeepTheirCheckMarks) {
    startNamed();
    ASSERT_TRUE(frame()->doCommand(ID_VIEW_DETAILS));
    EXPECT_EQ(disks().mode(), ui::ListView::Mode::Report);
    EXPECT_EQ(view->AssociationList().mode(), ui::ListView::Mode::Report);
    EXPECT_EQ(frame()->queryCommand(ID_VIEW_DETAILS).checked(), 1);
    EXPECT_EQ(frame()->queryCommand(ID_VIEW_LARGE_ICONS).checked(), 0);
    ASSERT_TRUE(frame()->doCommand(ID_VIEW_SMALL_ICONS));
    EXPECT_EQ(disks().mode(), ui::ListView::Mode::SmallIcon);

    ASSERT_TRUE(frame()->doCommand(ID_VIEW_CABINET));
    EXPECT_EQ(picture->viewFile(), programFolder + "/Physical.def");
    EXPECT_EQ(app->IsPhysicalViewSelected(), 1);
    EXPECT_EQ(frame()->queryCommand(ID_VIEW_CABINET).checked(), 1);
    // The spare is still painted after another picture file was loaded, so changing the picture
    // must not lose the cell states.
    EXPECT_EQ(picture->cellState(deviceCell(3, 1)), 0x10005);
    ASSERT_TRUE(frame()->doCommand(ID_VIEW_GRID));
    EXPECT_EQ(picture->viewFile(), programFolder + "/Grid.def");
    EXPECT_EQ(frame()->queryCommand(ID_VIEW_GRID).checked(), 1);
    EXPECT_EQ(frame()->queryCommand(ID_VIEW_CABINET).checked(), 0);
}

TEST_F(MainView, LocateTakesTheFirstSelectedRowElseOneDevicePerPort) {
    startNamed();
    // With three rows selected only the first, D4, is located. The command needs neither password
    // nor lock: a cancel clears any earlier locate, and another follows when the user presses OK.
    for (int row : {1, 2, 3}) disks().setItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    user.box(ui::IDOK, "Press OK to stop locating D4.");
    ASSERT_TRUE(frame()->doCommand(ID_LOCATE));
    EXPECT_EQ(sent(), (std::vector<std::string>{"200|lab|locate cancel", "200|lab|locate D4", "200|lab|locate cancel"}));

    disks().setItemState(-1, 0, ui::LVIS_SELECTED);
    picture->setCellSelected(deviceCell(0, 1), true);
    picture->setCellSelected(deviceCell(0, 2), true);
    picture->setCellSelected(deviceCell(2, 0), true);
    user.box(ui::IDOK, "Press OK to stop locating DISK10100.");
    user.box(ui::IDOK, "Press OK to stop locating DISK30000.");
    ASSERT_TRUE(frame()->doCommand(ID_LOCATE));
    // Two devices at three requests each: cancel, locate, cancel. DISK10200 is left out because
    // DISK10100 already stands for its port.
    EXPECT_EQ(sent().size(), 6u);

    // The cells are cleared one by one, 6 ports by 16 targets; a device still selected would be
    // located instead of raising the message.
    for (int p = 0; p < 6; ++p)
        for (int t = 0; t < 16; ++t) picture->setCellSelected(deviceCell(p, t), false);
    user.box(ui::IDOK, "No Virtual Disk or Device selected to locate.");
    ASSERT_TRUE(frame()->doCommand(ID_LOCATE));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(boxes().back().title, "Locate");
}

TEST_F(MainView, DeletingDevicesTakesOnlyUnusedOnesAndRefusesWhileRowsAreSelected) {
    startNamed();
    // A selected row makes the command refuse before it takes the lock, so this part needs no
    // password and sends nothing.
    disks().setItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    user.box(ui::IDOK, "No devices selected to Delete!");
    ASSERT_TRUE(frame()->doCommand(ID_DEVICE_DELETE));
    EXPECT_TRUE(sent().empty());
    disks().setItemState(-1, 0, ui::LVIS_SELECTED);

    grantModify();
    picture->setCellSelected(deviceCell(0, 0), true);  // DISK10000 in S1
    user.box(ui::IDOK, "DISK10000 is part of another configuration.");
    // A second message follows because nothing deletable is left once the used device is refused.
    // By then the lock is held, so it is taken and given back without a scan.
    user.box(ui::IDOK, "Nothing selected to Delete!");
    const auto from = agent.requests().size();
    ASSERT_TRUE(frame()->doCommand(ID_DEVICE_DELETE));
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "202|lab|"}));
    EXPECT_EQ(scansSince(from), 0);

    // DISK10000 has to be deselected first, or it would be refused again with a message nobody has
    // queued an answer for.
    picture->setCellSelected(deviceCell(0, 0), false);
    picture->setCellSelected(deviceCell(1, 1), true);  // DISK20100, unused
    user.box(ui::IDYES, "Deleting device DISK20100, continue?");
    ASSERT_TRUE(frame()->doCommand(ID_DEVICE_DELETE));
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "200|lab|Delete DISK20100", "202|lab|"}));
    // The deleted device leaves an empty slot, 0x10001, whereas a device taken out of a set stays
    // behind as 0x10003.
    EXPECT_EQ(picture->cellState(deviceCell(1, 1)), 0x10001);
}

TEST_F(MainView, AddDevicesRunsConfigAfterTheQuestionAndCancelTakesNoLock) {
    startNamed();
    grantModify();
    // The question comes before the lock, so Cancel sends nothing at all and the queued password
    // waits for the second attempt.
    user.box(ui::IDCANCEL, "Please insert the new devices");
    ASSERT_TRUE(frame()->doCommand(ID_DEVICE_ADD));
    EXPECT_TRUE(sent().empty());
    user.box(ui::IDOK, "Please insert the new devices");
    const auto from = agent.requests().size();
    ASSERT_TRUE(frame()->doCommand(ID_DEVICE_ADD));
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "200|lab|run config", "202|lab|"}));
    EXPECT_EQ(scansSince(from), 1);
}

TEST_F(MainView, DeletingAnAssociationAsksSendsAndRefreshes) {
    startNamed();
    user.box(ui::IDOK, "No Associations selected to Delete!");
    // Here the selection is checked before anything is locked, unlike making a spare, so the
    // password is granted only afterwards.
    ASSERT_TRUE(frame()->doCommand(ID_ASSOCIATION_DELETE));
    grantModify();
    view->AssociationList().setItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    user.box(ui::IDYES, "Do you wish to delete Association AS1 ?");
    ASSERT_TRUE(frame()->doCommand(ID_ASSOCIATION_DELETE));
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "200|lab|Delete AS1", "202|lab|"}));
    EXPECT_EQ(view->AssociationList().itemCount(), 0);
    EXPECT_EQ(view->itemText(applet_form_ids::IDC_ASSOCIATION_CAPTION), "Associations (0):");
    // Deleting the last association also hides its list, since the refresh lays the view out
    // again.
    EXPECT_FALSE(view->findDescendant(applet_form_ids::IDC_ASSOCIATION_LIST)->isVisible());
}

TEST_F(MainView, SecurityModesOnAnAgentConnection) {
    startNamed();
    EXPECT_TRUE(frame()->queryCommand(ID_SECURITY_MAKE_CHANGES).enabled());
    grantModify();
    user.box(ui::IDOK, "Make Changes mode enabled.");
    ASSERT_TRUE(frame()->doCommand(ID_SECURITY_MAKE_CHANGES));
    user.box(ui::IDOK, "View Only mode enabled.");
    ASSERT_TRUE(frame()->doCommand(ID_SECURITY_VIEW_ONLY));
    // Level 1 is view only; it is read after both mode changes, so it shows that the second undid
    // the first.
    EXPECT_EQ(frame()->m_session->GetAccessLevel(), 1);
    // Offline (a configuration file shown) nothing is done.
    sent();
    // Counted before going offline, so the comparison at the end proves that none of the commands
    // tried to log in again.
    const int logins = static_cast<int>(agent.loginAnswers().size());
    frame()->m_offline = 1;
    picture->setCellSelected(deviceCell(1, 1), true);
    ASSERT_TRUE(frame()->doCommand(ID_SECURITY_VIEW_ONLY));
    ASSERT_TRUE(frame()->doCommand(ID_MAKE_SPARE));
    // Nor is an association of the live subsystem deleted while a file is shown.
    view->AssociationList().setItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    ASSERT_TRUE(view->AssociationList().userKey(ui::VK_DELETE));
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(static_cast<int>(agent.loginAnswers().size()), logins);
}

TEST_F(MainView, AMemberOfTheFailedSetIsTakenOutAndDeleted) {
    pair->with([](kxsim::Subsystem& s) {
        // Members and their states are parallel lists, so an entry goes into both. This is done
        // before the start, as the first scan must report the device as failed.
        kxsim::StorageSet& failed = s.failedset();
        failed.members.push_back("DISK20100");
        failed.memberStates.push_back("NORMAL");
        return 0;
    });
    startNamed();
    ASSERT_EQ(picture->cellState(deviceCell(1, 1)), 0x10002);
    grantModify();
    picture->setCellSelected(deviceCell(1, 1), true);
    user.box(ui::IDYES, "Remove device DISK20100 from FAILEDset?");
    user.box(ui::IDYES, "Delete device DISK20100, continue?");
    ASSERT_TRUE(frame()->doCommand(ID_DEVICE_DELETE));
    // Two questions lead to two commands, in this order: the device has to leave the failed set
    // before it can be deleted. Both run under the same lock.
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "200|lab|Delete failedset DISK20100",
                                                "200|lab|Delete DISK20100", "202|lab|"}));
    EXPECT_EQ(picture->cellState(deviceCell(1, 1)), 0x10001);
}

TEST_F(MainView, RemoveMemberCancelRepaintsWithoutARescanAndGivesTheLockBack) {
    startNamed();
    grantModify();
    picture->setCellSelected(deviceCell(2, 0), true);  // DISK30000 in M1
    user.box(ui::IDCANCEL, "Removing member DISK30000, continue?");
    const auto from = agent.requests().size();
    ASSERT_TRUE(frame()->doCommand(ID_REMOVE_MEMBER));
    // Cancel arrives while the lock is already held, so the release must still be sent; otherwise
    // the agent's configuration would stay locked.
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "202|lab|"}));
    EXPECT_EQ(scansSince(from), 0);
    EXPECT_EQ(boxes().back().title, "Remove Member");
}

TEST_F(MainView, TheDeleteKeyAndDoubleClicksReachTheDispatcherAndTheSheet) {
    startNamed();
    grantModify();
    // The Delete key in the list deletes the selected virtual disks.
    ASSERT_TRUE(disks().userClick(0));
    user.box(ui::IDNO, "Deleting Virtual Disk D5, continue?");
    ASSERT_TRUE(disks().userKey(ui::VK_DELETE));
    // In the picture it deletes the selected devices.
    disks().setItemState(-1, 0, ui::LVIS_SELECTED);
    // The click selected D5's device too: a click on DISK20100 alone.
    ASSERT_TRUE(picture->userClick(deviceCell(1, 1)));
    // DISK30100, D5's device, was selected along with its row. Were it still selected, the Delete
    // key would ask about it as well.
    EXPECT_FALSE(selected(2, 1));
    // Answering No leaves nothing deleted, which ends in the same message as an empty selection.
    user.box(ui::IDNO, "Deleting device DISK20100, continue?");
    user.box(ui::IDOK, "Nothing selected to Delete!");
    ASSERT_TRUE(picture->userKeyUp(ui::VK_DELETE));
    // Each press of the key took and returned the lock once, though both deletions were declined.
    // The password was queued once and served both.
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "202|lab|", "201|lab|", "202|lab|"}));

    // A double-click on a device opens its sheet; on an empty slot nothing.
    user.dialog("Properties for Physical Device DISK40100")
        .expect(pd_general_ids::IDC_STATE, "Spare")
        .expect(pd_general_ids::IDC_TRANSPORTABLE, "disabled")
        .cancel();
    ASSERT_TRUE(picture->userDoubleClick(deviceCell(3, 1)));
    // No dialog is queued for this one, so a sheet opened for the empty slot would go unanswered.
    ASSERT_TRUE(picture->userDoubleClick(deviceCell(0, 5)));
}

TEST_F(MainView, TheDevicePagesShowAvailableAndPartitionedDevices) {
    startNamed();
    // The transportable setting can be changed while the device is unused; for a mirrorset member
    // or a spare, other tests expect it disabled.
    user.dialog("Properties for Physical Device DISK20100")
        .expect(pd_general_ids::IDC_STATE, "Available")
        .expect(pd_general_ids::IDC_TRANSPORTABLE, "enabled")
        .then([this](ui::Dialog& d) {
            // The icon index 3 equals the low digit of the unused cell state 0x10003.
            EXPECT_EQ(d.label(pd_general_ids::IDC_ICON).iconIndex(), 3);
            EXPECT_EQ(d.label(pd_general_ids::IDC_ICON).iconList(), &view->m_deviceLarge);
        })
        .page(1)
        .expect(pd_member_ids::IDC_CAPTION, "Not a member of any Virtual Disk:")
        .cancel();
    frame()->GetHelper().ShowDeviceProperties(2, 1);

    // DISK50000 belongs to raidset R1, whose two partitions are D3 and D4.
    user.dialog("Properties for Physical Device DISK50000")
        .page(1)
        .expect(pd_member_ids::IDC_CAPTION, "Member of (2) Virtual Disks:")
        .then([](ui::Dialog& d) {
            ui::ListView& list = d.listView(pd_member_ids::IDC_LIST);
            // The free rest of the set is listed, not counted.
            ASSERT_EQ(list.itemCount(), 3);
            EXPECT_EQ(list.itemText(0, 0), "D3");
            EXPECT_EQ(list.itemText(1, 0), "D4");
            EXPECT_EQ(list.itemText(1, 2), "RAID3/5");
            // The third entry is the unused remainder of R1. It has no text in this column, and it
            // explains why three rows stand under a caption that says two.
            EXPECT_EQ(list.itemText(2, 1), "");
            EXPECT_EQ(list.itemImage(0), kSetRaidset);
        })
        .cancel();
    frame()->GetHelper().ShowDeviceProperties(5, 0);
    // Opening and cancelling the sheets sends no change, so no password had to be granted.
    EXPECT_TRUE(sent().empty());
}

TEST_F(MainView, TheSplittersAreDrawnAndTheDrawingNotesATrackerUnderWay) {
    startNamed();
    view->RecalcLayout(600, 500);
    const std::string drawing = view->drawing();
    // The edges lie symmetrically about the splitters: 183, 177, 182 and 178 are three and two
    // pixels either side of 180, and 85 and 79 are three either side of 82.
    for (const char* line : {"0,183", "0,177", "0,182", "0,178", "0,85", "0,79"})
        EXPECT_NE(drawing.find(line), std::string::npos) << line << "\n" << drawing;
}

TEST_F(MainView, TheStateRulesOfUnitsAndDevices) {
    startNamed();
    CSubsystemModel& scanned = frame()->m_session->GetModel();
    // A full copy, since the cases change the session's model in place and the fill itself may
    // write to it.
    const CSubsystemModel original = scanned;
    // Looks the record up at each call instead of keeping a reference, because the model is
    // reassigned between cases. An unknown name yields the first record, so the name must be one
    // the scan delivered.
    auto set = [&](const char* name) -> CStorageSetRecord& {
        for (CStorageSetRecord& r : scanned.storageSets)
            if (r.Get("Set_Name_Start") == name) return r;
        return scanned.storageSets.front();
    };
    auto unit = [&](const char* name) -> CUnitRecord& {
        for (CUnitRecord& r : scanned.units)
            if (r.Get("Unit_Name_Start") == name) return r;
        return scanned.units.front();
    };
    struct Case {
        const char* what;
        // Run only after the model has been restored; the lambdas capture by reference and look
        // their records up at that moment.
        std::function<void()> change;
        const char* row;     // the row looked at
        const char* state;   // its state text
        int image;
        int attention;
        int count;           // "Virtual disks (n):"
    };
    // Images are base plus state: reduced adds 6, failed 18 and initializing 24, so a rebuilding
    // D3 is 4 + 24 = 28. Attention is raised for the reduced set but not for initializing ones,
    // nor for the failsafe locked unit, though that one reads Failed. A unit on a tape is neither
    // listed nor counted.
    const Case cases[] = {
        {"raidset rebuilding two members",
         [&] {
             set("R1").Set("Set_State", "RECONSTRUCT");
             set("R1").SetCell(1, 0, 1, "RECONSTRUCTING");
             set("R1").SetCell(1, 1, 1, "RECONSTRUCTING");
         },
         "D3", "Initializing", 4 + 24, 0, 5},
        {"reduced mirrorset", [&] { set("M1").Set("Set_State", "REDUCED"); }, "D2", "Reduced", 1 + 6, 1, 5},
        {"mirrorset normalizing",
         [&] {
             set("M1").Set("Set_State", "RECONSTRUCTING");
             set("M1").SetCell(1, 0, 1, "NORMALIZING");
         },
         "D2", "Initializing", 1 + 24, 0, 5},
        {"failsafe locked initiator", [&] { unit("D1").Set("Unit_State", "failsafe locked"); }, "RcD1", "Failed", 18, 0, 5},
        {"a tape unit", [&] { unit("D5").Set("Unit_Uses", "TAPE30100"); }, "D4", "Good", 4, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scanned = original;
        c.change();
        auto updater = frame()->MakeViewUpdater();
        updater->FillVirtualDiskList(&scanned);
        // Found by name and not by number: in the tape case D5 is missing and the rows below it
        // move up.
        const int row = disks().findItem(c.row);
        ASSERT_GE(row, 0);
        EXPECT_EQ(disks().itemText(row, 1), c.state);
        EXPECT_EQ(disks().itemImage(row), c.image);
        EXPECT_EQ(updater->m_attention, c.attention);
        EXPECT_EQ(view->itemText(applet_form_ids::IDC_VIRTUAL_DISK_CAPTION),
                  "Virtual disks (" + std::to_string(c.count) + "):");
    }
    // The rebuilt raidset is marked initializing in the model.
    scanned = original;
    cases[0].change();
    frame()->MakeViewUpdater()->FillVirtualDiskList(&scanned);
    // The fill is not read-only: it replaces the state RECONSTRUCT in the model it was given, so
    // later readers of the model see the new text.
    EXPECT_EQ(set("R1").Get("Set_State"), "INITIALIZING");

    // A mirrorset member that alone rebuilds paints as copying; with two rebuilding, normal.
    scanned = original;
    set("M1").SetCell(1, 0, 1, "RECONSTRUCTING");
    auto updater = frame()->MakeViewUpdater();
    // GetDeviceState takes a position in the device list, which has to be searched for because it
    // depends on the order of the scan.
    int disk30000 = -1;
    for (std::size_t i = 0; i < scanned.devices.size(); ++i)
        if (scanned.devices[i].Get("Device_Name_Start") == "DISK30000") disk30000 = static_cast<int>(i);
    ASSERT_GE(disk30000, 0);
    EXPECT_EQ(updater->GetDeviceState(&scanned, disk30000), kDeviceCopying);
    set("M1").SetCell(1, 1, 1, "RECONSTRUCTING");
    // With both members rebuilding there is none left to copy from, and the state falls back to
    // normal instead of copying.
    EXPECT_EQ(updater->GetDeviceState(&scanned, disk30000), kDeviceNormal);
    scanned = original;
}

TEST_F(MainView, TheSnapshotGateFollowsFirmwareCacheAndTheCurrentRow) {
    startNamed();
    EXPECT_FALSE(frame()->queryCommand(ID_CREATE_SNAPSHOT).enabled());
    EXPECT_FALSE(frame()->queryCommand(ID_EXPAND).enabled());
    ASSERT_TRUE(disks().userClick(2));  // D3
    // A current row is not enough by itself. The settings below supply the rest: firmware,
    // mirrored cache, the other controller's cache size, and D3's write-back cache and preferred
    // path.
    EXPECT_FALSE(frame()->queryCommand(ID_CREATE_SNAPSHOT).enabled());  // not V85P or V85S

    CSubsystemModel& model = frame()->m_session->GetModel();
    model.ThisController()->Set("Controller_Release_Version", "V85P");
    model.ThisController()->Set("Controller_Mirror_Cache", "enable");
    model.OtherController()->Set("Controller_Cache_Size", "256");
    for (CUnitRecord& u : model.units)
        if (u.Get("Unit_Name_Start") == "D3") {
            u.Set("Unit_Writeback_Cache", "enable");
            u.Set("Unit_Preferred_Path", "this_controller");
        }
    // The command state is worked out from the model at each query, so the edits take effect
    // without a scan or repaint.
    EXPECT_TRUE(frame()->queryCommand(ID_CREATE_SNAPSHOT).enabled());
    user.menu(0);
    ASSERT_TRUE(disks().userRightClick(2));
    EXPECT_NE(ui::Transcript::of(ui::EffectKind::ContextMenu).back().text.find("&Create Snapshot"), std::string::npos);

    // Every other condition still holds, so this shows that a cache size of 128 on the other
    // controller closes the gate alone.
    model.OtherController()->Set("Controller_Cache_Size", "128");
    EXPECT_FALSE(frame()->queryCommand(ID_CREATE_SNAPSHOT).enabled());
}

TEST_F(MainView, SpareOfTheContextDeviceTakesNoLockAndRescans) {
    startNamed();
    // The queued choice is carried out as soon as the right click opens the menu, so the password
    // and the request position must both be in place before the click.
    user.menu(ID_CONTEXT_MAKE_SPARE);
    grantModify();
    const auto from = agent.requests().size();
    ASSERT_TRUE(picture->userRightClick(deviceCell(1, 1)));  // DISK20100
    // Unlike the command for selected cells, the context command goes out without the 201 and 202
    // requests around it, but it is still followed by one scan.
    EXPECT_EQ(sent(), (std::vector<std::string>{"200|lab|add spare DISK20100"}));
    EXPECT_EQ(scansSince(from), 1);
    EXPECT_EQ(picture->cellState(deviceCell(1, 1)), 0x10005);
    user.menu(ID_CONTEXT_REMOVE_SPARE);
    ASSERT_TRUE(picture->userRightClick(deviceCell(1, 1)));
    EXPECT_EQ(sent(), (std::vector<std::string>{"200|lab|delete spare DISK20100"}));
    EXPECT_EQ(picture->cellState(deviceCell(1, 1)), 0x10003);
}

TEST_F(MainView, AnAssociationsClickHighlightsItsUnitsAndSelectsTheirDevices) {
    startNamed();
    ASSERT_TRUE(view->AssociationList().userClick(0));
    // The click is followed from AS1 through RC1 to its unit and on to the stripeset's members.
    // The association's own row gets no highlight, as it is the source of the click.
    EXPECT_TRUE(disks().itemState(4, ui::LVIS_DROPHILITED));  // RcD1
    EXPECT_TRUE(selected(0, 0));                              // DISK10000 and DISK20000 of S1
    EXPECT_TRUE(selected(1, 0));
    EXPECT_FALSE(selected(2, 0));
    EXPECT_FALSE(view->AssociationList().itemState(0, ui::LVIS_DROPHILITED));
}

TEST_F(MainView, TheDeviceSheetsHelpOpensTheWindowHelpAtItsContext) {
    startNamed();
    user.dialog("Properties for Physical Device DISK10000").help().cancel();
    frame()->GetHelper().ShowDeviceProperties(1, 0);
    const auto helps = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(helps.size(), 1u);
    // A sheet's help goes to a context numbered by the dialog's resource ID, where the frame's
    // help commands open the contents.
    EXPECT_EQ(helps[0].a, static_cast<int>(ui::HELP_CONTEXT));
    EXPECT_EQ(helps[0].b, IDD_PD_GENERAL);
}

TEST(SelectAllAndFocus, SelectsTheWholeTextAndFocusesTheEdit) {
    ui::Edit edit(avd_capacity_ids::IDC_CAPACITY);
    edit.setText("12.5");
    // Removes any selection first, so the check below can only pass if the helper selected the
    // text itself.
    edit.setSel(0, 0);
    CSubsystemHelper::SelectAllAndFocus(edit);
    EXPECT_TRUE(edit.allSelected());
    EXPECT_TRUE(edit.hasFocus());
}

}  // namespace
