/*
 * Turns a device name into a port and unit, or into a device path, and opens it through whatever
 * backend serves that port. resolveScsiName does the parsing for the open functions and for
 * describeScsiName, so they agree on what a name means. The backend comes from the registry, and
 * requests on the opened device pass through execute, which checks them before handing them to the
 * backend's run.
 */
#include "platform/scsi/scsi_device.h"

#include <cctype>

#include "platform/base/system_error.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/scsi/scsi_sg.h"
#include "platform/scsi/scsi_socket.h"
#include "platform/base/ascii_text.h"

namespace platform {

namespace {

// Reads decimal digits at pos; -1 when there are none (or too many).
int number(const std::string& s, size_t& pos) {
    // At most four digits are taken, so n stays within 9999 and cannot overflow: "12345" gives -1
    // at its fifth digit. Leading zeros count as digits, and "05" is 5.
    size_t start = pos;
    int n = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        n = n * 10 + (s[pos] - '0');
        if (++pos - start > 4) return -1;
    }
    return pos == start ? -1 : n;
}

}  // namespace

ScsiResult ScsiDevice::execute(const ScsiRequest& r) {
    if (r.cdbLength != 6 && r.cdbLength != 10 && r.cdbLength != 12)
        return ScsiResult::refusedWith(kErrorInvalidParameter);
    if (r.dataIn.size() > kScsiMaxTransfer || r.dataOut.size() > kScsiMaxTransfer ||
        r.senseLength > kScsiMaxSense)
        return ScsiResult::refusedWith(kErrorInvalidParameter);
    // A buffer may be filled only for its own direction. An empty one passes with any direction,
    // so a request without data is accepted here.
    if ((r.direction != ScsiDirection::In && !r.dataIn.empty()) ||
        (r.direction != ScsiDirection::Out && !r.dataOut.empty()))
        return ScsiResult::refusedWith(kErrorInvalidParameter);
    // On a unit handle the handle's own address wins and r.unit is ignored.
    ScsiUnit unit = address_ ? address_->unit() : r.unit;
    return run(unit, r);
}

// The forms are tried in a fixed order: path, port, BLN address, then the device map. A name that
// starts like one of the first three but is malformed is refused and never looked up in the map.
std::optional<ScsiNameTarget> resolveScsiName(std::string_view rawName) {
    std::string_view n = trim(rawName);
    if (n.size() >= 4 && n.substr(0, 4) == "\\\\.\\") n.remove_prefix(4);
    if (n.empty()) return std::nullopt;
    // Tested before upper-casing, because the case of a path matters. Whether the device exists is
    // left to the open.
    if (n.front() == '/') {
        ScsiNameTarget t;
        t.sgPath = std::string(n);
        return t;
    }
    std::string u = asciiUppered(n);
    size_t pos = 0;
    if (u.rfind("SCSI", 0) == 0) {
        pos = 4;
        int port = number(u, pos);
        if (port < 0) return std::nullopt;
        if (pos < u.size() && u[pos] == ':') ++pos;
        // Anything behind the optional colon refuses the name: "Scsi2:" gives port 2, "Scsi2:0"
        // gives nothing.
        if (pos != u.size()) return std::nullopt;
        ScsiNameTarget t;
        t.port = port;
        return t;
    }
    if (u.rfind("BLN", 0) == 0) {
        pos = 3;
        int v[4];
        // "BLN2:00:05:01" yields v = {2, 0, 5, 1}: port 2, path 0, target 5, LUN 1. All four parts
        // must be there, and here the port too is limited to 255.
        for (int i = 0; i < 4; ++i) {
            if (i > 0) {
                if (pos >= u.size() || u[pos] != ':') return std::nullopt;
                ++pos;
            }
            v[i] = number(u, pos);
            if (v[i] < 0 || v[i] > 255) return std::nullopt;
        }
        if (pos != u.size()) return std::nullopt;
        ScsiNameTarget t;
        t.port = v[0];
        t.unit = ScsiUnit{v[1], v[2], v[3]};
        return t;
    }
    if (auto a = lookupScsiName(u)) {
        ScsiNameTarget t;
        t.port = a->port;
        t.unit = a->unit();
        return t;
    }
    return std::nullopt;
}

std::string describeScsiName(std::string_view name) {
    const std::string shown(trim(name));
    auto t = resolveScsiName(name);
    if (!t)
        return shown + " is no name of the SCSI device map " + scsiDeviceMapPath() +
               " (nor ScsiN:, BLNp:b:t:l or a /dev/sg path)";
    if (t->port < 0) return shown + " = " + t->sgPath;
    std::string r = shown + " = port " + std::to_string(t->port);
    if (t->unit)
        r += ", unit " + std::to_string(t->unit->path) + ":" + std::to_string(t->unit->target) + ":" +
             std::to_string(t->unit->lun);
    // Looks the backend up without opening a device, so a port can be described even when its unit
    // would not open.
    auto backend = scsiPortBackend(t->port);
    if (!backend) return r + ", which nothing serves (SCSI device map " + scsiDeviceMapPath() + ")";
    if (auto* socket = dynamic_cast<ScsiSocketBackend*>(backend.get())) r += " (socket " + socket->socketPath() + ")";
    return r;
}

ScsiOpenResult openScsiPort(int port, std::optional<ScsiUnit> unit) {
    auto backend = scsiPortBackend(port);
    if (!backend) return {nullptr, kErrorFileNotFound};
    return backend->open(port, unit);
}

ScsiOpenResult openScsiDevice(std::string_view name) {
    auto t = resolveScsiName(name);
    if (!t) return {nullptr, kErrorFileNotFound};
    if (t->port < 0) return openScsiGenericDevice(t->sgPath);
    return openScsiPort(t->port, t->unit);
}

ScsiOpenResult openScsiUnit(std::string_view portName, int path, int target, int lun) {
    auto t = resolveScsiName(portName);
    // The name must stand for a port itself; a device path or a name that already has a unit is
    // answered as not found.
    if (!t || t->port < 0 || t->unit) return {nullptr, kErrorFileNotFound};
    if (path < 0 || target < 0 || lun < 0 || path > 255 || target > 255 || lun > 255)
        return {nullptr, kErrorInvalidParameter};
    return openScsiPort(t->port, ScsiUnit{path, target, lun});
}

// The default for backends without a miniport; the buffer stays as it was.
int ScsiDevice::miniportControl(std::vector<std::uint8_t>&, int) { return kErrorInvalidFunction; }

}  // namespace platform
