// KxmWindow's controller chain against kxsim's KXM48 pair over the maintenance port: the
// target IDs with their question, one host function per target (or one for all), the
// preferred IDs and their pause, the allocation class of this controller, the mirrored cache
// that restarts the pair itself, and the restarts of a dual pair; every countdown and pause
// runs on the test clock, and each case is checked by the commands the emulator logged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/kxm/kxm_fixture.h"
#include "window/classic/classic_tables.h"

namespace {

using kxwin::CControllerRecord;
using platform::ui::IDNO;
using platform::ui::IDOK;
using platform::ui::IDYES;
using Texts = std::vector<std::string>;
using Cli = kxm::CCliCommand;

const std::string kScsiIdQuestion(Cli::kScsiIdQuestion);
const std::string kAllQuestion(Cli::kAllChangesQuestion);
const std::string kMirroredQuestion(Cli::kMirroredQuestion);
// The other controller goes first and this one last, with a clear_errors after each restart. The
// log is compared as one ordered list, so a chain that swaps them fails the cases that use this.
const Texts kRestartBoth = {"restart other", "clear_errors cli", "restart this", "clear_errors cli"};
const Texts kRestartThis = {"restart this", "clear_errors cli"};
const Texts kBothCountdowns = {"Restarting Other CONTROLLER", "Restarting This CONTROLLER"};

// The left operand is taken by value and grown, so the shared constants stay unchanged. A bare
// braced list cannot be an operand, which is why the cases write Texts in front of it.
Texts operator+(Texts a, const Texts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The second argument is the name of the count field, such as Controller_Scsi_Target_Num, not that
// of the entries.
void list(CControllerRecord& r, const char* count, const Texts& ids) { kxtest::setList(r, count, ids); }

class KxmControllerApply : public kxtest::KxmEmulated {
public:
    kxtest::ManualClockScope clock;

    // The rows fill this by position, so a new field belongs at the end with a default; put
    // anywhere else it shifts the values of the existing rows.
    struct Case {
        const char* name;
        std::function<void(CControllerRecord& self, CControllerRecord& other)> edit;
        bool single;
        std::vector<std::pair<int, std::string>> answers;  // the boxes in order
        // In these cases 1 means that commands went out and the chain reached its end, 0 that
        // nothing was sent, and -1 that it stopped at a No to the final question or at the refused
        // target list. A -1 does not mean an untouched pair: commands may have gone out before the
        // question.
        int result;
        Texts sent;
        Texts countdowns = {};     // the status of each countdown
        // A countdown shows both its start and 0, so 200 seconds make 201 titles, and the cases
        // reckon a full second for each of them.
        int seconds = 200;         // each countdown's start
        // In milliseconds: two countdowns from 200 give 2 * 201 * 1000 = 402000, and the pause
        // after the preferred IDs gives 5000.
        platform::Millis least = 0;  // the test clock's least advance
        std::function<void(kxsim::Subsystem&)> check = {};  // the pair afterwards
    };

    // Each row gets its own pair, scan and records, so no setting leaks into the next one. A
    // failed ASSERT returns from this function and so skips the rows that remain.
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            makePair([&](kxsim::Subsystem& s) {
                if (c.single) s.redundancy = kxsim::Redundancy::Single;
            });
            // A serial line left over from before is stopped, taken off COM9 and then released, in
            // that order, so that the scan below does not start on top of it.
            if (serial) {
                serial->stop();
                platform::detachVirtualSerialLine("COM9");
                serial.reset();
            }
            auto frame = scannedFrame();
            // The records start from the bare layout and not from the scan, so the chain is given
            // just what the row sets. That is how the allocation class row can expect a single
            // command.
            CControllerRecord self(*classic::classicLayouts().controller), other(*classic::classicLayouts().controller);
            // This must match the redundancy given to the simulated pair above, or the record
            // would describe a different subsystem.
            self.Set("Controller_Redundancy", c.single ? "single" : "dual");
            c.edit(self, other);
            for (const auto& [answer, text] : c.answers) user.box(answer, text);
            // Read after the scan, so that time spent scanning cannot help a row to reach its
            // least advance.
            const platform::Millis t0 = clock.clock().now();
            Cli cli(*frame);
            // This controller's record comes first. The other one is passed for a single
            // controller too, where the expected commands still address this one alone.
            EXPECT_EQ(cli.ApplyControllerSettings({&self, &other}, "", nullptr), c.result);
            EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
            EXPECT_EQ(frame->status.windows, static_cast<int>(c.countdowns.size()));
            EXPECT_EQ(frame->status.statuses, c.countdowns);
            // An ASSERT, because front and back below are undefined on an empty list. The titles
            // of all countdowns are gathered in one list, so two countdowns from 200 need 402.
            ASSERT_EQ(frame->status.titles.size(), c.countdowns.size() * static_cast<std::size_t>(c.seconds + 1));
            if (!c.countdowns.empty()) {
                EXPECT_EQ(frame->status.titles.front(), "Waiting " + std::to_string(c.seconds) + " seconds...");
                EXPECT_EQ(frame->status.titles.back(), "Waiting 0 seconds...");
            }
            EXPECT_GE(clock.clock().now() - t0, c.least);
            EXPECT_TRUE(pair->running(0));
            if (c.check) pair->with([&](kxsim::Subsystem& s) { c.check(s); return 0; });
            EXPECT_TRUE(user.done());
        }
    }
};

// A Yes to the SCSI-ID question restarts the pair at once and the final question is not asked; a
// No leads on to the final question, whose No ends with -1 and no restart. The preferred IDs and
// the allocation class ask nothing.
TEST_F(KxmControllerApply, TheChainsSteps) {
    runCases({
        {"targets: Yes to the SCSI-ID question restarts the other, then this, 200 s each",
         [](CControllerRecord& s, CControllerRecord&) { list(s, "Controller_Scsi_Target_Num", {"0", "1", "2"}); },
         false,
         {{IDYES, kScsiIdQuestion}},
         1,
         Texts{"set this id=(0,1,2)"} + kRestartBoth,
         kBothCountdowns,
         200,
         2 * 201 * 1000},
        {"one host function for all targets: one command",
         [](CControllerRecord& s, CControllerRecord&) {
             list(s, "Controller_Scsi_Target_Num", {"0", "1"});
             // A single entry stands for the whole controller, so the command carries no target:
             // host_function=B, although two targets are set.
             list(s, "Controller_Host_Functionality_Num", {"B"});
         },
         false,
         {{IDNO, kScsiIdQuestion}, {IDNO, kAllQuestion}},
         -1,
         {"set this id=(0,1)", "set this host_function=B"}},
        {"a host function per target, an empty one skipped",
         [](CControllerRecord& s, CControllerRecord&) {
             list(s, "Controller_Scsi_Target_Num", {"0", "1", "2"});
             // Entries pair with the targets by position: A goes to 0 and B to 2, and the empty
             // middle one drops out without moving B up.
             list(s, "Controller_Host_Functionality_Num", {"A", "", "B"});
         },
         false,
         {{IDNO, kScsiIdQuestion}, {IDNO, kAllQuestion}},
         -1,
         {"set this id=(0,1,2)", "set this host_function=(0,A)", "set this host_function=(2,B)"}},
        {"a preferred count of 0 sends nothing",
         [](CControllerRecord& s, CControllerRecord&) { list(s, "Controller_Pref_Target_Num", {}); },
         false, {}, 0, {}},
        {"preferred IDs, then the pause",
         [](CControllerRecord& s, CControllerRecord&) { list(s, "Controller_Pref_Target_Num", {"1", "", "3"}); },
         false, {}, 1, {"set this preferred_id=(1,3)"}, {}, 200, 5000},
        {"a preferred count with an empty first entry",
         [](CControllerRecord& s, CControllerRecord&) { list(s, "Controller_Pref_Target_Num", {"", "3"}); },
         false, {}, 1, {"set this nopreferred_id"}, {}, 200, 5000},
        {"the allocation class alone: this controller, no question",
         [](CControllerRecord& s, CControllerRecord&) { s.Set("Controller_Allocation_Class", "3"); },
         false, {}, 1, {"set this allocation_class=3"}},
        {"an empty target list is refused before anything is sent",
         [](CControllerRecord& s, CControllerRecord&) { list(s, "Controller_Scsi_Target_Num", {"", ""}); },
         false,
         {{IDOK, "Choose at least one target ID"}},
         -1,
         {}},
        {"a single controller's transfer rate: this one only, restarted alone",
         [](CControllerRecord& s, CControllerRecord&) { s.Set("Controller_Transfer_Rate", "10"); },
         true,
         {{IDYES, kAllQuestion}},
         1,
         Texts{"set this transfer_rate_requested=10"} + kRestartThis,
         {"Restarting This CONTROLLER"},
         200,
         201 * 1000},
    });
}

// The mirrored cache of family "48": Yes sends it and counts 90 s while the pair restarts
// itself, then clears the errors; no final question follows. No sends nothing.
TEST_F(KxmControllerApply, TheMirroredCacheRestartsThePairItself) {
    runCases({
        {"Yes",
         [](CControllerRecord& s, CControllerRecord&) {
             s.Set("Controller_Family", "48");
             s.Set("Controller_Mirror_Cache", "disable");
         },
         false,
         {{IDYES, kMirroredQuestion}},
         1,
         {"set this nomirrored_cache", "clear_errors cli"},
         {"Restarting CONTROLLER: changing Mirrored Cache setting"},
         90,
         91 * 1000,
         [](kxsim::Subsystem& s) { EXPECT_FALSE(s.controllers[0].mirroredCache); }},
        {"No",
         [](CControllerRecord& s, CControllerRecord&) {
             // The result is 0 and not the -1 of a No to the final question, since this question
             // concerns one setting.
             s.Set("Controller_Family", "48");
             s.Set("Controller_Mirror_Cache", "enable");
         },
         false,
         {{IDNO, kMirroredQuestion}},
         0,
         {}},
        {"another family",
         [](CControllerRecord& s, CControllerRecord&) {
             // The same setting as in the row before, but for this family it is neither asked
             // about nor sent.
             s.Set("Controller_Family", "26");
             s.Set("Controller_Mirror_Cache", "enable");
         },
         false, {}, 0, {}},
    });
}

}  // namespace
