// The Add Virtual Disk wizard's device page against the emulated KXM48 pair over its
// maintenance port: its own commands (a transportable device made fixed, a device without
// metadata initialized) answered with the controller's error are failures: the error is
// shown, the device is not taken and the model keeps it as it was.
#include "tests/window/kxm/program_fixture.h"

#include "platform/ui/list_view.h"
#include "tests/window/kxm59/wizard_steps.h"
#include "window/ui/applet_resources.h"
#include "window/ui/view_updater.h"

namespace ui = platform::ui;
using Texts = std::vector<std::string>;

namespace {

using namespace kxtest::wizard;

class KxmDevicePage : public kxtest::KxmProgram {
protected:
    // Clicks the device on the RAID 1 device page, answers the question with Yes and the
    // error with OK, and checks the device was not taken.
    void clickRefused(const std::string& name, const std::string& question, const std::string& error) {
        user.dialog("Add Virtual Disk")
            .click(kRaid1)
            .next()
            .then(choose({name}))
            .then([](ui::Dialog& d) { EXPECT_EQ(d.listView(kSelected).itemCount(), 0) << d.picture(); })
            .cancel();
        user.box(ui::IDYES, question);
        user.box(ui::IDOK, error);
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    const kxwin::CDeviceRecord& device(const std::string& name) {
        const int d = frame()->GetHelper().FindDevice(name);
        EXPECT_GE(d, 0) << name;
        return frame()->m_session->GetModel().devices[static_cast<std::size_t>(std::max(d, 0))];
    }
};

TEST_F(KxmDevicePage, ARefusedNotransportableIsAFailure) {
    kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
    s.controllers[0].faults.refusedCommand = "set DISK60100";
    usePair(s);
    startSerial();
    clickRefused("DISK60100", "Device is currently set TRANSPORTABLE.", "Command refused: set DISK60100 NOTRANSPORTABLE");
    EXPECT_EQ(changesSent(), Texts{"set DISK60100 NOTRANSPORTABLE"});
    EXPECT_EQ(device("DISK60100").Get("Device_Transportable"), "enable");
    EXPECT_TRUE(pair->snapshot().findDevice("DISK60100")->transportable);
}

TEST_F(KxmDevicePage, ARefusedInitializeIsAFailure) {
    kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
    kxsim::Device fresh = disk(1, 2);
    fresh.initialized = false;
    s.devices.push_back(fresh);
    s.sortDevices();
    s.controllers[0].faults.refusedCommand = "initialize DISK10200";
    usePair(s);
    startSerial();
    ASSERT_TRUE(device("DISK10200").Get("Device_Size").empty() ||
                kxwin::CViewUpdater::FormatCapacity(device("DISK10200").Get("Device_Size")) == "0.00 Bytes");
    clickRefused("DISK10200", "DISK10200 currently has no metadata.", "Command refused: initialize DISK10200");
    EXPECT_EQ(changesSent(), Texts{"initialize DISK10200"});
    EXPECT_FALSE(pair->snapshot().findDevice("DISK10200")->initialized);
}

}  // namespace
