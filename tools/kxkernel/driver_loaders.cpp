// The drivers kxkernel can load, by name. A driver adds one entry here.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "diskfilter/kxxdisk.h"
#include "fcminiport/driver/orvvlnqa.h"
#include "platform/base/ascii_text.h"
#include "platform/base/clock.h"
#include "platform/scsiport/port_host.h"
#include "platform/setup/device_setup.h"
#include "sim/fcadapter/fc_adapter.h"
#include "tools/kxkernel/kernel_host.h"

namespace kxkernel {

namespace {

// A filter driver of disks: loaded, placed in every unit's stack, its records reported.
DriverLoader diskFilter(std::string name, std::string description, void (*freshImage)(),
                        kernel::DriverEntryRoutine entry, std::string (*records)()) {
    return {name, description, [name, freshImage, entry, records](KernelHost& host, std::string& error) {
                freshImage();
                kernel::LoadedDriver d = kernel::loadDriver(name, entry);
                if (!kernel::succeeded(d.entryStatus)) {
                    error = name + " did not start";
                    return false;
                }
                host.pnp().addFilterDriver(d.object.get());
                host.addReport([records](std::ostream& out) { out << records(); });
                host.keepDriver(std::move(d.object));
                return true;
            }};
}

// The emulated Fibre Channel adapters on the PCI bus while the miniport runs.
struct FcAdapters {
    std::vector<std::shared_ptr<fcsim::FcAdapter>> adapters;
    std::vector<platform::scsiport::PciLocation> slots;
    std::vector<std::string> hardwareIds;
};
FcAdapters& fcAdapters() {
    static FcAdapters a;
    return a;
}

std::string option(const KernelHost& host, const std::string& key, const std::string& fallback) {
    for (const auto& [k, v] : host.options().options)
        if (platform::iequals(k, key)) return v;
    return fallback;
}

// "PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv" from the function's configuration header.
std::string pciHardwareId(platform::scsiport::PciFunction& f) {
    std::uint8_t ids[4], subsystem[4];
    f.readConfig(0, ids);
    f.readConfig(0x2C, subsystem);
    char text[64];
    std::snprintf(text, sizeof text, "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X", ids[0] | ids[1] << 8, ids[2] | ids[3] << 8,
                  subsystem[2] | subsystem[3] << 8, subsystem[0] | subsystem[1] << 8);
    return text;
}

// The adapters the options ask for: "adapters" (count, default 1), "fc.device-ids" (a
// comma-separated list of hexadecimal ids, taken in turn), "fc.link" ("up" or "down") and
// "fc.speed" (1 or 2 Gb/s).
bool plugFcAdapters(const KernelHost& host, std::string& error) {
    char* end = nullptr;
    const std::string countText = option(host, "adapters", "1");
    const long count = std::strtol(countText.c_str(), &end, 10);
    if (*end != '\0' || count < 0 || count > 12) {
        error = "adapters needs a count from 0 to 12";
        return false;
    }
    std::vector<std::uint16_t> ids;
    std::stringstream list(option(host, "fc.device-ids", "F800"));
    for (std::string id; std::getline(list, id, ',');) {
        const unsigned long v = std::strtoul(id.c_str(), &end, 16);
        if (id.empty() || *end != '\0' || v > 0xFFFF) {
            error = "fc.device-ids needs hexadecimal device ids separated by commas";
            return false;
        }
        ids.push_back(static_cast<std::uint16_t>(v));
    }
    const std::string link = option(host, "fc.link", "up");
    const std::string speed = option(host, "fc.speed", "2");
    if ((link != "up" && link != "down") || (speed != "1" && speed != "2")) {
        error = "fc.link is up or down, fc.speed 1 or 2";
        return false;
    }
    fcsim::FcWorld world = fcsim::defaultWorld();
    if (const std::string file = option(host, "fc.world", ""); !file.empty()) {
        auto read = fcsim::readWorldFile(file, error);
        if (!read) return false;
        world = *read;
    }
    for (long i = 0; i < count; ++i) {
        fcsim::FcAdapterOptions o;
        o.world = world;
        o.deviceId = ids[static_cast<std::size_t>(i) % ids.size()];
        o.link = link == "up";
        o.offers2Gb = speed == "2";
        o.portName += static_cast<std::uint64_t>(i);
        auto a = std::make_shared<fcsim::FcAdapter>(o);
        fcAdapters().slots.push_back(platform::scsiport::pciBus().plug(a));
        fcAdapters().hardwareIds.push_back(pciHardwareId(*a));
        fcAdapters().adapters.push_back(std::move(a));
    }
    // Present for the device installation library while they run. The adapters run without
    // it as well: an installation then finds no device and says so.
    (void)platform::setup::addHardwareIds(fcAdapters().hardwareIds);
    return true;
}

void unplugFcAdapters(kernel::DriverObject* driver) {
    platform::scsiport::shutdownInstance(driver);
    platform::setup::removeHardwareIds(fcAdapters().hardwareIds);
    for (const auto& s : fcAdapters().slots) platform::scsiport::pciBus().unplug(s);
    fcAdapters() = {};
}

// Discovery follows the link attention on the adapter's own time: wait for its end (at most
// a minute) so that the report shows the targets.
void awaitDiscovery(void* a) {
    for (int i = 0; i < 6'000; ++i) {
        bool done = false;
        platform::scsiport::runSerialised(a, [&] {
            done = orvvlnqa::recordOf(a).rt.discoveryState == orvvlnqa::kDiscoveryReady;
        });
        if (done) return;
        platform::sleepMs(10);
    }
}

void reportAdapter(void* a, std::ostream& out) {
    const auto& r = orvvlnqa::recordOf(a);
    const int port = platform::scsiport::portNumberOf(a);
    out << "ORVVLNQA adapter at PCI slot " << platform::scsiport::locationOf(a).slot << ": Scsi" << port
        << ": adapter state " << r.rt.adapterState << ", link speed " << r.linkSpeed << ", topology "
        << r.topology() << ", discovery state " << r.rt.discoveryState << ", " << r.rt.symbolicName << "\n";
    for (std::uint32_t i = 0; i < orvvlnqa::kTargetSlots; ++i) {
        const auto& s = r.rt.slots[i];
        if (!(s.flags & orvvlnqa::kSlotMapped)) continue;
        char line[160];
        std::uint64_t name = 0;
        for (int b = 0; b < 8; ++b) name = name << 8 | s.portName[b];
        std::snprintf(line, sizeof line, "  Scsi%d: bus %u target %u: port %06X, port name %016llX%s\n", port,
                      i / 128 + (r.has(orvvlnqa::kOptMapBus0) ? 0 : 1), i % 128, s.portId & 0xFFFFFF,
                      static_cast<unsigned long long>(name),
                      (s.flags & orvvlnqa::kSlotLoggedIn) ? "" : " (not logged in)");
        out << line;
    }
}

kernel::Status orvvlnqaEntry(kernel::DriverObject* driver, const std::string& registryPath) {
    return orvvlnqa::driverEntry(driver, &registryPath) == 0 ? kernel::kStatusSuccess : kernel::kStatusNoSuchDevice;
}

// A miniport: its emulated adapters go on the bus, and each adapter it brings up becomes a
// "ScsiN:" port of the device map, which the host then serves like any other port.
DriverLoader fcMiniport() {
    return {"ORVVLNQA", "Fibre Channel adapter miniport (with --adapters N emulated adapters)",
            [](KernelHost& host, std::string& error) {
                if (!plugFcAdapters(host, error)) return false;
                platform::scsiport::setPortPublisher(platform::scsiport::socketPortPublisher());
                kernel::LoadedDriver d = kernel::loadDriver("ORVVLNQA", &orvvlnqaEntry);
                d.object->DriverUnload = &unplugFcAdapters;
                const auto adapters = platform::scsiport::adapterExtensions(d.object.get());
                for (void* a : adapters) awaitDiscovery(a);
                host.addReport([adapters](std::ostream& out) {
                    for (void* a : adapters) {
                        platform::scsiport::runSerialised(a, [&] { reportAdapter(a, out); });
                    }
                });
                host.keepDriver(std::move(d.object));
                if (!kernel::succeeded(d.entryStatus) && !fcAdapters().adapters.empty()) {
                    error = "ORVVLNQA found no adapter it could start";
                    return false;
                }
                return true;
            }};
}

}  // namespace

const std::vector<DriverLoader>& driverLoaders() {
    static const std::vector<DriverLoader> loaders = {
        diskFilter("Kxxdisk", "multipath disk filter driver", &kxxdisk::loadFreshImage, &kxxdisk::DriverEntry,
                   &kxxdisk::describeRecords),
        fcMiniport(),
    };
    return loaders;
}

}  // namespace kxkernel
