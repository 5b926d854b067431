// The firmware maintenance page: the flash list with its active images, activation, the
// boot BIOS switch, the RAM map, an image's details and the download of an image file.
#include <gtest/gtest.h>

#include "adapterutil/qnutilnt/firmware_page.h"
#include "platform/base/paths.h"
#include "tests/adapterutil/qnutilnt/qnutilnt_fixture.h"

namespace {

using namespace kxtest;
using namespace qnutilnt;
namespace ui = platform::ui;

// Drives the firmware page as a user would and compares what it shows with the simulated adapter's
// flash. The answers to a dialog, file prompt or message box are queued on user first, and the
// click or command that brings it up comes after. The helpers read the list by column and by icon,
// while wakeupWord looks past the page at region 4, where the active images are recorded. Each
// test runs as one session, so the selection, the active images and the adapter's state carry over
// from step to step.
class FirmwareTest : public QnutilntTest {
protected:
    // Reads one column from top to bottom. The flash map and the RAM map share this list control,
    // so the result belongs to whichever mode is shown.
    std::vector<std::string> column(int col) {
        std::vector<std::string> r;
        const auto& l = list(IDC_FLASH_LIST);
        for (int i = 0; i < l.itemCount(); ++i) r.push_back(l.itemText(i, col));
        return r;
    }
    // Icon 1 marks an active image and 0 an inactive one, in row order.
    std::vector<int> icons() {
        std::vector<int> r;
        const auto& l = list(IDC_FLASH_LIST);
        for (int i = 0; i < l.itemCount(); ++i) r.push_back(l.itemImage(i));
        return r;
    }
    // Takes a word index, not a byte offset: word 3 is read at byte 12. The region must already
    // hold that many bytes, which the test sees to by giving it 60.
    static std::uint32_t wakeupWord(const fcsim::FcAdapter& a, int word) {
        return qnutil::wordAt(a.flash().region(4).data(), 4 * static_cast<std::size_t>(word));
    }
};

TEST_F(FirmwareTest, TheFlashListActivationTheBootBiosSwitchAndTheRamMap) {
    fcsim::FcAdapterOptions o;
    // The two functional images differ only in the last digit of their IDs, so the revision and
    // the description tell them apart in the list and in the warning.
    o.flash.flashImages = {flashImage(0x02213210, 300, "Functional A\n"), flashImage(0x02213211, 300, "Functional B\n"),
                           flashImage(0x03210001, 200, "")};
    fcsim::FcImage ramImage{{0x02210009, 2}, std::vector<std::uint8_t>(64, 0)};
    qnutil::putWordAt(ramImage.bytes.data(), 8, 0x100000 + 32);
    o.flash.ramImages = {ramImage};
    o.flash.regions[4] = std::vector<std::uint8_t>(60, 0);
    // Makes the first functional image and the boot BIOS active before the utility starts. Words 0
    // and 1 name the firmware, words 3 and 4 the boot BIOS; word 2 lies between them and stays
    // zero.
    qnutil::putWordAt(o.flash.regions[4].data(), 0, 0x02213210);
    qnutil::putWordAt(o.flash.regions[4].data(), 4, 1);
    qnutil::putWordAt(o.flash.regions[4].data(), 12, 0x03210001);
    qnutil::putWordAt(o.flash.regions[4].data(), 16, 1);
    auto a = bringUp(o);
    ASSERT_TRUE(start());
    ASSERT_TRUE(frame().userCommand(ID_FIRMWARE_MAINTENANCE));
    EXPECT_EQ(column(0), (std::vector<std::string>{"Functional Firmware", "Functional Firmware", "Boot Bios Firmware"}));
    // Revisions come from the low half of the program ID: 0x3211 gives "3.20a1", and 0x0001 gives
    // "0.00n1".
    EXPECT_EQ(column(1), (std::vector<std::string>{"3.20a0", "3.20a1", "0.00n1"}));
    EXPECT_EQ(column(2)[1], "Functional B");
    EXPECT_EQ(icons(), (std::vector<int>{1, 0, 1}));
    // No row is selected yet, so there is nothing for Delete to act on.
    EXPECT_FALSE(button(IDC_DELETE).isEnabled());

    // The inactive functional image: Delete and Activate.
    ASSERT_TRUE(list(IDC_FLASH_LIST).userClick(1));
    EXPECT_TRUE(button(IDC_DELETE).isEnabled());
    EXPECT_TRUE(button(IDC_ACTIVATE).isEnabled());
    // Queued before the click because the dialog is answered while userClick runs. The text must
    // name the image about to become active, not the one active now.
    user.dialog(IDD_FLASH_WARNING)
        .expect(IDC_WARNING_TEXT2, "Functional Firmware - Functional B (3.20a1)")
        .then([](ui::Dialog& d) { EXPECT_EQ(d.text(), "Activate Flash ROM Image"); })
        .ok();
    ASSERT_TRUE(button(IDC_ACTIVATE).userClick());
    EXPECT_EQ(wakeupWord(*a, 0), 0x02213211u);
    // The slot holds one ID, so activating the second image turns the first inactive, while the
    // boot BIOS keeps its own slot.
    EXPECT_EQ(icons(), (std::vector<int>{0, 1, 1}));
    ASSERT_TRUE(list(IDC_FLASH_LIST).userClick(1));
    EXPECT_FALSE(button(IDC_ACTIVATE).isEnabled()) << "already active";

    // The active boot BIOS reads "Disable"; confirmed, its slot is cleared and it reads "Enable".
    ASSERT_TRUE(list(IDC_FLASH_LIST).userClick(2));
    EXPECT_EQ(button(IDC_ENABLE).text(), "Disable");
    EXPECT_TRUE(button(IDC_ENABLE).isEnabled());
    EXPECT_FALSE(button(IDC_ACTIVATE).isEnabled());
    user.dialog("Disable Boot BIOS Image").ok();
    ASSERT_TRUE(button(IDC_ENABLE).userClick());
    // Both words of the ID must be cleared, the program ID in word 3 and its second word in word
    // 4.
    EXPECT_EQ(wakeupWord(*a, 3), 0u);
    EXPECT_EQ(wakeupWord(*a, 4), 0u);
    ASSERT_TRUE(list(IDC_FLASH_LIST).userClick(2));
    EXPECT_EQ(button(IDC_ENABLE).text(), "Enable");
    user.dialog("Enable Boot BIOS Image").cancel();
    ASSERT_TRUE(button(IDC_ENABLE).userClick());
    EXPECT_EQ(wakeupWord(*a, 3), 0u) << "cancelled";

    // The details of an image.
    user.dialog(IDD_FLASH_IMAGE_INFO)
        .then([](ui::Dialog& d) {
            // Row 3 shows the two ID words in hex. The last row reads "Yes" because this image was
            // activated earlier in the test.
            const auto& l = d.listView(IDC_IMAGE_INFO_LIST);
            EXPECT_EQ(l.itemText(0, 1), "Functional Firmware");
            EXPECT_EQ(l.itemText(3, 0), "Program ID");
            EXPECT_EQ(l.itemText(3, 1), "02213211 00000001");
            EXPECT_EQ(l.itemText(l.itemCount() - 1, 1), "Yes");
        })
        .ok();
    ASSERT_TRUE(list(IDC_FLASH_LIST).userDoubleClick(1));

    // The RAM map: nothing to delete, activate or enable; the mode survives the page.
    ASSERT_TRUE(button(IDC_RAM_MAP_MODE).userClick());
    EXPECT_EQ(list(IDC_FLASH_LIST).column(1).heading, "Address");
    ASSERT_EQ(list(IDC_FLASH_LIST).itemCount(), 1);
    ASSERT_TRUE(list(IDC_FLASH_LIST).userClick(0));
    for (int id : {IDC_DELETE, IDC_ACTIVATE, IDC_ENABLE}) EXPECT_FALSE(button(id).isEnabled()) << id;
    // Going to another page and back builds the firmware page anew, so the mode has to be kept
    // outside it.
    ASSERT_TRUE(frame().userCommand(ID_PCI_REGISTERS));
    ASSERT_TRUE(frame().userCommand(ID_FIRMWARE_MAINTENANCE));
    EXPECT_EQ(view().button(IDC_RAM_MAP_MODE).checked(), 1);
    // The flash map lists free space too.
    ASSERT_TRUE(button(IDC_FLASH_MAP_MODE).userClick());
    // Eight characters are an address in hex without a prefix, which shows that column 1 keeps
    // addresses in the flash map too.
    EXPECT_EQ(list(IDC_FLASH_LIST).itemText(0, 1).size(), 8u);
}

TEST_F(FirmwareTest, ADownloadShowsItsStepsAndLandsInFlashABadImageLeavesThePageAsItWas) {
    auto a = bringUp();
    ASSERT_TRUE(start());
    const std::string folder = scratchFolder("images");
    const auto good = programFile(0x02213300, 300, "Downloaded\n");
    const std::string goodPath = platform::joinPath(folder, "fw.prg");
    EXPECT_TRUE(platform::writeFileAtomic(goodPath, std::string(good.begin(), good.end())));

    // The view's download command goes to the firmware page first.
    ASSERT_TRUE(frame().userCommand(ID_LOOP_MAP));
    user.file(goodPath);
    // Drops the notes made so far, so that the ones gathered below come from this download.
    ui::Transcript::clear();
    ASSERT_TRUE(frame().userCommand(ID_DOWNLOAD_IMAGE));
    EXPECT_EQ(categories().curSel(), kCatFirmware);
    std::vector<std::string> notes;
    for (const auto& e : ui::Transcript::of(ui::EffectKind::Note)) notes.push_back(e.text);
    // foundInOrder gives back the texts it found, so nine means that no step is missing or out of
    // order. Other notes may stand between them.
    EXPECT_EQ(foundInOrder(::testing::PrintToString(notes),
                           {"Preparing to download image", "Opening File", "Reading Header", "Validating Checksum",
                            "Initializing Host Adapter", "Erasing Sector(s) In Flash ROM", "Loading Image",
                            "Resetting Adapter", "Image Successfully Downloaded"})
                  .size(),
              9u)
        << ::testing::PrintToString(notes);
    ASSERT_EQ(a->flash().flashImages().size(), 1u);
    EXPECT_EQ(a->flash().flashImages()[0].progId[0], 0x02213300u);
    EXPECT_EQ(column(2), (std::vector<std::string>{"Downloaded"}));
    EXPECT_EQ(icons(), (std::vector<int>{1})) << "activated";
    // The adapter comes back some time after the download, so its state is polled; 1 is up and 5
    // is down.
    EXPECT_TRUE(advanceUntil([] { return adapterState(0) == 1u; })) << "re-initialised";

    // A bad checksum: the box, and the page as it was.
    auto bad = good;
    // An XOR with a nonzero value is certain to change the byte, and the length stays the same, so
    // the file fails on its checksum and not on its size.
    bad[200] ^= 0x5A;
    const std::string badPath = platform::joinPath(folder, "bad.prg");
    EXPECT_TRUE(platform::writeFileAtomic(badPath, std::string(bad.begin(), bad.end())));
    const ui::Window* before = view().page();
    user.file(badPath).box(ui::IDOK, "Bad Checksum");
    ASSERT_TRUE(button(IDC_DOWNLOAD).userClick());
    EXPECT_TRUE(user.done());
    // The same window pointer means that the page was left standing and not built again.
    EXPECT_EQ(view().page(), before);
    EXPECT_EQ(column(2), (std::vector<std::string>{"Downloaded"}));
    EXPECT_EQ(app().progress, nullptr);
    EXPECT_EQ(adapterState(0), 5u) << "taken down until the utility ends";
    stop();
    EXPECT_TRUE(advanceUntil([] {
        // The utility has ended and closed its adapters, so each poll opens them, reads the state
        // and closes them again.
        qnutil::AdapterInfoTable infos{};
        qnutil::EnumerateAdapters(infos);
        const bool up = adapterState(0) == 1u;
        qnutil::CloseAdapters();
        return up;
    })) << "re-initialised when the utility ended";

    // A file that cannot be opened.
    ASSERT_TRUE(start());
    ASSERT_TRUE(frame().userCommand(ID_FIRMWARE_MAINTENANCE));
    user.file(platform::joinPath(folder, "missing.prg")).box(ui::IDOK, "Error Opening File ");
    ASSERT_TRUE(button(IDC_DOWNLOAD).userClick());
}

}  // namespace
