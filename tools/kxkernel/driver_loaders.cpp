// The drivers kxkernel can load, by name. A driver adds one entry here.
#include "diskfilter/kxxdisk.h"
#include "tools/kxkernel/kernel_host.h"

namespace kxkernel {

namespace {

// A filter driver of disks: loaded, placed in every unit's stack, its records reported.
DriverLoader diskFilter(std::string name, std::string description, kernel::DriverEntryRoutine entry,
                        std::string (*records)()) {
    return {name, description, [name, entry, records](KernelHost& host, std::string& error) {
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

}  // namespace

const std::vector<DriverLoader>& driverLoaders() {
    static const std::vector<DriverLoader> loaders = {
        diskFilter("Kxxdisk", "multipath disk filter driver", &kxxdisk::DriverEntry, &kxxdisk::describeRecords),
    };
    return loaders;
}

}  // namespace kxkernel
