// The adapter utility's mailbox commands through ORVVLNQA to emulated adapters: the adapter
// type, load lists with descriptions, wake-up parameters, regions, the reset and SLIM.
#include <gtest/gtest.h>

#include "platform/scsi/scsi_device.h"
#include "platform/scsi/scsi_registry.h"
#include "tests/adapterutil/adapter_fixture.h"
#include "tests/adapterutil/partial_port.h"
#include "tests/support/attached_port.h"

namespace {

using namespace qnutil;
using kxtest::flashImage;

// Exercises the utility's adapter functions against simulated adapters. A fixture test describes
// flash, RAM and regions in FcAdapterOptions, bringUp makes the adapters from it, and the
// functions are then called by adapter number. Results are judged by the value returned, by
// LastMailboxError and by the simulator's log of commands, which also shows when nothing was sent.
// The two text tables need no adapter, and one test attaches a PartialPort instead. Steps within a
// test share their adapters, so later expectations rest on earlier writes and deletions.
class MailboxTest : public kxtest::AdapterUtilTest {};

TEST(MailboxTexts, RevisionsAndProgramTypes) {
    // The third hex digit packs two fields: its upper two bits are the second decimal, its lower
    // two pick a letter from n, a, b, x. 0x19C5 has C = 11 00, hence "1.93" and "n", then the last
    // digit 5. The letter x with a last digit of 0 gives no suffix, so 0x1230 is plain "1.20"
    // while 0x1234 is "1.20x4".
    struct Case {
        std::uint32_t word;
        const char* text;
    } revisions[] = {{0x3210, "3.20a0"}, {0x1234, "1.20x4"}, {0x1230, "1.20"}, {0x19C5, "1.93n5"}, {0x21A7, "2.12b7"}};
    for (const auto& c : revisions) EXPECT_EQ(FormatRevision(c.word), c.text) << std::hex << c.word;
    // The type is the top byte of the word, so 0x02210001 is type 2. Type 0 needs the rest of the
    // word as well: all zeros or all ones mean unused space, but 0x00000001 is a test program.
    struct Type {
        std::uint32_t word0;
        const char* name;
    } types[] = {{0x02210001, "Functional Firmware"}, {0x03000000, "Boot Bios Firmware"}, {0x07000000, "SLI-2 Overlay"},
                 {0x09000000, "Hardware Image"},      {0x0A000000, "Unknown Program Type"}, {0, "Unused Space"},
                 {0xFFFFFFFF, "Unused Space"},        {0x00000001, "Test Program"}};
    for (const auto& t : types) EXPECT_EQ(ProgramTypeName(t.word0), t.name) << std::hex << t.word0;
}

TEST_F(MailboxTest, TheAdapterTypeByPciIdOrByTheTypeWordInAdapterMemory) {
    auto options = [](std::uint16_t device, std::optional<std::uint32_t> typeBits) {
        fcsim::FcAdapterOptions o;
        o.deviceId = device;
        // A type of 0x0025 becomes the word 0x00025FFF. The low twelve bits are set to ones so
        // that a comparison of the whole word would fail.
        if (typeBits) o.flash.typeWord = *typeBits << 12 | 0x0FFFu;  // bits 0-11 do not count
        return o;
    };
    // The flag mailbox tells whether finding the type may send a command. For 0xF085 and 0xF095
    // the PCI ID settles it and nothing is sent; the other devices have their type word read, and
    // 0x0030 on an 0xF800 ends in kErrUnknownType.
    struct Case {
        fcsim::FcAdapterOptions o;
        std::uint32_t type;
        bool mailbox;
    } cases[] = {
        {options(0xF800, 0x0025), 0xF800, true}, {options(0xF800, 0x0021), 0xF800, true},
        {options(0xF700, 0x0020), 0xF700, true}, {options(0xF900, 0x0026), 0xF900, true},
        {options(0xF900, 0x0028), 0xF900, true}, {options(0x1AE5, 0x1ACC), 0x1AE5, true},
        {options(0xF800, 0x0030), kErrUnknownType, true}, {options(0xF085, 0x0025), 0xF085, false},
        {options(0xF095, 0x0025), 0xF095, false},
    };
    std::vector<fcsim::FcAdapterOptions> all;
    for (const auto& c : cases) all.push_back(c.o);
    // The adapters come up together in the order of the table, so index i means the same case in
    // both.
    auto adapters = bringUp(all);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Counted just before the call, so commands sent while the adapters came up do not pass
        // for a read of the type word.
        const auto before = adapters[i]->commandsSeen().size();
        EXPECT_EQ(GetAdapterType(number(i)), cases[i].type);
        EXPECT_EQ(adapters[i]->commandsSeen().size() > before, cases[i].mailbox);
    }
}

TEST(MailboxOnPartialPort, AnF300IsKnownByItsPciIdWithoutAMailbox) {
    setenv("KX_SCSI_SG", "off", 1);
    // The port gets a snapshot and no mailbox answers, so its miniport refuses any mailbox
    // command. The type can then come from the snapshot alone, where bytes 202 and 203 hold the
    // device ID; the low byte 0x10 does not show in the expected 0xF300.
    Snapshot snap{};
    snap[202] = 0x10;
    snap[203] = 0xF3;
    kxtest::attachScsiPort(std::make_shared<kxtest::PartialPort>(snap));
    AdapterInfoTable infos{};
    ASSERT_EQ(EnumerateAdapters(infos), 1);
    EXPECT_EQ(GetAdapterType(0), 0xF300u) << "its mailbox would fail";
    // There is no fixture here to end the session, so the test closes what EnumerateAdapters
    // opened.
    CloseAdapters();
}

TEST_F(MailboxTest, LoadListsWithTheirDescriptions) {
    fcsim::FcAdapterOptions full, empty;
    // The descriptions cover the edges of the text: a trailing newline is dropped, a text of
    // exactly 24 characters reads as empty, and the last image is given none and reads
    // "<Unknown>".
    full.flash.flashImages = {flashImage(0x02210001, 300, "Functional FW 3.20\n"), flashImage(0x06210002, 200, "SLI one"),
                              flashImage(0x07210003, 200, "exactly twenty-four char"), flashImage(0x0C000000, 100)};
    // A type 3 image keeps the bytes of its description words in memory order.
    auto bios = flashImage(0x03210004, 200, "");
    const std::string text = "BIOS 1.2";
    for (std::size_t i = 0; i < text.size(); ++i) bios.bytes[64 + i] = static_cast<std::uint8_t>(text[i]);
    full.flash.flashImages.push_back(bios);
    // A RAM image has no header: its word 2 points at the description.
    fcsim::FcImage ramImage{{0x02210009, 2}, std::vector<std::uint8_t>(64, 0)};
    // The pointer is an adapter address, not an offset: 0x100000 stands for the first byte of the
    // image, so the text is looked for at byte 32, where "RAM " is copied below.
    putWordAt(ramImage.bytes.data(), 8, 0x100000 + 32);
    const char ramText[] = {'R', 'A', 'M', ' '};
    std::copy(std::begin(ramText), std::end(ramText), ramImage.bytes.begin() + 32);
    full.flash.ramImages = {ramImage};
    bringUp({full, empty});

    LoadList list;
    ASSERT_EQ(ReadFlashLoadList(number(0), list), 0u);
    ASSERT_EQ(list.count, 5u);
    struct Row {
        std::uint32_t progId0;
        const char* description;
    } rows[] = {{0x02210001, "Functional FW 3.20"}, {0x06210002, "SLI one"}, {0x07210003, ""},
                {0x0C000000, "<Unknown>"},          {0x03210004, "BIOS 1.2"}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.entries[i].progId[0], rows[i].progId0);
        EXPECT_EQ(list.entries[i].descriptionText(), rows[i].description);
    }
    EXPECT_EQ(list.entries[0].length, 300u);
    // Images lie end to end: the second starts 300 bytes after the first, which is the length of
    // the first.
    EXPECT_EQ(list.entries[1].start, list.entries[0].start + 300);
    // The last entry links back to the list head, which is how the end of the list is known.
    EXPECT_EQ(list.entries[4].next, kFlashListHead);

    // The same LoadList is used again, so a count of 1 also shows that the five flash entries were
    // replaced rather than added to.
    ASSERT_EQ(ReadRamLoadList(number(0), list), 0u);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.entries[0].progId[1], 2u);
    EXPECT_EQ(list.entries[0].descriptionText(), " MAR") << "bytes of each word from byte 3";

    // An empty list has its own return value, 1, apart from the 0 of a list that was read. The
    // count must still be cleared, because the list holds the RAM entry from the call before.
    EXPECT_EQ(ReadFlashLoadList(number(1), list), 1u) << "an empty list";
    EXPECT_EQ(list.count, 0u);
}

TEST_F(MailboxTest, ALoadListStopsAfterTenEntries) {
    fcsim::FcAdapterOptions o;
    // The loop index goes into the low digits of the program ID, giving 0x02210000 to 0x0221000B,
    // so the entry at which reading stopped can be told from its ID.
    for (std::uint32_t i = 0; i < 12; ++i) o.flash.flashImages.push_back(flashImage(0x02210000 | i, 100));
    bringUp(o);
    LoadList list;
    // Cutting the list short is not an error: the call returns 0 and the two images past the tenth
    // are left out.
    ASSERT_EQ(ReadFlashLoadList(0, list), 0u);
    EXPECT_EQ(list.count, 10u);
    EXPECT_EQ(list.entries[9].progId[0], 0x02210009u);
}

TEST_F(MailboxTest, WakeupParametersActivationAndDeletion) {
    fcsim::FcAdapterOptions o;
    o.flash.flashImages = {flashImage(0x02210001), flashImage(0x03210002), flashImage(0x02210003)};
    auto a = bringUp(o);
    // A program ID is two words, and both are passed to name an image. The type 4 ID is for the
    // case of a type that has no slot in the wake-up parameters.
    const std::array<std::uint32_t, 2> fw{0x02210001, 1}, bios{0x03210002, 1}, config{0x04000000, 5};

    EXPECT_EQ(IsActiveImage(0, fw), 0u);
    ASSERT_EQ(ActivateImage(0, fw), 0u);
    ASSERT_EQ(ActivateImage(0, bios), 0u);
    EXPECT_EQ(IsActiveImage(0, fw), 1u);
    EXPECT_EQ(IsActiveImage(0, bios), 1u);
    WakeupParams p;
    ASSERT_EQ(ReadWakeupParams(0, p), 0u);
    // The functional firmware ID fills words 0 and 1 and the boot BIOS ID starts at word 3, so
    // activating one leaves the other in place.
    EXPECT_EQ(p.words[0], fw[0]);
    EXPECT_EQ(p.words[1], fw[1]);
    EXPECT_EQ(p.words[3], bios[0]);

    // Counts the commands 0x1B seen so far, the ones that write the wake-up parameters. Comparing
    // two counts shows whether a call wrote anything.
    const auto writes = [&] {
        std::size_t n = 0;
        for (auto c : a->commandsSeen()) n += c == 0x1B;
        return n;
    };
    const auto before = writes();
    EXPECT_EQ(ActivateImage(0, config), kErrNoSlot);
    EXPECT_EQ(writes(), before) << "nothing written for a type without a slot";
    EXPECT_EQ(IsActiveImage(0, config), 0u);

    ASSERT_EQ(DisableBootBios(0), 0u);
    ASSERT_EQ(ReadWakeupParams(0, p), 0u);
    EXPECT_EQ(p.words[3], 0u);
    EXPECT_EQ(p.words[0], fw[0]);

    // The 2 is the program type, the top byte of the ID. Both 0x0221 images go and the boot BIOS
    // image stays, although its slot has just been cleared.
    ASSERT_EQ(DeleteImagesOfType(0, 2), 0u);
    LoadList list;
    ASSERT_EQ(ReadFlashLoadList(0, list), 0u);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.entries[0].progId[0], bios[0]);
    // The deletion by type took this image already, so the adapter itself refuses the command, and
    // its status 2 is kept with the command code for LastMailboxError.
    EXPECT_EQ(DeleteImage(0, fw), kErrMailbox) << "gone already";
    EXPECT_EQ(LastMailboxError().command, 0x1D);
    EXPECT_EQ(LastMailboxError().status, 2);
}

TEST_F(MailboxTest, UnreadableWakeupParametersCountEveryImageActive) {
    fcsim::FcAdapterOptions o;
    o.flash.regionsUnreadable = true;
    bringUp(o);
    // The error is not zero, so a caller that tests the result for nonzero treats the image as
    // active when the parameters cannot be read.
    EXPECT_EQ(IsActiveImage(0, {0x02210001, 1}), kErrMailbox);
    EXPECT_EQ(ActivateImage(0, {0x02210001, 1}), kErrMailbox);
}

TEST_F(MailboxTest, ARegionReadCopiesNoMoreThanTheDestinationHolds) {
    fcsim::FcAdapterOptions o;
    o.flash.regionCount = 200;  // more than any region and than the mailbox carries
    o.flash.regions[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    bringUp(o);
    std::array<std::uint8_t, 12> dst{};
    // The array has 12 bytes but the call is told 8. The four bytes behind them keep 0xEE unless
    // the copy goes past the size it was given.
    dst.fill(0xEE);
    std::uint32_t length = 0;
    ASSERT_EQ(ReadConfigRegion(0, dst.data(), 8, 16, 2, 0, length), 0u);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(dst[7], 8);
    EXPECT_EQ(dst[8], 0xEE);
}

// A memory read longer than the mailbox carries is refused unsent, and it is the last
// mailbox error rather than the command that failed before it.
TEST_F(MailboxTest, ARefusedMemoryReadIsTheLastMailboxError) {
    auto a = bringUp();
    // Leaves a failed 0x1D behind as the last error, so that the refused read below has something
    // to replace.
    EXPECT_EQ(DeleteImage(0, {0x02219999, 1}), kErrMailbox);
    ASSERT_EQ(LastMailboxError().command, 0x1D);
    // One word more than the limit, so the array would hold even the read that must be refused.
    std::array<std::uint32_t, kMaxMemoryWords + 1> words{};
    ASSERT_EQ(ReadAdapterMemory(0, words.data(), 0x100, kMaxMemoryWords), 0u);
    const auto sent = a->commandsSeen().size();
    EXPECT_EQ(ReadAdapterMemory(0, words.data(), 0x100, kMaxMemoryWords + 1), kErrMailbox);
    EXPECT_EQ(a->commandsSeen().size(), sent) << "nothing sent";
    EXPECT_EQ(LastMailboxError().command, 0x17);
    EXPECT_EQ(LastMailboxError().status, 0) << "the status field of the mailbox as built";
}

TEST_F(MailboxTest, TheIeeeAddressAndTheCounters) {
    auto a = bringUp();
    ASSERT_EQ(SetIeeeAddress(0, {0x11223344, 0x5566}), 0u);
    // The value returned tells what came before: 1 after an address change, 2 after ResetAdapter
    // in the next test.
    EXPECT_EQ(SetAdapterState(0, 0), 1) << "taken down for it, then 1";
    std::array<std::uint32_t, 2> words{};
    ASSERT_EQ(ReadIeeeAddress(0, words), 0u);
    EXPECT_EQ(words[0], 0x11223344u);
    EXPECT_EQ(words[1], 0x5566u);
    std::array<std::uint8_t, 48> counters{};
    ASSERT_EQ(ReadStatusCounters(0, counters, false), 0u);
    EXPECT_EQ(wordAt(counters.data(), 4), 1u);
    Mailbox rev{};
    ASSERT_EQ(ReadRevision(0, rev), 0u);
    // Byte 1 of a mailbox is its command code, so this shows that the buffer holds the answer to
    // the revision command.
    EXPECT_EQ(rev[1], 0x11);
    EXPECT_NE(wordAt(rev.data(), 4) & 0x80000000u, 0u);
    Mailbox node{};
    ASSERT_EQ(ReadNodeConfig(0, node), 0u);
    EXPECT_EQ(node[1], 0x02);
}

TEST_F(MailboxTest, TheResetPutsTheMailboxThroughSlimAndReadMemOfOneWordAsksTwo) {
    fcsim::FcAdapterOptions o;
    o.flash.errorWord = 0xE0E0;
    auto a = bringUp(o);
    ASSERT_EQ(ResetAdapter(0), 0u);
    EXPECT_EQ(SetAdapterState(0, 0), 2);
    EXPECT_EQ(WaitAdapterReady(0), 0xE0E0u) << "the error word at SLIM 164";
    // Words at the end of the SLIM window: one word asked as two passes the window's end.
    const std::uint8_t words[8] = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22};
    // Eight bytes from 4088 end exactly at 4096, the end of the window, so this write still fits.
    ASSERT_EQ(WriteMem(0, words, 4088, 8), 0);
    std::uint8_t got[8] = {};
    ASSERT_EQ(ReadMem(0, got, 4088, 8), 0);
    EXPECT_EQ(wordAt(got, 4), 0x22222222u);
    ASSERT_EQ(ReadMem(0, got, 4088, 4), 0);
    EXPECT_EQ(wordAt(got, 0), 0x11111111u);
    // Asked as two words, this read would end at 4100, beyond 4096. It still returns 0, and the
    // buffer reads zero instead of the 0x11111111 left by the read before.
    ASSERT_EQ(ReadMem(0, got, 4092, 4), 0);
    EXPECT_EQ(wordAt(got, 0), 0u) << "two words from 4092 lie past the window";

    std::array<std::uint32_t, 2> words2{};
    ASSERT_EQ(ReadIeeeAddress(0, words2), 0u) << LastMailboxError().status;
    // The last logged mailbox is the address read just made. It came through SLIM, so the reset
    // also ended the use of host memory for mailboxes.
    EXPECT_FALSE(a->mailboxLog().back().fromHostMemory);
}

}  // namespace
