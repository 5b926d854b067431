// The association dialogs: "Add Association" and "Association properties" through the real
// host agent (torvel and kxsim in processes of their own, the commands under the agent's
// lock), and a refused command part-way through Add Association through the fake agent.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/ascii_text.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/association_dialogs.h"
#include "window/ui/ids/add_association_ids.h"
#include "window/ui/ids/association_properties_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace ui = platform::ui;
using namespace kxwin;
namespace add_ids = add_association_ids;
namespace props_ids = association_properties_ids;

namespace {

// The built-in pair with three remote copy sets in no association and D2, on a mirrorset
// that no host sees, fit to be a log unit.
kxsim::Subsystem threeFreeSets() {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    // The built-in associations would hold some of the sets, and a set in an association cannot be
    // offered to another one.
    s.associations.clear();
    for (const char* unit : {"D3", "D4"}) {
        kxsim::RemoteCopySet rc = s.remoteCopySets[0];
        // The name follows from the digit of the unit: D3 gives RC2 and D4 gives RC3, beside the
        // built-in RC1. A further unit in the list would also be named RC3, so this line has to
        // change with it.
        rc.name = std::string("RC") + (unit[1] == '3' ? "2" : "3");
        rc.unit = unit;
        // Replaces the targets instead of adding to them, because the copied set still carries
        // those of the first set. For D3 the target becomes BUILDNG2\D3.
        rc.targets = {{std::string("BUILDNG2\\") + unit, "NORMAL"}};
        s.remoteCopySets.push_back(rc);
    }
    for (kxsim::Unit& u : s.units)
        if (u.name == "D2") u.access = "None";
    return s;
}

// The commands are compared in lower case, so the tests can write the expected ones in the
// dialogs' own spelling. The list is taken by value, which leaves the caller's copy unchanged.
std::vector<std::string> lowered(std::vector<std::string> v) {
    for (std::string& s : v) s = platform::asciiLowered(s);
    return v;
}

// Ties the window to real processes and separates the traffic of the start from that of the test:
// startWith() remembers how long the log was, and sent() reads from there on.
class AssociationsThroughTorvel : public kxtest::ThroughTorvel {
protected:
    // The checks in here are fatal only for this function. Callers therefore wrap it in
    // ASSERT_NO_FATAL_FAILURE, or they would go on with a null view.
    void startWith(const kxsim::Subsystem& s) {
        // The order matters: the named start probes the agent at once and then scans, so the
        // emulator and the agent must both be up before it.
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(s));
        startAgent();
        ASSERT_TRUE(start({"-n", "localhost", "lab"})) << torvel->output();
        view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(view, nullptr);
        // Taken last, when the first scan is over, so nothing sent by the start counts as work of
        // the test.
        mark = received().size();
    }
    // Only queues the password. The dialog opens later, when something first asks for modify
    // access, so this call has to come before that point.
    void grantModify() {
        user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password).ok();
    }
    // Holds the commands that change something. The rescan after them is not in this list, which
    // is why scansSince() counts it separately.
    std::vector<std::string> sent() { return changesSince(mark); }
    int scansSince(std::size_t from) {
        // One local copy is taken so that both iterators belong to the same list. The start index
        // must come from an earlier size of the same log, or it would lie past the end.
        const auto all = received();
        return static_cast<int>(std::count(all.begin() + static_cast<long>(from), all.end(), "sho this"));
    }
    // Gives a pointer into the session's model, or null for an unknown name. Look it up after the
    // command under test, and do not keep it across a rescan.
    const CAssociationRecord* association(const std::string& name) {
        for (const auto& entry : frame()->m_session->GetModel().associations)
            if (entry.second.Name() == name) return &entry.second;
        return nullptr;
    }
    void stop() {
        // Shuts down from the client inwards: first the window with its connection, then the
        // agent, then the emulator that the agent talks to. The exit codes are checked so that a
        // crash in either process does not pass unseen.
        app.reset();
        EXPECT_EQ(torvel->stop(), 0);
        EXPECT_EQ(emulator->child->stop(), 0);
    }

    CAppletView* view = nullptr;
    std::size_t mark = 0;
};

TEST_F(AssociationsThroughTorvel, ThreeSetsWithLogFailAllAndOrderAllSendSixCommandsUnderTheLock) {
    ASSERT_NO_FATAL_FAILURE(startWith(threeFreeSets()));
    EXPECT_EQ(view->AssociationList().itemCount(), 0);
    grantModify();
    ASSERT_TRUE(frame()->queryCommand(ID_ADD_ASSOCIATION).enabled());
    // OK needs a name and at least one set. With one member "fail all" and "order all" stay
    // disabled; they need more. Nothing is selected before Add, so each click takes the set that
    // is current: RC1, RC2, RC3.
    user.dialog(IDD_ADD_ASSOCIATION)
        .expect(ui::IDOK, "disabled")
        .expect(add_ids::IDC_REMOVE, "disabled")
        .expect(add_ids::IDC_LOG_UNIT, "disabled")
        .expect(add_ids::IDC_INDEPENDENT, "checked")
        .then([](ui::Dialog& d) {
            ASSERT_EQ(d.listBox(add_ids::IDC_AVAILABLE).count(), 3);
            ASSERT_EQ(d.combo(add_ids::IDC_LOG_UNIT).count(), 1);
            EXPECT_EQ(d.combo(add_ids::IDC_LOG_UNIT).itemText(0), "D2");
        })
        .set(add_ids::IDC_NAME, "AS2")
        .click(add_ids::IDC_ADD)
        .expect(ui::IDOK, "enabled")
        .expect(add_ids::IDC_FAIL_ALL, "disabled")
        .expect(add_ids::IDC_ORDER_ALL, "disabled")
        .click(add_ids::IDC_ADD)
        .click(add_ids::IDC_ADD)
        .expect(add_ids::IDC_FAIL_ALL, "enabled")
        .click(add_ids::IDC_LOGGING)
        .expect(add_ids::IDC_LOG_UNIT, "D2")
        .click(add_ids::IDC_ORDER_ALL)
        .click(add_ids::IDC_FAIL_ALL)
        .expect(add_ids::IDC_INDEPENDENT, "unchecked")
        .ok();
    // Taken just before the command, so the count below covers the whole operation: six changes,
    // but a single scan at the end.
    const auto from = received().size();
    ASSERT_TRUE(frame()->userCommand(ID_ADD_ASSOCIATION));
    // The first set goes into the Add command itself and each further one needs a Set. The order
    // is fixed and not that of the clicks: "order all" was clicked before "fail all", yet FAIL_ALL
    // is sent first.
    EXPECT_EQ(sent(), lowered({"Add Association AS2 RC1", "Set AS2 ADD = RC2", "Set AS2 ADD = RC3", "Set AS2 LOG = D2",
                               "Set AS2 FAIL_ALL", "Set AS2 ORDER_ALL"}));
    EXPECT_EQ(scansSince(from), 1);
    const CAssociationRecord* as2 = association("AS2");
    ASSERT_NE(as2, nullptr);
    EXPECT_EQ(as2->MemberCount(), 3u);
    EXPECT_EQ(as2->Get("Assoc_Log"), "D2");
    EXPECT_EQ(as2->Get("Assoc_Fail_All"), "enable");
    EXPECT_EQ(view->AssociationList().itemCount(), 1);
    // Every set is taken now: nothing more can join.
    EXPECT_FALSE(frame()->queryCommand(ID_ADD_ASSOCIATION).enabled());
    // Has to run before stop(), while the agent is still there to be asked for its lock.
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    stop();
}

TEST_F(AssociationsThroughTorvel, PropertiesSendOneSetPerDifferenceThenRescan) {
    kxsim::Subsystem s = threeFreeSets();
    kxsim::Association as;
    as.name = "AS1";
    // Leaves RC3 as the only free set, so the dialog must show two chosen and one available.
    as.members = {"RC1", "RC2"};
    as.logUnit = "D2";
    s.associations.push_back(as);
    ASSERT_NO_FATAL_FAILURE(startWith(s));
    grantModify();
    // Uses up the password answer now. The properties are then opened by a direct call, and the
    // next dialog in the script is the right one.
    ASSERT_EQ(frame()->m_session->EnsureModifyAccess(), 0);
    // The dialog compares with the state it opened with, so OK goes on and off with real
    // differences. Taking out RC2 leaves one member, which also disables "fail all".
    user.dialog(IDD_ASSOCIATION_PROPERTIES)
        .expect(props_ids::IDC_NAME, "AS1")
        .expect(ui::IDOK, "disabled")
        .expect(props_ids::IDC_LOGGING, "checked")
        .expect(props_ids::IDC_LOG_UNIT, "D2")
        .expect(props_ids::IDC_INDEPENDENT, "checked")
        .then([](ui::Dialog& d) {
            ASSERT_EQ(d.listBox(props_ids::IDC_CHOSEN).count(), 2);
            ASSERT_EQ(d.listBox(props_ids::IDC_AVAILABLE).count(), 1);  // RC3
        })
        // Out and back again is no change.
        .select(props_ids::IDC_CHOSEN, "RC2")
        .click(props_ids::IDC_REMOVE)
        .expect(ui::IDOK, "enabled")
        .expect(props_ids::IDC_FAIL_ALL, "disabled")
        .select(props_ids::IDC_AVAILABLE, "RC2")
        .click(props_ids::IDC_ADD)
        .expect(ui::IDOK, "disabled")
        .select(props_ids::IDC_CHOSEN, "RC2")
        .click(props_ids::IDC_REMOVE)
        .click(props_ids::IDC_LOGGING)
        .expect(props_ids::IDC_LOGGING, "unchecked")
        .expect(ui::IDOK, "enabled")
        .ok();
    const auto from = received().size();
    frame()->GetHelper().ShowAssociationProperties("AS1");
    // Only the two differences are sent, and the removed and re-added set of the first steps
    // leaves no trace. The two blanks before NOLOG belong to the command text and are compared as
    // they stand.
    EXPECT_EQ(sent(), lowered({"Set AS1 Remove = RC2", "Set AS1  NOLOG"}));
    EXPECT_EQ(scansSince(from), 1);
    const CAssociationRecord* as1 = association("AS1");
    ASSERT_NE(as1, nullptr);
    EXPECT_EQ(as1->MemberCount(), 1u);
    // An association without a log unit carries the word "disable" here, not an empty value.
    EXPECT_EQ(as1->Get("Assoc_Log"), "disable");
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    stop();
}

// ---------------------------------------------------------------- a refusal part-way

class AddAssociationRefused : public kxtest::AppletTest {};

TEST_F(AddAssociationRefused, ARefusedSecondCommandIsFinishedOrUndoneNeverLeftHalfMade) {
    // Each case gives the answer to the question about the half-made association. No undoes it
    // with a delete. Yes sends the refused command again and goes on with the rest, so AS2 ends
    // with its two sets.
    struct Case {
        int answer;
        std::vector<std::string> after;  // what follows the refusal
        std::size_t members;             // of AS2 at the end, 0 for none
    } cases[] = {
        {ui::IDNO, {"delete as2"}, 0},
        {ui::IDYES, {"set as2 add = rc2", "set as2 fail_all"}, 2},
    };
    pair = std::make_shared<kxsim::ControllerPair>(threeFreeSets());
    // Shared with the agent's thread, which may outlive this body.
    struct Seen {
        bool refused = false;
        std::vector<std::string> commands;
    };
    auto seen = std::make_shared<Seen>();
    // The references let the body reset the state between the cases, while the handler reaches the
    // same object through its own shared pointer.
    bool& refused = seen->refused;
    std::vector<std::string>& commands = seen->commands;
    agent.onCommand = [seen, p = pair](const std::string&, const std::string& command) {
        bool& refused = seen->refused;
        std::vector<std::string>& commands = seen->commands;
        // Scans are left out. A command is recorded before it is refused, so the refused one is in
        // the list too, and its repetition makes it appear twice.
        for (const char* verb : {"add ", "set ", "delete "})
            if (command.rfind(verb, 0) == 0) commands.push_back(command);
        // Refuses the command only once in each case; otherwise the repetition after Yes would
        // fail as well and AS2 could not be completed.
        if (command == "set as2 add = rc2" && !refused) {
            refused = true;
            return std::string("Error: 9040: the remote copy set is busy\r\n");
        }
        return p->execute(0, command).value_or("");
    };
    startAgent();
    ASSERT_TRUE(start({"-n", "localhost", "lab"}));
    user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "test").ok();
    ASSERT_EQ(frame()->m_session->EnsureModifyAccess(), 0);
    for (const Case& c : cases) {
        // Both cases run in one session, so the order of the table matters: No comes first and
        // leaves no AS2 behind, while Yes leaves one that would be in the way of another Add.
        refused = false;
        commands.clear();
        // After the undo the dialog stays, as before any command.
        ui::ScriptedUser::Step& step = user.dialog(IDD_ADD_ASSOCIATION)
                                           .set(add_ids::IDC_NAME, "AS2")
                                           .click(add_ids::IDC_ADD)
                                           .click(add_ids::IDC_ADD)
                                           .click(add_ids::IDC_FAIL_ALL)
                                           .ok();
        // After No the dialog is open again with its two chosen sets, so the script needs another
        // step to close it. After Yes it has closed and a further step would be left over.
        if (c.answer == ui::IDNO)
            step.then([](ui::Dialog& d) { EXPECT_EQ(d.listBox(add_ids::IDC_CHOSEN).count(), 2); }).cancel();
        // The boxes are queued in the order they appear: first the agent's error, then the
        // question whose answer decides between the two cases.
        user.box(ui::IDOK, "Error: 9040");
        user.box(c.answer, "Association AS2 was made without all of its settings.");
        ASSERT_TRUE(frame()->userCommand(ID_ADD_ASSOCIATION));
        // Both cases share this start. For Yes the full list has four commands: the Add, the
        // refused Set, the same Set again, and the "fail all" that was still to come.
        std::vector<std::string> wanted = {"add association as2 rc1", "set as2 add = rc2"};
        wanted.insert(wanted.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(commands, wanted) << c.answer;
        const auto& associations = frame()->m_session->GetModel().associations;
        const auto found = std::find_if(associations.begin(), associations.end(),
                                        [](const auto& e) { return e.second.Name() == "AS2"; });
        if (c.members == 0) {
            EXPECT_EQ(found, associations.end());
        } else {
            ASSERT_NE(found, associations.end());
            EXPECT_EQ(found->second.MemberCount(), c.members);
            EXPECT_EQ(found->second.Get("Assoc_Fail_All"), "enable");
        }
        // No holder is left, whether the association was finished or undone: the error in between
        // must not leave the subsystem locked for other users.
        EXPECT_EQ(agent.lockHolder("lab"), 0);
    }
}

}  // namespace
