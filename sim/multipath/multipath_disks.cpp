/*
 * Presents the units of a controller pair as disks that can be reached through either controller
 * on two host ports, with one owning controller at a time. A path object stands on a port for each
 * unit and controller and passes its requests to one shared object, which applies the pair's
 * injected faults first, then identity, reservation and ownership, and last the media commands.
 * Owner, reservation and written blocks sit in one record per unit, guarded by m_, so all paths
 * see the same state. Calls into the pair may be made while m_ is held, but m_ is not taken from
 * inside the pair's with(); keep that order to avoid a deadlock.
 */
#include "sim/multipath/multipath_disks.h"

#include <algorithm>
#include <cstring>

#include "platform/base/ascii_text.h"
#include "platform/base/system_error.h"
#include "platform/scsi/scsi_virtual_port.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "platform/base/number_text.h"

namespace kxsim {

using platform::ScsiRequest;
using platform::ScsiResult;

namespace {

constexpr std::size_t kInquiryLength = 256;
constexpr std::uint8_t kOpReserve6 = 0x16;
constexpr std::uint8_t kOpRelease6 = 0x17;
constexpr std::uint8_t kOpReadCapacity10 = 0x25;
constexpr std::uint8_t kOpRead10 = 0x28;
constexpr std::uint8_t kOpWrite10 = 0x2A;
constexpr std::uint8_t kOpRequestSense = 0x03;
constexpr std::uint8_t kDeviceIdentificationPage = 0x83;

ScsiResult illegal(std::uint8_t asc) { return ScsiResult::check(platform::kSenseIllegalRequest, asc, 0); }
// The answer to a command sent down a path whose controller does not own the unit.
ScsiResult notReadyHere() { return ScsiResult::check(platform::kSenseNotReady, 0x04, 0x00); }

// The smallest of three lengths wins: the reply, what the command allows and the host's buffer. A
// 256-byte inquiry asked for with 36 bytes moves 36, and that is still a good result.
ScsiResult give(const ScsiRequest& r, const std::vector<std::uint8_t>& bytes, std::size_t alloc) {
    std::size_t n = std::min({bytes.size(), alloc, r.dataIn.size()});
    std::copy_n(bytes.begin(), n, r.dataIn.begin());
    return ScsiResult::goodWith(n);
}

// Pads with blanks and cuts at the width: a revision "V85P-0" in a field of 4 becomes "V85P". The
// buffer must already reach at + width.
void putText(std::vector<std::uint8_t>& b, std::size_t at, std::size_t width, const std::string& t) {
    for (std::size_t i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(i < t.size() ? t[i] : ' ');
}

// "70 00 02 ..." (blanks optional) as bytes; reading stops at the first pair that is not hex.
std::vector<std::uint8_t> senseBytes(const std::string& text) {
    std::vector<std::uint8_t> r;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
        else if (c != ' ' && c != '-') break;
    // A last digit without a partner is dropped: "70 0" gives the single byte 0x70.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        r.push_back(platform::parseNumber<std::uint8_t>(digits.substr(i, 2), 16).value_or(0));
    return r;
}

// One run of 64-bit FNV-1a from a given state. Passing the result back in chains strings, so "AB"
// then "C" hashes like "ABC". The multiplication wraps, as unsigned arithmetic does.
std::uint64_t fnv(std::uint64_t h, const std::string& s) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001B3ULL;
    }
    return h;
}

// One way to a unit: a host port, a controller and a LUN. The pointer is weak so that paths left
// on a port do not keep the disks alive; once they are gone, commands are refused as not connected
// and the listed inquiry is empty.
class DiskPath : public platform::ScsiVirtualUnit {
public:
    DiskPath(std::weak_ptr<MultipathDisks> disks, int hostPort, int controller, std::string unit, int lun)
        : disks_(std::move(disks)), hostPort_(hostPort), controller_(controller), unit_(std::move(unit)), lun_(lun) {}
    ScsiResult execute(const ScsiRequest& r) override {
        auto d = disks_.lock();
        if (!d) return ScsiResult::refusedWith(platform::kErrorDeviceNotConnected);
        return d->execute(hostPort_, controller_, unit_, lun_, r);
    }
    std::vector<std::uint8_t> listedInquiry() override {
        auto d = disks_.lock();
        return d ? d->inquiry(controller_, unit_, lun_) : std::vector<std::uint8_t>{};
    }
    bool claimed() override { return true; }

private:
    std::weak_ptr<MultipathDisks> disks_;
    int hostPort_, controller_;
    std::string unit_;
    int lun_;
};

}  // namespace

MultipathDisks::MultipathDisks(std::shared_ptr<ControllerPair> pair) : pair_(std::move(pair)) {}

// Needs the object to be owned by a shared_ptr, as serveHostPorts arranges; otherwise
// weak_from_this gives an empty pointer and every path refuses its commands.
void MultipathDisks::presentOn(int hostPort, sim::scsi::ControllerScsiFront& front) {
    const auto names = pair_->with([](Subsystem& s) {
        std::vector<std::string> v;
        for (const auto& u : s.units) v.push_back(u.name);
        return v;
    });
    const int controllers = pair_->with([](Subsystem& s) { return s.controllerCount(); });
    {
        // Owners are taken now, from the units as they stand.
        std::lock_guard g(m_);
        for (const auto& n : names) diskLocked(n);
    }
    // A unit has the same LUN behind both controllers, counted from 1 in the subsystem's order.
    // Three units on two controllers make six paths.
    for (std::size_t i = 0; i < names.size(); ++i)
        for (int c = 0; c < controllers; ++c)
            front.port()->addUnit({0, c, static_cast<int>(i + 1)},
                                  std::make_shared<DiskPath>(weak_from_this(), hostPort, c, names[i],
                                                             static_cast<int>(i + 1)));
}

// Hashes the controllers' serials in slot order, so the result does not depend on the path asked
// and stays the same across restarts while the serials do.
std::array<std::uint8_t, 8> MultipathDisks::subsystemIdentity() {
    const std::uint64_t h = pair_->with([](Subsystem& s) {
        std::uint64_t v = 0xCBF29CE484222325ULL;
        for (int c = 0; c < s.controllerCount(); ++c) v = fnv(v, s.controllers[c].serial);
        return v;
    });
    std::array<std::uint8_t, 8> id{};
    // Most significant byte first: i = 0 shifts by 56, i = 7 by 0.
    for (int i = 0; i < 8; ++i) id[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h >> (56 - 8 * i));
    return id;
}

// Takes no controller or host port, so every path to a unit reports the same identifier, which is
// how a multipath host recognises them as one disk.
std::array<std::uint8_t, 16> MultipathDisks::unitIdentity(const std::string& unit) {
    // The unit's LUN ID (32 hexadecimal digits with dashes); a unit without one gets one
    // made from the subsystem and its name.
    const std::string lunId = pair_->with([&](Subsystem& s) {
        const Unit* u = s.findUnit(unit);
        return u ? u->lunId : std::string();
    });
    std::string hex;
    for (char c : lunId)
        if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    std::array<std::uint8_t, 16> id{};
    if (hex.size() == 32) {
        for (std::size_t i = 0; i < 16; ++i) id[i] = platform::parseNumber<std::uint8_t>(hex.substr(2 * i, 2), 16).value_or(0);
        return id;
    }
    // The first eight bytes name the subsystem and the last eight the unit. Upper-casing makes the
    // identifier independent of how the unit's name is written, just as diskLocked's key is.
    auto sub = subsystemIdentity();
    std::copy(sub.begin(), sub.end(), id.begin());
    const std::uint64_t h = fnv(0xCBF29CE484222325ULL, platform::asciiUppered(unit));
    for (int i = 0; i < 8; ++i) id[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h >> (56 - 8 * i));
    return id;
}

// Call with m_ held, and use the pointer only while it is. A unit that is unknown or online to no
// controller gets null and no record, so the next request looks again. Once a record exists, its
// own owner counts and onlineTo is not read again.
MultipathDisks::Disk* MultipathDisks::diskLocked(const std::string& unit) {
    const std::string key = platform::asciiUppered(unit);
    auto it = disks_.find(key);
    if (it != disks_.end()) return &it->second;
    const int onlineTo = pair_->with([&](Subsystem& s) {
        const Unit* u = s.findUnit(unit);
        return u ? u->onlineTo : -1;
    });
    if (onlineTo < 0) return nullptr;
    Disk& d = disks_[key];
    d.owner = onlineTo;
    return &d;
}

// Takes m_ itself; serve, which already holds it, goes through diskLocked instead.
int MultipathDisks::owner(const std::string& unit) {
    std::lock_guard g(m_);
    Disk* d = diskLocked(unit);
    return d ? d->owner : -1;
}

std::vector<std::uint8_t> MultipathDisks::inquiry(int controller, const std::string& unit, int lun) {
    struct Facts {
        std::string model, firmware, serial, otherSerial;
    };
    const Facts f = pair_->with([&](Subsystem& s) {
        const Controller& c = s.controllers[controller & 1];
        Facts r{c.productId.empty() ? c.model : c.productId, c.firmware, c.serial, {}};
        if (s.dual()) r.otherSerial = s.controllers[1 - (controller & 1)].serial;
        return r;
    });
    std::vector<std::uint8_t> d(kInquiryLength, 0);
    d[0] = 0x00;  // a disk, connected
    d[2] = 0x03;
    d[3] = 0x02;
    // The additional length counts the bytes after byte 4: 256 - 5 = 251.
    d[4] = static_cast<std::uint8_t>(kInquiryLength - 5);
    d[7] = 0x02;  // tagged queueing
    putText(d, 8, 8, kMultipathVendor);
    putText(d, 16, 16, f.model);
    putText(d, 32, 4, f.firmware);
    putText(d, 36, 10, f.serial);
    putText(d, 46, 10, f.otherSerial);
    d[96] = 0x20;
    // One bit per LUN, set only on the owner's path: LUN 3 gives 0x08. LUNs from 8 up do not fit
    // in the byte and leave it zero. owner() locks m_, so inquiry must be called without it.
    if (owner(unit) == controller && lun >= 0 && lun < 8) d[97] = static_cast<std::uint8_t>(1u << lun);
    auto sub = subsystemIdentity();
    // Bytes 130-133 hold the identity's second word, 134-137 its first.
    std::copy(sub.begin() + 4, sub.end(), d.begin() + 130);
    std::copy(sub.begin(), sub.begin() + 4, d.begin() + 134);
    return d;
}

ScsiResult MultipathDisks::execute(int hostPort, int controller, const std::string& unit, int lun,
                                   const ScsiRequest& r) {
    const Faults faults = pair_->faults(controller);
    // A controller that is down refuses the request itself, with no SCSI status or sense, and this
    // comes first so that the other faults are not used up.
    if (!pair_->running(controller) || faults.notReady) return ScsiResult::refusedWith(platform::kErrorNotReady);
    const std::uint8_t op = r.cdb[0];
    // A unit attention waits for a command that is not asking who the disk is or why.
    if (op != platform::kOpInquiry && op != kOpRequestSense && pair_->takeUnitAttention(controller))
        return ScsiResult::check(platform::kSenseUnitAttention, platform::kAscPowerOnReset, 0);
    // An opcode of zero or more limits the fault to that command: 0x2A fails writes alone. A
    // negative one fails everything but INQUIRY and REQUEST SENSE. The check comes before serve,
    // so a failed write stores nothing.
    if (!faults.diskSense.empty() &&
        (faults.diskSenseOpcode >= 0 ? op == faults.diskSenseOpcode : op != platform::kOpInquiry && op != kOpRequestSense)) {
        ScsiResult check = ScsiResult::withStatus(platform::kScsiCheckCondition);
        check.sense = senseBytes(faults.diskSense);
        return check;
    }
    ScsiResult result = serve(hostPort, controller, unit, lun, r);
    // The data is already in the buffer; just the reported count shrinks. A good read of 4096
    // bytes with a limit of 512 reports 512.
    if (faults.diskShortTransfer > 0 && result.good() && r.direction == platform::ScsiDirection::In)
        result.bytesMoved = std::min<std::size_t>(result.bytesMoved, static_cast<std::size_t>(faults.diskShortTransfer));
    return result;
}

ScsiResult MultipathDisks::serve(int hostPort, int controller, const std::string& unit, int lun,
                                 const ScsiRequest& r) {
    const std::uint8_t op = r.cdb[0];
    const std::uint8_t byte1 = r.cdb[1] & 0x1F;  // the old LUN bits are not looked at
    const std::size_t alloc16 = (std::size_t(r.cdb[3]) << 8) | r.cdb[4];
    // INQUIRY and REQUEST SENSE are answered before ownership and reservation are looked at, so a
    // host can identify the disk on a path that does not own it. They also run before m_ is taken,
    // which inquiry needs.
    if (op == platform::kOpInquiry) {
        if (byte1 & 0x01) {
            if (r.cdb[2] != kDeviceIdentificationPage) return illegal(0x24);
            auto id = unitIdentity(unit);
            // Four bytes of page header, four of descriptor header and sixteen of identifier make
            // 24; the page length of 20 leaves out the page header.
            std::vector<std::uint8_t> page(24, 0);
            page[1] = kDeviceIdentificationPage;
            page[3] = 20;
            page[4] = 0x01;  // binary
            page[5] = 0x03;  // NAA
            page[7] = 16;
            std::copy(id.begin(), id.end(), page.begin() + 8);
            return give(r, page, alloc16);
        }
        return give(r, inquiry(controller, unit, lun), alloc16);
    }
    if (op == kOpRequestSense) return give(r, std::vector<std::uint8_t>(18, 0), r.cdb[4]);

    const std::uint64_t capacity = pair_->with([&](Subsystem& s) {
        const Unit* u = s.findUnit(unit);
        return u ? static_cast<std::uint64_t>(s.unitBlocks(*u)) : 0;
    });
    std::lock_guard g(m_);
    Disk* disk = diskLocked(unit);
    if (!disk) return illegal(0x25);
    Disk& d = *disk;
    const int owns = d.owner;
    // Reservations belong to a host port, not a controller. RELEASE from another port passes this
    // test and ends well on the owning path without clearing anything. START STOP UNIT does not
    // pass, so another port cannot move a reserved unit.
    if (d.reservedBy && *d.reservedBy != hostPort && op != kOpRelease6)
        return ScsiResult::withStatus(platform::kScsiReservationConflict);
    // This is how a host moves a unit: the command makes the controller it came through the owner,
    // whatever its start bit says. After one through controller 1, a read through controller 0
    // ends in not ready. The subsystem's onlineTo is updated along with the record so the two
    // agree.
    if (op == platform::kOpStartStopUnit) {
        if (owns != controller) {
            d.owner = controller;
            pair_->with([&](Subsystem& s) {
                if (Unit* u = s.findUnit(unit)) u->onlineTo = controller;
                return 0;
            });
        }
        return ScsiResult::goodWith(0);
    }
    if (owns != controller) return notReadyHere();
    switch (op) {
        case kOpReserve6: d.reservedBy = hostPort; return ScsiResult::goodWith(0);
        case kOpRelease6:
            if (d.reservedBy == hostPort) d.reservedBy.reset();
            return ScsiResult::goodWith(0);
        default: return media(d, capacity, r);
    }
}

// Runs with m_ held by serve, since d refers to a shared record.
ScsiResult MultipathDisks::media(Disk& d, std::uint64_t capacity, const ScsiRequest& r) {
    const std::uint8_t op = r.cdb[0];
    switch (op) {
        case platform::kOpTestUnitReady: return ScsiResult::goodWith(0);
        case kOpReadCapacity10: {
            // The command returns the last block's number, not the count: 2048 blocks give 2047,
            // sent as 00 00 07 FF. Larger units are capped at 0xFFFFFFFF, and the test for zero
            // keeps capacity - 1 from wrapping.
            const std::uint32_t last = capacity ? static_cast<std::uint32_t>(std::min<std::uint64_t>(capacity - 1, 0xFFFFFFFFu)) : 0;
            std::vector<std::uint8_t> b = {std::uint8_t(last >> 24), std::uint8_t(last >> 16), std::uint8_t(last >> 8),
                                           std::uint8_t(last), 0, 0, 0x02, 0x00};
            return give(r, b, b.size());
        }
        case kOpRead10:
        case kOpWrite10: {
            const std::uint32_t lba = (std::uint32_t(r.cdb[2]) << 24) | (std::uint32_t(r.cdb[3]) << 16) |
                                      (std::uint32_t(r.cdb[4]) << 8) | r.cdb[5];
            const std::uint32_t count = (std::uint32_t(r.cdb[7]) << 8) | r.cdb[8];
            // Added in 64 bits, so block 0xFFFFFFFF plus a count of 1 does not wrap to 0 and slip
            // past the limit.
            if (std::uint64_t(lba) + count > capacity) return illegal(0x21);
            const std::size_t bytes = std::size_t(count) * kDiskBlockSize;
            if (op == kOpRead10) {
                const std::size_t n = std::min(bytes, r.dataIn.size());
                for (std::size_t at = 0; at < n; at += kDiskBlockSize) {
                    auto it = d.blocks.find(lba + static_cast<std::uint32_t>(at / kDiskBlockSize));
                    const std::size_t k = std::min(kDiskBlockSize, n - at);
                    // Storage is sparse: a block that has not been written has no entry and reads
                    // as zeros.
                    if (it == d.blocks.end()) std::fill_n(r.dataIn.begin() + static_cast<long>(at), k, 0);
                    else std::copy_n(it->second.begin(), k, r.dataIn.begin() + static_cast<long>(at));
                }
                return ScsiResult::goodWith(n);
            }
            const std::size_t n = std::min(bytes, r.dataOut.size());
            // Stores whole blocks only, so every entry holds kDiskBlockSize bytes, which the copy
            // in the read above relies on.
            for (std::size_t at = 0; at + kDiskBlockSize <= n; at += kDiskBlockSize)
                d.blocks[lba + static_cast<std::uint32_t>(at / kDiskBlockSize)].assign(
                    r.dataOut.begin() + static_cast<long>(at), r.dataOut.begin() + static_cast<long>(at + kDiskBlockSize));
            return ScsiResult::goodWith(n);
        }
        default: return illegal(0x20);
    }
}

HostPortServers serveHostPorts(std::shared_ptr<ControllerPair> pair, int& error) {
    HostPortServers r;
    error = 0;
    // Both host ports share this object, which is what makes a reservation or a change of owner on
    // one count on the other. The result holds on to it because the paths have only weak pointers.
    r.disks = std::make_shared<MultipathDisks>(pair);
    for (int hostPort = 0; hostPort < 2; ++hostPort) {
        auto front = makePairScsiFront(pair);
        r.disks->presentOn(hostPort, *front);
        auto server = std::make_unique<sim::scsi::ControllerScsiServer>(front);
        if (int e = server->start(); e != 0) {
            error = e;
            // If the second port fails, the first is stopped too and the result is empty, so the
            // caller gets both ports or none.
            for (auto& s : r.servers) s->stop();
            return {};
        }
        r.fronts.push_back(front);
        r.servers.push_back(std::move(server));
    }
    return r;
}

}  // namespace kxsim
