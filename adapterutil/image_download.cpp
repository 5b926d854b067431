/*
 * Writes firmware images and configuration regions from files to an adapter's flash. LoadImage
 * takes the adapter down and picks the path by the file's first word: LoadProgramFile, or
 * LoadAbsoluteImage for images with a fixed load address. Both test size, fit and, where the file
 * carries one, the checksum before the reset and erase, so a file refused there has erased
 * nothing; only then do chunks pass through SLIM, one mailbox command each. A program file that
 * finds the flash full is tried once more after older images are deleted. Errors are 32-bit codes
 * that the message functions turn into text.
 */
#include "adapterutil/image_download.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/base/paths.h"

namespace qnutil {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Image files hold big-endian words, unlike the requests: bytes 12 34 56 78 give 0x12345678.
std::uint32_t bigWord(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// A read of exactly `count` bytes: 0, or the error of a short read.
std::uint32_t readExactly(std::FILE* f, std::uint8_t* into, std::size_t count) {
    if (std::fread(into, 1, count, f) == count) return 0;
    return std::feof(f) ? kErrFileEnd : kErrFileRead;
}

// The file must end at byte `size`.
std::uint32_t checkSize(std::FILE* f, std::uint64_t size) {
    // A seek past the end can succeed, so only reading the last byte proves it is there. For size
    // 100, byte 99 must be read and the next read must fail. The position is left at the end;
    // callers seek before they read on.
    if (size == 0 || std::fseek(f, static_cast<long>(size - 1), SEEK_SET) != 0) return kErrFileRead;
    std::uint8_t b;
    if (std::fread(&b, 1, 1, f) != 1) return std::feof(f) ? kErrFileEnd : kErrFileRead;
    if (std::fread(&b, 1, 1, f) == 1) return kErrFileLong;
    return 0;
}

// The checksum over the first `words` words of the file.
std::uint32_t fileChecksum(std::FILE* f, std::uint64_t words) {
    if (std::fseek(f, 0, SEEK_SET) != 0) return kErrFileRead;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(words * 4));
    if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) return kErrFileShort;
    std::vector<std::uint32_t> w(static_cast<std::size_t>(words));
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = bigWord(bytes.data() + 4 * i);
    // The file's last word cancels the running value, so an intact file comes to 0 and there is no
    // separate sum to compare.
    return ImageChecksum(w.data(), w.size()) == 0 ? 0 : kErrChecksum;
}

// Family codes of program types 2, 3, 6 and 7 by adapter type, and the families of the
// functional firmware that an absolute image may carry (not always the program-file row).
struct FamilyRow {
    std::uint32_t adapterType;
    std::vector<std::uint8_t> type2, type3, type6, type7, absolute;
};
const std::vector<FamilyRow>& familyTable() {
    static const std::vector<FamilyRow> t = {
        {0x1AE5, {0x01, 0x02, 0x09, 0x80}, {0x01}, {0x01, 0x09}, {0x01, 0x09, 0x0A}, {0x01, 0x02, 0x09, 0x80}},
        {0xF700, {0x11, 0x12, 0x90}, {0x11, 0x12, 0x13}, {0x11, 0x12}, {0x11, 0x12, 0x1A}, {0x11, 0x12, 0x90}},
        {0xF800, {0x21, 0x22, 0x23, 0xA0}, {0x21, 0x22, 0x23}, {0x21, 0x22, 0x23}, {0x21, 0x22, 0x23, 0x2A, 0x2B},
         {0x21, 0x22, 0x23, 0xA0}},
        {0xF900, {0x41, 0x42, 0x43, 0xC0}, {0x41, 0x42, 0x43}, {0x41, 0x42, 0x43}, {0x41, 0x42, 0x43, 0x4A, 0x4B},
         {0x41, 0x42, 0x43, 0xC0}},
        {0xF085, {0xB0}, {0x31, 0x32, 0x33}, {0x31}, {0x31, 0x39}, {0xB0}},
        {0xF095, {0xD0}, {0x51, 0x52, 0x53}, {0x51}, {0x51}, {0xC0}},
    };
    return t;
}
const FamilyRow* familyRow(std::uint32_t adapterType) {
    for (const auto& r : familyTable())
        if (r.adapterType == adapterType) return &r;
    return nullptr;
}
bool accepts(const std::vector<std::uint8_t>& codes, std::uint32_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Unlisted adapter types and program types pass; 0xF300 is refused outright. On 0xF700, family
// 0x13 fits as program type 3 but not as type 2.
std::uint32_t programFileFits(int n, std::uint32_t progId0) {
    const std::uint32_t type = GetAdapterType(n);
    if (type == 0xF300) return kErrIncompatible;
    const FamilyRow* row = familyRow(type);
    if (!row) return 0;
    const std::uint32_t code = FamilyCode(progId0);
    switch (ProgramType(progId0)) {
        case 2: return accepts(row->type2, code) ? 0 : kErrIncompatible;
        case 3: return accepts(row->type3, code) ? 0 : kErrIncompatible;
        case 6: return accepts(row->type6, code) ? 0 : kErrIncompatible;
        case 7: return accepts(row->type7, code) ? 0 : kErrIncompatible;
        default: return 0;
    }
}

void say(const ShowText& t, const char* text) {
    if (t) t(text);
}

// Reports a percentage only when it changes.
class Progress {
public:
    explicit Progress(const ShowProgress& p) : p_(p) {}
    void operator()(int v) {
        if (p_ && v != last_) p_(v);
        last_ = v;
    }

private:
    const ShowProgress& p_;
    // Below the percentages reported here, so the first value gets through, even 0 or -1.
    int last_ = -1000;
};

// The chunks of `total` bytes from the file's position go through SLIM with `command`.
std::uint32_t loadChunks(int n, std::FILE* f, std::uint32_t total, std::uint8_t code, std::uint32_t address,
                         bool addressed, std::uint32_t progressBase, Progress& progress) {
    std::uint32_t remaining = total;
    while (remaining > 0) {
        const std::uint32_t count = std::min(remaining, kChunkBytes);
        std::array<std::uint8_t, kChunkBytes> chunk{};
        if (std::fread(chunk.data(), 1, count, f) != count) return kErrFileRead;
        // From the file's big-endian order to little-endian: 12 34 56 78 goes out as 78 56 34 12.
        for (std::uint32_t at = 0; at + 4 <= count; at += 4) std::reverse(chunk.begin() + at, chunk.begin() + at + 4);
        // The count is rounded up to whole words, 5 bytes to 8, and the padding is zero because
        // chunk is new for each pass. The mailbox still names the true count.
        if (WriteMem(n, chunk.data(), kChunkSlimOffset, (count + 3) & ~3u) != 0) return kErrSlimWrite;
        // Lowered before the mailbox is filled, since remaining 0 marks the last chunk with 0x0B
        // in place of 0x0A.
        remaining -= count;
        Mailbox mb{};
        mb[1] = code;
        putWordAt(mb.data(), 4, remaining == 0 ? 0x0B : 0x0A);
        if (addressed) putWordAt(mb.data(), 8, address);
        putWordAt(mb.data(), 12, count);
        putWordAt(mb.data(), 16, kChunkSlimOffset);
        if (auto r = IssueCommand(n, mb, 32, 32)) return r;
        address += count;
        // With 250 of 1,000 bytes left this reports 74, and 99 after the last chunk; the caller
        // adds the 100. The 64-bit product cannot overflow, and the floor of 1 avoids a division
        // by zero.
        progress(99 - static_cast<int>(std::uint64_t{remaining} * 100 / std::max<std::uint32_t>(progressBase, 1)));
    }
    return 0;
}

}  // namespace

// Rotates left by one bit before each XOR, so a word's position counts as well as its value. The
// single word 0x55555555 gives 0: the seed 0xAAAAAAAA rotates to 0x55555555 and cancels it. The
// closing rotation leaves a zero at zero.
std::uint32_t ImageChecksum(const std::uint32_t* words, std::size_t count) {
    const auto rotl = [](std::uint32_t v) { return v << 1 | v >> 31; };
    std::uint32_t c = 0xAAAAAAAA;
    for (std::size_t i = 0; i < count; ++i) c = rotl(c) ^ words[i];
    return rotl(c);
}

// Kind 2 is a file without a closing checksum word: LoadAbsoluteImage then expects 4 bytes less
// and skips the checksum. The case has to match, so Aif counts as kind 1.
int ImageFileKind(const std::string& path) {
    const auto dot = path.find('.');
    if (dot == std::string::npos) return 1;
    const std::string after = path.substr(dot + 1);
    return after == "aif" || after == "AIF" ? 2 : 1;
}

std::size_t ConfigRegionBytes(std::uint32_t region) {
    if (region <= 4) return 60;
    if (region <= 7) return 68;
    if (region == 15) return 12;
    if (region == 16) return 8;
    return 0;
}

std::uint32_t LoadImage(int n, const std::string& path, const ShowText& showText, const ShowProgress& showProgress) {
    say(showText, "Opening File");
    File f(std::fopen(platform::nativePath(path).c_str(), "rb"));
    if (!f) return kErrFileOpen;
    SetAdapterState(n, 2);
    const int kind = ImageFileKind(path);
    std::array<std::uint8_t, 12> first{};
    if (std::fread(first.data(), 1, 4, f.get()) != 4) {
        SetAdapterState(n, 1);
        return kErrFileRead;
    }
    std::rewind(f.get());
    if (bigWord(first.data()) == kAbsoluteImageMark) return LoadAbsoluteImage(n, f.get(), kind, showText, showProgress);
    std::uint32_t r = LoadProgramFile(n, f.get(), showText, showProgress);
    if (r != kStatusFlashFull) return r;
    // No room: the images of the file's own type make way, once.
    std::rewind(f.get());
    if (std::fread(first.data(), 1, first.size(), f.get()) != first.size()) {
        SetAdapterState(n, 1);
        return kErrFileRead;
    }
    // The word at byte 4 is the program id. The answer is not looked at: the second load shows
    // whether enough room came free.
    DeleteImagesOfType(n, ProgramType(bigWord(first.data() + 4)));
    std::rewind(f.get());
    r = LoadProgramFile(n, f.get(), showText, showProgress);
    if (r == kStatusFlashFull) {
        SetAdapterState(n, 1);
        return kErrNoFlash;
    }
    return r;
}

std::uint32_t LoadProgramFile(int n, std::FILE* f, const ShowText& showText, const ShowProgress& showProgress) {
    say(showText, "Reading Header");
    std::array<std::uint8_t, kProgramHeaderBytes> header{};
    if (auto r = readExactly(f, header.data(), header.size())) return r;
    std::array<std::uint32_t, 12> h{};
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = bigWord(header.data() + 4 * i);
    // Covers words 1 to 11, so the ids are checked before they are used. The length in word 0 is
    // left to checkSize and to the whole-file checksum.
    if (ImageChecksum(h.data() + 1, 11) != 0) return kErrChecksum;
    if (auto r = programFileFits(n, h[1])) return r;
    const std::uint32_t length = h[0];
    // Before the checksum, which reserves length bytes of memory: a length the file does not have
    // is refused first.
    if (auto r = checkSize(f, length)) return r;
    say(showText, "Validating Checksum");
    if (auto r = fileChecksum(f, length / 4)) return r;

    say(showText, "Initializing Host Adapter");
    if (auto r = ResetAdapter(n)) return r;
    WaitAdapterReady(n);

    say(showText, "Erasing Sector(s) In Flash ROM");
    Mailbox mb{};
    mb[1] = 0x1C;
    putWordAt(mb.data(), 4, 0x1A);
    putWordAt(mb.data(), 12, length);
    putWordAt(mb.data(), 16, h[1]);
    putWordAt(mb.data(), 20, h[2]);
    int status = 0;
    if (auto r = IssueCommand(n, mb, 24, 24, &status)) {
        // A full flash is kept apart from other failures so that LoadImage can make room and try
        // again.
        if (status != kStatusFlashFull) return r;
        std::rewind(f);
        return kStatusFlashFull;
    }

    say(showText, "Loading Image");
    Progress progress(showProgress);
    progress(0);
    // The checksum left the position elsewhere; the header is part of what goes into flash, so the
    // load starts at byte 0.
    if (std::fseek(f, 0, SEEK_SET) != 0) return kErrFileRead;
    if (auto r = loadChunks(n, f, length, 0x1C, 0, false, length, progress)) return r;
    progress(100);
    const std::uint32_t r = ActivateImage(n, {h[1], h[2]});
    // An image with no slot to activate is still loaded, so kErrNoSlot counts as success.
    return r == kErrNoSlot ? 0 : r;
}

std::uint32_t LoadAbsoluteImage(int n, std::FILE* f, int kind, const ShowText& showText,
                                const ShowProgress& showProgress) {
    say(showText, "Reading Header");
    std::array<std::uint8_t, kAbsoluteHeaderBytes> header{};
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(header.data(), 1, header.size(), f) != header.size())
        return kErrFileRead;
    // Two lengths make up the image. The 64-bit sum keeps 0x80000000 twice from wrapping to 0 and
    // passing the limit below.
    const std::uint64_t l = std::uint64_t{bigWord(header.data() + 20)} + bigWord(header.data() + 24);
    const std::uint64_t size = kAbsoluteHeaderBytes + l + (kind == 1 ? 4 : 0);
    const std::uint32_t load = bigWord(header.data() + 40);
    if (load != 0 && load != 0x20000) return kErrLoadAddress;
    if (l > 0x100000) return kErrFileLong;  // more than any adapter's flash
    if (auto r = checkSize(f, size)) return r;

    // The image directory: the program ids that choose the wake-up slots.
    WakeupParams wakeup;
    bool named = false;
    std::uint32_t functionalFamily = 0;
    // Offset of the directory in the file: 131,200 is 0x20000 + 128, as an image loaded at 0 has
    // the directory 0x20000 further in. 0 means no directory, and the loop is skipped.
    std::uint64_t at = load == 0x20000 ? 128 : (l > 0x20000 ? 131'200 : 0);
    for (int guard = 0; at != 0 && at + 48 <= size && guard < 4096; ++guard) {
        std::array<std::uint8_t, 48> entry{};
        if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0 || std::fread(entry.data(), 1, entry.size(), f) != entry.size())
            break;
        const std::uint32_t next = bigWord(entry.data()), id0 = bigWord(entry.data() + 4), id1 = bigWord(entry.data() + 8);
        if (ProgramType(id0) == 2 && functionalFamily == 0) functionalFamily = FamilyCode(id0);
        // A slot takes two words, the ids of the entry. A later entry for the same slot replaces
        // the earlier one.
        if (const int slot = WakeupSlot(ProgramType(id0)); slot >= 0) {
            wakeup.words[static_cast<std::size_t>(slot)] = id0;
            wakeup.words[static_cast<std::size_t>(slot) + 1] = id1;
            named = true;
        }
        // A zero distance would read the same entry for ever.
        if (next == 0xFFFFFFFF || next == 0) break;
        at += next;
    }

    const std::uint32_t type = GetAdapterType(n);
    if (type == 0xF300) return kErrIncompatible;
    if (load == 0) {
        static const std::pair<std::uint32_t, std::uint32_t> families[] = {
            {0x00, 0x1AE5}, {0x10, 0xF700}, {0x20, 0xF800}, {0x30, 0xF085}, {0x40, 0xF900}, {0x50, 0xF095}};
        if (familyRow(type)) {
            std::array<std::uint8_t, 4> w{};
            if (std::fseek(f, 624, SEEK_SET) != 0 || std::fread(w.data(), 1, 4, f) != 4) return kErrIncompatible;
            // The code is the second byte of the word, at file byte 625: 0x00200000 gives 0x20,
            // which fits 0xF800.
            const std::uint32_t code = (bigWord(w.data()) >> 16) & 0xFF;
            bool fits = false;
            for (const auto& [c, t] : families) fits = fits || (c == code && t == type);
            if (!fits) return kErrIncompatible;
        }
    } else if (const FamilyRow* row = familyRow(type); row && !accepts(row->absolute, functionalFamily)) {
        // Also the answer when the directory has no entry of type 2: the family stays 0, which no
        // row lists.
        return kErrIncompatible;
    }

    say(showText, "Validating Checksum");
    if (kind == 1)
        if (auto r = fileChecksum(f, size / 4)) return r;

    if (std::fseek(f, kAbsoluteHeaderBytes, SEEK_SET) != 0) return kErrFileRead;
    say(showText, "Initializing Host Adapter");
    if (auto r = ResetAdapter(n)) return r;
    WaitAdapterReady(n);

    say(showText, "Erasing Flash ROM Sectors");
    Progress progress(showProgress);
    progress(0);
    // An image for 0x20000 erases up to 0x70000 whatever its length; one for 0 erases just the
    // sectors it covers.
    const std::uint64_t range = load == 0x20000 ? 0x50000 : l;
    for (std::uint64_t a = load; a < load + range; a += kSectorBytes) {
        Mailbox mb{};
        mb[1] = 0x01;
        putWordAt(mb.data(), 4, 0x1A);
        putWordAt(mb.data(), 8, static_cast<std::uint32_t>(a));
        putWordAt(mb.data(), 12, kSectorBytes);
        if (auto r = IssueCommand(n, mb, 24, 24)) return r;
        // Capped because the last sector may reach past the range; the 1 taken off leaves 100 for
        // after the loop.
        const std::uint64_t erased = std::min<std::uint64_t>(a + kSectorBytes - load, range);
        progress(static_cast<int>(100 * erased / range) - 1);
    }
    progress(100);

    say(showText, "Loading Image");
    Progress loading(showProgress);
    loading(0);
    if (auto r = loadChunks(n, f, static_cast<std::uint32_t>(l), 0x01, load, true,
                            static_cast<std::uint32_t>(size > 132 ? size - 132 : 1), loading))
        return r;
    loading(100);

    // Comes last so the slots name the new images only when all chunks have gone through; without
    // a named entry the old parameters stay.
    if (named) {
        say(showText, "Updating Wakeup Parameters");
        WriteWakeupParams(n, wakeup);
    }
    return 0;
}

std::uint32_t DownloadConfigFile(int n, const std::string& path, std::uint32_t region) {
    const std::size_t size = ConfigRegionBytes(region);
    if (size == 0) return kErrRegion | (region & 0xFFFF);
    File f(std::fopen(platform::nativePath(path).c_str(), "rb"));
    if (!f) return kErrFileOpen;
    std::vector<std::uint8_t> bytes(size);
    if (auto r = readExactly(f.get(), bytes.data(), size)) return r;
    return WriteConfigRegion(n, bytes.data(), region, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size));
}

namespace {

// The low 16 bits may carry details such as a region, so only the class is compared; nullptr
// leaves the wording to the caller.
const char* classText(std::uint32_t result) {
    switch (result & 0xFFFF0000) {
        case 0xFFF60000: return "No FLASH Memory Available";
        case 0xFFF70000: return "Incompatible Image";
        case 0xFFF80000: return "Bad Checksum";
        case 0xFFF90000: return "Invalid Image";
        case 0xFFFB0000: return "Error Writing to SLIM";
        default: return nullptr;
    }
}

}  // namespace

std::string ImageDownloadMessage(std::uint32_t result, const std::string& path) {
    char text[600];
    if (result >= kErrMailbox) {
        const MailboxError e = LastMailboxError();
        std::snprintf(text, sizeof text, "Error Issuing Mailbox Command: %04X %04X", e.command, e.status);
        return text;
    }
    if ((result & 0xFFFF0000) == kErrFileOpen) return "Error Opening File " + path;
    if (const char* t = classText(result)) return t;
    std::snprintf(text, sizeof text, "Unknown Error %08lX", static_cast<unsigned long>(result));
    return text;
}

// Words the same classes as ImageDownloadMessage but leaves out the mailbox numbers and the
// unknown code.
std::string ConfigDownloadMessage(std::uint32_t result, const std::string& path) {
    if (result >= kErrMailbox) return "Error Issuing Mailbox Command";
    if ((result & 0xFFFF0000) == kErrFileOpen) return "Error Opening File " + path;
    if (const char* t = classText(result)) return t;
    return "Unknown Error";
}

}  // namespace qnutil
