// Image files and their download through ORVVLNQA into emulated adapters: program files,
// absolute images, configuration files, the checksum, the compatibility rules and the
// messages of a failed download.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "adapterutil/image_download.h"
#include "platform/scsi/scsi_registry.h"
#include "tests/adapterutil/adapter_fixture.h"
#include "tests/adapterutil/partial_port.h"
#include "tests/support/attached_port.h"

namespace {

using namespace qnutil;
using kxtest::flashImage;
using kxtest::programFile;
using kxtest::putBig;

std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = kxtest::root() + "/" + name;
    // The stream is a temporary, destroyed at the end of this statement. The bytes are therefore
    // on disk before the path is returned, and an existing file of that name is replaced.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The mailbox commands of one code the adapter took, as their words 1 to 5.
std::vector<std::array<std::uint32_t, 5>> commandWords(const fcsim::FcAdapter& a, std::uint8_t code) {
    // Word 0 is left out, so index 0 of an entry is mailbox word 1. Entries keep the order of the
    // log, which the tests use to tell an erase from the chunks that follow it.
    std::vector<std::array<std::uint32_t, 5>> r;
    for (const auto& m : a.mailboxLog())
        if (m.command == code) r.push_back({m.word(1), m.word(2), m.word(3), m.word(4), m.word(5)});
    return r;
}

// Runs a download on adapter 0 and keeps what it reported. The load here hides the inherited one
// that starts the driver, but bringUp still reaches that one, as its call is resolved in the base
// class.
class DownloadTest : public kxtest::AdapterUtilTest {
protected:
    std::uint32_t load(const std::string& path) {
        // Both lists are emptied first, so after several loads in one test they hold the reports
        // of the last one alone.
        texts.clear();
        progress.clear();
        return LoadImage(0, path, [this](const std::string& t) { texts.push_back(t); },
                         [this](int p) { progress.push_back(p); });
    }
    std::vector<std::string> texts;
    std::vector<int> progress;
};

TEST(ImageRules, TheChecksumFileKindAndRegionSizes) {
    // The sum starts at 0xAAAAAAAA and, for each word, rotates left by one bit and XORs the word
    // in; a good image ends at 0. For one: the seed rotates to 0x55555555, and XOR with the same
    // word gives 0. For wrong: 0x55555554 rotates to 0xAAAAAAA8, and XOR with 0xAAAAAAAA leaves 2.
    const std::uint32_t one[] = {0x55555555}, two[] = {0, 0xAAAAAAAA}, wrong[] = {1, 0xAAAAAAAA};
    EXPECT_EQ(ImageChecksum(one, 1), 0u);
    EXPECT_EQ(ImageChecksum(two, 2), 0u);
    EXPECT_NE(ImageChecksum(wrong, 2), 0u);
    struct Kind {
        const char* path;
        int kind;
    } kinds[] = {{"C:\\images\\fw.aif", 2}, {"C:\\img.old\\fw.aif", 1}, {"fw.AIF", 2}, {"fw", 1}, {"fw.aifx", 1}, {"fw.prg", 1}};
    // Kind 2 needs exactly ".aif", in either case, from the first dot to the end. In
    // C:\img.old\fw.aif the first dot belongs to the folder, so the file counts as kind 1.
    for (const auto& k : kinds) EXPECT_EQ(ImageFileKind(k.path), k.kind) << k.path;
    // Region 4 is the 15 words of the wake-up parameters, hence 60 bytes. Region 8 shows the
    // answer for a region without a size: 0.
    EXPECT_EQ(ConfigRegionBytes(4), 60u);
    EXPECT_EQ(ConfigRegionBytes(5), 68u);
    EXPECT_EQ(ConfigRegionBytes(15), 12u);
    EXPECT_EQ(ConfigRegionBytes(16), 8u);
    EXPECT_EQ(ConfigRegionBytes(8), 0u);
}

TEST(ImageRules, Messages) {
    // The mailbox case names the last failed command, which an earlier test may have left.
    char mailbox[64];
    std::snprintf(mailbox, sizeof mailbox, "Error Issuing Mailbox Command: %04X %04X", LastMailboxError().command,
                  LastMailboxError().status);
    // The upper half of a result selects the message, and a detail in the lower half, as in
    // 0xFFF90003, doesn't change it. The two functions differ in the last two rows: the
    // configuration text leaves out the number and the mailbox command and status.
    struct Case {
        std::uint32_t result;
        const char* image;
        const char* config;
    } cases[] = {
        {0xFFF60000, "No FLASH Memory Available", "No FLASH Memory Available"},
        {0xFFF70001, "Incompatible Image", "Incompatible Image"},
        {0xFFF80000, "Bad Checksum", "Bad Checksum"},
        {0xFFF90003, "Invalid Image", "Invalid Image"},
        {0xFFFA0000, "Error Opening File C:\\fw.prg", "Error Opening File C:\\fw.prg"},
        {0xFFFB0000, "Error Writing to SLIM", "Error Writing to SLIM"},
        {0xFFFD0000, "Unknown Error FFFD0000", "Unknown Error"},
        {0xFFFF0000, mailbox, "Error Issuing Mailbox Command"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImageDownloadMessage(c.result, "C:\\fw.prg"), c.image);
        EXPECT_EQ(ConfigDownloadMessage(c.result, "C:\\fw.prg"), c.config);
    }
}

TEST_F(DownloadTest, AProgramFileIsErasedLoadedInChunksAndActivated) {
    auto a = bringUp();
    // The second byte of the id, 0x21, is the family and must suit the fixture's default adapter.
    // The length gives two full chunks and a short one.
    const auto file = programFile(0x02210105, 300, "Functional 1.05\n");
    ASSERT_EQ(load(writeFile("fw.prg", file)), 0u);
    EXPECT_EQ(texts, (std::vector<std::string>{"Opening File", "Reading Header", "Validating Checksum",
                                               "Initializing Host Adapter", "Erasing Sector(s) In Flash ROM",
                                               "Loading Image"}));
    // The middle figures fit 99 less the percentage still to send, cut to a whole number: 172 of
    // 300 is 57, giving 42; 44 of 300 is 14, giving 85; nothing left gives 99. The 100 is a
    // separate last report.
    EXPECT_EQ(progress, (std::vector<int>{0, 42, 85, 99, 100})) << "172, 44 and 0 bytes left";

    const auto placed = commandWords(*a, 0x1C);
    // One request with 0x1A in word 1, carrying the length and the program id, and then three
    // chunks.
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(placed[0], (std::array<std::uint32_t, 5>{0x1A, 0, 300, 0x02210105, 1}));
    // Word 1 tells the adapter whether more follows: 0x0A for the full 128-byte chunks, 0x0B for
    // the last one, which holds the remaining 300 - 256 = 44 bytes.
    const std::uint32_t chunks[][2] = {{0x0A, 128}, {0x0A, 128}, {0x0B, 44}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(placed[i + 1][0], chunks[i][0]);
        EXPECT_EQ(placed[i + 1][2], chunks[i][1]);
        EXPECT_EQ(placed[i + 1][3], 256u);
    }
    const auto flash = a->flash().flashImages();
    ASSERT_EQ(flash.size(), 1u);
    EXPECT_EQ(flash[0].bytes, kxtest::adapterOrder(file)) << "the words in the host's order";
    EXPECT_EQ(IsActiveImage(0, {0x02210105, 1}), 1u);
    LoadList list;
    ASSERT_EQ(ReadFlashLoadList(0, list), 0u);
    // The text is found through the pointer in the image's body and ends before the newline that
    // the file has after it.
    EXPECT_EQ(list.entries[0].descriptionText(), "Functional 1.05");
    EXPECT_EQ(SetAdapterState(0, 0), 2) << "the caller re-initialises the adapter";
}

TEST_F(DownloadTest, AHandMadeProgramFilePinsTheChecksumRule) {
    // 52 bytes: length, a test program's id 0, words 2-10 zero, the header's checksum word,
    // the file's checksum word.
    std::vector<std::uint8_t> file(52, 0);
    // The length word is big-endian, so 52 (0x34) goes into its last byte.
    file[3] = 0x34;
    // This word covers words 1 to 10. They are all zero, so the seed just rotates ten times and is
    // 0xAAAAAAAA again; one more rotation gives the value stored here.
    putBig(file, 44, 0x55555555);
    // Worked out by hand, so that a mistake shared by fixChecksum and the utility would show. Word
    // 0 turns the sum into 0x55555561, the ten zero words rotate it to 0x55558555, and word 11
    // makes it 0xFFFE5FFF. Rotated once more, that is 0xFFFCBFFF.
    putBig(file, 48, 0xFFFCBFFF);
    auto a = bringUp();
    ASSERT_EQ(load(writeFile("test.prg", file)), 0u) << "a test program has no wake-up slot: still loaded";
    ASSERT_EQ(a->flash().flashImages().size(), 1u);
    // Changes one bit of the file's checksum word itself; the header's word stays right, so the
    // last word alone decides the refusal.
    file[49] ^= 1;
    EXPECT_EQ(load(writeFile("bad.prg", file)), kErrChecksum);
}

TEST_F(DownloadTest, FilesThatAreRefused) {
    auto file = programFile(0x02210001);
    auto badSum = file;
    // Byte 200 lies in the body, beyond the words 1 to 10 that the header's checksum covers, so
    // just the file's checksum is wrong.
    badSum[200] ^= 0x40;
    auto shortLength = file;
    // Word 0 is outside the header's checksum but inside the file's, which no longer fits either.
    // The expected kErrFileLong shows that the length is judged before the checksum.
    putBig(shortLength, 0, 296);
    auto badHeader = file;
    badHeader[12] ^= 1;
    // stateAfter is what SetAdapterState returns after the load. Just the empty file ends with 1;
    // the other refusals, half a header included, end with 2.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t result;
        const char* message;
        int stateAfter;
    } cases[] = {
        {"a bad checksum", badSum, kErrChecksum, "Bad Checksum", 2},
        {"a bad header checksum", badHeader, kErrChecksum, "Bad Checksum", 2},
        {"a length word 4 short", shortLength, kErrFileLong, "Invalid Image", 2},
        {"another adapter family", programFile(0x02410001), kErrIncompatible, "Incompatible Image", 2},
        {"an empty file", {}, kErrFileRead, "Invalid Image", 1},
        {"half a header", std::vector<std::uint8_t>(file.begin(), file.begin() + 20), kErrFileEnd, "Invalid Image", 2},
    };
    auto a = bringUp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetAdapterState(0, 0);
        const std::uint32_t r = load(writeFile("x.prg", c.bytes));
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(ImageDownloadMessage(r, "x.prg"), c.message);
        EXPECT_EQ(SetAdapterState(0, 0), c.stateAfter);
        // Puts the adapter back into state 1 for the next case, so that stateAfter shows the
        // effect of that case's own load and not the 2 left by the one before.
        SetAdapterState(0, 1);
    }
    EXPECT_TRUE(a->flash().flashImages().empty());
    EXPECT_TRUE(commandWords(*a, 0x1C).empty()) << "nothing reached the flash";
    EXPECT_EQ(load(kxtest::root() + "/missing.prg"), kErrFileOpen);

    // A bad checksum leaves the adapter down until the utility ends.
    SetAdapterState(0, 0);
    ASSERT_EQ(load(writeFile("bad.prg", badSum)), kErrChecksum);
    bool up = false;
    // The record belongs to the running driver, so it is read inside the port's serialised
    // section, not directly from the test's thread.
    platform::scsiport::runSerialised(extensions().at(0), [&] { up = record().rt.adapterState == 1; });
    EXPECT_FALSE(a->sli2Active() && up);
    // Closing the utility's adapters is what ends the down state. The driver then needs time on
    // the test clock to reach state 1 again, hence the wait that follows.
    CloseAdapters();
    EXPECT_TRUE(runClockUntil(extensions().at(0), [](orvvlnqa::AdapterRecord& r) { return r.rt.adapterState == 1; }));
}

TEST_F(DownloadTest, AFullFlashMakesWayForTheSameTypeOnceAndOnlyOnce) {
    struct Case {
        const char* what;
        std::uint32_t occupant;
        std::uint32_t result;
        int stateAfter;
    } cases[] = {
        {"an older image of the same type", 0x02210001, 0u, 2},
        {"an image of another type", 0x03210001, kErrNoFlash, 1},
    };
    std::vector<fcsim::FcAdapterOptions> options;
    for (const auto& c : cases) {
        fcsim::FcAdapterOptions o;
        // 600 bytes hold the 400-byte occupant or the new 300-byte image but not both (700), so
        // the first request for space fails on both adapters.
        o.flash.programArea = 600;
        o.flash.flashImages = {flashImage(c.occupant, 400)};
        options.push_back(o);
    }
    auto adapters = bringUp(options);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The utility numbers adapters by port, which need not follow the order of plugging, so
        // the index of the case can't be used as the adapter's number.
        const int n = number(i);
        const std::string path = writeFile("new.prg", programFile(0x02210002, 300));
        EXPECT_EQ(LoadImage(n, path), cases[i].result);
        EXPECT_EQ(SetAdapterState(n, 0), cases[i].stateAfter);
        EXPECT_EQ(commandWords(*adapters[i], 0x1C)[0][0], 0x1Au);
        // 0x1D removes the old image. It is sent once where the top byte of the ids agrees (0x02
        // and 0x02) and not at all where it differs (0x03), so an image of another type is left
        // alone.
        EXPECT_EQ(commandWords(*adapters[i], 0x1D).size(), i == 0 ? 1u : 0u);
        if (cases[i].result) {
            EXPECT_EQ(ImageDownloadMessage(cases[i].result, path), "No FLASH Memory Available");
        }
        SetAdapterState(n, 1);
    }
    EXPECT_EQ(adapters[0]->flash().flashImages().at(0).progId[0], 0x02210002u);
    EXPECT_EQ(adapters[1]->flash().flashImages().at(0).progId[0], 0x03210001u);

    // The firmware's 241 comes back as the result, the mailbox as it was sent.
    Mailbox mb{};
    // The mailbox is an array of bytes: byte 1 is the command code, and offsets 4 and 12 are words
    // 1 and 3, the same request for space that a download sends first. The length 0x100000 can't
    // fit into 600 bytes.
    mb[1] = 0x1C;
    putWordAt(mb.data(), 4, 0x1A);
    putWordAt(mb.data(), 12, 0x100000);
    // Kept to show that a refused command leaves the caller's buffer untouched: the status comes
    // back through the return value alone.
    const Mailbox sent = mb;
    EXPECT_EQ(IssueMbox(number(1), mb, 24, 24), 241);
    EXPECT_EQ(mb, sent);
}

TEST_F(DownloadTest, ConfigurationDataLoadsOnAnyFamilyButNotOnAnF300) {
    fcsim::FcAdapterOptions o;
    o.deviceId = 0xF700;
    auto a = bringUp(o);
    // Family byte 0x99 would be wrong for a program; with type 0x04 in the top byte the file is
    // accepted all the same.
    const std::string path = writeFile("cfg.prg", programFile(0x04990001, 200));
    EXPECT_EQ(LoadImage(0, path), 0u) << "no family test; no wake-up slot, still a success";
    EXPECT_EQ(a->flash().flashImages().size(), 1u);
    CloseAdapters();

    Snapshot snap{};
    // This byte of the snapshot is what makes the partial port count as an F300.
    snap[203] = 0xF3;
    auto f300 = std::make_shared<kxtest::PartialPort>(snap);
    // The emulated adapter's port is removed first, so that the enumeration finds one adapter and
    // number 0 means the F300.
    platform::detachScsiPort(platform::scsiPortNumbers().at(0));
    kxtest::attachScsiPort(f300);
    AdapterInfoTable infos{};
    ASSERT_EQ(EnumerateAdapters(infos), 1);
    EXPECT_EQ(LoadImage(0, path), kErrIncompatible);
}

// An absolute image: its 128-byte header (lengths at words 5 and 6, load address at word 10)
// and an image directory of two entries at byte 128.
std::vector<std::uint8_t> absoluteImage(std::uint32_t load, std::uint32_t length, int kind, std::uint32_t family = 0x21) {
    // Header, image and, for kind 1 alone, a checksum word. The length must be a multiple of 4 for
    // that word to be aligned, at least 100 for the two length words, and it leaves room for the
    // directory's 60 bytes at 0x20000.
    std::vector<std::uint8_t> f(128 + length + (kind == 1 ? 4 : 0), 0);
    putBig(f, 0, kAbsoluteImageMark);
    // The length is split over two header words, so a reader that takes just one of them comes out
    // 100 bytes short or nearly empty.
    putBig(f, 20, length - 100);
    putBig(f, 24, 100);
    putBig(f, 40, load);
    for (std::size_t i = 128; i < 128 + length; ++i) f[i] = static_cast<std::uint8_t>(i * 13);
    // Entries are linked by their first word: 48 leads from byte 128 to byte 176, and 0xFFFFFFFF
    // there ends the list. The next two words are the program id, with the family in bits 16 to
    // 23: 0x21 gives 0x02210101.
    if (load == 0x20000) {
        putBig(f, 128, 48);
        putBig(f, 132, 0x02000101 | family << 16);
        putBig(f, 136, 7);
        putBig(f, 176, 0xFFFFFFFF);
        putBig(f, 180, 0x06210202);
        putBig(f, 184, 8);
    } else if (128 + length >= 628) {
        // An image loaded at 0 names its family in its directory; a shorter one has none.
        putBig(f, 624, family << 16);
    }
    // Unlike a program file, there is one sum, and it starts at byte 0, so the 128-byte header is
    // covered as well.
    if (kind == 1) kxtest::fixChecksum(f, 0, f.size() - 4);
    return f;
}

TEST_F(DownloadTest, AnAbsoluteImageAt0x20000ErasesFiveSectorsAndNamesItsImagesInTheWakeupParameters) {
    fcsim::FcAdapterOptions o;
    o.flash.regions[4] = std::vector<std::uint8_t>(60, 0x77);  // every slot and the flags in use
    auto a = bringUp(o);
    const auto file = absoluteImage(0x20000, 1000, 1);
    ASSERT_EQ(load(writeFile("fw.awc", file)), 0u);
    EXPECT_EQ(texts, (std::vector<std::string>{"Opening File", "Reading Header", "Validating Checksum",
                                               "Initializing Host Adapter", "Erasing Flash ROM Sectors",
                                               "Loading Image", "Updating Wakeup Parameters"}));
    const auto flash = a->flash();
    // Five sectors of 0x10000 bytes, the whole range from 0x20000 to 0x6FFFF, although the image
    // has just 1000 bytes.
    EXPECT_EQ(flash.erasedSectors(), (std::vector<std::uint32_t>{0x20000, 0x30000, 0x40000, 0x50000, 0x60000}));
    const auto writes = commandWords(*a, 0x01);
    // Five erases and then eight chunks, since 1000 bytes make seven of 128 and a rest. The last
    // chunk starts at 7 * 128 = 896 and has 104 bytes.
    ASSERT_EQ(writes.size(), 5u + 8u);
    EXPECT_EQ(writes[5][1], 0x20000u);
    EXPECT_EQ(writes.back(), (std::array<std::uint32_t, 5>{0x0B, 0x20000 + 896, 104, 256, 0}));
    // Flash offset 200 holds file byte 328, which is 128 + 200: the file's header is skipped and
    // not written.
    EXPECT_EQ(flash.readWord(0x20000 + 200), static_cast<std::uint32_t>(file[328]) << 24 | file[329] << 16 | file[330] << 8 | file[331]);
    EXPECT_EQ(flash.readWord(0x6FFFC), 0xFFFFFFFFu) << "erased past the image";
    WakeupParams p;
    ASSERT_EQ(ReadWakeupParams(0, p), 0u);
    // The first byte of an id picks its slot: 0x02 goes to words 0 and 1, 0x06 to words 5 and 6.
    // The words not listed here are zero, so none of the 0x77 bytes may survive.
    const std::array<std::uint32_t, 15> wanted{0x02210101, 7, 0, 0, 0, 0x06210202, 8};
    EXPECT_EQ(p.words, wanted) << "the slots the directory does not name are zeroed";
}

TEST_F(DownloadTest, AbsoluteImagesThatAreRefused) {
    // The last letters of the names matter: "d.awc" is read as kind 1 and so runs out of bytes at
    // the missing checksum word, while "f.aif" is kind 2 and its damaged byte goes unnoticed.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* name;
        std::uint32_t result;
    } cases[] = {
        {"another load address", absoluteImage(0x10000, 400, 1), "a.awc", kErrLoadAddress},
        {"family F700 at address 0", absoluteImage(0, 700, 1, 0x10), "b.awc", kErrIncompatible},
        {"a directory of family F900", absoluteImage(0x20000, 400, 1, 0x41), "c.awc", kErrIncompatible},
        {"kind 1 without its checksum word", absoluteImage(0x20000, 400, 2), "d.awc", kErrFileEnd},
        {"a bad checksum", [] { auto f = absoluteImage(0x20000, 400, 1); f[300] ^= 1; return f; }(), "e.awc", kErrChecksum},
        {"kind 2 has no checksum", [] { auto f = absoluteImage(0x20000, 400, 2); f[300] ^= 1; return f; }(), "f.aif", 0},
        {"family F800 at address 0", absoluteImage(0, 700, 1, 0x20), "g.awc", 0},
    };
    bringUp();
    // The kind is read from the first "." of the path as given: names without a folder.
    ASSERT_EQ(chdir(kxtest::root().c_str()), 0);
    // One adapter takes all the cases in turn without a reset between them, so the two accepted
    // files at the end also show that earlier refusals don't block a later download.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(c.name, c.bytes);
        EXPECT_EQ(load(c.name), c.result);
    }
}

// The functional firmware that an absolute image may carry follows its own row, which for
// the F095 is not the program files' one.
TEST_F(DownloadTest, TheAbsoluteImageFamiliesByAdapterType) {
    struct Case {
        std::uint16_t adapter;
        std::uint32_t family;
        std::uint32_t result;
    } cases[] = {
        {0xF095, 0xC0, 0},
        {0xF095, 0xD0, kErrIncompatible},
        {0xF095, 0x51, kErrIncompatible},
        {0xF900, 0xC0, 0},
        {0xF800, 0xA0, 0},
        {0xF800, 0xC0, kErrIncompatible},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.adapter << " with family " << c.family);
        fcsim::FcAdapterOptions o;
        o.deviceId = c.adapter;
        bringUp(o);
        // The family is put into the first directory entry of an image for 0x20000, with a valid
        // checksum, so a refusal can come from the family alone.
        EXPECT_EQ(load(writeFile("fw.awc", absoluteImage(0x20000, 400, 1, c.family))), c.result);
        // load always uses adapter 0, so the old adapter is closed and unplugged before the next
        // type is brought up.
        CloseAdapters();
        unplugAll();
    }
}

TEST_F(DownloadTest, ConfigurationFiles) {
    auto a = bringUp();
    std::vector<std::uint8_t> ieee{1, 2, 3, 4, 5, 6, 7, 8};
    // Eight bytes is the exact size of region 16. The data arrives in the file's own byte order,
    // without the 4-byte reversal that program files go through.
    ASSERT_EQ(DownloadConfigFile(0, writeFile("ieee.cfl", ieee), 16), 0u);
    EXPECT_EQ(a->flash().region(16), ieee);
    std::vector<std::uint8_t> r5(68);
    // Distinct bytes, none of them zero, so a lost, moved or cleared byte shows in the comparison.
    for (std::size_t i = 0; i < r5.size(); ++i) r5[i] = static_cast<std::uint8_t>(i + 1);
    ASSERT_EQ(DownloadConfigFile(0, writeFile("r5.cfl", r5), 5), 0u);
    EXPECT_EQ(a->flash().region(5), r5) << "all 68 bytes reach the adapter through SLIM";
    // Region 5 needs 68 bytes; a file of 60 ends too early and is refused, not padded.
    const std::uint32_t shortFile = DownloadConfigFile(0, writeFile("short.cfl", std::vector<std::uint8_t>(60)), 5);
    EXPECT_EQ(shortFile, kErrFileEnd);
    EXPECT_EQ(ConfigDownloadMessage(shortFile, "short.cfl"), "Invalid Image");
    // The region is judged before the file is opened: this file doesn't exist, yet the result is
    // not kErrFileOpen but a code with the region number 9 in its lower half. Region 4 below is
    // valid, so there the missing file is reported.
    EXPECT_EQ(DownloadConfigFile(0, "nowhere.cfl", 9), 0xFFF30009u);
    EXPECT_EQ(DownloadConfigFile(0, kxtest::root() + "/nowhere.cfl", 4), kErrFileOpen);
}

}  // namespace
