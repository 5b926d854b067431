// The main window: its picture, bars and menu, the status bar's icons and the status report,
// the help and exit commands, the Legend, a direct-SCSI start, the socket error texts, the
// in-place frame and the server item.
#include <gtest/gtest.h>

#include "window/ui/applet_process.h"
#include "platform/ole/server_document.h"
#include "platform/registry/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "tests/window/ui/applet_fixture.h"
#include "tests/window/ui/command_prompts.h"
#include "window/ui/applet_doc.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_srvr_item.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/legend_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/inplace_frame.h"

namespace ui = platform::ui;
using namespace kxwin;

namespace {

// Starting is left to each test instead of the fixture's set-up, since some change the agent's
// status word or password first and others start over SCSI, as an embedding server, or not at all.
class MainWindow : public kxtest::AppletTest {
protected:
    void startNamed() {
        startAgent();
        ASSERT_TRUE(start({"-n", "localhost", "lab"}));
        ASSERT_NE(frame(), nullptr);
    }
};

TEST_F(MainWindow, ShowsTitleMenuToolBarAndFourIconPanes) {
    startNamed();
    const std::string picture = frame()->picture();
    // Searching backwards from position 0 can match only at the very start, so this compares the
    // beginning of the picture and leaves the rest open. The window class carries the host and the
    // subsystem name in capitals.
    EXPECT_EQ(picture.rfind("frame \"Tessaly for localhost, lab\" class \"KXRLOCALHOSTLABTESSALY\"\n"
                            "  menu \"&File\" \"&View\" \"&Storage\" \"&Options\" \"&Help\"\n",
                            0),
              0u)
        << picture;
    ASSERT_NE(frame()->toolBar(), nullptr);
    // The zeros are gaps between groups of buttons.
    EXPECT_EQ(frame()->toolBar()->buttons(),
              (std::vector<int>{57600, 0, 32784, 32801, 32800, 0, 32789, 32790, 32792, 32793}));
    const ui::StatusBar& bar = *frame()->statusBar();
    ASSERT_EQ(bar.paneCount(), 5);
    EXPECT_EQ(bar.minHeight(), 32);
    EXPECT_EQ(bar.pane(0).id, 0);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(bar.pane(i).width, 17);
        // Owner drawing is what makes the status bar call DrawItem for these panes; without the
        // style they would be treated as text panes.
        EXPECT_TRUE(bar.pane(i).style & ui::StatusBar::kOwnerDraw);
    }
    EXPECT_EQ(bar.pane(1).id, 59137);
    EXPECT_EQ(bar.pane(4).id, 59145);
    // Before any status report every unit shows good.
    EXPECT_NE(bar.paneContent(1).find("(bitmap 200)"), std::string::npos);
    EXPECT_NE(bar.paneContent(2).find("(bitmap 203)"), std::string::npos);
    EXPECT_NE(bar.paneContent(3).find("(bitmap 207)"), std::string::npos);
    EXPECT_NE(bar.paneContent(4).find("(bitmap 225)"), std::string::npos);
    EXPECT_EQ(frame()->rect(), ui::Rect::xywh(150, 100, 640, 550));
}

// The view's commands have their prompts: in the message pane while the user is on a menu
// item, as the tips of the tool bar's buttons.
TEST_F(MainWindow, CommandPromptsShowWhileAMenuItemIsHighlightedAndAsToolTips) {
    startNamed();
    kxtest::expectCommandPromptStrings();
    kxtest::expectPromptsShown(*frame());
    kxtest::expectSharedTexts("Code Load/Patch Status");
}

TEST_F(MainWindow, OwnerDrawnPanesPaintOnlyTheirWhiteGroundOutsideOneToFour) {
    // The bar is never created as a window. DrawItem needs only the record it is handed, so the
    // test can paint a single pane onto a canvas.
    CIconStatusBar bar;
    // The two numbers just outside the icon panes 1 to 4. One drawing operation means that the
    // ground was painted and no icon followed.
    for (int item : {0, 5}) {
        ui::Canvas canvas;
        ui::DrawItemRecord record{item, ui::Rect::xywh(0, 0, 17, 30), &canvas};
        bar.DrawItem(record);
        ASSERT_EQ(canvas.ops().size(), 1u);
        EXPECT_NE(canvas.ops()[0].find("white"), std::string::npos);
    }
    // Panes count from 1 and the icon table from 0, so entry 2 belongs to pane 3. The value 6
    // there selects bitmap 209.
    g_statusIcons[2] = 6;
    ui::Canvas canvas;
    ui::DrawItemRecord record{3, ui::Rect::xywh(10, 4, 17, 30), &canvas};
    bar.DrawItem(record);
    ASSERT_EQ(canvas.ops().size(), 2u);
    // The icon lands one pixel to the right of and one above the corner of the rectangle, 11,3 for
    // a corner at 10,4.
    EXPECT_NE(canvas.ops()[1].find("(bitmap 209) at 11,3"), std::string::npos) << canvas.ops()[1];
}

TEST_F(MainWindow, TheStatusReportSetsTheIconsFromTheStatusWord) {
    // Set before the start and then fetched by the refresh, so the icons checked below come from
    // the agent's report.
    agent.subsystems[0].statusWord = "10110100000";
    startNamed();
    ASSERT_TRUE(frame()->userCommand(ID_VIEW_REFRESH));
    EXPECT_EQ(g_statusIcons[0], 4);
    EXPECT_EQ(g_statusIcons[1], 5);
    EXPECT_EQ(g_statusIcons[2], 6);
    // Entry 2 of the table is drawn in pane 3, and icon 6 there is again bitmap 209, which shows
    // that the refresh reached the bar and not just the table.
    EXPECT_NE(frame()->statusBar()->paneContent(3).find("(bitmap 209)"), std::string::npos);
}

TEST_F(MainWindow, TheToolBarCommandHidesAndShowsTheToolBar) {
    startNamed();
    EXPECT_TRUE(frame()->toolBar()->isVisible());
    ASSERT_TRUE(frame()->userCommand(ui::ID_VIEW_TOOLBAR));
    EXPECT_FALSE(frame()->toolBar()->isVisible());
    ASSERT_TRUE(frame()->userCommand(ui::ID_VIEW_TOOLBAR));
    EXPECT_TRUE(frame()->toolBar()->isVisible());
    // The frame's own rule: the item is always offered and never shows a check mark.
    EXPECT_TRUE(frame()->queryCommand(ui::ID_VIEW_TOOLBAR).enabled());
    EXPECT_EQ(frame()->queryCommand(ui::ID_VIEW_TOOLBAR).checked(), 0);
}

TEST_F(MainWindow, CloseAndClosingTheWindowEndTheProgram) {
    startNamed();
    // The command ends the program, so it has to run inside exitCodeOf, which hands the exit code
    // back as a value and lets the test go on.
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(frame()->userCommand(ui::ID_APP_EXIT)); }), 0);
}

TEST_F(MainWindow, ClosingTheWindowEndsTheProgram) {
    startNamed();
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(frame()->userClose()); }), 0);
}

TEST_F(MainWindow, HelpOpensTheHelpFilesOfTheInstallFolder) {
    startNamed();
    ASSERT_TRUE(frame()->userCommand(ui::ID_HELP_FINDER));
    ASSERT_TRUE(frame()->userCommand(ID_HELP_GLOSSARY));
    // Effects are listed in the order they happened, so the first entry belongs to the finder and
    // the second to the glossary.
    const auto helps = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(helps.size(), 2u);
    EXPECT_EQ(helps[0].file, installFolder + "/brkxa.hlp");
    EXPECT_EQ(helps[0].a, static_cast<int>(ui::HELP_FINDER));
    EXPECT_EQ(helps[1].file, installFolder + "/brgloss.hlp");
    EXPECT_EQ(helps[1].a, static_cast<int>(ui::HELP_FORCEFILE));
}

TEST_F(MainWindow, TheApplicationsCloseShowsItsBoxAndEnds) {
    startNamed();
    // Unlike the frame's own exit command, the application's handler puts up a box before it ends
    // the program, so an answer must be waiting.
    user.box(ui::IDOK, "In Exit code");
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(app->doCommand(ui::ID_APP_EXIT)); }), 0);
    EXPECT_EQ(boxes().back().title, "OnAppExit");
}

TEST_F(MainWindow, TheLegendShowsTheViewsIconsAndIsMadeOnce) {
    startNamed();
    ASSERT_TRUE(frame()->userCommand(ID_VIEW_LEGEND));
    auto* view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_legend.isVisible());
    // Compares addresses: the legend draws from the view's own icon lists, so it shows the same
    // pictures as the view.
    EXPECT_EQ(view->m_legend.label(legend_ids::IDC_DISK_GOOD).iconList(), &view->m_legendLarge);
    EXPECT_EQ(view->m_legend.label(legend_ids::IDC_CONTROLLER_FAILED).iconIndex(), 11);
    EXPECT_EQ(view->m_legend.label(legend_ids::IDC_BATTERY_FAILED).iconList(), &view->m_environmentIcons);
    EXPECT_EQ(view->m_legend.label(legend_ids::IDC_BATTERY_FAILED).iconIndex(), 8);
    // Ties the index to a picture: entry 8 of the environment icons, used for the failed battery,
    // comes from bitmap 228.
    EXPECT_EQ(view->m_environmentIcons.source(8), "bitmap 228");
    EXPECT_TRUE(view->m_legend.userHelp());
    ASSERT_EQ(ui::Transcript::of(ui::EffectKind::Help).back().b, 304);

    // Cancel only hides the legend. The next command shows the same window again, which is why the
    // count of modeless windows stays at two.
    EXPECT_TRUE(view->m_legend.userCancel());
    EXPECT_FALSE(view->m_legend.isVisible());
    ASSERT_TRUE(frame()->userCommand(ID_VIEW_LEGEND));
    EXPECT_TRUE(view->m_legend.isVisible());
    EXPECT_EQ(ui::Transcript::of(ui::EffectKind::Modeless).size(), 2u);  // the scan's status, one legend
}

TEST_F(MainWindow, DirectScsiStartTitlesTheDeviceWithoutALogin) {
    const auto drives = attachScsi();
    ASSERT_FALSE(drives.empty());
    ASSERT_TRUE(start({"-s", drives[0]}));
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->text(), "Tessaly for " + drives[0] + ", Direct SCSI");
    EXPECT_EQ(frame()->m_connectionType, kxwin::ConnectionType::Scsi);
    EXPECT_EQ(frame()->m_session->GetModel().controllerCount, 2);
    // The agent was never contacted, so the title and the model came over SCSI alone.
    EXPECT_EQ(agent.connections(), 0);
}

TEST(SubsystemText, TheNameIsCutAtTheFirstCommaOrColon) {
    EXPECT_EQ(CutSubsystemText("lab,KXR59"), "lab");
    EXPECT_EQ(CutSubsystemText("lab"), "lab");
    // A comma in first place does not cut, and here the colon after it does. A colon in a text
    // without a comma leaves it whole, as "lab:x" on the next line shows.
    EXPECT_EQ(CutSubsystemText(",x:y"), ",x");
    EXPECT_EQ(CutSubsystemText("lab:x"), "lab:x");
    EXPECT_EQ(CutSubsystemText(""), "");
}

TEST_F(MainWindow, SocketErrorTextsNameTheHostOrAreEmpty) {
    // The texts come from the profile. Some name the host and some do not, and a code without a
    // text, such as 10005 here, gives an empty string instead of a general message.
    const kxwin::SocketErrorTexts& texts = profile().socketErrors;
    const std::string refused = kxwin::SocketErrorText(texts, 10061, "srv1");
    EXPECT_EQ(refused, "TCP Error: 10061 - WSAECONNREFUSED.  \n\nConnection refused by 'srv1'.  Agent may be inactive.");
    EXPECT_EQ(kxwin::SocketErrorText(texts, 10009, "srv1"), "TCP Error: 10009 - WSAEBADF.");
    EXPECT_EQ(kxwin::SocketErrorText(texts, 10005, "srv1"), "");
}

TEST_F(MainWindow, ModifyAccessAsksForThePasswordWithTheSecurityCheck) {
    agent.password = "secret";
    startNamed();
    // The dialog is scripted first because EnsureModifyAccess opens it and waits for the answer. A
    // result of 0 means access was granted, and the session then stands at level 2.
    user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "secret").ok();
    EXPECT_EQ(frame()->m_session->EnsureModifyAccess(), 0);
    EXPECT_EQ(frame()->m_session->GetAccessLevel(), 2);
    const auto logins = agent.loginAnswers();
    ASSERT_FALSE(logins.empty());
    EXPECT_EQ(logins.back().rfind("2 ", 0), 0u);

    // Cancel refuses the change without a login.
    frame()->m_session->Disconnect();
    // Takes the session back below modify access, so that the next EnsureModifyAccess has to ask
    // again.
    frame()->m_session->ValidatePassword("", 1);
    // Counted after the reset, so that a login made by the reset itself is not mistaken for one
    // made by the cancelled dialog.
    const auto before = agent.loginAnswers().size();
    user.dialog(IDD_SECURITY_CHECK).cancel();
    EXPECT_EQ(frame()->m_session->EnsureModifyAccess(), -1);
    EXPECT_EQ(agent.loginAnswers().size(), before);
}

TEST_F(MainWindow, LosingTheAgentEndsTheProgramAfterItsBox) {
    startNamed();
    // Set only after the start, since the first scan sends "sho this" as well and would already
    // lose the agent.
    agent.dropOnCommand = "sho this";
    // Part of the box's text is enough to match it; the longer sentence with host and subsystem is
    // checked below.
    user.box(ui::IDOK, "WILL NOW TERMINATE!!!");
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(frame()->userCommand(ID_VIEW_REFRESH)); }), kxwin::kExitError);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Lost Communication with Agent");
    EXPECT_NE(boxes()[0].text.find("The Tessaly for localhost / lab, WILL NOW TERMINATE!!!"), std::string::npos);
    EXPECT_FALSE(frame()->isCreated());
}

TEST_F(MainWindow, HelpWithoutTheServerKeySaysSoAndOpensTheBareName) {
    startNamed();
    platform::registry::Key root;
    // An empty name opens the root itself, from which the program's whole server key can be
    // deleted.
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::classesRoot, "", root), 0);
    EXPECT_EQ(root.deleteSubkeyTree("QuillaneWindow.KXR59V85.1"), 0);
    user.box(ui::IDOK, "Registry does not contain key: \n\nHKEY_CLASSES_ROOT\\QuillaneWindow.KXR59V85.1\\protocol\\"
                       "StdFileEditing\\server.");
    ASSERT_TRUE(frame()->userCommand(ui::ID_HELP_FINDER));
    EXPECT_EQ(boxes().back().title, "Registry Error");
    EXPECT_EQ(boxes().back().style, ui::MB_OK | ui::MB_ICONERROR);
    // The folder of the help file is taken from the server key. Without the key the folder is
    // empty, and only the slash and the file name are left.
    EXPECT_EQ(ui::Transcript::of(ui::EffectKind::Help).back().file, "/brkxa.hlp");
}

TEST_F(MainWindow, AContainerActivatesTheDocumentInPlace) {
    // The switch with which OLE starts a server for a container. The test then opens the document
    // through the template, as a container's request would.
    ASSERT_TRUE(start({"-Embedding"}));
    ui::DocTemplate* t = app->docTemplate(0);
    ASSERT_NE(t->OpenDocumentFile(false), nullptr);
    auto* doc = dynamic_cast<CAppletDoc*>(t->document());
    ASSERT_NE(doc, nullptr);
    // Plays the container's side: it asks the document for its extent and activates it in place.
    platform::ole::EmbeddingSite site(*doc);
    ui::Size size;
    ASSERT_TRUE(site.extent(platform::ole::DVASPECT_CONTENT, size));
    EXPECT_EQ(size, (ui::Size{20000, 16000}));
    // A size is given only for the content aspect; a request for the icon is refused.
    EXPECT_FALSE(site.extent(platform::ole::DVASPECT_ICON, size));

    ui::FrameWindow container;
    container.setText("Manager");
    ui::InPlaceFrame* frame = site.activateInPlace(container);
    ASSERT_NE(frame, nullptr);
    auto* ours = dynamic_cast<CInPlaceFrame*>(frame);
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(frame->menu(), nullptr);
    EXPECT_EQ(frame->menu()->at(0).text, "&View");
    // The tool bar becomes a child of the container's window, not of the in-place frame.
    EXPECT_EQ(ours->m_toolBar.parent(), &container);
    EXPECT_NE(frame->item(ui::kResizeBarId), nullptr);
    // The container is declared after the site and so is destroyed first. Deactivating here takes
    // the in-place frame down while both still exist.
    site.deactivate();
}

TEST_F(MainWindow, InPlaceFrameMakesItsBarsInTheContainer) {
    // The application object is made but not started; that is enough for the frame to load its
    // bars from the resources.
    app = std::make_unique<kxwin::CKxr59App>();
    ui::FrameWindow container;
    // Declared after the container, so it is destroyed first, together with the tool bar that sits
    // inside the container.
    CInPlaceFrame frame;
    ASSERT_TRUE(frame.create());
    EXPECT_NE(frame.item(ui::kResizeBarId), nullptr);
    EXPECT_EQ(frame.m_dropTarget.window(), &frame);
    ASSERT_TRUE(frame.OnCreateControlBars(&container, nullptr));
    EXPECT_EQ(frame.m_toolBar.parent(), &container);
    // Parent and owner differ on purpose: the bar is placed in the container's window but belongs
    // to the in-place frame.
    EXPECT_EQ(frame.m_toolBar.owner(), &frame);
    // The main window's buttons without the leading 57600 and the gap after it.
    EXPECT_EQ(frame.m_toolBar.buttons(), (std::vector<int>{32784, 32801, 32800, 0, 32789, 32790, 32792, 32793}));
}

TEST_F(MainWindow, InPlaceAndEmbeddedMenusDifferFromTheMainMenuAsGiven) {
    app = std::make_unique<kxwin::CKxr59App>();
    const auto inPlace = ui::Resources::menu(IDR_SRVR_INPLACE);
    const auto embedded = ui::Resources::menu(IDR_SRVR_EMBEDDED);
    ASSERT_TRUE(inPlace && embedded);
    EXPECT_EQ(inPlace->at(0).text, "&View");
    EXPECT_EQ(inPlace->at(1).text, "S&torage");
    EXPECT_EQ(embedded->at(0).text, "&File");
    EXPECT_EQ(embedded->subMenu(0)->commands(), (std::vector<int>{ui::ID_APP_EXIT}));
    // find gives null for a command that a menu lacks, so following the pointer here also relies
    // on the item being there. The part after the tab is the shortcut, which only the in-place
    // menu shows.
    EXPECT_EQ(inPlace->find(ID_VIEW_REFRESH)->text, "&Refresh\tCtrl+R");
    EXPECT_EQ(embedded->find(ID_VIEW_REFRESH)->text, "&Refresh");
    EXPECT_FALSE(inPlace->find(ID_VIEW_LARGE_ICONS)->checked);
    EXPECT_TRUE(embedded->find(ID_VIEW_LARGE_ICONS)->checked);
    EXPECT_TRUE(inPlace->find(ui::ID_VIEW_TOOLBAR)->checked);
    EXPECT_EQ(inPlace->find(ID_CHANGE_VIEW), nullptr);
    // The in-place menu has an id of its own for deleting an association, so a handler for one id
    // does not cover the other menu.
    EXPECT_NE(inPlace->find(ID_ASSOCIATION_DELETE_INPLACE), nullptr);
    EXPECT_EQ(inPlace->find(ID_ASSOCIATION_DELETE), nullptr);
    EXPECT_NE(embedded->find(ID_ASSOCIATION_DELETE), nullptr);
    EXPECT_EQ(inPlace->find(ID_ADD_REMOTE_COPY_SET)->text, "Add Remote Copy Set");
    EXPECT_EQ(embedded->find(ID_ADD_REMOTE_COPY_SET)->text, "Add Remote Copy Se&t");
    EXPECT_EQ(inPlace->find(ui::ID_APP_ABOUT)->text, "&About KXR Controller Tessaly...");
}

TEST_F(MainWindow, TheServerItemGivesItsExtentAndPicture) {
    CAppletDoc doc;
    // The item needs only its document; neither an application nor a container is running here.
    CAppletSrvrItem item(&doc);
    ui::Size size;
    ASSERT_TRUE(item.OnGetExtent(platform::ole::DVASPECT_CONTENT, size));
    EXPECT_EQ(size, (ui::Size{20000, 16000}));
    EXPECT_FALSE(item.OnGetExtent(platform::ole::DVASPECT_ICON, size));

    ui::Canvas canvas;
    EXPECT_TRUE(item.OnDraw(canvas, size));
    EXPECT_EQ(canvas.picture(),
              "map mode 8\nwindow origin 0,0\nwindow extent 3000,3000\nline 0,103-2000,103 black\n"
              "line 0,97-2000,97 grey\nline 0,102-2000,102 grey\nline 0,98-2000,98 white\n");
    // Drawing must leave the canvas with its stock pen, as the grey and white pens belong to the
    // item's own drawing.
    EXPECT_EQ(canvas.pen(), ui::Canvas::kBlackPen);
}

}  // namespace
