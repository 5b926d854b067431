// Controller software load through torvel: the image by request 211, the load by 212, against
// an emulated KXR59 pair (kxsim) with every wait shortened.
#include <cstdlib>

#include "sim/scsi/controller_backend.h"
#include "tests/agent/vn_request/torvel_requests_fixture.h"

namespace kxtest {
namespace {

constexpr const char* kOldRevision = "V86P-0";

class TorvelCodeLoad : public TorvelRequests {
protected:
    void SetUp() override {
        for (const char* wait : {"CODELOAD_RESTART", "CODELOAD_REBOOT_POLL", "CODELOAD_FAILOVER_POLL"})
            setenv((std::string("KX_WAIT_") + wait).c_str(), "40", 1);
        setenv("KX_WAIT_CODELOAD_UNIT_READY_RETRY", "10", 1);
        setenv("KX_WAIT_CODELOAD_PTLD_SETTLE", "10", 1);
        log_ = platform::joinPath(scratchFolder("kxsim-log"), "commands.log");
    }
    void startPair() { start("localhost|0|2\n", {}, {"--restart-delay", "150", "--log", log_}); }

    // Sends 211 and the image in pieces of `chunk` bytes, the end marker in pieces of its own
    // as `markerPieces` says; the agent's final text.
    std::string transfer(Client& c, const std::string& image, std::size_t chunk,
                         std::vector<std::string> markerPieces = {}) {
        auto begin = c.request("211|sub1|fw.img:" + std::to_string(chunk));
        if (!begin || *begin != std::string("Begin file transfer") + kEoM) return begin.value_or("no reply");
        std::string all = image;
        if (markerPieces.empty()) all += kEoM;
        for (std::size_t at = 0; at < all.size(); at += chunk) {
            c.send(all.substr(at, chunk));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // pieces as reads of their own
        }
        for (const auto& p : markerPieces) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            c.send(p);
        }
        return c.reply().value_or("no reply");
    }

    // Both controllers' revision once the shut-down one has been started again.
    bool bothRun(Client& c, const std::string& revision) {
        emulator_->control("start 0");
        return eventually([&] {
            for (const char* which : {"show this_controller", "show other_controller"}) {
                auto r = c.request(std::string("200|sub1|") + which);
                if (!r || r->find("Firmware " + revision + ",") == std::string::npos) return false;
            }
            return true;
        });
    }

    std::string log_;
};

std::string image(const std::string& revision, std::size_t size) {
    auto bytes = sim::scsi::makeFirmwareImage(revision, size);
    return std::string(bytes.begin(), bytes.end());
}

// A patch for release V86P, level 1, of exactly `size` bytes in lines of hexadecimal digits.
std::string patchFile(std::size_t size) {
    std::string text = "V86P\n1\n";
    while (text.size() < size) {
        const std::size_t n = std::min<std::size_t>(121, size - text.size() - 1);
        text += std::string(std::max<std::size_t>(n, 1), 'A') + "\n";
    }
    text.resize(size);
    text.back() = '\n';
    return text;
}


TEST_F(TorvelCodeLoad, DualPairLoadsBothControllersInTurn) {
    startPair();
    auto c = connect(2);
    EXPECT_EQ(transfer(*c, image("V87A", 1'200'000), 4096),
              std::string("Success. Download of codeload file: fw.img to subsystem: sub1.") + kEoM);
    auto result = c->request("212|sub1|", 60'000);
    ASSERT_TRUE(result);
    const std::vector<std::string> wanted = {
        "Performing code load",
        "Loading controller : ZG80900183\n",
        "Waiting for restart of controller : ZG80900183\n",
        "Reboot successful.  Controller: ZG80900183 New firmware: V87A",
        "Shutting down first dual redundant controller. ZG80900183",
        "Loading controller : ZG80900190\n",
        "Reboot successful.  Controller: ZG80900190 New firmware: V87A",
        "*** Please restart controller: ZG80900183 ***",
        std::string("Success.  Write buffer of codeload file: fw.img to subsystem: sub1.") + kEoM};
    EXPECT_EQ(kxtest::foundInOrder(*result, wanted), wanted) << *result;
    EXPECT_TRUE(logged("Success.  Write buffer of codeload file: fw.img"));

    // The subsystem is free at once for another client.
    auto other = connect(2);
    EXPECT_EQ(other->request("201|sub1|", 2000), std::optional<std::string>(kEoM));
    EXPECT_EQ(other->request("202|sub1|"), std::optional<std::string>(kEoM));
    EXPECT_TRUE(bothRun(*other, "V87A"));
}

TEST_F(TorvelCodeLoad, ImageOfTheRunningRevisionIsReportedAsNotUpdated) {
    startPair();
    auto c = connect(2);
    ASSERT_NE(transfer(*c, image(kOldRevision, 1'100'000), 65'536).find("Success."), std::string::npos);
    auto result = c->request("212|sub1|", 60'000);
    ASSERT_TRUE(result);
    EXPECT_NE(result->find(std::string("Error: Firmware did not update.  Old firmware: V86P-0 new firmware: "
                                       "V86P-0") + kEoM),
              std::string::npos)
        << *result;
    EXPECT_EQ(result->find("Shutting down"), std::string::npos);
}

// A patch of exactly the largest size taken, its end marker split across reads or alone in its
// last piece: the file holds exactly the patch, or the cap or the utility would refuse it.
TEST_F(TorvelCodeLoad, PatchIsTypedIntoTheUtilityAndRaisesThePatchLevel) {
    setenv("KX_CODELOAD_IMAGE_MAX", "10000", 1);
    startPair();
    auto c = connect(2);
    const std::string patch = patchFile(10'000);
    for (const auto& ending : std::vector<std::vector<std::string>>{{"<Eo", "M>\n"}, {kEoM}}) {
        EXPECT_EQ(transfer(*c, patch, 4096, ending),
                  std::string("Success. Download of codeload file: fw.img to subsystem: sub1.") + kEoM);
    }
    auto result = c->request("212|sub1|", 60'000);
    ASSERT_TRUE(result);
    const std::vector<std::string> wanted = {"Performing code patch", "Loading controller : ZG80900183\n",
                                             "Reboot successful.  Controller: ZG80900183 New firmware: V86P-1",
                                             "Reboot successful.  Controller: ZG80900190 New firmware: V86P-1",
                                             "Success.  Write buffer of codeload file: fw.img"};
    EXPECT_EQ(kxtest::foundInOrder(*result, wanted), wanted) << *result;
    std::string log;
    platform::readFile(log_, log);
    EXPECT_EQ(kxtest::foundInOrder(log, {"run ptld", "2", "1", "y", "V86P", "AAAA", "restart this"}).size(), 7u) << log;
    EXPECT_TRUE(bothRun(*c, "V86P-1"));
}

// A pair in multiple-bus failover has no controller to carry the other's paths: nothing is
// loaded.
TEST_F(TorvelCodeLoad, APairInMultipleBusFailoverIsNotLoaded) {
    start("localhost|0|2\n", {}, {"--multibus", "--log", log_});
    auto c = connect(2);
    ASSERT_NE(transfer(*c, image("V87A", 1'200'000), 65'536).find("Success."), std::string::npos);
    auto result = c->request("212|sub1|", 60'000);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::string("Performing code load") +
                           "Error: Multibus Failover is not supported for codeload at this time." + kEoM);
    EXPECT_TRUE(logged("Error: Multibus Failover is not supported for codeload at this time."));
}

// A patch with a line longer than the 131 characters a line may have, its line end included,
// is refused before anything reaches the controller; one at the limit goes.
TEST_F(TorvelCodeLoad, APatchWithAnOverlongLineIsRefusedBeforeAnythingIsSent) {
    setenv("KX_CODELOAD_IMAGE_MAX", "10000", 1);
    startPair();
    auto c = connect(2);
    const std::string patch = "V86P\n1\n" + std::string(130, 'A') + "\n" + std::string(131, 'B') + "\n";
    EXPECT_EQ(transfer(*c, patch, 4096),
              std::string("Success. Download of codeload file: fw.img to subsystem: sub1.") + kEoM);
    auto result = c->request("212|sub1|", 60'000);
    ASSERT_TRUE(result);
    EXPECT_NE(result->find("Error: Patch file fw.img: line 4 is longer than 131 characters. Nothing was sent"),
              std::string::npos)
        << *result;
    EXPECT_EQ(result->find("Performing code patch"), std::string::npos) << *result;
    std::string log;
    platform::readFile(log_, log);
    EXPECT_EQ(log.find("ptld"), std::string::npos) << log;
}

TEST_F(TorvelCodeLoad, RefusedRequestsTakeNoLockAndTransferNothing) {
    setenv("KX_CODELOAD_IMAGE_MAX", "100", 1);
    start("localhost|0|2\n");
    auto c = connect(2);
    struct Case {
        std::string argument;
        const char* text;
    } cases[] = {
        {"fw.img:0", "Error: Invalid codeload chunk size (1 to 65536)"},
        {"fw.img:65537", "Error: Invalid codeload chunk size (1 to 65536)"},
        {"fw.img:4x", "Error: Invalid codeload chunk size (1 to 65536)"},
        {"fw.img", "Error: Invalid codeload file transfer request"},
        {"fw.img:", "Error: Invalid codeload file transfer request"},
        {":4096", "Error: Invalid codeload file transfer request"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c->request("211|sub1|" + k.argument), std::string(k.text) + kEoM) << k.argument;
    auto other = connect(2);
    EXPECT_EQ(other->request("201|sub1|", 2000), std::optional<std::string>(kEoM));
    EXPECT_EQ(other->request("202|sub1|"), std::optional<std::string>(kEoM));

    // 212 without a transfer: not the holder.
    auto refused = c->request("212|sub1|");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("Unable to obtain lock"), std::string::npos) << *refused;

    // Over the cap: drained up to the marker, refused, and the connection stays in step.
    EXPECT_EQ(transfer(*c, std::string(100, 'x'), 64).find("Success."), 0u);
    EXPECT_EQ(transfer(*c, std::string(101, 'x'), 64),
              std::string("Error: codeload file larger than 100 bytes; not transferred") + kEoM);
    // The holder's 212 without a file.
    auto none = c->request("212|sub1|");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->find("Error: Temp file no longer exists. Cannot perform load/patch on Device: "), 0u) << *none;
    EXPECT_EQ(other->request("201|sub1|", 2000), std::optional<std::string>(kEoM));
    EXPECT_EQ(other->request("202|sub1|"), std::optional<std::string>(kEoM));

    // A name is only echoed: no file of that name appears anywhere near the agent.
    const std::string name = "../../x";
    auto begin = c->request("211|sub1|" + name + ":16");
    ASSERT_EQ(begin, std::string("Begin file transfer") + kEoM);
    c->send(std::string("abc") + kEoM);
    EXPECT_EQ(c->reply(), "Success. Download of codeload file: ../../x to subsystem: sub1." + std::string(kEoM));
    EXPECT_FALSE(platform::fileExists(platform::joinPath(install_.install, "../../x")));
    EXPECT_FALSE(platform::fileExists("../../x"));

    auto viewer = connect(1);
    for (const char* code : {"210", "211"}) {
        auto r = viewer->request(std::string(code) + "|sub1|fw.img:4096");
        ASSERT_TRUE(r);
        EXPECT_NE(r->find("Unauthorized access level for subsystem: sub1"), std::string::npos) << *r;
    }
}

}  // namespace
}  // namespace kxtest
