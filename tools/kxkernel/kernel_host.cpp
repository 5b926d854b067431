/*
 * Ties port sides, drivers and the Plug and Play manager into one host. Loaders hand over drivers,
 * reports and ports; each port side lists units, and the manager turns each unit into a device
 * stack whose disk, if it has one, can be read. Ports must be added before addAllUnits(), since it
 * walks only the ports present at that moment. Teardown runs the other way, from stacks to ports
 * to drivers.
 */
#include "tools/kxkernel/kernel_host.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/ascii_text.h"
#include "platform/diskstack/disk_class.h"
#include "platform/diskstack/scsi_platform_backend.h"
#include "platform/scsi/scsi_registry.h"

namespace kxkernel {

namespace {

std::string deviceLabel(kernel::DeviceObject* d) {
    // A device with neither name nor driver shows as "(unnamed) [?]".
    std::string driver = d->driver ? d->driver->name : "?";
    return (d->name.empty() ? std::string("(unnamed)") : d->name) + " [" + driver + "]";
}

}  // namespace

KernelHost::KernelHost(HostOptions options) : options_(std::move(options)) {}

KernelHost::~KernelHost() {
    // Stacks go while the ports that list their units still exist. Unload routines then run in
    // load order, all of them before any driver's remaining devices are deleted.
    removeAll();
    ports_.clear();
    for (auto& d : drivers_)
        if (d->DriverUnload) d->DriverUnload(d.get());
    for (auto& d : drivers_) kernel::deleteDriverDevices(d.get());
}

bool KernelHost::loadDriver(const std::string& name, std::string& error) {
    // The first loader whose name matches decides the result, and its own message is left in error
    // when it fails.
    for (const auto& l : driverLoaders())
        if (platform::iequals(l.name, name)) return l.load(*this, error);
    error = "no driver named " + name;
    return false;
}

void KernelHost::keepDriver(std::unique_ptr<kernel::DriverObject> driver) {
    drivers_.push_back(std::move(driver));
}

void KernelHost::addReport(std::function<void(std::ostream&)> report) {
    reports_.push_back(std::move(report));
}

kernel::PortSide& KernelHost::addPort(std::shared_ptr<kernel::PortBackend> backend, int number) {
    if (number < 0) {
        number = 0;
        // One past the highest number in use, counting platform ports not served yet; gaps are not
        // filled. With port sides 0 and 2 and platform ports 0, 1 and 4, the result is 5.
        for (const auto& p : ports_) number = std::max(number, p->portNumber() + 1);
        for (int n : platform::scsiPortNumbers()) number = std::max(number, n + 1);
    }
    ports_.push_back(std::make_unique<kernel::PortSide>(number, std::move(backend)));
    ports_.back()->start();
    return *ports_.back();
}

int KernelHost::addScsiPorts() {
    int added = 0;
    for (int n : platform::scsiPortNumbers()) {
        bool served = false;
        // Matched by number alone, so a port side that a loader already added under this number is
        // kept and not doubled.
        for (const auto& p : ports_) served = served || p->portNumber() == n;
        if (served) continue;
        addPort(std::make_shared<kernel::ScsiPlatformBackend>(n), n);
        ++added;
    }
    return added;
}

int KernelHost::addAllUnits() {
    int added = 0;
    // Taken once before the loop, so a repeated call adds and counts only units the manager does
    // not hold yet.
    const auto known = pnp_.physicalDevices();
    for (const auto& p : ports_)
        for (kernel::DeviceObject* unit : p->units()) {
            if (std::find(known.begin(), known.end(), unit) != known.end()) continue;
            pnp_.addDevice(unit);
            ++added;
        }
    return added;
}

void KernelHost::removeAll() {
    for (kernel::DeviceObject* d : pnp_.physicalDevices()) pnp_.removeDevice(d);
}

void KernelHost::abortIo() {
    // Set before the ports abort, so that when a pending read in readBlockZero() comes back, its
    // check at the next disk already ends the pass.
    aborting_ = true;
    for (auto& p : ports_) p->abortIo();
}

std::vector<kernel::PortSide*> KernelHost::ports() {
    std::vector<kernel::PortSide*> r;
    for (auto& p : ports_) r.push_back(p.get());
    return r;
}

std::vector<kernel::DeviceObject*> KernelHost::disks() {
    std::vector<kernel::DeviceObject*> r;
    for (auto& p : ports_)
        for (kernel::DeviceObject* unit : p->units())
            if (kernel::DeviceObject* d = pnp_.diskOf(unit)) r.push_back(d);
    return r;
}

void KernelHost::printStacks(std::ostream& out) {
    for (auto& p : ports_) {
        out << "port " << p->portNumber() << "\n";
        for (kernel::DeviceObject* unit : p->units()) {
            const kernel::PortUnitInfo* info = p->unitOf(unit);
            char head[64];
            std::snprintf(head, sizeof head, "  %d:%d:%d", info->path, info->target, info->lun);
            out << head << "\n";
            for (kernel::DeviceObject* d : kernel::stackOf(unit)) out << "    " << deviceLabel(d) << "\n";
        }
    }
}

void KernelHost::printReports(std::ostream& out) {
    for (auto& r : reports_) r(out);
}

void KernelHost::readBlockZero(std::ostream& out) {
    for (auto& p : ports_)
        for (kernel::DeviceObject* unit : p->units()) {
            kernel::DeviceObject* disk = pnp_.diskOf(unit);
            if (!disk) continue;
            // Checked before each disk; a read already under way still prints its line.
            if (aborting_) return;
            std::vector<std::uint8_t> data;
            kernel::ClassScsiResult r = kernel::diskclass::read(disk, 0, 1, data);
            const kernel::PortUnitInfo* info = p->unitOf(unit);
            char line[160];
            std::snprintf(line, sizeof line, "read %d:%d:%d:%d block 0: status 0x%08X srb 0x%02X scsi 0x%02X bytes %u",
                          p->portNumber(), info->path, info->target, info->lun,
                          static_cast<unsigned>(r.status), r.srbStatus, r.scsiStatus, r.transferred);
            out << line << "\n";
        }
}

}  // namespace kxkernel
