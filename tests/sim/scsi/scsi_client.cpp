/*
 * Builds SCSI command blocks and their data by hand, runs them through ScsiDevice::execute and
 * decodes what comes back. The small helpers send one request each; the lock, image and CLI
 * functions chain several, the CLI ones alternating receive and send until the last piece of the
 * reply. A failed request ends such a chain at once, and its ScsiResult goes back to the caller
 * directly or in CliOutcome::failure.
 */
#include "tests/sim/scsi/scsi_client.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/clock.h"

using platform::ScsiRequest;
using platform::ScsiResult;

namespace kxtest {

namespace {
std::uint8_t hi(std::size_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t lo(std::size_t v) { return static_cast<std::uint8_t>(v); }
}  // namespace

// A refused request is tested first and printed in decimal; a check condition comes next, else it
// would print as a plain "status 02".
std::string describe(const ScsiResult& r) {
    char b[96];
    if (r.refused()) std::snprintf(b, sizeof b, "refused %d", r.systemError);
    else if (r.checkCondition())
        std::snprintf(b, sizeof b, "check %x/%02x/%02x", r.senseKey(), r.asc(), r.ascq());
    else std::snprintf(b, sizeof b, "status %02x", r.status);
    return b;
}

std::string Inquiry::vendor() const { return platform::scsiTextField(data, 8, 8); }
std::string Inquiry::product() const { return platform::scsiTextField(data, 16, 16); }
std::string Inquiry::revision() const { return platform::scsiTextField(data, 32, 4); }
std::string Inquiry::serial() const { return platform::scsiTextField(data, 36, 10); }
std::string Inquiry::otherSerial() const { return platform::scsiTextField(data, 46, 10); }

// The buffer holds 266 bytes but the command asks for 0xFF, 255. data is cut to what arrived and
// is empty after a failure, so check result before indexing it.
Inquiry inquiry(platform::ScsiDevice& d) {
    Inquiry q;
    q.data.assign(266, 0);
    q.result = d.execute(ScsiRequest::in({0x12, 0, 0, 0, 0xFF, 0}, q.data));
    q.data.resize(q.result.good() ? q.result.bytesMoved : 0);
    return q;
}

ScsiResult testUnitReady(platform::ScsiDevice& d) {
    return d.execute(ScsiRequest::none({0, 0, 0, 0, 0, 0}));
}

ScsiResult modeSense6(platform::ScsiDevice& d, std::uint8_t page, std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> b(255, 0);
    ScsiResult r = d.execute(ScsiRequest::in({0x1A, 0x08, page, 0, 0xFF, 0}, b));
    out.clear();
    if (r.good() && r.bytesMoved >= 6) {
        // The page starts after the 4 header bytes and any block descriptors, whose length is
        // b[3]. Its own length byte leaves out the code and length bytes: 22 there with b[3] = 0
        // gives at = 4 and n = 24.
        std::size_t at = 4 + b[3];
        std::size_t n = std::min<std::size_t>(b[at + 1] + 2u, r.bytesMoved - at);
        out.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
    }
    return r;
}

// The list length goes in one byte, so with the 4 header bytes a page may have at most 251.
ScsiResult modeSelect6(platform::ScsiDevice& d, const std::vector<std::uint8_t>& page) {
    std::vector<std::uint8_t> list(4, 0);
    list.insert(list.end(), page.begin(), page.end());
    return d.execute(ScsiRequest::out({0x15, 0x10, 0, 0, lo(list.size()), 0}, list));
}

ScsiResult modeSense10(platform::ScsiDevice& d, std::uint8_t page, std::vector<std::uint8_t>& out) {
    out.assign(512, 0);
    ScsiResult r = d.execute(ScsiRequest::in({0x5A, 0, static_cast<std::uint8_t>(page & 0x3F), 0, 0, 0, 0, 2, 0, 0}, out));
    out.resize(r.good() ? r.bytesMoved : 0);
    return r;
}

ScsiResult modeSelect10(platform::ScsiDevice& d, std::vector<std::uint8_t> data) {
    data[0] = data[1] = 0;
    // Byte 17 is the page length, after 8 header bytes, 8 of block descriptor and the page code; a
    // length of 22 gives 40 bytes to send. data must therefore hold at least 18 bytes on entry.
    std::size_t n = data[17] + 18u;
    data.resize(std::max<std::size_t>(data.size(), 512));
    return d.execute(ScsiRequest::out({0x55, 0x10, 0, 0, 0, 0, 0, hi(n), lo(n), 0},
                                      std::span<const std::uint8_t>(data.data(), n)));
}

// Reads the page first so that bytes and flag bits it does not set go back as they came.
ScsiResult writeLock6(platform::ScsiDevice& d, bool take, std::uint32_t ip, std::uint32_t pid,
                      std::uint32_t counter) {
    std::vector<std::uint8_t> page;
    ScsiResult r = modeSense6(d, 0x20, page);
    if (!r.good()) return r;
    page[2] = static_cast<std::uint8_t>((page[2] & ~1u) | (take ? 1u : 0u));
    for (int i = 0; i < 4; ++i) {
        // The address goes high byte first, the other fields low byte first: 0x0A000001 becomes 0A
        // 00 00 01, pid 11 becomes 0B 00 00 00.
        page[3 + i] = static_cast<std::uint8_t>(ip >> (24 - 8 * i));
        page[7 + i] = static_cast<std::uint8_t>(pid >> (8 * i));
        page[11 + i] = static_cast<std::uint8_t>(1000 >> (8 * i));
        page[20 + i] = static_cast<std::uint8_t>(counter >> (8 * i));
    }
    return modeSelect6(d, page);
}

CliOutcome windowCli(platform::ScsiDevice& d, const std::string& commandWithCr) {
    CliOutcome o;
    // Pads so that the text and the 6 bytes before it make a multiple of 4: "long\r" grows from 5
    // to 6 characters and the page is 12 bytes.
    std::string text = commandWithCr;
    while (text.size() < 6 || text.size() % 4 != 2) text += '\n';
    std::vector<std::uint8_t> page(6 + text.size(), 0);
    page[0] = 0x80;
    // The length field also counts bytes 4 and 5, hence + 2 here and len - 2 when a reply is read.
    page[2] = hi(text.size() + 2);
    page[3] = lo(text.size() + 2);
    page[4] = 2;
    std::copy(text.begin(), text.end(), page.begin() + 6);
    ScsiResult r = d.execute(ScsiRequest::out({0x1D, 0x10, 0, hi(page.size()), lo(page.size()), 0}, page));
    if (!r.good()) {
        o.failure = r;
        return o;
    }
    const std::vector<std::uint8_t> next = {0x80, 0, 0, 2, 1, 0, 0, 0};
    for (int guard = 0; guard < 10000; ++guard) {
        std::vector<std::uint8_t> in(272, 0);
        r = d.execute(ScsiRequest::in({0x1C, 0, 0, 0x01, 0x10, 0}, in));
        if (!r.good()) {
            o.failure = r;
            return o;
        }
        // Byte 5 is the pause in tenths of a second: 3 waits 300 ms.
        platform::sleepMs(in[5] * 100);
        std::size_t len = (std::size_t(in[2]) << 8) | in[3];
        if (len > 2) {
            o.reply.append(reinterpret_cast<const char*>(in.data() + 6), len - 2);
            ++o.pieces;
        } else {
            ++o.emptyPieces;
        }
        if (in[4] == 2) {
            o.ok = true;
            return o;
        }
        r = d.execute(ScsiRequest::out({0x1D, 0x10, 0, 0, 8, 0}, next));
        if (!r.good()) {
            o.failure = r;
            return o;
        }
    }
    return o;
}

CliOutcome agentCli(platform::ScsiDevice& d, const std::string& command) {
    CliOutcome o;
    Inquiry first = inquiry(d);
    if (!first.result.good()) {
        o.failure = first.result;
        return o;
    }
    std::string text = command;
    while ((text.size() + 2) % 8 != 0) text += ' ';
    std::vector<std::uint8_t> page(522, 0);
    page[0] = 0x80;
    page[2] = hi(text.size() + 2);
    page[3] = lo(text.size() + 2);
    page[4] = 2;
    std::copy(text.begin(), text.end(), page.begin() + 6);
    // Only the text plus 6 bytes are announced, though the buffer is 522; the padded command must
    // fit in the 516 after the first 6.
    std::size_t list = text.size() + 6;
    ScsiResult r = d.execute(ScsiRequest::out({0x1D, 0x10, 0, hi(list), lo(list), 0}, page));
    if (!r.good()) {
        o.failure = r;
        return o;
    }
    std::vector<std::uint8_t> next(522, 0);
    next[0] = 0x80;
    next[3] = 2;
    next[4] = 1;
    for (int guard = 0; guard < 10000; ++guard) {
        std::vector<std::uint8_t> in(512, 0);
        r = d.execute(ScsiRequest::in({0x1C, 0, 0, 0x01, 0x08, 0}, in));
        if (!r.good()) {
            o.failure = r;
            return o;
        }
        std::size_t len = (std::size_t(in[2]) << 8) | in[3];
        if (len > 2) {
            o.reply.append(reinterpret_cast<const char*>(in.data() + 6), len - 2);
            ++o.pieces;
        } else {
            ++o.emptyPieces;
            platform::sleepMs(100);
        }
        // Tested before the INQUIRY, so a serial that changes with the last piece does not fail
        // the reply.
        if (in[4] == 2) {
            o.ok = true;
            return o;
        }
        r = d.execute(ScsiRequest::out({0x1D, 0x10, 0, 0, 8, 0}, next));
        if (!r.good()) {
            o.failure = r;
            return o;
        }
        Inquiry now = inquiry(d);
        if (!now.result.good()) {
            o.failure = now.result;
            return o;
        }
        if (now.serial() != first.serial()) {
            o.serialSeen = now.serial();
            return o;
        }
    }
    return o;
}

ScsiResult writeBuffer(platform::ScsiDevice& d, std::uint32_t offset,
                       const std::vector<std::uint8_t>& piece) {
    std::size_t n = piece.size();
    auto b = [](std::size_t v, int s) { return static_cast<std::uint8_t>(v >> s); };
    return d.execute(ScsiRequest::out({0x3B, 0x05, 0, b(offset, 16), b(offset, 8), b(offset, 0),
                                       b(n, 16), b(n, 8), b(n, 0), 0},
                                      piece));
}

// pieceSize must be above zero or off never advances. A failed piece returns before the activation
// is sent; an empty image sends just the activation.
ScsiResult loadImage(platform::ScsiDevice& d, const std::vector<std::uint8_t>& image,
                     std::size_t pieceSize) {
    for (std::size_t off = 0; off < image.size(); off += pieceSize) {
        std::size_t n = std::min(pieceSize, image.size() - off);
        std::vector<std::uint8_t> piece(image.begin() + static_cast<long>(off),
                                        image.begin() + static_cast<long>(off + n));
        ScsiResult r = writeBuffer(d, static_cast<std::uint32_t>(off), piece);
        if (!r.good()) return r;
    }
    return writeBuffer(d, 0, {});
}

}  // namespace kxtest
