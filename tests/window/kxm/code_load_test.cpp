// KxmWindow's "Controller Software Code Load/Patch" from its menu command, on the test clock:
// over direct SCSI to the emulated KXM48 pair in this process (one controller after the
// other, the preferred IDs handed over and back, patch and load told apart by the file's
// size), through the small agent (211 and 212), and refused on a serial line.
#include "tests/window/kxm/program_fixture.h"

#include <algorithm>

#include "tests/support/test_support.h"
#include "tests/window/kxm59/code_load_run.h"
#include "tests/window/session/code_load_files.h"
#include "window/kxm59/kxm59_code_load.h"
#include "window/session/transport.h"
#include "window/ui/ids/code_load_ids.h"

namespace ui = platform::ui;

namespace {

std::string image(const std::string& revision, std::size_t size) { return kxtest::firmwareImage(revision, size); }
std::string imageFile(const std::string& revision, std::size_t size) {
    return kxtest::codeLoadFile("fw.img", image(revision, size));
}

// The family's connection object whose transport notes the commands sent without waiting
// for an answer (a restarting controller records nothing of them).
class NoWaitNotingSession : public kxm::CSubsystemSession {
public:
    using kxm::CSubsystemSession::CSubsystemSession;
    std::vector<std::string> noWait;

protected:
    std::unique_ptr<kxwin::CTransport> MakeTransport() override {
        struct Noting : kxwin::CTransport {
            Noting(kxwin::ConnectionType type, std::vector<std::string>& seen) : kxwin::CTransport(type), seen(seen) {}
            std::optional<std::string> ExecuteNoWait(const std::string& command) override {
                seen.push_back(command);
                return kxwin::CTransport::ExecuteNoWait(command);
            }
            std::vector<std::string>& seen;
        };
        auto transport = std::make_unique<Noting>(GetType(), noWait);
        transport->SetLimits(kxm::CSubsystemSession::MakeTransport()->GetLimits());
        return transport;
    }
};

class KxmCodeLoad : public kxtest::KxmProgram {
protected:
    void startScsiWith(kxsim::Redundancy redundancy) {
        kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
        s.redundancy = redundancy;
        usePair(s);
        startScsi();
    }
    std::string firmware(int slot) {
        return pair->with([slot](kxsim::Subsystem& s) { return s.controllers[slot].firmware; });
    }
    std::vector<int> preferred(int slot) {
        return pair->with([slot](kxsim::Subsystem& s) { return s.controllers[slot].ports[0].preferredTargets; });
    }
    std::string sentText() {
        std::string all;
        for (const std::string& c : changesSent()) all += c + "\n";
        return all;
    }
};

// The dialog as this program shows it, over the pair's direct-SCSI connection.
TEST_F(KxmCodeLoad, TheDialogShowsTheControllersAndTheirSoftware) {
    startScsiWith(kxsim::Redundancy::Dual);
    std::string caption, label, self, other, revision;
    user.dialog(kxm59::CCodeLoadDlg::kTemplateId)
        .then([&](ui::Dialog& d) {
            caption = d.text();
            self = d.itemText(kxwin::code_load_ids::IDC_THIS_SERIAL);
            other = d.itemText(kxwin::code_load_ids::IDC_OTHER_SERIAL);
            revision = d.itemText(kxwin::code_load_ids::IDC_THIS_REVISION);
            label = d.picture();
        })
        .cancel();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(caption, "Controller Software Code Load/Patch");
    EXPECT_NE(label.find("Load software to controllers:"), std::string::npos) << label;
    EXPECT_NE(label.find("Code Load/Patch Status"), std::string::npos) << label;
    EXPECT_EQ(self, "ZG80400031");
    EXPECT_EQ(other, "ZG80400038");
    EXPECT_EQ(revision, "V48Z-1");
    EXPECT_TRUE(changesSent().empty());
}

// A dual pair: both controllers loaded one after the other, the first one's preferred IDs
// handed to its partner while it restarts and given back after the second; the rescan after
// Close shows the new software, and the connection keeps the transcript.
TEST_F(KxmCodeLoad, ADualPairLoadsBothControllersAndGetsItsPreferredIdsBack) {
    startScsiWith(kxsim::Redundancy::Dual);
    const std::vector<int> before = preferred(0);
    ASSERT_EQ(before, (std::vector<int>{0, 2, 4, 6}));
    const std::string log = kxtest::runCodeLoad(user, frame(), imageFile("V49A-0", 10'000));
    const std::vector<std::string> wanted = {"Attempt to codeload, Device: PhysicalDrive0",
                                             "Performing code load\r\n",
                                             "Loading first controller: ZG80400031\r\n",
                                             "Reboot successful. Controller: ZG80400031 New Software: V49A-0",
                                             "Loading second controller: ZG80400038\r\n",
                                             "Reboot successful. Controller: ZG80400038 New Software: V49A-0",
                                             "Update Controller Software was a SUCCESS"};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
    EXPECT_EQ(firmware(0), "V49A-0");
    EXPECT_EQ(firmware(1), "V49A-0");
    const std::vector<std::string> handOver = {"set this nopref", "set other pref=(0,2,4,6)"};
    EXPECT_EQ(kxtest::foundInOrder(sentText(), handOver), handOver) << sentText();
    EXPECT_EQ(preferred(0), before);
    EXPECT_EQ(frame()->m_session->GetModel().ThisController()->Get("Controller_Firmware"), "V49A-0");
    EXPECT_EQ(frame()->m_session->GetCodeLoadTranscript(), log);
}

// Below 10,000 bytes a file is a patch: "restart this" follows it and the first look at the
// restarting controller comes after 60 s; from 10,000 bytes on it is a load, with no restart
// command and 180 s before the first look.
TEST_F(KxmCodeLoad, TheFilesSizeTellsAPatchFromALoad) {
    struct Case {
        std::size_t size;
        const char* performing;
        bool restartSent;
        platform::Millis least, below;
    } cases[] = {
        {9'999, "Performing code patch\r\n", true, 60'000, 180'000},
        {10'000, "Performing code load\r\n", false, 180'000, 300'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        startScsiWith(kxsim::Redundancy::Single);
        auto noting = std::make_unique<NoWaitNotingSession>(kxm::kxmProfile(), kxwin::ConnectionType::Scsi,
                                                             frame()->m_connectionName, "");
        noting->SetFrame(frame());
        ASSERT_NE(noting->Scan(), nullptr);
        NoWaitNotingSession& session = *noting;
        frame()->m_session = std::move(noting);
        pair->clearCommands();
        const platform::Millis t0 = clock.clock().now();
        const std::string log = kxtest::runCodeLoad(user, frame(), imageFile("V49A-0", c.size));
        const platform::Millis took = clock.clock().now() - t0;
        const std::vector<std::string> wanted = {c.performing, "Loading single controller: ZG80400031\r\n",
                                                 "Update Controller Software was a SUCCESS"};
        EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
        EXPECT_EQ(std::count(session.noWait.begin(), session.noWait.end(), "restart this\r"), c.restartSent ? 1 : 0)
            << ::testing::PrintToString(session.noWait);
        EXPECT_EQ(sentText().find("pref"), std::string::npos) << sentText();
        EXPECT_GE(took, c.least);
        EXPECT_LT(took, c.below);
        app.reset();
        platform::detachScsiPort(scsiPort);
        scsiPort = -1;
    }
}

// The old revision after the restart fails the load; the comparison is of whole revisions,
// so a new revision that the old one merely contains is a new one.
TEST_F(KxmCodeLoad, WholeRevisionsAreCompared) {
    struct Case {
        const char* old;
        const char* loaded;
        bool updated;
    } cases[] = {{"V48Z-1", "V48Z-1", false}, {"V48Z-12", "V48Z-1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
        s.redundancy = kxsim::Redundancy::Single;
        s.controllers[0].firmware = c.old;
        usePair(s);
        startScsi();
        const std::string log = kxtest::runCodeLoad(user, frame(), imageFile(c.loaded, 10'000));
        EXPECT_EQ(log.find("Controller Software did not update, old software: ") == std::string::npos, c.updated)
            << log;
        EXPECT_NE(log.find(c.updated ? "was a SUCCESS" : "was a FAILURE"), std::string::npos) << log;
        app.reset();
        platform::detachScsiPort(scsiPort);
        scsiPort = -1;
    }
}

// A controller that cannot even be reached while it restarts is waited for until its serial
// number comes back; one that never comes back ends the wait after 600 s.
TEST_F(KxmCodeLoad, TheRestartWaitEndsOnTheSerialNumberOrAtItsLimit) {
    struct Case {
        const char* what;
        platform::Millis restartDelay;
        bool neverReturns;
        const char* line;
    } cases[] = {
        {"back after 400 s", 400'000, false, "Reboot successful. Controller: ZG80400031 New Software: V49A-0"},
        {"never back", 0, true, "Timeout Error, controller: ZG80400031\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kxsim::Subsystem s = kxsim::defaultKxm48Subsystem();
        s.redundancy = kxsim::Redundancy::Single;
        if (c.restartDelay) s.restartDelayMs = c.restartDelay;
        usePair(s);
        startScsi();
        kxsim::Faults f = pair->faults(0);
        f.neverReturns = c.neverReturns;
        f.goneWhileDown = true;
        pair->setFaults(0, f);
        const platform::Millis t0 = clock.clock().now();
        const std::string log = kxtest::runCodeLoad(user, frame(), imageFile("V49A-0", 10'000));
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find("did not update"), std::string::npos) << log;
        // The 600 s count from the wait's start, the 180 s before the first look among them.
        if (c.neverReturns) {
            EXPECT_GE(clock.clock().now() - t0, 600'000);
            EXPECT_LT(clock.clock().now() - t0, 780'000);
        }
        app.reset();
        platform::detachScsiPort(scsiPort);
        scsiPort = -1;
    }
}

TEST_F(KxmCodeLoad, AMultibusPairIsRefusedBeforeAnythingIsSent) {
    startScsiWith(kxsim::Redundancy::Multibus);
    const std::string log = kxtest::runCodeLoad(user, frame(), imageFile("V49A-0", 10'000));
    const std::vector<std::string> wanted = {"Multibus failover mode is not supported for firmware update\r\n",
                                             "Update Controller Software was a FAILURE"};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
    EXPECT_TRUE(changesSent().empty()) << sentText();
    EXPECT_EQ(firmware(0), "V48Z-1");
}

// The path is the file edit's first line, at most 1,023 characters of it: the load opens that
// file and names it in the transcript (a multibus pair then ends it before anything is sent).
TEST_F(KxmCodeLoad, ThePathIsTheFirstLineOfTheFileEditUpTo1023Characters) {
    startScsiWith(kxsim::Redundancy::Multibus);
    for (const kxtest::TypedPath& c : kxtest::firstLinePaths(imageFile("V49A-0", 10'000), "fw.img")) {
        SCOPED_TRACE(c.typed.size());
        const std::string log = kxtest::runCodeLoad(user, frame(), c.typed);
        EXPECT_NE(log.find("software file: " + c.opened + "\r\nMultibus failover mode"), std::string::npos) << log;
    }
    EXPECT_TRUE(changesSent().empty()) << sentText();
}

// An empty image is no patch: it is refused in the error box alone, which names the file and
// why, before anything is written or a controller restarts; the transcript stays empty.
TEST_F(KxmCodeLoad, AnEmptyImageIsRefusedBeforeAnythingIsSent) {
    startScsiWith(kxsim::Redundancy::Dual);
    const std::string path = kxtest::codeLoadFile("empty.img", "");
    const std::string log = kxtest::runRefusedCodeLoad(
        user, frame(), path, "Error reading image file: " + path + "\nThe file is empty: it holds no image.");
    EXPECT_EQ(log, "");
    EXPECT_TRUE(changesSent().empty()) << sentText();
    EXPECT_EQ(firmware(0), "V48Z-1");
    EXPECT_TRUE(pair->running(0));
}

TEST_F(KxmCodeLoad, TheSerialLineIsRefused) {
    startSerial();
    user.box(ui::IDOK, "Controller Software Update not supported in SERIAL mode.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_TRUE(changesSent().empty());
}

// Through the agent: 211 with the path and piece size, the file whole, the marker, 212; an
// agent that refuses the 211 ends the load at once with nothing sent.
TEST_F(KxmCodeLoad, ThroughTheAgentTheFileGoesWithRequests211And212) {
    struct Case {
        const char* refusal;
        const char* last;
        bool transferred;
    } cases[] = {
        {"", "Update Controller Software was a SUCCESS.", true},
        {"Code load refused: another client holds the configuration lock", "Update Controller Software FAILED.", false},
    };
    startAgent();
    runManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        agent.transferRefusal = c.refusal;
        ASSERT_NE(automate(2, "localhost", "lab", "Tessaly for localhost, lab"), nullptr);
        pump();
        ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
        const std::string bytes = image("V49A-0", 10'000);
        const std::string before = agent.transferBytes();
        const std::string log = kxtest::runCodeLoad(user, frame(), kxtest::codeLoadFile("C:fw.img", bytes), "test");
        EXPECT_NE(log.find(c.last), std::string::npos) << log;
        // The closing line follows the agent's last answer on the next line.
        EXPECT_EQ(log.find("\r\n\r\nUpdate Controller Software"), std::string::npos) << log;
        EXPECT_EQ(log.find("Socket Recv Error"), std::string::npos) << log;
        // The file's bytes are compared whole, not printed.
        EXPECT_TRUE(agent.transferBytes() == (c.transferred ? before + bytes + "<EoM>\n" : before));
        if (c.transferred) {
            EXPECT_EQ(agent.transferArgument(), "fw.img:4096\n");
        }
        app.reset();
    }
}

}  // namespace
