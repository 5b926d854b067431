/*
 * Scans the host's access devices and groups those of recognised controllers into subsystem
 * records. Pelmore opens each candidate through one scratch record, filters it by INQUIRY data and
 * a readable mode page, and then matches its serial against the records built so far.
 * ReadSubsystemIdentity later refreshes a listed record under its subsystem lock, and UseScsiScan
 * hooks both into the agent. Devices are opened and closed again within the same step.
 */
#include "agent/scan/pelmore.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <unistd.h>

#include "agent/scan/model_table.h"
#include "agent/scsi_win/scsi_cli.h"
#include "agent/scsi_win/scsi_layer.h"
#include "agent/vn_agent/agent.h"
#include "agent/vn_win/vn_win.h"
#include "platform/base/ascii_text.h"

namespace agent {

namespace {

std::string serialOr(std::string s) { return s.empty() ? std::string("N/A") : s; }

}  // namespace

bool IsAcceptedVendor(std::string_view vendor) {
    // The comparison is exact, so the vendor has to arrive with its padding cut, as
    // ParseControllerInquiry passes it.
    for (const char* v : {"QTV", "WQM", "VTR", "ORVANE"})
        if (vendor == v) return true;
    return false;
}

int CabinetMonitorType(const std::uint8_t* page) {
    // Bit 0 of byte 18 decides whether there is a monitor at all; only then does bit 0 of byte 23
    // choose between 1 and 2. With byte 18 at 0, byte 23 is not looked at.
    if (!(page[18] & 1)) return 0;
    return (page[23] & 1) ? 2 : 1;
}

ControllerInquiry ParseControllerInquiry(const std::uint8_t* inq) {
    // Vendor, product and revision sit at their standard INQUIRY places; the serial is read from
    // the ten bytes after them. Byte 248 is read as well, so the caller's buffer must hold at
    // least 249 bytes.
    ControllerInquiry c;
    c.vendor = CopyTrimmed(inq + 8, 8);
    c.product = CopyTrimmed(inq + 16, 16);
    c.revision = CopyTrimmed(inq + 32, 4);
    c.serial = CopyTrimmed(inq + 36, 10);
    c.commandLun = inq[248] & 1;
    c.type = GetControllerType(c.product);
    return c;
}

bool ReadControllerSerials(SubsystemRecord& record, std::string& thisSerial,
                           std::string& otherSerial) {
    ModeBuffer page;
    const bool read = ScsiModeSense(record, 0x2C, page) == kScsiGood;
    // The two serials lie at bytes 18 to 27 and 46 to 55 of the buffer. A failed read passes an
    // empty text on, so it ends as "N/A" just like a blank field.
    thisSerial = serialOr(read ? CopyTrimmed(page + 18, 10) : std::string());
    otherSerial = serialOr(read ? CopyTrimmed(page + 46, 10) : std::string());
    return read;
}

int ReadCabinetMonitorType(SubsystemRecord& record) {
    ModeBuffer page;
    return ScsiModeSense(record, 0x3D, page) == kScsiGood ? CabinetMonitorType(page) : 0;
}

SubsystemList Pelmore() {
    ScanOutcome outcome;
    return Pelmore(outcome);
}

SubsystemList Pelmore(ScanOutcome& outcome) {
    SubsystemList result;
    outcome = ScanOutcome{};
    try {
        std::vector<AccessDeviceNode> candidates = ScsiGetDeviceList();
        outcome.candidates = static_cast<int>(candidates.size());
        if (candidates.empty()) return result;
        // Without devices of its own the scratch record never fails over to another
        // candidate in place of one that cannot be opened.
        SubsystemRecord scratch;
        for (const AccessDeviceNode& node : candidates) {
            // The scratch record is reused for each candidate, so the name, the reservation flag
            // and the open handle are reset before the next open.
            scratch.currentDevice = node.name;
            scratch.reservedFlag = 0;
            scratch.openDevice = nullptr;
            if (ScsiDevOpen(scratch) == nullptr) continue;

            ControllerInquiry c;
            InquiryData inq;
            ModeBuffer page;
            // The tests run from INQUIRY to mode page, and the page is requested only from a
            // recognised model of an accepted vendor. Its content is not used here: being readable
            // is the condition.
            bool keep = ScsiInquiry(scratch, inq) == kScsiGood;
            if (keep) {
                c = ParseControllerInquiry(inq);
                keep = c.type != -1 && IsAcceptedVendor(c.vendor) &&
                       ScsiModeSense(scratch, 0x2C, page) == kScsiGood;
            }
            if (!keep) {
                ScsiDevClose(scratch);
                continue;
            }

            SubsystemRecord* found = nullptr;
            // A pair has two serials and a device reports one of them. If the first device gave a
            // record with serials A and B, a later device reporting B joins that record instead of
            // starting a second one.
            for (auto& r : result) {
                if (r->thisSerial == c.serial || r->otherSerial == c.serial) {
                    found = r.get();
                    break;
                }
            }

            AccessDeviceNode device = node;
            device.reserved = 0;
            if (found == nullptr) {
                auto r = std::make_unique<SubsystemRecord>();
                r->modelType = c.type;
                // A command LUN goes to blnDevice and not into devices, so a new record may start
                // with an empty device list.
                if (c.commandLun) {
                    r->blnDevice = node.name;
                } else {
                    r->devices.push_back(device);
                    r->deviceCount = 1;
                }
                // Serials that cannot be read read "N/A"; the record is kept all the same.
                static_cast<void>(ReadControllerSerials(scratch, r->thisSerial, r->otherSerial));
                r->productId = c.product;
                r->firmware = c.revision;
                r->cabinetMonitorType = ReadCabinetMonitorType(scratch);
                result.push_back(std::move(r));
            } else if (c.commandLun && !found->blnDevice) {
                // Each subsystem's first command LUN is its command device; a further one
                // stays one of its access devices, so none is lost.
                found->blnDevice = node.name;
            } else {
                found->devices.push_back(device);
                found->deviceCount = static_cast<int>(found->devices.size());
            }
            ScsiDevClose(scratch);
        }
    } catch (const std::bad_alloc&) {
        // The records built so far are dropped and the list comes back empty; the flag lets the
        // caller tell this from a scan that found nothing.
        outcome.outOfMemory = true;
        ReportMessage("CRITICAL", "Memory allocation error",
                      std::string(" ") + std::strerror(ENOMEM), "TANDLE: Pelmore");
        return SubsystemList{};
    }
    return result;
}

std::string ReleasePrefix(std::string_view reply) {
    std::size_t at = reply.find("Release");
    if (at == std::string_view::npos) return {};
    // Seven is the length of "Release". From "Release_Level V87F" the scan skips "_Level" and the
    // blank, finds "V87F" and returns "V87"; a reply that ends before another word gives an empty
    // text.
    std::size_t i = at + 7;
    auto space = [&](std::size_t k) { return platform::isAsciiSpace(reply[k]); };
    while (i < reply.size() && !space(i)) ++i;  // the rest of the word "Release..."
    while (i < reply.size() && space(i)) ++i;
    std::size_t end = i;
    while (end < reply.size() && !space(end)) ++end;
    return std::string(reply.substr(i, std::min<std::size_t>(end - i, 3)));
}

void ReadSubsystemIdentity(SubsystemRecord& record) {
    std::lock_guard hold(record.subsystemLock);
    // Set first and replaced only by a good INQUIRY, so each failure path leaves this text in
    // place.
    record.productId = kDataUnavailable;
    if (ScsiDevOpen(record) != nullptr) {
        InquiryData inq;
        if (ScsiInquiry(record, inq) == kScsiGood) record.productId = CopyTrimmed(inq + 16, 16);
        ScsiDevClose(record);
    }
    // The release is read under the controller lock, which carries this host's identity.
    record.controllerLock.identity =
        MakeLockIdentity(getHostId(), static_cast<std::uint32_t>(::getpid()));
    // Cleared before the open, so a failed open or command does not leave the prefix of an earlier
    // read.
    record.releasePrefix.clear();
    if (ScsiDevOpen(record) != nullptr) {
        if (auto reply = ScsiExecCli(record, "show release_version"))
            record.releasePrefix = ReleasePrefix(*reply);
        ScsiDevClose(record);
    }
}

void UseScsiScan(AgentHooks& hooks) {
    hooks.ScsiInitLock = ScsiInitLock;
    // The lambda picks the overload without an outcome, as the name Pelmore alone stands for two
    // functions.
    hooks.Pelmore = [] { return Pelmore(); };
    hooks.ReadIdentity = ReadSubsystemIdentity;
}

}  // namespace agent
