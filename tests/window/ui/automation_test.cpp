// The automation interface of the document: SetupCommunications stores and posts, and the
// posted WM_USER+1 finds the view files, connects and scans; SetViewStatus rescans; a failed
// first scan under automation ends the program after its box and report.
#include <gtest/gtest.h>

#include <filesystem>

#include "window/ui/applet_process.h"
#include "platform/ole/recording_object.h"
#include "platform/ole/registration.h"
#include "platform/ole/running_objects.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_queue.h"
#include "tests/window/ui/applet_fixture.h"
#include "window/ui/applet_doc.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_resources.h"
#include "window/profile/program_profile.h"
#include "window/ui/ids/change_view_ids.h"

namespace ui = platform::ui;

namespace {

// A start in two steps: open() brings up the program and the document, SetupCommunications() only
// posts a message, and pump() does the real work. Answers to boxes can therefore be queued between
// the last two.
class Automation : public kxtest::AppletTest {
protected:
    // Starts as an OLE server, then creates the document as an OLE client does.
    kxwin::CAppletDoc* open() {
        // The switch is the one OLE passes to a server it starts. These checks are not fatal
        // because a function with a return value cannot use ASSERT.
        EXPECT_TRUE(start({"-Embedding"})) << exitCode << ui::Transcript::text();
        EXPECT_EQ(app->m_startedByOle, 1);
        EXPECT_EQ(frame(), nullptr);
        ui::DocTemplate* t = app->docTemplate(0);
        // Creates document and frame together but keeps the window hidden; it is shown once the
        // posted message has connected.
        EXPECT_NE(t->OpenDocumentFile(false), nullptr);
        return dynamic_cast<kxwin::CAppletDoc*>(t->document());
    }
    // The manager program is not running: every report shows its box.
    void expectManagerMissing(int reports) {
        // Queues one answer for each report that will be tried, so the number passed in is itself
        // an expectation: two for the view files and one for the status of a completed scan.
        for (int i = 0; i < reports; ++i) user.box(ui::IDOK, "Error - Could not acquire Zelt.Mgr.1 object");
    }
    int scans() {
        int n = 0;
        // Adds 1 for an exact match and 0 otherwise, so a longer request that merely starts with
        // this text is not counted.
        for (const auto& r : agent.requests()) n += r == "200|lab|sho this";
        return n;
    }
};

TEST_F(Automation, SetupCommunicationsReturnsAtOnceAndThePostedMessageConnectsAndScans) {
    startAgent();
    runManager();
    kxwin::CAppletDoc* doc = open();
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(frame()->isVisible());

    // The numbers 7, 8 and 9 differ so that a mixed-up argument shows: m_number8 must hold the
    // eighth one.
    EXPECT_TRUE(doc->SetupCommunications(2, "localhost", "lab", "Tessaly for localhost, lab", "", "9600", 7, 8, 9, 2));
    // Nothing has touched the network yet. The caller gets its answer while the single posted
    // message still waits in the queue.
    EXPECT_EQ(agent.connections(), 0);
    EXPECT_EQ(frame()->m_connectionType, kxwin::ConnectionType::Agent);
    EXPECT_EQ(app->m_viewFlags, 2);
    EXPECT_EQ(frame()->m_connectionName, "localhost");
    EXPECT_EQ(frame()->m_number8, 8);
    EXPECT_EQ(ui::MessageQueue::instance().pendingCount(), 1u);

    pump();
    // Both view files as each was set, then the status report after the repaint.
    const std::string physical = programFolder + "/Physical.def";
    // In the first report the grid path is not known yet, so the text ends with the comma. The
    // second has both paths, and the status comes last.
    EXPECT_EQ(manager->transcript(), "2(\"localhost\", \"lab\", \"" + physical + ",\")\n"
                                     "2(\"localhost\", \"lab\", \"" + physical + "," + programFolder + "/Grid.def\")\n"
                                     "1(\"localhost\", \"lab\", \"10000001000\")\n");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(app->m_physicalViewFile, programFolder + "/Physical.def");
    EXPECT_EQ(app->m_gridViewFile, programFolder + "/Grid.def");
    EXPECT_EQ(scans(), 1);
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
    // Holds only the file of the selected view: the physical one with view flag 2, the grid one
    // with flag 0 as in the next test.
    EXPECT_EQ(frame()->m_viewFiles, programFolder + "/Physical.def");
    EXPECT_TRUE(frame()->isVisible());
}

TEST_F(Automation, TheTitleNamesTheSubsystemAndTheHostOfTheFrame) {
    startAgent();
    agent.subsystems.push_back({"other"});
    kxwin::CAppletDoc* doc = open();
    // The arguments contradict each other on purpose. The title wins over the separate names,
    // giving host srv1 and subsystem lab, and the file list is split at its comma and taken as
    // given.
    doc->SetupCommunications(2, "localhost", "other", "Tessaly for srv1, lab", "a.phy,b.grd", "", 0, 0, 0, 0);
    expectManagerMissing(3);
    pump();
    EXPECT_EQ(frame()->text(), "Tessaly for srv1, lab");
    EXPECT_EQ(frame()->m_subsystemName, "lab");
    EXPECT_EQ(frame()->m_titleHostName, "srv1");
    EXPECT_EQ(app->m_physicalViewFile, "a.phy");
    EXPECT_EQ(app->m_gridViewFile, "b.grd");
    EXPECT_EQ(frame()->m_viewFiles, "b.grd");  // the grid view is selected
}

TEST_F(Automation, AMissingServerKeyIsReportedAndNothingMoreHappens) {
    startAgent();
    kxwin::CAppletDoc* doc = open();
    platform::registry::Key root;
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::classesRoot, "", root), 0);
    // The key is removed when the program is already up, so the loss is noticed by the posted
    // message and not by the start.
    ASSERT_EQ(root.deleteSubkeyTree(profile().progId), 0);

    doc->SetupCommunications(2, "localhost", "lab", "Tessaly for localhost, lab", "", "", 0, 0, 0, 2);
    user.box(ui::IDOK, "Registry does not contain key QuillaneWindow.KXR59V85.1");
    pump();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Registry does not contain key QuillaneWindow.KXR59V85.1");
    EXPECT_EQ(boxes()[0].title, "Tessaly");
    EXPECT_EQ(boxes()[0].style, ui::MB_OK | ui::MB_ICONERROR);
    EXPECT_EQ(agent.connections(), 0);
    EXPECT_EQ(frame()->m_session, nullptr);
}

TEST_F(Automation, AMissingGridFileStopsTheStart) {
    startAgent();
    kxwin::CAppletDoc* doc = open();
    // Only the second of the two files is missing. The first is found and reported before the
    // search stops, and the agent is not contacted.
    std::filesystem::remove(programFolder + "/Grid.def");
    doc->SetupCommunications(2, "localhost", "lab", "Tessaly for localhost, lab", "", "", 0, 0, 0, 2);
    expectManagerMissing(1);  // the physical file was found and reported
    user.box(ui::IDOK, "Error - No file Grid.def found.");
    pump();
    // Looks at the last box because the one about the manager comes before it.
    EXPECT_EQ(boxes().back().style, ui::MB_OK | ui::MB_ICONWARNING);
    EXPECT_EQ(agent.connections(), 0);
}

TEST_F(Automation, AFailedFirstScanEndsTheProgramAfterItsBoxAndReport) {
    startAgent();
    runManager();
    // An empty answer to each command makes the scan fail after the connection has been made.
    agent.onCommand = [](const std::string&, const std::string&) { return std::string(); };
    kxwin::CAppletDoc* doc = open();
    doc->SetupCommunications(2, "localhost", "lab", "Tessaly for localhost, lab", "p.phy,g.grd", "", 0, 0, 0, 0);
    user.box(ui::IDOK, "Error scanning subsystem. Tessaly will now terminate.");
    pump();
    EXPECT_EQ(exitCode, kxwin::kExitError);  // a failure, not a close
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Error scanning subsystem. Tessaly will now terminate.");
    EXPECT_EQ(boxes()[0].title, "Tessaly");
    EXPECT_EQ(boxes()[0].style, ui::MB_OK | ui::MB_ICONERROR);
    const auto calls = manager->calls();
    // Two calls for the view files and then the status, which is sent although the scan failed:
    // the manager hears of it before the program ends.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].describe(), "1(\"localhost\", \"lab\", \"10000001000\")");
}

TEST_F(Automation, WithoutTheManagerTheFailedScanSaysSoAndStillEnds) {
    startAgent();
    agent.onCommand = [](const std::string&, const std::string&) { return std::string(); };
    kxwin::CAppletDoc* doc = open();
    doc->SetupCommunications(2, "localhost", "lab", "Tessaly for localhost, lab", "p.phy,g.grd", "", 0, 0, 0, 0);
    expectManagerMissing(2);
    user.box(ui::IDOK, "Error scanning subsystem. Tessaly will now terminate.");
    // The final report has a message of its own, spelled with "MGR", so the helper for the other
    // reports cannot answer it.
    user.box(ui::IDOK, "Error - Could not acquire Zelt.MGR.1 object");
    pump();
    EXPECT_EQ(exitCode, kxwin::kExitError);  // a failure, not a close
    const auto b = boxes();
    // In order: two boxes for the view files, the scan error, and the report that could not be
    // delivered. The missing manager does not keep the program from ending.
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].style, ui::MB_OK | ui::MB_ICONERROR);
    EXPECT_EQ(b[3].text, "Error - Could not acquire Zelt.MGR.1 object");
}

TEST_F(Automation, SetViewStatusRescansUnlessTheWordSaysNotTo) {
    startAgent();
    runManager();
    kxwin::CAppletDoc* doc = open();
    doc->SetupCommunications(2, "localhost", "lab", "Tessaly for localhost, lab", "p.phy,g.grd", "", 0, 0, 0, 0);
    pump();
    ASSERT_EQ(scans(), 1);

    // Through the dispatch interface, as the manager calls it.
    platform::ole::DispatchDriver driver(std::shared_ptr<platform::ole::Dispatch>(doc, [](platform::ole::Dispatch*) {}));
    // The driver holds the document through a pointer with an empty deleter, so its end does not
    // delete the object, which is still used directly below.
    auto result = driver.call(kxwin::CAppletDoc::DISPID_SET_VIEW_STATUS, {platform::ole::Variant("10000002000")});
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value.asBool());
    // The call succeeds but no scan follows. This word and the next differ only in the eighth
    // digit, 2 against 1, and the one with 1 does rescan.
    EXPECT_EQ(scans(), 1);
    EXPECT_TRUE(driver.call(kxwin::CAppletDoc::DISPID_SET_VIEW_STATUS, {platform::ole::Variant("10000001000")}).ok());
    EXPECT_EQ(scans(), 2);
    // An empty word does not hold the scan back either.
    EXPECT_TRUE(doc->SetViewStatus(""));
    EXPECT_EQ(scans(), 3);
    EXPECT_EQ(manager->calls().back().dispid, 1);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(frame()->text(), "Tessaly for localhost, lab");
}

TEST_F(Automation, ChangeViewReportsTheFlagsAndBothFilesEvenWhenNothingChanged) {
    startAgent();
    runManager();
    kxwin::CAppletDoc* doc = open();
    doc->SetupCommunications(2, "localhost", "lab", "Tessaly for localhost, lab", "", "", 0, 0, 0, 2);
    pump();
    // Remembers where the calls of the start end, so the new ones can be found by their distance
    // from there.
    const std::size_t before = manager->calls().size();
    const std::string physical = programFolder + "/Physical.def";
    const std::string grid = programFolder + "/Grid.def";

    user.dialog(kxwin::IDD_CHANGE_VIEW).expect(kxwin::change_view_ids::IDC_DEFAULT_PHYSICAL, "checked").ok();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CHANGE_VIEW));
    const auto calls = manager->calls();
    // The flags are reported first, then the files once for each of the two view files. Both
    // reports carry both paths, unlike at the start, where the first one had no grid path yet.
    ASSERT_EQ(calls.size(), before + 3);
    EXPECT_EQ(calls[before].describe(), "3(\"localhost\", \"lab\", long 2)");
    EXPECT_EQ(calls[before + 1].describe(), "2(\"localhost\", \"lab\", \"" + physical + "," + grid + "\")");
    EXPECT_EQ(calls[before + 2].describe(), "2(\"localhost\", \"lab\", \"" + physical + "," + grid + "\")");
    EXPECT_EQ(frame()->m_viewFiles, physical);
}

TEST_F(Automation, AnEmptyConnectionNameAsksWithTheDialogOfTheType) {
    startAgent();
    kxwin::CAppletDoc* doc = open();
    // With no host given the program has to ask. Type 2 is the agent connection, so the network
    // dialog opens directly, without the selection dialog before it.
    doc->SetupCommunications(2, "", "", "Tessaly for localhost, lab", "p.phy,g.grd", "", 0, 0, 0, 0);
    // The view files are settled and reported before the dialog opens; the status report is not
    // reached.
    expectManagerMissing(2);
    user.dialog(kxwin::IDD_CONNECT_NETWORK).cancel();
    pump();
    EXPECT_EQ(exitCode, 0);  // no connection yet: Cancel ends the program
}

}  // namespace
