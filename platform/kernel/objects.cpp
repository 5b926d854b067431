/*
 * Keeps one process-wide directory of devices, device names and symbolic links, and takes devices
 * through creation, stacking and deletion. The directory's device map owns a created device, while
 * the name map, the driver's list and the stack pointers hold plain pointers to it. Deletion takes
 * the name away at once, but the object stays until its reference count runs out. Links are kept
 * apart from names: resolveName follows them, findDevice does not.
 */
#include "platform/kernel/objects.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/base/ascii_text.h"
#include "platform/kernel/irp.h"

namespace kernel {

namespace {

std::string folded(const std::string& s) { return platform::asciiLowered(s); }

struct Directory {
    // Recursive because deleteDriverDevices holds it while calling deleteDevice, which locks it
    // again.
    std::recursive_mutex m;
    std::map<std::string, DeviceObject*> names;  // folded name -> device
    std::map<std::string, std::string> links;    // folded link -> target as given
    std::map<DeviceObject*, std::unique_ptr<DeviceObject>> devices;
};

Directory& dir() {
    // Allocated once and not destroyed, so a call made during static destruction still finds the
    // directory.
    static Directory* d = new Directory;
    return *d;
}

// Expects the mutex to be held. Both conditions matter: a count of zero does not free a device
// that was not deleted, and a deleted device with references left stays in the map. A device
// referenced once after creation stands at 2; deleteDevice takes it to 1, and dereferenceObject to
// 0, which frees it.
void releaseLocked(Directory& d, DeviceObject* device) {
    if (--device->references > 0 || !device->deleted) return;
    d.devices.erase(device);
}

Status invalidRequest(DeviceObject*, Irp* irp) {
    return completeWith(irp, kStatusInvalidDeviceRequest);
}

}  // namespace

Status createDeviceRaw(DriverObject* driver, std::shared_ptr<void> extension,
                       std::size_t extensionSize, const std::string& name,
                       std::uint32_t deviceType, std::uint32_t characteristics, bool exclusive,
                       DeviceObject** out) {
    *out = nullptr;
    Directory& d = dir();
    std::lock_guard g(d.m);
    // The name is checked before anything is built, so a refusal leaves the directory and the
    // driver's list unchanged. An unnamed device skips both checks.
    if (!name.empty()) {
        if (name[0] != '\\') return kStatusObjectNameInvalid;
        if (d.names.count(folded(name))) return kStatusObjectNameCollision;
    }
    auto device = std::make_unique<DeviceObject>();
    device->driver = driver;
    device->name = name;
    device->DeviceType = deviceType;
    device->Characteristics = characteristics;
    device->Exclusive = exclusive;
    device->Flags = kDoDeviceInitializing;
    device->extensionOwner = std::move(extension);
    device->DeviceExtension = device->extensionOwner.get();
    device->extensionSize = extensionSize;
    // Taken before the move into the map, which leaves `device` empty.
    DeviceObject* p = device.get();
    d.devices[p] = std::move(device);
    if (!name.empty()) d.names[folded(name)] = p;
    if (driver) driver->devices.push_back(p);
    *out = p;
    return kStatusSuccess;
}

Status createDeviceWithoutExtension(DriverObject* driver, const std::string& name,
                                    std::uint32_t deviceType, std::uint32_t characteristics,
                                    bool exclusive, DeviceObject** out) {
    return createDeviceRaw(driver, nullptr, 0, name, deviceType, characteristics, exclusive, out);
}

void deleteDevice(DeviceObject* device) {
    if (!device) return;
    Directory& d = dir();
    std::lock_guard g(d.m);
    // While references keep the object alive, a repeated deletion stops here, so the creation
    // reference is dropped once.
    if (device->deleted) return;
    device->deleted = true;
    if (!device->name.empty()) {
        auto it = d.names.find(folded(device->name));
        if (it != d.names.end() && it->second == device) d.names.erase(it);
    }
    if (device->driver) {
        auto& v = device->driver->devices;
        v.erase(std::remove(v.begin(), v.end(), device), v.end());
    }
    releaseLocked(d, device);
}

void referenceObject(DeviceObject* device) {
    std::lock_guard g(dir().m);
    ++device->references;
}

void dereferenceObject(DeviceObject* device) {
    Directory& d = dir();
    std::lock_guard g(d.m);
    releaseLocked(d, device);
}

DeviceObject* findDevice(const std::string& name) {
    Directory& d = dir();
    std::lock_guard g(d.m);
    auto it = d.names.find(folded(name));
    return it == d.names.end() ? nullptr : it->second;
}

Status createSymbolicLink(const std::string& link, const std::string& target) {
    Directory& d = dir();
    std::lock_guard g(d.m);
    if (link.empty() || link[0] != '\\') return kStatusObjectNameInvalid;
    if (d.links.count(folded(link))) return kStatusObjectNameCollision;
    d.links[folded(link)] = target;
    return kStatusSuccess;
}

Status deleteSymbolicLink(const std::string& link) {
    Directory& d = dir();
    std::lock_guard g(d.m);
    return d.links.erase(folded(link)) ? kStatusSuccess : kStatusObjectNameNotFound;
}

bool linkExists(const std::string& link) {
    Directory& d = dir();
    std::lock_guard g(d.m);
    return d.links.count(folded(link)) != 0;
}

DeviceObject* resolveName(const std::string& name) {
    Directory& d = dir();
    std::lock_guard g(d.m);
    std::string n = name;
    // A link may lead to another link, so up to eight are followed; the bound ends the walk when
    // links form a ring. A name that is no link leaves the loop at once.
    for (int hops = 0; hops < 8; ++hops) {
        auto l = d.links.find(folded(n));
        if (l == d.links.end()) break;
        n = l->second;
    }
    auto it = d.names.find(folded(n));
    return it == d.names.end() ? nullptr : it->second;
}

DeviceObject* attachDeviceToStack(DeviceObject* source, DeviceObject* target) {
    Directory& d = dir();
    std::lock_guard g(d.m);
    DeviceObject* top = target;
    while (top->AttachedDevice) top = top->AttachedDevice;
    // Tested before a pointer changes, so a refusal leaves both the stack and `source` as they
    // were.
    if (top->deleted) return nullptr;
    top->AttachedDevice = source;
    source->attachedTo = top;
    // One more than the device below: on a top with StackSize 1 the source gets 2.
    source->StackSize = static_cast<std::int8_t>(top->StackSize + 1);
    return top;
}

void detachDevice(DeviceObject* lower) {
    Directory& d = dir();
    std::lock_guard g(d.m);
    if (DeviceObject* up = lower->AttachedDevice) up->attachedTo = nullptr;
    lower->AttachedDevice = nullptr;
}

DeviceObject* attachedDeviceReference(DeviceObject* device) {
    Directory& d = dir();
    std::lock_guard g(d.m);
    DeviceObject* top = device;
    while (top->AttachedDevice) top = top->AttachedDevice;
    ++top->references;
    return top;
}

std::vector<DeviceObject*> stackOf(DeviceObject* device) {
    Directory& d = dir();
    std::lock_guard g(d.m);
    DeviceObject* top = device;
    while (top->AttachedDevice) top = top->AttachedDevice;
    std::vector<DeviceObject*> r;
    for (DeviceObject* p = top; p; p = p->attachedTo) r.push_back(p);
    return r;
}

LoadedDriver loadDriver(const std::string& serviceName, DriverEntryRoutine entry) {
    LoadedDriver r;
    r.object = std::make_unique<DriverObject>();
    r.object->name = "\\Driver\\" + serviceName;
    // Filled before the entry point runs, so a driver sets just the codes it handles and the rest
    // complete as invalid requests.
    for (auto& f : r.object->MajorFunction) f = &invalidRequest;
    r.entryStatus =
        entry(r.object.get(), "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\" + serviceName);
    return r;
}

void deleteDriverDevices(DriverObject* driver) {
    Directory& d = dir();
    std::lock_guard g(d.m);
    // A copy, because deleteDevice erases from driver->devices and would invalidate an iteration
    // over it.
    const std::vector<DeviceObject*> devices = driver->devices;
    for (DeviceObject* device : devices) {
        if (!device->name.empty()) {
            // Targets are stored as given, so both sides are folded before they are compared.
            for (auto it = d.links.begin(); it != d.links.end();)
                it = folded(it->second) == folded(device->name) ? d.links.erase(it) : std::next(it);
        }
        deleteDevice(device);
    }
}

void resetObjectDirectory() {
    Directory& d = dir();
    std::lock_guard g(d.m);
    d.names.clear();
    d.links.clear();
    // Frees the devices whatever their reference counts, so pointers taken earlier must not be
    // used afterwards.
    d.devices.clear();
}

}  // namespace kernel
