// The older generation's controller chains against kxsim's KXB37 pair over the maintenance
// port: the sheet's chain with its SCSI-ID question, preferred-ID pause and restarts, and
// the host-port chain; the restarts' 100-second countdowns and the pause run on the test
// clock. Each case is checked by the commands the emulator logged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/classic/classic_fixture.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "window/classic/classic_command.h"
#include "window/classic/classic_tables.h"

namespace {

using kxwin::CControllerRecord;
using platform::ui::IDNO;
using platform::ui::IDOK;
using platform::ui::IDYES;
using Commands = std::vector<std::string>;
using Cli = classic::CHostPortCommands;

// The expected box text comes from the command class itself, so these cases check which question
// is asked and when, not its wording.
const std::string kScsiIdQuestion(Cli::kScsiIdQuestion);
// This question closes both chains, but No counts differently: the sheet's chain then returns -1,
// the host-port chain 1.
const std::string kAllQuestion(Cli::kAllChangesQuestion);
// After "restart other" the errors are cleared without an answer, which only the direct-SCSI
// link sends; the serial line sends "clear_errors cli" after "restart this" alone.
const Commands kRestartBoth = {"restart other", "restart this", "clear_errors cli"};
// Also the tail of kRestartBoth; it stands alone where the pair is single and no other controller
// can be restarted.
const Commands kRestartThis = {"restart this", "clear_errors cli"};

CControllerRecord controllerRecord() { return CControllerRecord(*classic::classicLayouts().controller); }

// The left operand is taken by value and extended, so the shared restart lists stay unchanged. It
// has to be written as Commands{...}, because a bare braced list cannot be an operand.
Commands operator+(Commands a, const Commands& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ClassicControllerApply : public kxtest::ClassicEmulated {
public:
    // One clock serves all cases of a test and is not set back between them, so elapsed time is
    // measured from a t0 taken in each case.
    kxtest::ManualClockScope clock;

    struct Case {
        const char* name;
        // Gets both records before the chain runs; what it sets here is the change that the
        // expected commands must reflect.
        std::function<void(CControllerRecord& self, CControllerRecord& other)> edit;
        bool single;
        std::vector<std::pair<int, std::string>> answers;  // the boxes in order
        // 1 when the chain goes through, -1 when it is refused or, in the sheet's chain, when the
        // last question is answered No. Commands already sent stay sent: the first sheet case
        // returns -1 after "set this id=(0,1)".
        int result;
        // Compared as a whole, so an extra, missing or reordered command fails the case.
        Commands sent;
        // One for each restarted controller: 2 for a dual pair, 1 for a single one, and left out
        // where nothing restarts.
        int countdowns = 0;
    };

    // Runs one chain per case on a fresh pair; `hostPorts` picks the host-port chain.
    void runCases(const std::vector<Case>& cases, bool hostPorts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            makePair([&](kxsim::Subsystem& s) {
                if (c.single) s.redundancy = kxsim::Redundancy::Single;
            });
            auto frame = scannedFrame();
            CControllerRecord self = controllerRecord(), other = controllerRecord();
            // The single flag has to be given twice, to the emulated subsystem above and to this
            // record, so that both describe the same pair.
            self.Set("Controller_Redundancy", c.single ? "" : "dual");
            c.edit(self, other);
            for (const auto& [answer, text] : c.answers) user.box(answer, text);
            const platform::Millis t0 = clock.clock().now();
            Cli cli(*frame);
            // The qualified names switch off virtual dispatch: the same object runs either its own
            // host-port chain or the one of its base class. Both records are passed even for a
            // single controller.
            const int result = hostPorts ? cli.Cli::ApplyControllerSettings({&self, &other}, "", nullptr)
                                         : cli.classic::CCliCommand::ApplyControllerSettings({&self, &other}, "", nullptr);
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
            // Each restart counts down from 100 to 0 under "Restarting CONTROLLER", a
            // second a step, on the test clock.
            EXPECT_EQ(frame->status.windows, c.countdowns);
            // The count includes both ends, 100 down to 0, so two countdowns give 202 titles and
            // none gives 0. This is an assertion because front() and back() below need a filled
            // list; a failure also skips the remaining cases.
            ASSERT_EQ(frame->status.titles.size(), static_cast<std::size_t>(c.countdowns) * 101);
            if (c.countdowns) {
                EXPECT_EQ(frame->status.titles.front(), "Waiting 100 seconds...");
                EXPECT_EQ(frame->status.titles.back(), "Waiting 0 seconds...");
                // A single status entry is expected even after two countdowns, although each opens
                // its own window.
                EXPECT_EQ(frame->status.statuses, Commands{"Restarting CONTROLLER"});
                // A lower bound in milliseconds: two countdowns must move the clock by at least
                // 202,000.
                EXPECT_GE(clock.clock().now() - t0, static_cast<platform::Millis>(c.countdowns) * 101 * 1000);
            }
            EXPECT_TRUE(pair->running(0));
            EXPECT_TRUE(user.done());
        }
    }
};

// The count is stored last and includes blank entries: {"0", "1", ""} stores "3", while the
// command expected from it names only 0 and 1.
void targets(CControllerRecord& r, const char* count, std::vector<std::string> ids) {
    kxtest::setList(r, count, ids);
    r.Set(count, std::to_string(ids.size()));
}

// Yes to the SCSI-ID question restarts at once and skips the final question; No goes on to it.
// Both come after the set commands, whereas an empty target list stops the chain before any
// command.
TEST_F(ClassicControllerApply, TheSheetsChain) {
    runCases(
        {
            {"targets 0, 1 and an empty third: the SCSI-ID question, then the final one",
             [](CControllerRecord& s, CControllerRecord&) { targets(s, "Controller_Scsi_Target_Num", {"0", "1", ""}); },
             false,
             {{IDNO, kScsiIdQuestion}, {IDNO, kAllQuestion}},
             -1,
             {"set this id=(0,1)"}},
            {"Yes to the SCSI-ID question restarts both and asks nothing more",
             [](CControllerRecord& s, CControllerRecord&) { targets(s, "Controller_Scsi_Target_Num", {"0", "1"}); },
             false,
             {{IDYES, kScsiIdQuestion}},
             1,
             Commands{"set this id=(0,1)"} + kRestartBoth,
             2},
            {"an empty target list is refused before anything is sent",
             [](CControllerRecord& s, CControllerRecord&) { targets(s, "Controller_Scsi_Target_Num", {"", ""}); },
             false,
             {{IDOK, "Choose at least one target ID"}},
             -1,
             {}},
            {"a dual pair's transfer rate goes to both; Yes restarts the other, then this",
             [](CControllerRecord& s, CControllerRecord&) { s.Set("Controller_Transfer_Rate", "10MHZ"); },
             false,
             {{IDYES, kAllQuestion}},
             1,
             Commands{"set this transfer_rate_requested=10MHZ", "set other transfer_rate_requested=10MHZ"} +
                 kRestartBoth,
             2},
            {"a single controller: this one only, and restarted alone",
             [](CControllerRecord& s, CControllerRecord&) { s.Set("Controller_Transfer_Rate", "10MHZ"); },
             true,
             {{IDYES, kAllQuestion}},
             1,
             Commands{"set this transfer_rate_requested=10MHZ"} + kRestartThis,
             1},
            {"time alone asks nothing; NOT SET sends nothing",
             [](CControllerRecord& s, CControllerRecord& o) {
                 // Time is taken from each controller's own record: it is not copied to the other
                 // one, as the transfer rate of a dual pair is.
                 s.Set("Controller_Time", "12-DEC-2026:10:00:00");
                 o.Set("Controller_Time", "NOT SET");
             },
             false,
             {},
             1,
             {"set this time=12-DEC-2026:10:00:00"}},
        },
        false);
}

// The preferred IDs wait 5 s on the platform clock after their command.
TEST_F(ClassicControllerApply, PreferredIdsPause) {
    makePair();
    auto frame = scannedFrame();
    CControllerRecord self = controllerRecord(), other = controllerRecord();
    // The blank in the middle is dropped without closing the list early, giving (0,2).
    targets(self, "Controller_Pref_Target_Num", {"0", "", "2"});
    const platform::Millis t0 = clock.clock().now();
    Cli cli(*frame);
    // No box is queued and no restart is expected, so the time measured below comes from the pause
    // and not from a countdown.
    EXPECT_EQ(cli.classic::CCliCommand::ApplyControllerSettings({&self, &other}, "", nullptr), 1);
    EXPECT_EQ(kxtest::changesSent(*pair), Commands{"set this preferred_id=(0,2)"});
    EXPECT_GE(clock.clock().now() - t0, 5000);
    EXPECT_TRUE(user.done());
}

// In a dual pair a QVTP class set on one record reaches both controllers, while path A goes only
// to the controller whose record holds it.
TEST_F(ClassicControllerApply, TheHostPortChain) {
    namespace k = kxwin::keys;
    runCases(
        {
            {"a QVTP change goes to this and other, then the question; Yes restarts both",
             [](CControllerRecord& s, CControllerRecord&) { s.Set(k::kQvtpAllocationClass, "7"); },
             false,
             {{IDYES, kAllQuestion}},
             1,
             Commands{"set this qvtp_allocation_class=7", "set other qvtp_allocation_class=7"} + kRestartBoth,
             2},
            {"a single controller: no set other, Yes restarts this only",
             [](CControllerRecord& s, CControllerRecord&) { s.Set(k::kMaximumHosts, "12"); },
             true,
             {{IDYES, kAllQuestion}},
             1,
             Commands{"set this maximum_hosts=12"} + kRestartThis,
             1},
            {"path A alone asks nothing",
             [](CControllerRecord& s, CControllerRecord&) { s.Set(classic::keys::kPathA, "enable"); },
             false,
             {},
             1,
             {"set this path_A"}},
            {"both arbitrations synchronous, the other id with its blank; No keeps them",
             [](CControllerRecord& s, CControllerRecord& o) {
                 // "disable" is sent as synchronous. Each record carries its own setting here, and
                 // this controller's command goes before the other's.
                 s.Set(classic::keys::kQlArbitration, "disable");
                 o.Set(classic::keys::kQlArbitration, "disable");
                 // Set on the other record alone, so there is no matching "set this id"; it is
                 // sent after both arbitration commands.
                 o.Set(k::kNodeNameWord5Again, "9");
             },
             false,
             {{IDNO, kAllQuestion}},
             1,
             {"set this ql_arbitration = synchronous", "set other ql_arbitration = synchronous", "set other id =9"}},
        },
        true);
}

}  // namespace
