// kxmServiceControl as another program loads it: the four exports by name.
#include <gtest/gtest.h>

#include "platform/base/settings.h"
#include "platform/registry/registry.h"
#include "platform/service/service.h"
#include "tests/support/child_program.h"
#include "tests/support/loaded_library.h"

namespace reg = platform::registry;
namespace svc = platform::service;

namespace {

using InstallSourceFn = std::uint32_t (*)(const char*, const char*, std::uint32_t);
using RemoveSourceFn = std::uint32_t (*)(const char*);
using InstallServiceFn = std::uint32_t (*)(const char*, const char*, const char*, const char*);
using RemoveServiceFn = std::uint32_t (*)(const char*);

// The library must be open before get() looks up the exports, so SetUp does both in that order.
// The tests call the library through these four pointers, whose types have to match the exported
// signatures, since a lookup by name checks none of them.
class ServiceControl : public ::testing::Test, public kxtest::LoadedLibrary {
protected:
    void SetUp() override {
        openLibrary("diskservice/libkxmServiceControl.so");
        get(installSource, "EventLogInstallMessageSource");
        get(removeSource, "EventLogRemoveMessageSource");
        get(installService, "InstallService");
        get(removeService, "RemoveService");
    }
    InstallSourceFn installSource = nullptr;
    RemoveSourceFn removeSource = nullptr;
    InstallServiceFn installService = nullptr;
    RemoveServiceFn removeService = nullptr;
};

const char* kSources = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";

}  // namespace

TEST_F(ServiceControl, AnExistingSourceIsOverwrittenAndRemoved) {
    ASSERT_EQ(installSource("Probe", "/old/path", 1), 0u);
    // Installing over an existing source succeeds, and both values are replaced: the key must hold
    // the new path and 7, not 1.
    ASSERT_EQ(installSource("Probe", "/opt/kx/KX_Service", 7), 0u);
    reg::Key key;
    ASSERT_EQ(reg::Key::open(reg::Root::localMachine, std::string(kSources) + "\\Probe", key), 0);
    reg::Value file, types;
    ASSERT_EQ(key.readValue("EventMessageFile", file), 0);
    EXPECT_EQ(file, reg::Value::ofString("/opt/kx/KX_Service"));
    ASSERT_EQ(key.readValue("TypesSupported", types), 0);
    EXPECT_EQ(types, reg::Value::ofNumber(7));
    EXPECT_EQ(removeSource("Probe"), 0u);
    // The removal takes the source's key itself, not just its values. A second removal then
    // reports the registry's not-found code, converted to unsigned.
    EXPECT_EQ(reg::Key::open(reg::Root::localMachine, std::string(kSources) + "\\Probe", key), reg::kErrNotFound);
    EXPECT_EQ(removeSource("Probe"), std::uint32_t(reg::kErrNotFound));
}

TEST_F(ServiceControl, ServiceRecordWithDependenciesAndRemoval) {
    // The list is a run of zero-ended names closed by an empty one. The literal's own terminator
    // supplies that last zero after "EventLog\0".
    const char deps[] = "Tavrel\0EventLog\0";
    ASSERT_EQ(installService("Probe", "Probe Service", "/opt/kx/probe", deps), 0u);
    auto r = svc::readServiceRecord("Probe");
    // The record is dereferenced below, so a failed read has to end the test here.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->displayName, "Probe Service");
    EXPECT_EQ(r->binaryPath, "/opt/kx/probe");
    EXPECT_EQ(r->startType, svc::StartType::automatic);
    EXPECT_EQ(r->account, "LocalSystem");
    EXPECT_EQ(r->dependencies, (std::vector<std::string>{"Tavrel", "EventLog"}));
    // A name already installed is refused with an error, unlike a message source, which is
    // overwritten. Null stands for no dependencies.
    EXPECT_EQ(installService("Probe", "Probe Service", "/opt/kx/probe", nullptr), std::uint32_t(svc::kErrServiceExists));
    // Stopped: the stop fails, nothing is waited for, the record goes.
    EXPECT_EQ(removeService("Probe"), 0u);
    EXPECT_FALSE(svc::isServiceInstalled("Probe"));
}

TEST_F(ServiceControl, RemovingAServiceThatIsNotInstalledDeletesNothing) {
    // A second service is present so that a removal which ignored the name would show. 1060 is the
    // system's code for a service that does not exist.
    ASSERT_EQ(installService("Other", "Other", "/opt/kx/other", nullptr), 0u);
    EXPECT_EQ(removeService("Probe"), 1060u);
    EXPECT_TRUE(svc::isServiceInstalled("Other"));
}
