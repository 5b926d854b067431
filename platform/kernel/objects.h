// Driver objects, device objects with their names, symbolic links and stacks.
//
// Names live in one directory per process, compared without regard to letter case.
// A device is deleted by deleteDevice(); its memory goes when its last reference is let
// go, so a pointer taken with a reference stays valid.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/status.h"

namespace kernel {

struct Irp;
struct DeviceObject;
struct DriverObject;

using DispatchRoutine = Status (*)(DeviceObject* device, Irp* irp);
using AddDeviceRoutine = Status (*)(DriverObject* driver, DeviceObject* physicalDevice);
using DriverEntryRoutine = Status (*)(DriverObject* driver, const std::string& registryPath);

struct DriverObject {
    std::string name;  // "\Driver\Kxxdisk"
    std::array<DispatchRoutine, kMajorCount> MajorFunction{};
    AddDeviceRoutine AddDevice = nullptr;
    void (*DriverUnload)(DriverObject*) = nullptr;
    std::vector<DeviceObject*> devices;  // its devices, oldest first
};

struct DeviceObject {
    DriverObject* driver = nullptr;
    std::string name;                    // empty: unnamed
    std::uint32_t DeviceType = 0;
    std::uint32_t Characteristics = 0;
    std::uint32_t Flags = 0;
    bool Exclusive = false;
    std::int8_t StackSize = 1;
    DeviceObject* AttachedDevice = nullptr;  // the device above, or none
    DeviceObject* attachedTo = nullptr;      // the device below, or none
    void* DeviceExtension = nullptr;
    std::size_t extensionSize = 0;

    // Bookkeeping of the stand-in.
    std::shared_ptr<void> extensionOwner;
    int references = 1;
    bool deleted = false;
};

// Creates a device with a zeroed extension of the given type (void: none). `name` may be
// empty. The new device carries kDoDeviceInitializing until its driver clears it.
[[nodiscard]] Status createDeviceRaw(DriverObject* driver, std::shared_ptr<void> extension,
                       std::size_t extensionSize, const std::string& name,
                       std::uint32_t deviceType, std::uint32_t characteristics,
                       bool exclusive, DeviceObject** out);
template <class Ext>
[[nodiscard]] Status createDevice(DriverObject* driver, const std::string& name, std::uint32_t deviceType,
                    std::uint32_t characteristics, bool exclusive, DeviceObject** out) {
    return createDeviceRaw(driver, std::make_shared<Ext>(), sizeof(Ext), name, deviceType,
                           characteristics, exclusive, out);
}
[[nodiscard]] Status createDeviceWithoutExtension(DriverObject* driver, const std::string& name,
                                    std::uint32_t deviceType, std::uint32_t characteristics,
                                    bool exclusive, DeviceObject** out);
template <class Ext>
Ext* extensionOf(DeviceObject* device) {
    return static_cast<Ext*>(device->DeviceExtension);
}
// Takes the name out of the directory and the device out of its driver's list.
void deleteDevice(DeviceObject* device);

void referenceObject(DeviceObject* device);
void dereferenceObject(DeviceObject* device);

// A named device (case-blind), or nullptr.
DeviceObject* findDevice(const std::string& name);
// Symbolic links: "\DosDevices\TavrelIoctlAccess" -> "\Device\QZIoctls".
[[nodiscard]] Status createSymbolicLink(const std::string& link, const std::string& target);
Status deleteSymbolicLink(const std::string& link);
// The device a link or device name leads to, or nullptr.
DeviceObject* resolveName(const std::string& name);
bool linkExists(const std::string& link);

// Attaches `source` on top of the stack that holds `target`; answers the device it went
// onto (the former top), or nullptr when the target is being deleted.
DeviceObject* attachDeviceToStack(DeviceObject* source, DeviceObject* target);
// Takes off whatever is attached on `lower`.
void detachDevice(DeviceObject* lower);
// The top of the stack that holds the device, with a reference the caller lets go.
DeviceObject* attachedDeviceReference(DeviceObject* device);
// The device's stack from the top down, as names (unnamed devices as their driver's name).
std::vector<DeviceObject*> stackOf(DeviceObject* device);

// A driver loaded into the stand-in: its object made and its entry point run with its
// service key "\Registry\Machine\System\CurrentControlSet\Services\<name>".
struct LoadedDriver {
    std::unique_ptr<DriverObject> object;
    Status entryStatus = kStatusSuccess;
};
LoadedDriver loadDriver(const std::string& serviceName, DriverEntryRoutine entry);

// What shutting the system down does to a driver that stays loaded until then: its devices
// and the links to them go, so that the next boot in this process can make them again.
void deleteDriverDevices(DriverObject* driver);

// Every device of the process, for tests and the kernel host: deletes what is left.
void resetObjectDirectory();

}  // namespace kernel
