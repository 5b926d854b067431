// QNUTILNT's window: the tree of adapters and loop devices, the category bar, the commands
// that need an adapter item, the reset and the revision page.
#include <gtest/gtest.h>

#include <algorithm>

#include "adapterutil/qnutilnt/info_pages.h"
#include "platform/scsi/scsi_registry.h"
#include "tests/adapterutil/partial_port.h"
#include "tests/adapterutil/qnutilnt/qnutilnt_fixture.h"
#include "tests/support/attached_port.h"

namespace {

using namespace kxtest;
using namespace qnutilnt;
namespace ui = platform::ui;

// Builds a loop whose port and node names follow from the address: 0x02 gives port name
// 0x2100000000000002 and node name 0x2000000000000002. The adapter's own address is set apart and
// does not become a remote port.
fcsim::FcWorld loop(std::uint32_t own, std::vector<std::uint32_t> addresses) {
    fcsim::FcWorld w;
    w.ownAddress = own;
    for (std::uint32_t a : addresses) {
        fcsim::FcRemotePort p;
        p.address = a;
        p.portName = 0x2100000000000000ull | a;
        p.nodeName = 0x2000000000000000ull | a;
        w.ports.push_back(p);
    }
    return w;
}

class WindowTest : public QnutilntTest {};

TEST_F(WindowTest, TheTreeTheTenCategoriesAndALoopDeviceThatStandsForItsAdapter) {
    fcsim::FcAdapterOptions first, second;
    first.world = loop(0xE8, {0x02, 0x04});
    // The device id alone makes the second adapter show as QN3K; the first keeps the default and
    // shows as QN4K.
    second.deviceId = 0xF700;
    second.world = loop(0xE8, {0x01, 0x02});
    bringUp({first, second});
    // The utility may number the adapters in another order than they were brought up, so
    // everything below goes through n0 and n1.
    const int n0 = number(0), n1 = number(1);
    ASSERT_TRUE(start({"-d"}));

    EXPECT_EQ(frame().text(), "Quintor Utility/NT");
    ASSERT_EQ(categories().count(), 10);
    EXPECT_EQ(categories().itemText(8), "Debug");
    EXPECT_EQ(categories().itemText(9), "Hub Test");

    // Adapters with their loop devices but their own; icons by the host-adapter rule.
    auto& t = tree();
    const auto top = t.children(ui::TreeView::kRoot);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(t.itemText(top[n0]), "Adapter " + std::to_string(n0) + " - QN4K");
    EXPECT_EQ(t.itemText(top[n1]), "Adapter " + std::to_string(n1) + " - QN3K");
    EXPECT_EQ(t.itemImage(top[0]), 2);
    EXPECT_EQ(t.selectedItem(), top[0]);
    // The selection of an adapter item is 0x00FE0000 plus the adapter's number, 0x00FE0001 for
    // adapter 1. Without an adapter it is 0.
    EXPECT_EQ(view().selection(), 0x00FE0000u);
    struct Child {
        std::string text;
        int image;
    };
    // Sorted, because the order of the loop devices in the tree is not part of the check.
    auto children = [&](ui::TreeView::Handle h) {
        std::vector<std::pair<std::string, int>> r;
        for (auto c : t.children(h)) r.emplace_back(t.itemText(c), t.itemImage(c));
        std::sort(r.begin(), r.end());
        return r;
    };
    // AL_PA 02 is on both loops but has icon 3 under the first adapter and icon 1 under the
    // second, so the address alone does not decide the icon. The own address E8 has no item in the
    // tree.
    EXPECT_EQ(children(top[n0]), (std::vector<std::pair<std::string, int>>{{"AL_PA 02", 3}, {"AL_PA 04", 3}}));
    EXPECT_EQ(children(top[n1]), (std::vector<std::pair<std::string, int>>{{"AL_PA 01", 1}, {"AL_PA 02", 1}}));

    // The loop map page of the first adapter, then AL_PA 01 under the second: the second's
    // item and page.
    if (n0 != 0) {
        // The program starts with the top item selected, so a selection is needed only when the
        // first adapter is not that item.
        ASSERT_TRUE(t.userSelect(top[n0]));
    }
    ASSERT_TRUE(frame().userCommand(ID_LOOP_MAP));
    // A menu command moves the category bar along with the page.
    EXPECT_EQ(categories().curSel(), kCatLoopMap);
    auto mapRows = [&] {
        auto r = rows(list(IDC_LOOPMAP_LIST));
        std::sort(r.begin(), r.end());
        return r;
    };
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // Unlike the tree, the loop map lists the adapter's own address too.
    EXPECT_EQ(mapRows(), (Rows{{"02", "Storage Device"}, {"04", "Storage Device"}, {"E8", "Local Host Adapter"}}));
    ui::TreeView::Handle al01 = 0;
    for (auto c : t.children(top[n1]))
        if (t.itemText(c) == "AL_PA 01") al01 = c;
    // Selecting a loop device moves the selection on to its adapter. The category stays at the
    // loop map, which is filled again for the second adapter.
    ASSERT_TRUE(t.userSelect(al01));
    EXPECT_EQ(t.selectedItem(), top[n1]);
    EXPECT_EQ(view().selection(), 0x00FE0000u + static_cast<unsigned>(n1));
    EXPECT_EQ(view().page()->adapter(), n1);
    EXPECT_EQ(mapRows(), (Rows{{"01", "Host Adapter"}, {"02", "Host Adapter"}, {"E8", "Local Host Adapter"}}));
    // The own address has icon 0. The other two rows are host adapters here and have icon 1.
    for (int i = 0; i < list(IDC_LOOPMAP_LIST).itemCount(); ++i)
        EXPECT_EQ(list(IDC_LOOPMAP_LIST).itemImage(i), list(IDC_LOOPMAP_LIST).itemText(i, 0) == "E8" ? 0 : 1);
    // The counterpart is the test without adapters, where the same commands are disabled.
    for (int id : {ID_TOOLBAR_DOWNLOAD, ID_TOOLBAR_RESET, ID_DOWNLOAD_IMAGE, ID_DOWNLOAD_CONFIG, ID_RESET_ADAPTER})
        EXPECT_TRUE(frame().queryCommand(id).enabled()) << id;

    // The bars come and go by the View menu.
    EXPECT_EQ(frame().queryCommand(ui::ID_VIEW_STATUS_BAR).checked(), 1);
    ASSERT_TRUE(frame().userCommand(ui::ID_VIEW_STATUS_BAR));
    EXPECT_FALSE(frame().statusBar()->isVisible());
    EXPECT_EQ(frame().queryCommand(ui::ID_VIEW_STATUS_BAR).checked(), 0);
}

TEST_F(WindowTest, WithoutAnAdapterTheTreeIsEmptyTheCommandsAreDisabledAndTheFirstPageFails) {
    // Nothing is brought up first; the program must start without an adapter all the same.
    ASSERT_TRUE(start());
    // Two fewer than with "-d", where Debug and Hub Test come last.
    EXPECT_EQ(categories().count(), 8) << "no diagnostic switch";
    EXPECT_EQ(tree().count(), 0);
    EXPECT_EQ(view().selection(), 0u);
    for (int id : {ID_TOOLBAR_DOWNLOAD, ID_TOOLBAR_RESET, ID_REVISION_LEVELS, ID_FIRMWARE_MAINTENANCE, ID_LOOP_MAP,
                   ID_PCI_REGISTERS, ID_CONFIGURATION_DATA, ID_DOWNLOAD_IMAGE, ID_RESET_ADAPTER, ID_DOWNLOAD_CONFIG,
                   ID_DRIVER_PARAMETERS, ID_LINK_STATISTICS, ID_STATUS_COUNTERS}) {
        EXPECT_FALSE(frame().queryCommand(id).enabled()) << id;
        // A disabled command must also be refused when it is given, not merely look disabled.
        EXPECT_FALSE(frame().userCommand(id)) << id;
    }
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // The first page is shown even so, and reports the failed read as its single row.
    EXPECT_EQ(rows(list(IDC_REVISION_LIST)), (Rows{{"ReadRev Failed", ""}}));
}

TEST_F(WindowTest, ResetShowsItsNoticeReinitialisesTheAdapterAndShowsThePageAgainAfterThreeSeconds) {
    // The adapter is kept because its mailbox log is the evidence for the reset.
    auto a = bringUp();
    ASSERT_TRUE(start());
    // A page other than the first, so that showing it again cannot be confused with falling back
    // to the start page.
    ASSERT_TRUE(frame().userCommand(ID_STATUS_COUNTERS));
    const ui::Window* before = view().page();
    // Cleared so that the notice found below can only come from this reset.
    ui::Transcript::clear();
    // Counts the 0x88 mailboxes logged so far. The test needs a rise above the count taken before
    // the reset, as bringing the adapter up may already have logged some.
    auto configPorts = [&] {
        int n = 0;
        for (const auto& m : a->mailboxLog()) n += m.command == 0x88;
        return n;
    };
    const int reinits = configPorts();
    const platform::Millis t0 = clock_.clock().now();
    ASSERT_TRUE(frame().userCommand(ID_RESET_ADAPTER));
    // Measured on the test clock: the command returns only after at least 3,000 ms of it have
    // passed.
    EXPECT_GE(clock_.clock().now() - t0, 3'000);
    // The adapter may come up after the command has returned, so the clock is run on until the new
    // mailbox appears.
    EXPECT_TRUE(advanceUntil([&] { return configPorts() > reinits; }))
        << "Reinitialize brought the adapter up again";
    EXPECT_NE(view().page(), before) << "shown again";
    EXPECT_EQ(categories().curSel(), kCatCounters);
    bool notice = false;
    for (const auto& e : ui::Transcript::of(ui::EffectKind::Note)) notice |= e.text == "notice: Resetting Host Adapter";
    EXPECT_TRUE(notice) << ui::Transcript::text();
    // Each wait cursor set during the reset has been taken back.
    EXPECT_EQ(ui::waitCursorDepth(), 0);
}

TEST_F(WindowTest, RevisionLevelsWithBit30SetFromTheAdapter) {
    fcsim::FcAdapterOptions o;
    o.revCheckWord = 0x07223210;
    bringUp(o);
    ASSERT_TRUE(start());
    // Rows are looked up by name here, so their order is left to the next test.
    const auto& l = list(IDC_REVISION_LIST);
    EXPECT_EQ(value(l, "BIU Revision"), "10021071");
    EXPECT_EQ(value(l, "Current Operational Firmware"), "SLI-2 Overlay");
    EXPECT_EQ(value(l, "SLI-2"), "QN4K SLI-2 Overlay 3.20a0");
    EXPECT_EQ(value(l, "Max FC-PH Version"), "4.3");
    EXPECT_EQ(value(l, "Min FC-PH Version"), "4.0");
    // The row is present even though the address is all zeros; it is missing only when the read is
    // refused, as in the next test.
    EXPECT_EQ(value(l, "IEEE Address"), "00-00-00-00-00-00");
}

TEST_F(WindowTest, RevisionLevelsWithBit30ClearAndADiagnosticWordOfZero) {
    qnutil::Snapshot snap{};
    snap[202] = 0x00;
    snap[203] = 0xF8;
    qnutil::Mailbox rev{};
    // The same command number as the key under which PartialPort is given this answer.
    rev[1] = 0x11;
    // Bit 31 is set and bit 30 clear, the case this test is about.
    qnutil::putWordAt(rev.data(), 4, 0x80000000);
    qnutil::putWordAt(rev.data(), 8, 0x11111111);
    // Shown as "3.92A50": 03 and 92 are read as hex digits, 0x41 is the letter A and 0x32 is 50 in
    // decimal.
    qnutil::putWordAt(rev.data(), 16, 0x03924132);
    // The zero diagnostic word is shown as "1.0", not as a version 0.
    qnutil::putWordAt(rev.data(), 28, 0);
    rev[24] = 7;
    rev[25] = 0x22;
    // A port with canned answers takes the place of an emulated adapter, so the words above reach
    // the page unchanged.
    kxtest::attachScsiPort(std::make_shared<PartialPort>(snap, PartialPort::Answers{{0x11, rev}}));
    ASSERT_TRUE(start());
    using Rows = std::vector<std::pair<std::string, std::string>>;
    // The whole list is compared, which checks the order of the rows and the absence of others.
    // The two zero revisions come from words left unset above.
    EXPECT_EQ(rows(list(IDC_REVISION_LIST)), (Rows{{"BIU Revision", "11111111"},
                                                   {"Sequence Manager Revision", "00000000"},
                                                   {"Endec Revision", "00000000"},
                                                   {"Current Operational Firmware", "03924132 (3.92A50)"},
                                                   {"Diagnostic Firmware", "00000000 (1.0)"},
                                                   {"Max FC-PH Version", "Unknown"},
                                                   {"Min FC-PH Version", "4.1"}}))
        << "no IEEE address row: that mailbox is refused";
    // 0x20 is a space in the letter's place, so 02, 10, 20, 01 reads "2.10 1".
    EXPECT_EQ(FirmwareWordText(0x02102001), "2.10 1");
}

}  // namespace
