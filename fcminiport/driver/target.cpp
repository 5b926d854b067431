// Target mode: the adapter answers remote initiators as an FCP target with the internal
// target, a small disk in the uncached block. Each of ring 1's eight receive buffers takes
// one FCP command; its data goes out (or comes in) with one IOCB on ring 1 and the exchange
// ends with the FCP response, after which the buffer is posted again.
#include <algorithm>

#include "fcminiport/driver/io_internal.h"

namespace orvvlnqa {

using namespace fcadapter;

namespace {

constexpr std::uint32_t kTargetRing = 1;
constexpr std::uint32_t kTargetContexts = 8;
constexpr std::uint32_t kFcpCommandSize = 32;
constexpr std::uint32_t kBlock = 512;
constexpr std::uint8_t kGood = 0;
constexpr std::uint8_t kCheckCondition = 2;

// A received command's exchange and class are kept in the context while it runs.
std::uint32_t& exchangeOf(RequestContext* c) { return c->requested; }
std::uint32_t& classOfExchange(RequestContext* c) { return c->reserved; }
std::uint8_t* commandOf(RequestContext* c) { return c->payload; }

std::uint64_t storageBytes(const AdapterRecord& r) { return std::uint64_t{r.targetBlkSize} * kBlock; }

std::uint32_t be24(const std::uint8_t* p) { return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]; }

// The mode pages after the header and the block descriptor (from offset 12).
constexpr std::uint8_t kModePages[124] = {
    0x01, 0x0A, 0x0C, 0x4B,  // 12
    0x30, 0x00, 0x00, 0x00, 0x29, 0x00, 0xFF, 0xFF, 0x02, 0x0E, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00,  // 16
    0x00, 0x00, 0x02, 0x84, 0x00, 0x00, 0x00, 0x00, 0x03, 0x16, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  // 32
    0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 48
    0x04, 0x16, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 64
    0x00, 0x00, 0x00, 0x00, 0x1C, 0x20, 0x00, 0x00, 0x07, 0x0A, 0x00, 0x4B, 0x30, 0x00, 0x00, 0x00,  // 80
    0x00, 0x00, 0xFF, 0xFF, 0x08, 0x12, 0x10, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,  // 96
    0x80, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x0A, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,  // 112
    0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,  // 128
};
constexpr std::uint32_t kModeSenseLength = 136;
constexpr std::uint32_t kModeSenseSent = kModeSenseLength - 1;  // as much as the mode data length names
constexpr std::uint32_t kInquiryLength = 96;

std::uint32_t timeoutByte(const AdapterRecord& r) { return r.has(kOptRetryIoTimeOut) ? r.retryInterval : 0; }

void placeTarget(AdapterRecord& r, RequestContext* c, std::uint8_t command, PhysicalAddress at, std::uint32_t length,
                 std::uint32_t extra) {
    std::uint8_t* iocb = c->iocb[0];
    std::memset(iocb, 0, 32);
    putWord(iocb, 0, length);
    putWord(iocb, 4, static_cast<std::uint32_t>(at));
    putWord(iocb, 8, static_cast<std::uint32_t>(at >> 32));
    if (command == kIocbTargetReceive) putWord(iocb, 20, length);
    putWord(iocb, 24, c->tag | exchangeOf(c) << 16);
    putWord(iocb, 28, kIocbLastEntry | 1u << 2 | std::uint32_t{command} << 8 | classOfExchange(c) << 16 | extra |
                          timeoutByte(r) << 24);
    c->iocbCount = 1;
    c->state = kCtxIdle;
    placeIocb(r, c, kTargetRing);
}

void postTargetBuffer(AdapterRecord& r, RequestContext* c) {
    std::memset(commandOf(c), 0, kFcpCommandSize);
    postBuffer(r, c, commandOf(c), kFcpCommandSize, kTargetRing);
}

// The FCP response: 12 bytes with the SCSI status; for any other status than good 16 bytes
// with the under-run flag and what was not transferred.
void respond(AdapterRecord& r, RequestContext* c, std::uint8_t status) {
    std::uint8_t* p = c->response;
    std::memset(p, 0, 16);
    p[11] = status;
    std::uint32_t length = 12;
    if (status != kGood) {
        p[10] = 0x08;
        putBe32(p + 12, getBe32(commandOf(c) + 28));
        length = 16;
    }
    placeTarget(r, c, kIocbTargetResponse, physOf(*c, p), length, 0);
}

void sendData(AdapterRecord& r, RequestContext* c, PhysicalAddress at, std::uint32_t length, bool toInitiator) {
    if (length == 0) return respond(r, c, kGood);
    placeTarget(r, c, toInitiator ? kIocbTargetSend : kIocbTargetReceive, at, length, 1u << 20);
}

// Data kept in the context (inquiry, mode sense, read capacity): at most what was asked for,
// the rest written back into the command's data length.
void sendBuilt(AdapterRecord& r, RequestContext* c, std::uint32_t built) {
    const std::uint32_t asked = getBe32(commandOf(c) + 28);
    const std::uint32_t n = std::min(asked, built);
    putBe32(commandOf(c) + 28, asked - n);
    sendData(r, c, physOf(*c, c->receive), n, true);
}

// A range of the storage; a range that does not lie inside it is refused with a check
// condition and moves nothing.
void storageTransfer(AdapterRecord& r, RequestContext* c, std::uint64_t offset, std::uint64_t length, bool toInitiator) {
    if (!r.rt.targetStorage || offset > storageBytes(r) || length > storageBytes(r) - offset)
        return respond(r, c, kCheckCondition);
    const PhysicalAddress at =
        r.uncachedPhys + static_cast<PhysicalAddress>(r.rt.targetStorage - r.uncachedBlock) + offset;
    sendData(r, c, at, static_cast<std::uint32_t>(length), toInitiator);
}

void inquiry(AdapterRecord& r, RequestContext* c) {
    std::uint8_t* d = c->receive;
    std::memset(d, 0, kInquiryLength);
    d[0] = commandOf(c)[0] != 0 ? 0x7F : r.targetPeripheral;
    d[2] = 2;
    d[3] = 0x22;
    d[7] = 0x0A;
    std::memcpy(d + 8, r.targetVendor, 8);
    std::memcpy(d + 16, r.targetProduct, 16);
    std::memcpy(d + 32, r.targetRevision, 4);
    std::memcpy(d + 36, r.rt.portName, 8);
    sendBuilt(r, c, kInquiryLength);
}

void modeSense(AdapterRecord& r, RequestContext* c) {
    std::uint8_t* d = c->receive;
    d[0] = kModeSenseLength - 1;
    d[1] = 0;
    d[2] = 0x10;
    d[3] = 8;
    putBe32(d + 4, r.targetBlkSize);
    putBe32(d + 8, kBlock);
    std::memcpy(d + 12, kModePages, sizeof kModePages);
    sendBuilt(r, c, kModeSenseSent);
}

void readCapacity(AdapterRecord& r, RequestContext* c) {
    putBe32(c->receive, r.targetBlkSize - 1);
    putBe32(c->receive + 4, kBlock);
    sendBuilt(r, c, 8);
}

}  // namespace

static_assert(sizeof kModePages == kModeSenseLength - 12);

RequestContext* targetContext(AdapterRecord& r, std::uint32_t i) {
    return contextAt(r, static_cast<std::uint32_t>(r.rt.targetReceive - r.uncachedBlock) + i * kRequestExtensionSize);
}

RequestContext* targetContextAt(AdapterRecord& r, std::uint32_t low, std::uint32_t high) {
    if (!r.rt.targetReceive) return nullptr;
    const PhysicalAddress at = low | static_cast<PhysicalAddress>(high) << 32;
    for (std::uint32_t i = 0; i < kTargetContexts; ++i) {
        RequestContext* c = targetContext(r, i);
        if (physOf(*c, commandOf(c)) == at) return c;
    }
    return nullptr;
}

void postTargetBuffers(AdapterRecord& r) {
    if (!r.rt.targetReceive || r.rt.ringCount <= kTargetRing) return;
    for (std::uint32_t i = 0; i < kTargetContexts; ++i) postTargetBuffer(r, targetContext(r, i));
}

void targetCommand(AdapterRecord& r, RequestContext* c, const std::uint32_t* w) {
    if (((w[7] >> 4) & 0xF) != 0 || (w[0] & 0xFFFFFF) < kFcpCommandSize) return postTargetBuffer(r, c);
    exchangeOf(c) = w[6] >> 16;
    classOfExchange(c) = (w[7] >> 16) & 7;
    const std::uint8_t* cdb = commandOf(c) + 12;
    switch (cdb[0]) {
        case 0x00:
        case 0x03:
        case 0x04: return respond(r, c, kGood);
        case 0x08:
        case 0x0A:
            // The 21-bit block number: the top bits of byte 1 name the LUN, not a block.
            return storageTransfer(r, c, std::uint64_t{be24(cdb + 1) & 0x1FFFFF} * kBlock, std::uint64_t{cdb[4]} * kBlock,
                                   cdb[0] == 0x08);
        case 0x12: return inquiry(r, c);
        case 0x1A: return modeSense(r, c);
        case 0x25: return readCapacity(r, c);
        case 0x28:
        case 0x2A:
            // The whole 32-bit block number (bytes 2 to 5): read as bytes 3 to 5 alone, a block
            // past 24 bits would land on a wrong block inside the storage.
            return storageTransfer(r, c, std::uint64_t{getBe32(cdb + 2)} * kBlock,
                                   (std::uint64_t{cdb[7]} << 8 | cdb[8]) * kBlock, cdb[0] == 0x28);
        case 0x3B:
        case 0x3C:
            return storageTransfer(r, c, std::uint64_t{r.targetBufferBase} + be24(cdb + 3), be24(cdb + 6),
                                   cdb[0] == 0x3C);
        default: return respond(r, c, kCheckCondition);
    }
}

void targetCompletion(AdapterRecord& r, RequestContext* c, const std::uint32_t* w) {
    const std::uint8_t command = static_cast<std::uint8_t>(w[7] >> 8) | 0x80;
    const bool ok = ((w[7] >> 4) & 0xF) == 0;
    if (command != kIocbTargetResponse && ok) return respond(r, c, kGood);
    postTargetBuffer(r, c);  // the exchange is over, or failed and is not answered
}

}  // namespace orvvlnqa
