/*
 * Sends SCSI commands to a subsystem's access device and finds, opens and closes that device.
 * ScsiDevOpen turns the record's device name into a Windows device path, opens it and polls it
 * with ScsiTUR; the command functions then need the openDevice it leaves in the record. They build
 * a command block and pass it through runCommand, or writeBufferChunk for image data, down to
 * ScsiPassThrough, and get back a kScsi result code. The record carries the shared state: a
 * reservation conflict met during a command sets reservedFlag, which ScsiDevOpen reads when it
 * decides whether to go on polling. With failover on, the open walks the record's device list and
 * changes currentDevice as it goes.
 */
#include "agent/scsi_win/scsi_layer.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "agent/scsi_win/scsi_port.h"
#include "agent/vn_agent/agent.h"
#include "agent/vn_win/vn_win.h"
#include "platform/base/settings.h"
#include "platform/base/sync.h"
#include "platform/base/ascii_text.h"
#include "platform/scsi/scsi_layouts.h"

namespace agent {

namespace {

constexpr int kUnitAttention = 1;  // internal: repeat the command

// In fixed-format sense data the low four bits of byte 2 are the sense key, and key 6 is UNIT
// ATTENTION. The mask drops the flag bits above it, so a byte of 0x26 still matches.
bool isUnitAttention(const std::uint8_t* sense) { return (sense[2] & 0x0F) == 6; }

// The result table; UNIT ATTENTION is told apart so that the routine can repeat itself.
int mapStatus(std::uint8_t status, const std::uint8_t* sense) {
    // Sense is looked at for CHECK CONDITION alone. kUnitAttention must not leave this layer:
    // runCommand and writeBufferChunk both turn it into kScsiCheckCondition before they return.
    switch (status) {
        case 0x00: return kScsiGood;
        case 0x02: return isUnitAttention(sense) ? kUnitAttention : kScsiCheckCondition;
        case 0x08: return kScsiBusy;
        case 0x18: return kScsiReservationConflict;
        case 0x22: return kScsiCommandTerminated;
        case 0x28: return kScsiQueueFull;
        default: return kScsiFailed;
    }
}

void reportReserved(SubsystemRecord& record, const char* routine) {
    std::string text = "Device " + record.currentDevice +
                       " is reserved and cannot be statused by torveld.";
    EventInfo(text);
    ReportMessage("WARNING", "", text, routine);
}

// One command of the layer, repeated on UNIT ATTENTION (a bounded number of times).
// `reservedReport` names the routine for the reservation report, or null for none.
int runCommand(SubsystemRecord& record, const std::uint8_t* cdb, std::uint8_t cdbLength,
               std::uint16_t direction, void* data, std::uint16_t length, std::uint8_t* sense,
               const char* reservedReport, bool setsReserved = true,
               bool unlistedIsGood = false) {
    // Without an earlier successful ScsiDevOpen there is no handle to send on, so the command
    // fails before a request is built.
    if (record.openDevice == nullptr) return kScsiFailed;
    for (int repeat = 0;; ++repeat) {
        ScsiRequest req;
        req.cdb = cdb;
        req.cdbLength = cdbLength;
        req.direction = direction;
        req.data = data;
        req.transferLength = length;
        req.sense = sense;
        req.senseLength = static_cast<std::uint8_t>(kSenseLength);
        // Cleared before each try, because mapStatus reads the sense key from here. A CHECK
        // CONDITION that delivers no sense then reads as key 0 and not as a UNIT ATTENTION left
        // from the previous try.
        std::memset(sense, 0, kSenseLength);
        if (ScsiPassThrough(*record.openDevice, req) != 0) return kScsiFailed;
        int r = mapStatus(req.scsiStatus, sense);
        // This covers SCSI statuses that mapStatus does not list. A pass-through call that itself
        // failed has already returned kScsiFailed above, so unlistedIsGood cannot hide it.
        if (r == kScsiFailed && unlistedIsGood) return kScsiGood;
        if (r == kUnitAttention) {
            // kUnitAttentionRepeats counts sends, the first included: with a value of 3, the third
            // UNIT ATTENTION in a row is returned as a check condition.
            if (repeat + 1 >= kUnitAttentionRepeats) return kScsiCheckCondition;
            continue;
        }
        if (r == kScsiReservationConflict && setsReserved) {
            record.reservedFlag = 1;
            if (reservedReport) reportReserved(record, reservedReport);
        }
        return r;
    }
}

// The device the record's current access device name stands for; false for a name of no
// known form.
bool mapDeviceName(SubsystemRecord& record, std::size_t cursor, std::string& path) {
    // Upper-cased for matching, so the case of the name does not matter in the searches; the paths
    // for the last two forms are built from the name as the caller wrote it.
    const std::string name = platform::asciiUppered(record.currentDevice);
    DeviceHandleBlock& block = record.deviceBlock;
    if (std::size_t at = name.find("BLN"); at != std::string::npos) {
        // BLNp:bb:tt:ll
        auto digits2 = [&](std::size_t i, std::uint8_t& out) {
            // The bounds test comes first, so a name that ends early is refused and not read past
            // its end.
            if (i + 1 >= name.size() || !std::isdigit(static_cast<unsigned char>(name[i])) ||
                !std::isdigit(static_cast<unsigned char>(name[i + 1])))
                return false;
            out = static_cast<std::uint8_t>((name[i] - '0') * 10 + (name[i + 1] - '0'));
            return true;
        };
        if (at + 3 >= name.size() || !std::isdigit(static_cast<unsigned char>(name[at + 3])))
            return false;
        std::uint8_t p = 0, t = 0, l = 0;
        // The offsets are fixed from the start of "BLN": "BLN2:01:03:00" gives the path \\.\Scsi2:
        // with path 1, target 3 and LUN 0. A two-digit port moves the fields by one, so in
        // "BLN12:01:03:00" offset 5 holds a colon and the name is refused. The address goes into
        // the block because the path names just the port.
        if (!digits2(at + 5, p) || !digits2(at + 8, t) || !digits2(at + 11, l)) return false;
        path = std::string("\\\\.\\Scsi") + name[at + 3] + ":";
        block.pathId = p;
        block.targetId = t;
        block.lun = l;
        return true;
    }
    if (name.find("PHYSICALDRIVE") != std::string::npos) {
        path = "\\\\.\\" + record.currentDevice;
        return true;
    }
    if (name.find("SCSI") != std::string::npos) {
        path = "\\\\.\\" + record.currentDevice + ":";
        if (cursor < record.devices.size()) {
            const AccessDeviceNode& n = record.devices[cursor];
            block.pathId = n.path;
            block.targetId = n.target;
            block.lun = n.lun;
        }
        return true;
    }
    return false;
}

// Walks the device list from the cursor for a device to try next; the chosen node's index,
// or -1 when the list is used up.
int nextAccessDevice(SubsystemRecord& record, std::size_t& cursor) {
    // The picked node is not stepped over at once; the next call meets its name as currentDevice
    // and moves the cursor past it. With the list A, B, C, no node reserved, and B tried first,
    // successive calls pick A, B and C, then return -1. The cursor must therefore live as long as
    // the whole open.
    for (std::size_t i = cursor; i < record.devices.size(); ++i) {
        const AccessDeviceNode& n = record.devices[i];
        if (n.name == record.currentDevice) {
            cursor = i + 1;
            continue;
        }
        // A node marked reserved is passed over, but the cursor stays, so later calls look at it
        // again.
        if (n.reserved) continue;
        record.currentDevice = n.name;
        return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

platform::Millis openReadyWait() {
    return platform::waitSetting("AGENT_OPEN_READY", kOpenReadyWaitMs);
}
platform::Millis passThroughTimeout() {
    return platform::waitSetting("AGENT_SCSI_TIMEOUT", kPassThroughTimeoutMs);
}

// Pass-through calls are serialised per open device (scsiport::execute), which needs nothing
// made beforehand.
void ScsiInitLock() {}

// The switch lives in the agent's state, not in a record, so it governs the opens of all
// subsystems.
void ScsiSetDeviceFailover(bool on) { agentState().failover = on; }
bool ScsiDeviceFailover() { return agentState().failover; }

// Returns 0 when the command was carried out, even if the device answered with an error status;
// the caller must still map scsiStatus. On -1 scsiStatus is left as it was.
int ScsiPassThrough(DeviceHandleBlock& device, ScsiRequest& request) {
    std::uint8_t status = 0;
    if (!scsiport::execute(device, request, status, passThroughTimeout(), kPassThroughTries)) return -1;
    request.scsiStatus = status;
    return 0;
}

// Returns a pointer into the record itself, valid until ScsiDevClose, so the record must stay in
// place while the device is open. On failure it returns null with errno set. currentDevice keeps
// the last name tried, after a failure as well as after a failover, and is not put back to the
// first one.
DeviceHandleBlock* ScsiDevOpen(SubsystemRecord& record, bool failoverAllowed) {
    if (record.openDevice != nullptr) ScsiDevClose(record);
    const std::string firstTried = record.currentDevice;
    std::size_t cursor = 0;
    // The cause of the last failed open, taken where it happened: the closes and reports that
    // follow change errno, and the caller shows this one.
    int cause = ENODEV;
    auto fail = [&]() -> DeviceHandleBlock* {
        record.openDevice = nullptr;
        errno = cause;
        return nullptr;
    };
    for (;;) {
        // A reservation belongs to the device that answered it: each device gets its own
        // TEST UNIT READY, so one conflict cannot make every later open fail over.
        record.reservedFlag = 0;
        std::string path;
        // A name that cannot be mapped (a port of two digits, say) is a device that failed:
        // the walk goes on to the next one, as it does for a device that does not open.
        int handle = -1;
        if (!mapDeviceName(record, cursor, path)) cause = ENODEV;
        else if ((handle = scsiport::open(path)) < 0) cause = errno;
        if (handle >= 0) {
            record.deviceBlock.handle = handle;
            record.openDevice = &record.deviceBlock;
            cause = EIO;  // opened, but it never answered ready
            // A good answer ends the open, and a failed pass-through gives this device up. Results
            // such as busy or check condition are tried again after a wait. A reservation conflict
            // sets reservedFlag inside ScsiTUR, which ends the loop at its next test.
            for (int i = 0; i < kOpenReadyTries && record.reservedFlag == 0; ++i) {
                int r = ScsiTUR(record);
                if (r == kScsiGood) return record.openDevice;
                if (r == kScsiFailed) break;
                platform::sleepMs(openReadyWait());
            }
            if (record.reservedFlag != 0) cause = EBUSY;
            // Closed before the walk goes on, because the next device reuses the same deviceBlock
            // and its handle would overwrite this one.
            ScsiDevClose(record);
        }
        record.openDevice = nullptr;
        if (!failoverAllowed || !ScsiDeviceFailover()) return fail();
        if (nextAccessDevice(record, cursor) < 0) {
            ReportMessage("WARNING", "", "CreateFile(): device: " + firstTried + ",",
                          "ScsiDevOpen()");
            return fail();
        }
        std::string text = "The controller access device has been changed to " +
                           record.currentDevice;
        EventInfo(text);
        ReportMessage("WARNING", "", text, "ScsiDevOpen()");
    }
}

// Can be called again on a closed record: the null openDevice makes it do nothing. Clearing
// openDevice is also what makes later commands fail instead of using the old handle.
int ScsiDevClose(SubsystemRecord& record) {
    if (record.openDevice != nullptr) {
        scsiport::close(record.openDevice->handle);
        record.openDevice->handle = -1;
        record.openDevice = nullptr;
    }
    return 0;
}

int ScsiInquiry(SubsystemRecord& record, InquiryData& buffer) {
    platform::InquiryCdb inquiry;
    inquiry.allocation.set(kInquiryLength);
    const auto cdb = platform::wireBytes(inquiry);
    std::uint8_t data[256] = {};
    std::uint8_t sense[kSenseLength];
    std::memset(buffer, 0, kInquiryLength);
    int r = runCommand(record, cdb.data(), cdb.size(), kScsiDataIn, data, sizeof data, sense, "ScsiInquiry()");
    // The caller's buffer is filled after a good status and otherwise stays all zero, so data from
    // a failed inquiry does not reach it.
    if (r == kScsiGood) std::memcpy(buffer, data, kInquiryLength);
    return r;
}

int ScsiModeSense(SubsystemRecord& record, int page, ModeBuffer& buffer) {
    platform::ModeSense10Cdb sense10;
    sense10.pageCode = static_cast<std::uint8_t>(page & 0x3F);
    sense10.allocation.set(kModeBufferLength);
    const auto cdb = platform::wireBytes(sense10);
    std::uint8_t sense[kSenseLength];
    std::memset(buffer, 0, kModeBufferLength);
    int r = runCommand(record, cdb.data(), cdb.size(), kScsiDataIn, buffer, kModeBufferLength, sense,
                       "ScsiModeSense()", true, true);
    // On a check condition the start of the buffer holds sense data instead of a mode page, so
    // callers must look at the result before they parse it.
    if (r == kScsiCheckCondition) std::memcpy(buffer, sense, kSenseLength);
    return r;
}

int ScsiModeSelect(SubsystemRecord& record, ModeBuffer& buffer) {
    // Header and block descriptor, then the page: its code, its length and that many bytes.
    constexpr unsigned kPageAt = sizeof(platform::ModeHeader10) + sizeof(platform::BlockDescriptor);
    // The page's second byte is its length without the two bytes of code and length, hence the 2.
    // With the standard 8-byte header and 8-byte block descriptor, a page length of 10 gives 10 +
    // 16 + 2 = 28 bytes. The caller must have laid out the buffer with exactly one descriptor.
    const unsigned n = buffer[kPageAt + 1] + kPageAt + 2u;
    platform::ModeSelect10Cdb select10;
    select10.parameterLength.set(n);
    const auto cdb = platform::wireBytes(select10);
    std::uint8_t sense[kSenseLength];
    // A refusal here is how the controller keeps its lock page for another owner; it says
    // nothing about the access device, so it neither marks the record reserved nor reports.
    int r = runCommand(record, cdb.data(), cdb.size(), kScsiDataOut, buffer, static_cast<std::uint16_t>(n), sense,
                       nullptr, false);
    // This overwrites the start of the parameters just sent, so after a check condition the caller
    // has to build the buffer again before another try.
    if (r == kScsiCheckCondition) std::memcpy(buffer, sense, kSenseLength);
    return r;
}

int ScsiTUR(SubsystemRecord& record) {
    const auto cdb = platform::wireBytes(platform::TestUnitReadyCdb{});
    std::uint8_t sense[kSenseLength];
    return runCommand(record, cdb.data(), cdb.size(), kScsiNoData, nullptr, 0, sense, "ScsiTUR()");
}

namespace {
// Makes one exchange and does not repeat it. A UNIT ATTENTION comes back as a check condition with
// the flag set, so that ScsiWriteBuffer can count it apart from real check conditions. A length of
// 0 sends the command without data.
int writeBufferChunk(SubsystemRecord& record, std::uint32_t offset, std::uint8_t* data,
                     std::uint32_t length, std::uint8_t* sense, bool& unitAttention) {
    platform::WriteBufferCdb writeBuffer;
    // The offset field of WRITE BUFFER is 24 bits wide, so the top eight bits travel in the buffer
    // ID: offset 0x01000200 goes out with buffer ID 1.
    writeBuffer.bufferId = static_cast<std::uint8_t>(offset >> 24);
    writeBuffer.offset.set(offset);
    writeBuffer.length.set(length);
    const auto cdb = platform::wireBytes(writeBuffer);
    unitAttention = false;
    if (record.openDevice == nullptr) return kScsiFailed;
    ScsiRequest req;
    req.cdb = cdb.data();
    req.cdbLength = static_cast<std::uint8_t>(cdb.size());
    req.direction = length ? kScsiDataOut : kScsiNoData;
    req.data = data;
    req.transferLength = static_cast<std::uint16_t>(length);
    req.sense = sense;
    req.senseLength = static_cast<std::uint8_t>(kSenseLength);
    std::memset(sense, 0, kSenseLength);
    if (ScsiPassThrough(*record.openDevice, req) != 0) return kScsiFailed;
    int r = mapStatus(req.scsiStatus, sense);
    if (r == kUnitAttention) {
        unitAttention = true;
        return kScsiCheckCondition;
    }
    if (r == kScsiReservationConflict) {
        record.reservedFlag = 1;
        reportReserved(record, "ScsiWriteBuffer()");
    }
    return r;
}
}  // namespace

// Sends the image from its start in pieces of up to 512 bytes, then, unless it is a patch, a
// closing command without data. An image of 1300 bytes goes out as 512, 512 and 276 bytes at
// offsets 0, 512 and 1024. An error ends the transfer at once, and the pieces already sent are not
// taken back.
int ScsiWriteBuffer(SubsystemRecord& record, std::FILE* image, bool patch) {
    constexpr std::size_t kChunk = 512;
    std::uint8_t sense[kSenseLength];
    std::uint8_t chunk[kChunk];
    bool ua = false;
    std::rewind(image);
    std::uint32_t offset = 0;
    for (;;) {
        std::size_t n = std::fread(chunk, 1, kChunk, image);
        if (n == 0) break;
        // The count starts afresh for each piece, and a repeat sends the same bytes at the same
        // offset, since offset moves on only after a good status.
        int repeats = 0;
        for (;;) {
            int r = writeBufferChunk(record, offset, chunk, static_cast<std::uint32_t>(n), sense,
                                     ua);
            if (r == kScsiGood) break;
            if (ua && ++repeats < kUnitAttentionRepeats) continue;
            return r;
        }
        offset += static_cast<std::uint32_t>(n);
    }
    if (patch) return 0;
    int checkConditions = 0, repeats = 0;
    for (;;) {
        int r = writeBufferChunk(record, 0, nullptr, 0, sense, ua);
        if (r == kScsiGood) return 0;
        // Tested before the check condition count, because a UNIT ATTENTION also arrives as
        // kScsiCheckCondition and would otherwise use up one of the five tries.
        if (ua) {
            if (++repeats < kUnitAttentionRepeats) continue;
            return kScsiCheckCondition;
        }
        if (r != kScsiCheckCondition) return r;
        if (++checkConditions >= 5) return kScsiCheckCondition;
        // The inquiry only clears the check condition; its data are not needed.
        InquiryData inq;
        static_cast<void>(ScsiInquiry(record, inq));
    }
}

std::vector<AccessDeviceNode> ScsiGetDeviceList() {
    std::vector<AccessDeviceNode> list;
    SubsystemRecord scratch;
    // Ports are taken from 0 upwards and the search stops at the first one that gives no inquiry
    // data.
    for (int port = 0;; ++port) {
        std::vector<scsiport::BusUnit> units;
        if (!scsiport::inquiryData(port, units)) break;
        int skipBus = -1;
        for (const scsiport::BusUnit& u : units) {
            if (u.pathId == skipBus) continue;
            // ScsiInquiry needs a record, and a reservation conflict is reported under
            // currentDevice, so the scratch record gets the port's name as well as the unit's
            // address.
            scratch.currentDevice = "Scsi" + std::to_string(port);
            scratch.deviceBlock.pathId = u.pathId;
            scratch.deviceBlock.targetId = u.targetId;
            scratch.deviceBlock.lun = u.lun;
            scratch.reservedFlag = 0;
            // The low five bits of the first inquiry byte are the peripheral device type. Units
            // dropped here are never opened, and they do not cause their bus to be skipped.
            if (u.claimed || (u.inquiry[0] & 0x1F) != 0x0C) continue;
            int handle = scsiport::open("\\\\.\\Scsi" + std::to_string(port) + ":");
            if (handle < 0) continue;
            scratch.deviceBlock.handle = handle;
            scratch.openDevice = &scratch.deviceBlock;
            InquiryData inq;
            int r = ScsiInquiry(scratch, inq);
            ScsiDevClose(scratch);
            if (r != kScsiGood) continue;
            if (inq[248] & 1) {
                char name[32];
                // The same form mapDeviceName reads back: port 2, path 1, target 3, LUN 0 becomes
                // "BLN2:01:03:00".
                std::snprintf(name, sizeof name, "BLN%d:%02d:%02d:%02d", port, u.pathId,
                              u.targetId, u.lun);
                AccessDeviceNode node;
                node.name = name;
                node.port = static_cast<std::uint8_t>(port);
                node.path = u.pathId;
                node.target = u.targetId;
                node.lun = u.lun;
                list.push_back(node);
            } else {
                // One unit that answers without the bit rules out the units after it on the same
                // path of this port, which saves opening each of them. Nodes already listed stay.
                skipBus = u.pathId;
            }
        }
    }
    // Physical drives are added by name alone, after the BLN nodes and without an inquiry, so
    // being listed does not show that such a drive answers.
    for (const std::string& dos : scsiport::dosDeviceNames()) {
        if (platform::asciiUppered(dos).find("PHYSICALDRIVE") == std::string::npos) continue;
        AccessDeviceNode node;
        node.name = dos;
        list.push_back(node);
    }
    return list;
}

std::string CopyTrimmed(const std::uint8_t* source, std::size_t n) {
    std::string s(reinterpret_cast<const char*>(source), n);
    // The field may fill all n bytes without a terminator; find then returns npos and substr keeps
    // the whole text. Otherwise the text is cut at the first zero before trimming, so bytes behind
    // it do not count.
    s = s.substr(0, s.find('\0'));
    return std::string(platform::trimRight(s));
}

}  // namespace agent
