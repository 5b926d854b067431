// Kxb59Window's device and virtual disk sheets in the program over the agent against the
// emulated KXB59 pair: what their pages send, what the emulator holds afterwards and what the
// rescanned model shows.
#include "platform/ui/list_controls.h"
#include "tests/window/kxb59/kxb59_program.h"

namespace ui = platform::ui;
using Texts = std::vector<std::string>;

namespace {

class Kxb59DeviceSheet : public kxtest::Kxb59Pages {};

// DISK50000 (port 5, target 0) is free; the family has no local/remote attachment, whatever
// the record holds, and the user cannot reach its list.
TEST_F(Kxb59DeviceSheet, AsynchronousSendsTheTransferRateAndNoLocalRemoteEver) {
    startWith({}, false);
    device("DISK50000").Set("Device_Local_Remote", "REMOTE");
    const std::string before = device("DISK50000").Get("Device_Transfer");
    ASSERT_NE(before, "asynchronous");
    user.dialog("Properties for Physical Device DISK50000")
        .then([](ui::Dialog& d) {
            for (int id : {kxm59::CPDgenralPage::kLocalRemote, kxm59::CPDgenralPage::kLocalRemoteLabel})
                EXPECT_FALSE(d.findControl(id)->isVisible()) << id;
            EXPECT_EQ(d.itemText(8618), "Available") << d.picture();
        })
        .then([](ui::Dialog& d) { EXPECT_FALSE(d.combo(kxm59::CPDgenralPage::kLocalRemote).userSelectText("LOCAL")); })
        .select(1285, "asynchronous")
        .ok();
    givePassword();
    frame()->GetHelper().ShowDeviceProperties(5, 0);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(commands(), Texts{"Set DISK50000 transfer_rate_requested=asynchronous"});
    const kxsim::Subsystem after = pair->snapshot();
    EXPECT_EQ(after.findDevice("DISK50000")->transferRate, "ASYNCHRONOUS");
    EXPECT_EQ(device("DISK50000").Get("Device_Transfer"), "asynchronous");
}

}  // namespace
