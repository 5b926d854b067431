// The emulated adapter's command and response rings in host memory, the link's mailbox
// commands, and the Fibre Channel world behind them: ELS and name-server exchanges, FCP
// commands to the targets' LUNs, frames the world sends, and the faults tests inject.
#include <algorithm>
#include <cstring>

#include "fcminiport/adapter/adapter_interface.h"
#include "sim/fcadapter/fc_adapter.h"

namespace fcsim {

using namespace fcadapter;

namespace {

// These tables are indexed by ring number, 0 or 1.
constexpr std::uint32_t kRingEntries[2] = {kRing0Entries, kRing1Entries};
constexpr std::uint32_t kRingCommands[2] = {kSliRing0Commands, kSliRing1Commands};
constexpr std::uint32_t kRingResponses[2] = {kSliRing0Responses, kSliRing1Responses};
constexpr std::uint32_t kRingAttention[2] = {kHaRing0Attention, kHaRing1Attention};
// Room for the 24 fixed bytes of an FCP response and up to 232 bytes of sense data.
constexpr std::size_t kResponseBuffer = 256;

// Buffer descriptors and IOCB words hold the low half first, and the arguments follow that order.
std::uint64_t address(std::uint32_t low, std::uint32_t high) {
    return low | static_cast<std::uint64_t>(high) << 32;
}

// Names go out with the highest byte first: 0x20FC000000000001 becomes 20 FC 00 00 00 00 00 01.
void putName(std::uint8_t* p, std::uint64_t name) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(name >> (56 - 8 * i));
}

// A response IOCB for a command: its tag and class kept, the status and command set.
FcAdapter::Iocb responseTo(const FcAdapter::Iocb& iocb, std::uint8_t command, std::uint8_t status,
                           std::uint8_t reason = 0) {
    FcAdapter::Iocb r{};
    r[4] = reason;
    // Word 6 is copied whole, so the driver gets back its tag in the low half and the login handle
    // or exchange in the high half.
    r[6] = iocb[6];
    // Status goes in from bit 4 and the command from bit 8; bits 16 to 18 come from the request. A
    // response is marked as the last entry unless the caller clears that flag.
    r[7] = kIocbLastEntry | std::uint32_t{status} << 4 | std::uint32_t{command} << 8 | (iocb[7] & 0x70000);
    return r;
}

// What a SCSI command produced, before it is cut to the transfer length and put into an FCP
// response. Sense is filled when status is 2.
struct ScsiAnswer {
    std::uint8_t status = 0;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> sense;
};

// Builds fixed-format sense data of 18 bytes. Byte 7 counts the bytes after itself: 18 - 8 = 10.
ScsiAnswer checkCondition(std::uint8_t key, std::uint8_t asc) {
    ScsiAnswer a;
    a.status = 2;
    a.sense.assign(18, 0);
    a.sense[0] = 0x70;
    a.sense[2] = key;
    a.sense[7] = 10;
    a.sense[12] = asc;
    return a;
}

void fillLun(FcLun& lun, std::uint64_t portName, std::size_t index) {
    // Contents are made at the first read or write of the LUN. Once present they are left alone,
    // which preserves earlier writes and contents that came with the LUN.
    if (!lun.data.empty()) return;
    lun.data.assign(std::size_t{lun.blocks} * 512, 0);
    for (std::uint32_t b = 0; b < lun.blocks; ++b) {
        char text[64];
        // Every 512-byte block starts with a text naming its port, LUN and block, so a read from
        // the wrong place shows in the data. The rest of the block is zero.
        const int n = std::snprintf(text, sizeof text, "port %016llX lun %zu block %u",
                                    static_cast<unsigned long long>(portName), index, b);
        std::memcpy(lun.data.data() + std::size_t{b} * 512, text, static_cast<std::size_t>(n));
    }
}

// INQUIRY and REPORT LUNS are answered before the check for a present LUN, because an initiator
// uses them to find out which LUNs exist. Other commands to an absent LUN end with sense
// 0x05/0x25.
ScsiAnswer runScsi(FcRemotePort& port, std::uint8_t lunNumber, const std::uint8_t* cdb,
                   const std::vector<std::uint8_t>& dataOut) {
    ScsiAnswer a;
    const bool present = lunNumber < port.luns.size();
    if (cdb[0] == 0x12) {  // INQUIRY
        std::vector<std::uint8_t> d(36, ' ');
        // 0x7F tells the initiator that no device is at this LUN; 0x00 is a direct-access device.
        d[0] = present ? 0x00 : 0x7F;
        d[1] = 0;
        d[2] = 5;
        d[3] = 2;
        // The additional length counts what follows byte 4: 36 - 5 = 31.
        d[4] = 31;
        d[5] = d[6] = d[7] = 0;
        std::memcpy(d.data() + 8, port.vendor.data(), std::min<std::size_t>(port.vendor.size(), 8));
        std::memcpy(d.data() + 16, port.product.data(), std::min<std::size_t>(port.product.size(), 16));
        std::memcpy(d.data() + 32, "1.00", 4);
        const std::size_t alloc = std::size_t{cdb[3]} << 8 | cdb[4];
        d.resize(std::min(alloc, d.size()));
        a.data = std::move(d);
        return a;
    }
    if (cdb[0] == 0xA0) {  // REPORT LUNS
        const std::size_t alloc = getBe32(cdb + 6);
        std::vector<std::uint8_t> d(8 + 8 * port.luns.size(), 0);
        // The header gives the length of the full list even if the answer is cut. Three LUNs give
        // 24 here, and with an allocation length of 16 the initiator still sees that it needs 24 +
        // 8 bytes.
        putBe32(d.data(), static_cast<std::uint32_t>(8 * port.luns.size()));
        for (std::size_t i = 0; i < port.luns.size(); ++i) {
            // flatLuns selects the flat addressing method in the top two bits of the LUN; the
            // number itself is spread over the low bits of this byte and the next.
            d[8 + 8 * i] = static_cast<std::uint8_t>((port.flatLuns ? 0x40 : 0) | i >> 8);
            d[8 + 8 * i + 1] = static_cast<std::uint8_t>(i);
        }
        d.resize(std::min(alloc, d.size()));
        a.data = std::move(d);
        return a;
    }
    if (!present) return checkCondition(0x05, 0x25);
    FcLun& lun = port.luns[lunNumber];
    switch (cdb[0]) {
        case 0x00: return a;  // TEST UNIT READY
        case 0x03: {          // REQUEST SENSE
            // No sense is kept between commands, since failures deliver it with their response.
            // The answer is therefore empty sense data, up to 18 bytes.
            a.data.assign(std::min<std::size_t>(cdb[4], 18), 0);
            if (!a.data.empty()) a.data[0] = 0x70;
            return a;
        }
        case 0x25: {  // READ CAPACITY (10)
            a.data.assign(8, 0);
            // READ CAPACITY reports the last block address and not the count: 2048 blocks answer
            // 2047.
            putBe32(a.data.data(), lun.blocks - 1);
            putBe32(a.data.data() + 4, 512);
            return a;
        }
        case 0x28:
        case 0x2A: {  // READ (10), WRITE (10)
            const std::uint64_t lba = getBe32(cdb + 2);
            const std::uint64_t count = std::uint64_t{cdb[7]} << 8 | cdb[8];
            // The range may end exactly at the last block. With 100 blocks, address 96 and count 4
            // pass, while count 5 ends with sense 0x05/0x21. The 64-bit sum keeps a high address
            // from wrapping.
            if (lba + count > lun.blocks) return checkCondition(0x05, 0x21);
            fillLun(lun, port.portName, lunNumber);
            const std::size_t at = static_cast<std::size_t>(lba) * 512, n = static_cast<std::size_t>(count) * 512;
            if (cdb[0] == 0x28) {
                a.data.assign(lun.data.begin() + static_cast<std::ptrdiff_t>(at),
                              lun.data.begin() + static_cast<std::ptrdiff_t>(at + n));
            } else {
                // If less data came than the command asked for, the blocks past it keep their old
                // contents.
                std::copy_n(dataOut.begin(), std::min(n, dataOut.size()),
                            lun.data.begin() + static_cast<std::ptrdiff_t>(at));
            }
            return a;
        }
        default: return checkCondition(0x05, 0x20);
    }
}

}  // namespace

std::vector<std::uint8_t> FcAdapter::serviceParameters(std::uint64_t portName, std::uint64_t nodeName) const {
    std::vector<std::uint8_t> p(kElsPayloadLogin, 0);
    // The payload is built as an accept. initiatorLogin() turns it into a PLOGI by changing this
    // byte, and kMbReadSparm64 drops the first four bytes.
    p[0] = kElsLsAcc;
    p[4] = 0x20;
    p[5] = 0x20;
    p[9] = 0x10;
    p[kSparmReceiveSize] = 0x08;  // 2,048
    putBe32(p.data() + kSparmRaTov, 10'000);
    putBe32(p.data() + kSparmEdTov, 2'000);
    putName(p.data() + kSparmPortName, portName);
    putName(p.data() + kSparmNodeName, nodeName);
    p[kSparmClass3] = 0x80;
    p[kSparmClass3 + 4] = 0x08;
    return p;
}

// The caller holds m_. The pointer refers into world_.ports, so it must not be used after a port
// has been added or removed.
FcRemotePort* FcAdapter::portAtLocked(std::uint32_t at) {
    for (auto& p : world_.ports)
        if (p.address == at) return &p;
    return nullptr;
}

// The handle must exist and belong to this very address; a handle that now stands for another port
// does not count.
bool FcAdapter::loggedInLocked(std::uint16_t handle, std::uint32_t at) const {
    auto it = logins_.find(handle);
    return it != logins_.end() && it->second == at;
}

// ---- mailbox commands of the link ---------------------------------------------------------

std::uint16_t FcAdapter::executeLinkCommand(std::uint8_t command, const std::uint8_t* request, std::uint8_t* mb) {
    const auto w = [&](std::size_t i) { return getWord(request, 4 * i); };
    switch (command) {
        case kMbConfigLink:
            // Without a fabric the driver can name the adapter's address here, and 0 leaves it
            // unchanged. With a fabric the address is assigned by the FLOGI answer in
            // runElsLocked().
            if (!world_.fabric && w(2) != 0) ownId_ = w(2);
            return kMbStatusSuccess;
        case kMbReadSparm64: {
            // The node name is the port name with its top four bits replaced by 2:
            // 0x1000000000000001 gives 0x2000000000000001.
            const auto sp = serviceParameters(options_.portName, (options_.portName & ~(0xFull << 60)) | 0x2ull << 60);
            const std::uint32_t size = w(3) & 0xFFFFFF;
            // The first four bytes are the ELS command word. The host asked for the service
            // parameters alone, so the copy starts behind it and is cut to the host's buffer size.
            std::vector<std::uint8_t> out(sp.begin() + 4, sp.end());
            out.resize(std::min<std::size_t>(size, out.size()));
            return memory_.write(address(w(4), w(5)), out) ? kMbStatusSuccess : kMbStatusRefused;
        }
        case kMbRegLogin64: {
            const std::uint32_t id = w(2) & 0xFFFFFF;
            std::array<std::uint8_t, 112> sp{};
            // The read serves to find out whether the host's buffer is reachable; the parameters
            // themselves are not used afterwards.
            if (!memory_.read(address(w(4), w(5)), sp)) return kMbStatusRefused;
            // An address has one login at a time. Registering it again removes the old handle, and
            // commands that still use that handle are then rejected.
            for (auto it = logins_.begin(); it != logins_.end();)
                it = it->second == id ? logins_.erase(it) : std::next(it);
            const std::uint16_t handle = nextHandle_++;
            // Handles go back to 1 after 0xFFEF, so none can be 0xFFFF, which kMbUnregLogin takes
            // as a request to drop all logins.
            if (nextHandle_ >= 0xFFF0) nextHandle_ = 1;
            logins_[handle] = id;
            putWord(mb, 4, handle);
            putWord(mb, 8, id);
            return kMbStatusSuccess;
        }
        case kMbUnregLogin: {
            const std::uint16_t handle = static_cast<std::uint16_t>(w(1));
            if (handle == 0xFFFF) logins_.clear();
            else logins_.erase(handle);
            putWord(mb, 4, handle);
            return kMbStatusSuccess;
        }
        case kMbReadLa64: {
            // The driver hands this tag back with kMbClearLa, which is how the adapter knows which
            // event was seen.
            putWord(mb, 4, eventTag_);
            mb[8] = attentionType_;
            mb[9] = world_.fabric ? 2 : 1;
            mb[10] = static_cast<std::uint8_t>(world_.fabric ? 0 : world_.ownAddress);
            mb[11] = logLinkDown_ ? 1 : 0;
            // On a loop the address becomes the adapter's own when the driver reads the link
            // attention.
            if (!world_.fabric) ownId_ = world_.ownAddress;
            std::array<std::uint8_t, 128> map{};
            // Byte 0 of the map is the number of entries, and the addresses follow from byte 1
            // with the adapter's own first. Two remote ports give a count of 3. A fabric, or a
            // link that went down, leaves the map zero, but it is still written.
            if (!world_.fabric && world_.loopMapListed && attentionType_ == 1) {
                std::size_t n = 0;
                map[++n] = static_cast<std::uint8_t>(world_.ownAddress);
                for (const auto& p : world_.ports)
                    if (n < 127) map[++n] = static_cast<std::uint8_t>(p.address);
                map[0] = static_cast<std::uint8_t>(n);
            }
            return memory_.write(address(w(5), w(6)), map) ? kMbStatusSuccess : kMbStatusRefused;
        }
        case kMbClearLa:
            // If another link event came after the driver's read, eventTag_ has moved on. The
            // clear is then refused, so that the driver reads again and does not miss the newer
            // event.
            return w(1) == eventTag_ ? kMbStatusSuccess : kMbStatusStaleEventTag;
        default:
            return kMbStatusBadCommand;
    }
}

// ---- rings ------------------------------------------------------------------------------------

bool FcAdapter::serviceRingsLocked(std::uint32_t bell) {
    if (!sli2_) return false;
    for (int ring = 0; ring < 2; ++ring) {
        // Each ring has its own group of four doorbell bits. A stalled ring keeps its commands
        // queued, and its get index does not move until resetRingLocked().
        if (!(bell & (kCaRing0 << (4 * ring))) || ringStalled_[ring]) continue;
        const auto put = memory_.read32(sliArea_ + kSliHostIndices + 8 * ring);
        // An index outside the ring is ignored. The get index wraps within the ring and could not
        // become equal to it, so the loop below would not end.
        if (!put || *put >= kRingEntries[ring]) continue;
        while (cmdGet_[ring] != *put) {
            Iocb iocb{};
            std::array<std::uint8_t, kIocbSize> raw{};
            if (!memory_.read(sliArea_ + kRingCommands[ring] + kIocbSize * cmdGet_[ring], raw)) break;
            for (std::size_t i = 0; i < 8; ++i) iocb[i] = getWord(raw.data(), 4 * i);
            // The entry has been copied, so its slot is given back to the driver before the
            // command runs. In a ring of N entries, index N - 1 is followed by 0.
            cmdGet_[ring] = (cmdGet_[ring] + 1) % kRingEntries[ring];
            memory_.write32(sliArea_ + kSliAdapterIndices + 8 * ring, cmdGet_[ring]);
            runIocbLocked(ring, iocb);
        }
    }
    // Answers of both rings are collected while commands run and go out here. The result tells the
    // caller whether ring attention is pending.
    return flushResponsesLocked();
}

// Puts the response in a queue; the host sees nothing until flushResponsesLocked() runs. One queue
// serves both rings and keeps the order of the answers.
void FcAdapter::respondLocked(int ring, const Iocb& response) { pendingResponses_.emplace_back(ring, response); }

bool FcAdapter::flushResponsesLocked() {
    bool any = false;
    while (sli2_ && !pendingResponses_.empty()) {
        const auto& [ring, iocb] = pendingResponses_.front();
        const std::uint32_t next = (rspPut_[ring] + 1) % kRingEntries[ring];
        const auto hostGet = memory_.read32(sliArea_ + kSliHostIndices + 8 * ring + 4);
        // The ring counts as full with one slot still free, because equal indices mean empty. With
        // four entries, put 3 and get 0, next is 0 and the entry has to wait.
        if (!hostGet || next == *hostGet) break;  // full: the rest waits for the driver
        std::array<std::uint8_t, kIocbSize> raw{};
        for (std::size_t i = 0; i < 8; ++i) putWord(raw.data(), 4 * i, iocb[i]);
        memory_.write(sliArea_ + kRingResponses[ring] + kIocbSize * rspPut_[ring], raw);
        rspPut_[ring] = next;
        // The put index is written after the entry, so a driver that sees the new index finds a
        // complete response.
        memory_.write32(sliArea_ + kSliAdapterIndices + 8 * ring + 4, next);
        hostAttention_ |= kRingAttention[ring];
        // ring and iocb are references into the front element, so it must stay in the queue until
        // their last use.
        pendingResponses_.pop_front();
        any = true;
    }
    // Attention set by an earlier flush and not yet cleared also counts, even if nothing was added
    // this time.
    return any || (hostAttention_ & (kHaRing0Attention | kHaRing1Attention));
}

void FcAdapter::runIocbLocked(int ring, const Iocb& iocb) {
    IocbRecord rec;
    rec.ring = ring;
    rec.words = iocb;
    const std::uint8_t command = static_cast<std::uint8_t>(iocb[7] >> 8);
    // For these commands, words 0 to 2 describe a list of buffers and not the data itself.
    const bool hasList = command == kIocbElsRequest || command == kIocbXmitSequence || command == kIocbXmitSequenceCx ||
                         command == kIocbFcpRead || command == kIocbFcpWrite || command == kIocbFcpCommand;
    if (hasList) {
        const std::uint32_t size = iocb[0] & 0xFFFFFF;
        // The list is limited to 64 entries of 12 bytes, holding size, low address and high
        // address. If it cannot be read, bufferList stays empty and the handlers reject the
        // command.
        std::vector<std::uint8_t> list(std::min<std::uint32_t>(size, 12 * 64));
        if (memory_.read(address(iocb[1], iocb[2]), list))
            for (std::size_t i = 0; i + 12 <= list.size(); i += 12)
                rec.bufferList.push_back({getWord(list.data(), i), getWord(list.data(), i + 4), getWord(list.data(), i + 8)});
    }
    switch (command) {
        case kIocbQueueBuffer:
            // A posted buffer gets no response of its own. It comes back later as the buffer of a
            // received frame, so this case returns early and has to log the IOCB itself.
            posted_[ring].push_back({address(iocb[1], iocb[2]), iocb[0] & 0xFFFFFF});
            iocbs_.push_back(rec);
            // Frames that arrived while no buffer was posted are placed now, oldest first, until
            // frames or buffers run out.
            while (ring == 0 && !pendingFrames_.empty() && !posted_[0].empty()) {
                PendingFrame f = std::move(pendingFrames_.front());
                pendingFrames_.pop_front();
                placeFrameLocked(std::move(f));
            }
            if (ring == 1) deliverFcpLocked();
            return;
        case kIocbElsRequest: runElsLocked(ring, iocb, rec); break;
        case kIocbXmitSequence:
        case kIocbXmitSequenceCx: runCtLocked(ring, iocb, rec); break;
        case kIocbFcpRead:
        case kIocbFcpWrite:
        case kIocbFcpCommand: runFcpLocked(ring, iocb, rec); break;
        case kIocbAbort: runAbortLocked(ring, iocb); break;
        case kIocbTargetSend:
        case kIocbTargetReceive:
        case kIocbTargetResponse: {
            // An exchange that started on the adapter's own port is handled completely by
            // targetSideLocked(). Otherwise the exchange belongs to initiatorCommand(), whose data
            // and result are in initiatorData_ and answer_.
            if (targetSideLocked(command, iocb)) {
                respondLocked(ring, responseTo(iocb, command, kIocbSuccess));
                break;
            }
            // The internal target's side of the initiator's exchange.
            const std::uint64_t at = address(iocb[1], iocb[2]);
            const std::size_t size = std::min<std::size_t>(iocb[0] & 0xFFFFFF, 16u << 20);
            bool ok = true;
            if (command == kIocbTargetReceive) {
                std::vector<std::uint8_t> out(initiatorData_.begin(),
                                              initiatorData_.begin() + static_cast<std::ptrdiff_t>(std::min(size, initiatorData_.size())));
                // If the initiator has less data than the target asks for, the rest of the buffer
                // is filled with zeros.
                out.resize(size, 0);
                ok = memory_.write(at, out);
            } else {
                std::vector<std::uint8_t> in(size);
                ok = memory_.read(at, in);
                if (ok && command == kIocbTargetSend) {
                    // A target may send its data in several IOCBs, so the pieces are appended in
                    // the order they come.
                    answer_.data.insert(answer_.data.end(), in.begin(), in.end());
                } else if (ok) {
                    // The response ends the exchange: its SCSI status is in byte 11, and a
                    // response too short to have one counts as status 0.
                    answer_.response = in;
                    answer_.status = in.size() > 11 ? in[11] : 0;
                    answer_.done = true;
                }
            }
            respondLocked(ring, responseTo(iocb, command, ok ? kIocbSuccess : kIocbLocalReject, ok ? 0 : kLrNoResources));
            break;
        }
        case kIocbElsResponse: {
            FrameRecord f;
            f.response = true;
            f.destination = iocb[5] & 0xFFFFFF;
            std::vector<std::uint8_t> payload(std::min<std::uint32_t>(iocb[0] & 0xFFFFFF, 256));
            if (memory_.read(address(iocb[1], iocb[2]), payload)) f.payload = payload;
            f.els = f.payload.empty() ? 0 : f.payload[0];
            const std::uint16_t exchange = static_cast<std::uint16_t>(iocb[6] >> 16);
            // Looks for an ELS request that the adapter sent to itself. If one waits on this
            // exchange, the driver's response is its answer and completes it.
            auto loop = std::find_if(loopbacks_.begin(), loopbacks_.end(), [&](const Loopback& l) {
                return l.exchange == exchange && (l.iocb[7] >> 8 & 0xFF) == kIocbElsRequest;
            });
            if (loop != loopbacks_.end()) {
                // Entry 1 is the request's answer buffer. runElsLocked() checked that it exists
                // before it stored the loopback.
                const auto& into = loop->bufferList[1];
                std::vector<std::uint8_t> answer(f.payload.begin(),
                                                 f.payload.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                                         f.payload.size(), into[0] & 0xFFFFFF)));
                memory_.write(address(into[1], into[2]), answer);
                Iocb done = responseTo(loop->iocb, kIocbElsRequestCx, kIocbSuccess);
                done[0] = static_cast<std::uint32_t>(answer.size());
                respondLocked(loop->ring, done);
                loopbacks_.erase(loop);
            }
            frames_.push_back(std::move(f));
            // The response IOCB gets its own completion, after that of the looped request if there
            // was one.
            respondLocked(ring, responseTo(iocb, kIocbElsResponse, kIocbSuccess));
            break;
        }
        default:
            respondLocked(ring, responseTo(iocb, command, kIocbLocalReject, kLrNoResources));
            break;
    }
    // The record is stored after the handler ran, so it includes what the handler added, such as
    // the FCP command bytes.
    iocbs_.push_back(std::move(rec));
}

// ---- FCP -----------------------------------------------------------------------------------

void FcAdapter::runFcpLocked(int ring, const Iocb& iocb, IocbRecord& rec) {
    const std::uint8_t command = static_cast<std::uint8_t>(iocb[7] >> 8);
    const std::uint16_t handle = static_cast<std::uint16_t>(iocb[6] >> 16);
    // Entry 0 is the FCP command, entry 1 the response buffer, and data buffers follow from entry
    // 2. The first two are required even for a command without data.
    if (rec.bufferList.size() < 2) {
        respondLocked(ring, responseTo(iocb, command, kIocbLocalReject, kLrNoResources));
        return;
    }
    std::array<std::uint8_t, 32> cmnd{};
    memory_.read(address(rec.bufferList[0][1], rec.bufferList[0][2]), cmnd);
    rec.fcpCommand.assign(cmnd.begin(), cmnd.end());
    const auto login = logins_.find(handle);
    if (login != logins_.end() && login->second == ownId_ && ownId_ != 0) {
        // To the adapter's own port: the internal target answers it on ring 1.
        const std::uint16_t exchange = nextExchange_++;
        pendingFcp_.emplace_back(exchange, cmnd);
        // No completion is queued here. The loopback keeps the IOCB and its buffers until the
        // target's response reaches targetSideLocked().
        loopbacks_.push_back({exchange, ring, iocb, rec.bufferList});
        deliverFcpLocked();
        return;
    }
    FcRemotePort* port = login == logins_.end() ? nullptr : portAtLocked(login->second);
    if (!port || !port->target) {
        respondLocked(ring, responseTo(iocb, command, kIocbLocalReject, kLrLoginRequired));
        return;
    }
    // One injected fault is used per command, oldest first. It is taken after the login check, so
    // commands rejected above and those to the own port do not use one up.
    std::optional<FcpFault> fault;
    if (!faults_.empty()) {
        fault = faults_.front();
        faults_.pop_front();
    }
    // This fault acts before the SCSI command runs, so a rejected write leaves the LUN unchanged.
    // The completion code is the command's code plus one.
    if (fault && fault->kind == FcpFault::localReject) {
        respondLocked(ring, responseTo(iocb, command + 1, kIocbLocalReject, static_cast<std::uint8_t>(fault->value)));
        return;
    }

    // The last four bytes of the FCP command give the transfer length, highest byte first; the CDB
    // starts at byte 12 and the LUN number is taken from byte 1.
    const std::uint32_t length = getBe32(cmnd.data() + 28);
    std::vector<std::uint8_t> out;
    if (command == kIocbFcpWrite) {
        // Whole buffers are gathered until the transfer length is reached, so out may be longer
        // than length. An unreadable buffer ends the loop, and the shortage then shows as an
        // under-run.
        for (std::size_t i = 2; i < rec.bufferList.size() && out.size() < length; ++i) {
            std::vector<std::uint8_t> piece(rec.bufferList[i][0] & 0xFFFFFF);
            if (!memory_.read(address(rec.bufferList[i][1], rec.bufferList[i][2]), piece)) break;
            out.insert(out.end(), piece.begin(), piece.end());
        }
    }
    ScsiAnswer a = runScsi(*port, cmnd[1], cmnd.data() + 12, out);
    std::uint32_t moved = 0;
    if (command == kIocbFcpRead) {
        a.data.resize(std::min<std::size_t>(a.data.size(), length));
        std::size_t at = 0;
        // Spreads the data over the buffers in list order. moved becomes what found room, so too
        // small a list is reported as an under-run as well.
        for (std::size_t i = 2; i < rec.bufferList.size() && at < a.data.size(); ++i) {
            const std::size_t n = std::min<std::size_t>(rec.bufferList[i][0] & 0xFFFFFF, a.data.size() - at);
            memory_.write(address(rec.bufferList[i][1], rec.bufferList[i][2]),
                          std::span<const std::uint8_t>(a.data.data() + at, n));
            at += n;
        }
        moved = static_cast<std::uint32_t>(at);
    } else if (command == kIocbFcpWrite) {
        moved = static_cast<std::uint32_t>(std::min<std::size_t>(out.size(), length));
    }

    // Layout used below: flags in byte 10, SCSI status in byte 11, residual count at 12, sense
    // length at 16 and sense data from 24.
    std::array<std::uint8_t, kResponseBuffer> rsp{};
    std::size_t rspLength = 24;
    bool response = false;
    if (a.status != 0) {
        response = true;
        rsp[11] = a.status;
        if (!a.sense.empty()) {
            rsp[10] |= 0x02;
            putBe32(rsp.data() + 16, static_cast<std::uint32_t>(a.sense.size()));
            std::copy(a.sense.begin(), a.sense.end(), rsp.begin() + 24);
            rspLength += a.sense.size();
        }
    } else if (command != kIocbFcpCommand && moved < length) {
        // A good status with fewer bytes than requested is reported with the missing count. A
        // 36-byte INQUIRY answer to a 4096-byte request leaves a residual of 4060.
        response = true;
        rsp[10] |= 0x08;
        putBe32(rsp.data() + 12, length - moved);
    }
    if (fault) {
        // The command has already run at this point, so a faulted write has still changed the LUN.
        // The cases replace the response that the command itself would have given.
        switch (fault->kind) {
            case FcpFault::underrun:
            case FcpFault::overrun:
                response = true;
                rsp[10] = fault->kind == FcpFault::underrun ? 0x08 : 0x04;
                rsp[11] = 0;
                putBe32(rsp.data() + 12, fault->value);
                rspLength = 24;
                break;
            case FcpFault::sense: {
                response = true;
                rsp[10] = 0x02;
                rsp[11] = 2;
                // The requested sense length is cut to 256 - 24 = 232 bytes. The pattern makes
                // each position recognisable, except bytes 0 and 2, which are set to the response
                // code and the sense key.
                const std::size_t n = std::min<std::size_t>(fault->value, kResponseBuffer - 24);
                putBe32(rsp.data() + 16, static_cast<std::uint32_t>(n));
                for (std::size_t i = 0; i < n; ++i) rsp[24 + i] = static_cast<std::uint8_t>(0xA0 + i);
                rsp[24] = 0x70;
                rsp[26] = 0x03;
                rspLength = 24 + n;
                break;
            }
            case FcpFault::busy:
                response = true;
                rsp[10] = 0;
                rsp[11] = 8;
                rspLength = 24;
                break;
            case FcpFault::shortResponse:
                response = true;
                rsp[10] = 0x02;
                rsp[11] = 2;
                // The response claims 18 bytes of sense, while the length reported in word 0 is
                // the fault's value, so the two can disagree.
                putBe32(rsp.data() + 16, 18);
                rspLength = fault->value;
                break;
            default: break;
        }
    }
    // A plain success leaves the response buffer unwritten; kIocbFcpResponse tells the driver to
    // look into it.
    Iocb done = responseTo(iocb, command + 1, response ? kIocbFcpResponse : kIocbSuccess);
    if (response) {
        memory_.write(address(rec.bufferList[1][1], rec.bufferList[1][2]),
                      std::span<const std::uint8_t>(rsp.data(), std::min(rspLength, kResponseBuffer)));
        done[0] = static_cast<std::uint32_t>(rspLength);
    }
    std::vector<Iocb> entries;
    const bool twoEntries = fault && (fault->kind == FcpFault::spread || fault->kind == FcpFault::firstEntryOnly);
    // The completion is split in two ring entries. The first lacks the last-entry flag, so the
    // driver has to wait for the second before it finishes the command.
    if (twoEntries) {
        Iocb first = done;
        first[7] &= ~kIocbLastEntry;
        first[6] = 0;  // a continuation entry carries no tag of its own
        entries.push_back(first);
    }
    entries.push_back(done);
    if (fault && fault->kind == FcpFault::hold) {
        // Held entries are filed under the command's tag, the low half of word 6. runAbortLocked()
        // searches by that tag, and releaseHeld() sends them.
        held_.push_back({static_cast<std::uint16_t>(iocb[6]), Held{ring, entries}});
    } else if (fault && fault->kind == FcpFault::firstEntryOnly) {
        respondLocked(ring, entries.front());
        held_.push_back({static_cast<std::uint16_t>(iocb[6]), Held{ring, {entries.back()}}});
    } else {
        for (const auto& e : entries) respondLocked(ring, e);
    }
}

void FcAdapter::runAbortLocked(int ring, const Iocb& iocb) {
    // The low half of word 5 names the tag of the command to abort. A command counts as still
    // running here if its answer is in held_.
    const std::uint16_t aborted = static_cast<std::uint16_t>(iocb[5]);
    const bool found = std::any_of(held_.begin(), held_.end(), [&](const auto& h) { return h.first == aborted; });
    // The aborted exchange's own answer still comes (late), when it is released.
    respondLocked(ring, found ? responseTo(iocb, kIocbAbortCx, kIocbSuccess)
                              : responseTo(iocb, kIocbAbort, kIocbLocalReject, kLrNoDestination));
}

// ---- ELS and the name server ---------------------------------------------------------------

void FcAdapter::runElsLocked(int ring, const Iocb& iocb, IocbRecord& rec) {
    const std::uint32_t to = iocb[5] & 0xFFFFFF;
    if (rec.bufferList.size() < 2) {
        respondLocked(ring, responseTo(iocb, kIocbElsRequest, kIocbLocalReject, kLrNoResources));
        return;
    }
    std::vector<std::uint8_t> payload(std::min<std::uint32_t>(rec.bufferList[0][0] & 0xFFFFFF, 2048));
    memory_.read(address(rec.bufferList[0][1], rec.bufferList[0][2]), payload);
    const std::uint8_t code = payload.empty() ? 0 : payload[0];
    // Logged before any answer is chosen, so requests that end in a reject from here on are in the
    // frame log too.
    frames_.push_back({to, code, 0, payload, false});

    std::vector<std::uint8_t> answer;
    Iocb done = responseTo(iocb, kIocbElsRequestCx, kIocbSuccess);
    // Prepares an accept of n bytes, zero apart from the command byte, for the cases below to fill
    // in.
    const auto accept = [&](std::size_t n) {
        answer.assign(n, 0);
        answer[0] = kElsLsAcc;
    };
    if (to == kFabricPort && code == kElsFlogi) {
        if (!world_.fabric) {
            respondLocked(ring, responseTo(iocb, kIocbElsRequestCx, kIocbLocalReject, kLrLoginRequired));
            return;
        }
        answer = serviceParameters(0x20FE000000000001ull, 0x10FE000000000001ull);
        // The fabric login is what gives the adapter its address. The driver learns it from word 5
        // of the completion.
        ownId_ = world_.ownAddress;
        done[5] = ownId_;
    } else if (to == kNameServer || to == kFabricController) {
        if (!world_.fabric) {
            respondLocked(ring, responseTo(iocb, kIocbElsRequestCx, kIocbLocalReject, kLrNoDestination));
            return;
        }
        if (code == kElsPlogi) answer = serviceParameters(0x20FC000000000001ull, 0x10FC000000000001ull);
        else accept(4);
    } else if (to == ownId_ && code == kElsEcho) {
        // An echo to the own address returns the same payload with the first byte changed to an
        // accept. It does not pass through the driver, and echoAnswerBytes can shorten it.
        answer = payload;
        answer[0] = kElsLsAcc;
        if (options_.echoAnswerBytes) answer.resize(std::min(answer.size(), *options_.echoAnswerBytes));
    } else if (to == ownId_ && ownId_ != 0) {
        // The adapter's own port: the driver receives the request, and its ELS response
        // is the answer.
        const std::uint16_t exchange = deliverFrameLocked(kIocbRcvElsRequest, kFrameTypeEls, ownId_, payload);
        // The request stays open until the driver sends a kIocbElsResponse on this exchange, so
        // nothing is queued for it now.
        loopbacks_.push_back({exchange, ring, iocb, rec.bufferList});
        return;
    } else {
        FcRemotePort* port = portAtLocked(to);
        if (!port) {
            respondLocked(ring, responseTo(iocb, kIocbElsRequestCx, kIocbLocalReject, kLrNoDestination));
            return;
        }
        switch (code) {
            case kElsPlogi:
            case kElsPdisc: answer = serviceParameters(port->portName, port->nodeName); break;
            case kElsPrli:
                // The accept is 20 bytes: a 4-byte header, whose bytes 1 and 3 give the page
                // length 16 and the total 20, and one 16-byte service parameter page.
                accept(20);
                answer[1] = 0x10;
                answer[3] = 20;
                answer[4] = 0x08;                  // FCP
                answer[6] = 0x20 | 0x01;           // image pair established, request executed
                answer[19] = port->target ? 0x12 : 0x22;  // target (or initiator), no read transfer-ready
                answer[18] = port->target ? 0x03 : 0x00;  // retry and task retry identification
                break;
            case kElsLogo:
            case kElsPrlo:
            case kElsTprlo: accept(4); break;
            default:
                answer.assign(8, 0);
                // Requests the port does not know get a reject with reason 0x0B, command not
                // supported. The IOCB still completes with success, because an answer did arrive.
                answer[0] = kElsLsRjt;
                answer[5] = 0x0B;
                break;
        }
    }
    // The answer is cut to the driver's buffer, and word 0 reports the length after the cut.
    answer.resize(std::min<std::size_t>(answer.size(), rec.bufferList[1][0] & 0xFFFFFF));
    memory_.write(address(rec.bufferList[1][1], rec.bufferList[1][2]), answer);
    done[0] = static_cast<std::uint32_t>(answer.size());
    respondLocked(ring, done);
}

void FcAdapter::runCtLocked(int ring, const Iocb& iocb, IocbRecord& rec) {
    // The frame type in the top byte of word 5 separates test sequences from name-server requests,
    // which use the same IOCB commands.
    if (static_cast<std::uint8_t>(iocb[5] >> kFrameTypeShift) == kFrameTypeTest) return runTestSequenceLocked(ring, iocb, rec);
    if (rec.bufferList.empty() || rec.command() == kIocbXmitSequenceCx) {  // name-server requests open their own
        respondLocked(ring, responseTo(iocb, kIocbXmitSequence, kIocbLocalReject, kLrNoResources));
        return;
    }
    std::vector<std::uint8_t> payload(std::min<std::uint32_t>(rec.bufferList[0][0] & 0xFFFFFF, 2048));
    memory_.read(address(rec.bufferList[0][1], rec.bufferList[0][2]), payload);
    // The 16-byte CT header must be complete, as the command is read from bytes 8 and 9 and the
    // header is reused for the answer. Without a fabric there is no name server.
    if (payload.size() < 16 || !world_.fabric) {
        respondLocked(ring, responseTo(iocb, kIocbXmitSequenceCx, kIocbLocalReject, kLrNoDestination));
        return;
    }
    const std::uint16_t ct = static_cast<std::uint16_t>(payload[8] << 8 | payload[9]);
    frames_.push_back({kNameServer, 0, ct, payload, false});
    // Sending completes first. The answer follows as a separate received sequence and needs a
    // posted buffer on ring 0.
    respondLocked(ring, responseTo(iocb, kIocbXmitSequenceCx, kIocbSuccess));
    if (auto lost = lostNsAnswers_.find(ct); lost != lostNsAnswers_.end() && lost->second > 0) {
        // A lost answer looks to the driver like a request that was sent and then met with
        // silence. Each loss lowers the count, and at 0 answers come again.
        --lost->second;
        return;
    }

    // The request's header is the start of the answer, so fields that are not changed below go
    // back as they came.
    std::vector<std::uint8_t> answer(payload.begin(), payload.begin() + 16);
    const auto reject = [&](std::uint8_t reason, std::uint8_t explanation) {
        answer[8] = kCtReject >> 8;
        answer[9] = kCtReject & 0xFF;
        answer[13] = reason;
        answer[14] = explanation;
    };
    answer[8] = kCtAccept >> 8;
    answer[9] = kCtAccept & 0xFF;
    if (ct == kCtGidFt || ct == kCtGidPt) {
        std::vector<std::uint32_t> ids;
        for (const auto& p : world_.ports) ids.push_back(p.address);
        // A configured reject goes before the port list. An empty world is rejected as well, since
        // a list needs a last entry to carry the end mark.
        if (world_.gidReject) reject(world_.gidReject->first, world_.gidReject->second);
        else if (ids.empty()) reject(9, 7);
        for (std::size_t i = 0; !world_.gidReject && i < ids.size(); ++i) {
            std::uint8_t e[4];
            putBe32(e, ids[i]);
            // Each entry is a control byte and a 3-byte address; 0x80 marks the last. Ports
            // 0x010200 and 0x010300 give 00 01 02 00 80 01 03 00.
            if (i + 1 == ids.size()) e[0] = 0x80;
            answer.insert(answer.end(), e, e + 4);
        }
    }
    deliverFrameLocked(kIocbRcvSequence, kFrameTypeCt, kNameServer, std::move(answer));
}

// A test sequence goes to the adapter's own port and comes back as a received sequence of
// type 0xF0, into the next posted receive buffer (what does not fit there is cut). Each comes
// back as the last of its exchange, so that the sender may send its next one on it: a
// sequence sent on an exchange (0x83) must name one a test sequence came back on, and comes
// back on that same exchange.
void FcAdapter::runTestSequenceLocked(int ring, const Iocb& iocb, IocbRecord& rec) {
    const bool onExchange = rec.command() == kIocbXmitSequenceCx;
    const std::uint16_t named = static_cast<std::uint16_t>(iocb[6] >> 16);
    // The high half of word 6 is a login handle when the sequence opens an exchange, and an
    // exchange number when it uses one. In the second case the handle is looked up, so the login
    // check below works for both.
    std::uint16_t handle = named;
    if (onExchange) {
        const auto known = testExchanges_.find(named);
        if (known == testExchanges_.end()) {
            respondLocked(ring, responseTo(iocb, kIocbXmitSequenceCx, kIocbLocalReject, kLrNoExchange));
            return;
        }
        handle = known->second;
    }
    if (!loggedInLocked(handle, ownId_) || rec.bufferList.empty()) {
        respondLocked(ring, responseTo(iocb, kIocbXmitSequenceCx, kIocbLocalReject, kLrLoginRequired));
        return;
    }
    if (failTestSequence_) {
        // The flag is cleared on use, so one call of failTestSequence() fails one sequence. The
        // failed sequence is neither counted nor delivered.
        failTestSequence_ = false;
        respondLocked(ring, responseTo(iocb, kIocbXmitSequenceCx, kIocbLocalReject, kLrSequenceTimeout));
        return;
    }
    std::vector<std::uint8_t> sequence;
    for (const auto& e : rec.bufferList) {
        std::vector<std::uint8_t> piece(std::min<std::uint32_t>(e[0] & 0xFFFFFF, 1u << 20));
        if (!memory_.read(address(e[1], e[2]), piece)) break;
        sequence.insert(sequence.end(), piece.begin(), piece.end());
    }
    ++testSequences_;
    if (onExchange) ++testSequencesOnExchange_;
    // The copy is needed because the sequence is moved into the received frame below.
    lastTestSequence_ = sequence;
    respondLocked(ring, responseTo(iocb, kIocbXmitSequenceCx, kIocbSuccess));
    const std::uint16_t exchange = deliverFrameLocked(kIocbRcvSequence, kFrameTypeTest, ownId_, std::move(sequence),
                                                      onExchange ? std::optional<std::uint16_t>(named) : std::nullopt);
    // Records the exchange with its login handle, so the sender can name it for its next sequence.
    // On an existing exchange this writes the same entry again.
    testExchanges_[exchange] = handle;
}

void FcAdapter::resetRingLocked(int ring) {
    ringStalled_[ring] = false;
    posted_[ring].clear();
    if (ring == 0) {
        pendingFrames_.clear();
        testExchanges_.clear();  // their sequences went with the ring
    }
    // Answers that were queued for this ring but not yet written to the host are dropped; those of
    // the other ring stay in order.
    std::erase_if(pendingResponses_, [&](const auto& p) { return p.first == ring; });
    // An unreadable or out-of-range put index leaves the get index where it was, for the same
    // reason as in serviceRingsLocked().
    if (const auto put = memory_.read32(sliArea_ + kSliHostIndices + 8 * ring); put && *put < kRingEntries[ring]) {
        cmdGet_[ring] = *put;  // what was queued is dropped
        memory_.write32(sliArea_ + kSliAdapterIndices + 8 * ring, cmdGet_[ring]);
    }
}

std::size_t FcAdapter::testSequences() const {
    std::lock_guard lk(m_);
    return testSequences_;
}

std::size_t FcAdapter::testSequencesOnExchange() const {
    std::lock_guard lk(m_);
    return testSequencesOnExchange_;
}

std::vector<std::uint8_t> FcAdapter::lastTestSequence() const {
    std::lock_guard lk(m_);
    return lastTestSequence_;
}

void FcAdapter::failTestSequence() {
    std::lock_guard lk(m_);
    failTestSequence_ = true;
}

std::uint16_t FcAdapter::deliverFrameLocked(std::uint8_t command, std::uint8_t type, std::uint32_t sender,
                                            std::vector<std::uint8_t> payload, std::optional<std::uint16_t> on) {
    // A frame on an existing exchange keeps its number; otherwise it opens a new one.
    const std::uint16_t exchange = on ? *on : nextExchange_++;
    PendingFrame f{command, type, sender, std::move(payload), exchange};
    // Waiting frames are placed as soon as buffers are posted, so a free buffer here means that no
    // older frame is waiting and the order is kept.
    if (posted_[0].empty()) pendingFrames_.push_back(std::move(f));
    else placeFrameLocked(std::move(f));
    return exchange;
}

void FcAdapter::placeFrameLocked(PendingFrame f) {
    // The caller must have checked that a buffer is posted. Buffers are used in the order in which
    // they were posted.
    const Posted buffer = posted_[0].front();
    posted_[0].pop_front();
    f.payload.resize(std::min<std::size_t>(f.payload.size(), buffer.size));
    memory_.write(buffer.address, f.payload);
    Iocb e{};
    e[0] = static_cast<std::uint32_t>(f.payload.size());
    e[1] = static_cast<std::uint32_t>(buffer.address);
    e[2] = static_cast<std::uint32_t>(buffer.address >> 32);
    // Word 5 depends on the kind of frame: a received sequence has its type in the top byte, and
    // an ELS request has the sender's address.
    e[5] = f.command == kIocbRcvSequence ? std::uint32_t{f.type} << kFrameTypeShift : f.sender;
    e[6] = std::uint32_t{f.exchange} << 16;
    e[7] = kIocbLastEntry | std::uint32_t{f.command} << 8;
    respondLocked(0, e);
}

// ---- events ----------------------------------------------------------------------------------

void FcAdapter::linkEventLocked(std::uint8_t attentionType) {
    // A new tag for each event makes a kMbClearLa for an earlier one come back as stale.
    ++eventTag_;
    attentionType_ = attentionType;
    logLinkDown_ = attentionType == 2;
    hostAttention_ |= kHaLinkAttention;
}

void FcAdapter::dropLink() {
    {
        std::lock_guard lk(m_);
        linkUp_ = false;
        ++linkFailures_;
        linkEventLocked(2);
    }
    // poll() is called after the inner block has released m_; the other event methods below follow
    // the same pattern.
    poll();
}

void FcAdapter::raiseLink() {
    {
        std::lock_guard lk(m_);
        linkUp_ = true;
        linkEventLocked(1);
    }
    poll();
}

bool FcAdapter::movePort(std::uint32_t from, std::uint32_t to) {
    {
        std::lock_guard lk(m_);
        FcRemotePort* p = portAtLocked(from);
        // The new address must be free, so moving a port to its own address also returns false.
        // Logins under the old address stay, unlike in removePort().
        if (!p || portAtLocked(to)) return false;
        p->address = to;
        // On a loop a change of ports shows as a link event. On a fabric the driver gets an RSCN
        // that names both the old and the new address.
        if (!world_.fabric) linkEventLocked(1);
        else sendRscnLocked({from, to});
    }
    poll();
    return true;
}

void FcAdapter::initiatorLogin(std::uint32_t at) {
    {
        std::lock_guard lk(m_);
        // The initiator's names are made from its address, so each address gives a different port
        // name and the same address gives the same one again.
        std::vector<std::uint8_t> plogi = serviceParameters(0x2100000000000000ull | at, 0x2000000000000000ull | at);
        plogi[0] = kElsPlogi;
        deliverFrameLocked(kIocbRcvElsRequest, kFrameTypeEls, at, std::move(plogi));
        std::vector<std::uint8_t> prli(20, 0);
        prli[0] = kElsPrli;
        prli[1] = 0x10;
        prli[3] = 20;
        prli[4] = kFrameTypeFcp;
        prli[6] = 0x20;
        prli[19] = 0x22;  // initiator, no read transfer-ready
        // The PRLI is delivered right behind the PLOGI, without waiting for the driver's accept.
        // With no buffers posted, both wait in pendingFrames_ in this order.
        deliverFrameLocked(kIocbRcvElsRequest, kFrameTypeEls, at, std::move(prli));
        flushResponsesLocked();
    }
    poll();
}

bool FcAdapter::hasLogin(std::uint32_t at) const {
    std::lock_guard lk(m_);
    return std::any_of(logins_.begin(), logins_.end(), [&](const auto& l) { return l.second == at; });
}

bool FcAdapter::initiatorCommand(std::uint32_t at, const std::vector<std::uint8_t>& cdb, std::uint32_t length,
                                 std::vector<std::uint8_t> dataOut, std::array<std::uint8_t, 8> lun) {
    {
        std::lock_guard lk(m_);
        // The target must hold a login for this initiator, so initiatorLogin() has to be answered
        // and registered first.
        if (!std::any_of(logins_.begin(), logins_.end(), [&](const auto& l) { return l.second == at; })) return false;
        std::array<std::uint8_t, 32> cmnd{};
        std::copy(lun.begin(), lun.end(), cmnd.begin());
        std::copy_n(cdb.begin(), std::min<std::size_t>(cdb.size(), 16), cmnd.begin() + 12);
        // Byte 11 gives the direction: 1 for data from the initiator, 2 for data to it. An empty
        // dataOut means a read, even for a command that moves no data.
        cmnd[11] = dataOut.empty() ? 2 : 1;
        putBe32(cmnd.data() + 28, length);
        initiatorData_ = std::move(dataOut);
        // There is one answer_ and one initiatorData_, so a new command discards the result of the
        // last. Read targetAnswer() before starting another.
        answer_ = TargetAnswer{};
        pendingFcp_.emplace_back(nextExchange_++, cmnd);
        deliverFcpLocked();
        flushResponsesLocked();
    }
    poll();
    return true;
}

TargetAnswer FcAdapter::targetAnswer() const {
    std::lock_guard lk(m_);
    return answer_;
}

// The internal target's IOCB of an exchange whose initiator is the adapter's own port: its
// data and response go to that FCP command's buffers. false for any other exchange.
bool FcAdapter::targetSideLocked(std::uint8_t command, const Iocb& iocb) {
    const std::uint16_t exchange = static_cast<std::uint16_t>(iocb[6] >> 16);
    auto loop = std::find_if(loopbacks_.begin(), loopbacks_.end(), [&](const Loopback& l) {
        // Looped ELS requests share the list but are completed by kIocbElsResponse, so they are
        // left out here.
        return l.exchange == exchange && (l.iocb[7] >> 8 & 0xFF) != kIocbElsRequest;
    });
    if (loop == loopbacks_.end()) return false;
    const std::uint64_t at = address(iocb[1], iocb[2]);
    std::vector<std::uint8_t> buffer(std::min<std::size_t>(iocb[0] & 0xFFFFFF, 16u << 20));
    if (command == kIocbTargetResponse) {
        memory_.read(at, buffer);
        // The initiator's response: 24 bytes and more, with an under-run where less came.
        std::array<std::uint8_t, 32> cmnd{};
        // The FCP command is read again from the initiator's buffer to get its transfer length, as
        // the loopback stores the buffer list and not the command bytes.
        memory_.read(address(loop->bufferList[0][1], loop->bufferList[0][2]), cmnd);
        const std::uint32_t length = getBe32(cmnd.data() + 28);
        std::array<std::uint8_t, 24> rsp{};
        rsp[11] = buffer.size() > 11 ? buffer[11] : 0;
        const bool withData = (loop->iocb[7] >> 8 & 0xFF) != kIocbFcpCommand;
        // A good status with too little data becomes an under-run: length 4096 with 512 bytes
        // moved leaves 3584. Commands without data skip this.
        if (rsp[11] == 0 && withData && loop->moved < length) {
            rsp[10] = 0x08;
            putBe32(rsp.data() + 12, static_cast<std::uint32_t>(length - loop->moved));
        } else if (rsp[11] != 0 && buffer.size() >= 16) {
            // On a bad status the target's own flags and residual count are passed on to the
            // initiator.
            rsp[10] = buffer[10];
            std::copy_n(buffer.begin() + 12, 4, rsp.begin() + 12);
        }
        const std::uint8_t done = static_cast<std::uint8_t>((loop->iocb[7] >> 8) + 1);
        const bool plain = rsp[10] == 0 && rsp[11] == 0;
        Iocb answer = responseTo(loop->iocb, done, plain ? kIocbSuccess : kIocbFcpResponse);
        if (!plain) {
            memory_.write(address(loop->bufferList[1][1], loop->bufferList[1][2]), rsp);
            answer[0] = static_cast<std::uint32_t>(rsp.size());
        }
        respondLocked(loop->ring, answer);
        // The response ends the exchange. A later target IOCB with this number no longer finds a
        // loopback, and the method returns false for it.
        loopbacks_.erase(loop);
        return true;
    }
    // Data between the target's buffer and the initiator's data buffers (from entry 2 on).
    const bool toInitiator = command == kIocbTargetSend;
    if (toInitiator) memory_.read(at, buffer);
    // moved is the position reached by earlier target IOCBs. With 6000 bytes moved and buffers of
    // 4096 each, the first is skipped and copying goes on 1904 bytes into the second.
    std::size_t skip = loop->moved, done = 0;
    for (std::size_t i = 2; i < loop->bufferList.size() && done < buffer.size(); ++i) {
        const auto& e = loop->bufferList[i];
        const std::size_t size = e[0] & 0xFFFFFF;
        if (skip >= size) {
            skip -= size;
            continue;
        }
        const std::size_t n = std::min(size - skip, buffer.size() - done);
        const std::uint64_t piece = address(e[1], e[2]) + skip;
        std::span<std::uint8_t> part(buffer.data() + done, n);
        if (toInitiator) memory_.write(piece, part);
        else memory_.read(piece, part);
        done += n;
        skip = 0;
    }
    // The target's buffer is written in full, with zeros where the initiator's buffers ended
    // early. moved grows by the bytes really copied, so the under-run check stays right.
    if (!toInitiator) memory_.write(at, buffer);
    loop->moved += done;
    return true;
}

void FcAdapter::deliverFcpLocked() {
    // Pairs waiting FCP commands with ring 1 buffers, oldest first. It runs both when a command
    // arrives and when a buffer is posted, so it does not matter which comes first.
    while (!pendingFcp_.empty() && !posted_[1].empty()) {
        // This takes a copy, so the values remain valid after the pop.
        const auto [exchange, cmnd] = pendingFcp_.front();
        pendingFcp_.pop_front();
        const Posted buffer = posted_[1].front();
        posted_[1].pop_front();
        const std::size_t n = std::min<std::size_t>(cmnd.size(), buffer.size);
        memory_.write(buffer.address, std::span<const std::uint8_t>(cmnd.data(), n));
        Iocb e{};
        e[0] = static_cast<std::uint32_t>(n);
        e[1] = static_cast<std::uint32_t>(buffer.address);
        e[2] = static_cast<std::uint32_t>(buffer.address >> 32);
        e[5] = std::uint32_t{kFrameTypeFcp} << kFrameTypeShift;
        // The target's later IOCBs carry this exchange in the same place, which is how
        // targetSideLocked() finds the loopback.
        e[6] = std::uint32_t{exchange} << 16;
        e[7] = kIocbLastEntry | std::uint32_t{kIocbRcvSequence} << 8 | 2u << 16;  // class 3
        respondLocked(1, e);
    }
}

bool FcAdapter::removePort(std::uint32_t at) {
    {
        std::lock_guard lk(m_);
        auto& ports = world_.ports;
        auto it = std::find_if(ports.begin(), ports.end(), [&](const FcRemotePort& p) { return p.address == at; });
        if (it == ports.end()) return false;
        ports.erase(it);
        // The port's logins go with it, so commands under its old handles are rejected.
        for (auto l = logins_.begin(); l != logins_.end();) l = l->second == at ? logins_.erase(l) : std::next(l);
        if (!world_.fabric) linkEventLocked(1);
        else sendRscnLocked({at});
    }
    poll();
    return true;
}

void FcAdapter::stallMailbox(std::uint8_t command) {
    std::lock_guard lk(m_);
    stallOnce_ = command;
}

void FcAdapter::stallRing(int ring) {
    std::lock_guard lk(m_);
    // The stall lasts until resetRingLocked() clears it. Other ring numbers are ignored.
    if (ring >= 0 && ring < 2) ringStalled_[ring] = true;
}

void FcAdapter::loseNameServerAnswers(std::uint16_t ctCommand, std::size_t count) {
    std::lock_guard lk(m_);
    // Sets the number of answers to lose and does not add to an earlier one; 0 ends the loss.
    lostNsAnswers_[ctCommand] = count;
}

void FcAdapter::sendRscnLocked(const std::vector<std::uint32_t>& entries) {
    // Four header bytes and four per address: two entries give 12. Byte 1 of the header is the
    // size of one entry, and bytes 2 and 3 hold the total length.
    const std::size_t length = 4 + 4 * entries.size();
    std::vector<std::uint8_t> rscn = {kElsRscn, 4, static_cast<std::uint8_t>(length >> 8),
                                      static_cast<std::uint8_t>(length)};
    for (std::uint32_t id : entries) {
        std::uint8_t e[4];
        // The top byte of an entry comes from the upper bits of the address value, so a plain
        // 24-bit address leaves it 0.
        putBe32(e, id);
        rscn.insert(rscn.end(), e, e + 4);
    }
    deliverFrameLocked(kIocbRcvElsRequest, kFrameTypeEls, kFabricController, std::move(rscn));
    flushResponsesLocked();
}

void FcAdapter::sendRscn(const std::vector<std::uint32_t>& entries) {
    {
        std::lock_guard lk(m_);
        sendRscnLocked(entries);
    }
    poll();
}

void FcAdapter::sendElsRequest(std::vector<std::uint8_t> payload, std::uint32_t sender) {
    {
        std::lock_guard lk(m_);
        deliverFrameLocked(kIocbRcvElsRequest, kFrameTypeEls, sender, std::move(payload));
        flushResponsesLocked();
    }
    poll();
}

void FcAdapter::injectFcpFault(FcpFault fault) {
    std::lock_guard lk(m_);
    faults_.push_back(fault);
}

void FcAdapter::releaseHeld() {
    {
        std::lock_guard lk(m_);
        // Answers go out in the order in which they were held, including those of commands that
        // were aborted meanwhile.
        for (auto& [tag, h] : held_)
            for (const auto& e : h.responses) respondLocked(h.ring, e);
        held_.clear();
        flushResponsesLocked();
    }
    poll();
}

std::vector<IocbRecord> FcAdapter::iocbLog() const {
    std::lock_guard lk(m_);
    return iocbs_;
}

std::vector<FrameRecord> FcAdapter::frameLog() const {
    std::lock_guard lk(m_);
    return frames_;
}

std::size_t FcAdapter::heldCount() const {
    std::lock_guard lk(m_);
    return held_.size();
}

FcWorld FcAdapter::world() const {
    std::lock_guard lk(m_);
    return world_;
}

}  // namespace fcsim
