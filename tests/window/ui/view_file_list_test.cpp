// The view-definition files behind a drop-down list: what is listed, in which order, which
// line is selected, and the errors that stop the filling.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/registry/registry.h"
#include "platform/ui/list_controls.h"
#include "tests/window/ui/applet_fixture.h"
#include "window/ui/applet_globals.h"
#include "window/ui/ids/change_view_ids.h"
#include "window/ui/view_file_list.h"

namespace ui = platform::ui;
using kxwin::CViewFileList;

namespace {

// Holds the application object and an empty drop-down list; googletest builds a new fixture for
// each test, so no rows carry over. The base SetUp has to run first, since the tests rely on the
// programFolder it leaves for them.
class ViewFiles : public kxtest::AppletTest {
protected:
    void SetUp() override {
        AppletTest::SetUp();
        app = std::make_unique<kxwin::CKxr59App>();
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> r;
        for (int i = 0; i < combo.count(); ++i) r.push_back(combo.itemText(i));
        return r;
    }
    ui::ComboBox combo{kxwin::change_view_ids::IDC_PHYSICAL_VIEW};
};

TEST_F(ViewFiles, WithoutPhyFilesThePhysicalDefaultIsListedAndSelected) {
    CViewFileList list(combo, CViewFileList::kPhysical);
    EXPECT_EQ(list.Fill(), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Cabinet", "<None>"}));
    EXPECT_EQ(combo.curSel(), 0);
    EXPECT_EQ(list.GetSelectedFile(), programFolder + "/Physical.def");
    combo.setCurSel(1);
    // The "<None>" row and no selection at all both give an empty file name, so a caller cannot
    // tell them apart by GetSelectedFile alone.
    EXPECT_EQ(list.GetSelectedFile(), "");
    combo.setCurSel(-1);
    EXPECT_EQ(list.GetSelectedFile(), "");
}

TEST_F(ViewFiles, FilesOfTheKindComeBeforeTheDefaultInReverseOrderOfAdding) {
    kxtest::writeViewFile(programFolder + "/a.grd", "Grid A");
    kxtest::writeViewFile(programFolder + "/b.GRD", "Grid B");
    kxtest::writeViewFile(programFolder + "/c.phy", "Not a grid");
    CViewFileList list(combo, CViewFileList::kGrid);
    ASSERT_EQ(list.Fill(), 1);
    // a.grd is added first and b.GRD second, yet Grid B stands above Grid A, and the default Grid
    // tops both. So entries()[1] is b.GRD and FindFile("a.grd") gives 2. The upper-case extension
    // still counts as a grid file, while c.phy is left out.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Grid", "Grid B", "Grid A", "<None>"}));
    EXPECT_EQ(list.entries()[1], programFolder + "/b.GRD");
    EXPECT_EQ(combo.curSel(), 0);
    EXPECT_EQ(list.FindFile("a.grd"), 2);
    EXPECT_EQ(list.FindFile("missing"), -1);
}

TEST_F(ViewFiles, TheApplicationsFileIsSelectedByItsName) {
    kxtest::writeViewFile(programFolder + "/rack.phy", "Rack");
    // The folder differs from programFolder on purpose: only the last part of the path, rack.phy,
    // can make the match.
    app->m_physicalViewFile = "/elsewhere/rack.phy";
    CViewFileList list(combo, CViewFileList::kPhysical);
    ASSERT_EQ(list.Fill(), 1);
    EXPECT_EQ(combo.itemText(combo.curSel()), "Rack");

    // A file that is not in the folder selects nothing.
    ui::ComboBox other{kxwin::change_view_ids::IDC_GRID_VIEW};
    app->m_physicalViewFile = "/elsewhere/gone.phy";
    CViewFileList none(other, CViewFileList::kPhysical);
    // A name that is not found is no error: Fill still returns 1 and just leaves the list without
    // a selection, not even on the default.
    ASSERT_EQ(none.Fill(), 1);
    EXPECT_EQ(other.curSel(), -1);
    EXPECT_EQ(none.GetSelectedFile(), "");
}

TEST_F(ViewFiles, DisplayNamesAreCutAtThirtyCharacters) {
    kxtest::writeViewFile(programFolder + "/long.phy", std::string(40, 'x'));
    CViewFileList list(combo, CViewFileList::kPhysical);
    ASSERT_EQ(list.Fill(), 1);
    // Row 0 is the physical default, so the file under test is in row 1.
    EXPECT_EQ(combo.itemText(1), std::string(30, 'x'));
}

TEST_F(ViewFiles, AShortFileStopsTheFillingWithItsBox) {
    std::ofstream(programFolder + "/short.phy") << std::string(48, 'x');
    // The box has to be scripted before Fill runs, because Fill is what raises it.
    user.box(ui::IDOK, "Error reading file " + programFolder + "/short.phy");
    CViewFileList list(combo, CViewFileList::kPhysical);
    EXPECT_EQ(list.Fill(), 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"<None>"}));
    EXPECT_EQ(boxes()[0].title, "Tessaly");
    EXPECT_EQ(boxes()[0].style, ui::MB_OK | ui::MB_ICONWARNING);
}

TEST_F(ViewFiles, RegistryFaultsAreShownAndNothingIsListed) {
    {
        // Pads the path so that at least 82 characters come before "/Kxr59Window". A folder of 50
        // characters gets 31 p's and the slash, which makes 82; one longer than 80 gets a single
        // p, which also keeps the unsigned subtraction from wrapping round.
        registerServerPath(std::string(programFolder.size() > 80 ? 1 : 81 - programFolder.size(), 'p') + "/" +
                           programFolder + "/Kxr59Window");
        user.box(ui::IDOK, "Registry does not contain entries under key QuillaneWindow.KXR59V85.1");
        CViewFileList list(combo, CViewFileList::kPhysical);
        EXPECT_EQ(list.Fill(), 0);
    }
    {
        platform::registry::Key root;
        ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::classesRoot, "", root), 0);
        // This comes second because the first block needs the key to be there. With the key gone
        // the message names a missing key instead of missing entries.
        EXPECT_EQ(root.deleteSubkeyTree("QuillaneWindow.KXR59V85.1"), 0);
        user.box(ui::IDOK, "Registry does not contain key QuillaneWindow.KXR59V85.1");
        ui::ComboBox other{kxwin::change_view_ids::IDC_GRID_VIEW};
        CViewFileList list(other, CViewFileList::kGrid);
        EXPECT_EQ(list.Fill(), 0);
        EXPECT_EQ(other.count(), 1);
    }
}

}  // namespace
