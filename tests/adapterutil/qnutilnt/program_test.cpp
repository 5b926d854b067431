// QNUTILNT as a process of its own, driven by a script, against kxkernel running ORVVLNQA
// with two emulated adapters as another: a permanent parameter change reaches the running
// driver and, through the registry, both adapters at the driver's next start; a downloaded
// image lands in flash.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "adapterutil/adapter_access.h"
#include "adapterutil/mailbox_commands.h"
#include "platform/base/paths.h"
#include "platform/registry/registry.h"
#include "tests/adapterutil/adapter_fixture.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"

namespace {

using namespace qnutil;
namespace reg = platform::registry;

constexpr const char* kParams = "System\\CurrentControlSet\\Services\\ORVVLNQA\\Parameters\\Device";

// The key is opened afresh on each call, so the result includes what another process has written
// since the last one.
std::string globalText() {
    reg::Key key;
    std::string text;
    if (reg::Key::open(reg::Root::localMachine, kParams, key) != 0 || key.readString("DriverParameter", text) != 0)
        return "(none)";
    return text;
}

// The index and current value of a parameter in the driver of adapter n.
std::pair<int, std::uint32_t> parameter(int n, const std::string& name) {
    // The loop ends at the first refused request or after 44 parameters, and both lead to the
    // index -1. The slot for index i starts at 8 + 32 * i, with the value 28 bytes into it: for i
    // = 1 that is 40 and 68.
    for (std::uint32_t i = 0; i < 44; ++i) {
        std::array<std::uint8_t, kParamSummaryBytes> b{};
        putWordAt(b.data(), 0, i);
        if (GetParamSummary(AdapterHandle(n), b) != 0) break;
        const char* e = reinterpret_cast<const char*>(b.data() + 8 + 32 * i);
        if (std::string(e, strnlen(e, 16)) == name) return {static_cast<int>(i), wordAt(b.data(), 8 + 32 * i + 28)};
    }
    return {-1, 0};
}

// Kills the child should it not end in time, so that the test cannot wait for ever.
class Watchdog {
public:
    Watchdog(pid_t pid, std::chrono::seconds limit)
        : thread_([this, pid, limit] {
              // The flag is polled every 20 ms instead of sleeping for the whole limit, so a child
              // that ends early does not hold up the test.
              const auto end = std::chrono::steady_clock::now() + limit;
              while (!done_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
              if (!done_) kill(pid, SIGKILL);
          }) {}
    // The flag is set before the join; the other way round the join would last until the limit and
    // the child would be killed. The join is needed because the thread uses this object's members.
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }

private:
    // Declared before the thread, so that it is initialised before the thread starts to read it.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(QnutilntProgram, AParameterChangeReachesTheDriverNowAndAtItsNextStartAndAnImageLandsInFlash) {
    setenv("KX_SCSI_SG", "off", 1);
    reg::Key params;
    ASSERT_EQ(reg::Key::create(reg::Root::localMachine, kParams, params), 0);
    // Written before the kernel starts, so the driver finds it at its first start. Unknown is not
    // a parameter of the driver and should vanish at the first merge.
    ASSERT_EQ(params.writeString("DriverParameter", "InitialDelay=0; Unknown=3;"), 0);
    auto kernel = std::make_unique<kxtest::ChildProgram>("tools/kxkernel/kxkernel", std::vector<std::string>{"--adapters", "2"});
    ASSERT_TRUE(kernel->waitFor("ready")) << kernel->output();

    AdapterInfoTable infos{};
    ASSERT_EQ(EnumerateAdapters(infos), 2);
    // The driver's index serves as the row number in the script below. That holds because "-d"
    // makes the list show all 44 parameters.
    const auto [row, before] = parameter(0, "QueueDepth");
    ASSERT_GE(row, 0);
    // If the value were 0x40 already, the later checks would prove nothing.
    ASSERT_NE(before, 0x40u);
    CloseAdapters();

    const std::string folder = kxtest::scratchFolder("qnutilnt");
    const auto image = kxtest::programFile(0x02213300, 300, "Downloaded\n");
    const std::string imagePath = platform::joinPath(folder, "fw.prg");
    EXPECT_TRUE(platform::writeFileAtomic(imagePath, std::string(image.begin(), image.end())));
    const std::string script = platform::joinPath(folder, "session.script");
    // The steps run in order: the double-click opens the dialog that the following lines fill in,
    // and the command before "file" asks for the image's path. The closing "quit" lets the program
    // end by itself.
    EXPECT_TRUE(platform::writeFileAtomic(script, "picture\n"
                                      "command 32795\n"
                                      "row 1074 " + std::to_string(row) + " dblclick\n"
                                      "dialog 161\n"
                                      "set 1075 \"0x40\"\n"
                                      "check 1089\n"
                                      "ok\n"
                                      "command 32790\n"
                                      "file \"" + imagePath + "\"\n"
                                      "picture\n"
                                      "quit\n"));
    // The environment is set before the utility is started and the script entry is removed once it
    // has ended, so that programs started later do not see it.
    setenv("KX_UI_SCRIPT", script.c_str(), 1);
    setenv("KX_WAIT_QnutilDownloadDone", "10", 1);
    kxtest::ChildProgram utility("adapterutil/qnutilnt/QNUTILNT", {"-d"});
    int rc;
    {
        // The inner block ends the watchdog as soon as the utility has ended, before its output is
        // examined.
        Watchdog guard(utility.pid(), std::chrono::seconds(60));
        rc = utility.end(0);
    }
    unsetenv("KX_UI_SCRIPT");
    const std::string& out = utility.output();
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("\"Adapter 0 - QN4K\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"Adapter 1 - QN4K\""), std::string::npos);
    EXPECT_NE(out.find("9: \"Hub Test\""), std::string::npos);
    EXPECT_EQ(out.find("cannot:"), std::string::npos) << out;
    // "Downloaded" is the name given to programFile above, so this row comes from the new image.
    EXPECT_NE(out.find("\"Functional Firmware\" | \"3.30n0\" | \"Downloaded\""), std::string::npos) << out;

    // The global text in driver order, the unknown item gone.
    EXPECT_EQ(globalText(), "initialdelay=0x0; queuedepth=0x40; ") << out;
    ASSERT_EQ(EnumerateAdapters(infos), 2);
    EXPECT_EQ(parameter(0, "QueueDepth").second, 0x40u) << "the running driver took the change";
    // The dialog sent the change to the selected adapter's driver only; the global text has not
    // been read by the second one yet.
    EXPECT_EQ(parameter(1, "QueueDepth").second, before) << "the other adapter gets it at the next start";
    LoadList flash;
    ASSERT_EQ(ReadFlashLoadList(0, flash), 0u);
    // An assertion that stops the test, as the first entry is read next.
    ASSERT_EQ(flash.count, 1u);
    EXPECT_EQ(flash.entries[0].progId[0], 0x02213300u);
    CloseAdapters();

    ASSERT_EQ(kernel->end(SIGTERM), 0) << kernel->output();
    // A new kernel process starts the driver again, with the registry as the only carrier of the
    // change. This time both adapters must show 0x40, since the global text applies to each.
    kernel = std::make_unique<kxtest::ChildProgram>("tools/kxkernel/kxkernel", std::vector<std::string>{"--adapters", "2"});
    ASSERT_TRUE(kernel->waitFor("ready")) << kernel->output();
    ASSERT_EQ(EnumerateAdapters(infos), 2);
    EXPECT_EQ(parameter(0, "QueueDepth").second, 0x40u);
    EXPECT_EQ(parameter(1, "QueueDepth").second, 0x40u);
    CloseAdapters();
    EXPECT_EQ(kernel->end(SIGTERM), 0) << kernel->output();
}

}  // namespace
