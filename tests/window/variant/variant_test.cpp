// Toyvane, a window program of its own family on the shared engine, scans the emulated
// controller pair over the serial line, direct SCSI and the agent into its own model and sends
// its own command: a new program needs a profile and a few overrides, never a copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/base/ascii_text.h"
#include "platform/base/settings.h"
#include "platform/registry/registry.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/serial/serial_map.h"
#include "platform/ui/effects.h"
#include "platform/ui/message_queue.h"
#include "sim/controller/controller_pair.h"
#include "sim/controller/serial_front.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_test_user.h"
#include "tests/window/session/fake_agent.h"
#include "tests/window/variant/toy_program.h"
#include "window/kxr59/kxr59_tables.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/connection_selection_ids.h"
#include "window/ui/ids/scsi_setup_ids.h"

namespace ui = platform::ui;

namespace {

// The emulated pair presents itself as a "KXT59" and runs on the real clock (the serial line
// needs its silences); the waits the test shortens are the toy program's own.
class Toyvane : public ::testing::Test {
protected:
    void SetUp() override {
        platform::overrideSetting("KX_SCSI_SG", "off");
        platform::overrideSetting("KX_WAIT_ToySerialNextText", "150");
        platform::overrideSetting("KX_WAIT_SerialSilence", "50");
        platform::overrideSetting("KX_WAIT_SerialReaderStart", "20");
        platform::overrideSetting("KX_WAIT_AgentRequestPause", "5");
        platform::overrideSetting("KX_WAIT_AgentClosePause", "5");
        ui::Transcript::clear();
        ui::MessageQueue::instance().bindToThisThread();
        toy::CToyUpdater::lastPainted = nullptr;
        kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
        for (auto& c : s.controllers) c.productId = "KXT59";
        pair = std::make_shared<kxsim::ControllerPair>(s);

        // The program's folder with its view files, registered under the program's ProgID.
        const std::string folder = kxtest::scratchFolder("inst") + "/bin";
        std::filesystem::create_directories(folder);
        programPath = folder + "/Toyvane";
        std::ofstream(programPath) << "";
        for (const char* view : {"Physical.def", "Grid.def"})
            std::ofstream(folder + "/" + view, std::ios::binary) << std::string(48, ' ') << view << std::string(20, '\0');
        platform::registry::Key key;
        ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::classesRoot, kxwin::serverKeyPath(toy::toyProfile()), key),
                  platform::registry::kRegistryOk);
        ASSERT_EQ(key.writeString("", programPath), platform::registry::kRegistryOk);
    }
    void TearDown() override {
        app.reset();
        agent.stop();
        if (serial) serial->stop();
        for (int port : scsiPorts) platform::detachScsiPort(port);
        ui::MessageQueue::instance().clearQuit();
    }

    bool start(const std::vector<std::string>& args) {
        app = std::make_unique<toy::CToyApp>();
        app->m_programPath = programPath;
        app->setCommandLine(args);
        bool started = false;
        exitCode = kxtest::exitCodeOf([&] { started = app->InitInstance(); });
        ui::MessageQueue::instance().pumpPending();
        return started;
    }
    // The pair's two command LUNs on a SCSI port of this process; their drive names.
    std::vector<std::string> attach(const std::shared_ptr<kxsim::ControllerPair>& p) {
        auto front = kxsim::makePairScsiFront(p);
        fronts.push_back(front);
        auto reg = platform::attachScsiPort(front->port(), {{{0, 0, 0}, true, false}, {{0, 1, 0}, true, false}});
        scsiPorts.push_back(reg.port);
        std::vector<std::string> names;
        for (const auto& n : reg.names) names.push_back(n.name);
        return names;
    }
    std::vector<std::string> commands() const {
        std::vector<std::string> texts;
        for (const auto& c : pair->commands()) texts.push_back(c.text);
        return texts;
    }
    kxwin::CMainFrame* frame() const { return kxwin::CMainFrame::Get(); }

    // What every scan of the program shows: its own series and its own battery field.
    void expectToyScan() {
        ASSERT_NE(frame(), nullptr);
        ASSERT_NE(frame()->m_session, nullptr);
        EXPECT_EQ(commands(), (std::vector<std::string>{"sho this", "sho other", "sho device full", "sho stor full",
                                                        "sho unit full"}));
        const kxwin::CSubsystemModel& m = frame()->m_session->GetModel();
        EXPECT_EQ(&m.Layouts().controller->fields()[0], &toy::toyLayouts().controller->fields()[0]);
        ASSERT_EQ(m.controllerCount, 2);
        const kxwin::CControllerRecord& self = *m.ThisController();
        EXPECT_EQ(self.Get(toy::kBatteryLevel), "fully charged");
        EXPECT_FALSE(self.Has("Controller_Battery_Charge"));
        EXPECT_EQ(self.Get("Controller_Cache_Ups"), "");  // the family reads no UPS mode
        EXPECT_EQ(self.Get("Controller_Serial_Number"), pair->snapshot().controllers[0].serial);
        EXPECT_EQ(m.devices.size(), pair->snapshot().devices.size());
        EXPECT_EQ(m.units.size(), pair->snapshot().units.size());
        EXPECT_TRUE(m.hostConnections.empty());
        EXPECT_TRUE(m.remoteCopySets.empty());
        // The main view was painted by the family's own updater.
        EXPECT_EQ(toy::CToyUpdater::lastPainted, &m);
    }

    // The family's own spare command reaches the controller and changes it.
    void expectOwnSpareCommand(bool viaAgent = false) {
        // A device no set, unit or spare uses, as the program's model says.
        std::string free;
        for (const kxwin::CDeviceRecord& d : frame()->m_session->GetModel().devices)
            if (d.Get("Device_UsedBy_Num") == "0" && free.empty()) free = d.Get("Device_Name_Start");
        ASSERT_FALSE(free.empty());
        pair->clearCommands();
        std::unique_ptr<kxwin::CCliCommand> composer = frame()->MakeComposer();
        ASSERT_NE(dynamic_cast<toy::CToyComposer*>(composer.get()), nullptr);
        EXPECT_EQ(composer->MakeSpare(free), 1);
        if (viaAgent) {
            // The agent hands the controller the command in lower case; its request shows the
            // program's own words.
            const auto requests = agent.requests();
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(requests.back(), "200|lab|ADD SPARE " + free);
            EXPECT_EQ(commands(), std::vector<std::string>{platform::asciiLowered("add spare " + free)});
        } else {
            EXPECT_EQ(commands(), std::vector<std::string>{"ADD SPARE " + free});
        }
        const kxsim::Subsystem now = pair->snapshot();
        const auto* spares = now.findSet("SPARESET");
        ASSERT_NE(spares, nullptr);
        EXPECT_NE(std::find(spares->members.begin(), spares->members.end(), free), spares->members.end());
    }

    kxtest::TestUser user;
    std::shared_ptr<kxsim::ControllerPair> pair;
    std::unique_ptr<kxsim::SerialFront> serial;
    std::vector<std::shared_ptr<sim::scsi::ControllerScsiFront>> fronts;
    std::vector<int> scsiPorts;
    kxtest::FakeAgent agent;
    std::unique_ptr<toy::CToyApp> app;
    std::string programPath;
    int exitCode = -1000;
};

TEST_F(Toyvane, ScansThroughTheAgentWithItsOwnIdentity) {
    agent.subsystems = {{"lab"}};
    agent.onCommand = [this](const std::string&, const std::string& command) {
        return pair->execute(0, command).value_or("");
    };
    agent.start();
    ASSERT_TRUE(start({"-n", "localhost", "lab"})) << exitCode;
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->text(), "Toyvane for localhost, lab");
    EXPECT_EQ(frame()->windowClass(), "KXTLOCALHOSTLABTOYVANE");
    // The agent's buffers start at the program's sizes.
    EXPECT_EQ(frame()->m_session->GetTransport()->GetLimits().agentCommandReply, 512u);
    expectToyScan();
    // Changes go through a modify login, as the frame's commands make sure of.
    ASSERT_EQ(frame()->m_session->ValidatePassword(agent.password, 2), 1);
    expectOwnSpareCommand(true);
}

TEST_F(Toyvane, ScansOverDirectScsiChosenInTheSetupDialogThatListsOnlyItsFamily) {
    const std::vector<std::string> own = attach(pair);
    // A controller of the reference family on a second port is not offered.
    attach(std::make_shared<kxsim::ControllerPair>(kxsim::defaultKxr59Subsystem()));
    ASSERT_EQ(own.size(), 2u);
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).click(kxwin::connection_selection_ids::IDC_SCSI).ok();
    user.box(ui::IDOK, "Warning : Assure that an agent is not running");
    user.dialog(kxwin::IDD_SCSI_SETUP)
        .then([&](ui::Dialog& dlg) {
            ui::ComboBox& devices = dlg.combo(kxwin::scsi_setup_ids::IDC_DEVICE);
            ASSERT_EQ(devices.count(), 4);  // two LUNs, each as a drive and on its port
            for (int i = 0; i < devices.count(); ++i)
                EXPECT_NE(devices.itemText(i).find("KXT59"), std::string::npos) << devices.itemText(i);
        })
        .pick(kxwin::scsi_setup_ids::IDC_DEVICE, 0)
        .ok();
    ASSERT_TRUE(start({})) << exitCode;
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->text(), "Toyvane for " + own[0] + ", Direct SCSI");
    expectToyScan();
    // The program's starting room (512 bytes) grew for a longer reply.
    EXPECT_GT(pair->execute(0, "sho device full").value_or("").size(), toy::toyProfile().buffers.scsiReply);
    expectOwnSpareCommand();
}

TEST_F(Toyvane, ScansOverTheSerialLineNamedInItsOwnDialog) {
    kxsim::SerialFrontOptions fast;
    fast.burstBytes = 4096;
    fast.burstGap = 1;
    serial = std::make_unique<kxsim::SerialFront>(pair, 0, fast);
    ASSERT_EQ(serial->start(), 0);
    ASSERT_TRUE(platform::registerSerialDevice("COM12", serial->devicePath()));
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).click(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(toy::kSerialLineDialog).set(toy::kPortEdit, "COM12").ok();
    ASSERT_TRUE(start({})) << exitCode;
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->text(), "Toyvane for COM12, 9600");
    expectToyScan();
    // The program's text buffer (512 bytes) is a starting size: a longer reply came whole.
    EXPECT_GT(pair->execute(0, "sho device full").value_or("").size(), toy::toyProfile().buffers.serialText);
    expectOwnSpareCommand();
}

// A program whose profile leaves out its scan cannot start.
TEST_F(Toyvane, AnIncompleteProfileStopsTheStartWithItsBox) {
    struct Incomplete : kxwin::CAppletApp {
        explicit Incomplete(const kxwin::ProgramProfile& p) : CAppletApp(p) {}
        void RegisterResources() override {}
    };
    static kxwin::ProgramProfile noScan = toy::toyProfile();
    noScan.scanSeries = {};
    user.box(ui::IDOK, "The program's profile gives no scanSeries.");
    Incomplete program(noScan);
    EXPECT_FALSE(program.InitInstance());
    EXPECT_EQ(ui::Transcript::boxes().size(), 1u);
    EXPECT_EQ(frame(), nullptr);
}

// The reference parse over the family's table would write the field the family renamed: the
// record reports it instead of dropping the value without a word.
TEST(ToyvaneTable, TheReferenceParseOverTheRenamedFieldIsReported) {
    static std::vector<std::string> reported;
    reported.clear();
    const auto before = kxwin::CFieldRecord::SetMissingFieldHandler(
        [](std::string_view kind, std::string_view key) { reported.push_back(std::string(kind) + ":" + std::string(key)); });
    kxsim::ControllerPair pair;
    kxwin::CCliReplyParser reference(toy::toyLayouts());
    reference.ParseShowController("this", pair.execute(0, "sho this").value_or(""));
    toy::CToyParser own(toy::toyLayouts());
    const std::size_t afterReference = reported.size();
    own.ParseShowController("this", pair.execute(0, "sho this").value_or(""));
    kxwin::CFieldRecord::SetMissingFieldHandler(before);
    ASSERT_GE(afterReference, 1u);
    EXPECT_EQ(reported[0], "controller:Controller_Battery_Charge");
    EXPECT_EQ(reported.size(), afterReference);  // the family's own section reads its own table
    EXPECT_EQ(own.Model().ThisController()->Get(toy::kBatteryLevel), "fully charged");
}

}  // namespace
