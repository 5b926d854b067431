// Modal dialogs under the scripted user: filling controls, pressing buttons, data exchange,
// and what the scripted user reports when the program does something the script did not say.
#include <gtest/gtest.h>

#include "platform/ui/dialog.h"
#include "platform/ui/effects.h"
#include "tests/support/ui_test_user.h"

namespace ui = platform::ui;
using ui::DataExchange;
using ui::Dialog;
using ui::DialogTemplate;

namespace {

// A connect dialog of the programs' kind: an edit, a combo, a radio group, a probe button.
class ConnectDialog : public Dialog {
public:
    // The template function is static because this call runs before the object exists. Handlers
    // are bound by control id, so 1020 and 1008 here must match the ids in makeTemplate.
    ConnectDialog() : Dialog(makeTemplate()) {
        onClicked(1020, &ConnectDialog::OnProbe);
        onNotify(1008, ui::EN_CHANGE, &ConnectDialog::OnHostChanged);
    }
    static DialogTemplate makeTemplate() {
        DialogTemplate t(138, "Connect Network (TCP/IP)");
        // The kGroup flag on 1011 opens the radio group and the one on label 1030 closes it, so
        // 1011 to 1013 count as one group. A radio button added after that label would no longer
        // belong to it.
        t.label(1001, "Host:")
            .edit(1008)
            .combo(1005, {}, ui::kSorted)
            .radio(1011, "S&erial", {}, ui::kGroup)
            .radio(1012, "&SCSI")
            .radio(1013, "&Network (TCP/IP)")
            .label(1030, "Retries:", {}, ui::kGroup)
            .edit(1031)
            .button(1020, "&Probe")
            .defaultButton(ui::IDOK, "OK")
            .button(ui::IDCANCEL, "Cancel");
        return t;
    }

    std::string host;
    std::string subsystem;
    // Zero-based place in the radio group, not a control id: 1011 gives 0 and 1012 gives 1. It
    // stays -1 until an exchange has stored a choice.
    int kind = -1;
    int retries = 3;
    int hostChanges = 0;

protected:
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        // The strings go in out of order, into a sorted combo. The scripts therefore select by
        // prefix and never by index.
        combo(1005).addString("tape2,KXB59");
        combo(1005).addString("lab,KXR59 V85");
        combo(1005).addString("Archive,KXM59");
        // This comes after the base call, and the script in TheSameInScriptForm finds 1013 checked
        // although kind still starts at -1.
        checkRadioButton(1011, 1013, 1013);
        return true;
    }
    // One function serves both directions, loading the controls and saving them. Each check
    // follows the exchange of the same value, so it tests what has just been read: "12" in 1031
    // becomes 12 and then fails the range 0 to 9.
    void DoDataExchange(DataExchange& dx) override {
        dx.text(1008, host);
        dx.maxChars(host, 16);
        dx.comboText(1005, subsystem);
        dx.radio(1011, kind);
        dx.text(1031, retries);
        dx.minMax(retries, 0, 9);
    }

private:
    void OnProbe() {
        // Reads the control and not host, because host only changes in a data exchange and the
        // probe may come before OK.
        ui::messageBox(this, "Probe sent to " + edit(1008).text(), "Probe", ui::MB_OK | ui::MB_ICONINFORMATION);
    }
    void OnHostChanged() { ++hostChanges; }
};

// A scripted user whose failures the test reads instead of failing on them.
struct QuietUser : ui::ScriptedUser {
    // The handler captures this, so the object has to stay where it was built; a copy would still
    // report into the first one.
    QuietUser() {
        setFailureHandler([this](const std::string& f) { seen.push_back(f); });
    }
    // Called here and not left to the base destructor, since seen is destroyed before the base
    // part and the handler still writes to it.
    ~QuietUser() override { verifyDone(); }
    std::vector<std::string> seen;
    bool saw(const std::string& part) const {
        for (const auto& f : seen)
            if (f.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(Dialog, ScriptFillsTheControlsAndPressesOk) {
    kxtest::TestUser user;
    // The script is queued before DoModal, which returns only when the dialog has closed. "LAB"
    // finds "lab,KXR59 V85", and click(1011) replaces the choice of 1013 made at the start.
    user.dialog(138).set(1008, "srv1").select(1005, "LAB").click(1011).ok();
    ConnectDialog d;
    EXPECT_EQ(d.DoModal(), ui::IDOK);
    EXPECT_EQ(d.host, "srv1");
    EXPECT_EQ(d.subsystem, "lab,KXR59 V85");  // found by prefix, letter case ignored
    EXPECT_EQ(d.kind, 0);                     // the first button of the group
    // Typing four characters counts as one change, and filling the controls at the start adds
    // none.
    EXPECT_EQ(d.hostChanges, 1);
    EXPECT_FALSE(d.isCreated());
    auto dialogs = ui::Transcript::of(ui::EffectKind::Dialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].a, 138);
    EXPECT_EQ(dialogs[0].answer, ui::IDOK);
}

TEST(Dialog, TheSameInScriptForm) {
    kxtest::TestUser user;
    // Here the dialog is named by the beginning of its caption instead of its id. An ASSERT is
    // used because a script that did not load would leave the dialog without its actions.
    ASSERT_TRUE(user.load(R"(# connect to the lab subsystem
dialog "Connect Network"
  set 1008 "srv 2"
  select 1005 arch
  expect 1013 checked
  click 1012
  ok
)"));
    ConnectDialog d;
    EXPECT_EQ(d.DoModal(), ui::IDOK);
    EXPECT_EQ(d.host, "srv 2");
    EXPECT_EQ(d.subsystem, "Archive,KXM59");
    EXPECT_EQ(d.kind, 1);
    EXPECT_TRUE(user.done());
}

TEST(Dialog, AnUnexpectedMessageBoxFailsAndIsNamed) {
    QuietUser user;
    user.dialog(138).set(1008, "srv1").click(1020).ok();
    ConnectDialog d;
    EXPECT_EQ(d.DoModal(), ui::IDOK);  // the box was closed and the script went on
    ASSERT_EQ(user.seen.size(), 1u);
    // The box shows srv1 although OK has not been pressed yet, which proves that OnProbe reads the
    // control.
    EXPECT_NE(user.seen[0].find("unexpected message box \"Probe sent to srv1\" titled \"Probe\""), std::string::npos)
        << user.seen[0];
    ASSERT_TRUE(ui::Transcript::lastBox());
    EXPECT_EQ(ui::Transcript::lastBox()->text, "Probe sent to srv1");
}

TEST(Dialog, ExpectedBoxesAreAnsweredInOrder) {
    kxtest::TestUser user;
    user.dialog(138).set(1008, "h").click(1020).ok();
    // The box is a separate expectation, met while the dialog's chain waits inside click(1020); ok
    // runs only after the box has its answer.
    user.box(ui::IDOK, "Probe sent to h");
    ConnectDialog d;
    EXPECT_EQ(d.DoModal(), ui::IDOK);
    auto b = ui::Transcript::lastBox();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->describe(), "box \"Probe sent to h\" title \"Probe\" icon information buttons ok owner "
                             "\"Connect Network (TCP/IP)\" -> ok");
}

TEST(Dialog, AnExpectationThatNeverCameFails) {
    QuietUser user;
    user.dialog(132).ok();
    user.box(ui::IDYES, "Are you sure");
    // Called by hand so that the failures are in seen before the checks read it; the call in the
    // destructor would come too late for them. They are reported in the order the expectations
    // were queued.
    user.verifyDone();
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[0], "expected dialog 132 never came");
    EXPECT_EQ(user.seen[1], "expected message box containing \"Are you sure\" (answer yes) never came");
}

TEST(Dialog, AnUnexpectedDialogIsCancelled) {
    QuietUser user;
    user.box(ui::IDOK);
    ConnectDialog d;
    EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(user.saw("unexpected dialog 138 \"Connect Network (TCP/IP)\" (the script expected message box"));
}

TEST(Dialog, TheUserCannotReachDisabledOrHiddenControls) {
    QuietUser user;
    // The then step changes the control once the dialog is open, right before the user tries it.
    // No ok follows, and after the failed action the dialog ends cancelled.
    user.dialog(138).then([](Dialog& d) { d.enableItem(1020, false); }).click(1020);
    ConnectDialog d;
    EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(user.saw("cannot click button 1020 \"&Probe\": it is disabled"));

    // The same user serves both dialogs, so the old failures go first and the second check can
    // only match new ones.
    user.seen.clear();
    user.dialog(138).then([](Dialog& d) { d.showItem(1008, false); }).set(1008, "x");
    ConnectDialog d2;
    EXPECT_EQ(d2.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(user.saw("cannot type into edit 1008: it is hidden"));
}

TEST(Dialog, ADialogLeftOpenFailsAndEndsCancelled) {
    QuietUser user;
    user.dialog(138).set(1008, "srv1");
    ConnectDialog d;
    EXPECT_EQ(d.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(user.saw("dialog 138 \"Connect Network (TCP/IP)\" is still open after its scripted actions"));
}

TEST(Dialog, DataExchangeChecksKeepTheDialogOpen) {
    kxtest::TestUser user;
    // The first ok fails because 12 is above 9, the second because "abc" is no number, and the
    // third accepts 4. Both boxes must be queued in that order, and after a refusal the focus is
    // back in the faulty edit.
    user.dialog(138)
        .set(1008, "srv1")
        .set(1031, "12")
        .ok()
        .then([](Dialog& d) { EXPECT_TRUE(d.edit(1031).hasFocus()); })
        .set(1031, "abc")
        .ok()
        .set(1031, "4")
        .ok();
    user.box(ui::IDOK, "Please enter an integer between 0 and 9.");
    user.box(ui::IDOK, "Please enter an integer.");
    ConnectDialog d;
    EXPECT_EQ(d.DoModal(), ui::IDOK);
    EXPECT_EQ(d.retries, 4);
}

TEST(Dialog, TypingStopsAtTheLimitButTheProgramIsNotLimited) {
    kxtest::TestUser user;
    // Typing is cut at the 16 characters given to maxChars, while setText puts in all 29. The last
    // set replaces that long text before ok saves it.
    user.dialog(138)
        .set(1008, "a-very-long-host-name.example")
        .then([](Dialog& d) {
            EXPECT_EQ(d.edit(1008).text(), "a-very-long-host");
            d.edit(1008).setText("a-very-long-host-name.example");
            EXPECT_EQ(d.edit(1008).text(), "a-very-long-host-name.example");
        })
        .set(1008, "short")
        .ok();
    ConnectDialog d;
    EXPECT_EQ(d.DoModal(), ui::IDOK);
    EXPECT_EQ(d.host, "short");
}

TEST(Dialog, AMissingControlIsAProgramFault) {
    QuietUser user;
    user.dialog(138).then([](Dialog& d) { d.edit(4711).setText("x"); }).ok();
    ConnectDialog d;
    // The fault, not the answer the dialog ends with, is what counts here.
    static_cast<void>(d.DoModal());
    EXPECT_TRUE(user.saw("program fault: no edit control 4711 in dialog 138"));
}

TEST(Dialog, ModelessDialogsAreShownAndRecorded) {
    kxtest::TestUser user;
    DialogTemplate t(137, "Subsystem Status");
    t.label(1254, "").label(1255, "");
    Dialog status(t);
    // Create returns at once, unlike DoModal, so the test itself changes and reads the open dialog
    // and no script is queued.
    ASSERT_TRUE(status.Create());
    status.setItemText(1254, "Scanning...");
    EXPECT_EQ(status.picture(),
              "dialog 137 \"Subsystem Status\"\n"
              "  static 1254 \"Scanning...\"\n"
              "  static 1255\n");
    ASSERT_EQ(ui::Desktop::windows().size(), 1u);
    status.DestroyWindow();
    // The window is gone although the object still lives, and the transcript keeps its record
    // after that.
    EXPECT_TRUE(ui::Desktop::windows().empty());
    EXPECT_EQ(ui::Transcript::of(ui::EffectKind::Modeless).size(), 1u);
}
