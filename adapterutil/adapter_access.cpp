/*
 * Carries adapter operations to the miniport as control requests. A call builds a buffer with
 * request(), fills its data area, passes it to exchange() and reads the reply from the same
 * buffer. Handles and base addresses sit in one process-wide table, which EnumerateAdapters has to
 * fill first: until then an operation by adapter number finds no handle and answers -1. Slim and
 * register calls add the base address kept from the adapter's snapshot. A handle in the table is
 * used under its slot's lock, and CloseAdapters ends its life.
 */
#include "adapterutil/adapter_access.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace qnutil {

namespace {

namespace ctl = fcadapter::control;
using platform::readWire;
using platform::writeWire;

constexpr std::size_t kSnapshotPciHeader = offsetof(ctl::AdapterSnapshot, pciHeader);

// One slot of the handle table. The hub-test worker and the window thread may use one
// handle at once; the lock keeps their exchanges whole on the port's connection.
struct Slot {
    std::unique_ptr<platform::ScsiDevice> handle;
    std::mutex m;
};

struct Layer {
    std::array<Slot, kMaxAdapters> slots;
    AdapterInfoTable infos{};
    int firstPort = -1;
    // One state for all adapters, not one each; CloseAdapters acts on the value 2 alone.
    int adapterDown = 0;
};
Layer& layer() {
    static Layer l;
    return l;
}

// Leads a raw handle back to its lock. Empty slots are passed over, so a null argument matches
// nothing; nullptr means the table does not own the handle.
Slot* slotOf(platform::ScsiDevice* handle) {
    for (auto& s : layer().slots)
        if (s.handle && s.handle.get() == handle) return &s;
    return nullptr;
}

// A request of its own for each exchange: the header, then the data area.
std::vector<std::uint8_t> request(std::uint32_t code, std::uint32_t timeout) {
    // Zero-filled, so data bytes a caller leaves alone go out as 0.
    std::vector<std::uint8_t> b(kRequestBytes, 0);
    ctl::RequestHeader h;
    h.headerLength.set(kRequestHeaderBytes);
    std::memcpy(h.signature, ctl::kSignature, ctl::kSignatureCompared);
    h.timeoutSeconds.set(timeout);
    h.code.set(code);
    h.dataLength.set(static_cast<std::uint32_t>(kRequestDataBytes));
    writeWire(std::span(b), h);
    return b;
}
std::uint8_t* data(std::vector<std::uint8_t>& b) { return b.data() + kRequestHeaderBytes; }
std::span<std::uint8_t> dataSpan(std::vector<std::uint8_t>& b) { return ctl::dataOf(b); }

// Sends the buffer and receives the reply in it; true when miniportControl answers 0. A null
// handle fails before anything is sent, which is how an unknown adapter number becomes -1 in the
// numbered calls.
bool exchange(platform::ScsiDevice* handle, std::vector<std::uint8_t>& b) {
    if (!handle) return false;
    if (Slot* s = slotOf(handle)) {
        std::lock_guard lk(s->m);
        return handle->miniportControl(b) == 0;
    }
    return handle->miniportControl(b) == 0;  // a probe's own handle
}

platform::ScsiDevice* handleOf(int n) { return AdapterHandle(n); }

// A count of bytes as ReadSlim and WriteSlim take it: words, one word asked as two.
std::uint32_t slimWords(std::uint32_t count) {
    // 4 bytes make 1 word and are asked as 2; 12 bytes make 3 and stay 3.
    const std::uint32_t words = count / 4;
    return words == 1 ? 2 : words;
}

std::string portName(int port) {
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\Scsi%d:", port);
    return name;
}

}  // namespace

// The pointer is borrowed: the slot keeps ownership, and the next EnumerateAdapters or
// CloseAdapters invalidates it.
platform::ScsiDevice* AdapterHandle(int n) {
    if (n < 0 || n >= kMaxAdapters) return nullptr;
    return layer().slots[static_cast<std::size_t>(n)].handle.get();
}

// A number out of range gets a shared all-zero record, so callers need no test; AdapterHandle
// gives nullptr for the same number, and the exchange then fails.
const AdapterInfo& AdapterInfoOf(int n) {
    static const AdapterInfo none{};
    if (n < 0 || n >= kMaxAdapters) return none;
    return layer().infos[static_cast<std::size_t>(n)];
}

int FirstPortNumber() { return layer().firstPort; }

int ProbePort(const std::string& name) {
    auto open = platform::openScsiDevice(name);
    if (!open.device) return 0;
    auto b = request(kGetRevision, 0);
    return exchange(open.device.get(), b) ? 1 : 0;
}

ctl::AdapterSnapshot SnapshotFields(const Snapshot& snap) { return readWire<ctl::AdapterSnapshot>(snap); }

int EnumerateAdapters(AdapterInfoTable& infos) {
    auto& l = layer();
    for (auto& s : l.slots) s.handle.reset();
    l.infos = {};
    infos = {};
    int count = 0;
    // Ports and adapters count separately: answers on ports 2 and 5 fill slots 0 and 1. Stopping
    // at kMaxAdapters ports also keeps count within the table.
    for (int port = 0; port < kMaxAdapters; ++port) {
        const std::string name = portName(port);
        if (!ProbePort(name)) continue;
        if (l.firstPort == -1) l.firstPort = port;
        auto open = platform::openScsiDevice(name);
        // A port that answered the probe but does not open again ends the search; adapters found
        // so far stay.
        if (!open.device) break;
        auto& slot = l.slots[static_cast<std::size_t>(count)];
        slot.handle = std::move(open.device);
        Snapshot snap{};
        if (GetSnapshot(slot.handle.get(), snap) == 0) {
            AdapterInfo& info = l.infos[static_cast<std::size_t>(count)];
            const ctl::AdapterSnapshot fields = SnapshotFields(snap);
            info.slimBase = fields.slimBase.get();
            info.registerBase = fields.registerBase.get();
            // Header bytes 34 12 78 56 give 0x56781234: device 0x5678, vendor 0x1234.
            info.pciId = wordAt(fields.pciHeader, 0);  // vendor id, then device id
        }
        ++count;
    }
    infos = l.infos;
    return count;
}

void CloseAdapters() {
    auto& l = layer();
    for (int n = 0; n < kMaxAdapters; ++n) {
        if (!l.slots[static_cast<std::size_t>(n)].handle) continue;
        // Has to come before the reset below, since ReinitAdapter looks the handle up by number. A
        // failure does not stop the closing.
        if (l.adapterDown == 2) ReinitAdapter(n);
        l.slots[static_cast<std::size_t>(n)].handle.reset();
    }
}

int SetAdapterState(int n, int what) {
    auto& l = layer();
    switch (what) {
        case 0: return l.adapterDown;
        case 1: l.adapterDown = 1; return 0;
        case 2:
            // Without a handle the state stays as it was. With one it becomes 2 even if
            // AdapterDown fails, so CloseAdapters still tries to reinitialise.
            if (AdapterHandle(n)) {
                AdapterDown(n);
                l.adapterDown = 2;
            }
            return 0;
        default: return 0;
    }
}

int GetDriverRevision(platform::ScsiDevice* handle, std::string& text) {
    auto b = request(kGetRevision, 0);
    if (!exchange(handle, b)) return -1;
    const char* p = reinterpret_cast<const char*>(data(b));
    // The length is bounded because a reply that fills the field may have no closing zero.
    text.assign(p, strnlen(p, kRevisionTextBytes));
    return 0;
}

int GetSnapshot(platform::ScsiDevice* handle, Snapshot& snap) {
    auto b = request(kGetAdapterState, 0);
    if (!exchange(handle, b)) return -1;
    std::copy_n(data(b), snap.size(), snap.begin());
    return 0;
}

int ReinitAdapter(int n) {
    auto b = request(kReinitialize, 0);
    return exchange(handleOf(n), b) ? 0 : -1;
}

int AdapterDown(int n) {
    auto b = request(kTakeAdapterDown, 0);
    return exchange(handleOf(n), b) ? 0 : -1;
}

int GetParamSummary(platform::ScsiDevice* handle, std::array<std::uint8_t, kParamSummaryBytes>& buf) {
    auto b = request(kGetParameter, 0);
    // buf is question and answer at once: its bytes go out with the request, and a failed exchange
    // leaves them as they were.
    std::copy(buf.begin(), buf.end(), data(b));
    if (!exchange(handle, b)) return -1;
    std::copy_n(data(b), buf.size(), buf.begin());
    return 0;
}

int ReturnExtendedRegValues(std::array<std::uint8_t, kParamListBytes>& buf, platform::ScsiDevice* handle, bool all) {
    auto b = request(kListParameters, 0);
    std::copy(buf.begin(), buf.end(), data(b));
    if (!exchange(handle, b)) return -1;
    if (all) {
        std::copy_n(data(b), buf.size(), buf.begin());
        return 0;
    }
    // Only the parameters offered to the user, packed.
    constexpr std::size_t head = sizeof(ctl::ListHead);
    // This comes to 64 entries; a larger count in the reply is cut to that, so the copy stays
    // inside buf.
    const std::size_t room = (buf.size() - head) / sizeof(ctl::DriverParamEntry);
    const std::size_t listed = std::min<std::size_t>(readWire<ctl::ListHead>(dataSpan(b)).count.get(), room);
    std::uint32_t copied = 0;
    for (std::size_t i = 0; i < listed; ++i) {
        const auto e = readWire<ctl::DriverParamEntry>(ctl::entryAt<ctl::DriverParamEntry>(dataSpan(b), head, i));
        if (e.firstFlag.get() == 0) continue;
        // Kept entries close the gaps: with flags 1, 0, 1, 1, 0 they land at 0, 1 and 2 and the
        // count becomes 3. copied never passes i, so the room holds.
        writeWire(ctl::entryAt<ctl::DriverParamEntry>(buf, head, copied++), e);
    }
    ctl::ListHead count;
    count.count.set(copied);
    writeWire(std::span(buf), count);
    return 0;
}

int SetDriverParams(const std::string& text, platform::ScsiDevice* handle) {
    auto b = request(kSetParameters, 0);
    // At most 2,047 bytes are taken, which leaves at least one zero of the cleared buffer as
    // terminator; longer text is cut without an error.
    std::memcpy(data(b), text.data(), std::min(text.size(), kParamTextBytes - 1));
    return exchange(handle, b) ? 0 : -1;
}

int RunEchoPass(std::array<std::uint8_t, kEchoRecordBytes>& record, platform::ScsiDevice* handle,
                const std::function<void()>& between) {
    std::vector<std::vector<std::uint8_t>> requests;
    for (int i = 0; i < kEchoRequestsPerPass; ++i) {
        // Runs 12 times in a full pass, between exchanges and so outside the lock that exchange()
        // takes, which lets another thread use the handle meanwhile.
        if (i > 0 && between) between();
        requests.push_back(request(kEchoTest, 30));
        std::copy(record.begin(), record.end(), data(requests.back()));
        if (!exchange(handle, requests.back())) {
            std::copy_n(data(requests.back()), record.size(), record.begin());
            return -1;
        }
    }
    std::copy_n(data(requests.back()), record.size(), record.begin());
    return 0;
}

int IssueMbox(int n, Mailbox& mailbox, std::uint32_t insize, std::uint32_t /*outsize*/) {
    auto b = request(kIssueMailbox, 20);
    ctl::MailboxOrSlimData d;
    std::copy(mailbox.begin(), mailbox.end(), d.bytes);
    d.count.set(insize);
    writeWire(dataSpan(b), d);
    if (!exchange(handleOf(n), b)) return -1;
    const int status = readWire<ctl::MailboxHead>(dataSpan(b)).status.get();
    // A mailbox status leaves the caller's mailbox as it was sent; only status 0 copies the reply
    // back.
    if (status != 0) return status;
    std::copy_n(data(b), mailbox.size(), mailbox.begin());
    return 0;
}

int ReadMem(int n, std::uint8_t* dst, std::uint32_t offset, std::uint32_t count) {
    // No more than the request's 4,096 data bytes carry: a larger count would overrun them.
    if (count > sizeof(ctl::MailboxOrSlimData::bytes)) return -1;
    auto b = request(kReadSlim, 20);
    ctl::MailboxOrSlimData d;
    d.address.set(offset + AdapterInfoOf(n).slimBase);
    d.count.set(slimWords(count));
    writeWire(dataSpan(b), d);
    if (!exchange(handleOf(n), b)) return -1;
    // count is in bytes, so a 4-byte read takes 4 although two words were asked.
    std::copy_n(data(b), count, dst);
    return 0;
}

int WriteMem(int n, const std::uint8_t* src, std::uint32_t offset, std::uint32_t count) {
    // As for ReadMem: no more than the request carries.
    if (count > sizeof(ctl::MailboxOrSlimData::bytes)) return -1;
    auto b = request(kWriteSlim, 20);
    ctl::MailboxOrSlimData d;
    std::copy_n(src, count, d.bytes);
    d.address.set(offset + AdapterInfoOf(n).slimBase);
    d.count.set(slimWords(count));
    writeWire(dataSpan(b), d);
    return exchange(handleOf(n), b) ? 0 : -1;
}

int ReadCtlReg(int n, std::uint32_t& value, std::uint32_t offset) {
    auto b = request(kReadRegister, 20);
    ctl::RegisterAccess a;
    a.address.set(offset + AdapterInfoOf(n).registerBase);
    writeWire(dataSpan(b), a);
    if (!exchange(handleOf(n), b)) return -1;
    value = readWire<ctl::RegisterAccess>(dataSpan(b)).value.get();
    return 0;
}

int WriteCtlReg(int n, std::uint32_t value, std::uint32_t offset) {
    auto b = request(kWriteRegister, 20);
    ctl::RegisterAccess a;
    a.address.set(offset + AdapterInfoOf(n).registerBase);
    a.value.set(value);
    writeWire(dataSpan(b), a);
    return exchange(handleOf(n), b) ? 0 : -1;
}

int ReadPciCfg(int n, std::uint8_t* dst, std::uint32_t offset, std::uint32_t count) {
    Snapshot snap{};
    if (GetSnapshot(handleOf(n), snap) != 0) return -1;
    // The PCI header ends with the snapshot; a range past it reads nothing.
    if (kSnapshotPciHeader + std::uint64_t{offset} + count > snap.size()) return -1;
    std::copy_n(snap.begin() + kSnapshotPciHeader + offset, count, dst);
    return 0;
}

}  // namespace qnutil
