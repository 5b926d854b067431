// A program's application, document, frame and view together: creation, command routing and
// update handlers, the message queue and timers on the test clock, a program that ends from
// deep inside a handler, the text picture, and finding a program's window from another process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/base/clock.h"
#include "platform/base/exit.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/effects.h"
#include "platform/ui/image_list.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/window_classes.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_test_user.h"

namespace ui = platform::ui;

namespace {

// Ids shared by the menus, the tool bar, the key table and the handlers below. kNoHandler has a
// menu item but nothing bound to it, which is what makes the frame show it disabled.
constexpr int kRefresh = 32795, kRestart = 32851, kBoth = 32853, kLegend = 32810, kNoHandler = 32812;
// Enabled by an update handler, but no handler runs it.
constexpr int kUpdateOnly = 32813;

// Must run before the application starts, because the frame looks these up while it is being
// created. Number 128 ties menu, tool bar, keys and string to the document template in TestApp;
// 101 is the view's form, 137 the countdown dialog and 100 the dialog that ends the program.
void registerResources() {
    ui::Menu menu;
    ui::Menu& file = menu.popup("&File");
    file.item(ui::ID_FILE_NEW, "&New").separator().item(ui::ID_APP_EXIT, "&Close");
    ui::Menu& view = menu.popup("&View");
    view.item(kRefresh, "&Refresh ").item(kLegend, "&Legend").item(kNoHandler, "&Save");
    ui::Menu& storage = menu.popup("&Storage");
    storage.item(kRestart, "&Restart ").item(kBoth, "Restart &Both");
    ui::Resources::addMenu(128, menu);
    // The 0 is a separator, drawn as a bar in the frame picture: "[57600] | [32795] [32853-]".
    ui::Resources::addToolBar(128, {ui::ID_FILE_NEW, 0, kRefresh, kBoth});
    ui::Resources::addAccelerators(128, {{"F5", kRefresh}});
    // Fields are separated by line breaks and found by position, so the empty ones have to stay.
    // Counted from 0, the type id that docString returns for kRegFileTypeId is field 5.
    ui::Resources::addString(128, "Applet\n\nApplet\n\n\nQuillaneWindow.TEST.1\nQuillane Test Window");
    ui::Resources::addDialog(ui::DialogTemplate(101, "")
                                 .label(1088, "")
                                 .listView(1000, ui::Rect::xywh(10, 12, 600, 150), ui::kReport)
                                 .label(1090, ""));
    ui::Resources::addDialog(ui::DialogTemplate(137, "Subsystem Status").label(1254, "").label(1255, ""));
    ui::Resources::addDialog(ui::DialogTemplate(100, "About").defaultButton(ui::IDOK, "OK"));
}

class StatusBarWithIcons : public ui::StatusBar {
public:
    ui::ImageList icons{"status", 20, 14};
    // Indexed by pane id, giving an index into icons. Entry 0 is a filler, since pane 0 shows
    // text; pane 4 gives image 3, which is bitmap 225, the fourth one added.
    int paneImage[5] = {0, 0, 1, 2, 3};
    StatusBarWithIcons() {
        for (int b : {200, 203, 207, 225}) icons.addBitmap(b);
    }
    void DrawItem(ui::DrawItemRecord& r) override {
        // The white fill comes first because it would cover the icon otherwise.
        r.canvas->fillRect(r.rect, ui::rgb(255, 255, 255));
        // Keeps the index inside paneImage and leaves pane 0 without an icon. The image sits one
        // to the right and one up from the corner of the pane, so a pane at 0,2 draws it at 1,1.
        if (r.itemId >= 1 && r.itemId <= 4)
            r.canvas->drawImage(icons, paneImage[r.itemId], {r.rect.left + 1, r.rect.top - 1});
    }
};

class TestView : public ui::FormView {
public:
    TestView() : FormView(101) { onCommand(kRefresh, &TestView::OnRefresh); }
    int refreshes = 0;
    void OnInitialUpdate() override {
        FormView::OnInitialUpdate();
        ui::ListView& l = listView(1000);
        l.insertColumn(0, "Name", 128);
        l.insertColumn(1, "State", 128);
        l.insertColumn(2, "Capacity", 128);
        l.insertColumn(3, "", 0);  // a data column nobody sees
        l.insertItem(0, "D1", 0);
        l.setItemText(0, 1, "Good");
        l.setItemText(0, 2, "8.59 GB");
        l.setItemText(0, 3, "stripeset");
        // Inserting at row 0 again pushes D1 down to row 1. The texts of D1 therefore had to be
        // set before this line, and the calls after it, though they also say row 0, fill RcD2.
        l.insertItem(0, "RcD2", 6);
        l.setItemText(0, 1, "Reduced");
        // The flag is passed both as the value and as the mask, so just this one state bit
        // changes.
        l.setItemState(0, ui::LVIS_DROPHILITED, ui::LVIS_DROPHILITED);
        setItemText(1088, "Virtual disks (2):");
        setItemText(1090, "Devices (9):");
    }

private:
    void OnRefresh() { ++refreshes; }
};

class TestFrame : public ui::FrameWindow {
public:
    TestFrame() {
        onCommand(kRestart, &TestFrame::OnRestart);
        // kBoth has two handlers: this one decides whether the command is enabled, and
        // OnRestartBoth runs only if it is. The lambda for kUpdateOnly enables a command that has
        // no second handler.
        onUpdateCommand(kBoth, &TestFrame::OnUpdateBoth);
        onCommand(kBoth, &TestFrame::OnRestartBoth);
        onUpdateCommand(kUpdateOnly, [](ui::CommandUpdate& u) { u.enable(true); });
        onMessage(ui::WM_USER + 1, &TestFrame::OnSetup);
    }
    StatusBarWithIcons status;
    ui::ToolBar tools;
    // Enables kBoth when true. The tests set it directly, and the update handler reads it when a
    // command or the menu picture asks for the state.
    bool dual = false;
    int setups = 0;
    int countdownSeen = 0;

protected:
    bool PreCreateWindow(ui::CreateStruct& cs) override {
        // The class name is how another process finds this window, so it is set before the window
        // exists. Clearing kAddToTitle keeps the caption exactly as setText leaves it, and the
        // tests compare that caption in full.
        cs.className = className;
        cs.style &= ~ui::kAddToTitle;
        return true;
    }
    int OnCreate() override {
        // The base goes first, since the bars need this frame as their parent. A result of -1 from
        // any step gives up the creation.
        if (ui::FrameWindow::OnCreate() == -1) return -1;
        if (!tools.Create(this) || !tools.LoadToolBar(128)) return -1;
        if (!status.Create(this) || !status.SetIndicators({0, 1, 2, 3, 4})) return -1;
        // Starts at 1 because pane 0 holds the message text. The other four are drawn by DrawItem,
        // each 17 wide, which is the fill from 0 to 17 in the picture.
        for (int i = 1; i <= 4; ++i) status.SetPaneInfo(i, i, ui::StatusBar::kOwnerDraw, 17);
        status.SetPaneText(0, "Ready");
        setText("Tessaly for srv1, lab");
        return 0;
    }
    // Destroying the main window is what ends the program, so closing the frame ends in exit code
    // 0.
    void OnDestroy() override { ui::endProgram(0); }

public:
    static inline std::string className = "KXRSRV1LABTESSALY";

private:
    // Restart: ask, then count 200 seconds down in the status dialog, as the programs do.
    void OnRestart() {
        if (ui::messageBox(this, "Are you sure you wish to restart your controller?", "Controller Restart",
                           ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
            return;
        // This local hides the frame's status bar of the same name, so the calls below go to the
        // dialog. Its window goes away when the function returns.
        ui::Dialog status(137);
        // A fatal assertion returns from the function it stands in, which compiles here only
        // because OnRestart returns void.
        ASSERT_TRUE(status.Create());
        status.setItemText(1254, "Please wait...");
        // Counts 200 down to 1, so the text never shows 0. With 1000 ms for each pass the clock
        // moves on by 200,000 ms in total.
        for (int left = 200; left > 0; --left) {
            status.setItemText(1255, "Restarting: " + std::to_string(left) + " seconds");
            ++countdownSeen;
            platform::sleepMs(1000);
        }
    }
    void OnUpdateBoth(ui::CommandUpdate& u) { u.enable(dual); }
    void OnRestartBoth() {
        // Deep inside: a dialog whose OK ends the program.
        struct Ender : ui::Dialog {
            Ender() : Dialog(100) {}
            // Ends the program instead of closing the dialog, so the end has to get out through
            // DoModal, the command handler and the frame's routing.
            void OnOK() override { ui::endProgram(0); }
        } d;
        // The program's end, not the dialog's answer, is what the test reads.
        static_cast<void>(d.DoModal());
    }
    ui::LParam OnSetup(ui::WParam, ui::LParam) {
        ++setups;
        return 0;
    }
};

class TestApp : public ui::Application {
public:
    TestApp() : Application("Tessaly") { onCommand(ui::ID_FILE_NEW, &TestApp::OnFileNewCommand); }
    bool InitInstance() override {
        // The template is given functions that build the document, frame and view, not finished
        // objects. They are needed when ProcessShellCommand opens the first document, after which
        // mainFrame can return the frame.
        AddDocTemplate(std::make_unique<ui::DocTemplate>(
            128, [] { return std::make_unique<ui::Document>(); }, [] { return std::make_unique<TestFrame>(); },
            [] { return std::make_unique<TestView>(); }));
        return ProcessShellCommand(ParseCommandLine());
    }
    int newCommands = 0;

private:
    void OnFileNewCommand() { ++newCommands; }
};

struct FrameTest : ::testing::Test {
    void SetUp() override {
        // Clearing first removes strings that an earlier test added, such as the menu prompts. The
        // resources must be in place before InitInstance, and a failed assertion here keeps the
        // test body from running.
        ui::Resources::clear();
        registerResources();
        ASSERT_TRUE(app.InitInstance());
        frame = dynamic_cast<TestFrame*>(app.mainFrame());
        ASSERT_NE(frame, nullptr);
    }
    // Declared before the application so that it is destroyed after it; the scripted user is still
    // there while the windows are taken down.
    kxtest::TestUser user;
    TestApp app;
    TestFrame* frame = nullptr;
};

}  // namespace

TEST_F(FrameTest, TheTemplateMakesDocumentFrameAndViewAndRoutesCommands) {
    EXPECT_TRUE(frame->isVisible());
    auto* view = dynamic_cast<TestView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), app.docTemplate()->document());
    EXPECT_EQ(app.docTemplate()->docString(ui::DocTemplate::kRegFileTypeId), "QuillaneWindow.TEST.1");

    // The command is given to the frame but handled in the view. F5 takes the same way through the
    // key table, which makes two refreshes.
    EXPECT_TRUE(frame->userCommand(kRefresh));  // the view takes it
    EXPECT_TRUE(frame->userKey("F5"));
    EXPECT_EQ(view->refreshes, 2);
    EXPECT_TRUE(frame->userCommand(ui::ID_FILE_NEW));  // the application takes it
    EXPECT_EQ(app.newCommands, 1);

    // A refused command gives a result that carries the reason. dual is still false, so kBoth is
    // disabled, while 4711 is on no menu or key and gets a different message.
    EXPECT_EQ(frame->userCommand(kBoth).error, "command 32853 is disabled");
    EXPECT_EQ(frame->userCommand(kNoHandler).error, "command 32812 is disabled");
    EXPECT_EQ(frame->userCommand(4711).error, "command 4711 does not exist: no menu item or key of " + frame->title() +
                                                  " has it");
    // A choice that runs nothing is no success of the user's.
    EXPECT_EQ(frame->userCommand(kUpdateOnly).error, "command 32813 runs nothing");
    frame->dual = true;
    const std::string menu = frame->menuPicture();
    // The line break belongs to the search text: a disabled item would have a word after its
    // caption, and this would not match.
    EXPECT_NE(menu.find("32853 \"Restart &Both\"\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("32812 \"&Save\" disabled"), std::string::npos) << menu;
}

// A highlighted menu item's prompt (its string up to the line break) is in the message pane,
// disabled or not, until the menu closes or a command is chosen; a tool-bar button's tip is
// the text behind the line break, and only on a bar that shows tips.
TEST_F(FrameTest, MenuPromptsInTheMessagePaneAndToolTips) {
    // Added after the frame was built, which works because the prompts are looked up when an item
    // is highlighted.
    ui::Resources::addString(ui::kIdleMessageId, "Ready");
    ui::Resources::addString(kRefresh, "Rescan and refresh view of subsystem\nRefresh views");
    ui::Resources::addString(kBoth, "Restart both controllers");
    ui::StatusBar& pane = frame->status;
    EXPECT_EQ(frame->userCloseMenu().error, "no menu of frame \"Tessaly for srv1, lab\" is open");
    EXPECT_EQ(frame->userHighlightMenuItem(kRestart + 100).error,
              "the menu of frame \"Tessaly for srv1, lab\" has no item 32951");
    ASSERT_TRUE(frame->userHighlightMenuItem(kRefresh));
    EXPECT_EQ(pane.paneText(0), "Rescan and refresh view of subsystem");
    ASSERT_TRUE(frame->userHighlightMenuItem(kBoth));  // disabled
    EXPECT_EQ(pane.paneText(0), "Restart both controllers");
    EXPECT_EQ(frame->trackingId(), kBoth);
    // An item without a string empties the pane; the prompt of the item before it must not stay
    // there.
    ASSERT_TRUE(frame->userHighlightMenuItem(kLegend));  // no string
    EXPECT_EQ(pane.paneText(0), "");
    ASSERT_TRUE(frame->userCloseMenu());
    EXPECT_EQ(pane.paneText(0), "Ready");
    EXPECT_EQ(frame->trackingId(), 0);
    ASSERT_TRUE(frame->userHighlightMenuItem(kRefresh));
    ASSERT_TRUE(frame->userCommand(kRefresh));
    EXPECT_EQ(pane.paneText(0), "Ready");
    EXPECT_EQ(frame->trackingId(), 0);

    EXPECT_EQ(frame->tools.toolTip(kRefresh), "");  // no tips on this bar yet
    frame->tools.SetBarStyle(ui::ToolBar::kToolTips);
    EXPECT_EQ(frame->tools.toolTip(kRefresh), "Refresh views");
    // This string has no line break, so it serves as a prompt but gives no tip.
    EXPECT_EQ(frame->tools.toolTip(kBoth), "");
    EXPECT_EQ(frame->tools.toolTip(kLegend), "");  // not a button
}

TEST_F(FrameTest, AProgramEndsFromDeepInsideAHandlerAndTheTestGoesOn) {
    // Without this the command is disabled, and dialog 100 would never come.
    frame->dual = true;
    user.dialog(100).ok();
    const int code = kxtest::exitCodeOf([&] { EXPECT_TRUE(frame->userCommand(kBoth)); });
    EXPECT_EQ(code, 0);
    // Ending the program skips the normal close of the dialog, so this checks that no modal entry
    // is left to block the frame.
    EXPECT_TRUE(ui::Desktop::modalStack().empty());
    // The frame still answers afterwards.
    EXPECT_TRUE(frame->userCommand(kRefresh));
}

TEST_F(FrameTest, ClosingTheMainWindowEndsTheProgramWithCodeZero) {
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(frame->userClose()); }), 0);
}

TEST_F(FrameTest, A200SecondCountdownRunsInMillisecondsOnTheTestClock) {
    // Has to be in force before the command and before the first reading, so that start and end
    // come from the same clock and sleepMs moves it forward without waiting.
    kxtest::ManualClockScope clock;
    user.box(ui::IDYES, "restart your controller");
    const auto realStart = std::chrono::steady_clock::now();
    const platform::Millis start = platform::tickCount();
    EXPECT_TRUE(frame->userCommand(kRestart));
    EXPECT_EQ(platform::tickCount() - start, 200'000);
    EXPECT_EQ(frame->countdownSeen, 200);
    // Far less than the 200 s it counts, even when a busy machine makes each turn slow.
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(20));
    EXPECT_TRUE(ui::Desktop::windows().size() == 1u);  // the status window went with its object
}

TEST_F(FrameTest, TimersFireThroughThePumpAsTheTestClockJumps) {
    kxtest::ManualClockScope clock;
    int ticks = 0;
    frame->onMessage(ui::WM_TIMER, [&](ui::WParam id, ui::LParam) -> ui::LParam {
        EXPECT_EQ(id, 7);
        // The 200th tick stops the timer before it posts the quit. The handler refers to the local
        // counter, so it must not fire again once the test has ended.
        if (++ticks == 200) {
            ui::killTimer(frame->handle(), 7);
            ui::MessageQueue::instance().postQuit(0);
        }
        return 0;
    });
    const auto realStart = std::chrono::steady_clock::now();
    ui::setTimer(frame->handle(), 7, 1000);
    EXPECT_EQ(ui::MessageQueue::instance().run(), 0);
    EXPECT_EQ(ticks, 200);
    EXPECT_GE(platform::tickCount(), 200'000);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(20));
    // The queue is shared by the whole process; a quit left in it would end the loop of a later
    // test.
    ui::MessageQueue::instance().clearQuit();
}

TEST_F(FrameTest, PostedMessagesAreHandledFromTheLoopNotInsideTheCall) {
    std::thread other([&] { frame->postMessage(ui::WM_USER + 1, 0, 0); });
    // After the join the message is certain to be in the queue, so a count of 0 shows that posting
    // did not run the handler.
    other.join();
    EXPECT_EQ(frame->setups, 0);
    ui::MessageQueue::instance().pumpPending();
    EXPECT_EQ(frame->setups, 1);
    // Work handed over from another thread runs on the pumping thread.
    std::thread caller([&] { ui::MessageQueue::instance().invoke([&] { frame->setText("from the loop"); }); });
    while (frame->text() != "from the loop") ui::MessageQueue::instance().pumpOne(10);
    // The loop above has to pump first, because the work handed over runs only while this thread
    // pumps.
    caller.join();
}

TEST_F(FrameTest, TheFramePicture) {
    // The minus after 32853 marks the button as disabled, since dual is false here. RcD2 stands in
    // row 0 because it was inserted above D1, and the unseen data column is listed with width 0.
    EXPECT_EQ(frame->picture(),
              "frame \"Tessaly for srv1, lab\" class \"KXRSRV1LABTESSALY\"\n"
              "  menu \"&File\" \"&View\" \"&Storage\"\n"
              "  form 101\n"
              "    static 1088 \"Virtual disks (2):\"\n"
              "    listview 1000 report 2 rows columns \"Name\":128 \"State\":128 \"Capacity\":128 \"\":0\n"
              "      0: \"RcD2\" | \"Reduced\" | \"\" | \"\" image 6 highlighted\n"
              "      1: \"D1\" | \"Good\" | \"8.59 GB\" | \"stripeset\" image 0\n"
              "    static 1090 \"Devices (9):\"\n"
              "  toolbar [57600] | [32795] [32853-]\n"
              "  statusbar\n"
              "    pane 0 \"Ready\"\n"
              "    pane 1 drawn: fill 0,2-17,18 white; image status #0 (bitmap 200) at 1,1\n"
              "    pane 2 drawn: fill 0,2-17,18 white; image status #1 (bitmap 203) at 1,1\n"
              "    pane 3 drawn: fill 0,2-17,18 white; image status #2 (bitmap 207) at 1,1\n"
              "    pane 4 drawn: fill 0,2-17,18 white; image status #3 (bitmap 225) at 1,1\n");
}

TEST_F(FrameTest, AnotherProcessFindsTheWindowByItsClassAndBringsItToTheFront) {
    // Minimized first, so that the later check can only pass if the other process restored the
    // window.
    frame->ShowWindow(ui::SW_MINIMIZE);
    const std::string peer = kxtest::builtProgram("tests/platform/ui/ui_peer");
    const pid_t child = fork();
    if (child == 0) {
        execl(peer.c_str(), peer.c_str(), "activate", "KXRSRV1LABTESSALY", "KXRSRV1OTHERTESSALY", nullptr);
        // Reached only if the program could not be started. _exit leaves out the exit handlers and
        // buffered output that the child copied from the test.
        _exit(127);
    }
    int status = 0;
    // Pump while the other process asks, so the activation lands on this process's UI thread.
    while (waitpid(child, &status, WNOHANG) == 0) ui::MessageQueue::instance().pumpOne(10);
    // The child may have exited with its request still queued, so the rest is handled before the
    // checks.
    ui::MessageQueue::instance().pumpPending();
    // The exit status has a meaning only if the child ended normally, hence an ASSERT before it is
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(frame->isMinimized());
    auto act = ui::Transcript::of(ui::EffectKind::Activate);
    ASSERT_FALSE(act.empty());
    EXPECT_EQ(act.back().text, "Tessaly for srv1, lab");
}
