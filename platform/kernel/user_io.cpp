/*
 * Opens a device by name and carries a program's control calls to it as request packets, each call
 * blocking until its packet is done. A handle holds either a referenced local device stack or a
 * remote device, and the calls branch on that. Local packets sit in a mutex-guarded set from just
 * before they are sent until they complete, so close() can cancel those still running before it
 * sends cleanup and close.
 */
#include "platform/kernel/user_io.h"

namespace kernel {

namespace {

std::string objectName(const std::string& name) {
    // The four-character prefix is replaced, so \\.\NAME becomes \DosDevices\NAME. It must be
    // tested before the single backslash, which it also starts with.
    if (name.rfind("\\\\.\\", 0) == 0) return "\\DosDevices\\" + name.substr(4);
    if (!name.empty() && name[0] == '\\') return name;
    return "\\DosDevices\\" + name;
}

}  // namespace

std::unique_ptr<UserHandle> UserHandle::open(const std::string& name, Status* status, bool localOnly) {
    DeviceObject* named = resolveName(objectName(name));
    if (!named) {
        if (status) *status = kStatusObjectNameNotFound;
        if (localOnly) return nullptr;
        auto remote = RemoteDevice::open(name, status);
        if (!remote) return nullptr;
        std::unique_ptr<UserHandle> h(new UserHandle(nullptr));
        h->remote_ = std::move(remote);
        return h;
    }
    // Requests enter at the top of the stack, so attached filters see them too; the reference is
    // given back in close() or on a failed create.
    DeviceObject* top = attachedDeviceReference(named);
    std::unique_ptr<UserHandle> h(new UserHandle(top));
    Status s = h->simple(kMajorCreate);
    if (status) *status = s;
    if (!succeeded(s)) {
        // Marked closed so that the destructor neither sends cleanup and close for a create that
        // failed nor drops the reference a second time.
        h->closed_ = true;
        dereferenceObject(top);
        return nullptr;
    }
    return h;
}

UserHandle::~UserHandle() { close(); }

Status UserHandle::simple(std::uint8_t major) const {
    Irp* irp = allocateIrp(device_->StackSize);
    if (!irp) return kStatusInsufficientResources;
    nextStackLocation(irp)->MajorFunction = major;
    return sendAndWait(device_, irp).Status;
}

Status UserHandle::deviceControl(std::uint32_t code, const void* input, std::uint32_t inputLength,
                                 void* output, std::uint32_t outputLength,
                                 std::uint32_t* returned) const {
    if (closed_) return kStatusInvalidParameter;
    if (remote_) return remote_->control(code, input, inputLength, output, outputLength, returned);
    KernelEvent event(EventKind::Notification, false);
    IoStatusBlock iosb;
    Irp* irp = buildDeviceControlRequest(code, device_, input, inputLength, output, outputLength,
                                         false, &event, &iosb);
    if (!irp) return kStatusInsufficientResources;
    irp->issuedBy = this;
    auto inner = std::move(irp->onDone);
    // The packet leaves the set before inner runs; after inner nothing here touches the packet or
    // the handle again.
    irp->onDone = [this, inner](Irp* done) {
        {
            std::lock_guard g(m_);
            pending_.erase(done);
        }
        inner(done);
    };
    {
        std::lock_guard g(m_);
        // Inserted before the send, because the driver may complete the packet inside callDriver
        // and the erase must find it.
        pending_.insert(irp);
    }
    Status s = callDriver(device_, irp);
    // The event and iosb live on this stack frame, so the call stays here until completion even
    // when callDriver answered at once.
    event.wait();
    if (s == kStatusPending) s = iosb.Status;
    if (returned) *returned = static_cast<std::uint32_t>(succeeded(s) ? iosb.Information : 0);
    return s;
}

std::size_t UserHandle::pendingRequests() const {
    if (remote_) return remote_->pendingRequests();
    std::lock_guard g(m_);
    return pending_.size();
}

void UserHandle::close() {
    if (closed_.exchange(true)) return;
    if (remote_) {
        remote_->close();
        return;
    }
    {
        std::lock_guard g(m_);
        // Walks a copy, since a cancelled packet may complete on this thread and erase itself from
        // pending_; the recursive mutex allows that. The count test skips packets already gone.
        std::set<Irp*> live = pending_;
        for (Irp* irp : live)
            if (pending_.count(irp)) cancelIrp(irp);
    }
    // A handle that goes has no one to tell of a failed cleanup or close.
    static_cast<void>(simple(kMajorCleanup));
    static_cast<void>(simple(kMajorClose));
    dereferenceObject(device_);
}

}  // namespace kernel
