// The code-load dialog over direct SCSI against an emulated pair in this process, run through
// the scripted user with every wait of the procedure shortened.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/controller/controller_pair.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "sim/scsi/controller_backend.h"
#include "tests/support/test_support.h"
#include "tests/window/session/fake_agent.h"
#include "tests/window/session/session_user.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/session/subsystem_session.h"
#include "window/ui/applet_resources.h"
#include "window/ui/code_load_dlg.h"
#include "window/ui/ids/code_load_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace {

namespace ui = platform::ui;
using kxwin::CCodeLoadDlg;

// Runs the code-load dialog over two paths, direct SCSI and a host agent, and judges each load by
// the dialog's log, its result and what reached the other end. SetUp shortens the waits; makePair
// then builds the emulated pair, attaches it as a SCSI port and opens the session, so it has to
// come before run, which dereferences that session. run queues the user's answers first and then
// blocks in DoModal while they are played. The derived agent fixture keeps the file helpers but
// puts a fake agent between the session and the pair.
class CodeLoadOverScsi : public ::testing::Test {
protected:
    // The waits fall into three groups: plain pauses drop to 1, poll intervals to 10, and the
    // limits stay at 8000. The limits have to leave room for the emulated restart, so they are not
    // cut down like the pauses.
    void SetUp() override {
        platform::overrideSetting("KX_SCSI_SG", "off");
        for (const char* wait : {"CodeLoadSecond", "CodeLoadPtldPause", "CodeLoadRebootWait", "CodeLoadShutdownSettle",
                                 "CodeLoadRestartAfterBox"})
            platform::overrideSetting(std::string("KX_WAIT_") + wait, "1");
        for (const char* wait : {"CodeLoadUnitReadyPoll", "CodeLoadRebootPoll", "CodeLoadPrimaryPoll"})
            platform::overrideSetting(std::string("KX_WAIT_") + wait, "10");
        for (const char* wait : {"CodeLoadRebootLimit", "CodeLoadPrimaryLimit", "CodeLoadShutdownLimit"})
            platform::overrideSetting(std::string("KX_WAIT_") + wait, "8000");
        kxwin::registerSharedResources(kxwin::kxr59Profile());
    }
    void TearDown() override {
        // Port 0 counts as attached; -1 means that makePair never got as far as attaching one.
        if (scsiPort >= 0) platform::detachScsiPort(scsiPort);
    }
    // The change is applied to the default subsystem before the pair is built from it. A test that
    // needs another serial or redundancy passes it here, so the session already meets the changed
    // pair when it opens.
    void makePair(const std::function<void(kxsim::Subsystem&)>& change = {}) {
        kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
        s.restartDelayMs = 100;
        if (change) change(s);
        pair = std::make_shared<kxsim::ControllerPair>(s);
        auto front = kxsim::makePairScsiFront(pair);
        auto reg = platform::attachScsiPort(front->port(), {{{0, 0, 0}, true, false}, {{0, 1, 0}, true, false}});
        // Stored before the assertion below, so that TearDown detaches the port even when the
        // assertion returns early.
        scsiPort = reg.port;
        // The fixture keeps its own share of the front, because the local one ends with this
        // method while the port stays in use.
        scsiFront = front;
        ASSERT_FALSE(reg.names.empty());
        session = std::make_unique<kxwin::CSubsystemSession>(kxwin::kxr59Profile(), kxwin::ConnectionType::Scsi, reg.names[0].name, "");
        // Drops what opening the session may have sent, so that commandTexts starts with the
        // commands of the load.
        pair->clearCommands();
    }
    // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the path is returned. Binary mode keeps the line ends of a patch text as given.
    std::string file(const std::string& bytes) {
        const std::string path = platform::joinPath(kxtest::scratchFolder("codeload"), "fw.img");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string image(const std::string& revision, std::size_t size) {
        auto b = sim::scsi::makeFirmwareImage(revision, size);
        return std::string(b.begin(), b.end());
    }
    // Runs the dialog: the file chosen, Start Update, the boxes answered; its result and log.
    int run(const std::string& path, bool dual, bool restartBox, std::string* log) {
        // The log is copied while the dialog is still open, since the dialog object is gone once
        // run returns. The script leaves through Cancel after a success as well as after a
        // failure; DoModal still returns IDOK for the first and IDCANCEL for the second, so the
        // result tells how the load ended.
        user.dialog(CCodeLoadDlg::kTemplateId)
            .set(kxwin::code_load_ids::IDC_FILE, path)
            .click(kxwin::code_load_ids::IDC_START_UPDATE)
            .then([log](ui::Dialog& d) { *log = static_cast<CCodeLoadDlg&>(d).GetLog(); })
            .cancel();
        // The boxes are queued in the order in which the dialog shows them; the question whether
        // to continue is expected for a dual pair only.
        if (dual) user.box(ui::IDYES, "Do you want to continue?");
        user.box(ui::IDOK, "All I/O to the subsystem must be HALTED");
        if (restartBox) user.box(ui::IDOK, "To restore dual-controller operation");
        CCodeLoadDlg dlg(*session);
        return dlg.DoModal();
    }
    std::vector<std::string> commandTexts() {
        std::vector<std::string> texts;
        for (const auto& c : pair->commands()) texts.push_back(c.text);
        return texts;
    }
    // Reads the emulator's own state, not the log, so a load that merely reports success does not
    // pass. Slot 0 is the controller that the session talks to first.
    std::string firmware(int slot) {
        return pair->with([slot](kxsim::Subsystem& s) { return s.controllers[slot].firmware; });
    }

    kxtest::SessionUser user;
    std::shared_ptr<kxsim::ControllerPair> pair;
    std::shared_ptr<sim::scsi::ControllerScsiFront> scsiFront;
    // Declared after the pair and the front, so it is destroyed before them.
    std::unique_ptr<kxwin::CSubsystemSession> session;
    int scsiPort = -1;
};


// Both passes must leave their mark in the log, in order: the first controller is loaded, restarts
// and reports its new firmware, then it is shut down and the other one goes through the same
// steps.
TEST_F(CodeLoadOverScsi, DualPairLoadsFirstThenShutsItDownAndLoadsTheSecond) {
    makePair();
    std::string log;
    // At 10,000 bytes the file is loaded as code; the patch test below uses 9,999 bytes and gets
    // the patch dialogue instead.
    EXPECT_EQ(run(file(image("V87A", 10'000)), true, true, &log), ui::IDOK);
    // "Done rebooting" and the success line stand here twice because the search goes forward
    // through the log: the second entry needs a second occurrence, from the second controller's
    // pass.
    const std::vector<std::string> wanted = {
        "Attempt to codeload, Device: ",
        "Loading controller ZG80900183. The vqmu alarm may sound",
        "Waiting for reboot of controller: ZG80900183",
        "Done rebooting",
        "Success!!! Controller Software updated, old software: V86P-0 new firmware: V87A",
        "Shutting down primary controller: ZG80900183",
        "Loading controller ZG80900190",
        "Done rebooting",
        "Success!!! Controller Software updated",
        "Waiting 3 minutes for the controller to restart",
        "Update Controller Software was a SUCCESS"};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
    EXPECT_EQ(firmware(0), "V87A");
    EXPECT_EQ(firmware(1), "V87A");
}

TEST_F(CodeLoadOverScsi, SingleControllerRunsOnePassWithoutTheRestartBox) {
    // Redundancy is the only change, so the missing question, restart box and shutdown all follow
    // from it.
    makePair([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Single; });
    std::string log;
    EXPECT_EQ(run(file(image("V87A", 10'000)), false, false, &log), ui::IDOK);
    EXPECT_EQ(kxtest::foundInOrder(log, {"Loading controller ZG80900183", "Done rebooting", "Success!!!",
                            "Update Controller Software was a SUCCESS"})
                  .size(),
              4u)
        << log;
    // With no second controller to hand over to, the shutdown step has to be left out altogether.
    EXPECT_EQ(log.find("Shutting down"), std::string::npos);
    EXPECT_EQ(firmware(0), "V87A");
}

// The default serials, such as ZG80900183, have ten characters. This one has nine and is refused
// after the two opening boxes, so the restart box is not queued.
TEST_F(CodeLoadOverScsi, ANineCharacterSerialStopsBeforeAnythingIsSent) {
    makePair([](kxsim::Subsystem& s) { s.controllers[0].serial = "ZG8090018"; });
    std::string log;
    EXPECT_EQ(run(file(image("V87A", 10'000)), true, false, &log), ui::IDCANCEL);
    EXPECT_NE(log.find("Error: Invalid primary controller name: ZG8090018"), std::string::npos) << log;
    EXPECT_NE(log.find("Update Controller Software was a FAILURE"), std::string::npos) << log;
    // Show commands are allowed, because the dialog has to read the serial before it can refuse
    // it. A command with any other beginning would mean that the load had started.
    for (const auto& c : commandTexts()) EXPECT_TRUE(c.starts_with("sho")) << c;
    EXPECT_EQ(firmware(0), "V86P-0");
}

// An empty image would run the patch dialogue and restart the controller for nothing: it is
// refused in a box that names the file and why, and the log keeps the refusal.
TEST_F(CodeLoadOverScsi, AnEmptyImageIsRefusedBeforeAnythingIsSent) {
    makePair();
    const std::string path = file("");
    std::string log;
    // The script is written out here because run has no place for the refusal box that follows the
    // two opening ones.
    user.dialog(CCodeLoadDlg::kTemplateId)
        .set(kxwin::code_load_ids::IDC_FILE, path)
        .click(kxwin::code_load_ids::IDC_START_UPDATE)
        .then([&log](ui::Dialog& d) { log = static_cast<CCodeLoadDlg&>(d).GetLog(); })
        .cancel();
    user.box(ui::IDYES, "Do you want to continue?");
    user.box(ui::IDOK, "All I/O to the subsystem must be HALTED");
    user.box(ui::IDOK, "Error reading image file: " + path + "\nThe file is empty: it holds no image.");
    CCodeLoadDlg dlg(*session);
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    // The whole log is compared, so nothing else may have been written to it. The box breaks its
    // lines with a bare line feed, the log with carriage return and line feed, and the log's last
    // line is ended too.
    EXPECT_EQ(log, "Error reading image file: " + path + "\r\nThe file is empty: it holds no image.\r\n");
    // Proves that the refusal box really came up: an expected box that was not shown would still
    // be pending.
    EXPECT_TRUE(user.done()) << user.pending();
    for (const auto& c : commandTexts()) EXPECT_TRUE(c.starts_with("sho")) << c;
    EXPECT_EQ(firmware(0), "V86P-0");
    EXPECT_TRUE(pair->running(0));
}

TEST_F(CodeLoadOverScsi, AShortFileRunsThePatchDialogue) {
    makePair([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Single; });
    // The first two lines come back later as answers in the dialogue: V86P names the firmware that
    // the patch is for, and 1 turns V86P-0 into V86P-1.
    std::string patch = "V86P\n1\n";
    while (patch.size() < 9'999) patch += std::string(99, 'B') + "\n";
    patch.resize(9'999);
    patch.back() = '\n';
    std::string log;
    EXPECT_EQ(run(file(patch), false, false, &log), ui::IDOK);
    EXPECT_EQ(kxtest::foundInOrder(log, {"Attempt to code patch", "Running patch utility on controller ZG80900183",
                            "Rebooting controller", "Success!!! Controller Software updated, old software: V86P-0 "
                                                    "new firmware: V86P-1",
                            "Update Controller Software was a SUCCESS"})
                  .size(),
              5u)
        << log;
    // Bars on both sides of each command make "|1|" match the answer 1 alone and not a digit
    // inside a longer command.
    std::string sent;
    for (const auto& c : commandTexts()) sent += "|" + c + "|";
    // These are the utility's start, the answers to its prompts and the restart that puts the
    // patch into effect. Other commands may lie between them; only the order counts.
    const std::vector<std::string> dialogue = {"|run ptld|", "|2|", "|1|", "|y|", "|V86P|", "|1|", "|0|",
                                               "|restart this|"};
    EXPECT_EQ(kxtest::foundInOrder(sent, dialogue), dialogue);
}

// The same dialog with the session connected to a fake agent on the loopback address. The agent
// hands plain commands to controller 0 of an emulated pair, while logins and file transfers are
// played by the agent itself, so the load's outcome is set through the agent's fields.
class CodeLoadOverAgent : public CodeLoadOverScsi {
protected:
    void SetUp() override {
        // The base step comes first for the shortened waits and the shared resources; makePair is
        // not called, so no SCSI port is attached.
        CodeLoadOverScsi::SetUp();
        platform::overrideSetting("KX_WAIT_AgentRequestPause", "5");
        platform::overrideSetting("KX_WAIT_AgentClosePause", "5");
        pair = std::make_shared<kxsim::ControllerPair>(kxsim::defaultKxr59Subsystem());
        agent.subsystems = {{"SUB1"}};
        // Set before the agent starts, so that its first request already finds a pair to answer
        // it. A command without a reply is answered with an empty string.
        agent.onCommand = [this](const std::string&, const std::string& command) {
            return pair->execute(0, command, "agent").value_or(std::string());
        };
        agent.start();
        session = std::make_unique<kxwin::CSubsystemSession>(kxwin::kxr59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "SUB1");
        // The dialog starts from a session that is already logged in at level 1 without a
        // password; the load then asks for its own.
        ASSERT_EQ(session->ValidatePassword("", 1), 1);
    }
    // Does without the base step, as there is no port to detach.
    void TearDown() override { agent.stop(); }
    // Hides the base's run: the pair here is dual, so the question is always queued, and the
    // security dialog follows the halt warning.
    int run(const std::string& path, bool restartBox, std::string* log, const std::string& password = "test") {
        user.dialog(CCodeLoadDlg::kTemplateId)
            .set(kxwin::code_load_ids::IDC_FILE, path)
            .click(kxwin::code_load_ids::IDC_START_UPDATE)
            .then([log](ui::Dialog& d) { *log = static_cast<CCodeLoadDlg&>(d).GetLog(); })
            .cancel();
        user.box(ui::IDYES, "Do you want to continue?");
        user.box(ui::IDOK, "All I/O to the subsystem must be HALTED");
        user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, password).ok();
        if (restartBox) user.box(ui::IDOK, "To restore dual-controller operation");
        CCodeLoadDlg dlg(*session);
        return dlg.DoModal();
    }
    kxtest::FakeAgent agent;
};

TEST_F(CodeLoadOverAgent, ImageGoesWholeUnderItsNameWithoutTheDrive) {
    const std::string bytes = image("V87A", 10'000);
    // The colon makes the file look as if it carried a drive letter, and the name sent to the
    // agent has to start after it.
    const std::string path = platform::joinPath(kxtest::scratchFolder("codeload"), "C:fw.img");
    std::ofstream(path, std::ios::binary) << bytes;
    std::string log;
    EXPECT_EQ(run(path, false, &log), ui::IDOK);
    EXPECT_EQ(agent.transferArgument(), "fw.img:4096\n");
    // The 10,000 bytes arrive unchanged and are followed by the end marker, which is no part of
    // the image.
    EXPECT_EQ(agent.transferBytes(), bytes + "<EoM>\n");
    const std::vector<std::string> wanted = {"Attempt to codeload, Host: 127.0.0.1   Subsystem: SUB1   Software file: ",
                                             "Begin file transfer<EoM>", "Success. Download of codeload file: fw.img",
                                             "Performing code load", "Success.  Write buffer",
                                             "\r\nUpdate Controller Software was a SUCCESS."};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
    auto requests = agent.requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), "212|SUB1|\n"), requests.end());
}

TEST_F(CodeLoadOverAgent, AnEmptyImageIsNeverAnnouncedToTheAgent) {
    const std::string path = file("");
    user.dialog(CCodeLoadDlg::kTemplateId)
        .set(kxwin::code_load_ids::IDC_FILE, path)
        .click(kxwin::code_load_ids::IDC_START_UPDATE)
        .cancel();
    user.box(ui::IDYES, "Do you want to continue?");
    user.box(ui::IDOK, "All I/O to the subsystem must be HALTED");
    user.box(ui::IDOK, "Error reading image file: " + path + "\nThe file is empty: it holds no image.");
    CCodeLoadDlg dlg(*session);
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(user.done()) << user.pending();
    // Request 211 announces the file. The refusal has to come before it, so that the agent is not
    // left waiting for bytes.
    for (const std::string& request : agent.requests()) EXPECT_EQ(request.rfind("211|", 0), std::string::npos) << request;
}

// The shut-down text split over two pieces is still found (once); a failure after it ends
// with the restart box and the FAILED line, and Close cancels.
TEST_F(CodeLoadOverAgent, ASplitShutdownMarkerAndAFailureShowTheRestartBox) {
    // The second and third pieces join to "Shutting down first dual redundant controller.", so
    // neither holds the whole text that the dialog looks for.
    agent.codeLoadTexts = {"Performing code load", "Shutting down first dual", " redundant controller. ZG80900183",
                           "Error: Firmware did not update.  Old firmware: V86P-0 new firmware: V86P-0"};
    std::string log;
    EXPECT_EQ(run(file(image("V86P-0", 20'000)), true, &log), ui::IDCANCEL);
    EXPECT_NE(log.find("Error: Firmware did not update."), std::string::npos) << log;
    const std::vector<std::string> wanted = {"Shutting down first dual", " (The vqmu alarm may sound)",
                                             "Waiting 3 minutes for controller to restart",
                                             "Update Controller Software FAILED."};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
    // The first and the last occurrence are the same one, so the note was added once and not again
    // for the second piece.
    EXPECT_EQ(log.find("(The vqmu alarm may sound)"), log.rfind("(The vqmu alarm may sound)"));
    auto box = platform::ui::Transcript::lastBox();
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find("Update Controller Software FAILED."), std::string::npos) << box->text;
}

// A load the agent refuses at the login leaves the session's own connection logged in at view
// level: the next command of the program still reaches the subsystem.
TEST_F(CodeLoadOverAgent, ALoadRefusedAtTheLoginLeavesTheConnectionAtViewLevel) {
    struct Case {
        const char* password;
        int grantedLevel;
    };
    // Two ways to be refused: the first has a bad password, the second a good one for which the
    // agent grants only level 1, too low for a load.
    for (const Case& c : {Case{"wrong", 2}, Case{"test", 1}}) {
        SCOPED_TRACE(c.password);
        agent.grantedLevel = c.grantedLevel;
        std::string log;
        EXPECT_EQ(run(file(image("V87A", 10'000)), false, &log, c.password), ui::IDCANCEL);
        const std::vector<std::string> wanted = {"Password validation error\r\n", "Update Controller Software FAILED."};
        EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
        ASSERT_FALSE(agent.loginAnswers().empty());
        // The last login the agent answered gave level 1, so the connection was not left in the
        // state of the failed attempt.
        EXPECT_EQ(agent.loginAnswers().back().rfind("1 ", 0), 0u) << agent.loginAnswers().back();
        EXPECT_EQ(session->GetAccessLevel(), kxwin::CSubsystemSession::kView);
        const auto reply = session->ExecuteCommand("sho this");
        // A real command shows that the connection still works, which the stored access level
        // alone would not prove.
        ASSERT_TRUE(reply) << session->GetErrorTextRaw();
        EXPECT_NE(reply->find("KXR59"), std::string::npos) << *reply;
        EXPECT_EQ(agent.transferBytes(), "");
    }
}

// The agent's answers to 211 arrive cut inside their end marker: the marker is found in the
// text joined since the request, so a refusal ends the load at once and a go-ahead starts it.
TEST_F(CodeLoadOverAgent, TheAnswerTo211IsJudgedWhole) {
    agent.splitReplies = true;
    struct Case {
        const char* refusal;
        std::vector<std::string> wanted;
        bool sent;
    };
    // An empty refusal lets the transfer go ahead. The log's "<Eo" is where the first piece of the
    // answer was cut.
    const Case cases[] = {
        {"Code load refused: the subsystem is busy",
         {"Code load refused: the subsystem is busy<Eo", "Update Controller Software FAILED."},
         false},
        {"", {"Begin file transfer<Eo", "Success. Download of codeload file", "Update Controller Software was a SUCCESS."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        agent.transferRefusal = c.refusal;
        const std::string bytes = image("V87A", 10'000);
        std::string log;
        (void)run(file(bytes), false, &log);
        EXPECT_EQ(kxtest::foundInOrder(log, c.wanted), c.wanted) << log;
        // A dialog that missed the split marker would go on waiting for more text and end with
        // this error.
        EXPECT_EQ(log.find("Socket Recv Error"), std::string::npos) << log;
        EXPECT_EQ(agent.transferBytes(), c.sent ? bytes + "<EoM>\n" : std::string());
    }
}

}  // namespace
