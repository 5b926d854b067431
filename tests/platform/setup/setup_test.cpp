// The device installation library: a package is recorded for a hardware id only when a
// device with that id is present and the package exists; every call is logged.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/base/named_mutex.h"
#include "platform/base/paths.h"
#include "platform/setup/device_setup.h"
#include "tests/support/test_support.h"

namespace {

namespace ps = platform::setup;

// A driver package that declares the one hardware id the tests use.
constexpr const char* kPackage =
    "[Version]\r\nSignature=\"$Windows NT$\" ; a comment\r\n[Manufacturer]\r\n%Mfg%=Models,NTx86\r\n"
    "[Models.NTx86]\r\n%Desc%=Inst, PCI\\VEN_10DF&DEV_F800&SUBSYS_F80010DF, PCI\\VEN_10DF&DEV_F800\r\n";

// Runs five calls against one present device. The first four must fail without leaving a record,
// so the single record found afterwards comes from the fifth.
TEST(DeviceSetup, APackageIsRecordedOnlyForAPresentDeviceAndAnExistingFile) {
    const std::string id = "PCI\\VEN_10DF&DEV_F800&SUBSYS_F80010DF";
    ASSERT_TRUE(ps::addHardwareIds({id}));
    const std::string dir = kxtest::root() + "/sys";
    ASSERT_TRUE(platform::ensureFolder(dir));
    std::ofstream(dir + "/oemsetup.inf") << kPackage;
    // The file was written with a forward slash but is named here with a backslash, so the library
    // has to accept both separators. The record keeps the spelling of the caller.
    const std::string package = dir + "\\oemsetup.inf";
    struct Case {
        const char* what;
        std::string id, package;
        // The row with flags 6 has a present device and a good package, so the flags alone cause
        // its refusal.
        unsigned flags;
        std::uint32_t result;
    } cases[] = {
        {"no such device", "PCI\\VEN_10DF&DEV_F700&SUBSYS_F70010DF", package, ps::kInstallFlagForce, ps::kErrorNoSuchDevice},
        {"no package", id, dir + "\\missing.inf", ps::kInstallFlagForce, ps::kErrorFileNotFound},
        {"unknown flags", id, package, 6, ps::kErrorInvalidFlags},
        {"a line end in the package name", id, package + "\nPCI\\VEN_0000\tother.inf", ps::kInstallFlagForce,
         ps::kErrorInvalidParameter},
        {"installed, the id in another letter case", "pci\\ven_10df&dev_f800&subsys_f80010df", package, ps::kInstallFlagForce, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as true so that the check below proves the call writes false, on failures as well
        // as on success.
        bool reboot = true;
        EXPECT_EQ(ps::updateDriverForPlugAndPlayDevices(nullptr, c.id, c.package, c.flags, &reboot), c.result);
        EXPECT_FALSE(reboot);
    }
    const auto installed = ps::installedDrivers();
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].package, package);
    const auto calls = ps::setupCalls();
    // Refused calls are logged too, in call order, which is what the indexes below rely on.
    ASSERT_EQ(calls.size(), 5u);
    // A log line holds id, package, flags and result, parted by tabs, with the result in
    // hexadecimal.
    EXPECT_EQ(calls[0], "PCI\\VEN_10DF&DEV_F700&SUBSYS_F70010DF\t" + package + "\t1\tE000020B");
    // The line end in the package name is logged as a space, so one call stays one log line. The
    // result 57 is hexadecimal for 87, the invalid parameter error.
    EXPECT_EQ(calls[3], id + "\t" + package + " PCI\\VEN_0000\tother.inf\t1\t57");
    // Takes the simulated device away again so that it is not present for later tests.
    ps::removeHardwareIds({id});
    EXPECT_FALSE(ps::hardwareIdPresent(id));
}

// A record that cannot be written is a failure, not an installation.
TEST(DeviceSetup, ARecordThatCannotBeWrittenIsAFailure) {
    const std::string id = "PCI\\VEN_10DF&DEV_F800&SUBSYS_F80010DF";
    ASSERT_TRUE(ps::addHardwareIds({id}));
    const std::string dir = kxtest::root() + "/sys";
    ASSERT_TRUE(platform::ensureFolder(dir));
    std::ofstream(dir + "/oemsetup.inf") << kPackage;
    // A folder where the record of installations belongs: no file can replace it.
    ASSERT_TRUE(platform::ensureFolder(kxtest::root() + "/setup/drivers.map"));
    // The reboot pointer may be null when the caller does not want the answer.
    EXPECT_EQ(ps::updateDriverForPlugAndPlayDevices(nullptr, id, dir + "/oemsetup.inf", ps::kInstallFlagForce, nullptr),
              ps::kErrorWriteFault);
    EXPECT_TRUE(ps::installedDrivers().empty());
    const auto calls = ps::setupCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The call is logged although its record could not be written; 1D is 29 in hexadecimal, the
    // write fault.
    EXPECT_EQ(calls[0], id + "\t" + dir + "/oemsetup.inf\t1\t1D");
    ps::removeHardwareIds({id});
}

// An installation that cannot take the lock of the records installs and logs nothing.
TEST(DeviceSetup, ALockThatCannotBeTakenIsAFailure) {
    const std::string id = "PCI\\VEN_10DF&DEV_F800&SUBSYS_F80010DF";
    ASSERT_TRUE(ps::addHardwareIds({id}));
    const std::string dir = kxtest::root() + "/sys";
    ASSERT_TRUE(platform::ensureFolder(dir));
    std::ofstream(dir + "/oemsetup.inf") << kPackage;
    std::string lockFile;
    {
        // Built only to learn the path of the lock file and to have the file created. The block
        // ends its life before the file is replaced.
        platform::NamedSystemMutex probe("kx device setup");
        lockFile = probe.lockFilePath();
    }
    // A folder where the lock file belongs: it cannot be opened.
    ASSERT_EQ(std::remove(lockFile.c_str()), 0);
    // The name must be free before a folder can take it, hence the checked removal just above.
    ASSERT_TRUE(platform::ensureFolder(lockFile));
    EXPECT_EQ(ps::updateDriverForPlugAndPlayDevices(nullptr, id, dir + "/oemsetup.inf", ps::kInstallFlagForce, nullptr),
              ps::kErrorLockViolation);
    EXPECT_TRUE(ps::installedDrivers().empty());
    // Unlike the write fault, this failure leaves no log line: without the lock, neither the
    // records nor the log may be touched.
    EXPECT_TRUE(ps::setupCalls().empty());
    ps::removeHardwareIds({id});
}

}  // namespace

namespace {

// A file that is no driver package for the id is refused with the library's number, the line
// that gave it away is named, and nothing is recorded.
TEST(DeviceSetup, AFileThatIsNoPackageForTheIdIsRefusedAndNothingIsRecorded) {
    const std::string id = "PCI\\VEN_10DF&DEV_F800&SUBSYS_F80010DF";
    ASSERT_TRUE(ps::addHardwareIds({id}));
    const std::string dir = kxtest::root() + "/sys";
    ASSERT_TRUE(platform::ensureFolder(dir));
    const std::string signature = "[Version]\nSignature=\"$Windows NT$\"\n";
    struct Case {
        const char* what;
        // A std::string because the first case holds zero bytes. Its length is given as 17, 8
        // bytes plus the 9 of [Version], since a plain literal would end at the first zero.
        std::string text;
        std::uint32_t result;
        // Only a part of the refusal text, looked up with find(), so a case can leave out the file
        // name or the end of the message.
        std::string why;
    } cases[] = {
        {"random bytes", std::string("\x7f\x45\x4c\x46\x02\x01\x00\x00[Version]", 17), ps::kErrorGeneralSyntax,
         "oemsetup.inf line 1: byte 0x02: not a text file"},
        {"empty", "", ps::kErrorWrongInfStyle, "oemsetup.inf: no [Version] section with a Signature"},
        {"no signature", "[Version]\nClass=SCSIAdapter\n[Manufacturer]\nM=Models\n", ps::kErrorWrongInfStyle,
         "no [Version] section with a Signature"},
        {"text before a section", "Signature=x\n" + signature, ps::kErrorExpectedSectionName,
         "oemsetup.inf line 1: text before the first section"},
        {"open section name", signature + "[Manufacturer\n", ps::kErrorBadSectionNameLine, "oemsetup.inf line 3: "},
        {"no manufacturer", signature, ps::kErrorSectionNotFound, "no [Manufacturer] section"},
        {"models section missing", signature + "[Manufacturer]\nM=Models\n", ps::kErrorSectionNotFound,
         "oemsetup.inf line 4: the models section [Models] is missing"},
        {"another id", signature + "[Manufacturer]\nM=Models\n[Models]\nD=Inst,PCI\\VEN_10DF&DEV_F700&SUBSYS_F70010DF\n",
         ps::kErrorNoCompatibleDrivers, "no models section declares " + id},
        {"the id as the install section", signature + "[Manufacturer]\nM=Models\n[Models]\nD=" + id + "\n",
         ps::kErrorNoCompatibleDrivers, "no models section declares"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Truncating removes the text of the case before, and the block closes the stream so
            // that the whole text is on disk when the library reads it.
            std::ofstream out(dir + "/oemsetup.inf", std::ios::binary | std::ios::trunc);
            out << c.text;
        }
        EXPECT_EQ(ps::updateDriverForPlugAndPlayDevices(nullptr, id, dir + "/oemsetup.inf", ps::kInstallFlagForce, nullptr),
                  c.result);
        EXPECT_NE(ps::lastPackageRefusal().find(c.why), std::string::npos) << ps::lastPackageRefusal();
        // Each number used here must also have a readable text.
        EXPECT_FALSE(ps::setupErrorText(c.result).empty());
        EXPECT_TRUE(ps::installedDrivers().empty());
    }
    // One log line per case: a refused package is still a logged call.
    EXPECT_EQ(ps::setupCalls().size(), std::size(cases));
    ps::removeHardwareIds({id});
}

}  // namespace
