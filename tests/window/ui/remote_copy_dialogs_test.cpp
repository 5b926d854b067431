// The Add Remote Copy Set and Move Initiator dialogs through the real host agent: torvel in
// a process of its own serves the emulated pair (kxsim, also a process), and both dialogs
// send their command under the agent's configuration lock. Also the virtual disk sheet when
// the agent's password is not given.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/list_view.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/add_remote_copy_set_ids.h"
#include "window/ui/ids/move_initiator_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/ids/vd_general_ids.h"
#include "window/ui/remote_copy_dialogs.h"

namespace ui = platform::ui;
using namespace kxwin;

namespace {

class RemoteCopyThroughTorvel : public kxtest::ThroughTorvel {
protected:
    void startProgram() {
        ASSERT_NO_FATAL_FAILURE(startAgentOverEmulator());
        ASSERT_TRUE(start({"-n", "localhost", "lab"})) << torvel->output();
        view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(view, nullptr);
        mark = received().size();
    }
    void grantModify() {
        user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password).ok();
    }
    // What the changes sent since the start (or the last call).
    std::vector<std::string> sent() { return changesSince(mark); }
    // The lock was given back: another modify client gets it at once.
    void expectLockFree() {
        kxwin::CSubsystemSession other(kxr59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "lab");
        ASSERT_EQ(other.ValidatePassword(kxtest::kPasskeyVectors[0].password, 2), 1) << other.GetErrorTextRaw();
        EXPECT_TRUE(kxwin::CSubsystemSession::LockGranted(other.ObtainAgentConfigLock()));
        other.ReleaseAgentConfigLock();
    }
    const CRemoteCopySetRecord* remoteCopySet(const std::string& name) {
        for (const CRemoteCopySetRecord& rc : frame()->m_session->GetModel().remoteCopySets)
            if (rc.Get("RC_Name") == name) return &rc;
        return nullptr;
    }
    void stop() {
        app.reset();
        EXPECT_EQ(torvel->stop(), 0);
        EXPECT_EQ(emulator->child->stop(), 0);
    }

    CAppletView* view = nullptr;
    std::size_t mark = 0;
};

TEST_F(RemoteCopyThroughTorvel, AddRemoteCopySetMakesASetForD2WithOneTarget) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    grantModify();
    ASSERT_EQ(frame()->m_session->EnsureModifyAccess(), 0);
    CAddRemoteCopySetDlg dialog(nullptr);
    // D1 is already in RC1 and D3 and D4 are partitions: D2 and D5 remain.
    ASSERT_EQ(dialog.HasInitiatorCandidates(), 1);
    user.dialog(IDD_ADD_REMOTE_COPY_SET)
        .expect(add_remote_copy_set_ids::IDC_SYNCHRONOUS, "checked")
        .expect(add_remote_copy_set_ids::IDC_FAILOVER_AUTOMATIC, "hidden")
        .expect(add_remote_copy_set_ids::IDC_OUTSTANDING_IO, "240")
        .expect(ui::IDOK, "disabled")
        .then([](ui::Dialog& d) {
            ASSERT_EQ(d.listBox(add_remote_copy_set_ids::IDC_INITIATOR_LIST).count(), 2);
            EXPECT_EQ(d.listBox(add_remote_copy_set_ids::IDC_INITIATOR_LIST).itemText(0), "D2");
            EXPECT_EQ(d.listBox(add_remote_copy_set_ids::IDC_INITIATOR_LIST).itemText(1), "D5");
        })
        .set(add_remote_copy_set_ids::IDC_NAME, "RC2")
        .set(add_remote_copy_set_ids::IDC_TARGET_NODE, "BUILDNG2")
        .set(add_remote_copy_set_ids::IDC_TARGET_LUN, "d2")
        .click(add_remote_copy_set_ids::IDC_ADD)
        .expect(add_remote_copy_set_ids::IDC_ADD, "disabled")
        .expect(add_remote_copy_set_ids::IDC_TARGET_NODE, "disabled")
        // Taken back, the edits take a target again.
        .click(add_remote_copy_set_ids::IDC_REMOVE)
        .expect(add_remote_copy_set_ids::IDC_TARGET_NODE, "enabled")
        .expect(add_remote_copy_set_ids::IDC_ADD, "disabled")
        .set(add_remote_copy_set_ids::IDC_TARGET_NODE, "BUILDNG2")
        .set(add_remote_copy_set_ids::IDC_TARGET_LUN, "d2")
        .click(add_remote_copy_set_ids::IDC_ADD)
        .then([](ui::Dialog& d) {
            ASSERT_EQ(d.listBox(add_remote_copy_set_ids::IDC_TARGET_LIST).count(), 1);
            EXPECT_EQ(d.listBox(add_remote_copy_set_ids::IDC_TARGET_LIST).itemText(0), "BUILDNG2\\d2");
        })
        // No keeps the dialog open with the focus on the name.
        .ok()
        .then([](ui::Dialog& d) { EXPECT_TRUE(d.edit(add_remote_copy_set_ids::IDC_NAME).hasFocus()); })
        .ok();
    user.box(ui::IDNO, "You are about to add a remote copy set");
    user.box(ui::IDYES, "You are about to add a remote copy set from the information on this dialog.\nDo you wish "
                        "to continue?");
    const auto from = received().size();
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          "add remote_copy_set rc2 d2  operation_mode = synchronous  outstanding_ios = 240  buildng2\\d2"}));
    EXPECT_EQ(scansSince(from), 1);
    const CRemoteCopySetRecord* rc2 = remoteCopySet("RC2");
    ASSERT_NE(rc2, nullptr);
    EXPECT_EQ(rc2->Get("RC_Uses"), "D2");
    ASSERT_EQ(rc2->TargetCount(), 1u);
    EXPECT_EQ(rc2->Target(0).name.value, "BUILDNG2\\D2");
    ASSERT_NO_FATAL_FAILURE(expectLockFree());

    // D5 is the last candidate; without it the dialog says so.
    for (CUnitRecord& u : frame()->m_session->GetModel().units)
        if (u.Get("Unit_Name_Start") == "D5") u.Set("Unit_Partition", "enable");
    EXPECT_EQ(dialog.HasInitiatorCandidates(), 0);
    user.box(ui::IDOK, "There are no LUNs available to be used as initiators.  You will not be able to add a remote "
                       "copy set until there is a LUN available to be used as an initiator");
    user.dialog(IDD_ADD_REMOTE_COPY_SET).expect(ui::IDOK, "disabled").cancel();
    CAddRemoteCopySetDlg empty(nullptr);
    EXPECT_EQ(empty.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(sent().empty());
    stop();
}

TEST_F(RemoteCopyThroughTorvel, MoveInitiatorSendsTheTargetWithoutItsStateThenRescans) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // Without a row there is no unit and so no remote copy set: nothing is asked or shown.
    ui::Transcript::clear();
    ASSERT_TRUE(frame()->doCommand(ID_MOVE_INITIATOR));
    EXPECT_TRUE(ui::Transcript::boxes().empty());
    ui::ListView& disks = view->VirtualDiskList();
    const int d1 = disks.findItem("RcD1");
    ASSERT_GE(d1, 0);
    ASSERT_TRUE(disks.userClick(d1));

    // No sends nothing.
    grantModify();
    user.dialog(IDD_MOVE_INITIATOR)
        .then([](ui::Dialog& d) {
            ASSERT_EQ(d.listBox(move_initiator_ids::IDC_TARGET_LIST).count(), 1);
            EXPECT_EQ(d.listBox(move_initiator_ids::IDC_TARGET_LIST).itemText(0), "BUILDNG2\\D1\tNORMAL");
        })
        .ok();
    user.box(ui::IDNO, "You are about to move the initiator for this remote copy set.");
    ASSERT_TRUE(frame()->doCommand(ID_MOVE_INITIATOR));
    EXPECT_TRUE(sent().empty());

    // A set without targets offers nothing.
    CSubsystemModel& model = frame()->m_session->GetModel();
    model.remoteCopySets.at(0).ClearTargets();
    user.box(ui::IDOK, "There are no Targets available that can be used as initiators.");
    ASSERT_TRUE(frame()->doCommand(ID_MOVE_INITIATOR));
    ASSERT_TRUE(frame()->m_session->Scan());

    user.dialog(IDD_MOVE_INITIATOR).ok();
    user.box(ui::IDYES, "You are about to move the initiator for this remote copy set.");
    const auto from = received().size();
    ASSERT_TRUE(frame()->doCommand(ID_MOVE_INITIATOR));
    EXPECT_EQ(sent(), (std::vector<std::string>{"set rc1 initiator = buildng2\\d1"}));
    EXPECT_EQ(scansSince(from), 1);
    const CRemoteCopySetRecord* rc1 = remoteCopySet("RC1");
    ASSERT_NE(rc1, nullptr);
    ASSERT_EQ(rc1->TargetCount(), 1u);
    EXPECT_EQ(rc1->Target(0).name.value, "BUILDNG1\\D1");
    ASSERT_NO_FATAL_FAILURE(expectLockFree());
    stop();
}

TEST_F(RemoteCopyThroughTorvel, WithoutModifyAccessTheSheetUndoesTheHostChoiceAndSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    // The password is refused twice: at the click and at OK.
    user.dialog("Properties for Virtual Disk D5")
        .expect(vd_general_ids::IDC_ACCESS_ALL, "checked")
        .click(vd_general_ids::IDC_ACCESS_NONE)
        .expect(vd_general_ids::IDC_ACCESS_ALL, "checked")
        .expect(vd_general_ids::IDC_ACCESS_NONE, "unchecked")
        .then([](ui::Dialog& d) { EXPECT_EQ(d.listBox(vd_general_ids::IDC_ACCESS_LIST).selCount(), 3); })
        .ok();
    user.dialog(IDD_SECURITY_CHECK).cancel();
    user.dialog(IDD_SECURITY_CHECK).cancel();
    frame()->GetHelper().ShowVirtualDiskProperties("D5");
    EXPECT_TRUE(sent().empty());
    stop();
}

}  // namespace
