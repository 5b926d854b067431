/*
 * Builds mailbox commands for an adapter's firmware, sends them and unpacks the answers. A request
 * starts as a zeroed mailbox, gets its parameters word by word and goes through IssueCommand,
 * which turns a nonzero status into kErrMailbox and keeps it in one record shared by all adapters.
 * The larger operations are built from these commands: the load list walk reads adapter memory
 * piece by piece, and a change of start-up image reads the wake-up parameters, alters one slot and
 * writes the whole set back. Reset and ready wait bypass the mailbox and work on registers
 * directly.
 */
#include "adapterutil/mailbox_commands.h"

#include <algorithm>
#include <cstdio>

#include "fcminiport/adapter/adapter_settings.h"

namespace qnutil {

namespace {

constexpr std::size_t kMailboxDataAt = 20;  // word 5, where answers and region data stand

MailboxError& lastError() {
    static MailboxError e;
    return e;
}

// Byte 1 carries the command code. The rest starts at zero, so a parameter word that a caller does
// not set goes out as 0.
Mailbox command(std::uint8_t code) {
    Mailbox mb{};
    mb[1] = code;
    return mb;
}
void setWord(Mailbox& mb, std::size_t k, std::uint32_t v) { putWordAt(mb.data(), 4 * k, v); }
std::uint32_t word(const Mailbox& mb, std::size_t k) { return wordAt(mb.data(), 4 * k); }

std::uint32_t run(int n, Mailbox& mb, std::uint32_t in, std::uint32_t out) { return IssueCommand(n, mb, in, out); }

// One entry of a load list at the cursor, with its description.
std::uint32_t fetchDescription(int n, LoadListEntry& e, bool flash) {
    // Free space is tested before the type, because an id of 0 would otherwise pass for type 0 and
    // 0xFFFFFFFF for type 255.
    const std::uint32_t w0 = e.progId[0];
    std::string text;
    if (IsFreeSpace(w0)) {
        text = "<Available>";
    } else if (ProgramType(w0) > 7) {
        text = "<Unknown>";
    } else {
        // In flash the program follows a 48-byte header. The pointer to its description stands at
        // byte 4 of a type 0 program and at byte 8 of the other types.
        const std::uint32_t base = e.start + (flash ? 48 : 0);
        std::uint32_t at = 0;
        if (auto r = ReadAdapterMemory(n, &at, base + (ProgramType(w0) == 0 ? 4 : 8), 1)) return r;
        at &= ~3u;
        // The pointer holds an address from the program's own link base, kept at byte 28 of the
        // header, and must be moved to where the program lies in flash. With start 0x1000 the base
        // is 0x1030; a link base of 0x20000 and a pointer of 0x20100 give 0x1130. Unsigned
        // wrap-around makes this work for a move in either direction.
        if (flash) {
            std::uint32_t linked = 0;
            if (auto r = ReadAdapterMemory(n, &linked, e.start + 28, 1)) return r;
            at += base - linked;
        }
        std::array<std::uint32_t, 6> words{};
        if (auto r = ReadAdapterMemory(n, words.data(), at, 6)) return r;
        bool ended = false;
        for (std::size_t i = 0; i < kDescriptionChars && !ended; ++i) {
            const std::uint32_t w = words[i / 4];
            // Type 3 keeps its text low byte first, the others high byte first: the word
            // 0x41424344 reads "DCBA" for type 3 and "ABCD" otherwise.
            const unsigned shift = ProgramType(w0) == 3 ? 8 * (i % 4) : 8 * (3 - i % 4);
            const char c = static_cast<char>(w >> shift);
            if (c == '\0' || c == '\n') ended = true;
            else text += c;
        }
        if (!ended) text.clear();  // 24 characters and no end: not a description
    }
    // The array has one character more than can be copied, so the text stays terminated even at
    // full length.
    e.description.fill('\0');
    std::copy_n(text.begin(), std::min(text.size(), kDescriptionChars), e.description.begin());
    return 0;
}

// Walks a linked list that closes on its own head: an entry whose next equals the head is the
// last. At most kLoadListEntries are taken, which also ends a walk over links that never return to
// the head. After a failed read the list keeps the entries completed so far.
std::uint32_t readLoadList(int n, LoadList& list, std::uint32_t head, bool flash) {
    list = {};
    std::uint32_t cursor = 0;
    while (list.count < kLoadListEntries) {
        if (cursor == head) break;
        // The cursor starts at 0, so the first pass fetches the first entry's address from the
        // head. A head that points to itself is an empty list, answered with 1.
        if (cursor == 0) {
            if (auto r = ReadAdapterMemory(n, &cursor, head, 1)) return r;
            if (cursor == head) return 1;
        }
        LoadListEntry& e = list.entries[list.count];
        std::array<std::uint32_t, 9> w{};
        // A flash entry is 6 words with the program id in words 4 and 5; a RAM entry is 9 words
        // with the id in words 7 and 8.
        if (auto r = ReadAdapterMemory(n, w.data(), cursor, flash ? 6 : 9)) return r;
        e.next = w[0];
        e.previous = w[1];
        e.start = w[2];
        e.length = w[3];
        e.progId = flash ? std::array<std::uint32_t, 2>{w[4], w[5]} : std::array<std::uint32_t, 2>{w[7], w[8]};
        if (auto r = fetchDescription(n, e, flash)) return r;
        ++list.count;
        cursor = e.next;
    }
    return 0;
}

}  // namespace

MailboxError LastMailboxError() { return lastError(); }

std::uint32_t IssueCommand(int n, Mailbox& mb, std::uint32_t in, std::uint32_t out, int* status) {
    const int r = IssueMbox(n, mb, in, out);
    if (status) *status = r;
    if (r == 0) return 0;
    // Only a failure is recorded. A success leaves the previous record standing, so
    // LastMailboxError tells something about a call only if that call returned kErrMailbox.
    lastError() = {mb[1], static_cast<std::uint16_t>(r)};
    return kErrMailbox;
}

// A slot is two words, both halves of a program id. Type 3 therefore takes words 3 and 4, the pair
// DisableBootBios clears.
int WakeupSlot(std::uint32_t programType) {
    switch (programType) {
        case 2: return 0;
        case 3: return 3;
        case 6: return 5;
        case 7: return 7;
        default: return -1;
    }
}

std::uint32_t ReadNodeConfig(int n, Mailbox& mbox) {
    Mailbox mb = command(0x02);
    for (int k = 1; k <= 3; ++k) setWord(mb, static_cast<std::size_t>(k), 0xFFFFFFFF);
    if (auto r = run(n, mb, 40, 40)) return r;
    // The caller's mailbox is replaced only after success; on an error it keeps its old contents.
    mbox = mb;
    return 0;
}

std::uint32_t ReadStatusCounters(int n, std::array<std::uint8_t, 48>& out, bool clear) {
    Mailbox mb = command(0x0E);
    setWord(mb, 1, clear ? 1 : 0);
    if (auto r = run(n, mb, 12, 52)) return r;
    // The counters follow the first word: 4 + 48 bytes make the 52 asked for above.
    std::copy_n(mb.begin() + 4, out.size(), out.begin());
    return 0;
}

std::uint32_t ReadRevision(int n, Mailbox& mbox) {
    Mailbox mb = command(0x11);
    setWord(mb, 1, 0x80000000u);
    if (auto r = run(n, mb, 92, 92)) return r;
    mbox = mb;
    return 0;
}

std::uint32_t ReadLinkStatus(int n, std::array<std::uint8_t, 40>& out) {
    Mailbox mb = command(0x12);
    if (auto r = run(n, mb, 8, 44)) return r;
    std::copy_n(mb.begin() + 4, out.size(), out.begin());
    return 0;
}

std::uint32_t ReadAdapterMemory(int n, std::uint32_t* dst, std::uint32_t address, std::uint32_t count) {
    Mailbox mb = command(0x17);
    // More words than the adapter's part of the mailbox holds after word 5 cannot come back:
    // refused unsent, as a failed command of its own so that its message names it.
    if (count > kMaxMemoryWords) {
        lastError() = {mb[1], 0};
        return kErrMailbox;
    }
    mb[0] |= 0x02;
    setWord(mb, 1, 1);
    setWord(mb, 3, address & ~3u);
    setWord(mb, 4, count);
    if (auto r = run(n, mb, 24, 24 + 4 * count)) return r;
    for (std::uint32_t i = 0; i < count; ++i) dst[i] = word(mb, 5 + i);
    return 0;
}

// Shares command code 0x17 with ReadAdapterMemory; word 1 set to 2 instead of 1 selects a region.
// The count goes out in words but comes back in bytes: the wake-up parameters ask for 15 and hold
// 60 bytes. The length handed back is the number of bytes really copied.
std::uint32_t ReadConfigRegion(int n, std::uint8_t* dst, std::size_t dstBytes, std::uint32_t region,
                               std::uint32_t count, std::uint32_t offset, std::uint32_t& length) {
    Mailbox mb = command(0x17);
    setWord(mb, 1, 2);
    setWord(mb, 2, offset << 16 | (region & 0xFFFF));
    setWord(mb, 4, count);
    if (auto r = run(n, mb, 20, 120)) return r;
    // The byte count is the adapter's: no more than the caller's buffer and the mailbox hold.
    const std::size_t l = std::min<std::size_t>({word(mb, 4), dstBytes, kMailboxBytes - kMailboxDataAt});
    std::copy_n(mb.begin() + kMailboxDataAt, l, dst);
    length = static_cast<std::uint32_t>(l);
    return 0;
}

std::uint32_t WriteConfigRegion(int n, const std::uint8_t* src, std::uint32_t region, std::uint32_t length,
                                std::uint32_t value) {
    // Data past the mailbox's end cannot be sent: such a region is not supported.
    if (length > kMailboxBytes - kMailboxDataAt) return kErrRegion | (region & 0xFFFF);
    // Past this point the length fits, which keeps the copy below inside the mailbox. A refused
    // region 4 would have answered 0xFFF30004, without touching the last mailbox error.
    Mailbox mb = command(0x1B);
    setWord(mb, 1, 2);
    setWord(mb, 2, length << 16 | (region & 0xFFFF));
    setWord(mb, 4, value);
    std::copy_n(src, length, mb.begin() + kMailboxDataAt);
    // The whole data must reach the adapter when the mailbox goes through SLIM.
    return run(n, mb, static_cast<std::uint32_t>(kMailboxDataAt) + length, 120);
}

std::uint32_t ReadWakeupParams(int n, WakeupParams& params) {
    // The buffer starts at zero, so words beyond a shorter answer read as 0.
    std::array<std::uint8_t, kWakeupBytes> bytes{};
    std::uint32_t length = 0;
    if (auto r = ReadConfigRegion(n, bytes.data(), bytes.size(), 4, 15, 0, length)) return r;
    for (std::size_t i = 0; i < params.words.size(); ++i) params.words[i] = wordAt(bytes.data(), 4 * i);
    return 0;
}

std::uint32_t WriteWakeupParams(int n, const WakeupParams& params) {
    Mailbox mb = command(0x1B);
    setWord(mb, 1, 2);
    // Length and region packed as in WriteConfigRegion: 0x3C is 60 bytes, 4 the region.
    setWord(mb, 2, 0x003C0004);
    setWord(mb, 4, kWakeupBytes);
    for (std::size_t i = 0; i < params.words.size(); ++i) setWord(mb, 5 + i, params.words[i]);
    return run(n, mb, 128, 16);
}

std::uint32_t ReadIeeeAddress(int n, std::array<std::uint32_t, 2>& words) {
    std::array<std::uint8_t, 8> bytes{};
    std::uint32_t length = 0;
    if (auto r = ReadConfigRegion(n, bytes.data(), bytes.size(), 16, 2, 0, length)) return r;
    words = {wordAt(bytes.data(), 0), wordAt(bytes.data(), 4)};
    return 0;
}

std::uint32_t SetIeeeAddress(int n, const std::array<std::uint32_t, 2>& words) {
    // The adapter is in state 2 while the address changes and returns to state 1 even when the
    // command fails; the command's result is therefore held until after that.
    SetAdapterState(n, 2);
    Mailbox mb = command(0x98);
    setWord(mb, 1, fcadapter::ieeeAddressGuard());
    setWord(mb, 2, words[0]);
    setWord(mb, 3, words[1]);
    const std::uint32_t r = run(n, mb, 32, 32);
    SetAdapterState(n, 1);
    return r;
}

std::uint32_t DeleteImage(int n, const std::array<std::uint32_t, 2>& progId) {
    Mailbox mb = command(0x1D);
    setWord(mb, 1, 1);
    setWord(mb, 2, progId[0]);
    setWord(mb, 3, progId[1]);
    return run(n, mb, 16, 8);
}

// The PCI device id decides where it can: any 0xF3xx counts as 0xF300. Otherwise bits 12 to 27 of
// a word in adapter memory tell the type, so 0x00021000 gives 0x0021 and 0xF800.
std::uint32_t GetAdapterType(int n) {
    const std::uint32_t pci = AdapterInfoOf(n).pciId;
    const std::uint32_t device = pci >> 16;
    if ((device & 0xFF00) == 0xF300) return 0xF300;
    if (device == 0xF085 || device == 0xF095) return device;
    std::uint32_t w = 0;
    // A failed read puts its error code in place of the word. 0xFFFF0000 yields 0xFFF0, which
    // matches no case and ends as kErrUnknownType.
    if (auto r = ReadAdapterMemory(n, &w, kAdapterTypeWordAddress, 1)) w = r;
    switch ((w >> 12) & 0xFFFF) {
        case 0x0020: return 0xF700;
        case 0x0021:
        case 0x0025: return 0xF800;
        case 0x0026:
        case 0x0028: return 0xF900;
        case 0x1ACC: return 0x1AE5;
        default: return kErrUnknownType;
    }
}

std::uint32_t ResetAdapter(int n) {
    SetAdapterState(n, 2);
    if (WriteCtlReg(n, 0x08000000, 12) != 0 || WriteCtlReg(n, 0, 12) != 0) return kErrResetWrite;
    return 0;
}

// Waits for two status bits one after the other, with at most 500 reads for each. A bit that never
// comes up is not reported; the result is the error word from the last read that worked, or 0.
std::uint32_t WaitAdapterReady(int n) {
    std::uint32_t error = 0;
    for (std::uint32_t bit : {0x00400000u, 0x00800000u}) {
        for (int i = 0; i < 500; ++i) {
            std::uint32_t status = 0;
            if (ReadCtlReg(n, status, 8) == 0 && (status & bit)) break;
        }
        std::array<std::uint8_t, 4> w{};
        if (ReadMem(n, w.data(), kErrorWordOffset, 4) == 0) error = wordAt(w.data(), 0);
    }
    return error;
}

std::uint32_t ReadFlashLoadList(int n, LoadList& list) { return readLoadList(n, list, kFlashListHead, true); }
std::uint32_t ReadRamLoadList(int n, LoadList& list) { return readLoadList(n, list, kRamListHead, false); }

std::uint32_t DeleteImagesOfType(int n, std::uint32_t type) {
    LoadList list;
    // An empty list (1) is no error here: its count is 0 and the loop does nothing. Deleting goes
    // by program id, so the list read beforehand serves for the whole loop, which stops at the
    // first failure.
    if (auto r = ReadFlashLoadList(n, list); r != 0 && r != 1) return r;
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const auto& e = list.entries[i];
        if (IsFreeSpace(e.progId[0]) || ProgramType(e.progId[0]) != type) continue;
        if (auto r = DeleteImage(n, e.progId)) return r;
    }
    return 0;
}

std::uint32_t ActivateImage(int n, const std::array<std::uint32_t, 2>& progId) {
    WakeupParams p;
    if (auto r = ReadWakeupParams(n, p)) return r;
    const int slot = WakeupSlot(ProgramType(progId[0]));
    if (slot < 0) return kErrNoSlot;
    // Only the two words of this type's slot change; the images chosen for other types are written
    // back as they were read.
    p.words[static_cast<std::size_t>(slot)] = progId[0];
    p.words[static_cast<std::size_t>(slot) + 1] = progId[1];
    return WriteWakeupParams(n, p);
}

std::uint32_t DisableBootBios(int n) {
    WakeupParams p;
    if (auto r = ReadWakeupParams(n, p)) return r;
    p.words[3] = p.words[4] = 0;
    return WriteWakeupParams(n, p);
}

std::uint32_t IsActiveImage(int n, const std::array<std::uint32_t, 2>& progId) {
    WakeupParams p;
    // Unreadable wake-up parameters count every image as active.
    if (auto r = ReadWakeupParams(n, p)) return r;
    const int slot = WakeupSlot(ProgramType(progId[0]));
    if (slot < 0) return 0;
    // The first id word alone decides. Callers should treat any nonzero answer as active, since a
    // read error arrives the same way.
    return p.words[static_cast<std::size_t>(slot)] == progId[0] ? 1 : 0;
}

std::string ProgramTypeName(std::uint32_t progIdWord0) {
    static const char* const names[] = {"Test Program",       "Utility Program",    "Functional Firmware",
                                        "Boot Bios Firmware", "Configuration Data", "Sequencer Code",
                                        "SLI-1 Overlay",      "SLI-2 Overlay",      "Gasket",
                                        "Hardware Image"};
    // Must come before the type lookup, where an id of 0 would be named "Test Program".
    if (IsFreeSpace(progIdWord0)) return "Unused Space";
    const std::uint32_t type = ProgramType(progIdWord0);
    return type <= 9 ? names[type] : "Unknown Program Type";
}

// Unpacks major, minor, a third digit, a letter and a number from the low 16 bits: 0x3162 becomes
// "3.11b2". Letter code 3 with number 0 drops the suffix, so 0x3130 is "3.10".
std::string FormatRevision(std::uint32_t w) {
    char text[32];
    const unsigned letterBits = (w >> 4) & 3;
    if (letterBits == 3 && (w & 0xF) == 0) {
        std::snprintf(text, sizeof text, "%u.%u%u", (w >> 12) & 0xF, (w >> 8) & 0xF, (w >> 6) & 3);
    } else {
        std::snprintf(text, sizeof text, "%u.%u%u%c%u", (w >> 12) & 0xF, (w >> 8) & 0xF, (w >> 6) & 3,
                      "nabx"[letterBits], w & 0xF);
    }
    return text;
}

}  // namespace qnutil
