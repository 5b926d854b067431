/*
 * Routes requests from open handles to software units kept in a map by address. A handle holds the
 * port, not a unit, so each request looks its unit up again and removal takes effect on handles
 * already open. The mutex guards the map alone; units are called after it is released.
 */
#include "platform/scsi/scsi_virtual_port.h"

#include "platform/base/system_error.h"

namespace platform {

namespace {

class VirtualHandle : public ScsiDevice {
public:
    VirtualHandle(int port, std::optional<ScsiAddress> a, std::shared_ptr<const ScsiVirtualPort> p)
        : ScsiDevice(port, std::move(a)), port_(std::move(p)) {}

    ScsiPortInquiry inquiryData() override {
        // The bus listing belongs to port handles; a handle opened on a unit is refused.
        if (address()) return {kErrorInvalidFunction, {}};
        return port_->inquiry();
    }

protected:
    ScsiResult run(const ScsiUnit& unit, const ScsiRequest& r) override {
        return port_->run(unit, r);
    }

private:
    std::shared_ptr<const ScsiVirtualPort> port_;
};

}  // namespace

void ScsiVirtualPort::addUnit(const ScsiUnit& at, std::shared_ptr<ScsiVirtualUnit> unit) {
    // A unit already at this address is replaced.
    std::lock_guard lk(m_);
    units_[at] = std::move(unit);
}

void ScsiVirtualPort::removeUnit(const ScsiUnit& at) {
    std::lock_guard lk(m_);
    units_.erase(at);
}

std::shared_ptr<ScsiVirtualUnit> ScsiVirtualPort::unitAt(const ScsiUnit& at) const {
    std::lock_guard lk(m_);
    auto it = units_.find(at);
    return it == units_.end() ? nullptr : it->second;
}

std::vector<ScsiUnit> ScsiVirtualPort::units() const {
    std::lock_guard lk(m_);
    std::vector<ScsiUnit> r;
    for (const auto& [at, u] : units_) r.push_back(at);
    return r;
}

ScsiOpenResult ScsiVirtualPort::open(int port, const std::optional<ScsiUnit>& unit) {
    std::optional<ScsiAddress> a;
    if (unit) {
        auto u = unitAt(*unit);
        if (!u || !u->present()) return {nullptr, kErrorFileNotFound};
        a = ScsiAddress{port, unit->path, unit->target, unit->lun};
    }
    // shared_from_this needs the port to be owned by a shared_ptr; the handle then keeps the port
    // alive.
    return {std::make_unique<VirtualHandle>(port, a, shared_from_this()), 0};
}

ScsiPortInquiry ScsiVirtualPort::inquiry() const {
    // Works on a copy so that a slow unit, or one that calls back into the port, does not hold the
    // lock.
    std::map<ScsiUnit, std::shared_ptr<ScsiVirtualUnit>> units;
    {
        std::lock_guard lk(m_);
        units = units_;
    }
    ScsiPortInquiry r;
    for (const auto& [at, u] : units) {
        if (!u->present()) continue;
        // The map sorts by path first, so comparing with the last bus is enough: paths 0, 0, 1
        // give two buses.
        if (r.buses.empty() || r.buses.back().bus != at.path) r.buses.push_back({at.path, {}});
        r.buses.back().units.push_back({at, u->claimed(), u->listedInquiry()});
    }
    return r;
}

ScsiResult ScsiVirtualPort::run(const ScsiUnit& at, const ScsiRequest& request) const {
    // This shared_ptr keeps the unit alive through execute even if it is removed meanwhile.
    auto u = unitAt(at);
    if (!u || !u->present()) return ScsiResult::refusedWith(kErrorDeviceNotConnected);
    ScsiResult r = u->execute(request);
    // Holds the unit to what the caller asked for: 32 sense bytes with senseLength 18 become 18,
    // and a request without data reports 0 bytes moved.
    if (r.sense.size() > request.senseLength) r.sense.resize(request.senseLength);
    if (r.bytesMoved > request.transferLength()) r.bytesMoved = request.transferLength();
    return r;
}

}  // namespace platform
