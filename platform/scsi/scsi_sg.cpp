/*
 * Turns Linux sg nodes into SCSI devices and carries requests to them with the SG_IO ioctl. Units
 * are found by reading sysfs links and attributes, then sorted; a backend holds the units it was
 * given for one host. Opening a backend with a unit yields a handle that keeps that node open,
 * while opening it without one yields a port handle that opens the matching node for each request.
 * Both kinds pass the request to runSgRequest, which fills the header, makes the call and sorts
 * transport failures from SCSI status.
 */
#include "platform/scsi/scsi_sg.h"

#include <dirent.h>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <cerrno>
#include <cstring>

#include "platform/base/paths.h"
#include "platform/base/system_error.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"

namespace platform {

namespace {

// Host status codes of the SCSI midlayer.
constexpr int kDidNoConnect = 0x01;
constexpr int kDidBusBusy = 0x02;
constexpr int kDidTimeOut = 0x03;
constexpr int kDidBadTarget = 0x04;
constexpr int kDidAbort = 0x05;
constexpr int kDriverTimeout = 0x06;
constexpr int kDriverStatusMask = 0x0F;

// Called only for a non-zero host status; codes not listed here become a general I/O error.
int hostStatusError(int host) {
    switch (host) {
        case kDidNoConnect:
        case kDidBadTarget: return kErrorDeviceNotConnected;
        case kDidBusBusy: return kErrorBusy;
        case kDidTimeOut: return kErrorSemTimeout;
        case kDidAbort: return kErrorOperationAborted;
        default: return kErrorIoDevice;
    }
}

std::string baseName(const std::string& p) {
    auto s = p.find_last_of('/');
    return s == std::string::npos ? p : p.substr(s + 1);
}

// A standard inquiry image from sysfs text attributes, for kernels without "inquiry".
std::vector<std::uint8_t> inquiryFromAttributes(const std::string& dev) {
    // Starts as 36 spaces, the length of a standard inquiry, so text that is missing reads as
    // blank.
    std::vector<std::uint8_t> inq(36, ' ');
    std::string type, vendor, model, rev;
    readFile(joinPath(dev, "type"), type);
    readFile(joinPath(dev, "vendor"), vendor);
    readFile(joinPath(dev, "model"), model);
    readFile(joinPath(dev, "rev"), rev);
    // The low five bits are the device type; an unreadable or unparsable attribute gives type 0, a
    // direct-access disk.
    inq[0] = static_cast<std::uint8_t>(parseNumber<int>(type).value_or(0) & 0x1F);
    inq[1] = 0;
    inq[2] = 5;
    inq[3] = 2;
    // Additional length counts the bytes after this one: 36 - 5 = 31.
    inq[4] = 31;
    inq[5] = inq[6] = inq[7] = 0;
    auto put = [&](const std::string& s, size_t off, size_t n) {
        const std::string_view t = trimRight(s);
        // Fixed-width fields without a terminator: "ATA" in the vendor field becomes "ATA" and
        // five spaces, and longer text is cut at n.
        for (size_t i = 0; i < n; ++i) inq[off + i] = i < t.size() ? t[i] : ' ';
    };
    put(vendor, 8, 8);
    put(model, 16, 16);
    put(rev, 32, 4);
    return inq;
}

// Owns fd from construction and closes it on destruction. The descriptor already selects the unit,
// so run() ignores the unit argument.
class SgHandle : public ScsiDevice {
public:
    SgHandle(int port, ScsiAddress a, int fd, SgIoFunction io)
        : ScsiDevice(port, a), fd_(fd), io_(std::move(io)) {}
    ~SgHandle() override { ::close(fd_); }
    ScsiPortInquiry inquiryData() override { return {kErrorInvalidFunction, {}}; }

protected:
    ScsiResult run(const ScsiUnit&, const ScsiRequest& r) override {
        return runSgRequest(fd_, r, io_);
    }

private:
    int fd_;
    SgIoFunction io_;
};

// A port handle: opens the unit's sg node for each request, as the port would route it.
class SgPortHandle : public ScsiDevice {
public:
    SgPortHandle(int port, std::vector<SgUnit> units, SgIoFunction io)
        : ScsiDevice(port, std::nullopt), units_(std::move(units)), io_(std::move(io)) {}
    ScsiPortInquiry inquiryData() override {
        ScsiPortInquiry r;
        for (const auto& u : units_) {
            // Starts a new bus whenever the channel differs from the previous unit's, so units
            // must arrive grouped by channel: channels 0, 0, 1 give two buses, but 0, 1, 0 would
            // give three.
            if (r.buses.empty() || r.buses.back().bus != u.channel)
                r.buses.push_back({u.channel, {}});
            r.buses.back().units.push_back({{u.channel, u.id, u.lun}, u.claimed, u.inquiry});
        }
        return r;
    }

protected:
    ScsiResult run(const ScsiUnit& unit, const ScsiRequest& r) override {
        for (const auto& u : units_) {
            if (u.channel != unit.path || u.id != unit.target || u.lun != unit.lun) continue;
            // O_NONBLOCK keeps the open from waiting while another process holds the node
            // exclusively.
            int fd = ::open(u.devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) return ScsiResult::refusedWith(systemErrorFromErrno(errno));
            ScsiResult res = runSgRequest(fd, r, io_);
            ::close(fd);
            return res;
        }
        return ScsiResult::refusedWith(kErrorDeviceNotConnected);
    }

private:
    std::vector<SgUnit> units_;
    SgIoFunction io_;
};

}  // namespace

SgIoFunction realSgIo() {
    return [](int fd, sg_io_hdr* h) { return ::ioctl(fd, SG_IO, h); };
}

ScsiResult runSgRequest(int fd, const ScsiRequest& r, const SgIoFunction& io) {
    std::uint8_t sense[kScsiMaxSense]{};
    // The header takes a non-const command pointer, so it gets a copy of the const request's CDB.
    std::array<std::uint8_t, 16> cdb = r.cdb;
    sg_io_hdr_t h{};
    h.interface_id = 'S';
    h.cmd_len = r.cdbLength;
    h.cmdp = cdb.data();
    // Capped by the local buffer, so the kernel cannot write sense bytes past its end.
    h.mx_sb_len = static_cast<unsigned char>(std::min<std::size_t>(r.senseLength, sizeof sense));
    h.sbp = sense;
    // The field is unsigned; a negative time-out would otherwise wrap to an enormous one.
    h.timeout = static_cast<unsigned>(r.timeout < 0 ? 0 : r.timeout);
    switch (r.direction) {
        case ScsiDirection::In:
            h.dxfer_direction = SG_DXFER_FROM_DEV;
            h.dxferp = r.dataIn.data();
            h.dxfer_len = static_cast<unsigned>(r.dataIn.size());
            break;
        case ScsiDirection::Out:
            h.dxfer_direction = SG_DXFER_TO_DEV;
            h.dxferp = const_cast<std::uint8_t*>(r.dataOut.data());
            h.dxfer_len = static_cast<unsigned>(r.dataOut.size());
            break;
        case ScsiDirection::None: h.dxfer_direction = SG_DXFER_NONE; break;
    }
    // An In or Out request with an empty buffer goes out as a command without data.
    if (h.dxfer_len == 0) {
        h.dxfer_direction = SG_DXFER_NONE;
        h.dxferp = nullptr;
    }
    // Cleared so that an io function failing without setting errno does not report an earlier
    // call's error.
    errno = 0;
    if (io(fd, &h) < 0) return ScsiResult::refusedWith(systemErrorFromErrno(errno));
    // Transport failures are checked before the status byte, which means something only if the
    // device answered. A check condition is therefore not a refusal: it returns as status with its
    // sense bytes.
    if (h.host_status != 0) return ScsiResult::refusedWith(hostStatusError(h.host_status));
    if ((h.driver_status & kDriverStatusMask) == kDriverTimeout)
        return ScsiResult::refusedWith(kErrorSemTimeout);
    ScsiResult res;
    res.status = h.status;
    if (h.sb_len_wr > 0)
        res.sense.assign(sense, sense + std::min<std::size_t>(h.sb_len_wr, h.mx_sb_len));
    // resid is the part of the requested length that was not moved: 4096 asked with resid 3584
    // gives 512. A negative difference counts as 0.
    int moved = static_cast<int>(h.dxfer_len) - h.resid;
    res.bytesMoved = moved > 0 ? static_cast<std::size_t>(moved) : 0;
    return res;
}

std::vector<SgUnit> listScsiGenericUnits(const std::string& sysRoot, const std::string& devRoot) {
    std::vector<SgUnit> out;
    DIR* d = opendir(sysRoot.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.rfind("sg", 0) != 0) continue;
        std::string dev = joinPath(joinPath(sysRoot, name), "device");
        // The link's last component is the address: a target ending in "/2:0:1:0" gives host 2,
        // channel 0, id 1, LUN 0. readlink adds no terminator, hence the byte kept back for it.
        char link[4096];
        ssize_t n = readlink(dev.c_str(), link, sizeof link - 1);
        if (n <= 0) continue;
        link[n] = 0;
        SgUnit u;
        if (std::sscanf(baseName(link).c_str(), "%d:%d:%d:%d", &u.host, &u.channel, &u.id,
                        &u.lun) != 4)
            continue;
        u.devicePath = joinPath(devRoot, name);
        u.claimed = fileExists(joinPath(dev, "driver"));
        std::string inq;
        // A shorter image lacks part of the standard fields, so it is replaced by one built from
        // the attributes.
        if (readFile(joinPath(dev, "inquiry"), inq) && inq.size() >= 36)
            u.inquiry.assign(inq.begin(), inq.end());
        else
            u.inquiry = inquiryFromAttributes(dev);
        out.push_back(std::move(u));
    }
    closedir(d);
    // readdir gives no useful order; SgPortHandle::inquiryData relies on units of one channel
    // being adjacent.
    std::sort(out.begin(), out.end(), [](const SgUnit& a, const SgUnit& b) {
        return std::tie(a.host, a.channel, a.id, a.lun) < std::tie(b.host, b.channel, b.id, b.lun);
    });
    return out;
}

SgPortBackend::SgPortBackend(int linuxHost, std::vector<SgUnit> units, SgIoFunction io)
    : host_(linuxHost), units_(std::move(units)), io_(std::move(io)) {}

ScsiOpenResult SgPortBackend::open(int port, const std::optional<ScsiUnit>& unit) {
    // No node is opened here, so a missing or busy node shows up only when a request is run.
    if (!unit) return {std::make_unique<SgPortHandle>(port, units_, io_), 0};
    for (const auto& u : units_) {
        if (u.channel != unit->path || u.id != unit->target || u.lun != unit->lun) continue;
        int fd = ::open(u.devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return {nullptr, systemErrorFromErrno(errno)};
        return {std::make_unique<SgHandle>(port, ScsiAddress{port, u.channel, u.id, u.lun}, fd,
                                           io_),
                0};
    }
    return {nullptr, kErrorFileNotFound};
}

// Needs a registered port whose backend is an SgPortBackend for the node's host. The path is
// looked up in a fresh sysfs listing, but b->open() searches the units the backend was built with,
// so a node that appeared later still gives file not found.
ScsiOpenResult openScsiGenericDevice(const std::string& path) {
    for (int port : scsiPortNumbers()) {
        auto b = std::dynamic_pointer_cast<SgPortBackend>(scsiPortBackend(port));
        if (!b) continue;
        for (const auto& u : listScsiGenericUnits())
            if (u.devicePath == path && u.host == b->linuxHost())
                return b->open(port, ScsiUnit{u.channel, u.id, u.lun});
    }
    return {nullptr, kErrorFileNotFound};
}

}  // namespace platform
