// KxnWindow's host-path chain against kxsim's KXN37 pair over the maintenance port: the
// setters in the chain's order, the restart question after the changes that need one, the
// first refusal ending the chain, and Yes restarting the other controller only where there
// is one. The restarts' 100-second countdowns run on the test clock; each case is checked by
// the commands the emulator logged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "tests/window/kxn/kxn_fixture.h"

namespace {

using kxwin::CControllerRecord;
using platform::ui::IDNO;
using platform::ui::IDOK;
using platform::ui::IDYES;
using Commands = std::vector<std::string>;
namespace shared = kxwin::keys;

// Put together from the composer's own constants, so a new wording there needs no change here. The
// cases expect this box once, after all settings are sent, however many of them need a restart.
const std::string kQuestion =
    std::string(kxn::CHostPortCommands::kAllChangesQuestion) + std::string(kxn::CHostPortCommands::kRestartQuestionEnd);
// The other controller is restarted before this one. The logs are compared whole, so this order is
// part of what is checked.
const Commands kRestartBoth = {"restart other", "restart this", "clear_errors cli"};
const Commands kRestartThis = {"restart this", "clear_errors cli"};

// Lets a case write its settings followed by a restart list. Commands is only an alias of a
// standard vector, so the operator is found because it is declared in this namespace, not through
// its argument's type.
Commands operator+(Commands a, const Commands& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Table-driven fixture: a case edits two blank controller records, and runCases applies them
// through the composer and compares the result, the command log and the number of countdown
// windows.
class KxnControllerApply : public kxtest::KxnEmulated {
public:
    // A member, so it is in force for the whole test body; the restart countdowns then pass
    // without real waiting.
    kxtest::ManualClockScope clock;

    struct Case {
        const char* name;
        std::function<void(CControllerRecord& self, CControllerRecord& other)> edit;
        bool single;
        std::vector<std::pair<int, std::string>> answers;  // the boxes in order
        // As the cases show: 1 when the settings were applied, even if the restart is declined, 0
        // when there was nothing to send, -1 when a refusal ended the chain.
        int result;
        Commands sent;
        int restarts = 0;
        // Handed over beside the two records, because its command, "set failedset autospare",
        // addresses neither controller.
        std::string autospare = {};
    };

    // Each case gets a new pair and a newly scanned frame, so no setting, logged command or window
    // count carries over to the next.
    void runCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            makePair([&](kxsim::Subsystem& s) {
                // Has to be set while the pair is being made, as the frame scans it right
                // afterwards.
                if (c.single) s.redundancy = kxsim::Redundancy::Single;
            });
            auto frame = scannedKxnFrame();
            // The sheet's edited records: only what the user changed.
            CControllerRecord self(*classic::classicLayouts().controller), other(*classic::classicLayouts().controller);
            c.edit(self, other);
            // The answers are queued before the call, since the boxes come up while
            // ApplyControllerSettings is running.
            for (const auto& [answer, text] : c.answers) user.box(answer, text);
            auto cli = frame->MakeComposer();
            // The position in the list decides the target: the first record becomes "set this",
            // the second "set other".
            EXPECT_EQ(cli->ApplyControllerSettings({&self, &other}, c.autospare, nullptr), c.result);
            EXPECT_EQ(kxtest::changesSent(*pair), c.sent);
            EXPECT_EQ(frame->status.windows, c.restarts);
            EXPECT_TRUE(user.done()) << user.pending();
            // Whatever was restarted must be running again by the end. With a single controller
            // there is no second one to look at.
            EXPECT_TRUE(pair->running(0));
            if (!c.single) {
                EXPECT_TRUE(pair->running(1));
            }
        }
    }
};

// A node ID or a cache policy brings up the question, while a host path alone does not. The logs
// must match exactly, down to the blank in "set other id =3".
TEST_F(KxnControllerApply, TheChainsOrderQuestionAndRestarts) {
    runCases({
        {"only the other controller's node: its command with the blank, then the question; Yes restarts both",
         [](CControllerRecord&, CControllerRecord& o) { o.Set(shared::kNodeNameWord5, "3"); },
         false,
         {{IDYES, kQuestion}},
         1,
         Commands{"set other id =3"} + kRestartBoth,
         2},
        {"only the host path: no question",
         [](CControllerRecord& s, CControllerRecord&) { s.Set(shared::kHostPath, "disable"); },
         false,
         {},
         1,
         {"set this nopath"}},
        {"both host paths, case ignored: no question",
         [](CControllerRecord& s, CControllerRecord& o) {
             // Capitals give the same command as small letters would: "set this path".
             s.Set(shared::kHostPath, "ENABLE");
             o.Set(shared::kHostPath, "disable");
         },
         false,
         {},
         1,
         {"set this path", "set other nopath"}},
        {"only the cache policy: its command needs a restart; No keeps it applied",
         [](CControllerRecord& s, CControllerRecord&) { s.Set("Controller_Cache_Policy", "B"); },
         false,
         {{IDNO, kQuestion}},
         1,
         {"set this cache_policy=B"}},
        {"a refused node ID: its box, then nothing (no cache UPS, no question)",
         [](CControllerRecord& s, CControllerRecord&) {
             // The value is not checked before sending: "set this id=9" is in the log and the
             // refusal comes back from the controller.
             s.Set(shared::kNodeNameWord5, "9");
             // The chain would send this right after the node ID, as the next case shows, so its
             // absence from the log proves that the chain stopped.
             s.Set("Controller_Cache_Ups", "disable");
         },
         false,
         {{IDOK, "ID must be 0 to Max Nodes - 1"}},
         -1,
         {"set this id=9"}},
        {"every setting, in the chain's order",
         [](CControllerRecord& s, CControllerRecord& o) {
             s.Set(shared::kNodeNameWord5, "4");
             s.Set("Controller_Cache_Ups", "disable");
             s.Set("Controller_Time", "12-DEC-2026:10:00:00");
             // Set in this controller's record only, yet sent to both, as are the two allocation
             // classes below.
             s.Set(shared::kMaximumHosts, "3");
             s.Set(shared::kBrtpAllocationClass, "5");
             s.Set(shared::kQvtpAllocationClass, "6");
             s.Set(shared::kHostPath, "disable");
             s.Set(shared::kNodeNameWord1, "NODEA");
             // Node names differ per controller, so each record supplies its own and neither is
             // copied across.
             o.Set(shared::kNodeNameWord1, "NODEB");
             s.Set("Controller_Cache_Policy", "A");
             s.Set("Controller_Cache_Timer", "30");
         },
         false,
         {{IDNO, kQuestion}},
         1,
         {"set failedset autospare", "set this id=4", "set this nocache_ups", "set this time=12-DEC-2026:10:00:00",
          "set this maximum_hosts=3", "set other maximum_hosts=3", "set this brtp_allocation_class=5",
          "set other brtp_allocation_class=5", "set this qvtp_allocation_class=6", "set other qvtp_allocation_class=6",
          "set this nopath", "set this scs_nodename=NODEA", "set other scs_nodename=NODEB",
          "set this cache_policy=A", "set this cache_flush_timer=30"},
         0,
         "enable"},
        {"nothing changed: nothing sent, nothing asked",
         [](CControllerRecord&, CControllerRecord&) {},
         false,
         {},
         0,
         {}},
    });
}

// A single controller has no other to take a setting or a restart: the maximum hosts and
// the allocation classes go to this one only, and Yes restarts this one only.
TEST_F(KxnControllerApply, ASingleControllerIsSetAndRestartedAlone) {
    runCases({
        {"maximum hosts and the node: this controller only; Yes restarts it alone",
         [](CControllerRecord& s, CControllerRecord&) {
             s.Set(shared::kMaximumHosts, "2");
             s.Set(shared::kBrtpAllocationClass, "7");
             // Edited last but sent first: the chain's order decides, not the order of the edits.
             // No "set other" command may appear for the two settings above.
             s.Set(shared::kNodeNameWord5, "5");
         },
         true,
         {{IDYES, kQuestion}},
         1,
         Commands{"set this id=5", "set this maximum_hosts=2", "set this brtp_allocation_class=7"} + kRestartThis,
         1},
    });
}

}  // namespace
