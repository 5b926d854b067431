// The information pages other than revision levels: PCI registers, link statistics, status
// and counters, and configuration data with its download and the IEEE address change.
#include <gtest/gtest.h>

#include "adapterutil/qnutilnt/info_pages.h"
#include "fcminiport/adapter/adapter_settings.h"
#include "platform/base/paths.h"
#include "tests/adapterutil/qnutilnt/qnutilnt_fixture.h"

namespace {

using namespace kxtest;
using namespace qnutilnt;
namespace ui = platform::ui;
using Rows = std::vector<std::pair<std::string, std::string>>;

// Walks through the information pages and checks their rows against values planted in, or read
// back from, a simulated adapter. A menu command brings up a page, list() finds the control on it,
// and rows() or value() turns the list into text to compare. On the configuration page the region
// box decides what is read, and its index is not always the region number. The later tests write
// through the page, by file or by dialog, and look at the simulator's flash to see what arrived.
class PagesTest : public QnutilntTest {};

TEST_F(PagesTest, PciRegistersLinkStatisticsAndCounters) {
    bringUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(frame().userCommand(ID_PCI_REGISTERS));
    const auto& pci = list(IDC_PCI_LIST);
    EXPECT_EQ(pci.itemCount(), 26);
    char vendor[16];
    // The expected text is built from the simulator's own vendor ID, so the test holds whatever
    // that ID is.
    std::snprintf(vendor, sizeof vendor, "0x%04X", fcadapter::adapterVendorId());
    EXPECT_EQ(value(pci, "Vendor ID"), vendor);
    EXPECT_EQ(value(pci, "Device ID"), "0xF800");
    EXPECT_EQ(pci.itemText(25, 0), "Maximum Latency");
    EXPECT_EQ(pci.column(0).heading, "Field");
    // The field column takes 65 percent of the list. The multiplication comes before the division,
    // as 65 / 100 in integers would be 0.
    EXPECT_EQ(pci.column(0).width, pci.rect().width() * 65 / 100);

    ASSERT_TRUE(frame().userCommand(ID_LINK_STATISTICS));
    const auto& link = list(IDC_COUNTERS_LIST);
    EXPECT_EQ(value(link, "AL_PA"), "0x01");
    EXPECT_EQ(value(link, "Link Up"), "0x1");
    ASSERT_EQ(link.itemCount(), 12);
    EXPECT_EQ(link.itemText(11, 0), "Elastic Buffer Overrun");
    EXPECT_EQ(value(link, "CRC Errors"), "0x0000");

    ASSERT_TRUE(frame().userCommand(ID_STATUS_COUNTERS));
    // Looked up again although the control ID is the same: the list belongs to the page now shown,
    // not to the link statistics page before it.
    const auto& counters = list(IDC_COUNTERS_LIST);
    ASSERT_EQ(counters.itemCount(), 12);
    EXPECT_EQ(counters.itemText(0, 0), "Active XRIs");
    EXPECT_EQ(counters.itemText(11, 0), "Receive F_BSY Count");
    EXPECT_EQ(counters.itemText(2, 1).size(), 10u) << counters.itemText(2, 1);
}

TEST_F(PagesTest, ConfigurationRegionsByTheirIndex) {
    fcsim::FcAdapterOptions o;
    o.flash.regions[4] = std::vector<std::uint8_t>(60, 0);
    // Three nonzero words are enough to place the fields: words 0 and 1 form "Initial Load" and
    // word 2 is "Flags". The following pairs stay zero and still get their rows.
    qnutil::putWordAt(o.flash.regions[4].data(), 0, 0x02210001);
    qnutil::putWordAt(o.flash.regions[4].data(), 4, 0x00000007);
    qnutil::putWordAt(o.flash.regions[4].data(), 8, 0x0000ABCD);
    auto a = bringUp(o);
    ASSERT_TRUE(start());
    ASSERT_TRUE(frame().userCommand(ID_CONFIGURATION_DATA));
    auto& region = view().combo(IDC_REGION);
    ASSERT_EQ(region.count(), 10);
    const auto& l = list(IDC_CONFIG_LIST);
    EXPECT_EQ(value(l, "Portname"), "1A2B3C4D 00C9A100");
    EXPECT_FALSE(button(IDC_DOWNLOAD).isVisible());

    ASSERT_TRUE(region.userSelect(4));
    EXPECT_EQ(view().configRegion, 4);
    EXPECT_EQ(rows(l), (Rows{{"Initial Load", "02210001 00000007"},
                             {"Flags", "0000ABCD"},
                             {"Boot Bios", "00000000 00000000"},
                             {"SLI-1", "00000000 00000000"},
                             {"SLI-2", "00000000 00000000"}}));
    ASSERT_TRUE(region.userSelect(6));
    EXPECT_EQ(l.itemCount(), 0) << "a region that reads gives no row";
    EXPECT_TRUE(button(IDC_DOWNLOAD).isVisible());
    EXPECT_TRUE(button(IDC_DOWNLOAD).isEnabled());
    EXPECT_FALSE(button(IDC_MODIFY).isVisible());

    // "15 - Diagnostic Trace" reads region 15.
    const auto before = a->mailboxLog().size();
    ASSERT_TRUE(region.userSelect(8));
    bool read15 = false;
    const auto log = a->mailboxLog();
    // Command 0x17 carries the region number in the low half of word 2. One match anywhere among
    // the new entries is enough.
    for (std::size_t i = before; i < log.size(); ++i) read15 |= log[i].command == 0x17 && (log[i].word(2) & 0xFFFF) == 15;
    EXPECT_TRUE(read15);
    EXPECT_FALSE(button(IDC_DOWNLOAD).isVisible());

    // The region survives the page.
    ASSERT_TRUE(frame().userCommand(ID_LOOP_MAP));
    ASSERT_TRUE(frame().userCommand(ID_CONFIGURATION_DATA));
    // The box comes back with index 8, the entry for region 15, so the index is what is kept here.
    EXPECT_EQ(view().combo(IDC_REGION).curSel(), 8);
}

TEST_F(PagesTest, UnreadableRegionsAndTheirRows) {
    fcsim::FcAdapterOptions o;
    o.flash.regionsUnreadable = true;
    bringUp(o);
    ASSERT_TRUE(start());
    ASSERT_TRUE(frame().userCommand(ID_CONFIGURATION_DATA));
    auto& region = view().combo(IDC_REGION);
    const auto& l = list(IDC_CONFIG_LIST);
    struct Case {
        int index;
        Rows rows;
    } cases[] = {{1, {{"Region Not Initialized", ""}}}, {4, {{"Error Reading Region", ""}}}, {8, {{"Region Not Initialized", ""}}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(region.userSelect(c.index));
        EXPECT_EQ(rows(l), c.rows) << c.index;
    }
}

TEST_F(PagesTest, AConfigurationFileDownloadsIntoTheRegionChosen) {
    auto a = bringUp();
    ASSERT_TRUE(start());
    std::vector<std::uint8_t> bytes(68);
    // The bytes run from 1 to 68, none of them zero or repeated, so a shifted, swapped or
    // shortened copy would not compare equal.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    const std::string path = platform::joinPath(scratchFolder("cfl"), "pci.cfl");
    EXPECT_TRUE(platform::writeFileAtomic(path, std::string(bytes.begin(), bytes.end())));
    // OK stays disabled until a region is picked. Index 1 in this dialog is region 6, as the
    // checks after the download show.
    user.dialog(IDD_SELECT_REGION).expect(ui::IDOK, "disabled").pick(IDC_REGION_LIST, 1).ok();
    user.file(path);
    ui::Transcript::clear();
    ASSERT_TRUE(frame().userCommand(ID_DOWNLOAD_CONFIG));
    EXPECT_EQ(view().configRegion, 6);
    EXPECT_EQ(categories().curSel(), kCatConfig);
    EXPECT_EQ(a->flash().region(6), bytes);
    std::vector<std::string> notes;
    for (const auto& e : ui::Transcript::of(ui::EffectKind::Note)) notes.push_back(e.text);
    // The whole list is compared, so an extra or repeated step would fail here too.
    EXPECT_EQ(notes, (std::vector<std::string>{"progress: Preparing to download image", "progress: Downloading Image",
                                               "progress: Image Successfully Downloaded"}));
    EXPECT_EQ(app().progress, nullptr);

    // Too short for region 5.
    EXPECT_TRUE(platform::writeFileAtomic(path, std::string(10, 'x')));
    ASSERT_TRUE(view().combo(IDC_REGION).userSelect(5));
    user.file(path).box(ui::IDOK, "Invalid Image");
    ASSERT_TRUE(button(IDC_DOWNLOAD).userClick());
    // True once the queued answers have been used, which shows that both the file prompt and the
    // message box came up.
    EXPECT_TRUE(user.done());
}

TEST_F(PagesTest, TheIeeeAddressChangesOnlyWithTheDiagnosticSwitchAndTheAdapterStaysDownUntilReset) {
    auto a = bringUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(frame().userCommand(ID_CONFIGURATION_DATA));
    // Index 9 is region 16, the region whose words are read from flash further down.
    ASSERT_TRUE(view().combo(IDC_REGION).userSelect(9));
    ASSERT_EQ(rows(list(IDC_CONFIG_LIST)), (Rows{{"World-Wide Name", "00000000 00000000"}}));
    // No dialog is queued for this double click, because without -d none may open.
    ASSERT_TRUE(list(IDC_CONFIG_LIST).userDoubleClick(0)) << "nothing comes up without the switch";
    stop();

    ASSERT_TRUE(start({"-d"}));
    ASSERT_TRUE(frame().userCommand(ID_CONFIGURATION_DATA));
    ASSERT_TRUE(view().combo(IDC_REGION).userSelect(9));
    // The first word is given in lower case and is shown in upper case afterwards. "zz" is not
    // hex, so the second word keeps its old value of 0 while the first is still written.
    user.dialog(IDD_MODIFY_IEEE).expect(IDC_IEEE_WORD0, "00000000").set(IDC_IEEE_WORD0, "0000c9a1").set(IDC_IEEE_WORD1, "zz").ok();
    ASSERT_TRUE(list(IDC_CONFIG_LIST).userDoubleClick(0));
    EXPECT_EQ(qnutil::wordAt(a->flash().region(16).data(), 0), 0x0000C9A1u);
    EXPECT_EQ(qnutil::wordAt(a->flash().region(16).data(), 4), 0u) << "a word that does not parse stays";
    EXPECT_EQ(value(list(IDC_CONFIG_LIST), "World-Wide Name"), "0000C9A1 00000000");

    // Down until the reset command.
    EXPECT_EQ(adapterState(0), 5u);
    // The change took the adapter down to state 5 and nothing brings it up by itself. The reset
    // command does, after a while, so the state is polled until it is 1.
    ASSERT_TRUE(frame().userCommand(ID_RESET_ADAPTER));
    EXPECT_TRUE(advanceUntil([] { return adapterState(0) == 1u; }));
}

}  // namespace
