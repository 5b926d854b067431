// KxnWindow as a user meets it, against the emulated KXN37 pair: its identity (document
// string, About texts, help files, menus), its start over a serial line, the subsystems its
// Connect Network dialog offers by the "KXN" value, the registry text of a missing class key,
// and its composer reaching the pair.
#include "tests/window/kxn/program_fixture.h"

#include <string>
#include <vector>

#include "platform/ui/resources.h"
#include "tests/support/test_support.h"
#include "window/kxn/kxn_command.h"

namespace ui = platform::ui;
using kxtest::KxnProgram;

namespace {

const std::vector<std::string> kSeries = {"sho this", "sho other", "sho device full", "sho stor full",
                                          "sho unit full"};

TEST_F(KxnProgram, TheProgramsNamesStandInItsResources) {
    app = makeApp();
    EXPECT_EQ(ui::Resources::string(kxwin::IDR_MAINFRAME),
              "Applet\n\nApplet\n\n\nQuillaneWindow.KXN.1\nQuillane KXN Window");
    const auto frameMenu = ui::Resources::menu(kxwin::IDR_MAINFRAME);
    ASSERT_TRUE(frameMenu);
    EXPECT_EQ(frameMenu->find(ui::ID_APP_ABOUT)->text, "&About KXN-Series Controller Tessaly...");
    EXPECT_TRUE(frameMenu->find(ui::ID_VIEW_TOOLBAR)->checked);
    EXPECT_EQ(frameMenu->find(kxwin::ID_CONTROLLER_SOFTWARE), nullptr);
    user.dialog(kxwin::IDD_ABOUTBOX)
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.text(), "About KXN Tessaly");
            EXPECT_NE(d.picture().find("\"Quillane KXN  Tessaly  V2.0\""), std::string::npos) << d.picture();
        })
        .ok();
    app->OnAppAbout();
    EXPECT_TRUE(user.done()) << user.pending();

    // The frame shows the mark as the resource gives it.
    startSerial();
    EXPECT_EQ(frame()->queryCommand(ui::ID_VIEW_TOOLBAR).checked(), 1);
    endProgram();

    // KxbWindow's own menu leaves the item unmarked.
    app = std::make_unique<classic::CKxbApp>();
    EXPECT_FALSE(ui::Resources::menu(kxwin::IDR_MAINFRAME)->find(ui::ID_VIEW_TOOLBAR)->checked);
}

// Stand-alone over COM1: the five show commands fill both controllers' host paths; the frame
// makes the host-path composer.
TEST_F(KxnProgram, ASerialStartScansThePairAndComposesForTheHostPath) {
    startSerial();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->text(), "Tessaly for COM1, 9600");
    kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    EXPECT_EQ(model.ThisController()->Get(kxwin::keys::kNodeNameWord5), "1");
    EXPECT_EQ(model.OtherController()->Get(kxwin::keys::kHostPath), "disable");
    auto composer = frame()->MakeComposer();
    EXPECT_NE(dynamic_cast<kxn::CHostPortCommands*>(composer.get()), nullptr);
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// Help Topics opens "brkxn.hlp" of the install folder; the dialogs' context help stays with
// the generation's "brkxm.hlp".
TEST_F(KxnProgram, HelpTopicsOpensTheProgramsFileAndContextHelpTheGenerations) {
    startSerial();
    ui::Transcript::clear();
    ASSERT_TRUE(frame()->userCommand(ui::ID_HELP_FINDER));
    const auto helps = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_EQ(helps[0].file, installFolder + "/brkxn.hlp");
    EXPECT_EQ(helps[0].a, static_cast<int>(ui::HELP_FINDER));
    std::string path;
    EXPECT_EQ(frame()->GetHelper().GetWindowHelpPath(path), 0);
    EXPECT_EQ(path, "..\\brkxm.hlp");
}

// The program writes its "KXN" value at its start (the KXN models); a KXB subsystem is not
// among them. With only a "KXB" value under the key, nothing is offered.
TEST_F(KxnProgram, DetectSubsystemsOffersByTheKxnValueOnly) {
    using namespace platform::registry;
    agent.subsystems = {{"SUB1"}, {"SUB2"}, {"SUB3"}};
    agent.subsystems[0].model = "KXN37";
    agent.subsystems[1].model = "KXB37";
    agent.subsystems[2].model = "KXN26";
    startAgent();
    const struct {
        const char* name;
        bool kxbValueOnly;
        std::vector<std::string> offered;
    } cases[] = {
        {"the program's own value", false, {"SUB1,KXN37", "SUB3,KXN26"}},
        {"a KXB value and no KXN value", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
        auto& dialog = user.dialog(kxwin::IDD_CONNECT_NETWORK);
        if (c.kxbValueOnly) {
            dialog.then([](ui::Dialog&) {
                Key key;
                ASSERT_EQ(Key::open(Root::localMachine, std::string(kxwin::CConnectNetworkDlg::kAppletsKey) + "\\KXN", key),
                          kRegistryOk);
                ASSERT_EQ(key.deleteValue("KXN"), kRegistryOk);
                ASSERT_EQ(key.writeString("KXB", "KXB37,KXN37"), kRegistryOk);
            });
            user.box(ui::IDOK, "Registry does not contain any values at:");
        }
        dialog.set(kxwin::connect_network_ids::IDC_HOST, "localhost")
            .click(kxwin::connect_network_ids::IDC_DETECT)
            .then([&](ui::Dialog& d) {
                ui::ComboBox& list = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
                for (int i = 0; i < list.count(); ++i) names.push_back(list.itemText(i).substr(0, 10));
            })
            .cancel();
        start({});
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(names, c.offered);
        EXPECT_TRUE(user.done()) << user.pending();
        app.reset();
    }
}

// Without the class key the view-definition files cannot be found: the registry text, and
// no connection.
TEST_F(KxnProgram, AMissingClassKeyShowsTheRegistryTextAndFindsNoViewFiles) {
    using namespace platform::registry;
    startAgent();
    runManager();
    ASSERT_TRUE(start({"-Embedding"})) << exitCode << ui::Transcript::text();
    ui::DocTemplate* t = app->docTemplate(0);
    ASSERT_NE(t->OpenDocumentFile(false), nullptr);
    auto* doc = dynamic_cast<kxwin::CAppletDoc*>(t->document());
    ASSERT_NE(doc, nullptr);
    Key classes;
    ASSERT_EQ(Key::open(Root::classesRoot, "", classes), kRegistryOk);
    ASSERT_EQ(classes.deleteSubkeyTree("QuillaneWindow.KXN.1"), kRegistryOk);
    user.box(ui::IDOK, "Registry does not contain key QuillaneWindow.KXN.1");
    doc->SetupCommunications(2, "localhost", "lab", "Tessaly for localhost, lab", "", "9600", 0, 0, 0, 2);
    pump();
    ASSERT_EQ(boxes().size(), 1u) << ui::Transcript::text();
    EXPECT_EQ(boxes()[0].text, "Registry does not contain key QuillaneWindow.KXN.1");
    EXPECT_EQ(boxes()[0].title, "Tessaly");
    EXPECT_EQ(app->m_physicalViewFile, "");
    EXPECT_EQ(app->m_gridViewFile, "");
    EXPECT_EQ(frame()->m_session, nullptr);
    EXPECT_EQ(agent.connections(), 0);
}

// Direct SCSI by automation: the drive letter of a unit the pair presents.
TEST_F(KxnProgram, AutomationOverADriveLetterScansThroughIt) {
    const std::string drive = attachDriveLetter();
    runManager();
    ASSERT_NE(automate(1, drive, "", "Tessaly for " + drive + ", Direct SCSI"), nullptr);
    pump();
    ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
    EXPECT_EQ(frame()->m_session->GetConnectionName(), drive);
    EXPECT_EQ(kxtest::commandTexts(*pair), kSeries);
    EXPECT_EQ(frame()->m_session->GetModel().OtherController()->Get(kxwin::keys::kNodeNameWord1), "KXNC2");
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

}  // namespace
