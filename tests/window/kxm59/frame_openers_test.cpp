// Kxm59Window's openers: the property sheets from the physical view's cells and the list, the
// Add Virtual Disk wizard, and "&Update Controller Software..." with its refusals.
#include "tests/window/kxm59/program_fixture.h"
#include "window/kxm59/kxm59_openers.h"
#include "window/kxm59/kxm59_session.h"
#include "window/ui/controller_sheet.h"

namespace ui = platform::ui;
namespace viewctl = platform::viewctl;
namespace {

class Kxm59Openers : public kxtest::Kxm59Program {};

kxwin::CAppletView* mainView() { return dynamic_cast<kxwin::CAppletView*>(kxwin::CMainFrame::Get()->GetActiveView()); }

TEST_F(Kxm59Openers, TheFramesLookUpObjectOpensTheSheetsFromTheCellsAndTheList) {
    startScsi();
    EXPECT_NE(dynamic_cast<kxm59::CAppletHelper*>(&frame()->GetHelper()), nullptr);
    kxwin::CAppletView* view = mainView();
    ASSERT_NE(view, nullptr);
    const kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
    ASSERT_FALSE(model.units.empty());
    const std::string unit = model.units[0].Get("Unit_Name_Start");

    user.dialog("Properties for Physical Device DISK10000").expect(9491, "DISK10000").cancel();
    EXPECT_TRUE(view->PhysicalView()->fireCellEvent(viewctl::kCellDoubleClicked, viewctl::deviceCell(0, 0)));
    user.dialog("Add Virtual Disk").cancel();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_TRUE(changesSent().empty());
}

TEST_F(Kxm59Openers, UpdateControllerSoftwareOpensTheCodeLoadExceptOnASerialLineOrOffline) {
    startScsi();
    EXPECT_TRUE(frame()->queryCommand(kxwin::ID_CONTROLLER_SOFTWARE).enabled());
    user.dialog(134).cancel();
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_TRUE(changesSent().empty());

    // While a configuration file is shown: nothing at all.
    const auto shown = boxes().size();
    frame()->m_offline = 1;
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
    EXPECT_EQ(boxes().size(), shown);
    frame()->m_offline = 0;

    // A serial line: the refusal, no dialog; the command stays enabled.
    frame()->m_session = std::make_unique<kxm59::CSubsystemSession>(kxm59::kxm59Profile(), ConnectionType::Serial,
                                                                    "COM1", "9600");
    EXPECT_TRUE(frame()->queryCommand(kxwin::ID_CONTROLLER_SOFTWARE).enabled());
    user.box(ui::IDOK, "Controller Software Update not supported in SERIAL mode.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(boxes().back().title, "Controller Software Update");
}

}  // namespace

namespace {

// The shared controller sheet's edit records under a family whose controllers keep no host
// connections (its profile has no layout for them): made and renewed without one.
TEST_F(Kxm59Openers, TheSharedControllerSheetsRecordsNeedNoHostConnectionLayout) {
    startScsi();
    ASSERT_EQ(kxm59::kxm59Profile().layouts->hostConnection, nullptr);
    kxwin::controllerSheet sheet(kxwin::IDS_PROPERTIES_CAPTION, nullptr, 0);
    sheet.SeedFromModel();
    const kxwin::CControllerRecord* self = frame()->m_session->GetModel().ThisController();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(sheet.ThisRecord().Get("Controller_Redundancy"), self->Get("Controller_Redundancy"));
    EXPECT_TRUE(sheet.HostChanges().empty());
    sheet.ResetRecords();
    EXPECT_TRUE(sheet.HostChanges().empty());
    EXPECT_EQ(sheet.ThisRecord().Get("Controller_Family"), self->Get("Controller_Family"));
}

}  // namespace
