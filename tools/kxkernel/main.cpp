// kxkernel: the kernel host as a program. It loads the drivers named on its command line,
// serves every SCSI port of the platform root's device map with a port side, builds the
// stack of every unit, prints the stacks and the drivers' records, reads block 0 of each
// disk every --io-every milliseconds, and removes every stack on SIGINT or SIGTERM.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/ascii_text.h"
#include "platform/base/command_line.h"
#include "platform/base/number_text.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/kernel/device_server.h"
#include "tools/kxkernel/kernel_host.h"

namespace {

// How long a stop waits for the drivers to let go before the process ends anyway.
constexpr platform::Millis kStopWaitMs = 10000;
// Exit codes besides 0: 2 a driver that cannot be loaded, 3 the drivers did not let go in
// time, 4 the devices cannot be served to other programs (or the platform root is unusable), 64 a command line it does not take.
constexpr int kExitDriverNotLoaded = 2;
constexpr int kExitNotServed = 4;

const char* kUsage =
    "Usage: kxkernel [options] DRIVER...\n"
    "Loads the drivers on the kernel stand-in, adds every unit of the SCSI device map of\n"
    "the platform root ($KX_PLATFORM_ROOT), prints the device stacks and the drivers'\n"
    "records, and runs until SIGINT or SIGTERM, which remove every stack.\n"
    "\n"
    "  --io-every MS   read block 0 of every disk every MS milliseconds (0: never; default 0)\n"
    "  --adapters N    N emulated Fibre Channel adapters under ORVVLNQA (loaded with it);\n"
    "                  --option fc.device-ids=F800,F700  --option fc.link=up|down\n"
    "                  --option fc.speed=1|2 describe them\n"
    "  --fc-world FILE the Fibre Channel world behind each adapter (a loop or a fabric and\n"
    "                  its ports; default: a loop with two disk targets)\n"
    "  --once          print, remove everything and end at once\n"
    "  --option K=V    an option for a driver's loader\n"
    "  --help          this text\n"
    "\n"
    "Drivers:\n";

// The usage with the drivers it can load, on the help's stream or the error's.
void printUsage(std::ostream& out) {
    out << kUsage;
    for (const auto& l : kxkernel::driverLoaders()) out << "  " << l.name << "  " << l.description << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> drivers;
    long ioEvery = 0;
    bool once = false;
    kxkernel::HostOptions options;
    auto refuse = [](const std::string& why) {
        std::cerr << "kxkernel: " << why << "\n";
        printUsage(std::cerr);
        return platform::kExitUsageTaken;
    };
    const std::vector<std::string> valued = {"--io-every", "--adapters", "--fc-world", "--option"};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            printUsage(std::cout);
            return 0;
        }
        std::string value;
        if (std::find(valued.begin(), valued.end(), a) != valued.end()) {
            // "--adapters --once" is the value left out, not a value.
            if (i + 1 >= argc) return refuse(a + " needs a value");
            if (std::strncmp(argv[i + 1], "--", 2) == 0)
                return refuse(a + " needs a value (" + argv[i + 1] + " is an option)");
            value = argv[++i];
        }
        if (a == "--io-every") {
            const std::optional<long> ms = platform::parseNumber<long>(value);
            if (!ms || *ms < 0) return refuse("--io-every needs a number of milliseconds");
            ioEvery = *ms;
        } else if (a == "--adapters") {
            options.options.push_back({"adapters", value});
            bool named = false;
            for (const auto& d : drivers) named = named || platform::iequals(d, "ORVVLNQA");
            if (!named) drivers.push_back("ORVVLNQA");
        } else if (a == "--fc-world") {
            options.options.push_back({"fc.world", value});
        } else if (a == "--once") {
            once = true;
        } else if (a == "--option") {
            const auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0) return refuse("--option " + value + ": not KEY=VALUE");
            options.options.push_back({value.substr(0, eq), value.substr(eq + 1)});
        } else if (!a.empty() && a[0] == '-') {
            return refuse("unknown option " + a);
        } else {
            drivers.push_back(a);
        }
    }

    // The device maps it serves and the socket it serves them on live in the root.
    if (const std::string why = platform::platformRootProblem(); !why.empty()) {
        std::cerr << "kxkernel: " << why << "\n";
        return kExitNotServed;
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    kxkernel::KernelHost host(options);
    for (const auto& d : drivers) {
        std::string error;
        if (!host.loadDriver(d, error)) {
            std::cerr << "kxkernel: " << error << "\n";
            return kExitDriverNotLoaded;
        }
        std::cout << "kxkernel: driver " << d << " loaded\n";
    }
    host.addScsiPorts();
    int units = host.addAllUnits();
    std::cout << "kxkernel: " << units << " units added\n";
    host.printStacks(std::cout);
    host.printReports(std::cout);
    // The drivers' devices for programs in other processes.
    kernel::DeviceServer devices;
    std::string serveError;
    if (!devices.start(serveError)) {
        // The services and utilities reach the drivers only through it: no use running on.
        std::cerr << "kxkernel: devices not served to other programs: " << serveError << "\n";
        host.removeAll();
        return kExitNotServed;
    }
    std::cout << "kxkernel: devices served on " << devices.socketPath() << "\n";
    std::cout << "kxkernel: ready; SIGINT or SIGTERM ends it" << std::endl;

    if (!once) {
        // SIGINT or SIGTERM is taken on a thread of its own: the main thread may be waiting
        // on a disk request that nothing answers. The stop ends the ports' disk requests;
        // should the drivers still not let go, the process ends after the stop's wait.
        std::mutex m;
        std::condition_variable cv;
        int signal = 0;
        bool removed = false;
        std::thread stopper([&] {
            int s = 0;
            sigwait(&stopSignals, &s);
            {
                std::lock_guard g(m);
                signal = s;
            }
            cv.notify_all();
            host.abortIo();
            std::unique_lock lk(m);
            const auto limit = std::chrono::milliseconds(platform::waitSetting("KernelHostStop", kStopWaitMs));
            if (!cv.wait_for(lk, limit, [&] { return removed; })) {
                std::cerr << "kxkernel: the drivers did not stop within " << limit.count() << " ms; ending" << std::endl;
                std::_Exit(3);
            }
        });
        {
            std::unique_lock lk(m);
            while (!signal) {
                if (ioEvery > 0) {
                    if (cv.wait_for(lk, std::chrono::milliseconds(ioEvery), [&] { return signal != 0; })) break;
                    lk.unlock();
                    host.readBlockZero(std::cout);
                    std::cout.flush();
                    lk.lock();
                } else {
                    cv.wait(lk, [&] { return signal != 0; });
                }
            }
            std::cout << "kxkernel: " << (signal == SIGINT ? "SIGINT" : "SIGTERM") << " received" << std::endl;
        }
        devices.stop();
        host.removeAll();
        {
            std::lock_guard g(m);
            removed = true;
        }
        cv.notify_all();
        stopper.join();
        std::cout << "kxkernel: every stack removed" << std::endl;
        return 0;
    }
    devices.stop();
    host.removeAll();
    std::cout << "kxkernel: every stack removed" << std::endl;
    return 0;
}
