// KxbWindow's "Controller Software Patch Load" through the scripted user on the test clock:
// over a unit's drive letter to the emulated KXB37 pair in this process (its PTLD utility,
// WRITE BUFFER, the restart waits, the preferred IDs handed over and back), and through a
// small agent (211 and 212, the configuration lock given back once).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "sim/scsi/controller_backend.h"
#include "tests/support/test_support.h"
#include "tests/window/classic/classic_fixture.h"
#include "tests/window/session/code_load_files.h"
#include "window/classic/classic_code_load.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/security_check_ids.h"

namespace {

namespace ui = platform::ui;
using classic::CCodeLoadDlg;
namespace ids = classic::code_load_ids;

std::string image(const std::string& revision, std::size_t size) { return kxtest::firmwareImage(revision, size); }
std::string writeFile(const std::string& name, const std::string& bytes) { return kxtest::codeLoadFile(name, bytes); }

class ClassicCodeLoad : public kxtest::ClassicEmulated {
protected:
    void SetUp() override {
        ClassicEmulated::SetUp();
        kxwin::registerSharedResources(classic::classicProfile());
        CCodeLoadDlg::RegisterResources();
    }
    // The dialog run: the file, Start Update, the boxes; its result, transcript and caption.
    int run(kxwin::CSubsystemSession& session, const std::string& path, const std::string& password = {}) {
        user.dialog(CCodeLoadDlg::kTemplateId)
            .set(ids::IDC_FILE, path)
            .click(ids::IDC_START_UPDATE)
            .then([this](ui::Dialog& d) {
                log = static_cast<CCodeLoadDlg&>(d).GetLog();
                caption = d.text();
            })
            .cancel();
        user.box(ui::IDOK, "All I/O to the subsystem must be HALTED");
        for (const std::string& text : refusals) user.box(ui::IDOK, text);
        if (!password.empty())
            user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, password).ok();
        const int result = classic::MakeCodeLoadDialog(session, nullptr)->DoModal();
        EXPECT_TRUE(user.done()) << user.pending();
        return result;
    }
    std::string firmware(int slot) {
        return pair->with([slot](kxsim::Subsystem& s) { return s.controllers[slot].firmware; });
    }
    std::string sent() {
        std::string all;
        for (const std::string& c : kxtest::commandTexts(*pair)) all += "|" + c + "|";
        return all;
    }
    std::string log, caption;
    // The boxes the load answers with, after its question.
    std::vector<std::string> refusals;
};

// Over the drive letter: a dual pair is loaded one controller after the other and gets its
// preferred IDs back; a single controller is loaded once and no "set" is sent; a file below
// 10,000 bytes is a patch, typed line by line into the controller's PTLD (family "26").
TEST_F(ClassicCodeLoad, OverTheDriveLetterTheImageOrPatchReachesEveryController) {
    kxtest::ManualClockScope clock;
    struct Case {
        const char* what;
        bool dual;
        std::string bytes;
        std::vector<std::string> wanted;
        std::vector<std::string> dialogue;
        const char* revision;
    };
    // The release, the patch number, its records and "0": 9,999 bytes.
    std::string patch = "V37B\n3\n";
    while (patch.size() + 65 + 2 <= 9'999) patch += std::string(64, 'A') + "\n";
    patch += std::string(9'999 - 2 - patch.size() - 1, 'B') + "\n0\n";
    ASSERT_EQ(patch.size(), 9'999u);
    const std::vector<Case> cases = {
        {"dual, 10,000 bytes", true, image("V38A-0", 10'000),
         {"Attempt to codeload, Device: ", "Performing code load\r\n", "Loading first controller: ",
          "Reboot successful. Controller: ", "New Software: V38A-0", "Loading second controller: ",
          "Update Controller Software was a SUCCESS"},
         {"|run ptld|", "|1|", "|1|", "|y|", "|set this nopref|", "|run ptld|", "|1|", "|1|", "|y|", "|set other pref="},
         "V38A-0"},
        {"single, 10,000 bytes", false, image("V38A-0", 10'000),
         {"Performing code load\r\n", "Loading single controller: ", "New Software: V38A-0",
          "Update Controller Software was a SUCCESS"},
         {"|run ptld|", "|1|", "|1|", "|y|"},
         "V38A-0"},
        {"single, 9,999 bytes", false, patch,
         {"Performing code patch\r\n", "Loading single controller: ", "New Software: V37B-3",
          "Update Controller Software was a SUCCESS"},
         {"|run ptld|", "|2|", "|1|", "|y|", "|V37B|", "|3|", "|0|", "|restart this|"},
         "V37B-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makePair([&](kxsim::Subsystem& s) {
            if (!c.dual) s.redundancy = kxsim::Redundancy::Single;
        });
        auto session = driveLetterSession();
        const auto preferred = [this] {
            return pair->with([](kxsim::Subsystem& s) { return s.controllers[0].ports[0].preferredTargets; });
        };
        const std::vector<int> preferredBefore = preferred();
        ASSERT_EQ(run(*session, writeFile("fw.img", c.bytes)), ui::IDOK) << log;
        // The first controller's preferred IDs went to its partner while it restarted and came
        // back after the second.
        EXPECT_EQ(preferred(), preferredBefore);
        EXPECT_EQ(caption, "Controller Software Patch Load");
        EXPECT_EQ(kxtest::foundInOrder(log, c.wanted), c.wanted) << log;
        EXPECT_EQ(kxtest::foundInOrder(sent(), c.dialogue), c.dialogue) << sent();
        if (!c.dual) {
            EXPECT_EQ(sent().find("|set "), std::string::npos) << sent();
        }
        if (c.revision) {
            EXPECT_EQ(firmware(0), c.revision);
            if (c.dual) {
                EXPECT_EQ(firmware(1), c.revision);
            }
        }
        EXPECT_EQ(session->GetCodeLoadTranscript(), log);
    }
}

// The restart wait of a single controller after a load: the 600 s limit counts from before
// the 180 s pause; a "sho this" that gets no reply at all ends the wait, and a revision that
// the old one holds is no new revision.
TEST_F(ClassicCodeLoad, TheRestartWaitEndsOnSilenceOnTheSerialOrAtItsLimit) {
    kxtest::ManualClockScope clock;
    struct Case {
        const char* what;
        platform::Millis restartDelay;
        bool neverReturns, goneWhileDown;
        const char* revision;
        std::vector<std::string> wanted;
        const char* absent;
        platform::Millis atLeast, below;
    };
    const std::vector<Case> cases = {
        {"back after 400 s", 400'000, false, false, "V38A-0",
         {"Waiting for reboot of controller: ZG71200012.  This may take up to 3 minutes.\r\n",
          "Reboot successful. Controller: ZG71200012 New Software: V38A-0\r\n",
          "Update Controller Software was a SUCCESS"},
         "Timeout", 400'000, 600'000},
        // The drive cannot be opened while the controller is down: no reply, and the model
        // still holds the old revision.
        {"no reply while down", 400'000, false, true, "V38A-0",
         {"Waiting for reboot of controller: ZG71200012.",
          "Controller Software did not update, old software: V37B-2new firmware: V37B-2\r\n",
          "Update Controller Software was a FAILURE"},
         "Timeout", 180'000, 200'000},
        {"empty replies for ever", 0, true, false, "V38A-0",
         {"Waiting for reboot of controller: ZG71200012.", "Timeout Error, controller: ZG71200012\r\n",
          "Update Controller Software was a FAILURE"},
         "did not update", 600'000, 620'000},
        {"a revision the old one holds", 0, false, false, "V37B",
         {"Controller Software did not update, old software: V37B-2new firmware: V37B\r\n",
          "Update Controller Software was a FAILURE"},
         "Reboot successful", 180'000, 200'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makePair([&](kxsim::Subsystem& s) {
            s.redundancy = kxsim::Redundancy::Single;
            if (c.restartDelay) s.restartDelayMs = c.restartDelay;
        });
        kxsim::Faults f = pair->faults(0);
        f.neverReturns = c.neverReturns;
        f.goneWhileDown = c.goneWhileDown;
        pair->setFaults(0, f);
        auto session = driveLetterSession();
        const platform::Millis started = platform::tickCount();
        run(*session, writeFile("fw.img", image(c.revision, 10'000)));
        const platform::Millis took = platform::tickCount() - started;
        EXPECT_EQ(kxtest::foundInOrder(log, c.wanted), c.wanted) << log;
        EXPECT_EQ(log.find(c.absent), std::string::npos) << log;
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.below);
    }
}

// A patch line longer than 1,022 characters with its line end is refused in a box that
// names the file and the line, before anything reaches the controller; the transcript stays
// empty.
TEST_F(ClassicCodeLoad, APatchWithAnOverlongLineIsRefusedBeforeAnythingIsSent) {
    kxtest::ManualClockScope clock;
    struct Case {
        std::string line;
        bool refused;
    };
    const std::vector<Case> cases = {{std::string(1021, 'A') + "\n", false}, {std::string(1022, 'A') + "\n", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.size());
        makePair([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Single; });
        const std::string patch = "V37B\n3\n" + c.line + "0\n";
        const std::string path = writeFile("long.pat", patch);
        auto session = driveLetterSession();
        refusals.clear();
        if (c.refused) {
            refusals.push_back("Error in patch file " + path +
                               ": line 3 is longer than 1022 characters.\nNothing was sent to the controller.");
        }
        run(*session, path);
        if (c.refused) {
            EXPECT_EQ(log, "");
            // Only the dialog's own look at the controllers.
            EXPECT_EQ(sent(), "|sho this||sho other|");
            EXPECT_EQ(firmware(0), "V37B-2");
        } else {
            EXPECT_EQ(log.find("Error in patch file"), std::string::npos) << log;
            const std::vector<std::string> lines = {"|run ptld|", "|2|", "|1|", "|y|", "|V37B|", "|3|"};
            EXPECT_EQ(kxtest::foundInOrder(sent(), lines), lines) << sent();
        }
    }
}

// The path is the file edit's first line, at most 1,023 characters of it: the load opens that
// file and names it in the transcript (a multibus pair then ends it before anything is sent).
TEST_F(ClassicCodeLoad, ThePathIsTheFirstLineOfTheFileEditUpTo1023Characters) {
    makePair([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Multibus; });
    auto session = driveLetterSession();
    for (const kxtest::TypedPath& c : kxtest::firstLinePaths(writeFile("fw.img", image("V38A-0", 10'000)), "fw.img")) {
        SCOPED_TRACE(c.typed.size());
        run(*session, c.typed);
        EXPECT_NE(log.find("software file: " + c.opened + "\r\nMultibus failover mode"), std::string::npos) << log;
    }
    EXPECT_EQ(sent(), "|sho this||sho other||sho this||sho other||sho this||sho other|");
}

class ClassicCodeLoadOverAgent : public ClassicCodeLoad {
protected:
    void SetUp() override {
        ClassicCodeLoad::SetUp();
        makePair();
        session = this->ClassicEmulated::session(2);
        ASSERT_EQ(session->ValidatePassword("", 1), 1) << session->GetErrorTextRaw();
    }
    int releases() {
        const auto all = agent.requests();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [](const std::string& r) {
            return r.rfind("202|SUB1|", 0) == 0;
        }));
    }
    std::unique_ptr<kxwin::CSubsystemSession> session;
};

// The lock the agent took with 211 is asked back when the load ends, and at once before that
// when the load (212) fails; the answer of an agent that freed it itself shows no box.
TEST_F(ClassicCodeLoadOverAgent, TheLockIsGivenBackAtTheEndAndWhenTheLoadFails) {
    struct Case {
        const char* what;
        std::string transferAnswer;
        std::vector<std::string> texts;
        int result;
        const char* last;
        int releases;
    };
    const std::vector<Case> cases = {
        {"loaded", "", {"Performing code load", "Success.  Write buffer of codeload file"}, ui::IDOK,
         "Update Controller Software was a SUCCESS.", 1},
        {"refused by the controller", "", {"Performing code load", "Error: Firmware did not update"}, ui::IDCANCEL,
         "Update Controller Software FAILED.", 2},
        // No 212 is sent: only the 202 frees the subsystem.
        {"file refused", "Error: while transfering codeload file", {}, ui::IDCANCEL,
         "Update Controller Software FAILED.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        agent.transferAnswer = c.transferAnswer;
        agent.codeLoadTexts = c.texts;
        const int before = releases();
        const std::string bytes = image("V38A-0", 4'097);
        EXPECT_EQ(run(*session, writeFile("C:fw.img", bytes), "test"), c.result);
        EXPECT_EQ(agent.transferArgument(), "fw.img:4096\n");
        EXPECT_EQ(agent.transferBytes(), bytes + "<EoM>\n");
        EXPECT_NE(log.find(c.last), std::string::npos) << log;
        // The closing line follows the agent's last answer, with no blank line between.
        EXPECT_EQ(log.find("\r\n\r\nUpdate Controller Software"), std::string::npos) << log;
        EXPECT_EQ(releases(), before + c.releases);
        EXPECT_EQ(agent.lockHolder("SUB1"), 0);
        for (const auto& box : user.boxes()) EXPECT_EQ(box.text.find("Release"), std::string::npos) << box.text;
        EXPECT_EQ(session->GetCodeLoadTranscript(), log);
    }
}

// A load ended before the agent took the lock asks it back all the same: after a refused
// login (the program's own connection is then logged in at view level again), and after an
// agent too old for software loads, which answers "ERROR" and gets the upgrade text.
TEST_F(ClassicCodeLoadOverAgent, ALoadRefusedBefore211AsksTheLockBackAtItsEnd) {
    struct Case {
        const char* what;
        const char* password;
        const char* refusal;
        std::vector<std::string> wanted;
        int releases;
    };
    const std::vector<Case> cases = {
        {"wrong password", "nope", "", {"Password validation error\r\n", "Update Controller Software FAILED."}, 1},
        // This agent ends the connection after its refusal: the 202 reaches nobody.
        {"agent too old", "test", "ERROR: unknown request 211",
         {"ERROR: unknown request 211",
          "Agent on target system cannot execute code updates over the network.\r\n"
          "Please upgrade target system Agent to version 2.0 or greater.\r\n",
          "Update Controller Software FAILED."},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        agent.transferRefusal = c.refusal;
        const int before = releases();
        EXPECT_EQ(run(*session, writeFile("fw.img", image("V38A-0", 10'000)), c.password), ui::IDCANCEL);
        EXPECT_EQ(kxtest::foundInOrder(log, c.wanted), c.wanted) << log;
        EXPECT_EQ(agent.transferBytes(), "");
        EXPECT_EQ(releases(), before + c.releases);
        for (const auto& box : user.boxes()) EXPECT_EQ(box.text.find("Release"), std::string::npos) << box.text;
        if (c.refusal[0] == '\0') {
            // The program's own connection is logged in at view level again.
            EXPECT_EQ(session->GetAccessLevel(), kxwin::CSubsystemSession::kView);
            EXPECT_TRUE(session->ExecuteCommand("sho this").has_value()) << session->GetErrorTextRaw();
        }
    }
}

}  // namespace
