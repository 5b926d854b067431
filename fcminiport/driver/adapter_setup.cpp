// Driver entry, finding and initialising an adapter, its reset and the mailbox handshake.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "fcminiport/adapter/adapter_interface.h"
#include "fcminiport/adapter/adapter_settings.h"
#include "fcminiport/driver/io_internal.h"
#include "fcminiport/driver/orvvlnqa.h"

namespace orvvlnqa {

namespace sp = platform::scsiport;
using namespace fcadapter;

// driverEntry sets this again on each call, to 1 for a dump load and to kInitialTraceWord
// otherwise, so a value left by an earlier load does not carry over.
std::uint32_t g_traceWord = kInitialTraceWord;

namespace {

constexpr char kDriverVersion[] = "5-4.52A8";
// The waits are counts of polls times a stall, so changing either number changes the limit. A
// reset gets 60,000 × 500 µs = 30 seconds and a mailbox command 80,000 × 25 µs = 2 seconds. The
// link and discovery waits reuse the 500 µs stall, giving 30 and 60 seconds plus the time spent in
// the calls themselves.
constexpr std::uint32_t kResetPolls = 60'000;
constexpr std::uint32_t kResetPollMicros = 500;
constexpr std::uint32_t kMailboxPolls = 80'000;
constexpr std::uint32_t kMailboxPollMicros = 25;
constexpr std::uint32_t kLinkPolls = 60'000;
constexpr std::uint32_t kDiscoveryPolls = 120'000;
constexpr std::uint32_t kTimerMicros = 1'000'000;
constexpr std::uint32_t kInitialDelayMicros = 2'000'000;

// Offsets for these four helpers are in bytes, so mailbox word i sits at 4 * i in SLIM. The
// registers and SLIM are separate windows, mapped by findCommon before any of these helpers can be
// used.
std::uint32_t readReg(const AdapterRecord& r, std::uint32_t off) { return sp::readRegisterUlong(r.registers + off); }
void writeReg(const AdapterRecord& r, std::uint32_t off, std::uint32_t v) { sp::writeRegisterUlong(r.registers + off, v); }
std::uint32_t readSlim(const AdapterRecord& r, std::uint32_t off) { return sp::readRegisterUlong(r.slim + off); }
void writeSlim(const AdapterRecord& r, std::uint32_t off, std::uint32_t v) { sp::writeRegisterUlong(r.slim + off, v); }

void logFirmware(AdapterRecord& r, std::uint32_t uniqueId) {
    sp::logError(&r, nullptr, 0, 0, 0, sp::kErrorBadFirmware, uniqueId);
}


// The owner byte of the mailbox as the adapter sees it.
std::uint8_t adapterOwnerByte(const AdapterRecord& r, bool host) {
    return host ? r.rt.sliArea[0] : static_cast<std::uint8_t>(readSlim(r, 0));
}

// current follows kFlagSli2Active for both directions. slimToHost is for the command that makes
// the switch: the request still goes through SLIM, but the answer is looked for in host memory.
enum class MailboxPath { current, slimToHost };

// Sends r.mailbox and, when waiting, replaces it with the answer. The result is 0, the adapter's
// own status, kMailboxBusy when nothing was sent, or kMailboxTimedOut. Callers fill the mailbox
// through clearMailbox first and read the answer before the next command overwrites it.
std::uint32_t handshake(AdapterRecord& r, bool wait, MailboxPath path) {
    const bool sli2 = (r.rt.flags & kFlagSli2Active) != 0;
    const bool sendViaHost = sli2 && path == MailboxPath::current;
    const bool answerInHost = sli2 || path == MailboxPath::slimToHost;
    // The place checked is the one the request will be written to, host memory under SLI-2 and
    // SLIM before it. Returning here leaves both the flag and the adapter's copy as they were,
    // since the earlier command still owns them.
    if (adapterOwnerByte(r, sli2) & kOwnerAdapter) return kMailboxBusy;
    r.rt.flags |= kFlagMailboxBusy;
    // Kept aside because the answer overwrites r.mailbox, while the log codes below still need the
    // command that was sent.
    const std::uint8_t command = r.mailbox[1];
    std::uint32_t savedHc = 0;
    if (wait) {
        // An attention bit left from an earlier command would meet half of the poll's condition at
        // once, so it is cleared first. The mailbox interrupt is masked so that this loop, not the
        // interrupt routine, picks up the completion.
        if (readReg(r, kRegHostAttention) & kHaMailboxAttention) writeReg(r, kRegHostAttention, kHaMailboxAttention);
        savedHc = readReg(r, kRegHostControl);
        writeReg(r, kRegHostControl, savedHc & ~kHcMailboxInterrupt);
    }
    r.mailbox[0] = kOwnerAdapter | kOwnerHost;
    if (sendViaHost) {
        std::memcpy(r.rt.sliArea, r.mailbox, kMailboxAdapterBytes);
    } else {
        // Word 0 carries the owner bit and goes last, so the adapter cannot see itself as owner
        // while words 1 to 31 are still being written.
        for (std::uint32_t i = 1; i < 32; ++i) writeSlim(r, 4 * i, mbWord(r, i));
        writeSlim(r, 0, mbWord(r, 0));
    }
    // The answer lands in host memory: the adapter clears the owner bit there.
    if (answerInHost && !sendViaHost) r.rt.sliArea[0] = kOwnerAdapter | kOwnerHost;
    // Raised only when the request and the owner bytes are in place. For slimToHost the host owner
    // byte must already be set, because an area still holding zeroes would read as given back
    // before any answer had arrived.
    writeReg(r, kRegChipAttention, kCaMailbox);
    // Without waiting, 0 means issued and not completed: kFlagMailboxBusy stays set and no answer
    // has been copied into r.mailbox.
    if (!wait) return 0;

    bool done = false;
    for (std::uint32_t i = 0; i < kMailboxPolls && !done; ++i) {
        sp::stallExecution(kMailboxPollMicros);
        // Both signs are required. The attention bit alone does not show that the answer is in
        // memory, and the owner bit alone would leave an attention behind for the next command to
        // trip over.
        done = (readReg(r, kRegHostAttention) & kHaMailboxAttention) &&
               !(adapterOwnerByte(r, answerInHost) & kOwnerAdapter);
    }
    std::uint32_t status;
    if (done) {
        writeReg(r, kRegHostAttention, kHaMailboxAttention);
        if (answerInHost) {
            std::memcpy(r.mailbox, r.rt.sliArea, kMailboxAdapterBytes);
        } else {
            for (std::uint32_t i = 0; i < 64; ++i) setMbWord(r, i, readSlim(r, 4 * i));
        }
        status = mailboxStatus(r.mailbox);
        // The command goes in bits 8 to 15 and the status from bit 16 up. Command 0x11 failing
        // with status 0x500 adds 0x05001100 to the base code.
        if (status != 0) logCode(r, kLogMailboxStatus | std::uint32_t{command} << 8 | status << 16);
        writeReg(r, kRegHostControl, savedHc);
    } else {
        logCode(r, kLogMailboxTimeout | std::uint32_t{command} << 8);
        writeReg(r, kRegHostControl, savedHc | kHcMailboxTimedOut);
        status = kMailboxTimedOut;
    }
    // Only the host bit is dropped. After a time-out the adapter's bit is still set where the
    // request was written, so a further command there returns kMailboxBusy until the adapter gives
    // the mailbox back or is reset.
    r.mailbox[0] &= static_cast<std::uint8_t>(~kOwnerHost);
    if (answerInHost) r.rt.sliArea[0] &= static_cast<std::uint8_t>(~kOwnerHost);
    r.rt.flags &= ~kFlagMailboxBusy;
    return status;
}

// READ_REV, waited: true when it succeeded, offers SLI-2 and carries the check word.
bool readRevision(AdapterRecord& r) {
    clearMailbox(r, kMbReadRev);
    r.mailbox[7] |= 0x80;
    // The answer stays in r.mailbox after a true result, and callers depend on that: findCommon
    // takes the DMA word from it, and initialize takes the firmware text, the feature level and
    // the check word.
    if (issueMailbox(r, true) != 0) return false;
    return (r.mailbox[7] & 0x40) && getWord(r.mailbox, kRevCheckWord) != 0;
}

const char* modelText(char letter) {
    switch (letter) {
        case 'C': return "QN5000 FV";
        case 'D': return "QN4000 FV";
        case 'F': return "QN2000 FV";
        case 'Q': return "QN450 FV";
        case 'R': return "QN550 FV";
        case 'S': return "QN3000 FV";
        default: return "Unknown FV";
    }
}

// Must run while r.mailbox still holds the READ_REV answer. Both local arrays are one byte longer
// than their fields and zero-filled, so a field that uses its full length still ends in a null.
// snprintf cuts the result to the size of symbolicName.
void buildSymbolicName(AdapterRecord& r) {
    char firmware[kRevFirmwareTextLength + 1] = {};
    std::memcpy(firmware, r.mailbox + kRevFirmwareText, kRevFirmwareTextLength);
    char host[kHostNameLength + 1] = {};
    std::memcpy(host, r.hostName, kHostNameLength);
    std::snprintf(r.rt.symbolicName, sizeof r.rt.symbolicName, "Nerith %s%s DV%s %s",
                  modelText(static_cast<char>(r.mailbox[kRevModelLetter])), firmware, kDriverVersion, host);
}

// Chains tags 1 to n - 1 into the free list. Tag 0 is reserved so that 0 can mark the end: with n
// = 4 the chain is 1, 2, 3, 0, with head 1 and tail 3. With n = 1 both ends are 0 and the list is
// empty.
void buildTags(AdapterRecord& r) {
    const std::uint32_t n = r.tagCount;
    std::memset(r.tags, 0, (n + kTagsAboveN) * sizeof(TagEntry));
    r.tags[0].state = kTagReserved;
    for (std::uint32_t t = 1; t < n; ++t) {
        r.tags[t].state = kTagFree;
        r.tags[t].next = t + 1 < n ? t + 1 : 0;
    }
    r.rt.freeHead = n > 1 ? 1 : 0;
    r.rt.freeTail = n > 1 ? n - 1 : 0;
    // Entries from n upwards belong to the driver's own contexts. They are marked in use and never
    // linked into the free list, so an ordinary request cannot be given one. Each carries its own
    // index as its context.
    const auto bind = [&](std::uint32_t tag, std::uint32_t context) {
        r.tags[tag].state = kTagInUse;
        r.tags[tag].context = context;
    };
    bind(n + kTagTestReceive, n + kTagTestReceive);
    bind(n + kTagEcho, n + kTagEcho);
    for (std::uint32_t i = 0; i < 3; ++i) bind(n + kTagRing0Receive + i, n + kTagRing0Receive + i);
    for (std::uint32_t i = 0; i < r.elsContexts; ++i) bind(n + kTagEls + i, n + kTagEls + i);
    for (std::uint32_t i = 0; i < 8; ++i) bind(n + kTagTargetReceive + i, n + kTagTargetReceive + i);
}

void buildNodes(AdapterRecord& r) {
    for (TargetSlot* s : {&r.rt.fabric, &r.rt.nameServer, &r.rt.testLogin}) {
        *s = TargetSlot{};
        s->loginHandle = kNoLogin;
    }
    // These are the well-known Fibre Channel addresses of the fabric login server and the name
    // server, fixed by the standard and so known before any discovery.
    r.rt.fabric.portId = 0xFFFFFE;
    r.rt.nameServer.portId = 0xFFFFFC;
    for (auto& s : r.rt.slots) {
        s.state = 1;
        s.flags &= static_cast<std::uint16_t>(~0x0F);
        s.loginHandle = kNoLogin;
    }
    // The working copy is taken after the loop, so both tables start from the same reset slots.
    std::memcpy(r.rt.work, r.rt.slots, sizeof r.rt.slots);
}

void buildPortControlBlock(AdapterRecord& r) {
    std::uint8_t* pcb = r.uncachedBlock + uncached::kPortControlBlock;
    std::memset(pcb, 0, kPcbSize);
    const bool target = r.targetEnable() != 0;
    const PhysicalAddress a = r.rt.sliAreaPhys;
    // put64 counts in words and putWord in bytes, low half first. The ring 0 command count at byte
    // 32 is therefore followed by its address from word 9, bytes 36 to 43, and the next count
    // starts at byte 44.
    const auto put64 = [&](std::size_t word, PhysicalAddress v) {
        putWord(pcb, 4 * word, static_cast<std::uint32_t>(v));
        putWord(pcb, 4 * word + 4, static_cast<std::uint32_t>(v >> 32));
    };
    putWord(pcb, 0, (target ? 1u : 0u) | 1u << 16 | 1u << 24);
    putWord(pcb, 4, kMailboxSize);
    put64(2, a);
    put64(4, a + kSliHostIndices);
    put64(6, a + kSliAdapterIndices);
    putWord(pcb, 32, kRing0Entries);
    put64(9, a + kSliRing0Commands);
    putWord(pcb, 44, kRing0Entries);
    put64(12, a + kSliRing0Responses);
    putWord(pcb, 56, kRing1Entries);
    put64(15, a + kSliRing1Commands);
    putWord(pcb, 68, kRing1Entries);
    put64(18, a + kSliRing1Responses);
}

// Uses the same offsets and entry counts as buildPortControlBlock. The two must change together,
// or the driver and the adapter would look for the rings in different places. sliArea and
// sliAreaPhys have to be set beforehand.
void setUpRings(AdapterRecord& r) {
    r.rt.ringCount = r.targetEnable() ? 2 : 1;
    const std::uint32_t cmd[2] = {kSliRing0Commands, kSliRing1Commands};
    const std::uint32_t rsp[2] = {kSliRing0Responses, kSliRing1Responses};
    const std::uint32_t entries[2] = {kRing0Entries, kRing1Entries};
    for (std::uint32_t i = 0; i < r.rt.ringCount; ++i) {
        RingState& ring = r.rt.rings[i];
        ring = RingState{};
        ring.commands = r.rt.sliArea + cmd[i];
        ring.responses = r.rt.sliArea + rsp[i];
        ring.commandsPhys = r.rt.sliAreaPhys + cmd[i];
        ring.responsesPhys = r.rt.sliAreaPhys + rsp[i];
        ring.commandEntries = ring.responseEntries = entries[i];
    }
}

bool configRing(AdapterRecord& r, std::uint32_t ring) {
    clearMailbox(r, kMbConfigRing);
    if (ring == 0) {
        const bool test = r.has(kOptRwTest);
        // The count in the upper half of word 1 must match the number of four-byte entries copied
        // below. They fill bytes 12 to 19 for two entries, and up to byte 23 when the test adds a
        // third.
        setMbWord(r, 1, (test ? 3u : 2u) << 16);
        const std::uint8_t masks[3][4] = {{0xFE, 0x22, 0xFF, 0x01}, {0xFE, 0x02, 0xFF, 0x20}, {0xFF, 0x04, 0xFF, 0xF0}};
        for (int m = 0; m < (test ? 3 : 2); ++m) std::memcpy(r.mailbox + 12 + 4 * m, masks[m], 4);
    } else {
        setMbWord(r, 1, 1u | 2u << 8);
    }
    r.mailbox[8] = 0x00;
    r.mailbox[9] = 0x08;  // 2,048
    r.mailbox[10] = 0x00;
    r.mailbox[11] = 0x08;
    return issueMailbox(r, true) == 0;
}

}  // namespace

std::uint32_t configLink(AdapterRecord& r, std::uint32_t ownAddress, bool wait) {
    clearMailbox(r, kMbConfigLink);
    // With both counts zero, word 1 stays zero, and the kOptCrfIntrpt bit is not sent either. With
    // crfRspCnt 4, crfMsCnt 5 and that option off, the word is 0x04 << 16 | 0x05 << 24 | 1 << 31 =
    // 0x85040000.
    if (r.crfRspCnt || r.crfMsCnt)
        setMbWord(r, 1, std::uint32_t{r.crfRspCnt} << 16 | (std::uint32_t{r.crfMsCnt} & 0x3F) << 24 |
                            (r.has(kOptCrfIntrpt) ? 1u << 30 : 0u) | 1u << 31);
    setMbWord(r, 2, ownAddress);
    setMbWord(r, 4, r.rt.edTov);
    setMbWord(r, 5, r.arbTov);
    setMbWord(r, 6, r.rt.raTov);
    setMbWord(r, 7, r.rtTov);
    setMbWord(r, 8, 15);
    return issueMailbox(r, wait);
}

namespace {

// The result is not passed on, so a refused write does not stop initialize. A non-zero status or a
// time-out is still logged by handshake.
void setSlim(AdapterRecord& r, std::uint32_t address, std::uint32_t value, std::uint32_t mask) {
    clearMailbox(r, kMbSetSlim);
    setMbWord(r, 1, address);
    setMbWord(r, 2, value);
    setMbWord(r, 3, mask);
    issueMailbox(r, true);
}

}  // namespace

std::uint32_t initLink(AdapterRecord& r, std::uint32_t lipAddress) {
    clearMailbox(r, kMbInitLink);
    switch (r.topology()) {
        case 1: r.mailbox[8] |= 0x02; break;
        case 2: r.mailbox[9] |= 0x04; break;
        case 3: r.mailbox[8] |= 0x02; r.mailbox[9] |= 0x04; break;
        default: break;
    }
    // An address of 0x100 or above does not fit a loop address and leaves word 1 at zero, as
    // clearMailbox set it. Topology 1 leaves it at zero whatever the address.
    if (r.topology() != 1 && lipAddress < 0x100) setMbWord(r, 1, lipAddress);
    if (r.nerithOption & (1u << 7)) r.mailbox[8] |= 0x80;
    if (r.linkSpeed != 0) {
        r.mailbox[9] |= 0x08;
        setMbWord(r, 3, r.linkSpeed);
    }
    return issueMailbox(r, true);
}

namespace {

// Setting linkSpeed to 0 makes the next initLink leave out the speed request. The field lies
// outside r.rt, so the change also holds across a later restart.
void speedNotOffered(AdapterRecord& r) {
    logCode(r, kLogSpeedNotOffered);
    r.linkSpeed = 0;
}

// The first start's wait for the link, and for discovery where the port driver needs the
// targets before it scans.
void awaitFirstLink(AdapterRecord& r) {
    bool link = false;
    for (std::uint32_t i = 0; i < kLinkPolls && !link; ++i) {
        // The attention bit is only read here, not cleared, so it is still there for interrupt to
        // handle.
        link = (readReg(r, kRegHostAttention) & kHaLinkAttention) != 0;
        if (!link) sp::stallExecution(kResetPollMicros);
    }
    if (!link) {
        logCode(r, kLogNoLink);
        // With no link after 30 seconds the states are set to ready with no target found.
        // initialize then goes on and succeeds, so an unplugged cable does not make the adapter
        // fail to start.
        for (auto& s : r.rt.slots) {
            s.state = 1;
            s.flags &= static_cast<std::uint16_t>(~0x0F);
        }
        r.rt.adapterState = kAdapterReady;
        r.rt.flags |= kFlagLinkUpDiscovered;
        r.rt.discoveryState = kDiscoveryReady;
        return;
    }
    if (r.has(kOptInitialDelay)) sp::stallExecution(kInitialDelayMicros);
    if (!r.has(kOptMapBus0) && !r.dump) return;
    // interrupt is called directly in this loop, so enableDpc is off for as long as it runs. The
    // saved value comes back whether discovery finished or the time ran out.
    const std::uint32_t dpc = r.enableDpc;
    r.enableDpc = 0;
    bool ready = false;
    for (std::uint32_t i = 0; i < kDiscoveryPolls && !ready; ++i) {
        interrupt(&r);
        ready = r.rt.discoveryState == kDiscoveryReady;
        if (!ready) sp::stallExecution(kResetPollMicros);
    }
    r.enableDpc = dpc;
    if (!ready) {
        r.rt.discoveryCompletedOnce = true;
        r.rt.linkDownTime = r.linkTimeOut;
    }
}

std::uint32_t findCommon(void* extension, const char* argumentString, sp::PortConfiguration* config,
                         bool* again, bool dump) {
    *again = true;
    // The extension holds the record, then the tag table and, in a normal load only, the LUN
    // counters. The size cleared here is the one initData asks for in the same mode, so the two
    // must agree.
    std::memset(extension, 0, dump ? kRecordSizeDump : kRecordSizeNormal);
    auto* rp = new (extension) AdapterRecord{};
    AdapterRecord& r = *rp;
    r.dump = dump;
    r.tagCount = dump ? kTagsDump : kTagsNormal;
    r.elsContexts = dump ? kElsContextsDump : kElsContextsNormal;
    auto* base = static_cast<std::uint8_t*>(extension);
    r.tags = reinterpret_cast<TagEntry*>(base + tagTableOffset());
    r.lunCounters = dump ? nullptr
                         : reinterpret_cast<std::uint32_t*>(base + tagTableOffset() +
                                                            (r.tagCount + kTagsAboveN) * sizeof(TagEntry));
    for (auto& s : r.rt.slots) s.loginHandle = kNoLogin;

    // PCI header; a base address register that reads all ones is switched off.
    r.busNumber = config->systemIoBusNumber;
    r.slotNumber = config->slotNumber;
    if (sp::getBusData(extension, r.busNumber, r.slotNumber, r.pciHeader, 256) == 256) {
        // Bits 6 and 8 of the PCI command register are the parity error response and SERR#
        // enables. Only two bytes are written back, which leaves the status register at offset 6
        // alone, since its error bits clear when ones are written.
        std::uint16_t command = static_cast<std::uint16_t>(r.pciHeader[4] | r.pciHeader[5] << 8);
        command &= static_cast<std::uint16_t>(~(1u << 6 | 1u << 8));
        // The writes are best effort, as on the bus: the header read back is what counts.
        static_cast<void>(sp::setBusDataByOffset(extension, r.busNumber, r.slotNumber, &command, 4, 2));
        bool rewritten = false;
        for (std::uint32_t off : {20u, 28u}) {
            if (getWord(r.pciHeader, off) != 0xFFFFFFFF) continue;
            const std::uint32_t zero = 0;
            static_cast<void>(sp::setBusDataByOffset(extension, r.busNumber, r.slotNumber, &zero, off, 4));
            rewritten = true;
        }
        // A header that cannot be read again keeps the registers switched off as zero.
        if (rewritten && sp::getBusData(extension, r.busNumber, r.slotNumber, r.pciHeader, 256) != 256)
            for (std::uint32_t off : {20u, 28u})
                if (getWord(r.pciHeader, off) == 0xFFFFFFFF) std::fill_n(r.pciHeader + off, 4, std::uint8_t{0});
    }

    // Windows.
    const auto map = [&](std::size_t i, MappedAddress& out) {
        if (i >= config->accessRanges.size()) return false;
        const sp::AccessRange& a = config->accessRanges[i];
        if (a.start == 0 || !sp::validateRange(extension, r.busNumber, a.start, a.length, !a.inMemory))
            return false;
        out = sp::getDeviceBase(extension, r.busNumber, a.start, a.length, !a.inMemory);
        return out != 0;
    };
    // Ranges 0 and 1 are required. Range 2 may be missing or start at 0, but if it is given and
    // cannot be mapped the adapter counts as not found.
    if (!map(0, r.slim) || !map(1, r.registers)) return sp::kFindNotFound;
    if (config->accessRanges.size() > 2 && config->accessRanges[2].start != 0 && !map(2, r.ioWindow))
        return sp::kFindNotFound;

    // Parameters.
    bindParameterFields(r);
    std::string text = argumentString ? argumentString : "";  // the port's text is read-only here
    // A null pointer is passed on as null, so no argument string stays distinct from an empty one.
    // The local copy gives the parser text it may write to, and it lasts only until this function
    // returns.
    applyParameterText(r, argumentString ? text.data() : nullptr, ParamMode::initial);
    // Done after the parameter text, so that text cannot turn the test or target mode on in a
    // dump. The later size, ring and buffer choices then all take their smallest form.
    if (dump) r.optionWord &= ~(kOptRwTest | 3u << kOptTargetEnableShift);
    r.scanDescending = r.has(kOptScanDown);
    if (r.has(kOptRwTest)) r.optionWord |= kOptSimulateDevice;

    config->maximumTransferLength = 0xFFFFFF;
    config->numberOfPhysicalBreaks = std::min<std::uint32_t>(config->numberOfPhysicalBreaks, 255);
    config->alignmentMask = 0;
    config->mapBuffers = false;
    config->dmaWidth = sp::DmaWidth::width32;
    config->scatterGather = true;
    config->master = true;
    config->dma32BitAddresses = true;
    config->needPhysicalAddresses = true;
    config->bufferAccessScsiPortControlled = true;
    config->srbExtensionSize = kRequestExtensionSize;
    config->maximumNumberOfLogicalUnits = kLunsPerSlot;
    config->resetTargetSupported = false;

    // The boot code's topology hint.
    const std::uint32_t hint0 = readSlim(r, kSlimBiosHint);
    const std::uint32_t hint1 = readSlim(r, kSlimBiosHint + 4);
    // The four letters are compared low byte first, as 0x534F4942. A hint of 2 selects topology 1
    // and a hint of 4 selects 0. If the configured value was 2 or 3, 2 is added modulo 4, so hint
    // 2 gives 3 and hint 4 gives 2.
    if (hint0 == (std::uint32_t{'B'} | 'I' << 8 | 'O' << 16 | std::uint32_t{'S'} << 24)) {
        const std::uint32_t configured = r.topology();
        std::uint32_t topology = configured;
        const std::uint8_t hint = static_cast<std::uint8_t>(hint1);
        if (hint == 2) topology = 1;
        else if (hint == 4) topology = 0;
        if (configured == 2 || configured == 3) topology = (topology + 2) & 3;
        r.optionWord = (r.optionWord & ~(3u << kOptTopologyShift)) | topology << kOptTopologyShift;
    }

    if (!dump) {
        // The mailbox can be used before the uncached block exists because kFlagSli2Active is
        // still off and handshake goes through SLIM. A dump load skips the command and stays with
        // 32-bit DMA addresses.
        if (!readRevision(r)) return sp::kFindNotFound;
        r.rt.sli2Path = true;
        config->dma64BitAddresses = mbWord(r, 2) != kRevNo64BitDma;
    } else {
        config->dma64BitAddresses = false;
    }

    for (int b = 0; b < 3; ++b) config->initiatorBusId[static_cast<std::size_t>(b)] = 0xFF;
    config->numberOfBuses = r.has(kOptMapBus0) ? 2 : 3;
    config->maximumNumberOfTargets = 128;

    if (r.targetEnable() != 0) {
        r.targetBufferBase = 0x80000;
        std::memcpy(r.targetVendor, "NERITH\0\0", 8);
        std::memcpy(r.targetProduct, "FAKE COMM DISK\0\0", 16);
        std::memcpy(r.targetRevision, "NR01", 4);
        r.targetPeripheral = 0;
    }

    // initialize carves up the block in this same order: base, test buffer, target storage, target
    // receive buffers. A part added here needs the matching step there.
    std::uint32_t size = dump ? uncached::kBaseDump : uncached::kBaseNormal;
    if (r.has(kOptRwTest)) size += uncached::kTestBuffer;
    if (r.targetEnable() != 0) size += r.targetBlkSize * 512 + uncached::kTargetReceiveBuffers;
    void* block = sp::getUncachedExtension(extension, config, size);
    if (!block) {
        logCode(r, kLogNoUncached);
        return sp::kFindError;
    }
    r.uncachedBlock = static_cast<std::uint8_t*>(block);
    r.uncachedSize = size;
    std::uint32_t contiguous = 0;
    r.uncachedPhys = sp::getPhysicalAddress(extension, nullptr, block, &contiguous);
    std::memset(block, 0, dump ? uncached::kBaseDump : uncached::kBaseNormal);
    return sp::kFindFound;
}

}  // namespace

void clearMailbox(AdapterRecord& r, std::uint8_t command) {
    std::memset(r.mailbox, 0, sizeof r.mailbox);
    r.mailbox[1] = command;
}

void logCode(AdapterRecord& r, std::uint32_t uniqueId) {
    sp::logError(&r, nullptr, 0, 0, 0, sp::kErrorInternalAdapter, uniqueId);
}

std::uint32_t issueMailbox(AdapterRecord& r, bool wait) { return handshake(r, wait, MailboxPath::current); }
// Needs r.rt.sliArea to be set, as the answer is polled for there. The caller sets kFlagSli2Active
// only after this succeeds.
std::uint32_t issueConfigPort(AdapterRecord& r) { return handshake(r, true, MailboxPath::slimToHost); }

void resetAdapter(AdapterRecord& r) {
    if (!(r.nerithOption & (1u << 8))) {
        clearMailbox(r, kMbRestart);
        // The restart command is laid in SLIM with only the host bit set and no attention raised,
        // so it is already there when the reset below begins.
        r.mailbox[0] = kOwnerHost;
        setMbWord(r, 1, 1);
        for (std::uint32_t i = 1; i < 32; ++i) writeSlim(r, 4 * i, mbWord(r, i));
        writeSlim(r, 0, mbWord(r, 0));
    }
    writeReg(r, kRegHostControl, kHcReset);
    sp::stallExecution(50);
    writeReg(r, kRegHostControl, 0);
    // Running out of polls is not reported here. initialize reads the status register again
    // afterwards and decides.
    for (std::uint32_t i = 0; i < kResetPolls; ++i) {
        if ((readReg(r, kRegHostStatus) & kHsReady) == kHsReady) break;
        sp::stallExecution(kResetPollMicros);
    }
    // Clears the owner byte in SLIM, without which the next handshake could be refused as busy.
    // Writing ones to host attention then clears whatever is pending.
    writeSlim(r, 0, 0);
    writeReg(r, kRegHostControl, 0);
    writeReg(r, kRegHostAttention, 0xFFFFFFFF);
}

std::uint32_t findAdapter(void* extension, void*, void*, const char* argumentString,
                          sp::PortConfiguration* config, bool* again) {
    return findCommon(extension, argumentString, config, again, false);
}

std::uint32_t findAdapterDump(void* extension, void*, void*, const char* argumentString,
                              sp::PortConfiguration* config, bool* again) {
    return findCommon(extension, argumentString, config, again, true);
}

bool initialize(void* extension) {
    AdapterRecord& r = recordOf(extension);
    resetAdapter(r);
    const std::uint32_t hs = readReg(r, kRegHostStatus);
    // This asks for exactly kHsReady, while the reset loop accepts further bits beside it. Bits 8
    // to 31 of a differing status go into the log code.
    if (hs != kHsReady) {
        logFirmware(r, kLogFirmwareNotReady | (hs & 0xFFFFFF00));
        return false;
    }

    // Must come after the reset and before the first mailbox command. It drops kFlagSli2Active, so
    // a restart talks through SLIM again until CONFIG_PORT has succeeded. Parameters, linkSpeed
    // and initialisedOnce lie outside r.rt and survive.
    std::memset(&r.rt, 0, sizeof r.rt);
    r.rt.edTov = 2000;
    r.rt.raTov = 2;
    std::memset(r.uncachedBlock, 0, r.dump ? uncached::kBaseDump : uncached::kBaseNormal);
    std::uint8_t* after = r.uncachedBlock + (r.dump ? uncached::kBaseDump : uncached::kBaseNormal);
    if (r.has(kOptRwTest)) {
        const PhysicalAddress at = r.uncachedPhys + static_cast<PhysicalAddress>(after - r.uncachedBlock);
        // Moves to the next 2,048-byte boundary of the physical address. A remainder of 1,536
        // skips 512 bytes, and the outer modulo turns a remainder of 0 into no skip instead of a
        // full 2,048.
        r.rt.testBuffer = after + ((2048 - at % 2048) % 2048);
        after += uncached::kTestBuffer;
    }
    if (r.targetEnable() != 0) {
        r.rt.targetStorage = after;
        r.rt.targetReceive = after + std::size_t{r.targetBlkSize} * 512;
    }
    r.rt.adapterState = kAdapterInitialising;
    r.rt.sli2Path = false;

    if (!readRevision(r)) return false;
    r.rt.sli2Path = true;
    if (!r.dump) buildSymbolicName(r);
    if (r.mailbox[kRevFeatureLevel] < 2) {
        if (r.linkSpeed > 1) logCode(r, kLogSpeedNotOffered);
        r.linkSpeed = 0;
    } else {
        r.rt.flags |= kFlagFeatureLevel2;
    }

    buildTags(r);
    buildNodes(r);
    bindDriverContexts(r);

    // SLI-2: the host area at its first 32-byte boundary, the control block, CONFIG_PORT.
    const PhysicalAddress part = r.uncachedPhys + uncached::kSliAreaPart;
    // The same pad is added to the virtual and the physical address, so both name the same byte. A
    // remainder of 20 gives a pad of 12.
    const std::uint32_t pad = static_cast<std::uint32_t>((32 - part % 32) % 32);
    r.rt.sliArea = r.uncachedBlock + uncached::kSliAreaPart + pad;
    r.rt.sliAreaPhys = part + pad;
    buildPortControlBlock(r);
    clearMailbox(r, kMbReadNv);
    if (issueMailbox(r, true) != 0) return false;
    // Saved before readRevision, which clears the mailbox. The authentication word needs these two
    // and the check word from the following answer.
    const std::uint32_t nv5 = mbWord(r, 5), nv6 = mbWord(r, 6);
    if (!readRevision(r)) return false;
    const std::uint32_t auth = configPortAuthWord(nv5, nv6, getWord(r.mailbox, kRevCheckWord), authConstants());
    clearMailbox(r, kMbConfigPort);
    const PhysicalAddress pcb = r.uncachedPhys + uncached::kPortControlBlock;
    setMbWord(r, 2, static_cast<std::uint32_t>(pcb));
    setMbWord(r, 3, static_cast<std::uint32_t>(pcb >> 32));
    setMbWord(r, 4, auth);
    if (issueConfigPort(r) != 0) return false;
    // From here on handshake sends and receives in host memory. Setting the flag before
    // CONFIG_PORT succeeded would send requests to a place the adapter does not read yet.
    r.rt.flags |= kFlagSli2Active;

    clearMailbox(r, kMbReadNv);
    if (issueMailbox(r, true) != 0) return false;
    std::memcpy(r.rt.portName, r.mailbox + kNvPortName, 8);

    setUpRings(r);
    for (std::uint32_t ring = 0; ring < r.rt.ringCount; ++ring)
        if (!configRing(r, ring)) return false;

    if (r.debugMask != 0) {
        clearMailbox(r, kMbSetMask);
        setMbWord(r, 1, setMaskGuard());
        setMbWord(r, 2, r.debugMask);
        issueMailbox(r, true);
    }
    if (configLink(r, r.hardAlPa, true) != 0) return false;

    if (r.has(kOptTrafficCop)) setSlim(r, kSlimAddrTrafficCop, 1, 0xFFFFDFFF);
    else setSlim(r, kSlimAddrTrafficCop, 0x2000, 0xFFFFFFFE);
    setSlim(r, kSlimAddrLinkUp, 1, 0);
    if (r.nerithOption & (1u << 10)) setSlim(r, kSlimAddrOption10, 0, 0);
    // With RWTest the test receive context is not posted among ring 0's buffers: the adapter
    // fills them in the order posted whatever the frame, and a name-server answer or an ELS
    // request that landed in it would be found by no receive buffer and lost. The test's
    // sequences come into the three receive buffers, posted again after every third.
    postReceiveBuffers(r);
    if (r.targetEnable() != 0) postTargetBuffers(r);

    if (r.linkSpeed > 1) {
        clearMailbox(r, kMbReadConfig);
        if (issueMailbox(r, true) != 0) return false;
        if (!(r.mailbox[kConfigSpeeds] & 0x08)) speedNotOffered(r);
    }
    std::uint32_t st = initLink(r);
    // The retry happens at most once and only if a speed was asked for, as speedNotOffered removes
    // it. Any other failure, or a second one, ends the start.
    if (st != 0 && r.linkSpeed != 0 && (st == kMbStatusSpeedNotOffered || st == 0x500)) {
        speedNotOffered(r);
        st = initLink(r);
    }
    if (st != 0) return false;
    r.rt.flags |= kFlagInitLinkIssued;

    // Host control was zero since the reset, so interrupts come on only now that rings and buffers
    // are ready. Target mode adds bit 2, in the same case where setUpRings makes a second ring.
    writeReg(r, kRegHostControl, r.targetEnable() ? 0xA0000007 : 0xA0000003);
    // Only the first start waits, which can take over a minute. A restart goes straight on to the
    // timer.
    if (!r.initialisedOnce) awaitFirstLink(r);
    r.initialisedOnce = true;
    sp::requestTimerCall(extension, timerTick, kTimerMicros);
    return true;
}

std::uint32_t adapterControl(void* extension, sp::AdapterControlType type, void* parameters) {
    AdapterRecord& r = recordOf(extension);
    switch (type) {
        case sp::AdapterControlType::querySupportedControlTypes: {
            auto* list = static_cast<sp::SupportedControlTypeList*>(parameters);
            const std::size_t n = std::min<std::size_t>(list->maxControlType, list->supported.size());
            // Types 0 to 4 are reported as supported, within the limits of both the caller's count
            // and the list. A type with no case of its own falls to the default and still returns
            // success.
            for (std::size_t i = 0; i < n; ++i) list->supported[i] = i <= 4;
            break;
        }
        case sp::AdapterControlType::stopAdapter: resetAdapter(r); break;
        case sp::AdapterControlType::restartAdapter: initialize(extension); break;
        default: break;
    }
    return sp::kAdapterControlSuccess;
}

sp::MiniportInitData initData(bool dump) {
    sp::MiniportInitData d;
    d.adapterInterfaceType = sp::AdapterInterface::pciBus;
    d.initialize = initialize;
    d.startIo = startIo;
    d.interrupt = interrupt;
    d.findAdapter = dump ? findAdapterDump : findAdapter;
    d.resetBus = resetBus;
    d.adapterControl = adapterControl;
    d.deviceExtensionSize = dump ? kRecordSizeDump : kRecordSizeNormal;
    d.specificLuExtensionSize = 0;
    d.srbExtensionSize = kRequestExtensionSize;
    d.numberOfAccessRanges = 3;
    d.needPhysicalAddresses = true;
    d.taggedQueuing = true;
    d.autoRequestSense = true;
    d.multipleRequestPerLu = true;
    d.mapBuffers = false;
    d.receiveEvent = false;
    char vendor[8];
    std::snprintf(vendor, sizeof vendor, "%04X", adapterVendorId());
    d.vendorId = vendor;
    return d;
}

std::uint32_t driverEntry(const void* driverObject, const std::string* registryPath) {
    // A crash dump load passes neither a driver object nor a registry path, and that is the sign
    // used to choose the smaller record and findAdapterDump.
    const bool dump = driverObject == nullptr && registryPath == nullptr;
    // Each load is a fresh image, whose trace word starts at the image's value.
    g_traceWord = dump ? 1 : kInitialTraceWord;
    sp::MiniportInitData d = initData(dump);
    std::uint32_t best = 0xFFFFFFFF;
    for (std::uint16_t id : kDeviceIds) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", id);
        d.deviceId = text;
        std::uint8_t context[16] = {};
        // Each device id is registered in turn with a freshly zeroed context, and the lowest
        // status is returned. One success, 0, therefore makes the load succeed even if the other
        // ids found no adapter.
        best = std::min(best, sp::initializePort(driverObject, registryPath, d, context));
    }
    return best;
}

}  // namespace orvvlnqa
