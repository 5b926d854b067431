// kxkernel as a process with emulated Fibre Channel adapters under ORVVLNQA: their ports in
// the SCSI device map, "Scsi Port N" in the registry's device map, the driver's System log
// entries, and all of it gone after SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/scsi/scsi_device.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/base/system_error.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"

namespace {

namespace reg = platform::registry;

std::string deviceMapDriver(int port) {
    reg::Key key;
    std::string driver;
    if (reg::Key::open(reg::Root::localMachine, "HARDWARE\\DEVICEMAP\\Scsi\\Scsi Port " + std::to_string(port),
                       key) != 0 ||
        key.readString("Driver", driver) != 0)
        return "";
    return driver;
}

TEST(KxkernelAdapters, TwoAdaptersBecomeTwoPortsOfTheDeviceMapUnderOrvvlnqa) {
    setenv("KX_SCSI_SG", "off", 1);
    // Adapters of 1 Gb/s with the link speed forced to 2: the driver falls back and logs it.
    reg::Key params;
    ASSERT_EQ(reg::Key::create(reg::Root::localMachine,
                               "System\\CurrentControlSet\\Services\\ORVVLNQA\\Parameters\\Device", params),
              0);
    ASSERT_EQ(params.writeString("DriverParameter", "InitialDelay=0; LinkSpeed=2;"), 0);

    kxtest::ChildProgram k("tools/kxkernel/kxkernel",
                           {"--adapters", "2", "--option", "fc.speed=1", "--option", "fc.device-ids=F800,F700"});
    ASSERT_TRUE(k.waitFor("ready")) << k.output();

    const auto ports = platform::scsiPortNumbers();
    ASSERT_EQ(ports.size(), 2u) << k.output();
    for (int port : ports) {
        SCOPED_TRACE(port);
        EXPECT_EQ(deviceMapDriver(port), "ORVVLNQA");
        EXPECT_NE(k.output().find(": Scsi" + std::to_string(port) + ": adapter state 1, link speed 0"),
                  std::string::npos)
            << k.output();
        // The port's requests become the miniport's requests: the built-in world's loop has
        // targets at bus 1, ids 1 and 2, none at id 0.
        auto dev = platform::openScsiDevice("Scsi" + std::to_string(port) + ":");
        ASSERT_TRUE(dev) << dev.systemError;
        std::vector<std::uint8_t> inquiry(36);
        auto request = platform::ScsiRequest::in({platform::kOpInquiry, 0, 0, 0, 36, 0}, inquiry);
        request.unit = {1, 0, 0};
        EXPECT_EQ(dev.device->execute(request).systemError, platform::kErrorDeviceNotConnected);
        const auto buses = dev.device->inquiryData().buses;
        ASSERT_EQ(buses.size(), 1u);
        EXPECT_EQ(buses[0].bus, 1);
        ASSERT_EQ(buses[0].units.size(), 2u);
        EXPECT_EQ(buses[0].units[0].unit.target, 1);
    }

    int speedLogs = 0;
    for (const auto& e : platform::eventlog::readEvents(platform::eventlog::Log::system))
        if (e.source == "ORVVLNQA" && e.data.size() >= 8 && e.data[4] == 0xC0) ++speedLogs;
    EXPECT_EQ(speedLogs, 2);

    EXPECT_EQ(k.end(SIGTERM), 0) << k.output();
    EXPECT_NE(k.output().find("every stack removed"), std::string::npos) << k.output();
    EXPECT_TRUE(platform::scsiPortNumbers().empty());
    for (int port : ports) EXPECT_EQ(deviceMapDriver(port), "");
}

}  // namespace
