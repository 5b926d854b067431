/*
 * Lists the units of a platform SCSI port and runs SRBs on them by translating each into a
 * platform request and its result back into SRB fields. Enumeration opens the port for itself and
 * keeps nothing, while execution opens one handle per path, target and lun and reuses it. The
 * outcome is reported only through the SRB, which is changed in place.
 */
#include "platform/diskstack/scsi_platform_backend.h"

#include <algorithm>
#include <cstring>

#include "platform/base/settings.h"

namespace kernel {

std::vector<PortUnitInfo> ScsiPlatformBackend::enumerate() {
    std::vector<PortUnitInfo> r;
    auto port = platform::openScsiPort(port_);
    if (!port) return r;
    platform::ScsiPortInquiry inq = port.device->inquiryData();
    // A port that cannot be opened and a failed inquiry both give an empty list, so the caller
    // cannot tell either from a port without units.
    if (inq.systemError != 0) return r;
    for (const auto& bus : inq.buses)
        for (const auto& u : bus.units)
            r.push_back({static_cast<std::uint8_t>(u.unit.path), static_cast<std::uint8_t>(u.unit.target),
                         static_cast<std::uint8_t>(u.unit.lun), u.inquiry});
    return r;
}

void ScsiPlatformBackend::execute(const PortUnitInfo& unit, ScsiRequestBlock& srb) {
    const auto key = std::make_tuple(int(unit.path), int(unit.target), int(unit.lun));
    // The first use creates an empty entry. If the open fails it stays empty, so the next request
    // for this unit tries again.
    auto& handle = handles_[key];
    if (!handle) {
        auto opened = platform::openScsiPort(port_, platform::ScsiUnit{unit.path, unit.target, unit.lun});
        handle = std::move(opened.device);
    }
    platform::ScsiRequest r;
    const std::size_t cdbLength = std::min<std::size_t>(srb.CdbLength, sizeof srb.Cdb);
    std::copy_n(srb.Cdb, cdbLength, r.cdb.begin());
    r.cdbLength = static_cast<std::uint8_t>(cdbLength);
    auto* data = static_cast<std::uint8_t*>(srb.DataBuffer);
    // Without a buffer the length counts as zero, whatever the SRB says, and no direction is set.
    const std::size_t length = data ? srb.DataTransferLength : 0;
    // When both direction flags are set, data-in wins.
    if ((srb.SrbFlags & kSrbFlagsDataIn) && length) {
        r.direction = platform::ScsiDirection::In;
        r.dataIn = std::span<std::uint8_t>(data, length);
    } else if ((srb.SrbFlags & kSrbFlagsDataOut) && length) {
        r.direction = platform::ScsiDirection::Out;
        r.dataOut = std::span<const std::uint8_t>(data, length);
    }
    r.senseLength = platform::kScsiMaxSense;
    // Seconds become milliseconds, so 10 gives 10000; zero keeps the request's own default.
    if (srb.TimeOutValue) r.timeout = static_cast<platform::Millis>(srb.TimeOutValue) * 1000;

    platform::ScsiResult result = handle ? handle->execute(r) : platform::ScsiResult::refusedWith(2);
    if (result.refused()) {
        // Nobody answers the selection: the port waits it out, on the platform clock.
        platform::sleepMs(platform::waitSetting("PortSelectionDelay", kSelectionDelayMs));
        srb.SrbStatus = kSrbStatusSelectionTimeout;
        srb.DataTransferLength = 0;
        return;
    }
    srb.ScsiStatus = result.status;
    if (result.status == platform::kScsiGood) {
        // A short transfer is reported as an overrun with the real count: 36 bytes of 512 asked
        // leave DataTransferLength at 36.
        if (result.bytesMoved < length) {
            srb.SrbStatus = kSrbStatusDataOverrun;
            srb.DataTransferLength = static_cast<std::uint32_t>(result.bytesMoved);
        } else {
            srb.SrbStatus = kSrbStatusSuccess;
        }
        return;
    }
    srb.SrbStatus = kSrbStatusError;
    srb.DataTransferLength = static_cast<std::uint32_t>(std::min(result.bytesMoved, length));
    if (result.status == platform::kScsiCheckCondition && !(srb.SrbFlags & kSrbFlagsDisableAutosense) &&
        srb.SenseInfoBuffer && srb.SenseInfoBufferLength && !result.sense.empty()) {
        // The sense length field stays as sent; the bytes beyond what came are zero.
        auto* sense = static_cast<std::uint8_t*>(srb.SenseInfoBuffer);
        std::size_t n = std::min<std::size_t>(srb.SenseInfoBufferLength, result.sense.size());
        std::memset(sense, 0, srb.SenseInfoBufferLength);
        std::memcpy(sense, result.sense.data(), n);
        // Added with OR, so the error status stays readable beneath the bit.
        srb.SrbStatus |= kSrbStatusAutosenseValid;
    }
}

}  // namespace kernel
