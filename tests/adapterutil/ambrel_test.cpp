// Ambrel in process on the test clock, and as a program against kxkernel running emulated
// adapters (whose hardware ids make the devices present).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "adapterutil/ambrel/ambrel.h"
#include "fcminiport/adapter/adapter_settings.h"
#include "platform/base/paths.h"
#include "platform/registry/registry.h"
#include "platform/setup/device_setup.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"

namespace {

namespace ps = platform::setup;

// A driver package that declares the adapters' four hardware ids.
std::string writePackage() {
    // The file is written through the host path, while the returned name joins the same folder
    // with a backslash, the form PackagePath() is expected to give. Callers compare that string
    // and don't open it.
    const std::string path = platform::joinPath(platform::systemDirectory(), "oemsetup.inf");
    std::ofstream out(path);
    out << "; the miniport's package\n[Version]\nSignature=\"$Windows NT$\"\n\n[Manufacturer]\n%Maker%=Models\n\n[Models]\n";
    // One model line per id, so the package covers whichever of the four ids a test makes present.
    for (const std::string& id : ambrel::HardwareIds()) out << "%Adapter% = ORVVLNQA_Inst, " << id << "\n";
    return platform::systemDirectory() + "\\oemsetup.inf";
}

// A recorded call is tab-separated text with the hardware id first. Cutting at the first tab gives
// the ids in the order they were tried, with repeats kept.
std::vector<std::string> idsCalled() {
    std::vector<std::string> r;
    for (const auto& c : ps::setupCalls()) r.push_back(c.substr(0, c.find('\t')));
    return r;
}

TEST(Ambrel, TheFourIdsAreTriedBeforeTheNoticeShowsTwoSecondsLater) {
    kxtest::ManualClockScope clock;
    const std::string package = writePackage();
    const auto ids = ambrel::HardwareIds();
    // Four hexadecimal digits and the terminating null. %04X pads a short vendor id with zeros, as
    // the id strings need.
    char maker[5], system[5];
    std::snprintf(maker, sizeof maker, "%04X", fcadapter::adapterVendorId());
    std::snprintf(system, sizeof system, "%04X", fcadapter::systemVendorId());
    EXPECT_EQ(ids[0], std::string("PCI\\VEN_") + maker + "&DEV_F700&SUBSYS_F700" + maker);
    EXPECT_EQ(ids[3], std::string("PCI\\VEN_") + maker + "&DEV_F800&SUBSYS_F800" + system);
    EXPECT_EQ(ambrel::PackagePath(), package);
    // Just the third id has a device, so the run has to go on past two ids that match nothing, and
    // still tries the fourth after its success.
    ASSERT_TRUE(ps::addHardwareIds({ids[2]}));

    // Taken before the program starts, so the 2,000 below covers the whole of InitInstance,
    // measured on the manual clock and not in real time.
    const platform::Millis start = clock.clock().now();
    ambrel::AmbrelApp app;
    EXPECT_FALSE(app.InitInstance()) << "no main window: the program ends once started";
    ASSERT_NE(app.notice(), nullptr);
    EXPECT_TRUE(app.notice()->isVisible());
    EXPECT_EQ(app.notice()->shownAt() - start, 2'000);
    EXPECT_NE(app.notice()->picture().find("Updating Driver ..."), std::string::npos) << app.notice()->picture();
    EXPECT_EQ(idsCalled(), (std::vector<std::string>(ids.begin(), ids.end())));
    const auto installed = ps::installedDrivers();
    // Four calls but one record: an attempt for an absent device is logged as a call and leaves no
    // installed driver.
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].hardwareId, ids[2]);
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(app.notice(), nullptr);
}

// An installation that fails for a present adapter names the reason: the system's words for
// a number it has words for, else the number in hexadecimal.
TEST(Ambrel, AFailedInstallationNamesItsReason) {
    kxtest::ManualClockScope clock;
    const auto ids = ambrel::HardwareIds();
    // The expected text lists ids[1] alone, so the ids without a device must add no line of their
    // own to the failure.
    ASSERT_TRUE(ps::addHardwareIds({ids[1]}));
    struct Case {
        const char* name;
        bool package;
        bool recordWritable;
        const char* reason;
    };
    for (const Case& c : {Case{"no package", false, true, "The system cannot find the file specified."},
                          Case{"record not written", true, false, "error 0x0000001D"}}) {
        SCOPED_TRACE(c.name);
        const std::string record = platform::joinPath(platform::rootFolder("setup"), "drivers.map");
        // remove_all, because the record may be a file from an earlier installation or the folder
        // made below. The package goes too, or the first case would find one left by another test.
        std::filesystem::remove_all(record);
        std::filesystem::remove(platform::joinPath(platform::systemDirectory(), "oemsetup.inf"));
        if (c.package) writePackage();
        // A folder where the record goes: it cannot be written, whoever runs the test.
        if (!c.recordWritable) {
            ASSERT_TRUE(std::filesystem::create_directory(record));
        }
        ambrel::AmbrelApp app;
        EXPECT_FALSE(app.InitInstance());
        ASSERT_NE(app.notice(), nullptr);
        EXPECT_EQ(app.notice()->failure(), "Ambrel: the driver package " + ambrel::PackagePath() +
                                               " was not installed:\n  " + ids[1] + ": " + c.reason + "\n");
        // The failure reaches the caller as exit code 1, where a successful run gives 0.
        EXPECT_EQ(app.ExitInstance(), 1);
    }
    // The last case leaves a folder in the record's place. Left there, it would make later
    // installations under the same root fail.
    std::filesystem::remove_all(platform::joinPath(platform::rootFolder("setup"), "drivers.map"));
}

TEST(Ambrel, AgainstKxkernelTheF800AdapterGetsThePackageAndWithoutAdaptersNothingIsRecorded) {
    setenv("KX_SCSI_SG", "off", 1);
    platform::registry::Key params;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::localMachine,
                                              "System\\CurrentControlSet\\Services\\ORVVLNQA\\Parameters\\Device", params),
              0);
    // The driver in the kxkernel process reads its parameters from the registry, so the delay is
    // set there before that process starts.
    ASSERT_EQ(params.writeString("DriverParameter", "InitialDelay=0;"), 0);
    const std::string package = writePackage();

    {
        // Installed for no adapter: a failed update, its reason on the terminal.
        kxtest::ChildProgram none("adapterutil/ambrel/Ambrel", {});
        EXPECT_EQ(none.end(0), 1) << none.output();
        EXPECT_EQ(none.output().find("== box"), std::string::npos) << none.output();
        EXPECT_NE(none.output().find("Ambrel: the driver package " + package +
                                     " was not installed:\n  no adapter with any of its hardware ids is present"),
                  std::string::npos)
            << none.output();
    }
    // The calls were made in the child process but are read here, so the log and the driver record
    // are shared between processes. The four refused attempts are in the log and the record stays
    // empty.
    EXPECT_TRUE(ps::installedDrivers().empty());
    EXPECT_EQ(ps::setupCalls().size(), 4u);

    kxtest::ChildProgram k("tools/kxkernel/kxkernel", {"--adapters", "1"});
    // Ambrel looks for present devices as it starts, so it must not run before kxkernel has its
    // adapter up.
    ASSERT_TRUE(k.waitFor("ready")) << k.output();
    kxtest::ChildProgram a("adapterutil/ambrel/Ambrel", {});
    EXPECT_EQ(a.end(0), 0) << a.output();
    const auto ids = ambrel::HardwareIds();
    const auto calls = ps::setupCalls();
    ASSERT_EQ(calls.size(), 8u);
    // The log keeps growing over both runs: entries 0 to 3 are the first program's, 4 to 7 this
    // one's. The comparison stops after the id, the tab and the package path, so further fields in
    // a call don't matter.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(calls[4 + i].substr(0, calls[4 + i].find('\t') + 1 + package.size()), ids[i] + "\t" + package);
    const auto installed = ps::installedDrivers();
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].hardwareId, ids[1]);
    EXPECT_EQ(installed[0].package, package);
    EXPECT_EQ(k.end(SIGTERM), 0) << k.output();
}

}  // namespace
