// The physical view control: its dispatch interface as the programs drive it, its events as a
// user fires them, and the text picture of a main window that shows it.
#include <gtest/gtest.h>

#include "platform/base/paths.h"
#include "platform/ole/event_sink.h"
#include "platform/ui/app.h"
#include "platform/ui/resources.h"
#include "platform/viewctl/physical_view_control.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_test_user.h"

namespace ole = platform::ole;
namespace ui = platform::ui;
namespace vc = platform::viewctl;
using ole::Variant;

namespace {

// The file is size bytes of 'x' with a zero-filled 32-byte name field at offset 48, into which
// displayName is then copied. Both loops stop at size, so a 48-byte file has no name field at all.
// The copy is not held to the field: a 40-character name runs on to offset 87, which leaves the
// cutting to the reader of the file.
std::string definitionFile(const std::string& name, const std::string& displayName, std::size_t size = 128) {
    std::string data(size, 'x');
    for (std::size_t i = 0; i < 32 && 48 + i < size; ++i) data[48 + i] = '\0';
    for (std::size_t i = 0; i < displayName.size() && 48 + i < size; ++i) data[48 + i] = displayName[i];
    const std::string path = kxtest::scratchFolder("defs") + "/" + name;
    EXPECT_TRUE(platform::writeFileAtomic(path, data));
    return path;
}

// A main view hosting the control as control 1001 in its template, with its event table.
class View : public ui::FormView, public ole::EventSink {
public:
    // The constructor only fills the event table; the control itself exists once create() has run.
    // The three cell events share one handler, so a record doesn't tell which of them fired. The
    // tests tell them apart by their order.
    View() : FormView(101) {
        onEvent(1001, vc::kCellClicked, &View::OnCell);
        onEvent(1001, vc::kCellDoubleClicked, &View::OnCell);
        onEvent(1001, vc::kCellRightClicked, &View::OnCell);
        onEvent(1001, vc::kKeyUp, &View::OnKeyUp);
    }
    // One line of text for each event handled, in order of arrival, so that a single comparison
    // checks both the arguments and the sequence.
    std::vector<std::string> events;

private:
    // Joins the arguments as decimal numbers with single blanks: cell 0x10000 appears as 65536.
    // The separator is left out while s is still empty, so there is no leading blank.
    void OnCell(std::vector<Variant>& a) {
        std::string s;
        for (const auto& v : a) s += (s.empty() ? "" : " ") + std::to_string(v.asLong());
        events.push_back(s);
    }
    void OnKeyUp(std::vector<Variant>& a) {
        // The key is recorded before the next line writes 0 through the reference; the other way
        // round, the record would lose the key code.
        events.push_back("key " + std::to_string(a[0].asLong()) + " shift " + std::to_string(a[1].asLong()));
        *a[0].numberRef() = 0;  // the handler may swallow the key
    }
};

struct ViewctlTest : ::testing::Test {
    // The control class and dialog 101 must be registered before view.create(), which builds the
    // controls from that template. A failed ASSERT here makes the framework skip the test body, so
    // the tests can use control without a null check.
    void SetUp() override {
        vc::registerControlClass();
        ui::Resources::addDialog(ui::DialogTemplate(101, "")
                                     .label(1088, "")
                                     .listView(1000, {}, ui::kReport)
                                     .label(1090, "")
                                     .custom(1001, vc::classId()));
        doc.AddView(&view);  // not owned: the test's
        ASSERT_TRUE(view.create());
        // The cast gives null when control 1001 is missing or of another class, and the next line
        // catches both.
        control = dynamic_cast<vc::PhysicalViewControl*>(view.findControl(1001));
        ASSERT_NE(control, nullptr);
        // The control was found in the view and must not be deleted through the driver, so the
        // shared pointer gets a deleter that does nothing.
        driver.AttachDispatch(std::shared_ptr<ole::Dispatch>(control, [](ole::Dispatch*) {}));
    }
    // Members are destroyed in reverse order, and this order matters: the driver lets go of the
    // control while the view still exists, the view goes before the document it was added to, and
    // user goes last.
    kxtest::TestUser user;
    ui::Document doc;
    View view;
    vc::PhysicalViewControl* control = nullptr;
    ole::DispatchDriver driver;
};

}  // namespace

TEST_F(ViewctlTest, CellsByDispatchIdAsTheProgramsDriveThem) {
    EXPECT_EQ(driver.call(vc::kGetCellState, {Variant(vc::deviceCell(2, 12))}).value, Variant(vc::kEmptySlot));
    EXPECT_EQ(driver.call(vc::kGetCellState, {Variant(vc::kControllerCell1)}).value, Variant(vc::kEmptySlot));
    ASSERT_TRUE(driver.call(vc::kSetCellState, {Variant(0x1020C), Variant(0x10003), Variant(0)}).ok());
    EXPECT_EQ(driver.call(vc::kGetCellState, {Variant(0x1020C)}).value, Variant(0x10003));
    ASSERT_TRUE(driver.call(vc::kSetCellSelected, {Variant(0x1020C), Variant(1)}).ok());
    EXPECT_EQ(driver.call(vc::kGetCellSelected, {Variant(0x1020C)}).value, Variant(1));
    // Selection is kept by cell: selecting 0x1020C leaves 0x10000 unselected.
    EXPECT_EQ(driver.call(vc::kGetCellSelected, {Variant(0x10000)}).value, Variant(0));
    // A device of unknown type gets cell -1: tolerated, nothing changes.
    EXPECT_TRUE(driver.call(vc::kSetCellState, {Variant(-1), Variant(0x10000), Variant(0)}).ok());
    EXPECT_TRUE(driver.call(vc::kSetCellSelected, {Variant(-1), Variant(1)}).ok());
    // Reading cell -1 also succeeds and reports an empty slot, while a call without its argument,
    // on the next line, fails with a dispatch error code.
    EXPECT_EQ(driver.call(vc::kGetCellState, {Variant(-1)}).value, Variant(vc::kEmptySlot));
    EXPECT_EQ(driver.call(vc::kGetCellState, {}).result, ole::DISP_E_BADPARAMCOUNT);

    const auto pal = driver.call(vc::kGetPalette, {});
    ASSERT_TRUE(pal.ok());
    ASSERT_EQ(pal.value.type(), Variant::Type::Bytes);
    ASSERT_GE(pal.value.bytes().size(), 4u);
    EXPECT_EQ(pal.value.bytes()[1], 0x03);  // version 0x300
    // The palette is a 4-byte header followed by 4 bytes an entry, with the low byte of the entry
    // count at offset 2. For 16 entries that makes 4 + 4 * 16 = 68 bytes.
    EXPECT_EQ(pal.value.bytes().size(), 4u + 4u * pal.value.bytes()[2]);
}

TEST_F(ViewctlTest, TheDefinitionFileAndItsDisplayName) {
    const std::string phy = definitionFile("Physical.def", "KXR59 Cabinet");
    ASSERT_TRUE(driver.put(vc::kViewFileProperty, Variant(phy)).ok());
    EXPECT_EQ(driver.get(vc::kViewFileProperty).value, Variant(phy));
    EXPECT_EQ(control->displayName(), "KXR59 Cabinet");
    // The 40-character name overfills the field, and the control still reports just its first 30
    // characters.
    control->setViewFile(definitionFile("Long.phy", std::string(40, 'N')));
    EXPECT_EQ(control->displayName(), std::string(30, 'N'));
    // This file ends exactly where the name field would begin. The name must come back empty, not
    // as the one left from the file before.
    control->setViewFile(definitionFile("Short.grd", "", 48));
    EXPECT_EQ(control->displayName(), "");
    control->setViewFile("");
    EXPECT_EQ(control->viewFile(), "");
}

TEST_F(ViewctlTest, EventsReachTheHostViewsTable) {
    control->setCellState(0x10000, 0x10005);
    EXPECT_TRUE(control->userClick(0x10000));
    EXPECT_TRUE(control->userDoubleClick(vc::kControllerCell2));
    EXPECT_TRUE(control->userRightClick(0x10105));
    EXPECT_TRUE(control->userKeyUp(46));
    // The numbers are decimal: 65541 is the state 0x10005 set above, 327682 is controller cell
    // 0x50002, and 65537 (0x10001) is what cells without a set state report. Four user actions
    // give five records, because a double click first fires a click.
    EXPECT_EQ(view.events, (std::vector<std::string>{
                               "65536 65541 0 20 20 0",   // click: cell, state, number, x, y, short
                               "327682 65537 0 20 240 0",  // the double click's first click
                               "327682 65537 0 20 240 0",
                               "65797 65537 0 180 50 0",
                               "key 46 shift 0",
                           }));
    // 458752 is 0x70000. A cell the control doesn't have is reported in the result's error text,
    // and a hidden control, below, refuses a click on a cell it does have.
    EXPECT_EQ(control->userClick(0x70000).error, "physical view 1001 has no cell 458752");
    control->show(false);
    EXPECT_FALSE(control->userClick(0x10000));
}

TEST_F(ViewctlTest, TheMainWindowPictureWithListStatusBarAndPhysicalView) {
    struct Frame : ui::FrameWindow {
        ui::StatusBar status;
        int OnCreate() override {
            // The base class creates its part first and -1 from it ends the creation. The bar must
            // then exist before it gets its two indicators, and the indicators before their panes
            // can take text.
            if (FrameWindow::OnCreate() == -1) return -1;
            if (!status.Create(this) || !status.SetIndicators({0, 1})) return -1;
            status.SetPaneText(0, "Ready");
            status.SetPaneText(1, "NUM");
            return 0;
        }
    };
    // The template makes a view of its own, so the fixture's view and control are not the ones
    // pictured here. SetUp is still needed for the dialog template and the control class.
    ui::DocTemplate t(128, [] { return std::make_unique<ui::Document>(); }, [] { return std::make_unique<Frame>(); },
                      [] { return std::make_unique<View>(); });
    ASSERT_NE(t.OpenDocumentFile(true), nullptr);
    ui::FrameWindow& frame = *t.frame();
    frame.setText("Tessaly for srv1, lab");
    ui::Window& v = *frame.GetActiveView();
    ui::ListView& list = v.listView(1000);
    list.insertColumn(0, "Name", 128);
    list.insertColumn(1, "State", 128);
    list.insertItem(0, "D1", 0);
    list.setItemText(0, 1, "Good");
    v.setItemText(1088, "Virtual disks (1):");
    v.setItemText(1090, "Devices (3):");
    auto& pv = dynamic_cast<vc::PhysicalViewControl&>(*v.findControl(1001));
    // Emptying the whole grid first means that the picture's device states can come only from the
    // calls that follow.
    for (int p = 0; p < vc::kPorts; ++p)
        for (int t = 0; t < vc::kTargets; ++t) pv.setCellState(vc::deviceCell(p, t), vc::kEmptySlot);
    pv.setCellState(vc::deviceCell(0, 0), 0x10000);
    pv.setCellState(vc::deviceCell(0, 1), 0x10005);
    pv.setCellState(vc::deviceCell(2, 12), 0x10002);
    // The third argument doesn't move the device in the grid: it is still drawn at p1, t4, but
    // with "c:" before its state where the others have "d:".
    pv.setCellState(vc::deviceCell(1, 4, 3), 0x10003);
    pv.setCellState(vc::kControllerCell1, 0x50001);
    pv.setCellState(vc::kControllerCell2, 0x50000);
    pv.setCellSelected(vc::deviceCell(0, 0), true);
    pv.setCellSelected(vc::kControllerCell2, true);
    // The children appear in the order of the dialog template. A selected device cell gets a star
    // after its state ("ok*"), a selected controller the word "selected".
    EXPECT_EQ(frame.picture(),
              "frame \"Tessaly for srv1, lab\"\n"
              "  form 101\n"
              "    static 1088 \"Virtual disks (1):\"\n"
              "    listview 1000 report 1 rows columns \"Name\":128 \"State\":128\n"
              "      0: \"D1\" | \"Good\" image 0\n"
              "    static 1090 \"Devices (3):\"\n"
              "    physical view 1001 file \"\" name \"\"\n"
              "      controller 0x50001 absent\n"
              "      controller 0x50002 good selected\n"
              "      port  t0   t1   t2   t3   t4   t5   t6   t7   t8   t9   t10  t11  t12  t13  t14  t15 \n"
              "      p0   d:ok*d:sp   .    .    .    .    .    .    .    .    .    .    .    .    .    .\n"
              "      p1     .    .    .    .  c:av   .    .    .    .    .    .    .    .    .    .    .\n"
              "      p2     .    .    .    .    .    .    .    .    .    .    .    .  d:XX   .    .    .\n"
              "      p3     .    .    .    .    .    .    .    .    .    .    .    .    .    .    .    .\n"
              "      p4     .    .    .    .    .    .    .    .    .    .    .    .    .    .    .    .\n"
              "      p5     .    .    .    .    .    .    .    .    .    .    .    .    .    .    .    .\n"
              "  statusbar\n"
              "    pane 0 \"Ready\"\n"
              "    pane 1 \"NUM\"\n");
}

TEST_F(ViewctlTest, TheControlsPaletteMakesAPaletteThatIsRealizedOnce) {
    ui::Palette p;
    ASSERT_TRUE(p.create(control->palette()));
    EXPECT_EQ(p.size(), 16);
    EXPECT_EQ(p.realize("Tessaly", false), 16);
    EXPECT_EQ(p.realize("Tessaly", true), 0);  // nothing changed since
    // The header announces 2 entries, which need 4 + 2 * 4 = 12 bytes, but only 7 are given, so
    // the palette is refused.
    EXPECT_FALSE(ui::Palette().create({0, 3, 2, 0, 1, 2, 3}));
}
