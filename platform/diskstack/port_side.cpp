/*
 * Serves the requests that reach the unit devices of one storage port. The dispatch routines mark
 * an IRP pending and queue it; a single worker thread takes the IRPs one at a time, and serve
 * answers Plug and Play, control codes and SCSI request blocks, with the backend doing the real
 * I/O. An execute request that fails can freeze its unit's queue, and later ones then wait in held
 * until a release-queue request arrives. m_ guards the work queue, the unit table and the changing
 * state of the units.
 */
#include "platform/diskstack/port_side.h"

#include <algorithm>
#include <cstring>

namespace kernel {

// One unit of the port. info and device are set once in makeUnitDevice; the other fields change
// under m_ while the worker runs.
struct PortSide::Unit {
    PortUnitInfo info;
    DeviceObject* device = nullptr;
    bool claimed = false;
    bool frozen = false;
    std::deque<Irp*> held;  // execute requests waiting for the queue's release
    std::map<std::uint8_t, Status> pnpFailures;
};

namespace {

Status statusOfSrb(std::uint8_t srbStatus) {
    switch (srbStatusCode(srbStatus)) {
        case kSrbStatusSuccess: return kStatusSuccess;
        case kSrbStatusDataOverrun: return kStatusDataOverrun;
        case kSrbStatusSelectionTimeout:
        case kSrbStatusNoDevice: return kStatusDeviceNotConnected;
        case kSrbStatusBusy: return kStatusDeviceBusy;
        case kSrbStatusInvalidRequest: return kStatusInvalidDeviceRequest;
        case kSrbStatusTimeout:
        case kSrbStatusCommandTimeout: return kStatusIoTimeout;
        default: return kStatusIoDeviceError;
    }
}

Status createClose(DeviceObject*, Irp* irp) { return completeWith(irp, kStatusSuccess); }

PortSide* portOf(DeviceObject* device) {
    auto* ext = extensionOf<PortUnitExtension>(device);
    return ext ? ext->port : nullptr;
}

}  // namespace

Status portDispatchScsi(DeviceObject* device, Irp* irp) {
    PortSide* port = portOf(device);
    IoStackLocation* loc = currentStackLocation(irp);
    if (!port || !loc->Parameters.Scsi.Srb) return completeWith(irp, kStatusInvalidParameter);
    // Marked before queueing: once the worker has the IRP it may complete it at once, so nothing
    // here touches it afterwards.
    markIrpPending(irp);
    port->queue(irp);
    return kStatusPending;
}

Status portDispatchControl(DeviceObject* device, Irp* irp) {
    PortSide* port = portOf(device);
    if (!port) return completeWith(irp, kStatusInvalidDeviceRequest);
    markIrpPending(irp);
    port->queue(irp);
    return kStatusPending;
}

// Plug and Play requests share the queue with I/O, so a removal is served after the requests
// already waiting in it.
Status portDispatchPnp(DeviceObject* device, Irp* irp) { return portDispatchControl(device, irp); }

DriverObject* PortSide::driverObject() {
    static DriverObject* d = [] {
        auto* o = new DriverObject;
        o->name = "\\Driver\\KxPort";
        for (auto& f : o->MajorFunction) f = nullptr;
        o->MajorFunction[kMajorCreate] = &createClose;
        o->MajorFunction[kMajorClose] = &createClose;
        o->MajorFunction[kMajorCleanup] = &createClose;
        o->MajorFunction[kMajorInternalDeviceControl] = &portDispatchScsi;
        o->MajorFunction[kMajorDeviceControl] = &portDispatchControl;
        o->MajorFunction[kMajorPnp] = &portDispatchPnp;
        return o;
    }();
    return d;
}

std::uint32_t deviceTypeOfUnit(const std::vector<std::uint8_t>& inquiry) {
    // The low five bits of the first INQUIRY byte are the device type, so 0x05 and 0x25 both give
    // a CD-ROM. Empty data reads as 0x1F and ends up as mass storage.
    const std::uint8_t type = inquiry.empty() ? 0x1F : inquiry[0] & 0x1F;
    switch (type) {
        case 0x00: return kDeviceTypeDisk;
        case 0x05: return kDeviceTypeCdRom;
        case 0x01: return kDeviceTypeTape;
        default: return kDeviceTypeMassStorage;
    }
}

PortSide::PortSide(int portNumber, std::shared_ptr<PortBackend> backend)
    : port_(portNumber), backend_(std::move(backend)) {}

// The worker is stopped and joined first, which lets the request it is serving come to its end.
// After that this thread alone uses work_ and the held lists and can finish what is left before
// the devices go.
PortSide::~PortSide() {
    {
        std::lock_guard g(m_);
        stopping_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Whatever is still queued or held goes back as gone.
    std::vector<Irp*> left(work_.begin(), work_.end());
    work_.clear();
    for (auto& [d, u] : units_) {
        left.insert(left.end(), u->held.begin(), u->held.end());
        u->held.clear();
    }
    for (Irp* irp : left) finish(irp, kStatusDeviceNotConnected, 0);
    for (auto& [d, u] : units_) deleteDevice(d);
}

DeviceObject* PortSide::makeUnitDevice(const PortUnitInfo& info) {
    char name[96];
    // Port 2, path 0, target 1, lun 0 gives \Device\KxPort2Path0Target1Lun0.
    std::snprintf(name, sizeof name, "\\Device\\KxPort%dPath%dTarget%dLun%d", port_, info.path,
                  info.target, info.lun);
    DeviceObject* d = nullptr;
    if (!succeeded(createDevice<PortUnitExtension>(driverObject(), name, deviceTypeOfUnit(info.inquiry),
                                                   0, false, &d)))
        return nullptr;
    extensionOf<PortUnitExtension>(d)->port = this;
    d->Flags |= kDoDirectIo;
    d->Flags &= ~kDoDeviceInitializing;
    auto u = std::make_unique<Unit>();
    u->info = info;
    u->device = d;
    std::lock_guard g(m_);
    units_[d] = std::move(u);
    return d;
}

std::vector<DeviceObject*> PortSide::start() {
    std::vector<DeviceObject*> made;
    for (const auto& info : backend_->enumerate())
        if (DeviceObject* d = makeUnitDevice(info)) made.push_back(d);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    return made;
}

// Adds devices for units the backend lists under a path, target and lun not yet known. Units it no
// longer lists keep their devices, and only the new ones are returned.
std::vector<DeviceObject*> PortSide::rescan() {
    std::vector<DeviceObject*> made;
    for (const auto& info : backend_->enumerate()) {
        bool known = false;
        {
            // The lock covers the lookup alone, since makeUnitDevice takes m_ itself.
            std::lock_guard g(m_);
            for (const auto& [d, u] : units_)
                known = known || (u->info.path == info.path && u->info.target == info.target &&
                                  u->info.lun == info.lun);
        }
        if (!known)
            if (DeviceObject* d = makeUnitDevice(info)) made.push_back(d);
    }
    return made;
}

std::vector<DeviceObject*> PortSide::units() const {
    std::lock_guard g(m_);
    std::vector<DeviceObject*> r;
    for (const auto& [d, u] : units_) r.push_back(d);
    // units_ is ordered by device pointer, so the list is sorted by path, then target, then lun:
    // 0/2/0 comes before 1/0/0.
    std::sort(r.begin(), r.end(), [&](DeviceObject* a, DeviceObject* b) {
        const auto& x = units_.at(a)->info;
        const auto& y = units_.at(b)->info;
        return std::tie(x.path, x.target, x.lun) < std::tie(y.path, y.target, y.lun);
    });
    return r;
}

// The Unit sits behind a unique_ptr, so the pointer stays good after the lock is released, even
// when rescan adds entries. Its changing fields still need m_.
PortSide::Unit* PortSide::unitFor(DeviceObject* device) const {
    std::lock_guard g(m_);
    auto it = units_.find(device);
    return it == units_.end() ? nullptr : it->second.get();
}

const PortUnitInfo* PortSide::unitOf(DeviceObject* device) const {
    Unit* u = unitFor(device);
    return u ? &u->info : nullptr;
}

std::vector<std::uint8_t> PortSide::busResets() const {
    std::lock_guard g(m_);
    return resets_;
}

void PortSide::failNextPnp(DeviceObject* unit, std::uint8_t minor, Status status) {
    if (Unit* u = unitFor(unit)) {
        std::lock_guard g(m_);
        u->pnpFailures[minor] = status;
    }
}

bool PortSide::claimed(DeviceObject* unit) const {
    Unit* u = unitFor(unit);
    std::lock_guard g(m_);
    return u && u->claimed;
}

bool PortSide::frozen(DeviceObject* unit) const {
    Unit* u = unitFor(unit);
    std::lock_guard g(m_);
    return u && u->frozen;
}

// Waits until the queue is empty and the worker idle. Requests held for a frozen unit do not
// count, so it can return while some are still pending.
void PortSide::drain() {
    std::unique_lock lk(m_);
    cv_.wait(lk, [&] { return (work_.empty() && !busy_) || stopping_; });
}

// Ends the held requests and thaws the units. aborting_ is not cleared here, so later execute and
// pass-through requests are ended as well; a request already in the backend is not touched.
void PortSide::abortIo() {
    std::vector<Irp*> ended;
    {
        std::lock_guard g(m_);
        aborting_ = true;
        for (auto& [d, u] : units_) {
            ended.insert(ended.end(), u->held.begin(), u->held.end());
            u->held.clear();
            u->frozen = false;
        }
    }
    // Completed after the lock is released, since completing an IRP runs completion routines,
    // which may send new requests to this port.
    for (Irp* irp : ended) abort(irp);
}

void PortSide::abort(Irp* irp) {
    currentStackLocation(irp)->Parameters.Scsi.Srb->SrbStatus = kSrbStatusAborted;
    finish(irp, kStatusCancelled, 0);
}

void PortSide::queue(Irp* irp) {
    {
        std::lock_guard g(m_);
        work_.push_back(irp);
    }
    cv_.notify_all();
}

void PortSide::run() {
    for (;;) {
        Irp* irp = nullptr;
        {
            std::unique_lock lk(m_);
            // busy_ falls and the waiters are woken on each pass, which is how drain learns that a
            // request is done.
            busy_ = false;
            cv_.notify_all();
            cv_.wait(lk, [&] { return stopping_ || !work_.empty(); });
            if (stopping_) return;
            irp = work_.front();
            work_.pop_front();
            // Set under the same lock as the pop, so drain cannot take an empty queue for an idle
            // port while this request is still to be served.
            busy_ = true;
        }
        IoStackLocation* loc = currentStackLocation(irp);
        Unit* unit = unitFor(loc->Device);
        if (!unit) {
            finish(irp, kStatusNoSuchDevice, 0);
            continue;
        }
        serve(*unit, irp);
    }
}

void PortSide::finish(Irp* irp, Status status, std::uintptr_t information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    atDispatchLevel([&] { completeRequest(irp); });
}

void PortSide::passThrough(Unit& unit, Irp* irp) {
    const auto& p = currentStackLocation(irp)->Parameters.DeviceIoControl;
    auto* buffer = static_cast<std::uint8_t*>(irp->SystemBuffer);
    const std::uint32_t size = std::max(p.InputBufferLength, p.OutputBufferLength);
    ScsiPassThroughHeader h;
    if (!buffer || p.InputBufferLength < sizeof h) return finish(irp, kStatusInvalidParameter, 0);
    std::memcpy(&h, buffer, sizeof h);
    {
        std::lock_guard g(m_);
        if (aborting_) return finish(irp, kStatusCancelled, 0);
    }
    const bool hasData = h.DataIn != kPassThroughNoData && h.DataTransferLength > 0;
    // The data and sense areas must lie behind the header and inside the larger of the two buffer
    // lengths. The sums use 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32
    // bits and pass.
    if (h.CdbLength > sizeof h.Cdb || (hasData && (h.DataBufferOffset < sizeof h ||
                                                   std::uint64_t(h.DataBufferOffset) + h.DataTransferLength > size)) ||
        (h.SenseInfoLength && (h.SenseInfoOffset < sizeof h || std::uint64_t(h.SenseInfoOffset) + h.SenseInfoLength > size)))
        return finish(irp, kStatusInvalidParameter, 0);
    ScsiRequestBlock srb;
    srb.Function = kSrbFunctionExecuteScsi;
    srb.CdbLength = h.CdbLength;
    std::memcpy(srb.Cdb, h.Cdb, sizeof srb.Cdb);
    srb.TimeOutValue = h.TimeOutValue;
    srb.SrbFlags = kSrbFlagsNoQueueFreeze | (!hasData ? 0 : h.DataIn == kPassThroughDataIn ? kSrbFlagsDataIn : kSrbFlagsDataOut);
    srb.DataBuffer = hasData ? buffer + h.DataBufferOffset : nullptr;
    srb.DataTransferLength = hasData ? h.DataTransferLength : 0;
    srb.SenseInfoBuffer = h.SenseInfoLength ? buffer + h.SenseInfoOffset : nullptr;
    srb.SenseInfoBufferLength = h.SenseInfoLength;
    // Goes straight to the backend: a frozen queue does not hold it, and its failure does not
    // freeze the queue.
    backend_->execute(unit.info, srb);
    const std::uint8_t code = srbStatusCode(srb.SrbStatus);
    // A selection timeout fails the IRP itself; otherwise the IRP succeeds and the caller reads
    // the device's answer from ScsiStatus and the sense bytes.
    if (code == kSrbStatusSelectionTimeout) return finish(irp, kStatusDeviceNotConnected, 0);
    h.ScsiStatus = srb.ScsiStatus;
    h.DataTransferLength = srb.DataTransferLength;
    if (!(srb.SrbStatus & kSrbStatusAutosenseValid)) h.SenseInfoLength = 0;
    std::memcpy(buffer, &h, sizeof h);
    // The count reaches the end of the last area filled, capped at the output length. With 18
    // sense bytes at offset 64 and 512 bytes read at offset 96 it is max(82, 608) = 608; an output
    // length of 200 cuts it to 200.
    std::uint32_t information = sizeof h;
    if (h.SenseInfoLength) information = std::max(information, h.SenseInfoOffset + h.SenseInfoLength);
    if (hasData && h.DataIn == kPassThroughDataIn) information = std::max(information, h.DataBufferOffset + h.DataTransferLength);
    finish(irp, kStatusSuccess, std::min(information, p.OutputBufferLength));
}

// Runs on the worker thread. Each path ends the IRP with one finish, except for an execute request
// put in held, which stays pending until a release, an abort or the destructor.
void PortSide::serve(Unit& unit, Irp* irp) {
    IoStackLocation* loc = currentStackLocation(irp);
    if (loc->MajorFunction == kMajorPnp) {
        Status s = kStatusSuccess;
        {
            std::lock_guard g(m_);
            auto f = unit.pnpFailures.find(loc->MinorFunction);
            // A failure set by failNextPnp is used once. A minor function not listed below answers
            // kStatusNotSupported even so.
            if (f != unit.pnpFailures.end()) {
                s = f->second;
                unit.pnpFailures.erase(f);
            }
        }
        switch (loc->MinorFunction) {
            case kMinorStartDevice:
            case kMinorStopDevice:
            case kMinorRemoveDevice:
            case kMinorSurpriseRemoval:
            case kMinorDeviceUsageNotification: break;
            default: s = kStatusNotSupported;
        }
        finish(irp, s, 0);
        return;
    }
    if (loc->MajorFunction == kMajorDeviceControl) {
        const auto& p = loc->Parameters.DeviceIoControl;
        auto* buffer = static_cast<std::uint8_t*>(irp->SystemBuffer);
        switch (p.IoControlCode) {
            case kIoctlScsiGetAddress: {
                if (p.OutputBufferLength < sizeof(ScsiAddressRecord)) return finish(irp, kStatusBufferTooSmall, 0);
                ScsiAddressRecord a;
                a.PortNumber = static_cast<std::uint8_t>(port_);
                a.PathId = unit.info.path;
                a.TargetId = unit.info.target;
                a.Lun = unit.info.lun;
                std::memcpy(buffer, &a, sizeof a);
                return finish(irp, kStatusSuccess, sizeof a);
            }
            case kIoctlScsiGetInquiryData: {
                std::map<std::uint8_t, PortInquiryBus> buses;
                for (const auto& info : backend_->enumerate()) {
                    PortInquiryUnit u{info.path, info.target, info.lun, false, info.inquiry};
                    std::lock_guard g(m_);
                    for (const auto& [d, known] : units_)
                        if (known->info.path == info.path && known->info.target == info.target &&
                            known->info.lun == info.lun)
                            u.Claimed = known->claimed;
                    buses[info.path].Units.push_back(std::move(u));
                }
                std::vector<PortInquiryBus> list;
                // Empty buses fill the gaps so that the index in the list equals the path: units
                // on paths 0 and 2 give three entries, the middle one empty.
                for (auto& [path, b] : buses) {
                    while (list.size() < path) list.push_back({});
                    list.push_back(std::move(b));
                }
                std::size_t needed = 0;
                if (!encodePortInquiry(list, buffer, p.OutputBufferLength, needed))
                    return finish(irp, kStatusBufferTooSmall, 0);
                return finish(irp, kStatusSuccess, needed);
            }
            case kIoctlScsiMiniport: {
                std::uint32_t returned = 0;
                Status s = backend_->miniportControl(&unit.info, buffer, p.InputBufferLength,
                                                     p.OutputBufferLength, returned);
                return finish(irp, s, succeeded(s) ? returned : 0);
            }
            case kIoctlStorageResetBus: {
                // The first input byte names the bus; without input the unit's own path is reset.
                const std::uint8_t path = p.InputBufferLength >= 1 && buffer ? buffer[0] : unit.info.path;
                {
                    std::lock_guard g(m_);
                    resets_.push_back(path);
                }
                backend_->resetBus(path);
                return finish(irp, kStatusSuccess, 0);
            }
            case kIoctlScsiRescanBus: return finish(irp, kStatusSuccess, 0);
            case kIoctlScsiPassThrough: return passThrough(unit, irp);
            default: return finish(irp, kStatusInvalidDeviceRequest, 0);
        }
    }
    if (loc->MajorFunction != kMajorInternalDeviceControl) return finish(irp, kStatusInvalidDeviceRequest, 0);

    ScsiRequestBlock* srb = loc->Parameters.Scsi.Srb;
    srb->OriginalRequest = irp;
    switch (srb->Function) {
        case kSrbFunctionExecuteScsi: {
            {
                // The checks and the hold share one lock, so abortIo either finds the request in
                // held or it is ended here. A unique_lock allows the release before abort
                // completes the IRP.
                std::unique_lock g(m_);
                if (aborting_) {
                    g.unlock();
                    return abort(irp);
                }
                if (unit.frozen && !(srb->SrbFlags & kSrbFlagsBypassFrozenQueue)) {
                    unit.held.push_back(irp);
                    return;
                }
            }
            srb->SrbStatus = kSrbStatusPending;
            srb->ScsiStatus = 0;
            backend_->execute(unit.info, *srb);
            const std::uint8_t code = srbStatusCode(srb->SrbStatus);
            // A failure freezes the unit's queue unless the request asked otherwise. The added bit
            // tells the class driver, whose scsi() then sends the release; until it comes, execute
            // requests without the bypass flag are held.
            if (code != kSrbStatusSuccess && !(srb->SrbFlags & kSrbFlagsNoQueueFreeze)) {
                srb->SrbStatus |= kSrbStatusQueueFrozen;
                std::lock_guard g(m_);
                unit.frozen = true;
            }
            const Status s = statusOfSrb(srb->SrbStatus);
            return finish(irp, s, code == kSrbStatusSuccess || code == kSrbStatusDataOverrun ? srb->DataTransferLength : 0);
        }
        // One claim at a time: a second gets kSrbStatusBusy, which becomes kStatusDeviceBusy at
        // the end. The winner finds the unit's device in DataBuffer and sends its later requests
        // there.
        case kSrbFunctionClaimDevice: {
            std::lock_guard lk(m_);
            if (unit.claimed) {
                srb->SrbStatus = kSrbStatusBusy;
            } else {
                unit.claimed = true;
                srb->DataBuffer = unit.device;
                srb->SrbStatus = kSrbStatusSuccess;
            }
            break;
        }
        case kSrbFunctionReleaseDevice:
        case kSrbFunctionRemoveDevice: {
            std::lock_guard lk(m_);
            unit.claimed = false;
            srb->SrbStatus = kSrbStatusSuccess;
            break;
        }
        case kSrbFunctionReleaseQueue: {
            std::lock_guard lk(m_);
            // Pushing to the front from the last held to the first keeps their order: held A, B
            // and queued C give A, B, C. If A fails and freezes the unit again, B is held anew
            // when the worker reaches it.
            unit.frozen = false;
            // The held requests go first, in their order.
            for (auto it = unit.held.rbegin(); it != unit.held.rend(); ++it) work_.push_front(*it);
            unit.held.clear();
            srb->SrbStatus = kSrbStatusSuccess;
            break;
        }
        // Reaches only requests still in held, matched by the SRB in NextSrb. With no match
        // nothing is ended and the abort still succeeds.
        case kSrbFunctionAbortCommand: {
            Irp* aborted = nullptr;
            {
                std::lock_guard lk(m_);
                for (auto it = unit.held.begin(); it != unit.held.end(); ++it)
                    if (currentStackLocation(*it)->Parameters.Scsi.Srb == srb->NextSrb) {
                        aborted = *it;
                        unit.held.erase(it);
                        break;
                    }
            }
            if (aborted) {
                currentStackLocation(aborted)->Parameters.Scsi.Srb->SrbStatus = kSrbStatusAborted;
                finish(aborted, kStatusCancelled, 0);
            }
            srb->SrbStatus = kSrbStatusSuccess;
            break;
        }
        case kSrbFunctionIoControl: {
            std::uint32_t returned = 0;
            Status s = backend_->miniportControl(&unit.info, static_cast<std::uint8_t*>(srb->DataBuffer),
                                                 srb->DataTransferLength, srb->DataTransferLength, returned);
            // The SRB tells only success or invalid request, while the IRP keeps the backend's own
            // status.
            srb->SrbStatus = succeeded(s) ? kSrbStatusSuccess : kSrbStatusInvalidRequest;
            return finish(irp, s, returned);
        }
        default: srb->SrbStatus = kSrbStatusSuccess; break;
    }
    // The breaks above have left the blocks that hold m_, so the IRP is completed unlocked.
    finish(irp, statusOfSrb(srb->SrbStatus), 0);
}

}  // namespace kernel
