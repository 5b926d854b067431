// The kernel host: drivers loaded by name on the kernel stand-in, a port side for every
// SCSI port (the ports of the SCSI device map, ports attached in process, and the adapters
// a miniport driver brings), the Plug and Play manager that builds every unit's stack,
// and what a person wants to see of it: the stacks and each driver's records.
//
// Drivers come from a table of loaders by name (driver_loaders.cpp). A filter driver's
// loader registers it with the Plug and Play manager; a miniport's loader adds port sides
// for its adapters. Either may add a report that prints its records.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/diskstack/pnp_manager.h"
#include "platform/diskstack/port_side.h"

namespace kxkernel {

class KernelHost;

struct DriverLoader {
    std::string name;  // as given on the command line, letter case ignored
    std::string description;
    // Loads the driver into the host; a failure is a message for the user.
    std::function<bool(KernelHost& host, std::string& error)> load;
};

// Every driver the host knows.
const std::vector<DriverLoader>& driverLoaders();

struct HostOptions {
    // Options of loaders that take them (such as a miniport's adapter count), by name.
    std::vector<std::pair<std::string, std::string>> options;
};

class KernelHost {
public:
    explicit KernelHost(HostOptions options = {});
    ~KernelHost();

    bool loadDriver(const std::string& name, std::string& error);
    const HostOptions& options() const { return options_; }

    // What loaders use.
    kernel::PnpManager& pnp() { return pnp_; }
    void keepDriver(std::unique_ptr<kernel::DriverObject> driver);
    void addReport(std::function<void(std::ostream&)> report);
    // A port side with its backend; `number` < 0 takes the next free port number.
    kernel::PortSide& addPort(std::shared_ptr<kernel::PortBackend> backend, int number = -1);

    // A port side for every platform/scsi port not yet served.
    int addScsiPorts();
    // Builds the stacks of every unit of every port side that has none yet.
    int addAllUnits();
    // Removes every stack (disk class and filters go; the port units stay).
    void removeAll();
    // The first step of a stop: disk requests waiting in the ports, and any sent later,
    // end aborted (see PortSide::abortIo); may be called from another thread.
    void abortIo();

    std::vector<kernel::PortSide*> ports();
    std::vector<kernel::DeviceObject*> disks();

    void printStacks(std::ostream& out);
    void printReports(std::ostream& out);
    // Reads block 0 of every disk once and prints one line each; after abortIo() it
    // starts no more reads.
    void readBlockZero(std::ostream& out);

private:
    HostOptions options_;
    kernel::PnpManager pnp_;
    std::vector<std::unique_ptr<kernel::PortSide>> ports_;
    std::vector<std::unique_ptr<kernel::DriverObject>> drivers_;
    std::vector<std::function<void(std::ostream&)>> reports_;
    std::atomic<bool> aborting_{false};
};

}  // namespace kxkernel
