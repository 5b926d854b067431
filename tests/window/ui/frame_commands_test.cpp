// The main frame's commands on the controllers as a whole against the emulated pair: kxsim in
// a process of its own over direct SCSI for the restarts and the software update, the fake
// agent where the controller must answer what the emulator never does.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/ui/resources.h"
#include "platform/viewctl/physical_view_control.h"
#include "sim/scsi/controller_backend.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/code_load_dlg.h"
#include "window/session/status_dlg.h"
#include "window/ui/ids/code_load_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace ui = platform::ui;
using namespace kxwin;

namespace {

constexpr const char* kConfirmOne = "Are you sure you wish to restart your controller?";
constexpr const char* kConfirmBoth = "Are you sure you wish to restart your controllers?";

// Runs the program over direct SCSI against an emulator in a child process. A test starts both
// with startWith, runs a command on the frame, then reads with sent() what the controllers were
// sent. The index mark ties these together, since sent() looks only at entries recorded from there
// on.
class FrameOverScsi : public kxtest::ThroughTorvel {
protected:
    // The option "--restart-delay 0" is added after the test's own arguments. The mark is taken
    // last, so the scan made while the program starts is not counted by the first sent(). Call
    // this through ASSERT_NO_FATAL_FAILURE, because an ASSERT in here leaves only this function.
    void startWith(const kxsim::Subsystem& s, std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--restart-delay", "0"});
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(s, args));
        ASSERT_FALSE(emulator->commandLuns.empty()) << emulator->child->output();
        ASSERT_TRUE(start({"-s", emulator->commandLuns[0]})) << emulator->child->output();
        view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(view, nullptr);
        mark = received().size();
    }
    // The commands the pair received since the last call, the scans counted apart.
    std::vector<std::string> sent(int* scans = nullptr) {
        const auto all = received();
        std::vector<std::string> r;
        if (scans) *scans = 0;
        for (auto i = mark; i < all.size(); ++i) {
            // One "sho this" stands for one scan. It must be counted before the filter below,
            // which drops everything that begins with "sho" along with "clear_errors cli". The
            // returned list therefore holds only the commands that change something, in the order
            // they arrived.
            if (all[i] == "sho this" && scans) ++*scans;
            if (all[i].rfind("sho", 0) != 0 && all[i] != "clear_errors cli") r.push_back(all[i]);
        }
        // Moving the mark makes each call start where the last one ended, so one test can check
        // several commands in turn.
        mark = all.size();
        return r;
    }
    void selectController(std::int32_t cell) {
        platform::viewctl::PhysicalViewControl* picture = view->PhysicalView();
        // Both cells are set on every call, so an earlier selection never lingers. Passing 0,
        // which is neither cell, leaves no controller selected.
        for (std::int32_t c : {platform::viewctl::kControllerCell1, platform::viewctl::kControllerCell2})
            picture->setCellSelected(c, c == cell);
    }

    // Owned by the frame and only borrowed here. It is set by startWith and stays null in a test
    // that calls start itself.
    CAppletView* view = nullptr;
    std::size_t mark = 0;
    // Holds the load dialog's log after the dialog is gone, for the check and for the failure
    // message.
    std::string log;
};

TEST_F(FrameOverScsi, RestartNeedsASelectedControllerAndRestartsTheOneTheTopRuleNames) {
    ASSERT_NO_FATAL_FAILURE(startWith(kxsim::defaultKxr59Subsystem()));
    selectController(0);
    // The answer is queued before the command runs, because the box opens and must be answered
    // inside userCommand.
    user.box(ui::IDOK, "No controller is selected.  Please highlight the controller you wish to restart.");
    ASSERT_TRUE(frame()->userCommand(ID_RESTART));
    EXPECT_EQ(boxes().back().title, "Controller Restart");
    EXPECT_TRUE(sent().empty());

    // The selected cell is the controller in that position: "this" when it is the top one.
    const int top = frame()->GetHelper().IsTopController("this");
    // IsTopController gives a position, and -1 would match neither case below, so both would
    // wrongly expect "restart other".
    ASSERT_NE(top, -1);
    struct Case {
        std::int32_t cell;
        int index;
    } cases[] = {{platform::viewctl::kControllerCell1, 0}, {platform::viewctl::kControllerCell2, 1}};
    // With top at 0, the first cell expects "restart this" and the second "restart other"; with
    // top at 1 the two are swapped. Each turn selects a cell, confirms, and reads only what that
    // turn sent.
    for (const Case& c : cases) {
        selectController(c.cell);
        user.box(ui::IDYES, kConfirmOne);
        ASSERT_TRUE(frame()->userCommand(ID_RESTART));
        int scans = 0;
        const std::string restart = c.index == top ? "restart this" : "restart other";
        EXPECT_EQ(sent(&scans), (std::vector<std::string>{restart})) << c.index;
        EXPECT_EQ(scans, 1);
    }
    // No sends nothing.
    user.box(ui::IDNO, kConfirmOne);
    ASSERT_TRUE(frame()->userCommand(ID_RESTART));
    EXPECT_TRUE(sent().empty());
}

TEST_F(FrameOverScsi, RestartBothRestartsTheOtherThenThisAndUpdateNeedsMoreThanASerialLine) {
    ASSERT_NO_FATAL_FAILURE(startWith(kxsim::defaultKxr59Subsystem()));
    EXPECT_TRUE(frame()->queryCommand(ID_RESTART_BOTH).enabled());
    user.box(ui::IDYES, kConfirmBoth);
    ASSERT_TRUE(frame()->userCommand(ID_RESTART_BOTH));
    int scans = 0;
    // The comparison covers the order too: the other controller is restarted first and the one the
    // program talks through last. A single scan follows the pair of restarts, not one after each.
    EXPECT_EQ(sent(&scans),
              (std::vector<std::string>{"restart other", "restart this"}));
    EXPECT_EQ(scans, 1);

    // The update rules: software update needs more than a serial line.
    EXPECT_TRUE(frame()->queryCommand(ID_CONTROLLER_SOFTWARE).enabled());
    // The live session is set aside and a serial one put in its place, just to ask the update rule
    // again. Nothing is sent through the serial session.
    std::unique_ptr<kxwin::CSubsystemSession> live = std::move(frame()->m_session);
    frame()->m_session = std::make_unique<kxwin::CSubsystemSession>(kxr59Profile(), kxwin::ConnectionType::Serial, "COM1", "9600");
    // The model is carried over so that the connection type is what differs from the enabled case
    // above; an empty model could turn the command off for another reason.
    frame()->m_session->GetModel() = live->GetModel();
    EXPECT_FALSE(frame()->queryCommand(ID_CONTROLLER_SOFTWARE).enabled());
    // The frame gets its working session back before the fixture takes the program down.
    frame()->m_session = std::move(live);
}

TEST_F(FrameOverScsi, RestartBothIsOffForASingleController) {
    // The emulator is started directly because this test needs "--single" in place of a described
    // subsystem. The mark is not set on this path, which does no harm as sent() is not used here.
    ASSERT_NO_FATAL_FAILURE(startEmulator({"--fresh", "--single"}));
    ASSERT_FALSE(emulator->commandLuns.empty()) << emulator->child->output();
    ASSERT_TRUE(start({"-s", emulator->commandLuns[0]})) << emulator->child->output();
    EXPECT_FALSE(frame()->queryCommand(ID_RESTART_BOTH).enabled());
    EXPECT_TRUE(frame()->queryCommand(ID_RESTART).enabled());
}

TEST_F(FrameOverScsi, UpdateControllerSoftwareLoadsBothControllersAndRescans) {
    // The waits are cut before the program starts, so that the whole load runs quickly. Each name
    // is put together from the prefix and the list entry, for example "KX_WAIT_CodeLoadSecond".
    for (const char* wait : {"CodeLoadSecond", "CodeLoadPtldPause", "CodeLoadRebootWait", "CodeLoadShutdownSettle",
                             "CodeLoadRestartAfterBox"})
        platform::overrideSetting(std::string("KX_WAIT_") + wait, "1");
    for (const char* wait : {"CodeLoadUnitReadyPoll", "CodeLoadRebootPoll", "CodeLoadPrimaryPoll"})
        platform::overrideSetting(std::string("KX_WAIT_") + wait, "10");
    // The limits stay far above the poll steps, 8000 against 10, so that a poll can repeat many
    // times before the load gives up on a controller.
    for (const char* wait : {"CodeLoadRebootLimit", "CodeLoadPrimaryLimit", "CodeLoadShutdownLimit"})
        platform::overrideSetting(std::string("KX_WAIT_") + wait, "8000");
    ASSERT_NO_FATAL_FAILURE(startWith(kxsim::defaultKxr59Subsystem()));
    const std::string path = platform::joinPath(kxtest::scratchFolder("codeload"), "fw.img");
    {
        // "V87A" is the version the checks at the end look for, both in the frame's model and in
        // each controller's own reply.
        const auto bytes = sim::scsi::makeFirmwareImage("V87A", 10'000);
        // Binary mode keeps the image's bytes as they are on Windows. The stream is a temporary
        // that closes at the end of this statement, so the file is complete before the dialog
        // reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    // The steps run in this order inside the dialog. The log has to be copied after the start
    // button has done its work and before the cancel, as the dialog no longer exists once
    // userCommand returns.
    user.dialog(CCodeLoadDlg::kTemplateId)
        .set(kxwin::code_load_ids::IDC_FILE, path)
        .click(kxwin::code_load_ids::IDC_START_UPDATE)
        .then([this](ui::Dialog& d) { log = static_cast<CCodeLoadDlg&>(d).GetLog(); })
        .cancel();
    user.box(ui::IDYES, "Do you want to continue?");
    user.box(ui::IDOK, "All I/O to the subsystem must be HALTED");
    user.box(ui::IDOK, "To restore dual-controller operation");
    ASSERT_TRUE(frame()->userCommand(ID_CONTROLLER_SOFTWARE));
    EXPECT_NE(log.find(CCodeLoadDlg::kSuccessLine), std::string::npos) << log;
    // The rescan after the load shows the controller that the program goes through.
    const CSubsystemModel& model = frame()->m_session->GetModel();
    // An ASSERT, since the next line goes through this pointer.
    ASSERT_NE(model.ThisController(), nullptr);
    EXPECT_NE(model.ThisController()->Get("Controller_Firmware").find("V87A"), std::string::npos);
    // Each controller of the emulator, asked on its own command LUN, runs the new software.
    ASSERT_EQ(emulator->commandLuns.size(), 2u);
    for (const std::string& lun : emulator->commandLuns) {
        // A session of its own for each LUN asks that controller directly, so the answer does not
        // depend on the frame's model or on which controller the frame talks through.
        kxwin::CSubsystemSession own(kxr59Profile(), kxwin::ConnectionType::Scsi, lun, "");
        const std::optional<std::string> reply = own.ExecuteCommand("sho this");
        ASSERT_TRUE(reply) << lun;
        EXPECT_NE(reply->find("V87A"), std::string::npos) << lun << "\n" << *reply;
    }
}

// ---------------------------------------------------------------- through the fake agent

class FrameOverFakeAgent : public kxtest::AppletTest {
protected:
    // The agent has to be running before the program connects to it by name. As in the SCSI
    // fixture, the mark is set after the first scan so that sent() leaves that scan out.
    void startNamed() {
        startAgent();
        ASSERT_TRUE(start({"-n", "localhost", "lab"}));
        view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(view, nullptr);
        mark = agent.requests().size();
    }
    std::vector<std::string> sent(int* scans = nullptr) {
        const auto all = agent.requests();
        std::vector<std::string> r;
        if (scans) *scans = 0;
        for (auto i = mark; i < all.size(); ++i) {
            // The agent records a command as "200|lab|" followed by its text, so the filters
            // compare whole requests, prefix included. Shows, "clear_errors cli" and the 103
            // requests are left out, while the 201 and 202 requests stay in the list for the tests
            // to check.
            if (all[i] == "200|lab|sho this" && scans) ++*scans;
            if (all[i].rfind("200|lab|sho", 0) == 0 || all[i].rfind("103|", 0) == 0 ||
                all[i] == "200|lab|clear_errors cli")
                continue;
            r.push_back(all[i]);
        }
        mark = all.size();
        return r;
    }

    CAppletView* view = nullptr;
    std::size_t mark = 0;
};

TEST_F(FrameOverFakeAgent, RestartBothWhoseOtherControllerRefusesTwiceKeepsThisOneAndStillRescans) {
    // Only "restart other" is refused; every other command goes on to the emulated pair, and a
    // missing reply becomes an empty one. The handler is in place before the start, so the first
    // scan is answered through it as well.
    agent.onCommand = [this](const std::string&, const std::string& command) {
        if (command == "restart other") return std::string("Error: 9030: the other controller cannot restart\r\n");
        return pair->execute(0, command).value_or("");
    };
    ASSERT_NO_FATAL_FAILURE(startNamed());
    user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "test").ok();
    user.box(ui::IDYES, kConfirmBoth);
    // Two boxes are queued because the command is tried twice and each refusal shows its own.
    user.box(ui::IDOK, "CLI command: restart other error");
    user.box(ui::IDOK, "CLI command: restart other error");
    ASSERT_TRUE(frame()->userCommand(ID_RESTART_BOTH));
    int scans = 0;
    // After the second refusal "restart this" is missing, so the controller that still answers is
    // kept running. The closing 202 request is sent all the same, and the lock has no holder
    // afterwards.
    EXPECT_EQ(sent(&scans), (std::vector<std::string>{"201|lab|", "200|lab|restart other", "200|lab|restart other",
                                                      "202|lab|"}));
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(agent.lockHolder("lab"), 0);
}

TEST_F(FrameOverFakeAgent, AFailedFirstScanBeforeTheSoftwareUpdateSaysTheControllerIsNotReady) {
    ASSERT_NO_FATAL_FAILURE(startNamed());
    // Replaced only after the start, so the program comes up with a good scan and then gets an
    // empty reply to every command. An empty reply counts as a failed scan.
    agent.onCommand = [](const std::string&, const std::string&) { return std::string(); };
    user.box(ui::IDOK, "Controller restart not complete.");
    // No load dialog is scripted, because the command is to stop at the box. The empty list below
    // confirms that it sent nothing but shows.
    ASSERT_TRUE(frame()->userCommand(ID_CONTROLLER_SOFTWARE));
    EXPECT_EQ(boxes().back().title, "Controller Not Ready");
    EXPECT_TRUE(sent().empty());
}

}  // namespace

namespace {

// Every command the main menu, the main tool bar and the view's context menu offer reaches a
// handler or an update rule of the running program: none falls through unhandled.
TEST_F(FrameOverFakeAgent, EveryCommandOfTheMainMenuToolBarAndContextMenuIsHandled) {
    ASSERT_NO_FATAL_FAILURE(startNamed());
    std::vector<int> ids;
    const std::optional<ui::Menu> main = ui::Resources::menu(IDR_MAINFRAME);
    ASSERT_TRUE(main);
    for (int id : main->commands()) ids.push_back(id);
    const auto bar = ui::Resources::toolBar(IDR_MAINFRAME);
    ASSERT_TRUE(bar);
    // A zero in the tool bar's list is a gap between buttons, not a command.
    for (int id : *bar)
        if (id != 0) ids.push_back(id);
    const std::optional<ui::Menu> context = ui::Resources::menu(IDR_VIEW_CONTEXT);
    ASSERT_TRUE(context);
    for (int id : context->commands()) ids.push_back(id);
    // Guards against a pass by default: if the resources came back almost empty, the loop below
    // would have nothing to fail on.
    ASSERT_GT(ids.size(), 30u);
    for (int id : ids) {
        // Ids from the menus have not been filtered yet, so those that name no command are passed
        // over here.
        if (id <= 0) continue;
        // Only the state of the command is asked for; nothing is run. EXPECT lets the loop go on,
        // so one run reports every command that falls through.
        EXPECT_TRUE(frame()->queryCommand(id).handled) << "command " << id << " falls through";
    }
    // The in-place menu's Save has no handler anywhere: it is what falling through looks like.
    EXPECT_FALSE(frame()->queryCommand(ID_CONFIG_SAVE_INPLACE).handled);
    EXPECT_FALSE(frame()->queryCommand(ID_CONFIG_SAVE_INPLACE).enabled());
}

}  // namespace

namespace {

// The palette messages: a new palette is realized in the foreground, a change made by another
// window in the background, and one the frame made itself not again.
TEST_F(FrameOverFakeAgent, ThePaletteIsRealizedForTheFrameInFrontAndBehind) {
    ASSERT_NO_FATAL_FAILURE(startNamed());
    // Picks the palette notes out of everything the program has recorded so far, in the order they
    // were made.
    auto notes = [] {
        std::vector<std::string> texts;
        for (const ui::Effect& e : ui::Transcript::of(ui::EffectKind::Note))
            if (e.text.rfind("palette of ", 0) == 0) texts.push_back(e.text);
        return texts;
    };
    ASSERT_TRUE(frame()->m_palette && frame()->m_palette->isCreated());
    // The start may already have realized the palette, so the checks count from this number
    // instead of from zero.
    const std::size_t before = notes().size();
    EXPECT_EQ(frame()->sendMessage(ui::WM_QUERYNEWPALETTE), 1);
    // This window is never created. Its address only has to differ from the frame's, to pass as
    // the window that made the change.
    ui::Window other;
    frame()->sendMessage(ui::WM_PALETTECHANGED, reinterpret_cast<ui::WParam>(&other));
    // The message names the window that made the change. The frame must ignore its own, as
    // realizing again would announce another change; hence three messages but only two new notes.
    frame()->sendMessage(ui::WM_PALETTECHANGED, reinterpret_cast<ui::WParam>(frame()));
    const auto after = notes();
    ASSERT_EQ(after.size(), before + 2);
    EXPECT_EQ(after[before].find("in the background"), std::string::npos) << after[before];
    EXPECT_NE(after[before + 1].find("in the background"), std::string::npos) << after[before + 1];

    // Without a palette there is nothing to realize.
    frame()->m_palette.reset();
    EXPECT_EQ(frame()->sendMessage(ui::WM_QUERYNEWPALETTE), 0);
    EXPECT_EQ(notes().size(), before + 2);
}

}  // namespace

namespace {

// The restarts' own "Subsystem Status" window (the first one open) as each restart command
// and each rescan reaches the agent: "title | status".
TEST_F(FrameOverFakeAgent, RestartsSayWhatTheyDoInTheirStatusWindow) {
    // The handler below appends one entry per restart command and per "sho this". The text is read
    // while the command is being answered, which is the moment the user would see it.
    std::vector<std::string> said;
    int refusals = 0;
    agent.onCommand = [&](const std::string&, const std::string& command) {
        if (command.rfind("restart", 0) == 0 || command == "sho this") {
            std::string text = command + ": ";
            // Only the first created status window is read. If none is open, the entry ends after
            // the colon and matches none of the expected lines.
            for (ui::Window* w : ui::Desktop::windows())
                if (auto* d = dynamic_cast<kxwin::CStatusDlg*>(w); d && d->isCreated()) {
                    text += d->item(kxwin::CStatusDlg::kTitleControl)->text() + " | " +
                            d->item(kxwin::CStatusDlg::kStatusControl)->text();
                    break;
                }
            said.push_back(text);
        }
        // The entry is stored above before the refusal is given, so refused tries appear in the
        // list too. With refusals at 2, the first two "restart other" commands fail and a third
        // would go through to the pair.
        if (command == "restart other" && refusals > 0) {
            --refusals;
            return std::string("Error: 9030: the other controller cannot restart\r\n");
        }
        return pair->execute(0, command).value_or("");
    };
    ASSERT_NO_FATAL_FAILURE(startNamed());
    user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "test").ok();
    // Modify access is gained here, using up the scripted password, so the cases below need no
    // security check of their own.
    ASSERT_EQ(frame()->m_session->EnsureModifyAccess(), 0);
    const std::string wait = "Please wait... | ";
    const int top = frame()->GetHelper().IsTopController("this");
    // Each case gives the command, how many times "restart other" is refused, and the expected
    // entries. With two refusals the second try shows "Failed Restarting trying again", no
    // "restart this" follows, and the rescan still runs under the text with "Error: -1".
    struct Case {
        int command;
        int refusals;
        std::vector<std::string> said;
    } cases[] = {
        {ID_RESTART, 0,
         {std::string(top == 0 ? "restart this: " : "restart other: ") + wait + "Restarting Controller",
          "sho this: " + wait + "Restarting Controller"}},
        {ID_RESTART_BOTH, 0,
         {"restart other: " + wait + "Restarting Other Controller", "restart this: " + wait + "Restarting This Controller",
          "sho this: " + wait + "Restarting This Controller"}},
        {ID_RESTART_BOTH, 2,
         {"restart other: " + wait + "Restarting Other Controller",
          "restart other: " + wait + "Failed Restarting trying again",
          "sho this: " + wait + "Error: -1 Restarting This Controller"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Drops the entries of the first scan and of the case before.
        said.clear();
        refusals = c.refusals;
        if (c.command == ID_RESTART) {
            // The first cell is position 0, which is why the expected text of this case depends on
            // whether top is 0.
            view->PhysicalView()->setCellSelected(platform::viewctl::kControllerCell1, true);
            user.box(ui::IDYES, kConfirmOne);
        } else {
            user.box(ui::IDYES, kConfirmBoth);
        }
        // One box for each refusal, so the cases without refusals queue none.
        for (int i = 0; i < c.refusals; ++i) user.box(ui::IDOK, "CLI command: restart other error");
        ASSERT_TRUE(frame()->userCommand(c.command));
        EXPECT_EQ(said, c.said);
    }
}

// After the software update a failed rescan is tried once more; the views show the second.
TEST_F(FrameOverFakeAgent, AFailedRescanAfterTheSoftwareUpdateIsTriedOnceMore) {
    ASSERT_NO_FATAL_FAILURE(startNamed());
    const std::string image = platform::joinPath(kxtest::scratchFolder("codeload"), "fw.img");
    {
        const auto bytes = sim::scsi::makeFirmwareImage("V87A", 10'000);
        std::ofstream(image, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Counts the "sho this" commands that are still to fail. It stays at 0 during the start and
    // the load and is raised only once the load is done.
    int failing = 0;
    agent.onCommand = [&](const std::string&, const std::string& command) {
        if (command == "sho this" && failing > 0) {
            --failing;
            return std::string();
        }
        return pair->execute(0, command).value_or("");
    };
    // How many rescans fail after the load; how many are made; whether the views show the
    // subsystem as the load left it (a unit added meanwhile).
    struct Case {
        // With failing at 1 the first rescan gets an empty reply and the second succeeds, so two
        // scans are made and the new unit shows. With 2 both fail, there is no third try, and the
        // unit stays out of the view.
        int failing;
        int rescans;
        bool repainted;
        // Units stay on the pair from one case to the next, so each case adds a new name on a disk
        // of its own; otherwise a unit found in the view could come from an earlier case.
        const char* unit;
        const char* disk;
    } cases[] = {{0, 1, true, "D10", "DISK10200"}, {1, 2, true, "D11", "DISK20200"}, {2, 2, false, "D12", "DISK50100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        const std::string name = c.unit;
        user.dialog(CCodeLoadDlg::kTemplateId)
            .set(kxwin::code_load_ids::IDC_FILE, image)
            .click(kxwin::code_load_ids::IDC_START_UPDATE)
            .then([&](ui::Dialog&) {
                // The unit is added on the pair directly, so the agent records no request and the
                // program can learn of it only by a rescan. A missing reply is read as "Error" and
                // fails the check as well.
                ASSERT_EQ(pair->execute(0, "add unit " + name + " " + c.disk).value_or("Error").find("Error"),
                          std::string::npos);
                failing = c.failing;
                // Set after the load, so that the shows the load itself makes are not counted as
                // rescans.
                mark = agent.requests().size();
            })
            .cancel();
        user.box(ui::IDYES, "Do you want to continue?");
        user.box(ui::IDOK, "All I/O to the subsystem must be HALTED");
        user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "test").ok();
        ASSERT_TRUE(frame()->userCommand(ID_CONTROLLER_SOFTWARE));
        int scans = 0;
        // Called for the count alone; the other requests of the load do not matter here.
        sent(&scans);
        EXPECT_EQ(scans, c.rescans);
        // findItem gives a negative index for a name that is not in the list.
        EXPECT_EQ(view->VirtualDiskList().findItem(name) >= 0, c.repainted);
    }
}

}  // namespace
