// Kxm59Window's openers: the property sheets from the physical view's cells and the list, the
// Add Virtual Disk wizard, and "&Update Controller Software..." with its refusals.
#include "tests/window/kxm59/program_fixture.h"
#include "window/kxm59/ids/kxm_pd_general_ids.h"
#include "window/kxm59/kxm59_openers.h"
#include "window/kxm59/kxm59_session.h"
#include "window/ui/applet_resources.h"
#include "window/ui/controller_sheet.h"
#include "tests/window/command/status_record.h"
#include "window/ui/ids/security_check_ids.h"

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

    user.dialog("Properties for Physical Device DISK10000")
        .expect(kxm59::kxm_pd_general_ids::IDC_NAME, "DISK10000")
        .cancel();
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
    frame()->m_session = std::make_unique<kxm59::CSubsystemSession>(kxm59::kxm59Profile(), kxwin::ConnectionType::Serial,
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

namespace {

// Kxm59Window whose "Subsystem Status" windows are recorded.
class RecordingFrame : public kxm59::CKxm59Frame {
public:
    std::unique_ptr<kxwin::CStatusDisplay> OpenStatusWindow() override {
        return std::make_unique<kxtest::RecordingStatus>(status);
    }
    kxtest::StatusRecord status;
};
class RecordingApp : public kxm59::CKxm59App {
protected:
    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override { return std::make_unique<RecordingFrame>(); }
};

class Kxm59RestartBoth : public kxtest::Kxm59ProgramOnTheAgent {
protected:
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<RecordingApp>(); }
};

// The other controller refuses twice: this one is not restarted, the status says so, the lock
// goes back and the subsystem is rescanned.
TEST_F(Kxm59RestartBoth, TheOtherControllerFailingTwiceLeavesThisOneRunning) {
    startNetwork();
    agent.onCommand = [this](const std::string&, const std::string& command) {
        return command == "restart other" ? std::string("Error: [restart other] refused\r\n")
                                          : pair->execute(0, command).value_or("");
    };
    user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    user.box(ui::IDYES, "Are you sure you wish to restart your controllers?");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_RESTART_BOTH));
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(sent(), (std::vector<std::string>{"201|lab|", "200|lab|restart other", "200|lab|restart other", "202|lab|"}));
    EXPECT_EQ(scans(), 1);
    const auto& statuses = dynamic_cast<RecordingFrame*>(frame())->status.statuses;
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Failed Restarting trying again"), statuses.end());
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), "Error: -1 Restarting This Controller") << ::testing::PrintToString(statuses);
}

}  // namespace
