// Kxm59Window's controller software load from its menu command, on the test clock: over direct
// SCSI to kxsim's KXM59 pair in this process (one controller after the other, the preferred IDs
// handed over and back), and through the agent (the small one of the tests, and torvel serving
// kxsim in processes of their own).
#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "sim/scsi/controller_backend.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/kxm59/code_load_run.h"
#include "tests/window/kxm59/program_fixture.h"
#include "tests/window/session/code_load_files.h"
#include "tests/window/session/send_noting_session.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxm59/kxm59_code_load.h"
#include "window/kxm59/kxm59_session.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/security_check_dlg.h"

namespace {

namespace ui = platform::ui;
using kxm59::CCodeLoadDlg;

std::string image(const std::string& revision, std::size_t size) { return kxtest::firmwareImage(revision, size); }
std::string writeFile(const std::string& name, const std::string& bytes) { return kxtest::codeLoadFile(name, bytes); }

std::string runLoad(kxtest::TestUser& user, kxwin::CMainFrame* frame, const std::string& path,
                    const std::string& password = {}) {
    return kxtest::runCodeLoad(user, frame, path, password);
}

class Kxm59CodeLoad : public kxtest::Kxm59Program {
protected:
    void startScsiWith(const kxsim::Subsystem& s) {
        pair = std::make_shared<kxsim::ControllerPair>(s);
        startScsi();
    }
    std::string firmware(int slot) {
        return pair->with([slot](kxsim::Subsystem& s) { return s.controllers[slot].firmware; });
    }
    std::vector<int> preferred(int slot, int port) {
        return pair->with([&](kxsim::Subsystem& s) { return s.controllers[slot].ports[port].preferredTargets; });
    }
};

TEST_F(Kxm59CodeLoad, ADualPairLoadsBothControllersHandingThePreferredIdsOverAndBack) {
    startScsiWith(kxsim::defaultKxm59Subsystem());
    const std::string log = runLoad(user, frame(), writeFile("fw.img", image("V60Z-0", 10'000)));
    const std::vector<std::string> wanted = {"Attempt to codeload, Device: ",
                                             "Performing code load\r\n",
                                             "Loading first controller: ZG80200290\r\n",
                                             "Waiting for reboot of controller: ZG80200290.  This may take up to 3 minutes.",
                                             "Reboot successful. Controller: ZG80200290 New Software: V60Z-0",
                                             "Loading second controller: ZG80200287\r\n",
                                             "Reboot successful. Controller: ZG80200287 New Software: V60Z-0",
                                             "Update Controller Software was a SUCCESS"};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
    EXPECT_EQ(firmware(0), "V60Z-0");
    EXPECT_EQ(firmware(1), "V60Z-0");
    const auto commands = changesSent();
    const std::vector<std::string> handOver = {"set this nopref", "set other pref=(0,1,2,3,4,5,6,7)"};
    EXPECT_EQ(kxtest::foundInOrder([&] {
                  std::string all;
                  for (const auto& c : commands) all += c + "\n";
                  return all;
              }(),
                                   handOver),
              handOver);
    EXPECT_EQ(preferred(0, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Closing after the success rescanned: the model shows the new software.
    EXPECT_EQ(frame()->m_session->GetModel().ThisController()->Get("Controller_Firmware"), "V60Z-0");
    EXPECT_EQ(frame()->m_session->GetCodeLoadTranscript(), log);
}

// A pair whose controllers say "Controllers misconfigured" while they run different software:
// the first restart ends on that answer, the second on the pair's dual answer, and both still
// hand the preferred IDs over and back.
TEST_F(Kxm59CodeLoad, APairMisconfiguredBetweenItsTwoLoadsIsLoadedWhole) {
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    s.mixedSoftwareMisconfigured = true;
    startScsiWith(s);
    const std::string log = runLoad(user, frame(), writeFile("fw.img", image("V60Z-0", 10'000)));
    const std::vector<std::string> wanted = {"Loading first controller: ZG80200290\r\n",
                                             "Reboot successful. Controller: ZG80200290 New Software: V60Z-0",
                                             "Loading second controller: ZG80200287\r\n",
                                             "Reboot successful. Controller: ZG80200287",
                                             "Update Controller Software was a SUCCESS"};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
    EXPECT_EQ(log.find("did not update"), std::string::npos) << log;
    EXPECT_EQ(firmware(0), "V60Z-0");
    EXPECT_EQ(firmware(1), "V60Z-0");
    std::string all;
    for (const std::string& c : changesSent()) all += c + "\n";
    const std::vector<std::string> handOver = {"set this nopref", "set other pref=(0,1,2,3,4,5,6,7)"};
    EXPECT_EQ(kxtest::foundInOrder(all, handOver), handOver) << all;
    EXPECT_EQ(preferred(0, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Kxm59CodeLoad, ASingleControllerLoadsInOnePassWithoutHandingItsIdsOver) {
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    startScsiWith(s);
    const std::string log = runLoad(user, frame(), writeFile("fw.img", image("V60Z-0", 10'000)));
    EXPECT_NE(log.find("Loading single controller: ZG80200290"), std::string::npos) << log;
    EXPECT_NE(log.find("Update Controller Software was a SUCCESS"), std::string::npos) << log;
    for (const std::string& c : changesSent()) EXPECT_EQ(c.find("pref"), std::string::npos) << c;
    EXPECT_EQ(firmware(0), "V60Z-0");
}

TEST_F(Kxm59CodeLoad, TheSameSoftwareAfterTheRestartFailsAndClosingDoesNotRescan) {
    startScsiWith(kxsim::defaultKxm59Subsystem());
    const std::string log = runLoad(user, frame(), writeFile("fw.img", image("V59Z-0", 20'000)));
    const std::vector<std::string> wanted = {
        "Controller Software did not update, old software: V59Z-0new firmware: V59Z-0\r\n",
        "Update Controller Software was a FAILURE"};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
    EXPECT_EQ(log.find("Loading second controller"), std::string::npos) << log;
    for (const std::string& c : kxtest::commandTexts(*pair)) EXPECT_NE(c, "sho this\r") << "rescanned";
}

// The check compares whole revisions: a new revision the old one merely contains is loaded.
TEST_F(Kxm59CodeLoad, ARevisionInsideTheOldOneIsANewRevision) {
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    s.controllers[0].firmware = "V59Z-01";
    startScsiWith(s);
    const std::string log = runLoad(user, frame(), writeFile("fw.img", image("V59Z-0", 10'000)));
    EXPECT_EQ(log.find("did not update"), std::string::npos) << log;
    EXPECT_NE(log.find("Update Controller Software was a SUCCESS"), std::string::npos) << log;
    EXPECT_EQ(firmware(0), "V59Z-0");
}

// A controller that says nothing while it restarts is waited for: the wait ends on its serial
// number, or after 600 s with the timeout line, never on the missing reply itself.
struct RestartCase {
    const char* name;
    platform::Millis restartDelay;
    bool neverReturns;
    std::vector<std::string> wanted;
    const char* firmwareAfter;
};

class Kxm59RestartWait : public Kxm59CodeLoad, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(Kxm59RestartWait, EndsOnTheSerialNumberOrAtItsLimit) {
    const RestartCase& c = GetParam();
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    if (c.restartDelay) s.restartDelayMs = c.restartDelay;
    startScsiWith(s);
    kxsim::Faults f = pair->faults(0);
    f.neverReturns = c.neverReturns;
    // Its drive cannot even be opened while it is down.
    f.goneWhileDown = true;
    pair->setFaults(0, f);
    const platform::Millis started = platform::tickCount();
    const std::string log = runLoad(user, frame(), writeFile("fw.img", image("V60Z-0", 10'000)));
    EXPECT_EQ(kxtest::foundInOrder(log, c.wanted), c.wanted) << log;
    EXPECT_EQ(log.find("did not update"), std::string::npos) << log;
    if (c.firmwareAfter) {
        EXPECT_EQ(firmware(0), c.firmwareAfter);
    } else {
        // 180 s before the first look, then 600 s of looking.
        EXPECT_GE(platform::tickCount() - started, 780'000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Restarts, Kxm59RestartWait,
    ::testing::Values(
        RestartCase{"BackAfter400s", 400'000, false,
                    {"Waiting for reboot of controller: ZG80200290.",
                     "Reboot successful. Controller: ZG80200290 New Software: V60Z-0",
                     "Update Controller Software was a SUCCESS"},
                    "V60Z-0"},
        RestartCase{"NeverBack", 0, true,
                    {"Waiting for reboot of controller: ZG80200290.", "Timeout Error, controller: ZG80200290\r\n",
                     "Update Controller Software was a FAILURE"},
                    nullptr}),
    [](const ::testing::TestParamInfo<RestartCase>& i) { return std::string(i.param.name); });

// An empty image, one that cannot be read and a missing one are refused in the error box
// alone, which names the file and why: the transcript stays empty, nothing is written and no
// controller restarts.
TEST_F(Kxm59CodeLoad, AnImageThatIsNoImageIsRefusedBeforeAnythingIsSent) {
    startScsiWith(kxsim::defaultKxm59Subsystem());
    const std::string empty = writeFile("empty.img", "");
    const std::string folder = kxtest::scratchFolder("codeload");
    const std::string missing = platform::joinPath(folder, "missing.img");
    for (const auto& [path, refusal] :
         {std::pair{empty, "Error reading image file: " + empty + "\nThe file is empty: it holds no image."},
          std::pair{folder, "Error reading image file: " + folder + "\nAccess is denied."},
          std::pair{missing, "Error opening image file: " + missing + "\nThe system cannot find the file specified."}}) {
        SCOPED_TRACE(path);
        const std::string log = kxtest::runRefusedCodeLoad(user, frame(), path, refusal);
        EXPECT_EQ(log, "");
        EXPECT_EQ(ui::Transcript::lastBox()->title, "An Error Occurred");
    }
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(firmware(0), "V59Z-0");
    EXPECT_TRUE(pair->running(0));
    EXPECT_TRUE(pair->running(1));
}

// The path is the file edit's first line, at most 1,023 characters of it: the load opens that
// file and names it in the transcript (a multibus pair then ends it before anything is sent).
TEST_F(Kxm59CodeLoad, ThePathIsTheFirstLineOfTheFileEditUpTo1023Characters) {
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    s.redundancy = kxsim::Redundancy::Multibus;
    startScsiWith(s);
    for (const kxtest::TypedPath& c :
         kxtest::firstLinePaths(writeFile("fw.img", image("V60Z-0", 10'000)), "fw.img")) {
        SCOPED_TRACE(c.typed.size());
        const std::string log = runLoad(user, frame(), c.typed);
        EXPECT_NE(log.find("software file: " + c.opened + "\r\nMultibus failover mode"), std::string::npos) << log;
    }
    EXPECT_TRUE(changesSent().empty());
}

TEST_F(Kxm59CodeLoad, AMultibusPairIsRefusedBeforeAnythingIsSent) {
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    s.redundancy = kxsim::Redundancy::Multibus;
    startScsiWith(s);
    const std::string log = runLoad(user, frame(), writeFile("fw.img", image("V60Z-0", 10'000)));
    EXPECT_NE(log.find("Multibus failover mode is not supported for firmware update\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Update Controller Software was a FAILURE"), std::string::npos) << log;
    EXPECT_TRUE(changesSent().empty());
    EXPECT_EQ(firmware(0), "V59Z-0");
}

class Kxm59CodeLoadOverAgent : public Kxm59CodeLoad {
protected:
    void SetUp() override {
        Kxm59CodeLoad::SetUp();
        startAgent();
        runManager();
        ASSERT_NE(openForAutomation(), nullptr);
        pump();
        ASSERT_NE(frame(), nullptr);
        ASSERT_NE(frame()->m_session, nullptr);
    }
};

using PieceCountingSession = kxtest::SendNotingSession<kxm59::CSubsystemSession>;

TEST_F(Kxm59CodeLoadOverAgent, ATenThousandByteImageGoesInPiecesOf4096ThenTheMarker) {
    auto session = std::make_unique<PieceCountingSession>(kxm59::kxm59Profile(), kxwin::ConnectionType::Agent, "localhost", "lab");
    ASSERT_EQ(session->ValidatePassword("", 1), 1) << session->GetErrorTextRaw();
    PieceCountingSession& counted = *session;
    frame()->m_session = std::move(session);
    const std::string log = runLoad(user, frame(), writeFile("fw.img", image("V60Z-0", 10'000)), "test");
    EXPECT_NE(log.find("Update Controller Software was a SUCCESS."), std::string::npos) << log;
    ASSERT_EQ(counted.pieces.size(), 6u);
    EXPECT_EQ(counted.pieces[0].rfind("211|lab|", 0), 0u) << counted.pieces[0];
    EXPECT_EQ(std::vector<std::string>(counted.pieces.begin() + 1, counted.pieces.end()),
              (std::vector<std::string>{"4096", "4096", "1808", "<EoM>\n", "212|lab|\n"}));
}

TEST_F(Kxm59CodeLoadOverAgent, AnAgentAnsweringErrorGetsTheUpgradeNoticeAndNoFile) {
    agent.transferRefusal = "ERROR: unknown request 211";
    const std::string log = runLoad(user, frame(), writeFile("fw.img", image("V60Z-0", 10'000)), "test");
    const std::vector<std::string> wanted = {"ERROR: unknown request 211",
                                             "Agent on target system cannot execute code updates over the network.\r\n"
                                             "Please upgrade target system Agent to version 2.0 or greater.\r\n",
                                             "Update Controller Software FAILED."};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
    EXPECT_EQ(agent.transferBytes(), "");
}

TEST_F(Kxm59CodeLoadOverAgent, ARefusalEndedByTheMarkerEndsTheLoadAtOnce) {
    agent.transferRefusal = "Code load refused: another client holds the configuration lock";
    const std::string log = runLoad(user, frame(), writeFile("fw.img", image("V60Z-0", 10'000)), "test");
    const std::vector<std::string> wanted = {"Code load refused: another client holds the configuration lock<EoM>",
                                             "Update Controller Software FAILED."};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
    // The closing line follows the agent's answer on the next line.
    EXPECT_EQ(log.find("\r\n\r\nUpdate Controller Software"), std::string::npos) << log;
    // Stopped on the reply itself, not on the connection the agent closed after it.
    EXPECT_EQ(log.find("Socket Recv Error"), std::string::npos) << log;
    EXPECT_EQ(agent.transferBytes(), "");
}

TEST_F(Kxm59CodeLoadOverAgent, ThePathGoesWithoutItsDriveAndTheFileWholeThenTheMarker) {
    const std::string bytes = image("V60Z-0", 10'000);
    const std::string log = runLoad(user, frame(), writeFile("C:fw.img", bytes), "test");
    EXPECT_EQ(agent.transferArgument(), "fw.img:4096\n");
    EXPECT_EQ(agent.transferBytes(), bytes + "<EoM>\n");
    EXPECT_NE(log.find("Update Controller Software was a SUCCESS."), std::string::npos) << log;
    EXPECT_EQ(log.find("\r\n\r\nUpdate Controller Software"), std::string::npos) << log;
    EXPECT_EQ(log.find("vqmu"), std::string::npos) << log;
}

// Through torvel serving kxsim, both in processes of their own.
class Kxm59CodeLoadThroughTorvel : public kxtest::ThroughTorvel {
protected:
    const kxwin::ProgramProfile& profile() const override { return kxm59::kxm59Profile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<kxm59::CKxm59App>(); }
    std::string programName() const override { return "Kxm59Window"; }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxm59Subsystem(); }
};

TEST_F(Kxm59CodeLoadThroughTorvel, TheImageReachesThePairWhichReportsItsNewSoftware) {
    shortenCodeLoadWaits();
    agentModelType = 9;
    ASSERT_NO_FATAL_FAILURE(startEmulatorWith(kxsim::defaultKxm59Subsystem(), {"--restart-delay", "0"}));
    ASSERT_NO_FATAL_FAILURE(startAgent());
    ASSERT_NO_FATAL_FAILURE(connectByAutomation());
    // 10,000 bytes: for the window an image, for the agent a patch it types into the
    // controller's PTLD (the release, the patch number, its records, "0").
    std::string patch = "V59Z\n1\n";
    while (patch.size() + 65 + 2 <= 10'000) patch += std::string(64, 'A') + "\n";
    patch += std::string(10'000 - 2 - patch.size() - 1, 'B') + "\n0\n";
    ASSERT_EQ(patch.size(), 10'000u);
    const std::string log =
        runLoad(user, frame(), writeFile("fw.img", patch), kxtest::kPasskeyVectors[0].password);
    EXPECT_NE(log.find("Update Controller Software was a SUCCESS."), std::string::npos) << log;
    // Closing after the success rescanned: the pair reports its new software.
    EXPECT_EQ(frame()->m_session->GetModel().ThisController()->Get("Controller_Firmware"), "V59Z-1") << log;
    expectLockFree();
}

}  // namespace

namespace {

// A KXM26 controller (its address line names no device port) takes a patch through its PTLD
// utility, typed line by line, and restarts with the patch in its software.
TEST_F(Kxm59CodeLoad, AFamily26PatchGoesThroughThePtldUtilityLineByLine) {
    kxsim::Subsystem s = kxsim::defaultKxm59Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    for (kxsim::Controller& c : s.controllers) c.model = "KXM26";
    startScsiWith(s);
    ASSERT_EQ(frame()->m_session->GetModel().ThisController()->Get("Controller_Family"), "26");
    const std::string log = runLoad(user, frame(), writeFile("patch.txt", "V59Z\n1\n0A1B2C3D\n0\n"));
    const std::vector<std::string> wanted = {"Performing code patch\r\n", "Loading single controller: ZG80200290",
                                             "Reboot successful. Controller: ZG80200290 New Software: V59Z-1",
                                             "Update Controller Software was a SUCCESS"};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
    std::string sent;
    for (const auto& c : kxtest::commandTexts(*pair)) sent += "|" + c + "|";
    const std::vector<std::string> dialogue = {"|run ptld|", "|2|", "|1|", "|y|", "|V59Z|", "|1|", "|0A1B2C3D|",
                                               "|0|", "|restart this|"};
    EXPECT_EQ(kxtest::foundInOrder(sent, dialogue), dialogue) << sent;
    EXPECT_EQ(firmware(0), "V59Z-1");
}

}  // namespace
